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

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using Bytes = std::vector<std::uint8_t>;

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

std::string compact(const json::Value& value) { return json::to_compact_text(value).value(); }

Bytes file_bytes(const fs::path& path) {
  const std::string text = read_text(path);
  return Bytes(text.begin(), text.end());
}

// The printed ledger of account 1000 (Bank) on disk with its proved
// population: row 5 a debit of 50 on 2024-03-01, row 6 a credit of 30.
struct LegacyLedger {
  TempFolder folder;
  fs::path path = folder.path() / "ledger.xls";
  core::LegacyPopulation population;

  LegacyLedger() {
    const Bytes bytes = import::testing::biff4_sheet(import::testing::sample_ledger_cells());
    write_text(path, std::string(bytes.begin(), bytes.end()));
    population.version = 1;
    population.source_path = path.string();
    population.source_identity.native_fingerprint = core::native_source_fingerprint(bytes);
    population.source_identity.source_digest.hex = core::source_sha256_hex(bytes).value();
    population.proof = import::prove_raw_biff4_source(bytes).value();
  }

  [[nodiscard]] const core::BlockProof& block() const { return population.proof.blocks.at(0); }

  // A statement-paper item for a posting, on its side.
  [[nodiscard]] json::Value item(std::size_t index, std::string amount, std::string side) const {
    const core::PostingProof& posting = block().postings.at(index);
    const core::LegacyOccurrence occurrence{1, population.source_identity.native_fingerprint, block().account_code,
                                            block().account_name, block().opening_row, block().closing_row,
                                            block().displayed_running_orientation, posting};
    return json::Value(json::Object{{"side", std::move(side)},
                                    {"account", block().account_code},
                                    {"date", posting.date},
                                    {"reference", posting.reference},
                                    {"description", posting.description},
                                    {"amount", std::move(amount)},
                                    {"sourceLegacyOccurrence", core::legacy_occurrence_to_value(occurrence)}});
  }

  // The revenue paper sampled from it: the credit of 30 and the debit of 50.
  [[nodiscard]] json::Value paper(bool empty_credits = false) const {
    json::Array credits;
    if (!empty_credits) credits.push_back(item(1, "30", "credits"));
    return json::Value(json::Object{{"reference", "700"},
                                    {"legacyAlignmentPopulation", core::legacy_population_to_value(population)},
                                    {"credits", std::move(credits)},
                                    {"debits", json::Array{item(0, "50.00", "debits")}}});
  }
};

// How a test workbook departs from the faithful one the page builds.
enum class Edit {
  none,
  plain,                // no legacy evidence sheets at all
  row_before_total,     // one more row between the Credits items and their total
  amount_formula,       // the Debits amount a formula with the right value
  reference_retyped,    // the Credits reference typed again differently
  source_proof_changed, // "_ledvik_legacy_source" holds another proof
  readable_changed,     // a posting's description changed in "Legacy Source Evidence"
  credits_table,        // an empty Credits selection that still has a table
  heading_lost,         // the Debits sheet lost its "Ref" heading
};

std::string text_of(const json::Value& item, std::string_view key) {
  const json::Value* value = item.find(key);
  return value != nullptr && value->as_text() != nullptr ? *value->as_text() : std::string();
}

// A selection sheet as the page writes it: title row, header row, one row
// per item, the total row.
void write_selection(lxw_workbook* book, lxw_worksheet* sheet, const json::Array& items, Edit edit, bool credits) {
  lxw_format* date_format = workbook_add_format(book);
  format_set_num_format(date_format, "yyyy-mm-dd");
  worksheet_write_string(sheet, 0, 0, credits ? "Credits sample" : "Debits sample", nullptr);
  if (items.empty() && edit != Edit::credits_table) {
    worksheet_write_string(sheet, 2, 0, "No credits sample imported", nullptr);
    return;
  }
  const char* headings[] = {"Date", "Description", edit == Edit::heading_lost && !credits ? "Reference" : "Ref",
                            "Amount", "Account", "Material", "Selection method", "Note", "Difference"};
  for (lxw_col_t c = 0; c < 9; ++c) worksheet_write_string(sheet, 1, c, headings[c], nullptr);
  lxw_row_t row = 2;
  for (const json::Value& item : items) {
    const std::string date = text_of(item, "date");
    lxw_datetime moment{std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)), 0, 0, 0};
    worksheet_write_datetime(sheet, row, 0, &moment, date_format);
    worksheet_write_string(sheet, row, 1, text_of(item, "description").c_str(), nullptr);
    const std::string reference = edit == Edit::reference_retyped && credits ? "PAY2" : text_of(item, "reference");
    worksheet_write_string(sheet, row, 2, reference.c_str(), nullptr);
    const double amount = std::stod(text_of(item, "amount"));
    if (edit == Edit::amount_formula && !credits) {
      worksheet_write_formula_num(sheet, row, 3, "=25*2", nullptr, amount);
    } else {
      worksheet_write_number(sheet, row, 3, amount, nullptr);
    }
    worksheet_write_string(sheet, row, 4, text_of(item, "account").c_str(), nullptr);
    worksheet_write_string(sheet, row, 6, "Monetary unit sampling", nullptr);
    ++row;
  }
  if (edit == Edit::row_before_total && credits) worksheet_write_string(sheet, row++, 1, "An added line", nullptr);
  worksheet_write_string(sheet, row, 1, "Total", nullptr);
}

