/*
 * Decides whether a mapped ledger population may be saved or exported. The first function reduces
 * the population to the few facts the decision needs, and the second turns those facts into one
 * reason to stop, or nullopt when there is none. The checks run in a fixed order and the first
 * that applies gives the answer, so later problems show only once earlier ones are settled.
 */
#include "ledvik/ledger_source/readiness/readiness.hpp"

namespace ledvik::ledger_source {

PopulationReadiness readiness_facts(const MappedPopulation& population) {
  PopulationReadiness facts;
  // Marks the facts as coming from a population that was actually read, which the first check
  // below insists on.
  facts.readable = true;
  facts.refusal = population.refusal;
  facts.review_only = population.review_only;
  facts.still_needed = population.still_needed;
  facts.summary = population.summary;
  return facts;
}

std::optional<std::string> cleaned_ledger_readiness(const PopulationReadiness& population) {
  if (!population.readable) {
    return "Read and apply the original source natively before publication; deserialized or UI-only results have "
           "no native publication receipt.";
  }
  if (population.refusal) return *population.refusal;
  if (population.review_only) {
    return "The original signed amount with a separate D/C indicator is review only; a supported evidence-backed "
           "resolution is required before confirmation or publication.";
  }
  // Two needs, A and B, read as "Complete the layout before saving: A, B." and a need that already
  // ends in a full stop does not get a second.
  if (!population.still_needed.empty()) {
    std::string reason = "Complete the layout before saving: ";
    for (std::size_t i = 0; i < population.still_needed.size(); ++i) {
      if (i > 0) reason += ", ";
      reason += population.still_needed[i];
    }
    if (!reason.ends_with('.')) reason += '.';
    return reason;
  }
  const core::interchange::LedgerImportSummary& s = population.summary;
  if (s.blocked > 0) return "Resolve " + std::to_string(s.blocked) + " blocked row(s) before export.";
  if (s.transactions == 0) return "Retain at least one posting before export.";
  if (s.accounts_diverged > 0) {
    return "Resolve source-control differences for " + std::to_string(s.accounts_diverged) +
           " account(s) before export.";
  }
  return std::nullopt;
}

}  // namespace ledvik::ledger_source
