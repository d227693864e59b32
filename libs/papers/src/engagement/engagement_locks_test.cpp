/*
 * Exercises the two locks a save holds: a shared one on the store file beside the papers root,
 * then an exclusive one on the engagement's file under `.locks`. The tests use real lock files in
 * temporary folders and look at which paths are locked, what a refusal says and what is left on
 * disk. Several depend on the order of steps in the code, where names and the folder are checked
 * before the first lock file is made. Near the end the test program starts a copy of itself, so
 * that the same conflicts are seen between two processes.
 */
#include "ledvik/papers/engagement/engagement_locks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/helper_process.hpp"
#include "papers_test_support.hpp"

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_text;

// A papers root with two engagements.
struct TwoEngagements {
  // Members are initialised from top to bottom and the paths below are built from `temp`, so it
  // has to stay first.
  TempFolder temp;
  fs::path root = temp / "Ledvik";
  fs::path acme = engagement_folder(root, "Acme Trading (Pty) Ltd", "2025-02-28").value();
  fs::path beta = engagement_folder(root, "Beta", "2025-02-28").value();
  // The root's own name plus `.audit-store` and `.lock`. The code resolves links in the root
  // before it names this file, so the path comparisons need a `temp` with no link in it.
  fs::path store_lock = temp / "Ledvik.audit-store.lock";
  fs::path acme_lock = root / "engagements" / ".locks" / "Acme-Trading-(Pty)-Ltd-2025-02-28.lock";

  TwoEngagements() {
    fs::create_directories(acme);
    fs::create_directories(beta);
  }
};

// Whether some other handle holds a lock on the file (probed with a
// non-waiting exclusive lock of our own, released at once).
bool locked_elsewhere(const fs::path& file) {
  // An exclusive probe clashes with a shared holder as well, so this also serves for the store
  // lock. A failure of another kind, such as a file that cannot be opened, gives false.
  auto probe = platform::try_lock_file(file, platform::LockMode::Exclusive, false);
  return !probe && probe.error().kind == platform::LockFailure::HeldElsewhere;
}

TEST(EngagementLocks, ASecondSaveOfOneEngagementFailsAtOnceInOneProcess) {
  TwoEngagements papers;
  auto first = open_engagement_locks(papers.acme);
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->locks().size(), 2U);
  EXPECT_EQ(first->locks()[0].path(), papers.store_lock) << "store lock first, beside the root";
  EXPECT_EQ(first->locks()[0].mode(), platform::LockMode::Shared);
  EXPECT_EQ(first->locks()[1].path(), papers.acme_lock);
  EXPECT_EQ(first->locks()[1].mode(), platform::LockMode::Exclusive);

  // This attempt gets the shared store lock and stops at the engagement lock, although both
  // handles belong to one process.
  auto second = open_engagement_locks(papers.acme);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            "This engagement is being saved in another window. Wait for it to finish and try "
            "again.");

  // Another engagement under the same root goes through: the store lock is shared.
  auto other = open_engagement_locks(papers.beta);
  ASSERT_TRUE(other) << other.error();
  other->release();

  release_file_locks(*first);
  release_file_locks(*first);  // a second release does nothing
  EXPECT_FALSE(locked_elsewhere(papers.acme_lock));
  EXPECT_TRUE(fs::exists(papers.store_lock)) << "lock files stay for the next save";
  EXPECT_TRUE(fs::exists(papers.acme_lock));
  // Nothing is written to the file; its presence alone blocks nobody, the lock on it does.
  EXPECT_EQ(fs::file_size(papers.acme_lock), 0U);
  auto again = open_engagement_locks(papers.acme);
  EXPECT_TRUE(again) << "released locks can be taken again";
}

TEST(EngagementLocks, DiscardedLocksReleaseThemselves) {
  TwoEngagements papers;
  {
    auto held = open_engagement_locks(papers.acme);
    ASSERT_TRUE(held);
    HeldLocks moved = std::move(*held);
    // Moving hands the locks over without letting go; they end with `moved` at the brace below.
    EXPECT_TRUE(locked_elsewhere(papers.acme_lock));
  }
  EXPECT_FALSE(locked_elsewhere(papers.acme_lock));
  EXPECT_FALSE(locked_elsewhere(papers.store_lock));
}

