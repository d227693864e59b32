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

TEST(CleanExportFileName, CollapsesForbiddenCharactersAndKeepsOneXlsx) {
  struct Case {
    std::string suggested;
    std::string offered;
  };
  const std::string long_name = std::string(149, 'a') + " " + std::string(50, 'b');
  const Case cases[] = {
      {"VAT Desk working paper - Acme Trading SA FY2025.xlsx", "VAT Desk working paper - Acme Trading SA FY2025.xlsx"},
      // A client name of forbidden characters only leaves two spaces before FY.
      {"VAT Desk working paper -  FY2025.xlsx", "VAT Desk working paper - FY2025.xlsx"},
      {"a/b\\c*d\"e<f>g|h?i:j", "a b c d e f g h i j.xlsx"},
      {".xlsx", "Exports.xlsx"},
      {"   ", "Exports.xlsx"},
      {"", "Exports.xlsx"},
      {"?*|", "Exports.xlsx"},
      {"report.XLSX", "report.xlsx"},
      {"report.Xlsx", "report.Xlsx.xlsx"},
      {"report .xlsx", "report.xlsx"},
      {"a\tb\r\nc  d\x01" "e\x7f" "f", "a b c d e f.xlsx"},
      // U+0085 (a C1 control), U+00A0 and U+3000 are white space too.
      {"a\u0085b\u00a0c\u3000d", "a b c d.xlsx"},
      {"Caf\u00e9 \u00e9t\u00e9", "Caf\u00e9 \u00e9t\u00e9.xlsx"},
      // 150 code points are kept, then the end is trimmed again.
      {std::string(200, 'x'), std::string(150, 'x') + ".xlsx"},
      {long_name, std::string(149, 'a') + ".xlsx"},
      {std::string(150, 'y') + ".xlsx", std::string(150, 'y') + ".xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(clean_export_file_name(c.suggested, "Exports"), c.offered);
  }
  // A cut counts code points, never splitting one.
  std::string accented;
  for (int i = 0; i < 160; ++i) accented += "\u00e9";
  std::string kept;
  for (int i = 0; i < 150; ++i) kept += "\u00e9";
  EXPECT_EQ(clean_export_file_name(accented, "Exports"), kept + ".xlsx");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
