/*
 * Tests the exports at three levels: the name and frame functions alone, the byte checks, and
 * whole commands run through `dispatch_fuel_command`. Command tests first script the dialog
 * answers, then call, then compare the answer, the dialog log and the file on disk. Scripted
 * answers are used in order, one for each dialog shown, so a call refused earlier leaves its
 * answer for the next one. A stored workbook is also opened with the import reader to check its
 * sheets and figures.
 */
#include "exports/exports.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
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

TEST(ExportFileNames, WorkbookNames) {
  const std::string long_name = std::string(199, 'a') + "\xc3\xa9" + "tail";  // é crosses byte 200
  struct Case {
    std::string suggested, proposed;
  };
  // An ending is dropped only in all lower or all upper case, so "Report.Xlsx" keeps its own and
  // gains a second. In the control character case the literals are split because a hex escape
  // would swallow the following "e" or "f" as further digits; the neighbouring `?` and `"` become
  // a single space. In the last case the cut at 200 bytes keeps the space after the 199 letters,
  // and the trim then removes it.
  const std::vector<Case> cases = {
      {"Report.XLSX", "Report.xlsx"},
      {"Report.Xlsx", "Report.Xlsx.xlsx"},
      {"Report.xlsx", "Report.xlsx"},
      {"", "Ledvik_Diesel_Evidence.xlsx"},
      {"  \t ", "Ledvik_Diesel_Evidence.xlsx"},
      {".xlsx", "Ledvik_Diesel_Evidence.xlsx"},
      {"a:b*c?\"d\x7f" "e\xc2\x9f" "f", "a b c d e f.xlsx"},
      {long_name, std::string(199, 'a') + ".xlsx"},
      {std::string(199, 'b') + " cd", std::string(199, 'b') + ".xlsx"},
  };
  for (const Case& c : cases) EXPECT_EQ(evidence_workbook_file_name(c.suggested), c.proposed) << c.suggested;
}

