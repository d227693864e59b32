#pragma once
// Compact JSON text written straight into a byte sink.
//
// A record's compact text (no white space at all) goes to one of three sinks,
// and all three see exactly the same bytes, however the writes are split:
//
//   TextBuffer     a growing in-memory buffer: the bytes themselves
//   LengthCounter  only the number of bytes (an unsigned 64-bit count); a
//                  write that would pass 2^64 - 1 fails with "Serialized
//                  length overflow" and leaves the count as it was
//   DigestStream   SHA-256 of the bytes, fed through a 65,536-byte buffer,
//                  never holding the whole text
//
// `CompactWriter<Sink>` offers the calls of `json::TextWriter` (begin_object,
// key, text, ...) and writes compact text into the sink, keeping the first
// failure (the sink's, or a text that is not well-formed UTF-8) and writing
// nothing after it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::records {

inline constexpr std::string_view kLengthOverflow = "Serialized length overflow";

class TextBuffer {
 public:
  bool append(const char* bytes, std::size_t n) {
    bytes_.append(bytes, n);
    return true;
  }
  [[nodiscard]] const std::string& bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::string take() && { return std::move(bytes_); }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
  void reserve(std::size_t n) { bytes_.reserve(n); }

 private:
  std::string bytes_;
};

class LengthCounter {
 public:
  explicit LengthCounter(std::uint64_t start = 0) noexcept : count_(start) {}
  bool append(const char*, std::size_t n) noexcept {
    if (overflowed_) return false;
    if (n > std::numeric_limits<std::uint64_t>::max() - count_) {
      overflowed_ = true;
      return false;
    }
    count_ += n;
    return true;
  }
  [[nodiscard]] std::uint64_t count() const noexcept { return count_; }
  [[nodiscard]] std::string_view error() const noexcept {
    return overflowed_ ? kLengthOverflow : std::string_view();
  }

 private:
  std::uint64_t count_;
  bool overflowed_ = false;
};

