/*
 * Turns reply records into compact JSON text and cuts a layout reading down to what a preview
 * shows. trim_for_preview empties the rows, shortens the blocked list and hands a long list of
 * kept rows to review_keeps_shown, which returns copies of the chosen ones in order of their
 * original row numbers.
 */
#include "records/command_records.hpp"

#include <algorithm>
#include <set>

#include "ledvik/core/records/record.hpp"
#include "records/layout_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

// Every text of a reply comes from a reader or a parsed argument and is
// well-formed; a refusal would only come from malformed UTF-8.
template <class T>
std::string compact(const T& reply) {
  return records::to_compact_text(reply).value_or(std::string("null"));
}

}  // namespace

std::string classified_row_json(const ClassifiedRow& row) { return compact(row); }
std::string sheet_preview_json(const SheetPreview& preview) { return compact(preview); }
std::string source_window_json(const SourceWindow& window) { return compact(window); }
std::string opened_workbook_json(const OpenedWorkbook& reply) { return compact(reply); }
std::string layout_reading_json(const LayoutReading& reading) { return compact(reading); }
std::string source_row_page_json(const SourceRowPage& page) { return compact(page); }
std::string export_receipt_json(const ExportReceipt& receipt) { return compact(receipt); }

std::vector<ClassifiedRow> review_keeps_shown(std::span<const ClassifiedRow* const> keeps) {
  std::vector<ClassifiedRow> chosen;
  if (keeps.size() <= 8) {
    for (const ClassifiedRow* row : keeps) chosen.push_back(*row);
    return chosen;
  }
  // The views point into the rows behind keeps, which stay put; views into chosen could dangle
  // when it grows.
  std::set<std::string_view> ids;
  auto take = [&](const ClassifiedRow& row) {
    if (ids.insert(row.identity.normalized_row_id).second) chosen.push_back(row);
  };
  auto negative = [](const std::string& amount) {
    std::string_view t = trimmed(amount);
    return !t.empty() && t.front() == '-';
  };
  // More than eight rows are certain here, so the fixed indexes are valid. With 20 rows this takes
  // 0 to 3 and the last loop 19 down to 16; negative rows between come on top, so the result can
  // exceed eight.
  for (std::size_t i = 0; i < 4; ++i) take(*keeps[i]);
  for (const ClassifiedRow* row : keeps) {
    if (negative(row->debit) || negative(row->credit)) take(*row);
  }
  for (std::size_t i = 0; i < 4; ++i) take(*keeps[keeps.size() - 1 - i]);
  std::stable_sort(chosen.begin(), chosen.end(), [](const ClassifiedRow& a, const ClassifiedRow& b) {
    return a.identity.original_row_number < b.identity.original_row_number;
  });
  return chosen;
}

void trim_for_preview(LayoutReading& reading) {
  reading.rows.clear();
  if (reading.blocked.size() > kBlockedShown) reading.blocked.resize(kBlockedShown);
  std::vector<ClassifiedRow>& keeps = reading.keeps_for_review;
  if (keeps.size() <= 8) return;
  std::vector<const ClassifiedRow*> all;
  all.reserve(keeps.size());
  for (const ClassifiedRow& row : keeps) all.push_back(&row);
  // The pointers lead into keeps, so the choice must be copied out before keeps is overwritten.
  std::vector<ClassifiedRow> chosen = review_keeps_shown(all);
  keeps = std::move(chosen);
}

}  // namespace ledvik::ledger_tidy
