/*
 * Checks the JSON form, digest and refusal messages of section scopes and TB-only reviews, then
 * the rules for recording a review and for carrying one over to a new scope. The record tests
 * start from one valid scope or review, write it as compact text and cut or extend that text to
 * get the broken inputs. The rule tests are tables in which some cases break several rules at
 * once, so the expected message also fixes the order of the checks.
 */
#include "ledvik/sample_planning/section_scope/scope_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/sample_planning/section_scope/tb_only_review.hpp"
#include "trialbalance/recon_records_fixture.hpp"
#include "trialbalance/records_test_support.hpp"

namespace ledvik::sample_planning::section_scope {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::at_end_of;
using testing::expect_refusals;
using testing::expect_round_trip;
using testing::Refusal;

PpeAccountClassification account(std::string code, std::string role) {
  return {std::move(code), "Asset", "10", std::move(role), "cost", true};
}

// The valid baseline: account 1010 is accumulated depreciation, so it is among the reconciliation
// codes but not among the sampling codes. There is no review, which leaves the ledger as the last
// member of the written text; the tests that cut off the final brace and append a member build on
// this.
SectionAccountScope plain_scope() {
  SectionAccountScope s;
  s.version = 2;
  s.reconciliation_account_codes = {"1000", "1010", "1020"};
  s.sampling_account_codes = {"1000", "1020"};
  s.ppe_plan.treatment = "exclude-accumulated-depreciation";
  s.ppe_plan.accounts = {account("1000", "cost"), account("1010", "accumulated-depreciation"),
                         account("1020", "cost")};
  s.ledger.ledger_id = "gl-1";
  s.ledger.ledger_fingerprint = testing::kFingerprintA;
  s.ledger.workbook_fingerprint = testing::kFingerprintB;
  s.ledger.source_file_name = "gl.xlsx";
  s.ledger.sidecar_file_name = "gl.sidecar.json";
  s.ledger.imported_at = *records::parse_rfc3339("2025-03-01T08:00:00Z");
  s.ledger.imported_by = "A. Auditor";
  s.ledger.account_count = 3;
  // The duplicate-key case finds its error column by searching for this number followed by the
  // closing brace, so the two must change together.
  s.ledger.row_count = 40;
  return s;
}

// Source scope is the full general ledger by default; a test that needs a filtered extract
// overwrites it afterwards.
TbOnlyScopeReview review_of(std::vector<std::string> codes) {
  return TbOnlyScopeReview{"/papers/tb.xlsx", testing::closing_selection(), std::move(codes),
                           SourceScope::FullGeneralLedger};
}

SectionAccountScope reviewed_scope() {
  SectionAccountScope s = plain_scope();
  // The review time is kept as text, so the offset must come back as +00:00 and not as Z.
  s.tb_only_review = ReviewedTbOnlyScope{review_of({"1020"}), "A. Auditor", "2025-03-02T08:00:00+00:00"};
  return s;
}

// Dereferences the result unchecked, so pass only scopes that can be written.
std::string compact(const SectionAccountScope& scope) { return *records::to_compact_text(scope); }

// This and the next helper reduce the optional result to a plain one, so that the refusal table
// can run the text reader and the value reader through the same result type.
Result<SectionAccountScope> scope_text(std::string_view t) {
  return testing::present(read_section_account_scope_from_text(t));
}
Result<SectionAccountScope> scope_value(const json::Value& v) {
  return testing::present(read_section_account_scope_from_ipc(v));
}

TEST(SectionScopeRecords, RoundTripsAndDigests) {
  const std::string plain = compact(plain_scope());
  // A reverse search limited to position 0 can match only at the start, which makes this a prefix
  // check on member names and their order.
  EXPECT_EQ(plain.rfind(R"({"version":2,"reconciliationAccountCodes":["1000","1010","1020"],)"
                        R"("samplingAccountCodes":["1000","1020"],"ppePlan":{"treatment":"exclude-accumulated-depreciation",)",
                        0),
            0u);
  // A missing review is left out of the text altogether, not written as null.
  EXPECT_EQ(plain.find("tbOnlyReview"), std::string::npos);
  EXPECT_EQ(plain.substr(plain.rfind(R"(,"ledger":{)")).back(), '}');
  expect_round_trip(plain_scope(), plain);
  const std::string reviewed = compact(reviewed_scope());
  EXPECT_NE(reviewed.find(R"(},"tbOnlyReview":{"review":{"path":"/papers/tb.xlsx","selection":{"sourceFingerprint":)"),
            std::string::npos);
  EXPECT_NE(reviewed.find(R"(,"accountCodes":["1020"],"sourceScope":"full_general_ledger"},"actor":"A. Auditor",)"
                          R"("reviewedAt":"2025-03-02T08:00:00+00:00"}})"),
            std::string::npos);
  expect_round_trip(reviewed_scope(), reviewed);
  EXPECT_EQ(*section_account_scope_length(reviewed_scope()), reviewed.size());

  // A null review and no review: one text, one digest; the digest hashes the
  // four-value array.
  const std::string with_null = plain.substr(0, plain.size() - 1) + R"(,"tbOnlyReview":null,"extra":[1]})";
  // The input also carries an unknown member named extra. The scope reader skips it, and it is
  // gone when the scope is written again.
  const auto read_null = scope_text(with_null);
  ASSERT_TRUE(read_null) << read_null.error();
  EXPECT_EQ(compact(*read_null), plain);
  const std::string digest = *section_scope_digest("p1", "a1", testing::kFingerprintA, *read_null);
  EXPECT_EQ(digest, *section_scope_digest("p1", "a1", testing::kFingerprintA, plain_scope()));
  // Builds the hashed text by hand, without spaces, so that a change in the order or spacing of
  // the digest input is noticed even if both digests above change together.
  EXPECT_EQ(digest, *core::source_sha256_hex(R"(["p1","a1",")" + testing::kFingerprintA + R"(",)" + plain + "]"));
  EXPECT_NE(digest, *section_scope_digest("p1", "a1", testing::kFingerprintA, reviewed_scope()));
  EXPECT_NE(digest, *section_scope_digest("p2", "a1", testing::kFingerprintA, plain_scope()));

  // The document member, and null for no scope.
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  // The call writes the member name as well as its value, so it needs an object already open on
  // the writer.
  write_section_account_scope_json(out, std::nullopt);
  out.end_object();
  EXPECT_EQ(*std::move(out).finish(), R"({"sectionScope":null})");
  EXPECT_TRUE(section_account_scope_to_value(std::nullopt).is_null());
  // The arrow goes through the outer result, so the read itself must succeed and only the inner
  // optional is empty. A refusal would be a different outcome.
  EXPECT_FALSE(read_section_account_scope_from_text("null")->has_value());
  EXPECT_FALSE(read_reviewed_tb_only_scope_from_value(json::Value(nullptr))->has_value());

  // Positional: five values are a scope without review; version 3 reads.
  const auto value = json::read_strict_json_value(reviewed);
  json::Array five;
  // In array form the position decides the field, so this list must follow the order in which the
  // record is written. Version comes first, which is why element 0 is replaced below.
  for (const char* key : {"version", "reconciliationAccountCodes", "samplingAccountCodes", "ppePlan", "ledger"}) {
    five.push_back(value->as_object()->at(key));
  }
  // Reading does not judge the version number; ppe_scope_identity_version refuses 3 later, when
  // the scope is verified.
  five[0] = json::Value(std::uint64_t{3});
  const auto from_array = scope_text(*json::to_compact_text(json::Value(five)));
  ASSERT_TRUE(from_array) << from_array.error();
  SectionAccountScope three = plain_scope();
  three.version = 3;
  EXPECT_EQ(*from_array, three);
}

TEST(SectionScopeRecords, RefusesWithTheReadersMessages) {
  const std::string plain = compact(plain_scope());
  const auto value = json::read_strict_json_value(plain);
  // One value short: the ledger is required, while the review may be left off. The message still
  // speaks of 6 elements because it counts the optional review too.
  json::Array four;
  for (const char* key : {"version", "reconciliationAccountCodes", "samplingAccountCodes", "ppePlan"}) {
    four.push_back(value->as_object()->at(key));
  }
  const std::string four_text = *json::to_compact_text(json::Value(four));
  // The first six values are valid, with null for the review, so only the seventh is at fault. The
  // text reader meets it as trailing characters, whereas the value reader knows the array's length
  // and reports 7, hence two messages for this case.
  json::Array seven = four;
  seven.push_back(value->as_object()->at("ledger"));
  seven.push_back(json::Value(nullptr));
  seven.push_back(json::Value(std::uint64_t{1}));
  const std::string seven_text = *json::to_compact_text(json::Value(seven));
  // The column is that of the number's last character. The text before the number takes 11
  // columns, so -1 ends at column 13, and 2.0 in the next input ends at 14.
  const std::string negative = R"({"version":-1})";
  const std::string fraction = R"({"version":2.0})";
  // Drops the closing brace and appends a member that is already there. The refusal is expected at
  // the end of the repeated key, before its empty list is read.
  const std::string twice = plain.substr(0, plain.size() - 1) + R"(,"samplingAccountCodes":[]})";
  const std::string no_ledger = plain.substr(0, plain.find(R"(,"ledger")")) + "}";
  // The selection refuses a key it does not know, unlike the scope, which skips one. The other
  // selection members are missing too, but the wrong key is met first.
  const std::string review_null_selection =
      plain.substr(0, plain.size() - 1) +
      R"(,"tbOnlyReview":{"review":{"path":"p","selection":{"SheetName":"x"}}}})";
  const std::vector<Refusal> cases = {
      {"four values", four_text,
       "invalid length 4, expected struct SectionAccountScope with 6 elements at line 1 column " +
           std::to_string(four_text.size()),
       ""},
      {"seven values", seven_text, "trailing characters" + at_end_of(seven_text, "null,1"),
       "invalid length 7, expected fewer elements in array"},
      {"version -1", negative, "invalid value: integer `-1`, expected u32 at line 1 column 13", ""},
      {"version 2.0", fraction, "invalid type: floating point `2.0`, expected u32 at line 1 column 14", ""},
      {"a key twice", twice, "duplicate field `samplingAccountCodes`" + at_end_of(twice, R"(40},"samplingAccountCodes")"),
       "", true},
      {"no ledger", no_ledger, "missing field `ledger` at line 1 column " + std::to_string(no_ledger.size()), ""},
      {"a number", "7", "invalid type: integer `7`, expected struct SectionAccountScope at line 1 column 1", ""},
      {"a review selection with a key in other case", review_null_selection,
       "unknown field `SheetName`, expected one of `sourceFingerprint`, `sheetName`, `currentMeasureId`, "
       "`currentRole`, `currentDate`, `periodStart`, `priorMeasureId`, `priorDate`, `scopeConfirmed`" +
           at_end_of(review_null_selection, R"("SheetName")"),
       ""},
  };
  expect_refusals<Result<SectionAccountScope>>(cases, scope_text, scope_value);
}

TEST(SectionScopeRecords, TheReviewAsSentAndAsStored) {
  const TbOnlyScopeReview review = review_of({"1020"});
  const std::string text = *records::to_compact_text(review);
  expect_round_trip(review, text);
  // A review skips unknown members as well, so the result equals the review without the note.
  const std::string extra = text.substr(0, text.size() - 1) + R"(,"note":"x"})";
  EXPECT_EQ(*read_tb_only_scope_review_from_text(extra), review);

  struct Case {
    std::string_view name;
    std::string input;
    std::string message;
  };
  const std::string no_scope = text.substr(0, text.find(R"(,"sourceScope")")) + "}";
  // Cuts the text in the middle of the string value and finishes it with another variant name,
  // leaving the rest of the review valid.
  const std::string full_ledger = text.substr(0, text.find("full_general_ledger")) + R"(full_ledger"})";
  // Array elements are read before the length is judged: in the three-value case the null in
  // second place fails as a selection, and the missing fourth value is never reported.
  const std::vector<Case> cases = {
      {"no sourceScope", no_scope, "missing field `sourceScope`"},
      {"another source scope", full_ledger,
       "unknown variant `full_ledger`, expected `full_general_ledger` or `account_or_filtered_extract`"},
      {"null", "null", "invalid type: null, expected struct TbOnlyScopeReview"},
      {"three values", R"(["p",null,[]])", "invalid type: null, expected struct Selection"},
      {"two values", R"(["p"])", "invalid length 1, expected struct TbOnlyScopeReview with 4 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = json::read_strict_json_value(c.input);
    ASSERT_TRUE(parsed);
    // A parsed value carries no text position, so these messages are compared whole, without a
    // line and column.
    const auto read = read_tb_only_scope_review_from_value(*parsed);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.message);
  }
  // The stored form wraps the review with an actor and a time. Here the time is left off, and only
  // the start of the message is compared because the column depends on the length of the review
  // text.
  const auto stored_short = read_reviewed_tb_only_scope_from_text(R"([)" + text + R"(,"a"])");
  ASSERT_FALSE(stored_short);
  EXPECT_EQ(stored_short.error().rfind(
                "invalid length 2, expected struct ReviewedTbOnlyScope with 3 elements at line 1 column ", 0),
            0u);

  // The command argument: absent or null is no review.
  EXPECT_FALSE(read_tb_only_scope_review_argument(nullptr)->has_value());
  const json::Value null_argument(nullptr);
  EXPECT_FALSE(read_tb_only_scope_review_argument(&null_argument)->has_value());
  const auto sent = json::read_strict_json_value(text);
  EXPECT_EQ(**read_tb_only_scope_review_argument(&*sent), review);
}

