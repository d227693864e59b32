// Reads arbitrary bytes as a stored setup paper. Every refusal must be one of
// the reader's two codes; a paper it accepts must write a file form that
// reads back as the same paper, and a reply that decodes back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "opening_balance/storage/setup_paper.hpp"

namespace {
namespace ob = ledvik::engagement_setup::opening_balance;
namespace json = ledvik::json;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto paper = ob::parse_setup_paper(text, "Acme", "2025-03-31");
  if (!paper) {
    if (paper.error() != ob::setup_corrupt_code && paper.error() != ob::setup_future_schema_code) std::abort();
    return 0;
  }
  const auto file_text = json::to_pretty_text(ob::serialize_setup_paper(*paper));
  if (!file_text) return 0;  // a text that is not UTF-8 cannot be written
  const auto again = ob::parse_setup_paper(*file_text, "Acme", "2025-03-31");
  if (!again || !(*again == *paper)) std::abort();
  const auto reply = ob::write_setup_paper_json(*paper);
  if (!reply) std::abort();
  const auto decoded = ob::decode_setup_paper(json::read_strict_json_value(*reply).value());
  if (!decoded || !(*decoded == *paper)) std::abort();
  return 0;
}
