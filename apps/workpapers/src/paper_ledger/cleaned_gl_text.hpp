#pragma once
// The cleaned-ledger interchange file of an engagement folder handed to the
// page as text, which the page parses itself: no parsing, no trimming, a
// byte-order mark kept. Nothing is written or locked.
//
//   auto text = read_cleaned_gl_text_at(folder / cleaned_ledger_file_name);
//   // nothing: no such file; a failure: the sentence to show

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

inline constexpr std::uint64_t max_cleaned_gl_text_bytes = 5'242'880;  // 5 MiB
inline constexpr std::string_view cleaned_gl_unreadable = "The cleaned general ledger could not be read.";

// The file's text; nothing when the path is not an existing regular file;
// a failure sentence when it cannot be read, is larger than 5 MiB or is not
// UTF-8.
[[nodiscard]] Result<std::optional<std::string>> read_cleaned_gl_text_at(const std::filesystem::path& path);

}  // namespace ledvik::workpapers
