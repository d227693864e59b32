#include "ledvik/pdf_text/pdf_text.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/pdf_text/decoded_budget.hpp"

namespace ledvik::pdf_text {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

// A PDF drawn by reportlab for the test, as bytes.
std::vector<std::uint8_t> drawn(const std::string& kind) {
  const fs::path folder = fs::temp_directory_path() / ("ledvik-pdf-text-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path out = folder / (kind + ".pdf");
  const std::string command = std::string(LEDVIK_PYTHON) + " " + LEDVIK_PDF_DRAWER + " " + kind + " " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(folder);
  EXPECT_FALSE(bytes.empty()) << kind;
  return bytes;
}

TEST(ReadPdfText, TwoLinesGiveTheirWordsInOrderWithLineEnds) {
  const std::vector<std::uint8_t> bytes = drawn("two-lines");
  auto read = read_pdf_text(bytes);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->size_bytes, bytes.size());
  EXPECT_EQ(read->sha256.size(), 64u);
  ASSERT_EQ(read->pages.size(), 1u);
  const PdfPage& page = read->pages[0];
  EXPECT_EQ(page.rotation, 0);
  // A4 in points.
  EXPECT_NEAR(page.width, 595.28, 0.01);
  EXPECT_NEAR(page.height, 841.89, 0.01);

  const std::vector<std::pair<std::string, bool>> expected = {
      {"VAT201", false}, {"Tax", false}, {"Period", true}, {"Box", false}, {"13", false}, {"1234.56", false}, {"R", true}};
  ASSERT_EQ(page.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page.items[i].text, expected[i].first);
    EXPECT_EQ(page.items[i].ends_line, expected[i].second);
    EXPECT_GT(page.items[i].width, 0);
    EXPECT_GT(page.items[i].height, 0);
  }
  // y runs up from the bottom edge: the first line was drawn at 760, the second at 700.
  EXPECT_NEAR(page.items[0].y, 760, 4);
  EXPECT_NEAR(page.items[3].y, 700, 4);
  EXPECT_GT(page.items[0].y, page.items[3].y);
  EXPECT_NEAR(page.items[0].x, 72, 1);
  EXPECT_LT(page.items[0].x, page.items[1].x);
}

// Each line's words joined with spaces, the lines with line breaks.
std::string lines_of(const PdfPage& page) {
  std::string out;
  for (const PdfTextItem& item : page.items) out += item.text + (item.ends_line ? "\n" : " ");
  return out;
}

TEST(ReadPdfText, ContentOrderKeepsALineDrawnLabelLastTogether) {
  // Each box line is drawn box, amount, "R", then its label at the left margin.
  const std::vector<std::uint8_t> bytes = drawn("label-last");
  auto content = read_pdf_text(bytes, TextOrder::content);
  ASSERT_TRUE(content) << content.error();
  auto reading = read_pdf_text(bytes, TextOrder::reading);
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(content->sha256, reading->sha256);
  ASSERT_EQ(content->pages.size(), 1u);
  ASSERT_EQ(reading->pages.size(), 1u);

  const std::string drawn_order = lines_of(content->pages[0]);
  EXPECT_NE(drawn_order.find("VAT201 Declaration\nTax Period (CCYYMM) 202506\nVAT Reg No. 4123456789\n"
                             "1 1 587 000.00 R Standard rate (excluding capital goods)\n4 207 000.00 R Output tax\n"),
            std::string::npos)
      << drawn_order;
  EXPECT_NE(drawn_order.find("38 67 000.00 R Total amount payable\n"), std::string::npos) << drawn_order;
  // The reading order puts each label first on its line.
  const std::string read_order = lines_of(reading->pages[0]);
  EXPECT_NE(read_order.find("\nStandard rate (excluding capital goods) 1 1 587 000.00 R\nOutput tax 4 207 000.00 R\n"),
            std::string::npos)
      << read_order;

  // The same words with the same places, only in another order.
  auto key = [](const PdfTextItem& i) { return std::tuple(i.text, std::lround(i.x * 100), std::lround(i.y * 100)); };
  std::vector<std::tuple<std::string, long, long>> a, b;
  for (const PdfTextItem& i : content->pages[0].items) a.push_back(key(i));
  for (const PdfTextItem& i : reading->pages[0].items) b.push_back(key(i));
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  EXPECT_NE(lines_of(content->pages[0]), read_order);
}

