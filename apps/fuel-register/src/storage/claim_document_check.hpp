#pragma once
// Whether a stored company file holds a claim document: an object with the
// company's details, each member the register keeps of the form it keeps it
// in (lists as lists, texts as texts, ...), and, once the company is set up,
// its tanks. A file that reads as JSON but fails this is damaged like a cut
// one: it is named, kept as it is, and never saved over or made a backup.
//
//   if (auto fault = claim_document_fault(value)) fail("... " + *fault);

#include <optional>
#include <string>

#include "ledvik/core/json/value.hpp"

namespace ledvik::fuel_register {

// Why the value is not a claim document, in words a user reads after
// "It is not a company's claim document: "; none when it is one.
[[nodiscard]] std::optional<std::string> claim_document_fault(const json::Value& value);

}  // namespace ledvik::fuel_register
