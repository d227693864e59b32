#pragma once
// A compact writer's sink that gives the SHA-256 of every byte appended,
// digesting filled buffers on a second thread while the writer goes on
// filling the next: a large record's digest costs little more than its
// writing. A short record never starts the thread.
//
//   PipelinedDigest digest;
//   LEDVIK_TRY_VOID(records::write_compact(digest, import));
//   LEDVIK_TRY(std::string hex, digest.finish());
//
// The digest is that of `records::DigestStream` fed the same bytes. Where no
// thread can be started the buffers are digested in turn on the caller's.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

class PipelinedDigest {
 public:
  static constexpr std::size_t kBufferSize = 262144;

  PipelinedDigest();
  ~PipelinedDigest();
  PipelinedDigest(const PipelinedDigest&) = delete;
  PipelinedDigest& operator=(const PipelinedDigest&) = delete;

  bool append(const char* bytes, std::size_t n) {
    filling_.append(bytes, n);
    if (filling_.size() >= kBufferSize) hand_over();
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
  // The digest of every byte appended, as 64 lower-case hex digits; once.
  [[nodiscard]] Result<std::string> finish();

 private:
  void hand_over();
  void digest_handed();
  void stop();

  std::string filling_;
  std::string handed_;  // the buffer the second thread digests
  core::Sha256Stream digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;  // `handed_` waits for the second thread
  bool closing_ = false;
  std::thread worker_;
};

}  // namespace ledvik::sample_planning
