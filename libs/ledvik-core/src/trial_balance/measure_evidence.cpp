/*
 * Reads and writes the measure evidence records of a trial balance by binding each record type to
 * the generic codecs in `records`. Text readers parse and decode in one call, value readers start
 * from JSON that is already parsed, and writers append compact JSON to the caller's buffer.
 * Failures come back as a Result error. Only the optional readers add logic of their own, because
 * they must tell a bare null from a malformed record.
 */
#include "ledvik/core/trial_balance/measure_evidence.hpp"

#include "ledvik/core/json/reader.hpp"

namespace ledvik::core {

namespace {

// One codec for the text, value and IPC list readers, so the three accept the same cells.
constexpr auto cells_codec = records::list(records::record<ObservedCell>);

// Tries the record first and looks for null only after that fails, so a well-formed record is
// parsed once. The text "null" gives success with an empty optional, while "[]" gives the record's
// own error.
template <class T>
Result<std::optional<T>> read_optional_text(std::string_view text) {
  auto value = records::read_from_text(records::record<T>, text);
  if (!value) {
    // A bare null is no record; anything else keeps the record's message.
    auto null = json::read_strict_json_value(text);
    // The second parse must itself succeed before is_null is asked. Broken JSON therefore falls
    // through to the error of the first read, which has not been moved from yet.
    if (null && null->is_null()) return std::optional<T>();
    return fail(std::move(value).error());
  }
  return std::optional<T>(std::move(value).value());
}

}  // namespace

Result<SelectedEvidence> read_selected_evidence_from_text(std::string_view text) {
  return records::read_record_from_text<SelectedEvidence>(text);
}

Result<Selection> read_selection_from_text(std::string_view text) {
  return records::read_record_from_text<Selection>(text);
}

Result<Measure> read_measure_from_text(std::string_view text) {
  return records::read_record_from_text<Measure>(text);
}

Result<std::optional<Measure>> read_optional_measure_from_text(std::string_view text) {
  return read_optional_text<Measure>(text);
}

Result<std::vector<ObservedCell>> read_observed_cells_from_text(std::string_view text) {
  return records::read_from_text(cells_codec, text);
}

Result<std::optional<BlankBalancePolicy>> read_optional_blank_balance_policy_from_text(
    std::string_view text) {
  return read_optional_text<BlankBalancePolicy>(text);
}

// The three `..._from_value` functions without a `read_` prefix go through records::read_record,
// while the `read_..._from_value` ones below use records::read_record_from_value. They are
// separate entry points, so check which one a caller uses before merging them.
Result<SelectedEvidence> selected_evidence_from_value(const json::Value& value) {
  return records::read_record<SelectedEvidence>(value);
}

Result<Selection> selection_from_value(const json::Value& value) {
  return records::read_record<Selection>(value);
}

Result<Measure> measure_from_value(const json::Value& value) {
  return records::read_record<Measure>(value);
}

Result<SelectedEvidence> read_selected_evidence_from_value(const json::Value& value) {
  return records::read_record_from_value<SelectedEvidence>(value);
}
// The IPC readers make the same call as their value counterparts, so a change to one of a pair
// should be made to the other.
Result<SelectedEvidence> read_selected_evidence_from_ipc(const json::Value& argument) {
  return records::read_record_from_value<SelectedEvidence>(argument);
}
Result<Selection> read_selection_from_value(const json::Value& value) {
  return records::read_record_from_value<Selection>(value);
}
Result<Selection> read_selection_from_ipc(const json::Value& argument) {
  return records::read_record_from_value<Selection>(argument);
}
Result<Measure> read_measure_from_value(const json::Value& value) {
  return records::read_record_from_value<Measure>(value);
}
Result<Measure> read_measure_from_ipc(const json::Value& argument) {
  return records::read_record_from_value<Measure>(argument);
}
Result<std::vector<ObservedCell>> read_observed_cells_from_value(const json::Value& value) {
  return records::read_from_value(cells_codec, value);
}
Result<std::vector<ObservedCell>> read_observed_cells_from_ipc(const json::Value& argument) {
  return records::read_from_value(cells_codec, argument);
}

bool selection_equals(const Selection& a, const Selection& b) noexcept { return a == b; }

// The answer is the member's index in the record, an empty optional for a key the record skips, or
// an error for a key it refuses.
Result<std::optional<std::size_t>> match_selected_evidence_key(std::string_view key) {
  return records::match_member_key<SelectedEvidence>(key);
}

Result<std::optional<std::size_t>> match_selection_key(std::string_view key) {
  return records::match_member_key<Selection>(key);
}

Result<std::optional<std::size_t>> match_observed_cell_key(std::string_view key) {
  return records::match_member_key<ObservedCell>(key);
}

Result<void> write_selected_evidence_json(const SelectedEvidence& evidence, std::string& buffer) {
  return append_compact_json(evidence, buffer);
}

Result<void> write_selection_json(const Selection& selection, std::string& buffer) {
  return append_compact_json(selection, buffer);
}

Result<void> write_measure_json(const Measure& measure, std::string& buffer) {
  return append_compact_json(measure, buffer);
}

}  // namespace ledvik::core
