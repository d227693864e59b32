#pragma once
// Engagement folders: one folder per client engagement inside `engagements`
// in the papers root, named after the client and the year end.
//
//   client_folder_slug("Acme Trading (Pty) Ltd")       // "Acme-Trading-(Pty)-Ltd"
//   engagement_folder(root, "Acme Trading (Pty) Ltd", "2025-02-28")
//       // root/engagements/Acme-Trading-(Pty)-Ltd-2025-02-28
//
// A save into an engagement folder first checks that the folder still belongs
// to the engagement the user chose (check_engagement_identity), then takes the
// folder's locks (engagement_locks.hpp), writes, and releases them.
//
// An engagement folder is always one folder directly inside `engagements`:
// a year end (or a client name) that would lead elsewhere is refused before
// anything on disk is touched.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::papers {

inline constexpr std::string_view engagement_document_name = "engagement.json";

// ---- Messages ----------------------------------------------------------------

inline constexpr std::string_view test_client_unsafe_message =
    "Test engagement client has an empty or unsafe Windows folder slug.";
inline constexpr std::string_view test_year_end_message =
    "Test engagement year must be a canonical real YYYY-MM-DD date.";
inline constexpr std::string_view invalid_engagement_message =
    "Choose a valid client and year end before saving evidence.";
inline constexpr std::string_view engagement_unavailable_message =
    "This engagement is no longer available. Reopen it from Ledvik Audit before saving.";
inline constexpr std::string_view engagement_unreadable_message =
    "This engagement cannot be read. Restore or reopen it before saving.";
inline constexpr std::string_view engagement_mismatch_message =
    "The selected folder belongs to a different engagement. Reopen the correct client.";
inline constexpr std::string_view unsafe_engagement_name_message =
    "That client name or year end would lead outside the engagements folder, so nothing was "
    "touched.";
inline constexpr std::string_view engagement_name_too_long_message =
    "That client name and year end are too long to name a folder, so nothing was touched. Shorten "
    "the client name.";
// The longest engagement folder name: its lock file adds ".lock" and must
// still be one name the system takes.
inline constexpr std::size_t engagement_folder_name_limit = 250;
// For the create-engagement command of the set-up program.
inline constexpr std::string_view engagement_exists_message =
    "A paper for this client and year end already exists. Open it instead of starting a new one.";
inline constexpr std::string_view cannot_create_engagement_prefix =
    "Cannot create the engagement folder: ";

// ---- Entries -------------------------------------------------------------------

// One engagement as listed: its client name and year end.
struct EngagementEntry {
  std::string client_name;
  std::string year_end;
  friend bool operator==(const EngagementEntry&, const EngagementEntry&) = default;
};

constexpr auto record_schema(records::For<EngagementEntry>) {
  using namespace records;
  return schema<EngagementEntry>("struct EngagementEntry", Unknown::Ignore,
                                 required("clientName", &EngagementEntry::client_name, records::text),
                                 required("yearEnd", &EngagementEntry::year_end, records::text));
}

// ---- Naming --------------------------------------------------------------------

// The client name without \ / : * ? " < > |, split at Unicode white space,
// the non-empty words joined with `-`.
[[nodiscard]] std::string client_folder_slug(std::string_view client_name);

// root/engagements/<slug>-<year end>, the year end used as given. Refused
// (unsafe_engagement_name_message) when the name would not be one plain
// folder inside `engagements`: a year end holding `/` or `\`, or a NUL in
// either text; engagement_name_too_long_message when the folder's name
// passes engagement_folder_name_limit bytes. Touches nothing on disk.
[[nodiscard]] Result<std::filesystem::path> engagement_folder(const std::filesystem::path& root,
                                                              std::string_view client_name,
                                                              std::string_view year_end);

// ---- Dates -----------------------------------------------------------------------

// After trimming: ten characters, `-` fifth and eighth, ASCII digits elsewhere.
[[nodiscard]] bool has_iso_date_shape(std::string_view text);
// After trimming: the shape, a real day written back identically, and a year
// from 1900 to 2199.
[[nodiscard]] bool is_canonical_date(std::string_view text);

// ---- Checks ------------------------------------------------------------------------

// Outside a test session always accepts; in one, the client's slug must be
// non-empty without control characters and the year end a canonical date
// that needs no trimming.
[[nodiscard]] Result<void> validate_test_session_client(std::string_view client_name,
                                                        std::string_view year_end);
// The test-session rule itself, without asking whether a session is active.
[[nodiscard]] Result<void> check_test_session_client(std::string_view client_name,
                                                     std::string_view year_end);

// Accepts when `engagement.json` in the engagement's folder names exactly this
// client and year end (texts compared untrimmed), or gives the message why not.
[[nodiscard]] Result<void> check_engagement_identity(const std::filesystem::path& root,
                                                     std::string_view client_name,
                                                     std::string_view year_end);

// Whether the folder's `engagement.json` is there but is not an engagement's
// file: it cannot be read, is not one JSON object, or lacks a text
// `clientName` or `yearEnd`. A readable file of another engagement is not
// damaged; a missing one is not either.
[[nodiscard]] bool engagement_document_damaged(const std::filesystem::path& folder);

// ---- Listing -----------------------------------------------------------------------

// Every engagement under `root/engagements`, by its `engagement.json` or else
// by a folder name of the form <client>-YYYY-MM-DD; sorted by lower-cased
// client name, then year end, then exact client name, without repeats.
// Folders that are symbolic links are passed over. Never fails: an
// unreadable `engagements` folder gives an empty list.
[[nodiscard]] std::vector<EngagementEntry> collect_engagements(const std::filesystem::path& root);

// ---- Room for names ---------------------------------------------------------------

// Whether the system can take a path before anything is made for it.
//
// A name the page hands over (a client, a year end, a file or a paper name)
// ends up in a path; a path the system cannot take fails only at the write,
// and then in the system's own words ("File name too long"). A command checks
// the path it is about to write first and refuses it in words:
//
//   LEDVIK_TRY_VOID(check_name_room(target, written_file_room, written_file_room));
//   ... make folders, take locks, write ...
//
// Lengths are bytes of the path's text: each name in it at most NAME_MAX
// (255 on Linux), the whole path shorter than PATH_MAX (4,096).

inline constexpr std::string_view name_too_long_message =
    "That name is too long to name a file there, so nothing was touched. Shorten the name or choose a folder with a "
    "shorter path.";

// What a file replaced in one step adds to its own name: its earlier copy's
// ".bak" and the temporary file's ".<process id>-<count>.tmp" after it.
inline constexpr std::size_t written_file_room = 40;
// What the documents of an engagement add to the folder's path: a slash, a
// sub-folder, the longest document name and its written-file suffixes.
inline constexpr std::size_t engagement_document_room = 128;

// Accepts `path` when every name in it fits a name, its last name with
// `name_room` bytes to spare, and the whole path with `path_room` bytes to
// spare; name_too_long_message otherwise. Touches nothing on disk.
[[nodiscard]] Result<void> check_name_room(const std::filesystem::path& path, std::size_t name_room = 0,
                                           std::size_t path_room = 0);

}  // namespace ledvik::papers
