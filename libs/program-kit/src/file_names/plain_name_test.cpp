#include "ledvik/program_kit/file_names/plain_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

// A name for a file in one of the program's folders is one name there, or
// not a name at all.
TEST(PlainFileNameTest, OnlyOneNameInTheFolderIsPlain) {
  const std::pair<std::string, bool> cases[] = {
      {"acme.json", true},        {"Acme Trading (2025).json", true}, {"..json", true},
      {".hidden", true},          {"", false},                        {".", false},
      {"..", false},              {"../x.json", false},               {"a/b.json", false},
      {"a\\b.json", false},       {"/abs.json", false},               {std::string("acme.json\0", 10), false},
      {std::string("acme.json\0x", 11), false}, {std::string("\0", 1), false},
  };
  for (const auto& [name, plain] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_plain_file_name(name), plain);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