TEST(ExportFileNames, BackupNames) {
  struct Case {
    std::string suggested, proposed;
  };
  // In the first case the outer spaces have to go before the ending is looked for, or ".json"
  // would not be at the end and would be appended twice.
  const std::vector<Case> cases = {
      {"  my:backup.json ", "my backup.json"},
      {"   ", "fuel-register-backup.json"},
      {".json", "fuel-register-backup.json"},
      {"b.JSON", "b.json"},
      {"b.Json", "b.Json.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_backup_file_name(c.suggested), c.proposed) << c.suggested;
}

// The export frame of a file and its suggested name, as the page sends it.
std::string frame_of(const std::string& name, const std::string& file);

// The commands through the real dispatcher, with the dialog answers scripted
// and the log of what each dialog was asked.
class ExportCommands : public ::testing::Test {
 protected:
  ExportCommands()
      : local_("LOCALAPPDATA", (temp.path() / "local").string()),
        roaming_("APPDATA", (temp.path() / "roaming").string()) {}

  // Takes a JSON array with one entry for each expected dialog: a path to choose, or null for a
  // cancel. It must run before the call whose dialogs it answers.
  void script(const std::string& answers) {
    write_text(script_path(), answers);
    scripted_.emplace("LEDVIK_DIALOG_SCRIPT", script_path().string());
  }
  [[nodiscard]] fs::path script_path() const { return temp / "dialogs.json"; }
  // No log file reads as an empty log, which lets a test compare with "" to show that no dialog
  // was asked.
  [[nodiscard]] std::string log() const {
    return fs::exists(temp / "dialogs.json.log") ? read_text(temp / "dialogs.json.log") : std::string();
  }

  // Writes bytes as the JSON number list a command accepts, so "PK" becomes [80,75] and an empty
  // text becomes [].
  static std::string byte_list(std::string_view bytes) {
    std::string out = "[";
    for (const char c : bytes) {
      if (out.size() > 1) out += ',';
      // `char` may be signed; without the cast the byte 0xC3 could come out as -61 where 195 is
      // meant.
      out += std::to_string(static_cast<unsigned char>(c));
    }
    return out + "]";
  }
  // `bytes_json` is pasted in as it stands and must already be valid JSON, while `suggested` is
  // quoted here.
  static Answer call(const std::string& name, const std::string& bytes_json, const std::string& suggested) {
    const std::string args =
        R"({"bytes":)" + bytes_json + R"(,"suggestedName":)" + platform::json_quote(suggested) + "}";
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    // Tells a command name the dispatcher does not know from a command that ran and refused its
    // input.
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  // A raw-bytes call of `name` with the export frame of `file` and `suggested`.
  static Answer call_framed(const std::string& name, const std::string& file, const std::string& suggested) {
    // `frame_of` takes the name first, the reverse of this function's order. All are strings, so a
    // swap would still compile.
    return call_raw(name, frame_of(suggested, file));
  }
  static Answer call_raw(const std::string& name, std::string body) {
    // A promise cannot be copied, so the responder holds it through a shared pointer, which also
    // keeps it alive for as long as the responder exists.
    auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
    auto future = promise->get_future();
    // The named arguments stay an empty object: in this form both the file and its name travel in
    // the body.
    platform::CommandCall call{name, "{}", platform::Responder([promise](platform::BridgeAnswer a) {
                                 promise->set_value(std::move(a));
                               })};
    call.body = std::make_shared<const std::string>(std::move(body));
    EXPECT_TRUE(dispatch_fuel_command(call)) << name;
    // The answer may arrive after the dispatcher has returned, so the test waits for it with a
    // bound of 30 seconds.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    platform::BridgeAnswer answer = future.get();
    platform::write_answer_whole(answer);
    return {true, answer.ok, answer.json};
  }
  // Saved paths and error messages both come back as JSON strings. Any other answer, such as null,
  // turns into a marked text, so a comparison fails showing the real answer and no null pointer is
  // read.
  static std::string text_of(const Answer& answer) {
    auto value = json::read_strict_json_value(answer.json);
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }

  // Must stay declared before the variables below: members are built in declaration order, and
  // their initialisers call `temp.path()`.
  TempFolder temp;

 private:
  ScopedVariable local_;
  ScopedVariable roaming_;
  // Empty until `script` runs, because a test sets the variable only when it has answers to give.
  // A second `script` call replaces the first setting.
  std::optional<ScopedVariable> scripted_;
};

// Enough to pass the workbook check, which looks at the first four bytes, but not a readable
// workbook. Tests that need real sheets use `evidence_workbook_fixture`.
const std::string package = std::string("PK\x03\x04", 4) + "rest of the package";

std::string frame_of(const std::string& name, const std::string& file) {
  std::string frame = "LFX1";
  const auto n = static_cast<std::uint32_t>(name.size());
  // Appends the length low byte first, as the decoder reads it. The length counts bytes, not
  // characters: "Report é" has eight characters but is written as 09 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((n >> shift) & 0xFF);
  return frame + name + file;
}

TEST(ExportFrame, NameAndFileOrWhyNot) {
  const auto decode = [](const std::string& frame) {
    return decode_export_frame({reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
  };
  // The decoded views borrow from the frame, which must outlive them.
  const std::string good_frame = frame_of("Report \xc3\xa9", package);
  const auto good = decode(good_frame);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->suggested_name, "Report \xc3\xa9");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(good->bytes.data()), good->bytes.size()), package);
  // A bare eight-byte header is a valid frame with an empty name and file. Refusing an empty file
  // is left to the exports.
  const std::string empty_frame = frame_of("", "");
  const auto empty = decode(empty_frame);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->suggested_name, "");
  EXPECT_TRUE(empty->bytes.empty());
  struct Case {
    std::string frame, reason;
  };
  // The first case has the right magic but only five bytes, less than a header. The cut-short
  // cases claim 5 bytes where 4 follow, and 4,294,967,295 where none do. Their explicit length of
  // 8 keeps the zero bytes, at which a plain literal would end.
  const std::vector<Case> refused = {
      {"LFX1\x01", "the bytes payload is not an export frame"},
      {"LSX1" + std::string(4, '\0') + package, "the bytes payload is not an export frame"},
      {package, "the bytes payload is not an export frame"},
      {std::string("LFX1\x05\0\0\0", 8) + "abcd", "the export frame is cut short"},
      {std::string("LFX1\xff\xff\xff\xff", 8), "the export frame is cut short"},
      {frame_of("\xff\xfe", package), "the export frame's name is not UTF-8"},
  };
  for (const Case& c : refused) {
    const auto r = decode(c.frame);
    // Stops the test here on an unexpected success, since the next line reads the error.
    ASSERT_FALSE(r) << c.reason;
    EXPECT_EQ(r.error(), c.reason);
  }
}

// The limit is checked on the bytes themselves: a 100 MiB argument read
// through the dispatcher takes several gigabytes and is left to benchmarks.
TEST(ExportWorkbookBytes, TheLimitIsOneHundredMebibytes) {
  // 104,857,600 is 100 * 1024 * 1024, exactly the limit. The signature is filled in so that size
  // alone decides the outcome.
  std::vector<std::uint8_t> bytes(104'857'600, 0);
  bytes[0] = 0x50;
  bytes[1] = 0x4B;
  bytes[2] = 0x03;
  bytes[3] = 0x04;
  EXPECT_TRUE(check_evidence_workbook_bytes(bytes));
  // One byte more is the smallest size that is refused.
  bytes.push_back(0);
  const auto over = check_evidence_workbook_bytes(bytes);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Workbook export exceeds the 100 MB local safety limit.");
}

TEST_F(ExportCommands, WorkbookBytesAreCheckedBeforeAnyDialog) {
  // An answer is at hand although none should be used, so a dialog opened by mistake would show up
  // in the log.
  script(R"(["/tmp/never.xlsx"])");
  struct Case {
    std::string bytes, message;
  };
  // Three bytes test the length guard before the fourth byte is read. The list with 4 and 3
  // swapped shows that the order of the signature bytes counts.
  const std::vector<Case> cases = {
      {"[]", "Workbook export produced no data."},
      {"[80,75,3]", "Workbook export is not a valid XLSX package."},
      {"[80,75,4,3,0]", "Workbook export is not a valid XLSX package."},
      {byte_list("<html>"), "Workbook export is not a valid XLSX package."},
  };
  for (const Case& c : cases) {
    const Answer answer = call("export_diesel_evidence_workbook", c.bytes, "Report");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(text_of(answer), c.message);
  }
  EXPECT_EQ(log(), "") << "no dialog was shown";
}

TEST_F(ExportCommands, WorkbookIsSavedWhereChosenAndACancelGivesNull) {
  // Two folder levels are missing, so the save has to create both.
  const fs::path chosen = temp / "new folder" / "deeper" / "mine.xlsx";
  // One answer for each of the three calls below: a cancel, an absolute path and a relative one.
  script("[null, " + platform::json_quote(chosen.string()) + ", \"relative.xlsx\"]");

  const Answer cancelled = call("export_diesel_evidence_workbook", byte_list(package), "Report.XLSX");
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  const std::string asked = log();
  EXPECT_NE(asked.find("\"title\":\"Export accountant evidence workbook\""), std::string::npos) << asked;
  // The suggestion was "Report.XLSX", so the lower-case ending shows that the dialog was given the
  // cleaned name.
  EXPECT_NE(asked.find("Report.xlsx"), std::string::npos) << asked;
  EXPECT_NE(asked.find("\"name\":\"Excel workbook\""), std::string::npos) << asked;
  EXPECT_NE(asked.find("\"xlsx\""), std::string::npos) << asked;

  const Answer saved = call("export_diesel_evidence_workbook", byte_list(package), "Report");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  EXPECT_EQ(read_text(chosen), package);
  // Exactly one entry may be in the folder, the saved file itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left";

  const Answer relative = call("export_diesel_evidence_workbook", byte_list(package), "Report");
  EXPECT_FALSE(relative.ok);
  EXPECT_EQ(text_of(relative), "Invalid workbook save path.");
}

TEST_F(ExportCommands, AFailedWorkbookWriteLeavesTheEarlierFile) {
  // The chosen file's folder is a file, so no folder can be made there.
  write_text(temp / "blocked", "a file");
  // A folder where the file should be: the replacement cannot happen.
  fs::create_directories(temp / "taken.xlsx" / "inside");
  // The order of the answers matters: the first call meets the blocked folder, the second the
  // occupied file name.
  script("[" + platform::json_quote((temp / "blocked" / "w.xlsx").string()) + ", " +
         platform::json_quote((temp / "taken.xlsx").string()) + "]");

  const Answer no_folder = call("export_diesel_evidence_workbook", byte_list(package), "w");
  EXPECT_FALSE(no_folder.ok);
  // `rfind` from position 0 is a test for a prefix. Only the export's own words are compared,
  // because the rest of the message comes from the system and can differ.
  EXPECT_EQ(text_of(no_folder).rfind("Cannot create workbook folder: ", 0), 0u) << text_of(no_folder);

  // Here the folder exists, so the failure comes after that step and gets the write message. The
  // checks below make sure that the occupying folder is untouched and no temporary file stays
  // behind.
  const Answer no_replace = call("export_diesel_evidence_workbook", byte_list(package), "w");
  EXPECT_FALSE(no_replace.ok);
  EXPECT_EQ(text_of(no_replace).rfind("Cannot write workbook file: ", 0), 0u) << text_of(no_replace);
  EXPECT_TRUE(fs::is_directory(temp / "taken.xlsx" / "inside"));
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << "left behind: " << entry.path();
  }
}

