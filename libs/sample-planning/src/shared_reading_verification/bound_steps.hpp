#pragma once
// The comparisons a bound sample is proved by, shared by the hand-off's
// check (`verify_bound_sample`) and the export's (`verify_export_packet`).
// Each caller runs them in its own order around its own reading checks;
// every refusal is AUDIT_SHARED_READING_CONTEXT_INVALID with its text.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"

namespace ledvik::sample_planning::shared_reading_verification::bound_steps {

// The side's `workbook.frozenTrialBalance`, when its workbook is an object holding one.
[[nodiscard]] const json::Value* frozen_trial_balance_of(const json::Value& side);

// How many sides carry a frozen trial balance.
[[nodiscard]] std::size_t bound_side_count(const json::Array& sides);

// The packet-wide facts of a bound packet.
struct BoundScope {
  std::optional<std::string> pair_id;
  std::uint64_t version = 0;  // the first side's reading identity version
  text::MatchFold fold = text::MatchFold::Compact;
  std::set<std::string> codes;  // `accountCodes`, folded
};

// Once at least one side is bound: every side bound, the schema, the
// destination, the pair identity, the account scope and the first side's
// reading identity version.
[[nodiscard]] Result<BoundScope, CommandError> read_bound_scope(const json::Value& packet, const json::Array& sides,
                                                                std::string_view destination);

// One bound side's decoded context, the account and snapshot it names.
struct MatchedSide {
  FrozenTrialBalanceEvidence evidence;
  const EngagementAccountView* account = nullptr;
  const FinalisedSelectionSnapshot* snapshot = nullptr;
};

// The side's context decoded, its account, a snapshot no earlier side named
// (`seen` collects them), that snapshot, and the side's label.
[[nodiscard]] Result<MatchedSide, CommandError> match_bound_side(const EngagementView& engagement,
                                                                 const json::Value& side,
                                                                 std::unordered_set<std::string>& seen);

// The verified context's reading identity version against the packet's.
[[nodiscard]] Result<void, CommandError> check_same_version(const FrozenTrialBalanceEvidence& evidence,
                                                            const BoundScope& scope);

// For a snapshot with a section scope: the packet's PPE plan, its separate
// sampling scope and the reconciliation's scope against the frozen ones.
[[nodiscard]] Result<void, CommandError> check_ppe_scope(const json::Value& packet,
                                                         const FinalisedSelectionSnapshot& snapshot,
                                                         const BoundScope& scope);

// The reading's account scope and destination against the packet's.
[[nodiscard]] Result<void, CommandError> check_reading_scope(const FrozenTrialBalanceEvidence& evidence,
                                                             const BoundScope& scope, std::string_view destination);

// A later side's reading and figures against the first side's.
[[nodiscard]] Result<void, CommandError> check_paired_reading(const FrozenTrialBalanceEvidence& evidence,
                                                              const FrozenTrialBalanceEvidence& first);

// The rich frozen account rows of each side in turn: all sides carry them or none does.
class RichAccounts {
 public:
  [[nodiscard]] Result<void, CommandError> check(const json::Value& workbook, const FrozenTrialBalanceEvidence& evidence,
                                                 text::MatchFold fold);

 private:
  enum class State : std::uint8_t { Undecided, With, Without };
  State state_ = State::Undecided;
};

// With a pair identity, as many sides as the project has snapshots of that
// pair; without one, one side.
[[nodiscard]] Result<void, CommandError> check_pair_complete(const AuditProject& project,
                                                             const std::optional<std::string>& pair_id,
                                                             std::size_t sides);

}  // namespace ledvik::sample_planning::shared_reading_verification::bound_steps
