// Arbitrary bytes opened as a ledger source under a CSV name (a workbook is
// read as a workbook whatever its name). An opened source must open the same
// way twice, and every row of its first sheet must classify.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ledger_source;
  const std::span<const std::uint8_t> bytes(data, size);
  const char* name = "ledger.csv";
  auto first = open_source(bytes, name);
  if (!first) return 0;
  auto again = open_source(bytes, name);
  if (!again || !same_source(*first, *again)) std::abort();
  if (first->sheets.empty()) std::abort();
  const SourceSheet& sheet = first->sheets[0];
  LayoutMapping mapping;
  mapping.sheet_name = sheet.name();
  mapping.header_row = 1;
  mapping.kind = size % 2 == 0 ? LayoutKind::flat : LayoutKind::sectionedByAccount;
  mapping.date_order = DateOrder::source;
  mapping.columns = {{0, AssignmentRole::date},        {1, AssignmentRole::accountCode}, {2, AssignmentRole::accountName},
                     {3, AssignmentRole::description}, {4, AssignmentRole::debit},       {5, AssignmentRole::credit},
                     {6, AssignmentRole::reference}};
  AccountSection section;
  for (std::size_t r = 0; r < sheet.row_count() && r < 2000; ++r) {
    RowClassification input{.source_key = first->native_fingerprint, .sheet = sheet, .row = sheet.row(r),
                            .mapping = mapping, .header_row_number = 1, .section = section};
    ClassifiedRow row = classify_source_row(input);
    if (row.fate == RowFate::discardSectionHeading) section = {row.account_code, row.account_name, row.account_code_synthesised};
    if ((row.fate == RowFate::blocked) != row.block_reason.has_value()) std::abort();
  }
  return 0;
}
