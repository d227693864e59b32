#pragma once
// The member records of an audit engagement: its header, a section's specific
// materiality, the facts a section project works from, the expense plans and
// the reference to the sealed engagement ledger.
//
//   EngagementDetails        {entityName, financialYearEnd, engagementReference,
//                             preparer, reviewer (null when absent),
//                             overallMateriality, performanceMateriality,
//                             clearlyTrivial (left out when absent)}
//   SpecificMateriality      {"source": "inherited"}
//                            {"source": "override", amount, reason}
//   ResolvedEngagementFacts  {engagementId, engagementRevision, details,
//                             accountId, accountName, samplingUnitDescription,
//                             completenessConsideration, misstatementDefinition,
//                             specificMateriality, specificMaterialitySource,
//                             judgements}
//   ExpensePlan              {version, parentAccountId, selectedAccountCodes,
//                             groups: [{groupId, name, accountCodes,
//                                       procedureTemplate (left out when none)}]}
//   EngagementLedgerRef      {ledgerId, ledgerFingerprint, workbookFingerprint,
//                             sourceFileName, sidecarFileName, importedAt,
//                             importedBy, accountCount, rowCount}
//
// Every record is one table of the record toolkit, so each has all its forms
// from the toolkit: compact text (`records::to_compact_text`), its byte count
// without the text (`records::compact_length`, or `write_compact` into a
// LengthCounter or DigestStream), indented text (`records::to_pretty_text`),
// the JSON value (`records::record_to_value`), and the readers from JSON text
// (`records::read_record_from_text`, straight from the tokens: positions and
// "duplicate field `x`") and from a parsed value or a command's argument
// (`records::read_record_from_value`). Each is also read positionally, from
// the array of its values in member order. Amounts keep the scale they were
// read with; texts are kept as given. The readers check the form only: the
// rules on the values are the engagement and account validations'.
//
// A holder keeps an optional member with the codecs below: an account's
// `specificMateriality` and the facts' `specificMaterialitySource` with
// `specific_materiality`, the engagement's `expensePlans` with
// `expense_plan_list`, and the engagement's `ledger` with
// `records::optional(..., records::record<EngagementLedgerRef>,
// records::Absent::WriteNull)` (null reads as no ledger).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::sample_planning::engagement {

// ---- The engagement's header ------------------------------------------------

struct EngagementDetails {
  std::string entity_name;
  Date financial_year_end;
  std::string engagement_reference;
  std::string preparer;  // "Not recorded" when taken from a client paper naming none
  std::optional<std::string> reviewer;
  Decimal overall_materiality;
  Decimal performance_materiality;
  std::optional<Decimal> clearly_trivial;
  friend bool operator==(const EngagementDetails&, const EngagementDetails&) = default;
};

constexpr auto record_schema(records::For<EngagementDetails>) {
  using D = EngagementDetails;
  namespace r = records;
  return r::positional_schema<D>(
      "struct EngagementDetails", r::Unknown::Ignore,
      r::required("entityName", &D::entity_name, r::text),
      r::required("financialYearEnd", &D::financial_year_end, r::calendar_date),
      r::required("engagementReference", &D::engagement_reference, r::text),
      r::required("preparer", &D::preparer, r::text),
      r::optional("reviewer", &D::reviewer, r::text, r::Absent::WriteNull),
      r::required("overallMateriality", &D::overall_materiality, r::decimal),
      r::required("performanceMateriality", &D::performance_materiality, r::decimal),
      r::optional("clearlyTrivial", &D::clearly_trivial, r::decimal, r::Absent::Omit));
}

// ---- Specific materiality ---------------------------------------------------

// The section samples against the engagement's performance materiality.
struct InheritedMateriality {
  friend bool operator==(const InheritedMateriality&, const InheritedMateriality&) = default;
};
// The section samples against an amount of its own, for a recorded reason.
struct OverrideMateriality {
  Decimal amount;
  std::string reason;
  friend bool operator==(const OverrideMateriality&, const OverrideMateriality&) = default;
};
using SpecificMateriality = std::variant<InheritedMateriality, OverrideMateriality>;

