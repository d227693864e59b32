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

// The name an Excel export's save dialog offers for a name the page suggests.
//
//   clean_export_file_name("Acme/Trading:SA  FY2025.xlsx", "Exports")   // "Acme Trading SA FY2025.xlsx"
//   clean_export_file_name(" .xlsx ", "Exports")                        // "Exports.xlsx"
//
// Each of " * / : < > ? \ | and every control character (below U+0020 and
// U+007F to U+009F) becomes a space; runs of Unicode white space become one
// space and the ends are trimmed; a final ".xlsx" written all in lower case
// or all in capitals is dropped (any other mix stays part of the name) and
// the end trimmed again; an empty result is `fallback`; more than 150 code
// points are cut to the first 150 and trimmed. ".xlsx" is then appended.
[[nodiscard]] std::string clean_export_file_name(std::string_view suggested, std::string_view fallback);

}  // namespace ledvik::program_kit
