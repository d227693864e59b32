#pragma once
// Reading this process's environment variables.
//
// Values are bytes on this platform; env_text gives only values that are
// valid UTF-8, as the programs read their settings as Unicode text.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ledvik::platform {

// Every variable with its value as bytes (the first of repeated names wins).
[[nodiscard]] std::map<std::string, std::string> environment_snapshot();

// The value, or nullopt when the variable is unset or its value is not valid UTF-8.
[[nodiscard]] std::optional<std::string> env_text(std::string_view name);

// Whether the variable is set at all (an empty value counts as set).
[[nodiscard]] bool env_exists(std::string_view name);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

}  // namespace ledvik::platform
