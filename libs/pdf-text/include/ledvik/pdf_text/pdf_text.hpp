#pragma once
// The text layer of a PDF: every page's words with their places, read from
// the bytes in memory, in one of two orders:
//   reading  top to bottom in columns and lines, as a reader's eye runs;
//   content  as the page's content draws them, whatever their places (a line
//            drawn box, amount, "R" and then its label at the left margin
//            stays "13 1 500.00 R Total output tax"), a line being the words
//            drawn one after another on one baseline; only a figure's pieces
//            (its digit groups, or its glyphs one by one, drawn one after
//            another on the baseline in any order) stand left to right in the
//            order of their places, so "1 500.00" written "500.00" first and
//            "1" second reads "1 500.00".
//
//   LEDVIK_TRY(PdfText text, ledvik::pdf_text::read_pdf_text(bytes));
//   for (const PdfPage& page : text.pages) ...
//
// Places are in points (1/72 inch) on the page as it is shown (its rotation
// applied): x from the left edge, y up from the bottom edge to the bottom of
// the word's box. One item per word; `ends_line` marks the last word of a
// line (in the order given, the next word stands on another baseline or, in
// reading order, starts back to the left of this one, or the page ends).
//
// Nothing the file holds is run (no scripts, no actions), nothing is fetched
// and nothing is written.
//
// Failures, one text each:
//   "Password-protected PDF."  the file opens only with a password
//   "Invalid PDF structure."   the bytes are not a PDF that can be opened,
//                              or hold no page
//   a budget's refusal         a stream unpacks past text_reading_budget
//                              (decoded_budget.hpp), found before any is read
// Blocking; safe to call from any thread (calls are taken one at a time).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::pdf_text {

inline constexpr std::string_view password_protected_message = "Password-protected PDF.";
inline constexpr std::string_view invalid_structure_message = "Invalid PDF structure.";

struct PdfTextItem {
  std::string text;  // UTF-8
  double x = 0, y = 0, width = 0, height = 0;
  bool ends_line = false;
};

struct PdfPage {
  int rotation = 0;  // 0, 90, 180 or 270 degrees clockwise
  double width = 0, height = 0;
  std::vector<PdfTextItem> items;
};

struct PdfText {
  std::string sha256;  // of the bytes, 64 lower-case hex digits
  std::uint64_t size_bytes = 0;
  std::vector<PdfPage> pages;
};

enum class TextOrder { reading, content };

[[nodiscard]] Result<PdfText> read_pdf_text(std::span<const std::uint8_t> bytes,
                                            TextOrder order = TextOrder::reading);

// The reading as the page receives it: {sha256, sizeBytes, pages: [{rotation,
// width, height, items: [{text, x, y, width, height, endsLine}]}]}.
[[nodiscard]] json::Value pdf_text_value(const PdfText& text);

}  // namespace ledvik::pdf_text
