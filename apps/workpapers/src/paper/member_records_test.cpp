// The records a statement paper holds below the paper itself, read and
// written on their own: system answers and notes, the reconciliation, trial
// balance lines and their frozen provenance, the planner's account evidence,
// sample lines, run provenance and exclusions, and the PPE block with the
// sampling plan a sample brings for it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "paper/paper_records.hpp"
#include "paper/testing/record_checks.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using record_checks::expect_refused;
using record_checks::expect_written;
using record_checks::read_both;
using record_checks::Refusal;
using record_checks::replaced;
using record_checks::without;

// Both readers refuse an array that is too long: the value reader in the
// invalid-length words, the text reader at the surplus value.
template <class T>
void expect_too_long(std::string_view text, std::size_t count) {
  // The text must itself be valid JSON, since the first step parses it. The value reader sees the
  // whole array and can report its full count; for the text reader the refusal alone is checked,
  // not its words.
  SCOPED_TRACE(std::string(text));
  auto parsed = json::read_strict_json_value(text);
  ASSERT_TRUE(parsed);
  // Tries the parsed value first, because only this reader's message carries the element count.
  auto from_value = records::read_record_from_value<T>(*parsed);
  ASSERT_FALSE(from_value);
  EXPECT_EQ(from_value.error(), "invalid length " + std::to_string(count) + ", expected fewer elements in array");
  EXPECT_FALSE(records::read_record_from_text<T>(text));
}

// ---- System answers and audit notes ----------------------------------------------------

TEST(SystemAnswersRecord, FourRequiredTextsInOrder) {
  // Empty texts are valid answers; what is required is that each key is present.
  const std::string empty = R"({"whoResponsible":"","whatTheySell":"","recognition":"","controls":""})";
  expect_written<SystemAnswers>(empty);
  // A fifth question is dropped; the array form gives the four in order.
  const auto fifth = expect_written<SystemAnswers>(
      R"({"controls":"Review","extra":"Who approves?","recognition":"On delivery","whoResponsible":"CFO",)"
      R"("whatTheySell":"Goods"})",
      R"({"whoResponsible":"CFO","whatTheySell":"Goods","recognition":"On delivery","controls":"Review"})");
  // Array values fill the members in the order they are written: responsible, sold, recognition,
  // controls. The records are compared here rather than their texts.
  EXPECT_EQ(read_both<SystemAnswers>(R"(["CFO","Goods","On delivery","Review"])").value(), fifth);

  // With both controls and whoResponsible gone, the refusal names whoResponsible, the earlier one
  // in the record's order. Null does not stand in for an empty text, and an array one value short
  // is refused by its length.
  const std::vector<Refusal> cases = {
      {without(empty, R"("controls":"")"), "missing field `controls`"},
      {without(without(empty, R"("controls":"")"), R"("whoResponsible":"")"), "missing field `whoResponsible`"},
      {R"({"whoResponsible":null,"whatTheySell":"","recognition":"","controls":""})",
       "invalid type: null, expected a string"},
      {R"({"whoResponsible":"","whatTheySell":"","recognition":1,"controls":""})",
       "invalid type: integer `1`, expected a string"},
      {R"(["a","b","c"])", "invalid length 3, expected struct SystemAnswers with 4 elements"},
      {R"("CFO")", R"(invalid type: string "CFO", expected struct SystemAnswers)"},
  };
  for (const Refusal& c : cases) expect_refused<SystemAnswers>(c.text, c.message);
  // One value more than the four members.
  expect_too_long<SystemAnswers>(R"(["a","b","c","d","e"])", 5);
}

TEST(AuditNoteRecord, AnyTextsKeptInEveryForm) {
  // A label off the "N" pattern and an empty body are kept as they stand.
  expect_written<AuditNote>(R"({"id":"note-1","label":"A1","body":""})");
  // Inside the raw string the \n is a JSON escape of two characters. It reads as a line break and
  // is written back as the same escape.
  expect_written<AuditNote>(R"(["note-2","N2","Line one\nline two"])",
                            R"({"id":"note-2","label":"N2","body":"Line one\nline two"})");
  // Keys in reverse order come back in the record's order, and the unknown one is dropped.
  expect_written<AuditNote>(R"({"body":"b","label":"N3","id":"note-3","seen":true})",
                            R"({"id":"note-3","label":"N3","body":"b"})");

  // An empty body is accepted but a null one is not, so the two must not be swapped when a note is
  // built.
  const std::vector<Refusal> cases = {
      {R"({"id":"note-1","label":"N1","body":null})", "invalid type: null, expected a string"},
      {R"({"id":"note-1","body":""})", "missing field `label`"},
      {R"(["note-1","N1"])", "invalid length 2, expected struct AuditNote with 3 elements"},
      {"7", "invalid type: integer `7`, expected struct AuditNote"},
  };
  for (const Refusal& c : cases) expect_refused<AuditNote>(c.text, c.message);
  // Four values for a record of three.
  expect_too_long<AuditNote>(R"(["note-1","N1","b","x"])", 4);

  // The paper's notes are a list: anything else is refused, one bad note fails them all.
  const auto notes = records::list(records::record<AuditNote>);
  // An empty object is not taken for an empty list.
  EXPECT_EQ(records::read_from_value(notes, json::Value(json::Object{})).error(),
            "invalid type: map, expected a sequence");
  auto parsed = json::read_strict_json_value(R"([{"id":"note-1","label":"N1","body":""},{"id":"note-2"}])");
  ASSERT_TRUE(parsed);
  // The first note is complete and the second has just an id. Its label is the first member
  // missing, so that is the one named, without saying which note it came from.
  EXPECT_EQ(records::read_from_value(notes, *parsed).error(), "missing field `label`");
}

