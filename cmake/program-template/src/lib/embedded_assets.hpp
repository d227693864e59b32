#pragma once
// The page's files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::example_program {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::example_program
