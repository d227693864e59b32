#pragma once
// The data scrubber's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::data_scrubber {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::data_scrubber
