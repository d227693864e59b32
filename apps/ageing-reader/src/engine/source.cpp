/*
 * Turns an age analysis file into grids of cells and picks the one sheet to be read. The file
 * extension sends the bytes either to load_text, which decodes them and tries delimiters before a
 * fixed-width layout, or to load_book, which applies size budgets, converts the cells and checks
 * formulas. choose_sheet reads the file once, hashes and loads those same bytes, and keeps a grid
 * only if exactly one is left with recognised headings. Doubtful input ends in a ReviewRequired
 * message instead of a guess.
 */
#include "engine/source.hpp"

#include <algorithm>
#include <regex>
#include <set>

#include "cells/formula_check.hpp"
#include "cells/sheet_view.hpp"
#include "engine/money.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/legacy/windows_1252.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "textexport/delimited.hpp"
#include "textexport/print_file.hpp"

namespace ledvik::ageing {
namespace {

namespace wb = ledvik::import::workbook;

// The result keeps its dot: "Report.XLSX" gives ".xlsx". A dot before the last slash belongs to a
// folder, so "v1.2/report" has no extension.
std::string lower_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  const auto slash = file_name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(file_name.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// ---- Text sources ------------------------------------------------------------------

std::optional<std::string> decode_utf16(std::span<const std::uint8_t> bytes, bool little_endian) {
  // UTF-16 units are two bytes, so an odd length means a cut-off text. The check also keeps unit
  // from reading past the end.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    return little_endian ? static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8))
                         : static_cast<char32_t>((bytes[i] << 8) | bytes[i + 1]);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate needs the two bytes of its partner, at i + 2 and i + 3.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of two skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      // A low surrogate with no high one before it is not valid UTF-16.
      return std::nullopt;
    }
    text::append_utf8(out, cp);
  }
  return out;
}

struct DecodedText {
  std::string text;
  bool windows_1252 = false;
};

// Tries the strict encodings first: a byte order mark selects UTF-16, otherwise the bytes must be
// valid UTF-8. Windows-1252 comes last because it accepts nearly any bytes and would hide a better
// match. Text whose UTF-16 decoding failed also ends up there, with its mark still in place.
Reading<DecodedText> decode_text(std::span<const std::uint8_t> bytes) {
  std::optional<std::string> decoded;
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    decoded = decode_utf16(bytes.subspan(2), bytes[0] == 0xFF);
  } else {
    auto body = bytes;
    if (body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF) body = body.subspan(3);
    const std::string_view view(reinterpret_cast<const char*>(body.data()), body.size());
    if (text::is_valid_utf8(view)) decoded = std::string(view);
  }
  if (decoded) return DecodedText{std::move(*decoded), false};
  auto fallback = import::decode_windows_1252(bytes, import::Windows1252Nul::keep);
  if (!fallback) return review_required("Text export encoding is not UTF-8, BOM-marked UTF-16 or Windows-1252");
  const bool letter = std::any_of(fallback->begin(), fallback->end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  const bool digit = std::any_of(fallback->begin(), fallback->end(), [](char c) { return c >= '0' && c <= '9'; });
  // As nearly any bytes decode this way, the result must at least hold a Latin letter and a digit
  // to pass as a table.
  if (!letter || !digit) return review_required("Windows-1252 fallback produced no readable table");
  return DecodedText{std::move(*fallback), true};
}

// Cells made only of digits stay text here too; no number is parsed at this stage. The strings are
// moved out of the rows, so the caller hands them over.
Rows text_rows(TextRows rows) {
  Rows out;
  out.reserve(rows.size());
  for (TextRow& row : rows) {
    Row cells;
    cells.reserve(row.size());
    for (std::string& cell : row) cells.emplace_back(std::move(cell));
    out.push_back(std::move(cells));
  }
  return tidy_cells(std::move(out));
}

// Tells parse_fixed_width which headings stand over amounts: ageing buckets and totals.
bool is_amount_heading_text(std::string_view heading) {
  const CellValue cell{std::string(heading)};
  return bucket_definition(cell).has_value() || is_total_heading(heading_key(cell));
}

Reading<std::vector<Grid>> load_text(std::string_view extension, std::span<const std::uint8_t> bytes) {
  auto decoded = decode_text(bytes);
  if (!decoded) return fail(decoded.error());
  const std::string& raw = decoded->text;
  if (raw.find('\0') != std::string::npos) return review_required("NUL characters in text export");
  for (char c : raw) {
    // The unsigned cast keeps bytes of 128 and above out of this test. As negative char values
    // they would be below 32, and accented text would be refused.
    if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r') {
      return review_required("Control characters in text export");
    }
  }
  Grid grid;
  grid.name = std::string(kTextExportName);
  if (decoded->windows_1252) grid.issues.push_back(Issue{"TEXT_ENCODING_CP1252", {}});

