#pragma once
// The grid reader: one chosen sheet becomes the reading record, a JSON
// object holding the report's facts (side, as-at date, currency, ageing
// basis, layout), its buckets, its records aged against the long-outstanding
// threshold, its controls, and its issues and warnings. A reading is
// "reconciled" only when it raised no issue at all.
//
//   auto record = parse_grid(grid, {.threshold_days = 90});
//   record->find("status")  // "reconciled" or "review_required"
//   auto full = read_report({.path = "aged-debtors.xlsx"});
//
// Refusals (a negative threshold, unusable bucket bounds or confirmations, a
// sheet that is no age analysis) are the review-required error; everything
// else is an issue or a warning on a completed reading.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dates.hpp"
#include "engine/exact_decimal.hpp"
#include "engine/headings.hpp"
#include "engine/review_required.hpp"
#include "engine/source.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

struct GridOptions {
  std::string source_id = "in-memory";
  std::int64_t threshold_days = 90;
  std::string date_order = "DMY";
  std::string decimal_separator = ".";
  std::optional<json::Value> bucket_overrides;
  std::optional<json::Value> reviewed_context;
  // Set by the proof of the day/month order: read in this order without
  // raising the ambiguity or the inferred-order reasons.
  std::optional<DateOrder> forced_order;
};

[[nodiscard]] Reading<json::Value> parse_grid(const Grid& grid, const GridOptions& options = {});

// The reading record of the file's one age-analysis sheet, with the file's
// identity and the sheets it did not join.
[[nodiscard]] Reading<json::Value> read_report(const ReportRequest& request);

// Lower-case hex SHA-256 of "SOURCE|SHEET|ROW".
[[nodiscard]] std::string record_id(std::string_view source, std::string_view sheet, std::size_t row);

// What the ageing of one record needs of it.
struct AgeInput {
  std::map<std::size_t, std::optional<ExactDecimal>> buckets;  // by column
  std::optional<ExactDecimal> total;
  std::optional<Date> due_date;
  std::optional<Date> document_date;
};

[[nodiscard]] json::Object analyse_age(const AgeInput& record, const std::map<std::size_t, BucketDefinition>& buckets,
                                       std::optional<Date> as_of, std::string_view basis, std::int64_t threshold);

}  // namespace ledvik::ageing
