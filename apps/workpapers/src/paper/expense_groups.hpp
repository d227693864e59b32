#pragma once
// The consistency of an operating-expenses paper's expense programme and
// expense groups, checked whenever a saved paper is read and before a paper
// is saved. The groups together hold the paper's sample: each account belongs
// to one group only, every group row carries one of its group's codes, and
// the groups' sides in group order are the paper's own sides.
//
//   LEDVIK_TRY_VOID(check_expense_groups(paper, current_paper_kind()));
//
// Only the code and the fixed sentence are reported, never which group or row
// broke a rule; nothing is changed.

#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view expense_program_unsupported_code = "EXPENSE_PROGRAM_UNSUPPORTED";
inline constexpr std::string_view expense_program_unsupported_message =
    "This expense procedure template or applicability version is not supported. Existing work has been retained.";
inline constexpr std::string_view expense_groups_invalid_code = "EXPENSE_GROUPS_INVALID";
inline constexpr std::string_view expense_groups_invalid_message =
    "Expense group identities, account membership and sample rows must remain together.";

// "custom" and "general" at any version, or a catalogue template at its version.
[[nodiscard]] bool builtin_expense_template_known(std::string_view id, std::uint32_t version);

// Whether the folded `account` equals the folded form of one of `codes`
// (plain for exact matching, compact for loose).
[[nodiscard]] bool account_belongs_to_group(std::string_view account, std::span<const std::string> codes,
                                            text::MatchFold mode);

// The programme first, then every group's and retired group's own paper,
// then the current groups against each other and against the paper's sides:
// nothing, EXPENSE_PROGRAM_UNSUPPORTED or EXPENSE_GROUPS_INVALID.
[[nodiscard]] Result<void, program_kit::CommandError> check_expense_groups(const Paper& paper,
                                                                           const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
