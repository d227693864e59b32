/*
 * Checks that a path too long for the system is refused with one fixed message before anything is
 * made on disk, and that an ordinary name beside it is written.
 */
#include "ledvik/program_kit/file_names/save_choice.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::program_kit {
namespace {

namespace fs = std::filesystem;

// A chosen path whose name, or whose whole length, the system would refuse
// is told in words, and nothing is made: no folder, no temporary file.
TEST(WriteChosenFile, ANameTooLongIsRefusedInWordsWithNothingMade) {
  platform::testing::TempFolder temp;
  const std::vector<std::uint8_t> bytes = {'P', 'K'};
  std::string euro_signs;
  // Each euro sign takes three bytes, so 86 of them make 258: few characters, but too many bytes.
  for (int i = 0; i < 86; ++i) euro_signs += "\xE2\x82\xAC";
  // Twenty pieces of 201 bytes give 4020; each folder name fits by itself, so only the whole
  // length can be refused.
  std::string deep;
  while (deep.size() < 4000) deep += "/" + std::string(200, 'd');
  struct Case {
    const char* what;
    fs::path path;
  };
  const std::vector<Case> cases = {
      {"a 300-character name", temp.path() / (std::string(300, 'a') + ".xlsx")},
      {"86 characters in 258 bytes", temp.path() / euro_signs},
      {"a name with no room for its temporary copy", temp.path() / (std::string(240, 'b') + ".xlsx")},
      {"a path past the system's length", temp.path() / ("made" + deep) / "export.xlsx"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    auto written = write_chosen_file(each.path, bytes);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), papers::name_too_long_message);
  }
  // Looked at after all the cases, so a folder or temporary file left by one of them shows here.
  EXPECT_TRUE(fs::is_empty(temp.path()));

  const fs::path fine = temp.path() / "export.xlsx";
  ASSERT_TRUE(write_chosen_file(fine, bytes).has_value());
  EXPECT_EQ(fs::file_size(fine), 2U);
}

}  // namespace
}  // namespace ledvik::program_kit