TEST(EngagementLocks, AnExclusiveStoreHolderKeepsEverySaveOut) {
  TwoEngagements papers;
  // Given without `.lock`, which `acquire_document_lock` adds, so this is the file that a save
  // locks as shared.
  fs::path store = papers.temp / "Ledvik.audit-store";
  auto whole_store = acquire_document_lock(store, platform::LockMode::Exclusive);
  ASSERT_TRUE(whole_store) << whole_store.error();
  for (const fs::path& folder : {papers.acme, papers.beta}) {
    SCOPED_TRACE(folder.string());
    auto refused = open_engagement_locks(folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), being_saved_message);
  }
  // The store lock comes first, so its refusal returns before `.locks` is even created.
  EXPECT_FALSE(fs::exists(papers.acme_lock)) << "the engagement lock is not reached";
}

TEST(EngagementLocks, TheStoreLockAloneIsSharedAndBesideTheRoot) {
  TwoEngagements papers;
  auto store = lock_papers_root_store(papers.root);
  ASSERT_TRUE(store) << store.error();
  ASSERT_EQ(store->locks().size(), 1U);
  EXPECT_EQ(store->locks()[0].path(), papers.store_lock);
  EXPECT_EQ(store->locks()[0].mode(), platform::LockMode::Shared);
  // Shared: a second store lock and an engagement's save go through beside it.
  auto second = lock_papers_root_store(papers.root);
  EXPECT_TRUE(second) << second.error();
  auto save = open_engagement_locks(papers.acme);
  EXPECT_TRUE(save) << save.error();
  // An exclusive holder of the store keeps it out, at once.
  store->release();
  second->release();
  save->release();
  auto whole_store = acquire_document_lock(papers.temp / "Ledvik.audit-store", platform::LockMode::Exclusive);
  ASSERT_TRUE(whole_store) << whole_store.error();
  auto refused = lock_papers_root_store(papers.root);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), being_saved_message);
}

TEST(EngagementLocks, RefusesFolderPathsWithoutRootAndName) {
  struct Case {
    fs::path folder;
    std::string_view message;
  };
  // The root is what remains above `engagements`: `engagements/Acme-2025-02-28` leaves nothing,
  // while `/engagements/Acme-2025-02-28` would leave `/`. A `..` is kept when the path is split,
  // so it is recognised as the last name. These answers come from the text alone, before the disk
  // is looked at.
  const Case cases[] = {
      {"", no_parent_folder_message},
      {"/papers/engagements/..", no_folder_name_message},
      {"Acme-2025-02-28", no_papers_folder_message},
      {"/Acme-2025-02-28", no_papers_folder_message},
      {"engagements/Acme-2025-02-28", no_papers_folder_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    auto refused = open_engagement_locks(c.folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.message);
  }
}

// Every file and folder under `folder`, and `folder` itself when it is there.
std::vector<fs::path> entries_under(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  // Looks at the entry itself, so a link whose target is gone still counts.
  if (!fs::exists(fs::symlink_status(folder, error))) return found;
  found.push_back(folder);
  // Links to folders are listed but not entered. An error ends the walk with what was found so
  // far.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    found.push_back(it->path());
  }
  return found;
}

// `count` euro signs: three bytes of UTF-8 each.
std::string euros(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xE2\x82\xAC";
  return text;
}

