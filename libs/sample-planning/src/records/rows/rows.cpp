#include "ledvik/sample_planning/records/rows/rows.hpp"

#include <array>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::sample_planning {

std::string compute_source_row_id(std::string_view workbook_fingerprint,
                                  std::string_view sheet_name, std::uint32_t row_number) {
  core::Sha256Stream digest;
  digest.update_framed("audit-source-row-v1");
  digest.update_framed(workbook_fingerprint);
  digest.update_framed(sheet_name);
  digest.update_framed(std::to_string(row_number));
  auto hex = digest.finish();
  // SHA-256 over bytes in memory has no failure of its own.
  return hex ? std::move(hex).value() : std::string();
}

RowClassification row_status(const std::vector<ImportIssue>& issues, bool has_user_exclusion,
                             bool has_structural_inclusion_override) {
  if (has_user_exclusion) return RowClassification::UserExcluded;
  bool structural = false;
  bool blocked = false;
  bool review = false;
  for (const ImportIssue& issue : issues) {
    structural = structural || issue.severity == ImportIssueSeverity::Structural;
    blocked = blocked || issue.severity == ImportIssueSeverity::Blocked;
    review = review || issue.severity == ImportIssueSeverity::Review;
  }
  if (structural && !has_structural_inclusion_override) return RowClassification::StructuralExcluded;
  if (blocked) return RowClassification::Blocked;
  if (review || structural) return RowClassification::Review;
  return RowClassification::Ready;
}

Result<OriginalMappedValues> OriginalMappedValuesCodec::read(const json::Value& v) const {
  const json::Array* a = v.as_array();
  if (a == nullptr) return fail(records::invalid_type(v, expected()));
  OriginalMappedValues out;
  out.reserve(a->size());
  for (const json::Value& element : *a) {
    auto entry = records::read_record<Entry>(element);
    if (!entry) return fail(std::move(entry).error());
    auto [at, inserted] = out.emplace(std::move(entry->field), std::move(entry->value));
    if (!inserted) {
      std::string m = "originalMappedValues contains a duplicate mapped field";
      m += records::position_suffix(element.end);
      return fail(std::move(m));
    }
  }
  return out;
}

json::Value OriginalMappedValuesCodec::to_value(const type& values) const {
  json::Array a;
  a.reserve(values.size());
  for (const auto& [field, value] : values) {
    a.push_back(records::record_to_value(Entry{field, value}));
  }
  return json::Value(std::move(a));
}

}  // namespace ledvik::sample_planning
