#pragma once
// A PPE section's account scope and its reviewed trial-balance-only accounts,
// held under a project's (and a finalised snapshot's) "sectionScope":
//
//   SectionAccountScope  {version, reconciliationAccountCodes,
//                         samplingAccountCodes, ppePlan, ledger, tbOnlyReview?}
//   ReviewedTbOnlyScope  {review, actor, reviewedAt}
//   TbOnlyScopeReview    {path, selection, accountCodes, sourceScope}
//   SourceScope          "full_general_ledger" | "account_or_filtered_extract"
//
// Every member is required and written; only `tbOnlyReview` may be absent
// (missing or null), and it is then left out, never written as null. Unknown
// members are dropped (the nested selection refuses them). Each record is
// also read from an array of its values in order; a scope's array may stop
// before its review. The scope's compact text is its identity: the section
// scope digest hashes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"

namespace ledvik::sample_planning::section_scope {

// ---- Records ----------------------------------------------------------------------

enum class SourceScope : std::uint8_t { FullGeneralLedger, AccountOrFilteredExtract };

inline constexpr auto source_scope_codec = records::enumeration<SourceScope>(
    "enum SourceScope", "full_general_ledger", "account_or_filtered_extract");

struct TbOnlyScopeReview {
  std::string path;
  core::Selection selection;
  std::vector<std::string> account_codes;  // as the trial balance states them
  SourceScope source_scope = SourceScope::FullGeneralLedger;
  friend bool operator==(const TbOnlyScopeReview&, const TbOnlyScopeReview&) = default;
};

struct ReviewedTbOnlyScope {
  TbOnlyScopeReview review;
  std::string actor;        // trimmed
  std::string reviewed_at;  // UTC, RFC 3339 with +00:00
  friend bool operator==(const ReviewedTbOnlyScope&, const ReviewedTbOnlyScope&) = default;
};

struct SectionAccountScope {
  std::uint32_t version = 2;  // 1 loose identity, 2 literal
  std::vector<std::string> reconciliation_account_codes;
  std::vector<std::string> sampling_account_codes;
  PpeSamplingPlan ppe_plan;
  engagement::EngagementLedgerRef ledger;
  std::optional<ReviewedTbOnlyScope> tb_only_review;
  friend bool operator==(const SectionAccountScope&, const SectionAccountScope&) = default;
};

constexpr auto record_schema(records::For<TbOnlyScopeReview>) {
  namespace r = records;
  using R = TbOnlyScopeReview;
  return r::positional_schema<R>(
      "struct TbOnlyScopeReview", r::Unknown::Ignore, r::required("path", &R::path, r::text),
      r::required("selection", &R::selection, r::record<core::Selection>),
      r::required("accountCodes", &R::account_codes, r::list(r::text)),
      r::required("sourceScope", &R::source_scope, source_scope_codec));
}

constexpr auto record_schema(records::For<ReviewedTbOnlyScope>) {
  namespace r = records;
  using R = ReviewedTbOnlyScope;
  return r::positional_schema<R>(
      "struct ReviewedTbOnlyScope", r::Unknown::Ignore,
      r::required("review", &R::review, r::record<TbOnlyScopeReview>),
      r::required("actor", &R::actor, r::text), r::required("reviewedAt", &R::reviewed_at, r::text));
}

constexpr auto record_schema(records::For<SectionAccountScope>) {
  namespace r = records;
  using S = SectionAccountScope;
  return r::positional_schema<S>(
      "struct SectionAccountScope", r::Unknown::Ignore, r::required("version", &S::version, r::u32),
      r::required("reconciliationAccountCodes", &S::reconciliation_account_codes, r::list(r::text)),
      r::required("samplingAccountCodes", &S::sampling_account_codes, r::list(r::text)),
      r::required("ppePlan", &S::ppe_plan, r::record<PpeSamplingPlan>),
      r::required("ledger", &S::ledger, r::record<engagement::EngagementLedgerRef>),
      r::optional("tbOnlyReview", &S::tb_only_review, r::record<ReviewedTbOnlyScope>,
                  r::Absent::Omit));
}

inline constexpr std::string_view kSectionScopeKey = "sectionScope";

// ---- Writing ----------------------------------------------------------------------

// Appends the compact text to a TextBuffer, LengthCounter or DigestStream.
template <class Sink>
[[nodiscard]] Result<void> write_section_account_scope_compact(Sink& sink,
                                                               const SectionAccountScope& scope) {
  return records::write_compact(sink, scope);
}

[[nodiscard]] Result<std::uint64_t> section_account_scope_length(const SectionAccountScope& scope);

// The document's member: the key "sectionScope" and the scope, or null.
template <class Out>
void write_section_account_scope_json(Out& out, const std::optional<SectionAccountScope>& scope) {
  out.key(kSectionScopeKey);
  if (scope) {
    records::write_record(out, *scope);
  } else {
    out.null();
  }
}

[[nodiscard]] json::Value section_account_scope_to_value(
    const std::optional<SectionAccountScope>& scope);

// SHA-256, lower-case hex, of the compact array [projectId, accountId,
// fullImportFingerprint, scope]: the digest a prepared scope is registered by.
[[nodiscard]] Result<std::string> section_scope_digest(std::string_view project_id,
                                                       std::string_view account_id,
                                                       std::string_view full_import_fingerprint,
                                                       const SectionAccountScope& scope);

// ---- Reading ----------------------------------------------------------------------
// Null is no scope, no stored review; a review sent to a command has no null
// form.

[[nodiscard]] Result<std::optional<SectionAccountScope>> read_section_account_scope_from_text(
    std::string_view text);
[[nodiscard]] Result<std::optional<SectionAccountScope>> read_section_account_scope_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::optional<SectionAccountScope>> read_section_account_scope_from_ipc(
    const json::Value& argument);

[[nodiscard]] Result<std::optional<ReviewedTbOnlyScope>> read_reviewed_tb_only_scope_from_text(
    std::string_view text);
[[nodiscard]] Result<std::optional<ReviewedTbOnlyScope>> read_reviewed_tb_only_scope_from_value(
    const json::Value& value);

[[nodiscard]] Result<TbOnlyScopeReview> read_tb_only_scope_review_from_text(std::string_view text);
[[nodiscard]] Result<TbOnlyScopeReview> read_tb_only_scope_review_from_value(
    const json::Value& value);
// The optional argument `tbOnlyReview`: absent (nullptr) or null is no review.
[[nodiscard]] Result<std::optional<TbOnlyScopeReview>> read_tb_only_scope_review_argument(
    const json::Value* argument);

}  // namespace ledvik::sample_planning::section_scope

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::section_scope::SectionAccountScope);
