// The four layout re-checks of a source snapshot, each against reading the
// same snapshot from its text, in one run:
//
//   layout_checks_bench [ROWS]   (100000 by default)
//
// The snapshot is a client trial balance of ROWS account rows (one in a
// hundred listed by name only) under a band of 20 heading cells, built so
// that every check answers yes and so walks it whole: column recognition,
// the ordinary report's totals walk, the precise client export's rows and
// the recognised policy with its fingerprint. Each is run 7 times after one
// warm-up; the medians and the ratios to the read are printed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "opening_balance/recognized_policy/recognized_policy.hpp"
#include "opening_balance/repeated_page_furniture/generic_layout.hpp"
#include "opening_balance/source/column_recognition.hpp"
#include "opening_balance/source/precise_client_layout.hpp"
#include "opening_balance/source/bench_timing.hpp"
#include "opening_balance/source/snapshot_records.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ob = ledvik::engagement_setup::opening_balance;
namespace r = ledvik::records;
using ledvik::json::Value;

using ob::median_seconds;

namespace {

// Holds for columns 1 to 26, one letter each: column 3 gives "C", column 10 gives "J". The
// snapshot stops at J.
std::string column_letter(std::uint32_t column) { return std::string(1, static_cast<char>('A' + column - 1)); }

// Address, row and column come from the same two numbers, so they cannot disagree, and the shown
// text doubles as the raw value.
ob::SourceCell text_cell(std::uint32_t row, std::uint32_t column, const std::string& text) {
  ob::SourceCell cell;
  cell.address = column_letter(column) + std::to_string(row);
  cell.row_number = row;
  cell.column_number = column;
  cell.formatted = text;
  cell.raw = Value(text);
  cell.cell_type = "s";
  cell.has_cached_value = true;
  return cell;
}

// Keeps the address and shown text of text_cell and swaps in a numeric raw value, so `x` and
// `shown` must be two forms of one amount; the caller derives both from the same cents.
ob::SourceCell number_cell(std::uint32_t row, std::uint32_t column, double x, const std::string& shown) {
  ob::SourceCell cell = text_cell(row, column, shown);
  cell.raw = Value(x);
  cell.cell_type = "n";
  cell.number_format = "#,##0.00";
  return cell;
}

// Builds the snapshot in an order that matters: the heading band, then the rows, which also fill
// the policy's row numbers and the identity's names, then both moved into the selection, and the
// selection's fingerprint after that. A count of zero gives headings and no rows.
ob::PriorSource large_source(std::uint32_t count) {
  const std::string print(64, 'b');
  const std::string heading = "Balance at 28 February 2024";
  ob::PriorSource source;
  source.role = "clientOpeningComparatives";
  source.audit_status = "unaudited";
  source.basename = "tb.xlsx";
  source.byte_fingerprint = print;
  source.source_revision = 1;
  source.scope = "completeLedger";
  source.profit_representation = "nominalAccounts";
  source.closing_basis = "unclosed";

  ob::ImportSelection& s = source.selection;
  s.role = "clientOpeningComparatives";
  s.provider = "client";
  s.sheet_name = "TB";
  s.balance_date = "2024-02-28";
  s.header_row = 4;
  s.first_data_row = 5;
  s.code_column = 1;
  s.description_column = 2;
  s.signed_balance_column = 3;
  s.blank_as_zero = true;
  s.confirmed = true;
  // The evidence repeats choices made above and must change with them: column 3 is the signed
  // balance column, C4 its heading on header row 4, and the heading's 28 February 2024 is the
  // balance date 2024-02-28.
  s.measure_evidence = ob::MeasureSelectionEvidence{
      1, "v1:TB:4:3", print, {3}, "closing", "2024-02-28", "sourceHeadings", {{"C4", heading, {}, {}}}};

  // The band: a title, 14 notes beside the amount column and the header row.
  ob::BlankPolicy policy{1, "ieee754HexV1", "sourceHeadings", print, {}, {}, {}};
  policy.heading_cells.push_back(text_cell(1, 1, "Final Trial Balance"));
  // Two rows of seven columns, D2 to J3, make the 14 notes; with the title and the five headers
  // that gives 20 cells.
  for (std::uint32_t row = 2; row <= 3; ++row) {
    for (std::uint32_t column = 4; column <= 10; ++column) {
      policy.heading_cells.push_back(text_cell(row, column, "Note " + column_letter(column) + std::to_string(row)));
    }
  }
  const char* headers[] = {"Account", "Description", heading.c_str(), "Type", "Reference"};
  for (std::uint32_t column = 1; column <= 5; ++column) {
    source.header_cells.push_back(text_cell(4, column, headers[column - 1]));
    policy.heading_cells.push_back(source.header_cells.back());
  }

  ob::NameIdentity identity{1, "sourceNameOnly", "stableNameOnlyV1", print, {}};
  for (std::uint32_t n = 5; n < count + 5; ++n) {
    ob::SourceRow row;
    row.id = print + ":TB:" + std::to_string(n);
    row.source_row_number = n;
    // Spreads the amounts between 0.00 and 99999.99, the same ones in each run. Row 5 has 39595
    // cents, written "395.95". The two decimals are written digit by digit so that zeros are kept:
    // row 100 has 791900 cents and gives "7919.00".
    const std::uint32_t cents = (n * 7919u) % 10000000u;
    const std::string amount = std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
                               std::to_string(cents % 10);
    // The first such row is 100, so a run of 95 rows or fewer has no name-only row.
    const bool name_only = n % 100 == 0;
    row.description = name_only ? "Sundry account " + std::to_string(n) : "Account " + std::to_string(n);
    if (name_only) {
      // With no cell in the code column, the code is derived from the description, and the
      // identity records the same code against the row number for the checks to look up.
      row.account_code = ob::stable_name_code(row.description);
      identity.rows.push_back({n, row.description, *row.account_code});
    } else {
      row.account_code = std::to_string(100000 + n);
      row.cells.push_back(text_cell(n, 1, *row.account_code));
    }
    row.cells.push_back(text_cell(n, 2, row.description));
    row.cells.push_back(number_cell(n, 3, static_cast<double>(cents) / 100.0, amount));
    row.cells.push_back(text_cell(n, 4, "Asset"));
    row.amount = amount;
    row.disposition = "accepted";
    row.confidence = "high";
    source.rows.push_back(std::move(row));
    policy.row_numbers.push_back(n);
  }
  s.recognized_blank_policy = std::move(policy);
  s.name_only_identity = std::move(identity);
  // Taken after the policy and identity are in the selection; a later change to `s` would leave
  // the stored fingerprint describing a different selection.
  source.selection_fingerprint =
      ob::record_fingerprint(ob::selection_fingerprint_input(s, std::nullopt)).value();
  source.accepted_total = "0";
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  const auto count = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000);
  const std::string text = r::to_compact_text(large_source(count)).value();
  // The checks run on the record read back from the text, so they see what the timed reader
  // produces and not the one built in memory.
  auto read = r::read_record_from_text<ob::PriorSource>(text);
  if (!read) {
    std::fprintf(stderr, "%s\n", read.error().c_str());
    return 1;
  }
  const ob::PriorSource& source = *read;
  const ob::ImportSelection& s = source.selection;
  const ob::PolicySnapshot policy{s,
                                  source.header_cells,
                                  source.rows,
                                  source.byte_fingerprint,
                                  source.selection_fingerprint,
                                  source.scope,
                                  source.precision_version};

