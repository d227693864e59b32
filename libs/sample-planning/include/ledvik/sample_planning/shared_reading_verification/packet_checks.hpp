#pragma once
// Proving a sample packet the page built against the engagement's own
// finalised snapshots, before anything is written.
//
// Every side of the packet must name one project of the engagement and one
// finalised run of that project, copy the run's identities, client, year end,
// paper, side and pair exactly, carry a qualified amount basis whole, and
// list the run's selected items and underlying lines as the run holds them.
//
//   EngagementView view{accounts, expense_plans};
//   LEDVIK_TRY(auto runs, verify_sample_packet(view, packet, "revenue"));
//   LEDVIK_TRY_VOID(verify_sample_workbook_evidence(runs, workbook_bytes));
//
// The engagement is taken as a view of its accounts (each with the project it
// embeds, if any) and its expense plans; every refusal is one coded error
// with no issues.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

inline constexpr std::string_view shared_context_invalid = "AUDIT_SHARED_READING_CONTEXT_INVALID";

// One engagement account as the checks see it.
struct EngagementAccountView {
  std::string account_id;
  const AuditProject* project = nullptr;  // none when the account holds no project
  std::vector<std::string> gl_account_codes;
};

struct EngagementView {
  std::vector<EngagementAccountView> accounts;
  std::span<const engagement::ExpensePlan> expense_plans;
};

// The view of an engagement document, borrowing its projects and plans.
[[nodiscard]] EngagementView engagement_view(const engagement::Engagement& engagement);

// One packet side resolved to the account and snapshot it came from.
struct ResolvedFrozenRun {
  const EngagementAccountView* account = nullptr;
  const AuditProject* project = nullptr;  // the account's project
  const FinalisedSelectionSnapshot* snapshot = nullptr;
  std::string snapshot_project_id;
};

// The packet written as compact JSON, with the answer for each needle kept
// for the rest of one verification. The text is written when the first
// needle is looked for (most packets are never searched); the packet must
// outlive this.
class PacketSearchText {
 public:
  explicit PacketSearchText(const json::Value& packet) : packet_(&packet) {}
  // Whether the text holds `needle` as the JSON text writes it (escaped,
  // without quotes).
  [[nodiscard]] bool holds_escaped(std::string_view needle);
  // Whether the text holds these bytes as they stand.
  [[nodiscard]] bool holds_raw(std::string_view needle);

 private:
  const json::Value* packet_;
  std::optional<std::string> text_;
  std::map<std::string, bool, std::less<>> answers_;
};

// A qualified basis must be labelled ZAR or LCY and keep its raw cells.
[[nodiscard]] Result<void, CommandError> check_qualified_amount_evidence(std::span<const ImportedRow> rows);

// The packet must carry the basis, its qualifier and every raw cell.
[[nodiscard]] Result<void, CommandError> check_qualified_basis_packet(std::span<const ImportedRow> rows,
                                                                      PacketSearchText& packet);

// The side's workbook model against the run's selection evidence.
[[nodiscard]] Result<void, CommandError> verify_selection_evidence(std::string_view project_id,
                                                                   const FinalisedSelectionSnapshot& snapshot,
                                                                   const json::Value& workbook);

// An ordinary (ungrouped) packet's sides: the legacy check, the sides and
// their pairing, each side resolved to one finalised run. `given` fixes the
// originating account; without it each side's project must be exactly one
// account's. `found` is what core::find_evidence_members found in `packet`
// when the caller has walked it already; without it the packet is walked here.
[[nodiscard]] Result<std::vector<ResolvedFrozenRun>, CommandError> verify_packet_sides(
    const EngagementView& engagement, const json::Value& packet, std::string_view destination,
    const EngagementAccountView* given, const core::EvidenceMembers* found = nullptr);

// `found` as for verify_packet_sides: it stands for the whole packet, so an
// expense paper's inner packets are walked each on its own.
[[nodiscard]] Result<std::vector<ResolvedFrozenRun>, CommandError> verify_sample_packet(
    const EngagementView& engagement, const json::Value& packet, std::string_view destination,
    const core::EvidenceMembers* found = nullptr);

// Whether a reading reference version compares account codes by the plain
// fold (3: the trimmed text, ASCII lowered) rather than the compact one (2);
// any other version is refused as unsupported.
[[nodiscard]] Result<bool, CommandError> reading_identity_version_flag(std::uint64_t version);

// One group of an expense paper's partition.
struct PartitionGroup {
  std::string group_id;
  std::string name;
  std::vector<std::string> account_codes;
  std::optional<core::ExpenseTemplateChoice> procedure_template;
  [[nodiscard]] bool populated() const { return !account_codes.empty(); }
};

inline constexpr std::string_view general_group_id = "general";
inline constexpr std::string_view general_group_name = "General expenses";

// The account that holds a group's project: "<parent>::expenses::<group>".
[[nodiscard]] std::string expense_group_account_id(std::string_view parent_account_id, std::string_view group_id);

// The plan's named groups in order, then the general group of the selected
// codes no named group claims; or the message that refuses the plan.
[[nodiscard]] Result<std::vector<PartitionGroup>> build_expense_partition(const engagement::ExpensePlan& plan,
                                                                          const EngagementView& engagement);

// The population definition an expense group is sampled under: the parent
// project's sampling unit, source scope and balance-check request (without a
// parent definition, the accepted import's unit over a filtered extract and
// no balance check), the group's codes in order, no control total, every sign.
[[nodiscard]] PopulationDefinition expected_group_definition(const AuditProject& parent_project,
                                                             std::vector<std::string> group_codes);

// Whether a group's definition is the expected one, its sign scope aside.
[[nodiscard]] bool matches_group_definition(const PopulationDefinition& actual, const PopulationDefinition& expected);

// The grouped expense packet against the engagement's current partition: the
// resolved runs of every group, in group order and side order.
[[nodiscard]] Result<std::vector<ResolvedFrozenRun>, CommandError> verify_expense_group_packet(
    const EngagementView& engagement, const json::Value& packet, std::string_view destination,
    const std::vector<core::ExpenseGroupEntry>& groups);

// The workbook's bytes as open_selection_workbook opens them, for a caller
// that opens them beside other work: the checks below then take it in place
// of opening the bytes themselves, and give its refusal where they would
// give their own.
using OpenedSampleWorkbook = Result<import::workbook::Workbook, CommandError>;

// The grouped paper's workbook: sides G<n>DR / G<n>CR in packet order.
[[nodiscard]] Result<void, CommandError> verify_expense_workbook_evidence(
    std::span<const ResolvedFrozenRun> runs, const std::vector<core::ExpenseGroupEntry>& groups,
    std::span<const std::uint8_t> workbook, const OpenedSampleWorkbook* opened = nullptr);

// The workbook against the resolved runs' evidence, and each run's amount
// basis sheet.
[[nodiscard]] Result<void, CommandError> verify_sample_workbook_evidence(std::span<const ResolvedFrozenRun> runs,
                                                                         std::span<const std::uint8_t> workbook,
                                                                         const OpenedSampleWorkbook* opened = nullptr);

// The `workbook.frozenTrialBalance` of the first side whose workbook holds one.
[[nodiscard]] std::optional<json::Value> first_frozen_trial_balance(const json::Value& sides);

}  // namespace ledvik::sample_planning::shared_reading_verification
