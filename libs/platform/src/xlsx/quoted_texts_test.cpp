/*
 * Checks, on packages written by libxlsxwriter, which texts end up in a cell format with the
 * quotePrefix attribute. A test writes a workbook into a MemoryFile, closes it, and reads the
 * finished bytes back; parts_of unzips these into a map of part names to contents, and format_of
 * follows a cell's style number from the sheet into the styles part. The last two tests call
 * quote_formula_like_texts and looks_like_formula directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/platform/xlsx/memory_workbook.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"

namespace ledvik::platform::xlsx {
namespace {
namespace LEDVIK_UNITY_ID {

// Each text in column A of its own row, plain in A and bold in B, with a
// number in C.
const std::vector<std::pair<std::string, bool>> kTexts = {
    {"=A1", true},          {"+27 82 555 0101", true}, {"-5", true},     {"@home", true},
    {"  =SUM(A1:A3)", true}, {"Total = 5", false},      {"A1", false},    {"R&D = costs", false},
    {"&lt;tag", false},
};

// A package that does not open gives an empty map, since the loop also tests `archive`; the failed
// expectation alone does not stop the test.
std::map<std::string, std::string> parts_of(const std::string& package) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
  auto archive = ZipArchive::open(bytes);
  EXPECT_TRUE(archive) << archive.error();
  std::map<std::string, std::string> parts;
  for (std::size_t i = 0; archive && i < archive->entry_count(); ++i) {
    auto info = archive->entry(i);
    auto reader = archive->open_entry(i);
    std::string data;
    char buffer[4096];
    for (;;) {
      auto got = reader->read(buffer, sizeof buffer);
      if (!got || *got == 0) break;
      data.append(buffer, *got);
    }
    parts[info->name] = data;
  }
  return parts;
}

// The cell format of `ref` on the first sheet.
std::string format_of(const std::map<std::string, std::string>& parts, const std::string& ref) {
  const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
  // The closing quote is part of the search, so that A1 cannot match A10.
  const std::size_t at = sheet.find("<c r=\"" + ref + "\"");
  if (at == std::string::npos) return "(no cell)";
  const std::string tag = sheet.substr(at, sheet.find('>', at) - at);
  // A cell without an `s` attribute uses format 0. With ` s="2"`, skipping those four leading
  // characters leaves `2"...`, and stoul stops at the quote.
  std::size_t style = 0;
  if (const std::size_t s = tag.find(" s=\""); s != std::string::npos) style = std::stoul(tag.substr(s + 4));
  const std::string& styles = parts.at("xl/styles.xml");
  std::size_t from = styles.find("<cellXfs");
  std::vector<std::string> formats;
  // A style number is a position within cellXfs, so the search starts there; other lists in the
  // styles part hold xf elements too.
  for (std::size_t x = styles.find("<xf", from); x != std::string::npos && x < styles.find("</cellXfs>");
       x = styles.find("<xf", x + 3)) {
    formats.push_back(styles.substr(x, styles.find('>', x) - x));
  }
  // The declared count must match the elements found, so a format added without raising the count
  // fails here.
  const std::size_t count = std::stoul(styles.substr(styles.find("count=\"", from) + 7));
  EXPECT_EQ(count, formats.size());
  return style < formats.size() ? formats[style] : "(no format)";
}

// Constant memory mode makes libxlsxwriter write strings into the sheet itself instead of the
// shared table. It also needs rows in ascending order, which the loop keeps.
std::string written(bool inline_strings) {
  MemoryFile file("ledvik-quoted-texts-test");
  EXPECT_TRUE(file.open());
  lxw_workbook_options options{};
  options.constant_memory = inline_strings ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(file.path().c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Typed");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  for (std::size_t k = 0; k < kTexts.size(); ++k) {
    const auto row = static_cast<lxw_row_t>(k);
    worksheet_write_string(sheet, row, 0, kTexts[k].first.c_str(), nullptr);
    worksheet_write_string(sheet, row, 1, kTexts[k].first.c_str(), bold);
    worksheet_write_number(sheet, row, 2, 5, nullptr);
  }
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  auto bytes = file.contents();
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : std::string();
}

TEST(QuotedTexts, EachTextThatReadsLikeAFormulaKeepsItsFormatWithTheQuotePrefix) {
  for (const bool inline_strings : {false, true}) {
    SCOPED_TRACE(inline_strings ? "inline strings" : "shared strings");
    const auto parts = parts_of(written(inline_strings));
    // Stops here if the sheet is absent, because format_of would throw from `at`.
    ASSERT_TRUE(parts.contains("xl/worksheets/sheet1.xml"));
    for (std::size_t k = 0; k < kTexts.size(); ++k) {
      SCOPED_TRACE(kTexts[k].first);
      // The library counts rows from 0 and cell references from 1, so k = 0 is read back as A1, B1
      // and C1.
      const std::string row = std::to_string(k + 1);
      const std::string plain = format_of(parts, "A" + row);
      const std::string bold = format_of(parts, "B" + row);
      EXPECT_EQ(plain.find("quotePrefix=\"1\"") != std::string::npos, kTexts[k].second) << plain;
      EXPECT_EQ(bold.find("quotePrefix=\"1\"") != std::string::npos, kTexts[k].second) << bold;
      // The bold text keeps its font.
      EXPECT_NE(bold, plain);
      EXPECT_EQ(format_of(parts, "C" + row).find("quotePrefix"), std::string::npos);
    }
  }
}

TEST(QuotedTexts, APackageWithoutSuchTextsIsKeptAsWritten) {
  MemoryFile file("ledvik-quoted-texts-plain");
  ASSERT_TRUE(file.open());
  {
    Book book(file.path());
    worksheet_write_string(workbook_add_worksheet(book.get(), "Plain"), 0, 0, "Nothing to quote", nullptr);
    ASSERT_TRUE(book.close());
  }
  auto marked = file.contents();
  ASSERT_TRUE(marked) << marked.error();
  // The bytes as written: read again past the marking, they are the same.
  auto again = quote_formula_like_texts(*marked);
  ASSERT_TRUE(again);
  // Marking a package that has nothing to mark must give back identical bytes.
  EXPECT_EQ(*again, *marked);
  EXPECT_EQ(parts_of(*marked).at("xl/styles.xml").find("quotePrefix"), std::string::npos);
}

// Leading blanks are passed over and a lone sign is enough, while empty or blank text and an inner
// `=` do not count.
TEST(QuotedTexts, FormulaLikeTexts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"=A1", true}, {" \t@x", true}, {"-", true}, {"+", true}, {"", false}, {"   ", false}, {"a=b", false},
      {"\xc2\xa0=A1", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(looks_like_formula(text), expected) << text;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform::xlsx
