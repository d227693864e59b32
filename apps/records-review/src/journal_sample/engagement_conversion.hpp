#pragma once
// A saved journal-picker engagement made into the sample packet the picker
// would have exported from it: the backup read and gated by kind and
// version, its receipt checked and its journals proved against it, the
// sample selected again from the saved population under the saved settings
// and choices, and the packet written as compact JSON with the members of
// every object in byte order. A pure function of the bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::records_review {

// SAMPLE_JSON_READ_FAILED: the sample names no client or year end.
[[nodiscard]] program_kit::CommandError sample_missing_client();
// SAMPLE_JSON_READ_FAILED: a saved engagement whose report had no Posted journal to sample.
[[nodiscard]] program_kit::CommandError engagement_review_only();

// Whole cents as the packet's exact amount text: "1" for 100, "1.50" for
// 150, "-0.05" for -5.
[[nodiscard]] std::string cents_to_decimal(std::int64_t cents);

// The packet text, or `sample_not_a_packet`, `sample_evidence_mismatch`,
// `sample_missing_client`, `engagement_review_only` or the receipt check's
// refusal. The caller has recognised the bytes as a saved engagement.
[[nodiscard]] Result<std::string, program_kit::CommandError> convert_engagement_backup(std::string_view bytes);

}  // namespace ledvik::records_review