TEST(ReadPdfText, ContentOrderKeepsOneBaselineOneLineWhereverItsWordsStand) {
  // Each box line is drawn box (x 380), amount (ending at 540), then an "R"
  // standing at 400, left of the amount, then its label at 40.
  auto content = read_pdf_text(drawn("label-last-r-left"), TextOrder::content);
  ASSERT_TRUE(content) << content.error();
  ASSERT_EQ(content->pages.size(), 1u);
  EXPECT_EQ(lines_of(content->pages[0]),
            "VAT201 Declaration\nTax Period (CCYYMM) 202506\nVAT Reg No. 4123456789\n"
            "1 1 587 000.00 R Standard rate (excluding capital goods)\n4 207 000.00 R Output tax\n"
            "13 207 000.00 R Total output tax\n14 42 000.00 R Capital goods\n"
            "15 98 000.00 R Other goods and services\n19 140 000.00 R Total input tax\n"
            "20 67 000.00 R VAT payable\n38 67 000.00 R Total amount payable\n");
  // The reading order sets each line's words out from left to right.
  auto reading = read_pdf_text(drawn("label-last-r-left"), TextOrder::reading);
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_NE(lines_of(reading->pages[0]).find("\nOutput tax 4 R 207 000.00\n"), std::string::npos)
      << lines_of(reading->pages[0]);
}

// An amount's digit groups written into the page in another order than they
// stand (the last group first, "R" first, groups parted by no-break spaces)
// come out in the order of their places on the baseline, the box, "R" and the
// label keeping theirs; a figure the page itself shows out of order stays as
// shown.
TEST(ReadPdfText, ContentOrderGivesAFiguresGroupsInTheOrderTheyStand) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"drawn-in-order", {"1 115 000.00 R Standard rate supplies", "13 20 000.00 R Total output tax"}},
      {"drawn-right-to-left", {"1 115 000.00 R Standard rate supplies", "4A 3 000.00 R Output tax on capital goods"}},
      {"drawn-r-first", {"1 R 115 000.00 Standard rate supplies", "38 R 6 000.00 Total payable"}},
      {"drawn-nbsp", {"1 115 000.00 R Standard rate supplies", "19 14 000.00 R Total input tax"}},
      {"drawn-nbsp-r-first", {"1 R 115 000.00 Standard rate supplies"}},
      {"drawn-glyphs", {"1 115 000.00 R Standard rate supplies", "12 2 000.00 R Imported services"}},
      {"drawn-large-outside", {"2A 1 250 000.00 R Exported goods", "3 2 400 000.00 R Exempt supplies", "1 920.00 R Standard rate supplies"}},
      {"drawn-nil-output", {"2A 1 250 000.00 R Exported goods", "4 0.00 R Output tax", "20 -750.00 R VAT refundable"}},
      {"drawn-box-38", {"20 81 183.13 R VAT payable", "38 81 183.13 R Total payable"}},
      {"drawn-two-columns", {"1 115 000.00 R Standard rate supplies", "14 6 000.00 R Capital goods"}},
      {"drawn-box-38-shown", {"38 183.13 81 R Total payable"}},
  };
  for (const auto& [kind, lines] : cases) {
    SCOPED_TRACE(kind);
    auto content = read_pdf_text(drawn(kind), TextOrder::content);
    ASSERT_TRUE(content) << content.error();
    ASSERT_EQ(content->pages.size(), 1u);
    const std::string read = lines_of(content->pages[0]);
    for (const std::string& line : lines) EXPECT_NE(read.find("\n" + line + "\n"), std::string::npos) << line << "\n" << read;
  }
  // Written last group first, group by group or glyph by glyph, a return
  // reads word for word, place for place, as the one written in reading order.
  auto in_order = read_pdf_text(drawn("drawn-in-order"), TextOrder::content);
  ASSERT_TRUE(in_order) << in_order.error();
  auto words = [](const PdfPage& page) {
    std::vector<std::tuple<std::string, long, long, bool>> out;
    for (const PdfTextItem& i : page.items) out.emplace_back(i.text, std::lround(i.x * 10), std::lround(i.y * 10), i.ends_line);
    return out;
  };
  for (const std::string kind : {"drawn-right-to-left", "drawn-nbsp", "drawn-glyphs"}) {
    SCOPED_TRACE(kind);
    auto other = read_pdf_text(drawn(kind), TextOrder::content);
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(words(other->pages[0]), words(in_order->pages[0]));
  }
}

