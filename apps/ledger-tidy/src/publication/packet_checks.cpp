/*
 * Proves that a written packet and workbook still say the same as the signed population they
 * carry. A packet is parsed, checked for a supported version and turned into typed records, which
 * then face that version's checks and the CSV provenance check. The typed records go on to the
 * workbook check, which compares the population sheet first and the displayed postings second. The
 * first failure ends the run, so the order of steps decides which refusal a caller sees.
 */
#include "publication/packet_checks.hpp"

#include <algorithm>
#include <map>

#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/interchange_checks/interchange_checks.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "template/cleaned_workbook.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;
namespace {

namespace interchange = core::interchange;
namespace wb = import::workbook;
using interchange::GeneralLedgerRecord;

CommandError invalid(std::string message) { return signed_source_invalid(std::move(message)); }

// An absent cell and a cell showing nothing both read as empty text, so a posting without a date
// matches either.
std::string cell_text(const wb::Sheet& sheet, std::uint32_t row, std::uint32_t column) {
  auto cell = sheet.find(row, column);
  return cell ? cell->display_text() : std::string();
}

// Indexes start at 0, so a sheet of 7 rows and 1 column must end at row 6, column 0. A sheet with
// no used range fits only when no rows are expected.
bool used_shape(const wb::Sheet& sheet, std::uint64_t rows, std::uint32_t columns) {
  const auto range = sheet.used_range();
  if (!range) return rows == 0;
  return range->first_row == 0 && range->first_column == 0 &&
         static_cast<std::uint64_t>(range->last_row) + 1 == rows && range->last_column + 1 == columns;
}

constexpr std::string_view lost_population = "Signed workbook lost its version, source binding or complete population.";

}  // namespace

import::SourceLimits written_workbook_limits(const import::SourceLimits& source,
                                            std::span<const std::uint8_t> written) {
  import::SourceLimits limits = source;
  // Compared by subtraction before adding, because a source limit near UINT32_MAX would wrap to a
  // small number and refuse our own workbook; the sum stops at UINT32_MAX instead.
  const std::uint32_t postings_and_fixed_rows =
      source.max_rows > UINT32_MAX - signed_sheet_fixed_rows ? UINT32_MAX : source.max_rows + signed_sheet_fixed_rows;
  limits.max_rows = std::max(postings_and_fixed_rows, cover_sheet_rows);
  limits.max_source_bytes = std::max<std::uint64_t>(source.max_source_bytes, written.size());
  if (auto declared = wb::declared_package_size(written)) {
    limits.max_expanded_bytes = std::max(source.max_expanded_bytes, *declared);
  }
  return limits;
}

Result<void> check_amount_basis_packet(const interchange::InterchangeFile& file) {
  // Has to run before front() below, which needs at least one record; an empty population is
  // refused here.
  LEDVIK_TRY_VOID(import::check_typed_population(file));
  // The ledger tidy writes one date role for a whole packet: document or
  // posting dates, or none named.
  const std::optional<std::string>& role = file.records.front().date_role;
  // Testing the first role for a supported name covers the rest, since each must equal it. An
  // absent role differs from a named one, so one posting without a role among posting dates counts
  // as mixed.
  const bool roles_agree =
      (!role || *role == "document" || *role == "posting") &&
      std::all_of(file.records.begin(), file.records.end(), [&](const auto& r) { return r.date_role == role; });
  if (!roles_agree) return fail("The typed packet has mixed or unsupported date roles.");
  LEDVIK_TRY_VOID(import::check_typed_postings(file));
  return import::check_typed_packet_totals(file.records, file.summary, import::EmptyAsShown::Refuse);
}

Result<void, CommandError> check_signed_packet(std::string_view packet_bytes, std::string_view workbook_bytes,
                                              const SignedEvidenceServices& services) {
  auto value = json::read_strict_json_value(packet_bytes);
  if (!value) return fail(invalid("That file is not JSON."));
  return check_signed_packet_value(std::move(value).value(), workbook_bytes, services);
}

