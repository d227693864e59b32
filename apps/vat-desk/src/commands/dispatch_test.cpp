#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/files/testing/ended_process.hpp"
#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/generated_file.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "lib/application.hpp"
#include "lib/pdf_picker.hpp"
#include "lib/workbook_file.hpp"

namespace ledvik::vat_desk {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;

using program_kit::test_support::Answer;

std::string as_json_text(std::string_view text) { return platform::json_quote(text); }

// A workbook of the current layout with no clients and the given members
// besides ("" for none), compact as the page sends it.
std::string workbook(std::string_view members = "") {
  return R"({"clients":[],"version":2)" + std::string(members.empty() ? "" : ",") + std::string(members) + "}";
}
// The same as the file stores it, the members given as their pretty lines.
std::string stored_workbook(std::string_view member_lines = "") {
  return "{\n  \"clients\": [],\n" + std::string(member_lines) + "  \"version\": 2\n}";
}

// Calls go through the real bridge: the window's gate, then the dispatcher,
// with a scratch roaming folder and a lock of the test's own.
class VatDeskFixture : public ::testing::Test {
 protected:
  VatDeskFixture() : script_("LEDVIK_DIALOG_SCRIPT", std::nullopt) {
    setting.roaming = [root = temp.path() / "roaming"] { return Result<fs::path, std::string>(root); };
    setting.lock = &lock;
  }

  [[nodiscard]] fs::path folder() const { return temp.path() / "roaming" / "com.ledvik.vatdesk"; }
  [[nodiscard]] fs::path active() const { return folder() / "vat-desk-workbook.json"; }
  [[nodiscard]] fs::path backup() const { return folder() / "vat-desk-workbook.json.bak"; }
  [[nodiscard]] fs::path corrupt() const { return folder() / "vat-desk-workbook.json.corrupt"; }

  Answer call(std::string name, std::string args = "{}") const {
    return program_kit::test_support::call_through_window(build_application_config(), make_command_handler(setting),
                                                          std::move(name), std::move(args));
  }

  Answer load() const { return call("load_vat_workbook"); }
  // The load reply's revision member for the active file as it is now.
  [[nodiscard]] std::string revision_member() const {
    return R"(,"revision":")" + revision_of(read_text(active())) + "\"";
  }
  // The revision a window that read the file as it is now names (none: no file).
  [[nodiscard]] std::string stored_revision() const {
    return fs::exists(active()) ? revision_of(read_text(active())) : std::string();
  }
  // The files in the folder, not counting the token file the save guard locks.
  [[nodiscard]] long files_beside_the_lock() const {
    long n = 0;
    for (const auto& entry : fs::directory_iterator(folder())) n += entry.path().filename() != ".vat-desk-workbook.json.lock";
    return n;
  }
  // A save by a window that read the file as it is now (or found none).
  Answer save(const std::string& workbook) const {
    const std::string read = stored_revision();
    return call("save_vat_workbook", R"({"workbook":)" + workbook + R"(,"revision":)" + as_json_text(read) + "}");
  }

  // Scripts the dialogs' answers; gives the log of what they were asked.
  fs::path script(const std::string& answers) {
    const fs::path file = temp.path() / ("dialogs-" + std::to_string(++scripts_) + ".json");
    write_text(file, answers);
    script_in_use_.emplace("LEDVIK_DIALOG_SCRIPT", file.string());
    return fs::path(file.string() + ".log");
  }

  TempFolder temp;
  StorageLock lock;
  VatDeskSetting setting;

 private:
  ScopedVariable script_;
  std::optional<ScopedVariable> script_in_use_;
  int scripts_ = 0;
};

// ---- The table, the manifest and the window --------------------------------------

TEST(VatDeskCommandTable, PageCommandTypesMatchTheTable) {
  program_kit::test_support::expect_generated_file("apps/vat-desk/ui/src/generated/commandTable.ts", page_command_table());
}

TEST(VatDeskCommandTable, SevenNamesInTheTableTheManifestAndTheGate) {
  const std::set<std::string> expected = {"load_vat_workbook", "save_vat_workbook", "set_aside_vat_workbook", "pick_vat201_pdfs",
                                          "export_vat_workbook", "read_pdf_text", "pick_statement_pdf"};
  std::set<std::string> inline_names;
  std::set<std::string> table;
  for (const program_kit::CommandEntry& e : vat_desk_command_entries()) {
    table.insert(std::string(e.name));
    if (e.runs == program_kit::RunsOn::WindowThread) inline_names.insert(std::string(e.name));
  }
  EXPECT_EQ(table, expected);
  EXPECT_EQ(inline_names, (std::set<std::string>{"load_vat_workbook", "save_vat_workbook", "set_aside_vat_workbook"}));
  EXPECT_EQ(vat_app_commands_permissions(),
            (std::vector<std::string>{"allow-export-vat-workbook", "allow-load-vat-workbook", "allow-pick-statement-pdf",
                                      "allow-pick-vat201-pdfs", "allow-read-pdf-text", "allow-save-vat-workbook",
                                      "allow-set-aside-vat-workbook"}));

  const platform::AppConfig config = build_application_config();
  platform::CommandGate gate(config.permissions, config.capability, "main");
  for (const std::string& name : expected) EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
  for (const char* granted : {"plugin:dialog|message", "plugin:dialog|confirm", "plugin:dialog|open", "plugin:dialog|save",
                              "plugin:shell|open"}) {
    EXPECT_EQ(gate.check(granted), platform::GateVerdict::ShellCommand) << granted;
  }
  for (const char* refused : {"plugin:shell|execute", "plugin:window|set_title", "Load_vat_workbook", "load_vat_workbook ",
                              "load_vat_workboo", ""}) {
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ProgramCommand) << refused;
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ShellCommand) << refused;
  }
  platform::CommandCall unknown{"load_vat_workboo", "{}", platform::Responder([](platform::BridgeAnswer) {})};
  EXPECT_FALSE(make_command_handler(VatDeskSetting{})(unknown));
}

TEST(VatDeskProgramConfig, IdentityWindowPolicyAndPlugins) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik VAT Desk");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.vatdesk");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik VAT Desk");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 600);
  EXPECT_EQ(config.content_security_policy, program_kit::program_content_security_policy);
  ASSERT_NE(config.assets, nullptr);
  const program_kit::ProgramStart start = program_start();
  EXPECT_TRUE(start.dialog_plugin);
  EXPECT_TRUE(start.shell_plugin);
}

// ---- The workbook file ---------------------------------------------------------------