TEST(TbOnlyReview, RecordingAppliesItsRulesInOrder) {
  const std::vector<std::string> candidates = {"1020", "1030", "1040"};
  // The half second shows how the time is stored: .5 is written as .500, with the offset +00:00 in
  // place of Z.
  const records::UtcInstant now = *records::parse_rfc3339("2025-03-02T08:00:00.5Z");
  struct Case {
    std::string_view name;
    bool ppe;
    TbOnlyScopeReview review;
    std::string message;  // empty: recorded
  };
  // Valid except for its source scope. It serves two cases, one where that is the only fault and
  // one where the route is wrong as well.
  TbOnlyScopeReview filtered = review_of({"1020"});
  filtered.source_scope = SourceScope::AccountOrFilteredExtract;
  // Also expected for an empty list, so choosing nothing and choosing a code outside the
  // candidates give the same refusal.
  const std::string kUnknown = "Choose TB-only accounts from the confirmed source; an unknown code is not accepted.";
  // Expected when the codes are known but not stated as the candidates state them. The code with a
  // leading space gets this message and not the one above, so it still counts as known.
  const std::string kExact = "Keep the TB-only account identities exactly as the selected source states them.";
  const std::vector<Case> cases = {
      {"recorded", true, review_of({"1020", "1040"}), ""},
      {"not on the PPE route, even when filtered", false, filtered,
       "The explicit TB-only route is for PPE section scope."},
      {"a filtered extract", true, filtered,
       "A filtered GL extract cannot establish no postings for TB-only accounts. Confirm that the "
       "imported GL covers these accounts and this year."},
      {"no codes", true, review_of({}), kUnknown},
      {"an unknown code", true, review_of({"1020", "9999"}), kUnknown},
      {"another order than the candidates", true, review_of({"1040", "1020"}), kExact},
      {"a leading space the source does not state", true, review_of({" 1020"}), kExact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The actor is passed with spaces around it and must be stored without them.
    const auto got = record_tb_only_review(c.ppe, c.review, candidates, "  A. Auditor ", now);
    if (c.message.empty()) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->review, c.review);
      EXPECT_EQ(got->actor, "A. Auditor");
      EXPECT_EQ(got->reviewed_at, "2025-03-02T08:00:00.500+00:00");
      continue;
    }
    ASSERT_FALSE(got);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(got.error(), (ProjectError{"AUDIT_SECTION_SCOPE_STALE", c.message, "sectionScope"}));
  }
}

