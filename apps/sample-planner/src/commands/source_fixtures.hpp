#pragma once
// Small workbooks and requests for the source command tests: sheets written
// as rows of cell words ("#12.50" a number, anything else text, "" empty)
// into a real .xlsx file, the ledger layout the tests import, and a request
// for it that the run command takes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_records/argument_records.hpp"
#include "commands/ledger_layout_fixtures.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "testing/call_fixtures.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planner::testing {

using Words = std::vector<std::string>;

struct SheetSpec {
  std::string name;
  std::vector<Words> rows;  // from row 1
  std::string state;        // "", "hidden" or "veryHidden"
};

inline std::string column_letters(std::size_t column) {
  std::string letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

inline std::string sheet_rows_xml(const std::vector<Words>& rows) {
  std::string xml;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string number = std::to_string(r + 1);
    xml += "<row r=\"" + number + "\">";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& word = rows[r][c];
      if (word.empty()) continue;
      const std::string ref = column_letters(c) + number;
      if (word.front() == '#') {
        xml += "<c r=\"" + ref + "\"><v>" + word.substr(1) + "</v></c>";
      } else {
        xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + word + "</t></is></c>";
      }
    }
    xml += "</row>";
  }
  return xml;
}

inline std::string workbook_bytes(const std::vector<SheetSpec>& sheets) {
  namespace it = import::testing;
  std::vector<std::string> worksheets;
  for (const auto& sheet : sheets) worksheets.push_back(it::worksheet_xml(sheet_rows_xml(sheet.rows)));
  auto entries = it::xlsx_entries(worksheets);
  for (auto& entry : entries) {
    if (entry.name != "xl/workbook.xml") continue;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      const std::string from = "<sheet name=\"Sheet" + n + "\" ";
      std::string to = "<sheet name=\"" + sheets[i].name + "\" ";
      if (!sheets[i].state.empty()) to += "state=\"" + sheets[i].state + "\" ";
      entry.data.replace(entry.data.find(from), from.size(), to);
    }
  }
  const auto zip = it::build_zip(entries);
  return std::string(zip.begin(), zip.end());
}

inline void write_workbook(const std::filesystem::path& path, const std::vector<SheetSpec>& sheets) {
  platform::testing::write_text(path, workbook_bytes(sheets));
}

inline std::string file_sha256(const std::filesystem::path& path) {
  return core::source_sha256_hex(platform::testing::read_text(path)).value();
}

// Date, Journal, Details, Account, Name, Debit, Credit, Balance.
inline Words ledger_heading() { return {"Date", "Journal", "Details", "Account", "Name", "Debit", "Credit", "Balance"}; }

// A posting row: a sale on 4000 (credit) or a fee on 5000 (debit).
inline Words posting(std::string date, std::string journal, std::string account, std::string debit,
                     std::string credit, std::string balance = "") {
  const std::string name = account == "4000" ? "Sales" : "Account " + account;
  return {std::move(date), std::move(journal), "Posting " + journal, account, name, std::move(debit),
          std::move(credit), std::move(balance)};
}

// The ledger sheet "GL": the heading, then the postings.
inline SheetSpec ledger_sheet(std::vector<Words> postings, std::string name = "GL") {
  std::vector<Words> rows{ledger_heading()};
  for (auto& p : postings) rows.push_back(std::move(p));
  return SheetSpec{std::move(name), std::move(rows), ""};
}

inline std::string request_json(const ImportFileRequest& request) {
  auto text = records::to_compact_text(request);
  EXPECT_TRUE(text) << text.error();
  return R"({"request":)" + text.value_or("{}") + "}";
}


// The member `key` of a reply object, as compact JSON text.
inline std::string member_text(const std::string& reply, std::string_view key) {
  auto value = json::read_strict_json_value(reply);
  EXPECT_TRUE(value) << reply.substr(0, 200);
  if (!value || value->as_object() == nullptr) return {};
  const auto& object = *value->as_object();
  const auto found = object.find(key);
  if (found == object.end()) return {};
  return json::to_compact_text(found->second).value();
}

namespace sp = sample_planning;
namespace fs = std::filesystem;

// The run's import member read back.
inline sp::ImportResult import_of(const platform::BridgeAnswer& run) {
  auto read = records::read_record_from_text<sp::ImportResult>(member_text(run.json, "import"));
  EXPECT_TRUE(read) << (read ? "" : read.error());
  return read.value_or(sp::ImportResult{});
}

