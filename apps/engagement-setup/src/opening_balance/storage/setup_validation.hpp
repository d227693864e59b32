#pragma once
// Whether a decoded setup paper may be kept for an engagement: the single
// yes-or-no gate of reading (a no is "SETUP_CORRUPT") and saving (a no is
// "SETUP_INVALID"). It stops at the first rule that fails and says nothing
// about which: the caller words the refusal.
//
//   if (!validate_setup_paper(paper, client_name, year_end)) return "SETUP_INVALID";

#include <optional>
#include <string>
#include <string_view>

#include "opening_balance/storage/setup_paper.hpp"

namespace ledvik::engagement_setup::opening_balance {

// The closed collection limits of a paper.
inline constexpr std::size_t source_history_limit = 20;    // sources, mapping, explanation, movement
inline constexpr std::size_t event_history_limit = 200;    // closing, procedure
inline constexpr std::size_t journal_review_history_limit = 20;
inline constexpr std::size_t journal_review_limit = 100'000;

[[nodiscard]] bool validate_setup_paper(const SetupPaper& paper, std::string_view client_name,
                                        std::string_view year_end);

// The prior year end of the core dates (a year end on the last day of February
// gives the last day of February a year earlier); none for a year end that is
// not a valid date or whose year is below 1901.
[[nodiscard]] std::optional<std::string> derive_prior_closing_date(std::string_view year_end);

// One journal review, against the paper's client source or none. Its amounts
// may carry one leading "+".
[[nodiscard]] bool check_journal_review(const JournalReview& review, const PriorSource* client_source);

}  // namespace ledvik::engagement_setup::opening_balance
