/*
 * Decides how the sheets of a workbook take part in one ledger population and words the messages
 * shown when they cannot. A mapping names one headed sheet and, optionally, continuation sheets
 * without a header whose columns may sit some places to the right. The population is first checked
 * for conflicts, and the parts for the walk are built separately from the same mapping, so
 * build_parts does not repeat those checks. The date order is inferred from the same set of
 * sheets, using the same column shift.
 */
#include "ledvik/ledger_source/mapping/sheet_choice.hpp"

#include <set>

#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/continuation_repeat.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"

namespace ledvik::ledger_source {
namespace {

// Counts rows as stored in the sheet, not their source numbers. The message in describe_sheet
// spells out the same 40, so the two must change together.
constexpr std::size_t kHeaderSearchRows = 40;

// One cell with something other than white space is enough, so a sheet of blank cells does not
// count as content.
bool is_content_sheet(const SourceSheet& sheet) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) return true;
    }
  }
  return false;
}

// Amount words are recognised by the shared heading helper; the other three captions must match
// whole after normalising, so "Date" counts but "Date of entry" is not matched by this comparison.
bool is_header_like(std::string_view text) {
  if (amount_heading_word(text)) return true;
  const std::string caption = normalise_caption(text);
  return caption == "date" || caption == "description" || caption == "reference";
}

std::string describe_sheet(const SourceSheet& sheet) {
  const std::string width = std::to_string(sheet.width());
  for (std::size_t r = 0; r < sheet.row_count() && r < kHeaderSearchRows; ++r) {
    RowView row = sheet.row(r);
    std::size_t like = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (is_header_like(row[c].text)) ++like;
    }
    // Three header-like cells make a header, as in Date, Debit, Credit. Two could easily occur in
    // a title block or a totals line. The first such row wins and is reported by its source
    // number.
    if (like >= 3) {
      return sheet.name() + " has a header on row " + std::to_string(row.number()) + " and " + width + " columns";
    }
  }
  return sheet.name() + " has no header in its first 40 rows, " + width + " columns and " +
         std::to_string(sheet.row_count()) + " source rows";
}

// Returns the first entry with that name, or null when the sheet is not included. The pointer
// leads into the mapping and is valid only while the mapping's list stays unchanged.
const IncludedSheet* included_entry(const LayoutMapping& mapping, const std::string& name) {
  for (const IncludedSheet& entry : mapping.included_sheets) {
    if (entry.sheet_name == name) return &entry;
  }
  return nullptr;
}

// One row's vote on the date order; nothing when it decides nothing.
std::optional<DateOrder> row_mark(const RowView& row, std::uint32_t date_column,
                                  const std::vector<std::uint32_t>& amounts, std::uint32_t shift) {
  auto date = row.at(std::size_t{date_column} + shift);
  // A date held as a serial or produced by a formula says nothing about the order in which the
  // source writes its text dates, so such a row does not vote.
  if (!date || date->excel_serial || date->formula) return std::nullopt;
  std::string_view text = trimmed(date->text);
  if (is_spreadsheet_error_text(text)) return std::nullopt;
  // The date decides first: most rows' dates read one way in both orders or
  // not at all, and then their amounts need no parsing.
  DateAlternatives readings = read_date_alternatives(text);
  // Equal answers mean that both readings work or neither does. 05/04/2025 is valid both ways and
  // is passed over, while 25/04/2025 is valid only with the day first.
  if (readings.day_first.has_value() == readings.month_first.has_value()) return std::nullopt;
  bool inside = false;
  bool filled = false;
  // A missing amount cell is skipped, but a present one that is a formula, unreadable or past the
  // limit cancels the whole row's vote, even if the other amount is good. At least one amount must
  // be filled in, which keeps titles and notes with dates from voting.
  for (std::uint32_t c : amounts) {
    auto cell = row.at(std::size_t{c} + shift);
    if (!cell) continue;
    inside = true;
    if (cell->formula || !is_amount_within_limit(cell->text)) return std::nullopt;
    if (!trimmed(cell->text).empty()) {
      if (!import::parse_money(cell->text)) return std::nullopt;
      filled = true;
    }
  }
  if (!inside || !filled) return std::nullopt;
  return readings.day_first ? DateOrder::dayMonthYear : DateOrder::monthDayYear;
}

}  // namespace