// A project as creation leaves it, holding `import` as its accepted import.
inline std::string project_with_import(const sp::ImportResult& import, std::string purpose = "revenue") {
  sp::project::AuditProject p;
  p.project_id = "p1";
  p.details = {"GL 2025", "Revenue", "Occurrence of revenue", std::nullopt, std::move(purpose)};
  p.engagement.engagement_id = "eng-1";
  p.engagement.engagement_revision = 1;
  p.engagement.details.entity_name = "Acme (Pty) Ltd";
  p.engagement.details.financial_year_end = *Date::from_ymd(2025, 2, 28);
  p.engagement.account_id = "acc-revenue";
  p.created_at = *records::parse_rfc3339("2025-03-01T09:00:00Z");
  p.last_modified_at = p.created_at;
  p.history.push_back({1, sp::project::HistoryEventKind::Created, p.created_at, "Ana", 1,
                       std::string(sp::project::project_created_note), std::nullopt, std::nullopt});
  EXPECT_TRUE(sp::project::refresh_history_fingerprint(p));
  EXPECT_TRUE(sp::project::refresh_project_fingerprint(p));
  auto accepted = sp::project::apply_accepted_import(p, import, "Ana", *records::parse_rfc3339("2025-03-01T09:01:00Z"));
  EXPECT_TRUE(accepted) << (accepted ? "" : accepted.error().message);
  return json::to_compact_text(sp::project::write_audit_project_json(p)).value();
}

// The import member of a run over `postings` in a workbook named `name`.
inline std::string imported(const platform::testing::TempFolder& folder, const std::string& name, std::vector<Words> postings,
                     bool with_balance = false) {
  const fs::path book = folder / name;
  write_workbook(book, {ledger_sheet(std::move(postings))});
  const platform::BridgeAnswer run = send_call("run_audit_import_from_file",
                                     request_json(ledger_request(book, file_sha256(book), with_balance)));
  EXPECT_TRUE(run.ok) << run.json;
  return member_text(run.json, "import");
}

// ---- Trial balances -------------------------------------------------------------------

// A trial balance at 28 February 2025 on the sheet "TB": code, name, closing
// and, when `with_prior`, the closing of the prior year end (29 February
// 2024); each line its words.
inline SheetSpec trial_balance_sheet(std::vector<Words> lines, bool with_prior = false) {
  std::vector<Words> rows{{"Trial balance as at 28 February 2025"}};
  Words heading{"Code", "Account name", "Closing 28 Feb 2025"};
  if (with_prior) heading.push_back("Closing 29 Feb 2024");
  rows.push_back(std::move(heading));
  for (auto& line : lines) rows.push_back(std::move(line));
  return SheetSpec{"TB", std::move(rows), ""};
}

// The measures a user confirms on that sheet: the closing column (3) and,
// when asked, the prior closing (4).
inline core::Selection confirmed_selection(const std::filesystem::path& path, bool with_prior = false) {
  namespace sp = sample_planning;
  auto sheet = sp::workbook::load_source_workbook(path, "TB");
  EXPECT_TRUE(sheet) << (sheet ? "" : sheet.error().text());
  if (!sheet) return {};
  const auto evidence = import::read_measure_headings(sp::trialbalance::top_of_sheet_cells(sheet->rows), "TB", "2025-02-28");
  core::Selection selection;
  selection.source_fingerprint = core::Sha256Fingerprint{sheet->workbook_fingerprint};
  selection.sheet_name = "TB";
  selection.current_role = "closing";
  selection.current_date = "2025-02-28";
  selection.scope_confirmed = true;
  for (const auto& m : evidence.measures) {
    if (m.columns.empty()) continue;
    const auto colons = std::count(m.id.begin(), m.id.end(), ':');
    if (m.columns.front() == 3 && colons == 3) selection.current_measure_id = m.id;
    if (with_prior && m.columns.front() == 4 && !m.interpretation) {
      selection.prior_measure_id = m.id;
      selection.prior_date = m.as_of;
    }
  }
  EXPECT_FALSE(selection.current_measure_id.empty());
  return selection;
}

}  // namespace ledvik::sample_planner::testing
