/*
 * Exercises assemble_ledger on imports built in memory, so no workbook is read. A RowSpec
 * describes one row in a chained expression, make_row turns it into an ImportedRow, and source
 * wraps the rows into an ImportResult with fixed conventions. The first test runs a table of
 * cases, each ending in an exact error or in a check of the assembled ledger. The other two look
 * closely at how decimal texts are read and at which row fields end up in a record. Every spec
 * starts with account code "1000", so rows from separate sources meet in one account unless a test
 * changes the code.
 */
#include "ledvik/sample_planning/ledger_reading/ledger_assembly.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ledvik::sample_planning::ledger_reading {
namespace {
namespace LEDVIK_UNITY_ID {

using RC = RowClassification;

// Describes a test row by its differences from a Ready row with account code "1000", no amount, no
// balance and no date. The chained setters change the object in place and return a reference to
// it, so a spec built from at_row must be copied within the same expression; a reference kept
// longer would dangle.
struct RowSpec {
  std::uint32_t number = 0;
  RC classification = RC::Ready;
  std::optional<std::string> code = "1000";
  std::optional<std::string> debit;  // none: the row has no amount
  std::string credit = "0";
  std::optional<std::string> balance;
  std::optional<std::string> date;
  SignConvention sign = SignConvention::DebitPositive;

