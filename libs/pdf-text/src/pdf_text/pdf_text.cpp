#include "ledvik/pdf_text/pdf_text.hpp"

#include "ledvik/pdf_text/decoded_budget.hpp"
#include "pdf_text/poppler_lock.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <string_view>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::pdf_text {

namespace {

// Poppler's own complaints about a damaged file go nowhere: the caller gets
// one of the two sentences instead.
void quiet(const std::string&, void*) {}

int degrees(poppler::page::orientation_enum orientation) {
  switch (orientation) {
    case poppler::page::landscape: return 90;
    case poppler::page::upside_down: return 180;
    case poppler::page::seascape: return 270;
    case poppler::page::portrait: break;
  }
  return 0;
}

std::string utf8(const poppler::ustring& text) {
  const poppler::byte_array bytes = text.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

struct Box {
  double left, top, right, bottom;  // top-down, as poppler gives them
};

// Whether `next` continues the line `current` is on: their boxes share most
// of their height (they stand on one baseline) and, in reading order, `next`
// does not start back to the left of `current`. In content order a line is
// every word drawn on its baseline one after another, wherever each stands:
// a label drawn last at the left margin, or an "R" drawn after its amount
// but to the amount's left, stays on the line of its box.
bool same_line(const Box& current, const Box& next, TextOrder order) {
  const double overlap = std::min(current.bottom, next.bottom) - std::max(current.top, next.top);
  const double shorter = std::min(current.bottom - current.top, next.bottom - next.top);
  if (shorter <= 0 ? overlap < 0 : overlap < shorter / 2) return false;
  return order == TextOrder::content || next.left >= current.left;
}

struct Word {
  std::string text;
  Box box;
  double size = 0;        // the font size (content order only)
  bool upright = false;   // written left to right on a level baseline (content order only)
};

// Whether a word is a piece of a figure: nothing but digits and the marks
// written with them (group and decimal separators, brackets, minus signs,
// no-break spaces).
bool figure_piece(const Word& word) {
  if (!word.upright || word.text.empty()) return false;
  const std::string_view text = word.text;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '(' || c == ')' || c == '-') {
      ++i;
      continue;
    }
    bool mark = false;
    for (std::string_view wide : {"\xC2\xA0", "\xE2\x80\xAF", "\xE2\x88\x92"}) {  // U+00A0, U+202F, U+2212
      if (text.substr(i, wide.size()) == wide) {
        i += wide.size();
        mark = true;
        break;
      }
    }
    if (!mark) return false;
  }
  return true;
}

// A figure written into the page in pieces in another order than they stand
// (its last digit group first, say) reads in the order of its places: each
// run of figure pieces written one after another on one baseline is set out
// left to right, and pieces that touch (closer than a tenth of the type size,
// where the reader starts a new word) join into one word. The words around a
// run, an "R" or a label, keep their places in the content.
std::vector<Word> figures_in_place(std::vector<Word> words) {
  std::vector<Word> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size();) {
    std::size_t end = i + 1;
    if (figure_piece(words[i])) {
      while (end < words.size() && figure_piece(words[end]) &&
             same_line(words[end - 1].box, words[end].box, TextOrder::content)) {
        ++end;
      }
    }
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(i);
    const auto last = words.begin() + static_cast<std::ptrdiff_t>(end);
    std::stable_sort(first, last, [](const Word& a, const Word& b) { return a.box.left < b.box.left; });
    for (auto w = first; w != last; ++w) {
      if (w != first && w->box.left - out.back().box.right < 0.1 * std::min(out.back().size, w->size)) {
        Word& joined = out.back();
        joined.text += w->text;
        joined.box = {std::min(joined.box.left, w->box.left), std::min(joined.box.top, w->box.top),
                      std::max(joined.box.right, w->box.right), std::max(joined.box.bottom, w->box.bottom)};
        continue;
      }
      out.push_back(std::move(*w));
    }
    i = end;
  }
  return out;
}

// The page's words in reading order, as poppler's text list gives them.
std::vector<Word> reading_words(const poppler::page& page) {
  std::vector<Word> out;
  for (const poppler::text_box& word : page.text_list()) {
    const poppler::rectf r = word.bbox();
    out.push_back({utf8(word.text()), {r.left(), r.top(), r.right(), r.bottom()}});
  }
  return out;
}

