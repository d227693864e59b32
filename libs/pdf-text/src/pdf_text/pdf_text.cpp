#include "ledvik/pdf_text/pdf_text.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::pdf_text {

namespace {

// Poppler's own complaints about a damaged file go nowhere: the caller gets
// one of the two sentences instead.
void quiet(const std::string&, void*) {}

std::mutex& reader_mutex() {
  static std::mutex mutex;
  return mutex;
}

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
// of their height and `next` does not start back to the left of `current`.
bool same_line(const Box& current, const Box& next) {
  const double overlap = std::min(current.bottom, next.bottom) - std::max(current.top, next.top);
  const double shorter = std::min(current.bottom - current.top, next.bottom - next.top);
  if (shorter <= 0 ? overlap < 0 : overlap < shorter / 2) return false;
  return next.left >= current.left;
}

PdfPage read_page(const poppler::page& page) {
  PdfPage out;
  out.rotation = degrees(page.orientation());
  const poppler::rectf crop = page.page_rect(poppler::crop_box);
  const bool turned = out.rotation == 90 || out.rotation == 270;
  out.width = turned ? crop.height() : crop.width();
  out.height = turned ? crop.width() : crop.height();

  std::vector<poppler::text_box> words = page.text_list();
  std::vector<Box> boxes;
  boxes.reserve(words.size());
  for (const poppler::text_box& word : words) {
    const poppler::rectf r = word.bbox();
    boxes.push_back({r.left(), r.top(), r.right(), r.bottom()});
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string text = utf8(words[i].text());
    if (text.empty()) continue;
    const Box& b = boxes[i];
    PdfTextItem item;
    item.text = std::move(text);
    item.x = b.left;
    item.y = out.height - b.bottom;
    item.width = b.right - b.left;
    item.height = b.bottom - b.top;
    item.ends_line = i + 1 == words.size() || !same_line(b, boxes[i + 1]);
    out.items.push_back(std::move(item));
  }
  // A word dropped for being empty may have ended its line.
  if (!out.items.empty()) out.items.back().ends_line = true;
  return out;
}

}  // namespace

Result<PdfText> read_pdf_text(std::span<const std::uint8_t> bytes) {
  PdfText out;
  out.size_bytes = bytes.size();
  auto digest = core::source_sha256_hex(std::span<const unsigned char>(bytes.data(), bytes.size()));
  if (!digest) return fail(digest.error());
  out.sha256 = std::move(*digest);
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return fail(std::string(invalid_structure_message));
  }

  std::lock_guard lock(reader_mutex());
  poppler::set_debug_error_function(quiet, nullptr);
  // Poppler reads the bytes in place; they outlive the document.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
      reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
  if (!document) return fail(std::string(invalid_structure_message));
  if (document->is_locked()) return fail(std::string(password_protected_message));
  const int count = document->pages();
  if (count <= 0) return fail(std::string(invalid_structure_message));
  out.pages.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) return fail(std::string(invalid_structure_message));
    out.pages.push_back(read_page(*page));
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
