#pragma once
// The creditors paper's post-year-end payments file: the user picks one CSV
// in the open dialog and the page gets its name and bytes, which it reads
// itself. Nothing is written.
//
//   LEDVIK_TRY(json::Value picked, pick_payments_file());   // null: cancelled

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

// The largest payments file read (50 MiB), and its refusal.
inline constexpr std::uint64_t payments_source_limit = 50ull * 1024 * 1024;
inline constexpr std::string_view payments_too_large_message = "Payments source exceeds 50 MB.";

// {name, bytes} of the file at `path` (bytes as a list of numbers 0 to 255),
// or its sentence: the file reader's, or the size refusal above.
[[nodiscard]] Result<json::Value> read_payments_file(const std::filesystem::path& path);

// The dialog, then read_payments_file; null when the dialog was cancelled.
[[nodiscard]] Result<json::Value> pick_payments_file();

}  // namespace ledvik::workpapers
