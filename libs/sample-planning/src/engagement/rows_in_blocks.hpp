#pragma once
// An import's rows (or a population's units) as compact text for a digest,
// written in rounds of blocks at once (engagement/row_rounds.hpp) and
// digested in order on a thread beside the writing of the next round: the
// bytes are those the compact writer gives the list (`[`, each element as
// `records::write_record` writes it, commas between, `]`), however the
// blocks fall.
//
//   BlockedRowsDigest digest(import.rows);
//   LEDVIK_TRY_VOID(write_accepted_import_input(digest, import));   // any compact writing
//   LEDVIK_TRY(std::string hex, digest.finish());
//   digest.rows_length();   // the byte count of the rows list's text
//
// Only the list given is written in blocks; every other byte of the text,
// another shared list among them, is digested as the writer hands it over.
// A row that cannot be written fails the writing with the record writer's
// text, the first such row's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engagement/row_rounds.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"

namespace ledvik::sample_planning::engagement {

// The key a compact writer gives `rows` when it meets them as a shared list.
[[nodiscard]] inline records::SharedKey rows_list_key(const SharedRows& rows) noexcept {
  return records::SharedKey{rows.handle(), &records::shared_codec_tag<SharedRowsCodec>};
}
// The same for a population's units.
[[nodiscard]] inline records::SharedKey units_list_key(const SharedUnits& units) noexcept {
  return records::SharedKey{units.handle(), &records::shared_codec_tag<std::remove_cvref_t<decltype(units_codec)>>};
}

// An element's compact text appended by the direct writer, else the record
// writer (whose failure text it gives).
inline Result<void> append_any_element_text(std::string& out, const ImportedRow& row) {
  return append_any_row_text(out, row);
}
inline Result<void> append_any_element_text(std::string& out, const PopulationUnit& unit) {
  return append_any_unit_text(out, unit);
}

// How many elements a block holds: a ledger's row runs to a few hundred
// bytes or a few kilobytes, a unit to its lines' text and a little more.
template <class Element>
inline constexpr std::size_t elements_per_block = 1024;
template <>
inline constexpr std::size_t elements_per_block<PopulationUnit> = 512;

// Writes the text of `elements` as a list, handing it on a piece at a time
// to `hand(std::string_view)`, in order and one call at a time; gives its
// byte count, or the first failing element's writer text.
template <class Element, class Hand>
Result<std::uint64_t> write_list_in_blocks(const std::vector<Element>& elements, const Hand& hand,
                                           std::size_t block_elements = elements_per_block<Element>) {
  struct Block {
    std::string text;
    std::string failure;
  };
  std::vector<Block> written(row_block_slots);
  std::uint64_t length = 1;
  hand(std::string_view("["));
  std::string failure;
  bool any = false;
  in_row_rounds(
      elements.size(), block_elements,
      [&](std::size_t slot, std::size_t begin, std::size_t end) {
        Block& block = written[slot];
        block.text.clear();
        block.failure.clear();
        for (std::size_t i = begin; i < end; ++i) {
          if (i != begin) block.text.push_back(',');
          if (auto done = append_any_element_text(block.text, elements[i]); !done) {
            block.failure = std::move(done).error();
            return;
          }
        }
      },
      [&](std::size_t slot) {
        Block& block = written[slot];
        if (!block.failure.empty()) {
          failure = std::move(block.failure);
          return false;
        }
        if (block.text.empty()) return true;
        if (any) {
          hand(std::string_view(","));
          ++length;
        }
        hand(std::string_view(block.text));
        length += block.text.size();
        any = true;
        return true;
      });
  if (!failure.empty()) return fail(std::move(failure));
  hand(std::string_view("]"));
  return length + 1;
}

// A compact writer's sink giving the SHA-256 of its bytes, one rows list
// written in blocks.
class BlockedRowsDigest {
 public:
  static constexpr bool replays_shared_values = true;
  explicit BlockedRowsDigest(const SharedRows& rows) : rows_(rows) {}

  bool append(const char* bytes, std::size_t n) {
    held_.append(bytes, n);
    if (held_.size() >= held_bytes) digest_held();
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    if (key != rows_list_key(rows_)) return produce(*this);
    digest_held();
    LEDVIK_TRY(rows_length_, write_list_in_blocks(rows_.get(), [this](std::string_view piece) { digest_.update(piece); }));
    return ok();
  }
  // The byte count of the rows' text, once it was written.
  [[nodiscard]] std::optional<std::uint64_t> rows_length() const noexcept { return rows_length_; }
  // The digest of every byte, as 64 lower-case hex digits; once.
  [[nodiscard]] Result<std::string> finish() {
    digest_held();
    return digest_.finish();
  }

 private:
  static constexpr std::size_t held_bytes = 65536;
  void digest_held() {
    digest_.update(held_);
    held_.clear();
  }
  const SharedRows& rows_;
  std::string held_;
  core::Sha256Stream digest_;
  std::optional<std::uint64_t> rows_length_;
};

// A compact writer's sink counting its bytes, one rows list counted as the
// length it is known to have without writing it.
class KnownRowsCounter {
 public:
  static constexpr bool replays_shared_values = true;
  KnownRowsCounter(const SharedRows& rows, std::uint64_t rows_length) : rows_(rows), rows_length_(rows_length) {}

  bool append(const char* bytes, std::size_t n) noexcept { return counter_.append(bytes, n); }
  [[nodiscard]] std::string_view error() const noexcept { return counter_.error(); }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    if (key != rows_list_key(rows_)) return produce(*this);
    if (!counter_.append(nullptr, rows_length_)) return fail(std::string(counter_.error()));
    return ok();
  }
  [[nodiscard]] std::uint64_t count() const noexcept { return counter_.count(); }

 private:
  const SharedRows& rows_;
  std::uint64_t rows_length_;
  records::LengthCounter counter_;
};

}  // namespace ledvik::sample_planning::engagement
