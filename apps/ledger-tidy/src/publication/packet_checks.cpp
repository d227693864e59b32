#include "publication/packet_checks.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;
namespace {

namespace interchange = core::interchange;
namespace wb = import::workbook;
using interchange::GeneralLedgerRecord;

constexpr std::uint32_t u32_max = 0xFFFFFFFFu;
constexpr std::uint32_t max_sheet_row = 1048576;

CommandError invalid(std::string message) { return signed_source_invalid(std::move(message)); }

Result<Decimal> exact_total(std::span<const GeneralLedgerRecord> records, bool debit) {
  Decimal total;
  for (const GeneralLedgerRecord& r : records) {
    const std::optional<std::string>& side = debit ? r.debit_as_shown : r.credit_as_shown;
    auto value = Decimal::parse(side ? std::string_view(*side) : std::string_view("0"));
    if (!value) return fail(debit ? "Invalid typed debit" : "Invalid typed credit");
    auto sum = total.checked_add(*value);
    if (!sum) return fail(debit ? "Typed debit total exceeds decimal bounds" : "Typed credit total exceeds decimal bounds");
    total = *sum;
  }
  return total;
}

std::string cell_text(const wb::Sheet& sheet, std::uint32_t row, std::uint32_t column) {
  auto cell = sheet.find(row, column);
  return cell ? cell->display_text() : std::string();
}

bool used_shape(const wb::Sheet& sheet, std::uint64_t rows, std::uint32_t columns) {
  const auto range = sheet.used_range();
  if (!range) return rows == 0;
  return range->first_row == 0 && range->first_column == 0 &&
         static_cast<std::uint64_t>(range->last_row) + 1 == rows && range->last_column + 1 == columns;
}

}  // namespace

Result<void> check_summary_agreement(std::span<const GeneralLedgerRecord> records,
                                     const interchange::LedgerImportSummary& summary) {
  LEDVIK_TRY(Decimal debit, exact_total(records, true));
  LEDVIK_TRY(Decimal credit, exact_total(records, false));
  const auto stated_debit = Decimal::parse(summary.debit_total);
  const auto stated_credit = Decimal::parse(summary.credit_total);
  const bool agrees = stated_debit && stated_credit && records.size() == summary.transactions &&
                      *stated_debit == debit && *stated_credit == credit &&
                      summary.balanced == (debit == credit);
  if (!agrees) return fail("The typed packet summary disagrees with the exact retained posting population.");
  return ok();
}

Result<void> check_csv_provenance(std::span<const GeneralLedgerRecord> records) {
  const interchange::SourceIdentity* owner = nullptr;
  bool some_without = false;
  std::map<std::uint32_t, core::CsvRecordSource> claimed;
  for (const GeneralLedgerRecord& record : records) {
    const interchange::SourceIdentity& id = record.source_row_identity;
    if (id.csv_records.empty()) {
      some_without = true;
      continue;
    }
    if (owner == nullptr) owner = &id;
    if (id.workbook_fingerprint.hex.empty() || id.sheet_name.empty() ||
        id.workbook_fingerprint != owner->workbook_fingerprint || id.sheet_name != owner->sheet_name ||
        id.csv_records.size() != id.continuation_rows.size() + 1) {
      return fail("CSV provenance has a missing or conflicting source/record owner.");
    }
    constexpr std::string_view crossing = "CSV provenance changes, repeats or crosses original record/line ownership.";
    for (std::size_t i = 0; i < id.csv_records.size(); ++i) {
      const std::uint32_t row = i == 0 ? id.original_row_number : id.continuation_rows[i - 1];
      const core::CsvRecordSource& csv = id.csv_records[i];
      if (row == 0 || row != csv.record_number || csv.start_line < row || csv.end_line < csv.start_line ||
          csv.end_byte < csv.start_byte) {
        return fail(crossing);
      }
      if (i > 0) {
        const core::CsvRecordSource& previous = id.csv_records[i - 1];
        if (previous.record_number == u32_max || previous.end_line == u32_max ||
            csv.record_number != previous.record_number + 1 || csv.start_line != previous.end_line + 1 ||
            !(previous.end_byte < csv.start_byte)) {
          return fail(crossing);
        }
      }
      if (!claimed.emplace(csv.record_number, csv).second) return fail(crossing);
    }
  }
  if (owner == nullptr) return ok();
  if (some_without) return fail("CSV provenance is missing from part of the posting population.");
  const core::CsvRecordSource* previous = nullptr;
  for (const auto& [number, csv] : claimed) {
    if (previous != nullptr && !(previous->end_line < csv.start_line && previous->end_byte < csv.start_byte)) {
      return fail("CSV provenance overlaps original source lines or bytes.");
    }
    previous = &csv;
  }
  return ok();
}

