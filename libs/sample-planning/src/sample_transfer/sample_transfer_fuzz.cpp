// Decodes arbitrary bytes as a sample transfer frame. A decoded frame's parts
// must lie inside the frame, end to end, and agree with its header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_transfer.hpp"

namespace st = ledvik::sample_planning::sample_transfer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> frame(data, size);
  const auto transfer = st::decode_sample_transfer(frame);
  if (!transfer) return 0;
  const std::size_t destination = transfer->destination.size();
  if (destination == 0 || destination > st::max_destination_bytes) std::abort();
  if (!ledvik::text::is_valid_utf8(transfer->destination)) std::abort();
  if (transfer->json.empty() || transfer->workbook.empty()) std::abort();
  if (transfer->json.data() != data + st::frame_header_size + destination) std::abort();
  if (transfer->workbook.data() != transfer->json.data() + transfer->json.size()) std::abort();
  if (transfer->workbook.data() + transfer->workbook.size() != data + size) std::abort();
  return 0;
}
