/*
 * Turns a saved backup workbook back into the company's document and its list of files, for
 * comparison with what is stored. The file's path, size, location and digest are checked first,
 * and the archives are then parsed from the same bytes that were checked. Both archive sheets
 * spread long texts over numbered chunk rows, so each reader collects the rows, sorts and checks
 * the chunks, and joins them before decoding. The first problem found ends the work with its
 * message, and no partial result is returned.
 */
#include "storage/retention_archive.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <system_error>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;
namespace wb = import::workbook;

namespace {

// The largest inflated size read out of a saved backup: what the writer
// writes for a workbook at the size limit stays well below it.
constexpr std::uint64_t max_backup_expanded_bytes = 1'073'741'824;

// One data row: its cells' texts by column, and the kinds of the count cells.
struct Row {
  // One slot for each needed header, in the order they were asked for, not one for each sheet
  // column; a slot stays none when the row has no cell there.
  std::vector<std::optional<wb::Cell>> cells;  // by header index
  // The furthest column with a cell in this row, whether needed or not. It tells a row that stops
  // before a column from one whose cell there is blank.
  std::uint32_t last_column = 0;
};

// A missing cell, an empty one and an error all give an empty text, so callers treat the three
// alike as no value.
std::string cell_text(const std::optional<wb::Cell>& cell) {
  if (!cell) return {};
  switch (cell->kind()) {
    case wb::CellKind::empty:
    case wb::CellKind::error: return {};
    case wb::CellKind::boolean: return cell->boolean_value() ? "true" : "false";
    case wb::CellKind::number:
    case wb::CellKind::date_time: return wb::plain_decimal_text(cell->stored_text());
    default: return std::string(cell->stored_text());
  }
}

bool all_digits(std::string_view text) {
  // An empty text is refused explicitly, since all_of holds for an empty range and a blank would
  // otherwise count as 0.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only; callers test with `all_digits` first. Gives none when the value does not
// fit in 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view digits) {
  std::uint64_t out = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. With
    // 1844674407370955161 so far, a next digit 5 gives exactly UINT64_MAX and passes, while 6 is
    // refused.
    if (out > (UINT64_MAX - d) / 10) return std::nullopt;
    out = out * 10 + d;
  }
  return out;
}

// A whole number of at least 0: a number cell without fraction, or digits
// with an optional leading "+".
std::optional<std::uint64_t> count_value(const std::optional<wb::Cell>& cell) {
  if (!cell) return std::nullopt;
  if (cell->kind() == wb::CellKind::number || cell->kind() == wb::CellKind::date_time) {
    std::string text = wb::plain_decimal_text(cell->stored_text());
    // A fraction or a minus sign leaves a character that is not a digit in the decimal text, so
    // 3.5 and -1 are refused here.
    if (!all_digits(text)) return std::nullopt;
    return digits_value(text);
  }
  if (cell->kind() != wb::CellKind::text) return std::nullopt;
  std::string_view text = cell->stored_text();
  // Removes a single sign: "+3" gives 3, while "+" and "++3" fail the digit test.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  return digits_value(text);
}

// The data rows of a sheet under its header row, the needed columns found
// by exact header text.
struct SheetRows {
  // Runs parallel to `Row::cells`: entry h is the sheet column that fills slot h.
  std::vector<std::uint32_t> columns;  // of the needed headers
  std::vector<Row> rows;
};

Result<SheetRows> sheet_rows(const wb::Workbook& book, const std::string& name,
                             const std::vector<std::string_view>& headers) {
  const wb::Sheet* sheet = book.find_sheet(name);
  if (sheet == nullptr) return fail("Cannot read the " + name + " worksheet: the workbook has no sheet of that name.");
  const auto used = sheet->used_range();
  if (!used || sheet->cell_count() == 0) return fail("The " + name + " worksheet is empty.");
  // The first used row is taken as the header, so blank rows above it do not matter.
  const std::uint32_t header_row = used->first_row;
  std::map<std::string, std::vector<std::uint32_t>> found;
  const auto [first, last] = sheet->row_cells(header_row);
  // Keeps every column for a header text, so that a needed header appearing twice can be refused
  // instead of one being picked. Other headers may be present or repeated freely.
  for (std::size_t i = first; i < last; ++i) found[cell_text(sheet->cell(i))].push_back(sheet->cell(i).column());
  SheetRows out;
  for (std::string_view header : headers) {
    const auto at = found.find(std::string(header));
    if (at == found.end()) return fail("The " + name + " worksheet is missing '" + std::string(header) + "'.");
    if (at->second.size() > 1) {
      return fail("The " + name + " worksheet contains more than one '" + std::string(header) + "' column.");
    }
    out.columns.push_back(at->second.front());
  }
  // Goes on at the first cell after the header row, which relies on the sheet holding its cells
  // row by row.
  std::size_t i = last;
  while (i < sheet->cell_count()) {
    const std::uint32_t row = sheet->cell(i).row();
    const auto [row_first, row_last] = sheet->row_cells(row);
    Row data;
    data.cells.resize(headers.size());
    bool any = false;
    for (std::size_t c = row_first; c < row_last; ++c) {
      const wb::Cell cell = sheet->cell(c);
      // A row whose cells all give empty texts is dropped below, so blank rows left in the sheet
      // are not reported as bad data.
      if (!cell_text(cell).empty()) any = true;
      data.last_column = std::max(data.last_column, cell.column());
      for (std::size_t h = 0; h < out.columns.size(); ++h) {
        if (out.columns[h] == cell.column()) data.cells[h] = cell;
      }
    }
    if (any) out.rows.push_back(std::move(data));
    // Moves on by at least one cell, so the loop ends whatever range the row lookup gave.
    i = std::max(row_last, i + 1);
  }
  return out;
}

