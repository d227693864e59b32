#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planner {

// A compact writer's sink for an answer whose length was counted first: the
// text is reserved once at that length. Each long list the count measured is
// laid straight into its place by `place(text, key)`, which says whether it
// did (leaving the text as it found it when it did not); any other list, and
// every other byte, is written as it comes.
template <class Place>
class SizedText {
 public:
  static constexpr bool replays_shared_values = true;
  SizedText(std::uint64_t length, Place place) : place_(std::move(place)) {
    text_.reserve(static_cast<std::size_t>(length));
  }
  bool append(const char* bytes, std::size_t n) {
    text_.append(bytes, n);
    return true;
  }
  [[nodiscard]] std::string_view error() const noexcept { return {}; }
  template <class Produce>
  Result<void> shared(const records::SharedKey& key, const Produce& produce) {
    if (place_(text_, key)) return ok();
    return produce(*this);
  }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  Place place_;
  std::string text_;
};

// Lays `length` bytes at the end of `text` through `write(at)`; when the
// writing says they did not come out at that length, the room is taken back.
template <class Write>
bool lay_at_end(std::string& text, std::uint64_t length, const Write& write) {
  const std::size_t start = text.size();
  text.resize(start + static_cast<std::size_t>(length));
  if (write(text.data() + start)) return true;
  text.resize(start);
  return false;
}

}  // namespace ledvik::sample_planner
