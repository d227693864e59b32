/*
 * Reads a printed table whose columns are proven by a dashed ruler. `parse_fixed_width` decodes
 * the text into lines of code points, `find_table` picks the ruler and its headings, and the lines
 * below are cut at the ruler's segments. A `Coverage` built from those segments tells whether text
 * strays outside the columns; such a line is kept whole as a note, read as a label with amounts,
 * or makes the parse fail. Columns are counted in code points, so lines must be decoded before any
 * position is compared.
 */
#include "textexport/print_file.hpp"

#include <algorithm>
#include <optional>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::ageing {

namespace {

using Line = std::u32string;

// A half-open range of columns: a ruler group of five dashes at the left edge is {0, 5}.
struct Segment {
  std::size_t start = 0;
  std::size_t end = 0;  // just past the last character
};

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line and
      // shift later row numbers.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A line end at the very end of the text does not open another line, so "a\n" is one line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The code points of a line; an invalid byte stands as U+FFFD, one column.
Line decode(std::string_view bytes) {
  Line out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const text::Decoded d = text::decode_utf8_at(bytes, pos);
    out.push_back(d.code_point.value_or(U'\uFFFD'));
    pos += d.length;
  }
  return out;
}

// Stops at the end of the line, so a column beyond a short line comes out empty.
std::string encode(const Line& line, std::size_t start, std::size_t end) {
  std::string out;
  for (std::size_t i = start; i < end && i < line.size(); ++i) text::append_utf8(out, line[i]);
  return out;
}

bool is_space(char32_t c) { return text::is_white_space(c); }

bool is_blank(const Line& line) {
  for (const char32_t c : line) {
    if (!is_space(c)) return false;
  }
  return true;
}

std::string stripped(const Line& line, std::size_t start, std::size_t end) {
  return std::string(text::trim_white_space(encode(line, start, end)));
}

// True for a decorative line: at least one unbroken run of three `-`, `=` or `_`, and otherwise
// just spaces and the few frame characters below. "|---|" passes; "-- --" does not, as each run
// has two.
bool is_rule_line(const Line& line) {
  std::size_t run = 0;
  bool long_run = false;
  for (const char32_t c : line) {
    if (c == U'-' || c == U'=' || c == U'_') {
      if (++run >= 3) long_run = true;
      continue;
    }
    run = 0;
    if (!is_space(c) && c != U'+' && c != U'|' && c != U':' && c != U'~' && c != U'*') return false;
  }
  return long_run;
}

// The ruler's segments, or none when the line is not a ruler.
std::optional<std::vector<Segment>> ruler_segments(const Line& line) {
  std::vector<Segment> segments;
  bool any = false;
  for (std::size_t i = 0; i < line.size();) {
    const char32_t c = line[i];
    if (c == U'-' || c == U'=') {
      any = true;
      std::size_t j = i;
      while (j < line.size() && (line[j] == U'-' || line[j] == U'=')) ++j;
      if (j - i >= 2) segments.push_back({i, j});
      i = j;
      continue;
    }
    if (!is_space(c)) return std::nullopt;
    ++i;
  }
  if (!any || segments.size() < 3) return std::nullopt;
  return segments;
}

// Which columns of a line the ruler's segments cover, measured once per
// ruler so that a wide ruler costs a line's length, not length x segments.
struct Coverage {
  explicit Coverage(const std::vector<Segment>& segments) {
    // Segments run left to right, so the last one's end is the widest column needed. Later columns
    // count as outside.
    if (!segments.empty()) covered.assign(segments.back().end, false);
    for (const Segment& s : segments) {
      for (std::size_t i = s.start; i < s.end; ++i) covered[i] = true;
    }
  }
  [[nodiscard]] bool inside(std::size_t at) const { return at < covered.size() && covered[at]; }
  std::vector<bool> covered;
};

bool has_outside(const Line& line, const Coverage& coverage) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!is_space(line[i]) && !coverage.inside(i)) return true;
  }
  return false;
}

