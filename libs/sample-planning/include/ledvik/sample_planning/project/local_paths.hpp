#pragma once
// The checks every path from the page passes before a file is opened or
// written.
//
//   require_absolute_local_path(path, "EXPORT")  absolute (a leading "/"), no
//                                                ".." component ("." is dropped)
//   validate_ledger_source_path(path)            the same for an interchange
//                                                (".json") or a workbook
//   validate_workbook_path(path)                 an existing .xlsx regular file
//                                                in a reachable folder; gives the
//                                                folder's real path joined with
//                                                the file name, which callers open
//   validate_local_document_path(path)         an absolute .json path in an existing
//                                                folder whose document and ".bak"
//                                                copy are regular files or absent;
//                                                gives the folder's real path joined
//                                                with the file name
//   path_error(path, "AUDIT_ENGAGEMENT_READ")    an existing path that is a link
//                                                or anything but a regular file is
//                                                refused before storage reads,
//                                                removes or replaces it
//
// Links are tested without being followed. Messages name the file, never the
// full path. A FIFO, socket or device is refused as not a regular file by both
// checks that look at the disk, so no later read can block on one.

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::project {

// The label of files whose name is not valid UTF-8.
inline constexpr std::string_view default_file_label = "audit-project-evidence";

// The path's final component when it is valid UTF-8 (an empty name stays
// empty), else default_file_label.
[[nodiscard]] std::string file_label_or_default(std::string_view path);

// AUDIT_<label>_PATH_MUST_BE_ABSOLUTE or AUDIT_<label>_PATH_TRAVERSAL_REJECTED.
[[nodiscard]] Result<void, CommandError> require_absolute_local_path(std::string_view path, std::string_view label);

// The resolved workbook path, or the first of AUDIT_WORKBOOK_PATH_*,
// _FILE_NAME_INVALID, _FILE_TYPE_UNSUPPORTED, _PARENT_MISSING,
// _PARENT_UNAVAILABLE, _UNAVAILABLE, _SYMLINK_REJECTED, _NOT_REGULAR_FILE.
[[nodiscard]] Result<std::string, CommandError> validate_workbook_path(std::string_view path);

// A ledger source: a name ending in ".json" (ASCII case ignored) is a ledger
// tidy interchange, checked like a workbook but under AUDIT_INTERCHANGE_*
// and with any extension; any other name is checked as a workbook.
[[nodiscard]] Result<std::string, CommandError> validate_ledger_source_path(std::string_view path);

// A kind of stored document as the path check names it: codes start with the
// prefix, messages use the display name.
struct DocumentKind {
  std::string_view code_prefix;
  std::string_view display_name;
};
inline constexpr DocumentKind engagement_document{"AUDIT_ENGAGEMENT", "engagement"};

// The canonical folder joined with the file name, or the first of
// <prefix>_PATH_MUST_BE_ABSOLUTE, _PATH_TRAVERSAL_REJECTED, _FILE_NAME_INVALID,
// _FILE_EXTENSION_INVALID, _PARENT_MISSING, _PARENT_UNAVAILABLE,
// _PARENT_NOT_DIRECTORY, then _PATH_ or _BACKUP_ followed by METADATA_FAILED,
// SYMLINK_REJECTED or NOT_REGULAR_FILE (these three name the whole path).
// Only reads metadata; a link in the folder part is resolved, a link at the
// document or its backup is refused.
[[nodiscard]] Result<std::string, CommandError> validate_local_document_path(
    std::string_view path, const DocumentKind& kind = engagement_document);

// Nothing for a missing path or a regular file; else <prefix>_METADATA_FAILED,
// <prefix>_SYMLINK_REJECTED or <prefix>_NOT_REGULAR_FILE.
[[nodiscard]] Result<void, ErrorRecord> path_error(std::string_view path, std::string_view code_prefix);

}  // namespace ledvik::sample_planning::project
