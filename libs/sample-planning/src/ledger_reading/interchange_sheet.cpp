/*
 * Lays an interchange packet out as a seven-column ledger sheet and supplies the column mapping,
 * import conventions and disclosure notes that go with it. The sheet builder and the mapping share
 * one column order, zero-based: date, account code, account name, description, reference, debit,
 * credit; a change in one must be made in the other. The mapping and the conventions must be given
 * the same date role, because one places the date column and the other names the date field that
 * is required.
 */
#include "ledvik/sample_planning/ledger_reading/interchange_sheet.hpp"

#include <unordered_map>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {

using workbook::SheetCell;
using workbook::SheetCellKind;
using workbook::SheetRow;
using workbook::SourceSheet;

SheetCell text_cell(std::string text) {
  SheetCell cell;
  cell.kind = SheetCellKind::text;
  cell.text = std::move(text);
  return cell;
}

// A text cell for a present value, an empty cell for none.
SheetCell optional_cell(const std::optional<std::string>& value) {
  return value ? text_cell(*value) : SheetCell{};
}

// An empty cell for an empty text.
SheetCell amount_cell(std::string text) { return text.empty() ? SheetCell{} : text_cell(std::move(text)); }

// Names the same date member that interchange_column_mapping fills for the role; if the two
// disagreed, the required date would have no column.
DateField required_field_of(SourceDateRole role) {
  switch (role) {
    case SourceDateRole::Transaction:
      return DateField::Transaction;
    case SourceDateRole::Posting:
      return DateField::Posting;
    case SourceDateRole::Document:
      return DateField::Document;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler that
  // checks enum switches can report a newly added role.
  return DateField::Transaction;
}

}  // namespace

std::string placeholder_fingerprint() { return std::string(64, '0'); }

// A negative value goes to the credit side without its sign and any other value to the debit side,
// in normalized text: "-150.50" gives credit "150.5" and no debit. Negative zero does not count as
// negative, so "-0.00" gives debit "0".
PostingAmounts amounts_from_signed_text(std::string_view signed_amount) {
  auto value = Decimal::parse(text::trim_white_space(signed_amount));
  // An amount that does not parse goes to the debit side exactly as received, spaces included, so
  // the original text stays visible instead of turning into a blank.
  if (!value) return {std::string(signed_amount), {}};
  if (value->is_negative()) return {{}, value->abs().to_normalized_text()};
  return {value->to_normalized_text(), {}};
}

// Postings keep the packet's order and are numbered from 2, whatever their source rows were: a
// lone posting from source row 7 becomes sheet row 2.
Result<SourceSheet, ProjectError> interchange_ledger_sheet(const InterchangeFile& packet, std::string source_name,
                                                           std::string source_fingerprint) {
  // The first occurrence of each source row, when the packet is signed.
  std::unordered_map<std::uint32_t, const core::SignedOccurrence*> occurrences;
  if (packet.signed_source_population) {
    for (const core::SignedOccurrence& occurrence : packet.signed_source_population->occurrences) {
      // emplace leaves an existing key alone, which is what keeps the first occurrence. The
      // pointers refer into the packet, which outlives this map.
      occurrences.emplace(occurrence.source.source_row, &occurrence);
    }
  }
  SourceSheet sheet;
  sheet.file_name = std::move(source_name);
  sheet.workbook_fingerprint = std::move(source_fingerprint);
  sheet.sheet_name = std::string(interchange_sheet_name);
  sheet.column_count = 7;
  sheet.visibility = workbook::SheetVisibility::visible;
  sheet.rows.reserve(packet.records.size() + 1);
  SheetRow header;
  header.original_row_number = 1;
  for (std::string_view text : interchange_headers) header.cells.push_back(text_cell(std::string(text)));
  sheet.rows.push_back(std::move(header));
  // Starts at the header's own number, so the last value doubles as the row count; a packet
  // without records gives 1.
  std::uint32_t row_number = 1;
  for (const core::interchange::GeneralLedgerRecord& record : packet.records) {
    PostingAmounts amounts;
    // The signed population takes precedence over shown amounts, and the signed amount is used
    // only when both shown sides are absent. One shown side alone leaves the other blank; it is
    // not worked out from the signed amount.
    if (packet.signed_source_population) {
      const auto found = occurrences.find(record.source_row_identity.original_row_number);
      // An accepted signed packet projects every posting; one that does not
      // cannot be laid out honestly.
      if (found == occurrences.end()) {
        return fail(field_error(interchange_invalid_code, interchange_invalid_message));
      }
      amounts = {found->second->projected.debit, found->second->projected.credit};
    } else if (record.debit_as_shown || record.credit_as_shown) {
      amounts = {record.debit_as_shown.value_or(""), record.credit_as_shown.value_or("")};
    } else {
      amounts = amounts_from_signed_text(record.signed_amount);
    }
    SheetRow row;
    row.original_row_number = ++row_number;
    row.cells.reserve(7);
    row.cells.push_back(optional_cell(record.date));
    row.cells.push_back(text_cell(record.account_code));
    row.cells.push_back(text_cell(record.account_name));
    row.cells.push_back(optional_cell(record.description));
    row.cells.push_back(optional_cell(record.reference));
    row.cells.push_back(amount_cell(std::move(amounts.debit)));
    row.cells.push_back(amount_cell(std::move(amounts.credit)));
    sheet.rows.push_back(std::move(row));
  }
  sheet.row_count = row_number;
  return sheet;
}