std::size_t first_non_space(const Line& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!is_space(line[i])) return i;
  }
  return line.size();
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_marker(const Line& piece, std::size_t at) {
  // The caller's `at` is at most the piece's size, so the subtraction cannot wrap.
  if (piece.size() - at != 2) return false;
  const auto upper = [](char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; };
  const char32_t a = upper(piece[at]);
  const char32_t b = upper(piece[at + 1]);
  return (a == U'C' && b == U'R') || (a == U'D' && b == U'R') || (a == U'K' && b == U'T') ||
         (a == U'D' && b == U'T');
}

// A sign or opening bracket, spaces, an "R" and spaces, a digit and then
// digits, spaces, commas and points, a closing bracket, a trailing minus and
// a debit or credit marker, each but the first digit optional.
bool is_loose_amount(const Line& piece) {
  std::size_t i = 0;
  if (i < piece.size() && (piece[i] == U'+' || piece[i] == U'-' || piece[i] == U'(')) ++i;
  while (i < piece.size() && piece[i] == U' ') ++i;
  if (i < piece.size() && (piece[i] == U'R' || piece[i] == U'r')) {
    ++i;
    while (i < piece.size() && piece[i] == U' ') ++i;
  }
  if (i >= piece.size() || !is_digit(piece[i])) return false;
  while (i < piece.size() && (is_digit(piece[i]) || piece[i] == U' ' || piece[i] == U',' || piece[i] == U'.')) ++i;
  if (i < piece.size() && piece[i] == U')') ++i;
  if (i < piece.size() && piece[i] == U'-') ++i;
  while (i < piece.size() && is_space(piece[i])) ++i;
  return i == piece.size() || is_marker(piece, i);
}

// A position past the end touches nothing, so an amount may finish the line.
bool touches(const Line& line, std::size_t at) {
  if (at >= line.size()) return false;
  const char32_t c = line[at];
  return is_digit(c) || c == U'/' || c == U'.' || c == U':';
}

// An amount with cents anywhere in the line ("Total debtors 3795.75"): a
// digit, digits, spaces or commas, a point or comma and exactly two digits,
// touching no digit, slash, point or colon on either side. One pass: within
// a run of digits, spaces and commas, a separator counts once a digit that
// can start an amount has been seen before it.
bool holds_amount_with_cents(const Line& line) {
  const auto cents_after = [&](std::size_t p) {
    return p + 2 < line.size() && is_digit(line[p + 1]) && is_digit(line[p + 2]) && !touches(line, p + 3);
  };
  bool in_run = false;
  bool started = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char32_t c = line[i];
    if (is_digit(c) || c == U' ' || c == U',') {
      // Must be tested before the comma is absorbed into the run, since a comma can be a decimal
      // sign or a thousands separator: "12,50" matches here, while "1,234" has a third digit and
      // the run goes on.
      if (c == U',' && in_run && started && cents_after(i)) return true;
      if (!in_run) {
        in_run = true;
        started = false;
      }
      if (is_digit(c) && (i == 0 || !touches(line, i - 1))) started = true;
      continue;
    }
    if (c == U'.' && in_run && started && cents_after(i)) return true;
    in_run = false;
    started = false;
  }
  return false;
}

std::vector<std::string> loose_pieces(const Line& line) { return split_loose(encode(line, 0, line.size())); }

struct Table {
  std::size_t ruler = 0;
  std::vector<Segment> segments;
  std::vector<std::size_t> heading_lines;  // top to bottom
  std::vector<std::string> headings;
};

std::size_t count_passing(const std::vector<std::string>& headings, const HeadingTest& test) {
  std::size_t n = 0;
  for (const auto& h : headings) {
    if (test(h)) ++n;
  }
  return n;
}

