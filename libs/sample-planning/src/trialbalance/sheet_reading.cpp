/*
 * Reads a trial-balance sheet into account lines plus the evidence for the chosen measures, or
 * refuses the whole sheet with a message. The selection is checked again on the sheet, the
 * blank-balance policy is settled and the columns are mapped. A walk below the header then sorts
 * rows into totals, footers and accounts and refuses those it finds ambiguous. Only after the walk
 * succeeds does a separate reader build the lines from the same rows, to which the walk adds its
 * zero balances. The last steps test completeness and colliding codes, so a caller gets a full
 * reading or none.
 */
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

#include <algorithm>
#include <set>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/import/measures/measure_selection.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/account_lines.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"
#include "ledvik/sample_planning/trialbalance/blank_balance_policy.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"
#include "ledvik/sample_planning/trialbalance/totals.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

namespace t = ledvik::text;
using workbook::SourceSheet;

std::string_view trimmed(std::string_view text) { return t::trim_white_space(text); }

std::string row_text(std::uint32_t row) { return std::to_string(row); }

// The given text continues the sentence after the row number, so it starts with a verb, as in "Row
// 7 has ...".
Failure<std::string> refuse_row(std::uint32_t row, std::string_view rest) {
  return fail("Row " + row_text(row) + " " + std::string(rest));
}

// A measure's columns, from 0; none when a column is missing or zero.
std::optional<std::vector<std::size_t>> measure_columns(const import::Measure& measure) {
  // A debit and credit pair needs two columns and any other representation one; further columns
  // are ignored.
  const std::size_t needed = measure.representation == "debitCredit" ? 2 : 1;
  if (measure.columns.size() < needed) return std::nullopt;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < needed; ++i) {
    // Columns count from 1 in the measure, so 0 means unset, and subtracting 1 from it would wrap
    // to a huge index.
    if (measure.columns[i] == 0) return std::nullopt;
    out.push_back(measure.columns[i] - 1);
  }
  return out;
}

// The same columns in three forms: by role for blank tests and totals, by measure for the amount
// checks, and all together, echo columns included, for finding amounts on a row.
struct Columns {
  AmountRoles roles;
  std::vector<std::size_t> current;
  std::vector<std::size_t> prior;
  std::vector<std::size_t> selected;
};

// All results count from 0. A debit and credit pair in columns 3 and 4 with echo 5, and a single
// prior in 6, gives selected 2, 3, 4, 5.
std::optional<Columns> build_columns(const import::SelectedEvidence& evidence) {
  Columns out;
  const auto current = measure_columns(evidence.current);
  if (!current) return std::nullopt;
  out.current = *current;
  if (evidence.current.representation == "debitCredit") {
    out.roles.current_debit = out.current[0];
    out.roles.current_credit = out.current[1];
  } else {
    out.roles.current_single = out.current[0];
  }
  out.selected = out.current;
  // The echo column is added to the selected columns but gets no role, so it can be evidence of an
  // amount without being a balance itself.
  if (evidence.current.echo_column) {
    if (*evidence.current.echo_column == 0) return std::nullopt;
    out.selected.push_back(*evidence.current.echo_column - 1);
  }
  if (evidence.prior) {
    const auto prior = measure_columns(*evidence.prior);
    if (!prior) return std::nullopt;
    out.prior = *prior;
    if (evidence.prior->representation == "debitCredit") {
      out.roles.prior_debit = out.prior[0];
      out.roles.prior_credit = out.prior[1];
    } else {
      out.roles.prior_single = out.prior[0];
    }
    out.selected.insert(out.selected.end(), out.prior.begin(), out.prior.end());
    if (evidence.prior->echo_column) {
      if (*evidence.prior->echo_column == 0) return std::nullopt;
      out.selected.push_back(*evidence.prior->echo_column - 1);
    }
  }
  return out;
}

// These kinds are refused only under the blank-balance policy, whereas a native date is refused in
// either case.
bool is_policy_refused_kind(const SheetCell& cell) {
  return cell.kind == SheetCellKind::dateTime || cell.kind == SheetCellKind::boolean ||
         cell.kind == SheetCellKind::error;
}

