// Reading a published pair: a publication killed at each of its steps, then
// a read, sees the earlier pair or the new one, and leaves neither the
// staging folder nor the lock behind.
#include "ledvik/papers/publication/published_pair.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/papers/publication/pair_publication.hpp"
#include "ledvik/papers/testing/killed_publication.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

// What a reader saw of the pair: each file's bytes, none when absent.
struct Seen {
  std::optional<std::string> workbook;
  std::optional<std::string> packet;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// A failed read of any kind becomes none, so a Seen cannot tell a missing file from an unreadable
// one.
std::optional<std::string> bytes_at(const fs::path& path) {
  auto read = platform::read_regular_file(path, 1 << 20);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// Both files are read inside one callback, under a single hold of the pair, so no publication can
// change one between the two reads. A refusal becomes a failed Result with its reason, which the
// assertions print.
Result<Seen> read_pair(const PublishedPair& pair) {
  return read_published_pair(
      pair, [&]() -> Result<Seen> { return Seen{bytes_at(pair.workbook), bytes_at(pair.packet)}; },
      [](const PairHoldFailure& failure) -> Result<Seen> { return fail(failure.reason); });
}

// Sorted because directory_iterator promises no order and the tests compare against literal lists.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadPublishedPair, APublicationKilledAtEachStepReadsAsTheEarlierPairOrTheNew) {
  struct Case {
    const char* label;
    std::optional<Seen> earlier;  // none: the first publication of the pair
  };
  const Case cases[] = {
      {"over an earlier pair", Seen{"OLD-XLSX", "{\"old\": true}"}},
      {"the first publication", std::nullopt},
  };
  const Seen fresh{"NEW-XLSX", "{\"new\": true}"};
  for (const Case& c : cases) {
    for (PublicationStep at : testing::every_publication_step) {
      SCOPED_TRACE(std::string(c.label) + ", killed at " + testing::step_name(at));
      // Each step gets its own folder, so leftovers of one killed run cannot reach the next.
      TempFolder scratch;
      const fs::path folder = scratch.path() / "engagement";
      fs::create_directories(folder);
      const PublishedPair pair = journal_sample_pair(folder);
      // Without an earlier pair the folder starts empty, and a restore then has to delete whatever
      // the publication had already moved into place.
      if (c.earlier) {
        write_text(pair.workbook, *c.earlier->workbook);
        write_text(pair.packet, *c.earlier->packet);
      }
      ASSERT_TRUE(testing::killed_at(at, [&](const PublicationProbe& probe) {
        (void)publish_file_pair({pair.workbook, pair.packet, *fresh.workbook, *fresh.packet}, probe);
      }));
      auto seen = read_pair(pair);
      ASSERT_TRUE(seen) << seen.error();
      // Killed at WorkbookMoved, the "ready" marker still stands: the restore puts OLD-XLSX back,
      // or removes the workbook when there was none, which gives Seen{}. Killed at Committed, the
      // marker is gone, so only the staging folder is cleared and the new pair stays.
      EXPECT_EQ(*seen, testing::leaves_new_pair(at) ? fresh : c.earlier.value_or(Seen{}));
      // Nothing of the killed publication stays, nor the reader's lock.
      std::vector<std::string> left;
      // A first publication killed before its commit must leave the folder empty. The names are
      // listed in sorted order to match entries_of.
      if (c.earlier || testing::leaves_new_pair(at)) left = {"journal-sample.v1.json", "journal-sample.xlsx"};
      EXPECT_EQ(entries_of(folder), left);
    }
  }
}

TEST(ReadPublishedPair, APublicationUnderWayRefusesTheReadAndChangesNothing) {
  TempFolder scratch;
  const PublishedPair pair = sample_handoff_pair(scratch.path() / "audit-sample.v1.json");
  // Only the last extension is swapped, so the ".v1" stays in the workbook name.
  EXPECT_EQ(pair.workbook, scratch.path() / "audit-sample.v1.xlsx");
  write_text(pair.workbook, "OLD-XLSX");
  write_text(pair.packet, "{}");
  // The lock belongs to the open file description, not the process, so this live publication shuts
  // out a reader in the same test process.
  auto publication = PairPublication::begin(pair.workbook, pair.packet);
  ASSERT_TRUE(publication) << publication.error();
  bool read = false;
  auto refused = read_published_pair(
      pair, [&]() -> Result<void> { read = true; return ok(); },
      [](const PairHoldFailure& failure) -> Result<void> {
        EXPECT_EQ(failure.refusal, PairHoldRefusal::BeingPublished);
        return fail(failure.reason);
      });
  EXPECT_FALSE(refused);
  EXPECT_FALSE(read);
  // A reader that went on to the restore would have removed this folder, so its presence shows
  // that the refusal came first.
  EXPECT_TRUE(fs::exists(staging_folder_for(pair.workbook)));
  // Giving up must come before the next read, because it frees the lock. Nothing was staged or
  // moved yet, so the old pair is still in place.
  publication->abandon();
  auto after = read_pair(pair);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, (Seen{"OLD-XLSX", "{}"}));
}

