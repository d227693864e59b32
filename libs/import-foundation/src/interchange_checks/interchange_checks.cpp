/*
 * Checks the postings of a general ledger packet for source-row ownership, amount evidence, stated
 * totals and retained populations, and reports the first broken rule as a fixed error text. The
 * checks keep no state between calls, so a caller can run them separately. The posting check
 * measures the basis and each posting's evidence as compact JSON and charges the sizes to one
 * budget; the totals check adds up both sides exactly before it looks at the summary.
 */
#include "ledvik/import/interchange_checks/interchange_checks.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/retention/retention.hpp"

namespace ledvik::import {
namespace {

namespace interchange = core::interchange;
using interchange::GeneralLedgerRecord;

// The largest row or line number. It is tested before one is added, because unsigned addition
// would wrap to 0.
constexpr std::uint32_t u32_max = 0xFFFFFFFFu;

// Adds one side of all postings exactly, stopping at the first text that does not parse or sum
// that leaves the decimal range. An absent side counts as zero under both rules; a text that is
// present but empty becomes zero only under EmptyAsShown::Zero.
Result<Decimal> side_total(std::span<const GeneralLedgerRecord> records, bool debit, EmptyAsShown empty) {
  Decimal total;
  for (const GeneralLedgerRecord& r : records) {
    const std::optional<std::string>& side = debit ? r.debit_as_shown : r.credit_as_shown;
    std::string_view text = side ? std::string_view(*side) : std::string_view("0");
    if (text.empty() && empty == EmptyAsShown::Zero) text = "0";
    auto value = Decimal::parse(text);
    if (!value) return fail(debit ? "Invalid typed debit" : "Invalid typed credit");
    auto sum = total.checked_add(*value);
    if (!sum) {
      return fail(debit ? "Typed debit total exceeds decimal bounds" : "Typed credit total exceeds decimal bounds");
    }
    total = *sum;
  }
  return total;
}

}  // namespace

// Works in two passes: the first proves each posting's own entries and claims their record
// numbers, the second compares the claimed entries in record order. A population with no
// provenance at all passes; one with provenance on only some postings does not.
Result<void> check_interchange_csv_provenance(std::span<const GeneralLedgerRecord> records) {
  constexpr std::string_view crossing =
      "CSV provenance changes, repeats or crosses original record/line ownership.";
  // The first posting with provenance, whose fingerprint and sheet the later ones must share.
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
    // One entry for the posting's own row and one for each continuation row. The loop below relies
    // on this count when it reads continuation_rows[i - 1].
    if (id.workbook_fingerprint.hex.empty() || id.sheet_name.empty() ||
        id.workbook_fingerprint != owner->workbook_fingerprint || id.sheet_name != owner->sheet_name ||
        id.csv_records.size() != id.continuation_rows.size() + 1) {
      return fail("CSV provenance has a missing or conflicting source/record owner.");
    }
    for (std::size_t i = 0; i < id.csv_records.size(); ++i) {
      const std::uint32_t row = i == 0 ? id.original_row_number : id.continuation_rows[i - 1];
      const core::CsvRecordSource& csv = id.csv_records[i];
      if (row == 0 || row != csv.record_number || csv.start_line < row || csv.end_line < csv.start_line ||
          csv.end_byte < csv.start_byte) {
        return fail(std::string(crossing));
      }
      if (i > 0) {
        const core::CsvRecordSource& previous = id.csv_records[i - 1];
        // Inside a posting, record numbers and lines must follow on without a gap, while bytes
        // need only move forward: after end byte 9, a start at 10 or later passes.
        if (previous.record_number == u32_max || previous.end_line == u32_max ||
            csv.record_number != previous.record_number + 1 || csv.start_line != previous.end_line + 1 ||
            !(previous.end_byte < csv.start_byte)) {
          return fail(std::string(crossing));
        }
      }
      // The map spans all postings, so a record number already claimed by another posting is
      // refused here.
      if (!claimed.emplace(csv.record_number, csv).second) return fail(std::string(crossing));
    }
  }
  if (owner == nullptr) return ok();
  // Decided after the loop, so a faulty entry in any posting is reported ahead of a partial
  // population.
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

// Refuses an empty population, which the loop in check_typed_postings would pass over without
// complaint.
Result<void> check_typed_population(const interchange::InterchangeFile& file) {
  if (file.summary.interchange_version != file.version || file.records.empty()) {
    return fail("The amount-basis packet version/summary or posting population is inconsistent.");
  }
  return ok();
}

Result<std::uint64_t> measure_amount_basis_json(const interchange::AmountBasis& basis) {
  auto text = interchange::amount_basis_compact_json(basis);
  if (!text) return fail("Typed evidence could not be measured");
  return static_cast<std::uint64_t>(text->size());
}

Result<std::uint64_t> measure_amount_evidence_json(const core::AmountEvidence& evidence) {
  auto text = records::to_compact_text(evidence);
  if (!text) return fail("Typed evidence could not be measured");
  return static_cast<std::uint64_t>(text->size());
}

// The basis is proved first because each posting's evidence is checked against it.
Result<void> check_typed_postings(const interchange::InterchangeFile& file) {
  if (!file.amount_basis) return fail("The v3 packet is missing its selected amount basis");
  const AmountBasis& basis = *file.amount_basis;
  LEDVIK_TRY_VOID(check_amount_basis(basis));
  LEDVIK_TRY(std::uint64_t basis_size, measure_amount_basis_json(basis));
  EvidenceBudget budget;
  // The basis is the same for the whole packet, so it is measured once and set before the first
  // reservation.
  budget.per_posting = basis_size;

  std::set<std::uint32_t> owned;
  for (const GeneralLedgerRecord& record : file.records) {
    const interchange::SourceIdentity& id = record.source_row_identity;
    // The row id is rebuilt from fingerprint, sheet and row, so none of the three can change
    // alone. The row is claimed only if the id agrees.
    if (id.normalized_row_id !=
            interchange::normalized_row_id(id.workbook_fingerprint, id.sheet_name, id.original_row_number) ||
        !owned.insert(id.original_row_number).second) {
      return fail("The v3 packet repeats or changes physical source-row ownership.");
    }
    std::uint32_t before = id.original_row_number;
    for (std::uint32_t row : id.continuation_rows) {
      // After row 10, rows 11 and 12 pass, but 12 then 11 stops at 12. The shared set also refuses
      // a row that another posting owns.
      if (before == u32_max || row != before + 1 || row > max_source_row || !owned.insert(row).second) {
        return fail("The v3 packet has conflicting/nonadjacent physical continuation ownership.");
      }
      before = row;
    }
    if (!record.amount_evidence) return fail("The v3 posting is missing raw source amount evidence");
    if (!record.debit_as_shown) return fail("Missing debit as shown");
    if (!record.credit_as_shown) return fail("Missing credit as shown");
    LEDVIK_TRY_VOID(check_amount_evidence(
        *record.amount_evidence, basis, PostingSource{id.workbook_fingerprint, id.sheet_name, id.original_row_number},
        PacketAmounts{*record.debit_as_shown, *record.credit_as_shown, record.signed_amount}));
    LEDVIK_TRY(std::uint64_t evidence_size, measure_amount_evidence_json(*record.amount_evidence));
    LEDVIK_TRY_VOID(reserve_evidence_budget(budget, evidence_size));
  }
  return ok();
}

Result<void> check_typed_packet_totals(std::span<const GeneralLedgerRecord> records,
                                       const interchange::LedgerImportSummary& summary, EmptyAsShown empty) {
  LEDVIK_TRY(Decimal debit, side_total(records, true, empty));
  LEDVIK_TRY(Decimal credit, side_total(records, false, empty));
  const auto stated_debit = Decimal::parse(summary.debit_total);
  const auto stated_credit = Decimal::parse(summary.credit_total);
  // Both stated totals must have parsed before they are dereferenced. The balanced flag must match
  // the computed sums in both directions, so a false flag on equal sums is refused too.
  const bool agrees = stated_debit && stated_credit && records.size() == summary.transactions &&
                      *stated_debit == debit && *stated_credit == credit && summary.balanced == (debit == credit);
  if (!agrees) return fail("The typed packet summary disagrees with the exact retained posting population.");
  return ok();
}

Result<void> check_plain_interchange_retention(const interchange::InterchangeFile& file) {
  if (file.signed_source_population || file.legacy_alignment_population) {
    return fail("A packet carrying a source population is checked from its whole text.");
  }
  // Every member but the postings. The postings' own members are the same
  // whichever value holds them, so walking them one at a time meets exactly
  // the members a walk of the whole packet meets; each is walked as it is
  // written, never built as a value.
  interchange::InterchangeFile envelope;
  // The envelope's records stay empty; the loop below covers them.
  envelope.version = file.version;
  envelope.summary = file.summary;
  envelope.amount_basis = file.amount_basis;
  LEDVIK_TRY(const std::optional<core::SignedPopulation> retained,
             check_gl_interchange_retention(interchange::interchange_to_value(envelope)));
  // The check can succeed and still hand back a population, which a plain packet must not have.
  if (retained) return fail(std::string(core::signed_artifacts_message));
  for (const GeneralLedgerRecord& record : file.records) {
    // A new scan for each posting, fed directly by the writer.
    core::SignedMarkerScan scan;
    records::write_record(scan, record);
    if (scan.found()) return fail(std::string(core::signed_artifacts_message));
  }
  return ok();
}

}  // namespace ledvik::import
