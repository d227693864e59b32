#pragma once
// Sealing bytes under a passphrase: a 32-byte key that Argon2id (version
// 0x13) derives from the passphrase and a salt, and XChaCha20-Poly1305 with a
// 24-byte nonce and the 16-byte tag after the ciphertext, no associated data.
//
//   LEDVIK_TRY(SealingKey key, derive_sealing_key(passphrase, salt, costs));   // a KeyFailure
//   const std::size_t sealed = seal_in_place(buffer, plain_size, nonce, key);  // tag appended
//   key.wipe();
//
// The texts are the callers': a failure here is a kind and a reason
// ("memory cost is too small", "salt is too short"), which each caller puts
// after its own words. The key wipes itself when it goes; nothing here keeps
// or writes the passphrase. Base64 is the standard alphabet, padded, read
// strictly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

inline constexpr std::size_t sealing_key_size = 32;
inline constexpr std::size_t sealing_nonce_size = 24;
inline constexpr std::size_t sealing_tag_size = 16;

// A 32-byte key that wipes itself when it goes.
class SealingKey {
 public:
  SealingKey() = default;
  SealingKey(const SealingKey&) = delete;
  SealingKey& operator=(const SealingKey&) = delete;
  SealingKey(SealingKey&& other) noexcept;
  SealingKey& operator=(SealingKey&&) = delete;
  ~SealingKey();
  [[nodiscard]] std::span<std::uint8_t, sealing_key_size> bytes() { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t, sealing_key_size> bytes() const { return bytes_; }
  void wipe() noexcept;

 private:
  std::array<std::uint8_t, sealing_key_size> bytes_{};
};

// Overwrites `bytes` with zeros in a way the compiler keeps.
void wipe_bytes(std::span<std::uint8_t> bytes) noexcept;
void wipe_text(std::string& text) noexcept;

struct Argon2Costs {
  std::uint32_t m_cost_kib = 65536;  // memory, KiB
  std::uint32_t t_cost = 3;          // passes
  std::uint32_t p_cost = 1;          // lanes
};

// The largest costs a stored file may ask for: derivation with more would
// let a file claim terabytes of memory or hours of work.
inline constexpr Argon2Costs stored_cost_caps{262144, 16, 8};

// Parameters: the costs are refused before any derivation; Derivation:
// libargon2 refused or failed (a salt shorter than 8 bytes, memory).
enum class KeyFailureKind { Parameters, Derivation };
struct KeyFailure {
  KeyFailureKind kind = KeyFailureKind::Derivation;
  std::string reason;
};

// The reason when `costs` are ones Argon2 refuses (memory below 8 KiB per
// lane, no pass, no lane), nothing when they are acceptable.
[[nodiscard]] std::optional<std::string> argon2_cost_refusal(Argon2Costs costs);
// The reason when `costs` exceed stored_cost_caps, nothing otherwise.
[[nodiscard]] std::optional<std::string> stored_cost_refusal(Argon2Costs costs);

// Argon2id, 32 bytes, after argon2_cost_refusal.
[[nodiscard]] Result<SealingKey, KeyFailure> derive_sealing_key(std::string_view passphrase,
                                                                std::span<const std::uint8_t> salt, Argon2Costs costs);

// Encrypts the first `plain_size` bytes of `buffer` where they lie and puts
// the tag after them; the sealed size (plain_size + 16), or nothing when the
// buffer has no room for the tag or the message is too long for the cipher.
[[nodiscard]] std::optional<std::size_t> seal_in_place(std::span<std::uint8_t> buffer, std::size_t plain_size,
                                                       std::span<const std::uint8_t, sealing_nonce_size> nonce,
                                                       const SealingKey& key);
// Decrypts `sealed` (ciphertext and tag) where it lies, checking the tag in
// constant time; the plaintext's size, or nothing when the tag does not
// match or the bytes are shorter than the tag (nothing is released then).
[[nodiscard]] std::optional<std::size_t> open_in_place(std::span<std::uint8_t> sealed,
                                                       std::span<const std::uint8_t, sealing_nonce_size> nonce,
                                                       const SealingKey& key);

// Strict base64: the standard alphabet, padding required, no stray bits and
// no white space; nothing otherwise.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
[[nodiscard]] std::string encode_base64(std::span<const std::uint8_t> bytes);

}  // namespace ledvik::platform