  // Rule lines are blanked for the delimiter attempts only. parse_fixed_width below gets raw, in
  // which they still stand.
  const std::string text = blank_rule_lines(raw);
  const std::vector<char> delimiters =
      extension == ".tsv" ? std::vector<char>{'\t'} : std::vector<char>{',', ';', '\t', '|'};
  std::vector<Rows> candidates;
  for (char delimiter : delimiters) {
    auto split = split_delimited(text, delimiter, kTextCellBudget);
    if (!split) {
      // Going over the cell budget ends the whole load, while another split failure merely rules
      // out this delimiter.
      if (split.error() == SplitFailure::cell_budget) return review_required("Text export cell budget exceeded");
      continue;
    }
    Rows rows = text_rows(std::move(*split));
    // A delimiter becomes a candidate only if its rows show recognisable headings, which a wrong
    // split normally does not.
    if (detect_headers(rows)) candidates.push_back(std::move(rows));
  }
  // Fixed width is a last resort for print files; a .csv or .tsv with no candidate goes on to the
  // refusal below.
  if (candidates.empty() && (extension == ".txt" || extension == ".prn")) {
    auto print = parse_fixed_width(raw, is_amount_heading_text, is_amount_heading_text);
    if (!print) return review_required(print.error());
    std::size_t cells = 0;
    for (const TextRow& row : *print) cells += row.size();
    if (cells > kTextCellBudget) return review_required("Text export cell budget exceeded");
    grid.rows = text_rows(std::move(*print));
    grid.issues.push_back(Issue{"FIXED_WIDTH_RULER_LAYOUT", {}});
    // The guessed columns must still give valid headings; if not, the reason from detect_headers
    // is passed on unchanged.
    if (auto headers = detect_headers(grid.rows); !headers) return fail(headers.error());
    return std::vector<Grid>{std::move(grid)};
  }
  // Two delimiters that both give headings are refused as well, because picking one could shift
  // amounts into other columns.
  if (candidates.size() != 1) return review_required("Text delimiter/header is ambiguous or unsupported");
  grid.rows = std::move(candidates.front());
  return std::vector<Grid>{std::move(grid)};
}

// ---- Workbooks ---------------------------------------------------------------------

import::SourceLimits reader_limits(bool legacy) {
  import::SourceLimits limits;
  limits.max_source_bytes = kSourceByteLimit;
  limits.max_expanded_bytes = kExpandedByteLimit;
  limits.max_package_entries = kPackageEntryBudget;
  // The extent of one sheet is bounded only by what a spreadsheet allows;
  // what a sheet may hold is bounded by the cell budgets below. Every cell a
  // sheet gives is counted against them (a workbook's row with its cells up
  // to the last, a legacy sheet's rows times columns), so a sheet giving
  // more cells than one budget cannot be read: the check refuses it as its
  // cells are met, before they are stored.
  limits.max_rows = 1'048'576;
  limits.max_columns = 16'384;
  // Widened before multiplying: 1,048,576 times 16,384 is 17,179,869,184, which does not fit in 32
  // bits.
  limits.max_grid_cells = std::uint64_t{limits.max_rows} * limits.max_columns;
  limits.max_sheet_cells = legacy ? kLegacySheetCellBudget : kWorkbookCellBudget;
  return limits;
}

