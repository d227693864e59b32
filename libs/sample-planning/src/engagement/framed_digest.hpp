#pragma once
// The framing every sealed engagement document is fingerprinted with: SHA-256
// over a sequence of parts, each its byte count as 8 bytes big-endian and then
// its bytes. The leading parts are short texts (a versioned domain, the
// document's identifier); the last is the document's compact text, whose
// length comes from a counting pass over the same writer (made just before,
// or beforehand beside other work) and whose bytes are then streamed into
// the digest, so the text is never held whole (only the
// bytes of a list several holders share, while they are repeated).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "engagement/rows_in_blocks.hpp"
#include "ledvik/sample_planning/import/hashing/pipelined_digest.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::engagement::framing {

inline std::array<char, 8> length_frame(std::uint64_t n) {
  std::array<char, 8> frame{};
  for (int i = 7; i >= 0; --i) {
    frame[static_cast<std::size_t>(i)] = static_cast<char>(n & 0xffU);
    n >>= 8U;
  }
  return frame;
}

// The lists a document shares between holders (one import's rows under a
// project and each of its snapshots, say), as the counting pass meets them:
// each list's byte count, counted once, and how many holders write it. The
// writing pass then writes a list held more than once a single time, keeps
// its bytes and repeats them for the other holders (the same bytes in the same
// order: the digest cannot be resumed, but the text need not be written again),
// unless the list is one written in blocks.
struct SharedListTally {
  // A list longer than this is written again for each holder instead of kept.
  static constexpr std::uint64_t keep_limit = std::uint64_t{512} << 20U;
  struct Entry {
    std::uint64_t length = 0;
    std::uint64_t holders = 0;
    std::uint64_t written = 0;
    std::string bytes;  // while holders remain to be written
  };
  std::map<records::SharedKey, Entry> entries;
};

// A list whose compact text's length a count may keep.
using CountedList = std::variant<SharedRows, SharedUnits>;

// The list among `given` (if any) that a compact writer meets as `key`.
[[nodiscard]] inline const CountedList* given_list(const std::vector<CountedList>* given,
                                                   const records::SharedKey& key) noexcept {
  if (given == nullptr || key.list == nullptr) return nullptr;
  for (const CountedList& list : *given) {
    const records::SharedKey own = std::visit(
        [](const auto& l) {
          if constexpr (std::is_same_v<std::decay_t<decltype(l)>, SharedRows>) {
            return rows_list_key(l);
          } else {
            return units_list_key(l);
          }
        },
        list);
    if (own == key) return &list;
  }
  return nullptr;
}

// The text of `list`, handed on in pieces to `hand(std::string_view)`,
// written in blocks at once (engagement/rows_in_blocks.hpp): its byte count,
// or the first element's writer text that fails.
template <class Hand>
Result<std::uint64_t> write_given_in_blocks(const CountedList& list, const Hand& hand) {
  return std::visit([&](const auto& l) { return write_list_in_blocks(l.get(), hand); }, list);
}

// The compact text lengths of lists counted before in this process, each
// kept with its list (so its address names that list, whose elements never
// change) while someone else holds the list too: a later count of a document
// holding the same list takes the length instead of writing the list again.
// The newest few are kept; one lock guards them.
[[nodiscard]] std::optional<std::uint64_t> kept_list_length(const records::SharedKey& key);
void keep_list_length(const records::SharedKey& key, const CountedList& list, std::uint64_t length);

// Counts the compact text, each shared list written once; the lengths of
// `given` lists are taken from and kept in the kept lengths above (a list
// whose length is not kept is counted in blocks at once).
class SharedCounter {
 public:
  static constexpr bool replays_shared_values = true;
  explicit SharedCounter(SharedListTally& tally, const std::vector<CountedList>* given = nullptr)
      : tally_(tally), given_(given) {}
  bool append(const char* bytes, std::size_t n) noexcept { return counter_.append(bytes, n); }
  [[nodiscard]] std::string_view error() const noexcept { return counter_.error(); }
  [[nodiscard]] std::uint64_t count() const noexcept { return counter_.count(); }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    auto [entry, fresh] = tally_.entries.try_emplace(key);
    if (fresh) {
      const CountedList* list = given_list(given_, key);
      std::optional<std::uint64_t> kept = list != nullptr ? kept_list_length(key) : std::nullopt;
      if (kept) {
        entry->second.length = *kept;
      } else if (list != nullptr) {
        LEDVIK_TRY(entry->second.length, write_given_in_blocks(*list, [](std::string_view) {}));
        keep_list_length(key, *list, entry->second.length);
      } else {
        records::LengthCounter length;
        LEDVIK_TRY_VOID(produce(length));
        entry->second.length = length.count();
      }
    }
    ++entry->second.holders;
    if (!counter_.append(nullptr, entry->second.length)) return fail(std::string(counter_.error()));
    return ok();
  }

 private:
  SharedListTally& tally_;
  const std::vector<CountedList>* given_;
  records::LengthCounter counter_;
};

