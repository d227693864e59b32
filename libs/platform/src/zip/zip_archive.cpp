#include "ledvik/platform/zip/zip_archive.hpp"

#include <zip.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <utility>

namespace ledvik::platform {

ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}
ZipEntryReader::~ZipEntryReader() {
  if (file_ != nullptr) zip_fclose(file_);
}

Result<std::size_t> ZipEntryReader::read(char* buffer, std::size_t capacity) {
  for (;;) {
    zip_int64_t got = zip_fread(file_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    zip_error_t* error = zip_file_get_error(file_);
    if (zip_error_code_system(error) == EINTR) {
      zip_file_error_clear(file_);
      continue;
    }
    return fail(std::string("zip entry cannot be read: ") + zip_error_strerror(error));
  }
}

Result<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  return from_source(source, &error);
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
    std::string text = std::strerror(errno);
    ::close(own);
    return fail("zip package cannot be read: " + text);
  }
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (source == nullptr) std::fclose(stream);
  return from_source(source, &error);
}

Result<ZipArchive> ZipArchive::from_source(zip_source_t* source, zip_error_t* error_ptr) {
  zip_error_t& error = *error_ptr;
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("zip package cannot be read: " + text);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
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
  return ZipArchive(archive, static_cast<std::size_t>(count));
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)), count_(other.count_) {}
ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = std::exchange(other.archive_, nullptr);
    count_ = other.count_;
  }
  return *this;
}
ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

Result<ZipEntryInfo> ZipArchive::entry(std::size_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
    return fail("zip entry cannot be examined");
  }
  ZipEntryInfo info;
  info.name = stat.name;
  info.declared_size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  return info;
}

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
