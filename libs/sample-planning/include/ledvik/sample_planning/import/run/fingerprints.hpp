#pragma once
// The two fingerprints that tie an import to the evidence the user reviewed.
//
//   mapping fingerprint:  SHA-256 of {"version":"audit-import-mapping-v2",
//                         "header_row":N,"mapping":...,"conventions":...,
//                         "requirements":...} in compact JSON
//   accepted-import:      SHA-256 of ["audit-accepted-import-v2",<import>],
//                         the import's compact JSON streamed into the digest
//
// Both are 64 lower-case hex digits computed from the record in memory, never
// from a stored file's text, so layout on disk never changes them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view mapping_fingerprint_version = "audit-import-mapping-v2";

// The JSON writer's failure text on failure.
[[nodiscard]] Result<std::string> compute_mapping_fingerprint(std::uint32_t header_row,
                                                              const ColumnMapping& mapping,
                                                              const ImportConventions& conventions,
                                                              const ImportRequirements& requirements);

// The bytes the accepted-import fingerprint hashes, written into `sink`.
template <class Sink>
Result<void> write_accepted_import_input(Sink& sink, const ImportResult& import) {
  records::CompactWriter<Sink> out(sink);
  out.begin_array();
  out.text(accepted_import_version_tag);
  records::write_record(out, import);
  out.end_array();
  return out.finish();
}

// AUDIT_IMPORT_FINGERPRINT_FAILED with the writer's text on failure. A long
// list of rows is written a piece of rows at a time by helper threads ahead
// of the digest, which takes the pieces in order: the same bytes, hashed in
// the same order, as writing the record in one pass.
[[nodiscard]] Result<std::string, ProjectError> accepted_import_fingerprint(const ImportResult& import);

// The rows of each piece (a ledger's row runs to one or two kilobytes); a
// list of fewer than two pieces is written in one pass.
inline constexpr std::size_t accepted_import_rows_per_piece = 256;

namespace detail {
// The same with pieces of `rows_per_piece` rows (the tests cut small lists).
[[nodiscard]] Result<std::string, ProjectError> accepted_import_fingerprint(const ImportResult& import,
                                                                            std::size_t rows_per_piece);
}  // namespace detail

// The same fingerprint from the import's compact text as record<ImportResult>
// writes it (a reply that holds the import is hashed without writing it twice).
[[nodiscard]] Result<std::string, ProjectError> accepted_import_fingerprint_of_text(std::string_view import_json);

// The exact bytes the accepted-import fingerprint hashes (for inspection).
[[nodiscard]] Result<std::string> accepted_import_fingerprint_input(const ImportResult& import);

}  // namespace ledvik::sample_planning
