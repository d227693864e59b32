/*
 * Keeps the record of the installed disclosure library under the library home and names the
 * content file of a version. Reading and writing share one path function, so they cannot drift
 * apart.
 */
#include "gl_analyser/installed_pointer/installed_pointer.hpp"

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::workpapers {

namespace {

// A pointer holds two identifiers; anything near this size is not one.
constexpr std::uint64_t max_pointer_bytes = 1024 * 1024;

}  // namespace

std::filesystem::path installed_pointer_path(const std::filesystem::path& library_home) {
  return library_home / "disclosure-checklist" / "pointer.json";
}

// Gives the path of a file, not a folder: version "1.2" leads to content/1.2.json.
std::filesystem::path disclosure_library_dir(const std::filesystem::path& library_home, std::string_view version) {
  return library_home / "disclosure-checklist" / "content" / (std::string(version) + ".json");
}

LibraryPointer read_installed_pointer(const std::filesystem::path& library_home) {
  // A missing, oversized or undecodable pointer gives a default one, so callers cannot tell these
  // cases apart.
  auto text = platform::read_regular_file(installed_pointer_path(library_home), max_pointer_bytes);
  if (!text) return {};
  auto pointer = records::read_record_from_text<LibraryPointer>(*text);
  if (!pointer) return {};
  return std::move(pointer).value();
}

Result<void> write_installed_pointer(const std::filesystem::path& library_home, const LibraryPointer& pointer) {
  // The text is made first, so a failure here returns before the stored pointer is touched.
  LEDVIK_TRY(const std::string text, records::to_pretty_text(pointer));
  return files::write_file_atomic(installed_pointer_path(library_home), text);
}

}  // namespace ledvik::workpapers
