/*
 * Gathers bytes into pieces and passes each through a ring of numbered places to two workers, one
 * writing and one digesting. `take` fills, `hand_over` swaps the full buffer into the ring, and
 * `serve` runs `do_work` on each piece in order. One mutex guards the counters and the failure,
 * while the piece itself is read unlocked. `finish` hands over the remainder, waits for both
 * workers and joins them.
 */
#include "storage/document_storage_stream.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace ledvik::sample_planning::storage {

StreamedFile::StreamedFile(files::AtomicFileWriter& file, std::size_t piece) : file_(file), piece_(piece) {
  // The slack lets the last bytes taken run somewhat past `piece_` without the buffer growing
  // again.
  filling_.reserve(piece_ + 4096);
  for (const Work work : {Write, Digest}) {
    try {
      threads_[work] = std::thread([this, work] { serve(work); });
    } catch (const std::system_error&) {
      // This work is done on the writer's thread at each hand-over.
    }
  }
}

StreamedFile::~StreamedFile() { stop(); }

void StreamedFile::stop() noexcept {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void StreamedFile::do_work(Work work, std::string_view piece) {
  if (work == Digest) {
    digest_.update(piece);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (failed_) return;
  }
  if (auto written = file_.write(piece); !written) {
    std::lock_guard lock(mutex_);
    failed_ = true;
    failure_ = std::move(written).error();
  }
}

void StreamedFile::serve(Work work) {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return done_[work] < handed_count_ || closing_; });
    // Closing alone does not end the loop: pieces already handed on are finished first.
    if (done_[work] == handed_count_) return;  // closing, nothing handed
    const std::uint64_t next = done_[work] + 1;
    std::string& piece = queued(next);
    lock.unlock();
    do_work(work, piece);
    lock.lock();
    // A piece counts as finished even when its write failed or was skipped, so nobody waits
    // forever for its place.
    done_[work] = next;
    changed_.notify_all();
  }
}

void StreamedFile::wait_idle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [&] { return done_[Write] == handed_count_ && done_[Digest] == handed_count_; });
}

void StreamedFile::hand_over() {
  std::uint64_t handed = 0;
  {
    std::unique_lock lock(mutex_);
    // The place of the piece handed queued_pieces before this one is free
    // once both kinds of work have finished it.
    changed_.wait(lock, [&] { return handed_count_ - std::min(done_[Write], done_[Digest]) < queued_pieces; });
    handed = handed_count_ + 1;
    std::swap(filling_, queued(handed));
    handed_count_ = handed;
  }
  changed_.notify_all();
  for (const Work work : {Write, Digest}) {
    if (threads_[work].joinable()) continue;
    do_work(work, queued(handed));
    std::lock_guard lock(mutex_);
    done_[work] = handed;
  }
  filling_.clear();
  // The swap brings back an older piece's buffer, so this allocates only while places not yet used
  // come round.
  if (filling_.capacity() < piece_) filling_.reserve(piece_ + 4096);
}

bool StreamedFile::take(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (failed_) return false;
  }
  filling_.append(bytes);
  // A piece is never split: with `piece_` 7, taking 5 bytes and then 4 hands on one piece of 9.
  if (filling_.size() >= piece_) hand_over();
  return true;
}

bool StreamedFile::restart() {
  std::unique_lock lock(mutex_);
  // Only once both workers are idle can the digest be replaced and the file rewound without
  // touching a piece in progress.
  wait_idle(lock);
  if (failed_) return false;
  filling_.clear();
  digest_ = core::Sha256Stream();
  if (auto rewound = file_.rewind(); !rewound) {
    failed_ = true;
    failure_ = std::move(rewound).error();
    return false;
  }
  return true;
}

Result<std::string> StreamedFile::finish() {
  if (!filling_.empty()) hand_over();
  {
    std::unique_lock lock(mutex_);
    wait_idle(lock);
  }
  stop();
  // Both threads are joined by now, so the failure and the digest are read without the lock.
  if (failed_) return fail(failure_);
  return digest_.finish();
}

}  // namespace ledvik::sample_planning::storage
