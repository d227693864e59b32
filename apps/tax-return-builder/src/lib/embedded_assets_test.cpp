/*
 * Checks that the table of packed page files holds exactly what the tax program's page needs. The
 * test first sorts every key in the table into a kind and compares the counts, which catches extra
 * files as well as missing ones. It then goes the other way and looks up the known names one by
 * one, so that a failure names the file. The guide pictures are also decompressed, which shows
 * that their packed bytes can be unpacked and are WebP images.
 */
#include "lib/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace ledvik::tax_return_builder {
namespace {
namespace LEDVIK_UNITY_ID {

// Bare names: the test adds "/guide/tax/" before and ".webp" after, so "setup" is looked up as
// "/guide/tax/setup.webp". A picture added here also needs the picture count and the total below
// raised.
const std::vector<std::string> guidePictures = {
    "accounting-profit",  "assessed-loss-calculation", "assessed-loss-recognition", "cgt-warnings",
    "cgt-workpaper",      "current-balance",           "current-journal",           "current-summary",
    "deferred-incomplete", "deferred-journal",         "deferred-linked",           "deferred-manual",
    "deferred-measured",  "deferred-overview",         "disclaimer",                "disclosure-detail",
    "disclosure-note",    "export-ready",              "export-warning",            "farming-workpaper",
    "guide-troubleshooting", "menu-actions",           "permanent-differences",     "prior-year-agrees",
    "prior-year-investigate", "reconciliation-clean",  "reconciliation-summary",    "reconciliation-warning",
    "roll-confirmation",  "rolled-workbook",           "setup",                     "startup-saved",
    "temporary-differences",
};

// Keys that stay the same from build to build. The scripts and style sheets are left out because
// their names carry an eight-character part, so only the patterns in the test can recognise them.
const std::vector<std::string> fixedKeys = {
    "/index.html",
    "/fonts/Outfit-Regular.woff2",
    "/fonts/Outfit-Bold.woff2",
    "/fonts/Outfit-ExtraBold.woff2",
    "/fonts/SourceSans3-Variable.woff2",
    "/fonts/SourceSerif4-ExtraBold.woff2",
    "/fonts/IBMPlexMono-Regular.woff2",
    "/fonts/IBMPlexMono-SemiBold.woff2",
    "/illustrations/tax-workpaper.svg",
    "/guide/tax/manifest.json",
    "/brand/ledvik-tools-mark.svg",
    "/illustrations/ldg-asset-tag.svg",
    "/illustrations/fuel-register.svg",
    "/illustrations/sanitize-document.svg",
    "/illustrations/vat-books.svg",
};

// The page's files by kind: the page, its two scripts and style sheets, the fonts, the
// illustrations, the guide's manifest and pictures, the suite's artwork and its mark as the icon.
TEST(TaxEmbeddedAssets, HoldsThePageScriptsFontsArtworkAndGuidePictures) {
  const platform::AssetTable& table = embedded_assets();
  std::map<std::string, int> kinds;
  for (const platform::AssetEntry& entry : table.entries) {
    const std::string key(entry.key);
    // The first branch that fits decides the kind, and regex_match must cover the whole key: a
    // script with nine characters after "index-" fits none and is reported as unexpected. The loop
    // goes on after such a failure, so one run lists every stray file.
    if (key == "/index.html") ++kinds["page"];
    else if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.js"))) ++kinds["main script"];
    else if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.css"))) ++kinds["main style"];
    else if (std::regex_match(key, std::regex("/assets/GuideCentre-[A-Za-z0-9_-]{8}\\.js"))) ++kinds["guide script"];
    else if (std::regex_match(key, std::regex("/assets/GuideCentre-[A-Za-z0-9_-]{8}\\.css"))) ++kinds["guide style"];
    else if (key.starts_with("/fonts/")) ++kinds["font"];
    else if (key == "/guide/tax/manifest.json") ++kinds["manifest"];
    else if (std::regex_match(key, std::regex("/guide/tax/[a-z0-9-]+\\.webp"))) ++kinds["picture"];
    else if (key.starts_with("/illustrations/") || key.starts_with("/brand/")) ++kinds["artwork"];
    else if (key == "/ledvik-mark.svg") ++kinds["icon"];
    else ADD_FAILURE() << "unexpected file " << key;
  }
  // A kind with no files never enters the map, so it fails this comparison just as a wrong count
  // does.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"page", 1},
                                               {"main script", 1},
                                               {"main style", 1},
                                               {"guide script", 1},
                                               {"guide style", 1},
                                               {"font", 7},
                                               {"manifest", 1},
                                               {"picture", 33},
                                               {"artwork", 6},
                                               {"icon", 1}}));
  // The sum of the kinds above: 5 for the page, scripts and styles, 7 fonts, 1 manifest, 33
  // pictures, 6 artworks and 1 icon make 53.
  EXPECT_EQ(table.entries.size(), 53u);
  for (const std::string& key : fixedKeys) EXPECT_NE(platform::find_asset(table, key), nullptr) << key;
  for (const std::string& picture : guidePictures) {
    const platform::AssetEntry* entry = platform::find_asset(table, "/guide/tax/" + picture + ".webp");
    // Stops the test rather than going on, since the lines below read through the pointer.
    ASSERT_NE(entry, nullptr) << picture;
    EXPECT_EQ(entry->mime, "image/webp") << picture;
    const auto bytes = platform::decompress_asset(table, *entry);
    ASSERT_TRUE(bytes.has_value()) << picture;
    // A WebP file is a RIFF container: "RIFF" in bytes 0 to 3, a four-byte size, then "WEBP" in
    // bytes 8 to 11.
    EXPECT_EQ(bytes->substr(0, 4), "RIFF") << picture;
    EXPECT_EQ(bytes->substr(8, 4), "WEBP") << picture;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::tax_return_builder
