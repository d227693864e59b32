#pragma once
// The file name a save dialog offers for a name the page suggests.
//
//   sanitize_suggested_name("  Acme: 2025?  ", "journal-sample.xlsx")   // "Acme- 2025"
//   sanitize_suggested_name(" ?*/ ", "journal-sample.xlsx")             // "journal-sample.xlsx"
//
// Surrounding white space goes; each of " * / : < > ? \ | becomes "-" (every
// other character stays, control characters included); hyphens and spaces
// are then taken off both ends. When nothing is left the default is offered.

#include <string>
#include <string_view>

namespace ledvik::program_kit {

[[nodiscard]] std::string sanitize_suggested_name(std::string_view suggested, std::string_view default_name);

}  // namespace ledvik::program_kit