// The amount checks of one measure on one row (step order as the messages).
Result<void> check_measure_amounts(const SheetRow& row, const import::Measure& measure,
                                   const std::vector<std::size_t>& columns, bool policy, bool derived_movement) {
  const std::uint32_t number = row.original_row_number;
  // One entry per column, empty for a missing or blank cell: the first is the debit or the single
  // amount, the second the credit.
  std::vector<std::optional<Decimal>> values;
  for (std::size_t column : columns) {
    const SheetCell* cell = cell_at(row, column);
    if (cell == nullptr) {
      values.emplace_back();
      continue;
    }
    const bool blank = is_blank_cell(cell);
    // A formula with a blank result is refused instead of passing as an empty amount, since its
    // value is unknown.
    if (cell->native_date || (policy && is_policy_refused_kind(*cell)) || (cell->formula() && blank)) {
      return refuse_row(number, "has a date or an unavailable formula result in a selected amount.");
    }
    if (blank) {
      values.emplace_back();
      continue;
    }
    auto amount = import::parse_money(trimmed(cell->text));
    if (!amount) {
      return refuse_row(number, "has an amount that cannot be read as a number. No partial trial balance was accepted.");
    }
    values.emplace_back(*amount);
  }
  const bool any_value = std::any_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
  // Under the policy a blank counts as zero, so a stated value is demanded only without it. One
  // side of a debit and credit pair is enough.
  if (derived_movement && !policy && !any_value) {
    return refuse_row(number,
                      "lacks a selected closing or opening amount. Explicit zero values are required to derive "
                      "movement; no partial trial balance was accepted.");
  }
  if (measure.echo_column) {
    // The column cannot be 0 here, because build_columns has already refused that. A row with no
    // cell in it skips the test.
    if (const SheetCell* echo = cell_at(row, *measure.echo_column - 1)) {
      const std::string_view echo_refusal = "does not support the chosen repeated-credit interpretation.";
      const bool blank = is_blank_cell(echo);
      if (echo->native_date || (policy && is_policy_refused_kind(*echo)) || (echo->formula() && blank)) {
        return refuse_row(number, echo_refusal);
      }
      Decimal echo_amount(0);
      if (!blank) {
        auto amount = import::parse_money(trimmed(echo->text));
        if (!amount) return refuse_row(number, echo_refusal);
        echo_amount = *amount;
      }
      // The echo has to be the negative of the first amount: echo 50 needs -50 there. A blank or
      // zero echo agrees with anything, while a non-zero echo beside a blank first amount is
      // refused.
      if (!echo_amount.is_zero() && (!values[0] || *values[0] != echo_amount.negated())) {
        return refuse_row(number, echo_refusal);
      }
    }
  }
  // A missing interpretation also differs from "originalSides", so the sign test then applies.
  // Debit -100 with credit 100 is refused, because the pair does not show which presentation the
  // signs follow.
  if (measure.representation == "debitCredit" && measure.interpretation != std::optional<std::string>("originalSides")) {
    if (values[0] && values[0]->is_negative() && values[1] && values[1]->is_positive()) {
      return refuse_row(number,
                        "combines a negative debit and a positive credit. Confirm the signed-balance presentation "
                        "in a re-export before importing.");
    }
  }
  return ok();
}

// An amount that stands only in an echo column leaves the row blank here, because the echo has no
// role.
bool role_amounts_blank(const SheetRow& row, const AmountRoles& roles) {
  const auto columns = roles.role_columns();
  return std::all_of(columns.begin(), columns.end(), [&](std::size_t c) { return is_blank_cell(cell_at(row, c)); });
}

