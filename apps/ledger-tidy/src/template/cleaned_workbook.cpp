#include "template/cleaned_workbook.hpp"

#include <malloc.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/xlsx/memory_workbook.hpp"
#include "template/package_parts.hpp"

namespace ledvik::ledger_tidy {
namespace {

namespace interchange = core::interchange;

// ---- The writer's handles -----------------------------------------------------

using platform::xlsx::Book;

// The cleaned workbook goes to an anonymous memory file, so nothing reaches a folder.
class MemoryFile : public platform::xlsx::MemoryFile {
 public:
  MemoryFile() : platform::xlsx::MemoryFile("ledvik-cleaned-gl") {}
};

Result<void> check(lxw_error e, std::string_view what) {
  if (e == LXW_NO_ERROR) return ok();
  return fail(std::string(what) + ": " + lxw_strerror(e));
}

Result<lxw_worksheet*> add_sheet(lxw_workbook* book, std::string_view name) {
  const std::string n(name);
  lxw_worksheet* sheet = workbook_add_worksheet(book, n.c_str());
  if (sheet == nullptr) return fail("cannot add the sheet " + n);
  return sheet;
}

lxw_row_t row_index(std::size_t row) { return static_cast<lxw_row_t>(row); }
lxw_col_t column_index(std::size_t column) { return static_cast<lxw_col_t>(column); }

// A text cell from a terminated text of `size` bytes. An empty text leaves a
// formatted blank cell, or no cell at all without a format.
Result<void> write_terminated(lxw_worksheet* sheet, std::size_t row, std::size_t column, const char* text,
                              std::size_t size, lxw_format* format) {
  if (size == 0) {
    if (format == nullptr) return ok();
    return check(worksheet_write_blank(sheet, row_index(row), column_index(column), format),
                 "cannot write a blank cell");
  }
  if (std::memchr(text, '\0', size) != nullptr) return fail("a cell text holds a NUL character");
  return check(worksheet_write_string(sheet, row_index(row), column_index(column), text, format),
               "cannot write a text cell");
}

Result<void> write_text(lxw_worksheet* sheet, std::size_t row, std::size_t column,
                        std::string_view text, lxw_format* format) {
  const std::string t(text);
  return write_terminated(sheet, row, column, t.c_str(), t.size(), format);
}

// The same for a text that is already terminated, written without a copy.
Result<void> write_string(lxw_worksheet* sheet, std::size_t row, std::size_t column, const std::string& text,
                          lxw_format* format) {
  return write_terminated(sheet, row, column, text.c_str(), text.size(), format);
}

Result<void> write_optional(lxw_worksheet* sheet, std::size_t row, std::size_t column,
                            const std::optional<std::string>& text, lxw_format* format) {
  if (!text) return write_terminated(sheet, row, column, "", 0, format);
  return write_string(sheet, row, column, *text, format);
}

// A count written as a text cell.
Result<void> write_count(lxw_worksheet* sheet, std::size_t row, std::size_t column, std::uint64_t count) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits - 1, count).ptr;
  *end = '\0';
  return write_terminated(sheet, row, column, digits, static_cast<std::size_t>(end - digits), nullptr);
}

Result<void> set_widths(lxw_worksheet* sheet, std::size_t columns, double width) {
  for (std::size_t c = 0; c < columns; ++c) {
    LEDVIK_TRY_VOID(check(worksheet_set_column(sheet, column_index(c), column_index(c), width, nullptr),
                          "cannot set a column width"));
  }
  return ok();
}

Result<void> write_heading_row(lxw_worksheet* sheet, std::span<const std::string_view> headings) {
  for (std::size_t c = 0; c < headings.size(); ++c) {
    LEDVIK_TRY_VOID(write_text(sheet, 0, c, headings[c], nullptr));
  }
  return ok();
}

// ---- Formats ------------------------------------------------------------------

constexpr lxw_color_t navy = 0x10243E;
constexpr lxw_color_t band = 0xF2F7F7;

lxw_format* base_format(lxw_workbook* book, double size) {
  lxw_format* f = workbook_add_format(book);
  format_set_font_name(f, "Aptos");
  format_set_font_size(f, size);
  format_set_font_color(f, navy);
  return f;
}

void fill(lxw_format* f, lxw_color_t colour) {
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bg_color(f, colour);
}

constexpr const char* amount_number_format = "#,##0.00;(#,##0.00)";

struct GlFormats {
  lxw_format* header;
  lxw_format* text;
  lxw_format* banded_text;
  lxw_format* amount;
  lxw_format* banded_amount;
};

GlFormats gl_formats(lxw_workbook* book) {
  GlFormats f{};
  f.header = base_format(book, 11);
  format_set_bold(f.header);
  format_set_font_color(f.header, 0xFFFFFF);
  fill(f.header, navy);
  format_set_align(f.header, LXW_ALIGN_VERTICAL_CENTER);
  format_set_bottom(f.header, LXW_BORDER_MEDIUM);
  format_set_bottom_color(f.header, 0x0F766E);

  f.text = base_format(book, 11);
  format_set_align(f.text, LXW_ALIGN_VERTICAL_TOP);
  format_set_text_wrap(f.text);
  f.banded_text = base_format(book, 11);
  format_set_align(f.banded_text, LXW_ALIGN_VERTICAL_TOP);
  format_set_text_wrap(f.banded_text);
  fill(f.banded_text, band);

  f.amount = base_format(book, 11);
  format_set_align(f.amount, LXW_ALIGN_VERTICAL_TOP);
  format_set_num_format(f.amount, amount_number_format);
  f.banded_amount = base_format(book, 11);
  format_set_align(f.banded_amount, LXW_ALIGN_VERTICAL_TOP);
  format_set_num_format(f.banded_amount, amount_number_format);
  fill(f.banded_amount, band);
  return f;
}

// Page settings shared by the GL and Cover sheets.
Result<void> page_setup(lxw_worksheet* sheet, std::size_t last_row, std::size_t last_column,
                        const char* footer) {
  worksheet_set_paper(sheet, 9);  // A4
  LEDVIK_TRY_VOID(check(worksheet_print_area(sheet, 0, 0, row_index(last_row), column_index(last_column)),
                        "cannot set the print area"));
  LEDVIK_TRY_VOID(check(worksheet_repeat_rows(sheet, 0, 0), "cannot repeat the heading row"));
  LEDVIK_TRY_VOID(check(worksheet_set_footer(sheet, footer), "cannot set the footer"));
  worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
  return ok();
}

// ---- GL ---------------------------------------------------------------------

Result<void> write_amount_cell(lxw_worksheet* sheet, std::size_t row, std::size_t column,
                               std::string_view text, lxw_format* format) {
  const AmountCellValue value = amount_cell_value(text);
  switch (value.kind) {
    case AmountCellValue::Kind::Blank:
      return check(worksheet_write_blank(sheet, row_index(row), column_index(column), format),
                   "cannot write a blank amount");
    case AmountCellValue::Kind::Number:
      return check(worksheet_write_number(sheet, row_index(row), column_index(column), value.number, format),
                   "cannot write an amount");
    case AmountCellValue::Kind::Text:
      return write_text(sheet, row, column, value.text, format);
  }
  return ok();
}

