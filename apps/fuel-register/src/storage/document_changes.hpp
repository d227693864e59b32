#pragma once
// What changed in a company's document since the file last stored it, sent
// instead of the whole document: a list of steps applied in order to the
// stored document's value.
//
//   [{"path": ["claimSupportExportEvents", 3], "value": {...}},   // set
//    {"path": ["checklist", "exportedAt"]}]                         // remove
//
// A step's path names members (texts) of objects and elements (indexes from
// 0) of arrays from the document down. A step with a value sets the place
// the path names: an object's member (added when missing), an array's
// element, the element one past an array's last (appended), or, with an
// empty path, the whole document. A step without a value removes an
// object's member. Every place above the last must exist, and the member a
// removal names must be there: a step that does not fit the stored value
// refuses the whole list, with nothing applied to the file.

#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

// The refusal of changes that do not fit the stored document.
inline constexpr std::string_view changes_do_not_fit_message =
    "The changes this window sent do not fit the company's stored file, so nothing was saved.";

// Applies `changes` (the list above) to `document`; on a refusal the
// document may be half changed, and the caller throws it away.
[[nodiscard]] Result<void> apply_document_changes(json::Value& document, const json::Value& changes);

}  // namespace ledvik::fuel_register
