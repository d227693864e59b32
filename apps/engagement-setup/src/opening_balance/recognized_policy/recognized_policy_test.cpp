/*
 * Checks check_recognized_policy and stable_name_code against a small client trial balance built
 * in memory. recognised() builds a Snapshot whose selection, heading cells, rows and fingerprints
 * agree; the table cases change a fresh copy and compare the verdict with the expected one. The
 * selection fingerprint is taken over the selection and the precision version, so a case that
 * alters either has to reseal before check() if the verdict is to turn on the change itself and
 * not on a stale seal. A separate test swaps the signed balance column for a debit and a credit
 * column.
 */
#include "opening_balance/recognized_policy/recognized_policy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opening_balance/source/layout_fixtures.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace f = fixtures;

// The same text fills byte_fingerprint and the sourceFingerprint of the policy, the name identity
// and the measure evidence, so all four agree at the start. The "another source" case breaks the
// tie by giving the policy a different text.
const std::string kPrint(64, 'b');

// Owns everything one check needs, so a case can edit any part and then call check(). Rows, header
// cells and scope do not go into the selection fingerprint: a change to them alone needs no
// reseal.
struct Snapshot {
  ImportSelection selection;
  std::vector<SourceCell> header_cells;
  std::vector<SourceRow> rows;
  std::string byte_fingerprint = kPrint;
  std::string selection_fingerprint;
  std::string scope = "completeLedger";
  // Goes into both the fingerprint and the check, so setting it calls for a reseal just as a
  // change to the selection does.
  std::optional<std::uint32_t> precision_version;

  // Takes the selection fingerprint again over the selection as it now is.
  void reseal() {
    selection_fingerprint = record_fingerprint(selection_fingerprint_input(selection, precision_version)).value();
  }
  // Hands over the fingerprint as stored instead of taking it again, which is what lets the "stale
  // fingerprint" case present a selection edited after its seal.
  [[nodiscard]] bool check() const {
    return check_recognized_policy(
        {selection, header_cells, rows, byte_fingerprint, selection_fingerprint, scope, precision_version});
  }
};

// Cells of rows 1 to 4, spliced into the policy's headingCells. A2 and B2 also occur as row 2 of
// the snapshot's rows, and the cases that drop that row or add a row 3 expect a failure once the
// two lists differ. Cases reach the title by index, so A1 has to stay at position 0.
const std::string kHeadingCells = "[" + f::text("A1", "Final Trial Balance") + "," +
                                  f::text("A2", "Opening float") + "," + f::text("B2", "R 1 250.00") + "," +
                                  f::text("A4", "Account") + "," + f::text("B4", "Description") + "," +
                                  f::text("C4", "Balance at 28 February 2024") + "]";

