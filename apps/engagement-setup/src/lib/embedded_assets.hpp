#pragma once
// The set-up page's files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::engagement_setup {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::engagement_setup
