#pragma once
// Where the cleaning session lives and how it is read and written.
//
// One stored session per place: `ledger-tidy-session/session.json` in the
// launch client's engagement folder, else the folder LEDVIK_LT_HOME names,
// else the program's application-data folder. Beside `session.json`:
//
//   session.json.bak      the previous valid session, copied byte for byte at each save
//   session.json.corrupt  a session file that did not parse, moved aside (a later
//                         one as session.json.corrupt-2, -3 ...)
//   session.json.lock     the lock file of saves, left in place
//
// A save is taken under the engagement's locks (with a launch client) and
// the exclusive lock of `session.json.lock`, never waiting for either, and
// replaces the file atomically. A save never fails because the user's
// confirmation is stale: it stores the session with the confirmation (and,
// when the source changed, the row decisions) withdrawn.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cache/book_cache.hpp"
#include "commands/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "records/layout_records.hpp"
#include "services/source_services.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

inline constexpr std::string_view program_identifier = "com.ledvik.papersuite.ledgertidy";
inline constexpr std::string_view session_folder_name = "ledger-tidy-session";
inline constexpr std::string_view session_file_name = "session.json";

// The folders the desktop shell reports; nothing when it cannot tell.
struct ShellFolders {
  std::function<std::optional<std::filesystem::path>()> program_data;
  std::function<std::optional<std::filesystem::path>()> documents;
};
// The roaming application-data folder joined with the program identifier,
// and the user's documents folder.
[[nodiscard]] ShellFolders desktop_shell_folders();

[[nodiscard]] std::filesystem::path program_session_home(const std::filesystem::path& program_data_folder);

[[nodiscard]] Result<std::filesystem::path, CommandError> session_home(
    const std::filesystem::path& program_data_folder, const std::filesystem::path& documents_folder,
    const std::optional<std::string>& client_name, const std::optional<std::string>& year_end);

// Nothing when there is no `session.json`; a damaged one is moved aside as
// `session.json.corrupt` and answers SESSION_DECODE_FAILED.
[[nodiscard]] Result<std::optional<CleaningSession>, CommandError> read_session_file(
    const std::filesystem::path& folder);

// Any failure is SESSION_WRITE_FAILED.
[[nodiscard]] Result<void, CommandError> write_session_file(const std::filesystem::path& folder,
                                                            const CleaningSession& session);

// The stored session brought up to date against its source file.
[[nodiscard]] Result<CleaningSession, CommandError> reconcile_loaded_session(const SourceServices& services,
                                                                              CleaningSession session);

// The commands. load_session answers the session or nothing; save_session
// answers success. Both run in the command's task; load_session moves the
// reconciliation onto the blocking pool.
[[nodiscard]] Result<std::optional<CleaningSession>, CommandError> load_session(const ShellFolders& folders,
                                                                                const SourceServices& services);
[[nodiscard]] Result<void, CommandError> save_session(const ShellFolders& folders, const SourceServices& services,
                                                      BookCache& cache, CleaningSession session);

}  // namespace ledvik::ledger_tidy
