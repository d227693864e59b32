/*
 * Pins the exact JSON and error texts of the command records, and the order in which exception
 * input is checked. Most tests walk a table whose rows pair an input with the wanted text, and
 * SCOPED_TRACE names the row that failed. JSON input goes through parsed() first, so the readers
 * under test receive a value and not raw text. The check tests skip JSON and build the record
 * directly.
 */
#include "ledvik/sample_planning/trialbalance/command_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records_test_support.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(CommandRecords, HandoffOutcomesAreWrittenInOrder) {
  const std::string id(64, 'c');
  struct Case {
    TrialBalanceHandoffOutcome outcome;
    std::string want;
  };
  const Case cases[] = {
      {{id, HandoffStatus::Blocked, ""},
       R"({"readingId":")" + id + R"(","status":"blocked","message":""})"},
      {{id, HandoffStatus::Staged, std::string(handoff_status_message(HandoffStatus::Staged))},
       R"({"readingId":")" + id +
           R"(","status":"staged","message":"Saved with immutable evidence. Shared v2 publication remains disabled pending consumer review."})"},
      {{id, HandoffStatus::SavedUnpublished, "A later shared-file change makes this retry obsolete."},
       R"({"readingId":")" + id +
           R"(","status":"savedUnpublished","message":"A later shared-file change makes this retry obsolete."})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // The same outcome goes through two sinks, one that keeps the bytes and one that counts them.
    // Both must agree with the wanted text, or a length worked out beforehand would not fit the
    // bytes written later.
    records::TextBuffer sink;
    ASSERT_TRUE(write_trial_balance_handoff_outcome_json(sink, c.outcome));
    EXPECT_EQ(sink.bytes(), c.want);
    records::LengthCounter count;
    ASSERT_TRUE(write_trial_balance_handoff_outcome_json(count, c.outcome));
    EXPECT_EQ(count.count(), c.want.size());
  }
  EXPECT_EQ(handoff_status_message(HandoffStatus::AlreadyPublished), "This exact reading is already shared.");
  // This status has no sentence of its own, which is why its row above supplies the message by
  // hand.
  EXPECT_EQ(handoff_status_message(HandoffStatus::SavedUnpublished), "");
}

json::Value parsed(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  // ASSERT_TRUE needs a function returning void, so a parse failure is recorded with EXPECT_TRUE
  // and a null value is handed back for the test to go on with.
  EXPECT_TRUE(value) << value.error();
  return value ? *value : json::Value(nullptr);
}

// Both texts are longer than the 20 characters that check_exception_input asks for (36 and 38), so
// they serve the reading and the checking tests alike.
const std::string kInvestigation = "Compared the export with the ledger.";
const std::string kSuitability = "The difference is a rounding of cents.";

std::string input_text(std::string_view extra = {}) {
  // Leaves out the cause, which may be absent. `extra` is placed just before the closing brace and
  // so must begin with its own comma, as in `,"cause":null`.
  return R"({"investigation":")" + kInvestigation +
         R"(","unresolved":"Nothing","evidenceReference":"WP 3","suitability":")" + kSuitability +
         R"(","confirmsNotMoreThanTrivial":true,"reliabilityDoubt":false)" + std::string(extra) + "}";
}

