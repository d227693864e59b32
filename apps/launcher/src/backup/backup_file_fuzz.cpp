// Fuzzes the reading of a backup file chosen by the user: the envelope, the
// zip directory, the manifest, and the first pass of a restore's checks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backup/backup_envelope.hpp"
#include "backup/restore.hpp"

namespace {

void read_archive(std::span<const std::uint8_t> bytes) {
  auto archive = ledvik::platform::ZipArchive::open(bytes);
  if (!archive) return;
  auto manifest = ledvik::launcher::read_backup_manifest(*archive);
  if (manifest && manifest->format != ledvik::launcher::manifest_format) __builtin_trap();
  if (manifest && manifest->version > ledvik::launcher::manifest_version) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  read_archive(bytes);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ledvik::launcher::open_envelope_text(text, std::nullopt);
  // With a passphrase only where the key costs little, so each input stays quick.
  auto envelope = ledvik::records::read_record_from_text<ledvik::launcher::EncryptedEnvelope>(text);
  if (envelope && envelope->m_cost_kib <= 64 && envelope->t_cost <= 2) {
    auto plain = ledvik::launcher::open_envelope_text(text, std::string("fuzz"));
    if (plain) read_archive(*plain);
  }
  return 0;
}
