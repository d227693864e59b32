/*
 * Re-checks a CaseWare import in which rows with only zero amounts were kept as retained zeros.
 * Without a retained-zero version, nothing in the context or rows may mention the feature. With
 * version 1, the header cells are first recognised and sorted into column groups, and the rows are
 * then checked against those groups and against the fingerprints in the evidence. Retained rows,
 * and past corrections that name the state, must still meet the conditions for it. A final
 * fingerprint over selection and context ties everything together. Any mismatch ends in a plain
 * false, without saying which check failed.
 */
#include "opening_balance/retained_zero/retained_zero.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

// Only spaces, tabs, carriage returns and line feeds.
std::string_view trim4(std::string_view t) {
  constexpr std::string_view kFour = " \t\r\n";
  const std::size_t start = t.find_first_not_of(kFour);
  // A text of nothing but these characters has no start, and the subtraction below must not run on
  // npos. The result is a view into the argument, which has to outlive it.
  if (start == std::string_view::npos) return {};
  return t.substr(start, t.find_last_not_of(kFour) - start + 1);
}

// A missing raw value and a JSON null count alike; an empty text is not absent, so callers test
// for it separately.
bool raw_absent(const SourceCell& cell) { return !cell.raw || cell.raw->is_null(); }

const std::string* retained_raw_text(const SourceCell& cell) { return cell.raw ? cell.raw->as_text() : nullptr; }

// A cell without any type passes, because an empty optional differs from "e".
bool plain_cell(const SourceCell& cell) { return !cell.formula && cell.cell_type != "e"; }

// Column letters have no zero digit, hence the column - 1 in both steps. For 28, 27 % 26 = 1 gives
// B and 27 / 26 = 1 remains, which gives A, so the result is "AB".
std::string column_letters(std::uint32_t column) {
  std::string letters;
  while (column > 0) {
    const std::uint32_t digit = (column - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + digit));
    column = (column - 1) / 26;
  }
  return letters;
}

bool addresses_hold(const std::vector<SourceCell>& cells, std::uint32_t row_number) {
  if (row_number < 1 || row_number > 1'048'576) return false;
  std::array<bool, 257> seen{};
  for (const SourceCell& cell : cells) {
    // The range test has to come before the lookup in seen, whose 257 places are indexed directly
    // by column number. A second cell in the same column is refused.
    if (cell.column_number < 1 || cell.column_number > 256 || cell.row_number != row_number ||
        seen[cell.column_number]) {
      return false;
    }
    seen[cell.column_number] = true;
    if (cell.address != column_letters(cell.column_number) + std::to_string(row_number)) return false;
  }
  return true;
}

bool all_digits(std::string_view t) { return text::is_all_ascii_digits(t); }

