// Arbitrary bytes through the text helpers and the amount entry reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/amounts/amount_entry.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string plain = ledvik::text::fold_match_text(input, true);
  const std::string compact = ledvik::text::fold_match_text(input, false);
  // Folding is idempotent in the plain mode.
  if (ledvik::text::fold_match_text(plain, true) != plain) std::abort();
  (void)compact;
  const std::string_view trimmed = ledvik::text::trim_white_space(input);
  if (ledvik::text::trim_white_space(trimmed) != trimmed) std::abort();
  const std::string lower = ledvik::text::lower_case(input);
  // The context rule only chooses between two sigmas of the same length.
  if (ledvik::text::lower_case_in_context(input).size() != lower.size()) std::abort();
  (void)ledvik::text::decode_utf8(input);

  const std::string normalised = ledvik::normalise_amount_text(input);
  const auto parsed = ledvik::parse_decimal_input("amount", input);
  // What normalises to plain digits reads, unless it is too large.
  if (parsed && normalised.empty()) std::abort();
  return 0;
}