// ---- GL cells written by our own code -------------------------------------------
//
// The writer keeps every cell in memory and prints each through formatted
// output, which at a full-size ledger is most of the export. So the GL sheet's
// cells are planned here, in the order the writer would number their texts,
// and its cell XML is written into the finished package afterwards. The writer
// still lays out everything around those cells: it is given each distinct
// text once, in first-use order, so that its string table (which the later
// sheets share) holds the same texts at the same places, and the sheet's
// settings, extent and the formats' style numbers come out as they would.

constexpr std::uint32_t blank_cell = 0xFFFFFFFF;
constexpr std::uint32_t number_cell = 0xFFFFFFFE;
constexpr std::size_t max_cell_text = 32767;  // the writer refuses a longer text
constexpr std::size_t gl_columns = 7;
constexpr std::string_view gl_headings[gl_columns] = {"Date",      "Account code", "Account name", "Description",
                                                      "Reference", "Debit",        "Credit"};

// Each text's place in the string table, found by open addressing over the
// table's own texts: one block of slots to grow and to free, however many
// texts (a node per text takes longer to free than the sheet to compress).
class TextPlaces {
 public:
  using Strings = std::vector<std::string_view>;

  // Room for this many texts without growing.
  void reserve(std::size_t texts, const Strings& strings) {
    std::size_t wanted = 16;
    while (wanted < texts * 2) wanted *= 2;
    if (wanted > slots_.size()) rehash(wanted, strings);
  }

  [[nodiscard]] std::optional<std::uint32_t> find(std::string_view text, const Strings& strings) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.place == empty) return std::nullopt;
      if (slot.tag == tag_of(hash) && strings[slot.place] == text) return slot.place;
    }
  }

  // Enters a text not entered before, at its place: strings[place] == text.
  void insert(std::string_view text, std::uint32_t place, const Strings& strings) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(16, slots_.size() * 2), strings);
    put(std::hash<std::string_view>{}(text), place);
    ++size_;
  }

 private:
  static constexpr std::uint32_t empty = 0xFFFFFFFF;
  struct Slot {
    std::uint32_t place = empty;
    std::uint32_t tag = 0;
  };
  static std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  void put(std::size_t hash, std::uint32_t place) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].place != empty) i = (i + 1) & mask;
    slots_[i] = Slot{place, tag_of(hash)};
  }
  void rehash(std::size_t count, const Strings& strings) {
    std::vector<Slot> old(count);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.place != empty) put(std::hash<std::string_view>{}(strings[slot.place]), slot.place);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

struct GlPlan {
  std::vector<std::string_view> strings;  // the string table's texts in order, each NUL-terminated
  TextPlaces index;                       // each text's first place in `strings`
  std::vector<std::uint32_t> cells;  // seven per posting: a text's place, blank_cell or number_cell
  std::vector<double> numbers;       // the number cells' values, in order
  std::uint64_t posting_texts = 0;   // text cells below the heading row
  std::size_t postings = 0;
  std::string_view above[gl_columns];  // each column's last text cell, and its place
  std::uint32_t above_place[gl_columns] = {};
  bool as_text = false;
  std::size_t gl_texts_end = 0;      // the string table's end after the GL sheet
  std::deque<std::string> own_texts;  // texts made here (counts, dispositions), at stable places

  // How many postings are planned, for the GL sheet's writing on another
  // thread: their cells and numbers are in place (storage is sized once, so
  // it never moves). A refused plan ends the wait with nothing to write.
  std::atomic<std::size_t> planned{0};
  std::atomic<bool> refused{false};

  [[nodiscard]] bool wait_for(std::size_t postings_planned) const {
    std::size_t now = planned.load(std::memory_order_acquire);
    while (now < postings_planned) {
      planned.wait(now, std::memory_order_acquire);
      now = planned.load(std::memory_order_acquire);
    }
    return !refused.load(std::memory_order_acquire);
  }
  void publish(std::size_t postings_planned) {
    planned.store(postings_planned, std::memory_order_release);
    planned.notify_all();
  }
  void refuse() {
    refused.store(true, std::memory_order_release);
    publish(std::numeric_limits<std::size_t>::max());
  }
};

// The string table's place of a text, entered if new; nothing for a text the
// writer would refuse (it then reports why). A text made here is kept.
std::optional<std::uint32_t> place_of(GlPlan& plan, std::string_view text, bool made_here) {
  if (text.size() > max_cell_text || std::memchr(text.data(), '\0', text.size()) != nullptr) return std::nullopt;
  if (const auto found = plan.index.find(text, plan.strings)) return *found;
  if (made_here) text = plan.own_texts.emplace_back(text);
  const auto place = static_cast<std::uint32_t>(plan.strings.size());
  plan.strings.push_back(text);
  plan.index.insert(text, place, plan.strings);
  return place;
}

// A sheet of text cells without formats, where an empty text leaves no cell.
constexpr std::size_t csv_records_columns = 9;
constexpr std::string_view csv_records_headings[csv_records_columns] = {
    "Source fingerprint",      "Source container",     "CSV record",
    "Physical first line",     "Physical last line",   "Start byte (zero-based)",
    "End byte (exclusive)",    "Owning source record", "Disposition"};

struct TextSheetPlan {
  std::vector<std::uint32_t> headings;  // the heading row's places
  std::vector<std::uint32_t> cells;     // a row's columns in turn: a text's place or blank_cell (no cell)
  std::size_t rows = 0;                 // below the heading row
  std::uint64_t texts = 0;              // text cells below the heading row
  std::size_t texts_begin = 0, texts_end = 0;  // the string table's places first entered by its cells
  std::string above[csv_records_columns];      // each column's last text cell, and its place
  std::uint32_t above_place[csv_records_columns] = {};
};

// A column's text is often the one above it (the source, its sheet, the
// disposition): that is checked before the table.
bool plan_sheet_text(GlPlan& table, TextSheetPlan& sheet, std::string_view text, bool made_here) {
  if (text.empty()) {
    sheet.cells.push_back(blank_cell);
    return true;
  }
  const std::size_t column = sheet.cells.size() % csv_records_columns;
  if (sheet.above[column] != text) {
    const auto place = place_of(table, text, made_here);
    if (!place) return false;
    sheet.above[column].assign(text);
    sheet.above_place[column] = *place;
  }
  sheet.cells.push_back(sheet.above_place[column]);
  ++sheet.texts;
  return true;
}

