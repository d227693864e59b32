// The Excel export and the backup document, called through the dispatcher
// with scripted save dialogs.

#include "commands/file_commands.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "commands/command_fixtures.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;
using program_kit::test_support::byte_list;

// An empty fixture is reported here by name; otherwise it would show up only as a refused export
// further on.
std::string workbook_bytes(const char* fixture = "openpyxl_ledger.xlsx") {
  const auto bytes = import::testing::workbook_fixture(fixture);
  EXPECT_FALSE(bytes.empty()) << fixture;
  return std::string(bytes.begin(), bytes.end());
}

// The workbook travels as a JSON list of byte values. The name goes through json_quote because
// some cases hold quotes and backslashes.
std::string export_args(std::string_view bytes, std::string_view suggested) {
  return R"({"bytes":)" + byte_list(bytes) + R"(,"suggestedName":)" + platform::json_quote(suggested) + "}";
}

// The document is quoted as a string inside the request, so even malformed JSON reaches the
// command as text and the request itself stays valid.
std::string backup_args(std::string_view json, std::string_view suggested) {
  return R"({"json":)" + platform::json_quote(json) + R"(,"suggestedName":)" + platform::json_quote(suggested) + "}";
}

// One form serves twice: as the scripted dialog's answer and as the JSON the command is expected
// to return.
std::string quoted_answer(const fs::path& path) { return platform::json_quote(path.string()); }

// The files a command wrote under the scratch home: every entry but the
// home's own folders and the dialog script with its log.
std::size_t entries_outside_dialogs(const ScratchHome& home) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
    const fs::path relative = entry.path().lexically_relative(home.root());
    const std::string top = relative.begin()->string();
    // Only the first path component is compared, so files at any depth under profile or appdata
    // are left out. Folders are not counted either, so a count of 0 speaks for files alone.
    if (top == "profile" || top == "appdata" || top.starts_with("dialogs.json") || entry.is_directory()) continue;
    ++count;
  }
  return count;
}

// The placeholder turns a missing member into a readable mismatch in the calling check.
std::string text_member(const json::Value& value, std::string_view key) {
  return member_text(value, key).value_or("<none>");
}