// Header row 0 means that no header was found. One of debit and credit is enough beside the date.
bool has_posting_header(const LayoutMapping& suggestion) noexcept {
  return suggestion.header_row != 0 && has_role(suggestion.columns, AssignmentRole::date) &&
         (has_role(suggestion.columns, AssignmentRole::debit) || has_role(suggestion.columns, AssignmentRole::credit));
}

// Needs exactly one date column. Returns nothing when no row votes or when two votes differ, and a
// single disagreement ends the search at once.
std::optional<DateOrder> infer_source_date_order(const OpenedSource& source, const LayoutMapping& mapping) {
  if (count_role(mapping.columns, AssignmentRole::date) != 1) return std::nullopt;
  const std::uint32_t date_column = *first_column_with(mapping.columns, AssignmentRole::date);
  std::vector<std::uint32_t> amounts;
  for (const ColumnAssignment& a : mapping.columns) {
    if (a.role == AssignmentRole::debit || a.role == AssignmentRole::credit) amounts.push_back(a.column);
  }
  std::optional<DateOrder> mark;
  for (const SourceSheet& sheet : source.sheets) {
    const bool headed = sheet.name() == mapping.sheet_name;
    const IncludedSheet* entry = headed ? nullptr : included_entry(mapping, sheet.name());
    if (!headed && !entry) continue;
    // Mapped columns are counted on the headed sheet. With a shift of 1, mapped column 0 is read
    // from column 1 of the continuation sheet.
    const std::uint32_t shift = entry ? entry->column_shift : 0;
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      RowView row = sheet.row(r);
      // Only the headed sheet has rows to skip; a continuation sheet holds data from its first
      // row.
      if (headed && row.number() <= mapping.header_row) continue;
      auto vote = row_mark(row, date_column, amounts, shift);
      if (!vote) continue;
      if (mark && *mark != *vote) return std::nullopt;
      mark = vote;
    }
  }
  return mark;
}

// The suggester may be empty, in which case the message leaves out the note on repeated amounts.
// With fewer than two content sheets there is nothing to compare, so a short prompt is returned.
std::string describe_sheet_choice(const OpenedSource& source, const SheetSuggester& suggest) {
  std::vector<const SourceSheet*> content;
  for (const SourceSheet& sheet : source.sheets) {
    if (is_content_sheet(sheet)) content.push_back(&sheet);
  }
  if (content.size() < 2) return "Choose an existing source sheet";
  std::string note;
  if (suggest) {
    // Kept parallel to content: suggestion i belongs to content sheet i.
    std::vector<LayoutMapping> suggestions;
    suggestions.reserve(content.size());
    for (const SourceSheet* sheet : content) suggestions.push_back(suggest(source, *sheet));
    std::optional<std::size_t> headed;
    std::size_t headed_count = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (has_posting_header(suggestions[i])) {
        ++headed_count;
        headed = i;
      }
    }
    // The index is meaningful only when one sheet has a posting header. The others are then
    // headerless, which the wording of the note relies on.
    if (headed_count == 1) {
      for (std::size_t i = 0; i < content.size(); ++i) {
        if (i == *headed) continue;
        // Measured under the headed sheet's suggested columns and header.
        if (repeats_dated_amounts(*content[*headed], suggestions[*headed], *content[i]) == RepeatAnswer::repeated) {
          note = " The headerless sheet repeats dated amounts already on the headed sheet, so it is not added again.";
          break;
        }
      }
    }
  }
  std::string text = "These sheets are not one continuous layout, so they are not joined." + note + " ";
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (i > 0) text += "; ";
    text += describe_sheet(*content[i]);
  }
  return text + ". Choose the sheet that holds the posting population.";
}

