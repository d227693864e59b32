#include "ledvik/papers/sample_handoff/sample_handoff.hpp"

#include <unistd.h>

#include <thread>

namespace ledvik::core {

Result<papers::HeldLocks> wait_for_document_lock(const std::filesystem::path& engagement_folder) {
  return wait_for_document_lock(engagement_folder, document_lock_wait_limit);
}

Result<papers::HeldLocks> wait_for_document_lock(const std::filesystem::path& engagement_folder,
                                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto locks = papers::open_engagement_locks(engagement_folder);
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

std::optional<std::string> sample_workbook_write_error(const std::optional<std::string>& error) {
  if (!error) return std::nullopt;
  return "The sample Excel workbook could not be written: " + *error;
}

}  // namespace ledvik::core
