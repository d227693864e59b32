/*
 * Exercises the disclosure commands against a scratch home, partly through the real dispatcher
 * with JSON arguments and partly by calling the functions beneath it. The paper tests store an
 * engagement folder, run a change through the frame, then compare the returned view with the file
 * on disk. The library test follows the installed pointer through preview, install, roll-back and
 * a damaged pointer file. Tests that send paper commands through the dispatcher must first set
 * LEDVIK_PAPERS_ROOT, as those commands find the root for themselves.
 */
#include "tool_commands/disclosure_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatch.hpp"
#include "disclosure/checklist_records.hpp"
#include "disclosure/local_checklist.hpp"
#include "engagement/engagement_file.hpp"
#include "gl_analyser/installed_pointer/installed_pointer.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using disclosure::ChecklistView;
using platform::BridgeAnswer;
using platform::CommandCall;
using platform::Responder;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// client_args spells out the same two values in JSON, so they have to be changed together or the
// commands would address another engagement.
constexpr std::string_view kClient = "Acme Trading (Pty) Ltd";
constexpr std::string_view kYearEnd = "2025-12-31";

// Sends one command and waits up to 30 seconds for its reply. The promise is shared with the
// responder's callback, so a reply that comes after the wait has been given up still finds it
// alive. A timeout records a failure and returns an empty answer.
BridgeAnswer call(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto answer = promise->get_future();
  CommandCall c{std::move(name), std::move(args), Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(c));
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return answer.get();
}

std::string client_args() {
  return R"({"clientName":"Acme Trading (Pty) Ltd","yearEnd":"2025-12-31"})";
}

fs::path paper_file(const ScratchHome& home) {
  return papers::engagement_folder(home.papers(), kClient, kYearEnd).value() / "disclosure-checklist-paper.json";
}

// ASSERT_TRUE in a helper leaves only the helper: if the record cannot be written the test is
// marked failed but carries on. Calling this again replaces the framework on record, which the
// adoption tests use to switch.
void write_engagement(const ScratchHome& home, ReportingFramework framework) {
  Engagement record;
  record.client_name = std::string(kClient);
  record.year_end = std::string(kYearEnd);
  record.framework = framework;
  record.preparer.initials = "TM";
  record.preparer.full_name = "Thandi Mokoena";
  record.prepared_on = "2026-01-10";
  ASSERT_TRUE(write_engagement_file(home.papers(), record));
}

// Builds a checklist of exactly one requirement, hence the count of 1 expected later. The words go
// in unescaped, so they must not contain quotes or backslashes. Different words give different
// bytes and so a different hash.
std::string checklist_file(std::string_view words) {
  return R"({"schema":"ledvik.disclosureChecklist.v1","items":[{"id":"x1","section":"Cash flows","paragraph":"IAS 7.10","words":")" +
         std::string(words) + R"(","kind":"All"}]})";
}

// Writes bytes as the JSON number array the commands take: "AB" becomes [65,66] and empty input
// becomes []. Without the cast to unsigned char, bytes from 128 up could come out negative where
// char is signed.
std::string byte_list(std::string_view bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return out + "]";
}

// A stored engagement: its folder, the record written where a test needs it.
void store_engagement_folder(const ScratchHome& home) { fs::create_directories(paper_file(home).parent_path()); }

// Makes the engagement folder first, since change_disclosure_paper refuses an engagement that has
// none; creating it again does no harm. No local checklist is passed, so these changes run on the
// built-in one.
Result<ChecklistView> change(const ScratchHome& home, const DisclosureChange& change) {
  store_engagement_folder(home);
  return change_disclosure_paper(home.papers(), std::nullopt, kClient, kYearEnd, change);
}

