#pragma once
// Library procedures for the library's tests: a procedure with a plain
// number, wording and source and the applicability given, and the ids of a
// list in order.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/procedure_catalogue.hpp"

namespace ledvik::workpapers::testing {

inline CatalogueProcedure fixture_procedure(std::string id, std::optional<Applicability> applicability = std::nullopt) {
  CatalogueProcedure p;
  p.wording = "Library wording of " + id + ".";
  p.id = std::move(id);
  p.number = "1";
  p.source = "ISA 500";
  p.destination = ProcedureArea::System;
  p.default_applicable = true;
  p.applicability = std::move(applicability);
  return p;
}

inline std::vector<std::string> procedure_ids(const std::vector<CatalogueProcedure>& procedures) {
  std::vector<std::string> out;
  for (const auto& p : procedures) out.push_back(p.id);
  return out;
}

}  // namespace ledvik::workpapers::testing
