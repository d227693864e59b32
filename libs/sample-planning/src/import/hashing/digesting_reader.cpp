/*
 * Reads from a file descriptor and feeds the bytes of each successful read to a digest, so one
 * pass gives both the data and its hash, and closes the descriptor when destroyed.
 */
#include "ledvik/sample_planning/import/hashing/digesting_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace ledvik::sample_planning {

DigestingReader::~DigestingReader() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t, ReadFailure> DigestingReader::read(char* destination, std::size_t size) {
  const ssize_t got = ::read(fd_, destination, size);
  if (got < 0) return fail(ReadFailure{errno});
  const auto k = static_cast<std::size_t>(got);
  digest_.update(std::string_view(destination, k));
  return k;
}

Result<std::string> DigestingReader::finalize() { return digest_.finish(); }

}  // namespace ledvik::sample_planning