// "YYYY-MM" of a reported-balance heading, already lower-cased.
std::optional<std::string> reporting_period(std::string_view heading, const ImportSelection& selection) {
  if (!selection.report_date || !parse_iso_date(*selection.report_date)) return std::nullopt;
  const std::string& report = *selection.report_date;
  const std::string_view h = trim4(heading);
  // A bare "rep" stands for the month of the report date itself.
  if (h == "rep") return report.substr(0, 7);
  if (h.size() < 4 || h.substr(0, 3) != "rep" || (h[3] != ' ' && h[3] != '\t')) return std::nullopt;
  const std::string_view after = h.substr(3);
  // Trimming the remainder would silently drop a line break after "rep ", so breaks are refused
  // first.
  if (after.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  const std::string_view rest = trim4(after);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view month = trim4(rest.substr(0, slash));
  const std::string_view year = trim4(rest.substr(slash + 1));
  if (month.empty() || month.size() > 2 || !all_digits(month)) return std::nullopt;
  const int m = month.size() == 1 ? month[0] - '0' : (month[0] - '0') * 10 + (month[1] - '0');
  if (m < 1 || m > 12) return std::nullopt;
  if ((year.size() != 2 && year.size() != 4) || !all_digits(year)) return std::nullopt;
  // A two-digit year borrows the century of the report date: with a report date in 2024, "rep
  // 2/24" becomes "2024-02".
  const std::string full = year.size() == 2 ? report.substr(0, 2) + std::string(year) : std::string(year);
  return full + "-" + (m < 10 ? "0" : "") + std::to_string(m);
}

// The reported columns keep the order of the header cells, because they are later compared with
// the context as a list. They are also amount columns, and kept is the union of every recognised
// column.
struct Header {
  std::vector<std::uint32_t> reported;
  std::vector<std::uint32_t> amount_columns;
  std::unordered_set<std::uint32_t> annotation;
  std::unordered_set<std::uint32_t> kept;
};

// One unknown heading rejects the whole header. Account, Prelim and a reported month over the
// signed balance column are required; the other fixed headings and the annotation are optional.
std::optional<Header> recognise_header(const std::vector<SourceCell>& cells, const ImportSelection& s) {
  Header h;
  bool account = false;
  bool prelim = false;
  bool balance_period = false;
  std::uint32_t account_column = 0;
  std::set<std::string> periods;
  std::set<std::string> fixed;
  for (const SourceCell& cell : cells) {
    const std::string* raw = retained_raw_text(cell);
    const bool blank = plain_cell(cell) && trim4(cell.formatted).empty() && (raw_absent(cell) || (raw && raw->empty()));
    if (blank) continue;
    if (!plain_cell(cell) || !raw) return std::nullopt;
    const std::string heading = text::ascii_lower(trim4(cell.formatted));
    if (text::ascii_lower(trim4(*raw)) != heading) return std::nullopt;
    // Raw text of spaces alone is not blank by the test above, but it trims to nothing and is
    // skipped here.
    if (heading.empty()) continue;
    if (heading == "account" && cell.column_number == s.combined_column && !account) {
      account = true;
      account_column = cell.column_number;
    } else if (auto period = reporting_period(heading, s)) {
      // Two headings for one month are refused, such as "Rep" beside "Rep 2/24" when the report
      // date lies in February 2024.
      if (!periods.insert(*period).second) return std::nullopt;
      h.reported.push_back(cell.column_number);
      h.amount_columns.push_back(cell.column_number);
      // The selected balance column must itself be a reported column, and its month must be that
      // of the balance date.
      if (cell.column_number == s.signed_balance_column && *period == s.balance_date.substr(0, 7)) {
        balance_period = true;
      }
    } else if (heading == "prelim" || heading == "adj's" || heading == "reclass" || heading == "amount chg" ||
               heading == "%chg") {
      if (!fixed.insert(heading).second) return std::nullopt;
      if (heading == "prelim") prelim = true;
      h.amount_columns.push_back(cell.column_number);
    } else if (heading == "annotation" && h.annotation.empty()) {
      h.annotation.insert(cell.column_number);
    } else {
      return std::nullopt;
    }
  }
  if (!account || !prelim || !balance_period || h.reported.empty()) return std::nullopt;
  h.kept.insert(h.amount_columns.begin(), h.amount_columns.end());
  h.kept.insert(account_column);
  h.kept.insert(h.annotation.begin(), h.annotation.end());
  return h;
}

// One or more "0", optionally "." and one or more "0".
bool is_zero_digits(std::string_view t) {
  // Without a dot, substr takes the whole text. "0.00" passes, while ".0", "0." and "0.0.0" fail.
  const std::size_t dot = t.find('.');
  const std::string_view whole = t.substr(0, dot);
  if (whole.empty() || whole.find_first_not_of('0') != std::string_view::npos) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view fraction = t.substr(dot + 1);
  return !fraction.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
}

// Accepts a number equal to zero or a text such as "0.00", "-0" or "(0.00)". A lone dash fails
// because no digit follows the sign, and an empty cell is not a zero.
bool is_explicit_zero(const SourceCell& cell) {
  if (cell.formula) return false;
  if (cell.cell_type && *cell.cell_type != "n" && *cell.cell_type != "s") return false;
  if (!cell.raw) return false;
  if (cell.raw->is_number()) {
    if (const double* d = cell.raw->as_float()) return *d == 0.0;
    if (const std::uint64_t* u = cell.raw->as_unsigned()) return *u == 0;
    if (const std::int64_t* s = cell.raw->as_signed()) return *s == 0;
    return false;
  }
  const std::string* raw = cell.raw->as_text();
  if (!raw) return false;
  const std::string_view t = trim4(*raw);
  if (is_zero_digits(t)) return true;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) return is_zero_digits(t.substr(1));
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') return is_zero_digits(t.substr(1, t.size() - 2));
  return false;
}

const SourceCell* in_column(const SourceRow& row, std::optional<std::uint32_t> column) {
  return column ? cell_in_column(row, *column) : nullptr;
}

// The issues come in separately from the row, so that state_holds can test those of an earlier
// state against the row's cells.
bool retainable(const SourceRow& row, const std::vector<std::string>& issues, const ImportSelection& s,
                const Header& h) {
  if (row.disposition != "unresolved" && row.disposition != "retainedZero") return false;
  if (row.source_row_number < s.first_data_row) return false;
  if (std::none_of(issues.begin(), issues.end(),
                   [](const std::string& i) { return i.size() > 14 && i.starts_with("CASEWARE_GROUP_"); })) {
    return false;
  }
  if (row.cells.empty() || !addresses_hold(row.cells, row.source_row_number)) return false;
  const SourceCell* combined = in_column(row, s.combined_column);
  const std::string* raw = combined ? retained_raw_text(*combined) : nullptr;
  if (!combined || combined->bold != true || combined->formula || combined->cell_type != "s" || !raw) return false;
  if (trim4(*raw).empty() || trim4(*raw) != trim4(combined->formatted)) return false;
  // Every amount column needs its own explicit zero, including Prelim and the adjustments; a
  // missing cell fails the row.
  return std::all_of(h.amount_columns.begin(), h.amount_columns.end(), [&](std::uint32_t column) {
    const SourceCell* cell = cell_in_column(row, column);
    return cell && is_explicit_zero(*cell);
  });
}

