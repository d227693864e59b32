#pragma once
// The page's files, packed into the program at build time (tools/asset-pack).

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::workpapers {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::workpapers
