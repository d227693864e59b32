#pragma once
// The PPE sampling plan of an engagement and its check against a section.
//
//   PpeSamplingPlan {treatment, accounts: [{accountCode, accountName,
//                    netMovement, role, suggestedRole, confirmed}]}
//
// Both are read from an object or from the array of their values in member
// order (two for a plan, six for a row); every text is kept as given.
//
// `validate_ppe_sampling_plan` requires a chosen treatment, a non-empty and
// unambiguous selection, exactly one confirmed role per selected account and
// at least one eligible account; it returns the eligible codes in the
// selection's own spelling and order.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"

namespace ledvik::sample_planning {

struct PpeAccountClassification {
  std::string account_code;
  std::string account_name;
  std::string net_movement;  // decimal text
  std::string role;          // "cost" or "accumulated-depreciation" once chosen
  std::string suggested_role;
  bool confirmed = false;
  friend bool operator==(const PpeAccountClassification&, const PpeAccountClassification&) = default;
};

struct PpeSamplingPlan {
  std::string treatment;  // "include-accumulated-depreciation" or "exclude-accumulated-depreciation"
  std::vector<PpeAccountClassification> accounts;
  friend bool operator==(const PpeSamplingPlan&, const PpeSamplingPlan&) = default;
};

constexpr auto record_schema(records::For<PpeAccountClassification>) {
  using A = PpeAccountClassification;
  namespace r = records;
  return r::positional_schema<A>("struct PpeAccountClassification", r::Unknown::Ignore,
                      r::required("accountCode", &A::account_code, r::text),
                      r::required("accountName", &A::account_name, r::text),
                      r::required("netMovement", &A::net_movement, r::text),
                      r::required("role", &A::role, r::text),
                      r::required("suggestedRole", &A::suggested_role, r::text),
                      r::required("confirmed", &A::confirmed, r::boolean));
}

constexpr auto record_schema(records::For<PpeSamplingPlan>) {
  using P = PpeSamplingPlan;
  namespace r = records;
  return r::positional_schema<P>("struct PpeSamplingPlan", r::Unknown::Ignore,
                      r::required("treatment", &P::treatment, r::text),
                      r::required("accounts", &P::accounts, r::list(r::record<PpeAccountClassification>)));
}

[[nodiscard]] bool ppe_code_matches(bool literal_identity, std::string_view a, std::string_view b);

[[nodiscard]] Result<std::vector<std::string>, ProjectError> validate_ppe_sampling_plan(
    const PpeSamplingPlan& plan, const std::vector<std::string>& selected_codes, bool literal_identity);

}  // namespace ledvik::sample_planning
