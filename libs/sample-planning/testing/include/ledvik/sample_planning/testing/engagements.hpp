#pragma once
// Engagement documents for the tests of the programs that read a planner
// engagement: the engagement details, accounts and stored text of
// engagement/engagement_fixture.hpp (client "Acme (Pty) Ltd", year end
// 2025-02-28), with the validator that faults no project.
//
//   auto e = ledvik::sample_planning::testing::engagements::engagement();
//   write(folder / "audit-engagement.json", ledvik::sample_planning::testing::engagements::stored_text(e));

#include "engagement/engagement_fixture.hpp"

namespace ledvik::sample_planning::testing {

namespace engagements = engagement::testing;

}  // namespace ledvik::sample_planning::testing
