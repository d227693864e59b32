/*
 * These tests build a real engagement folder on disk and ask for its retained readings, directly
 * and through the command dispatcher. RetainedEngagement prepares the folder, sidecar and reading,
 * but audit-engagement.json appears only when a test calls write(), so changes to the engagement
 * belong before that call. Rules about client, date and role are also tested on retained_sources
 * alone, with packets altered in memory. Failure tests mostly compare the reply with the message
 * of the underlying step, which pins down where the request stopped.
 */
#include "balance/retained_trial_balance.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"
#include "trial_balance/handoff/handoff.hpp"
#include "ledvik/sample_planning/testing/engagements.hpp"
#include "ledvik/sample_planning/testing/ppe_sections.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace t = sample_planning::testing;
namespace sp = sample_planning;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The reading in the PPE section must carry exactly this client and year end, because the code
// under test compares both byte for byte.
constexpr std::string_view client = "Acme (Pty) Ltd";
constexpr std::string_view year_end = "2025-02-28";

// A managed engagement folder in a temporary papers root: the PPE section's
// project on account a1 (with its plan, the engagement GL and its sidecar),
// a revenue account without a project, and the section's reading retained
// under its identifier.
struct RetainedEngagement {
  // Declaration order matters: `root` resolves the temporary path, `folder` is derived from
  // `root`, and the constructor body then writes into `folder`.
  TempFolder temp;
  fs::path root = fs::canonical(temp.path());
  fs::path folder = papers::engagement_folder(root, std::string(client), std::string(year_end)).value();
  t::PpeSection section = t::ppe_section();
  sp::engagement::Engagement engagement;

  // Leaves two accounts, with a1 at index 1 and last; tests rely on that when they replace
  // accounts[1] or pop the last one. The project is copied into a1 here, so a later change to
  // `section` reaches the engagement only through a newly built account.
  RetainedEngagement() {
    fs::create_directories(folder / "trial-balance-evidence" / "readings");
    t::write_sidecar(folder, section.scope.ledger.sidecar_file_name, section.full);
    retain(section.packet);
    engagement.engagement_id = "e1";
    engagement.details = t::engagements::details();
    engagement.ledger = section.scope.ledger;
    engagement.accounts.push_back(t::engagements::account("a0", "Revenue"));
    engagement.accounts.push_back(ppe_account("a1"));
  }
  // Uses `section` as it stands at the time of the call, so a test changes the section first and
  // then builds the account from it. The static overload takes a section of the test's own.
  sp::engagement::EngagementAccount ppe_account(std::string id) const { return ppe_account(std::move(id), section); }
  static sp::engagement::EngagementAccount ppe_account(std::string id, const t::PpeSection& section) {
    auto account = t::engagements::account(std::move(id), "Property, plant and equipment");
    account.gl_account_codes = {"1000", "1010"};
    account.ppe_plan = section.scope.ppe_plan;
    account.project = section.project;
    auto& project = *account.project;
    project.created_at = t::engagements::at("2025-03-01T09:30:00Z");
    project.last_modified_at = project.created_at;
    project.history.push_back({1, sp::project::HistoryEventKind::Created, project.created_at, "Ana", 1,
                               std::string(sp::project::project_created_note), std::nullopt, std::nullopt});
    // Both fingerprints are refreshed after the dates and the history entry are set, the project's
    // last, so that they match the finished project. Setting a field after this point would leave
    // them stale.
    EXPECT_TRUE(sp::project::refresh_history_fingerprint(project));
    EXPECT_TRUE(sp::project::refresh_project_fingerprint(project));
    return account;
  }
  // The file is named after the reading's identifier, the same identifier by which the
  // engagement's saved reference finds it.
  void retain(const core::TrialBalanceV2Packet& packet) const {
    write_text(folder / "trial-balance-evidence" / "readings" / (packet.reading_id.hex + ".json"),
               sp::native_trial_balance::load_retained_reading(packet).value());
  }
  // Sealing comes directly before writing, so the stored fingerprint covers what the test changed.
  // A test that changes the engagement again must call this again. A failed ASSERT_TRUE returns
  // from this method only, and the calling test carries on.
  void write() {
    ASSERT_TRUE(sp::engagement::seal_engagement_fingerprint(engagement));
    write_text(folder / "audit-engagement.json", t::engagements::stored_text(engagement));
  }
  Result<json::Value> read(std::string_view c = client, std::string_view y = year_end) {
    return read_retained_trial_balance(folder, c, y);
  }
};