void append_utf8(std::string& out, Unicode code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The page's words in the order its content draws them: poppler's text
// device kept in raw order, laid out exactly as the text list lays out its
// words (72 dpi, no rotation of its own, the crop box), so both orders give
// the same places; a figure's pieces stand in the order of their places.
std::vector<Word> content_words(PDFDoc& document, int page_number) {
  std::vector<Word> out;
  TextOutputDev device(nullptr, false, 0, true, false);
  if (!device.isOk()) return out;
  document.displayPageSlice(&device, page_number, 72, 72, 0, false, false, false, -1, -1, -1, -1);
  std::unique_ptr<TextWordList> words = device.makeWordList();
  if (!words) return out;
  for (int i = 0; i < words->getLength(); ++i) {
    const TextWord* word = words->get(i);
    Word w;
    for (int c = 0; c < word->getLength(); ++c) append_utf8(w.text, *word->getChar(c));
    word->getBBox(&w.box.left, &w.box.top, &w.box.right, &w.box.bottom);
    w.size = word->getFontSize();
    w.upright = word->getRotation() == 0;
    out.push_back(std::move(w));
  }
  return figures_in_place(std::move(out));
}

PdfPage read_page(const poppler::page& page, std::vector<Word> words, TextOrder order) {
  PdfPage out;
  out.rotation = degrees(page.orientation());
  const poppler::rectf crop = page.page_rect(poppler::crop_box);
  const bool turned = out.rotation == 90 || out.rotation == 270;
  out.width = turned ? crop.height() : crop.width();
  out.height = turned ? crop.width() : crop.height();

  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].text.empty()) continue;
    const Box& b = words[i].box;
    PdfTextItem item;
    item.text = std::move(words[i].text);
    item.x = b.left;
    item.y = out.height - b.bottom;
    item.width = b.right - b.left;
    item.height = b.bottom - b.top;
    item.ends_line = i + 1 == words.size() || !same_line(b, words[i + 1].box, order);
    out.items.push_back(std::move(item));
  }
  // A word dropped for being empty may have ended its line.
  if (!out.items.empty()) out.items.back().ends_line = true;
  return out;
}

}  // namespace

Result<PdfText> read_pdf_text(std::span<const std::uint8_t> bytes, TextOrder order) {
  PdfText out;
  out.size_bytes = bytes.size();
  auto digest = core::source_sha256_hex(std::span<const unsigned char>(bytes.data(), bytes.size()));
  if (!digest) return fail(digest.error());
  out.sha256 = std::move(*digest);
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return fail(std::string(invalid_structure_message));
  }

  // Nothing is decoded past the budget: a stream that would is refused here,
  // before poppler inflates anything.
  // A file that opens only with a password says so in the reader's words.
  if (auto checked = check_decoded_budget(bytes, text_reading_budget); !checked) {
    return fail(checked.error() == locked_message() ? std::string(password_protected_message) : std::move(checked.error()));
  }

  std::lock_guard lock(poppler_mutex());
  poppler::set_debug_error_function(quiet, nullptr);
  // Poppler reads the bytes in place; they outlive the document.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
      reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
  if (!document) return fail(std::string(invalid_structure_message));
  if (document->is_locked()) return fail(std::string(password_protected_message));
  const int count = document->pages();
  if (count <= 0) return fail(std::string(invalid_structure_message));
  // The content order comes from poppler's own document on the same bytes,
  // read while `document` keeps poppler's global settings alive.
  std::unique_ptr<PDFDoc> drawn;
  if (order == TextOrder::content) {
    drawn = std::make_unique<PDFDoc>(
        new MemStream(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
    if (!drawn->isOk() || drawn->getNumPages() != count) return fail(std::string(invalid_structure_message));
  }
  out.pages.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) return fail(std::string(invalid_structure_message));
    out.pages.push_back(read_page(*page, drawn ? content_words(*drawn, index + 1) : reading_words(*page), order));
  }
  return out;
}

json::Value pdf_text_value(const PdfText& text) {
  json::Array pages;
  pages.reserve(text.pages.size());
  for (const PdfPage& page : text.pages) {
    json::Array items;
    items.reserve(page.items.size());
    for (const PdfTextItem& item : page.items) {
      items.emplace_back(json::Object{{"text", item.text},
                                      {"x", item.x},
                                      {"y", item.y},
                                      {"width", item.width},
                                      {"height", item.height},
                                      {"endsLine", item.ends_line}});
    }
    pages.emplace_back(json::Object{{"rotation", page.rotation},
                                    {"width", page.width},
                                    {"height", page.height},
                                    {"items", std::move(items)}});
  }
  return json::Object{{"sha256", text.sha256}, {"sizeBytes", text.size_bytes}, {"pages", std::move(pages)}};
}

}  // namespace ledvik::pdf_text
