#pragma once
// The timestamps a selection records (a manual addition's time, a run's
// finalisation, an override's authorisation) are RFC 3339 date-times with an
// explicit offset: YYYY-MM-DDTHH:MM:SS, an optional fraction, then Z or
// +HH:MM / -HH:MM. A date alone, a time without an offset and anything
// around the text are refused. The text is kept exactly as written.

#include <string_view>

namespace ledvik::sample_planning::sampling {

[[nodiscard]] bool is_rfc3339_with_offset(std::string_view text) noexcept;

}  // namespace ledvik::sample_planning::sampling