// A JSON evidence sheet: the schema text, then the compact JSON in cells of
// at most 30,000 characters.
void write_evidence(lxw_worksheet* sheet, const json::Value& value) {
  worksheet_write_string(sheet, 0, 0, std::string(legacy_paper_schema).c_str(), nullptr);
  const std::string text = compact(value);
  lxw_row_t row = 1;
  for (std::size_t at = 0; at < text.size(); at += 30'000) {
    worksheet_write_string(sheet, row++, 0, text.substr(at, 30'000).c_str(), nullptr);
  }
}

void write_readable(lxw_worksheet* sheet, const core::LegacyPopulation& population, Edit edit) {
  const auto columns = [](const std::array<std::uint32_t, 3>& c) {
    return import::column_letters(c[0]) + " / " + import::column_letters(c[1]) + " / " + import::column_letters(c[2]);
  };
  worksheet_write_string(sheet, 0, 0, "Complete original source evidence; absent sides remain absent.", nullptr);
  worksheet_write_string(sheet, 1, 0, "Original source", nullptr);
  worksheet_write_string(sheet, 1, 1, population.source_path.c_str(), nullptr);
  worksheet_write_string(sheet, 2, 0, "SHA-256", nullptr);
  worksheet_write_string(sheet, 2, 1, population.source_identity.source_digest.hex.c_str(), nullptr);
  worksheet_write_string(sheet, 3, 0, "Printed debit / credit / running columns", nullptr);
  worksheet_write_string(sheet, 3, 1, columns(population.proof.printed_amount_columns).c_str(), nullptr);
  worksheet_write_string(sheet, 4, 0, "Physical debit / credit / running columns", nullptr);
  worksheet_write_string(sheet, 4, 1, columns(population.proof.physical_amount_columns).c_str(), nullptr);
  const char* headings[] = {"Source row", "Account code", "Account name", "Date", "Reference", "Description",
                            "Original debit", "Original credit", "Displayed running", "Running orientation",
                            "Both sides absent", "Opening row", "Closing row"};
  for (lxw_col_t c = 0; c < 13; ++c) worksheet_write_string(sheet, 5, c, headings[c], nullptr);
  lxw_row_t row = 6;
  for (const core::BlockProof& block : population.proof.blocks) {
    for (const core::PostingProof& p : block.postings) {
      const std::string texts[] = {std::to_string(p.row), block.account_code, block.account_name, p.date, p.reference,
                                   edit == Edit::readable_changed ? p.description + "!" : p.description,
                                   p.debit.value_or("(absent)"), p.credit.value_or("(absent)"), p.displayed_running,
                                   std::to_string(int{block.displayed_running_orientation}),
                                   p.unchanged_running_continuity ? "Yes" : "No", std::to_string(block.opening_row),
                                   std::to_string(block.closing_row)};
      for (lxw_col_t c = 0; c < 13; ++c) worksheet_write_string(sheet, row, c, texts[c].c_str(), nullptr);
      ++row;
    }
  }
}

// The working paper for `paper`, written by a real xlsx writer.
Bytes workbook_of(const fs::path& folder, const json::Value& paper, Edit edit) {
  const fs::path path = folder / "built.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  worksheet_write_string(workbook_add_worksheet(book, "Cover"), 0, 1, "Ledvik", nullptr);
  write_selection(book, workbook_add_worksheet(book, "Credits"), *paper.find("credits")->as_array(), edit, true);
  write_selection(book, workbook_add_worksheet(book, "Debits"), *paper.find("debits")->as_array(), edit, false);
  workbook_add_worksheet(book, "Cut-off");
  if (edit != Edit::plain) {
    const json::Value* population = paper.find("legacyAlignmentPopulation");
    json::Value proof = *population;
    if (edit == Edit::source_proof_changed) (*proof.as_object())["sourcePath"] = json::Value("/elsewhere/ledger.xls");
    write_evidence(workbook_add_worksheet(book, "_ledvik_legacy_source"), proof);
    write_readable(workbook_add_worksheet(book, "Legacy Source Evidence"),
                   core::read_legacy_population_from_value(*population).value(), edit);
    write_evidence(workbook_add_worksheet(book, "_ledvik_legacy_paper"), paper);
  }
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  return file_bytes(path);
}

std::string refusal_text(const Result<void, program_kit::CommandError>& checked) {
  return checked ? std::string("passed") : checked.error().code + " " + checked.error().message;
}

std::string invalid(std::string_view message) { return "LEGACY_SOURCE_INVALID " + std::string(message); }

TEST(WorkingPaperExport, PackageAndContainerChecksComeFirst) {
  const LegacyLedger ledger;
  const std::string not_built =
      "EXPORT_XLSX_INVALID The Revenue working paper could not be built as an Excel file. Nothing was saved.";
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
  const StatementKindDescriptor finance = statement_kind_descriptor(StatementKind::finance_cost);
  EXPECT_EQ(check_working_paper_workbook({}, std::nullopt, finance).error().message,
            "The Finance costs working paper could not be built as an Excel file. Nothing was saved.");
}

TEST(WorkingPaperExport, ALegacyWorkbookMustCarryThePapersExactEvidence) {
  LegacyLedger ledger;
  const json::Value paper = ledger.paper();
  const json::Value empty_credits = ledger.paper(true);
  struct Case {
    std::string name;
    const json::Value* paper;
    Edit edit;
    bool with_evidence;
    std::string answer;
  };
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
    const Bytes bytes = workbook_of(ledger.folder.path(), *c.paper, c.edit);
    const std::optional<json::Value> evidence = c.with_evidence ? std::optional(*c.paper) : std::nullopt;
    EXPECT_EQ(refusal_text(check_working_paper_workbook(bytes, evidence, revenue)), c.answer);
  }

  // The paper's evidence in another member order is the same evidence.
  const Bytes faithful = workbook_of(ledger.folder.path(), paper, Edit::none);
  json::Value reordered = paper;
  (*reordered.as_object())["zeta"] = json::Value("added");
  EXPECT_EQ(refusal_text(check_working_paper_workbook(faithful, reordered, revenue)),
            invalid("Legacy paper Excel differs from the saved paper evidence."));

  // A source moved after sampling: nothing can be proved any more.
  fs::rename(ledger.path, ledger.folder.path() / "moved.xls");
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
  const Case cases[] = {
      {0, "Amount", "1500.00", false}, {0, "Amount", "1500.1", true}, {3, "Amount", "1500.01", false},
      {1, "Ref", "=A1", false},        {2, "Ref", "=A1", false},      {1, "Ref", "'=A1x", true},
      {4, "Ref", "", true},  // no cell at all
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

class SavedExport : public ::testing::Test {
 protected:
  SavedExport() : script_("LEDVIK_DIALOG_SCRIPT", (folder_.path() / "dialogs.json").string()) {}
  void answers(const std::string& json_array) { write_text(folder_.path() / "dialogs.json", json_array); }
  [[nodiscard]] std::string dialog_log() const { return read_text(folder_.path() / "dialogs.json.log"); }
  Bytes plain_workbook() { return workbook_of(folder_.path(), ledger_.paper(), Edit::plain); }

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
  EXPECT_FALSE(fs::exists(folder_.path() / "out"));

  write_text(target, "an earlier workbook");
  auto saved = export_working_paper(bytes, "Acme", std::nullopt, revenue);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, std::optional(target));
  EXPECT_EQ(file_bytes(target), bytes);
  const std::string request =
      R"({"defaultPath":"Acme Ltd 2024-02-29 Workpapers.xlsx","filters":[{"extensions":["xlsx"],"name":"Excel working paper"}],"kind":"save","title":"Export Revenue working paper"})";
  EXPECT_EQ(dialog_log().substr(0, request.size()), request);
}

TEST_F(SavedExport, RefusedBeforeTheDialogOrWhenThePathCannotBeWritten) {
  const fs::path target = folder_.path() / "kept.xlsx";
  write_text(target, "an earlier workbook");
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
  rlimit small = before;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto failed = export_working_paper(bytes, "Acme", std::nullopt, revenue);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(program_kit::code_message_json(failed.error()), write_failed);
  EXPECT_EQ(read_text(target), "an earlier workbook");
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
  for (std::uint8_t b : bytes) list += (list.empty() ? "" : ",") + std::to_string(b);
  const std::string args = R"({"bytes":[)" + list + R"(],"suggestedName":"Acme","legacyEvidence":)" + compact(paper) + "}";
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
  EXPECT_EQ(run(args), std::make_pair(true, std::string("null")));
}

}  // namespace
}  // namespace ledvik::workpapers
