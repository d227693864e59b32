/*
 * Joins one or more import results into a single ledger and writes that ledger as JSON. Assembly
 * first refuses sources whose sign conventions differ, then summarises each source's period,
 * proves running balances per account, adds up the totals and finally turns the kept rows into
 * records. Ready and review rows become records and enter the totals; blocked rows still count
 * towards periods and running balances. Any refusal ends the assembly with an error, so a partly
 * built ledger is not returned.
 */
#include "ledvik/sample_planning/ledger_reading/ledger_assembly.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/import/advice/cell_values.hpp"
#include "ledvik/sample_planning/records/ledger/confirmed_ledger_records.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {

using core::interchange::GeneralLedgerRecord;
using core::interchange::LedgerImportSummary;

// Gives the refusals about sources, conventions, periods and totals one shared code. The typed
// evidence refusal uses a code of its own.
ProjectError assembly_failed(std::string message) { return field_error(ledger_assembly_failed_code, message); }

std::string_view convention_name(SignConvention convention) {
  return convention == SignConvention::DebitPositive ? "DebitPositive" : "CreditPositive";
}

bool is_kept(RowClassification c) { return c == RowClassification::Ready || c == RowClassification::Review; }
// Blocked rows are included so that a source's period and its running balances reflect rows that
// do not become records.
bool takes_part(RowClassification c) { return is_kept(c) || c == RowClassification::Blocked; }

// A decimal text read strictly, zero when it does not read.
Decimal decimal_or_zero(std::string_view text) { return parse_decimal_text(text).value_or(Decimal()); }

// Empty when the row names no account. Callers differ in what they do then: the balance proof
// groups such rows under an empty key, while the account count leaves them out.
std::optional<std::string> account_key_of(const NormalizedFields& fields) {
  const std::string* account = row_account(fields);
  return account != nullptr ? std::optional<std::string>(*account) : std::nullopt;
}

// Looks at rows of every classification, excluded ones too, and returns null when none has an
// amount. The pointer refers into the source's rows, so the source must outlive it.
const NormalizedAmount* first_amount(const ImportResult& source) {
  for (const ImportedRow& row : source.rows.get()) {
    if (row.normalized.amount) return &*row.normalized.amount;
  }
  return nullptr;
}

// The discard reason of an excluded row: its first structural or user issue's
// code when that is one of the known reasons, "other" otherwise.
std::string discard_reason(const ImportedRow& row) {
  for (const ImportIssue& issue : row.issues) {
    if (issue.severity != ImportIssueSeverity::Structural && issue.severity != ImportIssueSeverity::UserDecision) {
      continue;
    }
    // The first issue that passes the severity test decides and ends the search. An unknown code
    // there gives "other", even if a known reason follows later in the list.
    switch (issue.code) {
      case ImportIssueCode::BlankRow:
        return "blank_row";
      case ImportIssueCode::RepeatedHeader:
        return "repeated_header";
      case ImportIssueCode::TotalOrBalanceRow:
        return "total_or_balance_row";
      case ImportIssueCode::SectionHeaderRow:
        return "section_header_row";
      case ImportIssueCode::UserExcluded:
        return "user_excluded";
      case ImportIssueCode::OutsideSelectedDateRange:
        return "outside_selected_date_range";
      default:
        return "other";
    }
  }
  return "other";
}

// The row count covers the whole source, but the period comes from the rows that take part. Every
// date role can widen it: a transaction on 2024-03-31 with a posting date of 2024-04-02 ends the
// period on 2024-04-02. Both ends are set by the same first date, so a summary has both or
// neither.
SourceSummary summarise_source(const ImportResult& source) {
  SourceSummary summary{source.file_name, source.sheet_name, source.workbook_fingerprint, source.rows->size(),
                        std::nullopt, std::nullopt};
  for (const ImportedRow& row : source.rows.get()) {
    if (!takes_part(row.classification)) continue;
    for (const auto& [role, date] : row.normalized.dates) {
      // Dates are compared as text, which matches calendar order as long as they are written year,
      // month, day with leading zeros.
      if (!summary.period_from || date < *summary.period_from) summary.period_from = date;
      if (!summary.period_to || date > *summary.period_to) summary.period_to = date;
    }
  }
  return summary;
}

