/*
 * Turns worksheet events into bytes on the scanning thread and back into sink calls on a second
 * one. The event methods append to `current_`, and once it reaches `kBatchBytes`, `submit` moves
 * it to `full_`, waiting while that queue is at its limit. The replay thread takes the oldest
 * batch, decodes it into calls on the target and returns the buffer through `spare_`. `mutex_`
 * guards the queues, `done_` and `failure_` while both threads run, and one condition variable
 * wakes either side. Events must come before `finish`, which ends the replay thread.
 */
#include "sniff/deferred_sink.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace ledvik::import::sniff {

namespace {

// A batch is handed over once it holds this many bytes; a single event may
// make it larger (a long text is written whole).
constexpr std::size_t kBatchBytes = 1 << 18;
// Batches written but not yet replayed, at most.
constexpr std::size_t kBatchesInFlight = 4;

// The tag fills the low 8 bits of an event's first number and a cell's flags lie above it: a cell
// with a value and a formula writes 0 | (5 << 8) = 1280, which `replay` splits into tag 0 and
// flags 5.
enum Tag : std::uint8_t { kCell, kRow, kSpan, kMerge, kHeaderFooter, kDimension };
constexpr std::uint32_t kHasValue = 1;
constexpr std::uint32_t kInline = 2;
constexpr std::uint32_t kHasFormula = 4;

// Each event is its tag, its fixed fields and then its texts' lengths, all
// 32-bit, followed by the texts' bytes.
struct CellHead {
  // Written as one block but read back number by number, so the order of these fields must match
  // the reads in `replay`.
  std::uint32_t tag_and_flags;
  std::uint32_t row;
  std::uint32_t column;
  std::uint32_t lengths[3];  // type, style, value
};

// Checks for the end between events, not within one, so a batch must hold whole events. The texts
// it returns point into the batch and last only until that buffer is reused.
class BatchReader {
 public:
  BatchReader(const char* data, std::size_t size) : at_(data), end_(data + size) {}
  [[nodiscard]] bool more() const noexcept { return at_ < end_; }
  std::uint32_t number() noexcept {
    std::uint32_t value = 0;
    // Numbers follow texts of any length and may be unaligned, so they are copied out rather than
    // read through a cast pointer.
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string_view text(std::uint32_t length) noexcept {
    std::string_view out(at_, length);
    at_ += length;
    return out;
  }
  std::string_view one_text() noexcept { return text(number()); }
  // A run of texts, their lengths first.
  template <std::size_t N>
  void texts(std::string_view (&out)[N]) noexcept {
    std::uint32_t lengths[N];
    for (std::uint32_t& length : lengths) length = number();
    for (std::size_t i = 0; i < N; ++i) out[i] = text(lengths[i]);
  }

 private:
  const char* at_;
  const char* end_;
};

// Must match what `put_texts` writes, four bytes of length plus the bytes of each text: "ab" and
// an empty text take 4 + 2 + 4 + 0 = 10.
std::size_t total(std::initializer_list<std::string_view> texts) {
  std::size_t bytes = 0;
  for (std::string_view text : texts) bytes += 4 + text.size();
  return bytes;
}

}  // namespace

DeferredSink::DeferredSink(WorksheetSink& target) : target_(target) {
  try {
    // Started in the body, when all members are initialised, because the new thread uses the mutex
    // and the queues at once.
    replayer_ = std::thread([this] { replay_all(); });
  } catch (const std::system_error&) {
    direct_ = true;
  }
}

// After `finish` this does nothing. Without it, an exception from the target stays in `failure_`
// and is dropped here.
DeferredSink::~DeferredSink() { stop(); }

// Counts the bytes as used before they are written, so the caller must fill them all. The pointer
// holds until the next `reserve`, which may move the buffer.
char* DeferredSink::reserve(std::size_t bytes) {
  if (current_.capacity - current_.size < bytes) {
    // A batch of 262,000 bytes that needs 10,000 more grows to 272,000, above the usual 266,240,
    // so `replay_all` will not keep it as a spare.
    std::size_t capacity = std::max(kBatchBytes + 4096, current_.size + bytes);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (current_.size > 0) std::memcpy(data.get(), current_.data.get(), current_.size);
    current_.data = std::move(data);
    current_.capacity = capacity;
  }
  char* at = current_.data.get() + current_.size;
  current_.size += bytes;
  return at;
}

void DeferredSink::put_texts(char* at, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    auto length = static_cast<std::uint32_t>(text.size());
    std::memcpy(at, &length, sizeof length);
    at += sizeof length;
  }
  for (std::string_view text : texts) {
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  // The event is complete by now, so a batch is never cut inside one.
  if (current_.size >= kBatchBytes) submit();
}

void DeferredSink::cell(const XmlCell& cell) {
  if (direct_) return target_.cell(cell);
  std::uint32_t flags = (cell.has_value ? kHasValue : 0U) | (cell.inline_string ? kInline : 0U) |
                        (cell.has_formula ? kHasFormula : 0U);
  // The head already contains the three lengths, so only the text bytes are added: "s", "3" and
  // "12" make 24 + 1 + 1 + 2 = 28.
  std::size_t bytes = sizeof(CellHead) + cell.type.size() + cell.style.size() + cell.value.size();
  if (cell.has_formula) {
    bytes += total({cell.formula, cell.formula_type, cell.formula_shared_index, cell.formula_ref});
  }
  char* at = reserve(bytes);
  CellHead head{kCell | (flags << 8),
                cell.row,
                cell.column,
                {static_cast<std::uint32_t>(cell.type.size()), static_cast<std::uint32_t>(cell.style.size()),
                 static_cast<std::uint32_t>(cell.value.size())}};
  std::memcpy(at, &head, sizeof head);
  at += sizeof head;
  for (std::string_view text : {cell.type, cell.style, cell.value}) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  if (cell.has_formula) {
    put_texts(at, {cell.formula, cell.formula_type, cell.formula_shared_index, cell.formula_ref});
  } else if (current_.size >= kBatchBytes) {
    submit();
  }
}

void DeferredSink::row(std::uint32_t row, std::string_view hidden) {
  if (direct_) return target_.row(row, hidden);
  char* at = reserve(8 + total({hidden}));
  std::uint32_t head[2] = {kRow, row};
  std::memcpy(at, head, sizeof head);
  put_texts(at + sizeof head, {hidden});
}

// The number of texts is not written, so each tag's count and order here must match its case in
// `replay`.
void DeferredSink::put_event(std::uint32_t tag, std::initializer_list<std::string_view> texts) {
  char* at = reserve(sizeof tag + total(texts));
  std::memcpy(at, &tag, sizeof tag);
  put_texts(at + sizeof tag, texts);
}

void DeferredSink::column_span(std::string_view min, std::string_view max, std::string_view hidden) {
  if (direct_) return target_.column_span(min, max, hidden);
  put_event(kSpan, {min, max, hidden});
}

void DeferredSink::merge(std::string_view ref) {
  if (direct_) return target_.merge(ref);
  put_event(kMerge, {ref});
}

void DeferredSink::header_footer(std::string_view element, std::string_view text) {
  if (direct_) return target_.header_footer(element, text);
  put_event(kHeaderFooter, {element, text});
}

void DeferredSink::dimension(std::string_view ref) {
  if (direct_) return target_.dimension(ref);
  put_event(kDimension, {ref});
}

void DeferredSink::submit() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return full_.size() < kBatchesInFlight; });
  full_.push_back(std::move(current_));
  // Moving a batch empties `data` but leaves `size` and `capacity` as they were; without this
  // reset `reserve` would hand out space in a null buffer.
  current_ = Batch{};
  if (!spare_.empty()) {
    current_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
}

