// The page's readers are tested on real text layers: VATSA statements drawn
// by reportlab at the table's column places, and VAT201 returns drawn piece
// by piece as exporters write them, read here by the PDF text reader and
// kept as ui/src/statements/testing/drawn-statements.json and
// ui/src/vat201/testing/drawn-returns.json. A test fails when its file and
// the reader's reading differ, and writes the file anew when run with
// LEDVIK_WRITE_GENERATED=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/pdf_text/pdf_text.hpp"

namespace ledvik::vat_desk {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

std::vector<std::uint8_t> drawn(const fs::path& folder, const std::string& drawer, const std::string& kind) {
  const fs::path out = folder / (kind + ".pdf");
  const std::string command = std::string(LEDVIK_PYTHON) + " " + LEDVIK_SOURCE_DIR + "/" + drawer + " " + kind + " " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each kind drawn by `drawer`, read in `order` and shown by `shown`, one
// line a kind, against the file kept at `kept` (from the source folder).
void expect_kept_readings(const std::string& drawer, const std::vector<std::string>& kinds, pdf_text::TextOrder order,
                          const std::function<json::Value(const pdf_text::PdfText&)>& shown, const std::string& kept) {
  const fs::path folder = fs::temp_directory_path() / ("ledvik-drawn-pdfs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::string expected = "{\n";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i]);
    const std::vector<std::uint8_t> bytes = drawn(folder, drawer, kinds[i]);
    ASSERT_FALSE(bytes.empty());
    auto read = pdf_text::read_pdf_text(bytes, order);
    ASSERT_TRUE(read) << read.error();
    auto text = json::to_compact_text(shown(*read));
    ASSERT_TRUE(text) << text.error();
    expected += "  \"" + kinds[i] + "\": " + *text + (i + 1 < kinds.size() ? ",\n" : "\n");
  }
  expected += "}\n";
  fs::remove_all(folder);

  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / kept;
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream kept_text;
  kept_text << in.rdbuf();
  EXPECT_EQ(kept_text.str(), expected) << file;
}

TEST(DrawnStatements, TheKeptReadingsAreTheReadersOwn) {
  expect_kept_readings("apps/vat-desk/testing/draw_statements.py", {"complex", "scanned", "short"},
                       pdf_text::TextOrder::reading, pdf_text::pdf_text_value,
                       "apps/vat-desk/ui/src/statements/testing/drawn-statements.json");
}

// A return's words as its reading takes them, in content order: each
// page's items with their texts and line ends.
json::Value return_words(const pdf_text::PdfText& text) {
  json::Array pages;
  for (const pdf_text::PdfPage& page : text.pages) {
    json::Array items;
    for (const pdf_text::PdfTextItem& item : page.items) {
      items.emplace_back(json::Object{{"text", item.text}, {"endsLine", item.ends_line}});
    }
    pages.emplace_back(json::Object{{"items", std::move(items)}});
  }
  return json::Object{{"pages", std::move(pages)}};
}

TEST(DrawnReturns, TheKeptReadingsAreTheReadersOwn) {
  expect_kept_readings("libs/pdf-text/testing/draw_pdfs.py",
                       {"return", "label-last", "label-last-r-left", "drawn-in-order", "drawn-right-to-left",
                        "drawn-r-first", "drawn-nbsp", "drawn-nbsp-r-first", "drawn-glyphs", "drawn-large-outside",
                        "drawn-nil-output", "drawn-box-38", "drawn-two-columns", "drawn-two-columns-in-order",
                        "drawn-box-2a-shown", "drawn-box-38-shown"},
                       pdf_text::TextOrder::content, return_words, "apps/vat-desk/ui/src/vat201/testing/drawn-returns.json");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::vat_desk
