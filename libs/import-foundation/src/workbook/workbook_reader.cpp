/*
 * Decides from the leading bytes whether a workbook is a ZIP package or a compound file and hands
 * it to the matching reader. One entry point builds a whole Workbook, the other streams cells into
 * a caller's sink and returns the format. Both run the same recognition first, so they refuse
 * unrecognised bytes alike before a reader starts. A finished sheet can also be replayed into a
 * sink, and a package's declared size can be summed from its entries.
 */
#include "ledvik/import/workbook/workbook_reader.hpp"

#include <cstring>

#include "ledvik/import/workbook/cell_sink.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "workbook/sheet_builder.hpp"
#include "workbook/xlsx_reader.hpp"

namespace ledvik::import::workbook {

namespace {

Failure<WorkbookReadFailure> refused(WorkbookRefusal refusal) {
  return fail(WorkbookReadFailure{refusal, std::string(workbook_refusal_message(refusal)), {}});
}

}  // namespace

namespace {

enum class Container : std::uint8_t { zip, compound };

// The same recognition as the container check: the container, or its refusal.
Result<Container, WorkbookReadFailure> recognise(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  // Size is tested before content, so an oversized input is a resource_limit refusal whatever its
  // first bytes are. A size equal to the limit passes.
  if (bytes.size() > limits.max_source_bytes) return refused(WorkbookRefusal::resource_limit);
  if (bytes.size() < 2) return refused(WorkbookRefusal::unsupported);
  // This signature needs two bytes, so it is tested before the four-byte length check; an input of
  // just 09 04 is still named raw_legacy_biff instead of unsupported.
  if (bytes[0] == 0x09 && bytes[1] == 0x04) return refused(WorkbookRefusal::raw_legacy_biff);
  if (bytes.size() < 4) return refused(WorkbookRefusal::unsupported);
  static constexpr std::uint8_t kZip[4] = {0x50, 0x4B, 0x03, 0x04};
  if (std::memcmp(bytes.data(), kZip, 4) == 0) return Container::zip;
  if (bytes.size() < 8) return refused(WorkbookRefusal::unsupported);
  static constexpr std::uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(bytes.data(), kCompound, 8) == 0) return Container::compound;
  return refused(WorkbookRefusal::unsupported);
}

}  // namespace

Result<Workbook, WorkbookReadFailure> read_workbook(std::span<const std::uint8_t> bytes, const SourceLimits& limits) {
  auto container = recognise(bytes, limits);
  if (!container) return fail(std::move(container.error()));
  return *container == Container::zip ? detail::read_xlsx(bytes, limits) : detail::read_xls(bytes, limits);
}

Result<WorkbookFormat, WorkbookReadFailure> read_workbook_cells(std::span<const std::uint8_t> bytes,
                                                                const SourceLimits& limits, WorkbookCellSink& sink) {
  auto container = recognise(bytes, limits);
  if (!container) return fail(std::move(container.error()));
  auto shared = std::make_shared<detail::BookShared>();
  if (*container == Container::zip) {
    if (auto read = detail::read_xlsx_cells(bytes, limits, sink, shared); !read) return fail(std::move(read.error()));
    return WorkbookFormat::xlsx;
  }
  // A read that fails part way may already have passed cells to the sink, so the caller must
  // discard what it gathered when this returns a failure.
  if (auto read = detail::read_xls_cells(bytes, limits, sink, shared); !read) return fail(std::move(read.error()));
  return WorkbookFormat::xls;
}

// Sends the cells in index order, each followed by its formula if it has one. Merges, hidden rows
// and columns, and header and footer texts are not replayed.
void replay_sheet(const Sheet& sheet, SheetCellSink& sink) {
  for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
    const Cell cell = sheet.cell(i);
    const std::uint32_t row = cell.row();
    const std::uint32_t column = cell.column();
    const auto style = static_cast<std::uint16_t>(cell.style_index());
    switch (cell.kind()) {
      case CellKind::empty: sink.add_empty(row, column, style); break;
      case CellKind::number:
      // A date is a number whose style shows it as a date, so both kinds go out as the stored
      // number text with the style.
      case CellKind::date_time: sink.add_number(row, column, style, cell.stored_text(), cell.number_storage()); break;
      case CellKind::boolean: sink.add_boolean(row, column, style, cell.boolean_value()); break;
      case CellKind::duration:
      case CellKind::text:
      case CellKind::error:
      // The kind travels with the text, so an error or an ISO date does not turn into plain text
      // in the sink.
      case CellKind::iso_date: sink.add_text(row, column, style, cell.stored_text(), cell.kind()); break;
    }
    // set_formula names no cell; it belongs to the cell just added, so it has to follow that add.
    if (auto formula = cell.formula()) sink.set_formula(*formula);
  }
}

BookValues book_values(const Workbook& book) noexcept {
  // A replayed sheet gives its shared strings as whole texts.
  return BookValues{book.date_system(), book.styles(), {}, {}};
}

// Adds up the sizes the entries declare. The result is nothing if the archive does not open, an
// entry cannot be described or the sum would overflow; an archive without entries gives 0.
std::optional<std::uint64_t> declared_package_size(std::span<const std::uint8_t> bytes) {
  auto archive = platform::ZipArchive::open(bytes);
  if (!archive) return std::nullopt;
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < archive->entry_count(); ++index) {
    auto info = archive->entry(index);
    // Compared before adding because unsigned addition wraps: with total at UINT64_MAX - 10, a
    // declared size of 11 is rejected and 10 still fits.
    if (!info || info->declared_size > UINT64_MAX - total) return std::nullopt;
    total += info->declared_size;
  }
  return total;
}

}  // namespace ledvik::import::workbook
