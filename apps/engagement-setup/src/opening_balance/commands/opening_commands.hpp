#pragma once
// The opening-balance commands' bodies: the workbook pick, read and discard,
// the setup paper's load and save, and the working paper's export. Each resolves the papers root and the
// engagement again; none trusts the page's copy. Failures are bare codes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "opening_balance/storage/setup_paper.hpp"

namespace ledvik::engagement_setup::opening_balance {

inline constexpr std::string_view workbook_dialog_title = "Choose an Opening Balance workbook";
inline constexpr std::string_view export_dialog_title = "Export Opening Balance working paper";
inline constexpr std::size_t export_size_limit = 31'457'280;  // 30 MiB
inline constexpr std::size_t export_name_limit = 180;          // bytes of UTF-8

// The export's file name: ASCII and other Unicode letters and digits, the
// space, "-", "." and "_" kept, every other character "_".
[[nodiscard]] std::string clean_export_name(std::string_view suggested);

// The reply text of each command; the read's is the picked workbook's raw bytes.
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
// The damaged file a failed load met, as `{"file": path, "backup": path or
// null}`, and the way on that keeps it (the paper now stored, or "null").
[[nodiscard]] Result<std::string> describe_opening_balance_setup_damage(const std::filesystem::path& root,
                                                                        std::string_view client_name,
                                                                        std::string_view year_end);
[[nodiscard]] Result<std::string> recover_opening_balance_setup(const std::filesystem::path& root,
                                                                std::string_view client_name,
                                                                std::string_view year_end, bool from_backup);

// Writes the page's xlsx bytes where the user chooses, only while the stored
// paper's revision is still `frozen_revision`: the chosen path as JSON text,
// or "null" when the dialog was closed without a choice.
[[nodiscard]] Result<std::string> export_opening_balance_working_paper(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end,
    std::uint64_t frozen_revision, const std::vector<std::uint8_t>& bytes, std::string_view suggested_name);

// The same with the save dialog given (the native one above); tests put work
// of their own inside the open dialog.
using SaveDialogStep =
    std::function<Result<std::optional<std::filesystem::path>>(const platform::SaveDialogOptions&)>;
[[nodiscard]] Result<std::string> export_opening_balance_working_paper(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end,
    std::uint64_t frozen_revision, const std::vector<std::uint8_t>& bytes, std::string_view suggested_name,
    const SaveDialogStep& dialog);

}  // namespace ledvik::engagement_setup::opening_balance
