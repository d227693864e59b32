/*
 * Packs a small page and a font in memory, builds a three-entry table over them, and checks exact
 * lookup, inflating through a shared blob, and refusal of blobs whose stream or recorded size is
 * wrong. The fixture builds the table anew for each test, and the refusal cases make small tables
 * of their own from its packed page.
 */
#include "ledvik/platform/assets/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

std::vector<unsigned char> compress(const std::string& raw) {
  // The encoder reads this as the room available and overwrites it with the length written, to
  // which the vector is then cut.
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

class AssetTableTest : public ::testing::Test {
 protected:
  const std::string page = "<!doctype html><html lang=\"en-ZA\"><title>Ledger Tidy</title>";
  const std::string font = std::string(3000, '\x01') + "font";
  // Members are initialised in the order declared: the packed bytes need the raw texts above, and
  // the blobs below take pointers into these vectors, so the order must stay and the vectors must
  // not be resized.
  std::vector<unsigned char> page_z = compress(page);
  std::vector<unsigned char> font_z = compress(font);
  std::vector<AssetBlob> blobs = {{page_z.data(), page_z.size(), page.size()},
                                  {font_z.data(), font_z.size(), font.size()}};
  // Sorted by key; the two font keys share one blob.
  std::vector<AssetEntry> entries = {
      {"/fonts/a.woff2", "font/woff2", 1},
      {"/fonts/copy-of-a.woff2", "font/woff2", 1},
      {"/index.html", "text/html; charset=utf-8", 0},
  };
  AssetTable table{entries, blobs};
};

TEST_F(AssetTableTest, FindsExactKeysOnly) {
  struct Case {
    const char* key;
    bool found;
  };
  // The misses end the search in different places: "/INDEX.HTML", "/" and the empty key stop at
  // the first entry and fail on equality, while "index.html", "/index.html/" and "/zzz" sort after
  // the last entry and reach the end.
  const Case cases[] = {{"/index.html", true},   {"/fonts/a.woff2", true},
                        {"/fonts/copy-of-a.woff2", true},
                        {"index.html", false},   {"/index.html/", false},
                        {"/INDEX.HTML", false},  {"/", false},
                        {"", false},             {"/zzz", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const AssetEntry* e = find_asset(table, c.key);
    EXPECT_EQ(e != nullptr, c.found);
    if (e) {
      EXPECT_EQ(e->key, c.key);
    }
  }
  EXPECT_EQ(find_asset(empty_asset_table(), "/index.html"), nullptr);
}

TEST_F(AssetTableTest, DecompressesSharedBlobsToTheirBytes) {
  auto p = decompress_asset(table, *find_asset(table, "/index.html"));
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, page);
  auto a = decompress_asset(table, *find_asset(table, "/fonts/a.woff2"));
  auto b = decompress_asset(table, *find_asset(table, "/fonts/copy-of-a.woff2"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, font);
  EXPECT_EQ(*b, font);
  EXPECT_EQ(find_asset(table, "/index.html")->mime, "text/html; charset=utf-8");
}

TEST_F(AssetTableTest, RefusesDamagedOrMisrecordedBlobs) {
  std::vector<unsigned char> damaged = page_z;
  damaged.resize(damaged.size() / 2);
  struct Case {
    const char* label;
    AssetBlob blob;
  };
  // The page is 60 bytes long. Recorded as 61, it decodes to 60 and the sizes differ; recorded as
  // 59, it just fits the 60 bytes of room and the sizes differ again. The halved stream ends
  // before the decoder is done.
  const Case cases[] = {
      {"truncated stream", {damaged.data(), damaged.size(), page.size()}},
      {"recorded too long", {page_z.data(), page_z.size(), page.size() + 1}},
      {"recorded too short", {page_z.data(), page_z.size(), page.size() - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<AssetBlob> one = {c.blob};
    std::vector<AssetEntry> entry = {{"/index.html", "text/html", 0}};
    EXPECT_FALSE(decompress_asset(AssetTable{entry, one}, entry[0]));
  }
  // Index 7 is past the table's two blobs, so this fails before a blob is looked at.
  AssetEntry stray{"/x", "text/plain", 7};
  EXPECT_FALSE(decompress_asset(table, stray));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
