#include "ledvik/core/fingerprint/fingerprint.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ledvik::core {
namespace {

TEST(SourceFingerprint, KnownIdentities) {
  struct Case {
    std::string bytes;
    std::string native;
    std::string sha256;
  };
  const Case cases[] = {
      {"", "bd60acb658c79e45", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "4aa3e4b34416e6c9",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(native_source_fingerprint(c.bytes).hex, c.native);
    auto digest = source_sha256_hex(c.bytes);
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, c.sha256);
  }
}

TEST(SourceFingerprint, LengthPrefixSeparatesInputsAcrossBlockBoundaries) {
  // Inputs of 0 to 24 bytes cross the 8-byte block edge with the prefix in
  // front; every one must hash differently and to unpadded hex.
  std::string bytes;
  std::set<std::string> seen;
  for (int n = 0; n <= 24; ++n) {
    const std::string hex = native_source_fingerprint(bytes).hex;
    EXPECT_TRUE(seen.insert(hex).second) << n;
    EXPECT_FALSE(hex.empty());
    EXPECT_LE(hex.size(), 16u);
    EXPECT_NE(hex.front(), '0');
    bytes.push_back('\0');
  }
}

TEST(SourceFingerprint, UnpaddedHex) {
  EXPECT_EQ(unpadded_hex(0), "0");
  EXPECT_EQ(unpadded_hex(0x0af), "af");
  EXPECT_EQ(unpadded_hex(0xffffffffffffffffULL), "ffffffffffffffff");
}

}  // namespace
}  // namespace ledvik::core
