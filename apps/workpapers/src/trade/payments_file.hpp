#pragma once
// The creditors paper's post-year-end payments file: the user picks one CSV
// in the open dialog and the page gets its name and bytes, which it reads
// itself. Nothing is written.
//
//   LEDVIK_TRY(std::optional<PaymentsFile> picked, pick_payments_file());   // empty: cancelled

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

// The largest payments file read (50 MiB), and its refusal.
inline constexpr std::uint64_t payments_source_limit = 50ull * 1024 * 1024;
inline constexpr std::string_view payments_too_large_message = "Payments source exceeds 50 MB.";

// A payments file as the page gets it: its file name and its bytes as they
// stand (sent to the page raw, never as a list of numbers).
struct PaymentsFile {
  std::string name;
  std::string bytes;
};

// The file at `path`, or its sentence: the file reader's, or the size refusal above.
[[nodiscard]] Result<PaymentsFile> read_payments_file(const std::filesystem::path& path);

// The dialog, then read_payments_file; empty when the dialog was cancelled.
[[nodiscard]] Result<std::optional<PaymentsFile>> pick_payments_file();

}  // namespace ledvik::workpapers
