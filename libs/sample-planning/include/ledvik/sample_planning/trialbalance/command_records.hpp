#pragma once
// The small records the trial-balance commands take or give:
//
//   TrialBalanceHandoffOutcome {readingId, status, message}   written only
//   ExceptionInput             {investigation, cause?, unresolved,
//                               evidenceReference, suitability,
//                               confirmsNotMoreThanTrivial, reliabilityDoubt}
//   LedgerAppendMode           "continuation_sheets" | "consecutive_periods"
//
// An exception input refuses unknown members and null for every member; a
// missing cause is the empty text. `check_exception_input` applies the
// acceptance checks in their order and gives the trimmed texts.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::trialbalance {

// ---- Hand-off outcome --------------------------------------------------------------

// "staged" stays a status though sharing never gives it today.
enum class HandoffStatus : std::uint8_t { Published, AlreadyPublished, Staged, Blocked, SavedUnpublished };

inline constexpr auto handoff_status_codec = records::enumeration<HandoffStatus>(
    "enum HandoffStatus", "published", "alreadyPublished", "staged", "blocked", "savedUnpublished");

struct TrialBalanceHandoffOutcome {
  std::string reading_id;
  HandoffStatus status = HandoffStatus::Staged;
  std::string message;
  friend bool operator==(const TrialBalanceHandoffOutcome&, const TrialBalanceHandoffOutcome&) = default;
};

constexpr auto record_schema(records::For<TrialBalanceHandoffOutcome>) {
  namespace r = records;
  using O = TrialBalanceHandoffOutcome;
  return r::schema<O>("struct TrialBalanceHandoffOutcome", r::Unknown::Ignore,
                      r::required("readingId", &O::reading_id, r::text),
                      r::required("status", &O::status, handoff_status_codec),
                      r::required("message", &O::message, r::text));
}

// The fixed message of each status but "savedUnpublished" (whose message is
// the failure's own; empty here).
[[nodiscard]] std::string_view handoff_status_message(HandoffStatus status) noexcept;

// Appends the compact text to the sink.
template <class Sink>
[[nodiscard]] Result<void> write_trial_balance_handoff_outcome_json(
    Sink& sink, const TrialBalanceHandoffOutcome& outcome) {
  return records::write_compact(sink, outcome);
}

// ---- Exception input ------------------------------------------------------------------

struct ExceptionInput {
  std::string investigation;
  std::string cause;
  std::string unresolved;
  std::string evidence_reference;
  std::string suitability;
  bool confirms_not_more_than_trivial = false;
  bool reliability_doubt = false;
  friend bool operator==(const ExceptionInput&, const ExceptionInput&) = default;
};

constexpr auto record_schema(records::For<ExceptionInput>) {
  namespace r = records;
  using I = ExceptionInput;
  return r::positional_schema<I>(
      "struct ExceptionInput", r::Unknown::Refuse,
      r::required("investigation", &I::investigation, r::text),
      r::empty_when_missing("cause", &I::cause, r::text),
      r::required("unresolved", &I::unresolved, r::text),
      r::required("evidenceReference", &I::evidence_reference, r::text),
      r::required("suitability", &I::suitability, r::text),
      r::required("confirmsNotMoreThanTrivial", &I::confirms_not_more_than_trivial, r::boolean),
      r::required("reliabilityDoubt", &I::reliability_doubt, r::boolean));
}

// The command-argument reader of `input`.
[[nodiscard]] Result<ExceptionInput> read_exception_input_from_ipc(const json::Value& argument);
// The member number (0 to 6) of a key, or the unknown-field refusal.
[[nodiscard]] Result<std::size_t> exception_input_field_from_str(std::string_view key);

// The input with its five texts trimmed, or the message of the first check
// that fails (reliability doubt, confirmation, then the lengths in characters).
[[nodiscard]] Result<ExceptionInput> check_exception_input(const ExceptionInput& input);

// ---- Ledger append mode -----------------------------------------------------------------

enum class LedgerAppendMode : std::uint8_t { ContinuationSheets, ConsecutivePeriods };

inline constexpr auto ledger_append_mode_codec = records::enumeration<LedgerAppendMode>(
    "enum LedgerAppendMode", "continuation_sheets", "consecutive_periods");

// The argument `appendMode` of a command: a word, or a map of the word to null.
[[nodiscard]] Result<LedgerAppendMode> read_ledger_append_mode(const json::Value& argument);

// ---- Predicate tags -----------------------------------------------------------------------

// The position (0 "equals" to 4 "is_not_blank") of a custom-column
// predicate's tag text, or the unknown-variant refusal.
[[nodiscard]] Result<std::size_t> custom_column_predicate_tag_from_str(std::string_view text);

}  // namespace ledvik::sample_planning::trialbalance
