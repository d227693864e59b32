#pragma once
// Company folders and their retained files.
//
// A company's folder is `entities/<company id>` in the data folder, a plain
// directory (never a link) whose canonical form lies inside the canonical
// data folder. Its inventory lists every file below it except the root
// `document.json`: the "/"-joined relative path, a MIME type from the
// extension, the SHA-256 and the size, sorted by path, within fixed limits
// (folders to level 8, 10,000 files, 60 MiB in all). The strip walk deletes
// stored evidence (everything but JSON documents and their recovery copies)
// once a check pass found nothing unsafe.
//
// The routines run inside a command that holds the storage lock and has
// checked the company id; they never take the lock themselves.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

inline constexpr std::uint64_t max_retained_bytes = 62'914'560;
inline constexpr std::size_t max_retained_files = 10'000;
inline constexpr int max_retained_level = 8;

struct RetainedFile {
  std::string relative_path;
  std::string mime_type;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  friend bool operator==(const RetainedFile&, const RetainedFile&) = default;
};
constexpr auto record_schema(records::For<RetainedFile>) {
  namespace r = records;
  return r::schema<RetainedFile>("struct RetainedFile", r::Unknown::Ignore,
                                 r::required("relativePath", &RetainedFile::relative_path, r::text),
                                 r::required("mimeType", &RetainedFile::mime_type, r::text),
                                 r::required("sha256", &RetainedFile::sha256, r::text),
                                 r::required("sizeBytes", &RetainedFile::size_bytes, r::u64));
}

struct StoredFileCleanupSummary {
  std::uint64_t removed_files = 0;
  std::uint64_t removed_bytes = 0;
  friend bool operator==(const StoredFileCleanupSummary&, const StoredFileCleanupSummary&) = default;
};

struct RetainedHash {
  std::string sha256;
  std::uint64_t size = 0;
};

// Whether `inner`'s components begin with all of `outer`'s.
[[nodiscard]] bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

[[nodiscard]] Result<std::filesystem::path> check_entities_folder(const std::filesystem::path& data_dir);
[[nodiscard]] Result<std::filesystem::path> resolve_company_folder(const std::filesystem::path& data_dir,
                                                                   std::string_view company_id);
// The process id in the name of a write's scratch file in a company folder
// (a store's temporary copy or the atomic writer's temporary file), or
// nothing when `name` is not one.
[[nodiscard]] std::optional<std::uint64_t> scratch_file_owner(std::string_view name);
// Deletes the scratch files that processes no longer running left in the
// company folder and its evidence folder.
void remove_abandoned_scratch_files(const std::filesystem::path& company_folder);
// As the program starts: the scratch files of gone processes in the data
// folder, every company folder and its evidence folder deleted.
void remove_abandoned_scratch_files_at_start(const std::filesystem::path& data_dir);
// The company's files for its backup, every scratch file left out (those of
// gone processes deleted first).
[[nodiscard]] Result<std::vector<RetainedFile>> collect_retained_files(const std::filesystem::path& company_folder);
[[nodiscard]] Result<RetainedHash> hash_retained_file(const std::filesystem::path& path);
[[nodiscard]] std::string retained_file_mime_type(const std::filesystem::path& path);
[[nodiscard]] Result<std::string> portable_relative_path(const std::filesystem::path& relative);
[[nodiscard]] Result<StoredFileCleanupSummary> strip_stored_files(const std::filesystem::path& company_folder);

}  // namespace ledvik::fuel_register
