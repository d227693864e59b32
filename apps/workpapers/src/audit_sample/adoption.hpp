#pragma once
// Adopting an audit-sample packet that the sample planner wrote beside its
// sample workbook: the plain, signed-source, legacy-alignment and
// expense-groups forms, each checked against the window's paper kind and
// turned into one `AdoptedSample`, or refused with a code and a message.
// Nothing is written; the commands decide what to do with the record.
//
//   auto adopted = adopt_planner_sample(bytes, false, current_paper_kind().destination);
//   if (!adopted) return fail(adopted.error());   // {code, message}
//
// Refusal codes: SAMPLE_JSON_READ_FAILED (always the one sentence below),
// SIGNED_SOURCE_UNSUPPORTED (the source check's own sentence) and
// EXPENSE_PARTIAL_SAMPLE (one expense group's packet opened on its own).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "paper/paper_files.hpp"  // signed_source_unsupported_code
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view sample_read_failed_code = "SAMPLE_JSON_READ_FAILED";
inline constexpr std::string_view expense_partial_sample_code = "EXPENSE_PARTIAL_SAMPLE";
// The one sentence of every unreadable or unacceptable packet, shared with the
// intake and adoption commands.
inline constexpr std::string_view not_a_planner_packet_message =
    "That file is not a Sample Planner packet. Open the JSON written beside the sample workbook.";
inline constexpr std::string_view expense_partial_sample_message =
    "This file contains one expense group. Return to the Planner's complete Expenses overview, finalise all "
    "populated groups, and save the complete Expenses selection before importing it here.";

// A side that carried a frozen trial balance: its lower-cased name, the
// decoded reading, and the side's `workbook` as the packet gave it (the
// trial-balance hand-off rebuilds the packet form from it).
struct FrozenSide {
  std::string side;
  TrialBalanceReading reading;
  json::Value workbook;
  friend bool operator==(const FrozenSide&, const FrozenSide&) = default;
};

struct AdoptedExpenseGroup;

struct AdoptedSample {
  std::vector<AdoptedExpenseGroup> expense_groups;  // empty for a single packet
  std::string client_name;
  std::string year_end;
  std::string overall_materiality;
  std::string performance_materiality;
  std::vector<SampleTransaction> credits;
  std::vector<SampleTransaction> debits;
  std::vector<std::string> account_codes;
  std::vector<FrozenSide> frozen_trial_balances;
  std::vector<json::Value> planner_reconciliation;
  std::vector<PlannerRunProvenance> sample_provenance;
  std::optional<core::LegacyPopulation> legacy_alignment_population;
  std::optional<core::SignedPopulation> signed_source_population;
  std::optional<std::vector<std::string>> sampling_account_codes;
  std::optional<std::string> pair_id;
  std::optional<std::vector<PlannerAccountEvidence>> account_evidence;
  std::optional<PpeSamplePlan> ppe;
  friend bool operator==(const AdoptedSample&, const AdoptedSample&) = default;
};

struct AdoptedExpenseGroup {
  core::GroupIdentity identity;
  AdoptedSample handoff;
  friend bool operator==(const AdoptedExpenseGroup&, const AdoptedExpenseGroup&) = default;
};

// `bytes`: the packet file's content; `nested`: true only for an expense
// group's embedded packet (it lifts the partial-packet refusal); `paper_kind`:
// the window's paper-kind identifier ("revenue", "operating-expenses", ...).
[[nodiscard]] Result<AdoptedSample, errors::CommandError> adopt_planner_sample(std::string_view bytes, bool nested,
                                                                               std::string_view paper_kind);

// The groups of a checked expense-groups packet, each embedded packet adopted
// as nested, in packet order; the first group's refusal unchanged.
[[nodiscard]] Result<std::vector<AdoptedExpenseGroup>, errors::CommandError> adopt_expense_groups(
    const std::vector<core::ExpenseGroupEntry>& groups, std::string_view paper_kind);

}  // namespace ledvik::workpapers
