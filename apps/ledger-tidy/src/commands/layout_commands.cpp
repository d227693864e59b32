/*
 * Reads a source through a column mapping and returns what the page shows of it. preview_layout
 * tries a mapping without recording a review, on a short copy of the book where that is enough.
 * apply_layout reads the whole source with the user's overrides and leaves a ReviewRecord and the
 * population in the cache; review_source_rows then serves pages of blocked or discarded rows, but
 * only for a mapping and overrides that match that record. Slow readings run on the blocking pool,
 * so the cache and the file are checked again after them.
 */
#include "commands/layout_commands.hpp"

#include <algorithm>

#include "commands/source_commands.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/ledger_source/mapping/review_entries.hpp"
#include "publication/export_errors.hpp"
#include "publication/source_access.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

// Any one of these roles makes preview_layout read the whole book instead of the short copy.
bool has_signed_role(const LayoutMapping& mapping) {
  return has_role(mapping.columns, AssignmentRole::signedAmount) ||
         has_role(mapping.columns, AssignmentRole::amountMagnitude) ||
         has_role(mapping.columns, AssignmentRole::sideIndicator);
}

// The row of the sheet numbered `number`, found by binary search.
std::optional<RowView> row_numbered(const SourceSheet& sheet, std::uint32_t number) {
  // Needs row numbers in ascending order, but they may have gaps. With rows 1, 2, 5 and 9, a
  // search for 5 ends at index 2 and matches; a search for 4 ends there too, finds 5 and gives
  // nothing.
  std::size_t lo = 0;
  std::size_t hi = sheet.row_count();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (sheet.row(mid).number() < number) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < sheet.row_count() && sheet.row(lo).number() == number) return sheet.row(lo);
  return std::nullopt;
}

// A lighter row for the page: the constructor takes over identity, fate and account, and of the
// rest only the block reason is carried across. Amounts are left empty.
ClassifiedRow display_copy(const ClassifiedRow& row) {
  ClassifiedRow copy = new_classified_row(row.identity, row.fate, row.account_code, row.account_name,
                                          row.account_code_synthesised);
  // How many continuation rows there were still reaches the page, as continuation_count in the
  // SourceRowEntry.
  copy.identity.continuation_rows.clear();
  if (copy.identity.csv_records.size() > 1) copy.identity.csv_records.resize(1);
  copy.block_reason = row.block_reason;
  copy.debit.clear();
  copy.credit.clear();
  return copy;
}

}  // namespace

// Keeps the list of sheets whole but fills only the mapped one, with at most 80 rows, the header
// row among them. If the mapping names a sheet that is not there, every sheet comes out empty.
OpenedSource preview_copy(const OpenedSource& book, const LayoutMapping& mapping) {
  OpenedSource copy;
  copy.native_fingerprint = book.native_fingerprint;
  copy.file_name = book.file_name;
  copy.native_csv_read = book.native_csv_read;
  copy.legacy_inspection = book.legacy_inspection;
  copy.inspection_only = book.inspection_only;
  const SourceSheet* full = book.find_sheet(mapping.sheet_name);
  for (const SourceSheet& sheet : book.sheets) {
    // Compared by address, so find_sheet has to return a pointer into book.sheets. The other
    // sheets keep their name, visibility and place in the order.
    if (&sheet != full) {
      copy.sheets.emplace_back(sheet.name(), sheet.visibility());
      continue;
    }
    std::vector<std::size_t> kept;
    for (std::size_t r = 0; r < sheet.row_count() && r < 80; ++r) kept.push_back(r);
    std::optional<RowView> header = row_numbered(sheet, mapping.header_row);
    // A header further down takes the last place. With 300 rows and the header at index 120,
    // indexes 0 to 79 are cut to 0 to 78 and 120 is added, which makes 80 again.
    if (header && std::none_of(kept.begin(), kept.end(), [&](std::size_t r) { return r == header->index(); })) {
      if (kept.size() >= 79) kept.resize(79);
      kept.push_back(header->index());
      // Rows have to stay in ascending order for searches such as row_numbered.
      std::sort(kept.begin(), kept.end());
    }
    SourceSheet rows(sheet.name(), sheet.visibility());
    for (std::size_t r : kept) {
      RowView row = sheet.row(r);
      // The row keeps its number from the source, not its place in the copy, so mapping.header_row
      // still finds the header.
      rows.begin_row(row.number());
      const bool is_header = header && r == header->index();
      // The header is filled out to the full width of the sheet, so columns to the right of its
      // last cell are still there in the copy. A header of 3 cells in a sheet 8 wide gets 5 empty
      // ones.
      const std::size_t width = is_header ? sheet.width() : row.size();
      for (std::size_t c = 0; c < width && c < row.size(); ++c) {
        CellView cell = row[c];
        rows.add_cell(cell.text, cell.excel_serial, cell.formula);
      }
      if (width > row.size()) rows.add_empty_cells(width - row.size());
      if (!book.csv_records.empty()) {
        // Carries over the CSV record of each kept row, matched by number; a row without one is
        // still copied.
        auto record = std::find_if(book.csv_records.begin(), book.csv_records.end(),
                                   [&](const core::CsvRecordSource& s) { return s.record_number == row.number(); });
        if (record != book.csv_records.end()) copy.csv_records.push_back(*record);
      }
    }
    copy.sheets.push_back(std::move(rows));
  }
  return copy;
}