// The first export name has nothing usable left once made safe, so the default stands in. In "
// Acme: 2025? " the colon turns into a dash and the question mark and outer spaces go, giving
// "Acme- 2025" before the ending is added. The backup gets no ending: "Acme WP" is proposed
// unchanged.
TEST(SaveDialogs, ProposeTheSuggestedNameMadeSafeOrTheDefaultUnderTheirTitles) {
  struct Case {
    const char* command;
    const char* suggested;
    const char* proposed;
  };
  const Case cases[] = {
      {"export_records_review_paper", " - \"*/:<>?\\| -- ", "Records Review WP.xlsx"},
      {"export_records_review_paper", "X.XLSX", "X.XLSX"},
      {"export_records_review_paper", "X", "X.xlsx"},
      {"export_records_review_paper", " Acme: 2025? ", "Acme- 2025.xlsx"},
      {"export_records_review_paper", "Acme.xls", "Acme.xls.xlsx"},
      {"backup_working_paper", " - \"*/:<>?\\| -- ", "working-paper.records-review.json"},
      {"backup_working_paper", "Acme WP", "Acme WP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " | " + c.suggested);
    ScratchHome home;
    // A null answer stands for the user cancelling, which the command reports as success with
    // null.
    home.script_dialogs("[null]");
    const bool exporting = std::string_view(c.command) == "export_records_review_paper";
    Answer cancelled = dispatch(c.command, exporting ? export_args(workbook_bytes(), c.suggested)
                                                     : backup_args(R"({"kind":"x"})", c.suggested));
    ASSERT_TRUE(cancelled.ok) << cancelled.json;
    EXPECT_EQ(cancelled.json, "null");
    const std::vector<json::Value> requests = home.dialog_requests();
    // Fatal on a mismatch, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u) << home.dialog_log();
    EXPECT_EQ(text_member(requests[0], "defaultPath"), c.proposed);
    EXPECT_EQ(text_member(requests[0], "title"), exporting ? "Export Records Review working paper"
                                                           : "Save a copy of this paper, then it will be wiped");
    const json::Value* filters = requests[0].find("filters");
    // Checks each level before the next is followed, so a request of another shape fails the test
    // and does not crash it.
    ASSERT_TRUE(filters != nullptr && filters->as_array() != nullptr && filters->as_array()->size() == 1u);
    EXPECT_EQ(text_member((*filters->as_array())[0], "name"),
              exporting ? "Excel working paper" : "Records Review backup");
    // Nothing is written on a cancel.
    EXPECT_EQ(entries_outside_dialogs(home), 0u);
  }
}

// The first path needs two folders that do not exist yet; the second shows that an upper-case
// ending is accepted as chosen and not rewritten.
TEST(ExportPaper, WritesTheWorkbookWhereChosenMakingItsFolder) {
  const std::string workbook = workbook_bytes();
  for (const char* chosen : {"exports/new/Acme WP.xlsx", "Acme WP.XLSX"}) {
    SCOPED_TRACE(chosen);
    // A home of its own, so that the scripted dialog starts at its first answer.
    ScratchHome home;
    const fs::path path = home.root() / chosen;
    home.script_dialogs("[" + quoted_answer(path) + "]");
    Answer written = dispatch("export_records_review_paper", export_args(workbook, "Acme WP"));
    ASSERT_TRUE(written.ok) << written.json;
    EXPECT_EQ(written.json, quoted_answer(path));
    EXPECT_EQ(read_text(path), workbook);
  }
}

TEST(ExportPaper, AWorkbookSentRawBesideTheNameIsWrittenAsItCame) {
  const std::string workbook = workbook_bytes();
  ScratchHome home;
  const fs::path path = home.root() / "exports" / "Acme WP.xlsx";
  home.script_dialogs("[" + quoted_answer(path) + "]");
  // The workbook is passed apart from the JSON arguments, under the member name "bytes" that the
  // list form uses.
  Answer written =
      dispatch_with_bytes("export_records_review_paper", R"({"suggestedName":"Acme WP"})", "bytes", workbook);
  ASSERT_TRUE(written.ok) << written.json;
  EXPECT_EQ(written.json, quoted_answer(path));
  EXPECT_EQ(read_text(path), workbook);
  // Raw bytes that are no workbook are refused as the same bytes in a list are.
  ScratchHome other;
  other.script_dialogs("[" + quoted_answer(other.root() / "Acme.xlsx") + "]");
  Answer refused =
      dispatch_with_bytes("export_records_review_paper", R"({"suggestedName":"Acme"})", "bytes", "hello, workbook");
  EXPECT_EQ(failure_code(refused), "EXPORT_XLSX_FAILED");
  EXPECT_FALSE(fs::exists(other.root() / "Acme.xlsx"));
}

// The cases stop at different points of the check: too few bytes, a wrong signature, or a right
// signature that the workbook reader then refuses.
TEST(ExportPaper, BytesThatAreNoWorkbookFailBeforeTheDialog) {
  const std::string zip_of_text = [] {
    const auto bytes = import::testing::build_zip({{"notes.txt", "no workbook here"}});
    return std::string(bytes.begin(), bytes.end());
  }();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"three bytes of the signature", std::string("PK\x03", 3)},
      {"the signature alone", std::string("PK\x03\x04", 4)},
      {"a zip that is no workbook", zip_of_text},
      {"a workbook's bytes cut short", workbook_bytes().substr(0, 2000)},
      {"not a zip", "hello, workbook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    // A usable answer is scripted so that a dialog shown by mistake would leave a log and not fail
    // for want of an answer.
    home.script_dialogs("[" + quoted_answer(home.root() / "Acme.xlsx") + "]");
    Answer refused = dispatch("export_records_review_paper", export_args(c.bytes, "Acme"));
    EXPECT_EQ(failure_code(refused), "EXPORT_XLSX_FAILED");
    EXPECT_EQ(failure_message(refused), export_xlsx_failed().message);
    // An empty log shows that the refusal came before any dialog was asked for.
    EXPECT_EQ(home.dialog_log(), "");
    EXPECT_FALSE(fs::exists(home.root() / "Acme.xlsx"));
  }
}

TEST(ExportPaper, AChosenPlaceThatIsNoXlsxFilePathFails) {
  for (const std::string& chosen : {std::string("ABS/Acme.xls"), std::string("ABS/Acme"), std::string("Acme.xlsx")}) {
    SCOPED_TRACE(chosen);
    ScratchHome home;
    // "ABS/" is a marker for the scratch home: "ABS/Acme.xls" becomes Acme.xls under its root once
    // the four characters are dropped. "Acme.xlsx" has the right ending but stays relative, so it
    // tests the path and not the ending.
    const std::string answer =
        chosen.rfind("ABS/", 0) == 0 ? (home.root() / chosen.substr(4)).string() : chosen;  // else relative
    home.script_dialogs("[" + platform::json_quote(answer) + "]");
    Answer refused = dispatch("export_records_review_paper", export_args(workbook_bytes(), "Acme"));
    EXPECT_EQ(failure_code(refused), "EXPORT_XLSX_FAILED");
    EXPECT_EQ(entries_outside_dialogs(home), 0u);
  }
}