Result<void> check_amount_basis_packet(const interchange::InterchangeFile& file) {
  if (file.summary.interchange_version != file.version || file.records.empty()) {
    return fail("The amount-basis packet version/summary or posting population is inconsistent.");
  }
  const std::optional<std::string>& role = file.records.front().date_role;
  const bool roles_agree =
      (!role || *role == "document" || *role == "posting") &&
      std::all_of(file.records.begin(), file.records.end(), [&](const auto& r) { return r.date_role == role; });
  if (!roles_agree) return fail("The typed packet has mixed or unsupported date roles.");
  if (!file.amount_basis) return fail("The v3 packet is missing its selected amount basis");
  const import::AmountBasis& basis = *file.amount_basis;
  LEDVIK_TRY_VOID(import::check_amount_basis(basis));
  auto basis_text = interchange::amount_basis_compact_json(*file.amount_basis);
  if (!basis_text) return fail("Typed evidence could not be measured");
  import::EvidenceBudget budget;
  budget.per_posting = basis_text->size();

  std::set<std::uint32_t> owned;
  for (const GeneralLedgerRecord& record : file.records) {
    const interchange::SourceIdentity& id = record.source_row_identity;
    if (id.normalized_row_id !=
            interchange::normalized_row_id(id.workbook_fingerprint, id.sheet_name, id.original_row_number) ||
        !owned.insert(id.original_row_number).second) {
      return fail("The v3 packet repeats or changes physical source-row ownership.");
    }
    std::uint32_t before = id.original_row_number;
    for (std::uint32_t row : id.continuation_rows) {
      if (before == u32_max || row != before + 1 || row > max_sheet_row || !owned.insert(row).second) {
        return fail("The v3 packet has conflicting/nonadjacent physical continuation ownership.");
      }
      before = row;
    }
    if (!record.amount_evidence) return fail("The v3 posting is missing raw source amount evidence");
    if (!record.debit_as_shown) return fail("Missing debit as shown");
    if (!record.credit_as_shown) return fail("Missing credit as shown");
    LEDVIK_TRY_VOID(import::check_amount_evidence(
        *record.amount_evidence, basis, import::PostingSource{id.workbook_fingerprint, id.sheet_name, id.original_row_number},
        import::PacketAmounts{*record.debit_as_shown, *record.credit_as_shown, record.signed_amount}));
    auto evidence_text = records::to_compact_text(*record.amount_evidence);
    if (!evidence_text) return fail("Typed evidence could not be measured");
    LEDVIK_TRY_VOID(import::reserve_evidence_budget(budget, evidence_text->size()));
  }
  return check_summary_agreement(file.records, file.summary);
}

Result<void, CommandError> check_signed_packet(std::string_view packet_bytes, std::string_view workbook_bytes,
                                              const SignedEvidenceServices& services) {
  auto value = json::read_strict_json_value(packet_bytes);
  if (!value) return fail(invalid("That file is not JSON."));
  const json::Value* version = value->find("version");
  const std::string* tag = version != nullptr ? version->as_text() : nullptr;
  if (tag == nullptr || (*tag != interchange::version_plain && *tag != interchange::version_dates &&
                         *tag != interchange::version_amount_basis && *tag != interchange::version_signed_amount)) {
    return fail(invalid("That file is not a Ledger Tidy interchange. Export JSON from Ledger Tidy (" +
                        std::string(interchange::version_plain) + ")."));
  }
  auto file = interchange::read_interchange_value(*value);
  if (!file) return fail(invalid("That interchange file could not be read."));
  const json::Value typed = interchange::interchange_to_value(*file);
  if (!services.read_signed_population) return fail(export_failed());
  if (auto read = services.read_signed_population(typed); !read) return fail(invalid(read.error()));

  if (*tag == interchange::version_amount_basis) {
    if (auto checked = check_amount_basis_packet(*file); !checked) return fail(invalid(checked.error()));
  } else if (*tag != interchange::version_signed_amount) {
    const bool carries_evidence =
        file->amount_basis || std::any_of(file->records.begin(), file->records.end(),
                                          [](const auto& r) { return r.amount_evidence.has_value(); });
    if (carries_evidence) {
      return fail(invalid("Typed amount evidence requires the compatible v3 Tidy packet; legacy versions cannot "
                          "acquire or drop basis authority."));
    }
  }
  if (auto provenance = check_csv_provenance(file->records); !provenance) {
    return fail(invalid(provenance.error()));
  }
  return check_signed_workbook(workbook_bytes, *file, services);
}

