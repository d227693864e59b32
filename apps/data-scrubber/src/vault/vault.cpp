/*
 * Seals a text into a JSON vault file and opens such a file again. Sealing draws salt and nonce,
 * derives a key, encrypts one buffer in place, then carries the results through base64 into a
 * VaultFile record and out as text. Opening goes the other way, from record to bytes to plaintext,
 * and returns at the first step that fails, so the order of its checks decides which message a
 * file with several faults gets.
 */
#include "vault/vault.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/random/random_bytes.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace ledvik::data_scrubber {

namespace {

constexpr std::size_t salt_size = 16;

// The prefix tells refused costs from other failures: a zero time cost gives "KDF params: time
// cost is too small", a 4-byte salt gives "key derivation failed: salt is too short".
std::string key_failure_text(const platform::KeyFailure& failure) {
  return (failure.kind == platform::KeyFailureKind::Parameters ? "KDF params: " : "key derivation failed: ") +
         failure.reason;
}

}  // namespace

Result<std::string> vault_seal_with_costs(std::string_view passphrase, std::string_view plaintext,
                                          std::uint32_t m_cost_kib, std::uint32_t t_cost, std::uint32_t p_cost) {
  if (passphrase.empty()) return fail(std::string(empty_passphrase_message));
  std::array<std::uint8_t, salt_size> salt{};
  std::array<std::uint8_t, platform::sealing_nonce_size> nonce{};
  if (auto drawn = platform::fill_random_bytes(salt); !drawn) return fail("encryption failed");
  if (auto drawn = platform::fill_random_bytes(nonce); !drawn) return fail("encryption failed");
  auto key = platform::derive_sealing_key(passphrase, salt, {m_cost_kib, t_cost, p_cost});
  if (!key) return fail(key_failure_text(key.error()));
  std::vector<std::uint8_t> sealed(plaintext.begin(), plaintext.end());
  // The cipher works in place and needs room for its tag after the text: 11 bytes of plaintext
  // make a 27-byte buffer.
  sealed.resize(plaintext.size() + platform::sealing_tag_size);
  const std::optional<std::size_t> sealed_size = platform::seal_in_place(sealed, plaintext.size(), nonce, *key);
  key->wipe();
  if (!sealed_size) {
    platform::wipe_bytes(sealed);
    return fail(std::string("encryption failed"));
  }
  VaultFile file;
  file.m_cost_kib = m_cost_kib;
  file.t_cost = t_cost;
  file.p_cost = p_cost;
  file.salt_b64 = platform::encode_base64(salt);
  file.nonce_b64 = platform::encode_base64(nonce);
  file.ciphertext_b64 = platform::encode_base64(sealed);
  // A large vault's sealed bytes are let go before its text is made.
  std::vector<std::uint8_t>().swap(sealed);
  auto text = records::to_pretty_text(file);
  if (!text) return fail("Could not encode vault: " + text.error());
  return std::move(*text);
}

Result<std::string> vault_seal(std::string_view passphrase, std::string_view plaintext) {
  // New vaults take their costs from the record's default members. Changing those changes sealing,
  // but not the opening of existing files, which carry their own costs.
  const VaultFile defaults;
  return vault_seal_with_costs(passphrase, plaintext, defaults.m_cost_kib, defaults.t_cost, defaults.p_cost);
}

Result<std::string> vault_open(std::string_view passphrase, std::string_view vault_json) {
  auto file = records::read_record_from_text<VaultFile>(vault_json);
  if (!file) return fail(std::string(not_a_vault_message));
  if (file->format != vault_format || file->version != 1 || file->kdf != "argon2id") {
    return fail(std::string(unsupported_vault_message));
  }
  auto salt = platform::decode_base64(file->salt_b64);
  if (!salt) return fail(std::string("corrupted vault (salt)"));
  auto nonce = platform::decode_base64(file->nonce_b64);
  if (!nonce) return fail(std::string("corrupted vault (nonce)"));
  auto sealed = platform::decode_base64(file->ciphertext_b64);
  if (!sealed) return fail(std::string("corrupted vault (ciphertext)"));
  const platform::Argon2Costs costs{file->m_cost_kib, file->t_cost, file->p_cost};
  // A stored cost beyond the caps would have the derivation take whatever
  // memory or time the file asks for.
  if (auto refused = platform::stored_cost_refusal(costs)) return fail("KDF params: " + *refused);
  auto key = platform::derive_sealing_key(passphrase, *salt, costs);
  if (!key) return fail(key_failure_text(key.error()));
  // The span below has a fixed extent and would view that many bytes whatever the vector holds, so
  // a 23-byte nonce must be stopped here.
  if (nonce->size() != platform::sealing_nonce_size) return fail(std::string(nonce_length_message));
  const std::optional<std::size_t> plain_size = platform::open_in_place(
      *sealed, std::span<const std::uint8_t, platform::sealing_nonce_size>(nonce->data(), platform::sealing_nonce_size),
      *key);
  key->wipe();
  if (!plain_size) return fail(std::string(wrong_passphrase_message));
  std::string plain(reinterpret_cast<const char*>(sealed->data()), *plain_size);
  // Opening in place has turned this buffer into a second copy of the plaintext.
  platform::wipe_bytes(*sealed);
  // The tag proves the bytes unchanged, not that they are text: a file sealed over the byte 0xE9
  // alone decrypts and is refused here.
  if (!text::is_valid_utf8(plain)) {
    platform::wipe_text(plain);
    return fail(std::string(corrupted_contents_message));
  }
  return plain;
}

}  // namespace ledvik::data_scrubber
