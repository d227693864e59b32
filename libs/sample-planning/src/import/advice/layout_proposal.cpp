/*
 * Works out a proposed import layout for a sheet from what its rows hold. It finds the heading
 * row, maps recognised headings to columns and picks the amount layout, then studies up to 24 rows
 * beneath for section headings, wrapped rows and balance restarts. The steps run in order because
 * later ones read the column map, the non-blank data rows and the single-label candidates gathered
 * earlier. Findings go to the observations and open questions to the unresolved list, and the
 * confidence is drawn from the outcome at the end.
 */
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/import/advice/headings.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning {

namespace {

namespace tx = ledvik::text;

std::string plural_of(std::uint64_t n) { return n == 1 ? "" : "s"; }

struct Candidate {
  std::size_t index = 0;  // in the data-row window
  std::size_t column = 0;
  std::string text;
};

// Looks for a label first and falls back to a lone value, so one label beside amounts still
// counts. Cells "Bank", "", "250.00" give column 0, and "", "", "250.00" give column 2. Two
// labels, or no label and two numbers, give nothing.
std::optional<Candidate> single_label_cell(const SheetRow& row, std::size_t index) {
  std::optional<std::size_t> first_label;
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    if (is_label_cell(row.cells[c].text)) {
      if (first_label) return std::nullopt;
      first_label = c;
    }
  }
  if (first_label) {
    return Candidate{index, *first_label, std::string(tx::trim_white_space(row.cells[*first_label].text))};
  }
  std::optional<std::size_t> only;
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    if (!tx::is_blank(row.cells[c].text)) {
      if (only) return std::nullopt;
      only = c;
    }
  }
  if (!only) return std::nullopt;
  return Candidate{index, *only, std::string(tx::trim_white_space(row.cells[*only].text))};
}

bool row_has_text(const SheetRow& row) {
  for (const SheetCell& cell : row.cells) {
    if (!tx::is_blank(cell.text)) return true;
  }
  return false;
}

// The running balance as a double: the cumulative-balance test only compares
// sizes, so binary floating point is good enough here.
std::optional<double> balance_value(std::string_view raw) {
  const std::string_view t = tx::trim_white_space(raw);
  // Noted before the loop below drops the brackets: "(1,250.50)" keeps "1250.50" and comes back as
  // -1250.5.
  const bool parenthesised = t.size() >= 2 && t.front() == '(' && t.back() == ')';
  std::string kept;
  for (char c : t) {
    if (tx::is_ascii_digit(c) || c == '-' || c == '.') kept.push_back(c);
  }
  if (kept.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(kept.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12-5" is read as 12 with "-5" left over
  // and is turned down. A value too large for a double becomes infinite and is turned down as
  // well.
  if (end != kept.c_str() + kept.size() || !std::isfinite(v)) return std::nullopt;
  return parenthesised ? -std::fabs(v) : v;
}

}  // namespace

// Judges the shape of the text, not whether it parses: separators, brackets, hyphens and the
// letter R are skipped, and the rest must be digits and dots. "R 1,250.00" passes, and so does a
// date such as "2024-01-31".
bool looks_numeric(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == 'R' || c == '(' || c == ')' || c == '-') continue;
    kept.push_back(c);
  }
  if (kept.empty()) return false;
  for (char c : kept) {
    if (!tx::is_ascii_digit(c) && c != '.') return false;
  }
  return true;
}

bool is_label_cell(std::string_view text) {
  const std::string_view t = tx::trim_white_space(text);
  return !t.empty() && !looks_numeric(t);
}

