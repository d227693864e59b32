#pragma once
// The lease program's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::lease {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::lease
