// Arbitrary bytes inspected as a bare legacy worksheet stream. A refusal
// must carry its fixed code and wording; an inspected source must come out
// the same twice, hold one rectangular grid as wide as its widest row, read
// as blocked inspection rows under the default layout, and, when its
// alignment proof held, read from that proof under the layout it implies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/import/legacy/alignment_proof.hpp"
#include "ledvik/ledger_source/legacy_alignment/legacy_population.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/population_utilities.hpp"

namespace {

using namespace ledvik::ledger_source;

constexpr std::string_view kRefusedOpening = "This legacy workbook cannot be inspected safely (";
constexpr std::string_view kRefusedClosing = "). No source rows were imported.";

void require(bool holds) {
  if (!holds) std::abort();
}

void check_grid(const OpenedSource& source) {
  const LegacyInspection& inspection = *source.legacy_inspection;
  require(source.inspection_only);
  require(source.sheets.size() == 1 && source.sheets[0].name() == kLegacySheetName);
  const SourceSheet& sheet = source.sheets[0];
  require(sheet.row_count() == inspection.row_count);
  require(inspection.cell_count == inspection.cells->size());
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    require(sheet.row(r).number() == r + 1);
    require(sheet.row(r).size() == inspection.column_count);
  }
  // Every reported cell stands at its place, the later of two records for one cell winning.
  std::map<std::pair<std::uint32_t, std::uint32_t>, const ledvik::import::LiteralCell*> placed;
  for (const auto& cell : *inspection.cells) {
    if (cell.row != 0) placed[{cell.row, cell.column}] = &cell;
  }
  for (const auto& [at, cell] : placed) {
    const std::string shown =
        cell->is_text() ? cell->text_value() : ledvik::import::displayed_number_text(cell->number_value());
    require(sheet.row(at.first - 1).text(at.second) == shown);
  }
}

void check_readings(const OpenedSource& source, bool search_header) {
  const LegacyInspection& inspection = *source.legacy_inspection;
  const SourceSheet& sheet = source.sheets[0];

  // Before any proof is applied nothing is kept and every row is shown blocked.
  const MappedPopulation shown = read_mapped_population(source, legacy_default_layout(sheet, search_header), {});
  require(shown.refusal.has_value() && shown.summary.transactions == 0);
  require(shown.rows.size() == sheet.row_count());
  for (const ClassifiedRow& row : shown.rows) require(row.fate == RowFate::blocked && row.block_reason.has_value());

  if (!inspection.proof) return;
  LayoutMapping proved = mapping_from_alignment_proof(*inspection.proof);
  proved.year_end = "2024-02-29";
  const MappedPopulation p = read_mapped_population(source, proved, {});
  if (p.refusal) {  // a proof naming rows the grid does not hold is refused
    require(*p.refusal == kLegacyRefusal);
    return;
  }
  require(p.summary.interchange_version == "ledvik-gl-interchange-v5-legacy-alignment");
  require(p.rows.size() == sheet.row_count());
  std::size_t postings = 0;
  for (const auto& block : inspection.proof->blocks) postings += block.postings.size();
  require(p.summary.transactions == postings && p.keeps_for_review.size() == postings);
  for (std::size_t position : p.keeps_for_review) {
    require(position < p.rows.size() && p.rows[position].fate == RowFate::keep);
  }
  // Any override withdraws the proved reading.
  const MappedPopulation overridden = read_mapped_population(source, proved, {{1, RowFate::keep}});
  require(overridden.refusal == std::string(kLegacyRefusal));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto first = inspect_legacy_workbook(bytes, "ledger.xls");
  if (!first) {
    const SourceError& error = first.error();
    require(error.code == "LEGACY_WORKBOOK_REFUSED");
    require(error.message.starts_with(kRefusedOpening) && error.message.ends_with(kRefusedClosing));
    auto again = inspect_legacy_workbook(bytes, "ledger.xls");
    require(!again && again.error() == error);
    return 0;
  }
  auto again = inspect_legacy_workbook(bytes, "ledger.xls");
  require(again && same_source(*first, *again) && again->legacy_inspection->proof == first->legacy_inspection->proof);
  check_grid(*first);
  check_readings(with_legacy_source_path(*first, "/clients/acme/ledger.xls"), size % 2 == 0);
  return 0;
}
