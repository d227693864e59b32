/*
 * Checks that the page files packed into the program hold the guide's share complete and
 * undamaged. A first pass sorts the table's keys into kinds and compares the counts as a whole. A
 * second pass fetches each picture named in the list above the test, unpacks it and looks at its
 * header. Last, the manifest is unpacked and searched for its content version and the same picture
 * names, so list, table and manifest must agree.
 */
#include "lib/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

// The guide's pictures, in the order its registry names them.
const std::vector<std::string> guidePictures = {
    "welcome-start", "dashboard-empty", "dashboard-active", "dashboard-complete",
    "company-setup", "periods-setup", "periods-switch", "tank-setup",
    "tank-position", "tank-recon-balanced", "tank-recon-shortage", "asset-dedicated",
    "asset-mixed", "asset-history", "activity-qualifying", "asset-conservative",
    "activity-history", "purchase-form", "purchase-posted", "purchase-direct",
    "weekly-generate", "weekly-lifecycle", "weekly-print", "capture-import-action",
    "capture-identity", "capture-prefill", "capture-manual", "capture-validation",
    "capture-void-replacement", "capture-post-success", "capture-dip", "eligibility-automatic",
    "eligibility-attention", "eligibility-saved", "eligibility-signoff", "eligible-report",
    "exceptions-close", "vat201-blocker", "vat201-current", "exports-blocker",
    "exports-ready", "audit-exceptions", "sample-demo", "guide-troubleshooting",
};

// The guide's part of the page's files: its manifest and exactly the 44 pictures it names, each a WebP
// picture that decompresses whole; the rest of the table is the page, its scripts, styles, fonts and models.
TEST(FuelEmbeddedAssets, HoldsTheGuideManifestAndItsFortyFourPictures) {
  const platform::AssetTable& table = embedded_assets();
  // Keys that match no branch are left uncounted. A stray file below /guide/ does get a count of
  // its own, and since the expected map has no such entry, a single one makes the comparison fail.
  std::map<std::string, int> kinds;
  for (const platform::AssetEntry& entry : table.entries) {
    const std::string key(entry.key);
    if (key == "/guide/diesel/manifest.json") ++kinds["manifest"];
    else if (std::regex_match(key, std::regex("/guide/diesel/[a-z0-9-]+\\.webp"))) ++kinds["picture"];
    else if (key.starts_with("/guide/")) ++kinds["other guide file"];
    else if (std::regex_match(key, std::regex("/assets/GuideCentre-[A-Za-z0-9_-]{8}\\.js"))) ++kinds["guide script"];
    else if (std::regex_match(key, std::regex("/assets/GuideCentre-[A-Za-z0-9_-]{8}\\.css"))) ++kinds["guide style"];
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"manifest", 1}, {"picture", 44}, {"guide script", 1}, {"guide style", 1}}));
  // Ties the hand-kept list to the count of 44 above; without it a name dropped from the list
  // would simply go unchecked.
  ASSERT_EQ(guidePictures.size(), 44u);
  for (const std::string& picture : guidePictures) {
    const platform::AssetEntry* entry = platform::find_asset(table, "/guide/diesel/" + picture + ".webp");
    ASSERT_NE(entry, nullptr) << picture;
    EXPECT_EQ(entry->mime, "image/webp") << picture;
    const auto bytes = platform::decompress_asset(table, *entry);
    ASSERT_TRUE(bytes.has_value()) << picture;
    // A WebP file starts with "RIFF", then a four-byte size, then "WEBP" at offset 8. The size
    // differs from picture to picture, so bytes 4 to 7 are skipped.
    EXPECT_EQ(bytes->substr(0, 4), "RIFF") << picture;
    EXPECT_EQ(bytes->substr(8, 4), "WEBP") << picture;
  }
  const platform::AssetEntry* manifest = platform::find_asset(table, "/guide/diesel/manifest.json");
  ASSERT_NE(manifest, nullptr);
  const auto text = platform::decompress_asset(table, *manifest);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\"contentVersion\": \"2026.07.28.3\""), std::string::npos);
  for (const std::string& picture : guidePictures) EXPECT_NE(text->find("\"appFilename\": \"" + picture + ".webp\""), std::string::npos) << picture;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
