#pragma once
// The passphrase as a command argument. The argument reader keeps the value
// it parsed from the call until it is done; this codec takes the text out of
// that value and overwrites it there with zeros, so the reader's copy holds
// no passphrase once the command has its own (which the command wipes after
// use). The text it returns lives on the heap from the start, so moving it
// into the arguments record leaves no copy behind in a small-string buffer.

#include <algorithm>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace ledvik::data_scrubber {

struct PassphraseCodec {
  using type = std::string;
  // Beyond any small-string buffer.
  static constexpr std::size_t heap_capacity = 64;

  [[nodiscard]] constexpr std::string_view expected() const { return "a string"; }
  [[nodiscard]] Result<std::string> read(const json::Value& v) const { return records::text.read(v); }
  // The reader's own value, wiped as it is read.
  [[nodiscard]] Result<std::string> read_taking(json::Value&& v) const {
    const std::string* held = v.as_text();
    if (held == nullptr) return records::text.read(v);
    std::string out;
    out.reserve(std::max(held->size(), heap_capacity));
    out.assign(*held);
    // The value belongs to the reader, which is not const; only its view is.
    platform::wipe_text(const_cast<std::string&>(*held));
    return out;
  }
  template <class Out>
  void write(Out& out, const std::string& t) const {
    records::text.write(out, t);
  }
  [[nodiscard]] json::Value to_value(const std::string& t) const { return records::text.to_value(t); }
};
inline constexpr PassphraseCodec passphrase_text{};
// The page sends it as any text.
[[nodiscard]] inline std::string page_type(const PassphraseCodec&) { return "string"; }

}  // namespace ledvik::data_scrubber
