/*
 * Reads zip packages through libzip, from bytes in memory or from a file descriptor. Both ways of
 * opening first walk the central directory on their own to collect stored names that hold a NUL,
 * then pass a libzip source to from_source, which opens the archive and keeps those names if the
 * entry counts agree. Entries are then addressed by index: entry describes one, preferring a
 * collected name, and open_entry gives a reader for its data. Archive and reader each own a libzip
 * handle, which is null after a move.
 */
#include "ledvik/platform/zip/zip_archive.hpp"

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <utility>

namespace ledvik::platform {

ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& other) noexcept {
  // Without this test, assigning a reader to itself would close the file it is about to keep.
  if (this != &other) {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}
ZipEntryReader::~ZipEntryReader() {
  if (file_ != nullptr) zip_fclose(file_);
}

// Returns the number of bytes read, which may be less than `capacity`; 0 means the end of the
// entry.
Result<std::size_t> ZipEntryReader::read(char* buffer, std::size_t capacity) {
  for (;;) {
    zip_int64_t got = zip_fread(file_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    zip_error_t* error = zip_file_get_error(file_);
    if (zip_error_code_system(error) == EINTR) {
      // libzip keeps the error on the file and refuses further reads until it is cleared, so the
      // retry needs this.
      zip_file_error_clear(file_);
      continue;
    }
    return fail(std::string("zip entry cannot be read: ") + zip_error_strerror(error));
  }
}

namespace {

// Starts at the last byte, the most significant one: the bytes 34 12 (hex) with width 2 give
// 0x1234. A width above 8 would push bits out.
std::uint64_t little_endian(const std::uint8_t* at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | at[i];
  return value;
}

// Reads `length` bytes at `offset`, or answers false.
using ReadAt = bool (*)(const void* context, std::uint64_t offset, std::size_t length, std::uint8_t* out);

// The stored names of the central directory that hold a NUL, by their
// index in its order, and the count of its entries; libzip alters such a
// name. Nothing when the directory cannot be found this way (libzip's own
// checks then decide).
struct NulScan {
  std::map<std::size_t, std::string> names;
  std::uint64_t count = 0;
};
std::optional<NulScan> scan_nul_names(const void* context, ReadAt read_at, std::uint64_t size) {
  constexpr std::size_t end_record = 22;
  if (size < end_record) return {};
  // The end record may be followed by a comment of up to 65535 bytes, so it starts somewhere in
  // the last 65557 bytes. For a smaller package the whole of it is read.
  const std::size_t tail_length = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_record + 0xFFFF));
  std::vector<std::uint8_t> tail(tail_length);
  if (!read_at(context, size - tail_length, tail_length, tail.data())) return {};
  std::size_t found = tail_length;
  // Searches backwards, so the match nearest the end wins. With a tail of 100 bytes the first
  // position tried is 78, the last one with room for 22 bytes.
  for (std::size_t i = tail_length - end_record + 1; i-- > 0;) {
    if (little_endian(&tail[i], 4) == 0x06054b50) {
      found = i;
      break;
    }
  }
  if (found == tail_length) return {};
  std::uint64_t count = little_endian(&tail[found + 10], 2);
  std::uint64_t directory_size = little_endian(&tail[found + 12], 4);
  std::uint64_t directory_offset = little_endian(&tail[found + 16], 4);
  const std::uint64_t end_at = size - tail_length + found;
  // A field at its maximum may mean that the real value is in the zip64 record, found through the
  // 20-byte locator just before the end record. With no locator there the values stand as they
  // are, as for exactly 65535 entries.
  if ((count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) && end_at >= 20) {
    std::uint8_t locator[20];
    if (read_at(context, end_at - 20, 20, locator) && little_endian(locator, 4) == 0x07064b50) {
      std::uint8_t record[56];
      if (!read_at(context, little_endian(&locator[8], 8), 56, record) || little_endian(record, 4) != 0x06064b50) {
        return {};
      }
      count = little_endian(&record[32], 8);
      directory_size = little_endian(&record[40], 8);
      directory_offset = little_endian(&record[48], 8);
    }
  }
  // Testing the offset first keeps the subtraction from wrapping. An entry takes at least 46
  // bytes, so a directory of 100 bytes can claim 2 entries at most; this bounds the loop below.
  if (directory_offset > size || directory_size > size - directory_offset || count > directory_size / 46) return {};
  std::vector<std::uint8_t> directory(static_cast<std::size_t>(directory_size));
  if (!read_at(context, directory_offset, directory.size(), directory.data())) return {};
  NulScan scan;
  scan.count = count;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    // `at` never passes the end of the directory, because each step is checked against the bytes
    // left before it is taken; the subtraction therefore cannot wrap.
    if (directory.size() - at < 46 || little_endian(&directory[at], 4) != 0x02014b50) return {};
    const std::size_t name_length = little_endian(&directory[at + 28], 2);
    const std::size_t extra_length = little_endian(&directory[at + 30], 2);
    const std::size_t comment_length = little_endian(&directory[at + 32], 2);
    if (directory.size() - at - 46 < name_length + extra_length + comment_length) return {};
    const std::uint8_t* name = &directory[at + 46];
    if (std::memchr(name, 0, name_length) != nullptr) {
      // Built with an explicit length, since a C string would end at the first NUL.
      scan.names.emplace(static_cast<std::size_t>(i), std::string(reinterpret_cast<const char*>(name), name_length));
    }
    at += 46 + name_length + extra_length + comment_length;
  }
  return scan;
}