// A write killed before its rename leaves its temporary file beside the
// active file; the next start clears those of ended processes and keeps
// every other file.
TEST_F(VatDeskFixture, TheStartClearsTemporaryFilesOfKilledWrites) {
  fs::create_directories(folder());
  platform::testing::write_text(active(), "{}");
  const fs::path left = folder() / files::testing::ended_writers_temporary("vat-desk-workbook.json");
  const fs::path live = folder() / ("vat-desk-workbook.json." + std::to_string(::getpid()) + "-0.tmp");
  platform::testing::write_text(left, "half");
  platform::testing::write_text(live, "under way");
  remove_abandoned_temporaries(setting.roaming);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_EQ(platform::testing::read_text(active()), "{}");
}

TEST_F(VatDeskFixture, AFirstStartFindsNothing) {
  const Answer a = load();
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"workbook":null,"recoveryNotice":null,"recoveredFromBackup":false,"revision":null})");
  EXPECT_TRUE(fs::is_directory(folder()));
}

TEST_F(VatDeskFixture, SavesKeepKeysSortedAndTheBackupHoldsThePreviousSave) {
  ASSERT_TRUE(save(R"({"zeta":1,"version":2,"alpha":{"y":true,"b":[2,{"d":0,"c":"x"}]},"clients":[]})").ok);
  const std::string first =
      "{\n  \"alpha\": {\n    \"b\": [\n      2,\n      {\n        \"c\": \"x\",\n        \"d\": 0\n      }\n    ],\n"
      "    \"y\": true\n  },\n  \"clients\": [],\n  \"version\": 2,\n  \"zeta\": 1\n}";
  EXPECT_EQ(read_text(active()), first);
  EXPECT_FALSE(fs::exists(backup()));
  ASSERT_TRUE(save(workbook(R"("second":2)")).ok);
  EXPECT_EQ(read_text(backup()), first);
  EXPECT_EQ(read_text(active()), stored_workbook("  \"second\": 2,\n"));
  const Answer a = load();
  EXPECT_EQ(a.json, R"({"workbook":{"clients":[],"second":2,"version":2},"recoveryNotice":null,"recoveredFromBackup":false)" + revision_member() + "}");
}

// Each damage is kept under its own name: the copy an earlier recovery kept
// is never written over by a later one.
TEST_F(VatDeskFixture, ADamagedActiveFileIsKeptAsCorruptAndReplacedFromTheBackup) {
  const std::vector<std::pair<std::string, fs::path>> damages = {
      {"{", corrupt()}, {R"({"a":1,"a":2})", folder() / "vat-desk-workbook.json.corrupt-2"}};
  for (const auto& [damaged, kept_as] : damages) {
    SCOPED_TRACE(damaged);
    write_text(active(), damaged);
    write_text(backup(), workbook(R"("kept":true)"));
    const Answer a = load();
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, R"({"workbook":{"clients":[],"kept":true,"version":2},"recoveryNotice":)" +
                          as_json_text("The saved VAT Desk file was damaged. Ledvik restored the last valid backup and "
                                 "preserved the damaged file as '" +
                                 kept_as.string() + "'.") +
                          R"(,"recoveredFromBackup":true)" + revision_member() + "}");
    EXPECT_EQ(read_text(kept_as), damaged);
    EXPECT_EQ(read_text(active()), stored_workbook("  \"kept\": true,\n"));
  }
  EXPECT_EQ(read_text(corrupt()), "{");
}

// A stored file past the limit is refused from its size as a damaged one,
// and left as it was; with a sound backup the backup is restored.
TEST_F(VatDeskFixture, AStoredFilePastTheLimitIsDamagedUnread) {
  fs::create_directories(folder());
  {
    std::ofstream out(active(), std::ios::binary);
    out << "[";
    out.seekp(static_cast<std::streamoff>(stored_document_limit));
    out << "]";
  }
  Answer a = load();
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("VAT Desk could not open the saved file and no valid backup is available. "
                                 "Failed to read VAT Desk state '" +
                                 active().string() + "': larger than " + std::to_string(stored_document_limit) + " bytes"));
  EXPECT_EQ(fs::file_size(active()), stored_document_limit + 1);
  write_text(backup(), workbook(R"("kept":true)"));
  a = load();
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_NE(a.json.find(R"("workbook":{"clients":[],"kept":true,"version":2})"), std::string::npos) << a.json;
  EXPECT_EQ(fs::file_size(corrupt()), stored_document_limit + 1);
}

// A workbook that would be larger than a stored one is read is not saved: the
// active file and its backup stay byte for byte, and the next start opens it.
TEST_F(VatDeskFixture, AWorkbookLargerThanIsReadIsNotSavedAndTheFilesKept) {
  ASSERT_TRUE(save(workbook(R"("first":1)")).ok);
  ASSERT_TRUE(save(workbook(R"("second":2)")).ok);
  const std::string active_before = read_text(active());
  const std::string backup_before = read_text(backup());
  // A workbook of one text whose file is exactly `size` bytes.
  auto workbook_of_size = [](std::uint64_t size) {
    const std::size_t frame = stored_workbook("  \"t\": \"\",\n").size();
    return *json::read_strict_json_value(workbook(R"("t":")" + std::string(static_cast<std::size_t>(size) - frame, 'x') + "\""));
  };
  auto saved = save_vat_workbook(setting.roaming, lock, workbook_of_size(stored_document_limit + 1), stored_revision());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), workbook_too_large_text());
  EXPECT_EQ(saved.error(),
            "Failed to save VAT Desk state safely: the workbook would be larger than 64 MiB, the largest VAT Desk "
            "file the program reads; nothing was changed.");
  EXPECT_EQ(read_text(active()), active_before);
  EXPECT_EQ(read_text(backup()), backup_before);
  EXPECT_EQ(files_beside_the_lock(), 2);
  EXPECT_EQ(load().json, R"({"workbook":{"clients":[],"second":2,"version":2},"recoveryNotice":null,"recoveredFromBackup":false)" + revision_member() + "}");

  // One of exactly the limit is saved and opens again as it was.
  const json::Value largest = workbook_of_size(stored_document_limit);
  auto kept = save_vat_workbook(setting.roaming, lock, largest, stored_revision());
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(fs::file_size(active()), stored_document_limit);
  auto back = load_vat_workbook(setting.roaming, lock);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_FALSE(back->recovered_from_backup);
  ASSERT_TRUE(back->workbook.has_value());
  EXPECT_EQ(*back->workbook, largest);
}