TEST_F(ExportCommands, BackupReplacesTheChosenFileWhole) {
  const fs::path chosen = temp / "backups" / "doc.json";
  fs::create_directories(chosen.parent_path());
  // The old text is longer than the new one, so a write over the old bytes without replacing the
  // file would leave a visible tail.
  write_text(chosen, "an older and much longer backup that must not show through");
  script("[null, " + platform::json_quote(chosen.string()) + ", \"relative.json\"]");

  // Refused before the dialog, so the scripted null is still there for the next call.
  const Answer empty = call("export_diesel_json_backup", "[]", "b");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(text_of(empty), "Export produced no data.");
  EXPECT_EQ(log(), "") << "no dialog was shown";

  // The name has a colon and outer spaces, so the log also shows that the backup's proposed name
  // was cleaned.
  const Answer cancelled = call("export_diesel_json_backup", byte_list("{}"), "  my:backup.json ");
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  const std::string asked = log();
  EXPECT_NE(asked.find("\"title\":\"Export Fuel Register JSON backup\""), std::string::npos) << asked;
  EXPECT_NE(asked.find("my backup.json"), std::string::npos) << asked;
  EXPECT_NE(asked.find("\"name\":\"JSON\""), std::string::npos) << asked;

  const Answer saved = call("export_diesel_json_backup", byte_list("{\"a\":1}"), "b");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  EXPECT_EQ(read_text(chosen), "{\"a\":1}");
  EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()), 1);

  const Answer relative = call("export_diesel_json_backup", byte_list("{}"), "b");
  EXPECT_FALSE(relative.ok);
  EXPECT_EQ(text_of(relative), "Invalid save path.");
}

