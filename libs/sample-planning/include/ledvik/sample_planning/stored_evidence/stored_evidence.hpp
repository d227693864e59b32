#pragma once
// Making a stored document whole again: the arrays of imported rows and of
// population units that its writer moved into the top-level `evidenceStore`
// (records/ledger/engagement_ledger_writer.hpp) are put back wherever the
// document refers to them by fingerprint.
//
//   json::Value document = ...;                          // strictly read
//   if (auto store = read_evidence_store_ref(document))   // taken out of the document
//     LEDVIK_TRY_VOID(restore_stored_evidence(document, *store));
//
// A fingerprint referred to from several places gives each a copy; the last
// place takes the store's own array. Store entries nothing refers to are
// dropped. A reference the store cannot satisfy fails the restoring:
// "AUDIT_STORED_EVIDENCE_MISSING: this file records imported rows under
// fingerprint F, but the file's own evidence store does not hold it. ...",
// which the callers report as the document's decoding failure.

#include <optional>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"

namespace ledvik::sample_planning {

// Takes `evidenceStore` out of a top-level object and gives it when it is an
// object; a member of another type is removed and ignored.
[[nodiscard]] std::optional<EvidenceStore> read_evidence_store_ref(json::Value& value);

// Puts the stored arrays back into `value`, consuming `store`.
[[nodiscard]] Result<void> restore_stored_evidence(json::Value& value, EvidenceStore& store);

}  // namespace ledvik::sample_planning
