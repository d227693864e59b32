#pragma once
// The framing every sealed engagement document is fingerprinted with: SHA-256
// over a sequence of parts, each its byte count as 8 bytes big-endian and then
// its bytes. The leading parts are short texts (a versioned domain, the
// document's identifier); the last is the document's compact text, whose
// length comes from a counting pass over the same writer and whose bytes are
// then streamed into the digest, so the text is never held whole.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::engagement::framing {

inline std::array<char, 8> length_frame(std::uint64_t n) {
  std::array<char, 8> frame{};
  for (int i = 7; i >= 0; --i) {
    frame[static_cast<std::size_t>(i)] = static_cast<char>(n & 0xffU);
    n >>= 8U;
  }
  return frame;
}

// The framed parts into `sink`: each of `leading`, then the document.
template <class Sink, class Document>
Result<void> write_framed_parts(Sink& sink, std::initializer_list<std::string_view> leading,
                                const Document& document) {
  records::LengthCounter counter;
  LEDVIK_TRY_VOID(records::write_compact(counter, document));
  for (std::string_view part : leading) {
    const auto frame = length_frame(part.size());
    sink.append(frame.data(), frame.size());
    sink.append(part.data(), part.size());
  }
  const auto frame = length_frame(counter.count());
  sink.append(frame.data(), frame.size());
  return records::write_compact(sink, document);
}

// The digest of the framed parts, 64 lower-case hex digits, or the writer's text.
template <class Document>
Result<std::string> framed_digest(std::initializer_list<std::string_view> leading, const Document& document) {
  records::DigestStream digest;
  LEDVIK_TRY_VOID(write_framed_parts(digest, leading, document));
  return digest.finish();
}

// The framed bytes themselves, built whole (to inspect them).
template <class Document>
Result<std::string> framed_bytes(std::initializer_list<std::string_view> leading, const Document& document) {
  records::TextBuffer buffer;
  LEDVIK_TRY_VOID(write_framed_parts(buffer, leading, document));
  return std::move(buffer).take();
}

// A sealed document as its fingerprint covers it: the domain, its identity,
// then its own text with `fingerprint` written as "" (a copy is emptied; lists
// shared between holders stay shared).
template <class Document>
Result<std::string> unsealed_digest(std::string_view domain, std::string_view identity, const Document& document) {
  Document copy = document;
  copy.fingerprint.clear();
  return framed_digest({domain, identity}, copy);
}
template <class Document>
Result<std::string> unsealed_bytes(std::string_view domain, std::string_view identity, const Document& document) {
  Document copy = document;
  copy.fingerprint.clear();
  return framed_bytes({domain, identity}, copy);
}

}  // namespace ledvik::sample_planning::engagement::framing
