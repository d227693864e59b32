#pragma once
// Journal workbooks for the tests, written by a real xlsx writer: sheets of
// rows whose cells are given as short texts.
//   ""            an empty cell
//   "#45716"      a number cell (written as the double of the text)
//   "@2025-02-28" a date cell with the date format
//   anything else a text cell

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ledvik::records_review::testing {

struct SheetSpec {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

inline std::vector<std::uint8_t> journal_workbook(const std::vector<SheetSpec>& sheets) {
  char path[] = "/tmp/records-review-workbook-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  close(fd);
  lxw_workbook* workbook = workbook_new(path);
  lxw_format* date_format = workbook_add_format(workbook);
  format_set_num_format(date_format, "yyyy-mm-dd");
  for (const SheetSpec& spec : sheets) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, spec.name.c_str());
    for (std::size_t r = 0; r < spec.rows.size(); ++r) {
      for (std::size_t c = 0; c < spec.rows[r].size(); ++c) {
        const std::string& cell = spec.rows[r][c];
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        if (cell.empty()) continue;
        if (cell[0] == '#') {
          worksheet_write_number(sheet, row, col, std::strtod(cell.c_str() + 1, nullptr), nullptr);
        } else if (cell[0] == '@') {
          lxw_datetime when{std::atoi(cell.substr(1, 4).c_str()), std::atoi(cell.substr(6, 2).c_str()),
                            std::atoi(cell.substr(9, 2).c_str()), 0, 0, 0.0};
          worksheet_write_datetime(sheet, row, col, &when, date_format);
        } else {
          worksheet_write_string(sheet, row, col, cell.c_str(), nullptr);
        }
      }
    }
  }
  if (workbook_close(workbook) != LXW_NO_ERROR) std::abort();
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

inline const std::vector<std::string> kJournalHeader = {"Posting Date", "Source", "Document No", "Account",
                                                        "Description",  "User",   "Debit",       "Credit"};

}  // namespace ledvik::records_review::testing
