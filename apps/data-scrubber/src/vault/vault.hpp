#pragma once
// The passphrase vault: a text sealed under a passphrase into a
// self-describing JSON file, and opened again.
//
//   LEDVIK_TRY(std::string sealed, vault_seal(passphrase, mapping_json));
//   LEDVIK_TRY(std::string plain, vault_open(passphrase, sealed));
//
// The key comes from Argon2id over the passphrase and a fresh 16-byte salt,
// the text is encrypted with XChaCha20-Poly1305 under a fresh 24-byte nonce.
// Opening honours the costs the file names, up to the platform's caps for
// stored costs (a larger one is refused before any derivation). A wrong
// passphrase and a damaged file give the same text. Neither touches the
// disk; the key is wiped once used, and nothing keeps the passphrase.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::data_scrubber {

inline constexpr std::string_view vault_format = "ledvik-vault";
inline constexpr std::string_view empty_passphrase_message = "Passphrase must not be empty.";
inline constexpr std::string_view not_a_vault_message = "This file is not a valid vault file.";
inline constexpr std::string_view unsupported_vault_message = "Unsupported vault format.";
inline constexpr std::string_view wrong_passphrase_message = "Incorrect passphrase or corrupted vault.";
inline constexpr std::string_view corrupted_contents_message = "Corrupted vault contents.";
inline constexpr std::string_view nonce_length_message = "corrupted vault (nonce length)";
inline constexpr std::string_view plaintext_not_utf8_message = "The text to seal is not UTF-8.";

// The sealed file, its members written in this order.
struct VaultFile {
  std::string format{vault_format};
  std::uint32_t version = 1;
  std::string kdf{"argon2id"};
  std::uint32_t m_cost_kib = 65536;
  std::uint32_t t_cost = 3;
  std::uint32_t p_cost = 1;
  std::string salt_b64;
  std::string nonce_b64;
  std::string ciphertext_b64;
};
constexpr auto record_schema(records::For<VaultFile>) {
  namespace r = records;
  using V = VaultFile;
  return r::schema<V>("struct VaultFile", r::Unknown::Ignore, r::required("format", &V::format, r::text),
                      r::required("version", &V::version, r::u32), r::required("kdf", &V::kdf, r::text),
                      r::required("m_cost_kib", &V::m_cost_kib, r::u32), r::required("t_cost", &V::t_cost, r::u32),
                      r::required("p_cost", &V::p_cost, r::u32), r::required("salt_b64", &V::salt_b64, r::text),
                      r::required("nonce_b64", &V::nonce_b64, r::text),
                      r::required("ciphertext_b64", &V::ciphertext_b64, r::text));
}

// The sealed file as pretty JSON text (two-space indent, no final line break).
[[nodiscard]] Result<std::string> vault_seal(std::string_view passphrase, std::string_view plaintext);
[[nodiscard]] Result<std::string> vault_open(std::string_view passphrase, std::string_view vault_json);

// Seals under the given costs (the program always seals with 65536, 3, 1;
// other costs make files as another tool might have).
[[nodiscard]] Result<std::string> vault_seal_with_costs(std::string_view passphrase, std::string_view plaintext,
                                                        std::uint32_t m_cost_kib, std::uint32_t t_cost,
                                                        std::uint32_t p_cost);

}  // namespace ledvik::data_scrubber
