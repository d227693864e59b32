/*
 * Cuts an imported ledger to a set of account codes and rebuilds what depends on its rows:
 * summary, month counts and row decisions. Codes are matched exactly here, while
 * folded_ledger_account_codes gives the folded set for looser comparison. For signed-source and
 * legacy alignment populations the slice also keeps the complete rows behind it, so the narrowing
 * stays visible.
 */
#include "ledvik/sample_planning/import/trust/section_slice.hpp"

#include <map>
#include <string_view>

#include "ledvik/core/text/match_text.hpp"

namespace ledvik::sample_planning {

std::set<std::string> folded_ledger_account_codes(const std::vector<ImportedRow>& rows, bool literal_identity) {
  std::set<std::string> codes;
  for (const ImportedRow& row : rows) {
    // Rows without an account code add nothing, and spellings that fold alike become one entry.
    if (row.normalized.account_code) codes.insert(text::fold_match_text(*row.normalized.account_code, literal_identity));
  }
  return codes;
}

Result<void, ProjectError> check_section_scope_current(const std::vector<ImportedRow>& rows) {
  for (const ImportedRow& row : rows) {
    if (row.classification == RowClassification::Blocked) {
      return fail(field_error("AUDIT_SECTION_SCOPE_STALE",
                              "The imported GL contains blocked rows, so it cannot establish absence for TB-only "
                              "accounts. Resolve the GL reading first.",
                              "sectionScope"));
    }
  }
  return ok();
}

Result<ImportResult, std::vector<std::string>> slice_import_to_codes(const ImportResult& import,
                                                                      const std::set<std::string>& codes) {
  // No codes means no narrowing: the import comes back as it is, with any scope it already has.
  if (codes.empty()) return import;
  // Each code's rows counted, so the kept rows are copied once into their place.
  std::map<std::string_view, std::size_t> present;
  // The keys view the text inside import's rows, which stay unchanged while this map is in use.
  for (const ImportedRow& row : import.rows.get()) {
    if (row.normalized.account_code) ++present[*row.normalized.account_code];
  }
  std::vector<std::string> missing;
  std::size_t kept_count = 0;
  // The set is walked in sorted order, so the missing codes are reported sorted whatever order the
  // caller wrote them in.
  for (const std::string& code : codes) {
    const auto found = present.find(code);
    if (found == present.end()) {
      missing.push_back(code);
    } else {
      kept_count += found->second;
    }
  }
  if (!missing.empty()) return fail(std::move(missing));

  // A slice that keeps every row (an account extract cut to all its
  // accounts) holds the ledger's own list rather than a copy of it.
  const bool keeps_every_row = kept_count == import.rows->size();
  std::vector<ImportedRow> kept;
  if (!keeps_every_row) kept.reserve(kept_count);
  // Filled even when the rows are not copied, because the decision lists below are filtered by it.
  std::set<std::uint32_t> kept_numbers;
  for (const ImportedRow& row : import.rows.get()) {
    if (row.normalized.account_code && codes.contains(*row.normalized.account_code)) {
      if (!keeps_every_row) kept.push_back(row);
      kept_numbers.insert(row.identity.original_row_number);
    }
  }
  const std::vector<ImportedRow>& kept_rows = keeps_every_row ? import.rows.get() : kept;
  ImportResult slice = import;
  slice.summary = summarize_import_rows(kept_rows);
  slice.date_distribution_by_month = date_distribution_by_month(kept_rows, import.conventions.dates.required_field);
  const auto keep_decisions = [&](const std::vector<RowDecision>& list) {
    std::vector<RowDecision> out;
    for (const RowDecision& d : list) {
      if (kept_numbers.contains(d.row_number)) out.push_back(d);
    }
    return out;
  };
  slice.decisions.user_exclusions = keep_decisions(import.decisions.user_exclusions);
  slice.decisions.structural_inclusion_overrides = keep_decisions(import.decisions.structural_inclusion_overrides);
  const auto scope_of = [&](const std::optional<SignedSourceAccountScope>& existing) {
    SignedSourceAccountScope scope;
    scope.account_codes = codes;
    // Slicing a slice keeps the complete rows of the first ledger, not those of the narrower
    // import being cut now.
    scope.complete_rows = existing ? existing->complete_rows : import.rows;
    return scope;
  };
  // The copied scopes are cleared first, so an import without the matching population ends with
  // none.
  slice.signed_source_account_scope.reset();
  slice.legacy_alignment_account_scope.reset();
  if (import.signed_source_population) slice.signed_source_account_scope = scope_of(import.signed_source_account_scope);
  if (import.legacy_alignment_population) {
    slice.legacy_alignment_account_scope = scope_of(import.legacy_alignment_account_scope);
  }
  // Must come after the summary and month counts, since kept_rows refers to kept until then.
  if (!keeps_every_row) slice.rows = SharedRows(std::move(kept));
  return slice;
}

std::string missing_account_code_message(const std::vector<std::string>& codes) {
  std::string out = "The imported ledger carries no account code ";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += ", ";
    out += codes[i];
  }
  out += ".";
  return out;
}

}  // namespace ledvik::sample_planning