// Must run in a process of its own: the ignored signal and the file size limit apply to the whole
// process, and a lowered hard limit cannot be raised again without privileges.
void a_failed_export_write_keeps_the_earlier_workbook() {
  ScratchHome home;
  const fs::path chosen = home.root() / "Acme WP.xlsx";
  write_text(chosen, "the earlier workbook");
  home.script_dialogs("[" + quoted_answer(chosen) + "]");
  const std::string workbook = workbook_bytes("libreoffice_ledger.xlsx");
  ::signal(SIGXFSZ, SIG_IGN);
  // Past this size a write would by default end the process with SIGXFSZ; with the signal ignored
  // it fails with an error the command can report.
  const rlimit limit{4096, 4096};
  // A workbook that fits in 4096 bytes would be written whole, and the test would no longer reach
  // the failing write.
  ASSERT_GT(workbook.size(), 4096u);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_EQ(failure_code(dispatch("export_records_review_paper", export_args(workbook, "Acme WP"))),
            "EXPORT_XLSX_FAILED");
  EXPECT_EQ(read_text(chosen), "the earlier workbook");
  // No temporary file is left beside it either.
  EXPECT_EQ(entries_outside_dialogs(home), 1u);
}

// Started in a fresh process so that the limit set there does not reach the tests that follow in
// this one.
TEST(ExportPaper, AWriteFailingPartWayLeavesTheEarlierWorkbookByteForByte) {
  in_fresh_process(a_failed_export_write_keeps_the_earlier_workbook);
}

// The repeated key counts as corrupt because the earlier file is read with the same strict reader
// as the new text. A looser reader would send that case to .bak.
TEST(BackupPaper, KeepsAnEarlierJsonFileAsBakAndOtherBytesAsCorrupt) {
  struct Case {
    const char* name;
    const char* earlier;
    const char* companion;  // where the earlier bytes go
  };
  const Case cases[] = {
      {"valid JSON", R"({"kind":"ledvik.recordsReview.backup","version":1})", "Acme.json.bak"},
      {"not JSON", "half a backup {", "Acme.json.corrupt"},
      {"JSON repeating a key", R"({"a":1,"a":2})", "Acme.json.corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    const fs::path chosen = home.root() / "copies" / "Acme.json";
    write_text(chosen, c.earlier);
    home.script_dialogs("[" + quoted_answer(chosen) + "]");
    // The members are sent with version first, while the file is expected with kind first, which
    // shows that the parsed value is written and not the text as it came.
    Answer written =
        dispatch("backup_working_paper", backup_args(R"({"version":1,"kind":"ledvik.recordsReview.backup"})", "Acme"));
    ASSERT_TRUE(written.ok) << written.json;
    EXPECT_EQ(written.json, quoted_answer(chosen));
    EXPECT_EQ(read_text(chosen), "{\n  \"kind\": \"ledvik.recordsReview.backup\",\n  \"version\": 1\n}");
    // The kept bytes must equal the earlier ones exactly, so compact JSON stays compact in the
    // .bak and is not laid out anew.
    EXPECT_EQ(read_text(chosen.parent_path() / c.companion), c.earlier);
  }
}

TEST(BackupPaper, TextThatIsNotJsonOrRepeatsAKeyFailsAfterTheDialogWithTheFileUntouched) {
  // The third text repeats a key one level down, so the strict reading has to hold inside nested
  // objects too.
  for (const char* json : {"{\"kind\":", R"({"kind":"a","kind":"b"})", R"({"paper":{"revision":1,"revision":1}})", ""}) {
    SCOPED_TRACE(json);
    ScratchHome home;
    const fs::path chosen = home.root() / "Acme.json";
    write_text(chosen, R"({"earlier":true})");
    home.script_dialogs("[" + quoted_answer(chosen) + "]");
    Answer refused = dispatch("backup_working_paper", backup_args(json, "Acme"));
    EXPECT_EQ(failure_code(refused), "BACKUP_WRITE_FAILED");
    EXPECT_EQ(failure_message(refused), backup_write_failed().message);
    // One request shows that the dialog was asked before the text was refused, unlike the export.
    EXPECT_EQ(home.dialog_requests().size(), 1u);
    EXPECT_EQ(read_text(chosen), R"({"earlier":true})");
    // The one file is Acme.json itself, so neither a .bak nor a .corrupt was made before the text
    // was refused.
    EXPECT_EQ(entries_outside_dialogs(home), 1u);
  }
}

TEST(BackupPaper, AnAnswerThatIsNotAnAbsolutePathFails) {
  ScratchHome home;
  home.script_dialogs(R"(["copies/Acme.json"])");
  // "{}" is a valid document, so the relative path is the only thing left to refuse.
  EXPECT_EQ(failure_code(dispatch("backup_working_paper", backup_args("{}", "Acme"))), "BACKUP_WRITE_FAILED");
  EXPECT_EQ(entries_outside_dialogs(home), 0u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
