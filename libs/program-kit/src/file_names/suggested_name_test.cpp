#include "ledvik/program_kit/file_names/suggested_name.hpp"

#include <gtest/gtest.h>

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(SanitizeSuggestedName, OffersASafeNameOrTheDefault) {
  struct Case {
    std::string_view suggested;
    std::string_view offered;
  };
  const Case cases[] = {
      {"  Acme: 2025?  ", "Acme- 2025"},
      {"Acme-2025.xlsx", "Acme-2025.xlsx"},
      {"a/b\\c*d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
      {"- Acme -", "Acme"},
      {"\t Acme\t", "Acme"},
      // Control characters inside the name stay.
      {"Ac\x01me", "Ac\x01me"},
      // Nothing but spaces, hyphens and the replaced characters: the default.
      {"", "default.xlsx"},
      {"   ", "default.xlsx"},
      {" -?*/:<>|\\\" - ", "default.xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suggested));
    EXPECT_EQ(sanitize_suggested_name(c.suggested, "default.xlsx"), c.offered);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