// Works on parsed dates so that month ends come out right: 2024-04-01 follows 2024-03-31. A date
// that does not parse gives false, which the caller reports as a gap.
bool is_day_after(std::string_view earlier, std::string_view later) {
  const auto a = parse_iso(earlier);
  const auto b = parse_iso(later);
  if (!a || !b) return false;
  const auto next = a->add_days(1);
  return next && *next == *b;
}

// Overlap refusal, contiguity and gaps between dated sources in period order.
Result<void, ProjectError> check_period_order(const std::vector<SourceSummary>& summaries,
                                              std::vector<PeriodWarning>& warnings) {
  // Sources without dates have no place in the order and are left out. The pointers refer into
  // summaries, which must not change while they are in use.
  std::vector<const SourceSummary*> dated;
  for (const SourceSummary& s : summaries) {
    if (s.period_from) dated.push_back(&s);
  }
  // Sorts by start and then by end. Sources with the same period keep the order in which they were
  // supplied.
  std::stable_sort(dated.begin(), dated.end(), [](const SourceSummary* a, const SourceSummary* b) {
    return std::tie(*a->period_from, *a->period_to) < std::tie(*b->period_from, *b->period_to);
  });
  // Comparing neighbours is enough. Once each source starts after the one before it has ended, no
  // two sources further apart can overlap either.
  for (std::size_t i = 1; i < dated.size(); ++i) {
    const SourceSummary& earlier = *dated[i - 1];
    const SourceSummary& later = *dated[i];
    // A single shared day counts as overlap. For sources covering 2024-01-01 to 2024-03-31 and
    // 2024-03-15 to 2024-04-30, the message names 2024-03-15 to 2024-03-31, which is the later
    // start up to the smaller end.
    if (*later.period_from <= *earlier.period_to) {
      return fail(assembly_failed("'" + earlier.file_name + "' and '" + later.file_name + "' both cover " +
                                  *later.period_from + " to " + std::min(*earlier.period_to, *later.period_to) +
                                  "; appending them would count those transactions twice."));
    }
    if (!is_day_after(*earlier.period_to, *later.period_from)) {
      // A gap is a warning and does not stop the assembly. It holds the covered days on either
      // side, so sources ending 2024-03-31 and starting 2024-05-01 give those two dates and not
      // the missing days between them.
      warnings.emplace_back(PeriodGap{*earlier.period_to, *later.period_from});
    }
  }
  return ok();
}

// The stated running balance: the trimmed text read strictly, else the text
// as stored read with the source's own conventions.
std::optional<Decimal> stated_balance(const records::SharedOptional<std::string>& text,
                                      const ImportConventions& conventions) {
  // A balance that neither reading accepts gives the same empty result as a missing one, so the
  // proof cannot tell the two apart.
  if (!text) return std::nullopt;
  if (auto strict = parse_decimal_text(text::trim_white_space(*text))) return strict;
  auto read = parse_amount_text(*text, conventions.decimal.decimal_separator, conventions.decimal.thousands_separator,
                                conventions.accepted_currency_tokens);
  if (read) return *read;
  return std::nullopt;
}