SourceRowPage review_page(const SourceSheet* sheet, const std::vector<ClassifiedRow>& rows, ReviewKind kind,
                          std::uint64_t offset) {
  const ReviewSelector selector = kind == ReviewKind::blocked ? ReviewSelector::blocked : ReviewSelector::discarded;
  SourceRowPage page;
  page.total = count_review_positions(rows, selector);
  // An offset past the end is pulled back to the total: with 12 entries, 50 becomes 12, and the
  // page reports the offset actually used.
  page.offset = std::min(offset, page.total);
  for (ReviewEntry& found : review_entries_page(rows, selector, sheet, static_cast<std::size_t>(page.offset))) {
    SourceRowEntry entry;
    // owner is an index into rows, so rows must be the same list the entries were computed from.
    entry.row = display_copy(rows[found.owner]);
    // The entry is taken by non-const reference so that its cells can be moved, not copied.
    entry.source_row = PreviewRow{found.source_row.number, std::move(found.source_row.cells)};
    entry.continuation_count = found.continuation_count;
    entry.source_csv_record = found.source_csv_record;
    page.rows.push_back(std::move(entry));
  }
  return page;
}

Result<LayoutReading, CommandError> preview_layout(CommandContext& context, const std::string& path,
                                                   const LayoutMapping& mapping) {
  std::optional<OpenSourceEntry> entry = context.cache.cached_source_book(path);
  if (!entry) {
    // Read before the file is opened and handed back with the result, so the cache can tell which
    // state the reading started from.
    const std::uint64_t generation = context.cache.generation();
    LEDVIK_TRY(OpenSourceEntry opened,
               program_kit::on_blocking_pool<OpenSourceEntry>([&] { return reopen_source(context.services, path); },
                                        CommandError(workbook_read_failed())));
    // Copied before the move below, because the rest of this call still needs the book.
    entry = opened;
    LEDVIK_TRY_VOID(context.cache.store_opened_source(generation, std::move(opened)));
  }
  if (!context.services.read_mapped_population) return fail(not_available_error());
  // Shared by both ways of previewing. No overrides are passed, so a preview shows the mapping
  // alone. A null population means the reading failed.
  auto read = [&context, &mapping](const OpenedSource& book) -> Result<LayoutReading, CommandError> {
    auto population = context.services.read_mapped_population(book, mapping, {});
    if (!population) return fail(workbook_read_failed());
    return population->preview_reading();
  };
  if (has_signed_role(mapping)) {
    // The whole source is read: on the blocking pool, never on the window thread.
    return program_kit::on_blocking_pool<LayoutReading>([&] { return read(*entry->book); }, CommandError(workbook_read_failed()));
  }
  // With 80 rows at most, this is read on the calling thread without going through the pool.
  return read(preview_copy(*entry->book, mapping));
}

