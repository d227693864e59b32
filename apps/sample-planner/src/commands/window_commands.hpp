#pragma once
// The three commands answered at once on the thread that delivered the call:
// the launch target, a fresh selection seed and the method disclosure. None
// touches a file or a dialog.

#include <array>
#include <cstdint>
#include <string>

#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// {"clientName": text or null, "yearEnd": text or null}: the adopted client,
// else the trimmed, non-blank launch environment.
[[nodiscard]] std::string launch_target_json();

// 64 lower-case hex digits, high half of each byte first.
[[nodiscard]] std::string seed_hex(const std::array<std::uint8_t, 32>& bytes);

// A new seed from the system's cryptographic random source, as a JSON string;
// AUDIT_SELECTION_SEED_UNAVAILABLE when that source cannot be read (never a
// weaker seed).
[[nodiscard]] CommandAnswer selection_seed_answer();

// The disclosure of this build; NOT_AVAILABLE while the sampling modules whose
// texts it carries are not part of the build.
[[nodiscard]] CommandAnswer method_disclosure_answer();

}  // namespace ledvik::sample_planner