// Passes the compact text to `Sink`, repeating the kept bytes of each list
// the tally saw held more than once. The lists among `given` are written in
// blocks at once (engagement/rows_in_blocks.hpp), the same bytes the writer
// would give them one element after another, and written again for each of
// their holders rather than kept.
template <class Sink>
class SharedReplay {
 public:
  static constexpr bool replays_shared_values = true;
  SharedReplay(SharedListTally& tally, Sink& sink, const std::vector<CountedList>* given = nullptr)
      : tally_(tally), sink_(sink), given_(given) {}
  bool append(const char* bytes, std::size_t n) { return sink_.append(bytes, n); }
  [[nodiscard]] std::string_view error() const noexcept { return sink_.error(); }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    const CountedList* list = given_list(given_, key);
    const auto write = [&](auto& out) -> Result<void> {
      if (list == nullptr) return produce(out);
      bool taken = true;
      LEDVIK_TRY(std::uint64_t length, write_given_in_blocks(*list, [&](std::string_view piece) {
                   taken = out.append(piece.data(), piece.size()) && taken;
                 }));
      (void)length;
      if (!taken) return fail(std::string(out.error()));
      return ok();
    };
    // A list written in blocks is written again for each holder: its blocks
    // keep up with the digest, and keeping its text would hold it whole.
    const auto found = tally_.entries.find(key);
    if (list != nullptr || found == tally_.entries.end() || found->second.holders < 2 ||
        found->second.length > SharedListTally::keep_limit) {
      return write(sink_);
    }
    SharedListTally::Entry& entry = found->second;
    if (entry.written == 0) {
      records::TextBuffer buffer;
      buffer.reserve(static_cast<std::size_t>(entry.length));
      LEDVIK_TRY_VOID(write(buffer));
      entry.bytes = std::move(buffer).take();
    }
    if (!sink_.append(entry.bytes.data(), entry.bytes.size())) return fail(std::string(sink_.error()));
    if (++entry.written == entry.holders) std::string().swap(entry.bytes);
    return ok();
  }

 private:
  SharedListTally& tally_;
  Sink& sink_;
  const std::vector<CountedList>* given_;
};

// The document's compact text counted, each shared list once: its length
// and the lists a writing pass repeats.
struct FramedCount {
  SharedListTally tally;
  std::uint64_t length = 0;
};
template <class Document>
Result<FramedCount> count_framed(const Document& document, const std::vector<CountedList>* given = nullptr) {
  FramedCount counted;
  SharedCounter counter(counted.tally, given);
  LEDVIK_TRY_VOID(records::write_compact(counter, document));
  counted.length = counter.count();
  return counted;
}

// The framed parts into `sink` with the document's count made beforehand
// (by `count_framed` of a document whose text is as long, its shared lists
// the same): each of `leading`, then the document.
template <class Sink, class Document>
Result<void> write_counted_parts(Sink& sink, std::initializer_list<std::string_view> leading,
                                 const Document& document, FramedCount& counted,
                                 const std::vector<CountedList>* given = nullptr) {
  for (std::string_view part : leading) {
    const auto frame = length_frame(part.size());
    sink.append(frame.data(), frame.size());
    sink.append(part.data(), part.size());
  }
  const auto frame = length_frame(counted.length);
  sink.append(frame.data(), frame.size());
  SharedReplay<Sink> replay(counted.tally, sink, given);
  return records::write_compact(replay, document);
}

