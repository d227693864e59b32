#include "ledvik/ledger_source/mapping/caption_matching.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(CaptionMatching, NormalisedCaptions) {
  struct Case {
    std::string text;
    std::string caption;
  };
  const std::vector<Case> table = {
      {"  Doc.  Date ", "doc date"},
      {"Description (if avail)", "description"},
      {"Description (IF AVAIL) ", "description"},
      {"(if (if avail)avail)Date", "date"},  // a second marker closes up when the first goes
      {"Doc.\tDate", "docdate"},             // only spaces part words
      {"Trans\u00a0No", "transno"},          // so does a no-break space not
      {"\u212aM", "km"},                     // KELVIN SIGN lower-cases to an ASCII k
      {"\u0130D", "id"},                     // capital I with dot: "i" and a combining dot
      {"Bedrag (\u20ac)", "bedrag"},
      {"", ""},
      {" . ", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalise_caption(c.text), c.caption);
  }
}

TEST(CaptionMatching, CellsAgainstCaptionLists) {
  static constexpr std::string_view kContra[] = {"contra acc", "Contra Account", "contra"};
  EXPECT_TRUE(caption_matches("CONTRA  ACC.", kContra));
  EXPECT_TRUE(caption_matches(" contra account", kContra));
  EXPECT_FALSE(caption_matches("contra-account", kContra));
  EXPECT_FALSE(caption_matches("", kContra));
  EXPECT_TRUE(heading_matches("Debits (ZAR)", "debit"));
  EXPECT_TRUE(heading_matches("Posting  Date", "posting date"));
  EXPECT_FALSE(heading_matches("Credit", "debit"));

  const SourceSheet sheet = testing::sheet_of("GL", {{"Contra", "Amount", "contra acc"}, {"x", "Contra Account"}});
  EXPECT_EQ(unique_column(sheet.row(0), kContra), std::nullopt);  // two cells match
  EXPECT_EQ(first_matching_column(sheet.row(0), kContra), 0u);
  EXPECT_EQ(unique_column(sheet.row(1), kContra), 1u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
