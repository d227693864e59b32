/*
 * Pins seeded drawing to fixed results: the bytes hashed for a block, the integers read from it,
 * bounded draws, unit selection and seed decoding. Expected values are literals or digests
 * recomputed with core::source_sha256_hex, so the sampler's own SHA-256 is held against another
 * function. A generator advances with every draw, so tests that compare streams build a new one
 * from the same seed and domain for each side.
 */
#include "ledvik/sample_planning/sampling/draw.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/random/random_bytes.hpp"

namespace ledvik::sample_planning::sampling {
namespace {
namespace LEDVIK_UNITY_ID {

const std::string kZeros(64, '0');
const std::string kOnes(64, '1');

// A failed decode is recorded but does not stop the test; it goes on with a value-initialised
// seed.
SeedBytes seed_of(const std::string& text) {
  auto seed = decode_seed(text);
  EXPECT_TRUE(seed.has_value()) << text;
  return seed.value_or(SeedBytes{});
}

std::string hex64(std::uint64_t value) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(value));
  return out;
}

TEST(SeededDraws, ReproducesTheWorkedBlockAndValues) {
  // Block 0 of the zero seed in the domain "representative", built by hand.
  std::string input(kBlockTag);
  // The explicit length 8 is needed because the literal starts with null bytes and would otherwise
  // convert to an empty string. 0x0e is 14, the byte length of "representative", written
  // big-endian.
  input += std::string("\0\0\0\0\0\0\0\x0e", 8);
  input += "representative";
  // Sixty-four hex zeros decode to these 32 raw seed bytes. The eight zero bytes after them are
  // the block number.
  input += std::string(32, '\0');
  input += std::string(8, '\0');
  EXPECT_EQ(*core::source_sha256_hex(input),
            "c61202dd4bd14a84ca88e797e000888373458f0b03b57c61ca55ed8b55284397");

  Sha256CounterRng values(seed_of(kZeros), kRepresentativeDomain);
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) got.push_back(hex64(values.next_u64()));
  // The first four values are the 32-byte digest above cut into big-endian groups of eight bytes.
  // The fifth no longer fits and comes from block 1.
  EXPECT_EQ(got, (std::vector<std::string>{"c61202dd4bd14a84", "ca88e797e0008883", "73458f0b03b57c61",
                                           "ca55ed8b55284397", "153432dcf6085de8"}));

  Sha256CounterRng tens(seed_of(kZeros), kRepresentativeDomain);
  std::vector<std::uint64_t> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(tens.bounded(10));
  // The first five draws are the values above modulo 10, for example 0xc61202dd4bd14a84 % 10 = 4,
  // so none of them was discarded.
  EXPECT_EQ(draws, (std::vector<std::uint64_t>{4, 1, 3, 1, 2, 1}));

  Sha256CounterRng start(seed_of(kZeros), kMusRandomStartDomain);
  EXPECT_EQ(start.bounded(1000), 291U);
}

// SHA-256 appends at least nine bytes, so 55 bytes just fill one 64-byte block and 56 need a
// second; 119 and 120 are the same edge one block later.
TEST(SeededDraws, OwnDigestAgreesWithTheLibraryOnEveryBlockLength) {
  // Lengths around the one- and two-block padding edges (55, 56, 63, 64, ...).
  for (std::size_t length : {0U, 1U, 55U, 56U, 57U, 63U, 64U, 65U, 119U, 120U, 128U, 200U}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto digest = sha256_digest(bytes);
    EXPECT_EQ(platform::lower_hex(digest), *core::source_sha256_hex(std::span<const unsigned char>(bytes)));
  }
}

TEST(SeededDraws, ShuffleFollowsTheWorkedExampleWhateverTheCandidateOrder) {
  const std::vector<std::string> ordered{"u1", "u2", "u3", "u4", "u5"};
  // The same five ids out of order, with u2 and u5 repeated. Equal results show that neither input
  // order nor repeats reach the shuffle.
  const std::vector<std::string> shuffled_with_repeats{"u4", "u2", "u5", "u1", "u3", "u2", "u5"};
  for (const auto* candidates : {&ordered, &shuffled_with_repeats}) {
    auto all = select_unit_ids_v1(*candidates, 5, kOnes, kRepresentativeDomain);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, (std::vector<std::string>{"u5", "u1", "u3", "u2", "u4"}));
    // A smaller request gives the front of the full shuffle, so raising the count only adds units.
    auto three = select_unit_ids_v1(*candidates, 3, kOnes, kRepresentativeDomain);
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(*three, (std::vector<std::string>{"u5", "u1", "u3"}));
  }
  // The draws behind it: j = 3, 1, 2, 0 for i = 4, 3, 2, 1.
  Sha256CounterRng draws(seed_of(kOnes), kRepresentativeDomain);
  std::vector<std::uint64_t> js;
  // Swapping position i with j from u1..u5: (4,3) gives u1 u2 u3 u5 u4, (3,1) gives u1 u5 u3 u2
  // u4, (2,2) changes nothing, and (1,0) gives u5 u1 u3 u2 u4.
  for (std::uint64_t i = 4; i >= 1; --i) js.push_back(draws.bounded(i + 1));
  EXPECT_EQ(js, (std::vector<std::uint64_t>{3, 1, 2, 0}));
  // More requested than available keeps all; none and one candidate draw nothing.
  EXPECT_EQ(select_unit_ids_v1(ordered, 99, kOnes, kRepresentativeDomain)->size(), 5U);
  EXPECT_TRUE(select_unit_ids_v1({}, 3, kOnes, kRepresentativeDomain)->empty());
  EXPECT_EQ(*select_unit_ids_v1(std::vector<std::string>{"only"}, 3, kOnes, "x"),
            (std::vector<std::string>{"only"}));
  EXPECT_TRUE(select_unit_ids_v1(ordered, 0, kOnes, kRepresentativeDomain)->empty());
}