// Returns the reason for refusing the population, or nothing when it passes. The first failing
// entry decides, and for each entry the sheet must be found before its header and amounts can be
// examined.
std::optional<std::string> check_continuation_sheets(const OpenedSource& source, const SourceSheet& headed,
                                                     const LayoutMapping& mapping, const SheetSuggester& suggest) {
  // Starting with the headed sheet's name makes an entry that includes that sheet again count as a
  // repeat.
  std::set<std::string> names{headed.name()};
  for (const IncludedSheet& entry : mapping.included_sheets) {
    const std::string& name = entry.sheet_name;
    if (!names.insert(name).second) {
      return "The selected population repeats sheet " + name +
             ". Repeated membership cannot grant confirmation or publication; no physical occurrence is resolved by "
             "repeating a sheet choice.";
    }
    const SourceSheet* sheet = source.find_sheet(name);
    if (!sheet) {
      return "The headerless continuation population names " + name +
             ", which is not in this workbook. Its missing source cannot be ignored to grant confirmation or "
             "publication.";
    }
    if (suggest && has_posting_header(suggest(source, *sheet))) {
      return "Sheet " + name +
             " has its own posting header. Separately headed populations require a supported confirmed multi-sheet "
             "contract; the headerless continuation choice cannot grant confirmation or publication. Review these "
             "sheets separately.";
    }
    if (repeats_dated_amounts(headed, mapping, *sheet) == RepeatAnswer::repeated) {
      return "The selected continuation population on " + name + " repeats dated amounts already on " +
             headed.name() +
             ". Competing representations require source review before confirmation or publication; no duplicate "
             "occurrence is silently removed.";
    }
  }
  return std::nullopt;
}

// The headed sheet comes first, then the continuation sheets in mapping order with header row 0. A
// missing sheet is noted in still_needed and the rest are still built. The parts point into the
// source, which must outlive them.
WalkParts build_parts(const OpenedSource& source, const SourceSheet& headed, const LayoutMapping& mapping) {
  WalkParts out;
  out.parts.push_back(WalkPart{&headed, 0, mapping.header_row, false, true});
  for (const IncludedSheet& entry : mapping.included_sheets) {
    if (entry.sheet_name == headed.name()) continue;
    const SourceSheet* sheet = source.find_sheet(entry.sheet_name);
    if (!sheet) {
      out.still_needed.push_back("Continuation sheet " + entry.sheet_name + " is not in this workbook.");
      continue;
    }
    out.parts.push_back(WalkPart{sheet, entry.column_shift, 0, entry.leading_is_account, false});
  }
  return out;
}

// Drops the leading columns so that the sheet's cells line up with the headed mapping: with a
// shift of 1, cell 1 becomes cell 0. A row no longer than the shift stays as an empty row, so row
// count and source numbers are kept.
SourceSheet line_up_continuation_sheet(const SourceSheet& sheet, std::uint32_t shift) {
  SourceSheet out{sheet.name(), sheet.visibility()};
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    out.begin_row(row.number());
    for (std::size_t c = shift; c < row.size(); ++c) {
      CellView cell = row[c];
      out.add_cell(cell.text, cell.excel_serial, cell.formula);
    }
  }
  return out;
}

// Takes the first non-blank cell among the columns that the shift skips. A shift of 0 has no such
// columns and gives nothing.
std::optional<std::string> leading_account_text(const RowView& row, std::uint32_t shift) {
  for (std::size_t c = 0; c < shift && c < row.size(); ++c) {
    std::string_view text = trimmed(row[c].text);
    if (!text.empty()) return std::string(text);
  }
  return std::nullopt;
}

}  // namespace ledvik::ledger_source
