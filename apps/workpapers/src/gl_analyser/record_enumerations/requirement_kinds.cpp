/*
 * Maps each requirement kind to its reporting bases with one switch: `All` returns at once with
 * nothing, and the others fill a fresh record that is returned at the end.
 */
#include "gl_analyser/record_enumerations/requirement_kinds.hpp"

namespace ledvik::workpapers {

std::optional<Applicability> requirement_bases(RequirementKind kind) {
  using F = ReportingFramework;
  Applicability bases;
  // A new kind needs its own case. Without one it would reach the return with empty lists, which
  // place no limit.
  switch (kind) {
    case RequirementKind::All: return std::nullopt;
    case RequirementKind::Sme: bases.frameworks = {F::IfrsForSmes}; break;
    case RequirementKind::Sme2015:
      bases.frameworks = {F::IfrsForSmes};
      bases.sme_editions = {SmeEdition::Edition2015};
      break;
    case RequirementKind::Sme2025:
      bases.frameworks = {F::IfrsForSmes};
      bases.sme_editions = {SmeEdition::Edition2025};
      break;
    case RequirementKind::Ifrs: bases.frameworks = {F::Ifrs}; break;
    case RequirementKind::Ias1:
      bases.frameworks = {F::Ifrs};
      bases.presentations = {PresentationStandard::Ias1};
      break;
    case RequirementKind::Ifrs18:
      bases.frameworks = {F::Ifrs};
      bases.presentations = {PresentationStandard::Ifrs18};
      break;
  }
  return bases;
}

}  // namespace ledvik::workpapers
