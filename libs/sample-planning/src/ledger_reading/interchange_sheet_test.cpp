/*
 * Checks the sheet laid out from interchange packets, the mapping and conventions that describe
 * it, and the notes shown with it. Packets come from the shared fixtures and are then altered
 * field by field, so that each case isolates one choice in the code under test. Cells are compared
 * through a helper that keeps an empty cell distinct from a text cell with no characters. The
 * mapping and conventions are compared as whole serialized records, so a change to any serialized
 * member shows up.
 */
#include "ledvik/sample_planning/ledger_reading/interchange_sheet.hpp"

#include <gtest/gtest.h>

#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fixtures = interchange_import::testing;
namespace interchange = core::interchange;
using workbook::SheetCell;
using workbook::SheetCellKind;

// "" for an empty cell, the text otherwise, with a marker for a text cell
// holding empty text.
std::string shown(const SheetCell& cell) {
  // The two markers keep apart cells that would both print as nothing: "<empty>" has no value,
  // while "<empty text>" is a text cell of length zero.
  if (cell.kind == SheetCellKind::empty) return "<empty>";
  EXPECT_EQ(cell.kind, SheetCellKind::text);
  return cell.text.empty() ? "<empty text>" : cell.text;
}

// Clears both shown sides, because either one being present would stop the sheet builder from
// reading the signed amount.
interchange::GeneralLedgerRecord signed_only(std::string signed_amount) {
  interchange::GeneralLedgerRecord r = fixtures::posting(2);
  r.signed_amount = std::move(signed_amount);
  r.debit_as_shown.reset();
  r.credit_as_shown.reset();
  return r;
}

TEST(InterchangeLedgerSheet, HeaderRowsAndCells) {
  // A packet without postings still succeeds and yields the header row alone, so the row count is
  // 1 and not 0.
  auto empty = interchange_ledger_sheet(fixtures::packet(interchange::version_plain, {}), "p.interchange.json",
                                        placeholder_fingerprint());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->sheet_name, "GL");
  EXPECT_EQ(empty->row_count, 1u);
  EXPECT_EQ(empty->column_count, 7u);
  ASSERT_EQ(empty->rows.size(), 1u);
  std::vector<std::string> headers;
  for (const SheetCell& c : empty->rows[0].cells) headers.push_back(shown(c));
  EXPECT_EQ(headers, (std::vector<std::string>{"Date", "Account code", "Account name", "Description", "Reference",
                                               "Debit", "Credit"}));
  EXPECT_EQ(empty->workbook_fingerprint, std::string(64, '0'));

  // The three postings differ in how much they carry: all fields filled, a date that is present
  // but empty, and no date at all with an empty account code. Description and reference stay unset
  // in the last two.
  auto with_date = fixtures::posting(2, 5);
  with_date.description = "Rent";
  with_date.reference = "INV-1";
  auto blank_date = fixtures::posting(3, 5);
  blank_date.date = "";
  auto no_date = fixtures::posting(4, 5);
  no_date.date.reset();
  no_date.account_code = "";
  auto sheet = interchange_ledger_sheet(fixtures::packet(interchange::version_plain, {with_date, blank_date, no_date}),
                                        "p.interchange.json", std::string(64, 'f'));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->row_count, 4u);
  EXPECT_EQ(sheet->file_name, "p.interchange.json");
  EXPECT_EQ(sheet->workbook_fingerprint, std::string(64, 'f'));
  ASSERT_EQ(sheet->rows.size(), 4u);
  std::vector<std::vector<std::string>> cells;
  for (const auto& row : sheet->rows) {
    std::vector<std::string> texts;
    for (const SheetCell& c : row.cells) texts.push_back(shown(c));
    cells.push_back(texts);
  }
  // Sheet row 4 is the third posting, since the header takes row 1. Index 3 in rows and number 4
  // in the sheet are the same row.
  EXPECT_EQ(sheet->rows[3].original_row_number, 4u);
  EXPECT_EQ(cells[1], (std::vector<std::string>{"2024-01-31", "1000", "Bank", "Rent", "INV-1", "5", "0"}));
  EXPECT_EQ(cells[2][0], "<empty text>");
  EXPECT_EQ(cells[3][0], "<empty>");
  // The account code is always a text cell, even when empty.
  EXPECT_EQ(cells[3][1], "<empty text>");
  EXPECT_EQ(cells[3][3], "<empty>");
}

