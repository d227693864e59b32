/*
 * Proves the refusals, passes and saved results of the working paper export against real xlsx
 * files. The first tests call the checks alone with tables of inputs and exact answers, then test
 * cell comparison and file naming by themselves. The later ones run on a fixture that scripts the
 * save dialog, so an export goes from checks to dialog to written file without a user. Workbooks
 * come from the shared fixtures, which build one from a paper plus one named departure. Messages
 * are compared word for word, so rewording one in the export code breaks these tests.
 */
#include "commands/working_paper_export.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "commands/working_paper_fixtures.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/sample_workbook/sheet_rows.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using testing::Bytes;
using testing::compact;
using testing::Edit;
using testing::file_bytes;
using testing::LegacyLedger;
using testing::workbook_of;

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// Folds code and message into one string, so a table row checks both at once and a mismatch prints
// the actual refusal.
std::string refusal_text(const Result<void, program_kit::CommandError>& checked) {
  return checked ? std::string("passed") : checked.error().code + " " + checked.error().message;
}

std::string invalid(std::string_view message) { return "LEGACY_SOURCE_INVALID " + std::string(message); }

// The cases fix the order by giving inputs that break more than one rule. The HTML bytes come with
// sound evidence and are still answered as not built, while the bare zip header with broken
// evidence is answered for the evidence, not for the damaged container.
TEST(WorkingPaperExport, PackageAndContainerChecksComeFirst) {
  const LegacyLedger ledger;
  const std::string not_built =
      "EXPORT_XLSX_INVALID The Revenue working paper could not be built as an Excel file. Nothing was saved.";
  // Begins with the four-byte zip signature and continues with filler, so it gets past the
  // signature check and fails only when opened as a workbook. The three-byte case above all lacks
  // the fourth signature byte.
  const Bytes zip_header{0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0, 1, 2, 3};
  struct Case {
    std::string name;
    Bytes bytes;
    std::optional<json::Value> evidence;
    std::string answer;
  };
  const Case cases[] = {
      {"empty", {}, std::nullopt, not_built},
      {"three package bytes", {0x50, 0x4B, 0x03}, std::nullopt, not_built},
      {"no package signature", {'<', 'h', 't', 'm', 'l', '>'}, ledger.paper(), not_built},
      {"a package that is no workbook", zip_header, std::nullopt,
       invalid("The workbook structure is damaged or incomplete. Re-export the source before importing.")},
      // The evidence is proved before the bytes are opened.
      {"evidence that lost its proof", zip_header, json::Value(json::Object{{"credits", json::Array{}}}),
       invalid("Legacy paper lost original source proof.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal_text(check_working_paper_workbook(c.bytes, c.evidence, revenue)), c.answer);
  }
  // The paper's name in the message comes from the kind descriptor, so another kind must change
  // the text even when the bytes are empty.
  const StatementKindDescriptor finance = statement_kind_descriptor(StatementKind::finance_cost);
  EXPECT_EQ(check_working_paper_workbook({}, std::nullopt, finance).error().message,
            "The Finance costs working paper could not be built as an Excel file. Nothing was saved.");
}

// Each case builds a workbook with at most one departure and pairs it with the evidence the page
// would hand over. The ledger must stay alive and in place throughout, because the checks need the
// original source file as well as the workbook.
TEST(WorkingPaperExport, ALegacyWorkbookMustCarryThePapersExactEvidence) {
  LegacyLedger ledger;
  const json::Value paper = ledger.paper();
  // Only the credits are emptied; the debit of 50.00 stays, so the Debits sheet is still compared
  // in these cases.
  const json::Value empty_credits = ledger.paper(true);
  struct Case {
    std::string name;
    const json::Value* paper;
    Edit edit;
    // False passes no evidence, which makes the check treat the paper as a plain one whatever the
    // workbook holds.
    bool with_evidence;
    std::string answer;
  };
  // The formula case writes =25*2 with a cached 50, equal to the saved 50.00, so it is refused for
  // being a formula and not for its value. The retyped reference touches only the Credits sheet,
  // and the lost heading only Debits, where "Ref" becomes "Reference".
  const Case cases[] = {
      {"the faithful workbook", &paper, Edit::none, true, "passed"},
      {"a plain paper's plain workbook", &paper, Edit::plain, false, "passed"},
      {"a plain paper whose workbook carries legacy evidence", &paper, Edit::none, false,
       invalid("Legacy paper Excel differs from the saved paper evidence.")},
      {"a legacy paper without its evidence sheets", &paper, Edit::plain, true,
       invalid("Legacy paper Excel lost its required evidence envelope.")},
      {"a row before the Credits total", &paper, Edit::row_before_total, true,
       invalid("Legacy paper changed selected row count.")},
      {"an amount by formula of equal value", &paper, Edit::amount_formula, true,
       invalid("Legacy paper original selected fields cannot use formula caches.")},
      {"a retyped reference", &paper, Edit::reference_retyped, true,
       invalid("Legacy paper Excel changed original selected evidence (Ref).")},
      {"another source proof", &paper, Edit::source_proof_changed, true,
       invalid("Legacy paper Excel changed its complete source proof.")},
      {"a changed readable posting", &paper, Edit::readable_changed, true,
       invalid("Readable legacy evidence changed an original posting, absence or control.")},
      {"a lost selection heading", &paper, Edit::heading_lost, true,
       invalid("Legacy paper lost an original source field.")},
      {"an empty credits selection with only its note", &empty_credits, Edit::none, true, "passed"},
      {"an empty credits selection with a table", &empty_credits, Edit::credits_table, true,
       invalid("Legacy empty selection gained an unsupported sample table.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round overwrites the same built.xlsx in the ledger's folder; the bytes are already
    // read into memory, so no case depends on the file of another.
    const Bytes bytes = workbook_of(ledger.folder.path(), *c.paper, c.edit);
    const std::optional<json::Value> evidence = c.with_evidence ? std::optional(*c.paper) : std::nullopt;
    EXPECT_EQ(refusal_text(check_working_paper_workbook(bytes, evidence, revenue)), c.answer);
  }

  // The paper's evidence in another member order is the same evidence.
  const Bytes faithful = workbook_of(ledger.folder.path(), paper, Edit::none);
  // The workbook was built before this copy gains the member "zeta", so the JSON it carries no
  // longer equals the evidence passed in, and one extra member is enough for a refusal.
  json::Value reordered = paper;
  (*reordered.as_object())["zeta"] = json::Value("added");
  EXPECT_EQ(refusal_text(check_working_paper_workbook(faithful, reordered, revenue)),
            invalid("Legacy paper Excel differs from the saved paper evidence."));

  // A source moved after sampling: nothing can be proved any more.
  fs::rename(ledger.path, ledger.folder.path() / "moved.xls");
  // The same bytes and paper passed as the first table case, so only the moved file can explain
  // this answer. Keep this step last: the ledger can no longer support a passing legacy check.
  EXPECT_EQ(refusal_text(check_working_paper_workbook(faithful, paper, revenue)),
            invalid("Legacy original source is unavailable."));
}

TEST(WorkingPaperExport, SelectedCellsMatchTheirSavedFieldsAsValues) {
  // 1500 matches 1500.00 as a decimal; "=A1" is shown behind an apostrophe.
  TempFolder folder;
  const fs::path path = folder.path() / "cells.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Credits");
  worksheet_write_number(sheet, 0, 0, 1500, nullptr);
  worksheet_write_string(sheet, 0, 1, "'=A1", nullptr);
  worksheet_write_string(sheet, 0, 2, "=A1", nullptr);
  worksheet_write_number(sheet, 0, 3, 1500.01, nullptr);
  worksheet_write_string(sheet, 0, 5, "' -Refund", nullptr);
  // Closing is what writes the file to disk, so the bytes can be read only after it. Column 4 was
  // left unwritten between its neighbours to give the comparison a missing cell.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  const Bytes bytes = file_bytes(path);
  auto read = import::workbook::read_workbook(bytes, import::SourceLimits{});
  ASSERT_TRUE(read);
  const import::SheetRows rows(*read->find_sheet("Credits"));
  struct Case {
    std::size_t column;
    std::string heading;
    std::string saved;
    bool differs;
  };
  // Amounts compare by value, so 1500 equals 1500.00 but not 1500.1. For text, one leading
  // apostrophe in the cell may be absent from the saved field, yet the space after it counts: "'
  // -Refund" matches " -Refund" and differs from "-Refund".
  const Case cases[] = {
      {0, "Amount", "1500.00", false}, {0, "Amount", "1500.1", true}, {3, "Amount", "1500.01", false},
      {1, "Ref", "=A1", false},        {2, "Ref", "=A1", false},      {1, "Ref", "'=A1x", true},
      {4, "Ref", "", true},  // no cell at all
      {5, "Description", " -Refund", false}, {5, "Description", "' -Refund", false}, {5, "Description", "-Refund", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading + " " + c.saved);
    EXPECT_EQ(import::cell_differs(rows.cell(0, c.column), c.heading, json::Value(c.saved)), c.differs);
  }
}

TEST(WorkingPaperExport, ProposedNames) {
  struct Case {
    std::string suggested;
    std::string proposed;
  };
  // The colon goes and the double space shrinks to one. A final .xlsx or .XLSX is not doubled,
  // whereas .Xlsx is kept as part of the name. A name with nothing left falls back to
  // "Workpapers", and 200 letters are cut to 150 before the extension is added.
  const Case cases[] = {
      {"Acme: Ltd  2024-02-29 Workpapers.xlsx", "Acme Ltd 2024-02-29 Workpapers.xlsx"},
      {".xlsx", "Workpapers.xlsx"},
      {"   ", "Workpapers.xlsx"},
      {"Acme.XLSX", "Acme.xlsx"},
      {"Acme.Xlsx", "Acme.Xlsx.xlsx"},
      {"Acme 2025-02-28 Workpapers", "Acme 2025-02-28 Workpapers.xlsx"},
      {std::string(200, 'a'), std::string(150, 'a') + ".xlsx"},
  };
  for (const Case& c : cases) EXPECT_EQ(proposed_working_paper_name(c.suggested, revenue), c.proposed) << c.suggested;
}

// Replaces the save dialog with a script file named by an environment variable. Each dialog takes
// the next entry of the JSON array, a path for a chosen file or null for a cancel, and its request
// is logged beside the script.
class SavedExport : public ::testing::Test {
 protected:
  SavedExport() : script_("LEDVIK_DIALOG_SCRIPT", (folder_.path() / "dialogs.json").string()) {}
  void answers(const std::string& json_array) { write_text(folder_.path() / "dialogs.json", json_array); }
  [[nodiscard]] std::string dialog_log() const { return read_text(folder_.path() / "dialogs.json.log"); }
  // Built from a legacy paper but without its evidence sheets, so it passes the checks only when
  // the export is given no evidence.
  Bytes plain_workbook() { return workbook_of(folder_.path(), ledger_.paper(), Edit::plain); }

  // Must be declared before script_, whose initialiser takes the script's path from this folder.
  TempFolder folder_;
  LegacyLedger ledger_;
  ScopedVariable script_;
};

TEST_F(SavedExport, CancelWritesNothingAndAChosenFileIsReplaced) {
  const fs::path target = folder_.path() / "out" / "new" / "Acme.xlsx";
  answers("[null, " + compact(json::Value(target.string())) + "]");
  const Bytes bytes = plain_workbook();
  auto cancelled = export_working_paper(bytes, "Acme: Ltd  2024-02-29 Workpapers.xlsx", std::nullopt, revenue);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, std::nullopt);
  // Not even the parent folders of the target may appear after a cancel.
  EXPECT_FALSE(fs::exists(folder_.path() / "out"));

  write_text(target, "an earlier workbook");
  auto saved = export_working_paper(bytes, "Acme", std::nullopt, revenue);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, std::optional(target));
  EXPECT_EQ(file_bytes(target), bytes);
  const std::string request =
      R"({"defaultPath":"Acme Ltd 2024-02-29 Workpapers.xlsx","filters":[{"extensions":["xlsx"],"name":"Excel working paper"}],"kind":"save","title":"Export Revenue working paper"})";
  // Only the start of the log is compared, because the second export's request is logged too. The
  // first request carries the cleaned form of the name suggested in the cancelled call.
  EXPECT_EQ(dialog_log().substr(0, request.size()), request);
}

TEST_F(SavedExport, RefusedBeforeTheDialogOrWhenThePathCannotBeWritten) {
  const fs::path target = folder_.path() / "kept.xlsx";
  write_text(target, "an earlier workbook");
  // Two answers serve three exports: the first export is refused before its dialog and uses none,
  // so the relative path goes to the second and the real target to the third.
  answers("[\"relative.xlsx\", " + compact(json::Value(target.string())) + "]");
  const std::string write_failed =
      R"({"code":"EXPORT_WRITE_FAILED","message":"The Excel working paper could not be written. This paper was not wiped."})";

  // Refused checks open no dialog.
  const auto refused = export_working_paper(Bytes{1, 2, 3}, "Acme", std::nullopt, revenue);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "EXPORT_XLSX_INVALID");
  EXPECT_FALSE(fs::exists(folder_.path() / "dialogs.json.log"));

  const Bytes bytes = plain_workbook();
  const auto relative = export_working_paper(bytes, "Acme", std::nullopt, revenue);
  ASSERT_FALSE(relative);
  EXPECT_EQ(program_kit::code_message_json(relative.error()), write_failed);
  EXPECT_FALSE(fs::exists("relative.xlsx"));

  // No file may grow past 16 bytes: the write fails and the earlier file stays whole.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Only the soft limit is lowered, since a process may raise that again up to the unchanged hard
  // limit.
  rlimit small = before;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto failed = export_working_paper(bytes, "Acme", std::nullopt, revenue);
  // Restored before the result is examined, because the limit covers the whole process and would
  // also hit later writes by the test run.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(program_kit::code_message_json(failed.error()), write_failed);
  EXPECT_EQ(read_text(target), "an earlier workbook");
  // The target lies in this folder, so a temporary file abandoned by the failed write would show
  // up here.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folder_.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const fs::path& p) { return p.extension() == ".tmp"; }), 0);
}

