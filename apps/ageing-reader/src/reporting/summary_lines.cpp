/*
 * Turns a parsed JSON report into plain text lines in a fixed order: source and totals, the
 * largest records past the threshold, warnings and issues, then the comparison and the balance
 * review where the report holds them as objects. Lookups go through `at` and `list`, which answer
 * an absent name with an empty value, so they can be nested without checks, and `shown` picks the
 * fallback wording at the end. Records are handled by pointer into the report, which must stay
 * alive and unchanged until the lines are built.
 */
#include "reporting/summary_lines.hpp"

#include <algorithm>
#include <utility>

#include "engine/exact_decimal.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::ageing {

namespace {

using json::Array;
using json::Value;

// Lives at namespace scope because `at` returns it by reference, so it has to outlast the call.
const Value kNull;

// The result points into `value` or at `kNull`, so do not pass a temporary and keep the reference.
// Nested calls pass `kNull` back in here and rely on `find` giving nullptr for it.
const Value& at(const Value& value, std::string_view name) {
  const Value* found = value.find(name);
  return found == nullptr ? kNull : *found;
}

// A field as text: texts as they are, numbers and lists as JSON, none as `otherwise`.
std::string shown(const Value& value, std::string_view otherwise = "unknown") {
  // Null and empty text are treated alike, so an `account_id` of "" is listed as "[no code]", just
  // as a null one is.
  if (value.is_null()) return std::string(otherwise);
  if (const auto* text = value.as_text()) return text->empty() ? std::string(otherwise) : *text;
  auto written = json::to_compact_text(value);
  return written ? *written : std::string(otherwise);
}

// The static empty array lets callers loop over an absent or non-array member and simply do
// nothing.
const Array& list(const Value& value, std::string_view name) {
  static const Array kEmpty;
  const Array* items = at(value, name).as_array();
  return items == nullptr ? kEmpty : *items;
}

// The sort key for records. It drops the sign, so a credit of -200.00 ranks above a debit of
// 100.00. An amount that is absent, not stored as text or not parseable gives a default
// `ExactDecimal` instead of an error.
ExactDecimal magnitude(const Value& record) {
  const auto* text = at(at(record, "age_analysis"), "known_long_amount").as_text();
  const auto parsed = text == nullptr ? std::nullopt : ExactDecimal::parse(*text);
  return parsed ? parsed->absolute() : ExactDecimal();
}

}  // namespace

// `limit` applies separately to the records, the comparison accounts and the balance candidates.
// Warnings and issues are listed in full whatever its value.
std::vector<std::string> summary_lines(const Value& report, std::size_t limit) {
  std::vector<std::string> lines;
  const Value& source = at(report, "source_file");
  lines.push_back((source.as_text() != nullptr ? *source.as_text() : shown(at(report, "sheet"), "[no source]")) +
                  ": " + shown(at(report, "status")));
  lines.push_back("Records: " + shown(at(report, "record_count"), "0") + ", signed net " +
                  shown(at(report, "net_total")) + " " + shown(at(report, "currency")));
  lines.push_back("As at " + shown(at(report, "as_of")) + ", ageing basis " + shown(at(report, "ageing_basis")));
  const Value& analysis = at(report, "analysis_summary");
  lines.push_back("At least " + shown(at(analysis, "threshold_days")) + " days on the stated basis: " +
                  shown(at(analysis, "qualifying_records"), "0") + " records");
  lines.push_back("Known older positive amount " + shown(at(analysis, "positive_amount"), "0") + ", older credits " +
                  shown(at(analysis, "credit_amount"), "0"));
  lines.push_back("Threshold unresolved: " + shown(at(analysis, "uncertain_records"), "0") +
                  " records; related-party source-group candidates: " +
                  shown(at(analysis, "source_labelled_related_party_candidates"), "0"));

  std::vector<const Value*> meeting;
  for (const Value& record : list(report, "records")) {
    // Compared with JSON true itself, so a null or absent `threshold_met` leaves the record out.
    if (at(at(record, "age_analysis"), "threshold_met") == Value(true)) meeting.push_back(&record);
  }
  // The stable sort keeps report order among equal amounts, which makes the output repeatable.
  std::stable_sort(meeting.begin(), meeting.end(),
                   [](const Value* a, const Value* b) { return magnitude(*a) > magnitude(*b); });
  for (std::size_t i = 0; i < meeting.size() && i < limit; ++i) {
    const Value& r = *meeting[i];
    const Value& ageing = at(r, "age_analysis");
    // Null days mean that no exact age is given, so the line names the bucket bounds in place of a
    // day count.
    const Value& days = at(ageing, "exact_days");
    lines.push_back(shown(at(r, "account_id"), "[no code]") + " | " + shown(at(r, "name"), "") + " | " +
                    shown(at(r, "document_id"), "summary") + " | " + shown(at(ageing, "known_long_amount"), "0") +
                    " | " + (days.is_null() ? std::string("reported bucket bounds") : shown(days) + " days") + " | " +
                    shown(at(r, "sheet"), "") + " row " + shown(at(r, "row"), "?"));
  }
  for (const Value& warning : list(report, "warnings")) lines.push_back("Warning: " + shown(at(warning, "code")));
  for (const Value& issue : list(report, "issues")) {
    std::string line = "Review: " + shown(at(issue, "code"));
    if (!at(issue, "row").is_null()) line += " at row " + shown(at(issue, "row"));
    lines.push_back(std::move(line));
  }

  const Value& comparison = at(report, "comparison");
  if (comparison.is_object()) {
    lines.push_back("Comparison: " + shown(at(comparison, "status")) + ", prior as at " +
                    shown(at(comparison, "prior_as_of")));
    const Array& accounts = list(comparison, "accounts");
    for (std::size_t i = 0; i < accounts.size() && i < limit; ++i) {
      const Value& a = accounts[i];
      std::string flags;
      for (const Value& f : list(a, "flags")) flags += (flags.empty() ? "" : ", ") + shown(f);
      lines.push_back(shown(at(a, "account_id")) + " | " + shown(at(a, "match_status")) + " | " +
                      shown(at(a, "movement"), "no movement") + " | " + (flags.empty() ? "no flags" : flags));
    }
    lines.push_back("Comparison matches exact account codes; new/absent refers only to the supplied reports.");
  }
  const Value& review = at(report, "balance_review");
  if (review.is_object()) {
    const Array& candidates = list(review, "opposite_balance_candidates");
    // The count covers all candidates, even when `limit` lists fewer of them below.
    lines.push_back("Opposite-direction candidates: " + std::to_string(candidates.size()));
    for (std::size_t i = 0; i < candidates.size() && i < limit; ++i) {
      lines.push_back(shown(at(candidates[i], "account_id")) + " | " + shown(at(candidates[i], "name"), "") + " | " +
                      shown(at(candidates[i], "total")));
    }
  }
  return lines;
}

}  // namespace ledvik::ageing
