/*
 * Seals an archive under a passphrase into a JSON envelope, and opens either such an envelope or a
 * plain zip. Sealing works inside the caller's buffer and hands the text in pieces to a sink,
 * which either collects it in memory or writes a staging file that is renamed at the end. Opening
 * looks at the first two bytes: a zip stays an open file, anything else is read as an envelope and
 * decrypted into memory, and OpenedBackup covers both. The salt, nonce and cost settings travel in
 * the envelope, so opening it takes only the passphrase.
 */
#include "backup/backup_envelope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "backup/backup_archive.hpp"
#include "backup/file_io.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/random/random_bytes.hpp"

namespace ledvik::launcher {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t salt_size = 16;
constexpr std::size_t nonce_size = platform::sealing_nonce_size;
constexpr std::size_t tag_size = platform::sealing_tag_size;

std::string envelope_errno_text(int code) { return std::strerror(code); }

// Where the ciphertext's characters stand in an envelope's text, when they can
// be taken as they are: the text has no escape at all (so no text in it holds
// a quote), names the member once, and its value holds no control character.
std::optional<std::pair<std::size_t, std::size_t>> plain_ciphertext_range(std::string_view text) {
  constexpr std::string_view key = "\"ciphertextB64\"";
  if (text.find('\\') != std::string_view::npos) return std::nullopt;
  const std::size_t at = text.find(key);
  // A second mention of the name makes the position ambiguous, so such a text is left to the full
  // JSON reader, as is each other case that returns nullopt here.
  if (at == std::string_view::npos || text.find(key, at + 1) != std::string_view::npos) return std::nullopt;
  std::size_t i = at + key.size();
  auto skip_space = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  skip_space();
  if (i >= text.size() || text[i] != ':') return std::nullopt;
  ++i;
  skip_space();
  if (i >= text.size() || text[i] != '"') return std::nullopt;
  const std::size_t start = i + 1;
  // With no backslash anywhere in the text, the next quote must be the one that ends the value.
  const std::size_t end = text.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  for (std::size_t k = start; k < end; ++k) {
    if (static_cast<unsigned char>(text[k]) < 0x20) return std::nullopt;
  }
  // The end is exclusive. In {"ciphertextB64":"QUJD"} the key is found at 1 and is 15 long, the
  // colon is at 16, the opening quote at 17, and the result is 18 and 22.
  return std::pair{start, end};
}

}  // namespace

Result<BackupKey> derive_backup_key(std::string_view passphrase, std::span<const std::uint8_t> salt,
                                    std::uint32_t m_cost_kib, std::uint32_t t_cost, std::uint32_t p_cost) {
  auto key = platform::derive_sealing_key(passphrase, salt, {m_cost_kib, t_cost, p_cost});
  if (!key) {
    const platform::KeyFailure& failure = key.error();
    return fail((failure.kind == platform::KeyFailureKind::Parameters ? "KDF params: " : "Key derivation failed: ") +
                failure.reason);
  }
  return std::move(*key);
}

Result<void> seal_into(std::span<std::uint8_t> buffer, std::size_t plain_size, std::string_view passphrase,
                       const EnvelopeSink& emit) {
  if (passphrase.empty()) return fail(std::string(passphrase_required_message));
  // The buffer must have room for the tag behind the archive, because sealing adds it in place.
  if (buffer.size() < plain_size + tag_size) return fail(std::string("Encryption failed."));
  if (plain_size > sealed_archive_limit) return fail(std::string(seal_too_large_message));
  std::array<std::uint8_t, salt_size> salt{};
  std::array<std::uint8_t, nonce_size> nonce{};
  // A new salt gives the same passphrase a different key for each backup, and a new nonce keeps a
  // key and nonce pair from being used twice.
  if (auto drawn = platform::fill_random_bytes(salt); !drawn) return fail("Cannot draw random bytes: " + drawn.error());
  if (auto drawn = platform::fill_random_bytes(nonce); !drawn) return fail("Cannot draw random bytes: " + drawn.error());
  const EncryptedEnvelope envelope;
  LEDVIK_TRY(BackupKey key, derive_backup_key(passphrase, salt, envelope.m_cost_kib, envelope.t_cost, envelope.p_cost));
  // Sealed where it lies: the ciphertext replaces the archive, the tag follows.
  std::uint8_t* archive = buffer.data();
  const std::optional<std::size_t> sealed_size = platform::seal_in_place(buffer, plain_size, nonce, key);
  // Wiped before the result is looked at, so the key is gone whether sealing worked or not.
  key.wipe();
  if (!sealed_size) return fail(std::string("Encryption failed."));
  // The members in their order, compact; base64 has nothing to escape, so
  // the ciphertext is encoded a slice at a time straight into the output.
  std::string head = "{\"format\":\"" + envelope.format + "\",\"version\":" + std::to_string(envelope.version) +
                     ",\"kdf\":\"" + envelope.kdf + "\",\"mCostKib\":" + std::to_string(envelope.m_cost_kib) +
                     ",\"tCost\":" + std::to_string(envelope.t_cost) + ",\"pCost\":" + std::to_string(envelope.p_cost) +
                     ",\"saltB64\":\"" + encode_base64(salt) + "\",\"nonceB64\":\"" + encode_base64(nonce) +
                     "\",\"ciphertextB64\":\"";
  LEDVIK_TRY_VOID(emit(head));
  // The slice is a multiple of three bytes: 196608 bytes become exactly 262144 characters with no
  // padding. Any other size could put "=" in the middle of the joined base64; as it is, only the
  // last slice can end with it.
  constexpr std::size_t slice = 3 * 65536;
  for (std::size_t at = 0; at < *sealed_size; at += slice) {
    const std::size_t n = std::min<std::size_t>(slice, *sealed_size - at);
    LEDVIK_TRY_VOID(emit(encode_base64(std::span<const std::uint8_t>(archive + at, n))));
  }
  return emit("\"}");
}