// Takes the first ruler, from the top, that has at least two recognised headings, trying the lines
// above it before the line below. A ruler without such headings is passed over, so a decorative
// one does not end the search.
std::optional<Table> find_table(const std::vector<Line>& lines, const HeadingTest& is_header_cell) {
  for (std::size_t r = 0; r < lines.size(); ++r) {
    auto segments = ruler_segments(lines[r]);
    if (!segments) continue;
    const Coverage coverage(*segments);
    // A heading line must fit wholly inside the ruler's columns; a title that runs across a gap is
    // refused.
    const auto usable = [&](std::size_t at) {
      const Line& line = lines[at];
      return !is_blank(line) && !ruler_segments(line) && !is_rule_line(line) && !has_outside(line, coverage);
    };
    // Headings above: up to two lines directly over the ruler.
    std::vector<std::size_t> above;  // nearest first, then turned top to bottom
    // Stops at the first unusable line, so the headings stay adjacent to the ruler. The `k <= r`
    // test keeps `r - k` from wrapping at the top of the text.
    for (std::size_t k = 1; k <= 2 && k <= r; ++k) {
      if (!usable(r - k)) break;
      above.push_back(r - k);
    }
    std::reverse(above.begin(), above.end());
    if (!above.empty()) {
      std::vector<std::string> headings;
      // Stacked headings are joined per column from top to bottom, so "30" over "days" becomes "30
      // days".
      for (const Segment& s : *segments) {
        std::string heading;
        for (const std::size_t at : above) {
          const std::string piece = stripped(lines[at], s.start, s.end);
          if (piece.empty()) continue;
          if (!heading.empty()) heading += ' ';
          heading += piece;
        }
        headings.push_back(std::move(heading));
      }
      if (count_passing(headings, is_header_cell) >= 2) {
        return Table{r, *segments, above, std::move(headings)};
      }
    }
    // Headings below: the one line under the ruler.
    if (r + 1 < lines.size() && usable(r + 1)) {
      std::vector<std::string> headings;
      for (const Segment& s : *segments) headings.push_back(stripped(lines[r + 1], s.start, s.end));
      if (count_passing(headings, is_header_cell) >= 2) {
        return Table{r, *segments, {r + 1}, std::move(headings)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Empties rule lines but keeps their place, so line numbers still match the input. Line ends
// become LF and a final one is dropped: "a\n---\nb\n" gives "a\n\nb".
std::string blank_rule_lines(std::string_view text) {
  std::string out;
  bool first = true;
  for (const std::string& line : split_lines(text)) {
    if (!first) out += '\n';
    first = false;
    if (!is_rule_line(decode(line))) out += line;
  }
  return out;
}

// Touches text cells only: blank text becomes an empty cell and other text loses its outer white
// space.
Rows tidy_cells(Rows rows) {
  for (Row& row : rows) {
    for (CellValue& cell : row) {
      if (const std::string* t = cell_text(cell)) {
        const std::string_view trimmed = text::trim_white_space(*t);
        if (trimmed.empty()) {
          cell = std::monostate{};
        } else if (trimmed.size() != t->size()) {
          // `trimmed` views the text held in this cell, so it is copied into a new string before
          // the cell is overwritten.
          cell = std::string(trimmed);
        }
      }
    }
  }
  return rows;
}

// Two or more spaces separate pieces, while one space stays inside a piece: "Total debtors
// 3795.75" gives "Total debtors" and "3795.75".
std::vector<std::string> split_loose(std::string_view line) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t spaces = 0;
  const auto finish = [&] {
    const std::string_view t = text::trim_white_space(piece);
    if (!t.empty()) pieces.emplace_back(t);
    piece.clear();
  };
  for (const char c : line) {
    if (c == ' ') {
      ++spaces;
      continue;
    }
    // Spaces are only counted until the next character shows whether they were a separator or part
    // of the piece, so trailing ones vanish.
    if (spaces >= 2) finish();
    if (spaces == 1) piece += ' ';
    spaces = 0;
    piece += c;
  }
  finish();
  return pieces;
}

// On success there is one row for each line of text, empty where a line carries nothing, so a
// row's index is its line's index. Keep that one-to-one match when adding a branch to the loop.
Result<TextRows> parse_fixed_width(std::string_view text, const HeadingTest& is_header_cell,
                                   const HeadingTest& is_amount_heading) {
  if (text.find('\t') != std::string_view::npos) {
    return fail("Tabs in a print file: columns cannot be measured");
  }
  std::vector<Line> lines;
  for (const std::string& line : split_lines(text)) lines.push_back(decode(line));
  const auto table = find_table(lines, is_header_cell);
  if (!table) {
    return fail(
        "This looks like a fixed-width print file, but it has no dashed column ruler under the headings, so "
        "the column positions cannot be proven. Export the age analysis as CSV or Excel instead.");
  }
  const std::vector<Segment>& segments = table->segments;
  const Coverage coverage(segments);
  std::vector<bool> amount_column(segments.size(), false);
  // The start of the leftmost amount column, which divides labels from figures further down. It is
  // optional because column 0 is a valid start.
  std::optional<std::size_t> amount_start;
  for (std::size_t c = 0; c < segments.size(); ++c) {
    if (!is_amount_heading(table->headings[c])) continue;
    amount_column[c] = true;
    if (!amount_start) amount_start = segments[c].start;
  }
  if (!amount_start) return fail("Fixed-width print: no amount columns under the ruler");

  // The headings may lie above or below the ruler, so the table's first and last lines are taken
  // from whichever comes first and last.
  const std::size_t table_top = std::min(table->ruler, table->heading_lines.front());
  const std::size_t table_end = std::max(table->ruler, table->heading_lines.back());
  const std::size_t heading_at = table->heading_lines.front();
  TextRows rows;
  rows.reserve(lines.size());
  for (std::size_t r = 0; r < lines.size(); ++r) {
    const Line& line = lines[r];
    if (r < table_top) {
      rows.push_back(is_blank(line) || is_rule_line(line) ? TextRow{} : loose_pieces(line));
      continue;
    }
    if (r <= table_end) {
      // The joined headings take the place of the top heading line; the ruler and a second heading
      // line become empty rows.
      rows.push_back(r == heading_at ? table->headings : TextRow{});
      continue;
    }
    if (is_blank(line) || is_rule_line(line)) {
      rows.emplace_back();
      continue;
    }
    TextRow row(segments.size());
    const auto slice_columns = [&](bool amounts_only) {
      for (std::size_t c = 0; c < segments.size(); ++c) {
        if (!amounts_only || amount_column[c]) row[c] = stripped(line, segments[c].start, segments[c].end);
      }
    };
    // With nothing in the gaps, cutting at the ruler cannot split a word or a number.
    if (!has_outside(line, coverage)) {
      slice_columns(false);
      rows.push_back(std::move(row));
      continue;
    }
    const std::vector<std::string> pieces = loose_pieces(line);
    // Two tests, since either can miss a figure: the first finds "3795.75" after a label within
    // one piece, the second accepts a piece such as "1500" that has no cents.
    bool any_amount = holds_amount_with_cents(line);
    for (const std::string& piece : pieces) any_amount = any_amount || is_loose_amount(decode(piece));
    const std::size_t first = first_non_space(line);
    if (!any_amount) {
      // Free text (a footer, note or print date), kept whole in one cell.
      std::size_t column = 0;
      // Chooses the column the text starts in, or the next one if it starts in a gap; text beyond
      // the last column stays in column 0.
      for (std::size_t c = 0; c < segments.size(); ++c) {
        if (segments[c].end > first) {
          column = c;
          break;
        }
      }
      std::string whole;
      for (const std::string& piece : pieces) {
        if (!whole.empty()) whole += ' ';
        whole += piece;
      }
      row[column] = std::move(whole);
      rows.push_back(std::move(row));
      continue;
    }
    bool left_of_amounts = true;
    // Stray characters are tolerated left of the first amount column, where they can belong to a
    // label. From there on they could be part of a figure, and cutting it would give a wrong
    // amount, so the whole parse fails.
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (!is_space(line[i]) && !coverage.inside(i) && i >= *amount_start) left_of_amounts = false;
    }
    if (!left_of_amounts) {
      return fail("Line " + std::to_string(r + 1) +
                  " of the print file has figures that cross the column ruler, so its amounts cannot be placed "
                  "in a column with certainty.");
    }
    // A label across the identity columns (such as "Grand Total").
    std::optional<std::size_t> column;
    for (std::size_t c = 0; c < segments.size() && !column; ++c) {
      if (first >= segments[c].start && first < segments[c].end) column = c;
    }
    for (std::size_t c = 0; c < segments.size() && !column; ++c) {
      if (segments[c].start > first) column = c;
    }
    slice_columns(true);
    // The label is taken in one piece up to the first amount column. With columns {0,4} and
    // {5,12}, slicing "Grand Total" would give "Gran" and "Total" and lose the "d" in the gap;
    // here column 0 gets the full words.
    const std::string label = stripped(line, 0, *amount_start);
    row[column.value_or(0)] = label;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace ledvik::ageing
