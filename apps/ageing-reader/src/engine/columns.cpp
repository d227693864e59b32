/*
 * Decides which column of an age analysis plays which role, from the headings first and the cell
 * contents where headings do not settle it. The numbered steps of `assign_columns` depend on their
 * order: `assigned` collects the columns already explained, and later steps look mainly at what is
 * left. Doubt ends in one of two ways, a refusal that asks for review or an issue recorded beside
 * the roles. The caller's data changes too: a current bucket may be added to the headers, and
 * zero-padded account codes are written back into the rows as text.
 */
#include "engine/columns.hpp"

#include <algorithm>
#include <regex>

#include "engine/money.hpp"
#include "engine/report_facts.hpp"
#include "engine/words.hpp"

namespace ledvik::ageing {
namespace {

std::string join_letters(const std::vector<std::size_t>& columns) {
  std::string out;
  for (std::size_t c : columns) {
    if (!out.empty()) out += ", ";
    out += column_letters(c);
  }
  return out;
}

// Rows are counted from 0 here and from 1 in a spreadsheet, so row index 4 is shown as 5.
std::string cell_name(std::size_t row, std::size_t column) {
  return column_letters(column) + std::to_string(row + 1);
}

// Compares whole values, so "currency total" does not match "currency".
bool one_of(const std::string& value, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* word) { return value == word; });
}

// A whole number as its format shows it, for the formats an account code
// meets: digits with optional grouping and a fixed count of decimals;
// otherwise its stored text.
std::string displayed_number(const std::string& stored, const std::string& format) {
  // Accepts "0", "#,##0", "0.00" and "#,##0.00", with one or more decimals. Group 1 records the
  // grouping and group 2 the zeros after the point.
  static const std::regex simple("^(#,##)?0(?:\\.(0+))?$");
  std::smatch m;
  const bool negative = !stored.empty() && stored[0] == '-';
  std::string whole = negative ? stored.substr(1) : stored;
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos ||
      !std::regex_match(format, m, simple)) {
    return stored;
  }
  if (m[1].matched) {
    // Commas go in from the right so that positions still to come stay valid: 1234567 takes one at
    // 4, then at 1, giving 1,234,567. The index is signed because a two-digit number starts at -1,
    // which must end the loop rather than wrap round.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(whole.size()) - 3; i > 0; i -= 3) {
      whole.insert(static_cast<std::size_t>(i), ",");
    }
  }
  const std::string fraction = m[2].matched ? "." + std::string(m[2].str().size(), '0') : std::string();
  return (negative ? "-" : "") + whole + fraction;
}

// Zero counts as an amount here. Booleans and dates are ruled out before `money` sees them, and
// both a failed reading and a reading without a value give false.
bool holds_amount(const CellValue& value) {
  if (is_empty_cell(value) || std::holds_alternative<bool>(value) || std::holds_alternative<Date>(value)) {
    return false;
  }
  auto read = money(value);
  return read && read->has_value();
}

}  // namespace

