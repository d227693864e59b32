#pragma once
// A sealed engagement ledger over the example import, for the tests of the
// sidecar's loader and of the storage that saves and opens it.

#include <string>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"

namespace ledvik::sample_planning::testing {

// `disclosure` tells two ledgers of one import apart.
inline engagement::EngagementLedger sealed_example_ledger(std::string disclosure = "Rows were read from sheet GL.") {
  ExampleLedger example;
  auto import = run_ledger_import(example.input);
  if (!import) std::abort();
  auto accepted = accept_import_record(*import, "Ana", *records::parse_rfc3339("2025-03-01T09:30:00Z"));
  if (!accepted) std::abort();
  engagement::EngagementLedger ledger;
  ledger.ledger_id = "ledger-aaaaaaaaaaaaaaaa";
  ledger.engagement_id = "eng-1";
  ledger.read_disclosure = {std::move(disclosure)};
  ledger.accepted = std::move(accepted).value();
  ledger.fingerprint = *engagement::engagement_ledger_fingerprint(ledger);
  return ledger;
}

}  // namespace ledvik::sample_planning::testing
