#pragma once
// The launcher page's files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::launcher {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::launcher