// The CSV records sheet's cells, after the GL sheet's in the string table;
// nothing when a cell needs the writer's own handling.
std::optional<TextSheetPlan> plan_csv_records(GlPlan& table, std::span<const ClassifiedRow> rows) {
  TextSheetPlan sheet;
  std::size_t records = 0;
  for (const ClassifiedRow& row : rows) records += row.identity.csv_records.size();
  sheet.cells.reserve(records * csv_records_columns);
  table.index.reserve(table.strings.size() + records * 3, table.strings);
  for (const std::string_view heading : csv_records_headings) {
    const auto place = place_of(table, heading, false);
    if (!place) return std::nullopt;
    sheet.headings.push_back(*place);
  }
  sheet.texts_begin = table.strings.size();
  for (const ClassifiedRow& row : rows) {
    if (row.identity.csv_records.empty()) continue;
    const std::string disposition = fate_display_name(row.fate);
    for (const core::CsvRecordSource& record : row.identity.csv_records) {
      if (!plan_sheet_text(table, sheet, row.identity.workbook_fingerprint, false) ||
          !plan_sheet_text(table, sheet, row.identity.sheet_name, false)) {
        return std::nullopt;
      }
      const std::uint64_t numbers[] = {record.record_number, record.start_line, record.end_line,
                                       record.start_byte,    record.end_byte,   row.identity.original_row_number};
      for (std::size_t n = 0; n < 6; ++n) {
        const std::uint64_t number = numbers[n];
        // A record's line numbers are often its record number.
        const std::uint64_t* same = std::find(numbers, numbers + n, number);
        if (same != numbers + n) {
          sheet.cells.push_back(sheet.cells[sheet.cells.size() - n + static_cast<std::size_t>(same - numbers)]);
          ++sheet.texts;
          continue;
        }
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        if (!plan_sheet_text(table, sheet, std::string_view(digits, static_cast<std::size_t>(end - digits)), true)) {
          return std::nullopt;
        }
      }
      if (!plan_sheet_text(table, sheet, disposition, true)) return std::nullopt;
      ++sheet.rows;
    }
  }
  sheet.texts_end = table.strings.size();
  return sheet;
}

// The style numbers the writer gives the GL formats.
struct GlStyles {
  std::int32_t header = 0, text = 0, banded_text = 0, amount = 0, banded_amount = 0;
  bool operator==(const GlStyles&) const = default;
};

// A text cell; false for a text the writer would refuse (it then reports why).
// A column's text is often the one above it: that is checked before the table.
bool plan_text(GlPlan& plan, std::string_view text) {
  const std::size_t column = plan.cells.size() % gl_columns;
  std::uint32_t place = 0;
  if (plan.above[column] == text) {  // never at first: no text is empty here
    place = plan.above_place[column];
  } else {
    const auto found = place_of(plan, text, false);
    if (!found) return false;
    place = *found;
    plan.above[column] = text;
    plan.above_place[column] = place;
  }
  plan.cells.push_back(place);
  ++plan.posting_texts;
  return true;
}

bool plan_cell(GlPlan& plan, std::string_view text) {
  if (text.empty()) {
    plan.cells.push_back(blank_cell);
    return true;
  }
  return plan_text(plan, text);
}

bool plan_optional(GlPlan& plan, const std::optional<std::string>& text) {
  return plan_cell(plan, text ? std::string_view(*text) : std::string_view());
}

bool plan_amount(GlPlan& plan, const std::string& text) {
  const AmountCellValue value = amount_cell_value(text);
  switch (value.kind) {
    case AmountCellValue::Kind::Blank:
      plan.cells.push_back(blank_cell);
      return true;
    case AmountCellValue::Kind::Number:
      plan.cells.push_back(number_cell);
      plan.numbers.push_back(value.number);
      return true;
    case AmountCellValue::Kind::Text:
      return plan_text(plan, text);  // the cell's text is the text as it stands
  }
  return false;
}

// The plan of every GL cell, or nothing when a cell needs the writer's own
// handling (its refusal).
// The plan's frame before its cells; false when there is no posting.
bool start_gl_plan(GlPlan& plan, const CleanedWorkbookInput& input) {
  plan.postings = input.kept_postings.size();
  plan.as_text = input.signed_population != nullptr;
  if (plan.postings == 0) return false;
  plan.cells.reserve(plan.postings * gl_columns);
  plan.numbers.reserve(plan.postings * 2);
  plan.index.reserve(plan.postings, plan.strings);
  for (const std::string_view heading : gl_headings) {
    const auto place = static_cast<std::uint32_t>(plan.strings.size());
    plan.strings.push_back(heading);
    if (!plan.index.find(heading, plan.strings)) plan.index.insert(heading, place, plan.strings);
  }
  return true;
}

// Every GL cell, published as it goes; false (the plan refused) when a cell
// needs the writer's own handling (its refusal).
bool plan_gl_cells(GlPlan& plan, const CleanedWorkbookInput& input) {
  constexpr std::size_t published_every = 1024;
  std::size_t done = 0;
  for (const ClassifiedRow& posting : input.kept_postings) {
    const bool planned = plan_optional(plan, posting.date) && plan_cell(plan, posting.account_code) &&
                         plan_cell(plan, posting.account_name) && plan_optional(plan, posting.description) &&
                         plan_optional(plan, posting.reference) &&
                         (plan.as_text ? plan_cell(plan, posting.debit) && plan_cell(plan, posting.credit)
                                       : plan_amount(plan, posting.debit) && plan_amount(plan, posting.credit));
    if (!planned) {
      plan.refuse();
      return false;
    }
    if (++done % published_every == 0) plan.publish(done);
  }
  plan.gl_texts_end = plan.strings.size();
  plan.publish(done);
  return true;
}

// Hands the writer each distinct text below the heading row once, in order,
// all into one cell that each replaces, and then the sheet's last cell, so
// that its string table and the sheet's extent are those of the full sheet.
// Returns how many texts were handed over.
Result<std::uint64_t> give_writer_the_texts(lxw_worksheet* gl, const GlPlan& plan, bool texts,
                                            lxw_format* last_cell_format) {
  const std::size_t given = texts ? plan.gl_texts_end - gl_columns : 0;
  for (std::size_t k = 0; k < given; ++k) {
    LEDVIK_TRY_VOID(
        check(worksheet_write_string(gl, 1, 0, plan.strings[gl_columns + k].data(), nullptr), "cannot write a text cell"));
  }
  LEDVIK_TRY_VOID(check(worksheet_write_blank(gl, row_index(plan.postings), column_index(gl_columns - 1),
                                              last_cell_format),
                        "cannot write a blank cell"));
  return static_cast<std::uint64_t>(given);
}

// The GL sheet's rows as the writer prints them.
class GlRowsXml {
 public:
  GlRowsXml(const GlPlan& plan, const GlStyles& styles, const std::function<void(std::string_view)>& emit)
      : plan_(plan), styles_(styles), emit_(emit) {
    out_.reserve(buffer_size + 512);
  }

