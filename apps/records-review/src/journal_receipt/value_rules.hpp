#pragma once
// The small rules the receipt and journal checks share: the strict calendar
// date, the journal key of several parts, the namespace labels of a paired
// listing, the safe cent sum and the source-row sets.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::records_review {

// The largest magnitude in cents that a JSON number carries exactly: 2^53 - 1.
inline constexpr std::int64_t kSafeCentsLimit = 9'007'199'254'740'991;

using RowSet = std::set<std::uint64_t>;

// SAMPLE_JSON_READ_FAILED: the one refusal of every disagreement of a
// sample's source evidence; it names no condition.
[[nodiscard]] program_kit::CommandError sample_evidence_mismatch();

// Exactly YYYY-MM-DD in ASCII digits, naming a real Gregorian day of year 0001 or later.
[[nodiscard]] bool is_calendar_date(std::string_view text) noexcept;

// The texts of a key written as the JSON text of an array of strings (JSON
// white space around it allowed); none for anything else.
[[nodiscard]] std::optional<std::vector<std::string>> parse_journal_key(std::string_view text);

// "book", "series" and "fiscal year", in that order, as far as they are roles.
[[nodiscard]] std::vector<std::string> present_namespace_labels(const std::unordered_set<std::string>& role_names);

[[nodiscard]] constexpr bool is_safe_cents(std::int64_t amount) noexcept {
  return amount >= -kSafeCentsLimit && amount <= kSafeCentsLimit;
}

// total + amount, refused when the sum overflows or leaves the safe range.
[[nodiscard]] Result<std::int64_t, program_kit::CommandError> add_safe_cents(std::int64_t total,
                                                                             std::int64_t amount);

// True when the row was already claimed; otherwise claims it and answers false.
[[nodiscard]] bool claim_source_row(RowSet& rows, std::uint64_t row);

[[nodiscard]] bool same_row_set(const RowSet& a, const RowSet& b);

}  // namespace ledvik::records_review
