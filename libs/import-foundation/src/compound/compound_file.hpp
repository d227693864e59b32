#pragma once
// A reader of compound files (the OLE container of legacy .xls workbooks).
//
// Opening validates the header, the DIFAT, the FAT, the directory chain and
// the MiniFAT against the bytes present: every sector number must be in range,
// no chain may repeat a sector or run short, and the chains must agree with
// the header's counts. Streams are then read through their (mini) chains,
// again checked sector by sector.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::import::compound {

struct DirectoryEntry {
  std::string name;  // UTF-8
  std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
  std::uint32_t left = 0xFFFFFFFF;
  std::uint32_t right = 0xFFFFFFFF;
  std::uint32_t child = 0xFFFFFFFF;
  std::uint32_t start_sector = 0;
  std::uint64_t size = 0;
};

enum class StreamReadFailure : std::uint8_t { damaged, too_large };

class CompoundFile {
 public:
  // The bytes must outlive the reader. Fails with a description of the fault.
  [[nodiscard]] static Result<CompoundFile> open(std::span<const std::uint8_t> bytes);

  // The root-level stream with this name (compared ignoring ASCII letter case).
  [[nodiscard]] std::optional<std::uint32_t> find_root_stream(std::string_view name) const;
  [[nodiscard]] const DirectoryEntry& entry(std::uint32_t id) const { return entries_[id]; }

  // Reads the whole stream; more than `max_bytes` is refused as too large
  // without reading past `max_bytes` plus one byte.
  [[nodiscard]] Result<std::vector<std::uint8_t>, StreamReadFailure> read_stream(std::uint32_t id,
                                                                                std::uint64_t max_bytes) const;

 private:
  CompoundFile() = default;
  [[nodiscard]] Result<void> load();
  [[nodiscard]] Result<std::vector<std::uint32_t>> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                                         std::uint64_t sector_limit, std::size_t max_length) const;

  std::span<const std::uint8_t> bytes_;
  std::uint32_t sector_size_ = 512;
  std::uint64_t sector_count_ = 0;  // sectors present in the file after the header
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<DirectoryEntry> entries_;
  std::vector<std::uint32_t> mini_stream_sectors_;  // the root entry's chain
  std::uint64_t mini_stream_size_ = 0;
  std::vector<std::uint32_t> root_streams_;
};

}  // namespace ledvik::import::compound
