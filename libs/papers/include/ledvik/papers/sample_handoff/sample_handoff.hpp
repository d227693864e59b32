#pragma once
// Small steps of handing a finalised sample to the engagement folder.
//
//   LEDVIK_TRY(papers::HeldLocks locks, wait_for_document_lock(folder));
//   const auto staged = staged_workbook_path(folder / "audit-sample.revenue.xlsx");
//   ... write the workbook to `staged`, then replace ...
//   if (auto message = sample_workbook_write_error(error)) return fail(*message);
//
// The hand-off is the one save that waits for a lock: while another window is
// saving the engagement it tries again every 100 ms for up to 120 seconds.
// Any other lock failure stops at once with what failed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

inline constexpr std::chrono::milliseconds document_lock_wait_limit{120'000};
inline constexpr std::chrono::milliseconds document_lock_retry_interval{100};

// The engagement's save locks, waiting while they are held elsewhere.
[[nodiscard]] Result<papers::HeldLocks> wait_for_document_lock(
    const std::filesystem::path& engagement_folder);
// The same with another limit on the wait.
[[nodiscard]] Result<papers::HeldLocks> wait_for_document_lock(
    const std::filesystem::path& engagement_folder, std::chrono::milliseconds limit);

// "sample.xlsx" -> "sample.xlsx.{process id}.staged", beside it.
[[nodiscard]] std::filesystem::path staged_workbook_path(const std::filesystem::path& path);

// The process id in a staged workbook's name of `workbook_name` (or in the
// name of the atomic writer's temporary file of one), or nothing.
[[nodiscard]] std::optional<std::uint64_t> staged_workbook_owner(std::string_view entry_name,
                                                                 std::string_view workbook_name);

// Deletes the staged workbooks of `path` (and their temporary files) that
// saves of processes that no longer run left behind, as the atomic writer
// does for its own temporary files.
void remove_stale_staged_workbooks(const std::filesystem::path& path);

// Nothing for no error; else "The sample Excel workbook could not be written: {error}".
[[nodiscard]] std::optional<std::string> sample_workbook_write_error(
    const std::optional<std::string>& error);

}  // namespace ledvik::core
