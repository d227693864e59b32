#pragma once
// Reading the source file the user chose, and proving that it is still the
// file the user interface reviewed.
//
//   LEDVIK_TRY(std::string bytes, read_permitted_source(path));
//   LEDVIK_TRY_VOID(verify_source_digest(path, digest_from_the_page));
//
// A path with a ".." component or a NUL character is refused before anything
// is opened (PATH_NOT_PERMITTED); ".." inside a file or folder name is ordinary. Every other trouble - a missing, locked, oversized,
// unreadable or non-regular file, or different bytes - reads as a changed
// source (SOURCE_CHANGED), so that the user reopens it; so does a link at the
// file's own name, which is never followed. Only regular files
// are opened (never a FIFO or device), and never more than the limit plus
// one byte is read. The digests themselves are never reported.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "publication/export_errors.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

inline constexpr std::uint64_t max_source_bytes = 52428800;  // 50 MiB

[[nodiscard]] Result<std::string, CommandError> read_permitted_source(std::string_view path);

// The SHA-256 of the file's bytes, as 64 lower-case hex digits, must equal
// `expected_digest` byte for byte.
[[nodiscard]] Result<void, CommandError> verify_source_digest(std::string_view path,
                                                             std::string_view expected_digest);

// Whether a saved confirmation can only be trusted after a fresh native
// reading, tested in this order: a legacy inspection without a proved
// alignment (or, without an inspection, the inspection-only mark); a signed
// amount, magnitude or side-indicator column; included sheets; the named
// sheet holding summary account totals. False when the sheet is missing.
[[nodiscard]] bool needs_native_confirmation(const OpenedSource& source, const LayoutMapping& mapping);

// True exactly when the trimmed text is "Amount" (letter case counts).
[[nodiscard]] bool is_amount_caption(std::string_view text);

}  // namespace ledvik::ledger_tidy
