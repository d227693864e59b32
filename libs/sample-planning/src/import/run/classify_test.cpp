/*
 * These tests check how imported ledger rows are classified and how repeated rows and shared
 * document references are flagged. The Classification tests edit an ExampleLedger, run the whole
 * import and read a row's issue codes, status and normalised values. Most of the Duplicates tests
 * instead fill ImportedRow vectors by hand and pass them straight to flag_duplicate_rows, which
 * adds its issues to the rows it is given. Expected codes are compared as ordered lists, so the
 * order in which issues are raised is part of what is checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;
using C = ImportIssueCode;
using S = RowClassification;

// Reduces a row's issues to their codes, keeping order and repeats. A comparison with the result
// therefore fails on a swapped, missing or additional issue, not just on a wrong set of codes.
std::vector<C> codes(const ImportedRow& row) {
  std::vector<C> out;
  for (const ImportIssue& i : row.issues) out.push_back(i.code);
  return out;
}

// The example ledger with one data row replaced; the row's result.
struct RowCase {
  // Goes into SCOPED_TRACE, so that a failure inside the shared loop tells which case it came
  // from.
  std::string name;
  // May edit the decisions, mapping and conventions as well as the cells, and gets a new ledger
  // each time.
  std::function<void(t::ExampleLedger&)> change;
  // The complete list in the order raised; an empty list means that the row must have no issue.
  std::vector<C> issues;
  S status;
};

// Imports the ledger and returns the result row that came from the given sheet row. The search
// goes by original_row_number because positions in the result differ from sheet rows. A failed
// import or an absent row records a test failure and returns an empty row; EXPECT is used since
// ASSERT needs a function returning void.
ImportedRow run_row(t::ExampleLedger& ledger, std::uint32_t number) {
  // Callers edit ledger.rows and ledger.input directly, so the refresh has to stand between those
  // edits and the import that reads ledger.input.
  ledger.refresh();
  auto result = run_ledger_import(ledger.input);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().display());
  if (!result) return {};
  for (const ImportedRow& r : result->rows.get()) {
    if (r.identity.original_row_number == number) return r;
  }
  ADD_FAILURE() << "no row " << number;
  return {};
}

// Replaces the first data row. Index 1 follows the header at index 0, and the row keeps sheet
// number 2, the number that run_row and t::decision(2) look for.
void set_row(t::ExampleLedger& l, std::initializer_list<std::string> cells) {
  l.rows[1] = t::row(2, cells);
}

// Each case changes one ledger and states the full issue list and status of sheet row 2. The cases
// also fix precedence: an exclusion decides the status even when the row carries issues that would
// otherwise block it, and those issues stay on the row.
TEST(Classification, IssuesAndStatusOfOneRow) {
  const std::vector<RowCase> cases = {
      {"clean", [](auto&) {}, {}, S::Ready},
      {"blank row", [](auto& l) { set_row(l, {"", "", "", "", "", "", "", "", ""}); },
       {C::BlankRow, C::MissingAmount, C::MissingDate, C::BlankDescription}, S::StructuralExcluded},
      {"blank row restored",
       [](auto& l) {
         set_row(l, {"", "", "", "", "", "", "", "", ""});
         // Overriding the exclusion does not make the row usable. The blank-row issues stay,
         // StructuralRuleOverridden is added after them, and the missing amount and date now leave
         // the row Blocked instead of StructuralExcluded.
         l.input.decisions.structural_inclusion_overrides = {t::decision(2)};
       },
       {C::BlankRow, C::MissingAmount, C::MissingDate, C::BlankDescription, C::StructuralRuleOverridden}, S::Blocked},
      {"repeated header 3 of 4",
       [](auto& l) {
         // The header has six named cells and the data row below repeats five of them, with "x"
         // where "Account" stands. A near match is thus enough for RepeatedHeader. The cells are
         // still parsed, so the words "Debit" and "Credit" give one currency token issue each and
         // "Date" gives an invalid date.
         l.rows[0] = t::row(1, {"Date", "Journal", "Details", "Account", "", "Debit", "Credit", "", ""});
         // These columns are unmapped because their header cells are blank in this case.
         l.input.mapping.account_name.reset();
         l.input.mapping.running_balance.reset();
         l.input.mapping.custom_risk_columns.clear();
         set_row(l, {"Date", "Journal", "Details", "x", "", "Debit", "Credit", "", ""});
       },
       {C::RepeatedHeader, C::UnconfirmedCurrencyToken, C::UnconfirmedCurrencyToken, C::InvalidDate}, S::StructuralExcluded},
      {"total in description", [](auto& l) { set_row(l, {"2024-03-01", "J1", "Total", "4000", "Sales", "", "1.00"}); },
       {C::TotalOrBalanceRow}, S::StructuralExcluded},
      {"user exclusion with blocked issues",
       [](auto& l) {
         // The "x" in the debit column raises an amount issue. The user's exclusion is listed
         // before it and sets the status, so the row is UserExcluded and not Blocked.
         set_row(l, {"2024-03-01", "J1", "Sale", "4000", "Sales", "x", "", "", ""});
         l.input.decisions.user_exclusions = {t::decision(2, "test row")};
       },
       {C::UserExcluded, C::UnconfirmedCurrencyToken}, S::UserExcluded},
      {"workbook error",
       [](auto& l) {
         l.rows[1].cells[5] = t::error_cell("#DIV/0!");
         // The credit side is emptied so that the error cell is the row's one amount. It yields
         // two issues: the workbook error itself, then the failure to read "#DIV/0!" as a number.
         l.rows[1].cells[6] = t::text("");
       },
       {C::FormulaError, C::InvalidAmount}, S::Blocked},
      {"formula without result",
       [](auto& l) { l.rows[1].cells[8] = t::formula(t::text(""), "=A1"); }, {C::FormulaResultMissing}, S::Blocked},
      {"both sides", [](auto& l) { l.rows[1].cells[5] = t::text("100"); l.rows[1].cells[6] = t::text("5"); },
       {C::ConflictingDebitAndCredit}, S::Blocked},
      {"zero credit side", [](auto& l) { l.rows[1].cells[5] = t::text("100"); l.rows[1].cells[6] = t::text("0.00"); },
       {}, S::Ready},
      {"negative side", [](auto& l) { l.rows[1].cells[5] = t::text("-100"); l.rows[1].cells[6] = t::text(""); },
       {C::NegativeDebitOrCredit}, S::Blocked},
      {"negative side from the interchange",
       [](auto& l) {
         l.rows[1].cells[5] = t::text("-100");
         l.rows[1].cells[6] = t::text("");
         // The same -100 debit is blocked in the case above; with this flag set, the negative side
         // is accepted without an issue.
         l.input.from_interchange = true;
       },
       {}, S::Ready},
      {"before the expected period, review",
       [](auto& l) { l.input.conventions.dates.expected_from = "2024-03-02"; },
       {C::DateOutsideExpectedRange}, S::Review},
      {"before the expected period, excluded",
       [](auto& l) {
         // The expected date is the same as in the review case. The action below changes both the
         // code, from DateOutsideExpectedRange to OutsideSelectedDateRange, and the status, from
         // Review to StructuralExcluded.
         l.input.conventions.dates.expected_from = "2024-03-02";
         l.input.conventions.dates.outside_range_action = OutsideRangeAction::StructuralExclude;
       },
       {C::OutsideSelectedDateRange}, S::StructuralExcluded},
      {"ambiguous date", [](auto& l) { l.rows[1].cells[0] = t::text("05/06/2024"); }, {C::AmbiguousDate}, S::Blocked},
      {"numeric date", [](auto& l) { l.rows[1].cells[0] = t::number("45000"); }, {C::GenericNumericDateNotAllowed}, S::Blocked},
      {"missing required date", [](auto& l) { l.rows[1].cells[0] = t::text(" "); }, {C::MissingDate}, S::Blocked},
      {"missing date not required",
       [](auto& l) {
         l.rows[1].cells[0] = t::text("");
         // With no required date field a blank date raises nothing, while the case above, which
         // keeps the requirement, is blocked by a cell holding one space.
         l.input.conventions.dates.required_field.reset();
       },
       {}, S::Ready},
      {"blank description", [](auto& l) { l.rows[1].cells[2] = t::text(""); }, {C::BlankDescription}, S::Review},
      {"missing journal",
       [](auto& l) {
         l.rows[1].cells[1] = t::text("");
         // The journal number is demanded here because journals are the sampling unit, so the
         // issue names the missing unit identifier and not a missing journal.
         l.input.requirements.sampling_unit = SamplingUnitKind::Journal;
       },
       {C::MissingSamplingUnitIdentifier}, S::Blocked},
      {"short row", [](auto& l) { set_row(l, {"2024-03-01", "J1", "Sale"}); }, {C::MissingAmount}, S::Blocked},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ledger for each case keeps one case's mapping, decisions and conventions from reaching
    // the next.
    t::ExampleLedger ledger;
    c.change(ledger);
    const ImportedRow row = run_row(ledger, 2);
    EXPECT_EQ(codes(row), c.issues);
    EXPECT_EQ(row.classification, c.status);
  }
}

// Checks the message texts and, through fixed indexes, the order of issues: the user's decision
// first, then the workbook error, then the amount, with the date last. One ledger is edited step
// by step, so a later check builds on the edits before it.
TEST(Classification, MessagesNameTheirValues) {
  t::ExampleLedger ledger;
  ledger.rows[1].cells[5] = t::error_cell("#DIV/0!");
  ledger.rows[1].cells[0] = t::text("31/02/2024");
  ledger.input.decisions.user_exclusions = {t::decision(2, "duplicate upload")};
  const ImportedRow row = run_row(ledger, 2);
  // Stops the test before the indexes 0 to 2 below could read past the end of the issue list.
  ASSERT_GE(row.issues.size(), 3U);
  EXPECT_EQ(row.issues[0].message, "Source row explicitly excluded by auditor@firm: duplicate upload");
  EXPECT_EQ(row.issues[0].severity, ImportIssueSeverity::UserDecision);
  EXPECT_EQ(row.issues[1].message, "Mapped cell contains workbook error '#DIV/0!'.");
  EXPECT_EQ(row.issues[1].field, (MappedField{MappedFieldKind::DebitAmount, {}}));
  EXPECT_EQ(row.issues[2].message, "Amount '#DIV/0!' cannot be parsed exactly as a decimal.");
  EXPECT_EQ(row.issues.back().message, "Date '31/02/2024' cannot be parsed under the selected convention.");
  // From here the exclusion is gone, the date is valid and the debit cell no longer holds an
  // error, which leaves the range message as the first issue: 2024-02-01 lies before 2024-03-01.
  ledger.input.decisions.user_exclusions.clear();
  ledger.rows[1].cells[0] = t::text("2024-02-01");
  ledger.input.conventions.dates.expected_from = "2024-03-01";
  ledger.rows[1].cells[5] = t::text("");
  EXPECT_EQ(run_row(ledger, 2).issues[0].message, "Date 2024-02-01 falls outside the confirmed expected range.");
}

// Covers the two amount layouts other than separate debit and credit columns. The ledger is
// reused, so switching the mapping is what separates the signed half from the indicator half.
TEST(Classification, SignedAndIndicatorAmounts) {
  t::ExampleLedger ledger;
  // The signed amount is read from column 6, where a positive number means a credit.
  ledger.input.mapping.amount = SignedAmounts{6, PositiveSide::CreditPositive};
  ledger.rows[1].cells[6] = t::text("-250.00");
  auto row = run_row(ledger, 2);
  ASSERT_TRUE(row.normalized.amount.has_value());
  // Under credits positive, -250.00 is a debit. The signed text keeps its minus, the absolute
  // value and the debit side are 250.00, and the other side is "0".
  EXPECT_EQ(*row.normalized.amount, (NormalizedAmount{PositiveSide::CreditPositive, "-250.00", "250.00", "250.00", "0"}));
  ledger.rows[1].cells[6] = t::text("");
  EXPECT_EQ(run_row(ledger, 2).issues[0].message, "Signed amount is blank.");

  // The magnitude comes from column 6 and the indicator from column 5, with "dr" and "cr" as the
  // confirmed words.
  ledger.input.mapping.amount = AmountAndIndicatorAmounts{6, 5, {"dr"}, {"cr"}, PositiveSide::DebitPositive};
  // The cell " DR " matches the confirmed "dr", so spaces around an indicator and its letter case
  // do not count. The message for "X" further down shows the lowered form, 'x'.
  ledger.rows[1].cells[5] = t::text(" DR ");
  ledger.rows[1].cells[6] = t::text("40");
  row = run_row(ledger, 2);
  ASSERT_TRUE(row.normalized.amount.has_value());
  EXPECT_EQ(row.normalized.amount->debit, "40");
  ledger.rows[1].cells[5] = t::text("X");
  row = run_row(ledger, 2);
  EXPECT_EQ(codes(row), (std::vector<C>{C::UnknownDebitCreditIndicator}));
  EXPECT_EQ(row.issues[0].message, "Indicator 'x' is not in the confirmed debit or credit sets.");
  // The indicator is still the unknown "X", yet the first issue is now about the sign: a negative
  // magnitude is reported ahead of the indicator.
  ledger.rows[1].cells[6] = t::text("-4");
  EXPECT_EQ(run_row(ledger, 2).issues[0].message, "Amount-plus-indicator mode requires a non-negative magnitude.");
}

// A balance label in the reference column can belong to a real posting. "Closing balance" there is
// accepted on a dated line but marks a total row when the date is blank. The bare word "Total"
// marks one even on a dated line, in the reference as well as in the description.
TEST(Classification, ReferenceColumnBalanceLabelsAreJudgedInContext) {
  // Builds a new seven-column ledger for one data row and returns that row's codes. The cells come
  // as a vector, which cannot be turned into the initializer list used for the header, so the
  // SheetRow is filled cell by cell.
  const auto result_for = [](std::vector<std::string> cells) {
    t::ExampleLedger ledger;
    ledger.rows[0] = t::row(1, {"Date", "Entry Type", "Details", "Reference", "Account", "Debit", "Credit"});
    // Starts from an empty mapping so that none of the fixture's columns remain. Column 1, "Entry
    // Type", is left unmapped.
    ledger.input.mapping = ColumnMapping{};
    ledger.input.mapping.amount = DebitCreditAmounts{5, 6, PositiveSide::DebitPositive};
    ledger.input.mapping.transaction_date = 0;
    ledger.input.mapping.description = 2;
    ledger.input.mapping.document_number = 3;
    ledger.input.mapping.account_code = 4;
    ledger.input.sheet_width = 7;
    // Without this the undated case would also be missing a required date, and its expected list
    // could not hold the total code alone.
    ledger.input.conventions.dates.required_field.reset();
    SheetRow r;
    r.original_row_number = 2;
    for (auto& c : cells) r.cells.push_back(t::text(c));
    ledger.rows[1] = r;
    return codes(run_row(ledger, 2));
  };
  const auto total = std::vector<C>{C::TotalOrBalanceRow};
  EXPECT_EQ(result_for({"2024-03-01", "JNL", "Transfer", "Closing balance", "4000", "10.00", ""}), std::vector<C>{});
  EXPECT_EQ(result_for({"", "JNL", "Transfer", "Closing balance", "4000", "10.00", ""}), total);
  EXPECT_EQ(result_for({"2024-03-01", "JNL", "Transfer", "Total", "4000", "10.00", ""}), total);
  EXPECT_EQ(result_for({"2024-03-01", "JNL", "Total", "INV-1", "4000", "10.00", ""}), total);
}

// Accounts come from section header rows instead of columns: a header row sets the account for the
// postings after it, until another header replaces it. The header line is not in the result, so
// rows[i] is sheet row i + 2; rows[3], for instance, is sheet row 5.
TEST(Classification, SectionLedger) {
  t::ExampleLedger ledger;
  ledger.input.mapping.account_code.reset();
  ledger.input.mapping.account_name.reset();
  ledger.input.mapping.account_assignment = AccountSectionHeaders{};
  ledger.rows = {
      t::row(1, {"Date", "Journal", "Details", "", "", "Debit", "Credit", "Balance", "Approver"}),
      t::row(2, {"", "", "Stray"}),
      t::row(3, {"2024-03-01", "J0", "Early", "", "", "1.00", "", "", ""}),
      t::row(4, {"4000 : Sales", "", "", "", "", "99.00"}),
      t::row(5, {"2024-03-01", "J1", "Sale", "", "", "", "10.00", "", ""}),
      t::row(6, {"Bank charges & fees"}),
      t::row(7, {"2024-03-02", "J2", "Fee", "", "", "2.00", "", "", ""}),
      t::row(8, {"Total"}),
  };
  ledger.refresh();
  auto result = run_ledger_import(ledger.input);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  const auto& rows = result->rows.get();
  // Sheet row 2 holds a lone text before any posting or section, and is taken as a leftover of the
  // header.
  EXPECT_EQ(codes(rows[0])[0], C::HeaderRemnantRow);
  // Sheet row 3 is a real posting, but no section has been opened yet that could give it an
  // account.
  EXPECT_EQ(codes(rows[1])[0], C::MissingAccountSection);
  // The 99.00 in the debit column of sheet row 4 does not turn "4000 : Sales" into a posting.
  EXPECT_EQ(codes(rows[2])[0], C::SectionHeaderRow);
  // "4000 : Sales" is split at the colon into code and name, and the posting also records sheet
  // row 4 as its section. The code was read from the sheet, so it is not marked as synthesised.
  EXPECT_EQ(rows[3].normalized.account_code, "4000");
  EXPECT_EQ(rows[3].normalized.account_name, "Sales");
  EXPECT_EQ(rows[3].normalized.account_section_row, 4U);
  EXPECT_FALSE(rows[3].normalized.account_code_synthesised);
  // A heading without a code gets one made from its name: letters are lowered and the run of
  // spaces and "&" becomes a single hyphen. The flag below tells such a code from one found in the
  // sheet.
  EXPECT_EQ(rows[5].normalized.account_code, "bank-charges-fees");
  EXPECT_EQ(rows[5].normalized.account_name, "Bank charges & fees");
  EXPECT_TRUE(rows[5].normalized.account_code_synthesised);
  EXPECT_EQ(codes(rows[6])[0], C::TotalOrBalanceRow);
  // The total row at the end still belongs to the open section and does not close it.
  EXPECT_EQ(rows[6].normalized.account_code, "bank-charges-fees");
}

// Rows that hold just a description are folded into the transaction before them. The import works
// on its own joined row, so the scanned rows keep their text.
TEST(Classification, ContinuationRowsJoinTheirTransaction) {
  t::ExampleLedger ledger;
  ledger.input.mapping.row_join = ContinuationRows{2};
  ledger.rows = {ledger.rows[0],
                 t::row(2, {"", "", "orphan", "", "", "", "", "", ""}),
                 t::row(5, {"2024-03-01", "J1", "Cash sale", "4000", "Sales", "", "1.00", "", ""}),
                 t::row(6, {"", "", "first", "", "", "", "", "", ""}),
                 t::row(7, {"", "", "second ", "", "", "", "", "", ""})};
  ledger.refresh();
  auto result = run_ledger_import(ledger.input);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  // Four data rows become two: the orphan, which has no transaction before it to join, and the
  // sale with rows 6 and 7 folded in. The summary counts the joined rows as well, not the four
  // scanned ones.
  ASSERT_EQ(result->rows->size(), 2U);
  EXPECT_EQ(result->summary.source_rows, 2U);
  const ImportedRow& joined = result->rows.get()[1];
  EXPECT_EQ(joined.identity.continuation_rows, (std::vector<std::uint32_t>{6, 7}));
  // The parts are joined with single spaces, and the trailing space of "second " is dropped.
  EXPECT_EQ(joined.normalized.description, "Cash sale first second");
  EXPECT_EQ(ledger.rows[2].cells[2].text, "Cash sale");  // the scanned row is untouched
}

// Runs duplicates through the whole import. Two findings are kept apart: DuplicateRow needs equal
// normalised content, while DuplicateDocumentReference needs just the same reference, whatever its
// letter case.
TEST(Duplicates, ContentAndReferences) {
  t::ExampleLedger ledger;
  ledger.input.mapping.document_number = 8;  // Approver column as the document number
  ledger.input.mapping.custom_risk_columns.clear();
  // The balances 1, 2 and 3 in column 7 would make the rows differ, so the column is unmapped for
  // the first run and mapped again for the second.
  ledger.input.mapping.running_balance.reset();
  ledger.rows = {ledger.rows[0],
                 t::row(2, {"2024-03-01", "J1", "Sale", "4000", "Sales", "", "1.00", "1", "INV-1"}),
                 t::row(3, {"2024-03-01", "J1", "Sale", "4000", "Sales", "", "1.00", "2", "inv-1 "}),
                 t::row(4, {"2024-03-01", "J1", "Sale", "4000", "Sales", "", "1.00", "3", "INV-1"}),
                 t::row(5, {"2024-03-01", "J1", "Sale", "4000", "Sales", "", "1.00", "3", "X"}),
                 t::row(6, {"", "", "", "", "", "", "", "", ""}),
                 t::row(7, {"", "", "", "", "", "", "", "", ""})};
  ledger.input.decisions.user_exclusions = {t::decision(5)};
  ledger.refresh();
  auto result = run_ledger_import(ledger.input);
  ASSERT_TRUE(result.has_value());
  const auto& rows = result->rows.get();
  // Rows 2 and 4 repeat each other; row 3 differs in the letter case of its
  // reference, which still names the same document. The excluded row 5 takes no part.
  const std::vector<std::vector<C>> expected = {{C::DuplicateRow, C::DuplicateDocumentReference},
                                                {C::DuplicateDocumentReference},
                                                {C::DuplicateRow, C::DuplicateDocumentReference}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(codes(rows[i]), expected[i]) << i;
    EXPECT_EQ(rows[i].classification, S::Review);
    ASSERT_FALSE(rows[i].issues.empty());
    // The three rows are credits of 1.00 each, so they do not net to zero as the lines of one
    // entry would. The message shows the reference trimmed and lowered, also for rows that spell
    // it "INV-1".
    EXPECT_EQ(rows[i].issues.back().message, "Document reference 'inv-1' occurs on multiple source rows.");
  }
  EXPECT_EQ(codes(rows[3]), (std::vector<C>{C::UserExcluded}));
  EXPECT_EQ(rows[4].classification, S::StructuralExcluded);
  const std::vector<C> blank = codes(rows[4]);
  // Sheet rows 6 and 7 are equal blank rows, but they are structurally excluded and so are not
  // reported as repeats of each other.
  EXPECT_EQ(std::count(blank.begin(), blank.end(), C::DuplicateRow), 0);

  // The running balance is part of the content.
  ledger.input.mapping.running_balance = 7;
  // Rows 2 and 4 now carry the balances 1 and 3, so they stop being equal rows; their shared
  // reference is still reported.
  result = run_ledger_import(ledger.input);
  EXPECT_EQ(codes(result->rows.get()[0]), (std::vector<C>{C::DuplicateDocumentReference}));
}

// A double-entry ledger gives every line of an entry one reference: lines
// of one date and journal whose amounts net to zero share it without being
// flagged, while any other rows sharing a reference still are.
TEST(Duplicates, LinesOfOneEntryShareTheirReference) {
  struct Line {
    std::string reference;
    std::string date;  // none when empty
    std::string amount;  // none when empty; debits positive
    std::optional<std::string> journal = std::nullopt;
    bool excluded = false;
    PositiveSide sign = PositiveSide::DebitPositive;
  };
  struct Case {
    std::string name;
    std::vector<Line> lines;
    // One entry per line, in the same order as lines.
    std::vector<bool> flagged;
  };
  const std::string d = "2024-03-01";
  const PositiveSide credit_positive = PositiveSide::CreditPositive;
  // The first cases balance and stay unflagged, such as 100.00 - 60.00 - 40 = 0. The later ones
  // each break one condition: 100 - 99.99 leaves 0.01, the dates or journals differ, or a date or
  // amount is absent. With two entries in one list, JV-1 nets to 0 while JV-2 leaves 7 - 6 = 1, so
  // just the JV-2 lines are flagged.
  const std::vector<Case> cases = {
      {"an entry of two lines", {{"JV-1", d, "100.00"}, {"JV-1", d, "-100.00"}}, {false, false}},
      {"an entry of three lines", {{"JV-1", d, "100.00"}, {"JV-1", d, "-60.00"}, {"JV-1", d, "-40"}},
       {false, false, false}},
      {"an entry of one journal", {{"JV-1", d, "5", "J7"}, {"JV-1", d, "-5", "J7"}}, {false, false}},
      {"an entry read credits positive", {{"JV-1", d, "-5", std::nullopt, false, credit_positive},
                                          {"JV-1", d, "5", std::nullopt, false, credit_positive}},
       {false, false}},
      {"an entry whose lines differ in letter case", {{"INV-1", d, "1"}, {"inv-1", d, "-1"}}, {false, false}},
      {"two entries, one balanced",
       {{"JV-1", d, "10"}, {"JV-2", d, "7"}, {"JV-1", d, "-10"}, {"JV-2", d, "-6"}},
       {false, true, false, true}},
      {"the reference used again on another date",
       {{"JV-1", d, "100"}, {"JV-1", "2024-03-02", "-100"}}, {true, true}},
      {"lines that do not balance", {{"JV-1", d, "100"}, {"JV-1", d, "-99.99"}}, {true, true}},
      {"two documents of one number", {{"INV-1", d, "100"}, {"INV-1", d, "100"}}, {true, true}},
      {"differing journal numbers", {{"JV-1", d, "5", "J7"}, {"JV-1", d, "-5", "J8"}}, {true, true}},
      {"a journal number on one line only", {{"JV-1", d, "5", "J7"}, {"JV-1", d, "-5"}}, {true, true}},
      {"lines without a transaction date", {{"JV-1", "", "5"}, {"JV-1", "", "-5"}}, {true, true}},
      {"a line without an amount", {{"JV-1", d, "5"}, {"JV-1", d, "-5"}, {"JV-1", d, ""}}, {true, true, true}},
      {"an excluded row identical to a line",
       {{"JV-1", d, "5"}, {"JV-1", d, "-5"}, {"JV-1", d, "5", std::nullopt, true}}, {true, true, true}},
      {"unbalanced lines in two letter cases", {{"INV-1", d, "1"}, {"inv-1", d, "1"}}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ImportedRow> rows(c.lines.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Line& line = c.lines[i];
      NormalizedFields& n = rows[i].normalized;
      n.document_number = line.reference;
      // A different description on each line keeps the lines from being equal rows, so a flag in
      // this test can come from the reference alone.
      n.description = "Line " + std::to_string(i);
      if (!line.date.empty()) n.dates[DateRole::Transaction] = line.date;
      if (line.journal) n.journal_number = *line.journal;
      // The absolute and side texts stay empty: the balance has to be found from the signed amount
      // and its convention.
      if (!line.amount.empty()) n.amount = NormalizedAmount{line.sign, line.amount, "", "", ""};
      if (line.excluded) {
        // The first line's copy, set aside by the user.
        n.description = "Line 0";
        rows[i].classification = RowClassification::UserExcluded;
      }
    }
    flag_duplicate_rows(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::vector<C> expected =
          c.flagged[i] ? std::vector<C>{C::DuplicateDocumentReference} : std::vector<C>{};
      // The expected list has one code at most, so this also proves that DuplicateRow was not
      // raised, not even for the excluded copy.
      EXPECT_EQ(codes(rows[i]), expected) << "row " << i;
      if (c.flagged[i]) {
        EXPECT_EQ(rows[i].issues.back().message,
                  "Document reference '" + text::ascii_lower(c.lines[i].reference) + "' occurs on multiple source rows.");
      }
    }
  }
}

// The lines of one balanced entry are not flagged; an entry posted twice on
// one day (with or without a running balance mapped) and a second entry
// renumbered to the first one's reference are, whether the ledger names its
// accounts by code, by name or by both.
TEST(Duplicates, TrueDuplicateEntriesAreFlagged) {
  struct Line {
    std::string reference;
    std::string account;
    std::string amount;  // debits positive
    std::string description;
  };
  struct Case {
    std::string name;
    std::vector<Line> lines;
    // With balances the repeated lines are no longer equal rows, so DuplicateRow drops out and the
    // shared reference must catch the repeat by itself.
    bool balance;  // a running balance mapped, one of its own on every line
    std::vector<std::vector<C>> expected;
  };
  const std::vector<C> none;
  const std::vector<C> reference = {C::DuplicateDocumentReference};
  const std::vector<C> both = {C::DuplicateRow, C::DuplicateDocumentReference};
  const std::vector<Line> entry = {{"JV-1", "1000", "250.00", "Cash sale"}, {"JV-1", "4000", "-250.00", "Cash sale"}};
  // The four lines net to zero, 250 - 250 + 250 - 250, and so do the renumbered ones below, 250 -
  // 250 + 80 - 80. A zero sum alone must therefore not clear a reference. In these flagged groups
  // an account appears on more than one line, while the unflagged entries use each account once.
  const std::vector<Line> twice = {entry[0], entry[1], entry[0], entry[1]};
  const std::vector<Line> renumbered = {entry[0], entry[1], {"JV-1", "1000", "80.00", "Second sale"},
                                        {"JV-1", "4000", "-80.00", "Second sale"}};
  const std::vector<Line> three = {{"JV-1", "1000", "100", "Split"}, {"JV-1", "4000", "-60", "Split"},
                                   {"JV-1", "2200", "-40", "Split"}};
  const std::vector<Case> cases = {
      {"the lines of one balanced entry", entry, false, {none, none}},
      {"the lines of one balanced entry, with balances", entry, true, {none, none}},
      {"three lines of one entry, with balances", three, true, {none, none, none}},
      {"one entry posted twice on a day", twice, false, {both, both, both, both}},
      {"one entry posted twice on a day, with balances", twice, true, {reference, reference, reference, reference}},
      {"a second entry renumbered to the first's reference", renumbered, false,
       {reference, reference, reference, reference}},
      {"a second entry renumbered, with balances", renumbered, true, {reference, reference, reference, reference}},
  };
  // Gives each account code its own name, so the expected flags hold whichever column identifies
  // the account. An account added to the lines above needs an entry here, since names.at throws
  // for an unknown code.
  const std::map<std::string, std::string> names = {{"1000", "Bank"}, {"4000", "Sales"}, {"2200", "VAT control"}};
  enum class Accounts { Codes, Names, Both };
  const std::vector<std::pair<Accounts, std::string>> account_columns = {
      {Accounts::Codes, "accounts by code"}, {Accounts::Names, "accounts by name"}, {Accounts::Both, "accounts by both"}};
  // Runs the seven cases once for each of the three ways of naming accounts, 21 combinations in
  // all, against the same expected lists.
  for (const auto& [accounts, accounts_name] : account_columns) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + ", " + accounts_name);
      std::vector<ImportedRow> rows(c.lines.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Line& line = c.lines[i];
        NormalizedFields& n = rows[i].normalized;
        n.document_number = line.reference;
        n.description = line.description;
        if (accounts != Accounts::Names) n.account_code = line.account;
        if (accounts != Accounts::Codes) n.account_name = names.at(line.account);
        n.dates[DateRole::Transaction] = "2024-03-01";
        n.amount = NormalizedAmount{PositiveSide::DebitPositive, line.amount, "", "", ""};
        // Row 0 gets 1000.00, row 1 gets 1001.00 and so on, so no two rows share a balance.
        if (c.balance) n.running_balance = std::to_string(1000 + i) + ".00";
      }
      flag_duplicate_rows(rows);
      for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(codes(rows[i]), c.expected[i]) << "row " << i;
    }
  }
}

// A mapped custom risk column is part of a row's content: "Ann" against "Ben" keeps otherwise
// equal rows apart, and giving both the same value makes them duplicates.
TEST(Duplicates, ACustomRiskValueMakesRowsDifferent) {
  std::vector<ImportedRow> rows(2);
  for (auto& r : rows) r.normalized.amount = NormalizedAmount{PositiveSide::DebitPositive, "1", "1", "1", "0"};
  rows[0].normalized.custom_risk = {{"Approver", "Ann"}};
  rows[1].normalized.custom_risk = {{"Approver", "Ben"}};
  flag_duplicate_rows(rows);
  EXPECT_TRUE(rows[0].issues.empty());
  rows[1].normalized.custom_risk = rows[0].normalized.custom_risk;
  // The same rows are passed a second time. Issues are added to what a row already holds, so the
  // single code expected below also relies on the first call having added none.
  flag_duplicate_rows(rows);
  EXPECT_EQ(codes(rows[0]), (std::vector<C>{C::DuplicateRow}));
  EXPECT_EQ(codes(rows[1]), (std::vector<C>{C::DuplicateRow}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

// Rows repeat each other exactly when their normalised values write the same
// compact text; a row whose values cannot be written takes no part.
TEST(Duplicates, RowsRepeatExactlyWhenTheirNormalisedTextsAgree) {
  using Edit = std::function<void(NormalizedFields&)>;
  struct Case {
    std::string name;
    // Edits applied to two copies of the same base values, so a case states just the difference
    // between its two rows.
    Edit first;
    Edit second;
    // Whether the two edited rows must count as repeats; the test compares this with the written
    // texts as well as with the flags.
    bool duplicate;
  };
  const Edit none = [](NormalizedFields&) {};
  // The lambdas below hold this by reference, so it has to outlive the case loop.
  RowIdentity identity;
  identity.workbook_fingerprint.hex = std::string(64, 'a');
  identity.sheet_name = "GL";
  identity.original_row_number = 7;
  identity.normalized_row_id = std::string(64, 'b');
  // Many cases aim at ways in which a content key could confuse different rows: absent against
  // blank, 0 against no section row, a text moved to another member, or texts that join up alike,
  // such as "ab" + "c" and "a" + "bc", or "12" + "3" and "1" + "23". The rows with invalid UTF-8
  // are equal, yet are no duplicates because they have no written text.
  const std::vector<Case> cases = {
      {"same values", none, none, true},
      {"description present and absent", none, [](auto& n) { n.description.reset(); }, false},
      {"description blank and absent", [](auto& n) { n.description = ""; }, [](auto& n) { n.description.reset(); },
       false},
      {"description differs", none, [](auto& n) { n.description = "Salf"; }, false},
      {"one text in another member", [](auto& n) { n.journal_number = std::string("J1"); },
       [](auto& n) { n.document_number = "J1"; }, false},
      {"quote and control characters", [](auto& n) { n.description = "a\"b\n\x01"; },
       [](auto& n) { n.description = "a\"b\n\x01"; }, true},
      {"date role", none,
       [](auto& n) {
         n.dates.clear();
         n.dates[DateRole::Posting] = "2024-03-01";
       },
       false},
      {"date value", none, [](auto& n) { n.dates[DateRole::Transaction] = "2024-03-02"; }, false},
      {"a second date", none, [](auto& n) { n.dates[DateRole::Document] = "2024-03-01"; }, false},
      {"custom risk split differently", [](auto& n) { n.custom_risk = {{"ab", "c"}}; },
       [](auto& n) { n.custom_risk = {{"a", "bc"}}; }, false},
      {"custom risk empty value and none", [](auto& n) { n.custom_risk = {{"x", ""}}; }, none, false},
      {"custom risk the same", [](auto& n) { n.custom_risk = {{"Approver", "Ann"}}; },
       [](auto& n) { n.custom_risk = {{"Approver", "Ann"}}; }, true},
      {"section row 0 and none", [](auto& n) { n.account_section_row = 0; }, none, false},
      {"section rows differ", [](auto& n) { n.account_section_row = 3; }, [](auto& n) { n.account_section_row = 4; },
       false},
      {"synthesised code", none, [](auto& n) { n.account_code_synthesised = true; }, false},
      {"sign convention", none, [](auto& n) { n.amount->sign_convention = PositiveSide::CreditPositive; }, false},
      {"amount text", none, [](auto& n) { n.amount->debit = "1.0"; }, false},
      {"amount texts split differently",
       [](auto& n) {
         n.amount->signed_amount = "12";
         n.amount->absolute = "3";
       },
       [](auto& n) {
         n.amount->signed_amount = "1";
         n.amount->absolute = "23";
       },
       false},
      {"running balance", none, [](auto& n) { n.running_balance = std::string("10"); }, false},
      {"text that is not UTF-8", [](auto& n) { n.description = "\xFF"; }, [](auto& n) { n.description = "\xFF"; },
       false},
      {"custom risk name that is not UTF-8", [](auto& n) { n.custom_risk = {{"\xC3", "x"}}; },
       [](auto& n) { n.custom_risk = {{"\xC3", "x"}}; }, false},
      {"the same source evidence", [&](auto& n) { n.source_row_identity = identity; },
       [&](auto& n) { n.source_row_identity = identity; }, true},
      {"source evidence on one row", [&](auto& n) { n.source_row_identity = identity; }, none, false},
      {"source evidence differs", [&](auto& n) { n.source_row_identity = identity; },
       [&](auto& n) {
         RowIdentity other = identity;
         other.original_row_number = 8;
         n.source_row_identity = other;
       },
       false},
  };
  NormalizedFields base;
  base.dates[DateRole::Transaction] = "2024-03-01";
  base.description = "Sale";
  base.account_code = "4000";
  // The amount must be set here, because several edits write through n.amount without checking it.
  base.amount = NormalizedAmount{PositiveSide::DebitPositive, "1.00", "1.00", "1.00", "0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ImportedRow> rows(3);
    rows[0].normalized = base;
    rows[1].normalized = base;
    c.first(rows[0].normalized);
    c.second(rows[1].normalized);
    // A third row of other values between them.
    rows[2].normalized = base;
    rows[2].normalized.account_code = "9999";
    // After the swap the edited rows stand at 0 and 2 with the unrelated row at 1, so the repeat
    // has to be found between rows that are not neighbours.
    std::swap(rows[1], rows[2]);
    const auto first = records::to_compact_text(rows[0].normalized);
    const auto second = records::to_compact_text(rows[2].normalized);
    // Checks the table itself first: duplicate must agree with whether both texts can be written
    // and are equal. Without this a wrong table entry would look like an error in
    // flag_duplicate_rows.
    ASSERT_EQ(first && second && *first == *second, c.duplicate);
    flag_duplicate_rows(rows);
    const std::vector<C> expected = c.duplicate ? std::vector<C>{C::DuplicateRow} : std::vector<C>{};
    EXPECT_EQ(codes(rows[0]), expected);
    EXPECT_EQ(codes(rows[2]), expected);
    EXPECT_TRUE(rows[1].issues.empty());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

// A long import's rows are keyed in blocks: repeats are found across the
// blocks' edges as within them, and excluded rows still take no part.
TEST(Duplicates, RepeatsAcrossALongImport) {
  // The descriptions "Sale 0" to "Sale 69999" make the rows distinct, so the repeats planted below
  // are the only ones.
  std::vector<ImportedRow> rows(70000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].normalized.description = "Sale " + std::to_string(i);
    rows[i].normalized.amount = NormalizedAmount{PositiveSide::DebitPositive, "1", "1", "1", "0"};
  }
  // One pair lies almost a whole import apart, one is adjacent and one lies in between, so both
  // near and far repeats are covered.
  const std::vector<std::pair<std::size_t, std::size_t>> repeats = {{5, 69999}, {17000, 17001}, {30000, 52000}};
  for (const auto& [a, b] : repeats) rows[b].normalized.description = rows[a].normalized.description;
  // An excluded repeat of row 100 flags neither.
  rows[60000].normalized.description = rows[100].normalized.description;
  // Row 60000 has the same content as row 100 but is excluded, so neither index may appear in the
  // expected list.
  rows[60000].classification = RowClassification::StructuralExcluded;
  flag_duplicate_rows(rows);
  std::vector<std::size_t> flagged;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].issues.empty()) flagged.push_back(i);
  }
  EXPECT_EQ(flagged, (std::vector<std::size_t>{5, 17000, 17001, 30000, 52000, 69999}));
  for (const std::size_t i : flagged) EXPECT_EQ(rows[i].issues.back().code, ImportIssueCode::DuplicateRow);
}

// Shared document references are found across a long import too, in any
// letter case, while repeated rows are found beside them; a row may be both.
TEST(Duplicates, SharedReferencesAcrossALongImport) {
  // Each row starts with its own description and reference. The amounts are debits of 1, so two
  // rows sharing a reference sum to 2 and cannot pass as one balanced entry.
  std::vector<ImportedRow> rows(70000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].normalized.description = "Sale " + std::to_string(i);
    rows[i].normalized.document_number = "INV-" + std::to_string(i);
    rows[i].normalized.amount = NormalizedAmount{PositiveSide::DebitPositive, "1", "1", "1", "0"};
  }
  // Shares row 3's "INV-3" in another letter case; the descriptions differ, so just the reference
  // is reported.
  rows[69000].normalized.document_number = "inv-3";
  rows[40000].normalized.document_number = "Inv-20000";
  rows[50000].normalized.description = rows[10].normalized.description;
  // With description and reference both copied from row 10, the two rows are equal in content as
  // well and get both codes.
  rows[50000].normalized.document_number = rows[10].normalized.document_number;
  // An excluded row still shares its reference.
  rows[61000].normalized.document_number = "INV-33";
  // Exclusion keeps a row out of the content comparison but not out of the reference check, so row
  // 33 and the excluded row 61000 are both expected below.
  rows[61000].classification = RowClassification::UserExcluded;
  flag_duplicate_rows(rows);
  std::vector<std::pair<std::size_t, std::vector<C>>> flagged;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].issues.empty()) continue;
    // This local vector hides the codes function inside the loop, which is why the issue codes are
    // gathered here by hand.
    std::vector<C> codes;
    for (const ImportIssue& issue : rows[i].issues) codes.push_back(issue.code);
    flagged.emplace_back(i, codes);
  }
  const std::vector<C> both = {C::DuplicateRow, C::DuplicateDocumentReference};
  const std::vector<C> reference = {C::DuplicateDocumentReference};
  const std::vector<std::pair<std::size_t, std::vector<C>>> expected = {
      {3, reference},     {10, both},         {33, reference},    {20000, reference},
      {40000, reference}, {50000, both},      {61000, reference}, {69000, reference}};
  EXPECT_EQ(flagged, expected);
  EXPECT_EQ(rows[69000].issues.back().message, "Document reference 'inv-3' occurs on multiple source rows.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
