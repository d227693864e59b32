// Opens arbitrary bytes as a vault file under a fixed passphrase. Nothing
// may crash or over-read; a file that opens gives valid UTF-8. Costs above
// the caps are refused before any derivation, so those inputs run at once;
// costs within the caps but dear are honoured by design and skipped here,
// so that each input is about the reading, not Argon2's running time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "vault/vault.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto file = records::read_record_from_text<data_scrubber::VaultFile>(text)) {
    const platform::Argon2Costs costs{file->m_cost_kib, file->t_cost, file->p_cost};
    const bool refused = platform::stored_cost_refusal(costs).has_value();
    if (!refused && static_cast<std::uint64_t>(costs.m_cost_kib) * costs.t_cost > 4096) return 0;
  }
  auto opened = data_scrubber::vault_open("fuzz passphrase", text);
  if (opened && !text::is_valid_utf8(*opened)) std::abort();
  return 0;
}
