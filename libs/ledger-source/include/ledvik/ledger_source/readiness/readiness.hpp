#pragma once
// Whether a mapped population may be published as a cleaned ledger as it
// stands, and if not the first reason, in a fixed order. The ledger tidy's
// export asks before it writes anything; the workpapers ask before they take
// a ledger's postings into a paper, so both refuse the same ledgers with the
// same sentences.
//
//   if (auto gap = cleaned_ledger_readiness(readiness_facts(population))) {
//     return "This cleaned ledger is not ready to save yet. " + *gap;
//   }

#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/ledger_source/mapping/mapped_population.hpp"

namespace ledvik::ledger_source {

// The facts of a population that readiness reads.
struct PopulationReadiness {
  bool readable = false;  // read natively from the source (never a preview)
  std::optional<std::string> refusal;
  bool review_only = false;
  std::vector<std::string> still_needed;
  core::interchange::LedgerImportSummary summary;
};

// The facts of a population this process read from its source.
[[nodiscard]] PopulationReadiness readiness_facts(const MappedPopulation& population);

// Nothing when the population may be published, otherwise the first reason:
// not read natively, the reading's own refusal, a review-only signed amount
// with a D/C indicator, missing layout roles, blocked rows, no retained
// posting, accounts whose source controls differ.
[[nodiscard]] std::optional<std::string> cleaned_ledger_readiness(const PopulationReadiness& population);

}  // namespace ledvik::ledger_source
