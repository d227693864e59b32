#pragma once
// A finished SHA-256 digest written as its text form: 64 lower-case hex
// digits, two a byte, high half first.
//
//   std::array<char, 64> hex;
//   write_sha256_hex(digest, hex);

#include <span>

namespace ledvik::core {

void write_sha256_hex(std::span<const unsigned char, 32> digest, std::span<char, 64> hex) noexcept;

}  // namespace ledvik::core