bool names_retained(const RowState& state) { return state.disposition == "retainedZero"; }

// A past correction counts as well: a row that was once retained and later changed still needs the
// version.
bool without_version(const CasewarePrecisionContext& context, const std::vector<SourceRow>& rows) {
  if (context.retained_zero_evidence) return false;
  return std::none_of(rows.begin(), rows.end(), [](const SourceRow& row) {
    return row.disposition == "retainedZero" ||
           std::any_of(row.corrections.begin(), row.corrections.end(), [](const RowCorrection& c) {
             return names_retained(c.before) || names_retained(c.after);
           });
  });
}

bool state_holds(const RowState& state, const SourceRow& row, const ImportSelection& s, const Header& h) {
  if (!names_retained(state)) return true;
  if (state.account_code || state.amount != "0" || state.confidence != "ambiguous" ||
      std::find(state.issues.begin(), state.issues.end(), "UNCLASSIFIED_ZERO_ROW") == state.issues.end()) {
    return false;
  }
  // The copy gets the retained disposition because the row may have moved on since that state, and
  // retainable would refuse its current one. The cells tested are still the current ones.
  SourceRow as_retained = row;
  as_retained.disposition = "retainedZero";
  return retainable(as_retained, state.issues, s, h);
}

}  // namespace

// Builds the value behind the selection fingerprint. Changing a key or the version number here
// changes the result, and fingerprints stored earlier would no longer match.
json::Value caseware_fingerprint_input(const ImportSelection& selection, const CasewarePrecisionContext& context) {
  json::Object input;
  input.emplace("casewarePrecisionContext", records::record_to_value(context));
  input.emplace("precisionVersion", json::Value(std::uint64_t{1}));
  input.emplace("selection", records::record_to_value(selection));
  return json::Value(std::move(input));
}

bool verify_retained_zero(const CasewarePrecisionContext& context, const ImportSelection& s,
                          const std::vector<SourceCell>& header_cells, const std::vector<SourceRow>& rows,
                          std::string_view selection_fingerprint) {
  if (!context.retained_zero_version) return without_version(context, rows);
  // These tests come first because the code below dereferences the header row and the evidence
  // without asking again.
  if (*context.retained_zero_version != 1 || !context.retained_zero_evidence || !s.header_row ||
      !s.combined_column || !s.signed_balance_column || s.debit_column || s.credit_column || header_cells.empty()) {
    return false;
  }
  if (!addresses_hold(header_cells, *s.header_row)) return false;
  const std::optional<Header> h = recognise_header(header_cells, s);
  if (!h) return false;
  for (const SourceRow& row : rows) {
    for (const SourceCell& cell : row.cells) {
      // Annotation cells are tested in every row, even above the first data row. They may hold
      // text or nothing, but no formula, error or number.
      if (h->annotation.contains(cell.column_number) && (!plain_cell(cell) || (!raw_absent(cell) && !retained_raw_text(cell)))) {
        return false;
      }
      // From the first data row on, a column outside the recognised ones must have no raw content,
      // so no figure can sit unnoticed beside the amounts.
      if (row.source_row_number >= s.first_data_row && !h->kept.contains(cell.column_number)) {
        const std::string* raw = retained_raw_text(cell);
        if (!plain_cell(cell) || !(raw_absent(cell) || (raw && raw->empty()))) return false;
      }
    }
  }
  if (context.reporting_columns != h->reported) return false;
  const RetainedZeroEvidence& evidence = *context.retained_zero_evidence;
  // Rows and evidence are paired by position, so equal sizes keep the index below in range, and a
  // reordered row fails on its id.
  if (evidence.rows.size() != rows.size()) return false;
  const auto header_print = cells_fingerprint(header_cells);
  if (!header_print || *header_print != evidence.header_fingerprint) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SourceRow& row = rows[i];
    const RowEvidence& seen = evidence.rows[i];
    if (row.id != seen.id || row.source_row_number != seen.source_row_number) return false;
    if (!addresses_hold(row.cells, row.source_row_number)) return false;
    const auto print = cells_fingerprint(row.cells);
    if (!print || *print != seen.cells_fingerprint) return false;
    if (row.disposition == "retainedZero" && !retainable(row, row.issues, s, *h)) return false;
    // Both sides of each correction are tested, whatever the row's present disposition is.
    for (const RowCorrection& c : row.corrections) {
      if (!state_holds(c.before, row, s, *h) || !state_holds(c.after, row, s, *h)) return false;
    }
  }
  // The evidence is part of the context, so this last comparison has to cover the same context
  // that the rows were just checked against.
  const auto sealed = record_fingerprint(caseware_fingerprint_input(s, context));
  return sealed && *sealed == selection_fingerprint;
}

}  // namespace ledvik::engagement_setup::opening_balance