TEST_F(ExportCommands, AFailedBackupWriteLeavesTheEarlierFile) {
  fs::create_directories(temp / "taken.json" / "inside");
  write_text(temp / "blocked", "a file");
  // The occupied name comes first here, the reverse of the workbook test, and the calls below
  // follow that order.
  script("[" + platform::json_quote((temp / "taken.json").string()) + ", " +
         platform::json_quote((temp / "blocked" / "b.json").string()) + "]");
  const Answer no_replace = call("export_diesel_json_backup", byte_list("{}"), "b");
  EXPECT_FALSE(no_replace.ok);
  // The backup keeps the wording of the shared writer, "Cannot write file: " and "Cannot create
  // directory: ", where the workbook export puts its own words in their place.
  EXPECT_EQ(text_of(no_replace).rfind("Cannot write file: ", 0), 0u) << text_of(no_replace);
  EXPECT_TRUE(fs::is_directory(temp / "taken.json" / "inside"));
  const Answer no_folder = call("export_diesel_json_backup", byte_list("{}"), "b");
  EXPECT_EQ(text_of(no_folder).rfind("Cannot create directory: ", 0), 0u) << text_of(no_folder);
}

// The final workbook the page builds for the reviewed July claim (kept beside
// these tests and checked against the page's builder by its own tests).
std::string evidence_workbook_fixture() {
  return read_text(fs::path(LEDVIK_SOURCE_DIR) / "apps/fuel-register/src/exports/testdata/accountant-evidence-workbook.xlsx");
}