  RowSpec& as(RC c) { classification = c; return *this; }
  RowSpec& without_code() { code.reset(); return *this; }
  // Sets both sides at once: leaving out the second argument puts the credit back to "0".
  RowSpec& amount(std::string d, std::string c = "0") { debit = std::move(d); credit = std::move(c); return *this; }
  RowSpec& stating(std::string b) { balance = std::move(b); return *this; }
  RowSpec& on(std::string d) { date = std::move(d); return *this; }
  RowSpec& credit_positive() { sign = SignConvention::CreditPositive; return *this; }
};
RowSpec at_row(std::uint32_t n) { RowSpec s; s.number = n; return s; }

// Carries texts over unparsed, so malformed decimals reach the assembly as written. The debit
// alone decides whether the row has an amount; a credit set without it would be dropped. Issues
// stay empty, and tests that need them add them afterwards.
ImportedRow make_row(const RowSpec& s) {
  ImportedRow row;
  row.identity.original_row_number = s.number;
  row.identity.sheet_name = "GL";
  row.classification = s.classification;
  row.normalized.account_code = s.code;
  row.normalized.running_balance = s.balance;
  if (s.date) row.normalized.dates[DateRole::Transaction] = *s.date;
  if (s.debit) {
    NormalizedAmount a;
    a.sign_convention = s.sign;
    a.debit = *s.debit;
    a.credit = s.credit;
    // Deliberately not a number: a record showing "signed 12.50" proves the text was carried
    // through, and numeric totals prove they were not summed from this field.
    a.signed_amount = "signed " + *s.debit;
    // Compares text, not value: debit "0" with credit "100" gives "100", while debit " 5" is kept
    // as " 5" even though the credit is "10.75".
    a.absolute = *s.debit == "0" ? s.credit : *s.debit;
    row.normalized.amount = a;
  }
  return row;
}

// Builds an import whose sheet name, fingerprint and conventions are the same for every source,
// leaving the file name and rows to tell sources apart. The "R" token and the comma grouping are
// what let a stated balance such as "R 1,000.00" be read.
ImportResult source(std::string file, std::vector<RowSpec> specs) {
  ImportResult import;
  import.file_name = std::move(file);
  import.sheet_name = "GL";
  import.workbook_fingerprint = std::string(64, 'b');
  import.conventions.decimal = {U'.', U','};
  import.conventions.accepted_currency_tokens = {"R"};
  std::vector<ImportedRow> rows;
  for (const RowSpec& s : specs) rows.push_back(make_row(s));
  import.rows = SharedRows(std::move(rows));
  return import;
}

// Makes a source whose period runs from one date to the other, using two rows with a debit of 1
// each.
ImportResult dated(std::string file, std::string from, std::string to) {
  return source(std::move(file), {at_row(2).amount("1").on(from), at_row(3).amount("1").on(to)});
}

// Flattens the outcome variant to one string, so a single comparison covers the alternative held
// and its details.
std::string outcome_name(const RunningBalanceOutcome& o) {
  if (const auto* r = std::get_if<BalanceReconciled>(&o)) {
    return "reconciled " + std::to_string(r->agreed_rows) +
           (r->polarity == SignConvention::DebitPositive ? " debit_positive" : " credit_positive");
  }
  if (const auto* d = std::get_if<BalanceDiverged>(&o)) return "diverged at " + std::to_string(d->first_divergent_row);
  return "no_running_balance";
}

// Stated balances that follow credit minus debit, with movement between them.
std::vector<RowSpec> credit_balances(std::uint32_t first_row) {
  // Credit 100 states 100, then debit 30 states 70, which is 100 - 30. Debit-positive reading
  // would need 130, so the second row settles the polarity. The first row has no earlier balance
  // to be compared with, hence one agreed row.
  return {at_row(first_row).amount("0", "100").stating("100"),
          at_row(first_row + 1).amount("30", "0").stating("70")};
}
std::vector<RowSpec> diverging(std::uint32_t first_row) {
  // From 100, a debit of 30 leads to 130, or to 70 with the opposite polarity. The stated 999 fits
  // neither, so the divergence falls on first_row + 1.
  return {at_row(first_row).amount("100").stating("100"),
          at_row(first_row + 1).amount("30").stating("999")};
}

// Runs each case through the same loop. The table covers refusals, sign conventions, period gaps
// and overlaps, reconciliation, and the counting of discarded or blocked rows.
TEST(AssembleLedger, EdgeCases) {
  struct Case {
    std::string name;
    std::vector<ImportResult> sources;
    AppendMode mode = AppendMode::ContinuationSheets;
    // When set, the assembly must fail with exactly this error and check is not called.
    std::optional<ProjectError> refusal;
    // May be null only alongside a refusal, since calling an empty std::function throws.
    std::function<void(const AssembledLedger&)> check;
  };
  auto header_remnant = make_row(at_row(9).as(RC::StructuralExcluded));
  ImportResult remnant = source("a.xlsx", {});
  {
    ImportedRow blank = make_row(at_row(8).as(RC::StructuralExcluded));
    // The Review issue comes first on purpose: the row must still be counted as blank_row, so
    // taking the first issue as the reason would fail.
    blank.issues = {{ImportIssueCode::MissingDate, ImportIssueSeverity::Review, std::nullopt, "x"},
                    {ImportIssueCode::BlankRow, ImportIssueSeverity::Structural, std::nullopt, "x"}};
    header_remnant.issues = {{ImportIssueCode::HeaderRemnantRow, ImportIssueSeverity::Structural, std::nullopt, "x"}};
    ImportedRow user = make_row(at_row(10).as(RC::UserExcluded));
    user.issues = {{ImportIssueCode::UserExcluded, ImportIssueSeverity::UserDecision, std::nullopt, "x"}};
    // Has no issue at all, so it counts as "other" despite its UserExcluded classification.
    ImportedRow bare = make_row(at_row(11).as(RC::UserExcluded));
    remnant.rows = SharedRows({blank, header_remnant, user, bare});
  }
  ImportResult typed = source("typed.xlsx", {at_row(2).amount("1")});
  {
    ImportedRow excluded = make_row(at_row(3).as(RC::StructuralExcluded));
    // An empty basis on an excluded row is enough for the refusal expected below, so the evidence
    // check has to cover rows that never become records.
    excluded.normalized.source_amount_basis.emplace();
    // Copies the shared rows out, because adding one means building a new SharedRows.
    std::vector<ImportedRow> rows = typed.rows.get();
    rows.push_back(excluded);
    typed.rows = SharedRows(rows);
  }
  const auto failed = [](std::string message) { return field_error("AUDIT_LEDGER_ASSEMBLY_FAILED", message); };
  const Case cases[] = {
      {"no sources", {}, AppendMode::ContinuationSheets, failed("No imported sources were supplied."), nullptr},
      {"a first source without amounts checks no convention",
       {source("a.xlsx", {at_row(2)}), source("b.xlsx", {at_row(2).amount("5").credit_positive()})},
       AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) {
         EXPECT_EQ(l.records.front().signed_amount, "0");
         // A record without an amount has a signed amount of "0" but no debit text, which keeps it
         // distinct from a row that states zero.
         EXPECT_FALSE(l.records.front().debit_as_shown);
         EXPECT_EQ(l.summary.debit_total, "5");
       }},
      {"only amount-less rows: totals are 0",
       {source("a.xlsx", {at_row(2)})}, AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) {
         EXPECT_EQ(l.summary.debit_total, "0");
         EXPECT_EQ(l.summary.credit_total, "0");
         EXPECT_TRUE(l.summary.balanced);
         // A row with no amount at all is not a zero-amount transaction.
         EXPECT_EQ(l.summary.zero_amount_transactions, 0u);
       }},
      {"mixed conventions name the later file",
       {source("a.xlsx", {at_row(2), at_row(3).amount("1")}),
        source("b.xlsx", {at_row(2).amount("1").credit_positive(),
                          at_row(3).amount("1")})},
       AppendMode::ContinuationSheets,
       failed("'b.xlsx' was imported as CreditPositive while the ledger is DebitPositive; signed amounts cannot be "
              "compared across conventions."),
       nullptr},
      {"contiguous periods",
       {dated("jan.xlsx", "2024-01-01", "2024-01-31"), dated("feb.xlsx", "2024-02-01", "2024-02-29")},
       AppendMode::ConsecutivePeriods, std::nullopt,
       [](const AssembledLedger& l) {
         EXPECT_TRUE(l.period_warnings.empty());
         EXPECT_EQ(l.summary.period_from, "2024-01-01");
         EXPECT_EQ(l.summary.period_to, "2024-02-29");
       }},
      {"a gap, in either input order",
       {dated("feb.xlsx", "2024-02-03", "2024-02-29"), dated("jan.xlsx", "2024-01-01", "2024-01-31")},
       AppendMode::ConsecutivePeriods, std::nullopt,
       [](const AssembledLedger& l) {
         // The gap names the last day before it and the first day after it. February is supplied
         // first, so the periods have to be ordered by date before they are compared.
         EXPECT_EQ(l.period_warnings, (std::vector<PeriodWarning>{PeriodGap{"2024-01-31", "2024-02-03"}}));
       }},
      {"an overlap of one day",
       {dated("jan.xlsx", "2024-01-01", "2024-01-31"), dated("feb.xlsx", "2024-01-31", "2024-02-29")},
       AppendMode::ConsecutivePeriods,
       failed("'jan.xlsx' and 'feb.xlsx' both cover 2024-01-31 to 2024-01-31; appending them would count those "
              "transactions twice."),
       nullptr},
      {"overlapping continuation sheets are not checked",
       {dated("jan.xlsx", "2024-01-01", "2024-01-31"), dated("feb.xlsx", "2024-01-31", "2024-02-29")},
       AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) { EXPECT_TRUE(l.period_warnings.empty()); }},
      {"a source without dates is named in both modes, before gaps",
       {source("codes.xlsx", {at_row(2).amount("1")}), dated("jan.xlsx", "2024-01-01", "2024-01-30"),
        dated("feb.xlsx", "2024-02-01", "2024-02-29")},
       AppendMode::ConsecutivePeriods, std::nullopt,
       [](const AssembledLedger& l) {
         EXPECT_EQ(l.period_warnings, (std::vector<PeriodWarning>{SourceHasNoDates{"codes.xlsx", "GL"},
                                                                  PeriodGap{"2024-01-30", "2024-02-01"}}));
         EXPECT_FALSE(l.sources[0].period_from);
       }},
      {"credit-positive balances",
       {source("a.xlsx", credit_balances(2))}, AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) {
         ASSERT_EQ(l.reconciliation.size(), 1u);
         EXPECT_EQ(outcome_name(l.reconciliation[0].outcome), "reconciled 1 credit_positive");
         EXPECT_EQ(l.summary.accounts_reconciled, 1u);
         EXPECT_TRUE(l.summary.reconciliation_complete);
       }},
      {"a single stated balance agrees with nothing",
       {source("a.xlsx", {at_row(2).amount("0", "100").stating("100")})},
       AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) {
         // One balance has no predecessor to test against, so the outcome is a reconciliation with
         // zero agreed rows. The summary counts such an account as having no running balance, and
         // reconciliation is not complete.
         EXPECT_EQ(outcome_name(l.reconciliation[0].outcome), "reconciled 0 debit_positive");
         EXPECT_EQ(l.summary.accounts_without_running_balance, 1u);
         EXPECT_FALSE(l.summary.reconciliation_complete);
       }},
      {"diverged then reconciled stays diverged",
       {source("a.xlsx", diverging(2)), source("b.xlsx", credit_balances(2))}, AppendMode::ContinuationSheets,
       std::nullopt,
       [](const AssembledLedger& l) {
         // Both files post to account "1000", so they share one entry, and the later agreement in
         // b.xlsx does not clear the divergence at row 3 of a.xlsx.
         ASSERT_EQ(l.reconciliation.size(), 1u);
         EXPECT_EQ(outcome_name(l.reconciliation[0].outcome), "diverged at 3");
         EXPECT_EQ(l.summary.accounts_diverged, 1u);
       }},
      {"reconciled then diverged becomes diverged",
       {source("a.xlsx", credit_balances(2)), source("b.xlsx", diverging(7))}, AppendMode::ContinuationSheets,
       std::nullopt,
       [](const AssembledLedger& l) {
         EXPECT_EQ(outcome_name(l.reconciliation[0].outcome), "diverged at 8");
         EXPECT_FALSE(l.summary.reconciliation_complete);
       }},
      {"discard reasons", {remnant}, AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) {
         // The header remnant and the row without issues make up the two under "other".
         EXPECT_EQ(l.summary.discarded, (std::map<std::string, std::uint64_t>{
                                            {"blank_row", 1}, {"other", 2}, {"user_excluded", 1}}));
         EXPECT_EQ(l.summary.discarded_total, 4u);
         EXPECT_TRUE(l.records.empty());
         EXPECT_TRUE(l.reconciliation.empty());
         EXPECT_FALSE(l.summary.reconciliation_complete);
         EXPECT_EQ(l.sources[0].rows, 4u);
       }},
      {"a blocked row is counted and proved but not recorded",
       {source("a.xlsx", {at_row(2).amount("100").stating("100"),
                          at_row(3).amount("50").as(RC::Blocked).stating("150"),
                          at_row(4).amount("10").stating("160")})},
       AppendMode::ContinuationSheets, std::nullopt,
       [](const AssembledLedger& l) {
         EXPECT_EQ(l.summary.blocked, 1u);
         EXPECT_EQ(l.summary.transactions, 2u);
         EXPECT_EQ(l.records.size(), 2u);
         // The blocked row's 50 has to take part: 100 + 50 = 150 and 150 + 10 = 160 give two
         // agreements. Without it, 110 would be compared with 160. The debit total still leaves it
         // out: 100 + 10 = 110.
         EXPECT_EQ(outcome_name(l.reconciliation[0].outcome), "reconciled 2 debit_positive");
         EXPECT_EQ(l.summary.debit_total, "110");
       }},
      {"typed amount evidence on an excluded row", {typed}, AppendMode::ContinuationSheets,
       field_error("AMOUNT_BASIS_REQUIRED",
                   "This accepted ledger has typed source amount evidence. Retain its original versioned Tidy packet; "
                   "legacy assembled-ledger confirmation cannot remove that currency/unit basis."),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ledger = assemble_ledger(c.sources, c.mode);
    // A failed ASSERT here ends the whole test and skips the remaining cases, whereas one inside a
    // check lambda leaves just that lambda.
    if (c.refusal) {
      ASSERT_FALSE(ledger);
      EXPECT_EQ(ledger.error(), *c.refusal);
    } else {
      ASSERT_TRUE(ledger) << ledger.error().message;
      c.check(*ledger);
    }
  }
}