// Covers the two sources of amounts for packets that have no signed population: the shown texts,
// and the signed amount when neither side is shown.
TEST(InterchangeLedgerSheet, DebitAndCreditTexts) {
  struct Case {
    std::string name;
    interchange::GeneralLedgerRecord record;
    std::string debit;
    std::string credit;
  };
  // The signed amount of -300 contradicts the shown debit on purpose. Getting "1,250.00" with an
  // empty credit proves that the shown text wins and that the missing side is not filled in.
  auto shown_debit = fixtures::posting(2, -300);
  shown_debit.debit_as_shown = "1,250.00";
  shown_debit.credit_as_shown.reset();
  // The mirror case: the signed amount is a positive 300, yet only the shown credit appears, with
  // its brackets untouched.
  auto shown_credit_only = fixtures::posting(2, 300);
  shown_credit_only.debit_as_shown.reset();
  shown_credit_only.credit_as_shown = "(40)";
  const Case cases[] = {
      {"negative zero with blanks", signed_only("  -0.00 "), "0", "<empty>"},
      {"shown amounts copied unchanged", shown_debit, "1,250.00", "<empty>"},
      {"shown credit alone", shown_credit_only, "<empty>", "(40)"},
      {"negative signed amount", signed_only("-150.50"), "<empty>", "150.5"},
      {"positive signed amount", signed_only("1000.00"), "1000", "<empty>"},
      {"unreadable amount kept untrimmed", signed_only(" 1 000 "), " 1 000 ", "<empty>"},
      {"grouped amount does not read", signed_only("1,000"), "1,000", "<empty>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is built bare, without the packet helper, because the sheet builder needs only the
    // records here; no signed population is set, so the record's own amounts are used.
    interchange::InterchangeFile file;
    file.records = {c.record};
    auto sheet = interchange_ledger_sheet(file, "p.json", placeholder_fingerprint());
    ASSERT_TRUE(sheet);
    // Checked with ASSERT because the lines below index row 1 directly.
    ASSERT_EQ(sheet->rows.size(), 2u);
    EXPECT_EQ(shown(sheet->rows[1].cells[5]), c.debit);
    EXPECT_EQ(shown(sheet->rows[1].cells[6]), c.credit);
  }
}

// An empty side stands for no amount on that side and becomes an empty cell in the sheet.
core::SignedOccurrence occurrence(std::uint32_t row, std::string debit, std::string credit) {
  core::SignedOccurrence o;
  o.source.source_row = row;
  o.projected.debit = std::move(debit);
  o.projected.credit = std::move(credit);
  o.projected.signed_value = "0";
  return o;
}

// The fixture postings also carry shown amounts, "5" and "0", so reading "5.00" shows that the
// projection was used and not the shown text.
TEST(InterchangeLedgerSheet, SignedPackets) {
  auto file = fixtures::packet(interchange::version_signed_amount, {fixtures::posting(7, 5), fixtures::posting(9, -5)});
  file.signed_source_population.emplace();
  // The occurrences are listed in the opposite order to the postings, so a match by position
  // instead of by source row would swap debit and credit and fail the checks below.
  file.signed_source_population->occurrences = {occurrence(9, "", "5.00"), occurrence(7, "5.00", "")};
  auto sheet = interchange_ledger_sheet(file, "p.json", placeholder_fingerprint());
  ASSERT_TRUE(sheet);
  // Each posting takes its own row's projection, whatever its shown amounts say.
  EXPECT_EQ(shown(sheet->rows[1].cells[5]), "5.00");
  EXPECT_EQ(shown(sheet->rows[1].cells[6]), "<empty>");
  EXPECT_EQ(shown(sheet->rows[2].cells[5]), "<empty>");
  EXPECT_EQ(shown(sheet->rows[2].cells[6]), "5.00");

  // A posting whose occurrence is missing refuses the packet rather than
  // falling back to other amounts.
  file.signed_source_population->occurrences.pop_back();
  // The occurrence removed was the one for source row 7, the first posting. Row 9 still has its
  // own, which shows that a single gap is enough to refuse the whole packet.
  auto refused = interchange_ledger_sheet(file, "p.json", placeholder_fingerprint());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_INTERCHANGE_INVALID");
  EXPECT_EQ(refused.error().message, "That interchange file could not be read.");
}

// Pins the full text for the transaction role, then shows that other roles differ from it only in
// the date field.
TEST(InterchangeLedgerSheet, MappingAndConventionsFollowTheDateRole) {
  const ColumnMapping transaction = interchange_column_mapping(SourceDateRole::Transaction);
  auto text = records::to_compact_text(transaction);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"accountAssignment":{"mode":"columns"},"rowJoin":{"mode":"one_row_per_transaction"},)"
            R"("amount":{"mode":"debit_credit","debitColumn":5,"creditColumn":6,"sign":"debit_positive"},)"
            R"("transactionDate":0,"postingDate":null,"documentDate":null,"journalNumber":null,"documentNumber":4,)"
            R"("batchNumber":null,"description":3,"accountCode":1,"accountName":2,"counterparty":null,)"
            R"("counterpartyCode":null,"preparer":null,"sourceType":null,"branch":null,"costCentre":null,)"
            R"("currency":null,"runningBalance":null,"customGroupKey":null,"customRiskColumns":{}})");
  ColumnMapping posting = interchange_column_mapping(SourceDateRole::Posting);
  EXPECT_EQ(posting.posting_date, 0u);
  EXPECT_FALSE(posting.transaction_date);
  // Moving column 0 back from the posting date to the transaction date must give an equal mapping,
  // which proves that the role changes nothing else.
  posting.posting_date.reset();
  posting.transaction_date = 0;
  EXPECT_EQ(posting, transaction);
  EXPECT_EQ(interchange_column_mapping(SourceDateRole::Document).document_date, 0u);

  const ImportConventions tc = interchange_import_conventions(SourceDateRole::Transaction);
  auto conventions = records::to_compact_text(tc);
  ASSERT_TRUE(conventions);
  EXPECT_EQ(*conventions,
            R"({"decimal":{"decimalSeparator":".","thousandsSeparator":","},"acceptedCurrencyTokens":["R","ZAR"],)"
            R"("dates":{"convention":"iso_only","requiredField":"transaction","expectedFrom":null,)"
            R"("expectedTo":null,"outsideRangeAction":"review"}})");
  ImportConventions pc = interchange_import_conventions(SourceDateRole::Posting);
  EXPECT_EQ(pc.dates.required_field, DateField::Posting);
  // The same approach as for the mapping: once the required field is put back, the conventions
  // must be equal.
  pc.dates.required_field = DateField::Transaction;
  EXPECT_EQ(pc, tc);
}

