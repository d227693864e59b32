/*
 * Writes numbered pieces of text on several threads while the calling thread digests them strictly
 * in order, so the digest comes out as it would on one thread. Writers take piece numbers from a
 * shared counter and fill a ring of slots; the caller waits for each slot in turn and then moves
 * the count that lets a writer use it again. The first failure in piece order ends the run. With
 * fewer than two pieces, or when no thread can start, the caller does all the work itself.
 */
#include "ledvik/sample_planning/import/hashing/pieces_in_order.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ledvik::sample_planning {

namespace {

constexpr std::size_t kNoPiece = static_cast<std::size_t>(-1);

struct Slot {
  std::string text;
  Result<void> written = ok();
  std::exception_ptr thrown;
  std::size_t piece = kNoPiece;  // the piece whose text this slot holds, once written
};

Result<void> digest_in_turn(core::Sha256Stream& digest, std::size_t count,
                            const std::function<Result<void>(std::size_t, std::string&)>& write) {
  std::string text;
  for (std::size_t piece = 0; piece < count; ++piece) {
    text.clear();
    LEDVIK_TRY_VOID(write(piece, text));
    digest.update(text);
  }
  return ok();
}

}  // namespace

Result<void> digest_pieces_in_order(core::Sha256Stream& digest, std::size_t count,
                                    const std::function<Result<void>(std::size_t, std::string&)>& write) {
  if (count < 2) return digest_in_turn(digest, count, write);
  // Piece p is written into slot p % slots once piece p - slots has been digested.
  std::vector<Slot> slots(std::min(count, 2 * piece_writers + 2));
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;      // the next piece a writer takes
  std::size_t digested = 0;  // the pieces fed to the digest
  bool stopping = false;

  const auto writer = [&] {
    std::unique_lock lock(mutex);
    while (true) {
      // With 6 slots and 2 pieces digested, piece 7 may be taken and piece 8 must wait, since its
      // slot is still due to piece 2.
      changed.wait(lock, [&] { return stopping || next >= count || next < digested + slots.size(); });
      if (stopping || next >= count) return;
      const std::size_t piece = next++;
      Slot& slot = slots[piece % slots.size()];
      lock.unlock();
      slot.text.clear();
      Result<void> written = ok();
      std::exception_ptr thrown;
      try {
        written = write(piece, slot.text);
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      slot.written = std::move(written);
      slot.thrown = thrown;
      // Setting the piece number under the lock tells the digesting loop that the text, outcome
      // and exception are ready.
      slot.piece = piece;
      changed.notify_all();
    }
  };

  std::vector<std::thread> writers;
  writers.reserve(piece_writers);
  for (std::size_t i = 0; i < piece_writers; ++i) {
    try {
      writers.emplace_back(writer);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (writers.empty()) return digest_in_turn(digest, count, write);

  Result<void> outcome = ok();
  std::exception_ptr thrown;
  for (std::size_t piece = 0; piece < count; ++piece) {
    Slot& slot = slots[piece % slots.size()];
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slot.piece == piece; });
    }
    // The slot is read without the lock because no writer can take it again until digested moves
    // past this piece.
    if (slot.thrown) {
      thrown = slot.thrown;
      break;
    }
    if (!slot.written) {
      outcome = std::move(slot.written);
      break;
    }
    digest.update(slot.text);
    {
      std::lock_guard lock(mutex);
      digested = piece + 1;
    }
    changed.notify_all();
  }
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  // The threads hold references to this function's locals, so they are joined before the return or
  // rethrow.
  for (std::thread& thread : writers) thread.join();
  if (thrown) std::rethrow_exception(thrown);
  return outcome;
}

}  // namespace ledvik::sample_planning
