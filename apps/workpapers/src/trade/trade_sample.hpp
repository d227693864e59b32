#pragma once
// The monetary-unit sample of a trade or balance paper's residual balances:
// the request checked, the built-in risk-factor policy fixed, and the
// suite's MUS engine run under its minimum-one rule.
//
//   LEDVIK_TRY(json::Value drawn, draw_trade_sample(arguments.request));
//   // {"plan": MusPlan, "selection": MusSelection}
//
// Pure arithmetic: nothing is read or written, and the same request always
// gives the same draw. Every failure is the sentence the screens show.

#include <cstddef>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "trade/trade_requests.hpp"

namespace ledvik::workpapers {

inline constexpr std::size_t mus_party_limit = 100'000;
inline constexpr std::uint64_t mus_hit_limit = 100'000;

inline constexpr std::string_view mus_population_size_message =
    "Residual population is empty or exceeds 100,000 parties.";
inline constexpr std::string_view mus_units_message = "MUS requires distinct positive balances in exact cents.";
inline constexpr std::string_view mus_materiality_message = "Invalid specific materiality.";
inline constexpr std::string_view mus_precision_message = "Population exceeds supported precision.";
inline constexpr std::string_view mus_too_many_hits_message =
    "MUS plan exceeds 100,000 hits; review materiality and scope.";

// The plan and the selection of the request.
[[nodiscard]] Result<json::Value> draw_mus_sample(const MusRequest& request);

// The same, from the page's `request` value (read as a MusRequest).
[[nodiscard]] Result<json::Value> draw_trade_sample(const json::Value& request);

}  // namespace ledvik::workpapers