Result<void, CommandError> check_signed_packet_value(json::Value&& packet, std::string_view workbook_bytes,
                                                    const SignedEvidenceServices& services,
                                                    const ProvedSignedPacket& proved) {
  const json::Value* version = packet.find("version");
  const std::string* found_tag = version != nullptr ? version->as_text() : nullptr;
  if (found_tag == nullptr ||
      (*found_tag != interchange::version_plain && *found_tag != interchange::version_dates &&
       *found_tag != interchange::version_amount_basis && *found_tag != interchange::version_signed_amount)) {
    return fail(invalid("That file is not a Ledger Tidy interchange. Export JSON from Ledger Tidy (" +
                        std::string(interchange::version_plain) + ")."));
  }
  // Copied because found_tag points into the packet, which is emptied below while the tag is still
  // needed to choose the checks.
  const std::string tag = *found_tag;
  auto file = interchange::read_interchange_value(packet);
  if (!file) return fail(invalid("That interchange file could not be read."));
  packet = json::Value();  // the typed packet holds everything checked from here on
  if (!services.read_signed_population) return fail(export_failed());
  // Compares the typed records and the workbook bytes themselves, so one changed account name or
  // byte brings the full proof back. A null packet means nothing was proved and is tested before
  // it is dereferenced.
  const bool already_proved =
      proved.packet != nullptr && workbook_bytes == proved.workbook_bytes && *file == *proved.packet;
  if (!already_proved) {
    // Rebuilt from the typed records because the packet was given up above. Only a refusal matters
    // here; the workbook check uses the population held in the file.
    const json::Value typed = interchange::interchange_to_value(*file);
    if (auto read = services.read_signed_population(typed); !read) return fail(invalid(read.error()));
  }

  if (tag == interchange::version_amount_basis) {
    if (auto checked = check_amount_basis_packet(*file); !checked) return fail(invalid(checked.error()));
  } else if (tag != interchange::version_signed_amount) {
    // A basis without records, or a single posting with evidence, is enough to refuse the plain
    // and dates versions.
    const bool carries_evidence =
        file->amount_basis || std::any_of(file->records.begin(), file->records.end(),
                                          [](const auto& r) { return r.amount_evidence.has_value(); });
    if (carries_evidence) {
      return fail(invalid("Typed amount evidence requires the compatible v3 Tidy packet; legacy versions cannot "
                          "acquire or drop basis authority."));
    }
  }
  if (auto provenance = import::check_interchange_csv_provenance(file->records); !provenance) {
    return fail(invalid(provenance.error()));
  }
  if (already_proved) return ok();
  return check_signed_workbook(workbook_bytes, *file, services);
}

Result<void, CommandError> check_signed_workbook(std::string_view workbook_bytes,
                                                const interchange::InterchangeFile& file,
                                                const SignedEvidenceServices& services) {
  if (!file.signed_source_population) return fail(export_failed());
  const core::SignedPopulation& population = *file.signed_source_population;
  if (!services.verify_signed_original_source) return fail(export_failed());
  // The source is verified before the workbook is opened, so an unavailable original is reported
  // even when the workbook is also damaged.
  if (auto verified = services.verify_signed_original_source(population); !verified) {
    return fail(invalid(verified.error()));
  }
  const std::span written(reinterpret_cast<const std::uint8_t*>(workbook_bytes.data()), workbook_bytes.size());
  auto book = wb::read_workbook(written, written_workbook_limits(services.source_limits, written));
  if (!book) return fail(export_failed());
  const wb::Sheet* evidence = book->find_sheet("_ledvik_signed_source");
  if (evidence == nullptr) return fail(export_failed());

  const std::size_t n = population.occurrences.size();
  // Row 0 holds the version, row 1 the basis as JSON and row 2 the source path; occurrences start
  // at row 4. Three occurrences therefore need exactly 7 rows in one column, and a lost or added
  // one is caught by the shape alone.
  if (!used_shape(*evidence, n + 4, 1) || cell_text(*evidence, 0, 0) != interchange::version_signed_amount ||
      cell_text(*evidence, 2, 0) != population.source_path) {
    return fail(invalid(std::string(lost_population)));
  }
  auto basis = json::read_strict_json_value(cell_text(*evidence, 1, 0));
  if (!basis) return fail(invalid(basis.error()));
  // Parsed values are compared rather than text, so spacing in the cell cannot cause a refusal.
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
  // Holds pointers into the population, which belongs to the file and outlives this call. The
  // lookup goes by source row because an occurrence need not be a kept posting, so positions in
  // the two lists can differ.
  std::map<std::uint32_t, const core::SignedOccurrence*> by_row;
  for (const core::SignedOccurrence& o : population.occurrences) by_row[o.source.source_row] = &o;
  constexpr std::string_view changed = "Signed workbook changed a displayed posting or its exact derived values.";
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    const GeneralLedgerRecord& record = file.records[i];
    const auto found = by_row.find(record.source_row_identity.original_row_number);
    if (found == by_row.end()) return fail(export_failed());
    if (!used_shape(*gl, file.records.size() + 1, 7)) return fail(invalid(std::string(changed)));
    // Postings must appear in packet order under the heading: record 0 on row 1, record 1 on row
    // 2.
    const auto row = static_cast<std::uint32_t>(i + 1);
    // The amounts expected are the occurrence's projected debit and credit, not the record's own
    // as-shown fields. Text is compared exactly, so 1500.50 is refused where the projection is
    // 1500.5.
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
