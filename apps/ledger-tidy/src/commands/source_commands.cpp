/*
 * Turns a source path into a cached workbook and the reply describing it, and later cuts row
 * windows out of that cached book. Both opening commands take a generation number first, then
 * read, digest and open the bytes, build the reply from the resulting entry, and store the entry
 * last. A window request does not read the file again: it finds the book by path and digest and
 * checks after the cutting that the cache still holds it. The heavy steps run on the blocking
 * pool.
 */
#include "commands/source_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "client_folder/client_folder.hpp"
#include "commands/workbook_proposal.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "publication/export_errors.hpp"
#include "publication/source_access.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

namespace fs = std::filesystem;


std::span<const std::uint8_t> as_bytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Zero stands for a sheet without rows; otherwise this is the number the row itself carries, not
// its index.
std::uint32_t first_row_number(const SourceSheet& sheet) {
  return sheet.empty() ? 0 : sheet.row(0).number();
}
std::uint32_t last_row_number(const SourceSheet& sheet) {
  return sheet.empty() ? 0 : sheet.row(sheet.row_count() - 1).number();
}

// The row's own size sets the number of cells, so a short row is not padded here to the sheet's
// width.
PreviewRow preview_row(const RowView& row) {
  PreviewRow out{row.number(), {}};
  out.cells.reserve(row.size());
  for (std::size_t c = 0; c < row.size(); ++c) out.cells.push_back(row[c].to_cell());
  return out;
}

// Each proof block counts as one account: two blocks with 3 and 5 postings give 2 accounts and 8
// postings. Continuity rows are the subset of postings whose flag is set.
LegacyAlignmentSummary alignment_summary(const core::AlignmentProof& proof) {
  LegacyAlignmentSummary s;
  s.printed_amount_columns = proof.printed_amount_columns;
  s.physical_amount_columns = proof.physical_amount_columns;
  s.accounts = proof.blocks.size();
  for (const core::BlockProof& block : proof.blocks) {
    s.postings += block.postings.size();
    for (const core::PostingProof& posting : block.postings) {
      if (posting.unchanged_running_continuity) ++s.continuity_rows;
    }
  }
  return s;
}

// Used when a legacy source has facts but no proof; the question tells the user at which physical
// row the proof stopped and why.
LegacyInspectionSummary inspection_summary(const LegacyFacts& facts) {
  LegacyInspectionSummary s;
  s.physical_rows = facts.physical_rows;
  s.physical_columns = facts.physical_columns;
  s.explicit_cells = facts.explicit_cells;
  s.records = facts.records;
  s.mapping_confirmed = facts.mapping_confirmed;
  s.question = std::string(kLegacyInspectionText) + " Source proof stopped at physical row " +
               std::to_string(facts.stop_row) + ": " + facts.stop_reason + ".";
  return s;
}

// Runs `work` on the blocking pool; a worker that stops without a result
// answers WORKBOOK_READ_FAILED.
template <class F>
auto on_pool(F&& work) {
  return program_kit::on_blocking_pool(std::forward<F>(work), CommandError(workbook_read_failed()));
}

Result<OpenedWorkbook, CommandError> the_opening(CommandContext& context, const std::string& path,
                                                 std::uint64_t generation,
                                                 const std::optional<std::string>& accounting_system) {
  // The lambda borrows its arguments by reference, which holds because on_pool hands back the
  // finished result before this function goes on. An error here or in the next step returns before
  // anything is stored.
  LEDVIK_TRY(OpenSourceEntry entry, on_pool([&] { return reopen_source(context.services, path); }));
  LEDVIK_TRY(OpenedWorkbook reply,
             on_pool([&] { return describe_opened_source(context.services, entry, accounting_system); }));
  // Copied before the entry is moved into the cache on the next line; describe_opened_source
  // leaves this field blank.
  reply.source_digest = entry.digest;
  // The generation decides whether the entry may be stored. If a newer opening has begun, its
  // error is returned and the finished reply is dropped.
  LEDVIK_TRY_VOID(context.cache.store_opened_source(generation, std::move(entry)));
  return reply;
}

// The services with each sheet's layout suggested once: the workbook's
// proposal and the sheet candidates of one reply share the suggestion.
SourceServices suggesting_once(const SourceServices& services) {
  SourceServices once = services;
  // A missing suggester stays missing, rather than being hidden inside a non-empty wrapper that
  // would throw when called.
  if (!services.suggest_layout) return once;
  // Held by shared pointer so that copies of the function object fill one map. The keys are sheet
  // addresses, so the result may be used only while the book lives and its sheets stay in place.
  // The accounting system is not part of the key: one value per returned object is assumed.
  auto suggested = std::make_shared<std::map<const SourceSheet*, LayoutMapping>>();
  once.suggest_layout = [suggest = services.suggest_layout, suggested](
                            const OpenedSource& book, const SourceSheet& sheet,
                            const std::optional<std::string>& accounting_system) {
    auto [at, fresh] = suggested->try_emplace(&sheet);
    if (fresh) at->second = suggest(book, sheet, accounting_system);
    return at->second;
  };
  return once;
}

}  // namespace

