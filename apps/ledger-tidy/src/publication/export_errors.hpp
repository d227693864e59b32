#pragma once
// The error records of the cleaned-ledger export, with their fixed codes and
// messages. Every message is the sentence the user reads and says what was
// not changed.

#include <string>
#include <string_view>

#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

using program_kit::CommandError;

inline constexpr std::string_view review_changed_code = "REVIEW_CHANGED";
inline constexpr std::string_view source_changed_code = "SOURCE_CHANGED";
inline constexpr std::string_view export_failed_code = "EXPORT_FAILED";
inline constexpr std::string_view mapping_incomplete_code = "MAPPING_INCOMPLETE";
inline constexpr std::string_view session_decode_failed_code = "SESSION_DECODE_FAILED";
inline constexpr std::string_view path_not_permitted_code = "PATH_NOT_PERMITTED";
inline constexpr std::string_view signed_source_invalid_code = "SIGNED_SOURCE_INVALID";
inline constexpr std::string_view export_json_invalid_code = "EXPORT_JSON_INVALID";
inline constexpr std::string_view legacy_source_invalid_code = "LEGACY_SOURCE_INVALID";
inline constexpr std::string_view signed_source_unsupported_code = "SIGNED_SOURCE_UNSUPPORTED";
inline constexpr std::string_view source_output_conflict_code = "SOURCE_OUTPUT_CONFLICT";

[[nodiscard]] CommandError review_changed();
[[nodiscard]] CommandError source_changed();
[[nodiscard]] CommandError export_failed();
// The same, for a publication that failed for `reason`: a full disk is said to be one.
[[nodiscard]] CommandError export_failed(std::string_view reason);
// "This layout is not ready to clean yet. Still needed: " + reason, ending in
// exactly one full stop.
[[nodiscard]] CommandError mapping_incomplete(std::string_view reason);
[[nodiscard]] CommandError session_decode_failed();
[[nodiscard]] CommandError path_not_permitted();
[[nodiscard]] CommandError signed_source_invalid(std::string message);

// `text` with a full stop added unless it already ends in one.
[[nodiscard]] std::string with_full_stop(std::string_view text);

}  // namespace ledvik::ledger_tidy
