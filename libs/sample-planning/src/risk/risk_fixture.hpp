#pragma once
// Small populations and configurations for the risk tests: rows named by an
// id, grouped into units by journal, built by the population build so that
// they pass its integrity check, and a configuration whose methodology
// passes every check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace ledvik::sample_planning::risk_fixture {

// A ready row of journal `journal` with the signed amount `amount` (a
// negative amount is a credit), dated 2024-06-03 by transaction date unless
// `change` says otherwise.
inline ImportedRow row(const std::string& id, const std::string& journal, const std::string& amount,
                       const std::function<void(NormalizedFields&)>& change = {}) {
  static std::uint32_t next_number = 2;
  ImportedRow r;
  r.identity.workbook_fingerprint.hex = "wb1";
  r.identity.sheet_name = "GL";
  r.identity.original_row_number = next_number++;
  r.identity.normalized_row_id = id;
  NormalizedFields& n = r.normalized;
  n.journal_number = journal;
  n.account_code = "4000";
  n.description = "Sales invoice";
  n.dates = {{DateRole::Transaction, "2024-06-03"}};
  const bool credit = !amount.empty() && amount.front() == '-';
  const std::string size = credit ? amount.substr(1) : amount;
  n.amount = NormalizedAmount{SignConvention::DebitPositive, amount, size, credit ? "0" : size,
                              credit ? size : "0"};
  if (change) change(n);
  return r;
}

// Every field of the ledger mapped, and the custom risk column "Region".
inline MappedFieldSet all_fields() {
  MappedFieldSet fields;
  for (std::size_t k = 0; k + 1 < mapped_field_count; ++k) {
    fields.insert(MappedField{static_cast<MappedFieldKind>(k), {}});
  }
  fields.insert(custom_risk("Region"));
  return fields;
}

// The journal units of the rows, built from an accepted import.
inline PopulationResult population_of(std::vector<ImportedRow> rows,
                                      MappedFieldSet fields = all_fields()) {
  ImportResult import;
  import.workbook_fingerprint = "wb1";
  import.sheet_name = "GL";
  import.header_row = 1;
  import.mapping_fingerprint = "m1";
  import.mapped_fields = std::move(fields);
  import.requirements.sampling_unit = SamplingUnitKind::Journal;
  import.rows = SharedRows(std::move(rows));
  PopulationDefinition definition;
  definition.sampling_unit = SamplingUnitKind::Journal;
  definition.source_scope = SourceScope::FullGeneralLedger;
  definition.control_total = ControlTotalUnavailable{};
  auto built = build_population(import, definition);
  if (!built) {
    ADD_FAILURE() << "population does not build: " << built.error().message;
    return PopulationResult{};
  }
  return std::move(built).value();
}

// The id of the unit whose group key is `journal`.
inline std::string unit_of(const PopulationResult& population, std::string_view journal) {
  for (const PopulationUnit& u : population.units.get()) {
    if (u.group_key == journal) return u.unit_id;
  }
  ADD_FAILURE() << "no unit for journal " << journal;
  return {};
}

inline RuleControl control(std::string id, std::uint32_t priority = 1, std::uint32_t points = 1,
                           SelectionBehavior behavior = SelectionBehavior::RiskTargeted) {
  RuleControl c;
  c.rule_id = std::move(id);
  c.version = "1";
  c.name = "Rule " + c.rule_id;
  c.purpose = "Test purpose";
  c.active = true;
  c.points = points;
  c.priority = priority;
  c.selection_behavior = behavior;
  c.changed_by = "Auditor";
  c.changed_at = "2024-06-30T09:00:00Z";
  return c;
}

inline RiskRuleConfig rule(std::string id, RiskRuleDefinition definition, std::uint32_t priority = 1,
                           std::uint32_t points = 1,
                           SelectionBehavior behavior = SelectionBehavior::RiskTargeted) {
  return RiskRuleConfig{control(std::move(id), priority, points, behavior), std::move(definition)};
}

inline RiskConfig config(std::vector<RiskRuleConfig> rules = {}) {
  RiskConfig c;
  c.config_version = "audit-risk-config-ui-v1";
  ProfessionalJudgementInputs& m = c.methodology;
  m.audit_objective = "Occurrence of revenue";
  m.assertions = {"existence_and_occurrence"};
  m.assessed_risk_level = "high";
  m.risk_assessment_reason = "Cut-off pressure";
  m.materiality = "1000";
  m.performance_materiality = "600";
  m.sample_size_basis = "Firm table";
  c.rules = std::move(rules);
  return c;
}

}  // namespace ledvik::sample_planning::risk_fixture
