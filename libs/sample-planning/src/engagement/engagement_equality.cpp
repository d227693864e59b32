// Comparing accounts and engagements member by member, compiled once.
#include "ledvik/sample_planning/engagement/engagement_account.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"

namespace ledvik::sample_planning::engagement {

bool operator==(const EngagementAccount&, const EngagementAccount&) = default;
bool operator==(const Engagement&, const Engagement&) = default;

}  // namespace ledvik::sample_planning::engagement
