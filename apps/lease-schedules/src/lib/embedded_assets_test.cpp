/*
 * Checks the packed table of page files against fixed expectations. One test sorts each key into a
 * kind and compares the totals, then looks up the listed fonts and pictures; the other checks
 * which pictures share stored data and that they unpack. Both build picture keys from the same
 * name list, so a picture added to the table has to be added there and to the totals.
 */
#include "lib/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Bare names: the tests add "/guide/lease/" in front and ".webp" behind. The 27 names here must
// agree with the picture count below.
const std::vector<std::string> guidePictures = {
    "company-create-ifrs",   "detail-contract-period", "detail-ibr",          "detail-ibr-disclosure", "detail-ibr-export",
    "detail-ibr-fields",     "detail-ibr-journals",    "detail-ibr-schedule", "detail-ibr-status",     "detail-implicit",
    "detail-mod-dialog",     "detail-mod-open",        "detail-payment-terms", "detail-preview",       "detail-sme",
    "disclosures-exclusions", "disclosures-scope",     "disclosures-tab",     "guide-landing",         "guide-troubleshooting",
    "persona-select",        "register-badges",        "register-ifrs",       "register-sme",          "register-totals",
    "system-audit",          "system-audit-entry",
};

// Full keys, unlike the picture names, because they are looked up as they stand.
const std::vector<std::string> suiteFonts = {
    "/fonts/IBMPlexMono-Regular.woff2", "/fonts/IBMPlexMono-SemiBold.woff2", "/fonts/Outfit-Regular.woff2",
    "/fonts/Outfit-Bold.woff2",         "/fonts/Outfit-ExtraBold.woff2",     "/fonts/SourceSans3-Variable.woff2",
    "/fonts/SourceSerif4-ExtraBold.woff2",
};

// The page's files by kind; the register workbook's logo and the suite's mark stand beside them.
TEST(LeaseEmbeddedAssets, HoldsThePageItsScriptsStyleManifestFontsAndGuidePictures) {
  const platform::AssetTable& table = embedded_assets();
  std::map<std::string, int> kinds;
  std::set<std::string> keys;
  for (const platform::AssetEntry& entry : table.entries) {
    const std::string key(entry.key);
    keys.insert(key);
    // The first matching branch counts the key. Script and style names may vary in their
    // eight-character part, so a new value there needs no change here. A key that matches nothing
    // fails the test, but the loop goes on and reports the others too.
    if (key == "/index.html") ++kinds["page"];
    else if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.js"))) ++kinds["bundle"];
    else if (std::regex_match(key, std::regex("/assets/GuideCentre-[A-Za-z0-9_-]{8}\\.js"))) ++kinds["guide script"];
    else if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.css"))) ++kinds["style"];
    else if (key == "/guide/lease/manifest.json") ++kinds["manifest"];
    else if (key.starts_with("/fonts/")) ++kinds["font"];
    else if (std::regex_match(key, std::regex("/guide/lease/[a-z0-9-]+\\.webp"))) ++kinds["picture"];
    else if (key == "/brand/lease-schedules-logo.png") ++kinds["workbook logo"];
    else if (key == "/ledvik-mark.svg") ++kinds["icon"];
    else ADD_FAILURE() << "unexpected file " << key;
  }
  // Whole maps are compared, so a kind with no file fails as well: its key would be absent from
  // the counted map.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"page", 1}, {"bundle", 1}, {"guide script", 1}, {"style", 1}, {"manifest", 1},
                                               {"font", 7}, {"picture", 27}, {"workbook logo", 1}, {"icon", 1}}));
  // The sum of the kinds above: seven kinds with one file each, 7 fonts and 27 pictures.
  EXPECT_EQ(table.entries.size(), 41u);
  // Seven distinct names found, with a font count of 7, leave no room for an unlisted or repeated
  // font.
  for (const std::string& font : suiteFonts) EXPECT_TRUE(keys.contains(font)) << font;
  for (const std::string& picture : guidePictures) {
    const platform::AssetEntry* entry = platform::find_asset(table, "/guide/lease/" + picture + ".webp");
    // Stops the test on a missing picture, since the next line reads through the pointer.
    ASSERT_NE(entry, nullptr) << picture;
    EXPECT_EQ(entry->mime, "image/webp") << picture;
  }
}

// Keys that carry the same picture are served from one stored copy; every other picture has its own.
TEST(LeaseEmbeddedAssets, SharedGuidePicturesServeIdenticalBytesFromOneBlob) {
  const platform::AssetTable& table = embedded_assets();
  const auto blobOf = [&](const std::string& picture) {
    const platform::AssetEntry* entry = platform::find_asset(table, "/guide/lease/" + picture + ".webp");
    EXPECT_NE(entry, nullptr) << picture;
    return entry == nullptr ? ~0u : entry->blob;
  };
  // The name must be in the table, because the lookup result is dereferenced directly. Data that
  // does not unpack fails the expectation and yields an empty string.
  const auto bytesOf = [&](const std::string& picture) {
    auto bytes = platform::decompress_asset(table, *platform::find_asset(table, "/guide/lease/" + picture + ".webp"));
    EXPECT_TRUE(bytes.has_value()) << picture;
    return bytes.has_value() ? *bytes : std::string();
  };
  // One picture answers to three keys here, and register-ifrs to two, which makes three extra keys
  // in all.
  EXPECT_EQ(blobOf("detail-ibr-export"), blobOf("detail-contract-period"));
  EXPECT_EQ(blobOf("detail-ibr-status"), blobOf("detail-contract-period"));
  EXPECT_EQ(blobOf("system-audit-entry"), blobOf("register-ifrs"));
  EXPECT_EQ(bytesOf("detail-ibr-status"), bytesOf("detail-contract-period"));
  EXPECT_EQ(bytesOf("system-audit-entry"), bytesOf("register-ifrs"));
  std::set<std::uint32_t> blobs;
  for (const std::string& picture : guidePictures) blobs.insert(blobOf(picture));
  // 27 names less the three extra keys gives 24 blobs. Together with the equalities above, this
  // shows that no other pictures share one; a new shared pair changes the 3.
  EXPECT_EQ(blobs.size(), guidePictures.size() - 3);
  EXPECT_GT(bytesOf("register-ifrs").size(), 1000u);
  // WebP files are RIFF containers, so the unpacked bytes begin with this tag.
  EXPECT_EQ(bytesOf("register-ifrs").substr(0, 4), "RIFF");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
