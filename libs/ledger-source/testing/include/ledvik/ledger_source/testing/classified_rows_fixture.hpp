#pragma once
// Classified rows built by hand for the tests of the account controls and the
// population summary: one printed account section (heading, opening balance,
// two postings, a literal account total and the closing balance) that the
// cases then change one thing in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/classified_row.hpp"

namespace ledvik::ledger_source::testing {

inline ClassifiedRow ledger_row(std::uint32_t number, RowFate fate, std::string_view debit = "",
                                std::string_view credit = "", std::string_view code = "1000",
                                std::string_view name = "Bank", std::string_view sheet = "GL") {
  ClassifiedRow row = new_classified_row(make_source_identity("f00d", sheet, number), fate, std::string(code),
                                         std::string(name), false);
  row.debit = std::string(debit);
  row.credit = std::string(credit);
  if (fate == RowFate::blocked) row.block_reason = "held for review";
  return row;
}

inline ClassifiedRow posting_row(std::uint32_t number, std::string_view date, std::string_view debit,
                                 std::string_view credit, std::string_view code = "1000",
                                 std::string_view name = "Bank") {
  ClassifiedRow row = ledger_row(number, RowFate::keep, debit, credit, code, name);
  row.date = std::string(date);
  return row;
}

inline ClassifiedRow account_total_row(std::uint32_t number, std::uint32_t first, std::string_view debit,
                                       std::string_view credit, std::string_view code = "1000",
                                       std::string_view name = "Bank") {
  ClassifiedRow row = ledger_row(number, RowFate::discardAuditTrailTotal, debit, credit, code, name);
  row.description = "Account total";
  row.control_scope =
      "account section: rows " + std::to_string(first) + " through " + std::to_string(number) + " (all physical rows)";
  return row;
}

// Bank 1000: opening 1 000.00 debit, 250.00 in, 100.00 out, a literal total
// and a closing balance of 1 150.00 debit; everything agrees.
//   position 0 row 5  heading          position 3 row 9   posting 100.00 credit
//   position 1 row 6  opening          position 4 row 10  account total
//   position 2 row 7  posting 250.00   position 5 row 11  closing
inline std::vector<ClassifiedRow> bank_section(std::string_view code = "1000", std::string_view name = "Bank",
                                               std::uint32_t first = 5) {
  return {
      ledger_row(first, RowFate::discardSectionHeading, "", "", code, name),
      ledger_row(first + 1, RowFate::discardOpeningBalance, "1000.00", "", code, name),
      posting_row(first + 2, "2024-03-05", "250.00", "", code, name),
      posting_row(first + 4, "2024-03-20", "", "100.00", code, name),
      account_total_row(first + 5, first, "250.00", "100.00", code, name),
      ledger_row(first + 6, RowFate::discardClosingBalance, "1150.00", "", code, name),
  };
}

}  // namespace ledvik::ledger_source::testing