TEST_F(SavedExport, TheCommandAnswersThePathOrNull) {
  const fs::path target = folder_.path() / "legacy.xlsx";
  answers("[" + compact(json::Value(target.string())) + ", null]");
  const json::Value paper = ledger_.paper();
  const Bytes bytes = workbook_of(folder_.path(), paper, Edit::none);
  std::string list;
  // The page sends the workbook as a JSON array of decimal byte values, so the command's own
  // decoding is tested as well.
  for (std::uint8_t b : bytes) list += (list.empty() ? "" : ",") + std::to_string(b);
  const std::string args = R"({"bytes":[)" + list + R"(],"suggestedName":"Acme","legacyEvidence":)" + compact(paper) + "}";
  // The promise is shared because the responder's callback needs its own hold on it. Waiting on
  // the future gives the answer whether the command responds during dispatch or later from another
  // thread.
  const auto run = [&](const std::string& arguments) {
    auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
    auto future = promise->get_future();
    platform::CommandCall call{"export_revenue_working_paper", arguments,
                               platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
    EXPECT_TRUE(dispatch_command(call));
    const platform::BridgeAnswer answer = future.get();
    return std::make_pair(answer.ok, answer.json);
  };
  EXPECT_EQ(run(args), std::make_pair(true, compact(json::Value(target.string()))));
  EXPECT_EQ(file_bytes(target), bytes);
  // The same arguments now meet the script's second answer, null; a cancel is a successful answer
  // of JSON null, not an error.
  EXPECT_EQ(run(args), std::make_pair(true, std::string("null")));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