// The span borrows from `text`, so pass a named string that outlives it, not a temporary.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(EvidenceWorkbookPackage, TheImportReaderReadsThePagesWorkbook) {
  namespace wb = import::workbook;
  const std::string file = evidence_workbook_fixture();
  // Stops early on an empty or tiny fixture, before the reader reports something less clear.
  ASSERT_GT(file.size(), 1000u);
  auto book = wb::read_workbook(bytes_of(file), import::SourceLimits{});
  ASSERT_TRUE(book) << book.error().description;
  std::vector<std::string> names;
  for (const wb::Sheet& sheet : book->sheets()) names.push_back(sheet.name());
  // Compares the whole list, so a missing, added, renamed or moved sheet fails the test.
  EXPECT_EQ(names, (std::vector<std::string>{"Cover", "Claim Summary", "VAT201 Support", "Purchases", "Tank Reconciliation",
                                             "Tank Movements", "Weekly Sheets", "Issue Register", "Eligibility History",
                                             "Period Sign-offs", "Exceptions & Risks", "Evidence Index", "Registers"}));
  EXPECT_EQ(book->date_system(), wb::DateSystem::from1900);

  const wb::Sheet& cover = *book->find_sheet("Cover");
  // Rows and columns passed to `find` count from zero, so (0, 0) is cell A1 and row index 9 below
  // is row 10 in Excel.
  EXPECT_EQ(cover.find(0, 0)->display_text(), "Ledvik Diesel Accountant Evidence Workbook");
  // Has to hold before the first range is read by index.
  ASSERT_FALSE(cover.merged_ranges().empty());
  EXPECT_EQ(cover.merged_ranges()[0], (wb::CellRange{0, 0, 0, 5}));
  // The footer is compared in its raw code form: &L, &C and &R open the left, centre and right
  // parts, and &P and &N stand for the page number and the page count.
  EXPECT_EQ(cover.header_footer().odd_footer, "&L&\"Arial\"&9Ledvik Diesel Evidence&CPage &P of &N&R&9Local working paper");
  // Row 10: the generation time as a date value.
  EXPECT_EQ(cover.find(9, 0)->display_text(), "Generated timestamp");
  // The kind is checked besides the text, since a plain string could show the same characters.
  EXPECT_EQ(cover.find(9, 1)->kind(), wb::CellKind::date_time);
  EXPECT_EQ(cover.find(9, 1)->display_text(), "2026-07-21 09:30:40");

  // The claim figures: litres and money as numbers in their formats.
  const wb::Sheet& summary = *book->find_sheet("Claim Summary");
  EXPECT_EQ(summary.find(7, 0)->display_text(), "Allowable litres");
  // The stored value is compared apart from its format: the cell holds 50, and three decimals
  // appear only through the number format checked next.
  EXPECT_EQ(summary.find(7, 1)->stored_text(), "50");
  EXPECT_EQ(summary.find(7, 1)->number_format(), "#,##0.000;[Red](#,##0.000);-");
  EXPECT_EQ(summary.find(9, 1)->stored_text(), "175");
  EXPECT_EQ(summary.find(9, 1)->number_format(), "\"R\" #,##0.00;[Red](\"R\" #,##0.00);-");

  // The purchase totals, and an empty table that says so.
  const wb::Sheet& purchases = *book->find_sheet("Purchases");
  EXPECT_EQ(purchases.find(7, 1)->display_text(), "CAPTURED TOTAL");
  EXPECT_EQ(purchases.find(7, 6)->stored_text(), "13800.12");
  const wb::Sheet& history = *book->find_sheet("Eligibility History");
  // Row index 4 holds the message of the empty table, directly under the bold heading at index 3.
  EXPECT_EQ(history.find(4, 0)->display_text(), "No records in selected scope.");
  EXPECT_TRUE(history.find(3, 0)->bold());
}

TEST_F(ExportCommands, TheSavedWorkbookIsThePagesBytes) {
  const std::string file = evidence_workbook_fixture();
  const fs::path chosen = temp / "Ledvik_Diesel_Evidence.xlsx";
  write_text(chosen, "an older workbook");
  script("[" + platform::json_quote(chosen.string()) + "]");
  // The suggested name differs from the chosen file name on purpose: the answer must give the path
  // that was chosen, not the one proposed.
  const Answer saved = call("export_diesel_evidence_workbook", byte_list(file), "Ledvik_Diesel_Evidence_Rivier");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  // Compares every byte, so any change to the binary content on its way through the number list
  // would fail here.
  EXPECT_EQ(read_text(chosen), file);
}

TEST_F(ExportCommands, AFramedWorkbookIsSavedAndItsNameProposed) {
  const std::string file = evidence_workbook_fixture();
  const fs::path chosen = temp / "framed" / "w.xlsx";
  // Cancelling first lets the log show the name taken from the frame before anything is written.
  script("[null, " + platform::json_quote(chosen.string()) + "]");
  const Answer cancelled = call_framed("export_diesel_evidence_workbook", file, "Report.XLSX");
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  EXPECT_NE(log().find("Report.xlsx"), std::string::npos) << log();
  const Answer saved = call_framed("export_diesel_evidence_workbook", file, "Report");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  EXPECT_EQ(read_text(chosen), file);
}

