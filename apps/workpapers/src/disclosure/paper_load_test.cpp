/*
 * Loads disclosure papers from scratch folders and checks both what is returned and what is left
 * on disk. The first tests follow the loader's branches: a saved paper, a new one, a damaged one
 * moved aside, one left untouched, and a failed save. The later ones share a set of other years'
 * papers and check what is carried into a new paper, through the loader and by calling the carry
 * directly. Folder listings taken before and after a load show that nothing else was written.
 * Built-in checklist rows supply the ids and wordings.
 */
#include "disclosure/paper_load.hpp"

#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disclosure/checklist_content.hpp"
#include "disclosure/prior_year.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/system_call_filter.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

constexpr std::string_view kClient = "Acme Trading (Pty) Ltd";
// The other year ends in these tests are placed around this date: 2023-02-28, 2024-02-29 and
// 2024-12-31 come before it, 2026-02-28 after it.
constexpr std::string_view kYearEnd = "2025-02-28";

// Asks the same function as the loader for the folder, so the tests hold no folder layout of their
// own.
fs::path folder_of(const ScratchHome& home, std::string_view client = kClient, std::string_view year_end = kYearEnd) {
  return papers::engagement_folder(home.papers(), client, year_end).value();
}

// Every name in the folder with its bytes ("/" for a folder), sorted.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& folder) {
  // Directory order is unspecified, so two listings compare equal only once sorted. A folder that
  // cannot be opened gives an empty list, a file that cannot be read shows as "?", and subfolders
  // are not entered.
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    out.emplace_back(entry.path().filename().string(),
                     entry.is_directory() ? std::string("/") : read_text(entry.path()).value_or("?"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A failed ASSERT here marks the test as failed but returns only from this helper; the calling
// test carries on.
void write_engagement(const ScratchHome& home, std::string_view client, std::string_view year_end,
                      ReportingFramework framework, std::string preparer) {
  Engagement record;
  record.client_name = std::string(client);
  record.year_end = std::string(year_end);
  record.framework = framework;
  record.preparer.initials = "TM";
  record.preparer.full_name = std::move(preparer);
  record.prepared_on = "2025-03-01";
  ASSERT_TRUE(write_engagement_file(home.papers(), record));
}

// Tests pick rows by position and take ids and wordings from them, so rewording a requirement does
// not break them. Positions 0 to 5 are used, so the built-in checklist needs at least six rows.
const BuiltinChecklistRow& row(std::size_t index) { return builtin_checklist_rows()[index]; }

// The hash is that of the row's present wording, which lets a carry accept the answer. Confirmed
// and not carried is the opposite of what a carry sets, so a carried answer can be told from its
// source.
Answer answer_to(const BuiltinChecklistRow& r, Compliance compliance, std::string comment) {
  return Answer{.compliance = compliance,
                .reason = "",
                .comment = std::move(comment),
                .confirmed = true,
                .carried = false,
                .wording_hash = wording_hash(r.paragraph, r.words).value()};
}

// An empty carried_from records that a carry ran and found nothing, so none runs again. Tests that
// want a carry reset it to nullopt.
Paper saved_paper(std::string_view client, std::string_view year_end) {
  Paper paper;
  paper.client_name = std::string(client);
  paper.year_end = std::string(year_end);
  paper.carried_from = std::string();
  return paper;
}

// The words mark whose finding it is when a test checks that a paper's own finding was kept.
Finding finding_on(std::string_view id, std::string words) {
  Finding finding;
  finding.item_id = std::string(id);
  finding.words = std::move(words);
  return finding;
}

// The folder comes from the paper's own client and year end, so one helper serves every year of
// the fixture.
void save_paper_for(const ScratchHome& home, const Paper& paper) {
  ASSERT_TRUE(save_disclosure_paper(folder_of(home, paper.client_name, paper.year_end), paper));
}

// ---- A saved paper ---------------------------------------------------------------

TEST(DisclosurePaperLoad, ReturnsASavedPaperAndWritesNothing) {
  ScratchHome home("workpapers");
  write_engagement(home, kClient, kYearEnd, ReportingFramework::Ifrs, "Thandi Mokoena");
  Paper saved = saved_paper(kClient, kYearEnd);
  saved.bring_prior = false;
  saved.carried_from = std::nullopt;  // a carry would change it, were one to run
  // Differs from the preparer in the engagement file, so a paper rebuilt from the engagement would
  // fail the comparison below.
  saved.preparer_name = "Someone Else";
  saved.answers.emplace(std::string(row(0).id), answer_to(row(0), Compliance::Complied, "Seen."));
  save_paper_for(home, saved);
  const auto before = contents(folder_of(home));

  auto loaded = load_disclosure_paper(home.papers(), kClient, kYearEnd);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, saved);
  EXPECT_EQ(contents(folder_of(home)), before);
}

// ---- A new paper -----------------------------------------------------------------

TEST(DisclosurePaperLoad, StartsANewPaperFromTheEngagement) {
  struct Case {
    const char* name;
    enum { None, Prepared, Damaged } engagement;
    ReportingFramework framework;
    std::string preparer;
  };
  // Without a usable engagement file the framework must be the one a default Paper has, and the
  // preparer stays empty. Both expectations come from the type's defaults, not from a fixed
  // framework.
  const Case cases[] = {
      {"no engagement file", Case::None, Paper{}.framework, ""},
      {"prepared under IFRS", Case::Prepared, ReportingFramework::Ifrs, "Thandi Mokoena"},
      {"damaged engagement file", Case::Damaged, Paper{}.framework, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home("workpapers");
    const fs::path folder = folder_of(home);
    if (c.engagement == Case::Prepared) write_engagement(home, kClient, kYearEnd, ReportingFramework::Ifrs, c.preparer);
    // JSON cut off after a key, so the engagement file exists but does not decode.
    if (c.engagement == Case::Damaged) write_text(folder / "engagement.json", "{\"clientName\":");

    auto loaded = load_disclosure_paper(home.papers(), kClient, kYearEnd);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->version, "ledvik-disclosure-checklist-v1");
    EXPECT_EQ(loaded->client_name, kClient);
    EXPECT_EQ(loaded->year_end, kYearEnd);
    EXPECT_EQ(loaded->framework, c.framework);
    EXPECT_EQ(loaded->preparer_name, c.preparer);
    EXPECT_TRUE(loaded->bring_prior);
    EXPECT_EQ(loaded->carried_from, std::optional<std::string>(""));  // the carry ran and found nothing
    EXPECT_TRUE(loaded->answers.empty());
    EXPECT_FALSE(loaded->preparer_signed_at);

    // Saved as returned, with nothing to back up.
    EXPECT_EQ(read_disclosure_paper_json(folder).paper, *loaded);
    EXPECT_FALSE(fs::exists(folder / "disclosure-checklist-paper.json.bak"));
    // Starting a paper also moves a damaged engagement file to its own ".corrupt" name; in the
    // other two cases no such file may appear.
    EXPECT_EQ(fs::exists(folder / "engagement.json.corrupt"), c.engagement == Case::Damaged);
    if (c.engagement == Case::Damaged) {
      EXPECT_FALSE(fs::exists(folder / "engagement.json"));
    }
  }
}

// ---- A file that is not a paper --------------------------------------------------

TEST(DisclosurePaperLoad, SetsADamagedPaperAsideWithoutLosingAnEarlierOne) {
  ScratchHome home("workpapers");
  const fs::path folder = folder_of(home);
  const fs::path file = folder / "disclosure-checklist-paper.json";
  // Two kinds of damage: JSON that stops halfway, and an empty object behind a byte-order mark.
  // Their bytes differ, so each set-aside copy can be traced to its load.
  const std::string first = "{\"version\": \"ledvik-disclosure-checklist-v1\", ";
  const std::string second = "\xEF\xBB\xBF{}";

  write_text(file, first);
  auto loaded = load_disclosure_paper(home.papers(), kClient, kYearEnd);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(read_text(folder / "disclosure-checklist-paper.json.corrupt"), first);
  EXPECT_EQ(read_disclosure_paper_json(folder).paper, *loaded);

  // Overwrites the new paper that the first load saved. The ".corrupt" name is now taken, so this
  // load has to choose a dated one.
  write_text(file, second);
  loaded = load_disclosure_paper(home.papers(), kClient, kYearEnd);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(read_text(folder / "disclosure-checklist-paper.json.corrupt"), first);
  std::vector<std::string> dated;
  for (const auto& [name, bytes] : contents(folder)) {
    const std::string prefix = "disclosure-checklist-paper.json.corrupt-";
    if (name.starts_with(prefix)) {
      dated.push_back(name);
      EXPECT_EQ(bytes, second);
      // Only the length of the stamp is compared, 16 characters as in the sample, because the time
      // of the run is not fixed.
      EXPECT_EQ(name.size(), prefix.size() + std::string_view("20250228T120000Z").size()) << name;
    }
  }
  EXPECT_EQ(dated.size(), 1u);
  EXPECT_EQ(read_disclosure_paper_json(folder).paper, *loaded);
}

// In this process only: every rename and hard link fails, as on a folder
// that cannot be written (root included).
void refuse_renames_and_links() {
  // Both the plain and the "at" forms are listed because the C library may use either. The low
  // bits of the filter's verdict carry the error number, so each call fails with EACCES without
  // being carried out.
  ASSERT_TRUE(platform::testing::filter_system_calls({SYS_rename, SYS_renameat, SYS_renameat2, SYS_link, SYS_linkat},
                                                     SECCOMP_RET_ERRNO | EACCES));
}

TEST(DisclosurePaperLoad, LeavesAPaperItCannotUseAsItIs) {
  struct Case {
    const char* name;
    std::string bytes;
    bool moves_fail;
  };
  // Two answers, the second renamed to the first's id.
  const std::string repeated = [] {
    // The answers are a map and cannot hold one id twice, so the repeat is made in the saved text:
    // the second row's quoted id is replaced by the first's.
    Paper paper = saved_paper(kClient, kYearEnd);
    paper.answers.emplace(std::string(row(0).id), answer_to(row(0), Compliance::Complied, "One."));
    paper.answers.emplace(std::string(row(1).id), answer_to(row(1), Compliance::Complied, "Two."));
    std::string text = disclosure_paper_text(paper).value();
    const std::string second = "\"" + std::string(row(1).id) + "\"";
    return text.replace(text.find(second), second.size(), "\"" + std::string(row(0).id) + "\"");
  }();
  // Guards the fixture: if the reader accepted this text, the loader would return it as a saved
  // paper and the first case would prove nothing.
  ASSERT_FALSE(read_disclosure_paper_text(repeated));
  // The two cases reach the same message by different branches. A repeat is refused before any
  // move is tried; plain damage is refused because the hard link to the ".corrupt" name fails.
  const Case cases[] = {
      {"an id repeated under answers", repeated, false},
      {"a damaged paper that cannot be moved", "not a paper", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home("workpapers");
    const fs::path folder = folder_of(home);
    write_text(folder / "disclosure-checklist-paper.json", c.bytes);
    const auto before = contents(folder);
    const fs::path root = home.papers();
    const auto run = [&] {
      // Goes in after the damaged file is written and just before the load, so the setup is not
      // affected.
      if (c.moves_fail) refuse_renames_and_links();
      auto loaded = load_disclosure_paper(root, kClient, kYearEnd);
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error(), "The saved disclosure checklist could not be read. It was left as it is.");
    };
    if (c.moves_fail) {
      // A system call filter cannot be lifted once installed, so this case gets a process of its
      // own and later tests can still rename files.
      platform::testing::in_fresh_process(run);
    } else {
      run();
    }
    EXPECT_EQ(contents(folder), before);
  }
}

TEST(DisclosurePaperLoad, AFailedSaveGivesTheWritersMessageAndNoPaper) {
  ScratchHome home("workpapers");
  const fs::path folder = folder_of(home);
  // A folder at the paper's name counts as unread but is not moved aside. The loader goes on to
  // build a new paper, and the save is what fails.
  fs::create_directories(folder / "disclosure-checklist-paper.json");
  const auto before = contents(folder);

  auto loaded = load_disclosure_paper(home.papers(), kClient, kYearEnd);
  ASSERT_FALSE(loaded);
  // The expected message is taken from the writer itself, so this test does not fix its wording.
  auto writer = save_disclosure_paper(folder, saved_paper(kClient, kYearEnd));
  ASSERT_FALSE(writer);
  EXPECT_EQ(loaded.error(), writer.error());
  EXPECT_EQ(contents(folder), before);  // the folder is not set aside
}

// ---- Last year's answers ---------------------------------------------------------

// Two earlier checklists of the client, one of the same name in another
// letter case, one later; the 2024 paper answers a current wording, a
// changed wording and an id the checklist no longer has.
struct PriorYears {
  ScratchHome home{"workpapers"};
  // Kept as a member so that a test can derive the expected carried answer from the very one that
  // was saved.
  Answer current = answer_to(row(0), Compliance::NotComplied, "Not disclosed.");
  PriorYears() {
    Paper older = saved_paper(kClient, "2023-02-28");
    older.answers.emplace(std::string(row(0).id), answer_to(row(0), Compliance::Complied, "2023"));
    // Row 2 is answered only in 2023, so it would show up if two earlier years were merged or 2023
    // were used in place of 2024.
    older.answers.emplace(std::string(row(2).id), answer_to(row(2), Compliance::Complied, "2023"));
    save_paper_for(home, older);

    Paper prior = saved_paper(kClient, "2024-02-29");
    prior.answers.emplace(std::string(row(0).id), current);
    Answer changed = answer_to(row(1), Compliance::Complied, "Old words.");
    // The words are unchanged and only the paragraph differs, which is enough to give another hash
    // and keep the answer from being carried.
    changed.wording_hash = wording_hash("another paragraph", row(1).words).value();
    prior.answers.emplace(std::string(row(1).id), changed);
    // Carries a valid hash of row 3, so only the unknown id can be the reason it is dropped.
    prior.answers.emplace("retired-item", answer_to(row(3), Compliance::Complied, "Gone."));
    // Notes exist for all three ids, so each can be seen to share the fate of its answer.
    prior.notes = {{std::string(row(0).id), "Note 4."}, {std::string(row(1).id), "Old note."}, {"retired-item", "x"}};
    prior.findings = {Finding{.item_id = std::string(row(0).id), .paragraph = std::string(row(0).paragraph),
                              .words = std::string(row(0).words), .comment = "Not disclosed.",
                              .proposed_correction = "Add it.", .client_corrected = true, .cleared_by = "TM"},
                      finding_on(row(1).id, "Old words.")};
    save_paper_for(home, prior);

    // Ends on 2024-12-31, nearer to the new year end than 2024-02-29. Matching client names
    // without regard to case would pick this paper, and row 4 would appear.
    Paper other_case = saved_paper("ACME TRADING (PTY) LTD", "2024-12-31");
    other_case.answers.emplace(std::string(row(4).id), answer_to(row(4), Compliance::Complied, "other"));
    save_paper_for(home, other_case);
    Paper later = saved_paper(kClient, "2026-02-28");
    later.answers.emplace(std::string(row(5).id), answer_to(row(5), Compliance::Complied, "later"));
    save_paper_for(home, later);
    for (const auto& [client, year_end] : {std::pair{kClient, std::string_view("2023-02-28")},
                                           {kClient, "2024-02-29"},
                                           {"ACME TRADING (PTY) LTD", "2024-12-31"},
                                           {kClient, "2026-02-28"}}) {
      write_engagement(home, client, year_end, ReportingFramework::IfrsForSmes, "Thandi Mokoena");
    }
  }
};

TEST(DisclosurePriorYear, ANewPaperCarriesTheLatestEarlierChecklist) {
  PriorYears years;
  auto loaded = load_disclosure_paper(years.home.papers(), kClient, kYearEnd);
  ASSERT_TRUE(loaded) << loaded.error();

  // A carried answer keeps its compliance, comment and hash; only the two flags change, so the
  // user has to confirm it again.
  Answer carried = years.current;
  carried.confirmed = false;
  carried.carried = true;
  EXPECT_EQ(loaded->answers, (std::map<std::string, Answer>{{std::string(row(0).id), carried}}));
  EXPECT_EQ(loaded->notes, (std::map<std::string, std::string>{{std::string(row(0).id), "Note 4."}}));
  ASSERT_EQ(loaded->findings.size(), 1u);
  EXPECT_EQ(loaded->findings[0].item_id, row(0).id);
  // The finding's clearance details come across unchanged, unlike the answer's confirmation.
  EXPECT_TRUE(loaded->findings[0].client_corrected);
  EXPECT_EQ(loaded->findings[0].cleared_by, "TM");
  EXPECT_EQ(loaded->carried_from, std::optional<std::string>("2024-02-29"));
  EXPECT_EQ(read_disclosure_paper_json(folder_of(years.home)).paper, *loaded);
}

TEST(DisclosurePriorYear, CarriesOnlyWhenAskedAndOnlyOnce) {
  PriorYears years;
  struct Case {
    const char* name;
    std::string year_end;
    bool bring;
    std::optional<std::string> carried_from;
    std::optional<std::string> expect_from;
    std::size_t expect_answers;
  };
  // An unset carried_from lets a carry run; any text, even an empty one, stops it. "Already
  // carried" therefore stays at 2023-02-28 with no answers although the 2024 paper is there.
  // kYearEnd.data() works as a string because the view covers a whole literal.
  const Case cases[] = {
      {"before every other year", "2022-02-28", true, std::nullopt, "", 0},
      {"not asked", kYearEnd.data(), false, std::nullopt, std::nullopt, 0},
      {"already carried", kYearEnd.data(), true, "2023-02-28", "2023-02-28", 0},
      {"already found nothing", kYearEnd.data(), true, "", "", 0},
      {"asked", kYearEnd.data(), true, std::nullopt, "2024-02-29", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paper paper = saved_paper(kClient, c.year_end);
    paper.bring_prior = c.bring;
    paper.carried_from = c.carried_from;
    carry_prior_year_answers(years.home.papers(), paper);
    EXPECT_EQ(paper.carried_from, c.expect_from);
    EXPECT_EQ(paper.answers.size(), c.expect_answers);
  }
}

TEST(DisclosurePriorYear, KeepsThePapersOwnAnswersAndNotes) {
  PriorYears years;
  Paper paper = saved_paper(kClient, kYearEnd);
  paper.bring_prior = true;
  paper.carried_from = std::nullopt;
  // Says Complied where the 2024 paper says NotComplied, so an overwritten answer would be
  // noticed.
  const Answer own = answer_to(row(0), Compliance::Complied, "Disclosed this year.");
  paper.answers.emplace(std::string(row(0).id), own);
  carry_prior_year_answers(years.home.papers(), paper);

  EXPECT_EQ(paper.answers.at(std::string(row(0).id)), own);
  EXPECT_EQ(paper.notes.at(std::string(row(0).id)), "Note 4.");  // no note of its own yet
  EXPECT_EQ(paper.findings.size(), 1u);                          // answered here, so the finding comes too

  // The reverse case: a note and a finding but no answer. Each must survive, and the earlier
  // finding on the same id must not be added as a second one.
  Paper noted = saved_paper(kClient, kYearEnd);
  noted.bring_prior = true;
  noted.carried_from = std::nullopt;
  noted.notes.emplace(std::string(row(0).id), "My note.");
  noted.findings.push_back(finding_on(row(0).id, "mine"));
  carry_prior_year_answers(years.home.papers(), noted);
  EXPECT_EQ(noted.notes.at(std::string(row(0).id)), "My note.");
  ASSERT_EQ(noted.findings.size(), 1u);
  EXPECT_EQ(noted.findings[0].words, "mine");
}

TEST(DisclosurePriorYear, AnUnreadablePriorPaperCarriesNothing) {
  PriorYears years;
  // Replaces only the 2024 paper. The 2023 one stays readable, with two answers in current wording
  // that would appear if the carry fell back to it.
  write_text(folder_of(years.home, kClient, "2024-02-29") / "disclosure-checklist-paper.json", "{broken");
  Paper paper = saved_paper(kClient, kYearEnd);
  paper.bring_prior = true;
  paper.carried_from = std::nullopt;
  carry_prior_year_answers(years.home.papers(), paper);
  EXPECT_EQ(paper.carried_from, std::optional<std::string>(""));  // the earlier 2023 paper is not used instead
  EXPECT_TRUE(paper.answers.empty());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