TEST(AssembleLedger, DecimalTextsAreReadStrictly) {
  auto ledger = assemble_ledger(
      std::vector<ImportResult>{source("a.xlsx",
                                       {at_row(2).amount("10.50", "0"),
                                        at_row(3).amount("0.25", "1_000"),
                                        at_row(4).amount(" 5", "10.75"),
                                        at_row(5).amount("0", "0.00").without_code()})},
      AppendMode::ContinuationSheets);
  ASSERT_TRUE(ledger);
  const auto& s = ledger->summary;
  // " 5" and "1_000" do not read and add nothing; the scale is the arithmetic's.
  EXPECT_EQ(s.debit_total, "10.75");
  // Adds "10.75" and "0.00" to the first row's "0"; the debits reach the same figure as 10.50 +
  // 0.25.
  EXPECT_EQ(s.credit_total, "10.75");
  EXPECT_TRUE(s.balanced);
  // Row 5's absolute is zero and row 4's " 5" does not read.
  EXPECT_EQ(s.zero_amount_transactions, 2u);
  // The row without code or name adds no account to the summary, though it does get a
  // reconciliation entry of its own.
  EXPECT_EQ(s.accounts, 1u);
  EXPECT_EQ(s.transactions, 4u);
  EXPECT_EQ(s.interchange_version, "ledvik-gl-interchange-v1");
  // A row without code or name has the empty key in the reconciliation only.
  ASSERT_EQ(ledger->reconciliation.size(), 2u);
  EXPECT_EQ(ledger->reconciliation[1].account_key, "");

  // A stated balance that is not plain decimal is read with the source's conventions.
  auto balances = assemble_ledger(
      std::vector<ImportResult>{source("a.xlsx", {at_row(2).amount("1000").stating("R 1,000.00"),
                                                  at_row(3).amount("5").stating(" 1005 ")})},
      AppendMode::ContinuationSheets);
  ASSERT_TRUE(balances);
  // 1000 + 5 = 1005 agrees although the first balance carries a currency token and grouping and
  // the second has spaces around it.
  EXPECT_EQ(outcome_name(balances->reconciliation[0].outcome), "reconciled 1 debit_positive");
}