Result<LayoutReading, CommandError> apply_layout(CommandContext& context, const std::string& path,
                                                 const LayoutMapping& mapping,
                                                 const std::vector<FateOverride>& overrides,
                                                 const std::optional<std::string>& source_digest) {
  // Begun ahead of the checks and the reading, and stored in the record below, which ties the
  // review to this run of the command.
  const std::uint64_t generation = context.cache.begin_generation();
  LEDVIK_TRY_VOID(context.cache.check_cached_source(path, source_digest));
  LEDVIK_TRY(std::shared_ptr<const OpenedSource> unchanged, confirm_source_unchanged(context.cache, path));
  std::optional<OpenSourceEntry> entry = context.cache.cached_source_book(path);
  // The entry is looked up separately from the check above, and another command may have replaced
  // it in between.
  if (!entry) return fail(review_changed());
  if (!context.services.read_mapped_population) return fail(not_available_error());
  // Declared outside the lambda so that it outlives the pool task and can be handed to the cache
  // at the end.
  std::shared_ptr<PopulationReading> population;
  LEDVIK_TRY(LayoutReading reading, program_kit::on_blocking_pool<LayoutReading>(
                                        [&]() -> Result<LayoutReading, CommandError> {
                                          population = context.services.read_mapped_population(
                                              *entry->book, mapping, overrides);
                                          if (!population) return fail(workbook_read_failed());
                                          return population->preview_reading();
                                        },
                                        CommandError(workbook_read_failed())));
  // Checked after the reading, so a file that changed on disk meanwhile gets no review record. The
  // bool only gives the pool a value to return.
  LEDVIK_TRY(bool verified, program_kit::on_blocking_pool<bool>(
                                [&]() -> Result<bool, CommandError> {
                                  LEDVIK_TRY_VOID(verify_source_digest(entry->path, entry->digest));
                                  return true;
                                },
                                source_changed()));
  (void)verified;
  const SourceServices& services = context.services;
  ReviewRecord record{entry->path, entry->digest, mapping, overrides, generation};
  // The cache gets a test for books that may be inspected but not reviewed, and the error to give
  // for them. The population is kept only once this has succeeded, so a refused record leaves none
  // behind.
  LEDVIK_TRY_VOID(context.cache.finish_reading(
      record, [&services](const OpenedSource& book) { return is_unproved_legacy(services, book); },
      CommandError(legacy_inspection_only())));
  // The export of this review writes the population read here.
  context.cache.keep_population(record, std::move(population));
  return reading;
}

Result<SourceRowPage, CommandError> review_source_rows(CommandContext& context, const std::string& path,
                                                       const LayoutMapping& mapping,
                                                       const std::vector<FateOverride>& overrides,
                                                       const std::optional<std::string>& source_digest,
                                                       ReviewKind kind, std::uint64_t offset) {
  LEDVIK_TRY_VOID(context.cache.check_cached_source(path, source_digest));
  // The rows are served only for the mapping and overrides last applied; the copy is what the
  // later checks compare with.
  LEDVIK_TRY(ReviewRecord copy, context.cache.cached_review_matches(path, mapping, overrides));
  LEDVIK_TRY(std::shared_ptr<const OpenedSource> book, confirm_source_unchanged(context.cache, path));
  LEDVIK_TRY_VOID(context.cache.review_record_still_current(copy));
  if (!context.services.read_mapped_population) return fail(not_available_error());
  // Reads the population afresh instead of taking the one apply_layout kept, which is left for the
  // export. The page is cut inside the task, so the full list of rows never leaves it.
  LEDVIK_TRY(SourceRowPage page, program_kit::on_blocking_pool<SourceRowPage>(
                                     [&]() -> Result<SourceRowPage, CommandError> {
                                       auto population =
                                           context.services.read_mapped_population(*book, mapping, overrides);
                                       if (!population) return fail(workbook_read_failed());
                                       return review_page(book->find_sheet(mapping.sheet_name),
                                                          population->rows(), kind, offset);
                                     },
                                     CommandError(workbook_read_failed())));
  // The reading may have taken long, so the record is checked first, then the file. The file check
  // takes time as well, hence the last look at the record: a page is returned only if the review
  // held throughout.
  LEDVIK_TRY_VOID(context.cache.review_record_still_current(copy));
  LEDVIK_TRY(std::shared_ptr<const OpenedSource> again, confirm_source_unchanged(context.cache, path));
  (void)again;
  LEDVIK_TRY_VOID(context.cache.review_record_still_current(copy));
  return page;
}

}  // namespace ledvik::ledger_tidy
