/*
 * Moves the relative references in a formula's text by a row and column offset, scanning the text
 * without parsing the formula. shift_formula goes left to right, copies quoted and bracketed
 * stretches unchanged, and hands words that may be references to shift_word. That one reads them
 * through read_column and read_row into Part values, adds the offset to parts without a dollar
 * sign and writes them back, columns through column_letters. No state outlives a call.
 */
#include "workbook/formula_text.hpp"

#include <cctype>

namespace ledvik::import::workbook::detail {

namespace {

constexpr std::int64_t kMaxRow = 1'048'576;
constexpr std::int64_t kMaxColumn = 16'384;

// Bytes from 0x80 up count as word characters so that a UTF-8 name stays one word and a tail that
// looks like a cell is not shifted. The casts matter because isalnum is undefined for negative
// values.
bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '$' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One half of a reference, 1-based; an absolute part had a "$" and keeps its value when shifted.
struct Part {
  bool absolute = false;
  std::int64_t value = 0;
};

// Reads "$?LETTERS" (1 to 3 letters) as a 1-based column.
bool read_column(std::string_view text, std::size_t& i, Part& part) {
  std::size_t start = i;
  part.absolute = i < text.size() && text[i] == '$';
  if (part.absolute) ++i;
  std::size_t letters = 0;
  std::int64_t value = 0;
  // Reading stops at a fourth letter, which is enough to reject the word and keeps the value
  // small.
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) != 0 && letters < 4) {
    value = value * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    ++i;
    ++letters;
  }
  if (letters == 0 || letters > 3 || value > kMaxColumn) {
    // Putting the index back undoes a consumed "$", so "$5" can still be read as a row.
    i = start;
    return false;
  }
  part.value = value;
  return true;
}

bool read_row(std::string_view text, std::size_t& i, Part& part) {
  std::size_t start = i;
  part.absolute = i < text.size() && text[i] == '$';
  if (part.absolute) ++i;
  std::size_t digits = 0;
  std::int64_t value = 0;
  // Eight digits already exceed the row limit or are zero-padded, so a long number cannot
  // overflow.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0 && digits < 8) {
    value = value * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0 || value == 0 || value > kMaxRow) {
    i = start;
    return false;
  }
  part.value = value;
  return true;
}

// The value must already be checked against the sheet: column_letters counts from 0 and takes an
// unsigned number.
std::string write_column(const Part& part) {
  return (part.absolute ? "$" : "") + column_letters(static_cast<std::uint32_t>(part.value - 1));
}
std::string write_row(const Part& part) { return (part.absolute ? "$" : "") + std::to_string(part.value); }

// Shifts a word that is a cell reference, a column or a row; false when the
// word is none of these.
bool shift_word(std::string_view word, std::int64_t rows, std::int64_t columns, std::string& out, bool& off_sheet) {
  std::size_t i = 0;
  Part column;
  Part row;
  if (read_column(word, i, column)) {
    if (i == word.size()) {
      if (!column.absolute) column.value += columns;
      if (column.value < 1 || column.value > kMaxColumn) off_sheet = true;
      if (!off_sheet) out = write_column(column);
      return true;
    }
    if (read_row(word, i, row) && i == word.size()) {
      if (!column.absolute) column.value += columns;
      if (!row.absolute) row.value += rows;
      if (column.value < 1 || column.value > kMaxColumn || row.value < 1 || row.value > kMaxRow) off_sheet = true;
      if (!off_sheet) out = write_column(column) + write_row(row);
      return true;
    }
    return false;
  }
  i = 0;
  if (read_row(word, i, row) && i == word.size()) {
    if (!row.absolute) row.value += rows;
    if (row.value < 1 || row.value > kMaxRow) off_sheet = true;
    if (!off_sheet) out = write_row(row);
    return true;
  }
  return false;
}

}  // namespace

std::string column_letters(std::uint32_t column) {
  std::string out;
  // Widened before adding 1, so the largest column cannot wrap. Column 27 gives n = 28: remainder
  // 1 writes B, then n = 1 puts A before it, making "AB".
  std::uint64_t n = static_cast<std::uint64_t>(column) + 1;
  while (n > 0) {
    std::uint64_t rem = (n - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + rem));
    n = (n - 1) / 26;
  }
  return out;
}

std::string shift_formula(std::string_view f, std::int64_t rows, std::int64_t columns) {
  std::string out;
  out.reserve(f.size() + 8);
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      // A string literal or a quoted sheet name, copied as it is.
      std::size_t j = i + 1;
      while (j < f.size()) {
        if (f[j] == c) {
          // A doubled quote is an escaped one and does not end the literal.
          if (j + 1 < f.size() && f[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      std::size_t end = j < f.size() ? j + 1 : f.size();
      out.append(f.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '[') {
      // Brackets nest, so the stretch ends where the depth returns to 0; if it never does, the
      // rest is copied.
      std::size_t depth = 0;
      std::size_t j = i;
      for (; j < f.size(); ++j) {
        if (f[j] == '[') ++depth;
        if (f[j] == ']' && --depth == 0) break;
      }
      std::size_t end = j < f.size() ? j + 1 : f.size();
      out.append(f.substr(i, end - i));
      i = end;
      continue;
    }
    if (!is_word_char(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < f.size() && is_word_char(f[j])) ++j;
    std::string_view word = f.substr(i, j - i);
    char before = i > 0 ? f[i - 1] : '\0';
    // Spaces are skipped so that "LOG10 (" is still seen as a function name and not as cell LOG10.
    std::size_t k = j;
    while (k < f.size() && f[k] == ' ') ++k;
    char after = k < f.size() ? f[k] : '\0';
    std::string shifted;
    bool off_sheet = false;
    bool candidate = after != '(' && after != '!' && before != '.' &&
                     !(std::isdigit(static_cast<unsigned char>(word[0])) && j < f.size() && f[j] == '.');
    // A bare column or row only counts as one inside a range such as A:A or 1:3.
    bool ranged = before == ':' || (j < f.size() && f[j] == ':');
    if (candidate && word.find('.') == std::string_view::npos && shift_word(word, rows, columns, shifted, off_sheet)) {
      // TAX is also column 13570 and 12 is also a row, so without a colon beside them they are
      // copied as a name and a number.
      bool has_both = std::isalpha(static_cast<unsigned char>(word[word[0] == '$' ? 1 : 0])) != 0 &&
                      std::isdigit(static_cast<unsigned char>(word.back())) != 0;
      if (has_both || ranged) {
        out += off_sheet ? "#REF!" : shifted;
        i = j;
        continue;
      }
    }
    out.append(word);
    i = j;
  }
  return out;
}

}  // namespace ledvik::import::workbook::detail