// A backup within the read limit whose restored file would be larger than
// is read back (kept compact, pretty-printed on restore) is not restored:
// the damaged or missing file and the backup stay as they were, and no
// damaged copy is made.
TEST_F(VatDeskFixture, ABackupThatWouldBeRestoredLargerThanIsReadIsRefusedAndTheFilesKept) {
  // Thirty-two arrays deep, then a million and a tenth ones: about 2 MiB
  // compact, about 72 MiB with each one on its own indented line.
  std::string backup_text = R"({"clients":[],"version":2,"deep":)" + std::string(32, '[');
  for (int i = 0; i < 1'100'000; ++i) backup_text += i == 0 ? "1" : ",1";
  backup_text += std::string(32, ']') + "}";
  const json::Value backup_value = *json::read_strict_json_value(backup_text);
  ASSERT_LT(backup_text.size(), stored_document_limit);
  ASSERT_GT(json::to_pretty_text(backup_value)->size(), stored_document_limit);
  const std::string refused =
      "VAT Desk could not restore the last valid backup: the workbook would be larger than 64 MiB, the largest VAT "
      "Desk file the program reads; nothing was changed.";
  struct Case {
    const char* name;
    std::optional<std::string> active;
  };
  for (const Case& c : {Case{"damaged file", std::string("{damaged")}, Case{"missing file", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (c.active) write_text(active(), *c.active);
    write_text(backup(), backup_text);
    auto loaded = load_vat_workbook(setting.roaming, lock);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), refused);
    const Answer a = load();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, as_json_text(refused));
    EXPECT_EQ(read_text(backup()), backup_text);
    if (c.active) {
      EXPECT_EQ(read_text(active()), *c.active);
    } else {
      EXPECT_FALSE(fs::exists(active()));
    }
    EXPECT_FALSE(fs::exists(corrupt()));
    EXPECT_EQ(files_beside_the_lock(), c.active ? 2 : 1);
  }
}

TEST_F(VatDeskFixture, ADamagedActiveFileWithoutAUsableBackupFailsAndStays) {
  write_text(active(), "{");
  Answer a = load();
  ASSERT_FALSE(a.ok);
  const std::string active_error = "VAT Desk state JSON is invalid in '" + active().string() +
                                   "': EOF while parsing an object at line 1 column 1";
  EXPECT_EQ(a.json, as_json_text("VAT Desk could not open the saved file and no valid backup is available. " + active_error));
  EXPECT_EQ(read_text(active()), "{");
  EXPECT_FALSE(fs::exists(corrupt()));

  write_text(backup(), "[1,");
  a = load();
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("VAT Desk could not open the saved file or its backup. Active error: " + active_error +
                           " Backup error: VAT Desk state JSON is invalid in '" + backup().string() +
                           "': EOF while parsing a value at line 1 column 3"));
  EXPECT_EQ(read_text(active()), "{");
  EXPECT_FALSE(fs::exists(corrupt()));
  // A save over the damaged file is refused, and both files stay as they are.
  const Answer refused = save(workbook());
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.json.rfind("\"Nothing was saved: the saved VAT Desk file could not be read as a workbook", 0), 0u)
      << refused.json;
  EXPECT_EQ(read_text(active()), "{");
  EXPECT_EQ(read_text(backup()), "[1,");
}

// ---- Files that read but are not a workbook --------------------------------------

// Acme's workbook as the page saves it, and Beta added beside it.
const std::string acme =
    R"({"activeClientId":"c1","clients":[{"clientName":"Acme","id":"c1","periods":[{"id":"p1","periodCode":"202503",)"
    R"("reconItems":[],"vat201ManualOverrides":[]}]}],"updatedAt":"2026-03-01T00:00:00.000Z","version":2})";
const std::string acme_and_beta =
    R"({"activeClientId":"c2","clients":[{"clientName":"Acme","id":"c1","periods":[]},{"clientName":"Beta Traders",)"
    R"("id":"c2","periods":[]}],"updatedAt":"2026-03-02T00:00:00.000Z","version":2})";

struct Damage {
  const char* name;
  std::string bytes;           // empty: a sparse file of a gigabyte
  const char* reason;          // the words naming what is wrong, empty for a file that does not parse
};

std::vector<Damage> damages() {
  return {
      {"clients renamed", R"({"customers":[],"version":2})", "it has no list of clients"},
      {"an object for the clients", R"({"clients":{"c1":{"clientName":"Acme"}},"version":2})",
       "its clients are not a list"},
      {"a list for a client", R"({"clients":[["Acme"]],"version":2})", "client 1 is not a record"},
      {"an object for the periods", R"({"clients":[{"clientName":"Acme","periods":{"p1":{}}}],"version":2})",
       "the periods of client 1 are not a list"},
      {"a null reconciling item",
       R"({"clients":[{"clientName":"Acme","periods":[{"reconItems":[null]}]}],"version":2})",
       "entry 1 of the reconItems of period 1 of client 1 is not a record"},
      {"a financial year that is a record",
       R"({"clients":[{"clientName":"Acme","financialYear":{"year":2026},"periods":[]}],"version":2})",
       "the financialYear of client 1 (Acme) is a record, not a whole number"},
      {"a financial year as text", R"({"clients":[{"clientName":"Acme","financialYear":"2026","periods":[]}],"version":2})",
       "the financialYear of client 1 (Acme) is text, not a whole number"},
      {"a year-end month of thirteen",
       R"({"clients":[{"clientName":"Acme","financialYearEndMonth":13,"periods":[]}],"version":2})",
       "the financialYearEndMonth of client 1 (Acme) is not a month from 1 to 12"},
      {"a period end as a number",
       R"({"clients":[{"clientName":"Acme","periods":[{"periodCode":"202503","periodEnd":20250331}]}],"version":2})",
       "the periodEnd of period 1 (202503) of client 1 (Acme) is a number, not text"},
      {"an object where the sources list is",
       R"({"clients":[{"clientName":"Acme","periods":[{"periodCode":"202503","vat201Sources":{"s1":{}}}]}],"version":2})",
       "the vat201Sources of period 1 (202503) of client 1 (Acme) is a record, not a list of records"},
      {"a books figure as text",
       R"({"clients":[{"clientName":"Acme","periods":[{"books":{"booksOutputVat":"150.00"},"periodCode":"202503"}]}],"version":2})",
       "the booksOutputVat of the books of period 1 (202503) of client 1 (Acme) is text, not a number or empty"},
      {"a reconciling item resolved as text",
       R"({"clients":[{"clientName":"Acme","periods":[{"periodCode":"202503","reconItems":[{"resolved":"yes"}]}]}],"version":2})",
       "the resolved of reconciling item 1 of period 1 (202503) of client 1 (Acme) is text, not yes or no (true or false)"},
      {"the active client as a number", R"({"activeClientId":7,"clients":[],"version":2})",
       "the activeClientId of the workbook is a number, not text or empty"},
      {"null", "null", "it holds null in place of a workbook"},
      {"an empty list", "[]", "it holds a list in place of a workbook"},
      {"the workbook wrapped in a list", "[" + acme + "]", "it holds a list in place of a workbook"},
      {"the layout as text", R"({"clients":[],"version":"2"})", "it is not a VAT Desk workbook of a layout this program reads"},
      {"another program's file",
       R"({"createdAt":"2026-03-01T08:00:00Z","entityName":"Acme","id":"tax-1","schemaVersion":"v0.1.1",)"
       R"("updatedAt":"2026-03-02T09:30:00Z","workbook":{"companyName":"Acme"},"yearOfAssessment":"2026-02-28"})",
       "it is not a VAT Desk workbook of a layout this program reads"},
      {"cut", acme.substr(0, 40), ""},
      {"a gigabyte", "", ""},
  };
}

