/*
 * Tests the header reader and the gathering of parts. The clock is handed to take, so idle time is
 * made by adding to one `now` without waiting, and held_bytes shows what is reserved after a step.
 */
#include "shell/upload_parts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::platform {
namespace {

using namespace std::chrono_literals;

TEST(PartPlace, ReadsOnlyTheExactForm) {
  const auto place = read_part_place("a1-B 16 40");
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->upload, "a1-B");
  EXPECT_EQ(place->offset, 16u);
  EXPECT_EQ(place->total, 40u);
  EXPECT_TRUE(read_part_place("u 0 1").has_value());
  EXPECT_TRUE(read_part_place(std::string(64, 'x') + " 0 1").has_value());
  // Covers missing and extra fields, doubled, leading and trailing spaces, signs, a leading zero,
  // a total of 0, offsets at or past the total, characters a name may not have, a number past 64
  // bits, a name of 65 characters and a hexadecimal number.
  for (const std::string& bad : std::vector<std::string>{"", "u 0", "u 0 1 2", "u  0 1", " u 0 1", "u 0 1 ", "u -1 4", "u +1 4", "u 01 4",
                                "u 0 0", "u 4 4", "u 5 4", "u/x 0 4", "u_x 0 4", "u 0 99999999999999999999",
                                std::string(65, 'x') + " 0 1", "u 0x1 4"}) {
    EXPECT_FALSE(read_part_place(bad).has_value()) << '"' << bad << '"';
  }
}

struct Sent {
  std::string upload;
  std::uint64_t offset;
  std::uint64_t total;
  std::string bytes;
};

TEST(UploadParts, GathersPartsInOrderIntoTheWholePayload) {
  UploadParts parts({.held = 100});
  const auto now = UploadParts::Clock::now();
  auto first = parts.take("save", {"u", 0, 10}, "abcd", now);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->has_value());
  // The whole total is reserved at the first part, so 10 is held though 4 bytes came.
  EXPECT_EQ(parts.held_bytes(), 10u);
  // Another upload may go on beside it.
  auto other = parts.take("export", {"v", 0, 3}, "xyz", now);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->has_value());
  EXPECT_EQ(**other, "xyz");
  auto second = parts.take("save", {"u", 4, 10}, "efg", now);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->has_value());
  auto last = parts.take("save", {"u", 7, 10}, "hij", now);
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->has_value());
  EXPECT_EQ(**last, "abcdefghij");
  EXPECT_EQ(parts.held_bytes(), 0u);
}

TEST(UploadParts, APartThatDoesNotFollowOnGivesItsUploadUp) {
  struct Case {
    const char* label;
    std::string command;
    PartPlace place;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a gap", "save", {"u", 5, 10}, "fgh"},
      {"an overlap", "save", {"u", 3, 10}, "def"},
      {"another command", "export", {"u", 4, 10}, "efg"},
      {"another total", "save", {"u", 4, 11}, "efg"},
      {"past the total", "save", {"u", 4, 10}, "efghijk"},
      {"an empty part", "save", {"u", 4, 10}, ""},
      {"an unknown upload", "save", {"w", 4, 10}, "efg"},
  };
  // Each case starts afresh with 4 of 10 bytes held for "u", so the one right next part would have
  // offset 4 and at most 6 bytes.
  for (const Case& c : cases) {
    UploadParts parts({.held = 100});
    const auto now = UploadParts::Clock::now();
    ASSERT_TRUE(parts.take("save", {"u", 0, 10}, "abcd", now));
    auto refused = parts.take(c.command, c.place, c.bytes, now);
    ASSERT_FALSE(refused) << c.label;
    EXPECT_EQ(refused.error().status, 400) << c.label;
    EXPECT_EQ(refused.error().text, "The call's bytes came in parts that do not follow on; nothing was done.") << c.label;
    if (c.place.upload == "u") {
      // Given up: its next part, right as it is, no longer follows on either.
      EXPECT_EQ(parts.held_bytes(), 0u) << c.label;
      EXPECT_FALSE(parts.take("save", {"u", 4, 10}, "efg", now)) << c.label;
    } else {
      // There was no "w" to give up, and "u" is left as it was.
      EXPECT_EQ(parts.held_bytes(), 10u) << c.label;
    }
  }
}

TEST(UploadParts, HoldsNoMoreThanItsLimitAndLetsIdleUploadsGo) {
  UploadParts parts({.held = 10, .uploads = 2, .idle = 1000ms});
  const auto now = UploadParts::Clock::now();
  auto too_large = parts.take("save", {"big", 0, 11}, "a", now);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().status, 413);
  ASSERT_TRUE(parts.take("save", {"a", 0, 6}, "a", now));
  auto crowded = parts.take("save", {"b", 0, 5}, "b", now);  // 6 + 5 bytes past the limit
  ASSERT_FALSE(crowded);
  EXPECT_EQ(crowded.error().status, 503);
  // 6 + 4 = 10 meets the limit exactly and is let in.
  ASSERT_TRUE(parts.take("save", {"b", 0, 4}, "b", now));
  auto third = parts.take("save", {"c", 0, 1}, "c", now);  // a third unfinished upload
  // Both limits refuse it: 2 of 2 uploads are open and 10 of 10 bytes reserved.
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().status, 503);
  // A payload begun again under its name starts over.
  ASSERT_TRUE(parts.take("save", {"b", 0, 3}, "x", now + 1000ms));
  // "b" gave back its 4 and took 3, so 6 + 3 = 9. "a", idle for exactly 1000ms, stays, as only a
  // longer wait ends an upload.
  EXPECT_EQ(parts.held_bytes(), 9u);
  // "a" was last added to more than a second ago: the next part of any upload lets it go.
  auto after = parts.take("save", {"b", 1, 3}, "yz", now + 1500ms);
  // "b" was touched 500ms before, so it survives, and its 1 + 2 bytes make the total of 3.
  ASSERT_TRUE(after);
  ASSERT_TRUE(after->has_value());
  EXPECT_EQ(**after, "xyz");
  EXPECT_EQ(parts.held_bytes(), 0u);
  // With "a" gone, offset 1 belongs to no upload.
  EXPECT_FALSE(parts.take("save", {"a", 1, 6}, "bcdef", now + 1500ms));
}

}  // namespace
}  // namespace ledvik::platform