// A client trial balance titled on row 1, a numeric preamble row 2, headed
// on row 4: code A, name B, the signed balance C; "Cash on hand" is listed
// by name only.
Snapshot recognised() {
  Snapshot s;
  // The records repeat facts held elsewhere in the selection: measureId v1:TB:4:3 carries the
  // sheet name TB, header row 4 and amount column 3, and rowNumbers lists the accepted rows 5, 6
  // and 7 but not the preamble row 2. Edit both sides together, or the starting snapshot no longer
  // agrees with itself.
  s.selection = f::selection(R"({"recognizedBlankPolicy":{"version":1,"sealEncoding":"ieee754HexV1",
    "recognition":"sourceHeadings","sourceFingerprint":")" + kPrint + R"(","headingCells":)" + kHeadingCells +
                             R"(,"merges":[],"rowNumbers":[5,6,7]},
    "nameOnlyIdentity":{"version":1,"origin":"sourceNameOnly","rule":"stableNameOnlyV1",
      "sourceFingerprint":")" + kPrint + R"(","rows":[{"sourceRowNumber":6,"rawName":"Cash on hand",
      "generatedCode":"CASH-ON-HAND"}]},
    "measureEvidence":{"version":1,"measureId":"v1:TB:4:3","sourceFingerprint":")" + kPrint + R"(",
      "columns":[3],"role":"closing","asOf":"2024-02-28","decision":"sourceHeadings",
      "headings":[{"address":"C4","text":"Balance at 28 February 2024"}]},
    "role":"clientOpeningComparatives","provider":"client","sheetName":"TB","balanceDate":"2024-02-28",
    "reportDate":null,"headerRow":4,"firstDataRow":5,"codeColumn":1,"descriptionColumn":2,
    "combinedColumn":null,"signedBalanceColumn":3,"debitColumn":null,"creditColumn":null,
    "blankAsZero":true,"dashAsZero":false,"confirmed":true})");
  // Repeats the row 4 entries of kHeadingCells with the same texts.
  s.header_cells = f::cells({f::text("A4", "Account"), f::text("B4", "Description"),
                             f::text("C4", "Balance at 28 February 2024")});
  // Cases pick rows by position: index 0 is row 2, 1 is row 5, 2 is row 6 and 3 is row 7. Row 6
  // has no cell in column A, so its code comes from the name. Amounts agree by value and not by
  // spelling: C6 shows 25.00 against the amount 25, and the text (20.00) in C7 goes with -20.
  s.rows = f::rows({
      f::row(2, {f::text("A2", "Opening float"), f::text("B2", "R 1 250.00")}, "null", "", "null", "excluded",
             R"(["PREAMBLE_NUMERIC"])"),
      f::row(5, {f::text("A5", "1000"), f::text("B5", "Bank"), f::number("C5", "100.5", "100.50")}, "1000",
             "Bank", "100.50", "accepted"),
      f::row(6, {f::text("B6", "Cash on hand"), f::number("C6", "25", "25.00")}, "CASH-ON-HAND", "Cash on hand",
             "25", "accepted"),
      f::row(7, {f::text("A7", "2000"), f::text("B7", "Loans"), f::text("C7", "(20.00)")}, "2000", "Loans",
             "-20", "accepted"),
  });
  // Has to follow the assignment of the selection, since the fingerprint is taken over its
  // contents at this moment.
  s.reseal();
  return s;
}

