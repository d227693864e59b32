#pragma once
// The two identities of a source file's bytes, and the two kinds of
// fingerprint text the evidence records carry.
//
//   native_source_fingerprint(bytes)  SipHash-1-3 with both keys zero over the
//                                     byte count (8 bytes, little-endian)
//                                     followed by the bytes; lower-case hex
//                                     without leading zeros ("bd60acb658c79e45"
//                                     for no bytes, "0" for a zero hash)
//   source_sha256_hex(bytes)          SHA-256, 64 lower-case hex digits
//
// "sourceFingerprint" means one or the other depending on the record: the
// signed and legacy evidence records name a file by its native fingerprint
// (`NativeFingerprint`), the trial-balance measure evidence names a workbook by
// 64 hex digits of SHA-256 (`Sha256Fingerprint`). Both keep the text exactly as
// read; the checks of their form belong to the evidence rules.

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::core {

// A native fingerprint as text: unpadded lower-case hex of a 64-bit value.
struct NativeFingerprint {
  std::string hex;
  friend bool operator==(const NativeFingerprint&, const NativeFingerprint&) = default;
  friend auto operator<=>(const NativeFingerprint&, const NativeFingerprint&) = default;
};

// A SHA-256 fingerprint as text: 64 lower-case hex digits.
struct Sha256Fingerprint {
  std::string hex;
  friend bool operator==(const Sha256Fingerprint&, const Sha256Fingerprint&) = default;
  friend auto operator<=>(const Sha256Fingerprint&, const Sha256Fingerprint&) = default;
};

// SipHash-1-3, keys zero, over the 8-byte little-endian length and the bytes.
[[nodiscard]] std::uint64_t native_fingerprint_value(std::span<const unsigned char> bytes) noexcept;
[[nodiscard]] NativeFingerprint native_source_fingerprint(std::span<const unsigned char> bytes);
[[nodiscard]] NativeFingerprint native_source_fingerprint(std::string_view bytes);

// Lower-case hex without leading zeros ("0" for zero).
[[nodiscard]] std::string unpadded_hex(std::uint64_t value);

// SHA-256 computed piece by piece: feed any number of `update`s, then
// `finish` once for 64 lower-case hex digits. The digest is that of all the
// bytes fed, however they were split. A failure of the digest machinery is
// kept and given by `finish`.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  Sha256Stream(Sha256Stream&& other) noexcept;
  Sha256Stream& operator=(Sha256Stream&& other) noexcept;

  void update(std::string_view bytes) noexcept;
  // One part of a framed sequence: its byte count as 8 bytes, big-endian,
  // then its bytes, so that no two sequences of parts feed the same bytes.
  void update_framed(std::string_view part) noexcept;
  [[nodiscard]] Result<std::string> finish();

 private:
  void* context_ = nullptr;  // the digest context
  bool failed_ = false;
  bool finished_ = false;
};

// SHA-256 through OpenSSL; fails only when OpenSSL cannot run the digest.
[[nodiscard]] Result<std::string> source_sha256_hex(std::span<const unsigned char> bytes);
[[nodiscard]] Result<std::string> source_sha256_hex(std::string_view bytes);

}  // namespace ledvik::core