// ---- Reconciliation ------------------------------------------------------------------

const std::string kRecon =
    R"({"materialDebits":"1500","materialCredits":"-1000","nonMaterialDebits":"0","nonMaterialCredits":"0",)"
    R"("leadSheetTotal":"400","difference":"0","items":[{"id":"r1","description":"","amount":"-100"}],)"
    R"("agrees":true})";

TEST(ReconStateRecord, EightRequiredMembersKeptAsGiven) {
  // Given one text, the helper expects it to come back unchanged.
  expect_written<ReconState>(kRecon);
  // Amounts are carried as typed, never checked or reformatted.
  expect_written<ReconState>(
      R"({"materialDebits":"R 1,500","materialCredits":"","nonMaterialDebits":"0.005","nonMaterialCredits":"-0",)"
      R"("leadSheetTotal":"x","difference":"-0.50","items":[],"agrees":false})");
  // Unknown keys, in the state and in an item, are dropped.
  std::string extra = kRecon;
  // Position 1 is just inside the opening brace, so the inserted member brings its trailing comma.
  extra.insert(1, R"("reviewedBy":"AB",)");
  // The position is looked up after the first insertion has shifted the text, and it lies inside
  // the single item, ahead of its amount.
  extra.insert(extra.find(R"("amount":"-100")"), R"("note":{"x":1},)");
  expect_written<ReconState>(extra, kRecon);
  // The array forms, of the state and of an item.
  expect_written<ReconState>(R"(["1500","-1000","0","0","400","0",[["r1","","-100"]],true])", kRecon);
}

TEST(ReconStateRecord, RefusalsNameTheFirstMissingOrWrongMember) {
  // When difference and agrees are both missing, difference is named because it comes first in the
  // record. Faults inside an item are reported in the same words as faults in the state, with no
  // path to the item, so a missing description reads as if it were the state's own.
  const std::vector<Refusal> cases = {
      {without(kRecon, R"("agrees":true)"), "missing field `agrees`"},
      {without(without(kRecon, R"("agrees":true)"), R"("difference":"0")"), "missing field `difference`"},
      {without(kRecon, R"("description":"")"), "missing field `description`"},
      {replaced(kRecon, R"("agrees":true)", R"("agrees":"true")"),
       R"(invalid type: string "true", expected a boolean)"},
      {replaced(kRecon, R"("leadSheetTotal":"400")", R"("leadSheetTotal":400)"),
       "invalid type: integer `400`, expected a string"},
      {replaced(kRecon, R"([{"id":"r1","description":"","amount":"-100"}])", R"({})"),
       "invalid type: map, expected a sequence"},
      {replaced(kRecon, R"({"id":"r1","description":"","amount":"-100"})", R"("r1")"),
       R"(invalid type: string "r1", expected struct ReconcilingItem)"},
      {R"(["1500","-1000","0","0","400","0",[]])", "invalid length 7, expected struct ReconState with 8 elements"},
      {"null", "invalid type: null, expected struct ReconState"},
  };
  // The array of seven stops before agrees, which has no default to fall back on.
  for (const Refusal& c : cases) expect_refused<ReconState>(c.text, c.message);
}

// ---- Trial balance lines and their provenance ----------------------------------------

const std::string kLine =
    R"({"accountCode":"4000","accountName":"Sales","current":"-112000","prior":"-100000","comment":"",)"
    R"("significant":true})";

// Amounts and names are plain texts and may be empty, but none of the six members may be left out.
TEST(TrialBalanceLineRecord, SixRequiredMembers) {
  expect_written<TrialBalanceLine>(kLine);
  std::string extra = kLine;
  // A member the record does not know, placed first so that it is met before the known ones.
  extra.insert(1, R"("type":"income",)");
  expect_written<TrialBalanceLine>(extra, kLine);
  expect_written<TrialBalanceLine>(R"(["4000","Sales","-112000","-100000","",true])", kLine);
  // No comparative: the empty prior is kept.
  expect_written<TrialBalanceLine>(
      R"({"accountCode":"4100","accountName":"","current":"5","prior":"","comment":"","significant":false})");

  // A bare number is refused even when it spells the same amount, since amounts are held as text.
  // The array of five lacks the final flag.
  const std::vector<Refusal> cases = {
      {without(kLine, R"("comment":"")"), "missing field `comment`"},
      {replaced(kLine, R"("significant":true)", R"("significant":"true")"),
       R"(invalid type: string "true", expected a boolean)"},
      {replaced(kLine, R"("current":"-112000")", R"("current":-112000)"),
       "invalid type: integer `-112000`, expected a string"},
      {R"(["4000","Sales","1","2",""])", "invalid length 5, expected struct TrialBalanceLine with 6 elements"},
  };
  for (const Refusal& c : cases) expect_refused<TrialBalanceLine>(c.text, c.message);
  // Seven values where the line has six.
  expect_too_long<TrialBalanceLine>(R"(["4000","Sales","1","2","",false,"x"])", 7);
}