TEST(ReadPublishedPair, ReadsWithTheLockHeldAndLeavesNoLockFile) {
  TempFolder scratch;
  const PublishedPair pair = cleaned_ledger_pair(scratch.path() / "cleaned-gl.interchange.json");
  // The whole ".interchange.json" ending is replaced here, not just the last extension.
  EXPECT_EQ(pair.workbook, scratch.path() / "cleaned-gl.xlsx");
  // Only the packet exists. With no staging folder the restore returns at once and leaves this
  // half pair alone.
  write_text(pair.packet, "{}");
  auto seen = read_published_pair(
      pair,
      [&]() -> Result<void> {
        // No publication can begin while the reader holds the pair.
        auto other = PairPublication::begin(pair.workbook, pair.packet);
        if (other) return fail("a publication began under the reader");
        return ok();
      },
      [](const PairHoldFailure& failure) -> Result<void> { return fail(failure.reason); });
  EXPECT_TRUE(seen) << seen.error();
  // The single entry shows that the lock file is gone and that the refused publication left no
  // staging folder.
  EXPECT_EQ(entries_of(scratch.path()), std::vector<std::string>{"cleaned-gl.interchange.json"});
}

TEST(ReadPublishedPair, AFolderThatIsNotThereIsNotMade) {
  TempFolder scratch;
  const PublishedPair pair = journal_sample_pair(scratch.path() / "engagements" / "Acme-2025-02-28");
  auto seen = read_pair(pair);
  ASSERT_TRUE(seen) << seen.error();
  // A missing folder is a successful read of two absent files, not a refusal.
  EXPECT_EQ(*seen, Seen{});
  // Checks the outer folder, since taking the lock would have created every missing parent.
  EXPECT_FALSE(fs::exists(scratch.path() / "engagements"));
}

// Where no lock file can be made (here: a folder stands at its name), the
// pair is read as it is when nothing waits to be finished, and refused when
// a killed publication does.
TEST(ReadPublishedPair, ALockThatCannotBeMadeReadsThePairOnlyWhenNothingWaitsToBeFinished) {
  TempFolder scratch;
  const PublishedPair pair = journal_sample_pair(scratch.path());
  write_text(pair.workbook, "OLD-XLSX");
  write_text(pair.packet, "{}");
  // Opening a folder for writing fails, so lock_publication reports Other rather than
  // HeldElsewhere, and the outcome then depends on the staging folder.
  fs::create_directory(lock_path_for(pair.workbook));
  auto seen = read_pair(pair);
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ(*seen, (Seen{"OLD-XLSX", "{}"}));

  // An empty folder is enough: the hold only asks whether the name exists, not whether a "ready"
  // marker is inside.
  fs::create_directory(staging_folder_for(pair.workbook));
  auto refused = read_published_pair(
      pair, []() -> Result<void> { return ok(); },
      [](const PairHoldFailure& failure) -> Result<void> {
        EXPECT_EQ(failure.refusal, PairHoldRefusal::NotFinished);
        return fail(failure.reason);
      });
  EXPECT_FALSE(refused);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers
