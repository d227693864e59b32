/*
 * Turns source rows into imported rows with normalised fields, a list of issues and a status, and
 * flags rows that repeat one another. A context built once per sheet holds the folded headings,
 * mapped columns, decisions and indicator sets, and classifying a row only reads it. Each step
 * adds to the row's one issue list, from which the status is drawn last. Duplicate flagging runs
 * afterwards over the classified rows, since it reads their status; it hashes first, compares full
 * keys where hashes meet, and adds issues without working out the status again.
 */
#include "ledvik/sample_planning/import/run/classify.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

namespace ledvik::sample_planning {

namespace {

namespace tx = ledvik::text;

MappedField fixed(MappedFieldKind kind) { return MappedField{kind, {}}; }

ImportIssue issue(ImportIssueCode code, ImportIssueSeverity severity, std::optional<MappedField> field,
                  std::string message) {
  return ImportIssue{code, severity, std::move(field), std::move(message)};
}

// A row may be shorter than the heading row, so a column past its end gives null and callers treat
// it as an absent cell. The pointer is into the row and lives no longer than it does.
const SheetCell* cell_at(const SheetRow& row, std::uint64_t column) {
  return column < row.cells.size() ? &row.cells[column] : nullptr;
}

std::string trimmed_at(const SheetRow& row, std::optional<std::size_t> column) {
  if (!column) return {};
  const SheetCell* c = cell_at(row, *column);
  return c == nullptr ? std::string() : std::string(tx::trim_white_space(c->text));
}

std::optional<std::size_t> first_heading(const std::vector<std::string>& folded,
                                         std::initializer_list<std::string_view> keys) {
  // The leftmost heading wins, not the first key: with headings "accountcode", "account" and keys
  // "account", "accountcode" the result is 0.
  for (std::size_t i = 0; i < folded.size(); ++i) {
    for (std::string_view k : keys) {
      if (folded[i] == k) return i;
    }
  }
  return std::nullopt;
}

// A trailing " ZAR" qualifier on a heading that names an amount side and has no "(".
bool is_zar_heading(std::string_view heading) {
  if (heading.find('(') != std::string_view::npos) return false;
  if (!import::amount_heading_role(heading)) return false;
  std::string collapsed;
  bool space = false;
  for (char c : tx::trim_white_space(heading)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = true;
      continue;
    }
    // A run of white space is written as one space, and just when another character follows and
    // something came before it, so "Debit \t ZAR" becomes "debit zar". The space in the suffix
    // test below then sets a separate word apart from one that merely ends in those letters.
    if (space && !collapsed.empty()) collapsed.push_back(' ');
    space = false;
    collapsed.push_back(tx::ascii_lower(c));
  }
  return collapsed.ends_with(" zar");
}

std::optional<std::size_t> amount_side_heading(const SheetRow& header, import::AmountHeadingRole side) {
  std::optional<std::size_t> zar;
  std::optional<std::size_t> plain;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    const std::string& h = header.cells[i].text;
    if (import::amount_heading_role(h) != side) continue;
    // Later columns overwrite earlier ones, so the last match of each sort is kept, and a ZAR
    // column beats a plain one wherever it stands. A heading with "(" can be neither.
    if (is_zar_heading(h)) zar = i;
    if (h.find('(') == std::string::npos) plain = i;
  }
  return zar ? zar : plain;
}

bool is_nonzero_amount_text(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != ',') kept.push_back(c);
  }
  // Text that does not parse counts as no amount; "1,250.00" is parsed as "1250.00".
  auto v = Decimal::parse(kept);
  return v && !v->is_zero();
}

std::string date_role_label(DateRole role) {
  switch (role) {
    case DateRole::Transaction: return "Transaction";
    case DateRole::Posting: return "Posting";
    case DateRole::Document: return "Document";
  }
  return {};
}

// True when the text folds (ASCII letters and digits, lower-cased) to `folded`,
// compared as it is folded.
bool folds_to(std::string_view text, std::string_view folded) {
  std::size_t at = 0;
  for (char c : text) {
    if (!tx::is_ascii_alphanumeric(c)) continue;
    // The length test comes first so that the index stays in range when the text has more letters
    // than the heading. "Doc. No" matches "docno", while "Doc" runs out early and fails at the
    // return below.
    if (at == folded.size() || tx::ascii_lower(c) != folded[at]) return false;
    ++at;
  }
  return at == folded.size();
}

// Every total and balance label holds letters.
bool has_ascii_letter(std::string_view text) {
  for (char c : text) {
    if (tx::is_ascii_letter(c)) return true;
  }
  return false;
}

// One row's amount split by side. Wherever it is filled, at least one side is zero.
struct AmountSides {
  Decimal debit;
  Decimal credit;
};

}  // namespace

// Values are trimmed and lowered just as step 10 does with the indicator cell, so " Dr " and "DR"
// both become "dr". Empty values are dropped, so a blank indicator cell matches neither set.
std::set<std::string> normalize_indicators(const std::set<std::string>& values) {
  std::set<std::string> out;
  for (const std::string& v : values) {
    std::string n = tx::ascii_lower(tx::trim_white_space(v));
    if (!n.empty()) out.insert(std::move(n));
  }
  return out;
}