// The rows below the header in the form the account-line reader takes: each
// cell's shown text (a number's exact decimal text) and whether it holds a value.
std::vector<import::SheetRow> rows_for_line_reader(const std::vector<SheetRow>& rows, std::uint32_t header_row) {
  std::vector<import::SheetRow> out;
  for (const SheetRow& row : rows) {
    // Compares the sheet's own row numbers, not positions in the vector, so it holds even when the
    // two differ.
    if (row.original_row_number <= header_row) continue;
    import::SheetRow converted;
    converted.number = row.original_row_number;
    converted.cells.reserve(row.cells.size());
    for (const SheetCell& cell : row.cells) {
      // A formula cell counts as holding a value even when its result is empty.
      converted.cells.push_back(import::SheetCell{cell.text, cell.kind != SheetCellKind::empty || cell.formula()});
    }
    out.push_back(std::move(converted));
  }
  return out;
}

std::string skipped_rows_message(const std::vector<std::uint32_t>& rows) {
  std::string listed;
  // Names at most twelve rows: with 15 skipped rows the text lists 12 and adds " and 3 more".
  const std::size_t shown = std::min<std::size_t>(rows.size(), 12);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) listed += ", ";
    listed += row_text(rows[i]);
  }
  std::string more;
  if (rows.size() > shown) more = " and " + std::to_string(rows.size() - shown) + " more";
  return "Rows " + listed + more +
         " have an account code but no readable balance. Nothing was imported until those rows are resolved.";
}

// What the walk carries from row to row. The row lists hold pointers into the sheet's rows, so
// those must stay in place until the reading is done.
struct Walk {
  FxFooter footer;
  bool total_seen = false;
  RowList account_rows;
  RowList net_result_rows;
  std::vector<TrialBalanceAccountLine> zero_lines;
};

}  // namespace

Result<import::SelectedEvidence> check_measure_selection(const SourceSheet& sheet, const import::Selection& selection,
                                                        std::string_view year_end) {
  // The headings are read anew from the top of this sheet, so an earlier selection has to fit what
  // the sheet shows now.
  const import::SheetMeasureEvidence headings =
      import::read_measure_headings(top_of_sheet_cells(sheet.rows), sheet.sheet_name, std::string(year_end));
  return import::validate_measure_selection(headings, selection, sheet.workbook_fingerprint, "movement", year_end);
}

