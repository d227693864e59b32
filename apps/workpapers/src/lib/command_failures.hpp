#pragma once
// The failures every workpapers command shares, and the three things many
// commands need before their own work: the user's Documents folder, the
// papers root and the program's data folder, and the installed disclosure
// checklist's content. One builder per failure, so that every command that
// meets the same situation answers with the same code and sentence.
//
//   auto reply = program_kit::on_blocking_pool([&]() -> Result<Engagement, CommandError> {
//     LEDVIK_TRY(std::filesystem::path root, require_papers_root());
//     ...
//   }, background_worker_failed());
//
// Each failure is {code, message} alone; building one changes nothing on disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"

namespace ledvik::workpapers {

using program_kit::CommandError;

// ---- The failures ------------------------------------------------------------------

// BACKGROUND_WORKER_FAILED: a command's work on the blocking pool stopped
// without a result.
using program_kit::background_worker_failed;
// PAPERS_ROOT_UNAVAILABLE: the papers root could not be resolved, whatever the cause.
using program_kit::papers_root_unavailable;
// ENGAGEMENT_WRITE_FAILED: also the answer when the Documents folder or the
// data folder cannot be named.
using program_kit::engagement_write_failed;
// PREPARER_DECODE_FAILED: `preparer.json` does not read (load_preparer's own).
using program_kit::preparer_decode_failed;

// EXPORT_WRITE_FAILED: the exported Excel working paper could not be written.
[[nodiscard]] CommandError excel_paper_write_failed();
// PREPARER_WRITE_FAILED: the preparer could not be kept (its settings folder,
// lock or file).
[[nodiscard]] inline CommandError preparer_write_error() { return program_kit::preparer_write_failed(); }
// PATH_NOT_PERMITTED: a location that cannot be resolved, holds a parent
// step or lies outside the papers root.
[[nodiscard]] inline CommandError path_not_permitted_error() { return program_kit::path_not_permitted(); }
// ENGAGEMENT_DECODE_FAILED, "No engagement was found at that location. ...":
// no readable engagement.json where the user pointed.
[[nodiscard]] CommandError engagement_not_found_error();

// ---- Folders -----------------------------------------------------------------------

// The user's Documents folder; ENGAGEMENT_WRITE_FAILED when it cannot be named.
[[nodiscard]] Result<std::filesystem::path, CommandError> user_documents_folder();

// The papers root: the kit's resolution with the Documents folder as the
// last fallback and LEDVIK_WORKPAPERS_HOME, LEDVIK_RR_HOME after
// LEDVIK_PAPERS_ROOT. The Documents folder's failure unchanged; any failure
// of the resolution is PAPERS_ROOT_UNAVAILABLE (its own message dropped).
[[nodiscard]] Result<std::filesystem::path, CommandError> require_papers_root();

// The program's per-user data folder, where the procedure libraries and the
// local disclosure checklist are kept: the roaming application-data folder
// joined with the bundle identifier; in a test session its root's
// `native/Paper`. ENGAGEMENT_WRITE_FAILED when neither can be named (or the
// test session is refused). Nothing is created.
[[nodiscard]] Result<std::filesystem::path, CommandError> program_data_folder();
// The same choice from the test-session answer and the roaming folder.
[[nodiscard]] Result<std::filesystem::path, CommandError> program_data_folder_from(
    const Result<std::optional<std::filesystem::path>>& test_session,
    const std::optional<std::filesystem::path>& roaming_app_data);

// ---- The installed disclosure checklist --------------------------------------------

// The largest installed checklist content read; a larger file counts as unreadable.
inline constexpr std::uint64_t max_installed_checklist_bytes = 16 * 1024 * 1024;

// The bytes of the checklist content the pointer under `library_base` names
// as current, or nothing (no pointer, none current, a current that is not a
// fingerprint, a content file missing, unreadable, not a regular file or
// too large): the caller then uses the built-in checklist. Never fails; the
// bytes are not checked.
[[nodiscard]] std::optional<std::string> disclosure_library_pointer(const std::filesystem::path& library_base);

}  // namespace ledvik::workpapers
