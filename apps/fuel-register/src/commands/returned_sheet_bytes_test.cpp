#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/pdf_text/testing/bomb_pdf.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

std::string pdf_with_stream(const std::string& entries, const std::string& data) {
  return pdf_text::testing::pdf_of_streams({{entries, data}});
}

class ReturnedSheetBytes : public ::testing::Test {
 protected:
  ReturnedSheetBytes() : local_("LOCALAPPDATA", (temp.path() / "local").string()) {}
  Answer read(const fs::path& file, const std::string& command = "read_returned_weekly_sheet_pdf") {
    return program_kit::test_support::call_and_wait(dispatch_fuel_command, command,
                                                    R"({"sourcePath":)" + platform::json_quote(file.string()) + "}");
  }
  TempFolder temp;

 private:
  ScopedVariable local_;
};

// A returned sheet's PDF reaches the page as its own bytes, raw; one whose
// stream would inflate past the drawing budget (a few hundred kilobytes that
// unpack to 200 MB), or whose image is larger than a window draws, is
// refused by name before the page gets a byte of it.
TEST_F(ReturnedSheetBytes, ThePdfComesRawOrIsRefusedForWhatItUnpacksTo) {
  const fs::path plain = temp.path() / "week 1.pdf";
  const std::string sheet = pdf_with_stream("", "BT ET");
  write_text(plain, sheet);
  const Answer read_plain = read(plain);
  ASSERT_TRUE(read_plain.ok) << read_plain.json;
  EXPECT_EQ(read_plain.bytes, sheet);
  EXPECT_EQ(read_plain.runs, (std::vector<platform::ByteRun>{{"[]", sheet.size()}}));

  const fs::path bomb = temp.path() / "week 2.pdf";
  write_text(bomb, pdf_with_stream("/Filter /FlateDecode", pdf_text::testing::deflated_zeros(std::uint64_t{200} << 20)));
  const Answer refused = read(bomb);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, platform::json_quote("The PDF \"week 2.pdf\" holds a part that unpacks to more than 128 MB, "
                                               "more than Ledvik reads from one PDF. Nothing was read."));
  EXPECT_TRUE(refused.bytes.empty());

  const fs::path wide = temp.path() / "week 3.pdf";
  write_text(wide, pdf_with_stream("/Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceRGB "
                                   "/BitsPerComponent 8 /Filter /DCTDecode",
                                   "x"));
  const Answer too_wide = read(wide);
  EXPECT_FALSE(too_wide.ok);
  EXPECT_EQ(too_wide.json, platform::json_quote("The PDF \"week 3.pdf\" holds an image that takes more than 128 MB to "
                                                "show, more than Ledvik shows from one PDF. Nothing was read."));
}

std::string two_bytes(std::uint64_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string four_bytes(std::uint64_t v) { return two_bytes(v >> 16) + two_bytes(v & 0xFFFF); }

// A PNG's signature and header chunk declaring `width` x `height`, then a few
// bytes standing for its pixels.
std::string png_of(std::uint64_t width, std::uint64_t height) {
  return std::string("\x89PNG\r\n\x1A\n", 8) + four_bytes(13) + "IHDR" + four_bytes(width) + four_bytes(height) +
         std::string("\x08\x06\x00\x00\x00", 5) + "crc!" + "pixels";
}

// A JPEG whose first segments are a JFIF and an Exif one (the Exif holding
// a frame marker of a small thumbnail, which is not the photo's), then the
// frame header `marker` declaring `width` x `height`, then its scan.
std::string jpeg_of(unsigned char marker, std::uint64_t width, std::uint64_t height) {
  const std::string jfif = std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
  const std::string exif = "Exif" + std::string("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00", 13);
  const std::string frame = std::string("\x08", 1) + two_bytes(height) + two_bytes(width) + std::string("\x01\x01\x11\x00", 4);
  return std::string("\xFF\xD8", 2) + "\xFF\xE0" + two_bytes(jfif.size() + 2) + jfif + "\xFF\xE1" +
         two_bytes(exif.size() + 2) + exif + "\xFF\xFF" + static_cast<char>(0xFF) + static_cast<char>(marker) +
         two_bytes(frame.size() + 2) + frame + std::string("\xFF\xDA\x00\x02scan\xFF\xD9", 10);
}

// A photo reaches the page raw only when the size its header declares is one
// the page may draw: up to 50 megapixels, four bytes a pixel. Past that, or
// with no size to be read, it is refused by name before the page decodes it;
// a PDF chosen as the photo is held to the PDF drawing budget.
TEST_F(ReturnedSheetBytes, APhotoComesRawOnlyWhenItsDeclaredSizeCanBeDrawn) {
  const auto too_large = [](const std::string& name, const std::string& size) {
    return platform::json_quote("The photo \"" + name + "\" is " + size +
                                " pixels, larger than the 50 megapixels (200 MB drawn) that Ledvik shows from one "
                                "photo, so it was not opened. Take the photo at a lower resolution, or scan the sheet "
                                "to PDF.");
  };
  const std::string invalid = platform::json_quote("The selected photo is not a valid JPEG or PNG file.");
  struct Case {
    std::string name;
    std::string bytes;
    std::string refusal;  // empty: read
  };
  std::string sos_first = jpeg_of(0xC0, 10, 10);
  sos_first.replace(sos_first.find("\xFF\xE1"), 2, "\xFF\xDA");
  const std::vector<Case> cases = {
      {"at the limit.png", png_of(8000, 6250), ""},
      {"one row past.png", png_of(8000, 6251), too_large("one row past.png", "8,000 \u00d7 6,251")},
      {"endless.png", png_of(0xFFFFFFFF, 0xFFFFFFFF), too_large("endless.png", "4,294,967,295 \u00d7 4,294,967,295")},
      {"no width.png", png_of(0, 10), invalid},
      {"no header.png", std::string("\x89PNG\r\n\x1A\n", 8) + four_bytes(4) + "IDATxxxx", invalid},
      {"phone.jpg", jpeg_of(0xC0, 8160, 6120), ""},
      {"progressive.jpeg", jpeg_of(0xC2, 65535, 65535), too_large("progressive.jpeg", "65,535 \u00d7 65,535")},
      {"one past.jpg", jpeg_of(0xC1, 8000, 6251), too_large("one past.jpg", "8,000 \u00d7 6,251")},
      {"height later.jpg", jpeg_of(0xC0, 100, 0), invalid},
      {"scan first.jpg", sos_first, invalid},
      {"cut short.jpg", jpeg_of(0xC0, 10, 10).substr(0, 30), invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp.path() / c.name;
    write_text(file, c.bytes);
    const Answer answer = read(file, "read_returned_weekly_sheet_image");
    if (c.refusal.empty()) {
      ASSERT_TRUE(answer.ok) << answer.json;
      EXPECT_EQ(answer.bytes, c.bytes);
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.json, c.refusal);
      EXPECT_TRUE(answer.bytes.empty());
    }
  }

  const fs::path pdf = temp.path() / "week 5.pdf";
  write_text(pdf, pdf_with_stream("", "q BI /W 20000 /H 20000 /CS /RGB /BPC 8 ID x EI Q"));
  const Answer inline_image = read(pdf, "read_returned_weekly_sheet_image");
  EXPECT_FALSE(inline_image.ok);
  EXPECT_EQ(inline_image.json, platform::json_quote("The PDF \"week 5.pdf\" holds a part that unpacks to more than 128 MB, "
                                                    "more than Ledvik reads from one PDF. Nothing was read."));
  EXPECT_EQ(read(pdf).json, inline_image.json);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