TEST(DisclosureFrame, OpensMakingThePaperOnceAndRefusesAMissingYearEnd) {
  ScratchHome home("workpapers");
  set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
  const BridgeAnswer missing = call("disclosure_open", R"({"clientName":"Acme Trading (Pty) Ltd"})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, R"("command disclosure_open missing required key yearEnd")");
  // The arguments are refused before any folder work, so not even the parent of the engagement
  // folders appears.
  EXPECT_FALSE(fs::exists(home.papers() / "engagements"));

  store_engagement_folder(home);
  const BridgeAnswer first = call("disclosure_open", client_args());
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_EQ(first.json.rfind(R"({"banner":"","frameworkConflict":null,"localLibrary":false,"clientName":"Acme Trading (Pty) Ltd")", 0), 0U);
  ASSERT_TRUE(fs::exists(paper_file(home)));
  const std::string saved = read_text(paper_file(home)).value();
  // Setting the file an hour back makes a second save show up even if it wrote identical bytes
  // within the clock's resolution. The stamp is then read back, as the file system may round the
  // time it was given.
  fs::last_write_time(paper_file(home), fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto stamp = fs::last_write_time(paper_file(home));
  const BridgeAnswer second = call("disclosure_open", client_args());
  EXPECT_EQ(second, first);
  EXPECT_EQ(fs::last_write_time(paper_file(home)), stamp);
  EXPECT_EQ(read_text(paper_file(home)).value(), saved);
}

TEST(DisclosureFrame, APointerToDeletedContentUsesTheBuiltInChecklist) {
  ScratchHome home("workpapers");
  set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
  const fs::path base = program_data_folder().value();
  const std::string bytes = checklist_file("Show cash flows.");
  const std::string sha = core::source_sha256_hex(bytes).value();
  ASSERT_TRUE(install_disclosure_checklist(base, bytes, sha));
  store_engagement_folder(home);
  const BridgeAnswer local = call("disclosure_open", client_args());
  ASSERT_TRUE(local.ok) << local.json;
  EXPECT_NE(local.json.find(R"("localLibrary":true)"), std::string::npos);
  // Removes the stored content but leaves the pointer naming its hash. The next open has to fall
  // back to the built-in checklist instead of failing.
  fs::remove(disclosure_library_dir(base, sha));
  const BridgeAnswer builtin = call("disclosure_open", client_args());
  ASSERT_TRUE(builtin.ok) << builtin.json;
  EXPECT_NE(builtin.json.find(R"("banner":"","frameworkConflict":null,"localLibrary":false)"), std::string::npos);
}

TEST(DisclosureFrame, AChangeOnANewPaperSavesTwiceAndAnUnknownKindFailsAfterTheSave) {
  ScratchHome home("workpapers");
  int loaded_from_disk = 0;
  auto view = change(home, [&](disclosure::Paper& paper, const auto&) -> Result<bool> {
    // Counts 1 because loading has already saved the new paper by the time the change runs. The
    // save that follows is the second, and it carries the screener answer.
    loaded_from_disk += fs::exists(paper_file(home)) ? 1 : 0;
    paper.screener["inventories"] = false;
    return true;
  });
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(loaded_from_disk, 1);
  EXPECT_NE(read_text(paper_file(home)).value().find(R"("inventories": false)"), std::string::npos);

  // A checklist in use that no longer reads: the change is kept, the reply is its message.
  const std::string damaged = R"({"schema":"ledvik.disclosureChecklist.v1","items":[{"id":"x1","section":"S","paragraph":"P","words":"W","kind":"Mystery"}]})";
  // The change never looks at the checklist, so it succeeds and the paper is saved; only building
  // the view trips over the kind "Mystery". The reply is therefore an error although "leases" is
  // already on disk.
  auto refused = change_disclosure_paper(home.papers(), damaged, kClient, kYearEnd,
                                         [](disclosure::Paper& paper, const auto&) -> Result<bool> {
                                           paper.screener["leases"] = true;
                                           return true;
                                         });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), disclosure::load_checklist_requirements(std::string_view(damaged)).error());
  EXPECT_NE(read_text(paper_file(home)).value().find(R"("leases": true)"), std::string::npos);
}