// One source's accounts, each proved debit-positive first and credit-positive
// when that diverges.
std::vector<AccountReconciliation> reconcile_source(const ImportResult& source) {
  // Remembers the accounts in order of first appearance, because the unordered map would return
  // them in no dependable order.
  std::vector<std::string> order;
  std::unordered_map<std::string, std::vector<AccountPosting>> accounts;
  for (const ImportedRow& row : source.rows.get()) {
    if (!takes_part(row.classification)) continue;
    const NormalizedFields& fields = row.normalized;
    AccountPosting posting;
    // Rows without an account share the empty key and are proved together as if they were one
    // account.
    posting.account_key = account_key_of(fields).value_or("");
    if (fields.amount) {
      posting.debit = decimal_or_zero(fields.amount->debit);
      posting.credit = decimal_or_zero(fields.amount->credit);
    }
    posting.stated_balance = stated_balance(fields.running_balance, source.conventions);
    posting.row_number = row.identity.original_row_number;
    // An account already present is left as it is, and its key enters the order list just once.
    // The key is copied here, which is why the posting can be moved afterwards.
    auto [at, added] = accounts.try_emplace(posting.account_key);
    if (added) order.push_back(posting.account_key);
    at->second.push_back(std::move(posting));
  }
  std::vector<AccountReconciliation> out;
  out.reserve(order.size());
  for (const std::string& key : order) {
    const std::vector<AccountPosting>& postings = accounts[key];
    RunningBalanceOutcome outcome = prove_account_running_balance(postings, SignConvention::DebitPositive);
    // The credit-positive result replaces the first one if it reconciles. When both signs diverge,
    // the debit-positive divergence is kept as the one to report. An account without a running
    // balance is not tried again.
    if (std::holds_alternative<BalanceDiverged>(outcome)) {
      RunningBalanceOutcome credit = prove_account_running_balance(postings, SignConvention::CreditPositive);
      if (std::holds_alternative<BalanceReconciled>(credit)) outcome = std::move(credit);
    }
    out.push_back({key, std::move(outcome)});
  }
  return out;
}

bool carries_typed_evidence(const ImportedRow& row) {
  return row.normalized.source_amount_basis || row.normalized.source_amount_evidence ||
         row.normalized.source_signed_occurrence;
}

GeneralLedgerRecord ledger_record(const ImportedRow& row) {
  const NormalizedFields& fields = row.normalized;
  GeneralLedgerRecord record;
  record.account_code = fields.account_code.value_or("");
  record.account_name = fields.account_name.value_or("");
  record.account_code_synthesised = fields.account_code_synthesised;
  // The first role present wins in this order, so a row with both a posting and a document date
  // takes the posting date. A row with none of them keeps an empty date.
  for (DateRole role : {DateRole::Transaction, DateRole::Posting, DateRole::Document}) {
    if (auto at = fields.dates.find(role); at != fields.dates.end()) {
      record.date = at->second;
      break;
    }
  }
  // The reference falls back from document number to journal number to batch number, and stays
  // empty when the row has none of the three.
  if (fields.document_number) {
    record.reference = fields.document_number;
  } else if (fields.journal_number) {
    record.reference = fields.journal_number.to_optional();
  } else {
    record.reference = fields.batch_number.to_optional();
  }
  record.description = fields.description;
  record.source_type = fields.source_type.to_optional();
  if (fields.amount) {
    record.signed_amount = fields.amount->signed_amount;
    record.debit_as_shown = fields.amount->debit;
    record.credit_as_shown = fields.amount->credit;
  } else {
    // A kept row without an amount still becomes a record. Its signed amount reads as zero, while
    // the debit and credit as shown are not filled in.
    record.signed_amount = "0";
  }
  // An identity carried over from an earlier source takes precedence over the row's place in this
  // import, so the record points back to where the line came from.
  record.source_row_identity = fields.source_row_identity.value_or(row.identity);
  return record;
}

}  // namespace

