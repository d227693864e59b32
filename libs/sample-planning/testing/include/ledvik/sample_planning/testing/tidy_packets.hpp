#pragma once
// The ledger tidy's interchange packets as small fixtures (postings whose raw
// amount cells give their amounts, a summary that agrees with them), for the
// tests of the programs that adopt them.
//
//   auto file = ledvik::sample_planning::testing::tidy_packets::packet(version_plain, {posting(2, 150)});

#include "interchange_import/testing/packet_fixtures.hpp"

namespace ledvik::sample_planning::testing {

namespace tidy_packets = interchange_import::testing;

}  // namespace ledvik::sample_planning::testing