struct Chunk {
  std::uint64_t number = 0;
  std::uint64_t count = 0;
  // Where the chunk's text is found, so sorting moves these small records and leaves the texts in
  // place.
  std::size_t row = 0;
};

// Whether chunks sorted by number run 1 to n, n the first's count, each
// carrying count n.
bool complete_chunks(std::vector<Chunk>& chunks) {
  // Sorts the caller's vector itself, and callers depend on that order when they join the texts.
  std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.number < b.number; });
  if (chunks.empty()) return false;
  const std::uint64_t n = chunks.front().count;
  // With as many chunks as the count says and numbers that must run from 1 without a break, gaps
  // and duplicates cannot pass. For a count of 3, the numbers 2, 1, 3 are accepted, 1, 2 fail here
  // on size, and 1, 2, 2 fail at the third position.
  if (n < 1 || n != chunks.size()) return false;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].number != i + 1 || chunks[i].count != n) return false;
  }
  return true;
}

Result<json::Value> read_full_data_archive(const wb::Workbook& book) {
  LEDVIK_TRY(SheetRows sheet, sheet_rows(book, "Full Data Archive", {"Chunk", "Chunk count", "JSON"}));
  std::vector<Chunk> chunks;
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const Row& row = sheet.rows[r];
    const auto number = count_value(row.cells[0]);
    if (!number) return fail(std::string("A full-data archive row has an invalid chunk number."));
    const auto count = count_value(row.cells[1]);
    if (!count) return fail(std::string("A full-data archive row has an invalid chunk count."));
    // A row that ends before the JSON column is refused. A row that reaches it with a blank cell
    // is kept and adds nothing to the joined text.
    if (row.last_column < sheet.columns[2]) return fail(std::string("A full-data archive row is missing JSON."));
    chunks.push_back({*number, *count, r});
  }
  if (chunks.empty()) return fail(std::string("The Full Data Archive worksheet has no chunks."));
  if (!complete_chunks(chunks)) return fail(std::string("The Full Data Archive worksheet has incomplete chunks."));
  std::string joined;
  // The chunks are in number order by now, whatever order the sheet had. A single chunk need not
  // be valid JSON, so parsing waits for the whole text.
  for (const Chunk& chunk : chunks) joined += cell_text(sheet.rows[chunk.row].cells[2]);
  auto value = json::read_strict_json_value(joined);
  if (!value) return fail("The Full Data Archive worksheet contains invalid JSON: " + value.error());
  return std::move(*value);
}

// Looks at the text only and touches no file. "evidence/w01.pdf" passes; "/a", "a/", "a//b" and
// "../a" do not.
bool safe_stored_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Accepts ASCII text without whitespace at either end; the type and subtype inside are not
// examined.
bool valid_mime(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  for (char c : text) {
    // char may be signed, in which case bytes above 127 would be negative and slip past the
    // comparison.
    const auto u = static_cast<unsigned char>(c);
    if (u > 127) return false;
  }
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  return !space(text.front()) && !space(text.back());
}

