/*
 * These tests drive verify_retained_zero through the Retained fixture, which holds a selection,
 * header cells, a trial balance and a context. A test alters the fixture, calls seal() to take the
 * evidence and fingerprint over the altered state, then calls verify(). A change made before
 * seal() has matching evidence, so a refusal comes from the qualification rules. A change made
 * after seal() leaves the evidence stale, so the refusal comes from the fingerprints. A new test
 * has to choose the side of seal() that suits the rule it is after.
 */
#include "opening_balance/retained_zero/retained_zero.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "opening_balance/caseware_source/caseware_fixtures.hpp"
#include "opening_balance/recognized_policy/recognized_policy.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace f = fixtures;

// Replaces the first occurrence only. When `from` is not in the text, find gives npos and replace
// throws std::out_of_range, so a pattern that no longer matches the fixture fails the test instead
// of leaving the JSON unchanged.
std::string with(std::string json, const std::string& from, const std::string& to) {
  json.replace(json.find(from), from.size(), to);
  return json;
}

// Both codes stand on a retained row. OnlyAMarkedBoldGroupLineIsRetained drops the first one and
// expects a refusal although the row is still bold and zero.
const std::string kRetainedIssues = R"(["CASEWARE_GROUP_ZERO","UNCLASSIFIED_ZERO_ROW"])";

// A bold zero line with explicit zeros in every amount column, B to F; `b`
// replaces the Prelim cell.
std::string retained_line(const std::string& b = f::number("B17", "0", "0.00"), bool bold = true,
                          const std::string& issues = kRetainedIssues) {
  // The two captions share address and text and differ in style alone, so a refusal of the plain
  // one can be put down to the missing bold.
  const std::string caption = bold ? f::bold_text("A17", "1.3 Intangibles") : f::text("A17", "1.3 Intangibles");
  // The cells beside Prelim spell zero in different ways (-0.00, (0), a numeric 0 and +00.0), so
  // each test that keeps this line also relies on those spellings being accepted.
  return f::row(17, {caption, b, f::text("C17", "-0.00"), f::text("D17", "(0)"), f::number("E17", "0", "0.00"),
                     f::text("F17", "+00.0")},
                "null", "1.3 Intangibles", "0", "retainedZero", issues, R"(,"confidence":"ambiguous")");
}

// A retained snapshot with its evidence taken over what it holds now.
struct Retained {
  // Kept as JSON text so that a test can edit it with with(). It is parsed afresh in both seal()
  // and verify(), so an edit between the two calls would no longer match the fingerprint.
  std::string selection_json = f::kCasewareSelection;
  std::vector<SourceCell> header = f::caseware_header();
  f::Caseware tb;
  CasewarePrecisionContext context = f::caseware_context();
  std::string fingerprint;
  // Empty until seal() reads them from `tb`. A later change to `tb` does not reach verify(); tests
  // that tamper after sealing edit these rows directly.
  std::vector<SourceRow> rows;

  Retained() { tb.lines[17] = retained_line(); }

  // Follows a fixed order: the rows are read, the version and evidence go into the context, and
  // the fingerprint is taken last. It returns a reference to this object, so a test that starts
  // from a temporary copies the result into a variable before tampering.
  Retained& seal() {
    rows = tb.read();
    context.retained_zero_version = 1;
    RetainedZeroEvidence evidence;
    evidence.header_fingerprint = *cells_fingerprint(header);
    // Each row that was read gets an entry, ordinary account rows included, so removing or editing
    // a row that is not a zero line is noticed too.
    for (const SourceRow& row : rows) {
      evidence.rows.push_back({row.id, row.source_row_number, *cells_fingerprint(row.cells)});
    }
    context.retained_zero_evidence = evidence;
    // Has to come last because the fingerprinted object contains the context. Taken earlier, it
    // would cover a context without the version and evidence and would not match what verify()
    // passes in.
    fingerprint = *record_fingerprint(caseware_fingerprint_input(f::selection(selection_json), context));
    return *this;
  }

  // Passes the stored evidence and fingerprint on without recomputing them, which is what makes a
  // change after seal() visible.
  bool verify() const {
    return verify_retained_zero(context, f::selection(selection_json), header, rows, fingerprint);
  }
};

