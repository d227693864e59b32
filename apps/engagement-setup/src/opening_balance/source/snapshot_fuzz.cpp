// Reads arbitrary bytes as a confirmed source and as a review draft. Reading
// straight from the text and by way of its value must agree; what is accepted
// must write compact text that reads back equal and writes the same bytes
// again, and every value reader, layout re-check and the whole-snapshot
// validation must run over it without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <type_traits>

#include "opening_balance/caseware_source/caseware_source.hpp"
#include "opening_balance/recognized_policy/recognized_policy.hpp"
#include "opening_balance/repeated_page_furniture/generic_layout.hpp"
#include "opening_balance/source/column_recognition.hpp"
#include "opening_balance/source/label_text.hpp"
#include "opening_balance/source/precise_client_layout.hpp"
#include "opening_balance/retained_zero/retained_zero.hpp"
#include "opening_balance/source/snapshot_records.hpp"
#include "opening_balance/source/snapshot_validation.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace {
namespace ob = ledvik::engagement_setup::opening_balance;
namespace r = ledvik::records;

// Serves both snapshot types, so the members used outside the `if constexpr` must keep the same
// names in each. A broken promise ends in abort, which the fuzzer reports as a crash; results cast
// to void are dropped because those calls need only finish.
template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  const auto parsed = r::read_record_text<T>(text);
  // Both readers refusing the text is a pass; one accepting what the other refuses is not.
  if (bool(record) != bool(parsed)) std::abort();
  if (!record) return;
  if (!(*record == *parsed)) std::abort();
  const auto compact = r::to_compact_text(*record);
  if (!compact) return;  // a text that is not UTF-8 cannot be written
  // This text was written from an accepted record, so a refusal here is a failure, unlike a
  // refusal of the fuzzer's own bytes.
  const auto again = r::read_record_from_text<T>(*compact);
  if (!again || !(*again == *record)) std::abort();
  const auto from_value = r::read_record_from_value<T>(r::record_to_value(*record));
  if (!from_value || !(*from_value == *record)) std::abort();
  // Written from the re-read record, which catches a difference in the text that equality does not
  // see.
  const auto rewritten = r::to_compact_text(*again);
  if (!rewritten || *rewritten != *compact) std::abort();

  // An absent version compares unequal to 1, so it counts as not precise.
  const bool precise = record->precision_version == 1u;
  (void)ob::record_fingerprint(ob::cell_list.to_value(record->header_cells));
  (void)ob::record_fingerprint(r::record_to_value(record->selection));
  for (const ob::SourceRow& row : record->rows) {
    (void)ob::validate_source_row(row, true, precise);
    (void)ob::read_signed_amount(row, record->selection);
    const auto by_value = ob::record_fingerprint(ob::cell_list.to_value(row.cells));
    const auto by_cells = ob::cells_fingerprint(row.cells);
    // The two routes must fail together or give the same fingerprint; the digests are compared
    // only once both are known to exist.
    if (bool(by_value) != bool(by_cells) || (by_value && *by_value != *by_cells)) std::abort();
    if (row.amount) (void)ob::parse_amount_text(*row.amount, precise);
    for (const ob::SourceCell& cell : row.cells) {
      (void)ob::read_cell_amount(&cell, record->selection.dash_as_zero);
      (void)ob::read_precise_cell_amount(&cell);
    }
  }
  (void)ob::parse_iso_date(record->selection.balance_date);

  const ob::ImportSelection& selection = record->selection;
  (void)ob::recognise_selected_columns(selection, record->header_cells, selection.balance_date);
  (void)ob::check_generic_layout(selection, record->header_cells, record->rows);
  (void)ob::check_precise_client_layout(selection, record->header_cells, record->rows);
  (void)ob::check_recognized_policy({selection, record->header_cells, record->rows, record->byte_fingerprint,
                                     record->selection_fingerprint, record->scope, record->precision_version});
  if (const auto& context = record->caseware_precision_context) {
    (void)ob::verify_retained_zero(*context, selection, record->header_cells, record->rows,
                                   record->selection_fingerprint);
    (void)ob::verify_caseware_source(*context, selection, record->header_cells, record->rows);
  }
  (void)ob::check_source_layout(ob::layout_snapshot(*record));
  // The expected date, role, audit status and provider come from the record itself, so the
  // validator is asked for just what the record holds.
  for (const bool strict : {false, true}) {
    // The branch for the other type is discarded at compile time, so each validator is compiled
    // only with its own record type.
    if constexpr (std::is_same_v<T, ob::PriorSource>) {
      (void)ob::validate_source_snapshot(*record, selection.balance_date, record->role, record->audit_status,
                                         selection.provider, strict);
    } else {
      (void)ob::validate_review_draft(*record, selection.balance_date, record->role, record->audit_status,
                                      selection.provider, strict);
    }
  }
  for (const ob::SourceCell& cell : record->header_cells) {
    (void)ob::read_year_end_date(cell.formatted, true);
    (void)ob::classify_code_label(cell.formatted);
    (void)ob::normalise_label(cell.formatted);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The length is passed along because the input need not end in a zero byte and may contain some.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The same bytes are tried as both types. In object form at most one can accept them, since each
  // schema requires its own revision member and refuses the other's.
  check<ob::PriorSource>(text);
  check<ob::PriorReviewDraft>(text);
  return 0;
}