Result<OpenSourceEntry, CommandError> reopen_source(const SourceServices& services, const std::string& path) {
  auto read = read_permitted_source(path);
  if (!read) {
    // Only the refusal of the path keeps its own error; other read failures become the general
    // read failure.
    if (read.error().code == path_not_permitted_code) return fail(std::move(read).error());
    return fail(workbook_read_failed());
  }
  // Shared so that the entry keeps the very bytes that were digested and opened, without a second
  // copy.
  auto bytes = std::make_shared<const std::string>(std::move(read).value());
  const std::string name = fs::path(path).filename().string();
  // A path that ends in a separator has an empty file name and is refused here.
  if (name.empty() || !platform::is_valid_utf8(name)) return fail(workbook_read_failed());
  // The content, not the extension, picks the opener.
  const bool legacy = is_legacy_worksheet_stream(as_bytes(*bytes));
  const SourceServices::Opener& opener = legacy ? services.inspect_legacy_workbook : services.open_source_book;
  if (!opener) return fail(not_available_error());
  // The digest only reads the bytes the opening reads: taken beside it. An
  // opening that fails answers first, as if the digest had not been taken.
  std::optional<Result<std::string>> digest;
  std::optional<Result<OpenedSource, SourceError>> opened;
  // Both optionals are filled once run_beside returns, which is why they are dereferenced below
  // without a check.
  core::run_beside([&] { digest = core::source_sha256_hex(*bytes); },
                   [&] { opened = opener(as_bytes(*bytes), name); });
  LEDVIK_TRY(OpenedSource book, std::move(*opened));
  // Must come before the return statement, which moves the book away.
  if (services.record_source_path) services.record_source_path(book, path);
  if (!*digest) return fail(workbook_read_failed());
  return OpenSourceEntry{path, std::move(*digest).value(), std::make_shared<const OpenedSource>(std::move(book)),
                         std::move(bytes)};
}

std::optional<std::string> read_launch_accounting_system(const ShellFolders& folders) {
  // Every missing step (no folder hook, no documents folder, no papers root) gives nothing instead
  // of an error, so an opening goes on without the accounting system.
  std::optional<fs::path> documents = folders.documents ? folders.documents() : std::nullopt;
  if (!documents) return std::nullopt;
  auto root = resolve_client_papers_root(*documents);
  if (!root) return std::nullopt;
  return program_kit::launch_engagement_text(*root, "accountingSystem");
}

std::optional<SheetPreview> source_window(const std::vector<SourceSheet>& sheets, std::string_view name,
                                         std::uint32_t anchor) {
  auto found = std::find_if(sheets.begin(), sheets.end(), [&](const SourceSheet& s) { return s.name() == name; });
  if (found == sheets.end()) return std::nullopt;
  const SourceSheet& sheet = *found;
  SheetPreview preview{sheet.name(), static_cast<std::uint32_t>(sheet.width()), {}};
  if (sheet.empty()) return preview;
  const std::uint32_t first = first_row_number(sheet);
  const std::uint32_t last = last_row_number(sheet);
  std::uint32_t start = std::max(anchor, first);
  // Keeps the window full near the end: with rows 5 to 100 and anchor 95, the cap is 81 and rows
  // 81 to 100 are shown. The test against 19 prevents unsigned wrap-around on short sheets, where
  // the cap falls back to the first row.
  const std::uint32_t cap = std::max(last < 19 ? 0u : last - 19, first);
  start = std::min(start, cap);
  std::size_t lo = 0;
  std::size_t hi = sheet.row_count();
  // Binary search for the first row numbered at least `start`; it needs row numbers in ascending
  // order. Numbers may have gaps: with rows 1, 2 and 10 and a start of 3 it lands on row 10.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (sheet.row(mid).number() < start) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The limit counts rows, not row numbers, so gaps let a window span more than 20 numbers, or
  // hold fewer than 20 rows near the end.
  for (std::size_t r = lo; r < sheet.row_count() && preview.rows.size() < 20; ++r) {
    preview.rows.push_back(preview_row(sheet.row(r)));
  }
  return preview;
}