TEST(RetainedZero, TheHeaderIsADatedCasewareReportingHeader) {
  const struct {
    std::string name;
    std::string balance_date;
    std::string report_date;
    // Counts columns from 1: 5 is column E, "Rep", which stands for the report date's own period,
    // and 6 is column F, "Rep 2/23". That is why a balance date of 2023-02-28 goes with 6, and why
    // 2, the Prelim column, is refused.
    int signed_column;
    // Counts from 0, unlike the column numbers beside it: position 5 is cell F3, which is column 6
    // in `reported`.
    std::vector<std::pair<int, std::string>> headings;  // header cells replaced by position
    // The cases with an unreadable F heading list just {5}, so their refusal does not hang on
    // column 6 being claimed as a reported column.
    std::vector<std::uint32_t> reported;
    bool recognised;
  } cases[] = {
      {"Rep and Rep 2/23 under 2024-02-29", "2024-02-29", R"("2024-02-29")", 5, {}, {5, 6}, true},
      {"balance on Rep 2/23 for 2023-02-28", "2023-02-28", R"("2024-02-29")", 6, {}, {5, 6}, true},
      {"balance on Prelim", "2024-02-29", R"("2024-02-29")", 2, {}, {5, 6}, false},
      {"Rep 13/23", "2024-02-29", R"("2024-02-29")", 5, {{5, "Rep 13/23"}}, {5}, false},
      {"a tab before the month", "2024-02-29", R"("2024-02-29")", 5, {{5, "Rep\\t2 / 2023"}}, {5, 6}, true},
      {"Rep 02/2023", "2024-02-29", R"("2024-02-29")", 5, {{5, "Rep 02/2023"}}, {5, 6}, true},
      {"Rep2/23", "2024-02-29", R"("2024-02-29")", 5, {{5, "Rep2/23"}}, {5}, false},
      {"two columns of one period", "2024-02-29", R"("2024-02-29")", 5, {{5, "Rep 2/24"}}, {5, 6}, false},
      {"no report date", "2024-02-29", "null", 5, {}, {5, 6}, false},
      {"Budget", "2024-02-29", R"("2024-02-29")", 5, {{3, "Budget"}}, {5, 6}, false},
      {"a second Prelim", "2024-02-29", R"("2024-02-29")", 5, {{3, "Prelim"}}, {5, 6}, false},
  };
  for (const auto& c : cases) {
    Retained r;
    // The report date is spliced in as raw JSON, quotes included, so that a case can pass null.
    // The balance date gets its quotes here.
    r.selection_json = with(with(with(r.selection_json, R"("balanceDate":"2024-02-29")",
                                      R"("balanceDate":")" + c.balance_date + "\""),
                                 R"("reportDate":"2024-02-29")", R"("reportDate":)" + c.report_date),
                            R"("signedBalanceColumn":5)", R"("signedBalanceColumn":)" + std::to_string(c.signed_column));
    std::vector<std::string> header = {f::text("A3", "Account"), f::text("B3", "Prelim"), f::text("C3", "Adj's"),
                                       f::text("D3", "Reclass"), f::text("E3", "Rep"),   f::text("F3", "Rep 2/23"),
                                       f::text("G3", "Annotation")};
    for (const auto& [at, heading] : c.headings) {
      // Builds the cell address from the position: 'A' + 5 is 'F', giving F3. This holds for the
      // single-letter columns used here.
      header[static_cast<std::size_t>(at)] =
          f::text(std::string(1, static_cast<char>('A' + at)) + "3", heading);
    }
    r.header = f::cells(header);
    r.context.reporting_columns = c.reported;
    EXPECT_EQ(r.seal().verify(), c.recognised) << c.name;
  }
  // The stored text must agree with what the cell shows.
  Retained acct;
  // The cell still shows "Account" and is sealed with the new raw text, so its fingerprint agrees
  // and the mismatch between the two texts is what gets refused.
  acct.header[0].raw = json::Value(std::string("Acct"));
  EXPECT_FALSE(acct.seal().verify());
  // The context's reporting columns are the reported columns, in order.
  Retained reordered;
  reordered.context.reporting_columns = {6, 5};
  EXPECT_FALSE(reordered.seal().verify());
}

TEST(RetainedZero, CellsOutsideTheKeptColumnsStayEmpty) {
  const struct {
    std::string cell;
    bool passes;
  } cases[] = {
      {f::text("G7", "note"), true},             // the annotation column
      {f::text("H7", "note"), false},            // outside the kept columns
      {f::number("G7", "5", "5"), false},        // a number in the annotation column
      {f::cell("H7", "", R"(,"raw":"")"), true},  // an empty text is empty
  };
  for (const auto& c : cases) {
    Retained r;
    // The extra cell goes on an accepted account row while the zero line stays as it was, which
    // shows that the column rule reaches ordinary rows as well.
    r.tb.lines[7] = f::row(7, {f::text("A7", "1100 Debtors"), f::number("E7", "50", "50"), c.cell}, "1100",
                           "Debtors", "50", "accepted");
    EXPECT_EQ(r.seal().verify(), c.passes) << c.cell;
  }
}

