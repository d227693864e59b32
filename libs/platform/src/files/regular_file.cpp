/*
 * Opens, reads, identifies and maps regular files, refusing folders, FIFOs and devices. The
 * readers and the user-file opener go through one function that opens the name once and checks the
 * kind on the open descriptor; one bounded loop then feeds both the whole-string and the piecewise
 * readers. The user-file variants refuse a link at the final name. Descriptors and mappings have a
 * single owner, and a moved-from owner holds -1 or null so that nothing is freed twice.
 */
#include "ledvik/platform/files/regular_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

namespace ledvik::platform {

namespace {

// ENOTDIR means that a parent in the path is not a folder, so the name cannot exist and counts as
// not found.
ReadError os_failure(int error) {
  const ReadFailure kind =
      (error == ENOENT || error == ENOTDIR) ? ReadFailure::NotFound : ReadFailure::Other;
  return {kind, std::generic_category().message(error)};
}

// Closes its descriptor on every early return. It can be move-constructed, so that it can travel
// inside a Result, and -1 marks it as empty.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

ReadError not_regular() { return ReadError{ReadFailure::NotRegular, "not a regular file"}; }

// Opens the name once, O_NONBLOCK so the open itself cannot wait on a FIFO
// with no writer, and checks the kind on the open descriptor, so a swap
// after any earlier look at the name cannot slip a different file in. With
// FollowLinks::No a link at the name fails the open itself (ELOOP).
ledvik::Result<Descriptor, ReadError> open_regular(const std::filesystem::path& path, FollowLinks follow,
                                                   struct stat& info) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (follow == FollowLinks::No) flags |= O_NOFOLLOW;
  int raw = -1;
  do {
    raw = ::open(path.c_str(), flags);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    // ELOOP can also come from too many links among the parent folders; with FollowLinks::No that
    // is reported as not regular too.
    if (follow == FollowLinks::No && errno == ELOOP) return ledvik::fail(not_regular());
    return ledvik::fail(os_failure(errno));
  }
  Descriptor fd(raw);
  // Fills the caller's `info` from the descriptor, so the size used later belongs to the file that
  // was opened.
  if (::fstat(fd.get(), &info) != 0) return ledvik::fail(os_failure(errno));
  if (!S_ISREG(info.st_mode)) return ledvik::fail(not_regular());
  // O_NONBLOCK was wanted for the open alone. The other status flags are read first and kept, and
  // a failure here is ignored.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) (void)::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// Reads the file as the readers above describe; `reserve` hears the file's
// stated size before the first piece.
ledvik::Result<void, ReadError> read_checked_pieces(const std::filesystem::path& path, std::uint64_t limit,
                                                    FollowLinks follow,
                                                    const std::function<void(std::uint64_t)>& reserve,
                                                    const std::function<void(std::string_view)>& piece) {
  const auto too_large = [limit] {
    return ReadError{ReadFailure::TooLarge, "larger than " + std::to_string(limit) + " bytes"};
  };
  struct stat info {};
  LEDVIK_TRY(Descriptor fd, open_regular(path, follow, info));

  // The size is only a hint: the file may grow or shrink while it is read.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  if (size > limit) return ledvik::fail(too_large());

  // Asks for one byte beyond the limit to notice a file that grew. With a limit of 10, wanted is
  // 11, and an 11th byte means too large. At the maximum value, adding one would wrap to 0 and the
  // loop would read nothing.
  const std::uint64_t wanted =
      limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  reserve(std::min<std::uint64_t>(size + 1, wanted));
  // Pieces are at most 64 KiB and may be shorter, since read may return less than it was asked
  // for.
  char buffer[64 * 1024];
  std::uint64_t total = 0;
  while (total < wanted) {
    const std::uint64_t room = wanted - total;
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof buffer));
    const ssize_t got = ::read(fd.get(), buffer, chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ledvik::fail(ReadError{ReadFailure::Unreadable, std::generic_category().message(errno)});
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // Checked before the piece is handed on, so a callback gets no more than `limit` bytes in
    // total. Pieces already delivered are not taken back when a later read fails; callers must
    // discard them on an error.
    if (total > limit) return ledvik::fail(too_large());
    // The view points into `buffer` and is overwritten by the next read, so the callback must copy
    // what it wants to keep.
    piece(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return ledvik::ok();
}

}  // namespace

ledvik::Result<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t limit, FollowLinks follow) {
  std::string out;
  // On a failure the macro returns early and the partly filled string is dropped, so callers get
  // the whole content or an error.
  LEDVIK_TRY_VOID(read_checked_pieces(
      path, limit, follow, [&](std::uint64_t size) { out.reserve(static_cast<std::size_t>(size)); },
      [&](std::string_view bytes) { out.append(bytes); }));
  return out;
}

ledvik::Result<void, ReadError> read_regular_file_in_pieces(const std::filesystem::path& path,
                                                            std::uint64_t limit, FollowLinks follow,
                                                            const std::function<void(std::string_view)>& piece) {
  // Nothing is collected here, so the size announcement is ignored.
  return read_checked_pieces(path, limit, follow, [](std::uint64_t) {}, piece);
}

ledvik::Result<std::string, ReadError> read_user_file(const std::filesystem::path& path, std::uint64_t limit) {
  return read_regular_file(path, limit, FollowLinks::No);
}

ledvik::Result<void, ReadError> read_user_file_in_pieces(const std::filesystem::path& path, std::uint64_t limit,
                                                         const std::function<void(std::string_view)>& piece) {
  return read_regular_file_in_pieces(path, limit, FollowLinks::No, piece);
}

OpenUserFile::OpenUserFile(OpenUserFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

OpenUserFile& OpenUserFile::operator=(OpenUserFile&& other) noexcept {
  if (this != &other) {
    // Closes the file held so far, which would otherwise leak when fd_ is overwritten.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

OpenUserFile::~OpenUserFile() {
  if (fd_ >= 0) ::close(fd_);
}

// From here on the caller must close the descriptor; the destructor sees -1 and leaves it alone.
int OpenUserFile::release() noexcept { return std::exchange(fd_, -1); }

ledvik::Result<OpenUserFile, ReadError> open_user_file(const std::filesystem::path& path) {
  struct stat info {};
  LEDVIK_TRY(Descriptor fd, open_regular(path, FollowLinks::No, info));
  // release() hands the descriptor over; without it the local Descriptor would close it on return.
  // The size is the one at opening and is not updated later.
  return OpenUserFile(fd.release(), static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
}

namespace {

// Device and inode say which file it is; size, modification time and change time show whether it
// was altered. The values are positional and must follow the member order of FileIdentity.
FileIdentity identity_from(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),   static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_size),   static_cast<std::int64_t>(info.st_mtim.tv_sec),
                      static_cast<std::int64_t>(info.st_mtim.tv_nsec), static_cast<std::int64_t>(info.st_ctim.tv_sec),
                      static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

}  // namespace

// Leaves `fd` open and owned by the caller. A failed fstat and a file of another kind both give
// nullopt.
std::optional<FileIdentity> open_file_identity(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return identity_from(info);
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at the name itself, so a link gives nullopt even if it points to a regular file.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return identity_from(info);
}

// ---- A file seen in place ------------------------------------------------------

Result<MappedFile, std::string> MappedFile::open(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO at the name is refused by its kind below
  // rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(std::generic_category().message(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int failed = errno;
    ::close(fd);
    return fail(std::generic_category().message(failed));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return fail(std::string("not a regular file"));
  }
  // mmap refuses a length of zero, so an empty file gets its own message here.
  if (status.st_size <= 0) {
    ::close(fd);
    return fail(std::string("empty"));
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved before close can change it; it has a meaning only if mmap failed. The mapping outlives
  // the descriptor, which is therefore not kept.
  const int failed = errno;
  ::close(fd);
  if (mapped == MAP_FAILED) return fail(std::generic_category().message(failed));
  (void)::madvise(mapped, size, MADV_SEQUENTIAL);
  return MappedFile(static_cast<const char*>(mapped), size);
}

// let_go_ moves along because it is an offset into this very mapping. The null left in the source
// makes its destructor skip munmap.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      let_go_(std::exchange(other.let_go_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // Must run before data_ and size_ are replaced, as munmap needs the old pair.
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    let_go_ = std::exchange(other.let_go_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

// Lets a front-to-back reader drop the pages behind it, so that a large file does not stay
// resident. The address range stays mapped, and touching a dropped page loads it from the file
// again.
void MappedFile::let_go_before(const char* upto) noexcept {
  // A pointer outside the mapping is ignored; one just past the last byte is allowed.
  if (data_ == nullptr || upto < data_ || upto > data_ + size_) return;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096U;
  // The mapping starts on a page: the pages wholly before `upto`.
  const std::size_t end = static_cast<std::size_t>(upto - data_) / page * page;
  // With 4096-byte pages, `upto` at offset 10000 gives an end of 8192 and drops two pages. A later
  // call at 12000 gives 8192 again and returns here, as does a call that moves backwards.
  if (end <= let_go_) return;
  (void)::madvise(const_cast<char*>(data_) + let_go_, end - let_go_, MADV_DONTNEED);
  let_go_ = end;
}


}  // namespace ledvik::platform
