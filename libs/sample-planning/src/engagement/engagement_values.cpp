// Copying, moving and destroying accounts and engagements: each holds whole
// projects, so these are compiled here once rather than in every source that
// handles one (their comparison is in engagement_equality.cpp).
#include "ledvik/sample_planning/engagement/engagement_account.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"

namespace ledvik::sample_planning::engagement {

EngagementAccount::EngagementAccount() = default;
EngagementAccount::EngagementAccount(const EngagementAccount&) = default;
EngagementAccount::EngagementAccount(EngagementAccount&&) noexcept = default;
EngagementAccount& EngagementAccount::operator=(const EngagementAccount&) = default;
EngagementAccount& EngagementAccount::operator=(EngagementAccount&&) noexcept = default;
EngagementAccount::~EngagementAccount() = default;

Engagement::Engagement() = default;
Engagement::Engagement(const Engagement&) = default;
Engagement::Engagement(Engagement&&) noexcept = default;
Engagement& Engagement::operator=(const Engagement&) = default;
Engagement& Engagement::operator=(Engagement&&) noexcept = default;
Engagement::~Engagement() = default;

}  // namespace ledvik::sample_planning::engagement
