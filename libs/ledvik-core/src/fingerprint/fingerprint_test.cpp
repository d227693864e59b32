#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/fingerprint/sha256_prefix.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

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

TEST(SourceFingerprint, FramedPartsHashTheirLengthsAheadOfTheirBytes) {
  struct Case {
    std::vector<std::string> parts;
    std::string framed;  // the same bytes written out by hand
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{""}, std::string(8, '\0')},
      {{"ab"}, std::string(7, '\0') + "\x02" "ab"},
      {{"a", "b"}, std::string(7, '\0') + "\x01" "a" + std::string(7, '\0') + "\x01" "b"},
      {{std::string(256, 'x')}, std::string(6, '\0') + "\x01" + std::string(1, '\0') + std::string(256, 'x')},
  };
  for (const Case& c : cases) {
    Sha256Stream framed;
    for (const std::string& part : c.parts) framed.update_framed(part);
    EXPECT_EQ(*framed.finish(), *source_sha256_hex(c.framed)) << c.parts.size();
  }
  // "ab" as one part and "a", "b" as two differ although their bytes agree.
  Sha256Stream one;
  one.update_framed("ab");
  Sha256Stream two;
  two.update_framed("a");
  two.update_framed("b");
  EXPECT_NE(*one.finish(), *two.finish());
}

// A prefix digested once gives, for each ending, the digest of the whole
// sequence fed to one stream, and is left as it was by each digest.
TEST(Sha256Prefix, EachEndingGivesTheWholeSequencesDigest) {
  const std::vector<std::vector<std::string>> prefixes = {
      {}, {""}, {"audit-source-row-v1"}, {"audit-source-row-v1", std::string(64, 'e'), "GL"}, {std::string(200, 'x')}};
  const std::vector<std::string> endings = {"", "1", "12", std::string(55, 'y'), std::string(130, 'z')};
  for (const auto& parts : prefixes) {
    Sha256Prefix prefix;
    for (const std::string& part : parts) prefix.update_framed(part);
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& ending : endings) {
        SCOPED_TRACE(std::to_string(parts.size()) + " parts, ending of " + std::to_string(ending.size()));
        Sha256Stream whole;
        for (const std::string& part : parts) whole.update_framed(part);
        whole.update_framed(ending);
        std::array<char, 64> hex{};
        ASSERT_TRUE(prefix.digest_framed(ending, hex));
        EXPECT_EQ(std::string(hex.data(), hex.size()), *whole.finish());
      }
    }
  }
  // Unframed bytes are fed as they stand.
  Sha256Prefix raw;
  raw.update("ab");
  Sha256Stream whole;
  whole.update("ab");
  whole.update_framed("c");
  std::array<char, 64> hex{};
  ASSERT_TRUE(raw.digest_framed("c", hex));
  EXPECT_EQ(std::string(hex.data(), hex.size()), *whole.finish());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