  // False when the plan was refused before its last posting.
  [[nodiscard]] bool write() {
    out_ += "<row r=\"1\" spans=\"1:7\" ht=\"27\" customHeight=\"1\">";
    for (std::size_t c = 0; c < gl_columns; ++c) text_cell(c, 1, styles_.header, static_cast<std::uint32_t>(c));
    out_ += "</row>";
    std::size_t number = 0;
    std::size_t ready = 0;
    for (std::size_t i = 0; i < plan_.postings; ++i) {
      if (i == ready) {
        if (!plan_.wait_for(i + 1)) return false;
        ready = std::min(plan_.planned.load(std::memory_order_acquire), plan_.postings);
      }
      const std::uint64_t r = i + 2;
      const bool banded = i % 2 == 1;
      const std::int32_t text_style = banded ? styles_.banded_text : styles_.text;
      const std::int32_t amount_style = plan_.as_text ? text_style : (banded ? styles_.banded_amount : styles_.amount);
      out_ += "<row r=\"";
      append_number(r);
      out_ += "\" spans=\"1:7\">";
      for (std::size_t c = 0; c < gl_columns; ++c) {
        const std::int32_t style = c < 5 ? text_style : amount_style;
        const std::uint32_t cell = plan_.cells[i * gl_columns + c];
        if (cell == blank_cell) {
          cell_start(c, r, style);
          out_ += "/>";
        } else if (cell == number_cell) {
          cell_start(c, r, style);
          out_ += "><v>";
          append_amount(plan_.numbers[number++]);
          out_ += "</v></c>";
        } else {
          text_cell(c, r, style, cell);
        }
      }
      out_ += "</row>";
      if (out_.size() >= buffer_size) flush();
    }
    flush();
    return true;
  }

 private:
  static constexpr std::size_t buffer_size = 1 << 16;

  void append_number(std::uint64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }
  // A number as the writer prints it ("%.16G"): the standard conversion to
  // sixteen significant digits gives printf's digits; its exponent marker is
  // then put in capitals.
  void append_amount(double value) {
    char digits[64];
    if (!std::isfinite(value)) {
      const int size = std::snprintf(digits, sizeof digits, "%.16G", value);
      out_.append(digits, static_cast<std::size_t>(size));
      return;
    }
    char* const end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16).ptr;
    for (char* c = digits; c != end; ++c) {
      if (*c == 'e') *c = 'E';
    }
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }
  void cell_start(std::size_t column, std::uint64_t row, std::int32_t style) {
    out_ += "<c r=\"";
    out_ += static_cast<char>('A' + column);
    append_number(row);
    out_ += "\" s=\"";
    append_number(static_cast<std::uint64_t>(style));
    out_ += '"';
  }
  void text_cell(std::size_t column, std::uint64_t row, std::int32_t style, std::uint32_t text) {
    cell_start(column, row, style);
    out_ += " t=\"s\"><v>";
    append_number(text);
    out_ += "</v></c>";
  }
  void flush() {
    emit_(out_);
    out_.clear();
  }

  const GlPlan& plan_;
  const GlStyles& styles_;
  const std::function<void(std::string_view)>& emit_;
  std::string out_;
};

// A text sheet's rows as the writer prints them: each row's span is that of
// the cells in its block of sixteen rows.
class TextRowsXml {
 public:
  TextRowsXml(const TextSheetPlan& plan, std::size_t columns, const std::function<void(std::string_view)>& emit)
      : plan_(plan), columns_(columns), emit_(emit) {
    out_.reserve(buffer_size + 512);
  }

  void write() {
    const std::size_t rows = plan_.rows + 1;
    for (std::size_t block = 0; block * 16 < rows; ++block) {
      const std::size_t first = block * 16;
      const std::size_t last = std::min(rows, first + 16);
      std::size_t low = columns_, high = 0;
      for (std::size_t r = first; r < last; ++r) {
        for (std::size_t c = 0; c < columns_; ++c) {
          if (cell(r, c) == blank_cell) continue;
          low = std::min(low, c);
          high = std::max(high, c);
        }
      }
      for (std::size_t r = first; r < last; ++r) {
        out_ += "<row r=\"";
        append_number(r + 1);
        if (low <= high) {
          out_ += "\" spans=\"";
          append_number(low + 1);
          out_ += ':';
          append_number(high + 1);
        }
        out_ += "\">";
        for (std::size_t c = 0; c < columns_; ++c) {
          const std::uint32_t place = cell(r, c);
          if (place == blank_cell) continue;
          out_ += "<c r=\"";
          out_ += static_cast<char>('A' + c);
          append_number(r + 1);
          out_ += "\" t=\"s\"><v>";
          append_number(place);
          out_ += "</v></c>";
        }
        out_ += "</row>";
        if (out_.size() >= buffer_size) flush();
      }
    }
    flush();
  }

 private:
  static constexpr std::size_t buffer_size = 1 << 16;

  [[nodiscard]] std::uint32_t cell(std::size_t row, std::size_t column) const {
    return row == 0 ? plan_.headings[column] : plan_.cells[(row - 1) * columns_ + column];
  }
  void append_number(std::uint64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }
  void flush() {
    emit_(out_);
    out_.clear();
  }

  const TextSheetPlan& plan_;
  std::size_t columns_;
  const std::function<void(std::string_view)>& emit_;
  std::string out_;
};

constexpr std::string_view gl_sheet_part = "xl/worksheets/sheet1.xml";
constexpr std::string_view csv_records_sheet_part = "xl/worksheets/sheet2.xml";
constexpr std::string_view shared_strings_part = "xl/sharedStrings.xml";

// The GL sheet's text around its cells, as the writer wrote it.
struct GlFrame {
  std::string head;  // up to and with the opening of the cells
  std::string tail;  // from their close
  bool operator==(const GlFrame&) const = default;
};

Result<GlFrame> sheet_frame(std::string_view package, std::string_view part) {
  LEDVIK_TRY(std::string sheet, package_part_text(package, part));
  constexpr std::string_view open_data = "<sheetData>";
  constexpr std::string_view close_data = "</sheetData>";
  const std::size_t open_at = sheet.find(open_data);
  const std::size_t close_at = open_at == std::string::npos ? open_at : sheet.find(close_data, open_at);
  if (close_at == std::string::npos) return fail("the built GL sheet has no cells");
  return GlFrame{sheet.substr(0, open_at + open_data.size()), sheet.substr(close_at)};
}

Result<CompressedPart> compress_gl_sheet(const GlPlan& plan, const GlStyles& styles, const GlFrame& frame) {
  return compress_part([&](const auto& emit) -> Result<void> {
    emit(frame.head);
    if (!GlRowsXml(plan, styles, emit).write()) return fail("the GL cells were left to the writer");
    emit(frame.tail);
    return ok();
  });
}

Result<CompressedPart> compress_csv_records(const TextSheetPlan& plan, const GlFrame& frame) {
  return compress_part([&](const auto& emit) -> Result<void> {
    emit(frame.head);
    TextRowsXml(plan, csv_records_columns, emit).write();
    emit(frame.tail);
    return ok();
  });
}

// The GL sheet compressed ahead, while the writer lays out the rest: its
// frame taken from a workbook of the GL sheet alone (beside a sheet made
// active, as the Cover is), to be used only if the full workbook's GL sheet
// has the same frame and style numbers.
struct EarlySheet {
  GlFrame frame;
  GlStyles styles;
  CompressedPart part;
};

