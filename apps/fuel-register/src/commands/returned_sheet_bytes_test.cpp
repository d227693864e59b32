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
  Answer read(const fs::path& file) {
    return program_kit::test_support::call_and_wait(dispatch_fuel_command, "read_returned_weekly_sheet_pdf",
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

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
