/*
 * Lets libxlsxwriter build a workbook without a file on disk: MemoryFile gives an anonymous file
 * in memory a path that can be handed to Book. Book::close must run before contents, which reads
 * the file back and quotes the texts that look like formulas.
 */
#include "ledvik/platform/xlsx/memory_workbook.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ledvik::platform::xlsx {

MemoryFile::MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string MemoryFile::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

Result<std::string> MemoryFile::contents() const {
  std::string bytes;
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    // pread takes its own offset, so reading does not depend on a file position.
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot read the built workbook: ") + std::strerror(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return quote_formula_like_texts(std::move(bytes));
}

Book::Book(const std::string& path) : book_(workbook_new(path.c_str())) {}

Book::~Book() {
  if (book_ != nullptr) lxw_workbook_free(book_);
}

Result<void> Book::close() {
  // workbook_close frees the workbook even when it fails, so book_ is emptied first and the
  // destructor does not free it again.
  lxw_workbook* book = std::exchange(book_, nullptr);
  const lxw_error e = workbook_close(book);
  if (e != LXW_NO_ERROR) return fail(std::string("cannot serialise the workbook: ") + lxw_strerror(e));
  return ok();
}

}  // namespace ledvik::platform::xlsx
