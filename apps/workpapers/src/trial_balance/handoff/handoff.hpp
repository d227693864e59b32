#pragma once
// The trial balance a paper takes with a directed sample: from the sample's
// own account evidence, from the comparisons frozen with its first side, or
// from the engagement's shared `trial-balance.v1.json`, each checked against
// the engagement, reading, scope and basis the sample was drawn on.
//
//   auto handoff = read_trial_balance_handoff(root, adopted, current_paper_kind().destination);
//   if (!handoff) return fail(handoff.error());          // TRIAL_BALANCE_CONTEXT_UNAVAILABLE
//   if (!handoff->available) show(handoff->reason);      // import it explicitly
//
// Nothing is written and no file is locked.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/import/trial_balance_handoff/trial_balance_handoff.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view handoff_error_code = "TRIAL_BALANCE_CONTEXT_UNAVAILABLE";
inline constexpr std::string_view stage_failed_code = "AUDIT_TRIAL_BALANCE_STAGE_FAILED";

inline constexpr std::string_view frozen_sample_source = "frozenSample";
inline constexpr std::string_view frozen_reading_source = "frozenReading";
inline constexpr std::string_view shared_source = "sharedV2";

inline constexpr std::string_view older_sample_reason =
    "This older sample has no bound trial-balance reading. Its transactions remain usable; review and import the "
    "trial balance explicitly.";
inline constexpr std::string_view no_evidence_figure_reason =
    "The directed frozen sample contains no trial-balance comparison. Review and import the trial balance "
    "explicitly.";
inline constexpr std::string_view shared_unavailable_reason =
    "The shared trial balance is unavailable. Review and import it explicitly.";

struct TrialBalanceHandoff {
  bool available = false;
  std::vector<TrialBalanceLine> lines;
  std::string source;
  std::optional<std::string> reason;
  std::optional<TrialBalanceProvenance> provenance;
  friend bool operator==(const TrialBalanceHandoff&, const TrialBalanceHandoff&) = default;
};

// "opening_plus_movement" for the trimmed destinations "ppe" and
// "cash-and-bank", "movement" for every other.
[[nodiscard]] std::string_view paper_basis(std::string_view destination);

// A version 2 or 3 packet read and verified; a version 1 packet is kind 0
// (it carries no reading to verify), as is any other schema.
[[nodiscard]] import::TrialBalanceResult<core::TrialBalanceV2Packet> parse_trial_balance_packet_text(
    std::string_view text);

// Whether the reading's originating account, project, scope, GL, PPE plan
// and saved reconciliation still stand in the engagement document at
// `document` (its audit-engagement.json); the acceptance, or the error.
[[nodiscard]] Result<import::NativeAcceptance, errors::CommandError> stage_engagement_trial_balance(
    const std::filesystem::path& document, const core::TrialBalanceV2Packet& packet);

// `destination`: the running paper kind's id.
[[nodiscard]] Result<TrialBalanceHandoff, errors::CommandError> read_trial_balance_handoff(
    const std::filesystem::path& root, const AdoptedSample& sample, std::string_view destination);

}  // namespace ledvik::workpapers