// The writer's count of text uses set, before it writes its string table, to
// that of the full sheets: the uses of the planned cells in place of the
// texts it was handed once each. False (nothing changed) when its count
// cannot be that of a full build; the finished table is then mended.
bool count_planned_texts(lxw_workbook* book, const GlPlan& plan, const TextSheetPlan* csv_records,
                         std::uint64_t texts_given) {
  lxw_sst* table = book->sst;
  if (table == nullptr || table->string_count == 0 || table->string_count < texts_given) return false;
  const std::uint64_t texts = plan.posting_texts + (csv_records != nullptr ? csv_records->texts : 0);
  const std::uint64_t count = table->string_count - texts_given + texts;
  if (count > std::numeric_limits<std::uint32_t>::max()) return false;
  table->string_count = static_cast<std::uint32_t>(count);
  return true;
}

// Puts the planned GL cells into the package the writer finished, and (unless
// the writer already counted them) the string table's count of uses back to
// that of the full sheet.
Result<std::string> put_gl_cells(std::string package, const GlPlan& plan, const GlStyles& styles,
                                 const TextSheetPlan* csv_records, std::uint64_t texts_given, bool counted,
                                 Result<EarlySheet>* early, Result<EarlySheet>* early_records) {
  LEDVIK_TRY(GlFrame frame, sheet_frame(package, gl_sheet_part));
  CompressedPart part;
  if (early != nullptr && *early && (*early)->styles == styles && (*early)->frame == frame) {
    part = std::move((*early)->part);
  } else {
    LEDVIK_TRY(part, compress_gl_sheet(plan, styles, frame));
  }
  LEDVIK_TRY(package, replace_package_part(package, gl_sheet_part, part));
  part = CompressedPart();
  std::uint64_t texts = plan.posting_texts;
  if (csv_records != nullptr) {
    LEDVIK_TRY(GlFrame records_frame, sheet_frame(package, csv_records_sheet_part));
    if (early_records != nullptr && *early_records && (*early_records)->frame == records_frame) {
      part = std::move((*early_records)->part);
    } else {
      LEDVIK_TRY(part, compress_csv_records(*csv_records, records_frame));
    }
    LEDVIK_TRY(package, replace_package_part(package, csv_records_sheet_part, part));
    part = CompressedPart();
    texts += csv_records->texts;
  }
  if (counted) return package;

  LEDVIK_TRY(std::string table, package_part_text(package, shared_strings_part));
  constexpr std::string_view count_key = " count=\"";
  const std::size_t count_at = table.find(count_key);
  const std::size_t digits_at = count_at == std::string::npos ? count_at : count_at + count_key.size();
  const std::size_t digits_end = digits_at == std::string::npos ? digits_at : table.find('"', digits_at);
  std::uint64_t written = 0;
  if (digits_end == std::string::npos ||
      std::from_chars(table.data() + digits_at, table.data() + digits_end, written).ptr != table.data() + digits_end ||
      written < texts_given) {
    return fail("the built string table has no count");
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, written - texts_given + texts).ptr;
  table.replace(digits_at, digits_end - digits_at, digits, static_cast<std::size_t>(end - digits));
  return replace_package_part(package, shared_strings_part, [&](const auto& emit) -> Result<void> {
    emit(table);
    return ok();
  });
}

// The GL sheet; with a plan, only its frame, the writer handed the plan's
// texts when `texts` is set.
Result<void> write_gl_sheet(lxw_workbook* book, const CleanedWorkbookInput& input, const GlPlan* plan,
                            GlStyles* styles, bool texts, std::uint64_t* texts_given) {
  const GlFormats f = gl_formats(book);
  LEDVIK_TRY(lxw_worksheet * gl, add_sheet(book, gl_sheet_name));
  const std::size_t n = input.kept_postings.size();
  if (n > max_workbook_postings) return fail("too many postings for one sheet");

  worksheet_freeze_panes(gl, 1, 3);
  LEDVIK_TRY_VOID(check(worksheet_autofilter(gl, 0, 0, row_index(n), 6), "cannot set the autofilter"));
  worksheet_set_landscape(gl);
  worksheet_fit_to_pages(gl, 1, 0);
  LEDVIK_TRY_VOID(page_setup(gl, n, 6, "&LLedvik GL&RPage &P of &N"));
  constexpr double widths[] = {13, 16, 32, 52, 22, 20, 20};
  for (std::size_t c = 0; c < 7; ++c) {
    LEDVIK_TRY_VOID(check(worksheet_set_column(gl, column_index(c), column_index(c), widths[c], nullptr),
                          "cannot set a column width"));
  }
  LEDVIK_TRY_VOID(check(worksheet_set_row(gl, 0, 27, nullptr), "cannot set the heading height"));

  const bool as_text = input.signed_population != nullptr;
  if (plan != nullptr) {
    // The styles are numbered in the order the full sheet first uses them.
    styles->header = lxw_format_get_xf_index(f.header);
    styles->text = lxw_format_get_xf_index(f.text);
    if (!as_text) styles->amount = lxw_format_get_xf_index(f.amount);
    if (n >= 2) {
      styles->banded_text = lxw_format_get_xf_index(f.banded_text);
      if (!as_text) styles->banded_amount = lxw_format_get_xf_index(f.banded_amount);
    }
  }
  for (std::size_t c = 0; c < 7; ++c) LEDVIK_TRY_VOID(write_text(gl, 0, c, gl_headings[c], f.header));
  if (plan != nullptr) {
    LEDVIK_TRY(*texts_given, give_writer_the_texts(gl, *plan, texts, f.text));
    return ok();
  }

  for (std::size_t i = 0; i < n; ++i) {
    const ClassifiedRow& posting = input.kept_postings[i];
    const bool banded = i % 2 == 1;
    lxw_format* text_format = banded ? f.banded_text : f.text;
    lxw_format* amount_format = banded ? f.banded_amount : f.amount;
    const std::size_t row = i + 1;
    LEDVIK_TRY_VOID(write_optional(gl, row, 0, posting.date, text_format));
    LEDVIK_TRY_VOID(write_string(gl, row, 1, posting.account_code, text_format));
    LEDVIK_TRY_VOID(write_string(gl, row, 2, posting.account_name, text_format));
    LEDVIK_TRY_VOID(write_optional(gl, row, 3, posting.description, text_format));
    LEDVIK_TRY_VOID(write_optional(gl, row, 4, posting.reference, text_format));
    if (as_text) {
      LEDVIK_TRY_VOID(write_string(gl, row, 5, posting.debit, text_format));
      LEDVIK_TRY_VOID(write_string(gl, row, 6, posting.credit, text_format));
    } else {
      LEDVIK_TRY_VOID(write_amount_cell(gl, row, 5, posting.debit, amount_format));
      LEDVIK_TRY_VOID(write_amount_cell(gl, row, 6, posting.credit, amount_format));
    }
  }
  return ok();
}