TEST(DisclosureFrame, OverlappingChangesOnOnePaperAreBothKept) {
  ScratchHome home("workpapers");
  // Opening once beforehand means all eight threads start from an existing paper rather than
  // racing to make it.
  ASSERT_TRUE(change(home, open_paper));
  std::vector<std::thread> threads;
  // Sized before the threads start, so each can write its own element without a lock. The
  // placeholder failure makes a slot that was never filled show up as an error.
  std::vector<Result<ChecklistView>> results(8, fail(std::string("not run")));
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] = change(home, [i](disclosure::Paper& paper, const auto&) -> Result<bool> {
        // The pause falls between load and save. Without the engagement's lock, several threads
        // would load the same paper and the last to save would wipe out the others' topics.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        paper.screener["topic-" + std::to_string(i)] = true;
        return true;
      });
    });
  }
  // Joining comes before the results are read, as they are not otherwise guarded.
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_TRUE(r) << r.error();
  const std::string text = read_text(paper_file(home)).value();
  for (int i = 0; i < 8; ++i) EXPECT_NE(text.find("\"topic-" + std::to_string(i) + "\": true"), std::string::npos) << i;
}

TEST(DisclosureAdopt, WithoutAnEngagementRecordAnswersTheOpenView) {
  ScratchHome home("workpapers");
  auto opened = change(home, open_paper);
  ASSERT_TRUE(opened);
  const std::string saved = read_text(paper_file(home)).value();
  // Takes away the engagement record if there is one; remove does not fail on a file that is
  // absent. With no framework to adopt, the change returns false, so the view matches the opened
  // one and the file is not rewritten.
  fs::remove(papers::engagement_folder(home.papers(), kClient, kYearEnd).value() / "engagement.json");
  auto adopted = change(home, adopt_engagement_framework(home.papers()));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(*adopted, *opened);
  EXPECT_EQ(read_text(paper_file(home)).value(), saved);
}

TEST(DisclosureAdopt, ClearsWhatBelongsToTheOtherFrameworkAndBothSignOffs) {
  ScratchHome home("workpapers");
  write_engagement(home, ReportingFramework::Ifrs);
  // Sets the paper to the SME standard while the engagement record says IFRS, so that adopting has
  // a conflict to settle and SME choices to clear.
  ASSERT_TRUE(change(home, [](disclosure::Paper& paper, const auto&) -> Result<bool> {
    paper.framework = ReportingFramework::IfrsForSmes;
    paper.sme_edition = SmeEdition::Edition2025;
    paper.early_adoption = true;
    paper.period_start = "2025-01-01";
    paper.preparer_signed_at = "2026-01-20T10:00:00+02:00";
    paper.reviewer_signed_at = "2026-01-21T10:00:00+02:00";
    return true;
  }));
  auto adopted = change(home, adopt_engagement_framework(home.papers()));
  ASSERT_TRUE(adopted) << adopted.error();
  EXPECT_EQ(adopted->framework, ReportingFramework::Ifrs);
  EXPECT_EQ(adopted->sme_edition, std::nullopt);
  EXPECT_FALSE(adopted->early_adoption);
  // Adopting IFRS does not clear this field; it is empty because the paper had not yet been given
  // a presentation standard. The period start is left alone by both branches.
  EXPECT_EQ(adopted->presentation, std::nullopt);
  EXPECT_EQ(adopted->period_start, "2025-01-01");
  EXPECT_EQ(adopted->framework_conflict, std::nullopt);
  EXPECT_EQ(adopted->preparer_signed_at, std::nullopt);
  EXPECT_EQ(adopted->reviewer_signed_at, std::nullopt);

  // The framework the paper already has: both sign-off times still go.
  ASSERT_TRUE(change(home, [](disclosure::Paper& paper, const auto&) -> Result<bool> {
    paper.presentation = PresentationStandard::Ifrs18;
    paper.presentation_early = true;
    paper.preparer_signed_at = "2026-01-20T10:00:00+02:00";
    return true;
  }));
  adopted = change(home, adopt_engagement_framework(home.papers()));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->preparer_signed_at, std::nullopt);
  // Shows that re-adopting the same framework keeps its own choices and drops just the sign-offs.
  EXPECT_EQ(adopted->presentation, PresentationStandard::Ifrs18);

  // Switching the record to the SME standard takes the other branch, where the presentation
  // choices are the ones to go.
  write_engagement(home, ReportingFramework::IfrsForSmes);
  adopted = change(home, adopt_engagement_framework(home.papers()));
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->presentation, std::nullopt);
  EXPECT_FALSE(adopted->presentation_early);
  EXPECT_EQ(adopted->period_start, "2025-01-01");
}

