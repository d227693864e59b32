#pragma once
// An engagement folder's `engagement.json` as the workpapers read it, and the
// papers-root status the program's screens show.
//
//   LEDVIK_TRY(std::optional<Engagement> engagement, read_engagement_file(folder / "engagement.json"));
//   if (!engagement) ...  // no engagement here (missing or unreadable)
//
// A damaged file (not JSON, a repeated key, no object) is never overwritten
// or used: it is moved aside under its own name with ".corrupt" appended
// (replacing an older copy of that name) so that a new engagement can be
// saved in its place, and the caller gets ENGAGEMENT_DECODE_FAILED. A file
// larger than any engagement (over 16 MiB) counts as damaged: reading it as
// "no engagement" would let the next save write over it. A whole JSON
// object that lacks a member the workpapers need (the client file of
// another program, say) is the user's, not damaged: it stays where it is,
// is never written over, and the caller gets ENGAGEMENT_DECODE_FAILED naming
// what is missing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "engagement/engagement.hpp"

namespace ledvik::workpapers {

using program_kit::CommandError;

// The legacy home variables of this program, after LEDVIK_PAPERS_ROOT.
inline constexpr std::string_view workpapers_home_variables[] = {"LEDVIK_WORKPAPERS_HOME", "LEDVIK_RR_HOME"};

// The largest engagement file read; a larger one is set aside as damaged.
inline constexpr std::uint64_t max_engagement_file_bytes = 16 * 1024 * 1024;

using program_kit::engagement_decode_failed;

// Nothing when there is no file or it cannot be read (a folder, a FIFO, no
// access); the record; or ENGAGEMENT_DECODE_FAILED, after setting a damaged
// file aside.
[[nodiscard]] Result<std::optional<Engagement>, CommandError> read_engagement_file(
    const std::filesystem::path& path);

// ---- Writing -------------------------------------------------------------------

// ENGAGEMENT_REVISION_CONFLICT: the engagement changed since the user opened
// it (its lock is held elsewhere, it is gone, or its revision moved on).
[[nodiscard]] CommandError stale_engagement_error();

// Puts the record into `engagement.json` of its engagement folder under the
// papers root (made with its parents when missing), never losing the last
// good file: a present file that decodes is first copied to
// `engagement.json.bak` (a backup that cannot be written, or one marked
// read-only, stops the save); a damaged one is moved to
// `engagement.json.corrupt`, and a whole object that does not decode stops
// the save; then the record is written atomically as pretty
// JSON. Every failure is ENGAGEMENT_WRITE_FAILED. Callers hold the
// engagement's document lock.
[[nodiscard]] Result<void, CommandError> write_engagement_file(const std::filesystem::path& papers_root,
                                                              const Engagement& engagement);

// The papers-root status reply, the kit's: all eight members, null for an
// absent root, notice or launch value.
using PapersRootStatus = program_kit::PapersRootStatusReply;

// The status through the kit's builder with this program's home variables;
// `legacy_folder` is the program's data folder and is only looked at.
// PAPERS_ROOT_UNAVAILABLE when the saved setting cannot be read.
[[nodiscard]] Result<PapersRootStatus, CommandError> workpapers_papers_root_status(
    const std::filesystem::path& documents_folder, const std::filesystem::path& legacy_folder);

}  // namespace ledvik::workpapers
