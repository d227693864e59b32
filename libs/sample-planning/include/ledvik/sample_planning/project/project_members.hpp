#pragma once
// The records a project and its snapshots carry whole that other modules
// declare, under the names the project records use.

#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planning::project {

using engagement::ResolvedEngagementFacts;
using section_scope::SectionAccountScope;
using trialbalance::StoredTrialBalanceRecon;

}  // namespace ledvik::sample_planning::project
