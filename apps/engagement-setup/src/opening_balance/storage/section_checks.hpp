#pragma once
// The yes-or-no checks of the setup paper's review and closing sections, and
// the two extension rules the save applies against the stored section. Each
// stops at its first failure; the caller words the refusal.
//
// Amounts are exact 128-bit sums; an overflow fails the check, never wraps.

#include "opening_balance/storage/setup_paper.hpp"

namespace ledvik::engagement_setup::opening_balance {

// With the current sources for the current mapping; none for history entries.
[[nodiscard]] bool check_mapping_paper(const MappingPaper& mapping, const PriorSource* prior,
                                       const PriorSource* client);
[[nodiscard]] bool check_explanation_paper(const ExplanationPaper& explanation, const PriorSource* prior,
                                           const PriorSource* client);
[[nodiscard]] bool check_closing_paper(const ClosingPaper& closing, const PriorSource* prior,
                                       const PriorSource* client, bool strict);
// The closing's review bindings name a current or an earlier source of the paper.
[[nodiscard]] bool check_closing_bindings(const ClosingPaper& closing, const SetupPaper& paper);
[[nodiscard]] bool check_movement_paper(const MovementPaper& movement);
[[nodiscard]] bool check_procedure_paper(const ProcedurePaper& procedure);

// The newer section is the earlier one with events appended and replayed.
[[nodiscard]] bool explanation_extends(const ExplanationPaper& newer, const ExplanationPaper& earlier);
[[nodiscard]] bool movement_extends(const MovementPaper& newer, const MovementPaper& earlier);

}  // namespace ledvik::engagement_setup::opening_balance
