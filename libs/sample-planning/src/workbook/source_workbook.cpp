/*
 * Opens a workbook from a path or from bytes and converts its sheets by name, reporting failures
 * as a SourceWorkbookError whose text() is the message. A path is reduced to a file name and read
 * up to a size bound; the bytes are then parsed and hashed side by side, and checked for format
 * and reserved sheet names. The resulting OpenedWorkbook holds name, digest and parsed book, and
 * read_source_sheet works from it without touching the file again.
 */
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

#include <optional>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::sample_planning::workbook {
namespace {

namespace wb = import::workbook;
using Kind = SourceWorkbookError::Kind;

Failure<SourceWorkbookError> error(Kind kind, std::string detail = {}) {
  return fail(SourceWorkbookError{kind, std::move(detail)});
}

Failure<SourceWorkbookError> cannot_inspect(std::string message) {
  return error(Kind::CannotInspect, std::move(message));
}

bool ends_with(std::string_view text, std::string_view suffix) {
  // The size test must come first: with a shorter text the unsigned subtraction would wrap and
  // substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The span views the caller's characters without copying, so the text must outlive it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string SourceWorkbookError::text() const {
  switch (kind) {
    case Kind::UnsupportedKind:
      return "Only native .xlsx and legacy .xls workbooks are supported.";
    case Kind::NoFileName:
      return "The workbook path has no file name.";
    case Kind::CannotRead:
      return "Cannot read workbook: " + detail;
    case Kind::CannotInspect:
      return "Cannot inspect workbook: " + detail;
    case Kind::NoSuchSheet:
      return "Workbook has no sheet named '" + detail + "'.";
  }
  // Reached only if kind holds a value outside the enumerators. With no default label, a compiler
  // can warn when a new kind lacks its message.
  return "Cannot inspect workbook: " + detail;
}

std::string reader_failure_message(std::string_view description) {
  // The match ignores case and may fall anywhere in the description; the whole text is then
  // replaced, not just the matching part.
  if (text::ascii_lower(description).find("parsefloat") != std::string::npos) {
    return std::string(headings_not_text_message);
  }
  return std::string(description);
}

Result<void> refuse_reserved_sheets(std::span<const std::string_view> sheet_names) {
  // Reserved names form the outer loop, so when several are present the message follows their
  // order in the table, not the order of the sheets. Names must match exactly, including case.
  for (const ReservedSheet& reserved : reserved_sheets) {
    for (std::string_view name : sheet_names) {
      if (name == reserved.name) return fail(std::string(reserved.message));
    }
  }
  return ok();
}

Result<void> refuse_reserved_sheets(const wb::Workbook& book) {
  std::vector<std::string_view> names;
  names.reserve(book.sheets().size());
  for (const wb::Sheet& sheet : book.sheets()) names.push_back(sheet.name());
  return refuse_reserved_sheets(names);
}

// Trailing slashes are dropped first, so "/data/book.xlsx/" gives "book.xlsx", while "/" leaves
// nothing and is refused, as are the directory names "." and "..".
Result<std::string, SourceWorkbookError> workbook_file_name(const std::filesystem::path& path) {
  std::string_view text = path.native();
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const std::size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == ".." || name == "." || !text::is_valid_utf8(name)) return error(Kind::NoFileName);
  return std::string(name);
}

Result<SourceWorkbookKind, SourceWorkbookError> workbook_kind_for_path(std::string_view file_name) {
  // Lowering the name first makes "BOOK.XLS" count as xls. The two tests cannot both match, since
  // "book.xlsx" ends in "xlsx", not ".xls".
  const std::string lower = text::ascii_lower(file_name);
  if (ends_with(lower, ".xlsx")) return SourceWorkbookKind::xlsx;
  if (ends_with(lower, ".xls")) return SourceWorkbookKind::xls;
  return error(Kind::UnsupportedKind);
}

Result<void, SourceWorkbookError> check_workbook_container(std::span<const std::uint8_t> bytes) {
  import::LimitReached reached;
  // The sniff can record in reached which limit was hit, and the refusal message is built from
  // both.
  auto verdict = import::sniff_workbook_container(bytes, source_limits, &reached);
  if (!verdict) return cannot_inspect(import::workbook_refusal_message(verdict.error(), reached));
  return ok();
}

