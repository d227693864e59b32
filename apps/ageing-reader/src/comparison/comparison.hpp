#pragma once
// Two readings set side by side at account level. Accounts match only by
// exactly equal codes (case, leading zeros and punctuation kept), never by
// name; balances are netted per party so that payments and credit notes do
// not become exceptions; every flag is a prompt for review, not an error.
// "New" and "absent" say only whether a code is in the supplied reports.
//
//   auto comparison = compare_reports(current, prior,
//       {.same_entity_confirmed = true, .normal_balance_sign = 1,
//        .prior_normal_balance_sign = 1,
//        .movement_threshold = ExactDecimal::parse("1000")});
//   comparison->find("accounts")  // one entry per code, sorted by code
//
// The readings are reading records as the grid reader writes them. Refusals
// (no entity confirmation, a sign other than +1 or -1, a negative threshold)
// are the review-required error.

#include <cstddef>
#include <optional>

#include "engine/exact_decimal.hpp"
#include "engine/review_required.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

struct CompareOptions {
  bool same_entity_confirmed = false;
  // Each +1 or -1 as a JSON whole number; null for no sign given.
  json::Value normal_balance_sign;
  json::Value prior_normal_balance_sign;
  // None for no threshold.
  std::optional<ExactDecimal> movement_threshold;
};

[[nodiscard]] Reading<json::Value> compare_reports(const json::Value& current, const json::Value& prior,
                                                   const CompareOptions& options = {});

// Transaction records of both readings with the same account, document
// number, document date and currency (candidates, never proof of payment).
[[nodiscard]] json::Value document_continuity(const json::Value& current, const json::Value& prior);

// Names shared between the readings whose codes do not settle identity, for
// a person to review; never affects matching.
[[nodiscard]] json::Value name_review_candidates(const json::Value& current, const json::Value& prior,
                                                 std::size_t limit = 1000);

// Parties of one reading whose net balance runs against its normal sign.
[[nodiscard]] Reading<json::Value> review_balances(const json::Value& report,
                                                   const json::Value& normal_balance_sign = {});

}  // namespace ledvik::ageing
