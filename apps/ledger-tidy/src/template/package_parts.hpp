#pragma once

// The parts of a finished xlsx package, read and rewritten without touching
// the parts that stay: their compressed bytes and headers are copied as they
// are, and a replaced part is deflated the way the workbook writer deflates.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::ledger_tidy {

// A part's new text, handed out piece by piece: `emit` is called with each
// piece in order.
using PartWriter = std::function<Result<void>(const std::function<void(std::string_view)>& emit)>;

// The names of the package's parts, in the order they are stored.
[[nodiscard]] Result<std::vector<std::string>> package_part_names(std::string_view package);

// The inflated text of the named part.
[[nodiscard]] Result<std::string> package_part_text(std::string_view package, std::string_view name);

// A part's text deflated raw at the default level (window 15, memory level
// 8), as the workbook writer stores its parts, with its CRC and size.
struct CompressedPart {
  std::string data;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};
[[nodiscard]] Result<CompressedPart> compress_part(const PartWriter& write);

// The package with the named part replaced; every other part and the order
// of parts stay as they are.
[[nodiscard]] Result<std::string> replace_package_part(std::string_view package, std::string_view name,
                                                      const CompressedPart& part);
[[nodiscard]] Result<std::string> replace_package_part(std::string_view package, std::string_view name,
                                                      const PartWriter& write);

}  // namespace ledvik::ledger_tidy
