#pragma once
// Names the page gives for a file in one of the program's own folders (a
// backup's name, a file of the company's), as against paths it checks.
//
//   if (!is_plain_file_name(filename)) return fail(std::string("Cannot determine filename."));
//   LEDVIK_TRY_VOID(files::write_json_atomic(backups / filename, data));
//
// A plain file name is not empty, not "." or "..", and holds no "/", "\"
// or NUL: it names one file in that folder and no other. The system ends a
// name at its first NUL, so "acme.json\0x" would reach "acme.json" while
// every check of the text saw another name.

#include <string_view>

namespace ledvik::program_kit {

[[nodiscard]] bool is_plain_file_name(std::string_view name) noexcept;

}  // namespace ledvik::program_kit
