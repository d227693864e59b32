#pragma once
// Where the cleaning session lives and how it is read and written.
//
// One stored session per place: `ledger-tidy-session/session.json` in the
// launch client's engagement folder, else the folder LEDVIK_LT_HOME names,
// else the program's application-data folder. Beside `session.json`:
//
//   session.json.bak      the previous valid session, copied byte for byte at each save
//   session.json.corrupt  a session file that did not read as a session, moved aside (a
//                         later one as session.json.corrupt-2, -3 ...)
//   .session.json.lock    the lock every save and load of the session takes, left in place
//
// Every read and write goes through the kit's save guard. A session's
// revision is the SHA-256 of the file's bytes (the file carries none):
// load_session answers it, and a save names the revision its window read;
// a save after another window's is refused in words and writes nothing (a
// save naming none is accepted only while no session is stored). A save
// is taken under the engagement's locks (with a launch client), never
// waiting for them. A save never fails because the user's confirmation is
// stale: it stores the session with the confirmation (and, when the source
// changed, the row decisions) withdrawn.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cache/book_cache.hpp"
#include "commands/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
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

// What a window learns of a stored session: the session (none: no file, or
// one not offered), the revision of the file it read (none: no file), and
// why a file it read is not offered (damaged and its backup put back, or
// not to be brought up to date against its source).
struct StoredSession {
  std::optional<CleaningSession> session;
  std::optional<std::string> revision;
  std::optional<CommandError> problem;
};

// Nothing when there is no `session.json`. A damaged one is moved aside as
// `session.json.corrupt`; with its backup put back the answer names that
// file's revision and the problem, else it is SESSION_DECODE_FAILED.
[[nodiscard]] Result<StoredSession, CommandError> read_session_file(const std::filesystem::path& folder);

// Over the stored file of `read_revision` (none: while none is stored);
// answers the new revision. A stale revision is SESSION_REVISION_CONFLICT,
// a full disk says so, any other failure is SESSION_WRITE_FAILED. (`probe`:
// for tests, the guard's steps stopped as a failing disk would.)
[[nodiscard]] Result<std::string, CommandError> write_session_file(const std::filesystem::path& folder,
                                                                   const CleaningSession& session,
                                                                   const std::optional<std::string>& read_revision,
                                                                   const program_kit::SaveProbe& probe = {});

// The stored session brought up to date against its source file.
[[nodiscard]] Result<CleaningSession, CommandError> reconcile_loaded_session(const SourceServices& services,
                                                                              CleaningSession session);

// The commands. load_session answers what the window learns of the stored
// session; save_session answers the revision it stored. Both run in the
// command's task; load_session moves the reconciliation onto the blocking
// pool.
[[nodiscard]] Result<StoredSession, CommandError> load_session(const ShellFolders& folders,
                                                               const SourceServices& services);
[[nodiscard]] Result<std::string, CommandError> save_session(const ShellFolders& folders,
                                                             const SourceServices& services, BookCache& cache,
                                                             CleaningSession session,
                                                             const std::optional<std::string>& read_revision);

}  // namespace ledvik::ledger_tidy
