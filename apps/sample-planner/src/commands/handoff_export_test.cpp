/*
 * Tests the export of a finished audit sample, from the proposed file name through the destination
 * and file writing to the whole command. The later tests share a fixture that builds a finalised
 * project and a matching workbook, and stands in for the save dialog with a callable that logs the
 * names it is offered. That log and the folder listing show how far a refused export got: an empty
 * log means the refusal came before the dialog. Where several inputs are wrong at once, the
 * expected code fixes which check runs first.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/handoff_commands.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"
#include "ledvik/sample_planning/testing/handoff_fixtures.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace fixture = sample_planning::project::lifecycle_fixture;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The suggestion is reduced to a clean stem and the extension is then put back, so one without an
// extension gains it. If cleaning leaves nothing, the fallback stem is used.
TEST(ExportFileName, ProposesASafeNameFromTheSuggestion) {
  const std::string long_stem(200, 'a');
  struct Case {
    std::string suggested;
    std::string proposed;
  };
  // Forbidden and control characters count as spaces, and runs of spaces collapse to one, so
  // "a\t\n  b\x7f" gives "a b". That includes U+0085, written here as its two UTF-8 bytes. An
  // existing extension is removed when it is wholly lower or upper case, which is why "Run 3.Xlsx"
  // keeps its ending and gets a second. The stem is capped at 150 characters, not bytes: 149
  // letters b and two accented letters keep the first accented letter whole, 151 bytes in all.
  const Case cases[] = {
      {"P-1-selection-run-3.xlsx", "P-1-selection-run-3.xlsx"},
      {R"(*?:"<>|/\)", "Sample Planner working paper.xlsx"},
      {"   ", "Sample Planner working paper.xlsx"},
      {"Revenue:Sample", "Revenue Sample.xlsx"},
      {"Run 3.XLSX", "Run 3.xlsx"},
      {"Run 3.Xlsx", "Run 3.Xlsx.xlsx"},
      {"a\t\n  b\x7f", "a b.xlsx"},
      {"Sales \xC2\x85 review", "Sales review.xlsx"},
      {long_stem, std::string(150, 'a') + ".xlsx"},
      {std::string(149, 'b') + "\xC3\xA9\xC3\xA9", std::string(149, 'b') + "\xC3\xA9.xlsx"},
  };
  // The trace names the row in a failure message, since the assertions are the same for every row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(export_default_file_name(c.suggested, export_fallback_stem, "xlsx"), c.proposed);
  }
}

// The check returns the path to write or a refusal with a code, and creates nothing itself. Each
// refused path is built to break one rule, so its code shows which rule answered.
TEST(ExportDestination, AcceptsOnlyANewXlsxFileInAnExistingFolder) {
  TempFolder temp;
  write_text(temp / "taken.xlsx", "old");
  fs::create_directories(temp / "folder.xlsx");
  // The link points at an existing regular file, so following it would report an existing
  // destination. The expected symlink code shows that the link itself is examined.
  fs::create_symlink(temp / "taken.xlsx", temp / "link.xlsx");
  const std::string t = temp.path().string();
  struct Case {
    std::string path;
    std::string code;
  };
  // An existing folder with an .xlsx name has its own code, distinct from that of an existing
  // file. The last row holds the byte 0xFF, which cannot occur in UTF-8, so the name is refused
  // though the folder exists.
  const Case cases[] = {
      {"papers/run.xlsx", "AUDIT_EXPORT_PATH_MUST_BE_ABSOLUTE"},
      {t + "/../run.xlsx", "AUDIT_EXPORT_PATH_TRAVERSAL_REJECTED"},
      {t + "/run.xls", "AUDIT_EXPORT_FILE_TYPE_INVALID"},
      {t + "/run", "AUDIT_EXPORT_FILE_TYPE_INVALID"},
      {t + "/missing/run.xlsx", "AUDIT_EXPORT_PARENT_UNAVAILABLE"},
      {t + "/taken.xlsx", "AUDIT_EXPORT_DESTINATION_EXISTS"},
      {t + "/folder.xlsx", "AUDIT_EXPORT_NOT_REGULAR_FILE"},
      {t + "/link.xlsx", "AUDIT_EXPORT_SYMLINK_REJECTED"},
      {t + "/r\xff.xlsx", "AUDIT_EXPORT_FILE_NAME_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto refused = check_export_destination(c.path);
    // This must be a fatal assertion, because reading the error of an accepted path would be
    // invalid. It ends the whole test, not just this row.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
  }
  // The extension is matched without regard to case, and the name keeps the case it was given. The
  // folder part comes back in canonical form, so the expectation resolves the temporary folder
  // too, in case it is reached through a link.
  auto accepted = check_export_destination(t + "/Run.XlSx");
  ASSERT_TRUE(accepted) << accepted.error().message;
  EXPECT_EQ(*accepted, fs::canonical(temp.path()) / "Run.XlSx");
  EXPECT_EQ(read_text(temp / "taken.xlsx"), "old");
}

// The writer has to refuse an existing file by itself, since a file could appear between the
// destination check and the write.
TEST(ExportFile, IsCreatedNewAndLeftNowhereWhenItsWriteFails) {
  TempFolder temp;
  const std::vector<std::uint8_t> bytes(4096, 'x');
  ASSERT_TRUE(write_new_export_file(temp / "a.xlsx", bytes));
  EXPECT_EQ(read_text(temp / "a.xlsx").size(), 4096u);
  // The second write carries a single byte, so a size still at 4096 shows that the first file was
  // neither truncated nor replaced.
  auto again = write_new_export_file(temp / "a.xlsx", std::vector<std::uint8_t>{'y'});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, "AUDIT_EXPORT_DESTINATION_EXISTS");
  EXPECT_EQ(read_text(temp / "a.xlsx").size(), 4096u);

  // A file-size limit makes the write fail after the file was created.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, the write returns an error that the code under test can report.
  auto* previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Lowering just the soft limit lets the old value be restored without privileges. The 4096 bytes
  // cannot fit in 100, so the write must fail partway.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto failed = write_new_export_file(temp / "b.xlsx", bytes);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous_handler);
  // The limit and the handler are restored before this point because a fatal assertion returns at
  // once and would leave both changed for later tests in the process.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "AUDIT_EXPORT_WRITE_FAILED");
  // Calling rfind from position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(failed.error().message.rfind("Cannot write the Sample Planner export safely: ", 0), 0u);
  // The file had already been created when the write failed, so its absence shows that the partial
  // file was removed.
  EXPECT_FALSE(fs::exists(temp / "b.xlsx"));
}

// A finalised project, the workbook another writer made of its evidence, and
// a dialog that answers from a list.
class SelectionExport : public ::testing::Test {
 protected:
  TempFolder temp;
  sample_planning::project::AuditProject project = fixture::finalised();
  std::vector<std::uint8_t> workbook;
  std::vector<std::string> proposed;

  // The workbook is made from the evidence derived from the project, so the two agree until a test
  // alters one. A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    auto evidence = sample_planning::shared_reading_verification::intended_selection_evidence(project);
    ASSERT_TRUE(evidence) << evidence.error().message;
    workbook = sample_planning::selection_workbook::testing::write_paper(
        sample_planning::selection_workbook::testing::paper_for(
            sample_planning::shared_reading_verification::export_expectation(*evidence)));
  }

  // An empty choice stands for a cancelled dialog. The name is logged before the answer is given,
  // so a cancelled dialog is logged as well. The callable keeps a pointer to the fixture and must
  // not outlive it.
  ExportDialog answering(std::optional<fs::path> choice) {
    return [this, choice](const std::string& name) -> Result<std::optional<fs::path>, CommandError> {
      proposed.push_back(name);
      return choice;
    };
  }

  // Directory iteration has no defined order, so the names are sorted to allow comparison with a
  // fixed list. Subfolders are listed by name but not entered.
  [[nodiscard]] std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Cancelling is a success, not an error: the reply is the JSON text null. The name offered shows
// that the dialog was reached.
TEST_F(SelectionExport, ACancelledDialogWritesNothing) {
  auto cancelled = export_selection_workbook(project, workbook, "p1-selection-run-1.xlsx", "A. Auditor", nullptr,
                                             answering(std::nullopt));
  ASSERT_TRUE(cancelled) << cancelled.error().message;
  EXPECT_EQ(*cancelled, "null");
  EXPECT_EQ(proposed, std::vector<std::string>{"p1-selection-run-1.xlsx"});
  EXPECT_TRUE(entries().empty());
}

// The reply carries both the path written and the history entry, so one string serves for all the
// checks.
TEST_F(SelectionExport, WritesTheWorkbookAndRecordsItsFingerprintInTheHistory) {
  // The spaces around the actor are deliberate: the history must hold the trimmed name. The null
  // pointer means that no JSON packet goes with the workbook.
  auto exported = export_selection_workbook(project, workbook, "p1", "  A. Auditor ", nullptr,
                                            answering(temp / "Paper.xlsx"));
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(read_text(temp / "Paper.xlsx"), std::string(workbook.begin(), workbook.end()));
  auto reply = json::read_strict_json_value(*exported);
  ASSERT_TRUE(reply);
  const json::Value* path = reply->find("path");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->as_text() ? *path->as_text() : std::string(), (fs::canonical(temp.path()) / "Paper.xlsx").string());
  const std::string text = *exported;
  // The digest is taken from the bytes in memory rather than from the file, and the file was
  // compared with those bytes above. The view borrows the workbook's storage and copies nothing.
  const std::string digest = *core::source_sha256_hex(std::string_view(reinterpret_cast<const char*>(workbook.data()), workbook.size()));
  EXPECT_NE(text.find("Finalised working paper 'Paper.xlsx' generated with SHA-256 " + digest + "."), std::string::npos);
  // The search text has no space after the colon, so it relies on the reply being compact JSON.
  EXPECT_NE(text.find("\"kind\":\"export_generated\""), std::string::npos);
  EXPECT_NE(text.find("\"actor\":\"A. Auditor\""), std::string::npos);
}

// A user should not pick a file name for an export that is bound to fail, so these checks run
// before the dialog is shown.
TEST_F(SelectionExport, RefusesBeforeTheDialogWhatItWouldRefuseAfter) {
  struct Case {
    const char* what;
    std::string actor;
    std::vector<std::uint8_t> bytes;
    std::string code;
  };
  std::vector<std::uint8_t> changed = workbook;
  changed.resize(changed.size() / 2);
  const Case cases[] = {
      {"a blank actor", "   ", workbook, "AUDIT_EXPORT_ACTOR_REQUIRED"},
      {"a workbook that is not the run's", "A. Auditor", changed, "AUDIT_EXPORT_XLSX_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto refused = export_selection_workbook(project, c.bytes, "p1", c.actor, nullptr, answering(temp / "x.xlsx"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
  }
  EXPECT_TRUE(proposed.empty());
  EXPECT_TRUE(entries().empty());
  // This project was never finalised, and its state is what gets reported, even with a workbook
  // made for another project.
  auto draft = fixture::previewed();
  auto unfinalised = export_selection_workbook(draft, workbook, "p1", "A. Auditor", nullptr, answering(temp / "x.xlsx"));
  ASSERT_FALSE(unfinalised);
  EXPECT_EQ(unfinalised.error().code, "AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION");
}

// The project's validation comes first: a project that fails it is refused
// with its issues whatever else the call gets wrong.
TEST_F(SelectionExport, AProjectThatFailsValidationIsRefusedWithItsIssuesFirst) {
  sample_planning::project::AuditProject tampered = project;
  tampered.details.audit_objective = " ";
  // The expected issues come from the validator itself, so this test stays right if the wording or
  // number of issues changes. The guard below it keeps the later use of the first issue valid.
  const auto expected = sample_planning::project::validate_project_document(tampered);
  ASSERT_FALSE(expected.empty());
  std::vector<std::uint8_t> cut = workbook;
  cut.resize(cut.size() / 2);
  // This packet is wrong twice, in its schema and in its empty list of sides, yet neither may hide
  // the project's own issues.
  const std::string not_a_packet = R"({"schema":"ledvik.auditSample.v2","sides":[]})";
  const std::vector<std::uint8_t> bad_packet(not_a_packet.begin(), not_a_packet.end());
  struct Case {
    const char* what;
    std::string actor;
    const std::vector<std::uint8_t>* workbook;
    const std::vector<std::uint8_t>* packet;
  };
  // The first row has no other fault and sets the baseline; each later row adds one more, and the
  // refusal must stay the same. The byte vectors are held by pointer so that null can mean no
  // packet.
  const Case cases[] = {
      {"otherwise sound", "A. Auditor", &workbook, nullptr},
      {"with a blank actor", " ", &workbook, nullptr},
      {"with a workbook that is not the run's", "A. Auditor", &cut, nullptr},
      {"with a packet that names no side", "A. Auditor", &workbook, &bad_packet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto refused = export_selection_workbook(tampered, *c.workbook, "p1", c.actor, c.packet, answering(temp / "x.xlsx"));
    ASSERT_FALSE(refused);
    // The refusal takes its code and message from the first issue and still carries the complete
    // list.
    EXPECT_EQ(refused.error().code, expected.front().code);
    EXPECT_EQ(refused.error().message, expected.front().message);
    EXPECT_EQ(refused.error().issues.size(), expected.size());
  }
  EXPECT_TRUE(proposed.empty());
  EXPECT_TRUE(entries().empty());
}

// The packet's path is the chosen workbook path with its extension changed, so Paper.xlsx leads to
// Paper.json. Unlike the workbook, the packet may overwrite a file already there.
TEST_F(SelectionExport, WritesThePacketBesideTheWorkbookReplacingAnOldOne) {
  const json::Value packet = sample_planning::shared_reading_verification::testing::packet_for(
      project, {project.finalised_snapshots.back().sample_run.run_id});
  const std::string text = json::to_compact_text(packet).value();
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  write_text(temp / "Paper.json", "an older packet");
  auto exported = export_selection_workbook(project, workbook, "p1", "A. Auditor", &bytes, answering(temp / "Paper.xlsx"));
  ASSERT_TRUE(exported) << exported.error().message;
  // The packet goes in as compact text and comes out indented, so it is parsed and written anew
  // rather than copied byte for byte.
  EXPECT_EQ(read_text(temp / "Paper.json"), json::to_pretty_text(packet).value());
  EXPECT_EQ(entries(), (std::vector<std::string>{"Paper.json", "Paper.xlsx"}));
}

TEST_F(SelectionExport, APacketUnderAnotherSchemaLeavesNoWorkbook) {
  // The packet is valid for this run apart from its schema, so it passes the checks made before
  // the dialog. The refusal then has to come before the workbook is written, or a workbook would
  // remain without its packet.
  json::Value packet = sample_planning::shared_reading_verification::testing::packet_for(
      project, {project.finalised_snapshots.back().sample_run.run_id});
  (*packet.as_object())["schema"] = json::Value("ledvik.auditSample.v2");
  const std::string text = json::to_compact_text(packet).value();
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto refused = export_selection_workbook(project, workbook, "p1", "A. Auditor", &bytes, answering(temp / "Paper.xlsx"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_EXPORT_JSON_SCHEMA_INVALID");
  EXPECT_EQ(refused.error().message, "The sample JSON packet must use schema ledvik.auditSample.v1.");
  EXPECT_TRUE(entries().empty());
}

// What is refused once the dialog has answered keeps its order: the chosen
// destination, then the packet's schema, then the writing of the workbook
// and of the packet beside it. A refused write gives no reply, though the
// reply is made while the files are written.
TEST_F(SelectionExport, RefusalsAfterTheDialogKeepTheirOrder) {
  json::Value good = sample_planning::shared_reading_verification::testing::packet_for(
      project, {project.finalised_snapshots.back().sample_run.run_id});
  json::Value other = good;
  (*other.as_object())["schema"] = json::Value("ledvik.auditSample.v2");
  const auto bytes_of = [](const json::Value& value) {
    const std::string text = json::to_compact_text(value).value();
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const std::vector<std::uint8_t> good_bytes = bytes_of(good);
  const std::vector<std::uint8_t> other_bytes = bytes_of(other);
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* packet;
    std::string file;        // the chosen name, in a folder of its own
    bool json_taken;         // a folder stands where the packet goes
    bool size_limited;       // the workbook's write fails
    std::string code;
    std::string message_start;
    std::vector<std::string> left;
  };
  // The first row is wrong twice, and the destination wins over the schema. In the last row the
  // workbook is already written when the packet fails, and it stays; the Paper.json listed beside
  // it is the folder that blocked the packet.
  const Case cases[] = {
      {"an existing destination and a packet under another schema", &other_bytes, "taken.xlsx", false, false,
       "AUDIT_EXPORT_DESTINATION_EXISTS", "Sample Planner exports create new files only", {"taken.xlsx"}},
      {"a packet under another schema", &other_bytes, "Paper.xlsx", false, false, "AUDIT_EXPORT_JSON_SCHEMA_INVALID",
       "The sample JSON packet must use schema ledvik.auditSample.v1.", {}},
      {"a workbook whose write fails", &good_bytes, "Paper.xlsx", false, true, "AUDIT_EXPORT_WRITE_FAILED",
       "Cannot write the Sample Planner export safely: ", {}},
      {"a packet that cannot be written", &good_bytes, "Paper.xlsx", true, false, "AUDIT_EXPORT_JSON_WRITE_FAILED",
       "The JSON packet beside the workbook could not be written: ", {"Paper.json", "Paper.xlsx"}},
  };
  // Folders are numbered from 1 in row order, so the row with the existing file must stay first
  // for the final assertion to find it.
  int folder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path where = temp / std::to_string(++folder);
    fs::create_directories(where);
    if (c.file == "taken.xlsx") write_text(where / c.file, "old");
    if (c.json_taken) fs::create_directories(where / "Paper.json");
    // The log is shared by all the rows, so it is emptied to let each row expect exactly one name.
    proposed.clear();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100;
    // Rows without a size limit set the current limit again, which changes nothing and keeps a
    // single path for all rows. The limited row needs a workbook larger than 100 bytes.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, c.size_limited ? &small : &before), 0);
    auto refused = export_selection_workbook(project, workbook, "p1", "A. Auditor", c.packet, answering(where / c.file));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous_handler);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message.rfind(c.message_start, 0), 0u) << refused.error().message;
    // One logged name proves that the dialog was asked once and that the refusal came after it.
    // The suggestion "p1" reaches the dialog with its extension added.
    EXPECT_EQ(proposed, std::vector<std::string>{"p1.xlsx"});
    // The fixture's own listing would show the numbered folders, so this row's folder is listed
    // here instead.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(where)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
  }
  // The refused export left the earlier file's content alone.
  EXPECT_EQ(read_text(temp / "1" / "taken.xlsx"), "old");
}

// The checks before the dialog refuse in their order whatever else is wrong:
// the actor, then the workbook, then the packet (read from its bytes as
// given: one byte changed, or cut short).
TEST_F(SelectionExport, ChecksBeforeTheDialogRefuseWithTheFirstThatFails) {
  const json::Value good = sample_planning::shared_reading_verification::testing::packet_for(
      project, {project.finalised_snapshots.back().sample_run.run_id});
  const std::string text = json::to_compact_text(good).value();
  const std::string fingerprint = project.finalised_snapshots.back().snapshot_fingerprint;
  // The altered byte lies inside the fingerprint, so the packet remains readable JSON but no
  // longer identifies this run. The check for npos must come before the index is used.
  const std::size_t at = text.find(fingerprint);
  ASSERT_NE(at, std::string::npos);
  std::string changed_text = text;
  // Choosing b when the character is already a, and a otherwise, guarantees a real change whatever
  // the fingerprint holds.
  changed_text[at] = changed_text[at] == 'a' ? 'b' : 'a';
  const std::vector<std::uint8_t> good_packet(text.begin(), text.end());
  const std::vector<std::uint8_t> changed_packet(changed_text.begin(), changed_text.end());
  const std::vector<std::uint8_t> cut_packet(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2));
  std::vector<std::uint8_t> cut_workbook = workbook;
  cut_workbook.resize(cut_workbook.size() / 2);
  std::vector<std::uint8_t> changed_workbook = workbook;
  // Flipping the lowest bit always changes the byte and keeps the length, so this covers damage
  // that a size check would miss.
  changed_workbook[changed_workbook.size() / 2] ^= 0x01;
  // The workbook's refusals are its own check's.
  auto evidence = sample_planning::shared_reading_verification::intended_selection_evidence(project);
  ASSERT_TRUE(evidence);
  // Running the check directly gives the code and message that the export must pass on unchanged.
  // A workbook that verified would give two empty strings, which the assertions on the code below
  // would catch.
  const auto workbook_refusal = [&](const std::vector<std::uint8_t>& bytes) {
    auto checked = sample_planning::selection_workbook::verify_selection_workbook(
        bytes, sample_planning::shared_reading_verification::export_expectation(*evidence));
    return checked ? std::pair<std::string, std::string>() : std::pair(checked.error().code, checked.error().message);
  };
  const auto cut_refusal = workbook_refusal(cut_workbook);
  const auto changed_refusal = workbook_refusal(changed_workbook);
  ASSERT_EQ(cut_refusal.first, "AUDIT_EXPORT_XLSX_INVALID");
  ASSERT_EQ(changed_refusal.first, "AUDIT_EXPORT_XLSX_INVALID");
  struct Case {
    const char* what;
    std::string actor;
    const std::vector<std::uint8_t>* workbook;
    const std::vector<std::uint8_t>* packet;
    std::string code;
    std::string message;
  };
  // Each row leaves the later inputs wrong as well, down to the packet: the first has a blank
  // actor, a cut workbook and a changed packet, and must report the actor. The last two rows
  // separate a readable packet with the wrong identity from one that cannot be parsed.
  const Case cases[] = {
      {"a blank actor and a changed packet", " ", &cut_workbook, &changed_packet, "AUDIT_EXPORT_ACTOR_REQUIRED",
       "A nonblank export actor is required."},
      {"a cut workbook and a changed packet", "A. Auditor", &cut_workbook, &changed_packet, cut_refusal.first,
       cut_refusal.second},
      {"a changed workbook and a cut packet", "A. Auditor", &changed_workbook, &cut_packet, changed_refusal.first,
       changed_refusal.second},
      {"a packet with one byte changed", "A. Auditor", &workbook, &changed_packet,
       "AUDIT_SHARED_READING_CONTEXT_INVALID", "The directed sample's native frozen identity changed."},
      {"a packet cut short", "A. Auditor", &workbook, &cut_packet, "AUDIT_SHARED_READING_CONTEXT_INVALID",
       "The sample JSON is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto refused = export_selection_workbook(project, *c.workbook, "p1", c.actor, c.packet, answering(temp / "x.xlsx"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
  }
  EXPECT_TRUE(proposed.empty());
  EXPECT_TRUE(entries().empty());
  // The unaltered inputs export successfully, which shows that the refusals above came from the
  // alterations and not from a packet that could never pass.
  auto exported = export_selection_workbook(project, workbook, "p1", "A. Auditor", &good_packet,
                                            answering(temp / "Paper.xlsx"));
  ASSERT_TRUE(exported) << exported.error().message;
}

// This packet also has the wrong schema, but the missing sides are reported, because the schema is
// examined after the dialog and the sides before it.
TEST_F(SelectionExport, APacketThatNamesNoSideIsRefusedBeforeTheDialog) {
  const std::string not_a_packet = R"({"schema":"ledvik.auditSample.v2","sides":[]})";
  const std::vector<std::uint8_t> bytes(not_a_packet.begin(), not_a_packet.end());
  auto refused = export_selection_workbook(project, workbook, "p1", "A. Auditor", &bytes, answering(temp / "x.xlsx"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_SHARED_READING_CONTEXT_INVALID");
  EXPECT_TRUE(proposed.empty());
  EXPECT_TRUE(entries().empty());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
