#pragma once
// Writing the engagement ledger file, and the evidence store it shares with
// the engagement documents.
//
// The record writer's text is parsed into a value; the rows of every accepted
// import (`import.rows` beside a `fullImportFingerprint`) and the units of
// every population (`units` beside a `populationFingerprint`) move into one
// top-level `evidenceStore` keyed by fingerprint, leaving `rowCount` and
// `unitCount`; the result is written as one line of compact JSON, members in
// key order, and replaces the file atomically. A document that holds
// signed-source artifacts anywhere keeps every array in place.
//
//   LEDVIK_TRY_VOID(write_engagement_ledger_body_json(path, text));
//
// The storage itself writes the bytes the sidecar's own writer makes in one
// pass (`engagement_ledger_stored_bytes`, the same bytes as this writer gives
// the record's text) with `write_ledger_bytes_atomically`.
//
// Failures (nothing is written by either, the old file stays as it was):
//   {prefix}_SERIALISATION_FAILED  "Validated project JSON could not be prepared: {parser}"
//   {prefix}_ATOMIC_WRITE_FAILED   "The project could not be written safely: {inner}"
// with prefix "AUDIT_LEDGER" here; the engagement storage passes its own.

#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view engagement_ledger_code_prefix = "AUDIT_LEDGER";

// A storage failure is the coded errors' plain record.
using DocumentWriteError = ErrorRecord;

// Fingerprint to the array moved out under it; each fingerprint once.
using EvidenceStore = json::Object;

// Moves row and unit arrays out of `value` into `store` (a parent before its
// children, members in key order; the first array met for a fingerprint is
// kept, later ones dropped).
void move_evidence_to_store(json::Value& value, EvidenceStore& store);

// Sets the top-level `evidenceStore` member when the store holds something and
// the value is an object.
void write_evidence_store_field(json::Value& value, EvidenceStore store);

// Bytes already in their stored form written over `path` atomically.
[[nodiscard]] Result<void, DocumentWriteError> write_ledger_bytes_atomically(
    const std::filesystem::path& path, std::string_view bytes,
    std::string_view code_prefix = engagement_ledger_code_prefix);

// Compact text of `value` written over `path` atomically.
[[nodiscard]] Result<void, DocumentWriteError> write_ledger_json_atomically(
    const std::filesystem::path& path, const json::Value& value,
    std::string_view code_prefix = engagement_ledger_code_prefix);

[[nodiscard]] Result<void, DocumentWriteError> write_engagement_ledger_body_json(
    const std::filesystem::path& path, std::string_view record_text,
    std::string_view code_prefix = engagement_ledger_code_prefix);

}  // namespace ledvik::sample_planning