// Sources are handled in the order supplied, which also fixes the order of the summaries,
// reconciliations and records. The order of the checks decides which refusal is reported when
// several would apply.
Result<AssembledLedger, ProjectError> assemble_ledger(std::span<const ImportResult> sources, AppendMode mode) {
  if (sources.empty()) return fail(assembly_failed("No imported sources were supplied."));
  // One sign convention, judged by each source's first row with an amount.
  if (const NormalizedAmount* ledger_first = first_amount(sources.front())) {
    const SignConvention expected = ledger_first->sign_convention;
    for (const ImportResult& source : sources) {
      const NormalizedAmount* first = first_amount(source);
      // A source without any amount has no convention to compare and passes.
      if (first && first->sign_convention != expected) {
        return fail(assembly_failed("'" + source.file_name + "' was imported as " +
                                    std::string(convention_name(first->sign_convention)) + " while the ledger is " +
                                    std::string(convention_name(expected)) +
                                    "; signed amounts cannot be compared across conventions."));
      }
    }
  }
  AssembledLedger ledger;
  for (const ImportResult& source : sources) ledger.sources.push_back(summarise_source(source));
  // These warnings are added before the period check runs, so undated sources come ahead of gaps
  // in the list.
  for (const SourceSummary& s : ledger.sources) {
    if (!s.period_from) ledger.period_warnings.emplace_back(SourceHasNoDates{s.file_name, s.sheet_name});
  }
  // In other modes overlapping periods are accepted and gaps are not reported.
  if (mode == AppendMode::ConsecutivePeriods) {
    LEDVIK_TRY_VOID(check_period_order(ledger.sources, ledger.period_warnings));
  }
  // A reference into the ledger, so everything counted below lands directly in the result.
  LedgerImportSummary& summary = ledger.summary;
  summary.interchange_version = std::string(core::interchange::version_plain);
  for (const SourceSummary& s : ledger.sources) {
    // The ledger's period runs from the earliest start to the latest end over all sources. It
    // stays empty when no source has dates.
    if (s.period_from && (!summary.period_from || *s.period_from < *summary.period_from)) {
      summary.period_from = s.period_from;
    }
    if (s.period_to && (!summary.period_to || *s.period_to > *summary.period_to)) summary.period_to = s.period_to;
  }
  // Running balances, merged across sources: a later divergence replaces what
  // an earlier source showed, anything else from a later source is dropped.
  std::unordered_map<std::string, std::size_t> reconciled_at;
  for (const ImportResult& source : sources) {
    for (AccountReconciliation& account : reconcile_source(source)) {
      // The stored value is the list's size before the entry is added, which is the index that
      // entry is about to get.
      auto [at, added] = reconciled_at.try_emplace(account.account_key, ledger.reconciliation.size());
      if (added) {
        ledger.reconciliation.push_back(std::move(account));
      } else if (std::holds_alternative<BalanceDiverged>(account.outcome)) {
        ledger.reconciliation[at->second].outcome = std::move(account.outcome);
      }
    }
  }
  // Totals over every row.
  std::set<std::string> account_keys;
  Decimal debit_total;
  Decimal credit_total;
  // Cleared when a sum no longer fits. The loop then goes on, and the refusal follows after it.
  bool totals_fit = true;
  for (const ImportResult& source : sources) {
    for (const ImportedRow& row : source.rows.get()) {
      switch (row.classification) {
        case RowClassification::StructuralExcluded:
        case RowClassification::UserExcluded:
          ++summary.discarded_total;
          // Each discarded row adds to one reason, so the counts per reason always sum to
          // discarded_total.
          ++summary.discarded[discard_reason(row)];
          break;
        case RowClassification::Blocked:
          // Blocked rows are counted here but add nothing to the totals, the account count or the
          // transactions.
          ++summary.blocked;
          break;
        case RowClassification::Ready:
        case RowClassification::Review: {
          const NormalizedFields& fields = row.normalized;
          if (auto key = account_key_of(fields)) account_keys.insert(*key);
          if (fields.account_code_synthesised) ++summary.synthesised_account_codes;
          if (fields.amount) {
            auto debit = debit_total.checked_add(decimal_or_zero(fields.amount->debit));
            auto credit = credit_total.checked_add(decimal_or_zero(fields.amount->credit));
            // Both sums must fit before either is stored, so the two totals always cover the same
            // rows.
            if (debit && credit) {
              debit_total = *debit;
              credit_total = *credit;
            } else {
              totals_fit = false;
            }
            const auto absolute = parse_decimal_text(fields.amount->absolute);
            // An absolute amount that does not read counts as zero, in line with how unreadable
            // debits and credits are added. A row with no amount at all is not counted here.
            if (!absolute || absolute->is_zero()) ++summary.zero_amount_transactions;
          }
          ++summary.transactions;
          break;
        }
      }
    }
  }
  // Totals that cannot be held exactly would be wrong totals.
  if (!totals_fit) return fail(assembly_failed("The ledger's debit or credit total exceeds the supported decimal range."));
  summary.accounts = account_keys.size();
  summary.debit_total = debit_total.to_text();
  summary.credit_total = credit_total.to_text();
  // The comparison is exact, with no tolerance: 1250.00 against 1249.99 is not balanced.
  summary.balanced = debit_total == credit_total;
  for (const AccountReconciliation& account : ledger.reconciliation) {
    if (const auto* reconciled = std::get_if<BalanceReconciled>(&account.outcome)) {
      // An account can come back reconciled without one stated balance having agreed. That proves
      // nothing, so it is counted with the accounts that have no running balance.
      if (reconciled->agreed_rows > 0) {
        ++summary.accounts_reconciled;
      } else {
        ++summary.accounts_without_running_balance;
      }
    } else if (std::holds_alternative<NoRunningBalance>(account.outcome)) {
      ++summary.accounts_without_running_balance;
    } else {
      ++summary.accounts_diverged;
    }
  }
  // Needs at least one account and a proved balance for all of them. With three accounts, two
  // reconciled and one without a running balance, this is false.
  summary.reconciliation_complete = !ledger.reconciliation.empty() && summary.accounts_diverged == 0 &&
                                    summary.accounts_without_running_balance == 0;
  for (const ImportResult& source : sources) {
    // Looks at every row, excluded and blocked ones too, so a single such row in one source
    // refuses the whole ledger.
    if (std::any_of(source.rows->begin(), source.rows->end(), carries_typed_evidence)) {
      return fail(field_error(amount_basis_required_code,
                              "This accepted ledger has typed source amount evidence. Retain its original versioned "
                              "Tidy packet; legacy assembled-ledger confirmation cannot remove that currency/unit "
                              "basis."));
    }
  }
  // The transaction count was raised once for each kept row, which is exactly the number of
  // records added below.
  ledger.records.reserve(summary.transactions);
  for (const ImportResult& source : sources) {
    for (const ImportedRow& row : source.rows.get()) {
      // Records follow source order and then row order. They are not sorted by date.
      if (is_kept(row.classification)) ledger.records.push_back(ledger_record(row));
    }
  }
  return ledger;
}

// Writes the ledger as one compact JSON object. The order of the calls is the order of the keys in
// the output.
Result<std::string> write_confirmed_ledger_json(const AssembledLedger& ledger) {
  namespace r = records;
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("summary");
  r::write_record(out, ledger.summary);
  out.key("reconciliation");
  r::list(r::record<AccountReconciliation>).write(out, ledger.reconciliation);
  out.key("periodWarnings");
  r::list(period_warning_codec).write(out, ledger.period_warnings);
  out.key("sources");
  r::list(r::record<SourceSummary>).write(out, ledger.sources);
  // No key is written for this part here, so the call must supply its own. It has to stay between
  // begin_object and end_object.
  write_confirmed_ledger_records(out, ledger.records);
  out.end_object();
  // Finishing uses up the writer, and its result is passed on so that a failed write reaches the
  // caller as an error.
  return std::move(out).finish();
}

}  // namespace ledvik::sample_planning::ledger_reading
