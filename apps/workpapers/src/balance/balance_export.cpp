#include "balance/balance_export.hpp"

#include <string>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text after the last dot of the file name; empty for none (a name
// without a dot, or a dot file such as ".xlsx").
std::string file_extension(const std::filesystem::path& target) {
  const std::string extension = target.filename().extension().string();
  return extension.empty() ? std::string() : extension.substr(1);
}

bool starts_with(std::string_view bytes, std::string_view signature) {
  return bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

}  // namespace

Result<void> write_balance_export(const std::filesystem::path& target, std::string_view format,
                                  std::string_view bytes) {
  if (bytes.size() > export_size_limit) return fail(std::string(export_too_large_message));
  const std::string extension = file_extension(target);
  if (extension.empty() || !text::is_valid_utf8(extension) || ascii_lower(extension) != format) {
    return fail(std::string(export_extension_message));
  }
  using namespace std::string_view_literals;
  if ((format == "xlsx" && !starts_with(bytes, "PK\x03\x04"sv)) || (format == "pdf" && !starts_with(bytes, "%PDF-"))) {
    return fail(std::string(export_format_message));
  }
  return files::write_file_atomic(target, bytes);
}

}  // namespace ledvik::workpapers
