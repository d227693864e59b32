#pragma once
// The paper context: what the sample adoption commands hand the statement
// paper's page. The adopted sample, the trial balance it is compared with,
// the engagement folder and its engagement, the papers-root status and a
// receipt of the files picked up; an operating-expenses sample adds one
// entry per expense group, each with the group's own complete context.
//
//   LEDVIK_TRY(std::string reply, paper_context_text(context));   // compact JSON
//
// Written only, never read back. Members are written in the order of the
// structs below; what is absent or, for lists that say so, empty is left out,
// and the page reads a missing member as null or empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engagement/engagement.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// One file picked up: its name and the rows taken from it.
struct ReceiptFile {
  std::string file_name;
  std::uint64_t rows = 0;
  friend bool operator==(const ReceiptFile&, const ReceiptFile&) = default;
};

// What was picked up, for the page's "Picked up ..." notice. Every member is
// written, an absent file as null.
struct ContextReceipt {
  std::optional<ReceiptFile> sample;
  std::optional<ReceiptFile> journals;
  std::optional<ReceiptFile> trial_balance;
  std::string taken_at;  // UTC, RFC 3339 with "+00:00"
  friend bool operator==(const ContextReceipt&, const ContextReceipt&) = default;
};

struct ExpenseGroupContext;

struct PaperContext {
  std::vector<ExpenseGroupContext> expense_groups;                  // left out when empty
  std::optional<core::LegacyPopulation> legacy_alignment_population;
  std::optional<core::SignedPopulation> signed_source_population;
  std::string client_name;
  std::string year_end;
  std::string overall_materiality;
  std::string performance_materiality;
  std::vector<SampleTransaction> credits;
  std::vector<SampleTransaction> debits;
  std::vector<TrialBalanceLine> trial_balance;                      // always written, [] when none
  std::optional<TrialBalanceProvenance> trial_balance_provenance;
  std::optional<std::string> trial_balance_unavailable_reason;
  std::optional<std::vector<PlannerAccountEvidence>> account_evidence;
  std::vector<json::Value> planner_reconciliation;                  // left out when empty
  std::vector<PlannerRunProvenance> sample_provenance;              // left out when empty
  PapersRootStatus papers_root;
  std::string engagement_dir;
  std::optional<Engagement> existing_engagement;                    // always written, null when none
  std::optional<ContextReceipt> receipt;
  std::optional<PpeSamplePlan> ppe;
  friend bool operator==(const PaperContext&, const PaperContext&) = default;
};

struct ExpenseGroupContext {
  std::string group_id;
  std::string name;
  std::vector<std::string> account_codes;
  std::optional<core::ExpenseTemplateChoice> procedure_template;
  PaperContext handoff;  // the group's own complete context
  friend bool operator==(const ExpenseGroupContext&, const ExpenseGroupContext&) = default;
};

// ---- Tables ------------------------------------------------------------------------

constexpr auto record_schema(records::For<ReceiptFile>) {
  namespace r = records;
  using F = ReceiptFile;
  return r::schema<F>("struct ReceiptFile", r::Unknown::Refuse, r::required("fileName", &F::file_name, r::text),
                      r::required("rows", &F::rows, r::u64));
}

constexpr auto record_schema(records::For<ContextReceipt>) {
  namespace r = records;
  using R = ContextReceipt;
  return r::positional_schema<R>(
      "struct ContextReceipt", r::Unknown::Refuse,
      r::optional("sample", &R::sample, r::record<ReceiptFile>, r::Absent::WriteNull),
      r::optional("journals", &R::journals, r::record<ReceiptFile>, r::Absent::WriteNull),
      r::optional("trialBalance", &R::trial_balance, r::record<ReceiptFile>, r::Absent::WriteNull),
      r::required("takenAt", &R::taken_at, r::text));
}

constexpr auto record_schema(records::For<ExpenseGroupContext>);

constexpr auto record_schema(records::For<PaperContext>) {
  namespace r = records;
  using C = PaperContext;
  using r::Absent;
  return r::positional_schema<C>(
      "struct PaperContext", r::Unknown::Refuse,
      r::defaulted_list("expenseGroups", &C::expense_groups, r::record<ExpenseGroupContext>, Absent::Omit),
      r::optional("legacyAlignmentPopulation", &C::legacy_alignment_population, r::record<core::LegacyPopulation>,
                  Absent::Omit),
      r::optional("signedSourcePopulation", &C::signed_source_population, r::record<core::SignedPopulation>,
                  Absent::Omit),
      r::required("clientName", &C::client_name, r::text), r::required("yearEnd", &C::year_end, r::text),
      r::required("overallMateriality", &C::overall_materiality, r::text),
      r::required("performanceMateriality", &C::performance_materiality, r::text),
      r::required("credits", &C::credits, r::list(r::record<SampleTransaction>)),
      r::required("debits", &C::debits, r::list(r::record<SampleTransaction>)),
      r::required("trialBalance", &C::trial_balance, r::list(r::record<TrialBalanceLine>)),
      r::optional("trialBalanceProvenance", &C::trial_balance_provenance, r::record<TrialBalanceProvenance>,
                  Absent::Omit),
      r::optional("trialBalanceUnavailableReason", &C::trial_balance_unavailable_reason, r::text, Absent::Omit),
      r::optional("accountEvidence", &C::account_evidence, r::list(r::record<PlannerAccountEvidence>),
                  Absent::Omit),
      r::defaulted_list("plannerReconciliation", &C::planner_reconciliation, kept_value, Absent::Omit),
      r::defaulted_list("sampleProvenance", &C::sample_provenance, r::record<PlannerRunProvenance>, Absent::Omit),
      r::required("papersRoot", &C::papers_root, r::record<PapersRootStatus>),
      r::required("engagementDir", &C::engagement_dir, r::text),
      r::optional("existingEngagement", &C::existing_engagement, r::record<Engagement>, Absent::WriteNull),
      r::optional("receipt", &C::receipt, r::record<ContextReceipt>, Absent::Omit),
      r::optional("ppe", &C::ppe, r::record<PpeSamplePlan>, Absent::Omit));
}

constexpr auto record_schema(records::For<ExpenseGroupContext>) {
  namespace r = records;
  using G = ExpenseGroupContext;
  return r::positional_schema<G>(
      "struct ExpenseGroupContext", r::Unknown::Refuse, r::required("groupId", &G::group_id, r::text),
      r::required("name", &G::name, r::text), r::required("accountCodes", &G::account_codes, r::list(r::text)),
      r::optional("procedureTemplate", &G::procedure_template, core::expense_template_choice_codec,
                  r::Absent::Omit),
      r::required("handoff", &G::handoff, r::record<PaperContext>));
}

// ---- Writing -----------------------------------------------------------------------

// The context as compact JSON, nested group contexts by the same writer.
// Fails only where the JSON writer does (a text that is not UTF-8, a
// non-finite number among the kept values).
[[nodiscard]] Result<std::string> paper_context_text(const PaperContext& context);

}  // namespace ledvik::workpapers

LEDVIK_RECORD_COMPILED_APART(ledvik::workpapers::PaperContext);
