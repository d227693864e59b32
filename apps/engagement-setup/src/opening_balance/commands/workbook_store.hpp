#pragma once
// The picked opening-balance workbook: the program's one process-wide state.
// A pick reads the chosen file (xlsx only, at most 25 MiB, a zip's first
// bytes) and keeps its bytes under a fresh token ("wb-0", "wb-1", ...); a
// read hands them back for the same papers root, client and year end only;
// a discard forgets them. One slot: a new pick replaces the previous
// workbook, whoever picked it.
//
//   auto picked = store.keep(path, root, "Acme", "2025-03-31");   // Result<PickedWorkbook, code>
//   auto bytes = store.read_bytes(picked->token, root, "Acme", "2025-03-31");

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::engagement_setup::opening_balance {

inline constexpr std::uint64_t workbook_size_limit = 26'214'400;

struct PickedWorkbook {
  std::string token;
  std::string basename;
  std::uint64_t size = 0;
};

class SelectedWorkbookStore {
 public:
  // Checks and reads the file at `path` and keeps it; a failure is one
  // WORKBOOK_* code and leaves the slot as it was.
  [[nodiscard]] Result<PickedWorkbook> keep(const std::filesystem::path& path, std::string_view canonical_root,
                                            std::string_view client_name, std::string_view year_end);
  // A copy of the kept bytes, or "WORKBOOK_SELECTION_EXPIRED".
  [[nodiscard]] Result<std::string> read_bytes(std::string_view token, std::string_view canonical_root,
                                               std::string_view client_name, std::string_view year_end) const;
  // Empties the slot when it holds this token.
  void discard(std::string_view token);

 private:
  struct Selected {
    std::string token;
    std::string basename;
    std::string root;
    std::string client_name;
    std::string year_end;
    std::string bytes;
  };
  mutable std::mutex mutex_;
  std::optional<Selected> slot_;
  std::atomic<std::uint64_t> counter_{0};
};

// The running program's store.
[[nodiscard]] SelectedWorkbookStore& selected_workbook_store();

// The page's reply: {"token", "basename", "size"}.
[[nodiscard]] std::string picked_workbook_json(const PickedWorkbook& picked);

}  // namespace ledvik::engagement_setup::opening_balance