Result<OpenedWorkbook, SourceWorkbookError> open_source_workbook_bytes(std::string file_name,
                                                                       std::span<const std::uint8_t> bytes) {
  auto kind = workbook_kind_for_path(file_name);
  if (!kind) {
    // The container is judged before the name, so a file that is no workbook
    // at all says so whatever it is called.
    LEDVIK_TRY_VOID(check_workbook_container(bytes));
    return fail(std::move(kind).error());
  }
  // The reader checks the container in the same pass that reads it; the
  // file's digest is taken beside it (and is not needed if the read fails).
  std::optional<Result<std::string>> fingerprint;
  std::optional<Result<wb::Workbook, wb::WorkbookReadFailure>> read;
  // Each task writes only its own optional, so they need no lock. Both must have finished when
  // run_beside returns, because the results are dereferenced straight after.
  core::run_beside([&] { fingerprint.emplace(core::source_sha256_hex(bytes)); },
                   [&] { read.emplace(wb::read_workbook(bytes, source_limits)); });
  auto& book = *read;
  if (!book) {
    const wb::WorkbookReadFailure& failure = book.error();
    // A structured refusal comes with its limit and takes precedence; otherwise the free-text
    // description is used.
    if (failure.refusal) return cannot_inspect(import::workbook_refusal_message(*failure.refusal, failure.limit));
    return cannot_inspect(reader_failure_message(failure.description));
  }
  const wb::WorkbookFormat expected =
      *kind == SourceWorkbookKind::xlsx ? wb::WorkbookFormat::xlsx : wb::WorkbookFormat::xls;
  // The name and the content must agree: a zip package named book.xls is read without trouble but
  // refused here.
  if (book->format() != expected) {
    return cannot_inspect(*kind == SourceWorkbookKind::xlsx
                              ? "the file is a compound document, not an xlsx package"
                              : "the file is a zip package, not an OLE compound document");
  }
  if (auto reserved = refuse_reserved_sheets(*book); !reserved) return cannot_inspect(reserved.error());
  // The digest is checked last, so a fault in the workbook itself is reported before a failed
  // hash.
  if (!*fingerprint) return cannot_inspect(std::move(*fingerprint).error());
  return OpenedWorkbook{std::move(file_name), std::move(*fingerprint).value(), std::move(book).value()};
}

Result<OpenedWorkbook, SourceWorkbookError> open_source_workbook(const std::filesystem::path& path) {
  LEDVIK_TRY(std::string file_name, workbook_file_name(path));
  // A trailing separator after the file name names the same file.
  std::string_view native = path.native();
  while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
  // One byte more than the limit is read, so an oversized file reaches the
  // container check and is refused by size like any other.
  auto bytes = platform::read_user_file(std::filesystem::path(native), source_limits.max_source_bytes + 1);
  if (!bytes) {
    // A file too large to read is reported as CannotInspect with the resource limit message, not
    // as CannotRead, so callers see one kind of error for size.
    if (bytes.error().kind == platform::ReadFailure::TooLarge) {
      return cannot_inspect(std::string(import::workbook_refusal_message(import::WorkbookRefusal::resource_limit)));
    }
    return error(Kind::CannotRead, bytes.error().message);
  }
  // The bytes stay owned by this function until the call returns, which keeps the span valid
  // throughout.
  return open_source_workbook_bytes(std::move(file_name), as_bytes(*bytes));
}

Result<SourceSheet, SourceWorkbookError> read_source_sheet(const OpenedWorkbook& opened, std::string_view sheet_name) {
  const wb::Sheet* sheet = opened.book.find_sheet(sheet_name);
  if (sheet == nullptr) return error(Kind::NoSuchSheet, std::string(sheet_name));
  // Formulas are gathered from the whole sheet and no row limit is passed, so the result covers
  // the full used area.
  const FormulaPositions formulas = collect_formula_positions(*sheet, FormulaScope::All);
  return build_source_sheet(opened.file_name, opened.fingerprint, sheet->name(), sheet->visibility(), *sheet,
                            formulas, std::nullopt);
}

// Each call reads and parses the file anew. To take several sheets from one workbook, open it once
// and call read_source_sheet for each.
Result<SourceSheet, SourceWorkbookError> load_source_workbook(const std::filesystem::path& path,
                                                              std::string_view sheet_name) {
  LEDVIK_TRY(OpenedWorkbook opened, open_source_workbook(path));
  return read_source_sheet(opened, sheet_name);
}

}  // namespace ledvik::sample_planning::workbook
