// The layout step reads whatever file the auditor picks: a workbook is
// scanned and read for its layout, a packet laid out as the GL sheet. Any
// bytes must give a reading or a coded refusal, never a crash, and a reading
// must keep its promises (a scan's cuts, a chosen sheet that is visible, the
// packet's fixed sheet).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"
#include "ledvik/sample_planning/ledger_reading/workbook_scan.hpp"

namespace lr = ledvik::sample_planning::ledger_reading;
namespace spw = ledvik::sample_planning::workbook;

namespace {

void check_scan(const lr::WorkbookScan& scan) {
  if (scan.warnings.empty() || scan.warnings[0].code != lr::ScanWarningCode::FilteredRowsNotExposed) std::abort();
  for (const lr::SheetScan& sheet : scan.sheets) {
    if (sheet.likely_headers.size() > lr::kept_header_candidates || sheet.preview.size() > lr::previewed_rows) {
      std::abort();
    }
    for (const lr::PreviewRow& row : sheet.preview) {
      if (row.values.size() != sheet.column_count) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size >= 1 && (data[0] == '{' || data[0] == ' ')) {
    auto read = lr::read_interchange_ledger(text, "fuzz.interchange.json");
    if (read && (read->sheet_name != "GL" || read->header_row != 1 || !read->questions.empty() ||
                 read->disclosure.size() != 4 || !read->mapping)) {
      std::abort();
    }
    if (!read && read.error().code != "AUDIT_INTERCHANGE_INVALID") std::abort();
    return 0;
  }
  const bool compound = size >= 1 && data[0] == 0xD0;
  auto opened = spw::open_source_workbook_bytes(compound ? "fuzz.xls" : "fuzz.xlsx", std::span(data, size));
  if (!opened) return 0;
  auto scan = lr::scan_opened_workbook(*opened);
  if (scan) check_scan(*scan);
  for (const lr::ReadAnswers& answers : {lr::ReadAnswers{}, lr::ReadAnswers{{"date_order", "month_day_year"}}}) {
    auto read = lr::read_ledger_workbook(*opened, answers);
    if (!read) {
      if (read.error().code != "AUDIT_LEDGER_READ_FAILED") std::abort();
      continue;
    }
    const ledvik::import::workbook::Sheet* sheet = opened->book.find_sheet(read->sheet_name);
    if (sheet == nullptr || sheet->visibility() != spw::SheetVisibility::visible) std::abort();
    if (read->mapping.has_value() != read->proposal.amount.has_value() &&
        read->disclosure.front().find("template") == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
