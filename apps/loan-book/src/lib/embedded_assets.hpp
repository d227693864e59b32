#pragma once
// The loan book's page files, packed into the program at build time.

#include "ledvik/platform/assets/asset_table.hpp"

namespace ledvik::loan_book {

const ledvik::platform::AssetTable& embedded_assets();

}  // namespace ledvik::loan_book