class DigestStream {
 public:
  static constexpr std::size_t kBufferSize = 65536;
  DigestStream() : buffer_(std::make_unique<char[]>(kBufferSize)) {}
  bool append(const char* bytes, std::size_t n) {
    // Most writes are a token or a short text: copy it straight in.
    if (n < kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, bytes, n);
      used_ += n;
      return true;
    }
    while (n > 0) {
      if (used_ == 0 && n >= kBufferSize) {
        // A long run goes to the digest in place, in whole buffers.
        const std::size_t whole = n - n % kBufferSize;
        digest_.update(std::string_view(bytes, whole));
        bytes += whole;
        n -= whole;
        continue;
      }
      const std::size_t room = kBufferSize - used_;
      const std::size_t take = n < room ? n : room;
      std::memcpy(buffer_.get() + used_, bytes, take);
      used_ += take;
      bytes += take;
      n -= take;
      if (used_ == kBufferSize) flush();
    }
    return true;
  }
  // Passes what is buffered to the digest.
  void flush() {
    digest_.update(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  // The digest of every byte appended, as 64 lower-case hex digits.
  [[nodiscard]] Result<std::string> finish() {
    flush();
    return digest_.finish();
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }

 private:
  std::unique_ptr<char[]> buffer_;  // on the heap: a stream may live on a small stack
  std::size_t used_ = 0;
  core::Sha256Stream digest_;
};

// A shared value's key: the list's address and a tag of the codec writing it.
struct SharedKey {
  const void* list = nullptr;
  const void* codec = nullptr;
  friend bool operator==(const SharedKey&, const SharedKey&) = default;
  friend auto operator<=>(const SharedKey&, const SharedKey&) = default;
};
template <class Codec>
inline constexpr char shared_codec_tag = 0;

template <class Sink>
concept ReplayingSink = Sink::replays_shared_values;

template <class Sink>
class CompactWriter {
 public:
  explicit CompactWriter(Sink& sink) : sink_(sink) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name) {
    if (failed_) return;
    if (put_plain(need_comma_, name, ':')) {
      need_comma_ = false;
      return;
    }
    if (need_comma_) put(",", 1);
    if (!json::append_quoted_text(*this, name)) {
      fail_with("member name is not valid UTF-8");
      return;
    }
    put(":", 1);
    need_comma_ = false;
  }
  void null() { scalar("null", 4); }
  void boolean(bool b) { b ? scalar("true", 4) : scalar("false", 5); }
  void unsigned_integer(std::uint64_t u) {
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    scalar(p, static_cast<std::size_t>(end - p));
  }
  // A finite float in the shortest form that reads back to it.
  void floating(double d) {
    std::string digits;
    json::append_shortest_float(digits, d);
    scalar(digits.data(), digits.size());
  }
  void signed_integer(std::int64_t i) {
    if (i >= 0) {
      unsigned_integer(static_cast<std::uint64_t>(i));
      return;
    }
    before_value();
    put("-", 1);
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(i);
    need_comma_ = false;
    unsigned_integer(magnitude);
  }
  void text(std::string_view t) {
    if (failed_) return;
    if (put_plain(need_comma_, t, 0)) {
      need_comma_ = true;
      return;
    }
    before_value();
    if (failed_) return;
    if (!json::append_quoted_text(*this, t)) fail_with("text is not valid UTF-8");
    need_comma_ = true;
  }

  // One shared value: `key` names the list (its handle and the codec writing
  // it), `write(w)` writes it into a CompactWriter `w` of any sink.
  template <class Write>
  void shared_value(const SharedKey& key, const Write& write) {
    if constexpr (ReplayingSink<Sink>) {
      if (failed_) return;
      before_value();
      if (failed_) return;
      const Result<void> done = sink_.shared(key, [&](auto& inner) -> Result<void> {
        CompactWriter<std::remove_reference_t<decltype(inner)>> nested(inner);
        write(nested);
        return nested.finish();
      });
      if (!done) fail_with(done.error());
      need_comma_ = true;
    } else {
      write(*this);
    }
  }

  [[nodiscard]] bool failed() const noexcept { return failed_; }
  // Success, or the first failure.
  [[nodiscard]] Result<void> finish() const {
    if (failed_) return fail(error_);
    return ok();
  }

  // For json::append_quoted_text.
  void append(const char* bytes, std::size_t n) { put(bytes, n); }

 private:
  void put(const char* bytes, std::size_t n) {
    if (failed_) return;
    if (!sink_.append(bytes, n)) fail_with(std::string(sink_.error()));
  }
  // A short plain text (no byte to escape) goes to the sink in one write, with
  // the comma before it and `after` (unless 0) behind it: the same bytes as
  // writing them one by one. False, having written nothing, for any other text.
  bool put_plain(bool comma, std::string_view t, char after) {
    static constexpr std::size_t kStage = 256;
    if (t.size() > kStage - 4 || !json::is_plain_text(t)) return false;
    char stage[kStage];
    std::size_t n = 0;
    if (comma) stage[n++] = ',';
    stage[n++] = '"';
    if (!t.empty()) std::memcpy(stage + n, t.data(), t.size());
    n += t.size();
    stage[n++] = '"';
    if (after != 0) stage[n++] = after;
    put(stage, n);
    return true;
  }
  void fail_with(std::string message) {
    if (failed_ && !error_.empty()) return;
    failed_ = true;
    error_ = std::move(message);
  }
  void before_value() {
    if (need_comma_) put(",", 1);
  }
  void scalar(const char* bytes, std::size_t n) {
    before_value();
    put(bytes, n);
    need_comma_ = true;
  }
  void open(char c) {
    before_value();
    put(&c, 1);
    need_comma_ = false;
  }
  void close(char c) {
    put(&c, 1);
    need_comma_ = true;
  }

  Sink& sink_;
  std::string error_;
  bool need_comma_ = false;
  bool failed_ = false;
};

}  // namespace ledvik::records