Result<TrialBalanceSheetReading> read_trial_balance_workbook(const SourceSheet& sheet,
                                                             const import::Selection& selection,
                                                             std::string_view year_end, bool evidence_flag,
                                                             bool literal_codes) {
  // 1. The measures, checked again on this sheet.
  auto checked = check_measure_selection(sheet, selection, year_end);
  if (!checked) return fail(std::move(checked).error());
  import::SelectedEvidence evidence = std::move(*checked);

  // 2. The blank-balance policy.
  evidence.blank_balance_policy = decide_blank_balance_policy(sheet.rows, evidence, evidence_flag);
  // With the policy, blank amounts on a named account become explicit zeros, and in return the
  // code, name and amount cells must be of plain kinds.
  const bool policy = evidence.blank_balance_policy.has_value();

  // 3. The header row and the columns.
  const auto header_at = std::find_if(sheet.rows.begin(), sheet.rows.end(), [&](const SheetRow& row) {
    return row.original_row_number == evidence.header_row;
  });
  if (header_at == sheet.rows.end()) return fail("The selected header is missing.");
  // Rejects 0 before the subtractions below, which turn columns counted from 1 into indexes from
  // 0.
  if (evidence.code_column == 0 || (evidence.name_column && *evidence.name_column == 0)) {
    return fail("The selected account columns are incomplete. Choose the measures again.");
  }
  const auto columns = build_columns(evidence);
  if (!columns) return fail("The selected measure columns are incomplete. Choose the measures again.");
  const bool derived_movement = selection.current_role == "movementFromBalances";
  const bool combined = evidence.identity_layout == std::optional<std::string>("combined");
  // Without a name column and without a combined layout, a preliminary or reported balance is read
  // from sheets whose code cell also carries the name. Cells that do not split are then not taken
  // as accounts.
  const bool code_only = !evidence.name_column && !combined &&
                         (evidence.current.role == "preliminary" || evidence.current.role == "reported");

  TotalsContext context;
  context.rows = &sheet.rows;
  context.code_column = evidence.code_column - 1;
  if (evidence.name_column) context.name_column = *evidence.name_column - 1;
  context.roles = columns->roles;
  context.selected_columns = columns->selected;
  // A measure without a date, or with one that does not parse, adds nothing to the set that the
  // footer rows are later compared with.
  for (const auto* measure : {&evidence.current, evidence.prior ? &*evidence.prior : nullptr}) {
    if (measure == nullptr || !measure->as_of) continue;
    if (auto date = parse_date(*measure->as_of, "%Y-%m-%d")) context.measure_dates.insert(*date);
  }

  // 4. The row walk.
  Walk walk;
  const std::size_t first = static_cast<std::size_t>(header_at - sheet.rows.begin()) + 1;
  for (std::size_t i = first; i < sheet.rows.size(); ++i) {
    const SheetRow& row = sheet.rows[i];
    const std::uint32_t number = row.original_row_number;
    // Without the policy, strictness begins only below a total row and only with the evidence
    // flag, because a code without amounts down there may be a footer and not an account.
    const bool strict = policy || (evidence_flag && walk.total_seen);

    // Tested before the cells are interpreted, since a repeated heading would otherwise be judged
    // as an account or a total.
    if (auto heading = repeated_page_heading(sheet.rows, i, *header_at, context.code_column)) {
      return refuse_row(number, "starts a repeated printed page heading (page " + std::to_string(heading->page) +
                                    " of " + std::to_string(heading->pages) +
                                    "): the report title, print time, page number and column headings are "
                                    "printed again. The Planner reads one account list per sheet. Export the "
                                    "trial balance as a single table with one heading row, without page headers, "
                                    "and import that file. No partial trial balance was accepted.");
    }

    const SheetCell* code_cell = cell_at(row, context.code_column);
    const SheetCell* name_cell = context.name_column ? cell_at(row, *context.name_column) : nullptr;
    const std::string code = code_cell ? std::string(trimmed(code_cell->text)) : std::string();
    const std::string name = name_cell ? std::string(trimmed(name_cell->text)) : std::string();

    if (policy) {
      for (const SheetCell* cell : {code_cell, name_cell}) {
        if (cell == nullptr) continue;
        const bool plain = !cell->formula() && !cell->native_date &&
                           (cell->kind == SheetCellKind::empty || cell->kind == SheetCellKind::text ||
                            cell->kind == SheetCellKind::number);
        if (!plain) return refuse_row(number, "has an unreadable account identity.");
      }
    }

    std::optional<std::size_t> evidence_column;
    // Takes the first selected column that holds an amount, in the order current, its echo, prior,
    // its echo.
    for (std::size_t column : context.selected_columns) {
      if (holds_amount_evidence(cell_at(row, column))) {
        evidence_column = column;
        break;
      }
    }
    // An amount without any label is judged against the account and net-result rows gathered so
    // far, so the rows have to be walked in sheet order.
    if (evidence_column && code.empty() && name.empty()) {
      auto accepted = unlabelled_amount_row(context, row, *evidence_column, walk.account_rows, walk.net_result_rows);
      if (!accepted) return fail(std::move(accepted).error());
      continue;
    }
    // With neither amount nor code the row is passed over, except that under the policy a name
    // standing alone is refused.
    if (!evidence_column && code.empty()) {
      if (name.empty() || !policy) continue;
      return refuse_row(number, "has a name but no account code or stated amount; confirm its source identity.");
    }

    // A total label in the code cell counts only when the name is empty or is a total label too;
    // otherwise an account with a real name could be lost as a total. Without a code, the looser
    // total-like test on the name is enough.
    const bool total_row = (import::is_total_row_label(code) && (name.empty() || import::is_total_row_label(name))) ||
                           (code.empty() && import::is_total_like_label(name));
    if (total_row) {
      auto outcome = labelled_total_row(context, row, code, name, walk.account_rows);
      if (!outcome) return fail(std::move(outcome).error());
      // A net-result row is kept for later comparison but does not mark the start of the area
      // below the totals.
      if (*outcome == TotalRowOutcome::NetResult) {
        walk.net_result_rows.push_back(&row);
      } else {
        walk.total_seen = true;
      }
      continue;
    }

    // Reached by codes that begin with "total" in any ASCII case but did not qualify as a total
    // row. Dropping one could lose an account and keeping one could count a total twice.
    if (t::ascii_lower(code).starts_with("total") && !import::is_total_word(code)) {
      return refuse_row(number,
                        "may be an account or a report control. Supply an account-only export with unambiguous "
                        "account codes; no row was silently excluded.");
    }

    // Runs before the blank and footer decisions below, so an unreadable amount refuses the sheet
    // even on a row that would be skipped later.
    auto current_checked = check_measure_amounts(row, evidence.current, columns->current, policy, derived_movement);
    if (!current_checked) return fail(std::move(current_checked).error());
    if (evidence.prior) {
      auto prior_checked = check_measure_amounts(row, *evidence.prior, columns->prior, policy, derived_movement);
      if (!prior_checked) return fail(std::move(prior_checked).error());
    }

    // Below a total, a row holding nothing but a code may belong to a footer. The call refuses it,
    // takes it as part of the footer, or leaves it to be treated as an ordinary row. Once a footer
    // has begun, other rows that get this far interrupt it and are refused.
    if (name.empty() && !code.empty() && row_holds_only_code(row, context.code_column) && walk.total_seen) {
      auto advanced = advance_fx_footer(walk.footer, code, number, context.measure_dates);
      if (!advanced) return fail(std::move(advanced).error());
      if (*advanced) continue;
    } else if (walk.footer.state != FxFooterState::None) {
      return fail(fx_footer_interrupted(number));
    }

    const bool amounts_blank = role_amounts_blank(row, context.roles);
    if (strict && name.empty() && !code.empty() && amounts_blank) {
      return refuse_row(number, "has an ambiguous blank account or footer; supply its account name or explicit amount.");
    }

    // Only the walk drops the row here. The line reader meets it again and can still report it as
    // skipped.
    if (!policy && amounts_blank) continue;
    if (code_only && !import::split_code_name_cell(code)) continue;
    // Later total and unlabelled rows are checked against this list, so it must hold accepted
    // account rows only.
    walk.account_rows.push_back(&row);
    // An account "1000" named "Cash" with blank amounts becomes a line with balance 0, and prior 0
    // as well when a prior measure is chosen.
    if (policy && !code.empty() && !name.empty() && amounts_blank) {
      TrialBalanceAccountLine zero{code, name, Decimal(0), std::nullopt, false};
      if (evidence.prior) zero.prior = Decimal(0);
      walk.zero_lines.push_back(std::move(zero));
    }
  }

  // 5. The end of the rows.
  auto finished = finish_fx_footer(walk.footer);
  // A footer can still be open after the last row, where no later row is left to interrupt it, so
  // its state is judged once more.
  if (!finished) return fail(std::move(finished).error());

  // 6. The account lines.
  import::ReadingPlan plan;
  plan.header_row = evidence.header_row;
  plan.identity_layout = combined ? import::IdentityLayout::Combined : import::IdentityLayout::Separate;
  plan.code_column = context.code_column;
  plan.name_column = context.name_column;
  plan.split_code_cell = code_only;
  // Off only for a movement derived from two balances without the policy, the one case that
  // demands explicit zeros.
  plan.blank_balance_policy = policy || !derived_movement;
  plan.current_debit = context.roles.current_debit;
  plan.current_credit = context.roles.current_credit;
  plan.current_signed = context.roles.current_single;
  plan.prior_debit = context.roles.prior_debit;
  plan.prior_credit = context.roles.prior_credit;
  plan.prior_signed = context.roles.prior_single;
  import::AccountLinesReading read =
      import::read_account_lines(rows_for_line_reader(sheet.rows, evidence.header_row), plan);
  import::drop_total_lines(read.lines);

  TrialBalanceSheetReading reading;
  reading.lines.reserve(read.lines.size() + walk.zero_lines.size());
  for (auto& line : read.lines) {
    TrialBalanceAccountLine converted{std::move(line.code), std::move(line.name), line.balance, line.prior,
                                      line.blank};
    // Under the policy a blank is a stated zero, so no line stays marked as not stated, and a
    // missing prior becomes 0 when a prior measure is chosen.
    if (policy) {
      converted.current_not_stated = false;
      if (evidence.prior && !converted.prior) converted.prior = Decimal(0);
    }
    reading.lines.push_back(std::move(converted));
  }
  // Zero balances go after the lines that were read, so the result is not in sheet order when
  // there are such accounts.
  for (auto& zero : walk.zero_lines) reading.lines.push_back(std::move(zero));

  // 7. Completeness: skipped rows below the last stated amount are footers.
  std::uint32_t last_amount_row = 0;
  // If the last amount is on row 40, a skipped row 42 is dropped as a footer, while a skipped row
  // 12 still refuses the sheet.
  for (std::size_t i = first; i < sheet.rows.size(); ++i) {
    if (!role_amounts_blank(sheet.rows[i], context.roles)) last_amount_row = sheet.rows[i].original_row_number;
  }
  std::erase_if(read.skipped_rows, [&](std::uint32_t row) { return row > last_amount_row; });
  // A sheet that yields no line at all is refused too, even when no row was skipped.
  if (reading.lines.empty() || !read.skipped_rows.empty()) return fail(skipped_rows_message(read.skipped_rows));

  // Decides when two codes count as the same in the collision tests below: literal codes are
  // compared with the plain fold, others with the compact one.
  const t::MatchFold fold = literal_codes ? t::MatchFold::Plain : t::MatchFold::Compact;

  // 8. Combined code-and-name identities.
  if (combined) {
    std::vector<std::string> entries;
    entries.reserve(reading.lines.size());
    // Keeps the order of the lines, so that result i below belongs to line i.
    for (const auto& line : reading.lines) entries.push_back(line.code);
    auto resolved = import::resolve_combined_accounts(entries);
    if (!resolved) return fail(std::move(resolved).error());
    std::set<std::string> seen;
    for (std::size_t i = 0; i < reading.lines.size(); ++i) {
      auto& line = reading.lines[i];
      line.code = std::move((*resolved)[i].code);
      line.name = (*resolved)[i].name.empty() ? std::nullopt : std::optional<std::string>((*resolved)[i].name);
      // The insert fails when an earlier line has the same folded code. The sheet is then refused,
      // because merging two accounts would hide one of them.
      if (!seen.insert(t::fold_match_text(line.code, fold)).second) {
        return fail("Combined accounts collide under the reconciliation code rules. Resolve the identities; no "
                    "accounts were merged.");
      }
    }
  }

  // 9. A movement derived from closing and opening balances.
  if (derived_movement) {
    // This step only checks. Each line leaves with its closing and opening balances side by side,
    // so each account needs both and must occur once to be paired without doubt.
    std::set<std::string> seen;
    for (const auto& line : reading.lines) {
      if (!line.prior) return fail("Account " + line.code + " lacks a selected opening balance.");
      if (!seen.insert(t::fold_match_text(line.code, fold)).second) {
        return fail("The selected closing and opening balances contain duplicate account codes; resolve the "
                    "source before importing.");
      }
    }
  }

  // 10. The reading.
  reading.period_info.current_year_end = std::string(year_end);
  // An absent prior date is passed on as an empty text.
  reading.period_info.prior_year_end = selection.prior_date.value_or(std::string());
  reading.period_info.current_column_date = evidence.current.as_of;
  if (evidence.prior) reading.period_info.prior_column_date = evidence.prior->as_of;
  // Moved last, because the dates above are still read from it.
  reading.measure_evidence = std::move(evidence);
  return reading;
}

}  // namespace ledvik::sample_planning::trialbalance