// ---- Evidence sheets ----------------------------------------------------------

Result<void> tabular_sheet_frame(lxw_worksheet* sheet, std::span<const std::string_view> headings) {
  worksheet_freeze_panes(sheet, 1, 0);
  LEDVIK_TRY_VOID(set_widths(sheet, headings.size(), 24));
  return write_heading_row(sheet, headings);
}

bool is_control_fate(RowFate fate) {
  return fate == RowFate::discardOpeningBalance || fate == RowFate::discardClosingBalance ||
         fate == RowFate::discardAuditTrailTotal;
}

// With a plan, only the sheet's frame: the writer is handed the plan's new
// texts in one cell and the sheet's last cell, as for the GL sheet.
Result<void> write_csv_records_sheet(lxw_workbook* book, std::span<const ClassifiedRow> rows,
                                     const GlPlan* table, const TextSheetPlan* plan, bool texts,
                                     std::uint64_t* texts_given) {
  LEDVIK_TRY(lxw_worksheet * sheet, add_sheet(book, csv_records_sheet_name));
  LEDVIK_TRY_VOID(tabular_sheet_frame(sheet, csv_records_headings));
  if (plan != nullptr) {
    for (std::size_t k = plan->texts_begin; texts && k < plan->texts_end; ++k) {
      LEDVIK_TRY_VOID(check(worksheet_write_string(sheet, 1, 0, table->strings[k].data(), nullptr),
                            "cannot write a text cell"));
    }
    if (texts) *texts_given += plan->texts_end - plan->texts_begin;
    return check(worksheet_write_number(sheet, row_index(plan->rows), column_index(csv_records_columns - 1), 0, nullptr),
                 "cannot write a number cell");
  }
  std::size_t r = 1;
  for (const ClassifiedRow& row : rows) {
    if (row.identity.csv_records.empty()) continue;
    const std::string disposition = fate_display_name(row.fate);
    for (const core::CsvRecordSource& record : row.identity.csv_records) {
      LEDVIK_TRY_VOID(write_string(sheet, r, 0, row.identity.workbook_fingerprint, nullptr));
      LEDVIK_TRY_VOID(write_string(sheet, r, 1, row.identity.sheet_name, nullptr));
      const std::uint64_t numbers[] = {record.record_number, record.start_line, record.end_line,
                                       record.start_byte,    record.end_byte,   row.identity.original_row_number};
      for (std::size_t c = 0; c < 6; ++c) LEDVIK_TRY_VOID(write_count(sheet, r, 2 + c, numbers[c]));
      LEDVIK_TRY_VOID(write_string(sheet, r, 8, disposition, nullptr));
      ++r;
    }
  }
  return ok();
}

Result<void> write_controls_sheet(lxw_workbook* book, std::span<const ClassifiedRow> rows) {
  LEDVIK_TRY(lxw_worksheet * sheet, add_sheet(book, controls_sheet_name));
  constexpr std::string_view headings[] = {
      "Source fingerprint", "Source sheet",       "Source row", "Account", "Disposition", "Debit as observed",
      "Credit as observed", "Label",              "Formula",    "Scope",   "Cache note"};
  LEDVIK_TRY_VOID(tabular_sheet_frame(sheet, headings));
  LEDVIK_TRY_VOID(write_text(sheet, 0, 11,
                             "The interchange JSON counts these controls and does not store each formula. "
                             "This sheet keeps the source row, label, formula, observed cache and scope. "
                             "The cache is not a checked total.",
                             nullptr));
  std::size_t r = 1;
  for (const ClassifiedRow& row : rows) {
    if (!is_control_fate(row.fate)) continue;
    LEDVIK_TRY_VOID(write_text(sheet, r, 0, row.identity.workbook_fingerprint, nullptr));
    LEDVIK_TRY_VOID(write_text(sheet, r, 1, row.identity.sheet_name, nullptr));
    LEDVIK_TRY_VOID(write_text(sheet, r, 2, std::to_string(row.identity.original_row_number), nullptr));
    LEDVIK_TRY_VOID(write_text(sheet, r, 3, row.account_code, nullptr));
    LEDVIK_TRY_VOID(write_text(sheet, r, 4, fate_display_name(row.fate), nullptr));
    LEDVIK_TRY_VOID(write_text(sheet, r, 5, row.debit, nullptr));
    LEDVIK_TRY_VOID(write_text(sheet, r, 6, row.credit, nullptr));
    LEDVIK_TRY_VOID(write_optional(sheet, r, 7, row.description, nullptr));
    LEDVIK_TRY_VOID(write_optional(sheet, r, 8, row.control_formula, nullptr));
    LEDVIK_TRY_VOID(write_optional(sheet, r, 9, row.control_scope, nullptr));
    LEDVIK_TRY_VOID(write_optional(sheet, r, 10, row.control_note, nullptr));
    ++r;
  }
  return ok();
}

Result<void> write_control_cells_sheet(lxw_workbook* book, std::span<const ControlCellEvidence> records) {
  LEDVIK_TRY(lxw_worksheet * sheet, add_sheet(book, control_cells_sheet_name));
  constexpr std::string_view headings[] = {
      "Source fingerprint", "Source sheet", "Source row", "Source cell",         "Raw source text",
      "Source formula",     "Numeric serial hint",      "Scope", "Selected debit cell", "Selected credit cell"};
  LEDVIK_TRY_VOID(tabular_sheet_frame(sheet, headings));
  std::size_t r = 1;
  for (const ControlCellEvidence& record : records) {
    for (const ledger_source::ControlCell& cell : record.cells) {
      const std::string serial = cell.excel_serial ? std::to_string(*cell.excel_serial) : std::string();
      const std::string values[] = {record.identity.workbook_fingerprint,
                                    record.identity.sheet_name,
                                    std::to_string(record.identity.original_row_number),
                                    cell.reference,
                                    cell.text,
                                    cell.formula.value_or(std::string()),
                                    serial,
                                    record.scope,
                                    record.selected_debit_cell,
                                    record.selected_credit_cell};
      for (std::size_t c = 0; c < 10; ++c) LEDVIK_TRY_VOID(write_text(sheet, r, c, values[c], nullptr));
      ++r;
    }
  }
  return ok();
}

Result<void> write_column_sheet(lxw_workbook* book, std::string_view name,
                                std::span<const std::string> lines, std::optional<double> width) {
  LEDVIK_TRY(lxw_worksheet * sheet, add_sheet(book, name));
  if (width) LEDVIK_TRY_VOID(set_widths(sheet, 1, *width));
  for (std::size_t r = 0; r < lines.size(); ++r) LEDVIK_TRY_VOID(write_text(sheet, r, 0, lines[r], nullptr));
  return ok();
}

