// Two measures of a large source snapshot, each against its baseline in the
// same run:
//
//   snapshot_bench [ROWS]   (100000 by default, ten cells a row)
//
// 1. The record fingerprint of every row's cells (sealed canonical text
//    written from the cells, SHA-256; and by way of the written value) against the core SHA-256 of the same canonical
//    texts alone.
// 2. Reading the snapshot's text into a `PriorSource` and writing it back
//    compact, against the strict JSON parse and compact write of the same text.
// Each is run 7 times after one warm-up; the medians and the ratios are printed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "opening_balance/source/snapshot_fixtures.hpp"
#include "opening_balance/source/bench_timing.hpp"
#include "opening_balance/source/snapshot_records.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ob = ledvik::engagement_setup::opening_balance;
namespace r = ledvik::records;

using ob::median_seconds;

namespace {

ob::PriorSource large_source(std::uint32_t rows) {
  auto source = r::read_record_text<ob::PriorSource>(ob::fixtures::source_text());
  if (!source) std::abort();
  const ob::SourceRow model = source->rows.front();
  source->rows.clear();
  for (std::uint32_t n = 2; n < rows + 2; ++n) {
    ob::SourceRow row = model;
    row.id = ob::fixtures::kFingerprint + ":TB:" + std::to_string(n);
    row.source_row_number = n;
    row.cells.clear();
    for (std::uint32_t c = 1; c <= 10; ++c) {
      ob::SourceCell cell;
      cell.address = std::string(1, static_cast<char>('A' + c - 1)) + std::to_string(n);
      cell.row_number = n;
      cell.column_number = c;
      if (c % 2 == 0) {
        cell.formatted = std::to_string(n * c) + ".25";
        cell.raw = ledvik::json::Value(static_cast<double>(n * c) + 0.25);
        cell.cell_type = "n";
        cell.number_format = "#,##0.00";
      } else {
        cell.formatted = "Account " + std::to_string(n);
        cell.raw = ledvik::json::Value(cell.formatted);
        cell.cell_type = "s";
      }
      cell.has_cached_value = true;
      row.cells.push_back(std::move(cell));
    }
    source->rows.push_back(std::move(row));
  }
  return *source;
}

}  // namespace

int main(int argc, char** argv) {
  const auto rows = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000);
  const ob::PriorSource source = large_source(rows);

  std::vector<std::string> canonical;
  canonical.reserve(source.rows.size());
  for (const ob::SourceRow& row : source.rows) {
    canonical.push_back(
        ob::canonical_json_text(ob::seal_json_value(ob::cell_list.to_value(row.cells))).value());
  }
  std::size_t sink = 0;
  const double prints = median_seconds([&] {
    for (const ob::SourceRow& row : source.rows) {
      sink += ob::cells_fingerprint(row.cells).value().size();
    }
  });
  const double digests = median_seconds([&] {
    for (const std::string& text : canonical) sink += ledvik::core::source_sha256_hex(text).value().size();
  });

  const double generic = median_seconds([&] {
    for (const ob::SourceRow& row : source.rows) {
      sink += ob::record_fingerprint(ob::cell_list.to_value(row.cells)).value().size();
    }
  });

  const std::string text = r::to_compact_text(source).value();
  const double records = median_seconds([&] {
    auto read = r::read_record_text<ob::PriorSource>(text);
    if (!read) std::abort();
    sink += r::to_compact_text(*read).value().size();
  });
  const double plain = median_seconds([&] {
    auto value = ledvik::json::read_strict_json_value(text);
    if (!value) std::abort();
    sink += ledvik::json::to_compact_text(*value).value().size();
  });
  const double direct = median_seconds([&] {
    auto read = r::read_record_from_text<ob::PriorSource>(text);
    if (!read) std::abort();
    sink += r::to_compact_text(*read).value().size();
  });

  std::printf("rows %u, cells %u, snapshot text %zu bytes\n", rows, rows * 10, text.size());
  std::printf("cell fingerprints   %.3f s   SHA-256 of the canonical texts alone %.3f s   ratio %.2f\n",
              prints, digests, prints / digests);
  std::printf("  by way of the written value %.3f s   ratio %.2f\n", generic, generic / digests);
  std::printf("read+write record   %.3f s   strict parse + compact write %.3f s   ratio %.2f\n",
              records, plain, records / plain);
  std::printf("read from tokens+write %.3f s   ratio %.2f\n", direct, direct / plain);
  return sink == 0 ? 1 : 0;
}