// A frozen reading as the planner writes it, with `comparisons` as given
// (nothing: the key left out).
std::string reading_text(std::string_view comparisons = {}) {
  // Built as a record and written out, so the text follows the writer. Members not set here keep
  // their defaults.
  TrialBalanceReading reading;
  // Filled by position; the last value is a text of 64 letters.
  reading.context = {1, "project-1", "account-1", "snapshot-1", std::string(64, 'a')};
  reading.source_file = "/clients/acme/tb.xlsx";
  reading.sheet_name = "TB";
  reading.actor = "AB";
  reading.reconciled_at = "2026-03-01T10:00:00+02:00";
  std::string text = *records::to_compact_text(reading);
  // The new key goes in just before the closing brace, which makes comparisons the last member.
  // The tests that expect such a text back unchanged depend on the writer putting it there too.
  if (!comparisons.empty()) text.insert(text.size() - 1, ",\"comparisons\":" + std::string(comparisons));
  return text;
}

// The argument is pasted in as it is, so it must bring its own square brackets.
std::string provenance_text(std::string_view readings) {
  return R"({"version":1,"source":"frozenReading","readings":)" + std::string(readings) + "}";
}

TEST(TrialBalanceProvenanceRecord, WritesReadingsWithTheirOmissions) {
  // An empty list of readings is still written, unlike comparisons that are absent.
  expect_written<TrialBalanceProvenance>(provenance_text("[]"));
  // A reading without comparisons writes no key; with an empty list, `[]`.
  const auto bare = expect_written<TrialBalanceProvenance>(provenance_text("[" + reading_text() + "]"));
  // Checked before the reading is indexed, so that a wrong count stops the test instead of reading
  // past the end.
  ASSERT_EQ(bare.readings.size(), 1u);
  EXPECT_FALSE(bare.readings[0].comparisons);
  // Looks at the writer's text directly, so this holds apart from the round trip above.
  EXPECT_EQ(reading_text().find("comparisons"), std::string::npos);
  // An empty list has to survive as a list. Turning it into nothing would make it the same as a
  // reading that never had comparisons.
  const auto empty = expect_written<TrialBalanceProvenance>(provenance_text("[" + reading_text("[]") + "]"));
  ASSERT_TRUE(empty.readings[0].comparisons);
  EXPECT_TRUE(empty.readings[0].comparisons->empty());

  // A comparison writes its absent name and amounts as null and the nil
  // opening last, only when true.
  const std::string absent = R"({"accountCode":"1000","accountName":null,"current":null,"prior":null,)"
                             R"("opening":null,"ledgerMovement":null,"expectedClosing":null})";
  // Just the account code is given; the six other texts come back as null, and the nil opening is
  // left out because it is false.
  expect_written<TrialBalanceProvenance>(provenance_text("[" + reading_text(R"([{"accountCode":"1000"}])") + "]"),
                                         provenance_text("[" + reading_text("[" + absent + "]") + "]"));
  // An explicit false is read and then left out, so it writes the same text as a key that was
  // never given.
  const std::string nil_false = R"({"accountCode":"1000","openingBlankReadAsNil":false})";
  expect_written<TrialBalanceProvenance>(provenance_text("[" + reading_text("[" + nil_false + "]") + "]"),
                                         provenance_text("[" + reading_text("[" + absent + "]") + "]"));
  const std::string nil_true = R"({"accountCode":"1000","accountName":"Bank","current":"5","prior":"",)"
                               R"("opening":"0","ledgerMovement":"5","expectedClosing":"5",)"
                               R"("openingBlankReadAsNil":true})";
  // The empty prior stays "" and does not become null, so a text that is empty and one that is
  // absent remain different.
  expect_written<TrialBalanceProvenance>(provenance_text("[" + reading_text("[" + nil_true + "]") + "]"));
  // The array form.
  expect_written<TrialBalanceProvenance>(R"([1,"frozenReading",[]])", provenance_text("[]"));
}

