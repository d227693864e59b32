#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/files/atomic_stream.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "ledvik/core/json/writer.hpp"

namespace ledvik::files {

namespace {

// Every temporary name tried by this process takes the next value.
std::atomic<std::uint64_t> temporary_counter{0};

// How many temporary names one write tries before it gives up. A folder that
// refuses every one of them (a name the system reads differently from the
// text, a folder filled with leftovers) ends the write with an error rather
// than a loop that never returns.
constexpr std::uint64_t temporary_attempts = 10000;

constexpr std::string_view too_many_temporaries = "too many temporary files exist";
constexpr std::string_view nul_in_path = "the file name holds a NUL character";

// Whether the system would read `path` as its text says: the system's file
// calls end a name at its first NUL, so "a.json\0x" would reach "a.json".
bool usable_path(const std::filesystem::path& path) {
  return path.native().find('\0') == std::string::npos;
}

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

// Whether `text` is one or more ASCII digits; gives their value.
bool read_digits(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Whether both names are there and are one file (without following links).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

std::optional<std::uint64_t> temporary_owner(std::string_view entry_name,
                                             std::string_view target_name) {
  if (entry_name.size() <= target_name.size() + 1 ||
      entry_name.substr(0, target_name.size()) != target_name ||
      entry_name[target_name.size()] != '.') {
    return std::nullopt;
  }
  std::string_view rest = entry_name.substr(target_name.size() + 1);
  constexpr std::string_view suffix = ".tmp";
  if (rest.size() <= suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  rest.remove_suffix(suffix.size());
  const std::size_t hyphen = rest.find('-');
  if (hyphen == std::string_view::npos) return std::nullopt;
  std::uint64_t pid = 0;
  std::uint64_t counter = 0;
  if (!read_digits(rest.substr(0, hyphen), pid) || !read_digits(rest.substr(hyphen + 1), counter)) {
    return std::nullopt;
  }
  return pid;
}

std::optional<std::uint64_t> write_temporary_owner(std::string_view entry_name) {
  constexpr std::string_view suffix = ".tmp";
  if (!entry_name.ends_with(suffix)) return std::nullopt;
  const std::string_view rest = entry_name.substr(0, entry_name.size() - suffix.size());
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return temporary_owner(entry_name, rest.substr(0, dot));
}

void remove_stale_temporaries_in(const std::filesystem::path& folder) {
  remove_files_of_gone_processes(folder, write_temporary_owner);
}

void remove_files_of_gone_processes(const std::filesystem::path& folder_path,
                                    const std::function<std::optional<std::uint64_t>(std::string_view)>& owner_of) {
  const std::string folder = folder_path.empty() ? std::string(".") : folder_path.string();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  const auto own_pid = static_cast<std::uint64_t>(::getpid());
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<std::uint64_t> owner = owner_of(entry->d_name);
    if (!owner || *owner == own_pid || *owner == 0 ||
        *owner > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
      continue;
    }
    // Only a process that is gone leaves its file for good; a live one (or
    // one we may not signal) may still be about to rename it.
    if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  const std::string target_name = path.filename().string();
  if (target_name.empty()) return;
  remove_files_of_gone_processes(path.parent_path(), [&](std::string_view entry) {
    return temporary_owner(entry, target_name);
  });
}

std::filesystem::path temporary_path(const std::filesystem::path& path, std::uint64_t counter) {
  std::string name = path.string();
  name += '.';
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter);
  name += ".tmp";
  return name;
}

bool keep_file_copy(const std::filesystem::path& file, const std::filesystem::path& copy,
                    const std::function<std::optional<std::string>()>& content,
                    const std::function<bool(const std::filesystem::path&)>& is_file) {
  if (!usable_path(file) || !usable_path(copy)) return false;
  remove_stale_temporaries(copy);
  for (std::uint64_t counter = 0; counter < 1000; ++counter) {
    const std::filesystem::path temporary = temporary_path(copy, counter);
    if (::link(file.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    if (is_file && !is_file(temporary)) {
      (void)::unlink(temporary.c_str());
      break;
    }
    // Where the copy is already this very file (a save stopped between
    // giving it the second name and replacing it leaves the two names as
    // one file), a rename does nothing at all and leaves the temporary name
    // behind: the copy is already made, and only the temporary name goes.
    if (same_file(temporary, copy)) {
      (void)::unlink(temporary.c_str());
      return true;
    }
    if (::rename(temporary.c_str(), copy.c_str()) == 0) return true;
    (void)::unlink(temporary.c_str());
    return false;
  }
  const std::optional<std::string> bytes = content();
  return bytes && write_file_atomic(copy, *bytes).has_value();
}

std::uint64_t next_temporary_counter() noexcept { return temporary_counter.load(); }

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, std::string temporary, int fd) noexcept
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      fd_(std::exchange(other.fd_, -1)),
      written_(std::exchange(other.written_, 0)),
      handed_to_disk_(std::exchange(other.handed_to_disk_, 0)),
      failure_(std::move(other.failure_)),
      failed_step_(other.failed_step_),
      failed_cause_(std::move(other.failed_cause_)) {}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
  if (this != &other) {
    abandon();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, std::string());
    fd_ = std::exchange(other.fd_, -1);
    written_ = std::exchange(other.written_, 0);
    handed_to_disk_ = std::exchange(other.handed_to_disk_, 0);
    failure_ = std::move(other.failure_);
    failed_step_ = other.failed_step_;
    failed_cause_ = std::move(other.failed_cause_);
  }
  return *this;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::string atomic_failure_text(const AtomicFailure& failure) {
  switch (failure.step) {
    case AtomicStep::CreateFolder: return "Cannot create directory: " + failure.cause;
    case AtomicStep::CreateTemporary:
    case AtomicStep::WriteTemporary: return "Cannot write temp file: " + failure.cause;
    case AtomicStep::FlushTemporary: return "Cannot flush temp file to disk: " + failure.cause;
    case AtomicStep::Replace:
    case AtomicStep::FlushFolder: return "Cannot replace file: " + failure.cause;
  }
  return failure.cause;
}

Result<void> AtomicFileWriter::failed(AtomicStep step, int error) {
  abandon();
  failed_step_ = step;
  failed_cause_ = os_error_text(error);
  failure_ = atomic_failure_text({step, failed_cause_});
  return fail(failure_);
}

namespace {

// Makes the target's missing folders; the failure of that step.
std::optional<AtomicFailure> make_parent_folders(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return AtomicFailure{AtomicStep::CreateFolder, ec.message()};
  return std::nullopt;
}

}  // namespace

Result<AtomicFileWriter> AtomicFileWriter::open(const std::filesystem::path& path) {
  if (!usable_path(path)) return fail(atomic_failure_text({AtomicStep::CreateTemporary, std::string(nul_in_path)}));
  if (auto failed = make_parent_folders(path)) return fail(atomic_failure_text(*failed));
  remove_stale_temporaries(path);

  // Create a new temporary file; a name already taken moves on to the next.
  for (std::uint64_t attempt = 0; attempt < temporary_attempts; ++attempt) {
    std::string temporary = temporary_path(path, temporary_counter.fetch_add(1)).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return AtomicFileWriter(path, std::move(temporary), fd);
    if (errno == EEXIST || errno == EINTR) continue;
    return os_failure("Cannot write temp file: ", errno);
  }
  return fail(atomic_failure_text({AtomicStep::CreateTemporary, std::string(too_many_temporaries)}));
}

Result<AtomicFileWriter, AtomicFailure> AtomicFileWriter::open(const std::filesystem::path& path,
                                                               const TemporaryNaming& naming) {
  if (!usable_path(path)) return fail(AtomicFailure{AtomicStep::CreateTemporary, std::string(nul_in_path)});
  if (auto failed = make_parent_folders(path)) return fail(std::move(*failed));
  const std::filesystem::path parent = path.parent_path();
  for (std::uint64_t attempt = 0; attempt < naming.attempts; ++attempt) {
    std::string temporary = (parent / naming.name(attempt)).string();
    if (!usable_path(temporary)) return fail(AtomicFailure{AtomicStep::CreateTemporary, std::string(nul_in_path)});
    int fd = -1;
    do {
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return AtomicFileWriter(path, std::move(temporary), fd);
    if (errno == EEXIST || errno == EADDRINUSE) continue;
    return fail(AtomicFailure{AtomicStep::CreateTemporary, os_error_text(errno)});
  }
  return fail(AtomicFailure{AtomicStep::CreateTemporary, std::string(too_many_temporaries)});
}

Result<void> AtomicFileWriter::write(std::string_view bytes) {
  if (!failure_.empty()) return fail(failure_);
  if (fd_ < 0) return fail(std::string("Cannot write temp file: the file is closed"));
  if (const int error = write_all(fd_, bytes); error != 0) return failed(AtomicStep::WriteTemporary, error);
  written_ += bytes.size();
  // A long file's pages start on their way to the disk as it grows, so the
  // flush at the commit waits only for the last of them. This only starts
  // the writing: the commit's flush still waits for every byte and reports
  // any failure.
  if (written_ - handed_to_disk_ >= writeback_bytes) {
    ::sync_file_range(fd_, static_cast<off_t>(handed_to_disk_), static_cast<off_t>(written_ - handed_to_disk_),
                      SYNC_FILE_RANGE_WRITE);
    handed_to_disk_ = written_;
  }
  return ok();
}

Result<void> AtomicFileWriter::write_from(const BytesProducer& produce) {
  if (!failure_.empty()) return fail(failure_);
  if (fd_ < 0) return fail(std::string("Cannot write temp file: the file is closed"));
  const PieceTaker put = [this](std::string_view bytes) { return write(bytes).has_value(); };
  if (produce(put)) return ok();
  // A failed write has already given up the file and kept its failure.
  if (failure_.empty()) {
    abandon();
    failed_step_ = AtomicStep::WriteTemporary;
    failed_cause_ = "the bytes were not all given";
    failure_ = atomic_failure_text({failed_step_, failed_cause_});
  }
  return fail(failure_);
}

Result<void> AtomicFileWriter::rewind() {
  if (!failure_.empty()) return fail(failure_);
  if (fd_ < 0) return fail(std::string("Cannot write temp file: the file is closed"));
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return failed(AtomicStep::WriteTemporary, errno);
  written_ = 0;
  handed_to_disk_ = 0;
  return ok();
}

Result<void> AtomicFileWriter::commit() && {
  if (!failure_.empty()) return fail(failure_);
  auto committed = std::move(*this).commit_stepped();
  if (!committed) return fail(atomic_failure_text(committed.error()));
  return ok();
}

Result<void, AtomicFailure> AtomicFileWriter::commit_stepped() && {
  if (!failure_.empty()) return fail(AtomicFailure{failed_step_, failed_cause_});
  if (fd_ < 0) return fail(AtomicFailure{AtomicStep::WriteTemporary, "the file is closed"});
  auto stopped = [this](AtomicStep step, int error) -> Result<void, AtomicFailure> {
    (void)failed(step, error);
    return fail(AtomicFailure{failed_step_, failed_cause_});
  };
  if (::fsync(fd_) != 0) return stopped(AtomicStep::FlushTemporary, errno);
  // A failed close can mean the bytes never reached the file; EINTR still
  // releases the descriptor on Linux and loses nothing after fsync.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return stopped(AtomicStep::WriteTemporary, errno);

  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return stopped(AtomicStep::Replace, errno);
  temporary_.clear();
  // The new content is in place; without the folder flush a power cut could
  // still bring the old one back, so the caller hears of it.
  if (const int error = flush_folder(target_.parent_path()); error != 0) {
    return fail(AtomicFailure{AtomicStep::FlushFolder, os_error_text(error)});
  }
  return ok();
}

Result<void> write_file_atomic_from(const std::filesystem::path& path, const BytesProducer& produce) {
  LEDVIK_TRY(AtomicFileWriter file, AtomicFileWriter::open(path));
  LEDVIK_TRY_VOID(file.write_from(produce));
  return std::move(file).commit();
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_atomic_from(path, one_piece(bytes));
}

Result<void, AtomicFailure> write_file_atomic_named(const std::filesystem::path& path, std::string_view bytes,
                                                    const TemporaryNaming& naming) {
  auto opened = AtomicFileWriter::open(path, naming);
  if (!opened) return fail(std::move(opened.error()));
  AtomicFileWriter file = std::move(*opened);
  (void)file.write(bytes);  // a failed write is the commit's answer
  return std::move(file).commit_stepped();
}

Result<void> write_json_atomic(const std::filesystem::path& path, const json::Value& value) {
  Result<std::string> text = json::to_pretty_text(value);
  if (!text) return fail("Serialisation error: " + text.error());
  return write_file_atomic(path, *text);
}

}  // namespace ledvik::files