// Uppercase digits are refused. Archive rows must already be lowercase, while the digest given by
// the caller is lowered before it gets here.
bool lower_hex_64(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// One chunk row of a stored file. Type, digest and size describe the whole file and are repeated
// on each of its rows, so they can be checked against each other.
struct FileRow {
  std::string mime, sha;
  std::uint64_t size = 0;
  Chunk chunk;
  std::string base64;
};

// Works in two passes: the first validates each row and groups the rows by stored path, the second
// rebuilds each file and checks it. A sheet with headers but no rows gives an empty list, the case
// of a company without stored files.
Result<std::vector<RetainedFile>> read_evidence_file_archive(const wb::Workbook& book) {
  LEDVIK_TRY(SheetRows sheet, sheet_rows(book, "Evidence File Archive",
                                         {"Stored path", "MIME type", "SHA-256", "Size bytes", "Chunk", "Chunk count",
                                          "Base64"}));
  // Remembers the order in which paths first appear, since the map would give them sorted by name.
  std::vector<std::string> order;
  std::map<std::string, std::vector<FileRow>> groups;
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const Row& row = sheet.rows[r];
    const std::string path = cell_text(row.cells[0]);
    if (path.empty()) return fail(std::string("An evidence-file archive row is missing its stored path."));
    if (!safe_stored_path(path)) return fail(std::string("The Evidence File Archive contains an unsafe or empty stored path."));
    FileRow file;
    file.mime = cell_text(row.cells[1]);
    if (file.mime.empty()) return fail(std::string("An evidence-file archive row is missing its MIME type."));
    if (!valid_mime(file.mime)) return fail(std::string("An evidence-file archive row contains an invalid MIME type."));
    file.sha = cell_text(row.cells[2]);
    if (file.sha.empty()) return fail(std::string("An evidence-file archive row is missing its SHA-256."));
    if (!lower_hex_64(file.sha)) {
      return fail(std::string("An evidence-file archive row contains an invalid lowercase SHA-256."));
    }
    const auto size = count_value(row.cells[3]);
    if (!size) return fail(std::string("An evidence-file archive row contains an invalid byte size."));
    const auto number = count_value(row.cells[4]);
    if (!number) return fail(std::string("An evidence-file archive row contains an invalid chunk number."));
    const auto count = count_value(row.cells[5]);
    if (!count) return fail(std::string("An evidence-file archive row contains an invalid chunk count."));
    file.base64 = cell_text(row.cells[6]);
    // An empty stored file is archived as one chunk of no data.
    if (file.base64.empty() && *size != 0) {
      return fail(std::string("An evidence-file archive row is missing Base64 data."));
    }
    file.size = *size;
    // The row index counts within this path's group, not within the sheet, and is taken before the
    // row is added, so the first row gets 0.
    file.chunk = {*number, *count, groups[path].size()};
    // Must run before the row is added: an empty group is what marks a path as new.
    if (groups[path].empty()) order.push_back(path);
    groups[path].push_back(std::move(file));
  }
  std::vector<RetainedFile> out;
  for (const std::string& path : order) {
    std::vector<FileRow>& rows = groups[path];
    if (rows.empty()) return fail(std::string("An evidence-file archive entry has no chunks."));
    std::vector<Chunk> chunks;
    for (const FileRow& row : rows) chunks.push_back(row.chunk);
    const std::string incomplete = "The Evidence File Archive has incomplete or inconsistent chunks for '" + path + "'.";
    if (!complete_chunks(chunks)) return fail(incomplete);
    // Sorting has put chunk 1 in front, so its row is the reference for the others, wherever it
    // stood in the sheet.
    const FileRow& first = rows[chunks.front().row];
    std::uint64_t total = 0;
    for (const Chunk& chunk : chunks) {
      const FileRow& row = rows[chunk.row];
      if (row.mime != first.mime || row.sha != first.sha || row.size != first.size) return fail(incomplete);
      // An unsigned sum that wraps is smaller than what it started from, which is what this
      // detects.
      if (total + row.base64.size() < total) return fail(std::string("The Evidence File Archive Base64 length overflowed."));
      total += row.base64.size();
    }
    std::string joined;
    joined.reserve(total);
    // The pieces are joined before decoding, because a chunk boundary may fall inside a Base64
    // group.
    for (const Chunk& chunk : chunks) joined += rows[chunk.row].base64;
    const auto decoded = platform::decode_base64(joined);
    if (!decoded) return fail("The Evidence File Archive contains invalid Base64 for '" + path + "'.");
    // The stated size and digest must both fit the decoded bytes, so an entry in the result has
    // been matched against real content and not just copied from the sheet.
    if (decoded->size() != first.size) return fail("The Evidence File Archive byte size does not match '" + path + "'.");
    LEDVIK_TRY(std::string digest, core::source_sha256_hex(std::span<const unsigned char>(*decoded)));
    if (digest != first.sha) return fail("The Evidence File Archive SHA-256 does not match '" + path + "'.");
    // The decoded bytes are dropped here; path, type, digest and size are what the result keeps.
    out.push_back({path, first.mime, first.sha, first.size});
  }
  return out;
}