class DamagedWorkbook : public VatDeskFixture {
 protected:
  void damage(const Damage& d) const {
    if (!d.bytes.empty()) return write_text(active(), d.bytes);
    std::ofstream out(active(), std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(std::uint64_t{1} << 30));
    out << "]";
  }
  // The file's bytes, or its size for the sparse one (read whole it would cost a gigabyte).
  [[nodiscard]] std::string fingerprint(const fs::path& file, const Damage& d) const {
    return d.bytes.empty() ? std::to_string(fs::file_size(file)) : read_text(file);
  }
};

// With Acme saved twice (the file and its backup both hold it), a file that
// parses but is not a workbook is damaged, as a cut one is: kept byte for
// byte as `.corrupt`, named in the notice, and the backup restored; the
// first new client is saved beside Acme, and after one more save Acme is
// still in the file and in its backup.
TEST_F(DamagedWorkbook, AFileThatIsNotAWorkbookIsKeptAndTheBackupRestoredWithTheEarlierClients) {
  for (const Damage& d : damages()) {
    SCOPED_TRACE(d.name);
    fs::remove_all(folder());
    ASSERT_TRUE(save(acme).ok);
    ASSERT_TRUE(save(acme).ok);
    const std::string backup_before = read_text(backup());
    damage(d);
    const std::string damaged = fingerprint(active(), d);

    const Answer a = load();
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_NE(a.json.find(R"("clientName":"Acme")"), std::string::npos) << a.json;
    EXPECT_NE(a.json.find(as_json_text("The saved VAT Desk file was damaged. Ledvik restored the last valid backup and "
                                       "preserved the damaged file as '" + corrupt().string() + "'.")),
              std::string::npos)
        << a.json;
    EXPECT_NE(a.json.find(R"("recoveredFromBackup":true)"), std::string::npos);
    EXPECT_EQ(fingerprint(corrupt(), d), damaged);
    EXPECT_EQ(read_text(backup()), backup_before);

    ASSERT_TRUE(save(acme_and_beta).ok);
    EXPECT_NE(read_text(backup()).find("\"Acme\""), std::string::npos);
    ASSERT_TRUE(save(acme_and_beta).ok);
    for (const fs::path& file : {active(), backup()}) {
      const std::string text = read_text(file);
      EXPECT_NE(text.find("\"Acme\""), std::string::npos) << file;
      EXPECT_NE(text.find("\"Beta Traders\""), std::string::npos) << file;
    }
    EXPECT_EQ(fingerprint(corrupt(), d), damaged);
  }
}

// Without a readable backup the load fails naming the file and why, the
// file stays byte for byte, a save over it is refused, and the one way on
// keeps it under another name before a new workbook starts.
TEST_F(DamagedWorkbook, WithoutAReadableBackupTheFileIsNamedKeptNeverSavedOverAndSetAsideOnRequest) {
  // A cut backup, and one that parses but holds a wrong type deep inside.
  const std::string wrong_shape_backup =
      R"({"clients":[{"clientName":"Acme","financialYear":{"year":2025},"periods":[]}],"version":2})";
  for (const std::string& unreadable_backup : {std::string("[1,"), wrong_shape_backup})
  for (const Damage& d : damages()) {
    SCOPED_TRACE(std::string(d.name) + " beside " + unreadable_backup);
    fs::remove_all(folder());
    fs::create_directories(folder());
    damage(d);
    write_text(backup(), unreadable_backup);
    const std::string damaged = fingerprint(active(), d);

    const Answer a = load();
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.json.rfind("\"VAT Desk could not open the saved file or its backup. Active error: ", 0), 0u) << a.json;
    EXPECT_NE(a.json.find("'" + active().string() + "'"), std::string::npos) << a.json;
    if (*d.reason != '\0') {
      EXPECT_NE(a.json.find("'" + active().string() + "' is not a VAT Desk workbook: " + d.reason + "."), std::string::npos)
          << a.json;
    }
    const Answer refused = save(acme_and_beta);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.json.rfind("\"Nothing was saved: the saved VAT Desk file could not be read as a workbook, so it "
                                 "was kept as it is and not replaced.", 0),
              0u)
        << refused.json;
    EXPECT_EQ(fingerprint(active(), d), damaged);
    EXPECT_EQ(read_text(backup()), unreadable_backup);
    EXPECT_FALSE(fs::exists(corrupt()));

    const fs::path kept_active = folder() / "vat-desk-workbook.json.damaged-1";
    const fs::path kept_backup = folder() / "vat-desk-workbook.json.bak.damaged-1";
    const Answer aside = call("set_aside_vat_workbook");
    ASSERT_TRUE(aside.ok) << aside.json;
    EXPECT_EQ(aside.json, as_json_text("The unreadable VAT Desk files were kept as '" + kept_active.string() + "', '" +
                                       kept_backup.string() + "'. A new workbook starts in '" + active().string() +
                                       "' with the first client you create."));
    EXPECT_EQ(fingerprint(kept_active, d), damaged);
    EXPECT_EQ(read_text(kept_backup), unreadable_backup);
    EXPECT_EQ(load().json, R"({"workbook":null,"recoveryNotice":null,"recoveredFromBackup":false,"revision":null})");
    ASSERT_TRUE(save(acme_and_beta).ok);
    ASSERT_TRUE(save(acme_and_beta).ok);
    EXPECT_EQ(fingerprint(kept_active, d), damaged);
    EXPECT_EQ(read_text(kept_backup), unreadable_backup);
  }
}

TEST_F(VatDeskFixture, SettingAsideIsRefusedOverAFileThatReadsAndTakesTheNextFreeName) {
  ASSERT_TRUE(save(acme).ok);
  const std::string saved = read_text(active());
  const Answer refused = call("set_aside_vat_workbook");
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, as_json_text("Nothing was set aside: the saved VAT Desk file reads as a workbook. Close and "
                                       "reopen VAT Desk to open it."));
  EXPECT_EQ(read_text(active()), saved);
  write_text(folder() / "vat-desk-workbook.json.damaged-1", "earlier");
  write_text(active(), "null");
  ASSERT_TRUE(call("set_aside_vat_workbook").ok);
  EXPECT_EQ(read_text(folder() / "vat-desk-workbook.json.damaged-1"), "earlier");
  EXPECT_EQ(read_text(folder() / "vat-desk-workbook.json.damaged-2"), "null");
  EXPECT_FALSE(fs::exists(active()));
}

