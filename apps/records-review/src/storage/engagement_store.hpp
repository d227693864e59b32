#pragma once
// The engagement record of records review on disk: where a command finds the
// papers root, how an engagement's folder is named, how `engagement.json`
// is read and checked against its folder, and how it is replaced.
//
//   LEDVIK_TRY(fs::path root, command_papers_root());
//   LEDVIK_TRY(fs::path folder, engagement_folder_path(root, client, year_end));
//   LEDVIK_TRY(papers::HeldLocks locks, take_engagement_locks(folder));
//   LEDVIK_TRY(std::optional<Engagement> stored, load_client_engagement(root, client, year_end));
//   LEDVIK_TRY_VOID(write_records_engagement_json(root, next));
//
// The folder is root/engagements/<client slug>-<year end>, the year end as
// given. An `engagement.json` that is there but does not read as an
// engagement is moved aside as `engagement.json.corrupt` where it is met;
// one that cannot be read from disk at all counts as no engagement and is
// left where it is, and never written over. Before a readable file is
// replaced its bytes are kept as `engagement.json.bak`. A write always
// writes the record's nine keys alone, so keys only another program knew
// are gone after a save here.
//
// Writers hold the engagement's locks (store lock shared, engagement lock
// exclusive, never waited for) from before they read until after they
// write; readers take none and rely on the atomic replacement.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "model/engagement.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view records_review_home_variables[] = {"LEDVIK_RR_HOME"};
inline constexpr std::string_view engagement_backup_name = "engagement.json.bak";
inline constexpr std::string_view engagement_corrupt_name = "engagement.json.corrupt";

// ---- The papers root ---------------------------------------------------------

// The user's documents folder; ENGAGEMENT_WRITE_FAILED when it cannot be named.
[[nodiscard]] Result<std::filesystem::path, CommandError> command_documents_folder();

// The papers root under `documents` (LEDVIK_PAPERS_ROOT, then LEDVIK_RR_HOME,
// the saved setting, `Ledvik` in the documents folder); PAPERS_ROOT_UNAVAILABLE
// when the setting is damaged beyond its backup or cannot be read.
[[nodiscard]] Result<std::filesystem::path, CommandError> records_review_papers_root(
    const std::filesystem::path& documents);

// Both: the papers root of an engagement or paper command.
[[nodiscard]] Result<std::filesystem::path, CommandError> command_papers_root();

// ---- The folder ----------------------------------------------------------------

// root/engagements/<client slug>-<year end>; PATH_NOT_PERMITTED for a year
// end holding one of \ / : * ? " < > | (or a NUL in either text). Touches no file.
[[nodiscard]] Result<std::filesystem::path, CommandError> engagement_folder_path(const std::filesystem::path& root,
                                                                                 std::string_view client_name,
                                                                                 std::string_view year_end);

// Whether `stored` belongs to the folder of this client and year end: the
// client slugs equal and the year ends equal once trimmed, byte for byte.
[[nodiscard]] bool belongs_to_folder(const Engagement& stored, std::string_view client_name,
                                     std::string_view year_end);

// The engagement lock set of the folder, taken at once or
// ENGAGEMENT_REVISION_CONFLICT; released when the holder goes. A folder the
// save is to make need not be there; one that `must_exist` and is not is
// ENGAGEMENT_REVISION_CONFLICT with no lock file made. A name the system
// cannot take, or a link or file where the folder belongs, is
// PATH_NOT_PERMITTED before anything is made.
enum class FolderNeed { MayBeMade, MustExist };
[[nodiscard]] Result<papers::HeldLocks, CommandError> take_engagement_locks(
    const std::filesystem::path& engagement_folder, FolderNeed need = FolderNeed::MayBeMade);

// ---- The file ------------------------------------------------------------------

// The engagement stored at `path`; nothing when the file cannot be read from
// disk (missing, no access, not a regular file, too large). Bytes that do
// not read as an engagement are ENGAGEMENT_DECODE_FAILED; a file named
// `engagement.json` is then moved aside as `engagement.json.corrupt` in its
// folder, a file of any other name stays as it is.
[[nodiscard]] Result<std::optional<Engagement>, CommandError> read_engagement_file(const std::filesystem::path& path);

// The engagement stored in the client's folder, nothing, or an error:
// PATH_NOT_PERMITTED, ENGAGEMENT_DECODE_FAILED, or ENGAGEMENT_IDENTITY_CONFLICT
// when it names another client or year end (the file is left where it is).
[[nodiscard]] Result<std::optional<Engagement>, CommandError> load_client_engagement(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end);

// Writes the engagement into its folder (made when missing), keeping a
// readable previous file as `.bak` and moving an unreadable one aside as
// `.corrupt`. A file that is there but cannot be read from disk is not
// replaced. Any failure is ENGAGEMENT_WRITE_FAILED, with the previous file
// (or none) still in place. The caller holds the engagement's locks.
[[nodiscard]] Result<void, CommandError> write_records_engagement_json(const std::filesystem::path& root,
                                                                       const Engagement& engagement);

}  // namespace ledvik::records_review