// The workbook sent raw for `bytes` beside its suggested name, as the page sends it.
TEST_F(ExportCommands, AWorkbookSentRawBesideItsNameIsSavedAsItIs) {
  const std::string file = evidence_workbook_fixture();
  const fs::path chosen = temp / "raw" / "w.xlsx";
  // The second answer should stay unused; it is there so that a dialog for one of the refused
  // calls below would be answered and logged.
  script("[" + platform::json_quote(chosen.string()) + ", \"/tmp/never.xlsx\"]");
  const auto raw = [](const std::string& bytes, const std::string& suggested) {
    // `bytes` is absent from the JSON arguments and is passed separately under its name, unlike
    // the frame form, where the name travels inside the body.
    Answer answer = program_kit::test_support::call_with_bytes_and_wait(
        dispatch_fuel_command, "export_diesel_evidence_workbook",
        R"({"suggestedName":)" + platform::json_quote(suggested) + "}", "bytes", bytes);
    EXPECT_TRUE(answer.handled);
    return answer;
  };
  const Answer saved = raw(file, "Diesel-Company-Retention-Karoo-2027-01-02.xlsx");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(text_of(saved), chosen.string());
  EXPECT_EQ(read_text(chosen), file);
  EXPECT_NE(log().find("Diesel-Company-Retention-Karoo-2027-01-02.xlsx"), std::string::npos) << log();
  // Checked before the dialog as a list's bytes are.
  const std::string asked = log();
  const Answer empty = raw("", "w");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(text_of(empty), "Workbook export produced no data.");
  const Answer html = raw("<html>", "w");
  EXPECT_EQ(text_of(html), "Workbook export is not a valid XLSX package.");
  // Compared with the log taken after the first save, which is no longer empty.
  EXPECT_EQ(log(), asked) << "no further dialog was shown";
}

TEST_F(ExportCommands, FramedBytesAreCheckedBeforeAnyDialog) {
  script(R"(["/tmp/never.xlsx", "/tmp/never.json"])");
  struct Case {
    std::string command, body, message;
  };
  // The frames with an empty or wrong file decode well and are refused by the export's own checks.
  // The bare package fails one step earlier, in the frame decoder, so its reason arrives wrapped
  // in the command's message about `bytes`.
  const std::vector<Case> cases = {
      {"export_diesel_evidence_workbook", frame_of("w", ""), "Workbook export produced no data."},
      {"export_diesel_evidence_workbook", frame_of("w", "<html>"), "Workbook export is not a valid XLSX package."},
      {"export_diesel_evidence_workbook", package,
       "invalid args `bytes` for command `export_diesel_evidence_workbook`: the bytes payload is not an export frame"},
      {"export_diesel_json_backup", frame_of("b", ""), "Export produced no data."},
  };
  for (const Case& c : cases) {
    const Answer answer = call_raw(c.command, c.body);
    EXPECT_FALSE(answer.ok) << c.message;
    EXPECT_EQ(text_of(answer), c.message);
  }
  EXPECT_EQ(log(), "") << "no dialog was shown";
}

TEST_F(ExportCommands, AFramedBackupIsSaved) {
  const fs::path chosen = temp / "b.json";
  script("[" + platform::json_quote(chosen.string()) + "]");
  // The name inside the frame goes through the same cleaning as one sent as a named argument.
  const Answer saved = call_framed("export_diesel_json_backup", "{\"a\":1}", "  my:backup.json ");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_NE(log().find("my backup.json"), std::string::npos) << log();
  EXPECT_EQ(read_text(chosen), "{\"a\":1}");
}

TEST_F(ExportCommands, AnOversizedWorkbookIsRefusedBeforeAnyDialog) {
  script(R"(["/tmp/never.xlsx"])");
  // One byte over the limit, with a valid signature, so that only the size can be the reason for
  // the refusal.
  std::vector<std::uint8_t> bytes(104'857'601, 0);
  bytes[0] = 0x50;
  bytes[1] = 0x4B;
  bytes[2] = 0x03;
  bytes[3] = 0x04;
  // Calls the export directly, without the dispatcher, so the large file is never spelled out as a
  // JSON argument.
  const auto refused = export_evidence_workbook(bytes, "Report");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Workbook export exceeds the 100 MB local safety limit.");
  EXPECT_EQ(log(), "") << "no dialog was shown";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