// The package's entries, worksheet parts and declared unpacked size.
Reading<void> inspect_package(std::span<const std::uint8_t> bytes) {
  auto archive = platform::ZipArchive::open(bytes);
  if (!archive) return review_required("Workbook could not be read: unreadable archive");
  if (archive->entry_count() > kPackageEntryBudget) return review_required("Workbook ZIP entry budget exceeded");
  // The anchors keep out related parts such as "xl/worksheets/_rels/sheet1.xml.rels", which would
  // otherwise use up the worksheet budget.
  static const std::regex worksheet_part("^xl/worksheets/sheet[0-9]+\\.xml$");
  std::size_t worksheets = 0;
  std::uint64_t declared = 0;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) return review_required("Workbook could not be read: unreadable archive");
    if (std::regex_match(entry->name, worksheet_part) && ++worksheets > kWorksheetBudget) {
      return review_required("Worksheet budget exceeded");
    }
    // Added up entry by entry from the sizes the archive states, so the refusal comes before the
    // workbook reader starts. reader_limits gives the reader the same ceiling.
    declared += entry->declared_size;
    if (declared > kExpandedByteLimit) return review_required("Expanded workbook exceeds limit");
  }
  return ok();
}

// Gives the short reason that load_book puts after "Workbook could not be read: ". A failure
// without a refusal value counts as unreadable.
std::string failure_kind(const wb::WorkbookReadFailure& failure) {
  if (!failure.refusal) return "unreadable workbook";
  switch (*failure.refusal) {
    case import::WorkbookRefusal::malformed: return "damaged workbook";
    case import::WorkbookRefusal::unsupported: return "unsupported workbook";
    case import::WorkbookRefusal::raw_legacy_biff: return "raw legacy workbook stream";
    case import::WorkbookRefusal::resource_limit: return "resource limit";
    case import::WorkbookRefusal::duplicate_cell: return "repeated cell";
    case import::WorkbookRefusal::encrypted: return "encrypted workbook";
  }
  return "unreadable workbook";
}

// The number a workbook stored: a whole number as it is, any other as the
// double the spreadsheet held.
CellValue stored_number(const wb::Cell& cell) {
  const std::string_view text = cell.stored_text();
  // Decimal text made of digits and minus signs is a whole number: "1200" qualifies, "1200.0" and
  // "1.2E3" go on to the double. If the exact parse fails the double is tried as well, and the raw
  // text is the last fallback.
  if (cell.number_storage() == wb::NumberStorage::integer ||
      (cell.number_storage() == wb::NumberStorage::decimal_text && !text.empty() &&
       text.find_first_not_of("-0123456789") == std::string_view::npos)) {
    if (auto whole = ExactDecimal::parse(text)) return WholeNumber{*whole};
  }
  if (auto value = cell.number_value()) return *value;
  return std::string(text);
}

std::optional<Date> cell_date(const wb::Cell& cell) {
  auto moment = cell.date_time();
  // A year outside the range of Date gives no date, and workbook_value then keeps the stored
  // number. Any time of day is dropped.
  if (!moment || moment->year < Date::kMinYear || moment->year > Date::kMaxYear) return std::nullopt;
  return Date::from_ymd(static_cast<int>(moment->year), moment->month, moment->day);
}

CellValue workbook_value(const wb::Cell& cell, bool legacy) {
  switch (cell.kind()) {
    case wb::CellKind::empty: return std::monostate{};
    case wb::CellKind::number: return stored_number(cell);
    case wb::CellKind::date_time:
      if (auto date = cell_date(cell)) return *date;
      return stored_number(cell);
    case wb::CellKind::iso_date:
      if (auto date = parse_iso(cell.stored_text())) return *date;
      return std::string(cell.stored_text());
    case wb::CellKind::boolean: return cell.boolean_value();
    case wb::CellKind::error:
      // Legacy errors share one fixed text; .xlsx errors keep the text stored in the cell.
      if (legacy) return std::string("#EXCEL_ERROR");
      return std::string(cell.stored_text());
    case wb::CellKind::text:
    case wb::CellKind::duration:
      // A text cell without characters becomes an empty value, so it reads the same as a missing
      // cell.
      if (cell.stored_text().empty()) return std::monostate{};
      return std::string(cell.stored_text());
  }
  return std::monostate{};
}

// The left, centre and right sections of one header or footer text.
std::vector<std::string> print_sections(std::string_view text) {
  std::vector<std::string> sections;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      const char code = text[i + 1];
      if (code == '&') {
        // Both characters are kept because strip_print_codes runs on the section afterwards and
        // turns the pair into one. Reduced here, "&&L" would become "&L" and lose its letter
        // there.
        current += "&&";
        ++i;
        continue;
      }
      if (code == 'L' || code == 'C' || code == 'R') {
        // "&LAgeing&RPage &P" gives "", "Ageing" and "Page &P"; the empty first piece is dropped
        // later by add_text_once. The clear that follows puts the moved-from string back into a
        // known state.
        sections.push_back(std::move(current));
        current.clear();
        ++i;
        continue;
      }
    }
    current.push_back(text[i]);
  }
  sections.push_back(std::move(current));
  return sections;
}

