/*
 * Accepts or refuses a paper by its expense programme and groups, working down through the papers
 * nested inside those groups. check_expense_groups judges the programme, calls itself on the paper
 * of each current and retired group, and only then hands the current groups to
 * check_groups_together. That pass needs one matching mode for all of them, because account codes
 * are compared as folded text and keys folded in different modes cannot be set against each other.
 * No state is kept between calls, and the first broken rule ends the check.
 */
#include "paper/expense_groups.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {

program_kit::CommandError program_unsupported() {
  return {std::string(expense_program_unsupported_code), std::string(expense_program_unsupported_message)};
}
program_kit::CommandError groups_invalid() {
  return {std::string(expense_groups_invalid_code), std::string(expense_groups_invalid_message)};
}

bool is_operating_expenses(const StatementKindDescriptor& kind) {
  return kind.kind_number == static_cast<std::uint8_t>(StatementKind::operating_expenses);
}

// The programme's template must also be listed among its applied ones: "custom" with only
// "donations" applied is refused. The literal 1 in the catalogue lookups agrees with
// template_version, which the first line has already held to 1.
bool program_is_supported(const ExpenseProgram& program, const StatementKindDescriptor& kind) {
  if (!is_operating_expenses(kind) || program.version != 2 || program.template_version != 1) return false;
  if (!builtin_expense_template_known(program.template_id, 1)) return false;
  const auto& applied = program.applied_templates;
  if (std::find(applied.begin(), applied.end(), program.template_id) == applied.end()) return false;
  for (const std::string& entry : applied) {
    if (!builtin_expense_template_known(entry, 1)) return false;
  }
  return program.section18a == "no" || program.section18a == "unknown" || program.section18a == "yes";
}

// The group's matching mode, or none when its readings disagree or are of
// an unknown version. No trial-balance provenance means loose matching.
std::optional<text::MatchFold> matching_mode(const Paper& group_paper) {
  if (!group_paper.trial_balance_provenance) return text::MatchFold::Compact;
  const TrialBalanceProvenance& provenance = *group_paper.trial_balance_provenance;
  if (provenance.version != 1 || provenance.readings.empty()) return std::nullopt;
  // The first reading sets the version the others must share, so versions 2 and 3 together give no
  // mode although each is accepted alone.
  const auto version = provenance.readings.front().reading_reference.version;
  if (version != 2 && version != 3) return std::nullopt;
  for (const TrialBalanceReading& reading : provenance.readings) {
    if (reading.reading_reference.version != version) return std::nullopt;
  }
  return version == 3 ? text::MatchFold::Plain : text::MatchFold::Compact;
}

// The groups' sides, concatenated in group order, equal `side` entry by entry.
bool sides_combine(const std::vector<ExpensePaperGroup>& groups, const std::vector<SampleTransaction>& side,
                   std::vector<SampleTransaction> Paper::*member) {
  // Runs on from group to group without a reset: after two rows in the first group, the second
  // group's first row is compared with side[2].
  std::size_t at = 0;
  for (const ExpensePaperGroup& group : groups) {
    for (const SampleTransaction& line : group.paper.*member) {
      if (at >= side.size() || !(side[at] == line)) return false;
      ++at;
    }
  }
  // Catches a side with rows left over, such as four rows against three in the groups.
  return at == side.size();
}

Result<void, program_kit::CommandError> check_groups_together(const Paper& paper) {
  std::optional<text::MatchFold> shared_mode;
  std::set<std::string> group_ids;
  std::set<std::string> claimed_keys;
  for (const ExpensePaperGroup& group : paper.expense_groups) {
    // Asks the catalogue directly, so "custom" at version 2 is refused here although
    // builtin_expense_template_known accepts it.
    if (group.procedure_template && !core::check_expense_template_choice(*group.procedure_template)) {
      return fail(groups_invalid());
    }
    const std::optional<text::MatchFold> mode = matching_mode(group.paper);
    if (!mode || (shared_mode && *shared_mode != *mode)) return fail(groups_invalid());
    shared_mode = mode;
    if (text::is_blank(group.group_id) || text::is_blank(group.name) || !group_ids.insert(group.group_id).second) {
      return fail(groups_invalid());
    }
    // Inner groups are refused even when they passed their own check during the recursion.
    if (group.account_codes.empty() || !group.paper.expense_groups.empty()) return fail(groups_invalid());
    for (const std::string& code : group.account_codes) {
      // The set spans all groups and also sees repeats inside one, so a group listing 6000 twice
      // is refused.
      if (!claimed_keys.insert(text::fold_match_text(code, *mode)).second) return fail(groups_invalid());
    }
    for (const auto* side : {&group.paper.credits, &group.paper.debits}) {
      for (const SampleTransaction& line : *side) {
        if (!account_belongs_to_group(line.account, group.account_codes, *mode)) return fail(groups_invalid());
      }
    }
  }
  if (!sides_combine(paper.expense_groups, paper.credits, &Paper::credits) ||
      !sides_combine(paper.expense_groups, paper.debits, &Paper::debits)) {
    return fail(groups_invalid());
  }
  return ok();
}

}  // namespace

bool builtin_expense_template_known(std::string_view id, std::uint32_t version) {
  if (id == "custom" || id == "general") return true;
  return core::check_expense_template_choice({std::string(id), version}).has_value();
}

bool account_belongs_to_group(std::string_view account, std::span<const std::string> codes, text::MatchFold mode) {
  const std::string key = text::fold_match_text(account, mode);
  return std::any_of(codes.begin(), codes.end(),
                     [&](const std::string& code) { return text::fold_match_text(code, mode) == key; });
}

Result<void, program_kit::CommandError> check_expense_groups(const Paper& paper,
                                                             const StatementKindDescriptor& kind) {
  if (paper.expense_program && !program_is_supported(*paper.expense_program, kind)) {
    return fail(program_unsupported());
  }
  // Runs before the rules on the current groups, so an unsupported programme inside a group's
  // paper is reported ahead of a fault between the groups. The recursion ends at papers that hold
  // no groups.
  for (const auto* groups : {&paper.expense_groups, &paper.retired_expense_groups}) {
    for (const ExpensePaperGroup& group : *groups) LEDVIK_TRY_VOID(check_expense_groups(group.paper, kind));
  }
  // A paper with only retired groups stops here, so those may share ids or codes with one another.
  if (paper.expense_groups.empty()) return ok();
  if (!is_operating_expenses(kind)) return fail(groups_invalid());
  return check_groups_together(paper);
}

}  // namespace ledvik::workpapers
