/*
 * Checks and combines the plain values on which receipt evidence rests: dates, composite keys,
 * role labels, cent totals and row numbers. The functions keep no state; a caller owns the
 * `RowSet` it passes in. Malformed dates and keys are answered with false or no value, while a
 * cent total out of range carries the shared refusal.
 */
#include "journal_receipt/value_rules.hpp"

#include <array>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::records_review {

program_kit::CommandError sample_evidence_mismatch() {
  return {"SAMPLE_JSON_READ_FAILED",
          "The journal sample's source evidence is missing, altered or does not match its journals. Nothing was "
          "imported. Export the sample again from Journal Picker."};
}

bool is_calendar_date(std::string_view text) noexcept {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  unsigned digits[10] = {};
  // Digits keep their position in the text, so the year is read from 0 to 3, the month from 5 and
  // 6, the day from 8 and 9.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (!text::is_ascii_digit(text[i])) return false;
    digits[i] = static_cast<unsigned>(text[i] - '0');
  }
  const int year = static_cast<int>(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3]);
  const unsigned month = digits[5] * 10 + digits[6];
  const unsigned day = digits[8] * 10 + digits[9];
  // The month must be known to lie in 1 to 12 before `days_in_month` is asked about it.
  if (year < 1 || month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

std::optional<std::vector<std::string>> parse_journal_key(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  if (!value) return std::nullopt;
  const json::Array* parts = value->as_array();
  if (parts == nullptr) return std::nullopt;
  std::vector<std::string> key;
  key.reserve(parts->size());
  for (const json::Value& part : *parts) {
    const std::string* t = part.as_text();
    if (t == nullptr) return std::nullopt;
    key.push_back(*t);
  }
  return key;
}

std::vector<std::string> present_namespace_labels(const std::unordered_set<std::string>& role_names) {
  std::vector<std::string> labels;
  // The fixed array sets the order, since the set of role names has none.
  for (std::string_view label : std::array<std::string_view, 3>{"book", "series", "fiscal year"}) {
    if (role_names.contains(std::string(label))) labels.emplace_back(label);
  }
  return labels;
}

Result<std::int64_t, program_kit::CommandError> add_safe_cents(std::int64_t total, std::int64_t amount) {
  std::int64_t sum = 0;
  // Two separate limits: 9007199254740991 + 1 fits in 64 bits but leaves the safe range, while
  // INT64_MAX + 1 already fails in the addition.
  if (__builtin_add_overflow(total, amount, &sum) || !is_safe_cents(sum)) return fail(sample_evidence_mismatch());
  return sum;
}

bool claim_source_row(RowSet& rows, std::uint64_t row) { return !rows.insert(row).second; }

bool same_row_set(const RowSet& a, const RowSet& b) { return a == b; }

}  // namespace ledvik::records_review
