#pragma once
// The open paper's procedure list saved as a procedure library file where the
// user chooses: a complete library of the window's kind, marked as a local
// export that was not published, so that it can be passed on, edited and
// installed again. The text is built and checked before the save dialog
// opens, so a list the library check refuses never reaches the dialog.
//
//   LEDVIK_TRY(std::string text, exported_library_text(procedures, kind, today_utc_date()));
//   LEDVIK_TRY(std::optional<std::filesystem::path> saved, save_exported_library(text, kind));  // none: cancelled

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_kinds.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view exported_library_publisher = "Local export (not published)";

// The library text: titled "Exported list — " and the kind's work programme,
// package "local-export-" and the kind's id in small letters, dated `today`.
[[nodiscard]] Result<std::string, errors::CommandError> exported_library_text(
    const std::vector<CatalogueProcedure>& procedures, const StatementKindDescriptor& kind, const std::string& today);

// Asks where to save (the kind's export name proposed, one "Procedure library"
// filter) and replaces that file with `text` in one step; none when the user
// cancels. BACKUP_WRITE_FAILED when the answer is not an absolute path or the
// file cannot be written (an earlier file there is then left as it was).
[[nodiscard]] Result<std::optional<std::filesystem::path>, errors::CommandError> save_exported_library(
    std::string_view text, const StatementKindDescriptor& kind);

}  // namespace ledvik::workpapers
