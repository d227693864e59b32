#pragma once
// What the export reads of a mapped population.

#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "publication/export_pipeline.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// Every part of the population the export reads except `rows`, which the
// caller moves or copies in, so a large ledger is never held twice.
[[nodiscard]] ExportPopulation export_view(const MappedPopulation& population);

}  // namespace ledvik::ledger_tidy