// A zero may carry a sign or parentheses but not both, and needs digits after a decimal point. The
// shown text is not enough by itself: a formula showing 0.00 and a boolean are refused.
TEST(RetainedZero, ARetainedRowShowsExplicitZeros) {
  const struct {
    std::string prelim;
    bool zero;
  } cases[] = {
      {f::text("B17", "0"), true},
      {f::text("B17", "-0.00"), true},
      {f::text("B17", "(0)"), true},
      {f::text("B17", "+00.0"), true},
      {f::number("B17", "0", "0.00"), true},
      {f::number("B17", "0.0", "0.00"), true},
      {f::text("B17", "0.001"), false},
      {f::text("B17", "(-0)"), false},
      {f::text("B17", "0."), false},
      {f::text("B17", "zero"), false},
      {f::cell("B17", "0.00", R"x(,"raw":0,"cellType":"n","formula":"SUM(B5:B6)")x"), false},
      {f::cell("B17", "FALSE", R"(,"raw":false,"cellType":"b")"), false},
  };
  for (const auto& c : cases) {
    Retained r;
    r.tb.lines[17] = retained_line(c.prelim);
    EXPECT_EQ(r.seal().verify(), c.zero) << c.prelim;
  }
}

TEST(RetainedZero, OnlyAMarkedBoldGroupLineIsRetained) {
  EXPECT_TRUE(Retained().seal().verify());
  Retained plain;
  plain.tb.lines[17] = retained_line(f::number("B17", "0", "0.00"), false);
  EXPECT_FALSE(plain.seal().verify());
  Retained unmarked;
  unmarked.tb.lines[17] = retained_line(f::number("B17", "0", "0.00"), true, R"(["UNCLASSIFIED_ZERO_ROW"])");
  EXPECT_FALSE(unmarked.seal().verify());
  // A correction state naming a retained row must itself be one.
  Retained corrected;
  corrected.tb.lines[17] =
      f::row(17, {f::bold_text("A17", "1.3 Intangibles"), f::text("B17", "0"), f::text("C17", "0"),
                  f::text("D17", "0"), f::text("E17", "0"), f::text("F17", "0")},
             "null", "1.3 Intangibles", "0", "excluded", "[]",
             R"(,"corrections":[{"revision":1,"reason":"Memo line","before":{"accountCode":null,)"
             R"("description":"1.3 Intangibles","amount":"AMOUNT","issues":["CASEWARE_GROUP_ZERO",)"
             R"("UNCLASSIFIED_ZERO_ROW"],"disposition":"retainedZero","confidence":"ambiguous"},)"
             R"("after":{"accountCode":null,"description":"1.3 Intangibles","amount":"0","issues":[],)"
             R"("disposition":"excluded"}}])");
  // Copied while the amount is still the AMOUNT placeholder. After the next line the placeholder
  // is gone from `corrected`, and the replacement in a later copy would throw.
  Retained wrong = corrected;
  corrected.tb.lines[17].replace(corrected.tb.lines[17].find("AMOUNT"), 6, "0");
  EXPECT_TRUE(corrected.seal().verify());
  // The value is still zero, but the state before the correction has to carry the amount as "0",
  // so this other spelling is refused.
  wrong.tb.lines[17].replace(wrong.tb.lines[17].find("AMOUNT"), 6, "0.00");
  EXPECT_FALSE(wrong.seal().verify());
}

TEST(RetainedZero, AnyChangeAfterTheEvidenceIsRefused) {
  Retained spaced = Retained().seal();
  spaced.rows[2].cells[0].formatted += " ";
  EXPECT_FALSE(spaced.verify());
  Retained swapped = Retained().seal();
  // Both cells survive with their contents intact; only their order differs, so the header
  // fingerprint depends on order.
  std::swap(swapped.header[1], swapped.header[2]);
  EXPECT_FALSE(swapped.verify());
  Retained removed = Retained().seal();
  removed.rows.erase(removed.rows.begin() + 3);
  EXPECT_FALSE(removed.verify());
  Retained context_left_out = Retained().seal();
  // This is a well-formed fingerprint of the unchanged selection, but it does not cover the
  // CaseWare context, so it cannot stand in for the combined one.
  context_left_out.fingerprint =
      *record_fingerprint(selection_fingerprint_input(f::selection(context_left_out.selection_json), 1));
  EXPECT_FALSE(context_left_out.verify());
}

TEST(RetainedZero, WithoutTheVersionNothingIsRetained) {
  const auto plain = [](const f::Caseware& tb, const CasewarePrecisionContext& context) {
    return verify_retained_zero(context, f::selection(f::kCasewareSelection), f::caseware_header(), tb.read(), "");
  };
  EXPECT_TRUE(plain(f::Caseware{}, f::caseware_context()));
  Retained r;
  EXPECT_FALSE(plain(r.tb, f::caseware_context()));
  CasewarePrecisionContext stray = Retained().seal().context;
  // The evidence stays behind without its version. That is refused even though the trial balance
  // checked next holds no retained row.
  stray.retained_zero_version.reset();
  EXPECT_FALSE(plain(f::Caseware{}, stray));
  CasewarePrecisionContext second = Retained().seal().context;
  second.retained_zero_version = 2;
  EXPECT_FALSE(verify_retained_zero(second, f::selection(f::kCasewareSelection), f::caseware_header(),
                                    Retained().seal().rows, Retained().seal().fingerprint));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
