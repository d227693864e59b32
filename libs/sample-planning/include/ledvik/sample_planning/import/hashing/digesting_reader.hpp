#pragma once
// A byte source that digests exactly what it hands upwards.
//
// Placed between an open file and a parser's read buffer: every byte a read
// delivers is fed, in order, into SHA-256, so once the file has been read to
// its end the digest is that of the file as this one pass saw it.
//
//   DigestingReader reader(std::move(fd));
//   char buffer[8192];
//   while (true) { LEDVIK_TRY(std::size_t n, reader.read(buffer, sizeof buffer)); if (n == 0) break; ... }
//   LEDVIK_TRY(std::string hex, reader.finalize());

#include <cstddef>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

// A failed read: the system's error number (EINTR included: the caller repeats).
struct ReadFailure {
  int error_number = 0;
  friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
};

class DigestingReader {
 public:
  // Takes ownership of the open descriptor and closes it when dropped.
  explicit DigestingReader(int fd) noexcept : fd_(fd) {}
  ~DigestingReader();
  DigestingReader(const DigestingReader&) = delete;
  DigestingReader& operator=(const DigestingReader&) = delete;

  // Up to `size` bytes into `destination`; 0 at the end. A failure digests nothing.
  [[nodiscard]] Result<std::size_t, ReadFailure> read(char* destination, std::size_t size);
  // 64 lower-case hex digits of every byte delivered so far. Once only.
  [[nodiscard]] Result<std::string> finalize();

 private:
  int fd_ = -1;
  core::Sha256Stream digest_;
};

}  // namespace ledvik::sample_planning