// Comparing text makes failures readable. The order in which members were added does not matter,
// because they are written sorted by name.
std::string compact(const json::Value& value) { return json::to_compact_text(value).value(); }


// The staged form of the section's reading after `change`.
StagedRetainedReading staged(const RetainedEngagement& e,
                             const std::function<void(core::TrialBalanceReading&)>& change = {}) {
  // A change alters only the reading; the packet keeps the identifier built for the original. That
  // does no harm to a reading that is skipped or refused as foreign, but one that gets as far as
  // verification fails there.
  StagedRetainedReading out{e.section.packet, true};
  // A default-constructed std::function tests false, so staged(e) gives the reading unaltered.
  if (change) change(out.packet.reading);
  return out;
}

// The one source of a reply, or null (a failure) when it holds another count.
json::Value only_source(const json::Value& reply) {
  // ADD_FAILURE does not stop the test; the null value returned below lets the caller's comparison
  // run on and fail as well.
  if (const json::Array* array = reply.as_array(); array != nullptr && array->size() == 1) return (*array)[0];
  ADD_FAILURE() << "not one source: " << compact(reply);
  return json::Value();
}

TEST(RetainedTrialBalance, AVerifiedClosingReadingIsOfferedWithItsEvidenceAndProvenance) {
  RetainedEngagement e;
  e.write();
  auto reply = e.read();
  ASSERT_TRUE(reply) << reply.error();
  const json::Value source = only_source(*reply);
  const auto& packet = e.section.packet;
  // Name, fingerprint and lines are spelled out, while evidence and reference are derived from the
  // fixture's packet, so the test fails if either the conversion or the reading used is wrong.
  const json::Value expected(json::Object{
      {"name", "tb.xlsx"},
      {"fingerprint", std::string(64, 'e')},
      {"origin", "engagement-tb"},
      {"lines", json::Array{json::Object{{"accountCode", "1000"}, {"accountName", "Plant"}, {"current", "1500"},
                                         {"prior", "1000"}, {"comment", ""}, {"significant", false}},
                            json::Object{{"accountCode", "1010"}, {"accountName", "Accumulated depreciation"},
                                         {"current", "-300"}, {"prior", "-200"}, {"comment", ""},
                                         {"significant", false}}}},
      {"evidence", records::record_to_value(packet.reading.measure_evidence)},
      {"provenance",
       json::Object{{"readingReference", records::record_to_value(import::read_trial_balance_packet(packet).value())},
                    {"nativeSamplingAllowed", true},
                    {"limitation", std::string(retained_reading_limitation)}}},
  });
  EXPECT_EQ(compact(source), compact(expected));
  // The reading wrote nothing and left no lock held.
  EXPECT_FALSE(fs::exists(e.folder / "trial-balance.v1.json"));
  // Opening the locks succeeds only if the read released its own; while they are held elsewhere
  // the attempt is refused.
  EXPECT_TRUE(papers::open_engagement_locks(e.folder));
}

