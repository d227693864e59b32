/*
 * Checks how an imported sheet is understood, from single cells up to a whole layout. The first
 * tests read one amount, date or heading at a time and pin the reason for each refusal. The middle
 * ones feed small built sheets to propose_import_layout and compare its mapping, its observations
 * and its open questions word for word. The last ones check what a column as a whole proves about
 * day and month order or the decimal sign. Row numbers count from 1 and column indexes from 0
 * throughout, which matters when a case is added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "import/testing/sheet_builders.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/sample_planning/import/advice/cell_values.hpp"
#include "ledvik/sample_planning/import/advice/convention_proof.hpp"
#include "ledvik/sample_planning/import/advice/headings.hpp"
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// ---- Amounts -------------------------------------------------------------------------

struct AmountCase {
  std::string text;
  char32_t decimal;
  // Empty when no grouping sign is agreed: "1,5" is then refused for its comma as an unconfirmed
  // symbol, not as a badly grouped number.
  std::optional<char32_t> thousands;
  // Currency words that may stand beside the number. They match in either case, as "r 1,234.56"
  // shows, but only whole: with R alone, "ZAR 5" is refused.
  std::set<std::string> tokens;
  std::optional<std::string> value;  // exact text with its scale
  std::optional<AmountFailure> failure;
};

TEST(AmountText, ReadsExactlyOrSaysWhy) {
  using F = AmountFailure;
  // Groups must have three digits, so "1,23.00" and "1,2345.00" conflict with the convention
  // instead of being read as 123 and 12345. One sign is allowed, as a minus before or after or as
  // brackets; two, as in "-(5)", are invalid. A lone dash of any of the three widths is zero,
  // while blank text is not. The scale is kept, so "0.10" does not become 0.1. The large whole
  // number near the end is 2 to the power 96, and the fraction after it has 29 decimals.
  const std::vector<AmountCase> cases = {
      {"1,234.56", U'.', U',', {}, "1234.56", {}},
      {"(1,234.56)", U'.', U',', {}, "-1234.56", {}},
      {"1,234.56-", U'.', U',', {}, "-1234.56", {}},
      {"-(5)", U'.', U',', {}, {}, F::Invalid},
      {"(5)-", U'.', U',', {}, {}, F::Invalid},
      {"(5", U'.', U',', {}, {}, F::Invalid},
      {"5)", U'.', U',', {}, {}, F::Invalid},
      {"1,23.00", U'.', U',', {}, {}, F::ConventionConflict},
      {"1,2345.00", U'.', U',', {}, {}, F::ConventionConflict},
      {"1.234,56", U'.', U',', {}, {}, F::ConventionConflict},
      {"1.2.3", U'.', U',', {}, {}, F::ConventionConflict},
      {"12.", U'.', U',', {}, {}, F::Invalid},
      {".5", U'.', U',', {}, {}, F::Invalid},
      {"1 234.56", U'.', U',', {}, {}, F::UnconfirmedSymbol},
      {"-", U'.', U',', {}, "0", {}},
      {"\xE2\x80\x93", U'.', U',', {}, "0", {}},
      {"\xE2\x80\x94", U'.', U',', {}, "0", {}},
      {"0.10", U'.', U',', {}, "0.10", {}},
      {"", U'.', U',', {}, {}, F::Invalid},
      {"   ", U'.', U',', {}, {}, F::Invalid},
      {"R1,234.56", U'.', U',', {"R"}, "1234.56", {}},
      {"r 1,234.56", U'.', U',', {"R"}, "1234.56", {}},
      {"1,234.56 R", U'.', U',', {"R"}, "1234.56", {}},
      {"R-5", U'.', U',', {"R"}, "-5", {}},
      {"R -5", U'.', U',', {"R"}, "-5", {}},
      {"-R5", U'.', U',', {"R"}, "-5", {}},
      {"(R -5)", U'.', U',', {"R"}, {}, F::Invalid},
      {"R", U'.', U',', {"R"}, {}, F::UnconfirmedSymbol},
      {"ZAR 5", U'.', U',', {"R"}, {}, F::UnconfirmedSymbol},
      {"ZAR 5", U'.', U',', {"R", "ZAR"}, "5", {}},
      {"$5", U'.', U',', {}, {}, F::UnconfirmedSymbol},
      {"1.234,56", U',', U'.', {}, "1234.56", {}},
      {"1 234,56", U',', U' ', {}, "1234.56", {}},
      {"1\xC2\xA0" "234,56", U',', U' ', {}, "1234.56", {}},
      {"1,5", U'.', std::nullopt, {}, {}, F::UnconfirmedSymbol},
      // Past the decimal range, or more than 28 decimals: never rounded.
      {"79228162514264337593543950336", U'.', std::nullopt, {}, {}, F::Invalid},
      {"0.12345678901234567890123456789", U'.', std::nullopt, {}, {}, F::Invalid},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_amount_text(c.text, c.decimal, c.thousands, c.tokens);
    // Each case needs a value or a failure: without a value the failure is dereferenced below.
    if (c.value) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->to_text(), *c.value);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.failure);
    }
  }
}

TEST(AmountCell, NumbersAreReadFromTheirExactTextWhateverTheConvention) {
  // A comma decimal on purpose: the point in the numeric cell "1234.5" would be a thousands sign
  // if the convention were applied to it, giving a wrong amount or a refusal.
  const DecimalConvention comma{U',', U'.'};
  const MappedField field{MappedFieldKind::DebitAmount, {}};
  struct Case {
    SheetCell cell;
    std::optional<std::string> value;
    std::optional<ImportIssueCode> code;
  };
  // An exponent is written out in full, so 1.5E-7 becomes 0.00000015, but 1e-29 would need 29
  // decimals and is refused. Text does follow the convention, which is why "1.234,50" is read and
  // "1,234.50" is not. Booleans, dates and error cells are refused rather than turned into
  // numbers.
  const std::vector<Case> cases = {
      {t::number("1234.5"), "1234.5", {}},
      {t::number("1.5E-7"), "0.00000015", {}},
      {t::number("1e-29"), {}, ImportIssueCode::InvalidAmount},
      {t::text("1.234,50"), "1234.50", {}},
      {t::text("1,234.50"), {}, ImportIssueCode::AmbiguousAmountFormat},
      {t::text("US$ 5"), {}, ImportIssueCode::UnconfirmedCurrencyToken},
      {t::error_cell("non-finite numeric value"), {}, ImportIssueCode::InvalidAmount},
      {t::boolean_cell(true), {}, ImportIssueCode::InvalidAmount},
      {t::native_date(2024, 3, 1), {}, ImportIssueCode::InvalidAmount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.text);
    auto got = parse_amount_cell(&c.cell, comma, {}, field);
    if (c.value) {
      ASSERT_TRUE(std::holds_alternative<Decimal>(got));
      EXPECT_EQ(std::get<Decimal>(got).to_text(), *c.value);
    } else {
      ASSERT_TRUE(std::holds_alternative<ImportIssue>(got));
      const ImportIssue& i = std::get<ImportIssue>(got);
      EXPECT_EQ(i.code, *c.code);
      // Every refusal blocks and names the mapped field it was read for, so the issue can be
      // traced to its column.
      EXPECT_EQ(i.severity, ImportIssueSeverity::Blocked);
      EXPECT_EQ(i.field, field);
    }
  }
  // A missing cell and a blank one are both absent, which is neither zero nor an issue.
  // parse_amount_text differs: it calls blank text invalid, so the blank check has to come before
  // it.
  EXPECT_TRUE(std::holds_alternative<AbsentAmount>(parse_amount_cell(nullptr, comma, {}, field)));
  const SheetCell blank = t::text("  ");
  EXPECT_TRUE(std::holds_alternative<AbsentAmount>(parse_amount_cell(&blank, comma, {}, field)));
  const SheetCell bad = t::text("(1");
  // The message quotes the cell's text as it stands, here with its unclosed bracket.
  EXPECT_EQ(std::get<ImportIssue>(parse_amount_cell(&bad, comma, {}, field)).message,
            "Amount '(1' cannot be parsed exactly as a decimal.");
}

// ---- Dates ---------------------------------------------------------------------------

TEST(DateCell, ReadsOnlyWhatCannotMeanTwoThings) {
  using C = DateConvention;
  using F = DateFailure;
  struct Case {
    SheetCell cell;
    C convention;
    // Set when the cell can be read; otherwise failure must be set, since the loop dereferences
    // it.
    std::optional<std::string> iso;
    std::optional<F> failure;
  };
  // Under AutoSafe, 31/03/2024 is read because 31 cannot be a month, yet 03/31/2024 is still
  // ambiguous: month-first order has to be chosen, never inferred from one cell. Year-first text
  // is read under all four conventions, and 2024-31-03 is taken as year, day, month. Two-digit
  // years turn at 70, so 70 is 1970 and 69 is 2069; a three-digit year is refused. A day that does
  // not exist, such as 31 February, is refused and not rolled into March. A plain number has its
  // own failure, so 45000 is not silently taken for a day count.
  const std::vector<Case> cases = {
      {t::text("2024-03-31"), C::AutoSafe, "2024-03-31", {}},
      {t::text("2024-03-31"), C::DayMonthYear, "2024-03-31", {}},
      {t::text("2024-03-31"), C::MonthDayYear, "2024-03-31", {}},
      {t::text("2024-03-31"), C::IsoOnly, "2024-03-31", {}},
      {t::text("31/03/2024"), C::AutoSafe, "2024-03-31", {}},
      {t::text("31-03-2024"), C::AutoSafe, "2024-03-31", {}},
      {t::text("31.03.24"), C::AutoSafe, "2024-03-31", {}},
      {t::text("31/03/2024"), C::DayMonthYear, "2024-03-31", {}},
      {t::text("03/31/2024"), C::AutoSafe, {}, F::Ambiguous},
      {t::text("03/31/2024"), C::MonthDayYear, "2024-03-31", {}},
      {t::text("05/06/2024"), C::AutoSafe, {}, F::Ambiguous},
      {t::text("31 Mrt 2024"), C::AutoSafe, "2024-03-31", {}},
      {t::text("31 maart 2024"), C::DayMonthYear, "2024-03-31", {}},
      {t::text("31 March 2024"), C::MonthDayYear, "2024-03-31", {}},
      {t::text("31 March 2024"), C::IsoOnly, {}, F::Unparseable},
      {t::text("2024-31-03"), C::IsoOnly, "2024-03-31", {}},
      {t::text("2024-05-06"), C::IsoOnly, "2024-05-06", {}},
      {t::text("31/03/2024"), C::IsoOnly, {}, F::Unparseable},
      {t::text("31/02/2024"), C::DayMonthYear, {}, F::Unparseable},
      {t::text("1/2/70"), C::DayMonthYear, "1970-02-01", {}},
      {t::text("1/2/69"), C::DayMonthYear, "2069-02-01", {}},
      {t::text("1/2/202"), C::DayMonthYear, {}, F::Unparseable},
      {t::text("yesterday"), C::AutoSafe, {}, F::Unparseable},
      {t::number("45000"), C::AutoSafe, {}, F::NumericNotDate},
      {t::native_date(2024, 2, 29), C::IsoOnly, "2024-02-29", {}},
      {SheetCell{"45000", std::nullopt, nullptr, SheetCellKind::dateTime}, C::AutoSafe, {}, F::Unparseable},
      {t::boolean_cell(false), C::AutoSafe, {}, F::Unparseable},
      {t::error_cell("non-finite numeric value"), C::AutoSafe, {}, F::Unparseable},
  };
  for (const Case& c : cases) {
    // The convention is part of the trace because the same text recurs under several of them.
    SCOPED_TRACE(c.cell.text + " / " + std::to_string(static_cast<int>(c.convention)));
    auto got = parse_date_cell(c.cell, c.convention);
    if (c.iso) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->to_iso(), *c.iso);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.failure);
    }
  }
}

// ---- Headings ------------------------------------------------------------------------

TEST(Headings, EverySynonymAndNoPrefix) {
  // The spellings are in folded form, lower case without spaces or punctuation, as the lookup
  // compares them.
  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> table = {
      {"date", {"date", "datum", "postingdate", "documentdate", "transactiondate", "transaksiedatum"}},
      {"debit", {"dr", "debit", "debiet", "debitamount"}},
      {"credit", {"cr", "credit", "krediet", "creditamount"}},
      {"amount", {"value", "amount", "bedrag", "signedamount"}},
      {"debit_credit_indicator", {"dc", "indicator", "debitcredit"}},
      {"running_balance", {"saldo", "balance", "cumulative", "lopendesaldo", "runningbalance", "cumulativebalance"}},
      {"journal_number", {"journal", "joernaal", "journalno", "journalnumber"}},
      {"document_number", {"invoice", "document", "dokument", "documentno", "invoicenumber", "documentnumber"}},
      {"batch_number", {"lot", "batch", "batchno", "batchnumber"}},
      {"description", {"details", "narrative", "beskrywing", "omskrywing", "description"}},
      {"account_code", {"account", "rekening", "glaccount", "accountcode"}},
      {"account_name", {"accountname", "accountdesc", "rekeningnaam", "accountdescription"}},
      {"reference", {"reference", "verwysing", "referencenumber"}},
      {"source_type", {"type", "tipe", "entrytype", "sourcetype", "transactiontype"}},
      {"counterparty", {"contra", "contraacc", "counterparty", "contraaccount"}},
      {"cost_centre", {"cc", "costcentre", "costcenter", "kostesentrum"}},
  };
  std::size_t keys = 0;
  for (const auto& [field, spellings] : table) {
    for (std::string_view key : spellings) {
      ++keys;
      EXPECT_EQ(canonical_heading_field(key), field) << key;
      std::string upper(key);
      // The cast to unsigned char is needed because toupper is undefined for negative values,
      // which a plain char may hold.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(canonical_heading_field("  " + upper + " "), field) << upper;
    }
  }
  // Ties the table to the code's own count, so a synonym added there without a row here fails the
  // test.
  EXPECT_EQ(keys, heading_synonym_count());
  // Case, spaces, hyphens, underscores, slashes and dots do not matter. One closed bracket at the
  // end is dropped, even an empty one, so "Debit (ZAR)" is debit; two brackets, an unclosed one or
  // a heading that is all bracket name nothing. The rest must match whole: "Date1" and "Reference
  // No" are not known merely because they begin with a known word.
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> headings = {
      {"Account Code", "account_code"}, {"ACCOUNT_CODE", "account_code"}, {"Account-code", "account_code"},
      {"D/C", "debit_credit_indicator"}, {"Debit (ZAR)", "debit"}, {"Lopende saldo", "running_balance"},
      {"Amount (incl. VAT) (R)", std::nullopt}, {"Debit (R", std::nullopt}, {"", std::nullopt},
      {"   ", std::nullopt}, {"(Debit)", std::nullopt}, {"Debit ()", "debit"}, {"Dr.", "debit"},
      {"CR", "credit"}, {"Cc", "cost_centre"}, {"Lot", "batch_number"}, {"Tipe", "source_type"},
      {"D\xC3\xA9" "bit", std::nullopt}, {"Transaction Type", "source_type"}, {"Transaction Date", "date"},
      {"Contra Acc", "counterparty"}, {"Contra Account", "counterparty"}, {"Counter party", "counterparty"},
      {"Reference No", std::nullopt}, {"Reference Number", "reference"}, {"Account Number", std::nullopt},
      {"Date1", std::nullopt},
  };
  for (const auto& [heading, field] : headings) EXPECT_EQ(canonical_heading_field(heading), field) << heading;
}

TEST(Headings, AccountCodeMatchesOnlyAnEntryWithACode) {
  // The flag is the same one that fold_match_text gets in the next two lines, and the pair must
  // agree. With false the hyphen falls away and 1000-01 meets 100001; with true the two codes stay
  // different.
  EXPECT_TRUE(account_code_matches(true, "4000", std::string(" 4000 ")));
  EXPECT_TRUE(account_code_matches(false, text::fold_match_text("1000-01", false), std::string("100001")));
  EXPECT_FALSE(account_code_matches(true, text::fold_match_text("1000-01", true), std::string("100001")));
  // An entry without a code matches nothing, not even an empty search text.
  EXPECT_FALSE(account_code_matches(true, "", std::nullopt));
}

// ---- Layout proposal -------------------------------------------------------------------

std::string proposal_json(const LayoutProposal& p) { return records::to_compact_text(p).value(); }

TEST(LayoutProposal, NoHeadingRowGivesTheLowConfidenceProposal) {
  // Row 1 names one recognised field, which is too few for a heading row; two are enough, as
  // "Date" and "Amount" show in AmountLayouts. The whole text is compared, so the order of the
  // keys and the explicit nulls are fixed too.
  const auto p = propose_import_layout(t::sheet({t::row(1, {"Amount", "x"}), t::row(2, {"5", "6"})}));
  EXPECT_EQ(proposal_json(p),
            R"({"sheetName":"GL","headerRow":null,"accountAssignment":{"mode":"columns"},)"
            R"("rowJoin":{"mode":"one_row_per_transaction"},"amount":null,"columns":{},"confidence":"low",)"
            R"("observations":["No row in the scanned window looks like a column header."],)"
            R"("unresolved":["Choose the header row: none of the scanned rows carry recognisable column names."]})");
}

TEST(LayoutProposal, FlatLedgerWithRepeatedAccountColumns) {
  // Seven columns name six different fields, since "Account" stands twice; the observation below
  // counts fields, not columns.
  std::vector<SheetRow> rows = {t::row(1, {"Date", "Account", "Account", "Debit", "Credit", "Amount", "D/C"})};
  for (std::uint32_t r = 2; r < 6; ++r) rows.push_back(t::row(r, {"2024-03-01", "4000", "4000-1", "5", "", "5", "D"}));
  const auto p = propose_import_layout(t::sheet(rows));
  EXPECT_EQ(p.header_row, 1U);
  ASSERT_TRUE(p.amount.has_value());
  // All three amount layouts are possible here, and the debit and credit pair wins over the single
  // amount with or without its indicator.
  EXPECT_TRUE(std::holds_alternative<DebitCreditAmounts>(*p.amount));
  // The first of the repeated columns is mapped, and the question below still asks the user which
  // one is meant.
  EXPECT_EQ(p.columns.at("account_code"), 1U);
  EXPECT_EQ(p.confidence, ProposalConfidence::Medium);
  EXPECT_EQ(p.observations, (std::vector<std::string>{
                                "Row 1 reads as the column header, naming 6 recognised fields.",
                                "Separate debit and credit columns.",
                                "The account is named on every row, so this is a flat ledger."}));
  EXPECT_EQ(p.unresolved, (std::vector<std::string>{
                              "This sheet carries 2 'account_code' columns. Choose which level is the account "
                              "\xE2\x80\x94 it varies by client, so nothing is preselected."}));
}

TEST(LayoutProposal, HeadingRowIsTheRichestEarliestRow) {
  // Rows 2 and 3 tie at four fields and the earlier one wins. In the second sheet row 2 has five
  // against four, so being earlier does not save row 1.
  const auto four = t::sheet({t::row(1, {"x"}), t::row(2, {"Date", "Debit", "Credit", "Details"}),
                              t::row(3, {"Date", "Debit", "Credit", "Details"})});
  EXPECT_EQ(propose_import_layout(four).header_row, 2U);
  const auto five = t::sheet({t::row(1, {"Date", "Debit", "Credit", "Details"}),
                              t::row(2, {"Date", "Debit", "Credit", "Details", "Journal"})});
  EXPECT_EQ(propose_import_layout(five).header_row, 2U);
}

// On a sheet long enough to be counted in blocks, the richest earliest row
// still wins wherever the blocks' edges fall.
TEST(LayoutProposal, HeadingRowOfALongSheet) {
  struct Case {
    const char* name;
    std::uint32_t richest;                 // rows carrying five headings
    // These tie with the richest row, and all must come after it for the expected row to be right.
    std::vector<std::uint32_t> also_rich;  // later rows with five headings
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {"deep in the sheet", 50001, {}, 50001},
      {"the first of equals, in different blocks", 20000, {40000, 69000}, 20000},
      {"the very last row", 70000, {}, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SheetRow> rows;
    rows.reserve(70000);
    for (std::uint32_t r = 1; r <= 70000; ++r) {
      const bool rich = r == c.richest || std::find(c.also_rich.begin(), c.also_rich.end(), r) != c.also_rich.end();
      // Tested before the thousands below, because 20000, 40000, 69000 and 70000 are multiples of
      // 1000 and would otherwise get the poorer row.
      if (rich) {
        rows.push_back(t::row(r, {"Date", "Debit", "Credit", "Details", "Journal"}));
      } else if (r % 1000 == 0) {
        // Decoys spread over the whole sheet: three recognised names each, enough to compete for
        // the heading row but fewer than five.
        rows.push_back(t::row(r, {"Date", "Debit", "Credit", "x"}));
      } else {
        rows.push_back(t::row(r, {"2024-01-01", "1.00", "", "Sale " + std::to_string(r)}));
      }
    }
    EXPECT_EQ(propose_import_layout(t::sheet(std::move(rows))).header_row, c.expected);
  }
}

TEST(LayoutProposal, AmountLayouts) {
  const auto amount_of = [](std::initializer_list<std::string> headings) {
    // The sheet is the heading row alone, so the amount layout must follow from the names without
    // any data rows.
    return propose_import_layout(t::sheet({t::row(1, headings)}));
  };
  const auto indicator = amount_of({"Date", "Amount", "D/C"});
  ASSERT_TRUE(indicator.amount.has_value());
  // The columns are indexes from 0: "Amount" is the second column and gets 1, "D/C" gets 2.
  EXPECT_NE(records::to_compact_text(indicator).value().find(
                R"("amount":{"mode":"amount_and_indicator","amountColumn":1,"indicatorColumn":2,)"
                R"("debitIndicators":["D","DEBIT","DR"],"creditIndicators":["C","CR","CREDIT"],"sign":"debit_positive"})"),
            std::string::npos);
  const auto single = amount_of({"Date", "Amount"});
  EXPECT_TRUE(std::holds_alternative<SignedAmounts>(*single.amount));
  // Index 1 because the sentence about the heading row comes first.
  EXPECT_EQ(single.observations[1], "One signed amount column; negatives are read as credits until told otherwise.");
  const auto none = amount_of({"Date", "Details"});
  // A heading row was found, yet without an amount the confidence falls to low and the amount
  // becomes the first open question.
  EXPECT_FALSE(none.amount.has_value());
  EXPECT_EQ(none.confidence, ProposalConfidence::Low);
  EXPECT_EQ(none.unresolved.front(),
            "Map the amount: no debit/credit pair, signed amount, or amount-plus-indicator was recognised in the header.");
}

// One posting with a fixed date, text and debit. The first cell and the sixth vary, so a heading
// row must put its account or details first and its balance last for these rows to line up.
SheetRow posting(std::uint32_t r, std::string first, std::string balance = "") {
  return t::row(r, {std::move(first), "2024-03-01", "Sale", "10.00", "", std::move(balance)});
}

TEST(LayoutProposal, CleanedLedgerRuleNeedsFourRowsAndFewCodes) {
  const auto with_codes = [](std::size_t rows, std::size_t distinct) {
    std::vector<SheetRow> r = {t::row(1, {"", "Date", "Details", "Debit", "Credit"})};
    for (std::size_t i = 0; i < rows; ++i) {
      // The remainder cycles the codes: with 5 distinct ones, rows 2 to 6 get 1000 to 1004 and row
      // 7 starts again at 1000. Row numbers begin at 2 because the heading takes row 1.
      r.push_back(posting(static_cast<std::uint32_t>(i + 2), std::to_string(1000 + i % distinct)));
    }
    return propose_import_layout(t::sheet(r));
  };
  const std::string cleaned5 =
      "The leading column repeats 5 account codes down every row: this ledger has already been cleaned, so the "
      "account is read from the column rather than from section headings.";
  // Five codes over 20 rows, a quarter, still count as a repeating column; six do not, and neither
  // does a single code over three rows.
  EXPECT_EQ(with_codes(20, 5).observations[2], cleaned5);
  // Just the opening 27 characters are compared, so a sentence with another number of codes would
  // be caught as well. Some third observation must exist for the index to hold.
  EXPECT_NE(with_codes(20, 6).observations[2].substr(0, 27), "The leading column repeats ");
  EXPECT_NE(with_codes(3, 1).observations[2].substr(0, 27), "The leading column repeats ");
}

TEST(LayoutProposal, SectionHeadingsContinuationsAndBalanceRestarts) {
  // The balance runs 100, 250 and then 40 under the next heading, so row 6 is where it restarts.
  // Three rows look like "code : name", but the one at row 8 has no postings beneath it and the
  // observation counts two. Two headings with one restart between them agree.
  std::vector<SheetRow> rows = {t::row(1, {"Details", "Date", "Type", "Debit", "Credit", "Balance"}),
                                t::row(2, {"4000 : Sales"}),
                                posting(3, "Sale", "100"),
                                posting(4, "Sale", "250"),
                                t::row(5, {"5000 : Bank"}),
                                posting(6, "Fee", "40"),
                                posting(7, "Fee", "80"),
                                t::row(8, {"6000 : Last"})};
  const auto p = propose_import_layout(t::sheet(rows));
  EXPECT_TRUE(std::holds_alternative<AccountSectionHeaders>(p.account_assignment));
  EXPECT_EQ(p.account_boundaries, (std::vector<std::uint32_t>{6}));
  EXPECT_EQ(p.observations, (std::vector<std::string>{
                                "Row 1 reads as the column header, naming 6 recognised fields.",
                                "Separate debit and credit columns.",
                                "2 section header rows declare the account as 'code : name'; the account applies "
                                "to the rows beneath each one.",
                                "The cumulative-balance column restarts 1 time, which is where one account's "
                                "entries stop.",
                                "The section headings and the cumulative balance agree on the account boundaries."}));
  EXPECT_TRUE(p.unresolved.empty());
  EXPECT_EQ(p.confidence, ProposalConfidence::Medium);

  // Three headings, one restart: they disagree.
  rows.insert(rows.end() - 1, {t::row(9, {"7000 : More"}), posting(10, "x", "90")});
  // The new rows went in before the last one, which has to move from 8 to 11 to keep the numbers
  // rising. The heading at row 9 now has a posting beneath it, making three headings, while its
  // balance of 90 follows 80 and is no restart. Three headings would need two restarts, so the
  // question is raised.
  rows.back().original_row_number = 11;
  const auto q = propose_import_layout(t::sheet(rows));
  ASSERT_EQ(q.unresolved.size(), 1U);
  EXPECT_EQ(q.unresolved[0],
            "The section headings and the cumulative balance disagree about where accounts stop: 3 headings but 1 "
            "balance restart. Confirm the account boundary before importing \xE2\x80\x94 rows carried into the wrong "
            "account produce a population that looks complete and is not.");
}

TEST(LayoutProposal, BalanceRestartNeedsTwoValuesAndANonZeroPrevious) {
  const auto restarts = [](std::vector<std::string> balances) {
    std::vector<SheetRow> rows = {t::row(1, {"Account", "Date", "Details", "Debit", "Credit", "Balance"})};
    // The first balance lands on row 2, so the third value of a list is row 4.
    std::uint32_t r = 2;
    for (auto& b : balances) rows.push_back(posting(r++, "4000", b));
    return propose_import_layout(t::sheet(rows)).account_boundaries;
  };
  // Half of 250 is 125, which is more than 40, and two values came before the drop. The next case
  // drops from 100 to 40, also below half, but after a single value, so it does not count.
  EXPECT_EQ(restarts({"100", "250", "40"}), (std::vector<std::uint32_t>{4}));
  EXPECT_TRUE(restarts({"100", "40"}).empty());
  EXPECT_TRUE(restarts({"0", "5", "1"}).empty() == false);  // 5 then 1: 2.5 > 1 after two values
  EXPECT_TRUE(restarts({"0", "5"}).empty());
  // Sizes are compared without their sign: -250 to 40 is a rise in signed terms and would be
  // missed.
  EXPECT_EQ(restarts({"(100)", "(250)", "40"}), (std::vector<std::uint32_t>{4}));
  // With no rows at all there is nothing to restart, and the sheet is described as holding one
  // account.
  const auto single = propose_import_layout(t::sheet({t::row(1, {"Account", "Debit", "Credit", "Balance"})}));
  EXPECT_EQ(single.observations.back(),
            "The cumulative-balance column never restarts, so this sheet holds a single account's entries.");
}

TEST(LayoutProposal, ContinuationRowsAreFound) {
  // Rows 3 and 5 fill nothing but the third cell, which is what marks them as the wrapped text of
  // the posting above.
  const auto p = propose_import_layout(t::sheet({
      t::row(1, {"Account", "Date", "Details", "Type", "Debit", "Credit"}),
      t::row(2, {"4000", "2024-03-01", "Sale", "Invoice", "10", ""}),
      t::row(3, {"", "", "more text", "", "", ""}),
      t::row(4, {"4000", "2024-03-02", "Sale", "Invoice", "10", ""}),
      t::row(5, {"", "", "more text", "", "", ""}),
  }));
  ASSERT_TRUE(std::holds_alternative<ContinuationRows>(p.row_join));
  EXPECT_EQ(std::get<ContinuationRows>(p.row_join).continuation_column, 2U);
  // The stored index is 2, but the sentence for the user counts columns from 1 and says 3.
  EXPECT_EQ(p.observations.back(), "Transactions wrap across two rows: 2 rows carry only column 3 and belong to the row above.");
}

TEST(LayoutProposal, NumericText) {
  // Looser than parse_amount_text, as no currency or convention is given: "R 1 234.50" passes as
  // it stands. It is stricter on a lone dash, which parses as zero but does not look numeric.
  for (std::string_view yes : {"R 1 234.50", "(500)", "12-"}) EXPECT_TRUE(looks_numeric(yes)) << yes;
  for (std::string_view no : {"-", "2024/03/01", "Sales", ""}) EXPECT_FALSE(looks_numeric(no)) << no;
}

// ---- Proofs ------------------------------------------------------------------------------

// Each finding also comes from the same cells read in place in column 1 of
// the rows below a heading on row 2: a day-first date above the heading and
// rows too short for the column lend nothing.
DateOrderFinding proved_both_ways(const std::vector<SheetCell>& cells) {
  // Were the date above the heading read, it would prove day-first order and turn a month-first
  // case into a conflict.
  std::vector<SheetRow> rows = {t::row(1, {"", "13/01/2024"}), t::row(2, {"Ref", "Date"})};
  for (const SheetCell& cell : cells) {
    SheetRow row;
    row.original_row_number = static_cast<std::uint32_t>(rows.size() + 1);
    row.cells = {t::text("x"), cell};
    rows.push_back(std::move(row));
    // This row has one cell, so its day-first date sits in column 0 and column 1 does not exist
    // there; a reader must check the row's length and not fall back to another cell.
    rows.push_back(t::row(static_cast<std::uint32_t>(rows.size() + 1), {"31/01/2024"}));
  }
  DateOrderFinding gathered = prove_date_order(cells);
  // The 2 is the heading's row number and the 1 the column index. Both forms must give equal
  // findings, notes and question included.
  EXPECT_EQ(prove_date_order(rows, 2, 1), gathered);
  return gathered;
}

TEST(DateOrder, Proofs) {
  const auto prove = [](std::vector<std::string> texts) {
    std::vector<SheetCell> cells;
    for (auto& s : texts) cells.push_back(t::text(s));
    return proved_both_ways(cells);
  };
  // A single date above 12 settles the column: 13 cannot be a month, and 01/02/2024, which fits
  // both orders, does not weaken that.
  auto dmy = prove({"13/01/2024", "01/02/2024"});
  EXPECT_EQ(dmy.convention, DateConvention::DayMonthYear);
  EXPECT_EQ(dmy.notes, (std::vector<std::string>{"Dates read day-first: '13/01/2024' can only be the day before the month."}));
  auto mdy = prove({"01/13/2024"});
  EXPECT_EQ(mdy.convention, DateConvention::MonthDayYear);
  EXPECT_EQ(mdy.notes[0], "Dates read month-first: '01/13/2024' can only be the month before the day.");
  // One proof each way cancels out: no convention and no note, just a question. It names the
  // day-first date first, although the month-first one comes first in the list.
  auto both = prove({"01/13/2024", "13/01/2024"});
  EXPECT_FALSE(both.convention.has_value());
  EXPECT_TRUE(both.notes.empty());
  EXPECT_EQ(both.question, "The dates disagree about their own order: '13/01/2024' can only be day-first, but "
                           "'01/13/2024' can only be month-first. Which order does this ledger use?");
  // The first date is the example, read both ways: 01/02 is day 1 of month 2 or day 2 of month 1.
  auto ambiguous = prove({"01/02/2024", "03/04/2024"});
  EXPECT_EQ(ambiguous.question, "Is '01/02/2024' the 1st of month 2 (day first) or the 2nd of month 1 (month first)? "
                                "Every date in this ledger is written this way, so the sheet cannot answer for itself.");
  std::vector<SheetCell> iso = {t::text("2024-03-31"), t::native_date(2024, 3, 1)};
  EXPECT_EQ(proved_both_ways(iso).notes,
            (std::vector<std::string>{"Dates are stated unambiguously; no day/month order applies."}));
  EXPECT_EQ(proved_both_ways({}), DateOrderFinding{});
  // 31/31 fits neither order, so it proves nothing and asks nothing, the same finding as for no
  // cells. The unambiguous dates above differ in that they leave a note.
  EXPECT_EQ(prove({"31/31/2024"}), DateOrderFinding{});
}

TEST(DateOrder, PairsAndOrdinals) {
  for (std::string_view yes : {"03/04/2024", "3-4-24", "13.01.2024"}) {
    EXPECT_TRUE(read_day_month_pair(t::text(std::string(yes))).has_value()) << yes;
  }
  // Refused are year-first text, a missing year, a three-digit year, a time after the date and a
  // number too large for 32 bits, which must fail rather than wrap round.
  for (std::string_view no : {"2024-03-04", "3/4", "3/4/202", "03/04/2024 10:00", "99999999999/1/24"}) {
    EXPECT_FALSE(read_day_month_pair(t::text(std::string(no))).has_value()) << no;
  }
  // A numeric cell is never a date pair, whatever its digits look like.
  EXPECT_FALSE(read_day_month_pair(t::number("3.4")).has_value());
  // The endings follow the last digit except for 11, 12 and 13, and the same holds past a hundred:
  // 101st but 111th.
  const std::vector<std::pair<std::uint64_t, std::string>> ordinals = {
      {0, "0th"}, {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"},
      {13, "13th"}, {21, "21st"}, {22, "22nd"}, {101, "101st"}, {111, "111th"}};
  for (const auto& [n, text] : ordinals) EXPECT_EQ(english_ordinal(n), text);
}

TEST(DecimalConvention, Proofs) {
  struct Case {
    std::vector<std::string> amounts;
    std::pair<char32_t, char32_t> separators;
    std::string note;
  };
  // In the first case two cells fit a comma decimal alone and one a point, so the comma wins and
  // the note counts all three. The second is one against one, and the tie goes to the point.
  // "12,5" speaks for the comma because a group of one digit is not allowed, and "12.5" for the
  // point likewise. "100" and "2500" fit both, so the default applies with its own note.
  const std::vector<Case> cases = {
      {{"1.234,56", "12,5", "1,234.56"}, {U',', U'.'}, "Amounts use a comma decimal, proven against 3 amount cells."},
      {{"1,234.56", "12,5"}, {U'.', U','}, "Amounts use a point decimal with comma thousands, proven against 2 amount cells."},
      {{"100", "2500"}, {U'.', U','}, "No amount cell distinguished the decimal convention; the point-decimal default applies."},
      {{"12.5"}, {U'.', U','}, "Amounts use a point decimal with comma thousands, proven against 1 amount cell."},
  };
  for (const Case& c : cases) {
    // The "9,5" row would be a further vote for the comma. Counted, it would tip the tied second
    // case and raise each number in the notes.
    std::vector<SheetRow> rows = {t::row(1, {"Debit"}), t::row(2, {"9,5"})};
    rows[1].original_row_number = 1;  // at the heading row: never examined
    std::uint32_t r = 2;
    for (const std::string& a : c.amounts) rows.push_back(t::row(r++, {a}));
    rows.push_back(SheetRow{{t::number("1,5")}, r});  // numbers never take part
    std::vector<std::string> notes = {"earlier"};
    EXPECT_EQ(prove_decimal_convention(rows, 1, {0}, {}, notes), c.separators);
    // The note is added after what the list already holds, so findings from earlier steps are
    // kept.
    EXPECT_EQ(notes, (std::vector<std::string>{"earlier", c.note}));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