// Tells words from numbers by what is left once edge brackets and spaces are off: "(1,250.00)"
// leaves digits and punctuation and gives false, "12 kg" gives true because of its letters, and
// "()" gives true. Only ASCII digits, spaces, plus, comma, hyphen and dot count as numeric, so a
// currency sign makes the cell text.
bool cell_has_text_content(const SheetCell& cell) {
  if (cell.kind == SheetCellKind::empty) return false;
  std::string_view t = tx::trim_white_space(cell.text);
  if (t.empty()) return false;
  const auto is_edge = [](char c) { return c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string_view inner = t;
  while (!inner.empty() && is_edge(inner.front())) inner.remove_prefix(1);
  while (!inner.empty() && is_edge(inner.back())) inner.remove_suffix(1);
  inner = tx::trim_white_space(inner);
  if (inner.empty()) {
    // Only parentheses (and spaces between them) count as content.
    return t.find('(') != std::string_view::npos || t.find(')') != std::string_view::npos;
  }
  for (char c : inner) {
    if (!(tx::is_ascii_digit(c) || c == ' ' || c == '+' || c == ',' || c == '-' || c == '.')) return true;
  }
  return false;
}

// Lists the mapped columns in a fixed order, leaving out unset ones. Once the list is in the
// context, step 7 of the row classification walks it, so its order is the order of the workbook
// issues on a row. The amount columns depend on which layout the mapping holds.
MappedColumns mapped_columns_of(const ColumnMapping& m) {
  MappedColumns out;
  const auto add = [&](MappedFieldKind kind, const ColumnNumber& column) {
    if (column) out.emplace_back(fixed(kind), *column);
  };
  add(MappedFieldKind::TransactionDate, m.transaction_date);
  add(MappedFieldKind::PostingDate, m.posting_date);
  add(MappedFieldKind::DocumentDate, m.document_date);
  add(MappedFieldKind::JournalNumber, m.journal_number);
  add(MappedFieldKind::DocumentNumber, m.document_number);
  add(MappedFieldKind::BatchNumber, m.batch_number);
  add(MappedFieldKind::Description, m.description);
  add(MappedFieldKind::AccountCode, m.account_code);
  add(MappedFieldKind::AccountName, m.account_name);
  add(MappedFieldKind::Counterparty, m.counterparty);
  add(MappedFieldKind::CounterpartyCode, m.counterparty_code);
  add(MappedFieldKind::Preparer, m.preparer);
  add(MappedFieldKind::SourceType, m.source_type);
  add(MappedFieldKind::Branch, m.branch);
  add(MappedFieldKind::CostCentre, m.cost_centre);
  add(MappedFieldKind::Currency, m.currency);
  add(MappedFieldKind::RunningBalance, m.running_balance);
  if (const auto* dc = std::get_if<DebitCreditAmounts>(&m.amount)) {
    out.emplace_back(fixed(MappedFieldKind::DebitAmount), dc->debit_column);
    out.emplace_back(fixed(MappedFieldKind::CreditAmount), dc->credit_column);
  } else if (const auto* s = std::get_if<SignedAmounts>(&m.amount)) {
    out.emplace_back(fixed(MappedFieldKind::SignedAmount), s->amount_column);
  } else if (const auto* ai = std::get_if<AmountAndIndicatorAmounts>(&m.amount)) {
    out.emplace_back(fixed(MappedFieldKind::Amount), ai->amount_column);
    out.emplace_back(fixed(MappedFieldKind::DebitCreditIndicator), ai->indicator_column);
  }
  add(MappedFieldKind::CustomGroupKey, m.custom_group_key);
  for (const auto& [name, column] : m.custom_risk_columns) out.emplace_back(custom_risk(name), column);
  return out;
}

// Prepares once what each row would otherwise work out again. The context keeps plain pointers to
// the input, the header and the sections, so all three must outlive it. A null sections pointer
// turns the account-section handling off.
ClassifyContext make_classify_context(const ImportRunInput& input, const SheetRow& header, MappedColumns mapped,
                                      const AccountSections* sections) {
  ClassifyContext context;
  context.input = &input;
  context.header = &header;
  // Kept at the same index as the header cell, since step 5 compares headings with cells by
  // position.
  for (const SheetCell& h : header.cells) context.header_folded.push_back(import::fold_heading_text(h.text));
  context.mapped = std::move(mapped);
  context.sections = sections;
  context.user_exclusions = index_decisions_by_row(input.decisions.user_exclusions);
  context.overrides = index_decisions_by_row(input.decisions.structural_inclusion_overrides);
  context.row_ids = std::make_shared<const SourceRowIds>(input.workbook_fingerprint, input.sheet_name);
  // A field mapped twice keeps its last column, as assigning each in turn would.
  for (const auto& [field, column] : context.mapped) {
    auto& ordered = context.mapped_in_field_order;
    // The binary search keeps the list sorted with one entry per field, which step 4 relies on.
    // Mapping A to 2, B to 5 and then A to 7 leaves A at 7 and B at 5.
    const auto at = std::lower_bound(ordered.begin(), ordered.end(), field,
                                     [](const auto& entry, const MappedField& f) { return entry.first < f; });
    if (at != ordered.end() && at->first == field) {
      at->second = column;
    } else {
      ordered.emplace(at, field, column);
    }
  }
  const DatePolicy& policy = input.conventions.dates;
  // A bound that is not given stays empty and leaves that end of the range open in step 11.
  if (policy.expected_from) context.expected_from = parse_iso(*policy.expected_from);
  if (policy.expected_to) context.expected_to = parse_iso(*policy.expected_to);
  if (const auto* a = std::get_if<AmountAndIndicatorAmounts>(&input.mapping.amount)) {
    context.debit_indicators = normalize_indicators(a->debit_indicators);
    context.credit_indicators = normalize_indicators(a->credit_indicators);
  }
  return context;
}

ImportedRow classify_source_row(const ClassifyContext& ctx, const RowGroup& group) {
  ImportedRow out;
  classify_source_row_into(ctx, group, out);
  return out;
}

// Expects a fresh row in `out`: issues are appended and several members are set just when there is
// a value, so a reused row would keep traces of the last one. The order of the steps must hold:
// step 9 overwrites account texts from step 8, steps 12 and 13 read those texts, and steps 14 and
// 15 read the issues gathered before them.
void classify_source_row_into(const ClassifyContext& ctx, const RowGroup& group, ImportedRow& out) {
  const ImportRunInput& in = *ctx.input;
  const SheetRow& row = group.cells();
  const SheetRow& header = *ctx.header;
  const std::uint32_t number = row.original_row_number;
  std::vector<ImportIssue>& issues = out.issues;

  // 1: section status.
  enum class Section { None, Heading, Under, NoneAbove } section = Section::None;
  const AccountSection* under = nullptr;
  if (ctx.sections != nullptr) {
    // A heading row is recognised before the section lookup. A row that is not in the map, or is
    // there without a section, counts as having no section above it.
    if (ctx.sections->heading_rows.contains(number)) {
      section = Section::Heading;
    } else if (auto at = ctx.sections->section_of_row.find(number);
               at != ctx.sections->section_of_row.end() && at->second) {
      section = Section::Under;
      under = &ctx.sections->sections[*at->second];
    } else {
      section = Section::NoneAbove;
    }
  }
  // 2: identity.
  out.identity.workbook_fingerprint.hex = in.workbook_fingerprint;
  out.identity.sheet_name = in.sheet_name;
  out.identity.original_row_number = number;
  out.identity.continuation_rows = group.continuation_rows;
  out.identity.normalized_row_id = ctx.row_ids ? ctx.row_ids->id(number)
                                              : compute_source_row_id(in.workbook_fingerprint, in.sheet_name, number);
  // 3: decisions.
  if (auto at = ctx.user_exclusions.find(number); at != ctx.user_exclusions.end()) {
    out.user_exclusion_decision = at->second.get();
  }
  if (auto at = ctx.overrides.find(number); at != ctx.overrides.end()) {
    out.structural_inclusion_override = at->second.get();
  }
  // 4: mapped values.
  // In field order, so each value goes on the end.
  out.original_mapped_values.reserve(ctx.mapped_in_field_order.size());
  for (const auto& [field, column] : ctx.mapped_in_field_order) {
    const SheetCell* c = cell_at(row, column);
    // A row too short for the column still gets an entry, with a default snapshot, so every mapped
    // field has a key.
    out.original_mapped_values.emplace(field, c ? snapshot_of(*c) : SourceValueSnapshot{});
  }
  out.original_mapped_values.shrink_to_fit();
  // 5: structural test.
  {
    const std::vector<std::string>& header_folded = ctx.header_folded;
    bool all_blank = true;
    for (const SheetCell& c : row.cells) all_blank = all_blank && is_blank_cell(c);
    std::size_t h_count = 0;
    std::size_t m_count = 0;
    for (std::size_t i = 0; i < header_folded.size(); ++i) {
      // Blank headings are left out of the count, so a gap in the header does not lower the share
      // of matches.
      if (header_folded[i].empty()) continue;
      ++h_count;
      if (i < row.cells.size() && folds_to(row.cells[i].text, header_folded[i])) ++m_count;
    }
    // The three tests exclude one another, blank first. A repeated header needs at least two cells
    // equal to the heading in the same column and 60% of the headings: 3 of 5 gives 300 / 5 = 60
    // and passes, 2 of 5 gives 40 and fails. A row with no cells counts as blank.
    if (all_blank) {
      issues.push_back(issue(ImportIssueCode::BlankRow, ImportIssueSeverity::Structural, std::nullopt,
                             "Blank row proposed as a structural exclusion."));
    } else if (h_count > 1 && m_count >= 2 && m_count * 100 / h_count >= 60) {
      issues.push_back(issue(ImportIssueCode::RepeatedHeader, ImportIssueSeverity::Structural, std::nullopt,
                             "Repeated header row proposed as a structural exclusion."));
    } else {
      bool total = false;
      std::optional<std::string> reference_label;
      for (std::size_t i = 0; i < row.cells.size() && !total; ++i) {
        const std::string_view t = tx::trim_white_space(row.cells[i].text);
        if (t.empty() || !has_ascii_letter(t) || !import::is_summary_label(t)) continue;
        const bool reference_heading =
            i < header_folded.size() &&
            (header_folded[i] == "docno" || header_folded[i] == "reference" ||
             header_folded[i] == "documentno" || header_folded[i] == "documentnumber");
        // A summary label outside the reference columns settles the matter at once. In a reference
        // column only a total label does, because the text may be a real document reference; other
        // labels there are held for the fuller test below, the last one found being kept.
        if (!reference_heading || import::is_total_label(t)) {
          total = true;
        } else {
          reference_label = std::string(t);
        }
      }
      if (!total && reference_label) {
        import::SummaryRowCandidate candidate;
        candidate.date = trimmed_at(row, first_heading(header_folded, {"date", "docdate", "postingdate",
                                                                        "documentdate", "transactiondate"}));
        candidate.entry_type = trimmed_at(
            row, first_heading(header_folded, {"source", "entrytype", "sourcetype", "journaltype", "transactiontype"}));
        candidate.description = trimmed_at(row, first_heading(header_folded, {"details", "narrative", "description"}));
        candidate.reference = *reference_label;
        candidate.account = trimmed_at(row, first_heading(header_folded, {"account", "accountcode", "glaccountno"}));
        candidate.account_name = trimmed_at(row, first_heading(header_folded, {"accountname", "glaccountname"}));
        const bool debit = is_nonzero_amount_text(
            trimmed_at(row, amount_side_heading(header, import::AmountHeadingRole::Debit)));
        const bool credit = is_nonzero_amount_text(
            trimmed_at(row, amount_side_heading(header, import::AmountHeadingRole::Credit)));
        // True when exactly one side is non-zero: debit 500 and a blank credit qualify, both or
        // neither do not.
        candidate.single_nonzero_side = debit != credit;
        total = import::is_summary_row(candidate);
      }
      if (total) {
        issues.push_back(issue(ImportIssueCode::TotalOrBalanceRow, ImportIssueSeverity::Structural, std::nullopt,
                               "Total, balance, or report-label row proposed as a structural exclusion."));
      }
    }
  }
  // 6: user exclusion.
  if (out.user_exclusion_decision) {
    issues.push_back(issue(ImportIssueCode::UserExcluded, ImportIssueSeverity::UserDecision, std::nullopt,
                           "Source row explicitly excluded by " + out.user_exclusion_decision->actor + ": " +
                               out.user_exclusion_decision->reason));
  }
  // 7: workbook problems of mapped cells.
  for (const auto& [field, column] : ctx.mapped) {
    // This walks the full mapping, not the list in field order, so a field mapped twice has both
    // columns checked.
    const SheetCell* c = cell_at(row, column);
    if (c == nullptr) continue;
    if (c->kind == SheetCellKind::error) {
      issues.push_back(issue(ImportIssueCode::FormulaError, ImportIssueSeverity::Blocked, field,
                             "Mapped cell contains workbook error '" + c->text + "'."));
    } else if (c->formula() && (c->kind == SheetCellKind::empty || tx::is_blank(c->text))) {
      issues.push_back(issue(ImportIssueCode::FormulaResultMissing, ImportIssueSeverity::Blocked, field,
                             "Mapped formula has no cached result; recalculate the workbook before import."));
    }
  }
  // 8: normalised texts.
  const ColumnMapping& m = in.mapping;
  NormalizedFields& n = out.normalized;
  // Blank text and an absent cell both become no value, so the checks in steps 12 and 13 need only
  // ask whether a value is there.
  const auto text_of = [&](const ColumnNumber& column) -> std::optional<std::string> {
    if (!column) return std::nullopt;
    const SheetCell* c = cell_at(row, *column);
    if (c == nullptr) return std::nullopt;
    const std::string_view t = tx::trim_white_space(c->text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
  };
  n.journal_number = text_of(m.journal_number);
  n.document_number = text_of(m.document_number);
  n.batch_number = text_of(m.batch_number);
  n.description = text_of(m.description);
  n.account_code = text_of(m.account_code);
  n.account_name = text_of(m.account_name);
  n.counterparty = text_of(m.counterparty);
  n.counterparty_code = text_of(m.counterparty_code);
  n.preparer = text_of(m.preparer);
  n.source_type = text_of(m.source_type);
  n.branch = text_of(m.branch);
  n.cost_centre = text_of(m.cost_centre);
  n.currency = text_of(m.currency);
  n.running_balance = text_of(m.running_balance);
  n.custom_group_key = text_of(m.custom_group_key);
  for (const auto& [name, column] : m.custom_risk_columns) {
    if (auto t = text_of(column)) n.custom_risk.emplace(name, std::move(*t));
  }
  // 9: account section.
  if (section == Section::Under) {
    // The section's account replaces whatever step 8 read from account columns on this row. The
    // heading's row number is kept too, and the duplicate key includes it.
    n.account_code = under->code;
    n.account_name = under->name;
    n.account_section_row = under->heading_row;
    n.account_code_synthesised = under->code_synthesised;
  } else if (section == Section::Heading) {
    issues.push_back(issue(ImportIssueCode::SectionHeaderRow, ImportIssueSeverity::Structural, std::nullopt,
                           "Account section header row proposed as a structural exclusion."));
  } else if (section == Section::NoneAbove) {
    // With no section above, two or more filled cells look like a real entry that cannot be
    // placed, and that blocks the row. One filled cell or none is treated as left over from the
    // header and put forward for exclusion.
    std::size_t non_blank = 0;
    for (const SheetCell& c : row.cells) if (!is_blank_cell(c)) ++non_blank;
    if (non_blank > 1) {
      issues.push_back(issue(ImportIssueCode::MissingAccountSection, ImportIssueSeverity::Blocked, std::nullopt,
                             "No account section header precedes this row; the row cannot be assigned to an account."));
    } else {
      issues.push_back(issue(ImportIssueCode::HeaderRemnantRow, ImportIssueSeverity::Structural, std::nullopt,
                             "Stray sub-header remnant beneath the column header proposed as a structural exclusion."));
    }
  }
  // 10: amount.
  const DecimalConvention& dc = in.conventions.decimal;
  const auto& tokens = in.conventions.accepted_currency_tokens;
  // Stays empty when no layout gives a usable amount, and the normalised amount is then left
  // unset.
  std::optional<AmountSides> sides;
  PositiveSide sign = PositiveSide::DebitPositive;
  if (const auto* s = std::get_if<SignedAmounts>(&m.amount)) {
    sign = s->positive_is;
    const MappedField field = fixed(MappedFieldKind::SignedAmount);
    auto reading = parse_amount_cell(cell_at(row, s->amount_column), dc, tokens, field);
    if (auto* bad = std::get_if<ImportIssue>(&reading)) {
      issues.push_back(std::move(*bad));
    } else if (std::holds_alternative<AbsentAmount>(reading)) {
      issues.push_back(issue(ImportIssueCode::MissingAmount, ImportIssueSeverity::Blocked, field, "Signed amount is blank."));
    } else {
      const Decimal x = std::get<Decimal>(reading);
      // The side is debit for a non-negative value under DebitPositive or a negative one under
      // CreditPositive, so -50 becomes a credit of 50 under the first and a debit of 50 under the
      // second.
      const bool debit_side = (sign == PositiveSide::DebitPositive) != x.is_negative();
      sides = debit_side ? AmountSides{x.abs(), Decimal()} : AmountSides{Decimal(), x.abs()};
    }
  } else if (const auto* d = std::get_if<DebitCreditAmounts>(&m.amount)) {
    sign = d->sign;
    auto debit = parse_amount_cell(cell_at(row, d->debit_column), dc, tokens, fixed(MappedFieldKind::DebitAmount));
    auto credit = parse_amount_cell(cell_at(row, d->credit_column), dc, tokens, fixed(MappedFieldKind::CreditAmount));
    bool bad = false;
    for (auto* r : {&debit, &credit}) {
      if (auto* i = std::get_if<ImportIssue>(r)) {
        issues.push_back(std::move(*i));
        bad = true;
      }
    }
    if (!bad) {
      if (std::holds_alternative<AbsentAmount>(debit) && std::holds_alternative<AbsentAmount>(credit)) {
        issues.push_back(issue(ImportIssueCode::MissingAmount, ImportIssueSeverity::Blocked, std::nullopt,
                               "Both debit and credit amounts are blank."));
      } else {
        // One blank side counts as zero; both being blank was dealt with above.
        const Decimal dv = std::holds_alternative<Decimal>(debit) ? std::get<Decimal>(debit) : Decimal();
        const Decimal cv = std::holds_alternative<Decimal>(credit) ? std::get<Decimal>(credit) : Decimal();
        // A negative side is reported without ending the step, and the next test still decides
        // whether the sides are kept. Interchange input may carry negative sides.
        if (!in.from_interchange && (dv.is_negative() || cv.is_negative())) {
          issues.push_back(issue(ImportIssueCode::NegativeDebitOrCredit, ImportIssueSeverity::Blocked, std::nullopt,
                                 "Separate debit and credit columns must contain non-negative magnitudes."));
        }
        // A zero in the other column is no conflict: 100 and 0.00 are accepted as a debit of 100,
        // while 100 and 100 are refused and leave no amount.
        if (!dv.is_zero() && !cv.is_zero()) {
          issues.push_back(issue(ImportIssueCode::ConflictingDebitAndCredit, ImportIssueSeverity::Blocked,
                                 std::nullopt, "The row populates both debit and credit columns."));
        } else {
          sides = AmountSides{dv, cv};
        }
      }
    }
  } else if (const auto* a = std::get_if<AmountAndIndicatorAmounts>(&m.amount)) {
    sign = a->sign;
    const MappedField field = fixed(MappedFieldKind::Amount);
    auto reading = parse_amount_cell(cell_at(row, a->amount_column), dc, tokens, field);
    if (auto* bad = std::get_if<ImportIssue>(&reading)) {
      issues.push_back(std::move(*bad));
    } else if (std::holds_alternative<AbsentAmount>(reading)) {
      issues.push_back(issue(ImportIssueCode::MissingAmount, ImportIssueSeverity::Blocked, field, "Amount is blank."));
    } else if (std::get<Decimal>(reading).is_negative()) {
      issues.push_back(issue(ImportIssueCode::NegativeDebitOrCredit, ImportIssueSeverity::Blocked, field,
                             "Amount-plus-indicator mode requires a non-negative magnitude."));
    } else {
      const Decimal x = std::get<Decimal>(reading);
      const SheetCell* ic = cell_at(row, a->indicator_column);
      // Folded the same way as the sets in the context. A missing cell gives empty text, which
      // neither set holds, and a value listed in both sets is taken as a debit because that set is
      // tried first.
      const std::string indicator = ic ? tx::ascii_lower(tx::trim_white_space(ic->text)) : std::string();
      if (ctx.debit_indicators.contains(indicator)) {
        sides = AmountSides{x, Decimal()};
      } else if (ctx.credit_indicators.contains(indicator)) {
        sides = AmountSides{Decimal(), x};
      } else {
        issues.push_back(issue(ImportIssueCode::UnknownDebitCreditIndicator, ImportIssueSeverity::Blocked,
                               fixed(MappedFieldKind::DebitCreditIndicator),
                               "Indicator '" + indicator + "' is not in the confirmed debit or credit sets."));
      }
    }
  }
  if (sides) {
    // A credit of 50 gives -50 under DebitPositive and 50 under CreditPositive, with an absolute
    // of 50 either way. The checked operations yield nothing when the result leaves the decimal
    // range, which is reported instead of stored.
    auto signed_amount = sign == PositiveSide::DebitPositive ? sides->debit.checked_sub(sides->credit)
                                                              : sides->credit.checked_sub(sides->debit);
    auto absolute = sides->debit.abs().checked_add(sides->credit.abs());
    if (signed_amount && absolute) {
      n.amount = NormalizedAmount{sign, signed_amount->to_text(), absolute->to_text(), sides->debit.to_text(),
                                  sides->credit.to_text()};
    } else {
      // Two sides whose sum leaves the decimal range cannot be one amount.
      issues.push_back(issue(ImportIssueCode::InvalidAmount, ImportIssueSeverity::Blocked, std::nullopt,
                             "Amount '" + sides->debit.to_text() + "' cannot be parsed exactly as a decimal."));
    }
  }
  // 11: dates.
  const DatePolicy& policy = in.conventions.dates;
  const std::optional<Date>& from = ctx.expected_from;
  const std::optional<Date>& to = ctx.expected_to;
  const std::array<std::tuple<DateRole, MappedFieldKind, const ColumnNumber*>, 3> date_fields{{
      {DateRole::Transaction, MappedFieldKind::TransactionDate, &m.transaction_date},
      {DateRole::Posting, MappedFieldKind::PostingDate, &m.posting_date},
      {DateRole::Document, MappedFieldKind::DocumentDate, &m.document_date},
  }};
  for (const auto& [role, kind, column] : date_fields) {
    // An unmapped date column is passed over before the required-field test, so MissingDate is
    // raised for mapped columns alone.
    if (!*column) continue;
    const MappedField field = fixed(kind);
    const SheetCell* c = cell_at(row, **column);
    if (c != nullptr && !is_blank_cell(*c)) {
      auto date = parse_date_cell(*c, policy.convention);
      if (!date) {
        switch (date.error()) {
          case DateFailure::Ambiguous:
            issues.push_back(issue(ImportIssueCode::AmbiguousDate, ImportIssueSeverity::Blocked, field,
                                   "Date '" + c->text + "' is ambiguous; select DMY or MDY explicitly."));
            break;
          case DateFailure::NumericNotDate:
            issues.push_back(issue(ImportIssueCode::GenericNumericDateNotAllowed, ImportIssueSeverity::Blocked, field,
                                   "Numeric value '" + c->text +
                                       "' is not date-formatted by Excel and will not be guessed as a date."));
            break;
          case DateFailure::Unparseable:
            issues.push_back(issue(ImportIssueCode::InvalidDate, ImportIssueSeverity::Blocked, field,
                                   "Date '" + c->text + "' cannot be parsed under the selected convention."));
            break;
        }
      } else {
        const std::string iso = date->to_iso();
        // Both ends belong to the range, so a date equal to either bound passes. A date outside it
        // is either marked for review or put forward for exclusion, as the policy says.
        if ((from && *date < *from) || (to && *date > *to)) {
          if (policy.outside_range_action == OutsideRangeAction::Review) {
            issues.push_back(issue(ImportIssueCode::DateOutsideExpectedRange, ImportIssueSeverity::Review, field,
                                   "Date " + iso + " falls outside the confirmed expected range."));
          } else {
            issues.push_back(issue(ImportIssueCode::OutsideSelectedDateRange, ImportIssueSeverity::Structural, field,
                                   "Date " + iso + " falls outside the explicitly selected population date range."));
          }
        }
        // Stored even when out of range, so the row shows the date that was judged and the
        // duplicate tests can use it.
        n.dates.insert_or_assign(role, iso);
      }
    } else if (policy.required_field == role) {
      issues.push_back(issue(ImportIssueCode::MissingDate, ImportIssueSeverity::Blocked, field,
                             "Required " + date_role_label(role) + " date is blank."));
    }
  }
  // 12: sampling unit.
  const auto missing_unit = [&](MappedFieldKind kind, const char* name) {
    issues.push_back(issue(ImportIssueCode::MissingSamplingUnitIdentifier, ImportIssueSeverity::Blocked, fixed(kind),
                           std::string("The selected sampling unit requires a ") + name + "."));
  };
  // A unit made of several rows needs the identifier that binds them; a line stands by itself and
  // needs none. The normalised texts are tested, so a blank cell and an unmapped column both count
  // as missing.
  switch (in.requirements.sampling_unit) {
    case SamplingUnitKind::Journal:
      if (!n.journal_number) missing_unit(MappedFieldKind::JournalNumber, "journal number");
      break;
    case SamplingUnitKind::Document:
      if (!n.document_number) missing_unit(MappedFieldKind::DocumentNumber, "document number");
      break;
    case SamplingUnitKind::Custom:
      if (!n.custom_group_key) missing_unit(MappedFieldKind::CustomGroupKey, "custom group key");
      break;
    case SamplingUnitKind::Line: break;
  }
  // 13: description.
  if (m.description && !n.description) {
    issues.push_back(issue(ImportIssueCode::BlankDescription, ImportIssueSeverity::Review,
                           fixed(MappedFieldKind::Description),
                           "Description is blank and should be reviewed before testing."));
  }
  // 14: restored structure.
  if (out.structural_inclusion_override) {
    // This has to follow every step that can add a structural issue, the date range in step 11
    // included. A decision to restore a row with nothing structural against it adds no note.
    bool structural = false;
    for (const ImportIssue& i : issues) structural = structural || i.severity == ImportIssueSeverity::Structural;
    if (structural) {
      issues.push_back(issue(ImportIssueCode::StructuralRuleOverridden, ImportIssueSeverity::Review, std::nullopt,
                             "Proposed structural exclusion deliberately restored by " +
                                 out.structural_inclusion_override->actor + ": " +
                                 out.structural_inclusion_override->reason));
    }
  }
  // 15: status.
  out.classification = row_status(issues, out.user_exclusion_decision.has_value(),
                                   out.structural_inclusion_override.has_value());
}

namespace {

// The bytes that tell two rows' normalised values apart, into `key`; false
// when the values cannot be written (a text that is not well-formed UTF-8),
// so the row takes no part in duplicate detection. A row carrying source
// evidence is keyed by its values' compact text; any other row by each
// member in turn, counted and length-prefixed, behind a zero byte that no
// compact text begins with: equal keys are equal values either way.
class DuplicateKey {
 public:
  // On false the key may hold text all the same, so callers must go by the return value or call
  // only for rows known to give true.
  bool of(const NormalizedFields& n, std::string& key) {
    key.clear();
    if (n.source_signed_occurrence || n.source_amount_basis || n.source_amount_evidence || n.source_row_identity) {
      records::TextBuffer text;
      text.reserve(512);
      if (!records::write_compact(text, n)) return false;
      key = std::move(text).take();
      return true;
    }
    key_ = &key;
    valid_ = true;
    key.push_back('\0');
    count(n.dates.size());
    for (const auto& [role, date] : n.dates) {
      key.push_back(static_cast<char>(role));
      text(date);
    }
    for (const std::string* t :
         {present_text(n.journal_number), present_text(n.document_number), present_text(n.batch_number),
          present_text(n.description), present_text(n.account_code), present_text(n.account_name),
          present_text(n.counterparty), present_text(n.counterparty_code), present_text(n.preparer),
          present_text(n.source_type), present_text(n.branch), present_text(n.cost_centre),
          present_text(n.currency), present_text(n.running_balance), present_text(n.custom_group_key)}) {
      optional_text(t);
    }
    key.push_back(n.account_section_row ? '\1' : '\0');
    // The section's heading row is part of the key, so equal lines beneath two different headings
    // are not duplicates.
    if (n.account_section_row) count(*n.account_section_row);
    key.push_back(n.account_code_synthesised ? '\1' : '\0');
    count(n.custom_risk.size());
    for (const auto& [name, value] : n.custom_risk) {
      text(name);
      text(value);
    }
    key.push_back(n.amount ? '\1' : '\0');
    if (n.amount) {
      key.push_back(static_cast<char>(n.amount->sign_convention));
      for (const std::string* t : {&n.amount->signed_amount, &n.amount->absolute, &n.amount->debit, &n.amount->credit}) {
        text(*t);
      }
    }
    return valid_;
  }

 private:
  // Eight bytes with the lowest first: 258 gives 2, 1 and six zeros. The fixed width lets a length
  // stand in front of text without a separator.
  void count(std::uint64_t n) {
    for (int i = 0; i < 8; ++i) key_->push_back(static_cast<char>((n >> (8 * i)) & 0xFFU));
  }
  void text(const std::string& t) {
    // Text that is not well formed clears the flag, yet the key is still built to the end. The
    // length before the bytes keeps neighbours apart: "ab" then "c" cannot read like "a" then
    // "bc".
    valid_ = valid_ && tx::is_valid_utf8(t);
    count(t.size());
    key_->append(t);
  }
  void optional_text(const std::string* t) {
    // The leading byte tells an absent member from an empty text.
    key_->push_back(t ? '\1' : '\0');
    if (t) text(*t);
  }

  std::string* key_ = nullptr;
  bool valid_ = true;
};

// FNV-1a over the text in ASCII lower case: equal lowered texts hash alike.
std::uint64_t lowered_hash(std::string_view text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : text) {
    h ^= static_cast<unsigned char>(tx::ascii_lower(c));
    h *= 1099511628211ULL;
  }
  return h;
}

// Marks every row whose key another row shares, among the rows that take
// part (`hash_of(i)` gives row i's hash, or nothing when it takes none),
// unless `marks_group` says the rows sharing it are not to be marked:
// rows are sorted by hash, and only rows of one hash have their keys made
// (`key_of(i, key)` makes row i's key) and compared, so no key is kept.
// Rows of different hashes never share a key, so the rows are taken in
// parts by hash, each part by itself and the parts side by side; each row
// is marked by its own part alone.
template <class HashOf, class KeyOf, class Marks>
void mark_shared_keys(std::size_t rows, std::size_t parts, const HashOf& hash_of, const KeyOf& key_of,
                      const Marks& marks_group, std::vector<char>& marks) {
  core::run_in_blocks(parts, parts, [&](std::size_t, std::size_t first_part, std::size_t end_part) {
    for (std::size_t part = first_part; part < end_part; ++part) {
      // The part is the hash modulo the number of parts, so with 4 parts hash 17 goes to part 1.
      // Each part walks all the rows twice, once to count its own and once to collect them, so the
      // list is allocated just once.
      std::size_t count = 0;
      for (std::size_t i = 0; i < rows; ++i) {
        const std::optional<std::uint64_t> h = hash_of(i);
        if (h && *h % parts == part) ++count;
      }
      std::vector<std::pair<std::uint64_t, std::size_t>> hashed;
      hashed.reserve(count);
      for (std::size_t i = 0; i < rows; ++i) {
        const std::optional<std::uint64_t> h = hash_of(i);
        if (h && *h % parts == part) hashed.emplace_back(*h, i);
      }
      // Pairs sort by hash and then by row, so rows of one hash lie side by side in row order.
      std::sort(hashed.begin(), hashed.end());
      std::string first;
      std::string other;
      std::vector<char> grouped;
      std::vector<std::size_t> group;
      for (std::size_t begin = 0; begin < hashed.size();) {
        std::size_t end = begin + 1;
        while (end < hashed.size() && hashed[end].first == hashed[begin].first) ++end;
        grouped.assign(end - begin, 0);
        // Equal hashes need not mean equal keys, so a run is split into groups by comparing keys.
        // Rows 3, 8 and 11 with keys A, B, A form the group 3 and 11, and 8 is left alone. A run
        // of one row is skipped without making its key.
        for (std::size_t a = begin; end - begin > 1 && a < end; ++a) {
          if (grouped[a - begin] != 0) continue;
          key_of(hashed[a].second, first);
          group.assign(1, hashed[a].second);
          for (std::size_t c = a + 1; c < end; ++c) {
            if (grouped[c - begin] != 0) continue;
            key_of(hashed[c].second, other);
            if (other == first) {
              group.push_back(hashed[c].second);
              grouped[c - begin] = 1;
            }
          }
          if (group.size() > 1 && marks_group(std::span<const std::size_t>(group))) {
            for (const std::size_t i : group) marks[i] = 1;
          }
        }
        begin = end;
      }
    }
  });
}

// A row's amount with debits positive, whatever the sign convention; none
// when it has no amount.
std::optional<Decimal> debit_positive_amount(const ImportedRow& row) {
  if (!row.normalized.amount) return std::nullopt;
  auto amount = Decimal::parse(row.normalized.amount->signed_amount);
  if (!amount) return std::nullopt;
  // A signed amount of -50 under CreditPositive is a debit, so it turns into 50 here.
  return row.normalized.amount->sign_convention == PositiveSide::CreditPositive ? amount->negated() : *amount;
}

// Rows that share a document reference are the lines of one entry when they
// all carry one transaction date and one journal number (or all none), no
// account (its code, else its name) is on two of them, and their amounts net to zero: a
// double-entry ledger gives every line of an entry its reference by design,
// so such lines are no repeat of a reference. An entry posted twice, or a
// second entry given the first one's reference, balances too, but it names
// its accounts again, so its lines are flagged.
bool lines_of_one_entry(const std::vector<ImportedRow>& rows, std::span<const std::size_t> group) {
  const NormalizedFields& first = rows[group.front()].normalized;
  const auto date_of = [](const NormalizedFields& n) -> const std::string* {
    const auto found = n.dates.find(DateRole::Transaction);
    return found == n.dates.end() ? nullptr : &found->second;
  };
  const std::string* date = date_of(first);
  if (date == nullptr) return false;
  const std::string* journal = present_text(first.journal_number);
  Decimal net;
  std::set<std::string_view> accounts;
  for (const std::size_t i : group) {
    const NormalizedFields& n = rows[i].normalized;
    const std::string* account = row_account(n);
    // insert fails on an account already seen, which ends the test. Lines that name no account are
    // not compared.
    if (account != nullptr && !accounts.insert(*account).second) return false;
    const std::string* its_date = date_of(n);
    if (its_date == nullptr || *its_date != *date) return false;
    const std::string* its_journal = present_text(n.journal_number);
    // The first half catches a number on one line and none on the other, which also keeps the
    // second half from reading a null its_journal.
    if ((its_journal == nullptr) != (journal == nullptr) || (journal != nullptr && *its_journal != *journal)) {
      return false;
    }
    const std::optional<Decimal> amount = debit_positive_amount(rows[i]);
    if (!amount) return false;
    auto sum = net.checked_add(*amount);
    if (!sum) return false;
    net = *sum;
  }
  // A debit of 100 with credits of 60 and 40 nets to zero and passes.
  return net.is_zero();
}

}  // namespace

// The two hashes follow different rules. The reference is hashed for any row with a document
// number, excluded rows included, while the values are hashed just for rows with an amount that
// are not excluded. The classification must therefore be set beforehand. `key` is scratch space
// that the caller can reuse from row to row.
DuplicateHashes duplicate_hashes(const ImportedRow& row, std::string& key) {
  DuplicateHashes out;
  if (row.normalized.document_number) out.reference = lowered_hash(*row.normalized.document_number);
  if (!row.normalized.amount || row.classification == RowClassification::StructuralExcluded ||
      row.classification == RowClassification::UserExcluded) {
    return out;
  }
  if (DuplicateKey().of(row.normalized, key)) out.values = std::hash<std::string_view>{}(key);
  return out;
}

// Each row takes at most one issue of each kind, so grouping rows by key in
// any order flags the same rows as walking the keys in byte order.
void flag_duplicate_rows(std::vector<ImportedRow>& rows) {
  // Each row's hashes are its own: a large import's rows are hashed in
  // blocks at once.
  std::vector<DuplicateHashes> hashes(rows.size());
  core::run_in_chunks(rows.size(), workbook::row_block_count(rows.size()), 4096,
                      [&](std::size_t, std::size_t begin, std::size_t end) {
                        // One key buffer per range, so ranges running side by side do not share it
                        // and its memory serves all their rows.
                        std::string key;
                        for (std::size_t i = begin; i < end; ++i) hashes[i] = duplicate_hashes(rows[i], key);
                      });
  flag_duplicate_rows(rows, hashes);
}

// Needs one entry in hashes for each row, in the same order and made from the same values, since
// the reference key function reads the document number without checking when a reference hash is
// present.
void flag_duplicate_rows(std::vector<ImportedRow>& rows, std::span<const DuplicateHashes> hashes) {
  const std::size_t blocks = workbook::row_block_count(rows.size());
  // char and not bool: the parts may write marks for neighbouring rows at the same time, and a
  // vector of bool packs those into shared bytes.
  std::vector<char> repeated(rows.size(), 0);
  // The result of `of` can be dropped here because a row has a values hash only when its key could
  // be made.
  mark_shared_keys(
      rows.size(), blocks, [&](std::size_t i) { return hashes[i].values; },
      [&](std::size_t i, std::string& out) { (void)DuplicateKey().of(rows[i].normalized, out); },
      [](std::span<const std::size_t>) { return true; }, repeated);
  // A document reference in ASCII lower case, shared by rows that are not
  // the lines of one entry.
  std::vector<char> shared_reference(rows.size(), 0);
  mark_shared_keys(
      rows.size(), blocks, [&](std::size_t i) { return hashes[i].reference; },
      [&](std::size_t i, std::string& out) { out = tx::ascii_lower(*rows[i].normalized.document_number); },
      [&](std::span<const std::size_t> group) { return !lines_of_one_entry(rows, group); }, shared_reference);
  // Issues are added after both passes and in row order, so the result does not depend on how the
  // parts were split. A row can take both.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (repeated[i] != 0) {
      rows[i].issues.push_back(issue(ImportIssueCode::DuplicateRow, ImportIssueSeverity::Review, std::nullopt,
                                     "Normalized row values duplicate another source row."));
    }
    if (shared_reference[i] != 0) {
      rows[i].issues.push_back(issue(ImportIssueCode::DuplicateDocumentReference, ImportIssueSeverity::Review,
                                     fixed(MappedFieldKind::DocumentNumber),
                                     "Document reference '" + tx::ascii_lower(*rows[i].normalized.document_number) +
                                         "' occurs on multiple source rows."));
    }
  }
}

}  // namespace ledvik::sample_planning