// Unknown keys are refused both at the top and inside a reading, unlike in the paper's notes or
// trial balance lines, where they are dropped.
TEST(TrialBalanceProvenanceRecord, RefusesUnknownKeysAndNamesTheMissingOne) {
  // The version must be a whole number from 0 to 255: 256 is one too many, -1 is below the range,
  // and 1.0 is refused for its form although its value is whole. With version and source both
  // missing, version is named first.
  const std::vector<Refusal> cases = {
      {R"({"version":1,"source":"sharedV2","readings":[],"note":""})",
       "unknown field `note`, expected one of `version`, `source`, `readings`"},
      {R"({"version":1,"source":"sharedV2"})", "missing field `readings`"},
      {R"({"readings":[]})", "missing field `version`"},
      {R"({"version":256,"source":"sharedV2","readings":[]})", "invalid value: integer `256`, expected u8"},
      {R"({"version":-1,"source":"sharedV2","readings":[]})", "invalid value: integer `-1`, expected u8"},
      {R"({"version":1.0,"source":"sharedV2","readings":[]})",
       "invalid type: floating point `1.0`, expected u8"},
      {provenance_text("[" + replaced(reading_text(), R"("actor":"AB",)", R"("actor":"AB","extra":1,)") + "]"),
       "unknown field `extra`"},
      {provenance_text("[" + reading_text(R"([{"accountCode":"1000","openingBlankReadAsNil":"yes"}])") + "]"),
       R"(invalid type: string "yes", expected a boolean)"},
  };
  // Written out here rather than passed to expect_refused because some expected messages are just
  // the opening words, such as the one for `extra`.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = json::read_strict_json_value(c.text);
    ASSERT_TRUE(parsed);
    auto read = records::read_record_from_value<TrialBalanceProvenance>(*parsed);
    ASSERT_FALSE(read);
    // Compares as many characters as the expected message has and prints the full error when they
    // differ.
    EXPECT_EQ(read.error().substr(0, c.message.size()), c.message) << read.error();
    // The text reader must refuse the same input, but its wording is not compared.
    EXPECT_FALSE(records::read_record_from_text<TrialBalanceProvenance>(c.text));
  }
}

// ---- Planner account evidence ----------------------------------------------------------

const std::string kEvidence =
    R"({"accountCode":"4000","materialDebits":"1","materialCredits":"2","nonMaterialDebits":"3",)"
    R"("nonMaterialCredits":"4"})";

// Optional members are written in two ways: the name, balances and difference appear as null when
// absent, while the expected closing and the nil opening are left out altogether.
TEST(PlannerAccountEvidenceRecord, DefaultsNullsAndOmissions) {
  // The five required alone: the name, balances and difference written as
  // null, the outcome as "", neither the nil opening nor the expected closing.
  const auto bare = expect_written<PlannerAccountEvidence>(
      kEvidence,
      R"({"accountCode":"4000","accountName":null,"materialDebits":"1","materialCredits":"2",)"
      R"("nonMaterialDebits":"3","nonMaterialCredits":"4","trialBalance":null,"priorBalance":null,)"
      R"("ledgerMovement":null,"difference":null,"outcome":""})");
  // One negated chain covers the six optional members, so a single one being set fails the line.
  EXPECT_FALSE(bare.account_name || bare.trial_balance || bare.prior_balance || bare.ledger_movement ||
               bare.expected_closing || bare.difference);
  EXPECT_FALSE(bare.opening_blank_read_as_nil);

  // The planner's population totals are dropped; null expected closing is
  // absent; the nil opening is written when true.
  const std::string full =
      R"~({"accountCode":"(several accounts)","accountName":"Sales","materialDebits":"1","materialCredits":"2",)~"
      R"("nonMaterialDebits":"3","nonMaterialCredits":"4","trialBalance":"-10","priorBalance":"0",)"
      R"("ledgerMovement":"-10","openingBlankReadAsNil":true,"expectedClosing":"-10","difference":"0",)"
      R"("outcome":"No postings — no movement"})";
  // The raw string needs its ~ delimiter because the account code ends in a bracket followed by a
  // quote, which would close a plain raw string early.
  expect_written<PlannerAccountEvidence>(full);
  std::string planner = full;
  // Placed right after the opening brace, hence the trailing comma.
  planner.insert(1, R"("populationDebits":"4","populationCredits":"6","populationNet":"-2",)");
  expect_written<PlannerAccountEvidence>(planner, full);
  // A null closing and a false nil opening go in, and neither key comes back out.
  const auto no_closing = expect_written<PlannerAccountEvidence>(
      replaced(replaced(full, R"("expectedClosing":"-10")", R"("expectedClosing":null)"),
                  R"("openingBlankReadAsNil":true)", R"("openingBlankReadAsNil":false)"),
      without(without(full, R"("expectedClosing":"-10")"), R"("openingBlankReadAsNil":true)"));
  EXPECT_FALSE(no_closing.expected_closing);

  // The outcome may be left out and then reads as "", but an explicit null is refused. Balances
  // must be texts. In the array form the second place belongs to the account name, so five values
  // end before the required nonMaterialCredits.
  const std::vector<Refusal> cases = {
      {without(kEvidence, R"("nonMaterialCredits":"4")"), "missing field `nonMaterialCredits`"},
      {without(without(kEvidence, R"("accountCode":"4000")"), R"("materialDebits":"1")"),
       "missing field `accountCode`"},
      {replaced(full, R"("outcome":"No postings — no movement")", R"("outcome":null)"),
       "invalid type: null, expected a string"},
      {replaced(full, R"("materialDebits":"1")", R"("materialDebits":null)"),
       "invalid type: null, expected a string"},
      {replaced(full, R"("trialBalance":"-10")", R"("trialBalance":-10)"),
       "invalid type: integer `-10`, expected a string"},
      {replaced(full, R"("openingBlankReadAsNil":true)", R"("openingBlankReadAsNil":"true")"),
       R"(invalid type: string "true", expected a boolean)"},
      {R"(["4000",null,"1","2","3"])", "invalid length 5, expected struct PlannerAccountEvidence with 13 elements"},
  };
  for (const Refusal& c : cases) expect_refused<PlannerAccountEvidence>(c.text, c.message);
}

