#pragma once
// A PPE section cut from a small full GL, with its scope, reconciliation and
// trial-balance reading (see trialbalance/testing/authority_fixtures.hpp), and
// the full GL written as the engagement's ledger sidecar, for the tests of the
// programs that check a section against the ledger it was cut from.
//
//   auto section = ledvik::sample_planning::testing::ppe_section();
//   ledvik::sample_planning::testing::write_sidecar(folder, section.scope.ledger.sidecar_file_name, section.full);

#include "trialbalance/testing/authority_fixtures.hpp"