TEST(InterchangeReadNotes, FourLinesWordForWord) {
  auto file = fixtures::packet(interchange::version_dates, {fixtures::posting(2, 10), fixtures::posting(3, -10)});
  // Replaces the settled totals, which would read "10", with "10.00" to show that the note repeats
  // the summary's text without reformatting it.
  file.summary.debit_total = "10.00";
  file.summary.credit_total = "10.00";
  const std::string origin =
      "Imported from a Ledger Tidy interchange (ledvik-gl-interchange-v2-dates). The layout was confirmed in the "
      "tidy, so nothing is asked here.";
  const std::string totals = "2 postings. Debits 10.00, credits 10.00.";
  // The packet has no amount basis at this point, so the fourth line is the one for packets
  // without a basis.
  EXPECT_EQ(interchange_read_notes(file, SourceDateRole::Document),
            (std::vector<std::string>{
                origin, totals,
                "Selected source date role: Document. No fiscal-period filtering was inferred from document dates.",
                "No typed amount/currency/unit basis was supplied by this historical packet."}));

  struct BasisCase {
    std::optional<std::string> units;
    std::optional<std::string> reason;
    std::string line;
  };
  // Units absent, units given, and a selection reason given. The reason changes the opening of the
  // line, while the units change only their own phrase.
  const BasisCase cases[] = {
      {std::nullopt, std::nullopt,
       "Selected source-labelled ZAR amounts as shown. Units: not supplied (unknown). Raw selected/alternative "
       "amount cells and physical header evidence are retained. No conversion, scaling or functional-currency "
       "assertion."},
      {"thousands", std::nullopt,
       "Selected source-labelled ZAR amounts as shown. Units: thousands. Raw selected/alternative amount cells and "
       "physical header evidence are retained. No conversion, scaling or functional-currency assertion."},
      {std::nullopt, "Chose the Rand columns over the dollar ones.",
       "Chose the Rand columns over the dollar ones. Units: not supplied (unknown). The original Currency cells "
       "stay in the packet. No conversion, scaling or functional-currency assertion."},
  };
  for (const BasisCase& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh basis for each case keeps the units and reason of the previous one from leaking in.
    // The version stays the same throughout, so it is the presence of the basis, not the version,
    // that selects the wording.
    file.amount_basis = fixtures::fixture_basis();
    file.amount_basis->units = c.units;
    file.amount_basis->selection_reason = c.reason;
    const auto notes = interchange_read_notes(file, SourceDateRole::Transaction);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[2],
              "Selected source date role: Transaction. No fiscal-period filtering was inferred from document dates.");
    EXPECT_EQ(notes[3], c.line);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::ledger_reading
