/*
 * Gathers the parts of a mapped population that the export reads into one ExportPopulation,
 * leaving its rows unset.
 */
#include "publication/export_view.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

ExportPopulation export_view(const MappedPopulation& population) {
  ExportPopulation view;
  static_cast<PopulationReadiness&>(view) = readiness_facts(population);
  view.amount_evidence = population.amount_evidence;
  view.control_cells = population.control_cells;
  view.amount_basis = population.amount_basis;
  // Without a signed population this field keeps its default, so nothing is read through an absent
  // value.
  if (population.signed_population) view.signed_amount_basis = population.signed_population->signed_amount_basis;
  view.signed_population = population.signed_population;
  view.legacy_population = population.legacy_population;
  return view;
}

}  // namespace ledvik::ledger_tidy
