#pragma once
// The company retention workbook as the removal reads it back: the saved
// file checked against what the page produced (outside the data folder, its
// size and SHA-256), then its two machine archives read into the claim
// document they hold and the files they embed.
//
// "Full Data Archive" holds the document's JSON text in numbered chunks;
// "Evidence File Archive" every retained file as numbered Base64 chunks by
// stored path. Both are found by their header row; a chunk number or count
// is a whole number of at least 0, as a number or as digits with an
// optional "+".

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "exports/exports.hpp"
#include "storage/company_folders.hpp"

namespace ledvik::fuel_register {

inline constexpr std::uint64_t max_backup_workbook_bytes = workbook_export_limit_bytes;

struct BackupArchives {
  json::Value document;
  std::vector<RetainedFile> files;  // in the order their paths first occur
};

[[nodiscard]] Result<BackupArchives> read_backup_archives(std::span<const std::uint8_t> bytes);

[[nodiscard]] Result<BackupArchives> verify_saved_company_backup(const std::filesystem::path& data_dir,
                                                                 const std::filesystem::path& backup_path,
                                                                 std::uint64_t expected_bytes,
                                                                 std::string_view expected_sha256);

}  // namespace ledvik::fuel_register