// ---- Sample lines ------------------------------------------------------------------

const std::string kSampleTail =
    R"("id":"line-1","side":"credits","material":false,"date":"31/01/2025","entryType":"monetary_unit",)"
    R"("description":"Sale","reference":"INV1","amount":"10.005","account":"4000 Sales","ticks":[],)"
    R"("noteRef":"","difference":"")";
// The tail has no braces of its own, so that other cases can put members in front of it or behind
// it.
const std::string kSample = "{" + kSampleTail + "}";

TEST(SampleTransactionRecord, OptionalThreeAndTheRest) {
  // The optional three absent: written from `id`, with `ticks` [] and `noteRef` "".
  const auto bare = expect_written<SampleTransaction>(kSample);
  // The two occurrences and the item id are the only members a line may lack.
  EXPECT_FALSE(bare.source_legacy_occurrence || bare.source_signed_occurrence || bare.population_item_id);
  // A null item id and an unknown key are dropped.
  expect_written<SampleTransaction>(
      R"({"sourceLegacyOccurrence":null,"populationItemId":null,"selectionMethod":"random",)" + kSampleTail + "}",
      kSample);
  // Both occurrences: the legacy one first, then the signed one, then `id`.
  core::LegacyOccurrence legacy;
  // The legacy occurrence gets values of its own so that it differs from a default one. The signed
  // occurrence is left at its defaults, which shows that a present but default record is still
  // written.
  legacy.account_code = "4000";
  legacy.posting.row = 7;
  core::SignedOccurrence signed_occurrence;
  const std::string legacy_text = *records::to_compact_text(legacy);
  const std::string signed_text = *records::to_compact_text(signed_occurrence);
  // The form expected back, with both occurrences ahead of the line's other members.
  const std::string both = R"({"sourceLegacyOccurrence":)" + legacy_text + R"(,"sourceSignedOccurrence":)" +
                           signed_text + "," + kSampleTail + "}";
  // Here the signed occurrence comes first and the legacy one last, so the expected order can come
  // only from the writer.
  const auto occurrences = expect_written<SampleTransaction>(
      R"({"sourceSignedOccurrence":)" + signed_text + "," + kSampleTail + R"(,"sourceLegacyOccurrence":)" +
          legacy_text + "}",
      both);
  // Compares the occurrences as records, so a member lost in reading would show even if the texts
  // agreed.
  EXPECT_EQ(occurrences.source_legacy_occurrence, legacy);
  EXPECT_EQ(occurrences.source_signed_occurrence, signed_occurrence);
  // The item id is written between `id` and `side`; ticks and a note kept in order.
  const std::string item = R"({"id":"line-1","populationItemId":"item-7","side":"debits","material":true,)"
                           R"("date":"","entryType":"","description":"","reference":"","amount":"-5","account":"",)"
                           R"("ticks":["p2","p1"],"noteRef":"N1","difference":"0"})";
  // The ticks are given as p2 before p1 to show that they are not sorted.
  expect_written<SampleTransaction>(item);
  // The array form: fifteen values, the optional ones null.
  expect_written<SampleTransaction>(
      R"([null,null,"line-1",null,"credits",false,"31/01/2025","monetary_unit","Sale","INV1","10.005",)"
      R"("4000 Sales",[],"",""])",
      kSample);
}

TEST(SampleTransactionRecord, RefusalsNameTheMember) {
  // Members are checked in the record's order, so with id and difference both missing, id is
  // named. The empty array reports length 2 and not 0: the first two places are the optional
  // occurrences and count as absent, and reading stops at the id in the third. Fourteen values
  // lack just the final difference.
  const std::vector<Refusal> cases = {
      {without(kSample, R"("difference":"")"), "missing field `difference`"},
      {without(kSample, R"("ticks":[])"), "missing field `ticks`"},
      {without(without(kSample, R"("difference":"")"), R"("id":"line-1")"), "missing field `id`"},
      {replaced(kSample, R"("material":false)", R"("material":"true")"),
       R"(invalid type: string "true", expected a boolean)"},
      {replaced(kSample, R"("amount":"10.005")", R"("amount":10.005)"),
       "invalid type: floating point `10.005`, expected a string"},
      {replaced(kSample, R"("amount":"10.005")", R"("amount":10)"), "invalid type: integer `10`, expected a string"},
      {replaced(kSample, R"("noteRef":"")", R"("noteRef":null)"), "invalid type: null, expected a string"},
      {replaced(kSample, R"("ticks":[])", R"("ticks":["p1",2])"), "invalid type: integer `2`, expected a string"},
      {R"({"sourceLegacyOccurrence":{"version":1},)" + kSampleTail + "}", "missing field `sourceFingerprint`"},
      {R"([null,null,"line-1",null,"credits",false,"","","","","1","",[],""])",
       "invalid length 14, expected struct SampleTransaction with 15 elements"},
      {"[]", "invalid length 2, expected struct SampleTransaction with 15 elements"},
  };
  // The nested occurrence reports its own missing member, sourceFingerprint, with nothing added to
  // say where it sits.
  for (const Refusal& c : cases) expect_refused<SampleTransaction>(c.text, c.message);
}

