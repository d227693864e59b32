#pragma once
// The lease case text: the CSV a saved lease exports as, and the sections
// the deletion archives repeat. Lines are joined by CR LF with nothing after
// the last; a field is quoted only when it holds a comma, a double quote, a
// line feed or a carriage return; listed free texts are guarded against
// spreadsheet formulas by a leading apostrophe.
//
//   const std::string text = build_lease_case_csv(lease);
//   LEDVIK_TRY_VOID(write_csv_text(chosen_path, text));   // byte-order mark first

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/lease_register.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// An apostrophe before the whole text when its first character after leading
// (Unicode) white space is "=", "+", "-" or "@"; other texts unchanged.
[[nodiscard]] std::string guard_csv_text(std::string_view text);

// The fields joined by commas, each quoted (inner quotes doubled) only when
// it holds a comma, a double quote, a line feed or a carriage return.
[[nodiscard]] std::string csv_row(const std::vector<std::string>& fields);

// The lines joined by CR LF, no line break after the last.
[[nodiscard]] std::string join_csv_lines(const std::vector<std::string>& lines);

// The text trimmed; nothing left gives "Unnamed"; else every character that
// is not an ASCII letter, digit or "-" becomes one "_", and "_" is then
// removed from both ends (which may leave nothing).
[[nodiscard]] std::string case_file_stem(std::string_view text);
// "{stem}-case-export.csv" from the lease number; "Lease" for an empty stem.
[[nodiscard]] std::string case_file_name(std::string_view lease_number);

// A copy with the guard applied to the lease number, provider, rate
// justification, modification descriptions, schedule notes and journal
// narrations.
[[nodiscard]] LeaseRecord guard_lease_texts(const LeaseRecord& lease);

// Appends the lease sections (LEASE DETAILS to MATURITY ANALYSIS, or to
// AMORTIZATION SCHEDULE without a result) of a lease already guarded.
void append_lease_case_sections(std::vector<std::string>& lines, const LeaseRecord& guarded);

// The whole case text of a lease as stored: "LEASE EXPORT BUNDLE v1" and its
// sections, the texts guarded.
[[nodiscard]] std::string build_lease_case_csv(const LeaseRecord& lease);

// The UTF-8 byte-order mark (unless the text starts with it) and the text,
// through the file write every export uses.
[[nodiscard]] Result<void> write_csv_text(const std::filesystem::path& path, std::string_view text);

}  // namespace ledvik::lease
