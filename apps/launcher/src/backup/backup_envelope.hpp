#pragma once
// The sealed backup: the archive encrypted with XChaCha20-Poly1305 under a
// key that Argon2id derives from the passphrase, carried with its salt,
// nonce and cost values in one compact JSON document.
//
//   LEDVIK_TRY_VOID(seal_backup_archive(archive_bytes, destination, passphrase));
//   LEDVIK_TRY(OpenedBackup backup, open_backup_file(path, passphrase));
//   LEDVIK_TRY(platform::ZipArchive zip, backup.archive());
//
// The key lives only in memory and is wiped as soon as it has been used; the
// passphrase is never written anywhere. A backup file is told apart by its
// first two bytes: "PK" is a plain archive, anything else an envelope.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"

namespace ledvik::launcher {

inline constexpr std::string_view envelope_format = "ledvik-toolkit-backup-encrypted";
inline constexpr std::string_view passphrase_needed_message = "This backup is encrypted — a passphrase is needed.";
inline constexpr std::string_view wrong_passphrase_message = "Wrong passphrase, or the backup file is damaged.";
inline constexpr std::string_view passphrase_required_message = "A passphrase is required for an encrypted backup.";
inline constexpr std::string_view not_a_backup_message = "This file is not a Ledvik backup.";
inline constexpr std::string_view not_an_envelope_message = "This file is not a valid encrypted Ledvik backup.";
inline constexpr std::string_view newer_backup_message =
    "This backup was made by a newer version of Ledvik Tools. Update Ledvik Tools first.";
inline constexpr std::string_view corrupt_envelope_message = "Corrupt backup envelope.";
// An archive is sealed, and an envelope opened, only up to this size.
inline constexpr std::uint64_t sealed_archive_limit = 4ull << 30;
inline constexpr std::string_view seal_too_large_message =
    "An encrypted backup can hold at most 4 GiB. Leave the field empty to make an unencrypted backup instead.";
inline constexpr std::string_view open_too_large_message =
    "This encrypted backup holds more than 4 GiB and cannot be opened.";

struct EncryptedEnvelope {
  std::string format{envelope_format};
  std::uint32_t version = 1;
  std::string kdf{"argon2id"};
  std::uint32_t m_cost_kib = 65536;
  std::uint32_t t_cost = 3;
  std::uint32_t p_cost = 1;
  std::string salt_b64;
  std::string nonce_b64;
  std::string ciphertext_b64;
};
constexpr auto record_schema(ledvik::records::For<EncryptedEnvelope>) {
  namespace r = ledvik::records;
  using E = EncryptedEnvelope;
  return r::schema<E>("struct EncryptedEnvelope", r::Unknown::Ignore, r::required("format", &E::format, r::text),
                      r::required("version", &E::version, r::u32), r::required("kdf", &E::kdf, r::text),
                      r::required("mCostKib", &E::m_cost_kib, r::u32), r::required("tCost", &E::t_cost, r::u32),
                      r::required("pCost", &E::p_cost, r::u32), r::required("saltB64", &E::salt_b64, r::text),
                      r::required("nonceB64", &E::nonce_b64, r::text),
                      r::required("ciphertextB64", &E::ciphertext_b64, r::text));
}

// The key, derivation and base64 are the platform's sealing; the texts are
// the launcher's.
using BackupKey = platform::SealingKey;

// Argon2id (version 0x13), 32 bytes; "KDF params: {}" or "Key derivation failed: {}".
[[nodiscard]] Result<BackupKey> derive_backup_key(std::string_view passphrase, std::span<const std::uint8_t> salt,
                                                  std::uint32_t m_cost_kib, std::uint32_t t_cost, std::uint32_t p_cost);

using platform::decode_base64;
using platform::encode_base64;

inline constexpr std::size_t envelope_tag_size = 16;

// Seals the archive (the first `plain_size` bytes of `buffer`, which has room
// for the 16-byte tag after them) where it lies, and hands the envelope's
// text to `emit` in order, a part at a time, with fresh salt and nonce.
using EnvelopeSink = std::function<Result<void>(std::string_view)>;
[[nodiscard]] Result<void> seal_into(std::span<std::uint8_t> buffer, std::size_t plain_size,
                                     std::string_view passphrase, const EnvelopeSink& emit);
// The envelope text for `archive` whole.
[[nodiscard]] Result<std::string> seal_archive_text(std::span<const std::uint8_t> archive, std::string_view passphrase);

// Seals `archive` into `destination` through its "ledvik-tmp-env" staging
// file, holding no second copy of it.
[[nodiscard]] Result<void> seal_backup_archive(std::span<std::uint8_t> buffer, std::size_t plain_size,
                                               const std::filesystem::path& destination, std::string_view passphrase);

// The plain archive an envelope's text holds.
[[nodiscard]] Result<std::vector<std::uint8_t>> open_envelope_text(std::string_view text,
                                                                   const std::optional<std::string>& passphrase);
[[nodiscard]] Result<std::vector<std::uint8_t>> open_envelope_text(std::string&& text,
                                                                   const std::optional<std::string>& passphrase);

// A backup file opened for reading: a plain archive is read from the file
// itself, a sealed one from its decrypted bytes in memory.
class OpenedBackup {
 public:
  OpenedBackup() = default;
  OpenedBackup(const OpenedBackup&) = delete;
  OpenedBackup& operator=(const OpenedBackup&) = delete;
  OpenedBackup(OpenedBackup&& other) noexcept;
  OpenedBackup& operator=(OpenedBackup&& other) noexcept;
  ~OpenedBackup();

  // A fresh reader over the archive; "This file is not a Ledvik backup."
  // when it is no zip.
  [[nodiscard]] Result<platform::ZipArchive> archive() const;
  [[nodiscard]] bool sealed() const { return fd_ < 0; }

 private:
  friend Result<OpenedBackup> open_backup_file(const std::filesystem::path&, const std::optional<std::string>&);
  int fd_ = -1;
  std::vector<std::uint8_t> plain_;
};

// Opens a backup of either kind; a passphrase that is empty counts as none.
[[nodiscard]] Result<OpenedBackup> open_backup_file(const std::filesystem::path& path,
                                                    const std::optional<std::string>& passphrase);

}  // namespace ledvik::launcher
