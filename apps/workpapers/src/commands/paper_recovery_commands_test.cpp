/*
 * Checks how a damaged working paper is reported, restored from its backup or set aside for a new
 * one, using real files in a scratch home. Folder lays out one stored engagement and its two_saves
 * leaves a paper with a backup, so a test saves first, then damages files, then runs a recovery
 * and looks at the disk. The last test runs the recovery and disclosure calls against engagements
 * that cannot be used and compares the directory tree before and after.
 */
#include "commands/paper_recovery_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_save.hpp"
#include "tool_commands/disclosure_commands.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2026-02-28";
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// Members are initialised in the order they are declared, and each path is built from an earlier
// member, so home must stay first and paper must stay ahead of backup and corrupt. The constructor
// body then runs with the paths ready.
struct Folder {
  ScratchHome home{"workpapers"};
  fs::path root = home.papers();
  fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  fs::path paper = folder / revenue.paper_file;
  fs::path backup = backup_paper_path(paper, revenue);
  fs::path corrupt = corrupt_paper_path(paper, revenue);
  Folder() {
    write_text(folder / "engagement.json",
               R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","framework":"ifrs","accountingSystem":"sage",)"
               R"("materiality":{"overall":"1","performance":"1","clearlyTrivial":"1","workingPaperRef":"1"},)"
               R"("preparer":{"initials":"AB","fullName":"Anna Botha"},"preparedOn":"2026-03-01","revision":1})");
  }
  // Two saves: revision 2 on disk, revision 1 in the backup, with one credit and one ticked procedure.
  void two_saves() const {
    Paper p;
    p.reference = "700";
    p.credits.push_back(SampleTransaction{});
    p.credits.back().id = "c1";
    PaperProcedure ticked;
    ticked.id = "p1";
    ticked.ticked = true;
    p.procedures.push_back(ticked);
    ASSERT_TRUE(save_statement_paper(root, client, year_end, p, revenue));
    // The first save stored revision 1, so the second is made from that revision: it goes to disk
    // as revision 2, and the earlier paper becomes the backup that the tests expect at revision 1.
    p.revision = 1;
    ASSERT_TRUE(save_statement_paper(root, client, year_end, p, revenue));
  }
  [[nodiscard]] std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
  }
  [[nodiscard]] std::string restore() const {
    auto r = restore_paper_from_backup(root, client, year_end, revenue);
    return r ? "rev " + std::to_string(r->revision) : r.error().code;
  }
  [[nodiscard]] std::string start_new() const {
    auto r = start_new_paper_after_damage(root, client, year_end, revenue);
    return r ? "started" : r.error().code;
  }
};

TEST(PaperRecoveryStatus, DamagedFileAndBackupSummary) {
  {
    Folder f;
    f.two_saves();
    const PaperRecoveryStatus status = paper_recovery_status(f.folder, revenue);
    EXPECT_EQ(status.paper_file, "revenue-paper.json");
    EXPECT_EQ(status.damaged_file, std::nullopt) << "a readable paper";
    ASSERT_TRUE(status.backup.has_value());
    EXPECT_EQ(status.backup->file, "revenue-paper.json.bak");
    EXPECT_EQ(status.backup->revision, 1u);
    EXPECT_EQ(status.backup->credits, 1u);
    EXPECT_EQ(status.backup->ticked_procedures, 1u);
    ASSERT_TRUE(status.backup->saved_at.has_value());
    // Twenty characters ending in Z fit a UTC time to the second, such as 2026-02-28T10:15:00Z:
    // ten for the date, one for the T, eight for the time and one for the Z.
    EXPECT_EQ(status.backup->saved_at->size(), 20u) << *status.backup->saved_at;
    EXPECT_EQ(status.backup->saved_at->back(), 'Z');
    EXPECT_EQ(f.restore(), "PAPER_NOT_DAMAGED");
    EXPECT_EQ(f.start_new(), "PAPER_NOT_DAMAGED");
  }
  {
    Folder f;
    f.two_saves();
    write_text(f.paper, "");
    EXPECT_EQ(paper_recovery_status(f.folder, revenue).damaged_file, "revenue-paper.json") << "zero bytes";
    // With the paper gone from its own name, the file under the .corrupt name is what marks the
    // damage, so the status names that file instead.
    fs::rename(f.paper, f.corrupt);
    EXPECT_EQ(paper_recovery_status(f.folder, revenue).damaged_file, "revenue-paper.json.corrupt") << "moved";
  }
  {
    Folder f;
    f.two_saves();
    write_text(f.paper, "{broken");
    // A backup whose differences are not amounts is no backup.
    auto stored = read_stored_paper(f.backup, revenue);
    ASSERT_TRUE(stored && stored->has_value());
    // The bad backup is a copy of the good one with one field changed, so the refusal can be put
    // down to the amount and not to broken JSON.
    Paper bad = **stored;
    bad.credits[0].difference = "abc";
    write_text(f.backup, *json::to_pretty_text(paper_document_value(bad)));
    EXPECT_EQ(paper_recovery_status(f.folder, revenue).backup, std::nullopt);
    const std::set<std::string> before = f.names();
    EXPECT_EQ(f.restore(), "PAPER_BACKUP_UNAVAILABLE");
    EXPECT_EQ(f.names(), before);
  }
}