// The two readers catch the repeat at different stages and word it differently, so each message is
// checked on its own.
TEST(SampleTransactionRecord, ARepeatedMemberIsRefusedByEitherReader) {
  // The tail already starts with an id, so this line carries two, "line-0" and then "line-1".
  // Keeping either one without notice would hide the other.
  const std::string twice = R"([{"id":"line-0",)" + kSampleTail + "}]";
  const auto lines = records::list(records::record<SampleTransaction>);
  // Reads straight from the text, where both keys can still be seen.
  auto from_text = records::read_from_text(lines, twice);
  ASSERT_FALSE(from_text);
  // The first 20 characters are exactly the expected words; anything the reader adds after them is
  // not compared.
  EXPECT_EQ(from_text.error().substr(0, 20), "duplicate field `id`") << from_text.error();
  // The stored paper's strict reader refuses it before any record is read.
  auto parsed = json::read_strict_json_value(twice);
  // Parsing itself fails, so there is no value to hand to the record reader.
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().substr(0, 42), "Duplicate JSON object key is not supported") << parsed.error();
}

// ---- Run provenance and exclusions ----------------------------------------------------

TEST(PlannerRunProvenanceRecord, OnlySideIsRequired) {
  // A null seed counts as absent and is left out on writing, as is the unknown key.
  const auto side = expect_written<PlannerRunProvenance>(R"({"side":"credits","seed":null,"extra":1})",
                                                         R"({"side":"credits"})");
  // Ten optional members in one negated chain; with the side they make up the eleven elements of
  // the array form.
  EXPECT_FALSE(side.run_id || side.seed || side.method || side.sampling_interval || side.finalised_at ||
               side.finalised_by || side.reviewer || side.finalised_snapshot_fingerprint ||
               side.sample_run_record_fingerprint || side.selection_fingerprint);
  // An array may end after the side, because the members behind it are optional.
  expect_written<PlannerRunProvenance>(R"(["debits"])", R"({"side":"debits"})");
  // Every member as received: case, length and form kept.
  const std::string full =
      R"({"side":"Credits","runId":"run-1","seed":")" + std::string(64, 'F') +
      R"(","method":"entire_population","samplingInterval":"1000.000","finalisedAt":"2026-03-01 10:00",)"
      R"("finalisedBy":"AB","reviewer":"CD","finalisedSnapshotFingerprint":"ab","sampleRunRecordFingerprint":"",)"
      R"("selectionFingerprint":"EF"})";
  // An empty fingerprint is kept as "" and not treated as absent, and capital letters in the side
  // and the seed are not lowered.
  expect_written<PlannerRunProvenance>(full);
  // The second place is the run id, so it takes a null for the seed to land in the third.
  expect_written<PlannerRunProvenance>(R"(["debits",null,"7"])", R"({"side":"debits","seed":"7"})");

  // An empty array is refused at length 0 because the first place, the side, is required.
  const std::vector<Refusal> cases = {
      {R"({"seed":"7"})", "missing field `side`"},
      {R"({"side":"credits","seed":7})", "invalid type: integer `7`, expected a string"},
      {"[]", "invalid length 0, expected struct PlannerRunProvenance with 11 elements"},
  };
  for (const Refusal& c : cases) expect_refused<PlannerRunProvenance>(c.text, c.message);
}

// Left open at the end, so each case can add an evidence status or simply close it.
const std::string kExclusion =
    R"({"id":"exclusion-1","name":"Payroll","amount":"R 1 000","amountBasis":"gross","ownerReference":"500")";