  struct Check {
    const char* name;
    bool (*run)(const ob::PriorSource&, const ob::PolicySnapshot&);
  };
  const Check checks[] = {
      {"column recognition", [](const ob::PriorSource& p, const ob::PolicySnapshot&) {
         return ob::recognise_selected_columns(p.selection, p.header_cells, p.selection.balance_date);
       }},
      {"totals and page furniture", [](const ob::PriorSource& p, const ob::PolicySnapshot&) {
         return ob::check_generic_layout(p.selection, p.header_cells, p.rows);
       }},
      {"precise client rows", [](const ob::PriorSource& p, const ob::PolicySnapshot&) {
         return ob::check_precise_client_layout(p.selection, p.header_cells, p.rows);
       }},
      {"recognized policy", [](const ob::PriorSource&, const ob::PolicySnapshot& snapshot) {
         return ob::check_recognized_policy(snapshot);
       }},
  };
  // Gathers the results of the timed calls and decides the exit status, so the compiler cannot
  // discard the work as unused.
  std::size_t sink = 0;
  const double reading = median_seconds([&] {
    auto again = r::read_record_from_text<ob::PriorSource>(text);
    if (!again) std::abort();
    sink += again->rows.size();
  });
  std::printf("rows %u, heading band %zu cells, snapshot text %zu bytes\n", count,
              s.recognized_blank_policy->heading_cells.size(), text.size());
  std::printf("read the snapshot from its text      %9.3f ms\n", reading * 1e3);
  for (const Check& check : checks) {
    // Run once before timing, because a refusal can return at the first mismatch and its short
    // time would say nothing about a full walk.
    if (!check.run(source, policy)) {
      std::fprintf(stderr, "%s refused the benchmark snapshot\n", check.name);
      return 1;
    }
    const double seconds = median_seconds([&] { sink += check.run(source, policy) ? 1 : 0; });
    std::printf("%-36s %9.3f ms   ratio to the read %.4f\n", check.name, seconds * 1e3, seconds / reading);
  }
  return sink == 0 ? 1 : 0;
}