TEST(EngagementLocks, RefusedNamesAreRefusedInWordsBeforeAnyLockIsMade) {
  struct Case {
    const char* what;
    std::string client;
    std::string year_end;
    std::string_view message;
  };
  const std::string nul_client("Acme\0Trading", 12);
  // `..Acme` and a year end of `..` give `..Acme-2025-02-28` and `Acme-..`, plain names that climb
  // nowhere, so they fail just for not existing. The size limit counts bytes: 86 euro signs with
  // `-2025-02-28` are 97 characters but 269 bytes.
  const Case cases[] = {
      {"a client with no engagement", "Nobody", "2025-02-28", engagement_unavailable_message},
      {"a client that begins with dots", "..Acme", "2025-02-28", engagement_unavailable_message},
      {"a year end that climbs out", "Acme", "../../x", unsafe_engagement_name_message},
      {"a year end of dots alone", "Acme", "..", engagement_unavailable_message},
      {"a NUL in the client", nul_client, "2025-02-28", unsafe_engagement_name_message},
      {"a NUL in the year end", "Acme", std::string("2025\0-02-28", 11), unsafe_engagement_name_message},
      {"a client of 300 characters", std::string(300, 'A'), "2025-02-28", engagement_name_too_long_message},
      {"a client of 86 characters and 258 bytes", euros(86), "2025-02-28", engagement_name_too_long_message},
      {"a year end of 300 characters", "Acme", std::string(300, '9'), engagement_name_too_long_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path root = temp / "Ledvik";
    fs::create_directories(root / "engagements");
    auto folder = engagement_folder(root, c.client, c.year_end);
    // The refusal may come from `engagement_folder` or later from the locks; the row compares
    // whichever arises. `locked` stands for a refusal that did not happen.
    const std::string message = folder ? [&] {
      auto refused = open_existing_engagement_locks(*folder);
      return refused ? std::string("locked") : refused.error();
    }()
                                       : folder.error();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(entries_under(root / "engagements"), std::vector<fs::path>{root / "engagements"})
        << "no lock folder or file is left for a refused name";
    // The store lock lies outside `engagements`, so the listing above would miss it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "Ledvik.audit-store.lock")));
  }
  // A 300-character folder name handed straight to the locks is refused in words too.
  TempFolder temp;
  const fs::path engagements = temp / "Ledvik" / "engagements";
  fs::create_directories(engagements);
  for (const bool existing : {true, false}) {
    auto refused = existing ? open_existing_engagement_locks(engagements / std::string(300, 'x'))
                            : open_engagement_locks(engagements / std::string(300, 'x'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), engagement_name_too_long_message);
    EXPECT_EQ(entries_under(engagements), std::vector<fs::path>{engagements});
  }
  // A link in the place of the folder is no engagement either.
  fs::create_directories(temp / "elsewhere");
  // The target is a real folder, but `lstat` reports on the link itself, which is not a directory.
  fs::create_directory_symlink(temp / "elsewhere", engagements / "Acme-2025-02-28");
  auto linked = open_existing_engagement_locks(engagements / "Acme-2025-02-28");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), engagement_unavailable_message);
  EXPECT_FALSE(fs::exists(engagements / ".locks"));
}

// The locks of an engagement whose lock files or documents the system could
// not name are refused in words, with no lock file or folder made: a papers
// root whose store lock name passes a name's bytes, one so deep that the
// engagement's documents would pass a path's, and a link or a file where
// the folder belongs.
TEST(EngagementLocks, LocksTheSystemCouldNotNameAreRefusedInWordsWithNothingMade) {
  struct Case {
    const char* what;
    fs::path (*root)(const fs::path& temp);  // made, with its `engagements` folder
    void (*spoil)(const fs::path& folder);
    std::string_view message;
  };
  // `.audit-store.lock` has 17 bytes, so a root name of 240 bytes makes 257, past the 255 allowed;
  // 80 euro signs are 240 bytes as well. Under the root of 3,990 bytes both lock paths still fit,
  // at 4,007 and 4,030 bytes. What runs out there is the room kept for documents below the
  // 4,018-byte engagement folder.
  const Case cases[] = {
      {"a root of 240 bytes", [](const fs::path& t) { return t / std::string(240, 'L'); }, nullptr,
       name_too_long_message},
      {"a root of 80 euro signs", [](const fs::path& t) { return t / euros(80); }, nullptr, name_too_long_message},
      {"a root 3,990 bytes deep",
       [](const fs::path& t) {
         // Names of 200 letters are added until at most 201 bytes are missing, and the last name
         // fills the rest. No single name passes its own limit, so the length of the path is what
         // gets refused.
         fs::path root = t;
         while (root.native().size() < 3990 - 201) root /= std::string(200, 'd');
         return root / std::string(3990 - root.native().size() - 1, 'r');
       },
       nullptr, name_too_long_message},
      {"a link where the folder belongs", [](const fs::path& t) { return t / "Ledvik"; },
       [](const fs::path& f) { fs::create_directory_symlink(f.parent_path().parent_path(), f); },
       engagement_unavailable_message},
      {"a file where the folder belongs", [](const fs::path& t) { return t / "Ledvik"; },
       [](const fs::path& f) { write_text(f, "not a folder"); }, engagement_unavailable_message},
  };
  for (const Case& c : cases) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", must exist" : ", may be made"));
      TempFolder temp;
      const fs::path root = c.root(temp.path());
      const fs::path engagements = root / "engagements";
      fs::create_directories(engagements);
      const fs::path folder = engagements / "Acme-2025-02-28";
      if (c.spoil != nullptr) c.spoil(folder);
      // With the folder in place, the variant that needs an existing one cannot be refused merely
      // for its absence.
      if (existing && c.spoil == nullptr) fs::create_directory(folder);
      // Taken after the spoiling, so the link or file put there is part of the expected state.
      const std::vector<fs::path> before = entries_under(temp.path());
      auto refused = existing ? open_existing_engagement_locks(folder) : open_engagement_locks(folder);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), c.message);
      EXPECT_EQ(entries_under(temp.path()), before) << "no lock file or folder is made";
    }
  }
  // Just short of those limits the locks are taken.
  TempFolder temp;
  // 255 - 17 gives 238 letters, so the store lock's name is exactly 255 bytes.
  const fs::path root = temp / std::string(255 - std::string_view(".audit-store.lock").size(), 'L');
  fs::create_directories(root / "engagements");
  auto held = open_engagement_locks(root / "engagements" / "Acme-2025-02-28");
  EXPECT_TRUE(held) << held.error();
}