// `context` points to the span itself. The length is compared with what remains after the offset,
// as `offset + length` could overflow.
bool read_span(const void* context, std::uint64_t offset, std::size_t length, std::uint8_t* out) {
  const auto& bytes = *static_cast<const std::span<const std::uint8_t>*>(context);
  if (offset > bytes.size() || length > bytes.size() - offset) return false;
  // Nothing to copy: an empty piece (of an empty directory) may name no buffer at all.
  if (length == 0) return true;
  std::memcpy(out, bytes.data() + offset, length);
  return true;
}

// `context` points to the descriptor number. pread leaves the file position alone, and short reads
// are continued until `length` is reached; a file that ends earlier gives false.
bool read_descriptor(const void* context, std::uint64_t offset, std::size_t length, std::uint8_t* out) {
  const int fd = *static_cast<const int*>(context);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

Result<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  std::optional<NulScan> scan = scan_nul_names(&bytes, read_span, bytes.size());
  // The 0 tells libzip not to free the bytes, and it reads them in place, so they must outlive the
  // archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  return from_source(source, &error, scan ? std::move(scan->names) : NulNames(), scan ? scan->count : 0);
}

Result<ZipArchive> ZipArchive::open_file(int fd) {
  zip_error_t error;
  zip_error_init(&error);
  // libzip reads through a stream of its own, on a duplicate of the
  // descriptor, so closing the archive leaves the caller's descriptor open.
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return fail(std::string("zip package cannot be read: ") + std::strerror(errno));
  std::FILE* stream = ::fdopen(own, "rb");
  if (stream == nullptr) {
    // The text is taken before the close, which may change errno. The duplicate must be closed
    // here because no stream took it over.
    std::string text = std::strerror(errno);
    ::close(own);
    return fail("zip package cannot be read: " + text);
  }
  struct stat info {};
  std::optional<NulScan> scan;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    scan = scan_nul_names(&fd, read_descriptor, static_cast<std::uint64_t>(info.st_size));
  }
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  // Once created, the source closes the stream when it is freed; on failure the stream is still
  // ours to close.
  if (source == nullptr) std::fclose(stream);
  return from_source(source, &error, scan ? std::move(scan->names) : NulNames(), scan ? scan->count : 0);
}

// Takes over `source`, which may be null with the reason in `error_ptr`, and finishes that error
// on each path.
Result<ZipArchive> ZipArchive::from_source(zip_source_t* source, zip_error_t* error_ptr, NulNames nul_names,
                                           std::uint64_t scanned_count) {
  zip_error_t& error = *error_ptr;
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("zip package cannot be read: " + text);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // libzip takes the source over only when the open succeeds, so a failed open has to free it
    // here.
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("zip package cannot be read: " + text);
  }
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) {
    zip_discard(archive);
    return fail("zip package cannot be read: no directory");
  }
  // Names from a directory that does not line up with libzip's are not used.
  if (scanned_count != static_cast<std::uint64_t>(count)) nul_names.clear();
  return ZipArchive(archive, static_cast<std::size_t>(count), std::move(nul_names));
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)), count_(other.count_), nul_names_(std::move(other.nul_names_)) {}
ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    // Discarding releases the archive without writing anything back, which suits one opened
    // read-only.
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = std::exchange(other.archive_, nullptr);
    count_ = other.count_;
    nul_names_ = std::move(other.nul_names_);
  }
  return *this;
}
ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

Result<ZipEntryInfo> ZipArchive::entry(std::size_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The raw flag returns the name's bytes without converting their character set.
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
    return fail("zip entry cannot be examined");
  }
  ZipEntryInfo info;
  const auto stored = nul_names_.find(index);
  info.name = stored != nul_names_.end() ? stored->second : std::string(stat.name);
  // This is the size the package states, not one measured by unpacking; 0 also stands for an
  // unstated size.
  info.declared_size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    // Unix hosts keep the file mode in the upper 16 bits: 0xA1FF0000 gives mode 0120777, whose
    // type bits 0120000 mark a symbolic link.
    info.is_link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
  }
  return info;
}

// Refuses encrypted entries and methods other than store and deflate before opening, so the caller
// gets a specific message. The reader draws its data through this archive, which must stay open
// while it is used.
Result<ZipEntryReader> ZipArchive::open_entry(std::size_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0) return fail("zip entry cannot be examined");
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    return fail("zip entry is encrypted");
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) == 0 ||
      (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)) {
    return fail("zip entry uses an unsupported compression method");
  }
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) {
    return fail(std::string("zip entry cannot be opened: ") + zip_strerror(archive_));
  }
  return ZipEntryReader(file);
}

}  // namespace ledvik::platform
