#pragma once
// export_cleaned: the cleaned workbook and its interchange file for the
// population the user read and reviewed, written into the launch client's
// engagement folder, or where the save dialog points when no client was
// handed over.
//
// Before anything is written: the layout is for the launch client and
// complete, the file on disk is the one opened, the layout and overrides are
// those last applied, and the population read again now is ready. The
// publication runs with the workbook cache's lock held, so no reading,
// opening or picking comes between the last check and the write.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "records/command_records.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

inline constexpr std::string_view default_export_name = "cleaned-gl.xlsx";

// engagement folder / cleaned-gl.xlsx for a known launch client; nothing
// without one; PAPERS_ROOT_UNAVAILABLE when the root cannot be resolved.
[[nodiscard]] Result<std::optional<std::filesystem::path>, CommandError> default_export_path(
    const std::filesystem::path& documents_folder);

// Nothing when the dialog is cancelled.
[[nodiscard]] Result<std::optional<std::filesystem::path>, CommandError> ask_export_path(
    const ShellFolders& folders);

// Whether the file name ends in ".interchange.json" (letter case aside): a
// workbook there would replace another pair's interchange file, so such a
// workbook path is refused (PATH_NOT_PERMITTED) before anything is locked.
[[nodiscard]] bool names_an_interchange_file(const std::filesystem::path& path);

// Whether the workbook path, or the interchange file beside it, is the open
// source itself (the same device and inode: another spelling, a link or a
// hard link included). Whatever the source's kind, an export there would
// replace the file the review read, so it is refused (PATH_NOT_PERMITTED)
// before anything is locked or written.
[[nodiscard]] bool names_the_source(const std::filesystem::path& workbook, const std::filesystem::path& source);

// Run as the program starts, with or without a launch client: finishes every
// interrupted publication in the client folders under the papers root, and
// that of the launch client's cleaned ledger (the pair this session exports),
// putting each previous pair back and removing what the publication left.
// Without a documents folder nothing is done; a publication under way
// elsewhere, or one that cannot be finished now, is left for the next export
// to that path or the next reader of the pair.
void recover_interrupted_export(const ShellFolders& folders);

[[nodiscard]] Result<std::optional<ExportReceipt>, CommandError> export_cleaned(
    CommandContext& context, const std::string& path, const LayoutMapping& mapping,
    const std::vector<FateOverride>& overrides, const std::optional<std::string>& source_digest);

}  // namespace ledvik::ledger_tidy
