#pragma once
// Small snapshot pieces written as JSON text for the layout checks' tests:
// cells by address, rows, and the readers that turn them into records.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance::fixtures {

inline std::uint32_t column_of(const std::string& address) {
  std::uint32_t column = 0;
  for (char c : address) {
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
  }
  return column;
}

inline std::string row_of(const std::string& address) {
  return address.substr(address.find_first_of("0123456789"));
}

// A cell with the given formatted text and further members (",\"raw\":...").
inline std::string cell(const std::string& address, const std::string& formatted,
                        const std::string& members) {
  return R"({"address":")" + address + R"(","rowNumber":)" + row_of(address) +
         R"(,"columnNumber":)" + std::to_string(column_of(address)) + R"(,"formatted":")" +
         formatted + "\"" + members + R"(,"hasCachedValue":true})";
}

inline std::string text(const std::string& address, const std::string& t) {
  return cell(address, t, R"(,"raw":")" + t + R"(","cellType":"s")");
}

// A number cell: `number` is the JSON number as written, `formatted` as shown.
inline std::string number(const std::string& address, const std::string& number,
                          const std::string& formatted) {
  return cell(address, formatted, R"(,"raw":)" + number + R"(,"cellType":"n")");
}

inline std::string quoted_or_null(const std::string& t) { return t == "null" ? t : "\"" + t + "\""; }

// A row: `code` and `amount` "null" when absent; `issues` a JSON array text;
// `more` further members (",\"corrections\":[...]").
inline std::string row(int n, const std::vector<std::string>& cells, const std::string& code,
                       const std::string& description, const std::string& amount,
                       const std::string& disposition, const std::string& issues = "[]",
                       const std::string& more = "") {
  std::string list;
  for (const std::string& c : cells) list += (list.empty() ? "" : ",") + c;
  return R"({"id":"r)" + std::to_string(n) + R"(","sourceRowNumber":)" + std::to_string(n) +
         R"(,"cells":[)" + list + R"(],"accountCode":)" + quoted_or_null(code) +
         R"(,"description":")" + description + R"(","amount":)" + quoted_or_null(amount) +
         R"(,"issues":)" + issues + R"(,"disposition":")" + disposition + "\"" + more + "}";
}

// The corrections member of a row the user excluded by hand, with its
// earlier state as the reader left it.
inline std::string excluded_by_hand(const std::string& code, const std::string& description,
                                    const std::string& amount, const std::string& disposition_before,
                                    const std::string& issues_before = "[]") {
  const std::string code_json = quoted_or_null(code);
  const std::string amount_json = quoted_or_null(amount);
  return R"(,"corrections":[{"revision":1,"reason":"Not an account","before":{"accountCode":)" +
         code_json + R"(,"description":")" + description + R"(","amount":)" + amount_json +
         R"(,"issues":)" + issues_before + R"(,"disposition":")" + disposition_before +
         R"("},"after":{"accountCode":)" + code_json + R"(,"description":")" + description +
         R"(","amount":)" + amount_json +
         R"(,"issues":["MANUALLY_EXCLUDED"],"disposition":"excluded"}}])";
}

inline ImportSelection selection(const std::string& json_text) {
  auto read = records::read_record_text<ImportSelection>(json_text);
  EXPECT_TRUE(read.has_value()) << (read ? std::string() : read.error());
  return read ? *read : ImportSelection{};
}

inline std::vector<SourceCell> cells(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& c : items) list += (list.empty() ? "" : ",") + c;
  auto read = records::read_from_text(cell_list, "[" + list + "]");
  EXPECT_TRUE(read.has_value()) << (read ? std::string() : read.error());
  return read ? *read : std::vector<SourceCell>{};
}

inline std::vector<SourceRow> rows(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& r : items) list += (list.empty() ? "" : ",") + r;
  auto read = records::read_from_text(records::list(records::record<SourceRow>), "[" + list + "]");
  EXPECT_TRUE(read.has_value()) << (read ? std::string() : read.error());
  return read ? *read : std::vector<SourceRow>{};
}

}  // namespace ledvik::engagement_setup::opening_balance::fixtures