// The window's own save of something that is not a workbook is refused and
// the files stay as they were; a newer program's file is left to the page
// and never saved over; a first-layout file still opens for the page to migrate.
TEST_F(VatDeskFixture, ASaveOfSomethingThatIsNotAWorkbookIsRefusedAndAFirstLayoutFileOpens) {
  ASSERT_TRUE(save(acme).ok);
  ASSERT_TRUE(save(acme).ok);
  const std::string active_before = read_text(active());
  for (const Damage& d : damages()) {
    if (*d.reason == '\0') continue;  // the cut and the large cannot be sent
    SCOPED_TRACE(d.name);
    const Answer a = save(d.bytes);
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.json, as_json_text(std::string("Failed to save VAT Desk state safely: the window sent no VAT Desk workbook (") +
                                   d.reason + "); nothing was changed."));
    EXPECT_EQ(read_text(active()), active_before);
    EXPECT_EQ(read_text(backup()), active_before);
  }
  const Answer newer_sent = save(R"({"clients":[],"version":3})");
  ASSERT_FALSE(newer_sent.ok);
  EXPECT_EQ(newer_sent.json, as_json_text("Failed to save VAT Desk state safely: the window sent no VAT Desk workbook (it "
                                          "is of a newer layout than this program writes); nothing was changed."));
  EXPECT_EQ(read_text(active()), active_before);
  // A newer program's file opens for the page to name, is never saved over,
  // and is set aside only on request.
  const std::string newer = R"({"clients":[],"version":3})";
  write_text(active(), newer);
  EXPECT_EQ(load().json, R"({"workbook":{"clients":[],"version":3},"recoveryNotice":null,"recoveredFromBackup":false)" + revision_member() + "}");
  const Answer over_newer = save(acme);
  ASSERT_FALSE(over_newer.ok);
  EXPECT_EQ(over_newer.json, as_json_text("Nothing was saved: the saved VAT Desk file '" + active().string() +
                                          "' was made by a newer version of Ledvik, so it was kept as it is and not "
                                          "replaced."));
  EXPECT_EQ(read_text(active()), newer);
  EXPECT_EQ(read_text(backup()), active_before);
  ASSERT_TRUE(call("set_aside_vat_workbook").ok);
  EXPECT_EQ(read_text(folder() / "vat-desk-workbook.json.damaged-1"), newer);
  EXPECT_EQ(read_text(backup()), active_before);

  write_text(active(), R"({"clientName":"Acme","periods":[],"vatNumber":"4123456789"})");
  const Answer v1 = load();
  ASSERT_TRUE(v1.ok) << v1.json;
  EXPECT_FALSE(fs::exists(corrupt()));
  EXPECT_NE(v1.json.find(R"("clientName":"Acme")"), std::string::npos);
}

// A save sent by command over a file that does not read (the page never
// sends one, a hostile request may) is refused even naming the damaged
// file's own revision: the file stays byte for byte, and its readable
// backup is never replaced by the damaged bytes.
TEST_F(DamagedWorkbook, ASaveSentOverADamagedFileIsRefusedAndItsReadableBackupKept) {
  for (const Damage& d : damages()) {
    if (d.bytes.empty()) continue;  // the gigabyte has no revision a window could name
    SCOPED_TRACE(d.name);
    fs::remove_all(folder());
    ASSERT_TRUE(save(acme).ok);
    ASSERT_TRUE(save(acme).ok);
    const std::string backup_before = read_text(backup());
    damage(d);
    const Answer refused = save(acme_and_beta);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.json.rfind("\"Nothing was saved: the saved VAT Desk file could not be read as a workbook, so it "
                                 "was kept as it is and not replaced.", 0),
              0u)
        << refused.json;
    if (*d.reason != '\0') {
      EXPECT_NE(refused.json.find(d.reason), std::string::npos) << refused.json;
    }
    EXPECT_EQ(read_text(active()), d.bytes);
    EXPECT_EQ(read_text(backup()), backup_before);
    EXPECT_FALSE(fs::exists(corrupt()));
  }
}

// Every save names the revision its window read. One left out, null, stale
// or of another type is refused in words over a stored file, and the file
// and its backup stay byte for byte; left out, it holds only while there is
// no file (a first save).
TEST_F(VatDeskFixture, ASaveWhoseRevisionIsMissingStaleOrOfAnotherTypeIsRefusedOverAStoredFile) {
  ASSERT_TRUE(save(acme).ok);
  ASSERT_TRUE(save(acme).ok);
  const std::string active_before = read_text(active());
  const std::string backup_before = read_text(backup());
  struct Case {
    const char* name;
    std::string revision_member;  // the member as sent, empty for none
    std::string refusal;          // the start of the words
  };
  const std::vector<Case> cases = {
      {"absent", "", stale_save_text()},
      {"null", R"(,"revision":null)", stale_save_text()},
      {"empty", R"(,"revision":"")", stale_save_text()},
      {"stale", R"(,"revision":")" + revision_of(acme_and_beta) + "\"", stale_save_text()},
      {"a number", R"(,"revision":7)", "invalid args `revision` for command `save_vat_workbook`"},
      {"a record", R"(,"revision":{"r":1})", "invalid args `revision` for command `save_vat_workbook`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = call("save_vat_workbook", R"({"workbook":)" + acme_and_beta + c.revision_member + "}");
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.json.rfind("\"" + c.refusal, 0), 0u) << a.json;
    EXPECT_EQ(read_text(active()), active_before);
    EXPECT_EQ(read_text(backup()), backup_before);
  }
  // With no file stored, a save that names none is the first save.
  fs::remove_all(folder());
  const Answer first = call("save_vat_workbook", R"({"workbook":)" + acme + "}");
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_EQ(first.json, as_json_text(revision_of(read_text(active()))));
}

// Two windows (two processes) that read the same 8 MiB workbook save at
// once or a little apart, in both orders: exactly one is told it saved, a
// third window finds what it saved, and the backup is the workbook both read.
TEST_F(VatDeskFixture, TwoProcessesSavingTheSameReadWorkbookAreOneSavedOneRefused) {
  const std::string padding(std::size_t{8} << 20, 'x');
  auto large = [&](const std::string& name) {
    return *json::read_strict_json_value(R"({"clients":[{"clientName":")" + name + R"(","id":"c1","notes":")" + padding +
                                         R"(","periods":[]}],"version":2})");
  };
  const json::Value base = large("Base");
  const json::Value alpha = large("Alpha");
  const json::Value beta = large("Beta");
  for (const int delay : {0, 5, 20, 60, 300}) {
    for (const bool alpha_first : {true, false}) {
      SCOPED_TRACE(std::to_string(delay) + " ms apart, " + (alpha_first ? "Alpha" : "Beta") + " first");
      fs::remove_all(folder());
      ASSERT_TRUE(save_vat_workbook(setting.roaming, lock, base, std::nullopt).has_value());
      const std::string read = stored_revision();
      const std::string base_text = read_text(active());
      auto saves = [&](const json::Value& workbook) {
        return [&, workbook] { return save_vat_workbook(setting.roaming, lock, workbook, read).has_value(); };
      };
      const auto outcome = program_kit::testing::save_in_two_processes(
          saves(alpha_first ? alpha : beta), saves(alpha_first ? beta : alpha), std::chrono::milliseconds(delay));
      ASSERT_TRUE(outcome.reported);
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      const bool alpha_saved = (outcome.first_saved == 1) == alpha_first;
      auto third = load_vat_workbook(setting.roaming, lock);
      ASSERT_TRUE(third.has_value()) << third.error();
      ASSERT_TRUE(third->workbook.has_value());
      EXPECT_FALSE(third->recovered_from_backup);
      EXPECT_EQ(*third->workbook, alpha_saved ? alpha : beta);
      EXPECT_EQ(read_text(backup()), base_text);
    }
  }
}