TEST(RetainedTrialBalance, NothingRetainedIsAnEmptyList) {
  struct Case {
    std::string name;
    std::function<void(RetainedEngagement&)> arrange;
  };
  // The first two cases end before the engagement is loaded: no document, or a client paper in its
  // place. The other three load a real engagement and end with no reading collected, each breaking
  // the chain from account to reference at a different link.
  const std::vector<Case> cases{
      {"no audit-engagement.json", [](RetainedEngagement&) {}},
      {"the set-up program's client paper in its place",
       [](RetainedEngagement& e) {
         write_text(e.folder / "audit-engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
       }},
      {"no account with a project", [](RetainedEngagement& e) { e.engagement.accounts.pop_back(); e.write(); }},
      {"a saved comparison without a reading reference",
       [](RetainedEngagement& e) {
         // The constructor has already copied the project into a1, so the account is built again
         // after the section is changed.
         e.section.project.trial_balance_reconciliation->reading_reference.reset();
         e.engagement.accounts[1] = e.ppe_account("a1");
         e.write();
       }},
      {"no saved comparison",
       [](RetainedEngagement& e) {
         e.section.project.trial_balance_reconciliation.reset();
         e.engagement.accounts[1] = e.ppe_account("a1");
         e.engagement.accounts[1].gl_account_codes.clear();
         e.write();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RetainedEngagement e;
    c.arrange(e);
    auto reply = e.read();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(compact(*reply), "[]");
  }
}

TEST(RetainedTrialBalance, AnEngagementWithNoFolderIsAnEmptyListWithNoLockFileMade) {
  RetainedEngagement e;
  const fs::path engagements = e.folder.parent_path();
  // A sibling of the fixture's folder, so the shared parent exists and a lock file could have been
  // made there. Its absence afterwards shows that the lookup itself leaves no trace.
  const fs::path missing = engagements / "Nobody-2025-02-28";
  auto reply = read_retained_trial_balance(missing, "Nobody", "2025-02-28");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(compact(*reply), "[]");
  EXPECT_FALSE(fs::exists(engagements / ".locks" / "Nobody-2025-02-28.lock"));
  EXPECT_FALSE(fs::exists(missing));
}

TEST(RetainedTrialBalance, WhatIsNeitherMissingNorTheClientPaperGoesOnToTheLoadAndFailsThere) {
  struct Case {
    std::string name;
    std::function<void(RetainedEngagement&, const fs::path&)> arrange;
  };
  const std::vector<Case> cases{
      {"a client paper with a blank client name",
       [](RetainedEngagement&, const fs::path& document) {
         write_text(document, R"({"clientName":"  ","yearEnd":"2025-02-28"})");
       }},
      {"a client paper with a schema version",
       [](RetainedEngagement&, const fs::path& document) {
         write_text(document, R"({"schemaVersion":1,"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
       }},
      {"bytes that are no JSON", [](RetainedEngagement&, const fs::path& document) { write_text(document, "{"); }},
      {"a folder in its place", [](RetainedEngagement&, const fs::path& document) { fs::create_directory(document); }},
      {"a link to the engagement",
       [](RetainedEngagement& e, const fs::path& document) {
         // The link's target is a complete engagement, so the refusal is due to the link alone.
         e.write();
         fs::rename(document, e.folder / "elsewhere.json");
         fs::create_symlink(e.folder / "elsewhere.json", document);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RetainedEngagement e;
    const fs::path document = e.folder / "audit-engagement.json";
    c.arrange(e, document);
    auto reply = e.read();
    ASSERT_FALSE(reply) << compact(*reply);
    // The same document is loaded directly. Equal messages show that the request passed the
    // nothing-retained check and failed in the load, not in a later step.
    auto load = sp::shared_reading_verification::load_bound_engagement(document.string(), t::engagements::sound);
    ASSERT_FALSE(load);
    EXPECT_EQ(reply.error(), load.error().message);
  }
}

TEST(RetainedTrialBalance, AReadingSavedOnTwoAccountsIsListedOnce) {
  RetainedEngagement e;
  // a2 is built from the same section as a1, so both accounts save the same reading identifier and
  // an equal reference.
  e.engagement.accounts.push_back(e.ppe_account("a2"));
  e.write();
  auto reply = e.read();
  ASSERT_TRUE(reply) << reply.error();
  // An engagement with a1 alone gives the expected source, so the duplicate must neither add an
  // entry nor alter the one kept.
  RetainedEngagement single;
  single.write();
  auto one = single.read();
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(compact(only_source(*reply)), compact(only_source(*one)));
}

TEST(RetainedTrialBalance, AnAccountWhoseSavedReferenceDiffersFromTheStagedOneFailsTheRequest) {
  RetainedEngagement e;
  // a1 was built in the constructor and keeps the original reference; only a2, built on the next
  // line, gets the changed destination. a1's reading is collected first, so the failure also shows
  // that a reading already seen is still compared.
  e.section.project.trial_balance_reconciliation->reading_reference->destination = "revenue";
  e.engagement.accounts.push_back(e.ppe_account("a2"));  // the same reading, another saved reference
  e.write();
  auto reply = e.read();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), retained_reference_differs_message);
}

TEST(RetainedTrialBalance, AReadingThatNoLongerStagesFailsWithTheStagingMessage) {
  RetainedEngagement e;
  // The reading's own file stays in place. Only the ledger's sidecar is gone, so the identity
  // check can pass and staging is the step that fails.
  fs::remove(e.folder / e.section.scope.ledger.sidecar_file_name);
  e.write();
  auto reply = e.read();
  ASSERT_FALSE(reply);
  auto staged = stage_engagement_trial_balance(e.folder / "audit-engagement.json", e.section.packet);
  ASSERT_FALSE(staged);
  EXPECT_EQ(reply.error(), staged.error().message);
}

TEST(RetainedTrialBalance, AForeignReadingFailsTheWholeRequest) {
  RetainedEngagement e;
  e.write();
  // The folder and its engagement stay the same while the request varies: another letter case, a
  // trailing space and another year. Each must be refused, so the comparison neither folds case
  // nor trims.
  for (const auto& [c, y] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"Acme (PTY) Ltd", year_end}, {"Acme (Pty) Ltd ", year_end}, {client, "2026-02-28"}}) {
    SCOPED_TRACE(std::string(c) + "|" + std::string(y));
    auto reply = e.read(c, y);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), retained_foreign_message);
  }
  // Whatever else was found: a matching reading first, then a foreign one.
  const auto foreign = staged(e, [](core::TrialBalanceReading& r) { r.client_name = "Beta Ltd"; });
  // The matching reading comes first and would be offered on its own; the foreign one after it
  // still discards the whole reply.
  auto reply = retained_sources({staged(e), foreign}, client, year_end);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), retained_foreign_message);
}

