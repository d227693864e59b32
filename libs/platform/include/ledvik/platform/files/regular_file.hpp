#pragma once
// Reading a file named by a document or a page: only a regular file (never a
// FIFO, device or folder, which could block or never end), and never more
// than a limit. Symbolic links are followed unless the caller says not to.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

// Unreadable: the file was opened but a read of it failed.
enum class ReadFailure { NotFound, NotRegular, TooLarge, Unreadable, Other };

// No: a symbolic link at the path itself is refused as not regular. The
// name is opened once, without following a link at it, and every check is
// made on what was opened, so a link swapped in at any moment is refused
// rather than followed. Links in the folders above are followed.
enum class FollowLinks : std::uint8_t { Yes, No };

struct ReadError {
  ReadFailure kind;
  // Why, for the caller's own sentence: the operating system's reason
  // ("No such file or directory"), "not a regular file", or
  // "larger than {limit} bytes".
  std::string message;
};

// The whole content of the regular file at `path`, refused when it holds more
// than `limit` bytes (it reads at most limit + 1 bytes to find out).
ledvik::Result<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                         std::uint64_t limit,
                                                         FollowLinks follow = FollowLinks::Yes);

// The same file with the same checks, handed to `piece` as it is read (in
// pieces of at most 64 KiB, in order) rather than gathered: for a caller that
// only digests or scans the bytes. A file found larger than `limit` fails
// after the pieces read so far, so a caller acts on the bytes only once the
// read succeeds.
ledvik::Result<void, ReadError> read_regular_file_in_pieces(const std::filesystem::path& path,
                                                            std::uint64_t limit, FollowLinks follow,
                                                            const std::function<void(std::string_view)>& piece);

// ---- A file a user named --------------------------------------------------------
// A file chosen in a dialog, or named by a page or a document the user
// handed over, is read only this way: opened once without following a link
// at its name (FollowLinks::No), and its kind, its size and the bytes any
// digest is taken of all come from that one open descriptor. A racer that
// flips the name to a link between a caller's own checks and the read gets
// a refusal (NotRegular), never the link target's bytes.

ledvik::Result<std::string, ReadError> read_user_file(const std::filesystem::path& path, std::uint64_t limit);

ledvik::Result<void, ReadError> read_user_file_in_pieces(const std::filesystem::path& path, std::uint64_t limit,
                                                         const std::function<void(std::string_view)>& piece);

// An open user-named file, for a caller that reads it in place (a zip's
// members) rather than whole. Closed when dropped.
class OpenUserFile {
 public:
  OpenUserFile(const OpenUserFile&) = delete;
  OpenUserFile& operator=(const OpenUserFile&) = delete;
  OpenUserFile(OpenUserFile&& other) noexcept;
  OpenUserFile& operator=(OpenUserFile&& other) noexcept;
  ~OpenUserFile();

  // The descriptor, blocking, close-on-exec; still owned by this object.
  [[nodiscard]] int descriptor() const noexcept { return fd_; }
  // The size the open file stated when it was opened.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
  // Hands the descriptor over: the caller closes it.
  [[nodiscard]] int release() noexcept;

 private:
  friend ledvik::Result<OpenUserFile, ReadError> open_user_file(const std::filesystem::path& path);
  OpenUserFile(int fd, std::uint64_t size) noexcept : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The regular file at `path`, opened as read_user_file opens it.
ledvik::Result<OpenUserFile, ReadError> open_user_file(const std::filesystem::path& path);

// ---- A file's identity -----------------------------------------------------------
// What tells a file apart without reading it: a rewrite in place changes its
// size or its times, a replacement its device or inode. A digest taken of a
// file stands for it while its identity is the same.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_s = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_s = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the regular file open at `fd`; none for anything else.
[[nodiscard]] std::optional<FileIdentity> open_file_identity(int fd);

// The identity of the regular file at `path` itself (a link at the path is
// not followed); none for anything else.
[[nodiscard]] std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// ---- A file seen in place ------------------------------------------------------
// A regular file's bytes seen in place, read-only, for one pass over a large
// file that need not be held: the pages the pass has left behind can be let
// go as it goes, so the process never holds more than the stretch it is in.
// A page let go is read from the file again if it is touched again (the same
// bytes, while the file is not changed in place: the suite replaces its
// files by renaming, which leaves a mapped file's bytes as they were).
//
//   auto mapped = platform::MappedFile::open(path);
//   if (!mapped) ... // read it the ordinary way
//   for (...) { ... mapped->let_go_before(cursor); }
class MappedFile {
 public:
  // A regular file of at least one byte, links followed; the system's reason,
  // or "not a regular file" / "empty", otherwise.
  [[nodiscard]] static Result<MappedFile, std::string> open(const std::filesystem::path& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  [[nodiscard]] std::string_view text() const noexcept { return {data_, size_}; }

  // Lets go the pages wholly before `upto` (a position in text()) that are
  // not let go yet; nothing for a position outside the text.
  void let_go_before(const char* upto) noexcept;

 private:
  MappedFile(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t let_go_ = 0;  // the bytes from the start already let go
};

}  // namespace ledvik::platform
