#pragma once
// Which installed checklist library is in use, and which one a roll-back
// returns to: `pointer.json` in the folder `disclosure-checklist` of the
// library home the caller names (the libraries themselves lie in `content`
// beside it).
//
//   LibraryPointer pointer = read_installed_pointer(home);   // never fails
//   LEDVIK_TRY_VOID(write_installed_pointer(home, {next, pointer.current}));
//
// A missing, unreadable or damaged pointer (not an object, a member neither
// text nor null, a repeated key) reads as both null: the built-in checklist,
// nothing to roll back to. A missing member reads as null; unknown members
// are ignored. Written pretty, `current` first, null written as null,
// replaced atomically with no backup.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

struct LibraryPointer {
  std::optional<std::string> current;   // null: the built-in checklist
  std::optional<std::string> previous;  // null: nothing to roll back to
  friend bool operator==(const LibraryPointer&, const LibraryPointer&) = default;
};
constexpr auto record_schema(records::For<LibraryPointer>) {
  namespace r = records;
  using P = LibraryPointer;
  return r::schema<P>("struct LibraryPointer", r::Unknown::Ignore,
                      r::optional("current", &P::current, r::text, r::Absent::WriteNull),
                      r::optional("previous", &P::previous, r::text, r::Absent::WriteNull));
}

// The pointer file under the library home.
[[nodiscard]] std::filesystem::path installed_pointer_path(const std::filesystem::path& library_home);

// The content file of the installed checklist `version` (its fingerprint):
// `disclosure-checklist/content/<version>.json` under the library home. The
// install writes it there; the reading of the checklist in use reads it.
[[nodiscard]] std::filesystem::path disclosure_library_dir(const std::filesystem::path& library_home,
                                                           std::string_view version);

[[nodiscard]] LibraryPointer read_installed_pointer(const std::filesystem::path& library_home);

// Nothing, or the atomic writer's message with the old file left as it was.
[[nodiscard]] Result<void> write_installed_pointer(const std::filesystem::path& library_home,
                                                   const LibraryPointer& pointer);

}  // namespace ledvik::workpapers
