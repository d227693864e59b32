#pragma once
// The VAT desk's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::vat_desk {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::vat_desk