LayoutProposal propose_import_layout(const workbook::SourceSheet& sheet) {
  LayoutProposal p;
  p.sheet_name = sheet.sheet_name;
  // 1: the heading row.
  // Each row's count of recognised headings is its own: a large sheet's rows
  // are counted in blocks at once, a chunk of rows at a time, and the first
  // row of the most wins.
  std::vector<std::size_t> counts(sheet.rows.size(), 0);
  core::run_in_chunks(sheet.rows.size(), workbook::row_block_count(sheet.rows.size()), 2048,
                           [&](std::size_t, std::size_t begin, std::size_t end) {
                             for (std::size_t r = begin; r < end; ++r) {
                               for (const SheetCell& cell : sheet.rows[r].cells) {
                                 if (canonical_heading_field(cell.text)) ++counts[r];
                               }
                             }
                           });
  std::optional<std::size_t> heading;
  std::size_t best = 0;
  for (std::size_t r = 0; r < counts.size(); ++r) {
    // Two recognised names are the least that makes a heading row, so a single known word in a
    // title does not qualify. The strict comparison keeps the earliest row on a tie: counts 1, 3,
    // 3 choose the second row.
    if (counts[r] >= 2 && counts[r] > best) {
      best = counts[r];
      heading = r;
    }
  }
  // 2: nothing qualifies.
  if (!heading) {
    p.confidence = ProposalConfidence::Low;
    p.observations = {"No row in the scanned window looks like a column header."};
    p.unresolved = {"Choose the header row: none of the scanned rows carry recognisable column names."};
    return p;
  }
  const SheetRow& header = sheet.rows[*heading];
  p.header_row = header.original_row_number;
  // 3: heading cells.
  std::map<std::string, std::uint64_t> heading_counts;
  for (std::size_t c = 0; c < header.cells.size(); ++c) {
    if (auto field = canonical_heading_field(header.cells[c].text)) {
      const std::string name(*field);
      ++heading_counts[name];
      // emplace keeps the first column of a repeated heading while heading_counts counts them all:
      // account_code at columns 1 and 4 is mapped to 1 with a count of 2. Columns are zero-based.
      p.columns.emplace(name, c);
    }
  }
  std::vector<std::string> observations;
  std::vector<std::string> unresolved;
  // 4.
  observations.push_back("Row " + std::to_string(header.original_row_number) +
                         " reads as the column header, naming " + std::to_string(p.columns.size()) +
                         " recognised field" + plural_of(p.columns.size()) + ".");
  // 5: repeated account columns.
  for (const auto& [field, count] : heading_counts) {
    if (count >= 2 && (field == "account_code" || field == "account_name")) {
      unresolved.push_back("This sheet carries " + std::to_string(count) + " '" + field +
                           "' columns. Choose which level is the account \xE2\x80\x94 it varies by "
                           "client, so nothing is preselected.");
    }
  }
  // 6: amount layout.
  const auto column = [&](const char* name) -> std::optional<std::uint64_t> {
    auto at = p.columns.find(name);
    if (at == p.columns.end()) return std::nullopt;
    return at->second;
  };
  bool amount_unresolved = false;
  // The order of these tests matters. A debit and credit pair wins over an amount column, and the
  // amount with an indicator must be tried before the plain amount, whose test would match it as
  // well.
  if (column("debit") && column("credit")) {
    p.amount = DebitCreditAmounts{*column("debit"), *column("credit"), PositiveSide::DebitPositive};
    observations.push_back("Separate debit and credit columns.");
  } else if (column("amount") && column("debit_credit_indicator")) {
    p.amount = AmountAndIndicatorAmounts{*column("amount"), *column("debit_credit_indicator"),
                                         {"D", "DEBIT", "DR"}, {"C", "CR", "CREDIT"},
                                         PositiveSide::DebitPositive};
    observations.push_back("A single amount column with a debit/credit indicator.");
  } else if (column("amount")) {
    p.amount = SignedAmounts{*column("amount"), PositiveSide::DebitPositive};
    observations.push_back("One signed amount column; negatives are read as credits until told otherwise.");
  } else {
    amount_unresolved = true;
    unresolved.push_back("Map the amount: no debit/credit pair, signed amount, or amount-plus-indicator "
                         "was recognised in the header.");
  }
  // 7: the data-row window.
  std::vector<const SheetRow*> data;
  // The window is the 24 rows after the heading row, and blank rows use up places in it though
  // they are left out of data. The pointers refer to the sheet's own rows. Candidate indexes count
  // positions in data, not sheet rows.
  for (std::size_t r = *heading + 1; r < sheet.rows.size() && r <= *heading + 24; ++r) {
    if (row_has_text(sheet.rows[r])) data.push_back(&sheet.rows[r]);
  }
  const std::size_t u = data.size();
  // 8: single-label rows.
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < u; ++i) {
    if (auto c = single_label_cell(*data[i], i)) candidates.push_back(std::move(*c));
  }
  const std::size_t j = candidates.size();
  // 9: account assignment.
  bool sections = false;
  std::size_t section_headers = 0;
  if (column("account_code") || column("account_name")) {
    observations.push_back("The account is named on every row, so this is a flat ledger.");
  } else {
    std::vector<std::string> leading;
    for (const SheetRow* row : data) {
      if (!row->cells.empty() && !tx::is_blank(row->cells[0].text)) {
        leading.emplace_back(tx::trim_white_space(row->cells[0].text));
      }
    }
    const std::size_t k = leading.size();
    bool cleaned = false;
    // Whole-number form of "at least 90% of the rows fill the first column": with 20 data rows, 18
    // must be filled. Fewer than four rows are too few to judge by.
    if (u >= 4 && 10 * k >= 9 * u) {
      const std::set<std::string> distinct(leading.begin(), leading.end());
      const std::size_t d = distinct.size();
      // Few distinct values mean a repeated code: 24 filled rows allow 6 values, and 10 rows allow
      // 3 because 10 / 4 is below the floor.
      if (d <= std::max<std::size_t>(3, k / 4)) {
        cleaned = true;
        observations.push_back("The leading column repeats " + std::to_string(d) + " account code" +
                               plural_of(d) +
                               " down every row: this ledger has already been cleaned, so the account "
                               "is read from the column rather than from section headings.");
      }
    }
    if (!cleaned) {
      std::size_t with_colon = 0;
      for (const Candidate& c : candidates) {
        // A section heading needs a row beneath it to apply to, so the last data row is passed
        // over. The numeric check is needed because single_label_cell also returns a lone number.
        if (c.column == 0 && !looks_numeric(c.text) && c.index + 1 < u) {
          ++section_headers;
          if (c.text.find(':') != std::string::npos) ++with_colon;
        }
      }
      if (section_headers > 0) {
        sections = true;
        p.account_assignment = AccountSectionHeaders{};
        if (with_colon > 0) {
          observations.push_back(std::to_string(with_colon) + " section header row" + plural_of(with_colon) +
                                 " declare the account as 'code : name'; the account applies to the "
                                 "rows beneath each one.");
        } else {
          observations.push_back(std::to_string(section_headers) + " section header row" +
                                 plural_of(section_headers) +
                                 " carry an account NAME with no code; a stable code will be "
                                 "synthesised from the name.");
        }
      } else {
        observations.push_back("No account column and no section headers were found in the scanned rows.");
        unresolved.push_back("Say where the account comes from: no account column was recognised and no "
                             "section header rows were seen.");
      }
    }
  }
  // 10: continuation rows.
  bool continuation = false;
  {
    std::map<std::size_t, std::size_t> per_column;
    for (const Candidate& c : candidates) {
      if (c.index == 0) continue;
      // With sections in use, a lone label in the first column is read as a heading, not as
      // wrapped text.
      if (sections && c.column == 0) continue;
      ++per_column[c.column];
    }
    if (!per_column.empty()) {
      std::size_t best_column = 0;
      std::size_t n = 0;
      for (const auto& [col, count] : per_column) {
        // The map runs in ascending column order, so >= gives a tie to the rightmost column: four
        // rows each in columns 1 and 3 choose 3, shown to the user as column 4.
        if (count >= n) {
          n = count;
          best_column = col;
        }
      }
      // u - j is the number of rows that are not single-label, and u > j keeps the unsigned
      // subtraction above zero. At least one wrapped row for every two of those is needed: 24 rows
      // with 10 candidates leave 14, so n must reach 7.
      if (u > j && 2 * n >= u - j) {
        continuation = true;
        p.row_join = ContinuationRows{best_column};
        observations.push_back("Transactions wrap across two rows: " + std::to_string(n) +
                               " rows carry only column " + std::to_string(best_column + 1) +
                               " and belong to the row above.");
      }
    }
  }
  // 11: cumulative balance.
  if (auto b = column("running_balance")) {
    std::optional<double> previous;
    std::size_t run = 0;
    for (const SheetRow* row : data) {
      if (*b >= row->cells.size() || tx::is_blank(row->cells[*b].text)) continue;
      const auto value = balance_value(row->cells[*b].text);
      if (!value) continue;
      // A balance under half the size of the one before marks a new account, once the current run
      // has two balances. In 100, 250, 400, 150 the last row is a boundary as 200 exceeds 150, and
      // the run starts again from it. Signs are ignored, and blank or unreadable balances leave
      // the run as it was.
      if (run >= 2 && previous && *previous != 0 && std::fabs(*previous) * 0.5 > std::fabs(*value)) {
        p.account_boundaries.push_back(row->original_row_number);
        run = 0;
      }
      ++run;
      previous = value;
    }
    const std::size_t restarts = p.account_boundaries.size();
    if (restarts > 0) {
      observations.push_back("The cumulative-balance column restarts " + std::to_string(restarts) +
                             " time" + plural_of(restarts) + ", which is where one account's entries stop.");
      if (sections) {
        // Restarts fall between accounts, so three headings should go with two restarts.
        if (section_headers == restarts + 1) {
          observations.push_back("The section headings and the cumulative balance agree on the account boundaries.");
        } else {
          unresolved.push_back(
              "The section headings and the cumulative balance disagree about where accounts stop: " +
              std::to_string(section_headers) + " heading" + plural_of(section_headers) + " but " +
              std::to_string(restarts) + " balance restart" + plural_of(restarts) +
              ". Confirm the account boundary before importing \xE2\x80\x94 rows carried into the wrong "
              "account produce a population that looks complete and is not.");
        }
      }
    } else {
      observations.push_back("The cumulative-balance column never restarts, so this sheet holds a single account's entries.");
    }
  }
  // 12: confidence.
  if (amount_unresolved) {
    // An unmapped amount gives Low whatever else was found; after that, section headings, wrapped
    // rows or an open question hold the result at Medium.
    p.confidence = ProposalConfidence::Low;
  } else if (sections || continuation || !unresolved.empty()) {
    p.confidence = ProposalConfidence::Medium;
  } else {
    p.confidence = ProposalConfidence::High;
  }
  p.observations = std::move(observations);
  p.unresolved = std::move(unresolved);
  return p;
}

}  // namespace ledvik::sample_planning
