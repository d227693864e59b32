#pragma once
// The reading interface: one file becomes an `AgeingResult` a caller can act
// on without knowing the engine. Reading never fails for a file: a file that
// cannot be proven comes back as "review_required" with its reasons, and the
// engine's raw record is kept whole beside the result.
//
//   auto result = read_ageing({.path = "aged-debtors.xlsx", .date_order = "strict"});
//   if (!result.reconciled()) show(summary(result));

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/reasons.hpp"
#include "engine/exact_decimal.hpp"
#include "engine/source.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

struct AgeingResult {
  std::string status;  // "reconciled" or "review_required"
  std::string source_file;
  std::optional<std::string> sheet;
  std::optional<std::string> side;
  std::optional<std::string> as_of;
  std::optional<std::string> currency;
  std::optional<ExactDecimal> net_total;
  json::Array records;
  json::Object buckets;
  std::vector<Reason> reasons;
  std::vector<Reason> warnings;
  json::Value raw;

  [[nodiscard]] bool reconciled() const { return status == "reconciled"; }
  [[nodiscard]] std::vector<std::string> review_messages() const;
};

// The request as the engine takes it (`ReportRequest`, engine/source.hpp).
[[nodiscard]] AgeingResult read_ageing(const ReportRequest& request);

// One line when reconciled; otherwise the file name and one bulleted line
// per distinct review message, in first-seen order.
[[nodiscard]] std::string summary(const AgeingResult& result);

}  // namespace ledvik::ageing