void add_text_once(std::vector<std::string>& texts, std::string text) {
  if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) return;
  texts.push_back(std::move(text));
}

std::vector<std::string> print_texts(const wb::HeaderFooter& texts) {
  const std::string wb::HeaderFooter::* parts[] = {
      &wb::HeaderFooter::odd_header, &wb::HeaderFooter::even_header, &wb::HeaderFooter::first_header,
      &wb::HeaderFooter::odd_footer, &wb::HeaderFooter::even_footer, &wb::HeaderFooter::first_footer};
  std::vector<std::string> out;
  // Whole texts come first, then their sections. Stripping "&LAge&RTotal" as a whole runs the
  // words together as "AgeTotal", while the sections give "Age" and "Total".
  for (auto part : parts) add_text_once(out, strip_print_codes(texts.*part));
  for (auto part : parts) {
    for (const std::string& section : print_sections(texts.*part)) add_text_once(out, strip_print_codes(section));
  }
  return out;
}

Reading<std::vector<Grid>> load_book(std::span<const std::uint8_t> bytes, bool legacy) {
  // Only .xlsx is a ZIP package, so the package check does not apply to legacy files.
  if (!legacy) {
    if (auto inspected = inspect_package(bytes); !inspected) return fail(inspected.error());
  }
  auto book = wb::read_workbook(bytes, reader_limits(legacy));
  if (!book) {
    // The wording differs because reader_limits sets this limit from the sheet budget for legacy
    // files and from the workbook budget for the others.
    if (book.error().limit.limit == import::LimitMet::sheet_cells) {
      return review_required(legacy ? "Sheet cell budget exceeded" : "Workbook cell budget exceeded");
    }
    if (!legacy && book.error().refusal == import::WorkbookRefusal::resource_limit) {
      return review_required("Expanded workbook exceeds limit");
    }
    return review_required("Workbook could not be read: " + failure_kind(book.error()));
  }
  const auto sheets = book->sheets();
  if (sheets.size() > kWorksheetBudget) {
    return review_required(legacy ? "Workbook cell budget exceeded" : "Worksheet budget exceeded");
  }
  // Counting from 30 December 1899 gives the right date from March 1900 on, as the 1900 system
  // includes a 29 February 1900 that never was: serial 61 is 1 March 1900.
  const Date epoch = book->date_system() == wb::DateSystem::from1904 ? *Date::from_ymd(1904, 1, 1)
                                                                      : *Date::from_ymd(1899, 12, 30);
  if (legacy) {
    std::uint64_t all = 0;
    for (const wb::Sheet& sheet : sheets) {
      const auto range = sheet.used_range();
      // The area runs from the first cell of the sheet, not from the start of the used range. A
      // last row and column index of 2 count as 3 times 3, or 9 cells.
      const std::uint64_t area =
          range ? std::uint64_t{range->last_row + 1} * std::uint64_t{range->last_column + 1} : 0;
      if (area > kLegacySheetCellBudget) return review_required("Sheet cell budget exceeded");
      all += area;
      if (all > kWorkbookCellBudget) return review_required("Workbook cell budget exceeded");
    }
  }
  std::vector<Grid> grids;
  // Counts across all sheets, while sheet_cells starts again for each one.
  std::size_t workbook_cells = 0;
  for (const wb::Sheet& sheet : sheets) {
    Grid grid;
    grid.name = sheet.name();
    grid.epoch = epoch;
    grid.hidden = sheet.visibility() != wb::SheetVisibility::visible;
    std::size_t sheet_cells = 0;
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      const wb::Cell cell = sheet.cell(i);
      const std::size_t r = cell.row();
      const std::size_t c = cell.column();
      // Rows are created as cells need them, and gaps stay empty. The reference below is taken
      // after the resize, which may move the rows.
      if (grid.rows.size() <= r) grid.rows.resize(r + 1);
      Row& row = grid.rows[r];
      if (row.size() <= c) {
        // Gaps count as well: a row of 2 cells that gets one at column index 5 grows by 4. The
        // budgets are tested before the row is resized, so a refused sheet does not get that
        // memory.
        const std::size_t added = c + 1 - row.size();
        workbook_cells += added;
        sheet_cells += added;
        if (workbook_cells > kWorkbookCellBudget) return review_required("Workbook cell budget exceeded");
        if (!legacy && sheet_cells > kFormulaSheetCellBudget) {
          return review_required("Formula sheet cell budget exceeded");
        }
        row.resize(c + 1);
      }
      row[c] = workbook_value(cell, legacy);
      if (!legacy) {
        const std::string_view format = cell.number_format();
        // Formats that say nothing about currency or scale are left out, so a missing entry means
        // a plain format. The key holds zero-based row and column.
        if (format != "General" && format != "0" && format != "@" && !format.empty()) {
          grid.number_formats.emplace(std::make_pair(r, c), std::string(format));
        }
      }
    }
    bool has_formulas = false;
    // Stops at the first formula found; legacy sheets never enter the loop.
    for (std::size_t i = 0; i < sheet.cell_count() && !legacy && !has_formulas; ++i) {
      has_formulas = sheet.cell(i).formula().has_value();
    }
    if (!legacy) {
      if (has_formulas) {
        const ValueView values(grid.rows);
        FormulaView formulas(values);
        for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
          const wb::Cell cell = sheet.cell(i);
          if (auto formula = cell.formula()) {
            // CellAddress counts from one while the reader counts from zero, and the stored
            // formula is given its leading "=" here.
            formulas.add_formula(CellAddress{cell.row() + 1, cell.column() + 1}, "=" + std::string(*formula));
          }
        }
        FormulaCheck check = verify_formulas(values, formulas, [](const CellValue& value) { return money(value); });
        // Written back only after verify_formulas has returned, with the one-based address turned
        // into an index again: row 5 is rows[4].
        for (const auto& [address, value] : check.verified) grid.rows[address.row - 1][address.column - 1] = value;
        grid.issues = std::move(check.issues);
      }
      // Print texts, like number formats, are collected for .xlsx only; legacy grids leave both
      // empty.
      grid.extra_text = print_texts(sheet.header_footer());
    }
    grids.push_back(std::move(grid));
  }
  return grids;
}

}  // namespace