// `rows` must keep its shape throughout, because `by_column` points into its cells. The one write
// to a cell, in the account code part at the end, replaces a value in place after the last use of
// those pointers.
Reading<ColumnRoles> assign_columns(Rows& rows, const NumberFormats& formats, HeaderLayout& headers) {
  ColumnRoles roles;
  const std::size_t first_data = headers.last_header_row + 1;
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.size());
  std::vector<std::string> keys(width);
  std::vector<std::string> heading_keys(width);
  for (const auto& [c, label] : headers.labels) {
    // A label beyond the widest row has no cells under it and would index past the end of `keys`.
    if (c >= width) continue;
    keys[c] = text_key(label);
    heading_keys[c] = heading_key_of_key(keys[c]);
  }
  // Looks at `headers` afresh on each call, so a bucket added in step 1 is recognised by the steps
  // after it.
  auto is_bucket_or_total = [&](std::size_t c) { return headers.buckets.contains(c) || c == headers.total_column; };
  // Each column's non-empty data cells in row order, gathered in one pass over
  // the cells the rows hold: asking each column of every row would cost the
  // sheet's full width times its length on a sheet with one far cell.
  std::vector<std::vector<const CellValue*>> by_column(width);
  for (std::size_t r = first_data; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (!is_empty_cell(rows[r][c])) by_column[c].push_back(&rows[r][c]);
    }
  }
  const std::vector<const CellValue*> no_values;
  auto column_values = [&](std::size_t c) -> const std::vector<const CellValue*>& {
    return c < by_column.size() ? by_column[c] : no_values;
  };
  auto heading_is = [&](std::size_t c, std::initializer_list<const char*> words) {
    return one_of(keys[c], words) || one_of(heading_keys[c], words);
  };

  // 1. A "cur" column just left of the buckets that holds amounts is the current bucket.
  for (std::size_t c = 0; c + 1 < width; ++c) {
    // The neighbour to the right must already be a bucket. A "cur" column elsewhere is left for
    // step 2, which takes it as a currency column.
    if (!heading_is(c, {"cur", "curr"}) || is_bucket_or_total(c) || !headers.buckets.contains(c + 1)) continue;
    const auto values = column_values(c);
    const bool amounts = std::any_of(values.begin(), values.end(), [](const CellValue* v) { return holds_amount(*v); });
    const bool tokens = std::any_of(values.begin(), values.end(), [](const CellValue* v) { return normalize_currency_token(*v); });
    // A single currency token is enough to keep the column out of the buckets, even when other
    // cells hold amounts.
    if (amounts && !tokens) {
      headers.buckets[c] = BucketDefinition{headers.labels[c], "current", std::nullopt, 0, std::nullopt, std::nullopt};
    }
  }

  // 2. Currency, related-party, invoice-number and date columns.
  static const std::regex invoice_number("^(?:invoice|document)(?: ?(?:no|no\\.|number|#))?$");
  std::vector<std::size_t> currencies;
  std::vector<std::size_t> invoices;
  std::vector<std::size_t> related;
  std::set<std::size_t> assigned;
  for (std::size_t c = 0; c < width; ++c) {
    if (is_bucket_or_total(c)) {
      assigned.insert(c);
      continue;
    }
    // Columns without a heading stay open for steps 5 and 6, which judge them by their contents.
    if (keys[c].empty()) continue;
    if (heading_is(c, {"currency", "currency code", "ccy", "cur", "curr", "valuta"})) {
      currencies.push_back(c);
    } else if (one_of(keys[c], {"related party", "related-party", "intercompany", "inter-group"})) {
      related.push_back(c);
    } else if (std::regex_match(keys[c], invoice_number)) {
      invoices.push_back(c);
    } else if (contains(keys[c], "due date")) {
      // Tested before the document dates, so a heading that mentions both a due date and an
      // invoice date counts as a due date.
      roles.due_dates.push_back(c);
    } else if (contains(keys[c], "doc date") || contains(keys[c], "doc. date") || contains(keys[c], "document date") ||
               contains(keys[c], "invoice date")) {
      roles.document_dates.push_back(c);
    } else {
      // Skips the insert below, so an unrecognised heading remains available to the later steps.
      continue;
    }
    assigned.insert(c);
  }

  // 3. Names, the primary ones when there are any; 4. codes.
  static const std::regex numbered_code(
      "^(?:account|customer|supplier|vendor|contact|cust|rek|klant|rekening|acc|kode|a/c|client|kli\u00ebnt|klient) ?"
      "(?:no|no\\.|#|nr|nr\\.|number|code|nommer)$");
  std::vector<std::size_t> names;
  std::vector<std::size_t> codes;
  for (std::size_t c = 0; c < width; ++c) {
    if (assigned.contains(c) || keys[c].empty()) continue;
    // Names are tested before codes, so a heading that would pass both tests becomes a name.
    if (is_name_heading(heading_keys[c])) {
      names.push_back(c);
    } else if (is_code_heading(heading_keys[c]) ||
               (contains(keys[c], "account") && (contains(keys[c], "number") || contains(keys[c], "code"))) ||
               std::regex_match(keys[c], numbered_code)) {
      codes.push_back(c);
    }
  }
  std::vector<std::size_t> primary;
  std::copy_if(names.begin(), names.end(), std::back_inserter(primary),
               [&](std::size_t c) { return is_primary_name_heading(heading_keys[c]); });
  // Other name columns are dropped here without being assigned, so step 8 can still report them as
  // unexplained if they hold amounts.
  if (!primary.empty()) names = primary;
  for (std::size_t c : names) assigned.insert(c);
  for (std::size_t c : codes) assigned.insert(c);

  // 5. Unassigned columns of nothing but currency tokens.
  for (std::size_t c = 0; c < width; ++c) {
    if (assigned.contains(c) || is_auxiliary_heading(heading_keys[c])) continue;
    const auto values = column_values(c);
    // `all_of` is true for an empty list; without the first test a blank column would become a
    // currency column.
    if (!values.empty() &&
        std::all_of(values.begin(), values.end(), [](const CellValue* v) { return normalize_currency_token(*v).has_value(); })) {
      currencies.push_back(c);
      assigned.insert(c);
    }
  }
  std::sort(currencies.begin(), currencies.end());

  // 6. A summary's name column when no heading names it.
  if (!headers.detailed && names.empty()) {
    for (std::size_t c = 0; c < width; ++c) {
      if (!assigned.contains(c) && one_of(heading_keys[c], {"description", "account description", "naam", "beskrywing"})) {
        names.push_back(c);
      }
    }
    if (names.empty()) {
      // The search covers the columns left of the first bucket. With no buckets the limit is 0,
      // nothing is found and the sheet is refused.
      const std::size_t first_bucket = headers.buckets.empty() ? 0 : headers.buckets.begin()->first;
      std::vector<std::size_t> unlabelled;
      for (std::size_t c = 0; c < first_bucket; ++c) {
        if (keys[c].empty() && !is_bucket_or_total(c) && !column_values(c).empty()) unlabelled.push_back(c);
      }
      // Exactly one unlabelled column with contents is accepted, and the choice is recorded as an
      // assumption. None or several would be a guess, so the sheet goes to review.
      if (unlabelled.size() != 1) return review_required("Summary account-name column needs explicit identification");
      names.push_back(unlabelled.front());
      roles.issues.push_back(Issue{"NAME_COLUMN_ASSUMED", {{"column", column_letters(unlabelled.front())}}});
    }
    for (std::size_t c : names) assigned.insert(c);
  }

  // 7. One column per role.
  if (names.size() > 1 || codes.size() > 1 || currencies.size() > 1 || invoices.size() > 1) {
    return review_required("Ambiguous identity, currency or document columns require explicit resolution");
  }
  if (!names.empty()) roles.name = names.front();
  if (!codes.empty()) roles.code = codes.front();
  if (!currencies.empty()) roles.currency = currencies.front();
  if (!invoices.empty()) roles.invoice_number = invoices.front();
  if (!related.empty()) roles.related_party = related.front();

  // 8. Columns that hold something no role explains.
  auto unexplained = [&](std::size_t c) { return !assigned.contains(c) && !is_auxiliary_heading(heading_keys[c]); };
  // With a name but no code, a filled column to the left of the name may be the missing
  // identifier, so it is reported.
  if (roles.name && !roles.code) {
    std::vector<std::size_t> identity;
    for (std::size_t c = 0; c < *roles.name; ++c) {
      if (unexplained(c) && !column_values(c).empty()) identity.push_back(c);
    }
    if (!identity.empty()) roles.issues.push_back(Issue{"UNMAPPED_IDENTITY_COLUMN", {{"columns", join_letters(identity)}}});
  }
  std::vector<std::size_t> amounts;
  for (std::size_t c = 0; c < width; ++c) {
    if (!unexplained(c)) continue;
    const auto values = column_values(c);
    // One non-zero amount is enough to report the column; zeros, dates, booleans and unreadable
    // text are not. A column left of the name can appear in both this issue and the one above.
    const bool non_zero = std::any_of(values.begin(), values.end(), [](const CellValue* v) {
      if (std::holds_alternative<bool>(*v) || std::holds_alternative<Date>(*v)) return false;
      auto read = money(*v);
      return read && read->has_value() && !(*read)->is_zero();
    });
    if (non_zero) amounts.push_back(c);
  }
  if (!amounts.empty()) roles.issues.push_back(Issue{"UNMAPPED_AMOUNT_COLUMN", {{"columns", join_letters(amounts)}}});

  // Account codes as the spreadsheet shows them.
  if (roles.code) {
    const std::size_t c = *roles.code;
    static const std::regex zeros("^0+$");
    std::set<std::string> literal;
    std::vector<std::pair<std::string, std::string>> padded;  // code, cell
    std::string padded_cells;
    // Walks the rows rather than `by_column`, because the row index is needed to find the cell's
    // number format and to name the cell.
    for (std::size_t r = first_data; r < rows.size(); ++r) {
      if (c >= rows[r].size()) continue;
      CellValue& value = rows[r][c];
      if (is_empty_cell(value)) continue;
      const auto format = formats.find({r, c});
      const bool number = std::holds_alternative<WholeNumber>(value) || std::holds_alternative<double>(value) ||
                          std::holds_alternative<ExactDecimal>(value);
      // Text codes, and numbers without a format of their own, are taken as they stand. They go
      // into `literal` for the collision check; booleans and dates are passed over.
      if (!number || format == formats.end()) {
        if (const auto* text = cell_text(value)) literal.insert(*text);
        else if (number) literal.insert(cell_text_of(value));
        continue;
      }
      const std::string stored = cell_text_of(value);
      const bool whole = stored.find_first_not_of("0123456789") == std::string::npos;
      // A format of nothing but zeros sets a minimum width: 1234 under 000000 becomes 001234,
      // while 1234567 keeps its seven digits. A minus sign or decimal point in the stored text
      // leads to the other branch.
      if (whole && std::regex_match(format->second, zeros)) {
        std::string shown = stored;
        if (shown.size() < format->second.size()) shown.insert(0, format->second.size() - shown.size(), '0');
        // From here on the cell holds text, so later use of the rows sees the padded code instead
        // of the number.
        value = shown;
        roles.padded_rows.insert(r);
        padded.emplace_back(shown, cell_name(r, c));
        if (!padded_cells.empty()) padded_cells += "; ";
        padded_cells += cell_name(r, c) + ", " + stored + ", " + format->second + ", " + shown;
      } else {
        // Under other formats the cell keeps its stored number and the difference is reported:
        // 1234 under #,##0 is displayed as 1,234.
        roles.issues.push_back(Issue{"ACCOUNT_CODE_NUMBER_FORMAT",
                                     {{"cell", cell_name(r, c)},
                                      {"stored", stored},
                                      {"number_format", format->second},
                                      {"displayed", displayed_number(stored, format->second)}}});
        literal.insert(stored);
      }
    }
    std::map<std::string, std::string> collisions;
    // Runs after the whole column has been read, since a literal code may stand below the padded
    // one it equals. A number shown as 001234 and a text cell "001234" collide; two padded cells
    // with the same code do not by themselves.
    for (const auto& [code, cell] : padded) {
      if (!literal.contains(code)) continue;
      std::string& cells = collisions[code];
      cells += (cells.empty() ? "" : ", ") + cell;
    }
    for (const auto& [code, cells] : collisions) {
      roles.issues.push_back(Issue{"ACCOUNT_CODE_DISPLAY_COLLISION", {{"account_id", code}, {"cells", cells}}});
    }
    // One issue covers the padded cells together, with the first code in row order as the example.
    if (!padded.empty()) {
      roles.issues.push_back(Issue{"ACCOUNT_CODE_DISPLAY_FORMAT",
                                   {{"count", std::to_string(padded.size())},
                                    {"first displayed code", padded.front().first},
                                    {"cells", padded_cells}}});
    }
  }
  return roles;
}

}  // namespace ledvik::ageing
