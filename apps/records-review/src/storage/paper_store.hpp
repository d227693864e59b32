#pragma once
// The working paper of an engagement on disk: `paper.json` in the client's
// engagement folder, with `paper.json.bak`, a byte copy of the save it
// replaced.
//
//   LEDVIK_TRY(std::optional<Paper> stored, load_paper(root, client, year_end, clock));
//   LEDVIK_TRY(Paper saved, save_paper(root, client, year_end, std::move(edited), clock));
//
// A stored paper is read strictly (parse_records_paper_json). One that is
// there but does not read as a paper is damaged: it is moved aside where it
// is met, as `paper.json.corrupt`, or, while an older damaged copy still
// waits there, as `paper.json.corrupt-<yyyymmdd>T<hhmmss>Z` (with `-2`, `-3`
// ... when that name is taken too), and PAPER_UNREADABLE is answered. While
// a damaged copy waits and no paper is stored, every load and save answers
// PAPER_UNREADABLE until recovery has dealt with it. A file that cannot be
// read from disk at all is PAPER_READ_FAILED and is never moved.
//
// A save holds the engagement's locks (never waited for:
// ENGAGEMENT_REVISION_CONFLICT at once), checks that `engagement.json` names
// this client and year end (ENGAGEMENT_DECODE_FAILED), presents the stored
// revision or is refused (ENGAGEMENT_REVISION_CONFLICT), keeps the replaced
// file as `paper.json.bak` when it had been saved before (revision 1 or
// more), then writes the paper with the next revision in one step. Loads
// take no lock and rely on that one-step replacement. Nothing here deletes a file.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "model/paper.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view paper_file_name = "paper.json";
inline constexpr std::string_view paper_backup_name = "paper.json.bak";
inline constexpr std::string_view paper_corrupt_name = "paper.json.corrupt";

// A stored paper this program reads is at most this large; a larger file
// cannot be read (PAPER_READ_FAILED).
inline constexpr std::uint64_t paper_file_limit = 512ULL * 1024 * 1024;

// Where the store reads the time for a set-aside name; tests give a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;
[[nodiscard]] Clock real_clock();

// ---- Time stamps -------------------------------------------------------------

struct UtcDateAndTime {
  std::string date;  // yyyy-mm-dd
  std::string time;  // hh:mm:ss
  friend bool operator==(const UtcDateAndTime&, const UtcDateAndTime&) = default;
};

// The UTC date and time of day of `t`, whole seconds; a time before
// 1970-01-01 00:00:00 UTC gives that instant.
[[nodiscard]] UtcDateAndTime utc_date_and_time(std::chrono::system_clock::time_point t);

// A free name beside `file`: `base`, `-` and the stamp yyyymmddThhmmssZ of
// the clock read once; while that is taken, the same followed by `-2`, `-3`
// and so on. A name counts as taken when anything at all answers there.
// Renames nothing.
[[nodiscard]] std::filesystem::path set_aside_with_timestamp(const std::filesystem::path& file, std::string_view base,
                                                             const Clock& clock);

// ---- The file ------------------------------------------------------------------

// Moves a damaged `paper.json` out of the way: to `paper.json.corrupt`, or
// to a time-stamped name of it when that is taken. A failed move is ignored.
void set_aside_corrupt_paper_file(const std::filesystem::path& paper, const Clock& clock);

// A stored paper with the bytes it was read from.
struct StoredPaper {
  Paper paper;
  std::string bytes;
};

// The paper at `paper` (a `paper.json`): nothing when no file is there and
// no damaged copy waits beside it; PAPER_UNREADABLE for bytes that do not
// read as a paper (set aside first) or a waiting damaged copy;
// PAPER_READ_FAILED when it cannot be read from disk.
[[nodiscard]] Result<std::optional<StoredPaper>, CommandError> read_paper_file(const std::filesystem::path& paper,
                                                                              const Clock& clock);

// ---- The commands' work ----------------------------------------------------------

// `paper.json` in the client's engagement folder; PATH_NOT_PERMITTED when
// the year end cannot form a folder name.
[[nodiscard]] Result<std::filesystem::path, CommandError> paper_file_path(const std::filesystem::path& root,
                                                                          std::string_view client_name,
                                                                          std::string_view year_end);

// What every writer of the paper does first: the engagement's locks, then
// the engagement identity checked under them (ENGAGEMENT_DECODE_FAILED).
[[nodiscard]] Result<papers::HeldLocks, CommandError> hold_engagement_for_paper(
    const std::filesystem::path& root, const std::filesystem::path& engagement_folder, std::string_view client_name,
    std::string_view year_end);

// The stored paper, or nothing when none is stored yet.
[[nodiscard]] Result<std::optional<Paper>, CommandError> load_paper(const std::filesystem::path& root,
                                                                   std::string_view client_name,
                                                                   std::string_view year_end, const Clock& clock);

// Stores `paper` over the one stored at its revision, as described above,
// and gives it as stored, with its new revision.
[[nodiscard]] Result<Paper, CommandError> save_paper(const std::filesystem::path& root, std::string_view client_name,
                                                     std::string_view year_end, Paper paper, const Clock& clock);

}  // namespace ledvik::records_review
