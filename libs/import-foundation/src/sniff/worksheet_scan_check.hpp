#pragma once
// Holds the worksheet scan's fast path to the general scan: both read the
// same part and must report the same cells, rows, spans, merges and headers
// in the same order, and the same refusal, whether the sink is fed by the
// scan itself or beside it. Shared by the table test and the fuzz target.

#include <string>
#include <string_view>

#include "sniff/deferred_sink.hpp"
#include "sniff/package_walk.hpp"

namespace ledvik::import::sniff {

// Writes down every event of a worksheet scan, one line each.
class RecordingSink final : public WorksheetSink {
 public:
  void cell(const XmlCell& cell) override {
    text += "cell " + std::to_string(cell.row) + ":" + std::to_string(cell.column) + " t=" + std::string(cell.type) +
            " s=" + std::string(cell.style);
    if (cell.has_value) text += (cell.inline_string ? " is=[" : " v=[") + std::string(cell.value) + "]";
    if (cell.has_formula) {
      text += " f=[" + std::string(cell.formula) + "] ft=" + std::string(cell.formula_type) +
              " si=" + std::string(cell.formula_shared_index) + " ref=" + std::string(cell.formula_ref);
    }
    text += "\n";
  }
  void row(std::uint32_t row, std::string_view hidden) override {
    text += "row " + std::to_string(row) + " hidden=" + std::string(hidden) + "\n";
  }
  void column_span(std::string_view min, std::string_view max, std::string_view hidden) override {
    text += "cols " + std::string(min) + "-" + std::string(max) + " hidden=" + std::string(hidden) + "\n";
  }
  void merge(std::string_view ref) override { text += "merge " + std::string(ref) + "\n"; }
  void dimension(std::string_view ref) override { text += "dimension " + std::string(ref) + "\n"; }
  void header_footer(std::string_view element, std::string_view value) override {
    text += std::string(element) + " [" + std::string(value) + "]\n";
  }
  std::string text;
};

struct ScanRecord {
  std::string events;
  std::string refusal;  // empty when accepted
  std::uint64_t fast_cells = 0;
};

inline ScanRecord record_scan(std::string_view part, bool fast_path, std::size_t chunk_size,
                              const SourceLimits& limits = SourceLimits{}) {
  RecordingSink sink;
  WorksheetScanResult result = scan_worksheet(part, limits, &sink, fast_path, chunk_size);
  ScanRecord record{std::move(sink.text), {}, result.fast_cells};
  if (result.refusal) record.refusal = std::string(workbook_refusal_message(*result.refusal));
  // The check-only scan (no sink) refuses exactly what the reading scan does.
  WorksheetScanResult unread = scan_worksheet(part, limits, nullptr, fast_path, chunk_size);
  if (unread.refusal != result.refusal) record.refusal += " | check-only scan differs";
  // A sink fed beside the scan sees every event as one fed by the scan does.
  RecordingSink beside;
  WorksheetScanResult deferred;
  {
    DeferredSink relay(beside);
    deferred = scan_worksheet(part, limits, &relay, fast_path, chunk_size);
    relay.finish();
  }
  if (deferred.refusal != result.refusal || beside.text != record.events) record.refusal += " | deferred sink differs";
  return record;
}

}  // namespace ledvik::import::sniff