TEST(RetainedTrialBalance, AReadingThatIsNotTheYearsClosingOneIsSkipped) {
  RetainedEngagement e;
  // Client and year end stay correct in both variants. One changes only the role and the other
  // only the date, so each condition of the skip is tested alone.
  const auto opening = staged(e, [](core::TrialBalanceReading& r) {
    r.measure_evidence.selection.current_role = "movementFromBalances";
  });
  const auto earlier = staged(e, [](core::TrialBalanceReading& r) {
    r.measure_evidence.selection.current_date = "2024-02-28";
  });
  for (const auto& skipped : {opening, earlier}) {
    auto alone = retained_sources({skipped}, client, year_end);
    ASSERT_FALSE(alone);
    EXPECT_EQ(alone.error(), retained_none_for_year_message);
    // The same skipped reading next to a good one must not spoil the reply, which has to equal
    // that of the good reading by itself.
    auto beside = retained_sources({skipped, staged(e)}, client, year_end);
    ASSERT_TRUE(beside) << beside.error();
    EXPECT_EQ(compact(only_source(*beside)), compact(only_source(*retained_sources({staged(e)}, client, year_end))));
  }
  // A closing reading of the year that no longer verifies is refused with the shared reading's message.
  const auto changed = staged(e, [](core::TrialBalanceReading& r) { r.lines[0].balance = "1600"; });
  auto refused = retained_sources({changed}, client, year_end);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), import::fault_message(import::read_trial_balance_packet(changed.packet).error()));
}

TEST(RetainedTrialBalance, SourceLinesAndNamesFillWhatTheReadingLacks) {
  // The first line lacks both name and prior balance, the second has both, so filled and copied
  // values are seen side by side.
  const std::vector<core::SharedTrialBalanceLine> lines{{"1000", std::nullopt, "1500.50", std::nullopt},
                                                        {"1010", "Depreciation", "-300", "-200"}};
  EXPECT_EQ(compact(retained_source_lines(lines)),
            R"([{"accountCode":"1000","accountName":"","comment":"","current":"1500.50","prior":"","significant":false},)"
            R"({"accountCode":"1010","accountName":"Depreciation","comment":"","current":"-300","prior":"-200",)"
            R"("significant":false}])");
  EXPECT_EQ(compact(retained_source_lines({})), "[]");

  // Covers each rule of the name search: a plain last part, a trailing separator, a trailing "."
  // that is passed over, and paths that leave no usable name.
  const std::vector<std::pair<std::string_view, std::string_view>> names{
      {"/papers/tb.xlsx", "tb.xlsx"}, {"tb.xlsx", "tb.xlsx"},
      {"/papers/TB 2025/", "TB 2025"}, {"/papers/tb.xlsx/.", "tb.xlsx"},
      {"", "Retained trial balance"}, {"/", "Retained trial balance"},
      {"/papers/..", "Retained trial balance"}, {"..", "Retained trial balance"},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(retained_source_name(path), name) << path;
}

TEST(RetainedTrialBalance, ALockHeldElsewhereRefusesAtOnce) {
  RetainedEngagement e;
  e.write();
  // A second opening of the same locks is refused even within one process, so no other program is
  // needed to act as the other window.
  auto held = papers::open_engagement_locks(e.folder);
  ASSERT_TRUE(held) << held.error();
  auto reply = e.read();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), papers::being_saved_message);
  // The read succeeds once the locks are released, so the refusal came from the lock and not from
  // the engagement.
  held->release();
  EXPECT_TRUE(e.read());
}