Result<void> write_signed_source_sheet(lxw_workbook* book, const core::SignedPopulation& population) {
  LEDVIK_TRY(std::string basis, records::to_compact_text(population.signed_amount_basis));
  // Every occurrence is written as JSON before the first cell is written.
  std::vector<std::string> lines;
  lines.reserve(population.occurrences.size() + signed_sheet_fixed_rows);
  lines.emplace_back(interchange::version_signed_amount);
  lines.push_back(std::move(basis));
  lines.push_back(population.source_path);
  lines.emplace_back(signed_population_note(population.signed_amount_basis));
  for (const core::SignedOccurrence& occurrence : population.occurrences) {
    LEDVIK_TRY(std::string text, records::to_compact_text(occurrence));
    lines.push_back(std::move(text));
  }
  if (lines.size() > max_workbook_postings + 1) return fail("too many occurrences for one sheet");
  return write_column_sheet(book, signed_source_sheet_name, lines, std::nullopt);
}

// ---- Cover --------------------------------------------------------------------

Result<void> write_cover_sheet(lxw_workbook* book, const PostingRows& kept) {
  LEDVIK_TRY(lxw_worksheet * cover, add_sheet(book, cover_sheet_name));
  worksheet_activate(cover);
  lxw_format* title = base_format(book, 16);
  format_set_bold(title);
  lxw_format* label = base_format(book, 11);
  format_set_bold(label);
  format_set_align(label, LXW_ALIGN_VERTICAL_TOP);
  lxw_format* value = base_format(book, 11);
  format_set_align(value, LXW_ALIGN_VERTICAL_TOP);
  format_set_text_wrap(value);

  LEDVIK_TRY_VOID(check(worksheet_merge_range(cover, 0, 0, 0, 1, "Cleaned general ledger", title),
                        "cannot write the cover title"));
  LEDVIK_TRY_VOID(check(worksheet_merge_range(cover, 2, 0, 2, 1,
                                              "This sheet does not change the postings. The GL sheet is the "
                                              "ledger. Its debit and credit cells are the values that were kept.",
                                              value),
                        "cannot write the cover"));
  LEDVIK_TRY_VOID(check(worksheet_merge_range(cover, 3, 0, 3, 1,
                                              "Kept postings were copied onto the GL sheet with their source "
                                              "dates, account codes, names, descriptions, references, and debit "
                                              "and credit amounts.",
                                              value),
                        "cannot write the cover"));
  const std::string figures[4][2] = {
      {"Postings kept", std::to_string(kept.size())},
      {"Account codes", std::to_string(distinct_account_codes(kept))},
      {"Dates on the GL sheet", cover_dates_line(kept)},
      {"Where the ledger is", std::string(gl_sheet_name)},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    LEDVIK_TRY_VOID(write_text(cover, 5 + i, 0, figures[i][0], label));
    LEDVIK_TRY_VOID(write_text(cover, 5 + i, 1, figures[i][1], value));
  }

  worksheet_freeze_panes(cover, 1, 0);
  worksheet_set_portrait(cover);
  worksheet_fit_to_pages(cover, 1, 1);
  LEDVIK_TRY_VOID(page_setup(cover, cover_sheet_rows - 1, 1, "&LLedvik cleaned general ledger&RPage &P of &N"));
  LEDVIK_TRY_VOID(check(worksheet_set_column(cover, 0, 0, 28, nullptr), "cannot set a column width"));
  LEDVIK_TRY_VOID(check(worksheet_set_column(cover, 1, 1, 78, nullptr), "cannot set a column width"));
  return check(worksheet_set_row(cover, 0, 24, nullptr), "cannot set the title height");
}

bool is_plain_decimal_syntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && text::is_ascii_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && text::is_ascii_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < t.size() && text::is_ascii_digit(t[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == t.size();
}

}  // namespace

// ---- Public helpers -------------------------------------------------------------

AmountCellValue amount_cell_value(std::string_view text_value) {
  AmountCellValue out;
  const std::string_view trimmed = text::trim_white_space(text_value);
  if (trimmed.empty()) return out;
  if (is_plain_decimal_syntax(trimmed)) {
    std::string_view digits = trimmed;
    if (digits.front() == '+') digits.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size() && std::isfinite(number)) {
      out.kind = AmountCellValue::Kind::Number;
      out.number = number;
      return out;
    }
  }
  out.kind = AmountCellValue::Kind::Text;
  out.text = std::string(text_value);
  return out;
}

std::optional<std::string> cover_date_text(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (!text::is_ascii_digit(date[i])) return std::nullopt;
  }
  std::string out;
  out += date.substr(8, 2);
  out += '/';
  out += date.substr(5, 2);
  out += '/';
  out += date.substr(0, 4);
  return out;
}

std::string cover_dates_line(const PostingRows& kept_postings) {
  std::vector<std::string_view> dates;
  for (const ClassifiedRow& row : kept_postings) {
    if (row.date && cover_date_text(*row.date)) dates.emplace_back(*row.date);
  }
  if (dates.empty()) return "No posting date was kept.";
  const auto [first, last] = std::minmax_element(dates.begin(), dates.end());
  if (*first == *last) return "Posting date " + *cover_date_text(*first);
  return *cover_date_text(*first) + " to " + *cover_date_text(*last);
}

std::size_t distinct_account_codes(const PostingRows& kept_postings) {
  std::vector<std::string_view> codes;
  codes.reserve(kept_postings.size());
  for (const ClassifiedRow& row : kept_postings) codes.emplace_back(row.account_code);
  std::sort(codes.begin(), codes.end());
  return static_cast<std::size_t>(std::unique(codes.begin(), codes.end()) - codes.begin());
}

std::string fate_display_name(RowFate fate) {
  std::string name(fate_word(fate));
  if (!name.empty()) name[0] = text::ascii_upper(name[0]);
  return name;
}

std::string amount_basis_note(const interchange::AmountBasis& basis) {
  if (basis.selection_reason) {
    return *basis.selection_reason +
           " Open the companion .interchange.json to preserve the Currency cells and this reason.";
  }
  return "Selected source-labelled " + basis.currency +
         " amounts as shown. Absent units remain unknown; no conversion, scaling or functional-currency "
         "assertion. Open the companion .interchange.json to preserve typed basis and raw alternative-cell "
         "evidence.";
}

std::string_view signed_population_note(const core::SignedAmountBasis& basis) {
  if (std::holds_alternative<core::MagnitudeDebitCreditIndicator>(basis.convention)) {
    return "Complete original magnitude/D/C CSV population. Amount is not an original signed value; debit "
           "and credit are derived projections.";
  }
  return "Complete original signed CSV population. Debit and credit are derived projections.";
}

