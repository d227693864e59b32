#include "publication/source_access.hpp"

#include <filesystem>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::ledger_tidy {

Result<std::string, ExportError> read_permitted_source(std::string_view path) {
  if (path.find("..") != std::string_view::npos) return fail(path_not_permitted());
  auto bytes = platform::read_regular_file(std::filesystem::path(std::string(path)), max_source_bytes);
  if (!bytes) return fail(source_changed());
  return std::move(bytes).value();
}

Result<void, ExportError> verify_source_digest(std::string_view path, std::string_view expected_digest) {
  LEDVIK_TRY(std::string bytes, read_permitted_source(path));
  auto digest = core::source_sha256_hex(bytes);
  if (!digest || *digest != expected_digest) return fail(source_changed());
  return ok();
}

bool is_amount_caption(std::string_view caption) { return text::trim_white_space(caption) == "Amount"; }

}  // namespace ledvik::ledger_tidy
