#pragma once
// A stored document's text streamed into the temporary file that replaces
// it, with its SHA-256 worked out from the same pieces: the writer fills one
// piece while those handed on before it are written to the file on one
// second thread and digested on another, so the text is never held whole and
// its digest needs no reading back. Up to `queued_pieces` handed pieces wait
// their turn, so a slow write or a burst of text does not hold up the writer
// at once: at most that many pieces and the one being filled are held.
//
//   LEDVIK_TRY(files::AtomicFileWriter file, files::AtomicFileWriter::open(path));
//   StreamedFile sink(file);
//   ... write the text into `sink` ...
//   LEDVIK_TRY(std::string digest, sink.finish());   // then commit the file
//
// A thread that cannot be started leaves its work to the writer's thread, at
// each hand-over. A failed write is kept: every later piece is refused and
// `finish` gives it. Both threads are joined by `finish` or the destructor.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"

namespace ledvik::sample_planning::storage {

class StreamedFile final : public engagement::StoredTextSink {
 public:
  static constexpr std::size_t piece_bytes = std::size_t{1} << 20U;
  static constexpr std::size_t queued_pieces = 4;

  explicit StreamedFile(files::AtomicFileWriter& file, std::size_t piece = piece_bytes);
  ~StreamedFile() override;

  bool take(std::string_view bytes) override;
  bool restart() override;
  [[nodiscard]] std::size_t piece_size() const noexcept override { return piece_; }

  // Writes and digests what is left and stops both threads: the digest of
  // every byte taken since the last restart, or the file's failure. Once.
  [[nodiscard]] Result<std::string> finish();

 private:
  enum Work { Write, Digest };
  void hand_over();
  void serve(Work work);
  void do_work(Work work, std::string_view piece);
  void wait_idle(std::unique_lock<std::mutex>& lock);
  [[nodiscard]] std::string& queued(std::uint64_t count) noexcept { return queue_[count % queued_pieces]; }
  void stop() noexcept;

  files::AtomicFileWriter& file_;
  std::size_t piece_;
  std::string filling_;
  // Piece n (counted from 1) is in queued(n) until both kinds of work have
  // finished it; only then is its place filled again.
  std::string queue_[queued_pieces];
  core::Sha256Stream digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t handed_count_ = 0;
  std::uint64_t done_[2] = {0, 0};  // pieces each kind of work has finished
  bool closing_ = false;
  std::string failure_;  // the file's first failure (under the mutex)
  bool failed_ = false;
  std::thread threads_[2];
};

}  // namespace ledvik::sample_planning::storage
