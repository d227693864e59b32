#pragma once
// The binary body the page sends with a sample save: one frame holding the
// destination paper, the packet JSON and the selection workbook.
//
//   offset 0   "LSP1"
//   offset 4   destination length, unsigned 32-bit little-endian, 1 to 256
//   offset 8   JSON length, unsigned 32-bit little-endian, at least 1
//   offset 12  destination (UTF-8), then the JSON, then the workbook bytes to
//              the end of the frame (at least one byte)
//
//   auto transfer = decode_sample_transfer(body);
//   if (!transfer) return audit_error("AUDIT_SAMPLE_TRANSFER_INVALID", transfer.error());
//   transfer->destination;   // "revenue"
//
// Only the frame's structure is checked: the destination is neither trimmed
// nor looked up, the JSON and the workbook are not inspected. The JSON and
// workbook views borrow from the frame, which must outlive them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::sample_transfer {

inline constexpr std::string_view frame_magic = "LSP1";
inline constexpr std::size_t frame_header_size = 12;
inline constexpr std::uint32_t max_destination_bytes = 256;

inline constexpr std::string_view unsupported_transfer = "Unsupported sample transfer.";
inline constexpr std::string_view invalid_transfer = "Empty or invalid sample transfer.";
inline constexpr std::string_view truncated_transfer = "Truncated sample transfer.";
inline constexpr std::string_view invalid_destination_encoding = "Invalid sample destination encoding.";

struct SampleTransfer {
  std::string destination;
  std::span<const std::uint8_t> json;
  std::span<const std::uint8_t> workbook;
};

// The decoded frame, or one of the four messages above (the caller attaches
// the code).
[[nodiscard]] Result<SampleTransfer> decode_sample_transfer(std::span<const std::uint8_t> frame);

// The binary body the page sends with a workbook export: its named arguments
// but the two files as JSON text, then the workbook and the packet as they are.
//
//   offset 0   "LSX1"
//   offset 4   arguments length, unsigned 32-bit little-endian, at least 1
//   offset 8   workbook length, unsigned 32-bit little-endian
//   offset 12  the arguments (a JSON object's text), then the workbook's
//              bytes, then the packet's bytes to the end of the frame (none
//              when nothing follows the workbook)
//
// Only the frame's structure is checked, as for the sample transfer; the
// views borrow from the frame.
inline constexpr std::string_view export_frame_magic = "LSX1";

struct ExportTransfer {
  std::string_view arguments;
  std::span<const std::uint8_t> workbook;
  std::span<const std::uint8_t> packet;  // empty: the export carries none
};

// The decoded frame, or unsupported_transfer, invalid_transfer or
// truncated_transfer.
[[nodiscard]] Result<ExportTransfer> decode_export_transfer(std::span<const std::uint8_t> frame);

}  // namespace ledvik::sample_planning::sample_transfer