TEST(EngagementLocks, AFolderAboutToBeMadeIsLockedByItsCheckedName) {
  TempFolder temp;
  const fs::path engagements = temp / "Ledvik" / "engagements";
  fs::create_directories(engagements);
  // The engagement folder is not made in this test; this variant accepts that, where
  // `open_existing_engagement_locks` would refuse.
  auto held = open_engagement_locks(engagements / "Acme-2025-02-28");
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(fs::exists(engagements / ".locks" / "Acme-2025-02-28.lock"));
  held->release();
  // 251 bytes and the five of `.lock` make 256, one more than a name may have.
  auto refused = open_engagement_locks(engagements / std::string(251, 'x'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), engagement_name_too_long_message);
  EXPECT_EQ(entries_under(engagements / ".locks"),
            (std::vector<fs::path>{engagements / ".locks", engagements / ".locks" / "Acme-2025-02-28.lock"}));
  // The longest name taken still makes its lock file.
  auto longest = open_engagement_locks(engagements / std::string(engagement_folder_name_limit, 'y'));
  EXPECT_TRUE(longest) << longest.error();
}

TEST(EngagementLocks, OtherFailuresSayWhatFailedAndLeaveNothingLocked) {
  struct Case {
    const char* name;
    void (*spoil)(const TwoEngagements&);
    const char* prefix;
  };
  // In both rows the store lock is already held when the engagement lock fails, so the last check
  // of the loop shows that the partly filled `HeldLocks` let it go.
  const Case cases[] = {
      {"lock folder cannot be made",
       [](const TwoEngagements& p) {
         write_text(p.root / "engagements" / ".locks", "a file where the folder belongs");
       },
       "Cannot create lock directory: "},
      {"lock file is a folder",
       [](const TwoEngagements& p) { fs::create_directories(p.acme_lock); },
       "Cannot open document lock: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoEngagements papers;
    c.spoil(papers);
    auto refused = open_engagement_locks(papers.acme);
    ASSERT_FALSE(refused);
    // Finding the prefix at position 0 means the message starts with it; the system's own words
    // follow and are not compared.
    EXPECT_EQ(refused.error().rfind(c.prefix, 0), 0U) << refused.error();
    EXPECT_NE(refused.error(), being_saved_message);
    EXPECT_FALSE(locked_elsewhere(papers.store_lock)) << "the store lock was let go";
  }
}

TEST(EngagementLocks, StoreLockIsNamedAfterTheResolvedRoot) {
  TempFolder temp;
  const fs::path real = temp / "real" / "Ledvik";
  fs::create_directories(real / "engagements" / "Acme-2025-02-28");
  fs::create_directory_symlink(real, temp / "alias");
  const fs::path resolved_parent = fs::canonical(temp / "real");

  auto held = open_engagement_locks(temp / "alias" / "." / "engagements" / "Acme-2025-02-28");
  ASSERT_TRUE(held) << held.error();
  // The store lock follows the link, so a save through the alias and one through the real path
  // meet at one file.
  EXPECT_EQ(held->locks()[0].path(), resolved_parent / "Ledvik.audit-store.lock");
  EXPECT_EQ(held->locks()[1].path(),
            temp / "alias" / "engagements" / ".locks" / "Acme-2025-02-28.lock");

  // A root that does not exist yet: its parent is resolved and its name kept.
  EXPECT_EQ(canonical_papers_root(temp / "real" / "New"), resolved_parent / "New");
  // Nothing resolves: the path as written, without `.` or doubled separators.
  EXPECT_EQ(canonical_papers_root("/no//such/./place/Ledvik"), "/no/such/place/Ledvik");
}

// ---- Between processes ---------------------------------------------------------

// Run by the test below in a child copy of this program: takes the locks of
// the engagement folder named in the environment, reports on descriptor 3 and
// holds them until its standard input ends. Registered only in that child.
[[maybe_unused]] const bool locks_helper = platform::testing::register_helper_process(
    "EngagementLocksHelper", "HoldsTheLocksForTheParent", "LEDVIK_PAPERS_LOCK_HELPER_FOLDER",
    [](const char* folder) {
      // `held` must outlive the loop below, since its end frees the locks that the parent is
      // testing against.
      auto held = open_engagement_locks(folder);
      const std::string answer = held ? "locked" : held.error();
      // Sent after the attempt, so the parent knows the outcome once it has read this; closing the
      // descriptor marks the end of the answer.
      ASSERT_TRUE(platform::write_all(3, answer));
      ::close(3);
      char byte = 0;
      while (::read(0, &byte, 1) > 0) {
      }
    });

struct Helper {
  platform::ChildProcess child;
  std::string answer;
};

Helper start_helper(const fs::path& engagement) {
  // `EXPECT_` is used in this function because the `ASSERT_` macros return without a value, which
  // a function returning `Helper` cannot do.
  auto folder = platform::current_exe_dir();
  EXPECT_TRUE(folder);
  int report[2];
  // Close-on-exec keeps these two descriptors from passing to a child by accident; the write end
  // is handed over as descriptor 3 through `extra_fds`.
  EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
  platform::ChildSpec spec;
  spec.program = (*folder / "ledvik_papers_tests").string();
  // Must match the names given at registration, or the child would run no test and report nothing.
  spec.args = {"--gtest_filter=EngagementLocksHelper.HoldsTheLocksForTheParent"};
  spec.extra_environment = {{"LEDVIK_PAPERS_LOCK_HELPER_FOLDER", engagement.string()}};
  spec.stdin_mode = platform::ChildStdio::Pipe;
  spec.extra_fds = {{3, report[1]}};
  auto child = platform::start_child(spec);
  ::close(report[1]);
  EXPECT_TRUE(child) << child.error();
  // The end is seen once no write end is open: the child closes its own, and the parent's copy was
  // closed above for that reason.
  auto answer = platform::read_until_end(report[0], 1000);
  ::close(report[0]);
  EXPECT_TRUE(answer);
  return {std::move(*child), answer.value_or("")};
}

TEST(EngagementLocks, ASecondSaveOfOneEngagementFailsAtOnceAcrossProcesses) {
  TwoEngagements papers;
  Helper holder = start_helper(papers.acme);
  ASSERT_EQ(holder.answer, "locked");

  auto mine = open_engagement_locks(papers.acme);
  ASSERT_FALSE(mine);
  EXPECT_EQ(mine.error(), being_saved_message);
  // `other` has to stay in scope: it is what the helper started next runs into.
  auto other = open_engagement_locks(papers.beta);
  EXPECT_TRUE(other) << other.error();

  // And the other way round: while this process saves, the helper is refused.
  Helper refused = start_helper(papers.beta);
  EXPECT_EQ(refused.answer, being_saved_message);
  // The helper waits for the end of its input even after a refusal, so the wait below, which has
  // no time limit, would not return without this.
  refused.child.close_stdin();
  EXPECT_EQ(refused.child.wait_for(std::nullopt).value(), std::optional(0));

  holder.child.close_stdin();
  EXPECT_EQ(holder.child.wait_for(std::nullopt).value(), std::optional(0));
  EXPECT_TRUE(open_engagement_locks(papers.acme)) << "the helper's locks end with it";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers
