/*
 * Checks how two ageing readings are compared by account, document and name, and how one reading
 * is screened for balances against their sign. A test lists rows, turns them into a JSON reading,
 * passes that to the function under test and looks into the returned JSON through small lookup
 * helpers. Those helpers return references into the result or to fixed fallback values, so the
 * result must outlive them, and a missing field shows up as a readable mismatch. Many expectations
 * are exact JSON texts, so key order, record order and wording are part of what is pinned.
 */
#include "comparison/comparison.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

// The cases name only the fields that matter to them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Array;
using json::Object;
using json::Value;

// A small party record as the grid reader writes it.
struct Row {
  // Designated initialisers must follow the order of these fields, so a new field placed between
  // them has to be put in the same place wherever rows name it.
  std::string code;  // empty for none
  std::string name;
  std::string total;  // empty for none
  std::string kind = "party_summary";
  std::string currency = "ZAR";
  std::string document;
  std::string date;
  std::string basis;  // account_id_basis
  std::string due;
};

// Turns an empty string into JSON null, so a row that leaves a field out is read as having no
// value rather than an empty text.
Value text_or_null(const std::string& text) { return text.empty() ? Value(nullptr) : Value(text); }

// Builds a whole reading around the rows. The currency parameter sets the report's own currency,
// while the record currency comes from the row, so a test can vary one without the other.
Value reading(const std::string& as_of, const std::vector<Row>& rows, std::string basis = "due_date",
              std::string currency = "ZAR", std::string status = "reconciled") {
  Object r;
  r.emplace("status", Value(status));
  r.emplace("as_of", text_or_null(as_of));
  // Fixed for every reading, including the creditor case, which shows its direction through a sign
  // of -1 alone.
  r.emplace("side", Value("receivables"));
  r.emplace("currency", Value(currency));
  r.emplace("ageing_basis", Value(basis));
  r.emplace("source_sha256", Value(as_of + "-sha"));
  // The same threshold goes into every reading, which leaves the ageing basis as the part a test
  // varies to make ageing figures incomparable.
  Object threshold;
  threshold.emplace("days", Value(90));
  r.emplace("analysis_threshold", Value(std::move(threshold)));
  Array records;
  int n = 0;
  for (const Row& row : rows) {
    // Counting starts before the first use, so the first record of a 2026-02-28 reading is
    // "2026-02-28#1" on row 2. Expected record ids depend on the order in which a test lists its
    // rows.
    ++n;
    Object record;
    record.emplace("id", Value(as_of + "#" + std::to_string(n)));
    record.emplace("sheet", Value("Sheet1"));
    record.emplace("row", Value(n + 1));
    record.emplace("account_id", text_or_null(row.code));
    record.emplace("name", text_or_null(row.name));
    // Totals stay text, so an amount such as 0.01 reaches the comparison without passing through
    // binary floating point.
    record.emplace("total", text_or_null(row.total));
    record.emplace("kind", Value(row.kind));
    record.emplace("currency", Value(row.currency));
    record.emplace("document_id", text_or_null(row.document));
    record.emplace("document_date", text_or_null(row.date));
    record.emplace("due_date", text_or_null(row.due));
    record.emplace("account_id_basis", text_or_null(row.basis));
    // Both long-outstanding amounts are "0" in every record, which is why the expected change
    // between two comparable readings is "0" on both sides.
    Object ageing;
    ageing.emplace("known_long_positive", Value("0"));
    ageing.emplace("known_long_credit", Value("0"));
    record.emplace("age_analysis", Value(std::move(ageing)));
    records.emplace_back(std::move(record));
  }
  r.emplace("records", Value(std::move(records)));
  return Value(std::move(r));
}

// On a failed write the error text is returned instead, so the failure appears in the assertion
// message rather than stopping the test.
std::string dump(const Value& value) {
  auto text = json::to_compact_text(value);
  return text ? *text : text.error();
}

const Value& at(const Value& value, std::string_view name) {
  // Static because a reference to it is returned. The text "(absent)" keeps a missing field apart
  // from one that is present and null, so an is_null() check on the returned value fails for a
  // missing field.
  static const Value kAbsent("(absent)");
  const Value* found = value.find(name);
  return found == nullptr ? kAbsent : *found;
}

// A missing field and one that is not an array both give an empty array. Where an empty list must
// really be present, compare its dumped text with "[]" instead.
const Array& array_at(const Value& value, std::string_view name) {
  static const Array kEmpty;
  const Array* items = at(value, name).as_array();
  return items == nullptr ? kEmpty : *items;
}

// Text comes back without quotes, null as "(null)", and other values as compact JSON. Expected
// strings in the tests use these same spellings.
std::string text_at(const Value& value, std::string_view name) {
  const Value& found = at(value, name);
  if (found.is_null()) return "(null)";
  return found.as_text() != nullptr ? *found.as_text() : dump(found);
}

// Scans for an exact code and gives a value that is not an object when there is none, so callers
// can assert is_object() before reading fields.
const Value& account(const Value& comparison, std::string_view code) {
  static const Value kNone;
  for (const Value& entry : array_at(comparison, "accounts")) {
    if (text_at(entry, "account_id") == code) return entry;
  }
  return kNone;
}

// Keeps the order of the result, so comparisons against it pin the order of flags as well as their
// presence. Entries must be text, since they are dereferenced directly.
std::vector<std::string> flags(const Value& entry) {
  std::vector<std::string> out;
  for (const Value& f : array_at(entry, "flags")) out.push_back(*f.as_text());
  return out;
}

// The usual accepted options: entity confirmed and +1 on both sides. Without an argument no
// threshold is set, so even a movement of -700 raises no threshold flag.
CompareOptions confirmed(std::optional<std::string> threshold = std::nullopt) {
  CompareOptions options{.same_entity_confirmed = true, .normal_balance_sign = Value(1),
                         .prior_normal_balance_sign = Value(1)};
  if (threshold) options.movement_threshold = ExactDecimal::parse(*threshold);
  return options;
}

// Runs one account pair per case. Movement is current minus prior after each balance is multiplied
// by its sign: with -1 on both sides, -300 and -100 become 300 and 100, giving 200.
TEST(CompareReports, AccountsByExactCode) {
  struct Case {
    const char* label;
    std::vector<Row> current;
    std::vector<Row> prior;
    CompareOptions options;
    std::string code;
    std::string match;
    std::string movement;  // "(null)" for none
    std::vector<std::string> flags;
    // Stays at this default even for several flagged cases, such as an unknown currency or missing
    // signs. The cases with duplicate rows or unresolved prior rows expect review_required.
    std::string status = "comparison_prepared";
  };
  // The first two cases use the same rows and look up a different code, proving that 00123 and 123
  // both get an entry. The threshold pair fixes an inclusive limit on the absolute movement: 0
  // less 1000 is flagged at 1000, while 0.01 less 1000 gives -999.99 and is not.
  const std::vector<Case> cases = {
      {"leading zeros keep two accounts apart (new)", {{.code = "00123", .name = "A", .total = "5"}},
       {{.code = "123", .name = "A", .total = "5"}}, confirmed(), "00123", "new_to_current_report", "(null)", {}},
      {"leading zeros keep two accounts apart (absent)", {{.code = "00123", .name = "A", .total = "5"}},
       {{.code = "123", .name = "A", .total = "5"}}, confirmed(), "123", "absent_from_current_report", "(null)", {}},
      {"debtor turning into a credit", {{.code = "D1", .name = "A", .total = "-200"}},
       {{.code = "D1", .name = "A", .total = "500"}}, confirmed(), "D1", "exact_code_match", "-700",
       {"balance_direction_changed", "opposite_direction_balance"}},
      {"movement on the threshold", {{.code = "D1", .name = "A", .total = "0"}},
       {{.code = "D1", .name = "A", .total = "1000"}}, confirmed("1000"), "D1", "exact_code_match", "-1000",
       {"movement_at_or_above_review_threshold"}},
      {"movement under the threshold", {{.code = "D1", .name = "A", .total = "0.01"}},
       {{.code = "D1", .name = "A", .total = "1000"}}, confirmed("1000"), "D1", "exact_code_match", "-999.99", {}},
      {"two summary rows with one code",
       {{.code = "D1", .name = "A", .total = "1"}, {.code = "D1", .name = "A", .total = "2"}},
       {{.code = "D1", .name = "A", .total = "3"}}, confirmed(), "D1", "ambiguous", "(null)",
       {"unresolved_counterpart"}, "review_required"},
      {"an unknown row currency", {{.code = "D1", .name = "A", .total = "1", .currency = "unknown"}},
       {{.code = "D1", .name = "A", .total = "3"}}, confirmed(), "D1", "exact_code_match", "(null)",
       {"currency_unknown_or_different"}},
      {"a renamed account", {{.code = "D1", .name = "A Ltd", .total = "3"}},
       {{.code = "D1", .name = "A", .total = "3"}}, confirmed(), "D1", "exact_code_match", "0",
       {"account_name_changed_verify_identity"}},
      {"a code shown with leading zeros one year only",
       {{.code = "0042", .name = "A", .total = "3", .basis = "zero_padded_number_format"}},
       {{.code = "0042", .name = "A", .total = "3"}}, confirmed(), "0042", "exact_code_match", "0",
       {"account_code_display_format_differs"}},
      {"no signs", {{.code = "D1", .name = "A", .total = "3"}}, {{.code = "D1", .name = "A", .total = "3"}},
       CompareOptions{.same_entity_confirmed = true}, "D1", "exact_code_match", "(null)",
       {"sign_convention_unconfirmed", "current_balance_direction_unknown"}},
      {"creditors with sign -1", {{.code = "C1", .name = "S", .total = "-300"}},
       {{.code = "C1", .name = "S", .total = "-100"}},
       CompareOptions{.same_entity_confirmed = true, .normal_balance_sign = Value(-1),
                      .prior_normal_balance_sign = Value(-1)},
       "C1", "exact_code_match", "200", {}},
      {"a new account beside unresolved prior rows", {{.code = "N1", .name = "A", .total = "3"}},
       {{.code = "", .name = "B", .total = "3"}}, confirmed(), "N1", "new_to_current_report", "(null)",
       {"prior_unresolved_rows_may_contain_counterpart"}, "review_required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The dates are a year apart with the prior one earlier, so no date issue withholds the
    // movements under test.
    auto result = compare_reports(reading("2026-02-28", c.current), reading("2025-02-28", c.prior), c.options);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(text_at(*result, "status"), c.status);
    const Value& entry = account(*result, c.code);
    ASSERT_TRUE(entry.is_object()) << dump(*result);
    EXPECT_EQ(text_at(entry, "match_status"), c.match);
    EXPECT_EQ(text_at(entry, "movement"), c.movement);
    EXPECT_EQ(flags(entry), c.flags);
  }
}

// The duplicate rows add up to the prior balance, 1 + 2 = 3, yet they are not summed into a match.
// They form one unresolved entry that carries both record ids.
TEST(CompareReports, OtherCodeStaysApartAndDuplicatesAreUnresolved) {
  auto result = compare_reports(reading("2026-02-28", {{.code = "D1", .name = "A", .total = "1"},
                                                       {.code = "D1", .name = "A", .total = "2"}}),
                                reading("2025-02-28", {{.code = "D1", .name = "A", .total = "3"}}), confirmed());
  ASSERT_TRUE(result);
  const Array& unresolved = array_at(*result, "unresolved_current");
  ASSERT_EQ(unresolved.size(), 1U);
  EXPECT_EQ(dump(at(unresolved[0], "reason")), R"(["duplicate_summary_account"])");
  EXPECT_EQ(dump(at(unresolved[0], "record_ids")), R"(["2026-02-28#1","2026-02-28#2"])");
  EXPECT_EQ(text_at(unresolved[0], "account_id"), "D1");
}

TEST(CompareReports, AgeingComparability) {
  const std::vector<Row> now = {{.code = "D1", .name = "A", .total = "300"}};
  const std::vector<Row> then = {{.code = "D1", .name = "A", .total = "100"}};
  auto same = compare_reports(reading("2026-02-28", now), reading("2025-02-28", then), confirmed());
  ASSERT_TRUE(same);
  EXPECT_EQ(dump(at(account(*same, "D1"), "published_long_balance_change")),
            R"({"credit":"0","note":"Compares classified amounts; does not prove the same invoices remained unpaid.","positive":"0"})");
  // Only the prior basis changes here. The net movement, 300 - 100 = 200, does not depend on
  // ageing and survives, while the ageing change is left out altogether rather than set to null.
  auto unknown = compare_reports(reading("2026-02-28", now), reading("2025-02-28", then, "unknown"), confirmed());
  ASSERT_TRUE(unknown);
  const Value& entry = account(*unknown, "D1");
  EXPECT_EQ(text_at(entry, "movement"), "200");
  EXPECT_EQ(flags(entry), std::vector<std::string>{"ageing_movement_not_comparable"});
  EXPECT_EQ(text_at(entry, "published_long_balance_change"), "(absent)");
}

// Each case raises a single issue, and that alone withholds both the movements and the document
// comparison. Equal dates count as an issue, so the prior date must be strictly earlier.
TEST(CompareReports, ReportLevelIssuesWithholdMovements) {
  const std::vector<Row> rows = {{.code = "D1", .name = "A", .total = "300"}};
  struct Case {
    const char* label;
    Value current;
    Value prior;
    std::string issues;
  };
  const std::vector<Case> cases = {
      {"prior not earlier", reading("2026-02-28", rows), reading("2026-02-28", rows),
       R"(["prior_date_not_before_current"])"},
      {"no dates", reading("", rows), reading("2025-02-28", rows), R"(["comparison_dates_unknown"])"},
      {"a reading needing review", reading("2026-02-28", rows, "due_date", "ZAR", "review_required"),
       reading("2025-02-28", rows), R"(["source_report_requires_review"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto result = compare_reports(c.current, c.prior, confirmed());
    ASSERT_TRUE(result);
    EXPECT_EQ(dump(at(*result, "issues")), c.issues);
    EXPECT_EQ(text_at(*result, "status"), "review_required");
    // Both fields must be present and null, because the lookup turns a missing field into text.
    EXPECT_TRUE(at(*result, "document_continuity").is_null());
    EXPECT_TRUE(at(account(*result, "D1"), "movement").is_null());
  }
}

// Empty readings suffice, since the options alone cause these refusals. A null sign is accepted
// elsewhere, but true, 2 and the text "1" are refused, so a sign is not coerced from another type.
TEST(CompareReports, Refusals) {
  const Value now = reading("2026-02-28", {});
  const Value then = reading("2025-02-28", {});
  struct Case {
    const char* label;
    CompareOptions options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no entity confirmation", CompareOptions{}, "Confirm both reports belong to the same entity before comparing"},
      {"a sign of true", CompareOptions{.same_entity_confirmed = true, .normal_balance_sign = Value(true)},
       "Normal balance sign must be +1 or -1"},
      {"a prior sign of 2", CompareOptions{.same_entity_confirmed = true, .prior_normal_balance_sign = Value(2)},
       "Normal balance sign must be +1 or -1"},
      {"a text sign", CompareOptions{.same_entity_confirmed = true, .normal_balance_sign = Value("1")},
       "Normal balance sign must be +1 or -1"},
      {"a negative threshold",
       CompareOptions{.same_entity_confirmed = true, .movement_threshold = ExactDecimal::parse("-0.01")},
       "Movement threshold must be finite and non-negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto result = compare_reports(now, then, c.options);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(DocumentContinuity, CandidatesAmbiguousAndUnkeyed) {
  // Defaults give a known currency and no due date, so a call names those two only when they
  // matter.
  const auto tx = [](std::string code, std::string document, std::string date, std::string total,
                     std::string currency = "ZAR", std::string due = "") {
    return Row{.code = std::move(code), .name = "A", .total = std::move(total), .kind = "transaction",
               .currency = std::move(currency), .document = std::move(document), .date = std::move(date),
               .due = std::move(due)};
  };
  // INV1 keeps its identity although its balance and due date differ between the readings. The
  // last two rows lack a document number and a known currency, so neither can be keyed.
  const Value now = reading("2026-02-28", {tx("D1", "INV1", "2025-01-10", "100", "ZAR", "2025-02-10"),
                                           tx("D1", "INV2", "2025-01-11", "5"), tx("D1", "INV2", "2025-01-11", "6"),
                                           tx("D1", "", "2025-01-12", "7"), tx("D1", "INV3", "2025-01-13", "8", "unknown")});
  const Value then = reading("2025-02-28", {tx("D1", "INV1", "2025-01-10", "150", "ZAR", "2025-03-10"),
                                            tx("D1", "INV2", "2025-01-11", "11")});
  const Value result = document_continuity(now, then);
  const Array& candidates = array_at(result, "candidates");
  ASSERT_EQ(candidates.size(), 1U);
  EXPECT_EQ(dump(candidates[0]),
            R"({"current_record_id":"2026-02-28#1","current_reported_balance":"100","due_date_changed":true,)"
            R"("identity":{"account_id":"D1","currency":"ZAR","document_date":"2025-01-10","document_id":"INV1"},)"
            R"("prior_record_id":"2025-02-28#1","prior_reported_balance":"150"})");
  // INV2 has two current rows of 5 and 6 against one prior row of 11. The matching sum does not
  // settle it, and the ids of both sides are listed for review.
  const Array& ambiguous = array_at(result, "ambiguous");
  ASSERT_EQ(ambiguous.size(), 1U);
  EXPECT_EQ(dump(at(ambiguous[0], "current_record_ids")), R"(["2026-02-28#2","2026-02-28#3"])");
  EXPECT_EQ(dump(at(ambiguous[0], "prior_record_ids")), R"(["2025-02-28#2"])");
  EXPECT_EQ(dump(at(result, "unkeyed_current")), R"(["2026-02-28#4","2026-02-28#5"])");
  EXPECT_EQ(dump(at(result, "unkeyed_prior")), "[]");
}

// Names are compared after folding case, including Ë to ë, and collapsing repeated spaces. The
// original spelling is kept in the candidate, so a reviewer sees what the report showed.
TEST(NameReview, SuggestsSharedNamesAndStopsAtItsLimit) {
  const Value now = reading("2026-02-28", {{.code = "A1", .name = "Kliënt  Bpk", .total = "1"},
                                           {.code = "B1", .name = "Same", .total = "1"},
                                           {.code = "C1", .name = "Other", .total = "1"}});
  const Value then = reading("2025-02-28", {{.code = "A2", .name = "KLIËNT Bpk", .total = "1"},
                                            {.code = "B1", .name = "Same", .total = "1"},
                                            {.code = "C2", .name = "other", .total = "1"}});
  const Value all = name_review_candidates(now, then);
  const Array& candidates = array_at(all, "candidates");
  // B1 is not suggested although its name is shared, because the same code on both sides already
  // settles it.
  ASSERT_EQ(candidates.size(), 2U) << dump(all);
  EXPECT_EQ(text_at(candidates[0], "normalized_name"), "kliënt bpk");
  EXPECT_EQ(dump(at(candidates[0], "current")), R"([{"account_id":"A1","name":"Kliënt  Bpk","record_ids":["2026-02-28#1"]}])");
  EXPECT_EQ(text_at(candidates[1], "normalized_name"), "other");
  EXPECT_EQ(text_at(candidates[0], "status"), "human_identity_review_required");
  EXPECT_FALSE((at(all, "truncated") == Value(true)));
  // Two candidates exist, so a limit of 1 cuts the list and must say so. The default limit above
  // leaves the list whole.
  const Value one = name_review_candidates(now, then, 1);
  EXPECT_EQ(array_at(one, "candidates").size(), 1U);
  EXPECT_TRUE((at(one, "truncated") == Value(true)));
}

// Order follows the size of the opposite balance, so -50 comes before -5 although it is listed
// last. B, at 10, runs with the sign of +1 and is left out.
TEST(ReviewBalances, OppositeBalancesLargestFirst) {
  const Value report = reading("2026-02-28", {{.code = "A", .name = "A", .total = "-5"},
                                              {.code = "B", .name = "B", .total = "10"},
                                              {.code = "C", .name = "C", .total = "-50"}});
  auto review = review_balances(report, Value(1));
  ASSERT_TRUE(review);
  const Array& candidates = array_at(*review, "opposite_balance_candidates");
  ASSERT_EQ(candidates.size(), 2U);
  EXPECT_EQ(text_at(candidates[0], "account_id"), "C");
  EXPECT_EQ(text_at(candidates[0], "normalized_balance"), "-50");
  EXPECT_EQ(text_at(candidates[1], "reason"), "opposite_direction_net_balance");
  EXPECT_EQ(text_at(*review, "status"), "review_prepared");
  // Leaving the sign out still gives a result, marked for review, whereas an invalid sign such as
  // true gives an error and no result.
  auto unsigned_review = review_balances(report);
  ASSERT_TRUE(unsigned_review);
  EXPECT_EQ(text_at(*unsigned_review, "status"), "review_required");
  auto refused = review_balances(report, Value(true));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Normal balance sign must be +1 or -1");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
#pragma GCC diagnostic pop
