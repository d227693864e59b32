#pragma once
// The preparer's initials and full name, kept once per papers root in
// `preparer.json`, with `preparer.json.bak` (the version before the last
// save), `preparer.json.corrupt` (a damaged file set aside) and the lock file
// `preparer.json.lock` beside it. Every program that asks for the preparer
// reads and writes it here:
//
//   LEDVIK_TRY_VOID(save_preparer(root, {"AB", "Anna Botha"}));
//   LEDVIK_TRY(std::optional<papers::Preparer> kept, load_preparer(root));   // nothing when none is kept
//
// Both hold the papers root's store lock (shared) and the file's own lock
// (exclusive) for their whole work, taken without waiting: a second window
// saving at the same moment is refused at once.

#include <filesystem>
#include <optional>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::program_kit {

inline constexpr std::string_view preparer_backup_name = "preparer.json.bak";
inline constexpr std::string_view preparer_corrupt_name = "preparer.json.corrupt";

// `preparer.json`'s text as the record: an object or a two-text array, a
// repeated key refused.
[[nodiscard]] Result<papers::Preparer> parse_preparer(std::string_view bytes);

// Stores the preparer as given (pretty JSON, keys in ascending order),
// making the papers root when it is missing, keeping a readable earlier file
// as `.bak` and moving an unreadable one aside as `.corrupt`. Any failure is
// PREPARER_WRITE_FAILED.
[[nodiscard]] Result<void, CommandError> save_preparer(const std::filesystem::path& papers_root,
                                                       const papers::Preparer& preparer);

// The kept preparer; nothing when the file cannot be read (its absence
// included). A file that does not read as a preparer is moved aside as
// `.corrupt` and is PREPARER_DECODE_FAILED; a lock held elsewhere is
// PREPARER_WRITE_FAILED.
[[nodiscard]] Result<std::optional<papers::Preparer>, CommandError> load_preparer(
    const std::filesystem::path& papers_root);

}  // namespace ledvik::program_kit
