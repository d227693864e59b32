/*
 * Tests the workbook export at two levels. The name and byte checks are called directly with
 * tables of inputs, and the whole save runs as the command "export_diesel_evidence_workbook"
 * through the dispatcher. For the command, a fixture points the environment at a temporary folder
 * and supplies dialog answers from a script file, so no user is needed. The tests then compare the
 * answer's JSON, the dialog log and what is on disk.
 */
#include "exports/workbook_export.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

TEST(WorkbookFileName, FromTheSuggestedName) {
  struct Case {
    std::string suggested, expected;
  };
  // Only ".xlsx" and ".XLSX" count as endings to drop, so "Report.Xlsx" keeps its own and gains a
  // second. The literal after \x7f is split because "de" would otherwise be read as more hex
  // digits.
  const std::vector<Case> cases = {
      {"Report.XLSX", "Report.xlsx"},
      {"Report.Xlsx", "Report.Xlsx.xlsx"},
      {"Report.xlsx", "Report.xlsx"},
      {"  A/B:C*D?  \"E\" <F>|G\\H  ", "A B C D E F G H.xlsx"},
      {std::string("tab\tand\x7f" "del"), "tab and del.xlsx"},
      {"", "Ledvik_Diesel_Evidence.xlsx"},
      {" .xlsx ", "Ledvik_Diesel_Evidence.xlsx"},
      {"Diesel-Company-Retention-A-B-Farms-Pty-Ltd-2027-01-02.xlsx", "Diesel-Company-Retention-A-B-Farms-Pty-Ltd-2027-01-02.xlsx"},
      // 199 bytes, then a two-byte character that would end at byte 201: cut before it.
      {std::string(199, 'a') + "\xc3\xa9" + "tail", std::string(199, 'a') + ".xlsx"},
      {std::string(198, 'a') + "\xc3\xa9" + "tail", std::string(198, 'a') + "\xc3\xa9.xlsx"},
      // A cut that ends on a space is trimmed again.
      {std::string(199, 'a') + " bcd", std::string(199, 'a') + ".xlsx"},
  };
  for (const Case& c : cases) EXPECT_EQ(workbook_file_name(c.suggested), c.expected) << c.suggested;
}

TEST(WorkbookBytes, AreCheckedAsAnXlsxPackage) {
  struct Case {
    std::string bytes, expected;
  };
  // The oversized case is made of 'P' bytes and has no zip header either, so its expected message
  // also fixes the order: size is judged before the signature.
  const std::vector<Case> cases = {
      {"", "Workbook export produced no data."},
      {"PK\x03", "Workbook export is not a valid XLSX package."},
      {"PK\x05\x06rest", "Workbook export is not a valid XLSX package."},
      {"%PDF-1.7", "Workbook export is not a valid XLSX package."},
      {std::string(max_workbook_bytes + 1, 'P'), "Workbook export exceeds the 100 MB local safety limit."},
  };
  for (const Case& c : cases) {
    const auto checked = check_workbook_bytes(c.bytes);
    ASSERT_FALSE(checked) << c.expected;
    EXPECT_EQ(checked.error(), c.expected);
  }
  EXPECT_TRUE(check_workbook_bytes(std::string_view("PK\x03\x04", 4)));
  // Exactly the limit must pass, which pairs with the limit plus one refused above.
  std::string largest(max_workbook_bytes, 'x');
  largest.replace(0, 4, std::string_view("PK\x03\x04", 4));
  EXPECT_TRUE(check_workbook_bytes(largest));
}

// The command through the real dispatcher, with a scripted save dialog.
class WorkbookExportCommand : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, not as listed here. temp therefore has
  // to stay declared before the variables that use its path, and script_path_ before scripted_.
  WorkbookExportCommand()
      : local_("LOCALAPPDATA", (temp.path() / "local").string()),
        roaming_("APPDATA", (temp.path() / "roaming").string()),
        script_path_(temp.path() / "dialogs.json"),
        scripted_("LEDVIK_DIALOG_SCRIPT", script_path_.string()) {}

  // Takes a JSON array with one entry for each dialog, in the order they open: a path is a choice
  // and null is a cancel.
  void answers(const std::string& json) const { write_text(script_path_, json); }
  // A log that does not exist reads as empty text, which lets a test assert that no dialog opened.
  [[nodiscard]] std::string dialog_log() const {
    const fs::path log = temp.path() / "dialogs.json.log";
    return fs::exists(log) ? read_text(log) : std::string();
  }

  // bytes_json goes into the arguments as it stands, so it must already be a JSON array; the name
  // is quoted here. Only handled is expected, since callers test both successes and refusals and
  // look at ok themselves.
  static Answer call(const std::string& bytes_json, const std::string& suggested) {
    const std::string args = R"({"bytes":)" + bytes_json + R"(,"suggestedName":)" + platform::json_quote(suggested) + "}";
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, "export_diesel_evidence_workbook", args);
    EXPECT_TRUE(answer.handled);
    return answer;
  }
  // Serves for saved paths and error messages alike. An answer that is not a JSON text comes back
  // with a marker in front, so the comparison fails and shows what arrived.
  static std::string text_of(const Answer& answer) {
    auto value = json::read_strict_json_value(answer.json);
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }

  TempFolder temp;

 private:
  ScopedVariable local_;
  ScopedVariable roaming_;
  fs::path script_path_;
  ScopedVariable scripted_;
};

