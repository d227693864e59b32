#pragma once
// The size of the largest asset register the asset ledger writes and reads
// back, and so the largest one another program reading the asset ledger's
// registers takes: one limit, so that every register the asset ledger keeps
// can be read by the programs linked to it.

#include <cstdint>

namespace ledvik::program_kit {

// 128 MiB. A register of 20,000 fully described assets with a few changes
// each is about 48 MiB.
inline constexpr std::uint64_t asset_register_file_limit = std::uint64_t{128} << 20;

}  // namespace ledvik::program_kit
