/*
 * Splits two kinds of binary frame into their parts. Both have a header with a magic and two
 * little-endian lengths, then two counted parts, then a last part that takes the remaining bytes.
 * Each decoder checks magic, lengths and total size before slicing. The views returned point into
 * the caller's frame, which must outlive them; only the destination is copied.
 */
#include "ledvik/sample_planning/sample_transfer/sample_transfer.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::sample_transfer {

namespace {

std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

bool starts_with_magic(std::span<const std::uint8_t> frame, std::string_view magic) {
  // The size is checked first, as the compare and the later header reads do no bounds checks of
  // their own.
  return frame.size() >= frame_header_size &&
         std::equal(magic.begin(), magic.end(), frame.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

Result<SampleTransfer> decode_sample_transfer(std::span<const std::uint8_t> frame) {
  if (!starts_with_magic(frame, frame_magic)) return fail(std::string(unsupported_transfer));
  const std::uint32_t destination_length = read_u32_le(frame, 4);
  const std::uint32_t json_length = read_u32_le(frame, 8);
  if (json_length == 0 || destination_length == 0 || destination_length > max_destination_bytes) {
    return fail(std::string(invalid_transfer));
  }
  // Summed in 64 bits, because two large 32-bit lengths could wrap and pass the size check.
  const std::uint64_t json_end = std::uint64_t{frame_header_size} + destination_length + json_length;
  // A frame that ends exactly at `json_end` is refused too, so the workbook has at least one byte.
  if (std::uint64_t{frame.size()} <= json_end) return fail(std::string(truncated_transfer));

  const std::string_view destination(reinterpret_cast<const char*>(frame.data() + frame_header_size),
                                     destination_length);
  if (!text::is_valid_utf8(destination)) return fail(std::string(invalid_destination_encoding));

  SampleTransfer transfer;
  transfer.destination = std::string(destination);
  transfer.json = frame.subspan(frame_header_size + destination_length, json_length);
  transfer.workbook = frame.subspan(static_cast<std::size_t>(json_end));
  return transfer;
}

Result<ExportTransfer> decode_export_transfer(std::span<const std::uint8_t> frame) {
  if (!starts_with_magic(frame, export_frame_magic)) return fail(std::string(unsupported_transfer));
  const std::uint32_t arguments_length = read_u32_le(frame, 4);
  const std::uint32_t workbook_length = read_u32_le(frame, 8);
  if (arguments_length == 0) return fail(std::string(invalid_transfer));
  const std::uint64_t workbook_end = std::uint64_t{frame_header_size} + arguments_length + workbook_length;
  // Here an exact fit passes, which leaves the packet empty; a zero workbook length is accepted as
  // well.
  if (std::uint64_t{frame.size()} < workbook_end) return fail(std::string(truncated_transfer));
  ExportTransfer transfer;
  transfer.arguments = std::string_view(reinterpret_cast<const char*>(frame.data() + frame_header_size), arguments_length);
  transfer.workbook = frame.subspan(frame_header_size + arguments_length, workbook_length);
  transfer.packet = frame.subspan(static_cast<std::size_t>(workbook_end));
  return transfer;
}

}  // namespace ledvik::sample_planning::sample_transfer