// Fills competing fields on one row and leaves gaps on the other, to pin which value a record
// takes and what it holds when there is none.
TEST(AssembleLedger, RecordsFromReadyAndReviewRows) {
  ImportResult import = source("a.xlsx", {});
  ImportedRow first = make_row(at_row(2).amount("12.50", "0"));
  first.normalized.account_name = "Bank";
  // With no Transaction date, the record takes the Posting date over the Document date, while the
  // source's period spans both.
  first.normalized.dates = {{DateRole::Document, "2024-01-03"}, {DateRole::Posting, "2024-01-02"}};
  first.normalized.journal_number = std::string("J1");
  first.normalized.batch_number = std::string("B1");
  first.normalized.description = "Fuel";
  first.normalized.source_type = std::string("CB");
  first.normalized.account_code_synthesised = true;
  core::interchange::SourceIdentity source_identity;
  // Differs from the row's own number 2, so the record shows that a supplied source identity takes
  // precedence. The second row has none and falls back to its own number, 3.
  source_identity.original_row_number = 77;
  first.normalized.source_row_identity = source_identity;
  ImportedRow second = make_row(at_row(3).as(RC::Review).without_code());
  second.normalized.account_name = "Petty cash";
  // With no journal number on this row, the batch number becomes the reference; the first row has
  // both and uses "J1".
  second.normalized.batch_number = std::string("B2");
  import.rows = SharedRows({first, second});
  auto ledger = assemble_ledger(std::vector<ImportResult>{import}, AppendMode::ContinuationSheets);
  ASSERT_TRUE(ledger);
  ASSERT_EQ(ledger->records.size(), 2u);
  const auto& a = ledger->records[0];
  EXPECT_EQ(a.account_code, "1000");
  EXPECT_EQ(a.account_name, "Bank");
  EXPECT_TRUE(a.account_code_synthesised);
  EXPECT_EQ(a.date, "2024-01-02");
  EXPECT_FALSE(a.date_role);
  EXPECT_EQ(a.reference, "J1");
  EXPECT_EQ(a.description, "Fuel");
  EXPECT_EQ(a.source_type, "CB");
  EXPECT_EQ(a.signed_amount, "signed 12.50");
  EXPECT_EQ(a.debit_as_shown, "12.50");
  EXPECT_EQ(a.credit_as_shown, "0");
  EXPECT_EQ(a.source_row_identity.original_row_number, 77u);
  EXPECT_FALSE(a.amount_evidence);
  const auto& b = ledger->records[1];
  EXPECT_EQ(b.account_code, "");
  EXPECT_EQ(b.reference, "B2");
  EXPECT_FALSE(b.date);
  EXPECT_EQ(b.signed_amount, "0");
  EXPECT_EQ(b.source_row_identity.original_row_number, 3u);
  EXPECT_EQ(ledger->summary.accounts, 2u);
  EXPECT_EQ(ledger->summary.synthesised_account_codes, 1u);
  EXPECT_EQ(ledger->sources[0].period_from, "2024-01-02");
  EXPECT_EQ(ledger->sources[0].period_to, "2024-01-03");
  EXPECT_EQ(ledger->reconciliation[0].account_key, "1000");
  // The account name serves as the key when there is no code, while the record's account_code
  // stays empty.
  EXPECT_EQ(ledger->reconciliation[1].account_key, "Petty cash");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::ledger_reading