// ---- Two windows on one workbook -----------------------------------------------------

// The revision a load answers.
std::string revision_in(const Answer& loaded) {
  auto reply = json::read_strict_json_value(loaded.json);
  const json::Value* revision = reply ? reply->find("revision") : nullptr;
  return revision != nullptr && revision->as_text() != nullptr ? *revision->as_text() : std::string("<none>");
}

// Two windows open the same workbook (or both find none) and each saves its
// own client, in both orders: the later save names the revision it read and
// is refused in words, the earlier window's client stays in the file, and
// once the later window reads the file again its save keeps both.
TEST_F(VatDeskFixture, TwoWindowsSavingInBothOrdersLoseNothingAndTheLaterOneIsTold) {
  const std::string alpha = R"({"clients":[{"clientName":"Acme","id":"c1"},{"clientName":"Alpha","id":"ca"}],"version":2})";
  const std::string beta = R"({"clients":[{"clientName":"Acme","id":"c1"},{"clientName":"Beta","id":"cb"}],"version":2})";
  const std::string both =
      R"({"clients":[{"clientName":"Acme","id":"c1"},{"clientName":"Alpha","id":"ca"},{"clientName":"Beta","id":"cb"}],"version":2})";
  auto save_at = [&](const std::string& workbook_text, const std::string& revision) {
    return call("save_vat_workbook", R"({"workbook":)" + workbook_text + R"(,"revision":)" + as_json_text(revision) + "}");
  };
  for (const bool seeded : {true, false}) {
    for (const bool alpha_first : {true, false}) {
      SCOPED_TRACE(std::string(seeded ? "on a saved workbook" : "on a first start") + (alpha_first ? ", A first" : ", B first"));
      fs::remove_all(folder());
      if (seeded) {
        ASSERT_TRUE(save(R"({"clients":[{"clientName":"Acme","id":"c1"}],"version":2})").ok);
      }
      const std::string read_a = revision_in(load());
      const std::string read_b = revision_in(load());
      EXPECT_EQ(read_a, seeded ? revision_of(read_text(active())) : "<none>");
      const std::string first_read = seeded ? read_a : std::string();
      const std::string& first = alpha_first ? alpha : beta;
      const std::string& second = alpha_first ? beta : alpha;
      const Answer saved = save_at(first, first_read);
      ASSERT_TRUE(saved.ok) << saved.json;
      EXPECT_EQ(saved.json, as_json_text(revision_of(read_text(active()))));
      const std::string after_first = read_text(active());

      const Answer stale = save_at(second, seeded ? read_b : std::string());
      ASSERT_FALSE(stale.ok);
      EXPECT_EQ(stale.json, as_json_text(stale_save_text()));
      EXPECT_EQ(read_text(active()), after_first);

      // The later window reads the file again and saves its client beside the other.
      const std::string reread = revision_in(load());
      EXPECT_EQ(reread, revision_of(after_first));
      ASSERT_TRUE(save_at(both, reread).ok);
      const std::string text = read_text(active());
      for (const char* name : {"\"Acme\"", "\"Alpha\"", "\"Beta\""}) {
        if (!seeded && std::string_view(name) == "\"Acme\"") continue;
        EXPECT_NE(text.find(name), std::string::npos) << name;
      }
      EXPECT_NE(read_text(backup()).find(alpha_first ? "\"Alpha\"" : "\"Beta\""), std::string::npos);
    }
  }
}

TEST_F(VatDeskFixture, OnlyABackupIsRestoredWithTheMissingFileNotice) {
  write_text(backup(), workbook(R"("kept":1)"));
  const Answer a = load();
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"workbook":{"clients":[],"kept":1,"version":2},"recoveryNotice":)" +
                        as_json_text("The active VAT Desk file was missing. Ledvik restored the last valid backup.") +
                        R"(,"recoveredFromBackup":true)" + revision_member() + "}");
  EXPECT_EQ(read_text(active()), stored_workbook("  \"kept\": 1,\n"));
  EXPECT_FALSE(fs::exists(corrupt()));
}

TEST_F(VatDeskFixture, AStaleTemporaryFileGoesAtLoadAndAtSave) {
  const fs::path stale = folder() / "vat-desk-workbook.tmp";
  write_text(stale, "half");
  ASSERT_TRUE(load().ok);
  EXPECT_FALSE(fs::exists(stale));
  write_text(stale, "half");
  ASSERT_TRUE(save(workbook()).ok);
  EXPECT_FALSE(fs::exists(stale));
  // One that cannot be removed stops the load.
  fs::create_directories(stale / "inside");
  const Answer a = load();
  ASSERT_FALSE(a.ok);
  const std::string start = "\"Cannot remove stale VAT Desk temporary file '" + stale.string() + "': ";
  EXPECT_EQ(a.json.rfind(start, 0), 0u) << a.json;
}

TEST_F(VatDeskFixture, ASaveThatCannotWriteLeavesTheActiveFile) {
  ASSERT_TRUE(save(workbook(R"("first":1)")).ok);
  // The backup's name taken by a folder: refreshing the backup fails first.
  fs::create_directories(backup() / "inside");
  const Answer a = save(workbook(R"("second":2)"));
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.json.rfind("\"Cannot preserve the prior valid VAT Desk backup: Cannot replace file: ", 0), 0u) << a.json;
  EXPECT_EQ(read_text(active()), stored_workbook("  \"first\": 1,\n"));
  EXPECT_EQ(call("save_vat_workbook", "{}").json, as_json_text("command save_vat_workbook missing required key workbook"));
}

TEST_F(VatDeskFixture, AHolderThatStopsInsideTheLockLeavesItUnavailable) {
  auto broken = lock.run<bool>([]() -> Result<bool, std::string> { throw std::runtime_error("disk gone"); });
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "VAT Desk storage stopped unexpectedly: disk gone");
  for (const Answer& a : {load(), save(workbook())}) {
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, as_json_text("VAT Desk storage lock is unavailable."));
  }
  EXPECT_FALSE(fs::exists(active()));
}

