#pragma once
// Reading a file named by a document or a page: only a regular file (never a
// FIFO, device or folder, which could block or never end), and never more
// than a limit. Symbolic links are followed unless the caller says not to.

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

}  // namespace ledvik::platform