void DeferredSink::replay_all() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !full_.empty() || done_; });
    // The wait ends with an empty queue only once `done_` is set, so batches still queued at the
    // end are replayed first.
    if (full_.empty()) return;
    Batch batch = std::move(full_.front());
    full_.erase(full_.begin());
    bool failed = failure_ != nullptr;
    lock.unlock();
    changed_.notify_all();
    // After a failure, batches are still taken but not replayed; otherwise the queue would fill
    // and `submit` would wait for ever.
    if (!failed) {
      try {
        replay(batch);
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        lock.unlock();
      }
    }
    batch.size = 0;
    lock.lock();
    // A batch grown for one long text is let go rather than kept.
    if (batch.capacity <= kBatchBytes + 4096) spare_.push_back(std::move(batch));
  }
}

void DeferredSink::replay(const Batch& batch) {
  WorksheetSink& target = target_;
  BatchReader in(batch.data.get(), batch.size);
  XmlCell cell;
  while (in.more()) {
    std::uint32_t tag = in.number();
    switch (static_cast<Tag>(tag & 0xFF)) {
      case kCell: {
        std::uint32_t flags = tag >> 8;
        cell.has_value = (flags & kHasValue) != 0;
        cell.inline_string = (flags & kInline) != 0;
        cell.has_formula = (flags & kHasFormula) != 0;
        cell.row = in.number();
        cell.column = in.number();
        std::uint32_t type = in.number();
        std::uint32_t style = in.number();
        std::uint32_t value = in.number();
        cell.type = in.text(type);
        cell.style = in.text(style);
        cell.value = in.text(value);
        if (cell.has_formula) {
          std::string_view formula[4];
          in.texts(formula);
          cell.formula = formula[0];
          cell.formula_type = formula[1];
          cell.formula_shared_index = formula[2];
          cell.formula_ref = formula[3];
        } else {
          // `cell` is reused across the batch, so an earlier cell's formula texts would otherwise
          // show up here.
          cell.formula = cell.formula_type = cell.formula_shared_index = cell.formula_ref = {};
        }
        target.cell(cell);
        break;
      }
      case kRow: {
        // Read in its own statement, since the order in which call arguments are evaluated is not
        // fixed.
        std::uint32_t row = in.number();
        target.row(row, in.one_text());
        break;
      }
      case kSpan: {
        std::string_view span[3];
        in.texts(span);
        target.column_span(span[0], span[1], span[2]);
        break;
      }
      case kMerge: target.merge(in.one_text()); break;
      case kHeaderFooter: {
        std::string_view texts[2];
        in.texts(texts);
        target.header_footer(texts[0], texts[1]);
        break;
      }
      case kDimension: target.dimension(in.one_text()); break;
      default: return;  // never written
    }
  }
}

void DeferredSink::stop() {
  if (direct_ || finished_) return;
  finished_ = true;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return full_.size() < kBatchesInFlight; });
    // The last batch and `done_` are set under one lock, so the replay thread cannot see the end
    // without the batch.
    if (current_.size > 0) full_.push_back(std::move(current_));
    done_ = true;
  }
  changed_.notify_all();
  replayer_.join();
}

void DeferredSink::finish() {
  stop();
  // The join in `stop` makes it sound to read `failure_` without the lock; the exchange clears it,
  // so a second call does not throw it again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace ledvik::import::sniff
