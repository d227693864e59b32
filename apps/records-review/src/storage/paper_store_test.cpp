/*
 * Checks the UTC stamp conversion, the choice of a free set-aside name, and how a load and a save
 * treat a paper that cannot be opened. The first two work from fixed instants, so the expected
 * texts are exact. The last two work on real entries in a scratch home, because the outcome
 * depends on what the file system answers.
 */
#include "storage/paper_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "commands/command_fixtures.hpp"
#include "ledvik/core/testing/permissions_bind.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;
using std::chrono::system_clock;

system_clock::time_point at_seconds(std::int64_t seconds, std::int64_t milliseconds = 0) {
  return system_clock::time_point(std::chrono::seconds(seconds)) + std::chrono::milliseconds(milliseconds);
}

TEST(UtcDateAndTime, WholeSecondsInTheGregorianCalendarAndNothingBefore1970) {
  struct Case {
    std::int64_t seconds;
    std::int64_t milliseconds;
    const char* date;
    const char* time;
  };
  // The 999 ms must not round 08:09:10 up to 08:09:11. 2000 is a leap year and 2100 is not, so
  // both century rules are met. The last three rows lie before the epoch, one by a single
  // millisecond, and must all give the epoch itself.
  const Case cases[] = {
      {0, 0, "1970-01-01", "00:00:00"},
      {1740816550, 999, "2025-03-01", "08:09:10"},
      {951868799, 0, "2000-02-29", "23:59:59"},
      {4107542400, 0, "2100-03-01", "00:00:00"},
      {-1, 0, "1970-01-01", "00:00:00"},
      {-315619200, 0, "1970-01-01", "00:00:00"},
      {0, -1, "1970-01-01", "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + "s " + std::to_string(c.milliseconds) + "ms");
    EXPECT_EQ(utc_date_and_time(at_seconds(c.seconds, c.milliseconds)), (UtcDateAndTime{c.date, c.time}));
  }
}

TEST(SetAsideWithTimestamp, TheFirstFreeNameWithTheClockReadOnce) {
  ScratchHome home;
  const fs::path folder = home.folder("Acme-2025-02-28");
  fs::create_directories(folder);
  const fs::path paper = folder / "paper.json";
  int reads = 0;
  const Clock clock = [&reads] {
    ++reads;
    return at_seconds(1740816550);
  };
  const std::string stamped = "paper.json.corrupt-20250301T080910Z";
  EXPECT_EQ(set_aside_with_timestamp(paper, "paper.json.corrupt", clock), folder / stamped);
  // Anything at a name takes it: a file, a folder, a link to nothing.
  write_text(folder / stamped, "x");
  fs::create_directory(folder / (stamped + "-2"));
  // A check that follows links would find this name free, since its target does not exist.
  fs::create_symlink(folder / "nowhere", folder / (stamped + "-3"));
  // Reset so that the count covers the next call alone, which passes three taken names and must
  // still read the clock once.
  reads = 0;
  EXPECT_EQ(set_aside_with_timestamp(paper, "paper.json.corrupt", clock), folder / (stamped + "-4"));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(set_aside_with_timestamp(paper, "paper.json.bak", clock),
            folder / "paper.json.bak-20250301T080910Z");
}

TEST(ReadPaperFile, AFileThatCannotBeOpenedIsReadFailedAndStays) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  const fs::path file = folder / "paper.json";
  // This text is not JSON, so a read that reached it would answer PAPER_UNREADABLE and move the
  // file.
  write_text(file, "{damaged, but unseen");
  fs::permissions(file, fs::perms::none);
  {
    ledvik::testing::PermissionsBind bind;
    ASSERT_TRUE(bind.ok()) << bind.error();
    auto read = read_paper_file(file, real_clock());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, "PAPER_READ_FAILED");
    // A save must stop at the same failure instead of taking the unseen file for no paper and
    // writing over it.
    auto saved = save_paper(home.papers(), "Acme", "2025-02-28", Paper{}, real_clock());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, "PAPER_READ_FAILED");
  }
  // Access is given back only so that the test can read the bytes and show they are unchanged.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_text(file), "{damaged, but unseen");
  EXPECT_FALSE(fs::exists(folder / "paper.json.corrupt"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