TEST(ReadPdfText, ContentOrderRefusesWhatReadingOrderRefuses) {
  const std::vector<std::uint8_t> whole = drawn("two-lines");
  auto locked = read_pdf_text(drawn("encrypted"), TextOrder::content);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(), password_protected_message);
  auto cut = read_pdf_text(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 200), TextOrder::content);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), invalid_structure_message);
  // Words drawn in reading order come out the same either way.
  auto content = read_pdf_text(whole, TextOrder::content);
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(lines_of(content->pages[0]), "VAT201 Tax Period\nBox 13 1234.56 R\n");
}

TEST(ReadPdfText, LockedAndBrokenFilesGiveTheirSentences) {
  const std::vector<std::uint8_t> whole = drawn("two-lines");
  struct Case {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"encrypted", drawn("encrypted"), password_protected_message},
      {"truncated", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 200), invalid_structure_message},
      {"empty", {}, invalid_structure_message},
      {"not a pdf", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}, invalid_structure_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto read = read_pdf_text(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.message);
  }
}

// An encrypted file is decrypted before what it unpacks to is counted: one
// that opens without a password reads as any other, one whose page content
// inflates to 200 MB once decrypted is refused before poppler reads it, and
// one whose streams cannot be decrypted is refused for being uncountable.
TEST(ReadPdfText, EncryptedFilesAreCountedDecrypted) {
  auto sealed = read_pdf_text(drawn("sealed"));
  ASSERT_TRUE(sealed) << sealed.error();
  ASSERT_EQ(sealed->pages.size(), 1u);
  EXPECT_EQ(lines_of(sealed->pages[0]), "Sealed weekly sheet\n");

  const std::vector<std::uint8_t> bomb = drawn("sealed-bomb");
  ASSERT_LT(bomb.size(), std::size_t{1} << 20);
  auto refused = read_pdf_text(bomb);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), stream_budget_message(text_reading_budget));
  EXPECT_EQ(check_decoded_budget(bomb, drawing_budget, "week 9.pdf").error(),
            "The PDF \"week 9.pdf\" holds a part that unpacks to more than 128 MB, more than Ledvik reads from one PDF. "
            "Nothing was read.");

  EXPECT_EQ(check_decoded_budget(drawn("encrypted"), drawing_budget, "week 9.pdf").error(),
            "The PDF \"week 9.pdf\" is protected by a password, so what it unpacks to cannot be checked. Nothing was read.");
  // A security handler no reader knows.
  const std::vector<std::uint8_t> sealed_bytes = drawn("sealed");
  std::string unknown(sealed_bytes.begin(), sealed_bytes.end());
  unknown.replace(unknown.find("/Filter /Standard"), 17, "/Filter /Stranger");
  const auto strange = check_decoded_budget(std::vector<std::uint8_t>(unknown.begin(), unknown.end()), drawing_budget);
  ASSERT_FALSE(strange);
  EXPECT_EQ(strange.error(),
            "This PDF is encrypted in a way Ledvik cannot open, so what it unpacks to cannot be checked. Nothing was read.");
}

// A picture drawn inline in the page's content is judged from what it
// declares, and the words after it are read.
TEST(ReadPdfText, APageWithAnInlinePictureReads) {
  auto read = read_pdf_text(drawn("inline-image"));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->pages.size(), 1u);
  EXPECT_EQ(lines_of(read->pages[0]), "After the picture\n");
  EXPECT_TRUE(check_decoded_budget(drawn("inline-image"), drawing_budget));
}

TEST(ReadPdfText, TheReadingAsThePageReceivesIt) {
  PdfText text;
  text.sha256 = std::string(64, 'a');
  text.size_bytes = 10;
  text.pages.push_back({90, 842.0, 595.0, {{"Box", 1.5, 2.0, 3.0, 4.0, true}}});
  auto shown = json::to_compact_text(pdf_text_value(text));
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, R"({"pages":[{"height":595.0,"items":[{"endsLine":true,"height":4.0,"text":"Box","width":3.0,)"
                    R"("x":1.5,"y":2.0}],"rotation":90,"width":842.0}],"sha256":")" +
                        std::string(64, 'a') + R"(","sizeBytes":10})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::pdf_text
