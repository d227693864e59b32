#pragma once
// The amount checks made before a statement paper is saved, and when a saved
// paper or its backup is judged readable for recovery: every sample
// difference must be a plain decimal, and the figures the PPE paper
// reconciles must be amounts as the auditor may type them. The check only
// reads; an invalid amount is never taken as zero.
//
//   LEDVIK_TRY_VOID(validate_ppe_sample_amounts(paper, current_paper_kind()));
//
// An amount text is empty, or (after trimming, no-break spaces as spaces and
// the minus sign U+2212 as "-") an optional sign or brackets, an optional
// currency letter R before or after the sign, digits optionally grouped in
// thousands by commas or spaces, and one or two decimals after a full stop:
// "R 1 000.50", "(1,000)", "R-100" and "-12.5" pass; ".5", "12.", "1,0000"
// and "12,5" do not.

#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view sample_amount_invalid_code = "SAMPLE_AMOUNT_INVALID";
inline constexpr std::string_view sample_amount_invalid_message =
    "Correct the sample differences before saving. Invalid amounts are not zero.";
inline constexpr std::string_view ppe_amount_invalid_code = "PPE_AMOUNT_INVALID";
inline constexpr std::string_view ppe_amount_invalid_message =
    "Correct the incomplete PPE amounts before saving. The saved paper and last good backup have been kept.";

// Whether `text` is an amount as typed (the form above). Never fails.
[[nodiscard]] bool amount_text_is_valid(std::string_view text);

// The sample differences of `credits`, `debits` and `cutoff` (and of every
// current expense group's paper first), then, for the PPE kind only, the lead
// sheet total and the PPE block's reconciled figures. The first failure:
// SAMPLE_AMOUNT_INVALID or PPE_AMOUNT_INVALID.
[[nodiscard]] Result<void, program_kit::CommandError> validate_ppe_sample_amounts(
    const Paper& paper, const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
