#pragma once
// The tax program's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::tax_return_builder {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::tax_return_builder
