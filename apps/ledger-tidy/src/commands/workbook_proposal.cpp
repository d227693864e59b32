/*
 * Adapts the program's source services to the steps that suggest_source_layout expects, binding
 * the accounting system into the sheet suggestion. The lambdas borrow the arguments by reference,
 * so `steps` must not outlive this call.
 */
#include "commands/workbook_proposal.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

LayoutMapping propose_workbook_layout(const SourceServices& services, const OpenedSource& book,
                                      const std::optional<std::string>& accounting_system) {
  SourceLayoutSteps steps;
  steps.suggest_sheet = [&](const OpenedSource& source, const SourceSheet& sheet) {
    return services.suggest_layout(source, sheet, accounting_system);
  };
  steps.header_row_roles = services.header_row_roles;
  steps.suggest_amount_basis = services.suggest_amount_basis;
  steps.continuation_column_shift = services.continuation_column_shift;
  // Absent services, absent facts and facts without a proof all look the same to the library: no
  // proof.
  steps.legacy_proof = [&](const OpenedSource& source) -> std::optional<core::AlignmentProof> {
    std::optional<LegacyFacts> facts = services.legacy_facts ? services.legacy_facts(source) : std::nullopt;
    if (!facts) return std::nullopt;
    return facts->proof;
  };
  steps.legacy_proof_mapping = services.legacy_proof_mapping;
  return suggest_source_layout(book, steps);
}

}  // namespace ledvik::ledger_tidy