// Through the dispatcher: a balance window of the engagement's client and year
// is offered the retained reading as it stands (the screen opens straight into
// a paper with one), and a window of the prior year end is refused.
TEST(RetainedTrialBalance, ABalanceWindowIsOfferedTheRetainedReadingThroughTheDispatcher) {
  program_kit::test_support::ScratchHome home("workpapers-balance-adopt");
  platform::testing::ScopedVariable kind("LEDVIK_STATEMENT_KIND", "loans-to-group");
  RetainedEngagement e;
  e.write();
  // The dispatcher is given only client and year, so it has to find the fixture's folder under
  // this root; the variable can be set only once the fixture has made its temporary folder.
  program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", e.root.string());
  const auto args = [](std::string_view year) {
    return R"({"kind":"loans-to-group","client":"Acme (Pty) Ltd","year":")" + std::string(year) + "\"}";
  };
  const auto answer = program_kit::test_support::call_and_wait(dispatch_command, "balance_adopt_tb", args(year_end));
  ASSERT_TRUE(answer.ok) << answer.json;
  auto direct = e.read();
  ASSERT_TRUE(direct) << direct.error();
  const json::Value offered = json::read_strict_json_value(answer.json).value();
  EXPECT_EQ(compact(offered), compact(*direct));
  EXPECT_EQ(compact(only_source(offered)), compact(only_source(*direct)));
  // Offering a source does not save a paper: the window's own paper file must not appear.
  EXPECT_FALSE(fs::exists(e.folder / "balance-loans-to-group-paper.json"));

  // A second retained closing reading of the year on another account: both are offered.
  t::PpeSection second = t::ppe_section({{"1000", "Plant", "1500.00", "1000"}, {"1010", "Depreciation", "-300", "-200"}});
  second.project.project_id = "p2";
  second.project.engagement.account_id = "a2";
  // The order of the steps matters. The origin is changed to p2 and a2 to agree with the project,
  // the packet is then built from that reading, and the saved reference is derived last from the
  // new packet. A reference taken earlier would differ from the staged one and fail the request.
  core::TrialBalanceReading reading = second.packet.reading;
  reading.origin.project_id = "p2";
  reading.origin.account_id = "a2";
  second.packet = import::build_trial_balance_packet(reading).value();
  second.recon().reading_reference = import::read_trial_balance_packet(second.packet).value();
  // Adds a second file beside the first reading. The engagement is then written again, so that it
  // is sealed with a2 included.
  e.retain(second.packet);
  e.engagement.accounts.push_back(RetainedEngagement::ppe_account("a2", second));
  e.write();
  const auto both = program_kit::test_support::call_and_wait(dispatch_command, "balance_adopt_tb", args(year_end));
  ASSERT_TRUE(both.ok) << both.json;
  const json::Value two = json::read_strict_json_value(both.json).value();
  ASSERT_TRUE(two.is_array());
  EXPECT_EQ(two.as_array()->size(), 2U) << both.json.substr(0, 300);
  EXPECT_NE(both.json.find(R"("accountName":"Depreciation")"), std::string::npos) << both.json;
  // The first reading's source must still appear character for character, so adding a second one
  // changes nothing in it.
  EXPECT_NE(both.json.find(compact(only_source(*direct))), std::string::npos);

  // The folder of the prior year end holds no reading of that year: nothing is offered.
  const auto prior = program_kit::test_support::call_and_wait(dispatch_command, "balance_adopt_tb", args("2024-02-29"));
  ASSERT_TRUE(prior.ok) << prior.json;
  EXPECT_EQ(prior.json, "[]");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