namespace {

// The frame of the sheet `write_sheet` adds to a workbook of that sheet alone,
// beside a sheet made active (as the Cover is in the full workbook).
Result<GlFrame> lone_sheet_frame(const std::function<Result<void>(lxw_workbook*)>& write_sheet) {
  MemoryFile file;
  if (!file.open()) return fail(std::string("cannot make a memory file: ") + std::strerror(errno));
  Book book(file.path());
  if (book.get() == nullptr) return fail("cannot start the workbook");
  LEDVIK_TRY_VOID(write_sheet(book.get()));
  LEDVIK_TRY(lxw_worksheet * active, add_sheet(book.get(), cover_sheet_name));
  worksheet_activate(active);
  LEDVIK_TRY_VOID(book.close());
  LEDVIK_TRY(std::string package, file.contents());
  return sheet_frame(package, gl_sheet_part);  // the first sheet's part
}

Result<EarlySheet> early_gl_sheet(const CleanedWorkbookInput& input, const GlPlan& plan) noexcept {
  try {
    EarlySheet early;
    LEDVIK_TRY(early.frame, lone_sheet_frame([&](lxw_workbook* book) {
                 std::uint64_t given = 0;
                 return write_gl_sheet(book, input, &plan, &early.styles, false, &given);
               }));
    LEDVIK_TRY(early.part, compress_gl_sheet(plan, early.styles, early.frame));
    return early;
  } catch (...) {
    return fail("the GL sheet could not be compressed ahead");
  }
}

// The CSV records sheet compressed ahead in the same way.
Result<EarlySheet> early_csv_records(std::span<const ClassifiedRow> rows, const GlPlan& table,
                                     const TextSheetPlan& plan) noexcept {
  try {
    EarlySheet early;
    LEDVIK_TRY(early.frame, lone_sheet_frame([&](lxw_workbook* book) {
                 std::uint64_t given = 0;
                 return write_csv_records_sheet(book, rows, &table, &plan, false, &given);
               }));
    LEDVIK_TRY(early.part, compress_csv_records(plan, early.frame));
    return early;
  } catch (...) {
    return fail("the CSV records sheet could not be compressed ahead");
  }
}

Result<std::string> build_workbook(const CleanedWorkbookInput& input, bool own_gl_cells) {
  if (input.kept_postings.size() > max_workbook_postings) return fail("too many postings for one sheet");
  MemoryFile file;
  if (!file.open()) return fail(std::string("cannot make a memory file: ") + std::strerror(errno));
  Book book(file.path());
  if (book.get() == nullptr) return fail("cannot start the workbook");
  lxw_workbook* wb = book.get();

  // The GL sheet is compressed on a second thread as its cells are planned
  // here, and the CSV records sheet on a third once its cells are.
  std::optional<GlPlan> plan;
  if (own_gl_cells) {
    plan.emplace();
    if (!start_gl_plan(*plan, input)) plan.reset();
  }
  std::optional<Result<EarlySheet>> early;
  std::optional<Result<EarlySheet>> early_records;
  std::optional<TextSheetPlan> csv_records;
  std::jthread early_thread;
  std::jthread early_records_thread;
  if (plan) {
    try {
      early_thread = std::jthread([&] { early.emplace(early_gl_sheet(input, *plan)); });
    } catch (const std::system_error&) {
      // No second thread: the GL sheet is compressed once the workbook is done.
    }
    bool planned = false;
    try {
      planned = plan_gl_cells(*plan, input);
    } catch (...) {
      plan->refuse();  // the thread waiting on the plan stops before this unwinds past it
      throw;
    }
    if (!planned) {
      if (early_thread.joinable()) early_thread.join();
      early.reset();
      plan.reset();
    }
  }
  const auto rows = input.population_rows;
  const bool has_csv_records =
      std::any_of(rows.begin(), rows.end(), [](const ClassifiedRow& r) { return !r.identity.csv_records.empty(); });
  if (plan && has_csv_records) csv_records = plan_csv_records(*plan, rows);
  if (csv_records) {
    try {
      early_records_thread = std::jthread([&] { early_records.emplace(early_csv_records(rows, *plan, *csv_records)); });
    } catch (const std::system_error&) {
      // The CSV records sheet is then compressed once the workbook is done.
    }
  }
  GlStyles styles;
  std::uint64_t texts_given = 0;
  LEDVIK_TRY_VOID(write_gl_sheet(wb, input, plan ? &*plan : nullptr, &styles, true, &texts_given));

  if (has_csv_records) {
    LEDVIK_TRY_VOID(write_csv_records_sheet(wb, rows, plan ? &*plan : nullptr, csv_records ? &*csv_records : nullptr,
                                            true, &texts_given));
  }
  if (std::any_of(rows.begin(), rows.end(), [](const ClassifiedRow& r) { return is_control_fate(r.fate); })) {
    LEDVIK_TRY_VOID(write_controls_sheet(wb, rows));
  }
  if (!input.control_cells.empty()) LEDVIK_TRY_VOID(write_control_cells_sheet(wb, input.control_cells));
  const PostingRows& kept = input.kept_postings;
  const auto with_role =
      std::find_if(kept.begin(), kept.end(), [](const ClassifiedRow& r) { return r.date_role.has_value(); });
  if (with_role != kept.end()) {
    const std::string lines[] = {
        "ledvik-gl-date-basis-v1", std::string(date_role_word(*with_role->date_role)),
        "The GL Date column retains this source date role. No fiscal-period filtering was performed. Use the "
        "companion interchange JSON to preserve the typed date role in Sample Planner."};
    LEDVIK_TRY_VOID(write_column_sheet(wb, date_basis_sheet_name, lines, 100.0));
  }
  if (input.amount_basis != nullptr) {
    LEDVIK_TRY(std::string basis_json, interchange::amount_basis_compact_json(*input.amount_basis));
    const std::string lines[] = {std::string(interchange::amount_basis_version), std::move(basis_json),
                                 amount_basis_note(*input.amount_basis)};
    LEDVIK_TRY_VOID(write_column_sheet(wb, amount_basis_sheet_name, lines, 100.0));
  }
  if (input.signed_population != nullptr) {
    LEDVIK_TRY_VOID(write_signed_source_sheet(wb, *input.signed_population));
  }
  LEDVIK_TRY_VOID(write_cover_sheet(wb, kept));
  const bool counted = plan && count_planned_texts(wb, *plan, csv_records ? &*csv_records : nullptr, texts_given);
  LEDVIK_TRY_VOID(book.close());
  // The writer held every cell in small allocations, now freed; their pages
  // go back to the system rather than staying resident under the packet text
  // the export builds next.
  malloc_trim(0);
  LEDVIK_TRY(std::string package, file.contents());
  if (!plan) return package;
  // Should the finished package not take the cells, the writer builds it all.
  if (early_thread.joinable()) early_thread.join();
  if (early_records_thread.joinable()) early_records_thread.join();
  auto with_cells = put_gl_cells(std::move(package), *plan, styles, csv_records ? &*csv_records : nullptr,
                                 texts_given, counted, early ? &*early : nullptr,
                                 early_records ? &*early_records : nullptr);
  if (!with_cells) return build_workbook(input, false);
  return with_cells;
}

}  // namespace

Result<std::string> build_cleaned_workbook(const CleanedWorkbookInput& input) { return build_workbook(input, true); }

Result<std::string> build_cleaned_workbook_through_writer(const CleanedWorkbookInput& input) {
  return build_workbook(input, false);
}

}  // namespace ledvik::ledger_tidy
