/*
 * Reads the system clock as whole seconds since the epoch plus the nanoseconds left over.
 */
#include "ledvik/sample_planning/project/clock.hpp"

#include <chrono>

namespace ledvik::sample_planning::project {

records::UtcInstant utc_now() noexcept {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  // Subtracting whole seconds leaves the fraction: 1.25 s gives 1 and 250000000.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return records::UtcInstant{seconds.count(), static_cast<std::uint32_t>(nanos.count())};
}

}  // namespace ledvik::sample_planning::project
