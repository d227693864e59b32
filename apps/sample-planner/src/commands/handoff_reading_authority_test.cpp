/*
 * Exercises what happens to a finalised audit sample when the trial balance reading behind it
 * changes, loses its acceptance or belongs to another engagement. Two fixtures, BoundExport and
 * BoundPpeSave, run the planning steps in order into a temporary managed engagement folder, then
 * page_sample builds the workbook and packet that the page would send. The export tests pass that
 * pair to export_selection_workbook or through the bridge, and the save tests wrap it in a
 * transfer frame first. The state they share is the process-wide native acceptance registry plus
 * the files in the engagement folder. A test therefore alters one of these at a time and puts it
 * back before it tries the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/handoff_commands.hpp"
#include "commands/source_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"
#include "ledvik/sample_planning/testing/handoff_fixtures.hpp"
#include "ledvik/sample_planning/testing/ppe_sections.hpp"
#include "testing/call_fixtures.hpp"
#include "testing/planner_calls.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace sp = sample_planning;
namespace ntb = sample_planning::native_trial_balance;
namespace srv = sample_planning::shared_reading_verification;
namespace fixture = sample_planning::project::lifecycle_fixture;
using platform::testing::TempFolder;
using testing::json_text;
using testing::send_call;

// Wraps the library's validator in a plain function, so that record_reconciliation and
// store_engagement_document can take it as their callback.
std::vector<sp::ValidationIssue> validate(const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); }

// Minutes after the reconciliation was recorded.
records::UtcInstant later(std::int64_t minutes) {
  // Counts from 11:00, so later(1) is 11:01. BoundExport records its reconciliation at 10:00,
  // which puts each step stamped here after it.
  return records::UtcInstant{records::parse_rfc3339("2025-03-10T11:00:00Z")->seconds + 60 * minutes, 0};
}

// Copies the characters one for one, with no terminator, so the vector's length is the text's
// length.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Risk and plan, preview and finalisation as run-1, from minute `first` on.
void finalise_run(sp::project::AuditProject& project, std::int64_t first) {
  // The three library calls depend on each other: a preview needs the plan, and finalising needs
  // the preview. They are stamped one minute apart, so finalise_run(project, 2) plans at 11:02,
  // previews at 11:03 and finalises at 11:04. A caller must leave those minutes free after its own
  // last step.
  auto risk = fixture::risk();
  // The fixture's risk takes the objective from the project, because callers set their own:
  // BoundPpeSave uses "Existence".
  risk.methodology.audit_objective = project.details.audit_objective;
  risk.methodology.materiality = std::nullopt;
  risk.methodology.performance_materiality = std::nullopt;
  auto planned = sp::project::update_risk_and_plan(project, risk, fixture::sampling_plan(1), "Ana", later(first));
  // This helper also runs inside fixture constructors, so it reports failure with EXPECT and
  // carries on. Tests check afterwards that the fixture's workbook or body is not empty before
  // relying on it.
  EXPECT_TRUE(planned) << (planned ? "" : planned.error().message);
  auto made = sp::project::create_current_preview(project, "Ana", later(first + 1));
  EXPECT_TRUE(made) << (made ? "" : made.error().message);
  auto done = sp::project::finalise_selection(project, fixture::metadata("run-1", later(first + 2)), std::nullopt);
  EXPECT_TRUE(done) << (done ? "" : done.error().message);
}

// The workbook the page builds for a finalised project's newest run, and the
// bound packet beside it for `destination` (with `extra` members).
struct PageSample {
  std::vector<std::uint8_t> workbook;
  std::vector<std::uint8_t> packet;
};

// Needs a project with at least one finalised snapshot, since it reads the last one. The workbook
// and the packet both come from that same project, which is what lets the code under test match
// one against the other.
PageSample page_sample(const sp::project::AuditProject& project, std::string_view destination, json::Array codes,
                       json::Object extra = {}) {
  PageSample out;
  auto evidence = srv::intended_selection_evidence(project);
  EXPECT_TRUE(evidence) << (evidence ? "" : evidence.error().message);
  // When no evidence can be derived the workbook stays empty, and the tests' opening check on the
  // workbook stops them there.
  if (evidence) {
    out.workbook = sp::selection_workbook::testing::write_paper(
        sp::selection_workbook::testing::paper_for(srv::export_expectation(*evidence)));
  }
  // The newest run is the last snapshot in the list. Both the packet's side and its frozen trial
  // balance are taken from it, so the two name the same run.
  const auto& snapshot = project.finalised_snapshots.back();
  json::Value side = srv::testing::side_for(project.project_id, snapshot);
  auto frozen = srv::frozen_evidence_of(project.project_id, snapshot);
  EXPECT_TRUE(frozen.has_value());
  // The frozen reading goes inside the side's workbook object as frozenTrialBalance. This is what
  // binds the packet to a reading; AReadingOfAnotherEngagementIsCheckedInThatEngagementsFolder
  // edits this same member.
  if (frozen) srv::testing::object_of(srv::testing::object_of(side)["workbook"])["frozenTrialBalance"] = records::record_to_value(*frozen);
  json::Object value{{"schema", "ledvik.auditSample.v1"},
                     {"destination", std::string(destination)},
                     {"exportedAt", "2025-03-11T08:00:00Z"},
                     {"pairId", nullptr},
                     {"skippedSides", json::Array{}},
                     {"sides", json::Array{std::move(side)}},
                     {"accountCodes", std::move(codes)}};
  // The extra members land at the top level of the packet, beside accountCodes. The PPE fixture
  // passes samplingAccountCodes and ppe this way.
  for (auto& [key, member] : extra) value.emplace(key, std::move(member));
  out.packet = bytes_of(json::to_compact_text(json::Value(std::move(value))).value());
  return out;
}

// A revenue section reconciled in this process against a reading retained in
// its managed engagement folder, then sampled and finalised; with the
// workbook and the bound packet the page builds for it.
struct BoundExport {
  TempFolder root;
  fs::path folder;
  std::string reading_id;
  sp::project::AuditProject project;
  std::vector<std::uint8_t> workbook;
  std::vector<std::uint8_t> packet;

  // The steps follow the real path: import a ledger, reconcile it to a trial balance, record the
  // result, retain the reading, then sample and finalise. Each step uses the output of the one
  // before, so they cannot be reordered. Assertions that return early do not fit a constructor,
  // hence EXPECT throughout.
  BoundExport() {
    // The root is made canonical before the folder is derived from it. The save tests give
    // LEDVIK_PAPERS_ROOT the same canonical path, so both sides arrive at one spelling of the
    // folder even when the temporary folder sits behind a symbolic link.
    folder = papers::engagement_folder(fs::canonical(root.path()), "Acme (Pty) Ltd", "2025-02-28").value();
    fs::create_directories(folder / "trial-balance-evidence" / "readings");
    // The client and year end repeat the arguments that named the folder, so the folder and its
    // own record agree.
    platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
    // The name the packet fixture gives every source row.
    const fs::path gl = folder / "ledger.xlsx";
    // The two postings carry 100.00 and 50.00 on account 4000. The trial balance written further
    // down gives 4000 as -150, so the ledger and the trial balance agree in amount.
    testing::write_workbook(gl, {testing::ledger_sheet({testing::posting("2024-03-01", "J1", "4000", "", "#100.00"),
                                                       testing::posting("2024-03-02", "J2", "4000", "", "#50.00")})});
    // The request carries the hash of the file as just written, so the workbook must not be
    // touched between hashing and this call.
    const auto run = send_call("run_audit_import_from_file",
                               testing::request_json(testing::ledger_request(gl, testing::file_sha256(gl))));
    const std::string project_json = testing::project_with_import(testing::import_of(run));
    const fs::path tb = folder / "tb.xlsx";
    testing::write_workbook(tb, {testing::trial_balance_sheet({{"4000", "Sales", "#-150"}})});
    // The project goes into the request as raw JSON text, while the path is quoted through
    // json_text so that its characters are escaped.
    const auto preview = send_call("pick_and_reconcile_trial_balance",
                                   R"({"project":)" + project_json + R"(,"path":)" + json_text(tb.string()) +
                                       R"(,"selection":)" + records::to_compact_text(testing::confirmed_selection(tb)).value() + "}");
    EXPECT_TRUE(preview.ok) << preview.json;
    auto result = ntb::read_trial_balance_result(json::read_strict_json_value(preview.json).value()).value();
    // Recorded at 10:00, ahead of all the times later() gives. The validate callback lets the
    // library check the resulting project.
    auto recorded = ntb::record_reconciliation(sp::project::read_audit_project_from_text(project_json).value(), result,
                                               "Ana", *records::parse_rfc3339("2025-03-10T10:00:00Z"), validate);
    EXPECT_TRUE(recorded) << (recorded ? "" : recorded.error().message);
    project = *recorded;
    // The reading's identity serves twice from here on: as the key in the acceptance registry and
    // as the name of the retained file.
    reading_id = project.trial_balance_reconciliation->reading_reference->reading_id;
    core::TrialBalanceV2Packet reading;
    // The registry already holds this reading after the calls above, because they ran in this
    // process. The packet is copied out inside the callback, so nothing refers to the entry once
    // access to the registry ends.
    EXPECT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { reading = entries.at(reading_id).reading; }));
    // The file holds exactly the text that load_retained_reading gives for the reading. The tests
    // rely on that, since a single added newline is enough to have the sample refused.
    platform::testing::write_text(folder / "trial-balance-evidence" / "readings" / (reading_id + ".json"),
                                  ntb::load_retained_reading(reading).value());
    // Checks the retained file and the registry entry against each other before any test disturbs
    // one of them, so a later refusal comes from the test's own change.
    EXPECT_TRUE(ntb::check_reading_against_native_acceptance(reading, folder));

    auto definition = fixture::definition();
    // The population is limited to 4000, the one account that the ledger, the trial balance and
    // the packet's accountCodes all name.
    definition.account_codes = {"4000"};
    auto populated = sp::project::apply_population(project, definition, "Ana", later(1));
    EXPECT_TRUE(populated) << (populated ? "" : populated.error().message);
    finalise_run(project, 2);
    auto sample = page_sample(project, "revenue", json::Array{"4000"});
    workbook = std::move(sample.workbook);
    packet = std::move(sample.packet);
  }

  // Builds the bridge arguments afresh on each call from the unchanged project, workbook and
  // packet. Two calls with different answers therefore differ only in the registry or the files.
  [[nodiscard]] std::string export_arguments() const {
    const auto numbers = [](const std::vector<std::uint8_t>& bytes) {
      std::string out = "[";
      // Writes the bytes as a JSON array of decimal numbers. The length test leaves out the comma
      // before the first one, as only the bracket is there then: the bytes 80 and 75 become
      // [80,75].
      for (std::uint8_t b : bytes) out += (out.size() > 1 ? "," : "") + std::to_string(b);
      return out + "]";
    };
    return testing::arguments({{"project", testing::page_project(project)},
                               {"bytes", numbers(workbook)},
                               {"suggestedName", json_text("p1-selection-run-1.xlsx")},
                               {"actor", json_text("Ana")},
                               {"jsonBytes", numbers(packet)}});
  }
};

// Starts with an export that succeeds, so the two refusals that follow can only come from what
// changed in between.
TEST(ExportReadingAuthority, ABoundSampleExportsOnlyWhileItsReadingKeepsItsNativeAuthority) {
  BoundExport bound;
  ASSERT_FALSE(bound.workbook.empty());
  TempFolder out;
  // The chooser lambda stands in for the save dialog and answers with a path in the temporary
  // folder. The later calls go through the bridge instead and are refused with an error answer.
  auto exported = export_selection_workbook(
      bound.project, bound.workbook, "p1-selection-run-1.xlsx", "Ana", &bound.packet,
      [&](const std::string&) -> Result<std::optional<fs::path>, CommandError> { return out / "Paper.xlsx"; });
  ASSERT_TRUE(exported) << exported.error().message;

  // The retained file changed under the reading's identity.
  const fs::path file = bound.folder / "trial-balance-evidence" / "readings" / (bound.reading_id + ".json");
  const std::string kept = platform::testing::read_text(file);
  // One trailing newline changes the file without changing the JSON it holds, so the refusal shows
  // that the retained text itself has to match.
  platform::testing::write_text(file, kept + "\n");
  auto changed = testing::call_planner("export_audit_selection_workbook", bound.export_arguments());
  EXPECT_EQ(changed, (platform::BridgeAnswer{false, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                                                        srv::retained_reading_differs)}));
  // The original text goes back first. Otherwise the next refusal could still be about the file
  // and not about the missing acceptance.
  platform::testing::write_text(file, kept);

  // The process no longer holds the reading's acceptance.
  ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { entries.erase(bound.reading_id); }));
  auto refused = testing::call_planner("export_audit_selection_workbook", bound.export_arguments());
  EXPECT_EQ(refused, (platform::BridgeAnswer{false, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                                                        "This frozen reference has no native accepted-reading authority.")}));
  // The two entries are the workbook and the packet beside it from the first export. The refused
  // calls add nothing to them.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator{}), 2);
}

// The dialog may stay open while the reading's standing changes: what the
// checks before it proved of the reading is proved again before anything is
// written.
TEST(ExportReadingAuthority, AReadingThatLosesItsAuthorityWhileTheDialogIsOpenWritesNothing) {
  BoundExport bound;
  ASSERT_FALSE(bound.workbook.empty());
  const fs::path file = bound.folder / "trial-balance-evidence" / "readings" / (bound.reading_id + ".json");
  const std::string kept = platform::testing::read_text(file);
  ntb::AcceptanceEntry accepted;
  // Keeps a copy of the whole entry, since one case erases it and each round has to put it back.
  ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { accepted = entries.at(bound.reading_id); }));
  // The change is run from inside the chooser, after the first checks have passed, and the message
  // is the refusal expected from the second round of checks.
  struct Case {
    std::string what;
    std::function<void()> change;
    std::string message;
  };
  const Case cases[] = {
      {"the retained file changed", [&] { platform::testing::write_text(file, kept + "\n"); },
       std::string(srv::retained_reading_differs)},
      {"the acceptance withdrawn",
       [&] { ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { entries.erase(bound.reading_id); })); },
       "This frozen reference has no native accepted-reading authority."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder out;
    int asked = 0;
    auto refused = export_selection_workbook(
        bound.project, bound.workbook, "p1-selection-run-1.xlsx", "Ana", &bound.packet,
        [&](const std::string&) -> Result<std::optional<fs::path>, CommandError> {
          // Counting the calls shows where the refusal arose. A count of 1 means the earlier
          // checks passed and the dialog was reached; a refusal before the dialog would leave it
          // at 0.
          ++asked;
          c.change();
          return out / "Paper.xlsx";
        });
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "AUDIT_SHARED_READING_CONTEXT_INVALID");
    EXPECT_EQ(refused.error().message, c.message);
    // An iterator that equals the end iterator at once means an empty folder, so neither the
    // workbook nor the packet was written to the chosen place.
    EXPECT_EQ(fs::directory_iterator(out.path()), fs::directory_iterator{});
    // Both the file and the registry entry are restored whichever of them the case changed. Each
    // case then starts from a reading in good standing, and so does the export after the loop.
    platform::testing::write_text(file, kept);
    ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { entries[bound.reading_id] = accepted; }));
  }
  // Restored, the same export is written.
  TempFolder out;
  // Uses the same arguments as the refused exports. Its success shows that the refusals left no
  // lasting mark on the project or the registry.
  auto exported = export_selection_workbook(
      bound.project, bound.workbook, "p1-selection-run-1.xlsx", "Ana", &bound.packet,
      [&](const std::string&) -> Result<std::optional<fs::path>, CommandError> { return out / "Paper.xlsx"; });
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_TRUE(fs::exists(out / "Paper.xlsx"));
  EXPECT_TRUE(fs::exists(out / "Paper.json"));
}

TEST(ExportReadingAuthority, AnAcceptanceMarkedRetainedWithoutItsLocationIsRefused) {
  BoundExport bound;
  ASSERT_FALSE(bound.workbook.empty());
  bool located = false;
  // Confirms the starting point: the entry is marked retained and has a location. Without this
  // check the refusal below might have another cause than the location that the test removes.
  ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) {
    auto& entry = entries.at(bound.reading_id);
    located = entry.retained && entry.retained_location.has_value();
  }));
  ASSERT_TRUE(located);
  // Stands for a user who closes the dialog. The export then succeeds with the JSON text null and
  // writes nothing, which makes it a way to run the checks alone.
  const auto cancelled = [](const std::string&) -> Result<std::optional<fs::path>, CommandError> { return std::nullopt; };
  auto offered = export_selection_workbook(bound.project, bound.workbook, "p1-selection-run-1.xlsx", "Ana", &bound.packet,
                                           cancelled);
  ASSERT_TRUE(offered) << offered.error().message;
  EXPECT_EQ(*offered, "null");

  // The reading in memory still reproduces the reconciliation, but the place
  // it was retained is no longer known, so it cannot be read again.
  ASSERT_TRUE(ntb::native_acceptance_registry().with(
      [&](auto& entries) { entries.at(bound.reading_id).retained_location.reset(); }));
  // Only the location was cleared; the entry is still present and still marked retained. The
  // refusal therefore has its own message, different from the one for an erased acceptance.
  auto refused = testing::call_planner("export_audit_selection_workbook", bound.export_arguments());
  EXPECT_EQ(refused, (platform::BridgeAnswer{false, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                                                        "The retained reading location is missing.")}));
}

void put_u32(std::string& out, std::uint32_t n) {
  // Writes the lowest byte first whatever the machine's own byte order. For example 300, which is
  // 0x12C, becomes the bytes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFFu));
}

// The page's transfer frame of a sample.
std::string frame(std::string_view destination, const std::vector<std::uint8_t>& packet,
                  const std::vector<std::uint8_t>& workbook) {
  // The header takes 12 bytes: four of magic, then the lengths of the destination and the packet.
  // No length is written for the workbook, which is whatever follows the packet. For "revenue" the
  // first length is 7, so the packet starts at byte 19.
  std::string out = "LSP1";
  put_u32(out, static_cast<std::uint32_t>(destination.size()));
  put_u32(out, static_cast<std::uint32_t>(packet.size()));
  out.append(destination).append(packet.begin(), packet.end()).append(workbook.begin(), workbook.end());
  return out;
}

// The bound section stored in its managed folder, as the engagement document
// there names it (or, with `entity`, under another client's name).
void store_engagement(const BoundExport& bound, const std::string& entity = {}) {
  // The identifiers, revision and details are copied from the project, so that the document and
  // the project inside it agree unless the caller asks for another client name.
  sp::engagement::Engagement engagement;
  engagement.engagement_id = bound.project.engagement.engagement_id;
  engagement.revision = bound.project.engagement.engagement_revision;
  engagement.details = bound.project.engagement.details;
  // The name is changed before the fingerprint is sealed. The stored document is thus well formed
  // and only disagrees with the folder it stands in.
  if (!entity.empty()) engagement.details.entity_name = entity;
  sp::engagement::EngagementAccount account;
  account.account_id = bound.project.engagement.account_id;
  account.account_name = "Revenue";
  account.project = bound.project;
  engagement.accounts.push_back(std::move(account));
  // Sealing comes last, once the account has been added, because the fingerprint has to cover the
  // finished document. A failed assertion leaves this helper only, and the calling test goes on.
  ASSERT_TRUE(sp::engagement::seal_engagement_fingerprint(engagement));
  auto stored = sp::storage::store_engagement_document(bound.folder / "audit-engagement.json", engagement, validate);
  ASSERT_TRUE(stored) << (stored ? "" : stored.error().message);
}

TEST(SaveReadingEngagement, ABoundSampleIsSavedOnlyFromItsCanonicalManagedEngagement) {
  BoundExport bound;
  ASSERT_FALSE(bound.workbook.empty());
  platform::testing::ScopedVariable profile{"USERPROFILE", (bound.root.path() / "profile").string()};
  // Points the command at the temporary root for the length of the test. The path is canonical, as
  // it is in BoundExport, so the command finds the folder that the fixture filled.
  platform::testing::ScopedVariable papers{"LEDVIK_PAPERS_ROOT", fs::canonical(bound.root.path()).string()};
  // One body serves both attempts. Only the engagement document on disk differs between the
  // refusal and the save.
  const std::string body = frame("revenue", bound.packet, bound.workbook);

  store_engagement(bound, "Beta Ltd");
  // The folder the document names does not exist: the managed-root check's refusal stands.
  auto foreign = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", body);
  EXPECT_EQ(foreign, (platform::BridgeAnswer{false, testing::error_json("AUDIT_TRIAL_BALANCE_STAGE_FAILED",
                                                                        "No such file or directory")}));
  EXPECT_FALSE(fs::exists(bound.folder / "audit-sample.v1.json"));

  // Overwrites the document with one that carries the project's own client name.
  store_engagement(bound);
  auto saved = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", body);
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_TRUE(fs::exists(bound.folder / "audit-sample.v1.xlsx"));
}

TEST(SaveReadingEngagement, AReadingOfAnotherEngagementIsCheckedInThatEngagementsFolder) {
  BoundExport bound;
  ASSERT_FALSE(bound.workbook.empty());
  platform::testing::ScopedVariable profile{"USERPROFILE", (bound.root.path() / "profile").string()};
  platform::testing::ScopedVariable papers{"LEDVIK_PAPERS_ROOT", fs::canonical(bound.root.path()).string()};
  store_engagement(bound);
  // The frozen reading now names Beta Ltd, whose folder holds a copy of Acme's engagement document.
  auto packet = json::read_strict_json_value(std::string(bound.packet.begin(), bound.packet.end())).value();
  // These helpers give references into the packet, so the edit below changes the packet in place.
  auto& side = srv::testing::object_of(srv::testing::array_of(srv::testing::object_of(packet)["sides"])[0]);
  auto& frozen = srv::testing::object_of(srv::testing::object_of(side["workbook"])["frozenTrialBalance"]);
  // Only the client name in the reading reference changes. The project in the packet still names
  // Acme, so the sample and its reading now point to different engagement folders.
  srv::testing::object_of(frozen["readingReference"])["clientName"] = json::Value("Beta Ltd");
  const std::string text = json::to_compact_text(packet).value();
  const fs::path beta = papers::engagement_folder(fs::canonical(bound.root.path()), "Beta Ltd", "2025-02-28").value();
  const std::string body = frame("revenue", bytes_of(text), bound.workbook);

  // The reading's engagement is looked for in its own folder, which is not there yet.
  auto missing = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", body);
  EXPECT_EQ(missing, (platform::BridgeAnswer{false, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                                                        "This engagement is no longer available. Reopen it from Ledvik Audit before saving.")}));

  fs::create_directories(beta);
  platform::testing::write_text(beta / "engagement.json", R"({"clientName":"Beta Ltd","yearEnd":"2025-02-28"})");
  // The copied document is well formed but carries Acme's details. Finding a document in Beta's
  // folder is therefore not enough: its contents have to belong to that folder as well.
  fs::copy_file(bound.folder / "audit-engagement.json", beta / "audit-engagement.json");
  auto copied = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", body);
  EXPECT_EQ(copied, (platform::BridgeAnswer{false, testing::error_json("AUDIT_TRIAL_BALANCE_STAGE_FAILED",
                                                                       "The accepted reading belongs to a different managed engagement.")}));
  // Neither of the two folders that the packet points to receives a packet.
  EXPECT_FALSE(fs::exists(bound.folder / "audit-sample.v1.json"));
  EXPECT_FALSE(fs::exists(beta / "audit-sample.v1.json"));
}

// A PPE section cut from its full ledger, reconciled against a reading
// retained in its managed engagement folder, sampled and finalised, stored in
// that folder's engagement document; with the workbook and the bound packet
// the page builds for it. The full-ledger sidecar is not written.
struct BoundPpeSave {
  // Stops one step short of a complete setup by leaving out the full ledger's sidecar. The save
  // test adds it in different forms, and the export test does without it.
  TempFolder root;
  fs::path folder;
  sp::testing::PpeSection section = sp::testing::ppe_section();
  sp::project::AuditProject project;
  PageSample sample;
  std::string body;

  BoundPpeSave() {
    folder = papers::engagement_folder(fs::canonical(root.path()), "Acme (Pty) Ltd", "2025-02-28").value();
    fs::create_directories(folder / "trial-balance-evidence" / "readings");
    platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");

    project = fixture::new_project("p1");
    project.details.account_or_cycle = "PPE";
    project.details.audit_objective = "Existence";
    project.details.purpose = "ppe";
    project.engagement.account_id = "a1";
    project.engagement.account_name = "Property, plant and equipment";
    // The fields above are assigned directly and not through a lifecycle call, so the project is
    // resealed after the last of them and before the library is asked to work on it.
    fixture::reseal(project);
    // The import comes first, then the scope that selects from it, then the reconciliation, then
    // the population. The minutes run from 1 to 3, and finalise_run takes 4, 5 and 6.
    auto accepted = sp::project::apply_accepted_import(project, section.project.accepted_import->import, "Ana", later(1));
    EXPECT_TRUE(accepted) << (accepted ? "" : accepted.error().message);
    auto scoped = sp::project::record_section_scope(project, section.scope, "Ana", later(2));
    EXPECT_TRUE(scoped) << (scoped ? "" : scoped.error().message);
    // The reconciliation is assigned from the section fixture and does not go through
    // record_reconciliation. The export test therefore enters the reading in the acceptance
    // registry itself.
    project.trial_balance_reconciliation = section.recon();
    // As preparing the section from the engagement ledger in this process leaves it.
    EXPECT_TRUE(sp::section_scope::require_native_scope_verification(project));
    auto definition = fixture::definition();
    // The same two codes return in the engagement account, in samplingAccountCodes and in the
    // packet's accountCodes. They have to be changed together, since the export refuses a sampling
    // scope that differs from the frozen one.
    definition.account_codes = {"1000", "1010"};
    auto populated = sp::project::apply_population(project, definition, "Ana", later(3));
    EXPECT_TRUE(populated) << (populated ? "" : populated.error().message);
    finalise_run(project, 4);

    const std::string reading_id = project.trial_balance_reconciliation->reading_reference->reading_id;
    // Retains the section's own packet under the reading identity that the reconciliation names,
    // in the same layout as BoundExport uses.
    platform::testing::write_text(folder / "trial-balance-evidence" / "readings" / (reading_id + ".json"),
                                  ntb::load_retained_reading(section.packet).value());

    sp::engagement::Engagement engagement;
    engagement.engagement_id = project.engagement.engagement_id;
    engagement.revision = project.engagement.engagement_revision;
    engagement.details = project.engagement.details;
    sp::engagement::EngagementAccount account;
    account.account_id = project.engagement.account_id;
    account.account_name = project.engagement.account_name;
    account.gl_account_codes = {"1000", "1010"};
    // The plan stored with the account and the plan sent in the packet below both come from
    // section.scope, so they match.
    account.ppe_plan = section.scope.ppe_plan;
    account.project = project;
    engagement.accounts.push_back(std::move(account));
    EXPECT_TRUE(sp::engagement::seal_engagement_fingerprint(engagement));
    auto stored = sp::storage::store_engagement_document(folder / "audit-engagement.json", engagement, validate);
    EXPECT_TRUE(stored) << (stored ? "" : stored.error().message);

    // These two members set the PPE packet apart from a revenue one. The export test narrows the
    // first and removes the second.
    json::Object ppe{{"samplingAccountCodes", json::Array{"1000", "1010"}},
                     {"ppe", records::record_to_value(section.scope.ppe_plan)}};
    sample = page_sample(project, "ppe", json::Array{"1000", "1010"}, std::move(ppe));
    body = frame("ppe", sample.packet, sample.workbook);
  }
};

TEST(SaveReadingEngagement, ABoundSectionIsSavedOnlyWithTheFullLedgerItWasCutFrom) {
  BoundPpeSave bound;
  ASSERT_FALSE(bound.body.empty());
  platform::testing::ScopedVariable profile{"USERPROFILE", (bound.root.path() / "profile").string()};
  platform::testing::ScopedVariable papers{"LEDVIK_PAPERS_ROOT", fs::canonical(bound.root.path()).string()};

  // Everything but the sidecar is in place, so the refusal names that file. The next two steps
  // supply it, first with the wrong engagement and then with the right one.
  auto missing = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", bound.body);
  EXPECT_EQ(missing, (platform::BridgeAnswer{false, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                                                        "Cannot read 'audit-engagement.ledger.json': No such file or directory")}));
  EXPECT_FALSE(fs::exists(bound.folder / "audit-sample.ppe.v1.json"));

  // A full ledger of another engagement under the sidecar's name.
  sp::testing::write_sidecar(bound.folder, "audit-engagement.ledger.json", bound.section.full, "eng-other");
  auto foreign = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", bound.body);
  EXPECT_EQ(foreign, (platform::BridgeAnswer{false, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                                                        "The reviewed full GL belongs to another engagement.")}));
  EXPECT_FALSE(fs::exists(bound.folder / "audit-sample.ppe.v1.json"));

  // Replaces the sidecar with the same ledger under the project's own engagement identity. That
  // identity is all that separates the save from the refusal before it.
  sp::testing::write_sidecar(bound.folder, "audit-engagement.ledger.json", bound.section.full,
                             bound.project.engagement.engagement_id);
  auto saved = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", bound.body);
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_TRUE(fs::exists(bound.folder / "audit-sample.ppe.v1.json"));
  EXPECT_TRUE(fs::exists(bound.folder / "audit-sample.ppe.v1.xlsx"));
}

TEST(ExportReadingAuthority, ABoundPpeSectionExportsOnlyWithItsFrozenPlanAndScopes) {
  BoundPpeSave bound;
  ASSERT_FALSE(bound.sample.workbook.empty());
  const std::string reading_id = bound.project.trial_balance_reconciliation->reading_reference->reading_id;
  // As accepting the reading in this process and retaining it in the engagement folder leaves it.
  ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) {
    // The values are given by position, so they have to follow any change in the order of the
    // entry's fields.
    entries[reading_id] = ntb::AcceptanceEntry{bound.section.packet, bound.folder, json::Value(nullptr), true, false};
  }));
  const auto cancelled = [](const std::string&) -> Result<std::optional<fs::path>, CommandError> { return std::nullopt; };
  // The dialog is cancelled each time, so a packet that passes the checks gives null and writes
  // nothing. Only the packet varies between calls; the project and workbook stay the same.
  const auto export_with = [&](const std::vector<std::uint8_t>& packet) {
    return export_selection_workbook(bound.project, bound.sample.workbook, "p1-selection-run-1.xlsx", "Ana", &packet,
                                     cancelled);
  };
  auto offered = export_with(bound.sample.packet);
  ASSERT_TRUE(offered) << offered.error().message;
  EXPECT_EQ(*offered, "null");

  auto packet = json::read_strict_json_value(std::string(bound.sample.packet.begin(), bound.sample.packet.end())).value();
  // Leaves out 1010 while the frozen scope still holds 1000 and 1010. A smaller scope is refused,
  // not accepted as a part of the larger one.
  srv::testing::object_of(packet)["samplingAccountCodes"] = json::Array{"1000"};
  auto narrowed = export_with(bytes_of(json::to_compact_text(packet).value()));
  ASSERT_FALSE(narrowed);
  EXPECT_EQ(narrowed.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                           "The directed PPE reconciliation or sampling scope differs from the frozen native scope."));
  // The packet still has the narrowed codes from the step above, yet the message is about the
  // missing plan. The absence of the plan is thus reported ahead of the difference in scope.
  srv::testing::object_of(packet).erase("ppe");
  auto unplanned = export_with(bytes_of(json::to_compact_text(packet).value()));
  ASSERT_FALSE(unplanned);
  EXPECT_EQ(unplanned.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                            "The directed PPE sample is missing its frozen sampling plan."));
  // Takes out the entry that this test added, as the registry belongs to the process and would
  // otherwise carry it into later tests.
  ASSERT_TRUE(ntb::native_acceptance_registry().with([&](auto& entries) { entries.erase(reading_id); }));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