// An inherited materiality passes over whatever stands beside its tag (an
// amount and reason left from an earlier override), and loses it on writing.
constexpr auto record_schema(records::For<InheritedMateriality>) {
  return records::positional_schema<InheritedMateriality>(
      "struct variant SpecificMateriality::Inherited", records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<OverrideMateriality>) {
  using O = OverrideMateriality;
  namespace r = records;
  return r::positional_schema<O>("struct variant SpecificMateriality::Override", r::Unknown::Ignore,
                                 r::required("amount", &O::amount, r::decimal),
                                 r::required("reason", &O::reason, r::text));
}

// Tagged by `source`, which may stand anywhere in the object; also read from
// ["inherited"] and ["override", amount, reason].
inline constexpr auto specific_materiality = records::internally_tagged<SpecificMateriality>(
    "internally tagged enum SpecificMateriality", "source",
    records::struct_variant<InheritedMateriality>("inherited"),
    records::struct_variant<OverrideMateriality>("override"));

// ---- Resolved engagement facts ----------------------------------------------

struct ResolvedEngagementFacts {
  std::string engagement_id;
  std::uint32_t engagement_revision = 0;
  EngagementDetails details;
  std::string account_id;
  std::string account_name;
  std::string sampling_unit_description;  // empty when missing
  std::string completeness_consideration;
  std::string misstatement_definition;
  Decimal specific_materiality;  // the amount in force
  SpecificMateriality specific_materiality_source;
  std::vector<mus::AssertionJudgement> judgements;
  friend bool operator==(const ResolvedEngagementFacts&, const ResolvedEngagementFacts&) = default;
};

constexpr auto record_schema(records::For<ResolvedEngagementFacts>) {
  using F = ResolvedEngagementFacts;
  namespace r = records;
  return r::positional_schema<F>(
      "struct ResolvedEngagementFacts", r::Unknown::Ignore,
      r::required("engagementId", &F::engagement_id, r::text),
      r::required("engagementRevision", &F::engagement_revision, r::u32),
      r::required("details", &F::details, r::record<EngagementDetails>),
      r::required("accountId", &F::account_id, r::text),
      r::required("accountName", &F::account_name, r::text),
      r::empty_when_missing("samplingUnitDescription", &F::sampling_unit_description, r::text)
          .may_be_left_off(false),
      r::empty_when_missing("completenessConsideration", &F::completeness_consideration, r::text)
          .may_be_left_off(false),
      r::empty_when_missing("misstatementDefinition", &F::misstatement_definition, r::text)
          .may_be_left_off(false),
      r::required("specificMateriality", &F::specific_materiality, r::decimal),
      r::required("specificMaterialitySource", &F::specific_materiality_source,
                  specific_materiality),
      r::required("judgements", &F::judgements, r::list(r::record<mus::AssertionJudgement>)));
}

// ---- Expense plans ----------------------------------------------------------

// A named group of an expense section, sampled in an account of its own.
struct ExpenseGroup {
  std::string group_id;
  std::string name;
  std::vector<std::string> account_codes;
  std::optional<core::ExpenseTemplateChoice> procedure_template;  // left out when none
  friend bool operator==(const ExpenseGroup&, const ExpenseGroup&) = default;
};

// How one expense section is divided into groups. The accounts no group names
// form the section's general group, which is not stored.
struct ExpensePlan {
  std::uint32_t version = 1;
  std::string parent_account_id;
  std::vector<std::string> selected_account_codes;
  std::vector<ExpenseGroup> groups;
  friend bool operator==(const ExpensePlan&, const ExpensePlan&) = default;
};

constexpr auto record_schema(records::For<ExpenseGroup>) {
  using G = ExpenseGroup;
  namespace r = records;
  return r::positional_schema<G>(
      "struct ExpenseGroup", r::Unknown::Ignore,
      r::required("groupId", &G::group_id, r::text),
      r::required("name", &G::name, r::text),
      r::required("accountCodes", &G::account_codes, r::list(r::text)),
      r::optional("procedureTemplate", &G::procedure_template, core::expense_template_choice_codec,
                  r::Absent::Omit));
}

constexpr auto record_schema(records::For<ExpensePlan>) {
  using P = ExpensePlan;
  namespace r = records;
  return r::positional_schema<P>(
      "struct ExpensePlan", r::Unknown::Ignore,
      r::required("version", &P::version, r::u32),
      r::required("parentAccountId", &P::parent_account_id, r::text),
      r::required("selectedAccountCodes", &P::selected_account_codes, r::list(r::text)),
      r::required("groups", &P::groups, r::list(r::record<ExpenseGroup>)));
}

// The engagement's `expensePlans`: always an array, in stored order.
inline constexpr auto expense_plan_list = records::list(records::record<ExpensePlan>);

// ---- The engagement-ledger reference ----------------------------------------

// What the engagement keeps of its sealed ledger: the sidecar's identity, the
// import it seals and who accepted it when.
struct EngagementLedgerRef {
  std::string ledger_id;
  std::string ledger_fingerprint;  // the accepted import's fullImportFingerprint
  std::string workbook_fingerprint;
  std::string source_file_name;
  std::string sidecar_file_name;  // bare name beside the engagement document
  records::UtcInstant imported_at;
  std::string imported_by;
  std::uint32_t account_count = 0;
  std::uint32_t row_count = 0;  // the import's source rows
  friend bool operator==(const EngagementLedgerRef&, const EngagementLedgerRef&) = default;
};

constexpr auto record_schema(records::For<EngagementLedgerRef>) {
  using L = EngagementLedgerRef;
  namespace r = records;
  return r::positional_schema<L>(
      "struct EngagementLedgerRef", r::Unknown::Ignore,
      r::required("ledgerId", &L::ledger_id, r::text),
      r::required("ledgerFingerprint", &L::ledger_fingerprint, r::text),
      r::required("workbookFingerprint", &L::workbook_fingerprint, r::text),
      r::required("sourceFileName", &L::source_file_name, r::text),
      r::required("sidecarFileName", &L::sidecar_file_name, r::text),
      r::required("importedAt", &L::imported_at,
                  r::instant.expecting("an RFC 3339 formatted date and time string")),
      r::required("importedBy", &L::imported_by, r::text),
      r::required("accountCount", &L::account_count, r::u32),
      r::required("rowCount", &L::row_count, r::u32));
}

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::engagement::ResolvedEngagementFacts);
