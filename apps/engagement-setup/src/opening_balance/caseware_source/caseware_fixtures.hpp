#pragma once
// A small CaseWare working trial balance for the tests of its re-checks:
// header Account, Prelim, Adj's, Reclass, Rep, Rep 2/23, Annotation on row 3;
// bold group lines 1, 1.1, 1.2, 2 and 2.1; a Net Income (Loss) line; Printed
// and Page lines; a repeated header. Rows are kept by row number so a test
// can replace or add one and read the variant.

#include <map>
#include <string>
#include <vector>

#include "opening_balance/source/layout_fixtures.hpp"
#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance::fixtures {

inline const std::string kCasewareSelection = R"({"role":"priorAuditedClosing","provider":"caseware",
  "sheetName":"WTB","balanceDate":"2024-02-29","reportDate":"2024-02-29","headerRow":3,"firstDataRow":4,
  "codeColumn":null,"descriptionColumn":null,"combinedColumn":1,"signedBalanceColumn":5,
  "debitColumn":null,"creditColumn":null,"blankAsZero":false,"dashAsZero":false,"confirmed":true})";

inline std::string bold_text(const std::string& address, const std::string& t) {
  return cell(address, t, R"(,"raw":")" + t + R"(","cellType":"s","bold":true)");
}

inline std::vector<SourceCell> caseware_header() {
  return cells({text("A3", "Account"), text("B3", "Prelim"), text("C3", "Adj's"), text("D3", "Reclass"),
                text("E3", "Rep"), text("F3", "Rep 2/23"), text("G3", "Annotation")});
}

// A bold group line: caption in A, the number in E (and F) shown as `shown`.
inline std::string group_line(int n, const std::string& caption, const std::string& amount,
                              const std::string& number, const std::string& shown,
                              const std::string& disposition = "excluded") {
  const std::string r = std::to_string(n);
  std::vector<std::string> cs = {bold_text("A" + r, caption)};
  if (!number.empty()) {
    cs.push_back(fixtures::number("E" + r, number, shown));
    cs.push_back(fixtures::number("F" + r, number, shown));
  }
  return row(n, cs, "null", caption, amount, disposition);
}

// An account line: caption in A, the balance in E (and F).
inline std::string account_line(int n, const std::string& caption, const std::string& code,
                                const std::string& description, const std::string& amount,
                                const std::string& disposition = "accepted") {
  const std::string r = std::to_string(n);
  return row(n, {text("A" + r, caption), number("E" + r, amount, amount), number("F" + r, amount, amount)}, code,
             description, amount, disposition);
}

// A line with text in A only, stored as excluded without an amount.
inline std::string note_line(int n, const std::string& caption) {
  return row(n, {text("A" + std::to_string(n), caption)}, "null", caption, "null", "excluded");
}

struct Caseware {
  std::map<int, std::string> lines;

  Caseware() {
    lines[4] = group_line(4, "1 Assets", "350", "350", "350.00");
    lines[5] = group_line(5, "1.1 Current assets", "150", "150", "150.00");
    lines[6] = account_line(6, "1000 Bank", "1000", "Bank", "100");
    lines[7] = account_line(7, "1100 Debtors", "1100", "Debtors", "50");
    lines[8] = group_line(8, "1.2 Non-current assets", "200", "200", "200.00");
    lines[9] = account_line(9, "1500 Equipment", "1500", "Equipment", "200");
    lines[10] = row(10, {text("A10", "Account"), text("E10", "Rep")}, "null", "Account", "null", "excluded");
    lines[11] = group_line(11, "2 Liabilities", "-80", "-80", "(80.00)");
    lines[12] = group_line(12, "2.1 Creditors", "-80", "-80", "(80.00)");
    lines[13] = account_line(13, "2000 Trade creditors", "2000", "Trade creditors", "-80");
    lines[14] = note_line(14, "Printed 01/03/2024 10:15");
    lines[15] = note_line(15, "Page 1");
    lines[16] = row(16, {text("A16", "Net Income (Loss)"), number("E16", "270", "270.00")}, "null",
                    "Net Income (Loss)", "270", "excluded");
  }

  std::vector<SourceRow> read() const {
    std::vector<std::string> items;
    for (const auto& [n, line] : lines) items.push_back(line);
    return rows(items);
  }
};

inline CasewarePrecisionContext caseware_context(std::vector<std::uint32_t> reporting = {5, 6}) {
  CasewarePrecisionContext context;
  context.display_subtotal_version = 1;
  context.nested_display_subtotal_version = 1;
  context.reporting_columns = std::move(reporting);
  return context;
}

}  // namespace ledvik::engagement_setup::opening_balance::fixtures