// Strictly inside: a path equal to the outer folder does not count.
bool lies_inside(const fs::path& inner, const fs::path& outer) { return inner != outer && lies_within(inner, outer); }

}  // namespace

Result<BackupArchives> read_backup_archives(std::span<const std::uint8_t> bytes) {
  import::SourceLimits limits;
  limits.max_source_bytes = max_backup_workbook_bytes;
  // The expansion limit is raised only as far as the package itself declares, up to the constant
  // above, and never falls below the default. A package declaring 3 GiB is held to the cap, and
  // one whose size cannot be read counts as 0 and keeps the default.
  const auto declared = wb::declared_package_size(bytes);
  limits.max_expanded_bytes =
      std::max(limits.max_expanded_bytes, std::min(declared.value_or(0), max_backup_expanded_bytes));
  auto book = wb::read_workbook(bytes, limits);
  if (!book) return fail("The saved company backup is not a readable XLSX workbook: " + book.error().description);
  BackupArchives out;
  // The document is read first, so its message is the one reported when both sheets are damaged.
  LEDVIK_TRY(out.document, read_full_data_archive(*book));
  LEDVIK_TRY(out.files, read_evidence_file_archive(*book));
  return out;
}

Result<BackupArchives> verify_saved_company_backup(const fs::path& data_dir, const fs::path& backup_path,
                                                   std::uint64_t expected_bytes, std::string_view expected_sha256) {
  if (backup_path.empty()) return fail(std::string("A saved Excel backup path is required before removal."));
  std::string extension = backup_path.extension().string();
  // Only ASCII letters are lowered, independent of the locale, so ".XLSX" is accepted as well.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (extension != ".xlsx") return fail(std::string("The company backup must be a saved .xlsx workbook."));
  // The size and digest arguments are checked before the disk is touched, so a malformed request
  // fails without looking at the file.
  if (expected_bytes < 1 || expected_bytes > max_backup_workbook_bytes) {
    return fail(std::string("The saved company backup has an invalid size."));
  }
  std::string sha(expected_sha256);
  std::transform(sha.begin(), sha.end(), sha.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (!lower_hex_64(sha)) return fail(std::string("The saved company backup SHA-256 is invalid."));

  struct stat info {};
  // lstat does not follow a link, so a link to a workbook is refused itself instead of its target
  // being checked.
  if (::lstat(backup_path.c_str(), &info) != 0) return fail("Cannot verify the saved company backup: " + std::generic_category().message(errno));
  if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) {
    return fail(std::string("The saved company backup must be a regular workbook file."));
  }
  // A cheap early check that spares reading a file of the wrong size; it is repeated below on the
  // bytes actually read.
  if (static_cast<std::uint64_t>(info.st_size) != expected_bytes) {
    return fail(std::string("The saved company backup size does not match the completed export."));
  }
  std::error_code ec;
  // Both paths are resolved before they are compared, so a ".." or a linked folder cannot hide
  // that the backup lies in the data folder. There it would sit among the data whose removal it is
  // meant to cover.
  const fs::path backup = fs::canonical(backup_path, ec);
  if (ec) return fail("Cannot verify the saved company backup path: " + ec.message());
  const fs::path data = fs::canonical(data_dir, ec);
  if (ec) return fail("Cannot verify the Diesel data directory: " + ec.message());
  if (lies_inside(backup, data)) return fail(std::string("Save the company backup outside Ledvik's application-data folder."));

  // The read has its own limit, since the file may have grown after its size was taken.
  auto read = platform::read_user_file(backup_path, max_backup_workbook_bytes);
  if (!read) {
    if (read.error().kind == platform::ReadFailure::TooLarge) {
      return fail(std::string("Workbook export exceeds the 100 MB local safety limit."));
    }
    return fail("Cannot read the saved company backup: " + read.error().message);
  }
  const std::string& bytes = *read;
  LEDVIK_TRY_VOID(check_evidence_workbook_bytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  // The earlier size came from a separate look at the file; this one belongs to the bytes in
  // memory.
  if (bytes.size() != expected_bytes) return fail(std::string("The saved company backup changed while it was verified."));
  LEDVIK_TRY(std::string digest, core::source_sha256_hex(std::string_view(bytes)));
  if (digest != sha) return fail(std::string("The saved company backup SHA-256 does not match the completed export."));
  // Parses the same bytes the digest was computed from. Reading the file again here would let its
  // content differ from what was verified.
  return read_backup_archives(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace ledvik::fuel_register
