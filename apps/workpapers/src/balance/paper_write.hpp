#pragma once
// The one write of a balance paper file (`balance-<kind>-paper.json`): under
// the paper's own lock, refused when the saved version changed since the
// draft was loaded, the previous version kept as `.json.bak`, the paper
// replaced atomically and read back before success is reported.
//
//   LEDVIK_TRY(SavedBalancePaper saved, write_paper_file(path, paper, draft_token, kind, client, year_end));
//   reply(saved.token, saved.value);    // the fingerprint of what is on disk
//
// Every failure is the sentence the save command passes on; nothing is
// written before the checks that can refuse the save.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "balance/balance_paper.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

inline constexpr std::uint64_t balance_paper_size_limit = 67'108'864;  // 64 MiB, encoded

inline constexpr std::string_view paper_encode_failed_message = "Cannot encode paper.";
inline constexpr std::string_view paper_too_large_message = "Paper exceeds supported size.";
inline constexpr std::string_view saved_paper_changed_message =
    "Saved paper changed. Your draft is retained; check the saved version before retrying.";
inline constexpr std::string_view paper_read_back_missing_message = "Cannot read back saved paper.";

// `expected_token`: the fingerprint of the saved version the draft was loaded
// from, none for a draft that started without one. The result is the
// fingerprint and value of the file as read back.
[[nodiscard]] Result<SavedBalancePaper> write_paper_file(const std::filesystem::path& path, const json::Value& paper,
                                                         const std::optional<std::string>& expected_token,
                                                         std::string_view kind, std::string_view client,
                                                         std::string_view year_end);

}  // namespace ledvik::workpapers