Result<OpenedWorkbook, CommandError> describe_opened_source(const SourceServices& shared_services,
                                                            const OpenSourceEntry& entry,
                                                            const std::optional<std::string>& accounting_system) {
  const OpenedSource& book = *entry.book;
  const SourceServices services = suggesting_once(shared_services);
  OpenedWorkbook reply;
  reply.mapping = propose_workbook_layout(services, book, accounting_system);
  // Needed before front() below, which is undefined on an empty vector.
  if (book.sheets.empty()) return fail(workbook_read_failed());
  const std::string& window_sheet =
      reply.mapping.sheet_name.empty() ? book.sheets.front().name() : reply.mapping.sheet_name;
  // Leaves four rows of context above the header: header row 7 gives anchor 3. Smaller header rows
  // give 0 instead of wrapping, and source_window raises that to the first row.
  const std::uint32_t anchor = reply.mapping.header_row < 4 ? 0 : reply.mapping.header_row - 4;
  std::optional<SheetPreview> window = source_window(book.sheets, window_sheet, anchor);
  if (!window) return fail(workbook_read_failed());
  reply.preview = std::move(*window);

  const bool legacy = book.legacy_inspection != nullptr || book.inspection_only;
  const bool unproved = legacy && is_unproved_legacy(services, book);
  if (legacy) {
    std::optional<LegacyFacts> facts = services.legacy_facts ? services.legacy_facts(book) : std::nullopt;
    // A proof yields the alignment summary, facts without one yield the inspection question, and
    // no facts leave both fields unset.
    if (facts && facts->proof) {
      reply.legacy_alignment = alignment_summary(*facts->proof);
    } else if (facts) {
      reply.legacy_inspection = inspection_summary(*facts);
    }
  }
  // In these cases every sheet candidate repeats the proposal for the whole book. Otherwise each
  // sheet gets its own suggestion, taken from the shared map if the workbook proposal already
  // asked for it.
  const bool reuse_proposal = unproved || (has_csv_extension(book.file_name) && !legacy);
  for (const SourceSheet& sheet : book.sheets) {
    reply.sheet_names.push_back(sheet.name());
    SheetCandidate candidate;
    candidate.name = sheet.name();
    candidate.visibility = sheet.visibility();
    candidate.has_content = sheet_has_content(sheet);
    candidate.first_row = first_row_number(sheet);
    candidate.last_row = last_row_number(sheet);
    candidate.column_count = static_cast<std::uint32_t>(sheet.width());
    candidate.proposal = reuse_proposal ? reply.mapping : services.suggest_layout(book, sheet, accounting_system);
    reply.sheet_candidates.push_back(std::move(candidate));
  }
  reply.path = entry.path;
  reply.file_name = book.file_name;
  reply.source_fingerprint = book.native_fingerprint;
  return reply;
}

void clear_workbook(BookCache& cache) { cache.clear(); }

Result<OpenedWorkbook, CommandError> open_source_workbook(CommandContext& context, const std::string& path) {
  const std::uint64_t generation = context.cache.begin_generation();
  const std::optional<std::string> system = read_launch_accounting_system(context.folders);
  return the_opening(context, path, generation, system);
}

Result<std::optional<OpenedWorkbook>, CommandError> pick_source_workbook(CommandContext& context) {
  // Begun before the dialog opens, so even a cancelled dialog supersedes an opening that was still
  // running.
  const std::uint64_t generation = context.cache.begin_generation();
  platform::OpenDialogOptions options;
  options.title = "Open general ledger";
  options.filters = {{"Ledger source", {"xlsx", "xls", "csv"}}};
  auto answer = platform::open_dialog(options);
  if (!answer) return fail(workbook_read_failed());
  // Cancelling is a success that carries no workbook, distinct from a failed dialog above.
  if (!*answer) return std::optional<OpenedWorkbook>();
  const std::vector<fs::path>& chosen = **answer;
  if (chosen.size() != 1 || !chosen.front().is_absolute()) return fail(workbook_read_failed());
  const std::string path = papers::path_text(chosen.front());
  const std::optional<std::string> system = read_launch_accounting_system(context.folders);
  LEDVIK_TRY(OpenedWorkbook reply, the_opening(context, path, generation, system));
  return std::optional<OpenedWorkbook>(std::move(reply));
}

Result<SourceWindow, CommandError> preview_source_window(CommandContext& context, const std::string& path,
                                                         const std::string& source_digest,
                                                         const std::string& sheet_name, std::uint32_t anchor) {
  auto noted = context.cache.entry_at_generation(path, source_digest);
  if (!noted) return fail(review_changed());
  // This copy of the pointer keeps the book alive for the worker even if the cache is cleared or
  // refilled meanwhile.
  const std::shared_ptr<const OpenedSource> book = noted->first.book;
  const std::uint64_t generation = noted->second;
  LEDVIK_TRY(SourceWindow window, on_pool([&]() -> Result<SourceWindow, CommandError> {
               const std::vector<SourceSheet>& sheets = book->sheets;
               auto found = std::find_if(sheets.begin(), sheets.end(),
                                         [&](const SourceSheet& s) { return s.name() == sheet_name; });
               if (found == sheets.end()) return fail(workbook_read_failed());
               std::optional<SheetPreview> preview = source_window(sheets, sheet_name, anchor);
               if (!preview) return fail(workbook_read_failed());
               return SourceWindow{source_digest, generation, first_row_number(*found), last_row_number(*found),
                                   std::move(*preview)};
             }));
  // The cache may have changed while the pool was working; a window of a replaced book is
  // discarded rather than shown beside the new one.
  if (!context.cache.still_holds(path, source_digest, generation)) return fail(review_changed());
  return window;
}

}  // namespace ledvik::ledger_tidy
