#pragma once
// The fuel register's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::fuel_register {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::fuel_register
