#pragma once
// Bytes from the operating system's cryptographic random source (getrandom
// on Linux), for keys and seeds that must not be guessable.
//
//   std::array<std::uint8_t, 32> bytes{};
//   LEDVIK_TRY_VOID(ledvik::platform::fill_random_bytes(bytes));
//
// An interrupted call is repeated; a failure of the source gives its own
// text (strerror) and leaves the bytes unspecified.

#include <cstdint>
#include <span>
#include <string>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

[[nodiscard]] Result<void> fill_random_bytes(std::span<std::uint8_t> bytes);

// The bytes as lower-case hexadecimal, high four bits first.
[[nodiscard]] std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace ledvik::platform
