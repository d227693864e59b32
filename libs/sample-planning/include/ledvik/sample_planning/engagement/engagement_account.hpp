#pragma once
// An engagement account: one section of the financial statements under test,
// with the ledger accounts that make it up, what its working paper states
// about sampling, its specific materiality, the assertion judgements and,
// once sampling has started, its embedded project.
//
//   EngagementAccount {accountId, accountName, auditObjective,
//                      samplingUnitDescription, completenessConsideration,
//                      misstatementDefinition, glAccountCodes (only when not
//                      empty), ppePlan (only when present), specificMateriality,
//                      judgements (always, [] when empty), project (only when
//                      present)}
//
// No member is written as null, so an account without codes, plan and project
// has eight members. Readers take the members in any order, skip keys they do
// not know (case matters: "AccountId" is unknown), read a missing code list as
// empty and refuse a null one, read a missing or null plan or project as none,
// and report the first missing required member in member order. Positionally
// an account is the array of its values: ten elements (no project) or eleven.
// A list of accounts reads whole or not at all.
//
// The readers check the form only; the account rules (account_rules.hpp)
// check the content when an account is placed.

#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::engagement {

struct EngagementAccount {
  std::string account_id;
  std::string account_name;
  std::string audit_objective;
  std::string sampling_unit_description;
  std::string completeness_consideration;  // may be empty
  std::string misstatement_definition;     // may be empty
  std::vector<std::string> gl_account_codes;
  std::optional<PpeSamplingPlan> ppe_plan;
  SpecificMateriality specific_materiality;
  std::vector<mus::AssertionJudgement> judgements;
  std::optional<project::AuditProject> project;

  // Compiled once, in the module's own source: an account holds a whole project.
  EngagementAccount();
  EngagementAccount(const EngagementAccount&);
  EngagementAccount(EngagementAccount&&) noexcept;
  EngagementAccount& operator=(const EngagementAccount&);
  EngagementAccount& operator=(EngagementAccount&&) noexcept;
  ~EngagementAccount();
  friend bool operator==(const EngagementAccount&, const EngagementAccount&);
};

constexpr auto record_schema(records::For<EngagementAccount>) {
  using A = EngagementAccount;
  namespace r = records;
  return r::positional_schema<A>(
      "struct EngagementAccount", r::Unknown::Ignore,
      r::required("accountId", &A::account_id, r::text),
      r::required("accountName", &A::account_name, r::text),
      r::required("auditObjective", &A::audit_objective, r::text),
      r::required("samplingUnitDescription", &A::sampling_unit_description, r::text),
      r::required("completenessConsideration", &A::completeness_consideration, r::text),
      r::required("misstatementDefinition", &A::misstatement_definition, r::text),
      r::defaulted_list("glAccountCodes", &A::gl_account_codes, r::text, r::Absent::Omit),
      r::optional("ppePlan", &A::ppe_plan, r::record<PpeSamplingPlan>, r::Absent::Omit),
      r::required("specificMateriality", &A::specific_materiality, specific_materiality),
      r::required("judgements", &A::judgements, mus::kAssertionJudgements),
      r::optional("project", &A::project, r::record<project::AuditProject>, r::Absent::Omit));
}

// The `accounts` member: an array of accounts in list order.
inline constexpr auto engagement_account_list = records::list(records::record<EngagementAccount>);

// ---- Writing ----------------------------------------------------------------------

// One account's object into a compact writer (a text buffer, a length
// counter or a digest stream) or an indented json::TextWriter.
template <class Out>
void write_engagement_account_json(Out& out, const EngagementAccount& account) {
  records::write_record(out, account);
}
[[nodiscard]] json::Value engagement_account_to_value(const EngagementAccount& account);

// The key `judgements` and its array, into a writer or a holder's object value.
template <class Out>
void write_assertion_judgements_json(Out& out, const std::vector<mus::AssertionJudgement>& judgements) {
  out.key("judgements");
  mus::kAssertionJudgements.write(out, judgements);
}
void assertion_judgements_to_value(json::Object& holder, const std::vector<mus::AssertionJudgement>& judgements);

// ---- Reading ----------------------------------------------------------------------

// The accounts of an `accounts` value, or the first failing element's error.
[[nodiscard]] Result<std::vector<EngagementAccount>> read_engagement_account_from_value(const json::Value& accounts);
// The same from JSON text holding the array; errors carry their position.
[[nodiscard]] Result<std::vector<EngagementAccount>> read_engagement_account_from_text(std::string_view accounts);
// One account, as a command's `account` argument.
[[nodiscard]] Result<EngagementAccount> read_engagement_account_argument(const json::Value& account);

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::engagement::EngagementAccount);
