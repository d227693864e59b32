#pragma once
// Section projects at each stage of their lifecycle (created, accepted and
// populated, previewed, finalised), built from a small generated ledger by
// the library's own operations, for the tests of the programs that embed
// them in engagements.
//
//   auto project = ledvik::sample_planning::testing::section_projects::finalised();

#include "project/lifecycle/lifecycle_fixture.hpp"

namespace ledvik::sample_planning::testing {

namespace section_projects = project::lifecycle_fixture;

}  // namespace ledvik::sample_planning::testing