// The framed parts into `sink`: each of `leading`, then the document.
template <class Sink, class Document>
Result<void> write_framed_parts(Sink& sink, std::initializer_list<std::string_view> leading,
                                const Document& document) {
  LEDVIK_TRY(FramedCount counted, count_framed(document));
  return write_counted_parts(sink, leading, document, counted);
}

// A digest of the bytes appended, worked out on a second thread while the
// writer goes on; a long run (a kept list repeated) is handed over a buffer
// at a time, never gathered whole.
class BackgroundDigest {
 public:
  bool append(const char* bytes, std::size_t n) {
    while (n > PipelinedDigest::kBufferSize) {
      digest_.append(bytes, PipelinedDigest::kBufferSize);
      bytes += PipelinedDigest::kBufferSize;
      n -= PipelinedDigest::kBufferSize;
    }
    return digest_.append(bytes, n);
  }
  [[nodiscard]] std::string_view error() const noexcept { return digest_.error(); }
  [[nodiscard]] Result<std::string> finish() { return digest_.finish(); }

 private:
  PipelinedDigest digest_;
};

// The digest of the framed parts, 64 lower-case hex digits, or the writer's
// text; the lengths of `given` lists as kept (kept_list_length), each of
// them written (and counted, when its length is not kept) in blocks.
template <class Document>
Result<std::string> framed_digest(std::initializer_list<std::string_view> leading, const Document& document,
                                  const std::vector<CountedList>* given = nullptr) {
  LEDVIK_TRY(FramedCount counted, count_framed(document, given));
  BackgroundDigest digest;
  LEDVIK_TRY_VOID(write_counted_parts(digest, leading, document, counted, given));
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
Result<std::string> unsealed_digest(std::string_view domain, std::string_view identity, const Document& document,
                                    const std::vector<CountedList>* given = nullptr) {
  Document copy = document;
  copy.fingerprint.clear();
  return framed_digest({domain, identity}, copy, given);
}
// The same with the text counted beforehand: `counted` is `count_framed` of
// a copy of a document as long as this one with `fingerprint` empty.
template <class Document>
Result<std::string> unsealed_digest_counted(std::string_view domain, std::string_view identity,
                                            const Document& document, FramedCount& counted) {
  Document copy = document;
  copy.fingerprint.clear();
  BackgroundDigest digest;
  LEDVIK_TRY_VOID(write_counted_parts(digest, {domain, identity}, copy, counted));
  return digest.finish();
}
template <class Document>
Result<FramedCount> count_unsealed(const Document& document) {
  Document copy = document;
  copy.fingerprint.clear();
  return count_framed(copy);
}
// The compact text's length of a document holding `rows`, whose text is
// known to take `rows_length` bytes (from its writing for another digest):
// every other byte is counted, those rows are not written again.
template <class Document>
Result<std::uint64_t> count_with_known_rows(const Document& document, const SharedRows& rows,
                                            std::uint64_t rows_length) {
  KnownRowsCounter counter(rows, rows_length);
  LEDVIK_TRY_VOID(records::write_compact(counter, document));
  return counter.count();
}
// The same for an unsealed ledger (its `fingerprint` empty), the rows those
// of its accepted import.
template <class Document>
Result<std::uint64_t> count_with_known_rows(const Document& document, std::uint64_t rows_length) {
  return count_with_known_rows(document, document.accepted.import.rows, rows_length);
}

// The digest of the framed parts, the document's text `length` bytes long
// (counted beforehand), with `rows` written in blocks at once
// (engagement/rows_in_blocks.hpp).
template <class Document>
Result<std::string> framed_digest_counted(std::initializer_list<std::string_view> leading, const Document& document,
                                          const SharedRows& rows, std::uint64_t length) {
  BlockedRowsDigest digest(rows);
  for (std::string_view part : leading) {
    const auto frame = length_frame(part.size());
    digest.append(frame.data(), frame.size());
    digest.append(part.data(), part.size());
  }
  const auto frame = length_frame(length);
  digest.append(frame.data(), frame.size());
  LEDVIK_TRY_VOID(records::write_compact(digest, document));
  return digest.finish();
}

template <class Document>
Result<std::string> unsealed_bytes(std::string_view domain, std::string_view identity, const Document& document) {
  Document copy = document;
  copy.fingerprint.clear();
  return framed_bytes({domain, identity}, copy);
}

}  // namespace ledvik::sample_planning::engagement::framing
