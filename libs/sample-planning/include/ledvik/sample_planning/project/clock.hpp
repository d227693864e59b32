#pragma once
// The present instant, from the system clock: the one time a call stamps
// its history events, acceptances and reviews with.

#include "ledvik/core/records/instant.hpp"

namespace ledvik::sample_planning::project {

[[nodiscard]] records::UtcInstant utc_now() noexcept;

}  // namespace ledvik::sample_planning::project