TEST(CommandRecords, ExceptionInputIsReadStrictly) {
  const auto read = read_exception_input_from_ipc(parsed(input_text()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->cause, "");
  EXPECT_EQ(read->investigation, kInvestigation);
  // An array carries no names, so its values stand in field order, with the cause second although
  // the object form may omit it.
  const auto positional = read_exception_input_from_ipc(parsed(
      R"([")" + kInvestigation + R"(","c","Nothing","WP 3",")" + kSuitability + R"(",true,false])"));
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->cause, "c");
  // Field numbers count from zero in the same order, so the last of the seven fields is 6.
  EXPECT_EQ(*exception_input_field_from_str("reliabilityDoubt"), 6u);

  const std::string seven =
      "expected one of `investigation`, `cause`, `unresolved`, `evidenceReference`, `suitability`, "
      "`confirmsNotMoreThanTrivial`, `reliabilityDoubt`";
  struct Case {
    std::string_view name;
    std::string input;
    std::string message;
  };
  // The one-letter texts would be too short for check_exception_input, but the errors wanted here
  // concern shape: unknown or missing names, wrong types and wrong counts. An absent cause reads
  // as empty while a null one is refused. Six and eight values give different messages, so too few
  // and too many are told apart.
  const std::vector<Case> cases = {
      {"an extra actor", input_text(R"(,"actor":"x")"), "unknown field `actor`, " + seven},
      {"no reliabilityDoubt", R"({"investigation":"i","unresolved":"u","evidenceReference":"e","suitability":"s","confirmsNotMoreThanTrivial":true})",
       "missing field `reliabilityDoubt`"},
      {"confirmation as text",
       R"({"investigation":"i","unresolved":"u","evidenceReference":"e","suitability":"s","confirmsNotMoreThanTrivial":"true","reliabilityDoubt":false})",
       R"(invalid type: string "true", expected a boolean)"},
      {"cause null", input_text(R"(,"cause":null)"), "invalid type: null, expected a string"},
      {"an empty object", "{}", "missing field `investigation`"},
      {"six values", R"(["i","c","u","e","s",true])",
       "invalid length 6, expected struct ExceptionInput with 7 elements"},
      {"eight values", R"(["i","c","u","e","s",true,false,1])",
       "invalid length 8, expected fewer elements in array"},
      {"a text", R"("i")", R"(invalid type: string "i", expected struct ExceptionInput)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused = read_exception_input_from_ipc(parsed(c.input));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.message);
  }
}

TEST(CommandRecords, ExceptionInputChecksInTheirOrder) {
  const std::string kDoubt =
      "You recorded doubt about whether this population is complete and accurate. Resolve that "
      "before sampling; an exception cannot be accepted.";
  // Filled by position: the cause is empty, the confirmation true and the doubt false. It must
  // pass unchanged, since the rows below each start from it.
  ExceptionInput good{kInvestigation, "", "Nothing", "WP 3", kSuitability, true, false};
  struct Case {
    std::string_view name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(ExceptionInput&);
    std::string message;  // empty: accepted
  };
  // The first refusing row breaks three rules at once, and the doubt must win. The padded
  // investigation has 24 characters but 19 after trimming, so it fails. The non-ASCII one has 4
  // symbols and 16 digits, which is 20 characters in 27 bytes, so counting must not go by bytes.
  // Its literal is split because a hex escape would otherwise swallow the digits after it. The
  // lengths 4000 and 4001 mark the two sides of the upper limit.
  const std::vector<Case> cases = {
      {"accepted", [](ExceptionInput&) {}, ""},
      {"doubt before an empty investigation",
       [](ExceptionInput& i) { i.reliability_doubt = true; i.investigation.clear(); i.confirms_not_more_than_trivial = false; },
       kDoubt},
      {"no confirmation", [](ExceptionInput& i) { i.confirms_not_more_than_trivial = false; },
       "Confirm that the nature and circumstances do not make the difference more than clearly "
       "trivial or undermine the population."},
      {"19 characters inside spaces", [](ExceptionInput& i) { i.investigation = "   1234567890123456789  "; },
       "Write what you investigated in at least 20 characters."},
      {"20 characters, some not ASCII", [](ExceptionInput& i) { i.investigation = "\xc3\xa9\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\x8e" "1234567890123456"; },
       ""},
      {"an empty unresolved", [](ExceptionInput& i) { i.unresolved = " \t "; },
       "Write what remains unknown (write \u201cNothing\u201d if nothing does)."},
      {"an empty evidence reference", [](ExceptionInput& i) { i.evidence_reference.clear(); },
       "Write the supporting evidence reference."},
      {"a short suitability", [](ExceptionInput& i) { i.suitability = "Fine."; },
       "Write why the population remains suitable for sampling in at least 20 characters."},
      {"an investigation over 4000", [](ExceptionInput& i) { i.investigation = std::string(4001, 'x'); },
       "Keep what you investigated under 4000 characters."},
      {"4000 characters pass", [](ExceptionInput& i) { i.investigation = std::string(4000, 'x'); }, ""},
      {"a cause over 4000", [](ExceptionInput& i) { i.cause = std::string(4001, 'x'); },
       "Keep the cause under 4000 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps one change from leaking into the next.
    ExceptionInput input = good;
    c.change(input);
    const auto checked = check_exception_input(input);
    if (c.message.empty()) {
      ASSERT_TRUE(checked) << checked.error();
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.message);
  }
  ExceptionInput padded = good;
  padded.cause = "  Rounding \n";
  // The trimmed text is found in the returned record, so callers must use that and not their own
  // input.
  EXPECT_EQ(check_exception_input(padded)->cause, "Rounding");
}

TEST(CommandRecords, AppendModesAndPredicateTags) {
  struct Case {
    std::string input;
    std::string want;  // the mode's word, or the refusal
  };
  // A mode may come as a bare word or as an object with that word as its single key and null as
  // its value. Words match by exact case, and an empty object, a value other than null or a number
  // is refused.
  const Case cases[] = {
      {R"("consecutive_periods")", "consecutive_periods"},
      {R"({"consecutive_periods":null})", "consecutive_periods"},
      {R"("continuation_sheets")", "continuation_sheets"},
      {R"("Consecutive_periods")",
       "unknown variant `Consecutive_periods`, expected `continuation_sheets` or `consecutive_periods`"},
      {R"({"continuation_sheets":true})", "invalid type: boolean `true`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto mode = read_ledger_append_mode(parsed(c.input));
    // One string column serves both results: the mode is turned back into its word, a refusal
    // gives its error text.
    EXPECT_EQ(mode ? std::string(ledger_append_mode_codec.word(*mode)) : mode.error(), c.want);
  }
  // Tags are positions in the codec's list, counted from zero: equals 0, contains 1, in_set 2,
  // is_blank 3, is_not_blank 4.
  EXPECT_EQ(*custom_column_predicate_tag_from_str("in_set"), 2u);
  EXPECT_EQ(*custom_column_predicate_tag_from_str("is_not_blank"), 4u);
  EXPECT_EQ(custom_column_predicate_tag_from_str("In_set").error(),
            "unknown variant `In_set`, expected one of `equals`, `contains`, `in_set`, `is_blank`, "
            "`is_not_blank`");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
