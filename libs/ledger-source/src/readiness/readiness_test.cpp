// Readiness of a population for publication: the reasons come in a fixed
// order, the first that holds wins, and a population read here is readable.

#include "ledvik/ledger_source/readiness/readiness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

// Two transactions and otherwise default fields make a population that nothing holds back, so each
// reason in the test is one the test has switched on itself.
PopulationReadiness ready() {
  MappedPopulation population;
  population.summary.transactions = 2;
  return readiness_facts(population);
}

// Ranking is tested by making seven reasons hold at once and removing them from the front, one at
// a time.
TEST(CleanedLedgerReadiness, TheFirstReasonThatHoldsWins) {
  EXPECT_EQ(cleaned_ledger_readiness(ready()), std::nullopt);
  PopulationReadiness all = ready();
  all.refusal = "The reading's own refusal.";
  all.review_only = true;
  all.still_needed = {"Date", "Debit or Credit"};
  all.summary.blocked = 3;
  all.summary.transactions = 0;
  all.summary.accounts_diverged = 2;
  // Each reason in turn, with every later one still holding.
  const std::vector<std::string> expected = {
      "Read and apply the original source natively before publication; deserialized or UI-only results have no "
      "native publication receipt.",
      "The reading's own refusal.",
      "The original signed amount with a separate D/C indicator is review only; a supported evidence-backed "
      "resolution is required before confirmation or publication.",
      "Complete the layout before saving: Date, Debit or Credit.",
      "Resolve 3 blocked row(s) before export.",
      "Retain at least one posting before export.",
      "Resolve source-control differences for 2 account(s) before export.",
  };
  all.readable = false;
  // Entry i of this list removes the reason whose text is entry i of expected. A new reason must
  // enter both lists at the same index, or the loop compares the wrong pair.
  const std::vector<std::function<void(PopulationReadiness&)>> clear = {
      [](PopulationReadiness& p) { p.readable = true; },       [](PopulationReadiness& p) { p.refusal.reset(); },
      [](PopulationReadiness& p) { p.review_only = false; },   [](PopulationReadiness& p) { p.still_needed.clear(); },
      [](PopulationReadiness& p) { p.summary.blocked = 0; },  [](PopulationReadiness& p) { p.summary.transactions = 1; },
      [](PopulationReadiness& p) { p.summary.accounts_diverged = 0; },
  };
  // At step i the reasons before i are gone and the later ones still hold, so message i shows only
  // if it outranks those. At i = 3, for example, the two needed entries are joined as "Date, Debit
  // or Credit" while blocked rows, missing postings and diverged accounts still wait behind them.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cleaned_ledger_readiness(all), expected[i]);
    clear[i](all);
  }
  EXPECT_EQ(cleaned_ledger_readiness(all), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
