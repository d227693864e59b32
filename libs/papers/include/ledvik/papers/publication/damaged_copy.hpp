#pragma once
// Keeping a copy of a damaged paper: the bytes a program found in one of
// its papers and could not read are copied, byte for byte, beside it before
// anything may replace the paper.
//
//   LEDVIK_TRY(fs::path kept, papers::keep_damaged_copy(folder / "journal-sample.v1.json", bytes));
//
// The copy is "<name>.corrupt", or while that holds other bytes the first
// free of "<name>.corrupt-2", "<name>.corrupt-3", ... A copy already holding
// the same bytes is the answer itself, so opening a damaged paper again and
// again keeps one copy. The paper itself is never moved or changed.

#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::papers {

// The copy of `bytes` (the damaged contents of `file`) beside `file`, written
// whole in one step, or the system's reason it could not be written.
[[nodiscard]] Result<std::filesystem::path> keep_damaged_copy(const std::filesystem::path& file,
                                                              std::string_view bytes);

}  // namespace ledvik::papers