// The first built-in requirement of `kind` without a screener.
const disclosure::ChecklistRequirement& first_of(RequirementKind kind) {
  // Kept static because the function returns a reference into it, which callers hold across later
  // calls. The rows supply kind and screener and the requirements supply the wording, so the two
  // lists are matched by id.
  static const auto all = disclosure::builtin_checklist_requirements();
  for (const auto& row : disclosure::builtin_checklist_rows()) {
    if (row.kind != kind || !row.screener.empty()) continue;
    for (const auto& r : all) {
      if (r.id == row.id) return r;
    }
  }
  ADD_FAILURE() << "no such requirement";
  // A reference has to be returned even when nothing matched; the failure is already recorded by
  // then.
  return all.front();
}

// The hash is taken from the requirement's own paragraph and words, so the answer belongs to the
// wording now in the checklist.
disclosure::Answer not_complied(const disclosure::ChecklistRequirement& r) {
  disclosure::Answer answer;
  answer.compliance = disclosure::Compliance::NotComplied;
  answer.confirmed = true;
  answer.wording_hash = disclosure::wording_hash(r.paragraph, r.words).value();
  return answer;
}

TEST(DisclosureAdopt, RebuildsTheFindingsForTheNewFramework) {
  ScratchHome home("workpapers");
  write_engagement(home, ReportingFramework::Ifrs);
  const auto& sme_only = first_of(RequirementKind::Sme);
  const auto& everywhere = first_of(RequirementKind::All);
  ASSERT_TRUE(change(home, [&](disclosure::Paper& paper, const auto&) -> Result<bool> {
    paper.framework = ReportingFramework::IfrsForSmes;
    paper.sme_edition = SmeEdition::Edition2015;
    paper.period_start = "2025-01-01";
    paper.answers[sme_only.id] = not_complied(sme_only);
    paper.answers[everywhere.id] = not_complied(everywhere);
    // One finding can apply only under the SME standard and the other under both. Each has a
    // correction and a clearing name typed in, to see which of these entries survive a rebuild.
    paper.findings = {{sme_only.id, "", "", "", "Restate", true, "TM"},
                      {everywhere.id, "", "", "", "Add the note", true, "RK"}};
    return true;
  }));
  auto adopted = change(home, adopt_engagement_framework(home.papers()));
  ASSERT_TRUE(adopted);
  // The findings are read from the saved file, so this checks what was stored and not just the
  // returned view.
  auto stored = disclosure::read_disclosure_paper_json(paper_file(home).parent_path());
  ASSERT_TRUE(stored.paper);
  ASSERT_EQ(stored.paper->findings.size(), 1U);
  EXPECT_EQ(stored.paper->findings[0].item_id, everywhere.id);
  EXPECT_EQ(stored.paper->findings[0].proposed_correction, "Add the note");
  EXPECT_TRUE(stored.paper->findings[0].client_corrected);
  EXPECT_EQ(stored.paper->findings[0].cleared_by, "RK");
  // Only the finding goes; the answer behind it stays in the paper. That is what lets the finding
  // return when the SME standard is adopted again.
  EXPECT_EQ(stored.paper->answers.count(sme_only.id), 1U);

  write_engagement(home, ReportingFramework::IfrsForSmes);
  adopted = change(home, adopt_engagement_framework(home.papers()));
  ASSERT_TRUE(adopted);
  stored = disclosure::read_disclosure_paper_json(paper_file(home).parent_path());
  ASSERT_TRUE(stored.paper);
  ASSERT_EQ(stored.paper->findings.size(), 2U);
  for (const auto& finding : stored.paper->findings) {
    if (finding.item_id == sme_only.id) {
      // The finding is derived afresh from the kept answer, but its typed correction was lost when
      // it was dropped under IFRS.
      EXPECT_EQ(finding.proposed_correction, "");
    }
  }
}