Result<void, CommandError> check_signed_workbook(std::string_view workbook_bytes,
                                                const interchange::InterchangeFile& file,
                                                const SignedEvidenceServices& services) {
  if (!file.signed_source_population) return fail(export_failed());
  const core::SignedPopulation& population = *file.signed_source_population;
  if (!services.verify_signed_original_source) return fail(export_failed());
  if (auto verified = services.verify_signed_original_source(population); !verified) {
    return fail(invalid(verified.error()));
  }
  auto book = wb::read_workbook(
      std::span(reinterpret_cast<const std::uint8_t*>(workbook_bytes.data()), workbook_bytes.size()),
      import::SourceLimits{});
  if (!book) return fail(export_failed());
  const wb::Sheet* evidence = book->find_sheet("_ledvik_signed_source");
  if (evidence == nullptr) return fail(export_failed());

  const std::size_t n = population.occurrences.size();
  if (!used_shape(*evidence, n + 4, 1) || cell_text(*evidence, 0, 0) != interchange::version_signed_amount ||
      cell_text(*evidence, 2, 0) != population.source_path) {
    return fail(invalid("Signed workbook lost its version, source binding or complete population."));
  }
  auto basis = json::read_strict_json_value(cell_text(*evidence, 1, 0));
  if (!basis) return fail(invalid(basis.error()));
  if (!records::same_json(*basis, records::record_to_value(population.signed_amount_basis))) {
    return fail(invalid("Signed workbook changed the source basis."));
  }
  std::vector<core::SignedOccurrence> read_back;
  read_back.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto occurrence_value = json::read_strict_json_value(cell_text(*evidence, static_cast<std::uint32_t>(i + 4), 0));
    if (!occurrence_value) return fail(invalid(occurrence_value.error()));
    auto occurrence = core::signed_occurrence_from_value(*occurrence_value);
    if (!occurrence) return fail(invalid(occurrence.error()));
    read_back.push_back(std::move(occurrence).value());
  }
  if (auto retained = import::check_signed_export_retention(population.signed_amount_basis, population.occurrences,
                                                            read_back);
      !retained) {
    return fail(invalid(retained.error()));
  }

  const wb::Sheet* gl = book->find_sheet("GL");
  if (gl == nullptr) return fail(export_failed());
  const auto range = gl->used_range();
  if (!range || static_cast<std::uint64_t>(range->last_row) + 1 != file.records.size() + 1) {
    return fail(invalid("Signed workbook changed the posting count."));
  }
  std::map<std::uint32_t, const core::SignedOccurrence*> by_row;
  for (const core::SignedOccurrence& o : population.occurrences) by_row[o.source.source_row] = &o;
  constexpr std::string_view changed = "Signed workbook changed a displayed posting or its exact derived values.";
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    const GeneralLedgerRecord& record = file.records[i];
    const auto found = by_row.find(record.source_row_identity.original_row_number);
    if (found == by_row.end()) return fail(export_failed());
    if (!used_shape(*gl, file.records.size() + 1, 7)) return fail(invalid(std::string(changed)));
    const auto row = static_cast<std::uint32_t>(i + 1);
    const std::string expected[] = {record.date.value_or(""),        record.account_code,
                                    record.account_name,             record.description.value_or(""),
                                    record.reference.value_or(""),   found->second->projected.debit,
                                    found->second->projected.credit};
    for (std::uint32_t c = 0; c < 7; ++c) {
      if (cell_text(*gl, row, c) != expected[c]) return fail(invalid(std::string(changed)));
    }
  }
  return ok();
}

}  // namespace ledvik::ledger_tidy