// Plain words joined by single spaces, or by a hyphen with a space on each side, give a bare code.
// Other names get a 16-digit hash at the end, which keeps names with the same words apart: "Loans
// - directors" gives LOANS-DIRECTORS, while "Loans-directors" gives
// LOANS-DIRECTORS-5e09165d07e662d8. Outer spaces, the no-break space included, do not count.
TEST(RecognizedPolicy, StableNameCodes) {
  const struct {
    const char* name;
    const char* code;
  } cases[] = {{"Cash on hand", "CASH-ON-HAND"},
               {"  Cash on hand\u00a0", "CASH-ON-HAND"},
               {"Loans - directors", "LOANS-DIRECTORS"},
               {"Cash & cash equivalents", "CASH-CASH-EQUIVALENTS-fab420479dd4d28e"},
               {"Caf\u00e9", "CAF-061be9a13f8f0129"},
               {"Bank", "BANK"},
               {"Trade debtors", "TRADE-DEBTORS"},
               {"Loans-directors", "LOANS-DIRECTORS-5e09165d07e662d8"},
               {"Caf\u00e9 sales", "CAF-SALES-959ca754a48c3609"},
               {"\u00db\u00f1", "UNCODED-48f034c5fe4aec6b"},
               {"Cash  on hand", "CASH-ON-HAND-"},
               {"", "UNCODED-cbf29ce484222325"}};
  for (const auto& c : cases) {
    const std::string code = stable_name_code(c.name);
    // An expected code that ends in a hyphen is only the start of the real one. CASH-ON-HAND- has
    // 13 characters, so the full code must have 13 + 16 = 29.
    if (std::string_view(c.code).ends_with("-")) {
      // Two spaces are not plain words: the code carries the name's hash.
      EXPECT_TRUE(code.starts_with(c.code) && code.size() == std::string_view(c.code).size() + 16) << code;
    } else {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

// With reseal true the fingerprint matches the changed selection, so an expected failure has to
// come from the facts themselves. With reseal false the change either leaves the selection alone
// or is meant to be checked under the old seal.
TEST(RecognizedPolicy, DerivedFactsMustAgree) {
  using Change = std::function<void(Snapshot&)>;
  // Appends the row but leaves the policy's row_numbers as they are; a case that expects an added
  // accepted row to pass has to list its number there too.
  const auto add_row = [](const std::string& row) {
    return [row](Snapshot& s) { s.rows.push_back(f::rows({row})[0]); };
  };
  // The heading cells belong to the selection, so cases built with this reseal afterwards.
  const auto heading = [](const std::string& cell) {
    return [cell](Snapshot& s) { s.selection.recognized_blank_policy->heading_cells.push_back(f::cells({cell})[0]); };
  };
  const struct {
    const char* name;
    Change change;
    bool reseal;
    bool passes;
  } cases[] = {
      {"as recognised", [](Snapshot&) {}, false, true},
      {"neither record", [](Snapshot& s) {
         s.selection.recognized_blank_policy.reset();
         s.selection.name_only_identity.reset();
       }, false, true},
      {"name identity without policy", [](Snapshot& s) { s.selection.recognized_blank_policy.reset(); }, false,
       false},
      {"scope balanceSheetOnly", [](Snapshot& s) { s.scope = "balanceSheetOnly"; }, false, false},
      {"scope subset", [](Snapshot& s) { s.scope = "subset"; }, false, false},
      {"Partial listing", heading(f::text("A3", "Partial listing")), true, false},
      {"Impartial wording", heading(f::text("D1", "Impartial")), true, true},
      {"title with repeated and no-break spaces",
       [](Snapshot& s) { s.selection.recognized_blank_policy->heading_cells[0].formatted = "Final  Trial\u00a0Balance"; },
       true, true},
      {"no title",
       [](Snapshot& s) { s.selection.recognized_blank_policy->heading_cells[0].formatted = "Balances"; }, true,
       false},
      {"preamble row missing", [](Snapshot& s) { s.rows.erase(s.rows.begin()); }, false, false},
      {"preamble row extra",
       add_row(f::row(3, {f::text("A3", "Spare")}, "null", "", "null", "excluded", R"(["PREAMBLE_NUMERIC"])")),
       false, false},
      {"stale fingerprint", [](Snapshot& s) { s.selection.dash_as_zero = true; }, false, false},
      {"blanks not zero", [](Snapshot& s) { s.selection.blank_as_zero = false; }, true, false},
      {"first data row apart from the header", [](Snapshot& s) { s.selection.first_data_row = 6; }, true, false},
      {"another source",
       [](Snapshot& s) { s.selection.recognized_blank_policy->source_fingerprint = std::string(64, 'c'); }, true,
       false},
      {"empty row numbers", [](Snapshot& s) { s.selection.recognized_blank_policy->row_numbers.clear(); }, true,
       false},
      {"row numbers short of the rows",
       [](Snapshot& s) { s.selection.recognized_blank_policy->row_numbers = {5, 6}; }, true, false},
      {"row numbers beyond the rows",
       [](Snapshot& s) { s.selection.recognized_blank_policy->row_numbers = {5, 6, 7, 8}; }, true, false},
      {"row numbers out of order",
       [](Snapshot& s) { s.selection.recognized_blank_policy->row_numbers = {5, 7, 6}; }, true, false},
      {"a row number twice",
       [](Snapshot& s) { s.selection.recognized_blank_policy->row_numbers = {5, 6, 6, 7}; }, true, false},
      {"two generated codes equal but for case and hyphens",
       [](Snapshot& s) {
         // "Cash on-hand" gives CASH-ON-HAND-<hash>: apart from its hash it is
         // the code of "Cash on hand"; a second name whose code differs only
         // in case and hyphens is "Cashon hand" read as CASHON-HAND.
         s.rows.push_back(f::rows({f::row(8, {f::text("B8", "Cashon hand"), f::number("C8", "1", "1.00")},
                                          "CASHON-HAND", "Cashon hand", "1", "accepted")})[0]);
         // The new row is listed in both records, which leaves the clash of codes as the thing
         // tested: without hyphens, CASH-ON-HAND and CASHON-HAND both read CASHONHAND.
         s.selection.name_only_identity->rows.push_back({8, "Cashon hand", "CASHON-HAND"});
         s.selection.recognized_blank_policy->row_numbers = {5, 6, 7, 8};
       },
       true, false},
      {"a second name-only account",
       [](Snapshot& s) {
         s.rows.push_back(f::rows({f::row(8, {f::text("B8", "Petty cash"), f::number("C8", "1", "1.00")},
                                          "PETTY-CASH", "Petty cash", "1", "accepted")})[0]);
         s.selection.name_only_identity->rows.push_back({8, "Petty cash", "PETTY-CASH"});
         s.selection.recognized_blank_policy->row_numbers = {5, 6, 7, 8};
       },
       true, true},
      {"a listed code equal to a generated code but for case and hyphens",
       [](Snapshot& s) {
         // A code typed in column A can clash with a generated one as well: cash-onhand,
         // upper-cased and without its hyphen, is CASHONHAND, the same as CASH-ON-HAND without
         // hyphens.
         s.rows.push_back(f::rows({f::row(8, {f::text("A8", "cash-onhand"), f::text("B8", "Till"),
                                              f::number("C8", "1", "1")},
                                          "cash-onhand", "Till", "1", "accepted")})[0]);
         s.selection.recognized_blank_policy->row_numbers = {5, 6, 7, 8};
       },
       true, false},
      {"the same listed code under another name",
       [](Snapshot& s) {
         s.rows.push_back(f::rows({f::row(8, {f::text("A8", "3000"), f::text("B8", "Till"),
                                              f::number("C8", "1", "1")},
                                          "3000", "Till", "1", "accepted")})[0]);
         s.selection.recognized_blank_policy->row_numbers = {5, 6, 7, 8};
       },
       true, true},
      {"a heading band cell outside the measure", heading(f::text("C3", "Audited")), true, false},
      {"a merged measure heading",
       [](Snapshot& s) {
         // B3:C3 reaches over amount column 3 although its text sits in column B. It passes
         // because the cell, the merge and the evidence heading are added together; the next case
         // adds the merge alone and expects a failure.
         auto& policy = *s.selection.recognized_blank_policy;
         policy.heading_cells.push_back(f::cells({f::text("B3", "Closing 28 February 2024")})[0]);
         policy.merges = {"B3:C3"};
         s.selection.measure_evidence->headings.push_back({"B3", "Closing 28 February 2024", std::nullopt, "B3:C3"});
       },
       true, true},
      {"a merge over the column that no heading names",
       [](Snapshot& s) { s.selection.recognized_blank_policy->merges = {"B3:C3"}; }, true, false},
      {"a merge that does not read", [](Snapshot& s) { s.selection.recognized_blank_policy->merges = {"B3"}; },
       true, false},
      {"a corrected row checked by its first state",
       [](Snapshot& s) {
         // Row 5, whose cell C5 still shows 100.50 while the row now says 99.00. The first state,
         // recorded before the change, is the one that agrees with the cell.
         SourceRow& row = s.rows[1];
         // Both states are copied before the amount is edited, so only the after state has to be
         // altered below to match the row.
         RowCorrection correction{1, "Agreed to the bank letter", current_state(row), current_state(row)};
         correction.after.amount = "99.00";
         row.amount = "99.00";
         row.corrections.push_back(correction);
       },
       false, true},
      {"an accepted amount that disagrees", [](Snapshot& s) { s.rows[1].amount = "100.51"; }, false, false},
      {"cash/onhand in the code column",
       add_row(f::row(8, {f::text("A8", "cash/onhand"), f::text("B8", "Till"), f::number("C8", "1", "1")},
                      "cash/onhand", "Till", "1", "accepted")),
       false, false},
      {"a blank code not listed by name",
       add_row(f::row(8, {f::text("B8", "Till"), f::number("C8", "1", "1")}, "TILL", "Till", "1", "accepted")),
       false, false},
      {"a name-only total",
       [](Snapshot& s) {
         // Cell, description, code and identity all change together, so the row stays consistent
         // and the wording "Total assets" is what remains to be refused.
         s.rows[2].cells[0].formatted = "Total assets";
         s.rows[2].cells[0].raw = json::Value("Total assets");
         s.rows[2].description = "Total assets";
         s.rows[2].account_code = "TOTAL-ASSETS";
         s.selection.name_only_identity->rows[0] = {6, "Total assets", "TOTAL-ASSETS"};
       },
       true, false},
      {"a bold name", [](Snapshot& s) { s.rows[2].cells[0].bold = true; }, false, false},
      {"a name-only row without an amount",
       [](Snapshot& s) { s.rows[2].cells.pop_back(); }, false, false},
      {"an identity with no rows",
       [](Snapshot& s) {
         // An identity record may be present with an empty list, provided that no row depends on
         // it; row 6 therefore goes from the rows and from row_numbers too.
         s.selection.name_only_identity->rows.clear();
         s.rows.erase(s.rows.begin() + 2);
         s.selection.recognized_blank_policy->row_numbers = {5, 7};
       },
       true, true},
      {"precise amounts",
       [](Snapshot& s) {
         // 100.125 has a third decimal. It is expected to pass only with the precision version
         // set; the next case makes the same edit without it and expects a failure.
         s.precision_version = 1;
         s.rows[1].cells[2].raw = json::Value(100.125);
         s.rows[1].amount = "100.125";
       },
       true, true},
      {"precise amounts without the precision version",
       [](Snapshot& s) {
         s.rows[1].cells[2].raw = json::Value(100.125);
         s.rows[1].amount = "100.125";
       },
       true, false},
  };
  for (const auto& c : cases) {
    // A new snapshot for each case keeps one case's edits out of the next.
    Snapshot snapshot = recognised();
    c.change(snapshot);
    if (c.reseal) snapshot.reseal();
    EXPECT_EQ(snapshot.check(), c.passes) << c.name;
  }
}

TEST(RecognizedPolicy, DebitAndCreditColumns) {
  // Rebuilds the snapshot around a single coded row with debit in column 3 and credit in column 4.
  // The amount is passed in separately from the two cells so that a test can make them disagree.
  const auto snapshot = [](const std::string& debit, const std::string& credit, const std::string& amount) {
    Snapshot s = recognised();
    ImportSelection& selection = s.selection;
    selection.signed_balance_column.reset();
    selection.debit_column = 3;
    selection.credit_column = 4;
    selection.name_only_identity.reset();
    auto& evidence = *selection.measure_evidence;
    // The id, the columns and the headings all have to name the same pair, hence 3,4 at the end
    // where the signed layout has 3.
    evidence.measure_id = "v1:TB:4:3,4";
    evidence.columns = {3, 4};
    evidence.headings = {{"C4", "Debit", std::nullopt, std::nullopt}, {"D4", "Credit", std::nullopt, std::nullopt}};
    auto& policy = *selection.recognized_blank_policy;
    // Leaves out the A2 and B2 preamble cells, because the rows below no longer contain row 2.
    policy.heading_cells = f::cells({f::text("A1", "Trial balance"), f::text("A4", "Account"),
                                     f::text("B4", "Description"), f::text("C4", "Debit"), f::text("D4", "Credit")});
    policy.row_numbers = {5};
    s.header_cells = f::cells({f::text("A4", "Account"), f::text("B4", "Description"), f::text("C4", "Debit"),
                               f::text("D4", "Credit")});
    s.rows = f::rows({f::row(5,
                             {f::text("A5", "1000"), f::text("B5", "Bank"), f::number("C5", debit, debit),
                              f::number("D5", credit, credit)},
                             "1000", "Bank", amount, "accepted")});
    s.reseal();
    return s;
  };
  // Debit minus credit: 10.00 - 25.00 = -15.00.
  EXPECT_TRUE(snapshot("10.00", "25.00", "-15.00").check());
  EXPECT_FALSE(snapshot("10.00", "25.00", "15.00").check());
  // The arithmetic fits, as -10.00 - 5.00 = -15.00, yet a negative debit is expected to be
  // refused.
  EXPECT_FALSE(snapshot("-10.00", "5.00", "-15.00").check());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