// ---- The VAT201 picker ------------------------------------------------------------------

TEST_F(VatDeskFixture, OneChosenPdfIsOneRecordUnderTheSingleTitle) {
  const fs::path pdf = temp.path() / "June return.pdf";
  write_text(pdf, std::string("%PDF\x00\xff", 6));
  const fs::path log = script(R"([")" + pdf.string() + R"("])");
  const Answer a = call("pick_vat201_pdfs", R"({"multiple":false})");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"([{"name":"June return.pdf","bytes":null}])");
  EXPECT_EQ(a.bytes, std::string("%PDF\x00\xff", 6));
  EXPECT_EQ(a.runs, (std::vector<platform::ByteRun>{{R"([0,"bytes"])", 6}}));
  const std::string asked = read_text(log);
  EXPECT_NE(asked.find(R"("title":"Choose the VAT201 PDF")"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("multiple":false)"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("filters":[{"extensions":["pdf"],"name":"PDF"}])"), std::string::npos) << asked;
}

TEST_F(VatDeskFixture, SeveralChosenPdfsKeepTheDialogsOrderAndACancelGivesNone) {
  const fs::path a_pdf = temp.path() / "b.pdf";
  const fs::path b_pdf = temp.path() / "a.pdf";
  write_text(a_pdf, "B");
  write_text(b_pdf, "A");
  const fs::path log = script(R"([[")" + a_pdf.string() + R"(",")" + b_pdf.string() + R"("], null])");
  Answer a = call("pick_vat201_pdfs", R"({"multiple":true})");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"([{"name":"b.pdf","bytes":null},{"name":"a.pdf","bytes":null}])");
  EXPECT_EQ(a.bytes, "BA");
  EXPECT_EQ(a.runs, (std::vector<platform::ByteRun>{{R"([0,"bytes"])", 1}, {R"([1,"bytes"])", 1}}));
  EXPECT_NE(read_text(log).find(R"("title":"Choose the VAT201 PDFs")"), std::string::npos) << read_text(log);
  a = call("pick_vat201_pdfs", R"({"multiple":true})");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, "[]");
}

TEST_F(VatDeskFixture, AChosenFileThatIsGoneFailsTheWholeChoice) {
  const fs::path there = temp.path() / "there.pdf";
  write_text(there, "%PDF");
  const fs::path gone = temp.path() / "gone.pdf";
  script(R"([[")" + there.string() + R"(",")" + gone.string() + R"("]])");
  const Answer a = call("pick_vat201_pdfs", R"({"multiple":true})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Cannot read " + gone.string() + ": No such file or directory"));
  EXPECT_EQ(call("pick_vat201_pdfs", "{}").json, as_json_text("command pick_vat201_pdfs missing required key multiple"));
}

TEST_F(VatDeskFixture, TheStatementPickerAnswersOneRecordUnderItsOwnTitleOrNull) {
  const fs::path pdf = temp.path() / "VATSA March.pdf";
  write_text(pdf, std::string("%PDF\x00\xff", 6));
  const fs::path gone = temp.path() / "gone.pdf";
  const fs::path log = script(R"([")" + pdf.string() + R"(", null, ")" + gone.string() + R"("])");
  Answer a = call("pick_statement_pdf");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"name":"VATSA March.pdf","bytes":null})");
  EXPECT_EQ(a.bytes, std::string("%PDF\x00\xff", 6));
  EXPECT_EQ(a.runs, (std::vector<platform::ByteRun>{{R"(["bytes"])", 6}}));
  const std::string asked = read_text(log);
  EXPECT_NE(asked.find(R"("title":"Choose the VATSA statement PDF")"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("multiple":false)"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("filters":[{"extensions":["pdf"],"name":"PDF"}])"), std::string::npos) << asked;
  a = call("pick_statement_pdf");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, "null");
  a = call("pick_statement_pdf");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Cannot read " + gone.string() + ": No such file or directory"));
}

TEST(VatDeskPicker, NamesAreTheFinalComponentWithBrokenBytesReplaced) {
  EXPECT_EQ(picked_name("/tmp/VAT 2025.pdf"), "VAT 2025.pdf");
  EXPECT_EQ(picked_name(fs::path(std::string("/tmp/a\xff" "b.pdf"))), "a\xEF\xBF\xBD" "b.pdf");
  EXPECT_EQ(picked_name("/"), "VAT201.pdf");
}

// ---- The PDF text and the export ---------------------------------------------------------

// A seed PDF of the text reader's fuzz corpus: its bytes, and the same as the JSON list a page sends.
struct SeedPdf {
  std::string bytes;
  std::string list;
};
SeedPdf seed_pdf(const std::string& name) {
  SeedPdf out{read_text(fs::path(LEDVIK_SOURCE_DIR) / "libs/pdf-text/src/pdf_text/fuzz-corpus/read_pdf_text" / name), {}};
  for (char c : out.bytes) out.list += (out.list.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
  return out;
}

TEST_F(VatDeskFixture, PdfTextAnswersThePagesOrTheReadersSentence) {
  const auto [bytes, list] = seed_pdf("two-lines.pdf");
  ASSERT_FALSE(bytes.empty());
  Answer a = call("read_pdf_text", R"({"bytes":[)" + list + "]}");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_TRUE(json::read_strict_json_value(a.json)) << a.json;
  EXPECT_NE(a.json.find(R"("sizeBytes":)" + std::to_string(bytes.size()) + "}"), std::string::npos) << a.json;
  EXPECT_NE(a.json.find(R"("rotation":0)"), std::string::npos) << a.json;
  EXPECT_LT(a.json.find(R"("text":"VAT201")"), a.json.find(R"("text":"Period")")) << a.json;

  // The page sends the bytes raw beside the order: the same reading.
  const Answer raw = program_kit::test_support::call_with_bytes_and_wait(make_command_handler(setting), "read_pdf_text",
                                                                         R"({"order":"reading"})", "bytes", bytes);
  EXPECT_EQ(raw.json, a.json);

  a = call("read_pdf_text", R"({"bytes":[37,80,68,70]})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Invalid PDF structure."));
  EXPECT_EQ(call("read_pdf_text", R"({"bytes":[256]})").ok, false);
}