TEST(TbOnlyReview, CarryingOverNarrowsAndChecksInOrder) {
  SectionAccountScope stored = plain_scope();
  // Code 1030 is reviewed but not requested in any case below, so a successful carry-over has to
  // drop it and keep 1020.
  stored.tb_only_review = ReviewedTbOnlyScope{review_of({"1020", "1030"}), "B. Reviewer", "2025-01-01T00:00:00+00:00"};
  const engagement::EngagementLedgerRef same_ledger = stored.ledger;
  engagement::EngagementLedgerRef other_ledger = stored.ledger;
  // One differing field, 41 rows against 40, is enough to make the ledger count as changed.
  other_ledger.row_count = 41;
  const std::vector<core::Selection> saved = {testing::closing_selection()};
  // The spaces around 1020 are deliberate: the code must still match the review, and the result
  // must hold it without them.
  const std::vector<std::string> requested = {"1000", "1010", " 1020 "};
  const ProjectError kReproduce{"AUDIT_SECTION_SCOPE_STALE",
                                "The section import no longer reproduces from its full native GL scope.",
                                "sectionScope"};
  struct Case {
    std::string_view name;
    std::uint32_t version;
    const engagement::EngagementLedgerRef* ledger;
    bool reproduces;
    std::vector<core::Selection> readings;
    std::vector<std::string> requested;
    std::string message;  // empty: carried over (or none)
  };
  // From the third case on, each case mends the fault reported by the one before and keeps the
  // later ones, so the messages fix the order: identity version, reproduction, ledger, saved
  // reading. The second case has all these faults and still succeeds, because no reviewed code is
  // requested and there is nothing left to check.
  const std::vector<Case> cases = {
      {"carried over, narrowed to the requested codes", 2, &same_ledger, true, saved, requested, ""},
      {"no code remains: no review, nothing checked", 1, &other_ledger, false, {}, {"1000"}, ""},
      {"a loose-identity scope", 1, &other_ledger, false, {}, requested,
       "Review the TB-only source again before preparing a new literal-identity scope."},
      {"the import no longer reproduces", 2, &other_ledger, false, {}, requested, kReproduce.message},
      {"the GL changed", 2, &other_ledger, true, {}, requested,
       "The GL changed. Review the TB-only account source coverage again."},
      {"no saved matching reading", 2, &same_ledger, true, {}, requested,
       "The retained TB-only review needs a saved matching native reading."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since the version is overwritten.
    SectionAccountScope scope = stored;
    scope.version = c.version;
    CarryOverContext now;
    now.requested_codes = c.requested;
    now.current_ledger = c.ledger;
    // The captured references stay valid because the callback is used only within this iteration.
    now.reproduces = [&c, &kReproduce]() -> Result<void, ProjectError> {
      if (c.reproduces) return ok();
      return fail(kReproduce);
    };
    now.saved_reading_selections = c.readings;
    const auto got = carry_over_tb_only_review(scope, now);
    if (!c.message.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message, c.message);
      EXPECT_EQ(got.error().code, "AUDIT_SECTION_SCOPE_STALE");
      continue;
    }
    ASSERT_TRUE(got) << got.error().message;
    // A single requested code marks the case in which no review remains. A new successful case
    // with one code would be held to that expectation too.
    if (c.requested.size() == 1) {
      EXPECT_FALSE(got->has_value());
      continue;
    }
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->review.account_codes, std::vector<std::string>{"1020"});
    // Carrying over keeps the first reviewer and time; it does not count as a new review.
    EXPECT_EQ((*got)->actor, "B. Reviewer");
    EXPECT_EQ((*got)->reviewed_at, "2025-01-01T00:00:00+00:00");
  }
  // An empty context is enough when there is no stored review, or no scope at all.
  EXPECT_FALSE(carry_over_tb_only_review(plain_scope(), CarryOverContext{})->has_value());
  EXPECT_FALSE(carry_over_tb_only_review(std::nullopt, CarryOverContext{})->has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::section_scope