TEST(DisclosureLibrary, PreviewInstallAndRollBack) {
  ScratchHome home("workpapers");
  const fs::path base = program_data_folder().value();
  const std::string a = checklist_file("Show cash flows.");
  const std::string b = checklist_file("Show the cash flows.");
  const std::string sha_a = core::source_sha256_hex(a).value();
  const std::string sha_b = core::source_sha256_hex(b).value();

  const BridgeAnswer preview = call("disclosure_preview_library", R"({"bytes":)" + byte_list(a) + "}");
  ASSERT_TRUE(preview.ok) << preview.json;
  EXPECT_NE(preview.json.find(R"("sha256":")" + sha_a + R"(","count":1})"), std::string::npos);
  // A preview writes nothing, so the data folder has still not been made.
  EXPECT_FALSE(fs::exists(base));

  const std::string changed = "That checklist changed after it was previewed. Preview it again. Nothing was installed.";
  // The same digest in capitals stands for the same number but is different text, and the install
  // compares text.
  std::string upper = sha_a;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(install_disclosure_checklist(base, b, sha_a).error(), changed);
  EXPECT_EQ(install_disclosure_checklist(base, a, upper).error(), changed);
  // Both refusals came before the first write, so no content was left behind for a checklist that
  // was not installed.
  EXPECT_FALSE(fs::exists(base));

  const BridgeAnswer installed =
      call("disclosure_install_library", R"({"bytes":)" + byte_list(a) + R"(,"sha256":")" + sha_a + "\"}");
  EXPECT_EQ(installed, (BridgeAnswer{true, R"("Unverified local checklist installed, 1 requirements. The earlier checklist can be put back.")"}));
  EXPECT_EQ(read_text(disclosure_library_dir(base, sha_a)).value(), a);
  EXPECT_EQ(read_installed_pointer(base), (LibraryPointer{sha_a, std::nullopt}));
  // Refusing a repeat protects the pointer: recording it would put the same hash in both slots and
  // lose the way back.
  EXPECT_EQ(install_disclosure_checklist(base, a, sha_a).error(), "That checklist is already installed. Nothing changed.");

  // The pointer now holds B with A behind it. The calls below step to A, then to the built-in
  // checklist, and the third has nowhere left to go.
  ASSERT_TRUE(install_disclosure_checklist(base, b, sha_b));
  EXPECT_EQ(read_installed_pointer(base), (LibraryPointer{sha_b, sha_a}));
  EXPECT_EQ(call("disclosure_rollback_library", "{}"),
            (BridgeAnswer{true, R"("The previous local checklist is in use again. It is still unverified.")"}));
  EXPECT_EQ(rollback_disclosure_checklist(base).value(), "The built-in checklist is in use again.");
  EXPECT_EQ(call("disclosure_rollback_library", "{}"),
            (BridgeAnswer{false, R"("The built-in checklist is already in use. Nothing was changed.")"}));

  // A pointer file that cannot be read counts as none at all. Roll-back is refused as though the
  // built-in checklist were in use, and the next install records no previous checklist.
  write_text(installed_pointer_path(base), "{not a pointer");
  EXPECT_EQ(rollback_disclosure_checklist(base).error(), "The built-in checklist is already in use. Nothing was changed.");
  ASSERT_TRUE(install_disclosure_checklist(base, b, sha_b));
  EXPECT_EQ(read_installed_pointer(base), (LibraryPointer{sha_b, std::nullopt}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
