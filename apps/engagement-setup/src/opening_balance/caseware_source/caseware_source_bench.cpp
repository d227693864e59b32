// Validating a CaseWare working trial balance snapshot against reading it
// from its text, in one run:
//
//   caseware_source_bench [ROWS]   (100000 by default)
//
// The snapshot holds ROWS rows: bold group lines nested three deep (blocks of
// one depth-1 group, three depth-2 and nine depth-3 groups), account rows
// spread over the depth-3 groups, and the profit line; every group line is
// an excluded control that reconciles, so the whole check runs. It is built
// twice, with 1,000 and with 10,000 group lines. Each timing is the median
// of seven runs after one warm-up; the ratios printed are validation over
// reading the same snapshot, and the 10,000-group validation over the
// 1,000-group one.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "opening_balance/source/bench_timing.hpp"
#include "opening_balance/source/snapshot_records.hpp"
#include "opening_balance/source/snapshot_validation.hpp"

namespace ob = ledvik::engagement_setup::opening_balance;
namespace r = ledvik::records;
using ledvik::json::Value;

namespace {

// Column 1 gives A and column 7 gives G; the arithmetic yields one letter, so a column has to lie
// between 1 and 26.
std::string letter(std::uint32_t column) { return std::string(1, static_cast<char>('A' + column - 1)); }

// The raw value repeats the shown text, which suits a string cell; number_cell starts from this
// and then replaces the raw value and the cell type. The bold mark is set only when asked for and
// otherwise keeps its default.
ob::SourceCell text_cell(std::uint32_t row, std::uint32_t column, const std::string& text, bool bold = false) {
  ob::SourceCell cell;
  cell.address = letter(column) + std::to_string(row);
  cell.row_number = row;
  cell.column_number = column;
  cell.formatted = text;
  cell.raw = Value(text);
  cell.cell_type = "s";
  cell.has_cached_value = true;
  if (bold) cell.bold = true;
  return cell;
}

// The sign is put on at the end because dividing first would lose it for small values: -5 has 0
// whole units and still gives "-0.05". The added zero keeps two decimals, so -1005 gives "-10.05".
std::string cents_text(long long cents) {
  const long long magnitude = cents < 0 ? -cents : cents;
  std::string t = std::to_string(magnitude / 100) + "." + (magnitude % 100 < 10 ? "0" : "") +
                  std::to_string(magnitude % 100);
  return cents < 0 ? "-" + t : t;
}

ob::SourceCell number_cell(std::uint32_t row, std::uint32_t column, long long cents) {
  ob::SourceCell cell = text_cell(row, column, cents_text(cents));
  cell.raw = Value(static_cast<double>(cents) / 100.0);
  cell.cell_type = "n";
  return cell;
}

// The same amount goes into columns 5 and 6, the two reporting columns of the snapshot. No account
// code is set here; account rows get theirs from the caller.
ob::SourceRow line(std::uint32_t n, const std::string& caption, bool bold, long long cents, const std::string& disposition) {
  ob::SourceRow row;
  row.id = "r" + std::to_string(n);
  row.source_row_number = n;
  row.cells = {text_cell(n, 1, caption, bold), number_cell(n, 5, cents), number_cell(n, 6, cents)};
  row.description = caption;
  row.amount = cents_text(cents);
  row.disposition = disposition;
  return row;
}

// The result has exactly row_count rows: 13 group lines for each block, the accounts and one
// profit line. The account count is an unsigned subtraction, so row_count must be at least blocks
// * 13 + 1.
ob::PriorSource caseware_snapshot(std::uint32_t row_count, std::uint32_t group_count) {
  ob::PriorSource s;
  s.precision_version = 1;
  s.caseware_precision_context = ob::CasewarePrecisionContext{std::nullopt, std::nullopt, 1, 1, {5, 6}};
  s.role = "priorAuditedClosing";
  s.audit_status = "audited";
  s.basename = "WTB.xlsx";
  s.byte_fingerprint = std::string(64, 'a');
  s.selection_fingerprint = std::string(64, 'b');
  s.source_revision = 1;
  s.selection.role = "priorAuditedClosing";
  s.selection.provider = "caseware";
  s.selection.sheet_name = "WTB";
  s.selection.balance_date = "2024-02-29";
  s.selection.report_date = "2024-02-29";
  s.selection.header_row = 3;
  s.selection.first_data_row = 4;
  s.selection.combined_column = 1;
  s.selection.signed_balance_column = 5;
  s.selection.confirmed = true;
  // The headings in places 5 and 6, Rep and Rep 2/23, go with the column list {5, 6} given to the
  // context above. Moving one of them means changing that list as well.
  const char* headings[] = {"Account", "Prelim", "Adj's", "Reclass", "Rep", "Rep 2/23", "Annotation"};
  for (std::uint32_t c = 1; c <= 7; ++c) s.header_cells.push_back(text_cell(3, c, headings[c - 1]));
  s.scope = "completeLedger";
  s.profit_representation = "nominalAccounts";
  s.closing_basis = "unclosed";

  // A block is 1 + 3 + 9 = 13 group lines. With 1001 groups and 100000 rows there are 77 blocks,
  // 693 depth-3 groups and 100000 - 1001 - 1 = 98998 accounts.
  const std::uint32_t blocks = group_count / 13;
  const std::uint32_t leaves = blocks * 9;
  const std::uint32_t accounts = row_count - blocks * 13 - 1;
  std::uint32_t n = 4;
  std::uint32_t account = 0;
  long long total = 0;
  for (std::uint32_t b = 0; b < blocks; ++b) {
    // A group line comes before its members, but its amount is known only after them. A line with
    // amount 0 holds the place and is rebuilt later through its index, which stays valid when the
    // vector grows, as a reference would not.
    const std::size_t top = s.rows.size();
    s.rows.push_back(line(n++, std::to_string(b + 1) + " Block", true, 0, "excluded"));
    long long top_sum = 0;
    for (std::uint32_t i = 1; i <= 3; ++i) {
      const std::size_t middle = s.rows.size();
      const std::string middle_code = std::to_string(b + 1) + "." + std::to_string(i);
      s.rows.push_back(line(n++, middle_code + " Section", true, 0, "excluded"));
      long long middle_sum = 0;
      for (std::uint32_t j = 1; j <= 3; ++j) {
        const std::size_t leaf = s.rows.size();
        s.rows.push_back(line(n++, middle_code + "." + std::to_string(j) + " Accounts", true, 0, "excluded"));
        const std::uint32_t leaf_index = b * 9 + (i - 1) * 3 + (j - 1);
        // The remainder is spread one by one over the first groups: 98998 accounts over 693 groups
        // give 143 to the first 592 and 142 to the rest.
        const std::uint32_t here = accounts / leaves + (leaf_index < accounts % leaves ? 1 : 0);
        long long leaf_sum = 0;
        for (std::uint32_t k = 0; k < here; ++k, ++account) {
          // The multiplication scatters the amounts between -999999 and 1000000 cents, so both
          // signs occur. Account 0 gets -9999.99 and account 1 gets -9920.80.
          const long long cents = static_cast<long long>((account * 7919) % 2000000) - 1000000 + 1;
          const std::string code = std::to_string(10000000 + account);
          ob::SourceRow row = line(n++, code + " Account " + std::to_string(account), false, cents, "accepted");
          // The cell keeps the combined text, code and name together, while the row stores the two
          // parts separately, so the pair has to match the split of that text.
          row.account_code = code;
          row.description = "Account " + std::to_string(account);
          s.rows.push_back(std::move(row));
          leaf_sum += cents;
        }
        s.rows[leaf] = line(s.rows[leaf].source_row_number, s.rows[leaf].description, true, leaf_sum, "excluded");
        middle_sum += leaf_sum;
      }
      s.rows[middle] = line(s.rows[middle].source_row_number, s.rows[middle].description, true, middle_sum, "excluded");
      top_sum += middle_sum;
    }
    s.rows[top] = line(s.rows[top].source_row_number, s.rows[top].description, true, top_sum, "excluded");
    total += top_sum;
  }
  // The profit line carries the sum of all depth-1 groups, the same figure as the accepted total
  // below. It takes the last row number, so n is not advanced.
  s.rows.push_back(line(n, "Net Income (Loss)", false, total, "excluded"));
  s.accepted_total = cents_text(total);
  return s;
}

struct Figures {
  double validate = 0;
  double read = 0;
};

Figures measure(std::uint32_t rows, std::uint32_t groups) {
  const ob::PriorSource source = caseware_snapshot(rows, groups);
  const auto valid = [&] {
    return ob::validate_source_snapshot(source, "2024-02-29", "priorAuditedClosing", "audited", "caseware", true);
  };
  // Checked once before timing, because a refused snapshot could leave the check early and give a
  // time that means nothing.
  if (!valid()) {
    std::fprintf(stderr, "the benchmark snapshot does not validate\n");
    std::exit(1);
  }
  // The text is made before the clock starts, so the read figure covers reading only.
  const std::string text = r::to_compact_text(source).value();
  Figures f;
  f.validate = ob::median_seconds([&] {
    if (!valid()) std::exit(1);
  });
  f.read = ob::median_seconds([&] {
    if (!r::read_record_from_text<ob::PriorSource>(text)) std::exit(1);
  });
  // The group count is rounded down to whole blocks of 13, which is the number of group lines the
  // snapshot holds.
  std::printf("%u rows, %u group lines: validate_source_snapshot %.3f s, read from text %.3f s, ratio %.2fx\n",
              rows, groups / 13 * 13, f.validate, f.read, f.validate / f.read);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  // Both counts are multiples of 13, giving 77 and 770 blocks, and the row count is the same, so
  // the last ratio shows what ten times the group lines cost. Group lines take the place of
  // accounts: at 100000 rows the second snapshot has 89989 of them.
  const Figures few = measure(rows, 1001);
  const Figures many = measure(rows, 10010);
  std::printf("validation with 10,010 group lines over 1,001: %.2fx\n", many.validate / few.validate);
  return 0;
}
