/*
 * Splits the text in one forward pass: each turn of the main loop reads one field, stores it
 * through `end_field`, then acts on the character that stopped it, either a delimiter, a line end
 * or the end of the text.
 */
#include "textexport/delimited.hpp"

#include <string>

namespace ledvik::ageing {

Result<TextRows, SplitFailure> split_delimited(std::string_view text, char delimiter, std::size_t cell_budget) {
  TextRows rows;
  TextRow row;
  std::string field;
  std::size_t cells = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto end_field = [&]() -> bool {
    // Counted across all rows before storing, so exactly `cell_budget` cells pass and the next one
    // fails. An empty line costs one cell too.
    if (++cells > cell_budget) return false;
    row.push_back(std::move(field));
    field.clear();
    return true;
  };
  auto end_row = [&] {
    rows.push_back(std::move(row));
    row.clear();
  };
  while (i < n) {
    // The start of a field.
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= n) return Failure<SplitFailure>{SplitFailure::malformed_quote};
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.push_back(text[i++]);
      }
      if (i < n && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') {
        return Failure<SplitFailure>{SplitFailure::malformed_quote};
      }
    } else {
      const std::size_t start = i;
      while (i < n && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') ++i;
      field.assign(text.substr(start, i - start));
    }
    if (!end_field()) return Failure<SplitFailure>{SplitFailure::cell_budget};
    if (i >= n) break;
    if (text[i] == delimiter) {
      ++i;
      // The loop is about to end, so the empty field after a final delimiter is added here: "a|"
      // gives "a" and "".
      if (i == n && !end_field()) return Failure<SplitFailure>{SplitFailure::cell_budget};
      continue;
    }
    // A line end.
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    ++i;
    end_row();
  }
  // Closes a last line that has no line end; after "a\n" the row is already empty and no extra row
  // appears.
  if (!row.empty()) end_row();
  return rows;
}

}  // namespace ledvik::ageing
