#pragma once
// The closing trial balances the sample planner retained for an engagement,
// offered to a balance or trade paper that has no trial-balance source yet.
// Each candidate is a retained reading re-verified against the engagement
// (its identity and canonical bytes, its origin, and its saved reference)
// and of the paper's client, year end and closing role.
//
//   LEDVIK_TRY(json::Value candidates, read_retained_trial_balance(folder, client, year_end));
//   // []: nothing retained (import a TB); [one]: adopt it; [several]: let the user choose
//
// The reading holds the engagement's document locks while it reads and
// writes nothing. Every failure is the sentence the screen shows.

#include <filesystem>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view retained_source_origin = "engagement-tb";
inline constexpr std::string_view retained_source_fallback_name = "Retained trial balance";
inline constexpr std::string_view retained_reading_limitation =
    "Verified current retained TB reading only. No directed sample adopted and no audit conclusion inferred.";

inline constexpr std::string_view retained_foreign_message = "The retained reading belongs to another client or year.";
inline constexpr std::string_view retained_reference_differs_message =
    "The current retained reading differs from its saved reference.";
inline constexpr std::string_view retained_none_for_year_message =
    "No current retained closing TB matches this year. Import and review the required TB directly.";

// The array of TrialBalanceSource objects {name, fingerprint, origin, lines,
// evidence, provenance} for the engagement folder, compared byte for byte
// with `client_name` and `year_end`; possibly empty.
[[nodiscard]] Result<json::Value> read_retained_trial_balance(const std::filesystem::path& engagement_folder,
                                                              std::string_view client_name,
                                                              std::string_view year_end);

// A retained reading that passed the engagement's checks, with the sampling
// flag its staging reported.
struct StagedRetainedReading {
  core::TrialBalanceV2Packet packet;
  bool sampling_allowed = false;
};

// The reply built from the staged readings in their order: a reading of
// another client or year fails the whole reply, one that is not the closing
// reading of `year_end` is skipped, and none left is a failure.
[[nodiscard]] Result<json::Value> retained_sources(const std::vector<StagedRetainedReading>& readings,
                                                   std::string_view client_name, std::string_view year_end);

// One {accountCode, accountName, current, prior, comment, significant} per
// line, absent names and priors as "", comment "" and significant false.
[[nodiscard]] json::Value retained_source_lines(const std::vector<core::SharedTrialBalanceLine>& lines);

// The file name a source path ends in, or "Retained trial balance" when it
// ends in none (empty, a root, "..").
[[nodiscard]] std::string retained_source_name(std::string_view source_path);

}  // namespace ledvik::workpapers