TEST(NamedExclusionRecord, EvidenceStatusDefaultsToUnverified) {
  // The default is written out, so a text without the status gains the key when it is read and
  // written once.
  const auto bare =
      expect_written<NamedExclusion>(kExclusion + "}", kExclusion + R"(,"evidenceStatus":"unverified"})");
  EXPECT_EQ(bare.evidence_status, EvidenceStatus::Unverified);
  // A status that was given is kept and comes back unchanged.
  expect_written<NamedExclusion>(kExclusion + R"(,"evidenceStatus":"verifiedExternal"})");

  // The status must be one of the two exact words; the near miss "verified" is refused, as are a
  // boolean and a number. The last two cases drop a member from the open text and then close it.
  const std::vector<Refusal> cases = {
      {kExclusion + R"(,"evidenceStatus":"verified"})",
       "unknown variant `verified`, expected `unverified` or `verifiedExternal`"},
      {kExclusion + R"(,"evidenceStatus":true})", "invalid type: boolean `true`, expected"},
      {kExclusion + R"(,"evidenceStatus":1})", "invalid type: integer `1`, expected"},
      {without(kExclusion, R"("ownerReference":"500")") + "}", "missing field `ownerReference`"},
      {without(kExclusion, R"("id":"exclusion-1")") + "}", "missing field `id`"},
  };
  // Some messages here stop at "expected", so the comparison covers just the opening words given.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = json::read_strict_json_value(c.text);
    ASSERT_TRUE(parsed);
    auto read = records::read_record_from_value<NamedExclusion>(*parsed);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().substr(0, c.message.size()), c.message) << read.error();
    EXPECT_FALSE(records::read_record_from_text<NamedExclusion>(c.text));
  }
}

// ---- PPE work and the sampling plan ---------------------------------------------------

TEST(PpePaperWorkRecord, EmptyObjectWritesAllTwelve) {
  // Nothing is required at this level: missing texts read as "" and missing lists as empty. All of
  // them are written, so an empty object grows on its first round trip.
  expect_written<PpePaperWork>(
      "{}", R"({"registerMode":"","separateWorkingPaper":"","ldgCarryingAmount":"","tbDepreciation":"",)"
            R"("recalculatedDepreciation":"","populationTreatment":"","excludedAccounts":[],"reconcilingItems":[],)"
            R"("writtenOff":[],"existenceSample":[],"completenessSample":[],"depreciationLines":[]})");
  // Five of the six lists are filled, so their own records are read and written inside the block.
  // The depreciation line is the same sample line used in the tests above.
  const std::string full =
      R"({"registerMode":"separate","separateWorkingPaper":"610","ldgCarryingAmount":"1250.50",)"
      R"("tbDepreciation":"-75.05","recalculatedDepreciation":"","populationTreatment":"include-accumulated-depreciation",)"
      R"("excludedAccounts":[{"accountCode":"1100/AD","accountName":"Plant AD","netMovement":"-500"}],)"
      R"("reconcilingItems":[{"id":"recon-1","description":"Disposal","amount":"10"}],)"
      R"("writtenOff":[{"purchaseDate":"","carryingAmount":"0","id":"asset-1","name":"Lathe","code":"L1",)"
      R"("cost":"100","inUse":true,"comment":""}],)"
      R"("existenceSample":[{"carryingAmount":"","id":"asset-2","name":"Van","code":"V1",)"
      R"("purchaseDate":"2020-01-31","cost":"5","ticks":["floor","owner","custom"],"comment":"a\nb"}],)"
      R"("completenessSample":[],"depreciationLines":[)" + kSample + "]}";
  // With every member present, in order and no unknown ones, the text must come back unchanged.
  expect_written<PpePaperWork>(full);

  // A member may be left out, but null is refused for a text and for a list. The records inside
  // the lists keep their own required members, so a depreciation line with just an id fails on
  // side.
  const std::vector<Refusal> cases = {
      {R"({"registerMode":null})", "invalid type: null, expected a string"},
      {R"({"writtenOff":null})", "invalid type: null, expected a sequence"},
      {R"({"depreciationLines":[{"id":"x"}]})", "missing field `side`"},
      {R"({"excludedAccounts":[{"accountCode":"1","accountName":""}]})", "missing field `netMovement`"},
  };
  for (const Refusal& c : cases) expect_refused<PpePaperWork>(c.text, c.message);
}

