#include "engagement/framed_digest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::sample_planning::engagement::framing {
namespace {

// Runs of every length around the buffer the digest hands over, some far
// longer than it (a kept list repeated in one append), give the digest of
// the same bytes taken whole.
TEST(BackgroundDigest, GivesTheDigestOfTheBytesHoweverTheyAreAppended) {
  constexpr std::size_t buffer = PipelinedDigest::kBufferSize;
  struct Case {
    const char* name;
    std::vector<std::size_t> runs;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one short run", {17}},
      {"one run of exactly a buffer", {buffer}},
      {"one run a byte past a buffer", {buffer + 1}},
      {"a long run after a short one", {3, buffer * 3 + 5}},
      {"short runs around a long one", {buffer - 1, 2, buffer * 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string whole;
    BackgroundDigest digest;
    for (std::size_t n : c.runs) {
      std::string run;
      for (std::size_t i = 0; i < n; ++i) run.push_back(static_cast<char>('a' + (whole.size() + i) % 26));
      whole += run;
      EXPECT_TRUE(digest.append(run.data(), run.size()));
    }
    auto hex = digest.finish();
    ASSERT_TRUE(hex) << hex.error();
    EXPECT_EQ(*hex, *core::source_sha256_hex(whole));
  }
}

}  // namespace
}  // namespace ledvik::sample_planning::engagement::framing
