/*
 * Derives a key from a passphrase with Argon2id, encrypts and decrypts buffers in place with
 * XChaCha20-Poly1305, and converts between bytes and strict base64. A caller derives a SealingKey,
 * seals with it and a nonce, and needs the same key and nonce to open the result.
 * derive_sealing_key runs argon2_cost_refusal itself, while applying stored_cost_refusal is left
 * to the caller.
 */
#include "ledvik/platform/sealing/sealing.hpp"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>

namespace ledvik::platform {

namespace {

// libsodium takes nonce and key as bare pointers without a length, so these sizes must match its
// own or it would read past the end.
static_assert(sealing_nonce_size == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(sealing_tag_size == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(sealing_key_size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

bool sodium_ready() {
  // sodium_init gives 1 when the library is already initialised, which counts as success. The
  // static runs it once, even with several threads, and a failure is remembered too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The reason libargon2 gives, in plain words.
std::string argon2_reason(int code) {
  switch (code) {
    case ARGON2_SALT_TOO_SHORT: return "salt is too short";
    case ARGON2_SALT_TOO_LONG: return "salt is too long";
    case ARGON2_PWD_TOO_LONG: return "password is too long";
    case ARGON2_MEMORY_TOO_LITTLE: return "memory cost is too small";
    case ARGON2_MEMORY_TOO_MUCH: return "memory cost is too large";
    case ARGON2_TIME_TOO_SMALL: return "time cost is too small";
    case ARGON2_TIME_TOO_LARGE: return "time cost is too large";
    case ARGON2_LANES_TOO_FEW:
    case ARGON2_THREADS_TOO_FEW: return "not enough threads";
    case ARGON2_LANES_TOO_MANY:
    case ARGON2_THREADS_TOO_MANY: return "too many threads";
    case ARGON2_MEMORY_ALLOCATION_ERROR: return "memory allocation failed";
    case ARGON2_THREAD_FAIL: return "threading failure";
    default: return argon2_error_message(code);
  }
}

// The alphabet and its padding only: libsodium's decoder takes some bytes
// outside ASCII (0xFF) for characters of the alphabet.
bool only_base64_characters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
  });
}

}  // namespace

// The initialiser copies the bytes, so the source is wiped to leave a single live copy of the key.
SealingKey::SealingKey(SealingKey&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
SealingKey::~SealingKey() { wipe(); }
void SealingKey::wipe() noexcept { sodium_memzero(bytes_.data(), bytes_.size()); }

void wipe_bytes(std::span<std::uint8_t> bytes) noexcept { sodium_memzero(bytes.data(), bytes.size()); }
// The length stays as it was: the text becomes that many zero bytes, not an empty string.
void wipe_text(std::string& text) noexcept { sodium_memzero(text.data(), text.size()); }

std::optional<std::string> argon2_cost_refusal(Argon2Costs costs) {
  // Argon2 needs 8 KiB for each lane: 15 KiB with 2 lanes is refused because 15 < 16. The product
  // is taken in 64 bits, since 8 times a large lane count would wrap in 32.
  if (costs.m_cost_kib < 8 || static_cast<std::uint64_t>(costs.m_cost_kib) < 8ull * costs.p_cost) {
    return "memory cost is too small";
  }
  if (costs.t_cost == 0) return "time cost is too small";
  if (costs.p_cost == 0) return "not enough threads";
  return std::nullopt;
}

// Checks upper limits only, and a cost equal to its cap passes. Costs too small for Argon2 pass
// here as well, so this does not replace argon2_cost_refusal.
std::optional<std::string> stored_cost_refusal(Argon2Costs costs) {
  if (costs.m_cost_kib > stored_cost_caps.m_cost_kib) return "memory cost is too large";
  if (costs.t_cost > stored_cost_caps.t_cost) return "time cost is too large";
  if (costs.p_cost > stored_cost_caps.p_cost) return "too many threads";
  return std::nullopt;
}

Result<SealingKey, KeyFailure> derive_sealing_key(std::string_view passphrase, std::span<const std::uint8_t> salt,
                                                  Argon2Costs costs) {
  if (auto refused = argon2_cost_refusal(costs)) return fail(KeyFailure{KeyFailureKind::Parameters, *refused});
  SealingKey key;
  const int status = argon2id_hash_raw(costs.t_cost, costs.m_cost_kib, costs.p_cost, passphrase.data(),
                                       passphrase.size(), salt.data(), salt.size(), key.bytes().data(),
                                       key.bytes().size());
  // The salt length is judged by libargon2, not by the cost check, so a short salt ends here as
  // Derivation and not as Parameters.
  if (status != ARGON2_OK) return fail(KeyFailure{KeyFailureKind::Derivation, argon2_reason(status)});
  return key;
}

std::optional<std::size_t> seal_in_place(std::span<std::uint8_t> buffer, std::size_t plain_size,
                                         std::span<const std::uint8_t, sealing_nonce_size> nonce,
                                         const SealingKey& key) {
  // Comparing the sizes first keeps the subtraction from wrapping below zero. With a 29-byte
  // buffer, 13 plain bytes leave exactly 16 for the tag; 14 leave 15 and are refused.
  if (!sodium_ready() || buffer.size() < plain_size || buffer.size() - plain_size < sealing_tag_size ||
      plain_size > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) {
    return std::nullopt;
  }
  unsigned long long sealed_size = 0;
  // Input and output may be the same memory; the tag goes after the ciphertext. A nonce must not
  // be used twice with one key.
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(buffer.data(), &sealed_size, buffer.data(), plain_size, nullptr, 0,
                                                 nullptr, nonce.data(), key.bytes().data()) != 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(sealed_size);
}

std::optional<std::size_t> open_in_place(std::span<std::uint8_t> sealed,
                                         std::span<const std::uint8_t, sealing_nonce_size> nonce,
                                         const SealingKey& key) {
  if (!sodium_ready() || sealed.size() < sealing_tag_size) return std::nullopt;
  unsigned long long plain_size = 0;
  // The tag is verified here, so a wrong key, a wrong nonce and changed bytes all give the same
  // empty result. After a failure the buffer may have been overwritten; another try needs a fresh
  // copy.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(sealed.data(), &plain_size, nullptr, sealed.data(), sealed.size(),
                                                 nullptr, 0, nonce.data(), key.bytes().data()) != 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(plain_size);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (!sodium_ready() || !only_base64_characters(text)) return std::nullopt;
  // Four characters give at most three bytes, and the extra 3 cover an incomplete last group.
  // "aGk=" gets room for 6 and is cut to 2 below.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  // Given an end pointer, libsodium reports success even when characters are left over.
  // "aGVsbG8==" stops before its second '=' and is refused here.
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(length);
  return out;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  // The encoded length counts a terminating zero: 5 bytes need 8 characters plus 1, so 9 is cut
  // back to 8.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

}  // namespace ledvik::platform
