#pragma once
// The opening-balance commands' bodies: the workbook pick, read and discard,
// and the setup paper's load and save. Each resolves the papers root and the
// engagement again; none trusts the page's copy. Failures are bare codes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "opening_balance/storage/setup_paper.hpp"

namespace ledvik::engagement_setup::opening_balance {

inline constexpr std::string_view workbook_dialog_title = "Choose an Opening Balance workbook";

// The reply text of each command.
[[nodiscard]] Result<std::string> pick_opening_balance_workbook(const std::filesystem::path& root,
                                                                std::string_view client_name,
                                                                std::string_view year_end);
[[nodiscard]] Result<std::string> read_opening_balance_workbook(const std::filesystem::path& root,
                                                                std::string_view client_name,
                                                                std::string_view year_end, std::string_view token);
void discard_opening_balance_workbook(std::string_view token);
[[nodiscard]] Result<std::string> load_opening_balance_setup(const std::filesystem::path& root,
                                                             std::string_view client_name, std::string_view year_end);
[[nodiscard]] Result<std::string> save_opening_balance_setup(const std::filesystem::path& root,
                                                             std::string_view client_name, std::string_view year_end,
                                                             const SetupPaper& paper);

}  // namespace ledvik::engagement_setup::opening_balance
