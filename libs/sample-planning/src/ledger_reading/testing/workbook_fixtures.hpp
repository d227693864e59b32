#pragma once
// Small xlsx workbooks for the scan and layout-reading tests, the fuzz seeds
// and the benchmark: named sheets with a visibility, rows of cells and, to
// give a sheet a large used area without its cells, one far corner cell.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/import/testing/container_fixtures.hpp"

namespace ledvik::sample_planning::ledger_reading::testing {

// A cell as written: "n:12.5" a number, "d:45383" a date serial shown by a
// date format, "" no cell, anything else an inline text.
struct TestSheet {
  std::string name;
  std::string state;  // "", "hidden" or "veryHidden"
  std::vector<std::vector<std::string>> rows;  // from row 1
  std::optional<std::pair<std::uint32_t, std::uint32_t>> far_corner;  // 1-based row and column
};

inline std::string column_letters(std::uint32_t column) {  // 1-based
  std::string name;
  for (std::uint32_t c = column; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name;
}

inline std::string cell_xml(const std::string& ref, const std::string& value) {
  if (value.rfind("n:", 0) == 0) return "<c r=\"" + ref + "\"><v>" + value.substr(2) + "</v></c>";
  if (value.rfind("d:", 0) == 0) return "<c r=\"" + ref + "\" s=\"1\"><v>" + value.substr(2) + "</v></c>";
  std::string escaped;
  for (char ch : value) {
    if (ch == '&') escaped += "&amp;";
    else if (ch == '<') escaped += "&lt;";
    else escaped += ch;
  }
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escaped + "</t></is></c>";
}

inline std::string sheet_data(const TestSheet& sheet) {
  std::string data;
  std::uint32_t r = 0;
  for (const auto& row : sheet.rows) {
    ++r;
    const std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\">";
    for (std::uint32_t c = 0; c < row.size(); ++c) {
      if (!row[c].empty()) data += cell_xml(column_letters(c + 1) + n, row[c]);
    }
    data += "</row>";
  }
  if (sheet.far_corner) {
    const std::string n = std::to_string(sheet.far_corner->first);
    data += "<row r=\"" + n + "\">" + cell_xml(column_letters(sheet.far_corner->second) + n, "n:1") + "</row>";
  }
  return data;
}

inline constexpr const char* date_styles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";

inline std::vector<std::uint8_t> xlsx_workbook(const std::vector<TestSheet>& sheets) {
  namespace t = import::testing;
  std::vector<std::string> xml;
  for (const TestSheet& s : sheets) xml.push_back(t::worksheet_xml(sheet_data(s)));
  auto entries = t::xlsx_entries(xml, {}, date_styles);
  for (auto& entry : entries) {
    if (entry.name != "xl/workbook.xml") continue;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const std::string from = "<sheet name=\"Sheet" + std::to_string(i + 1) + "\" ";
      std::string to = "<sheet name=\"" + sheets[i].name + "\" ";
      if (!sheets[i].state.empty()) to += "state=\"" + sheets[i].state + "\" ";
      entry.data.replace(entry.data.find(from), from.size(), to);
    }
  }
  return t::build_zip(entries);
}

}  // namespace ledvik::sample_planning::ledger_reading::testing
