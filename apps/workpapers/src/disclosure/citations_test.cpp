/*
 * Checks the two text functions for citations and section headings against tables of input and
 * expected output. The citation table runs through IFRS for SMEs, IAS, IFRS and other texts, then
 * through short and odd ones that test the edges of the parsing. The heading table runs every
 * label under both frameworks, so one row shows both the merge and its absence. Each failure
 * prints the input, which tells the rows apart.
 */
#include "disclosure/citations.hpp"

#include <gtest/gtest.h>

namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

constexpr auto e2015 = SmeEdition::Edition2015;
constexpr auto e2025 = SmeEdition::Edition2025;

TEST(ShortCitation, ShortensTheCitationsAnAuditorWrites) {
  struct Case {
    std::string_view citation;
    std::optional<SmeEdition> edition;
    std::string_view expected;
  };
  // An edition written in the citation wins over the edition passed in, so several rows pair a
  // 2015 text with 2025 or the reverse. Only the exact phrases are shortened: "paragraphs" after
  // the edition is dropped, but the singular "paragraph 6.6" stays, and so does a second "Section"
  // that does not follow the full name.
  const Case cases[] = {
      {"IFRS for SMEs, Section 13", std::nullopt, "IFRS for SMEs (2015) s13"},
      {"IFRS for SMEs, Section 13", e2015, "IFRS for SMEs (2015) s13"},
      {"IFRS for SMEs, Section 13", e2025, "IFRS for SMEs (2025) s13"},
      {"IFRS for SMEs (2015), Section 8", e2025, "IFRS for SMEs (2015) s8"},
      {"IFRS for SMEs (2025), paragraphs 3.17(e) and 8.4 to 8.6", e2015,
       "IFRS for SMEs (2025) 3.17(e) and 8.4 to 8.6"},
      {"IFRS for SMEs (2025), paragraphs 3.17(e) and 8.4 to 8.6", e2025,
       "IFRS for SMEs (2025) 3.17(e) and 8.4 to 8.6"},
      {"IFRS for SMEs (2025), paragraph 6.6", e2025, "IFRS for SMEs (2025), paragraph 6.6"},
      {"IFRS for SMEs, Section 25 and Section 11", e2015, "IFRS for SMEs (2015) s25 and Section 11"},
      {"IFRS for SMEs (2015), Section 11; IFRS for SMEs (2025), Section 11", e2025,
       "IFRS for SMEs (2015) s11; IFRS for SMEs (2025) s11"},
      {"IAS 1, paragraph 82A", std::nullopt, "IAS 1 p82A"},
      {"IAS 1, paragraphs 29 to 31", e2025, "IAS 1 p29 to 31"},
      {"IAS 1, paragraphs 54, 55 and 79", std::nullopt, "IAS 1 p54, p55, p79"},
      {"IFRS 18, around paragraph 10", std::nullopt, "IFRS 18 p10"},
      {"IFRS 18, paragraphs 47 to 68, including 52, 67 and 68", std::nullopt,
       "IFRS 18 p47 to 68, including 52, p67, p68"},
      {"IAS 7 and IFRS 7", std::nullopt, "IAS 7 IFRS 7"},
      {"IAS 37", std::nullopt, "IAS 37"},
      {"Companies Act 71 of 2008, s30(4), s30(5) and s30(6)", std::nullopt,
       "Companies Act 71 of 2008, s30(4), s30(5) and s30(6)"},
      // A firm's own citations.
      {"IFRS 15, paragraphs B87 and B89", std::nullopt, "IFRS 15 B87, B89"},
      {"IAS 16, paragraph 73(e)", std::nullopt, "IAS 16 p73(e)"},
      // Short and odd texts pass through without harm.
      {"IAS", std::nullopt, "IAS"},
      {"IFRS", std::nullopt, "IFRS"},
      {"IAS 1,", std::nullopt, "IAS 1"},
      {"IAS 8.5", std::nullopt, "IAS 8 p5"},
      {"IFRS for SMEs", std::nullopt, "IFRS for SMEs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(short_citation(c.citation, c.edition), c.expected) << c.citation;
  }
}

TEST(SectionLabel, MergesTwoPairsOfTopicsUnderFullIfrsOnly) {
  struct Case {
    std::string_view label;
    std::string_view under_ifrs;
  };
  // The match is exact, so a different dash or a lower-case first letter is enough to leave a
  // label unmerged. Two labels share each merged heading.
  const Case cases[] = {
      {"Employee benefits", "Employee benefits (IAS 19)"},
      {"Employee benefits beyond wages", "Employee benefits (IAS 19)"},
      {"Financial instruments \u2014 basics", "Financial instruments (IFRS 9/IFRS 7)"},
      {"Financial instruments \u2014 more than the basics", "Financial instruments (IFRS 9/IFRS 7)"},
      {"Financial instruments - basics", "Financial instruments - basics"},  // a hyphen is another text
      {"Inventories", "Inventories"},
      {"employee benefits", "employee benefits"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(section_label(c.label, ReportingFramework::Ifrs), c.under_ifrs) << c.label;
    // Under IFRS for SMEs the label itself is the expected value, even for the four that merge
    // under full IFRS.
    EXPECT_EQ(section_label(c.label, ReportingFramework::IfrsForSmes), c.label) << c.label;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
