#include "ledvik/core/files/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "ledvik/core/json/writer.hpp"

namespace ledvik::files {

namespace {

// Every temporary name tried by this process takes the next value.
std::atomic<std::uint64_t> temporary_counter{0};

std::string os_error_text(int error) { return std::strerror(error); }

Failure<std::string> os_failure(const char* prefix, int error) {
  return fail(std::string(prefix) + os_error_text(error));
}

// Writes all of `bytes` to `fd`; gives 0 or the error number.
int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, p, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // a write that takes nothing cannot make progress
    p += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Flushes the folder's entries so a rename inside it survives a power cut;
// gives 0 or the error number. File systems that cannot flush a folder
// (EINVAL) have nothing further to make durable.
int flush_folder(const std::filesystem::path& folder) {
  const std::string name = folder.empty() ? std::string(".") : folder.string();
  int fd = -1;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& path, std::uint64_t counter) {
  std::string name = path.string();
  name += '.';
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter);
  name += ".tmp";
  return name;
}

std::uint64_t next_temporary_counter() noexcept { return temporary_counter.load(); }

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail("Cannot create directory: " + ec.message());
  }

  // Create a new temporary file; a name already taken moves on to the next.
  std::string temporary;
  int fd = -1;
  for (;;) {
    temporary = temporary_path(path, temporary_counter.fetch_add(1)).string();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno == EEXIST || errno == EINTR) continue;
    return os_failure("Cannot write temp file: ", errno);
  }

  if (const int error = write_all(fd, bytes); error != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return os_failure("Cannot write temp file: ", error);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return os_failure("Cannot flush temp file to disk: ", error);
  }
  // A failed close can mean the bytes never reached the file; EINTR still
  // releases the descriptor on Linux and loses nothing after fsync.
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return os_failure("Cannot write temp file: ", error);
  }

  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return os_failure("Cannot replace file: ", error);
  }
  // The new content is in place; without the folder flush a power cut could
  // still bring the old one back, so the caller hears of it.
  if (const int error = flush_folder(parent); error != 0) {
    return os_failure("Cannot replace file: ", error);
  }
  return ok();
}

Result<void> write_json_atomic(const std::filesystem::path& path, const json::Value& value) {
  Result<std::string> text = json::to_pretty_text(value);
  if (!text) return fail("Serialisation error: " + text.error());
  return write_file_atomic(path, *text);
}

}  // namespace ledvik::files