std::string strip_print_codes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An "&" as the very last character has no code after it and is kept.
    if (text[i] != '&' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char code = text[i + 1];
    if (code == '&') {
      out.push_back('&');
      ++i;
    } else if (code == '"') {
      const auto close = text.find('"', i + 2);
      // Skips a quoted font name, so &"Font,Bold"Total gives "Total". Without a closing quote the
      // rest of the text is dropped.
      i = close == std::string_view::npos ? text.size() : close;
    } else if (code >= '0' && code <= '9') {
      // Takes all digits of a font size: "&12Total" gives "Total".
      ++i;
      while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
    } else if (std::string_view("LCRPNDTFABIU").find(code) != std::string_view::npos) {
      ++i;
    } else {
      // An unknown code keeps its "&", and the next round adds the character after it, so "A&x"
      // stays as it is.
      out.push_back(text[i]);
    }
  }
  return std::string(text::trim_white_space(out));
}

// The extension alone decides how the bytes are read. Plain text named .xlsx is not tried as text
// but refused as an unreadable archive.
Reading<std::vector<Grid>> load_workbook(std::string_view file_name, std::span<const std::uint8_t> bytes) {
  const std::string extension = lower_extension(file_name);
  if (extension == ".csv" || extension == ".tsv" || extension == ".txt" || extension == ".prn") {
    return load_text(extension, bytes);
  }
  if (extension == ".xlsx") return load_book(bytes, false);
  if (extension == ".xls") return load_book(bytes, true);
  return review_required(
      "Only .xls, .xlsx, .csv, .tsv, delimited .txt and ruled fixed-width .txt/.prn print files are supported");
}

namespace {

Reading<std::string> read_source(const std::filesystem::path& path) {
  auto bytes = platform::read_regular_file(path, kSourceByteLimit);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::TooLarge) return review_required("File exceeds 50 MiB limit");
    return review_required("Workbook could not be read: " + bytes.error().message);
  }
  return std::move(*bytes);
}

