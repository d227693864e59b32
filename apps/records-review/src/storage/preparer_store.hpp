#pragma once
// The preparer's initials and full name, kept once per papers root in
// `preparer.json` (with `preparer.json.bak`, `preparer.json.corrupt` and the
// lock file `preparer.json.lock` beside it).
//
// Both operations hold the papers root's store lock (shared) and the lock
// of `preparer.json` (exclusive) for their whole work, taken without
// waiting: a second window saving at the same moment fails at once.

#include <filesystem>
#include <optional>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "model/engagement.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {

inline constexpr std::string_view preparer_backup_name = "preparer.json.bak";
inline constexpr std::string_view preparer_corrupt_name = "preparer.json.corrupt";

// The stored preparer; nothing when the file cannot be read (its absence
// included). A file that does not read as a preparer is moved aside as
// `.corrupt` and is PREPARER_DECODE_FAILED; locks held elsewhere are
// PREPARER_WRITE_FAILED.
[[nodiscard]] Result<std::optional<Preparer>, CommandError> load_preparer(const std::filesystem::path& papers_root);

// Stores the preparer, keeping a readable previous file as `.bak` and moving
// an unreadable one aside as `.corrupt`. Any failure is PREPARER_WRITE_FAILED.
[[nodiscard]] Result<void, CommandError> save_preparer(const std::filesystem::path& papers_root,
                                                       const Preparer& preparer);

}  // namespace ledvik::records_review
