#pragma once
// For tests: small workbook packages with named sheets of text and number
// cells, built byte by byte, and a retention workbook holding a document's
// JSON text and files as the page writes them.

#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace ledvik::fuel_register::testing_fixture {

namespace it = import::testing;

// A cell of a fixture sheet: text, or a number written as it stands.
struct C {
  std::string value;
  bool number = false;
};
inline C n(const std::string& v) { return {v, true}; }
using Rows = std::vector<std::vector<C>>;

inline std::string sheet(const Rows& rows) {
  std::string data;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string rn = std::to_string(r + 1);
    data += "<row r=\"" + rn + "\">";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const C& cell = rows[r][c];
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + rn;
      if (cell.value.empty() && !cell.number) continue;
      if (cell.number) {
        data += "<c r=\"" + ref + "\"><v>" + cell.value + "</v></c>";
      } else {
        data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cell.value + "</t></is></c>";
      }
    }
    data += "</row>";
  }
  return it::worksheet_xml(data);
}

inline it::Bytes workbook(const std::vector<std::pair<std::string, Rows>>& sheets) {
  std::vector<std::string> xml;
  for (const auto& s : sheets) xml.push_back(sheet(s.second));
  std::vector<it::ZipEntry> entries = it::xlsx_entries(xml);
  for (it::ZipEntry& e : entries) {
    if (e.name != "xl/workbook.xml") continue;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const std::string from = "name=\"Sheet" + std::to_string(i + 1) + "\"";
      e.data.replace(e.data.find(from), from.size(), "name=\"" + sheets[i].first + "\"");
    }
  }
  return it::build_zip(entries);
}


struct StoredFile {
  std::string path, mime, bytes;
};

// The two archives of a retention workbook: the JSON text in one chunk and
// each file in one Base64 chunk.
inline it::Bytes retention_workbook(const std::string& document_json, const std::vector<StoredFile>& files) {
  Rows evidence = {{{"Stored path"}, {"Evidence ID"}, {"Original filename"}, {"MIME type"}, {"SHA-256"},
                    {"Size bytes"}, {"Chunk"}, {"Chunk count"}, {"Base64"}}};
  for (const StoredFile& f : files) {
    const std::string base64 = platform::encode_base64(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), f.bytes.size()));
    evidence.push_back({{f.path}, {"Not linked to document evidence"}, {"x"}, {f.mime},
                        {*core::source_sha256_hex(std::string_view(f.bytes))}, n(std::to_string(f.bytes.size())),
                        n("1"), n("1"), {base64}});
  }
  std::string escaped;
  for (char c : document_json) {
    if (c == '<') escaped += "&lt;";
    else if (c == '&') escaped += "&amp;";
    else escaped += c;
  }
  return workbook({{"Evidence File Archive", evidence},
                   {"Full Data Archive", {{{"Chunk"}, {"Chunk count"}, {"JSON"}}, {n("1"), n("1"), {escaped}}}}});
}

}  // namespace ledvik::fuel_register::testing_fixture