// The span does not own its bytes, so the string must outlive it. Both callers hold theirs in a
// local variable until loading is done.
std::span<const std::uint8_t> byte_span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

Reading<std::vector<Grid>> load_workbook(const std::filesystem::path& path) {
  auto bytes = read_source(path);
  if (!bytes) return fail(bytes.error());
  return load_workbook(path.filename().string(), byte_span(*bytes));
}

Reading<SheetChoice> choose_sheet(const ReportRequest& request) {
  auto bytes = read_source(request.path);
  if (!bytes) return fail(bytes.error());
  core::Sha256Stream digest;
  constexpr std::size_t kPiece = 1 << 20;
  // Feeds the hash in pieces of 1 MiB; substr shortens the last one. An empty file skips the loop
  // and gets the hash of no data.
  for (std::size_t at = 0; at < bytes->size(); at += kPiece) {
    digest.update(std::string_view(*bytes).substr(at, kPiece));
  }
  auto identity = digest.finish();
  if (!identity) return review_required("Workbook could not be read: " + identity.error());

  const std::string file_name = request.path.filename().string();
  auto grids = load_workbook(file_name, byte_span(*bytes));
  if (!grids) return fail(grids.error());

  SheetChoice choice;
  choice.source_sha256 = std::move(*identity);
  choice.source_file = file_name;
  std::vector<std::string> not_joined;
  std::vector<Grid> remaining;
  if (request.sheet) {
    for (Grid& grid : *grids) {
      if (grid.name == *request.sheet) {
        remaining.push_back(std::move(grid));
      } else {
        // Sheets passed over by the request are listed without a reason, since their headings are
        // not examined.
        not_joined.push_back(grid.name);
      }
    }
    if (remaining.empty()) return review_required("Requested sheet not found");
  } else {
    remaining = std::move(*grids);
  }

  struct Candidate {
    Grid grid;
    HeaderLayout headers;
  };
  std::vector<Candidate> candidates;
  std::vector<std::pair<std::string, std::string>> skipped;
  for (Grid& grid : remaining) {
    auto headers = detect_headers(grid.rows);
    if (headers) {
      // The detected headings travel with their grid, so they need not be worked out again for the
      // chosen sheet.
      candidates.push_back(Candidate{std::move(grid), std::move(*headers)});
    } else {
      skipped.emplace_back(grid.name, headers.error().message);
    }
  }
  if (candidates.size() > 1) {
    const auto visible = std::count_if(candidates.begin(), candidates.end(),
                                       [](const Candidate& c) { return !c.grid.hidden; });
    // Hidden sheets give way only to a single visible candidate. With two visible and one hidden,
    // all three stay and the refusal below names them. A hidden sheet that is the sole candidate
    // is accepted.
    if (visible == 1) {
      std::vector<Candidate> kept;
      for (Candidate& candidate : candidates) {
        if (candidate.grid.hidden) {
          skipped.emplace_back(candidate.grid.name, "Hidden sheet skipped because one visible sheet is an age analysis");
        } else {
          kept.push_back(std::move(candidate));
        }
      }
      candidates = std::move(kept);
    }
  }
  if (candidates.size() != 1) {
    std::string message = "Choose one supported sheet; found " + std::to_string(candidates.size()) +
                          " candidates. Never join sheets automatically. ";
    // With no candidate, up to three skipped sheets are quoted with their reasons; with several,
    // their names are listed so the user can choose.
    if (candidates.empty()) {
      for (std::size_t i = 0; i < skipped.size() && i < 3; ++i) {
        if (i > 0) message += "; ";
        message += skipped[i].first + ": " + skipped[i].second;
      }
    } else {
      message += "Candidates: ";
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) message += ", ";
        message += candidates[i].grid.name;
      }
    }
    return review_required(std::move(message));
  }
  choice.grid = std::move(candidates.front().grid);
  choice.headers = std::move(candidates.front().headers);
  // The names must be copied before skipped is moved into the result below.
  for (const auto& [name, reason] : skipped) not_joined.push_back(name);
  choice.other_sheets_not_joined = std::move(not_joined);
  choice.unsupported_sheet_reasons = std::move(skipped);
  return choice;
}

}  // namespace ledvik::ageing
