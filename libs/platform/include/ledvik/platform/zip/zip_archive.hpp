#pragma once
// A zip archive held in memory or in an open file, read entry by entry in
// directory order.
//
// Wraps libzip: the archive's directory is checked for consistency with the
// local headers when it is opened; each entry is inflated on demand and its
// CRC-32 is verified by libzip when the read reaches the end. Only stored and
// deflated, unencrypted entries can be opened.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "ledvik/core/result.hpp"

struct zip;
struct zip_file;
struct zip_source;
struct zip_error;

namespace ledvik::platform {

struct ZipEntryInfo {
  std::string name;  // the stored name bytes, unchanged (a NUL among them kept)
  std::uint64_t declared_size = 0;
  bool is_link = false;  // stored by a Unix system as a symbolic link
};

// Reads one entry; `read` answers the bytes delivered (0 at the end) or fails
// when the data cannot be inflated or its checksum does not match.
class ZipEntryReader {
 public:
  ZipEntryReader(ZipEntryReader&&) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
  ~ZipEntryReader();
  [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t capacity);

 private:
  friend class ZipArchive;
  explicit ZipEntryReader(zip_file* file) : file_(file) {}
  zip_file* file_ = nullptr;
};

class ZipArchive {
 public:
  // The bytes must outlive the archive. Fails when the directory cannot be read.
  [[nodiscard]] static Result<ZipArchive> open(std::span<const std::uint8_t> bytes);
  // Reads the archive from an open file (a regular file or a memory file),
  // from its first byte to its end; the descriptor stays the caller's and
  // must stay open while the archive is used.
  [[nodiscard]] static Result<ZipArchive> open_file(int fd);
  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  [[nodiscard]] std::size_t entry_count() const noexcept { return count_; }
  [[nodiscard]] Result<ZipEntryInfo> entry(std::size_t index) const;
  // Fails for an entry that is encrypted, uses another method than stored or
  // deflate, or whose local header does not agree with the directory.
  [[nodiscard]] Result<ZipEntryReader> open_entry(std::size_t index) const;

 private:
  using NulNames = std::map<std::size_t, std::string>;
  static Result<ZipArchive> from_source(zip_source* source, zip_error* error, NulNames nul_names,
                                        std::uint64_t scanned_count);
  explicit ZipArchive(zip* archive, std::size_t count, NulNames nul_names)
      : archive_(archive), count_(count), nul_names_(std::move(nul_names)) {}
  zip* archive_ = nullptr;
  std::size_t count_ = 0;
  // The stored names holding a NUL, read from the central directory by entry
  // index: libzip gives such a name altered.
  NulNames nul_names_;
};

}  // namespace ledvik::platform
