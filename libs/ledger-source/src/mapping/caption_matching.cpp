/*
 * Reduces header cells and expected captions to the same plain lower-case form, then uses that
 * form to locate a header row or a column. The row search goes through heading_matches, which also
 * accepts two differently written amount headings that yield the same heading word. The column
 * searches compare normalised text only, so a row accepted as the header may still give no column
 * for the same captions.
 */
#include "ledvik/ledger_source/mapping/caption_matching.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"

namespace ledvik::ledger_source {

std::string normalise_caption(std::string_view text) {
  std::string lower = lower_case_text(text);
  // Each search starts again from the front, because erasing one marker can join the text around
  // it into another. The 10 is the marker's length.
  for (std::size_t at = lower.find("(if avail)"); at != std::string::npos; at = lower.find("(if avail)")) {
    lower.erase(at, 10);
  }
  // Keep letters, digits, spaces and "/", and join the words with single
  // spaces, in place.
  std::size_t length = 0;
  bool space = false;
  // Writing into the string being read works because the write position never passes the read
  // position: a joining space is written only after at least one space was read.
  for (char c : lower) {
    if (c == ' ') {
      // Leading spaces are dropped here, and a trailing one is never written, since a space goes
      // out only ahead of a kept character.
      space = length > 0;
    } else if (text::is_ascii_alphanumeric(c) || c == '/') {
      if (space) lower[length++] = ' ';
      space = false;
      lower[length++] = c;
    }
  }
  lower.resize(length);
  return lower;
}

bool caption_matches(std::string_view cell_text, std::span<const std::string_view> captions) {
  const std::string key = normalise_caption(cell_text);
  for (std::string_view caption : captions) {
    if (normalise_caption(caption) == key) return true;
  }
  return false;
}

bool heading_matches(std::string_view cell_text, std::string_view caption) {
  if (normalise_caption(cell_text) == normalise_caption(caption)) return true;
  auto a = amount_heading_word(cell_text);
  auto b = amount_heading_word(caption);
  // Both words must exist, or two cells without a heading word would compare as equal.
  return a && b && *a == *b;
}

namespace {
bool row_has_heading(const RowView& row, std::span<const std::string_view> captions) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    for (std::string_view caption : captions) {
      if (heading_matches(row[c].text, caption)) return true;
    }
  }
  return false;
}
}  // namespace

std::optional<std::size_t> find_header_row(const SourceSheet& sheet, std::span<const std::string_view> a,
                                           std::span<const std::string_view> b) {
  // The result is an index into the sheet's rows, not a row number, and one cell may satisfy both
  // caption lists.
  for (std::size_t r = 0; r < sheet.row_count() && r < 15; ++r) {
    RowView row = sheet.row(r);
    if (row_has_heading(row, a) && row_has_heading(row, b)) return r;
  }
  return std::nullopt;
}

std::optional<std::size_t> unique_column(const RowView& row, std::span<const std::string_view> captions) {
  std::optional<std::size_t> found;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!caption_matches(row[c].text, captions)) continue;
    // A second match gives the same empty answer as no match, so callers never get an ambiguous
    // column.
    if (found) return std::nullopt;
    found = c;
  }
  return found;
}

std::optional<std::size_t> first_matching_column(const RowView& row, std::span<const std::string_view> captions) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (caption_matches(row[c].text, captions)) return c;
  }
  return std::nullopt;
}

}  // namespace ledvik::ledger_source