// The two assets share names but not rules. A register asset requires the purchase date and may
// lack ticks and comment; a written-off asset may lack the date but requires inUse and comment.
TEST(PpeAssetRecords, DefaultsAndRequiredMembersDiffer) {
  // A register asset without carrying amount, ticks and comment.
  expect_written<PpeRegisterAsset>(
      R"({"id":"asset-1","name":"Van","code":"V1","purchaseDate":"","cost":"5","colour":"red"})",
      R"({"carryingAmount":"","id":"asset-1","name":"Van","code":"V1","purchaseDate":"","cost":"5","ticks":[],)"
      R"("comment":""})");
  // The empty (unknown) carrying amount and an explicit "0" stay distinct.
  const auto unknown = expect_written<PpeRegisterAsset>(
      R"({"carryingAmount":"","id":"a","name":"n","code":"c","purchaseDate":"","cost":"1","ticks":[],"comment":""})");
  // Differs from the record above in the carrying amount alone, so the inequality below can come
  // from nothing else.
  const auto zero = expect_written<PpeRegisterAsset>(
      R"({"carryingAmount":"0","id":"a","name":"n","code":"c","purchaseDate":"","cost":"1","ticks":[],"comment":""})");
  // If the reader turned "" into "0", an amount nobody supplied would look like an asset written
  // down to nil.
  EXPECT_NE(unknown, zero);
  // A written-off asset without its purchase date reads it as "".
  expect_written<PpeWrittenOffAsset>(
      R"({"id":"asset-1","name":"Lathe","code":"L1","cost":"100","inUse":false,"comment":"","x":1})",
      R"({"purchaseDate":"","carryingAmount":"","id":"asset-1","name":"Lathe","code":"L1","cost":"100",)"
      R"("inUse":false,"comment":""})");
  // In a written-off asset the purchase date takes the first place, whereas a register asset
  // starts with the carrying amount and has the date after the code.
  expect_written<PpeWrittenOffAsset>(
      R"(["2019-05-01","0","asset-1","Lathe","L1","100",true,"x"])",
      R"({"purchaseDate":"2019-05-01","carryingAmount":"0","id":"asset-1","name":"Lathe","code":"L1",)"
      R"("cost":"100","inUse":true,"comment":"x"})");

  // The array of five fills the carrying amount, id, name, code and purchase date, then stops
  // before the required cost. A single tick given as a bare text is not taken as a list of one.
  const std::vector<Refusal> register_cases = {
      {R"({"id":"a","name":"n","code":"c","cost":"1"})", "missing field `purchaseDate`"},
      {R"({"name":"n","code":"c","purchaseDate":"","cost":"1"})", "missing field `id`"},
      {R"({"id":"a","name":"n","code":"c","purchaseDate":"","cost":1})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"a","name":"n","code":"c","purchaseDate":"","cost":"1","ticks":"floor"})",
       R"(invalid type: string "floor", expected a sequence)"},
      {R"(["","a","n","c",""])", "invalid length 5, expected struct PpeRegisterAsset with 8 elements"},
  };
  for (const Refusal& c : register_cases) expect_refused<PpeRegisterAsset>(c.text, c.message);
  // The purchase date and carrying amount are missing in these cases too, yet they are not what is
  // named, because both have defaults.
  const std::vector<Refusal> written_off_cases = {
      {R"({"id":"a","name":"n","code":"c","cost":"1","inUse":true})", "missing field `comment`"},
      {R"({"id":"a","name":"n","code":"c","cost":"1","comment":""})", "missing field `inUse`"},
      {R"({"id":"a","name":"n","code":"c","cost":"1","inUse":"yes","comment":""})",
       R"(invalid type: string "yes", expected a boolean)"},
  };
  for (const Refusal& c : written_off_cases) expect_refused<PpeWrittenOffAsset>(c.text, c.message);
}

// An account needs its code, name, net movement and role; the suggested role and the confirmation
// may be left out.
TEST(PpeSamplePlanRecord, AccountDefaultsAndRequiredMembers) {
  // The two missing members are filled in as "" and false and then written, while the unknown note
  // is dropped.
  const auto plan = expect_written<PpeSamplePlan>(
      R"({"treatment":"exclude-accumulated-depreciation","accounts":[{"accountCode":"1100/AD",)"
      R"("accountName":"Plant AD","netMovement":"-500","role":"accumulated-depreciation","note":"x"}]})",
      R"({"treatment":"exclude-accumulated-depreciation","accounts":[{"accountCode":"1100/AD",)"
      R"("accountName":"Plant AD","netMovement":"-500","role":"accumulated-depreciation","suggestedRole":"",)"
      R"("confirmed":false}]})");
  // Guards the indexing that follows.
  ASSERT_EQ(plan.accounts.size(), 1u);
  EXPECT_EQ(plan.accounts[0].suggested_role, "");
  EXPECT_FALSE(plan.accounts[0].confirmed);
  // Both levels may be arrays: the plan has two places and each account six, with the confirmation
  // last.
  expect_written<PpeSamplePlan>(
      R"(["include-accumulated-depreciation",[["1000","Plant","2500","cost","cost",true]]])",
      R"({"treatment":"include-accumulated-depreciation","accounts":[{"accountCode":"1000","accountName":"Plant",)"
      R"("netMovement":"2500","role":"cost","suggestedRole":"cost","confirmed":true}]})");

  // The treatment "t" passes the reading, so the refusals in those cases come from the account. A
  // suggested role may be left out, but null is refused, and the confirmation must be a real
  // boolean rather than the text "true".
  const std::vector<Refusal> cases = {
      {R"({"accounts":[]})", "missing field `treatment`"},
      {R"({"treatment":"include-accumulated-depreciation"})", "missing field `accounts`"},
      {R"({"treatment":"t","accounts":[{"accountCode":"1","accountName":"","netMovement":"0"}]})",
       "missing field `role`"},
      {R"({"treatment":"t","accounts":[{"accountCode":"1","accountName":"","netMovement":"0","role":"cost",)"
       R"("confirmed":"true"}]})",
       R"(invalid type: string "true", expected a boolean)"},
      {R"({"treatment":"t","accounts":[{"accountCode":"1","accountName":"","netMovement":"0","role":"cost",)"
       R"("suggestedRole":null}]})",
       "invalid type: null, expected a string"},
  };
  for (const Refusal& c : cases) expect_refused<PpeSamplePlan>(c.text, c.message);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
