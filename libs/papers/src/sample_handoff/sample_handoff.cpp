/*
 * Waits out another holder's lock on an engagement folder, and names, recognises and clears the
 * staged copies of a workbook. A staged name carries its writer's process id, so
 * staged_workbook_path and staged_workbook_owner must agree on one format. The cleanup reads the
 * id back through the latter to tell whose file an entry is.
 */
#include "ledvik/papers/sample_handoff/sample_handoff.hpp"

#include <unistd.h>

#include <string_view>
#include <thread>

#include "ledvik/core/files/atomic_write.hpp"

namespace ledvik::core {

Result<papers::HeldLocks> wait_for_document_lock(const std::filesystem::path& engagement_folder) {
  return wait_for_document_lock(engagement_folder, document_lock_wait_limit);
}

Result<papers::HeldLocks> wait_for_document_lock(const std::filesystem::path& engagement_folder,
                                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto locks = papers::open_engagement_locks(engagement_folder);
    // Only the being-saved error is tried again. The deadline is checked after the attempt, so
    // even a zero limit tries once.
    if (locks || locks.error() != papers::being_saved_message ||
        std::chrono::steady_clock::now() >= deadline) {
      return locks;
    }
    std::this_thread::sleep_for(document_lock_retry_interval);
  }
}

std::filesystem::path staged_workbook_path(const std::filesystem::path& path) {
  std::filesystem::path staged = path;
  staged += "." + std::to_string(::getpid()) + ".staged";
  return staged;
}

// For the workbook "a.xlsx", the entry "a.xlsx.4711.staged" gives 4711; "a.xlsx.staged" and
// "a.xlsx.47x.staged" give nothing.
std::optional<std::uint64_t> staged_workbook_owner(std::string_view entry_name, std::string_view workbook_name) {
  if (entry_name.size() <= workbook_name.size() + 1 || !entry_name.starts_with(workbook_name) ||
      entry_name[workbook_name.size()] != '.') {
    return std::nullopt;
  }
  std::string_view rest = entry_name.substr(workbook_name.size() + 1);
  constexpr std::string_view suffix = ".staged";
  const std::size_t end = rest.find(suffix);
  // At most 19 digits, so the sum below stays under 10^19 and cannot overflow 64 bits.
  if (end == 0 || end == std::string_view::npos || end > 19) return std::nullopt;
  std::uint64_t pid = 0;
  for (const char c : rest.substr(0, end)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // The staged workbook itself, or the atomic writer's temporary file of it.
  const std::string_view staged_name = entry_name.substr(0, workbook_name.size() + 1 + end + suffix.size());
  if (entry_name.size() == staged_name.size()) return pid;
  // The temporary file's own owner must be the process in the staged name, or the entry has no
  // owner.
  if (files::temporary_owner(entry_name, staged_name) == pid) return pid;
  return std::nullopt;
}

void remove_stale_staged_workbooks(const std::filesystem::path& path) {
  const std::string workbook_name = path.filename().string();
  // An empty name would match entries such as ".12.staged".
  if (workbook_name.empty()) return;
  files::remove_files_of_gone_processes(path.parent_path(), [&](std::string_view entry) {
    return staged_workbook_owner(entry, workbook_name);
  });
}

std::optional<std::string> sample_workbook_write_error(const std::optional<std::string>& error) {
  if (!error) return std::nullopt;
  return "The sample Excel workbook could not be written: " + *error;
}

}  // namespace ledvik::core
