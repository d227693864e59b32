#pragma once
// The document the program stores for a new workbook when the page sends
// none: the page's default document with the disclaimer and set-up marked
// done, the company named, no difference rows, no deferred tax items and no
// reconciliation. The page fills in the rest when it reads the document.

#include <string_view>

#include "ledvik/core/json/value.hpp"

namespace ledvik::tax_return_builder {

[[nodiscard]] json::Value default_workbook_document(std::string_view entity_name);

}  // namespace ledvik::tax_return_builder
