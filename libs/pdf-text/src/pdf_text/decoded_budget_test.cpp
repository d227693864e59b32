#include "ledvik/pdf_text/decoded_budget.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/pdf_text/pdf_text.hpp"
#include "ledvik/pdf_text/testing/bomb_pdf.hpp"

namespace ledvik::pdf_text {
namespace {
namespace LEDVIK_UNITY_ID {

std::string deflated(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> pdf_of(const std::vector<std::pair<std::string, std::string>>& streams) {
  const std::string pdf = testing::pdf_of_streams(streams);
  return {pdf.begin(), pdf.end()};
}

const DecodedBudget small{1000, 3000, 4000};

// Each filter's output is counted exactly: at the budget it passes, one byte
// past it is refused; chained filters count each stage.
TEST(DecodedBudget, EachFilterIsCountedToTheByte) {
  struct Case {
    const char* label;
    std::string entries;
    std::string data;
    bool passes;
  };
  const std::string at(1000, 'a');
  const std::string past(1001, 'a');
  const auto run_length = [](std::size_t n) {
    std::string out;
    for (; n >= 128; n -= 128) out += std::string("\x81") + 'x';  // 257 - 129 = 128 copies
    if (n > 0) out += std::string(1, static_cast<char>(257 - n)) + 'x';
    return out + "\x80";
  };
  const std::vector<Case> cases = {
      {"flate at the budget", "/Filter /FlateDecode", deflated(at), true},
      {"flate one byte past it", "/Filter /FlateDecode", deflated(past), false},
      {"flate abbreviated", "/Filter /Fl", deflated(past), false},
      {"flate in a list", "/Filter [ /FlateDecode ]", deflated(past), false},
      {"flate of flate", "/Filter [/FlateDecode /FlateDecode]", deflated(deflated(past)), false},
      {"hex then flate", "/Filter [/AHx /Fl]", [&] {
         std::string hex;
         for (unsigned char c : deflated(past)) {
           const char digits[] = "0123456789abcdef";
           hex += digits[c >> 4];
           hex += digits[c & 15];
         }
         return hex + ">";
       }(), false},
      {"run length at the budget", "/Filter /RunLengthDecode", run_length(1000), true},
      {"run length past it", "/Filter /RL", run_length(1001), false},
      {"a filter the readers decode themselves", "/Filter /DCTDecode", std::string(5000, 'j'), true},
      {"no filter", "", std::string(5000, 'p'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto verdict = check_decoded_budget(pdf_of({{c.entries, c.data}}), small);
    EXPECT_EQ(static_cast<bool>(verdict), c.passes);
    if (!c.passes && !verdict) {
      EXPECT_EQ(verdict.error(), stream_budget_message(small));
    }
  }
}

TEST(DecodedBudget, StreamsTogetherAndImagesHaveTheirOwnLimits) {
  const std::string part = deflated(std::string(1000, 'b'));
  EXPECT_TRUE(check_decoded_budget(pdf_of({{"/Filter /FlateDecode", part}, {"/Filter /FlateDecode", part},
                                           {"/Filter /FlateDecode", part}}),
                                   small));
  const auto four = check_decoded_budget(pdf_of({{"/Filter /FlateDecode", part}, {"/Filter /FlateDecode", part},
                                                 {"/Filter /FlateDecode", part}, {"/Filter /FlateDecode", part}}),
                                         small);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error(), total_budget_message(small));

  // An image is judged by what it declares, four bytes a pixel drawn, its
  // data never decoded; a width given by reference is followed.
  const std::string image = "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode";
  EXPECT_TRUE(check_decoded_budget(pdf_of({{image + " /Width 50 /Height 20", "x"}}), small));
  const auto wide = check_decoded_budget(pdf_of({{image + " /Width 50 /Height 21", "x"}}), small);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error(), image_budget_message(small));
  auto by_reference = pdf_of({{image + " /Width 9 0 R /Height 21", "x"}});
  const std::string width = "9 0 obj\n50\nendobj\n";
  by_reference.insert(by_reference.end() - 6, width.begin(), width.end());
  EXPECT_FALSE(check_decoded_budget(by_reference, small));
  // A refusal names the file when told it.
  EXPECT_EQ(check_decoded_budget(pdf_of({{image + " /Width 50 /Height 21", "x"}}), small, "week 3.pdf").error(),
            "The PDF \"week 3.pdf\" holds an image that takes more than 0 MB to show, more than Ledvik shows from one PDF. "
            "Nothing was read.");
  // The text reader draws no image.
  EXPECT_TRUE(check_decoded_budget(pdf_of({{image + " /Width 50000 /Height 50000", "x"}}), text_reading_budget));
}

// An image drawn inline in a page's content is judged from what it declares
// before any of it is decoded: what a reader unpacks for it against the
// per-stream budget and the total, and drawn, four bytes a pixel, against the
// image budget; its data then runs through its own filters counted. Text that
// only looks like one (in a string, in a font) is no image.
TEST(DecodedBudget, InlineImagesAreJudgedByWhatTheyDeclare) {
  const DecodedBudget text_only{1000, 3000, 0};
  const std::string at = "q BI /W 10 /H 100 /CS /G /BPC 8 ID x EI Q";
  const std::string stream_refusal = stream_budget_message(small);
  struct Case {
    const char* label;
    std::string entries;
    std::string data;
    DecodedBudget budget;
    std::string refusal;  // empty: passes
  };
  std::string four;
  for (int i = 0; i < 4; ++i) four += at + "\n";
  const std::vector<Case> cases = {
      {"declared at the budget", "", at, small, ""},
      {"declared one row past it", "", "q BI /W 10 /H 101 /CS /G /BPC 8 ID x EI Q", small, stream_refusal},
      {"full key names", "", "BI /Width 10 /Height 101 /ColorSpace /DeviceGray /BitsPerComponent 8 ID x EI", small,
       stream_refusal},
      {"colour, three bytes a pixel", "", "BI /W 10 /H 34 /CS /RGB /BPC 8 ID x EI", small, stream_refusal},
      {"drawn past the image budget, packed small", "", "BI /W 1001 /H 1 /CS /G /BPC 1 ID x EI", small,
       image_budget_message(small)},
      {"the text reader draws no image", "", "BI /W 1001 /H 1 /CS /G /BPC 1 ID x EI", text_only, ""},
      {"a mask is a bit a pixel", "", "BI /W 80 /H 100 /IM true ID x EI", text_only, ""},
      {"three together within the total", "", at + "\n" + at + "\n" + at, small, ""},
      {"four together past it", "", four, small, total_budget_message(small)},
      {"data inflating past the budget", "", "BI /W 1 /H 1 /CS /G /F /Fl ID " + deflated(std::string(1001, 'z')) + " EI",
       small, stream_refusal},
      {"inside flate content", "/Filter /FlateDecode", deflated("q BI /W 10 /H 101 /CS /G ID x EI Q"), small,
       stream_refusal},
      {"in a string", "", "BT (BI /W 99999 /H 99999 ID x EI) Tj ET", small, ""},
      {"a name, not the operator", "", "/Span << /BI 1 /W 99999 /H 99999 /ID 2 >> BDC EMC", small, ""},
      {"in a font", "/Length1 40", "BI /W 99999 /H 99999 ID x EI", small, ""},
      {"huge, for the text reader", "", "BI /W 100000 /H 100000 /CS /RGB /BPC 8 ID x EI", text_reading_budget,
       stream_budget_message(text_reading_budget)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto verdict = check_decoded_budget(pdf_of({{c.entries, c.data}}), c.budget);
    if (c.refusal.empty()) {
      EXPECT_TRUE(verdict) << verdict.error();
    } else {
      ASSERT_FALSE(verdict);
      EXPECT_EQ(verdict.error(), c.refusal);
    }
  }
}

// A file of a few hundred kilobytes whose one stream inflates to 200 MB is refused
// by the text reader from the budget's walk, before poppler inflates any of it.
TEST(DecodedBudget, TheTextReaderRefusesAFlateBombBeforeReadingIt) {
  const std::string bomb = testing::deflated_zeros(std::uint64_t{200} << 20);
  const auto bytes = pdf_of({{"/Filter /FlateDecode", bomb}});
  const auto read = read_pdf_text(bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), stream_budget_message(text_reading_budget));
  EXPECT_EQ(read.error(), "This PDF holds a part that unpacks to more than 128 MB, more than Ledvik reads from one PDF. Nothing was read.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::pdf_text
