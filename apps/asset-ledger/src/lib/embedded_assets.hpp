#pragma once
// The asset ledger's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::asset_ledger {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::asset_ledger
