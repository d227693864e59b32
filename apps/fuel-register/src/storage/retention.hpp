#pragma once
// What the page reads to back a company up before it is removed, and the
// cleanup that shrinks a company whose stored files are too large for that
// backup.
//
// The inventory and the file reader refuse while the sample demo is open or
// the company is not a client of the durable workspace; the reader takes a
// path of the inventory, walks it without following links, and answers the
// bytes only when they still have the size and digest it hashed. The cleanup
// deletes stored evidence of a client (active or not) and keeps the
// documents and their recovery copies. Each holds the storage lock for its
// whole work.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "storage/company_folders.hpp"

namespace ledvik::fuel_register {

constexpr auto record_schema(records::For<StoredFileCleanupSummary>) {
  namespace r = records;
  return r::schema<StoredFileCleanupSummary>(
      "struct StoredFileCleanupSummary", r::Unknown::Ignore,
      r::required("removedFiles", &StoredFileCleanupSummary::removed_files, r::u64),
      r::required("removedBytes", &StoredFileCleanupSummary::removed_bytes, r::u64));
}

[[nodiscard]] Result<std::vector<RetainedFile>> list_retention_files(const std::filesystem::path& data_dir,
                                                                     std::string_view entity_id);
[[nodiscard]] Result<std::string> read_retention_file(const std::filesystem::path& data_dir,
                                                      std::string_view entity_id, std::string_view relative_path);
[[nodiscard]] Result<StoredFileCleanupSummary> delete_stored_evidence(const std::filesystem::path& data_dir,
                                                                      std::string_view entity_id);

// Tests only: called with the file's path after it was hashed and before it
// is read, so a test can replace it in between.
inline std::function<void(const std::filesystem::path&)>& retention_read_hook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

}  // namespace ledvik::fuel_register