ColumnMapping interchange_column_mapping(SourceDateRole role) {
  ColumnMapping mapping;
  mapping.row_join = OneRowPerTransaction{};
  mapping.account_assignment = AccountColumns{};
  mapping.amount = DebitCreditAmounts{5, 6, PositiveSide::DebitPositive};
  switch (role) {
    case SourceDateRole::Transaction:
      mapping.transaction_date = 0;
      break;
    case SourceDateRole::Posting:
      mapping.posting_date = 0;
      break;
    case SourceDateRole::Document:
      mapping.document_date = 0;
      break;
  }
  mapping.document_number = 4;
  mapping.description = 3;
  mapping.account_code = 1;
  mapping.account_name = 2;
  return mapping;
}

ImportConventions interchange_import_conventions(SourceDateRole role) {
  ImportConventions conventions;
  conventions.decimal = DecimalConvention{U'.', U','};
  conventions.dates.convention = DateConvention::IsoOnly;
  conventions.dates.required_field = required_field_of(role);
  conventions.dates.outside_range_action = OutsideRangeAction::Review;
  conventions.accepted_currency_tokens = {"R", "ZAR"};
  return conventions;
}

std::vector<std::string> interchange_read_notes(const InterchangeFile& packet, SourceDateRole role) {
  std::vector<std::string> notes;
  notes.push_back("Imported from a Ledger Tidy interchange (" + packet.version +
                  "). The layout was confirmed in the tidy, so nothing is asked here.");
  // The totals are the summary's own texts, not sums made here, so their decimals appear as the
  // packet states them.
  notes.push_back(std::to_string(packet.summary.transactions) + " postings. Debits " + packet.summary.debit_total +
                  ", credits " + packet.summary.credit_total + ".");
  notes.push_back("Selected source date role: " + std::string(interchange_import::source_date_role_name(role)) +
                  ". No fiscal-period filtering was inferred from document dates.");
  if (!packet.amount_basis) {
    notes.emplace_back("No typed amount/currency/unit basis was supplied by this historical packet.");
    return notes;
  }
  const core::interchange::AmountBasis& basis = *packet.amount_basis;
  const std::string units = basis.units.value_or("not supplied (unknown)");
  // A recorded selection reason replaces the standard wording, and the currency code is then not
  // added separately.
  if (basis.selection_reason) {
    notes.push_back(*basis.selection_reason + " Units: " + units +
                    ". The original Currency cells stay in the packet. No conversion, scaling or "
                    "functional-currency assertion.");
  } else {
    notes.push_back("Selected source-labelled " + basis.currency + " amounts as shown. Units: " + units +
                    ". Raw selected/alternative amount cells and physical header evidence are retained. No "
                    "conversion, scaling or functional-currency assertion.");
  }
  return notes;
}

}  // namespace ledvik::sample_planning::ledger_reading