const std::string package_json = "[80,75,3,4,20,0,8,0,255]";
// The same nine bytes as package_json. The length is given because the data holds zero bytes: read
// as a C string it would end after five.
const std::string package_bytes("PK\x03\x04\x14\x00\x08\x00\xff", 9);

TEST_F(WorkbookExportCommand, AsksWhereWritesTheBytesIntoANewFolderAndACancelGivesNull) {
  const fs::path chosen = temp / "out" / "deeper" / "Backup.xlsx";
  answers("[null, " + platform::json_quote(chosen.string()) + "]");

  const Answer cancelled = call(package_json, "Diesel-Company-Retention-A-B-Farms-Pty-Ltd-2027-01-02.xlsx");
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  const std::string log = dialog_log();
  EXPECT_NE(log.find("\"title\":\"Export accountant evidence workbook\""), std::string::npos) << log;
  EXPECT_NE(log.find("Diesel-Company-Retention-A-B-Farms-Pty-Ltd-2027-01-02.xlsx"), std::string::npos) << log;
  EXPECT_NE(log.find("\"name\":\"Excel workbook\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"extensions\":[\"xlsx\"]"), std::string::npos) << log;
  // A cancel must not leave behind the folders that a save would have made.
  EXPECT_FALSE(fs::exists(temp / "out"));

  // Neither "out" nor "deeper" exists yet, so this save has to create both before the file.
  const Answer saved = call(package_json, "Backup");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  EXPECT_EQ(read_text(chosen), package_bytes);
  EXPECT_FALSE(fs::exists(temp / "roaming" / "com.ledvik.fuelregister")) << "the data folder is not touched";
}

TEST_F(WorkbookExportCommand, ReplacesAnEarlierFileWhole) {
  const fs::path chosen = temp / "Backup.xlsx";
  // The old file is far longer than the nine new bytes, so leftovers would show if the file were
  // not truncated on opening.
  write_text(chosen, std::string(4096, 'o'));
  answers("[" + platform::json_quote(chosen.string()) + "]");
  const Answer saved = call(package_json, "Backup");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(read_text(chosen), package_bytes);
}

TEST_F(WorkbookExportCommand, RefusesBadBytesBeforeAnyDialogAndABadChoiceWithoutWriting) {
  // An answer is ready although none should be used: a dialog opened by mistake would then leave
  // its trace in the log.
  answers("[\"/tmp/never.xlsx\"]");
  struct Case {
    std::string bytes, expected;
  };
  const std::vector<Case> cases = {
      {"[]", "Workbook export produced no data."},
      {"[80,75,3]", "Workbook export is not a valid XLSX package."},
      {"[37,80,68,70,45]", "Workbook export is not a valid XLSX package."},
  };
  for (const Case& c : cases) {
    const Answer answer = call(c.bytes, "Backup");
    EXPECT_FALSE(answer.ok) << c.bytes;
    EXPECT_EQ(text_of(answer), c.expected);
  }
  // Has to come before the relative path is tried, because that call does open a dialog.
  EXPECT_EQ(dialog_log(), "") << "no dialog was shown";

  answers("[\"relative/Backup.xlsx\"]");
  const Answer relative = call(package_json, "Backup");
  EXPECT_FALSE(relative.ok);
  EXPECT_EQ(text_of(relative), "Invalid workbook save path.");
  // The working folder is where a relative path would have landed.
  EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

TEST_F(WorkbookExportCommand, AFileOrFolderThatCannotBeCreatedIsReportedWithItsReason) {
  const fs::path blocker = temp / "blocker";
  write_text(blocker, "a plain file");
  const fs::path folder_named_like_the_file = temp / "Taken.xlsx";
  fs::create_directories(folder_named_like_the_file);
  // The answers match the two calls below in order. The first path is an existing folder, so
  // opening it for writing fails; the second runs through a plain file, so its parent folders
  // cannot be made.
  answers("[" + platform::json_quote(folder_named_like_the_file.string()) + ", " +
          platform::json_quote((blocker / "inner" / "Backup.xlsx").string()) + "]");
  const Answer file = call(package_json, "Backup");
  const Answer folder = call(package_json, "Backup");
  struct Case {
    const Answer& answer;
    std::string prefix;
  };
  // The reason after the prefix is the system's own wording, so the test asks for the exact prefix
  // and merely some text behind it.
  for (const Case& c : {Case{file, "Cannot create workbook file: "}, Case{folder, "Cannot create workbook folder: "}}) {
    EXPECT_FALSE(c.answer.ok);
    const std::string text = text_of(c.answer);
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), c.prefix.size()) << "no reason given: " << text;
  }
  EXPECT_EQ(read_text(blocker), "a plain file");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
