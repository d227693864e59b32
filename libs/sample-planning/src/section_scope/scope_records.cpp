/*
 * Turns section account scopes and TB-only reviews into JSON and back, and computes the digest
 * that ties a scope to one project, account and import. The record layer does the field work; the
 * functions here mainly choose how a missing value is treated. Scopes and stored reviews are read
 * as optionals, where JSON null means none, while a bare review read from text or from a value
 * must be present.
 */
#include "ledvik/sample_planning/section_scope/scope_records.hpp"

#include <utility>

#include "trialbalance/optional_record.hpp"

namespace ledvik::sample_planning::section_scope {

using trialbalance::detail::read_optional_from_text;
using trialbalance::detail::read_optional_from_value;

Result<std::uint64_t> section_account_scope_length(const SectionAccountScope& scope) {
  return records::compact_length(scope);
}

json::Value section_account_scope_to_value(const std::optional<SectionAccountScope>& scope) {
  if (!scope) return json::Value(nullptr);
  return records::record_to_value(*scope);
}

// The four values go as one compact JSON array straight into the hash, so the result equals the
// hash of that array's text. Reordering them, or changing how the scope is written, gives another
// digest for the same scope.
Result<std::string> section_scope_digest(std::string_view project_id, std::string_view account_id,
                                         std::string_view full_import_fingerprint,
                                         const SectionAccountScope& scope) {
  records::DigestStream digest;
  records::CompactWriter<records::DigestStream> out(digest);
  out.begin_array();
  out.text(project_id);
  out.text(account_id);
  out.text(full_import_fingerprint);
  records::write_record(out, scope);
  out.end_array();
  // The writer's error has to come out first, or a digest of a half-written array could be
  // returned.
  LEDVIK_TRY_VOID(out.finish());
  return digest.finish();
}

Result<std::optional<SectionAccountScope>> read_section_account_scope_from_text(
    std::string_view text) {
  return read_optional_from_text<SectionAccountScope>(text);
}
Result<std::optional<SectionAccountScope>> read_section_account_scope_from_value(
    const json::Value& value) {
  return read_optional_from_value<SectionAccountScope>(value);
}
Result<std::optional<SectionAccountScope>> read_section_account_scope_from_ipc(
    const json::Value& argument) {
  return read_optional_from_value<SectionAccountScope>(argument);
}

Result<std::optional<ReviewedTbOnlyScope>> read_reviewed_tb_only_scope_from_text(
    std::string_view text) {
  return read_optional_from_text<ReviewedTbOnlyScope>(text);
}
Result<std::optional<ReviewedTbOnlyScope>> read_reviewed_tb_only_scope_from_value(
    const json::Value& value) {
  return read_optional_from_value<ReviewedTbOnlyScope>(value);
}

Result<TbOnlyScopeReview> read_tb_only_scope_review_from_text(std::string_view text) {
  return records::read_record_from_text<TbOnlyScopeReview>(text);
}
Result<TbOnlyScopeReview> read_tb_only_scope_review_from_value(const json::Value& value) {
  return records::read_record_from_value<TbOnlyScopeReview>(value);
}
// A null pointer and a JSON null both mean no review; a value that fails to read stays an error
// instead of turning into an empty optional.
Result<std::optional<TbOnlyScopeReview>> read_tb_only_scope_review_argument(
    const json::Value* argument) {
  if (argument == nullptr || argument->is_null()) return std::optional<TbOnlyScopeReview>();
  auto review = records::read_record_from_value<TbOnlyScopeReview>(*argument);
  if (!review) return fail(std::move(review).error());
  return std::optional<TbOnlyScopeReview>(std::move(review).value());
}

}  // namespace ledvik::sample_planning::section_scope

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::section_scope::SectionAccountScope);
