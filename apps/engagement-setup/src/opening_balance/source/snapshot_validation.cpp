/*
 * Decides whether an imported opening balance snapshot, either a confirmed source or a review
 * draft, is consistent enough to accept. Both kinds are first reduced to a common view of
 * references and put through the same checks of role, file name, fingerprints, selection, headings
 * and policy. The rows are then checked by rules that differ between the two, and the layout check
 * comes last and runs only when a precision version or context is present. The first failed check
 * returns false without giving a reason.
 */
#include "opening_balance/source/snapshot_validation.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/caseware_source/caseware_source.hpp"
#include "opening_balance/recognized_policy/recognized_policy.hpp"
#include "opening_balance/repeated_page_furniture/generic_layout.hpp"
#include "opening_balance/retained_zero/retained_zero.hpp"
#include "opening_balance/source/column_recognition.hpp"
#include "opening_balance/source/precise_client_layout.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

// Inclusive: a snapshot with exactly this many rows still passes.
constexpr std::size_t kMostRows = 100'000;

bool is_hex64(std::string_view t) {
  return t.size() == 64 && std::all_of(t.begin(), t.end(), [](char c) {
           return text::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Exact and case-sensitive, so a word in other capitals is refused.
bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The fields a confirmed source and a draft share.
struct Common {
  // Mostly references into the snapshot it was made from, so it must not outlive that snapshot.
  // The validators keep it as a local for the length of one call.
  const std::optional<CasewarePrecisionContext>& context;
  std::optional<std::uint32_t> precision_version;
  const std::string& role;
  const std::string& audit_status;
  const std::string& basename;
  const std::string& byte_fingerprint;
  const std::string& selection_fingerprint;
  const ImportSelection& selection;
  const std::vector<SourceCell>& header_cells;
  const std::string& scope;
  const std::string& profit_representation;
  const std::string& closing_basis;
  const std::vector<SourceRow>& rows;
};

template <class Snapshot>
Common common_of(const Snapshot& s) {
  // Filled by position. Many of the neighbouring fields are strings, so two swapped names would
  // still compile and the wrong values would be checked.
  return {s.caseware_precision_context, s.precision_version, s.role, s.audit_status, s.basename,
          s.byte_fingerprint, s.selection_fingerprint, s.selection, s.header_cells, s.scope,
          s.profit_representation, s.closing_basis, s.rows};
}

// Every step both kinds of snapshot share, rows and layout aside.
bool common_holds(const Common& s, std::string_view expected_balance_date, std::string_view role,
                  std::string_view audit_status, std::string_view provider, bool strict_recognition) {
  // No version at all is accepted. If there is one it must be 1, and roles other than
  // clientOpeningComparative must then bring a context too.
  if (s.precision_version) {
    if (*s.precision_version != 1) return false;
    if (role != "clientOpeningComparative" && !s.context) return false;
  }
  if (s.role != role || s.audit_status != audit_status || s.selection.role != role ||
      s.selection.provider != provider) {
    return false;
  }
  const std::string& name = s.basename;
  // The length is tested first because size() - 5 would wrap round on a shorter name. Separators
  // are refused so that the name can't carry a path.
  if (name.size() < 5 || name.find_first_of("/\\") != std::string::npos ||
      !text::equals_ignore_ascii_case(std::string_view(name).substr(name.size() - 5), ".xlsx")) {
    return false;
  }
  if (!is_hex64(s.byte_fingerprint) || !is_hex64(s.selection_fingerprint)) return false;
  if (s.rows.empty() || s.rows.size() > kMostRows) return false;
  if (!one_of(s.scope, {"completeLedger", "balanceSheetOnly", "subset", "unknown"}) ||
      !one_of(s.profit_representation, {"nominalAccounts", "ledgerProfitControl", "repeatedSubtotal",
                                        "reportOnlySummary", "transferredToRetainedEarnings", "mixed", "unknown"}) ||
      !one_of(s.closing_basis, {"unclosed", "closed", "partlyClosed", "uncertain"})) {
    return false;
  }
  if (!validate_import_selection(s.selection, role, provider, expected_balance_date)) return false;
  if (!validate_header_cells(s.selection, s.header_cells)) return false;
  const auto& evidence = s.selection.measure_evidence;
  // The measure evidence must come from this very file, so its fingerprint has to match the file's
  // character for character, letter case included.
  if (evidence && (evidence->source_fingerprint.size() != 64 || evidence->source_fingerprint != s.byte_fingerprint)) {
    return false;
  }
  // Headings go unrecognised in one situation only: a prior audited closing, without strict
  // recognition and without measure evidence. Adding evidence brings the check back.
  const bool skip_recognition = role == "priorAuditedClosing" && !strict_recognition && !evidence;
  if (!skip_recognition && !recognise_selected_columns(s.selection, s.header_cells, expected_balance_date)) {
    return false;
  }
  return check_recognized_policy({s.selection, s.header_cells, s.rows, s.byte_fingerprint, s.selection_fingerprint,
                                  s.scope, s.precision_version});
}

bool needs_layout(const Common& s) { return s.context || s.precision_version; }

}  // namespace

LayoutSnapshot layout_snapshot(const PriorSource& s) {
  return {s.selection, s.header_cells, s.rows, s.caseware_precision_context, s.precision_version,
          s.byte_fingerprint, s.selection_fingerprint, s.scope};
}

LayoutSnapshot layout_snapshot(const PriorReviewDraft& s) {
  return {s.selection, s.header_cells, s.rows, s.caseware_precision_context, s.precision_version,
          s.byte_fingerprint, s.selection_fingerprint, s.scope};
}

bool check_source_layout(const LayoutSnapshot& s) {
  const ImportSelection& selection = s.selection;
  if (!s.caseware_precision_context) {
    // Without a context, a bold cell in the combined account column of any data row refuses this
    // kind of layout. Rows above the first data row don't count.
    if (selection.combined_column && selection.signed_balance_column &&
        has_working_trial_balance_headings(s.header_cells) && !s.rows.empty()) {
      const bool bold_group = std::any_of(s.rows.begin(), s.rows.end(), [&](const SourceRow& row) {
        const SourceCell* cell = cell_in_column(row, *selection.combined_column);
        // The flag is optional, and a cell that doesn't state it counts as not bold.
        return row.source_row_number >= selection.first_data_row && cell && cell->bold == true;
      });
      if (bold_group) return false;
    }
    if (!s.precision_version) return check_generic_layout(selection, s.header_cells, s.rows);
    if (*s.precision_version == 1) return check_precise_client_layout(selection, s.header_cells, s.rows);
    return false;
  }
  // An empty optional also differs from 1, so a context without a version is refused here.
  if (s.precision_version != 1u) return false;
  const CasewarePrecisionContext& context = *s.caseware_precision_context;
  return verify_retained_zero(context, selection, s.header_cells, s.rows, s.selection_fingerprint) &&
         verify_caseware_source(context, selection, s.header_cells, s.rows);
}

bool validate_import_selection(const ImportSelection& s, std::string_view role, std::string_view provider,
                               std::string_view expected_balance_date) {
  if (s.role != role || s.provider != provider) return false;
  if (!s.confirmed || s.sheet_name.empty() || s.balance_date != expected_balance_date) return false;
  if (s.report_date) {
    // The dates are compared as text, which works because ISO dates sort in calendar order.
    // Parsing first makes sure the report date has that form.
    if (!parse_iso_date(*s.report_date) || *s.report_date < s.balance_date) return false;
    if (role == "priorAuditedClosing" && *s.report_date > s.balance_date && !s.report_date_evidence) return false;
  }
  if (s.report_date_evidence) {
    if (s.report_date_evidence->address.empty()) return false;
    if (read_year_end_date(s.report_date_evidence->text, false) != s.report_date) return false;
  }
  if (s.first_data_row < 1) return false;
  // The header must lie above the data: header 1 with first data row 2 passes, 2 with 2 does not.
  if (s.header_row && (*s.header_row < 1 || *s.header_row >= s.first_data_row)) return false;
  // The account comes either from a code and a description column together or from one combined
  // column; a mixture fails. The amount below follows the same pattern.
  const bool split_account = s.code_column && s.description_column && !s.combined_column;
  const bool combined_account = s.combined_column && !s.code_column && !s.description_column;
  if (!split_account && !combined_account) return false;
  const bool signed_amount = s.signed_balance_column && !s.debit_column && !s.credit_column;
  const bool sided_amount = !s.signed_balance_column && s.debit_column && s.credit_column;
  if (!signed_amount && !sided_amount) return false;
  // Sized 257 so that columns 1 to 256 index it directly. The range test comes before the lookup,
  // and a column chosen twice, say 3 for both code and amount, is refused.
  std::array<bool, 257> used{};
  for (const auto& column : {s.code_column, s.description_column, s.combined_column, s.signed_balance_column,
                             s.debit_column, s.credit_column}) {
    if (!column) continue;
    if (*column < 1 || *column > 256 || used[*column]) return false;
    used[*column] = true;
  }
  return true;
}

bool validate_header_cells(const ImportSelection& selection, const std::vector<SourceCell>& cells) {
  if (cells.size() > 256) return false;
  // Header cells must be present exactly when a header row is chosen. Without one the list is
  // empty, so the loop below has nothing to compare.
  if (selection.header_row ? cells.empty() : !cells.empty()) return false;
  std::array<bool, 257> used{};
  for (const SourceCell& cell : cells) {
    if (cell.row_number != selection.header_row) return false;
    if (cell.column_number < 1 || cell.column_number > 256 || used[cell.column_number]) return false;
    used[cell.column_number] = true;
  }
  return true;
}

bool validate_source_snapshot(const PriorSource& source, std::string_view expected_balance_date,
                              std::string_view role, std::string_view audit_status, std::string_view provider,
                              bool strict_recognition) {
  const Common s = common_of(source);
  if (!common_holds(s, expected_balance_date, role, audit_status, provider, strict_recognition)) return false;
  const bool precise = source.precision_version == 1u;
  const auto accepted_total = parse_amount_text(source.accepted_total, precise);
  if (source.source_revision < 1 || !accepted_total) return false;
  // Holds views of the ids inside the rows, which stay unchanged during the call. A failed insert
  // means a repeated id.
  std::unordered_set<std::string_view> ids;
  ids.reserve(source.rows.size());
  AmountUnits total = 0;
  bool any_accepted = false;
  for (const SourceRow& row : source.rows) {
    if (!ids.insert(row.id).second || !validate_source_row(row, false, precise)) return false;
    if (row.disposition == "accepted") {
      if (!row.account_code || row.account_code->empty() || row.description.empty() || !row.issues.empty()) {
        return false;
      }
      const auto amount = row.amount ? parse_amount_text(*row.amount, precise) : std::nullopt;
      // A sum that overflows is refused rather than wrapped, as a wrapped total could happen to
      // match the stated one.
      if (!amount || __builtin_add_overflow(total, *amount, &total)) return false;
      any_accepted = true;
    } else if (row.disposition != "excluded" && row.disposition != "retainedZero") {
      return false;
    }
  }
  if (needs_layout(s) && !check_source_layout(layout_snapshot(source))) return false;
  // At least one accepted row is required, so a total of 0 passes when rows of 100 and -100 cancel
  // out, but not when no row was accepted.
  return any_accepted && *accepted_total == total;
}

bool validate_review_draft(const PriorReviewDraft& draft, std::string_view expected_balance_date,
                           std::string_view role, std::string_view audit_status, std::string_view provider,
                           bool strict_recognition) {
  const Common s = common_of(draft);
  if (!common_holds(s, expected_balance_date, role, audit_status, provider, strict_recognition)) return false;
  const bool precise = draft.precision_version == 1u;
  std::unordered_set<std::string_view> ids;
  ids.reserve(draft.rows.size());
  for (const SourceRow& row : draft.rows) {
    if (!ids.insert(row.id).second || !validate_source_row(row, true, precise)) return false;
    // Compares the last correction in the list: a draft at review revision 3 may end with
    // correction 3 but not 4.
    if (!row.corrections.empty() && row.corrections.back().revision > draft.review_revision) return false;
  }
  // Unlike a confirmed source, a draft has no total to match and may hold rows that are still
  // unresolved.
  return !needs_layout(s) || check_source_layout(layout_snapshot(draft));
}

}  // namespace ledvik::engagement_setup::opening_balance
