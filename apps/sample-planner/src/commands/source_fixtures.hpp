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
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/platform/testing/test_support.hpp"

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

// The reviewed layout of ledger_sheet, as the page sends it.
inline ImportFileRequest ledger_request(const std::filesystem::path& path, std::string fingerprint,
                                        bool with_balance = false) {
  namespace sp = sample_planning;
  ImportFileRequest r;
  r.path = path.string();
  r.expected_workbook_fingerprint = std::move(fingerprint);
  r.sheet_name = "GL";
  r.header_row = 1;
  r.mapping.amount = sp::DebitCreditAmounts{5, 6, sp::PositiveSide::DebitPositive};
  r.mapping.transaction_date = 0;
  r.mapping.journal_number = 1;
  r.mapping.description = 2;
  r.mapping.account_code = 3;
  r.mapping.account_name = 4;
  if (with_balance) r.mapping.running_balance = 7;
  r.conventions.decimal = sp::DecimalConvention{U'.', std::nullopt};
  r.conventions.accepted_currency_tokens = {"R", "ZAR"};
  r.conventions.dates.convention = sp::DateConvention::AutoSafe;
  r.conventions.dates.required_field = sp::DateField::Transaction;
  r.requirements = sp::ImportRequirements{sp::SamplingUnitKind::Line, true};
  return r;
}

inline std::string request_json(const ImportFileRequest& request) {
  auto text = records::to_compact_text(request);
  EXPECT_TRUE(text) << text.error();
  return R"({"request":)" + text.value_or("{}") + "}";
}

// A JSON text as a string literal of JSON ("a\"b" for a"b).
inline std::string json_text(std::string_view text) { return json::to_compact_text(json::Value(std::string(text))).value(); }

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

}  // namespace ledvik::sample_planner::testing
