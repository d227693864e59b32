/*
 * Turns exception input and small enum words into typed values, and gives a status its sentence.
 * Exception input passes through two steps: the strict reader settles the shape, then
 * check_exception_input applies the answer and length rules and returns a trimmed copy. Refusals
 * travel back as text in the Result. No state is kept between calls.
 */
#include "ledvik/sample_planning/trialbalance/command_records.hpp"

#include <utility>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace ledvik::sample_planning::trialbalance {

std::string_view handoff_status_message(HandoffStatus status) noexcept {
  switch (status) {
    case HandoffStatus::Published:
      return "The durably accepted reading was shared.";
    case HandoffStatus::AlreadyPublished:
      return "This exact reading is already shared.";
    case HandoffStatus::Staged:
      return "Saved with immutable evidence. Shared v2 publication remains disabled pending "
             "consumer review.";
    case HandoffStatus::Blocked:
      return "Saved, but its native reconciliation does not authorize sharing.";
    case HandoffStatus::SavedUnpublished:
      // SavedUnpublished has no fixed sentence, so it falls through to the empty view. The views
      // point at string literals and stay valid for the whole run.
      break;
  }
  return {};
}

Result<ExceptionInput> read_exception_input_from_ipc(const json::Value& argument) {
  return records::read_record_from_value<ExceptionInput>(argument);
}

Result<std::size_t> exception_input_field_from_str(std::string_view key) {
  auto index = records::match_member_key<ExceptionInput>(key);
  if (!index) return fail(std::move(index).error());
  return **index;  // the record refuses unknown keys, so a match is always there
}

namespace {

constexpr std::size_t kMaximum = 4000;

// Unicode scalar values in well-formed UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const std::size_t length = text::utf8_sequence_length(text, at);
    // A reported length of 0 still advances one byte, so the loop ends and that byte counts as one
    // character.
    at += length == 0 ? 1 : length;
  }
  return count;
}

// Nothing when `value` has `minimum` to 4000 characters, else its message.
std::optional<std::string> length_fault(std::string_view value, std::string_view label,
                                        std::size_t minimum) {
  const std::size_t n = characters(value);
  if (n < minimum) {
    if (minimum == 1) return "Write " + std::string(label) + ".";
    return "Write " + std::string(label) + " in at least " + std::to_string(minimum) +
           " characters.";
  }
  if (n > kMaximum) {
    return "Keep " + std::string(label) + " under " + std::to_string(kMaximum) + " characters.";
  }
  return std::nullopt;
}

}  // namespace

Result<ExceptionInput> check_exception_input(const ExceptionInput& input) {
  // The two answers come before the text checks, so a recorded doubt is reported even when the
  // investigation is empty as well.
  if (input.reliability_doubt) {
    return fail(std::string(
        "You recorded doubt about whether this population is complete and accurate. Resolve "
        "that before sampling; an exception cannot be accepted."));
  }
  if (!input.confirms_not_more_than_trivial) {
    return fail(std::string(
        "Confirm that the nature and circumstances do not make the difference more than clearly "
        "trivial or undermine the population."));
  }
  ExceptionInput trimmed = input;
  // Trimming precedes counting, so padding cannot help a text reach its minimum: 19 characters
  // inside spaces stay 19 and are refused. The pointers go to the copy, so the caller's input
  // keeps its spaces.
  for (std::string* t : {&trimmed.investigation, &trimmed.cause, &trimmed.unresolved,
                         &trimmed.evidence_reference, &trimmed.suitability}) {
    *t = std::string(text::trim_white_space(*t));
  }
  const struct {
    const std::string& value;
    std::string_view label;
    std::size_t minimum;
  } checks[] = {
      {trimmed.investigation, "what you investigated", 20},
      {trimmed.unresolved, "what remains unknown (write \u201cNothing\u201d if nothing does)", 1},
      {trimmed.evidence_reference, "the supporting evidence reference", 1},
      {trimmed.suitability, "why the population remains suitable for sampling", 20},
  };
  // Stops at the first fault, so the order of the table decides which message is shown.
  for (const auto& check : checks) {
    if (auto fault = length_fault(check.value, check.label, check.minimum)) return fail(std::move(*fault));
  }
  // The cause may be empty, so it has no minimum and stands outside the table. Exactly 4000
  // characters pass.
  if (characters(trimmed.cause) > kMaximum) {
    return fail("Keep the cause under " + std::to_string(kMaximum) + " characters.");
  }
  return trimmed;
}

Result<LedgerAppendMode> read_ledger_append_mode(const json::Value& argument) {
  return records::read_from_value(ledger_append_mode_codec, argument);
}

Result<std::size_t> custom_column_predicate_tag_from_str(std::string_view text) {
  static constexpr auto names = custom_column_predicate_codec.names();
  // The tag is the position in the codec's list and the match is exact: "in_set" gives 2, "In_set"
  // is refused. Reordering that list changes the tags.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return i;
  }
  return fail(records::unknown_variant(text, {}, names));
}

}  // namespace ledvik::sample_planning::trialbalance