TEST(SeededDraws, DomainsAndSeedsSeparateTheDraws) {
  std::vector<std::string> units;
  for (int i = 0; i < 40; ++i) units.push_back("u" + std::to_string(100 + i));
  const auto base = *select_unit_ids_v1(units, 40, kZeros, kRepresentativeDomain);
  EXPECT_EQ(*select_unit_ids_v1(units, 40, kZeros, kRepresentativeDomain), base);
  EXPECT_NE(*select_unit_ids_v1(units, 40, kZeros, "large"), base);
  EXPECT_NE(*select_unit_ids_v1(units, 40, kOnes, kRepresentativeDomain), base);
  // A stratum id longer than one SHA-256 block of input still counts bytes;
  // a multi-byte character is two bytes of the length field.
  const std::string long_domain = "stratum-with-a-rather-long-identifier-über-all";
  std::string input(kBlockTag);
  std::string length(8, '\0');
  // The domain is 47 bytes, so the low byte of the big-endian length holds it and the other seven
  // stay zero.
  length[7] = static_cast<char>(long_domain.size());
  input += length + long_domain + std::string(32, '\0') + std::string(8, '\0');
  Sha256CounterRng draws(seed_of(kZeros), long_domain);
  EXPECT_EQ(hex64(draws.next_u64()), core::source_sha256_hex(input)->substr(0, 16));
}

TEST(SeededDraws, BoundedDiscardsOnlyBelowTheThreshold) {
  // Bound 2 never discards, so it is the low bit of each value in turn.
  Sha256CounterRng raw(seed_of(kZeros), kRepresentativeDomain);
  Sha256CounterRng halves(seed_of(kZeros), kRepresentativeDomain);
  // Both generators must stay in step: one discarded value in halves would shift all its later
  // draws against raw.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(halves.bounded(2), raw.next_u64() % 2);
  // Bound 1 consumes one value and gives 0.
  Sha256CounterRng one(seed_of(kZeros), kRepresentativeDomain);
  Sha256CounterRng next(seed_of(kZeros), kRepresentativeDomain);
  EXPECT_EQ(one.bounded(1), 0U);
  (void)next.next_u64();
  EXPECT_EQ(one.next_u64(), next.next_u64());
}

TEST(SeededDraws, SeedsAreDecodedStrictly) {
  EXPECT_EQ(seed_of(std::string(62, '0') + "ff")[31], 0xff);
  EXPECT_EQ(seed_of("a0" + std::string(62, '0'))[0], 0xa0);
  // Six of these are exactly 64 bytes long, so a length check alone would let them through; "+1"
  // is also something a lenient number parser could accept.
  const std::string refused[] = {
      std::string(63, '0'), std::string(65, '0'), std::string(62, '0') + "FF",
      " " + std::string(63, '0'), std::string(63, '0') + " ", std::string(62, '0') + "+1",
      std::string(62, '0') + "g0", std::string(62, '0') + "\xc3\xa9", ""};
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    auto seed = decode_seed(text);
    ASSERT_FALSE(seed.has_value());
    EXPECT_EQ(seed.error().kind, SamplingError::Kind::InvalidSeed);
    EXPECT_EQ(seed.error().message, "Seed must be 64 lowercase hexadecimal characters.");
    // The selector refuses a bad seed before anything, even with no candidates.
    EXPECT_EQ(select_unit_ids_v1({}, 1, text, kRepresentativeDomain).error().kind,
              SamplingError::Kind::InvalidSeed);
  }
  auto fresh = generate_os_seed();
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(decode_seed(*fresh).has_value());
  EXPECT_NE(*fresh, *generate_os_seed());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::sampling
