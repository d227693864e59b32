/*
 * Digests text on a second thread while the caller fills the next buffer. hand_over swaps the full
 * buffer with the handed one once the worker is done with it, and digests on the spot when no
 * thread can start. finish must stop the worker before it adds the last partial buffer, or bytes
 * would be digested out of order.
 */
#include "ledvik/sample_planning/import/hashing/pipelined_digest.hpp"

#include <system_error>
#include <utility>

namespace ledvik::sample_planning {

PipelinedDigest::PipelinedDigest() { filling_.reserve(kBufferSize + 4096); }

PipelinedDigest::~PipelinedDigest() { stop(); }

void PipelinedDigest::digest_handed() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return pending_ || closing_; });
    // closing_ ends the loop just when nothing is pending, so a buffer handed over last is still
    // digested.
    if (!pending_) return;
    lock.unlock();
    digest_.update(handed_);
    lock.lock();
    pending_ = false;
    changed_.notify_all();
  }
}

void PipelinedDigest::hand_over() {
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { digest_handed(); });
    } catch (const std::system_error&) {
      // No second thread: the buffer is digested here.
      digest_.update(filling_);
      filling_.clear();
      return;
    }
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
  std::swap(filling_, handed_);
  pending_ = true;
  changed_.notify_all();
  lock.unlock();
  filling_.clear();
  if (filling_.capacity() < kBufferSize) filling_.reserve(kBufferSize + 4096);
}

void PipelinedDigest::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

Result<std::string> PipelinedDigest::finish() {
  // The second thread digests what it was handed before it stops.
  stop();
  digest_.update(filling_);
  filling_.clear();
  return digest_.finish();
}

}  // namespace ledvik::sample_planning