TEST(PaperRecovery, RestoreKeepsTheDamagedFileUnderADatedName) {
  Folder f;
  f.two_saves();
  const std::string backup_bytes = read_text(f.backup).value_or("");
  write_text(f.paper, "{broken");
  write_text(f.corrupt, "an older damaged file");
  EXPECT_EQ(f.restore(), "rev 1");
  EXPECT_EQ(read_text(f.backup).value_or(""), backup_bytes) << "the backup is left as it was";
  auto restored = read_stored_paper(f.paper, revenue);
  ASSERT_TRUE(restored && restored->has_value());
  EXPECT_EQ((*restored)->revision, 1u);
  // The older damaged file and the new one both kept, under two dated names.
  int dated = 0;
  for (const std::string& name : f.names()) {
    // The hyphen at the end of the prefix limits the count to dated names; the plain .corrupt name
    // would not match.
    if (name.starts_with("revenue-paper.json.corrupt-")) ++dated;
  }
  EXPECT_EQ(dated, 2);
  EXPECT_FALSE(fs::exists(f.corrupt));
}

TEST(PaperRecovery, StartingANewPaperKeepsBothFilesUnderDatedNames) {
  Folder f;
  f.two_saves();
  write_text(f.paper, "{broken");
  EXPECT_EQ(f.start_new(), "started");
  EXPECT_FALSE(fs::exists(f.paper));
  EXPECT_FALSE(fs::exists(f.corrupt));
  EXPECT_FALSE(fs::exists(f.backup));
  int bak = 0;
  int corrupt = 0;
  for (const std::string& name : f.names()) {
    if (name.starts_with("revenue-paper.json.bak-")) ++bak;
    if (name.starts_with("revenue-paper.json.corrupt-")) ++corrupt;
  }
  EXPECT_EQ(bak, 1);
  EXPECT_EQ(corrupt, 1);
  // The damage mark went away with the renaming, since a dated name does not count as damage, so a
  // second recovery finds nothing to do.
  EXPECT_EQ(f.restore(), "PAPER_NOT_DAMAGED") << "no paper and no damaged file";
}