Result<std::string> seal_archive_text(std::span<const std::uint8_t> archive, std::string_view passphrase) {
  // Sealing overwrites its buffer and needs room for the tag, so it works on a copy and the
  // caller's archive stays as it was.
  std::vector<std::uint8_t> copy(archive.size() + tag_size);
  std::copy(archive.begin(), archive.end(), copy.begin());
  std::string text;
  LEDVIK_TRY_VOID(seal_into(copy, archive.size(), passphrase, [&](std::string_view part) -> Result<void> {
    text.append(part);
    return ok();
  }));
  return text;
}

// The buffer holds ciphertext after this call, so the caller can't use it as an archive again.
Result<void> seal_backup_archive(std::span<std::uint8_t> buffer, std::size_t plain_size, const fs::path& destination,
                                 std::string_view passphrase) {
  if (passphrase.empty()) return fail(std::string(passphrase_required_message));
  const fs::path staging = with_extension(destination, "ledvik-tmp-env");
  int fd = -1;
  int code = 0;
  auto sealed = seal_into(buffer, plain_size, passphrase, [&](std::string_view part) -> Result<void> {
    // The first piece arrives only after the key is derived and the archive sealed, so a failure
    // before that creates no staging file.
    if (fd < 0) {
      fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return fail("Cannot write backup file: " + envelope_errno_text(errno));
    }
    auto wrote = write_all(fd, part);
    if (!wrote) return fail("Cannot write backup file: " + wrote.error());
    return ok();
  });
  // The contents must reach the disk before the rename; otherwise a power cut could leave the
  // backup's name on an incomplete file. A successful seal has emitted at least the head, so fd is
  // open here.
  if (sealed && ::fsync(fd) != 0) sealed = fail("Cannot write backup file: " + envelope_errno_text(errno));
  if (fd >= 0) ::close(fd);
  if (!sealed) return sealed;
  if (::rename(staging.c_str(), destination.c_str()) != 0) {
    // Saved first, because removing the staging file may change errno.
    code = errno;
    std::error_code ignored;
    fs::remove(staging, ignored);
    return fail("Cannot finalise backup file: " + envelope_errno_text(code));
  }
  // The rename is an entry in the folder, so the folder is flushed too. A bare file name has no
  // parent path and lies in the current folder. The result is not checked, as the backup already
  // stands under its name.
  flush_path(destination.has_parent_path() ? destination.parent_path() : fs::path("."));
  return ok();
}

Result<std::vector<std::uint8_t>> open_envelope_text(std::string_view text, const std::optional<std::string>& passphrase) {
  std::string owned(text);
  // std::move picks the overload that consumes its text; without it this call would choose the
  // string_view overload again and never end.
  return open_envelope_text(std::move(owned), passphrase);
}

Result<std::vector<std::uint8_t>> open_envelope_text(std::string&& text, const std::optional<std::string>& passphrase) {
  if (!platform::is_valid_utf8(text)) return fail(std::string(not_a_backup_message));
  const bool has_passphrase = passphrase && !passphrase->empty();
  if (!has_passphrase) {
    // Without a passphrase, the format's name anywhere in the text is enough to ask for one
    // instead of rejecting the file.
    if (text.find(envelope_format) != std::string_view::npos) return fail(std::string(passphrase_needed_message));
    return fail(std::string(not_a_backup_message));
  }
  // The ciphertext is most of the text: where it stands as plain characters
  // it is read in place, and the rest of the envelope is read without it.
  const std::optional<std::pair<std::size_t, std::size_t>> raw = plain_ciphertext_range(text);
  Result<EncryptedEnvelope> envelope = fail(std::string());
  if (raw) {
    // Both quotes stay, so the member is still present, only without its characters:
    // {"ciphertextB64":"QUJD"} is read as {"ciphertextB64":""}.
    std::string rest = text.substr(0, raw->first);
    rest.append(text, raw->second);
    envelope = records::read_record_from_text<EncryptedEnvelope>(rest);
  } else {
    envelope = records::read_record_from_text<EncryptedEnvelope>(text);
  }
  if (!envelope || envelope->format != envelope_format) return fail(std::string(not_an_envelope_message));
  if (envelope->version > 1) return fail(std::string(newer_backup_message));
  if (envelope->kdf != "argon2id") return fail(std::string(corrupt_envelope_message));
  // The costs come from the file, so they are checked before key derivation spends that much
  // memory and time on them.
  if (platform::stored_cost_refusal({envelope->m_cost_kib, envelope->t_cost, envelope->p_cost})) {
    return fail(std::string(corrupt_envelope_message));
  }
  auto salt = decode_base64(envelope->salt_b64);
  if (!salt) return fail(std::string(corrupt_envelope_message));
  auto nonce = decode_base64(envelope->nonce_b64);
  if (!nonce || nonce->size() != nonce_size) return fail(std::string(corrupt_envelope_message));
  auto sealed = decode_base64(raw ? std::string_view(text).substr(raw->first, raw->second - raw->first)
                                  : std::string_view(envelope->ciphertext_b64));
  // Released only now, since the view decoded above may point into it, and before the key
  // derivation, which needs memory of its own.
  text = std::string();
  if (!sealed) return fail(std::string(corrupt_envelope_message));
  envelope->ciphertext_b64 = {};
  if (sealed->size() > sealed_archive_limit + tag_size) return fail(std::string(open_too_large_message));
  LEDVIK_TRY(BackupKey key, derive_backup_key(*passphrase, *salt, envelope->m_cost_kib, envelope->t_cost,
                                              envelope->p_cost));
  // Too short even for a tag, so it can't be opened; the answer is the same as for a tag that
  // doesn't match.
  if (sealed->size() < tag_size) return fail(std::string(wrong_passphrase_message));
  // Opened where it lies; nothing is released unless the tag matches.
  const std::optional<std::size_t> plain_size =
      platform::open_in_place(*sealed, std::span<const std::uint8_t, nonce_size>(nonce->data(), nonce_size), key);
  key.wipe();
  if (!plain_size) return fail(std::string(wrong_passphrase_message));
  sealed->resize(*plain_size);
  return std::move(*sealed);
}

OpenedBackup::OpenedBackup(OpenedBackup&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), plain_(std::move(other.plain_)) {}
OpenedBackup& OpenedBackup::operator=(OpenedBackup&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    plain_ = std::move(other.plain_);
  }
  return *this;
}
OpenedBackup::~OpenedBackup() {
  if (fd_ >= 0) ::close(fd_);
}

Result<platform::ZipArchive> OpenedBackup::archive() const {
  // An open descriptor means a plain zip that is read from the file; otherwise the decrypted bytes
  // in plain_ are the archive.
  auto opened = fd_ >= 0 ? platform::ZipArchive::open_file(fd_) : platform::ZipArchive::open(plain_);
  if (!opened) return fail(std::string(not_a_backup_message));
  return std::move(*opened);
}

Result<OpenedBackup> open_backup_file(const fs::path& path, const std::optional<std::string>& passphrase) {
  // Only a regular file (a pipe or device could block or never end), opened
  // once without following a link at its name; every check is of that file.
  auto opened = platform::open_user_file(path);
  if (!opened) return fail("Cannot read backup file: " + opened.error().message);
  OpenedBackup backup;
  const std::uint64_t stated_size = opened->size();
  const int fd = opened->release();
  // Handed to backup at once, so each early return below closes the file through its destructor.
  backup.fd_ = fd;
  char head[2] = {};
  ssize_t got = 0;
  do {
    // pread leaves the file position at the start, so looking at the first bytes takes nothing
    // away from a later read.
    got = ::pread(fd, head, 2, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail("Cannot read backup file: " + envelope_errno_text(errno));
  if (got == 2 && head[0] == 'P' && head[1] == 'K') return backup;
  // An envelope: base64 of at most the sealed limit, with room for its members.
  const std::uint64_t envelope_limit = (sealed_archive_limit + tag_size + 2) / 3 * 4 + 65536;
  ReadEnd end = ReadEnd::Complete;
  auto read = read_to_end(fd, stated_size, envelope_limit, end);
  if (!read) {
    if (end == ReadEnd::TooLarge) return fail(std::string(open_too_large_message));
    return fail("Cannot read backup file: " + read.error());
  }
  std::string text = std::move(*read);
  ::close(std::exchange(backup.fd_, -1));
  // The descriptor is already closed and set to -1, which makes archive() use the decrypted bytes.
  LEDVIK_TRY(backup.plain_, open_envelope_text(std::move(text), passphrase));
  return backup;
}

}  // namespace ledvik::launcher