TEST_F(VatDeskFixture, PdfTextComesInTheOrderAsked) {
  // Every box line of this return is drawn box, amount, "R" and then its label at the left.
  const auto [bytes, list] = seed_pdf("label-last.pdf");
  ASSERT_FALSE(bytes.empty());
  const auto first_r_before_label = [](const std::string& json) {
    return json.find(R"("text":"R")") < json.find(R"("text":"Standard")");
  };
  Answer content = call("read_pdf_text", R"({"bytes":[)" + list + R"(],"order":"content"})");
  ASSERT_TRUE(content.ok) << content.json;
  EXPECT_TRUE(first_r_before_label(content.json)) << content.json;
  for (const std::string& reading : {R"({"bytes":[)" + list + "]}", R"({"bytes":[)" + list + R"(],"order":"reading"})"}) {
    Answer a = call("read_pdf_text", reading);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_FALSE(first_r_before_label(a.json)) << a.json;
  }
  Answer wrong = call("read_pdf_text", R"({"bytes":[)" + list + R"(],"order":"sideways"})");
  EXPECT_FALSE(wrong.ok);
  EXPECT_NE(wrong.json.find("sideways"), std::string::npos) << wrong.json;
}

// Every row reaches its body with arguments of the right form and never
// answers that it is not available.
TEST_F(VatDeskFixture, EveryRowReachesItsBody) {
  script("[null, null, null]");
  const std::map<std::string_view, std::string> built = {
      {"load_vat_workbook", "{}"},
      {"save_vat_workbook", R"({"workbook":{}})"},
      {"set_aside_vat_workbook", "{}"},
      {"pick_vat201_pdfs", R"({"multiple":false})"},
      {"read_pdf_text", R"({"bytes":[1,2,3]})"},
      {"pick_statement_pdf", "{}"},
      {"export_vat_workbook", R"({"bytes":[1],"suggestedName":"VAT.xlsx"})"},
  };
  std::size_t rows = 0;
  for (const program_kit::CommandEntry& e : vat_desk_command_entries()) {
    const auto args = built.find(e.name);
    ASSERT_NE(args, built.end()) << e.name;
    SCOPED_TRACE(e.name);
    ++rows;
    const Answer a = call(std::string(e.name), args->second);
    EXPECT_FALSE(program_kit::test_support::is_not_available(a.json)) << a.json;
    // The arguments were read: the answer is the body's.
    EXPECT_FALSE(a.json.starts_with("\"command ") || a.json.starts_with("\"invalid args")) << a.json;
  }
  EXPECT_EQ(rows, built.size());
}

std::string byte_list(std::string_view bytes) {
  std::string list;
  for (char c : bytes) list += (list.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
  return "[" + list + "]";
}

TEST_F(VatDeskFixture, TheExportSavesTheBytesWhereTheDialogAnswersInANewFolder) {
  const std::string bytes("PK\x03\x04\x00\xff", 6);
  const fs::path chosen = temp.path() / "new" / "deeper" / "paper.xlsx";
  const fs::path log = script("[" + as_json_text(chosen.string()) + "]");
  const Answer a = call("export_vat_workbook", R"({"bytes":)" + byte_list(bytes) +
                                                   R"(,"suggestedName":"VAT Desk working paper - Acme Trading SA FY2025.xlsx"})");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, as_json_text(chosen.string()));
  EXPECT_EQ(read_text(chosen), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()), 1);
  const std::string asked = read_text(log);
  EXPECT_NE(asked.find(R"("kind":"save")"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("title":"Export VAT reconciliation to Excel")"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("filters":[{"extensions":["xlsx"],"name":"Excel"}])"), std::string::npos) << asked;
  // The name offered unchanged, with no folder before it.
  EXPECT_NE(asked.find(R"("defaultPath":"VAT Desk working paper - Acme Trading SA FY2025.xlsx")"), std::string::npos)
      << asked;
}

TEST_F(VatDeskFixture, TheExportOffersTheCleanedName) {
  struct Case {
    std::string suggested;
    std::string offered;
  };
  const Case cases[] = {
      {"VAT Desk working paper -  FY2025.xlsx", "VAT Desk working paper - FY2025.xlsx"},
      {".xlsx", "VAT Desk reconciliation.xlsx"},
      {"   ", "VAT Desk reconciliation.xlsx"},
      {"report.XLSX", "report.xlsx"},
      {"report.Xlsx", "report.Xlsx.xlsx"},
      {"a\tb\nc", "a b c.xlsx"},
      {std::string(200, 'n'), std::string(150, 'n') + ".xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    const fs::path log = script("[null]");
    const Answer a = call("export_vat_workbook", R"({"bytes":[1],"suggestedName":)" + as_json_text(c.suggested) + "}");
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
    const std::string asked = read_text(log);
    EXPECT_NE(asked.find(R"("defaultPath":)" + as_json_text(c.offered)), std::string::npos) << asked;
  }
}

TEST_F(VatDeskFixture, TheExportRefusesEmptyBytesAndARelativeAnswerAndCancelsWithNull) {
  const fs::path never = temp.path() / "never.xlsx";
  fs::path log = script("[" + as_json_text(never.string()) + "]");
  Answer a = call("export_vat_workbook", R"({"bytes":[],"suggestedName":"VAT.xlsx"})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Export produced no data."));
  EXPECT_FALSE(fs::exists(log)) << "no dialog was shown";
  EXPECT_FALSE(fs::exists(never));

  script(R"(["relative/paper.xlsx", null])");
  a = call("export_vat_workbook", R"({"bytes":[1],"suggestedName":"VAT.xlsx"})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Invalid save path."));
  a = call("export_vat_workbook", R"({"bytes":[1],"suggestedName":"VAT.xlsx"})");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, "null");

  EXPECT_EQ(call("export_vat_workbook", R"({"bytes":[1]})").json,
            as_json_text("command export_vat_workbook missing required key suggestedName"));
  EXPECT_FALSE(call("export_vat_workbook", R"({"bytes":[256],"suggestedName":"x"})").ok);
}

TEST_F(VatDeskFixture, AFailedExportWriteLeavesTheEarlierFileByteIdentical) {
  const fs::path chosen = temp.path() / "out" / "paper.xlsx";
  const std::string earlier("earlier\0paper", 13);
  fs::create_directories(chosen.parent_path());
  write_text(chosen, earlier);
  script("[" + as_json_text(chosen.string()) + "]");
  std::string bytes(8192, 'x');
  Answer failed;
  {
    files::testing::FileSizeLimit limit(4096);  // room for the dialog log, not the paper
    failed = call("export_vat_workbook", R"({"bytes":)" + byte_list(bytes) + R"(,"suggestedName":"VAT.xlsx"})");
  }
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, as_json_text("Cannot write file: File too large"));
  EXPECT_EQ(read_text(chosen), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left beside it";

  // A folder that cannot be made: a file stands where it would go.
  const fs::path blocked = temp.path() / "earlier-file" / "paper.xlsx";
  write_text(temp.path() / "earlier-file", "a file");
  script("[" + as_json_text(blocked.string()) + "]");
  failed = call("export_vat_workbook", R"({"bytes":[1],"suggestedName":"VAT.xlsx"})");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, as_json_text("Cannot create directory: Not a directory"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::vat_desk