// Recovering the paper, or opening or changing the disclosure checklist, of
// an engagement that is not stored (or under a papers root too long for its
// store lock) is refused in words with no folder, lock file or paper made.
TEST(PaperRecovery, AnEngagementThatIsNotThereOrCannotBeLockedGetsNoLockFile) {
  const std::string no_paper = no_saved_paper_error().message;
  const std::string unsafe(papers::unsafe_engagement_name_message);
  // The code and message are what the two recovery calls answer. The disclosure answer is held
  // apart because its wording can differ: the year end that climbs out gives no_paper for recovery
  // but unsafe for the checklist.
  struct Case {
    const char* what;
    std::string client;
    std::string year_end;
    enum Place { plain, long_root, link } place;
    std::string code;
    std::string message;
    std::string disclosure;  // what the disclosure checklist answers
  };
  // The explicit length 12 keeps the NUL inside the client name: 4 letters, the NUL and 7 letters.
  // Without it the string would stop at "Acme".
  const Case cases[] = {
      {"a client with no engagement", "Nobody", std::string(year_end), Case::plain, no_saved_paper_error().code,
       no_paper, no_paper},
      {"a client that begins with dots", "..", std::string(year_end), Case::plain, no_saved_paper_error().code,
       no_paper, no_paper},
      {"a year end that climbs out", std::string(client), "2026-02-28/../../Elsewhere", Case::plain,
       no_saved_paper_error().code, no_paper, unsafe},
      {"a client holding a NUL", std::string("Acme\0Trading", 12), std::string(year_end), Case::plain,
       no_saved_paper_error().code, no_paper, unsafe},
      {"a client of 300 characters", std::string(300, 'x'), std::string(year_end), Case::plain,
       no_saved_paper_error().code, no_paper, std::string(papers::engagement_name_too_long_message)},
      {"a link where the folder belongs", "Linked", std::string(year_end), Case::link, no_saved_paper_error().code,
       no_paper, no_paper},
      {"a papers root of 240 bytes", std::string(client), std::string(year_end), Case::long_root,
       "ENGAGEMENT_WRITE_FAILED", std::string(papers::name_too_long_message),
       std::string(papers::name_too_long_message)},
  };
  enum class Action { restore, start_new, disclosure_open, disclosure_adopt };
  const std::pair<Action, const char*> actions[] = {{Action::restore, ", restoring"},
                                                    {Action::start_new, ", starting anew"},
                                                    {Action::disclosure_open, ", opening the disclosure checklist"},
                                                    {Action::disclosure_adopt, ", adopting the engagement's framework"}};
  // Seven cases times four actions give 28 runs, each in a new Folder, so what one run leaves
  // behind cannot reach the next.
  for (const Case& c : cases) {
    for (const auto& [action, doing] : actions) {
      SCOPED_TRACE(std::string(c.what) + doing);
      Folder f;
      const fs::path root = c.place == Case::long_root ? f.home.root() / std::string(240, 'L') : f.root;
      // The engagements folder under the long root is made before the listing, so it is part of
      // the starting state and not taken for something the command made.
      if (c.place == Case::long_root) fs::create_directories(root / "engagements");
      // The link has the name that this client and year end would give and points at a stored
      // engagement, so the refusal is about the link itself.
      if (c.place == Case::link) fs::create_directory_symlink(f.folder, root / "engagements" / "Linked-2026-02-28");
      // Collects full paths below the scratch home. The iterator does not follow directory links
      // by default, so the linked folder is listed as one entry.
      const auto everything = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(f.home.root())) names.insert(entry.path());
        return names;
      };
      const std::set<std::string> before = everything();
      // Starting from "accepted" makes a command that wrongly succeeds fail the code comparison
      // below, as nothing then overwrites this value.
      program_kit::CommandError refused{"accepted", ""};
      std::string expected_code = c.code;
      std::string expected = c.message;
      switch (action) {
        case Action::restore:
          if (auto r = restore_paper_from_backup(root, c.client, c.year_end, revenue); !r) refused = r.error();
          break;
        case Action::start_new:
          if (auto r = start_new_paper_after_damage(root, c.client, c.year_end, revenue); !r) refused = r.error();
          break;
        case Action::disclosure_open:
        case Action::disclosure_adopt: {
          const DisclosureChange change =
              action == Action::disclosure_open ? DisclosureChange(open_paper) : adopt_engagement_framework(root);
          // A disclosure change fails with text and no code, so the test supplies "refused" itself
          // to share the comparisons below.
          expected_code = "refused";
          expected = c.disclosure;
          if (auto r = change_disclosure_paper(root, std::nullopt, c.client, c.year_end, change); !r) {
            refused = {"refused", r.error()};
          }
          break;
        }
      }
      EXPECT_EQ(refused.code, expected_code);
      EXPECT_EQ(refused.message, expected);
      EXPECT_EQ(everything(), before) << "no folder, lock file or paper made";
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
