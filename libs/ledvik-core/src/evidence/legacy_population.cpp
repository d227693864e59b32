/*
 * Converts legacy population, proof and occurrence records between JSON values and typed structs.
 * Each function is a single stateless call into the shared `records` layer, which does the field
 * mapping, and read failures come back in the `Result`.
 */
#include "ledvik/core/evidence/legacy_population.hpp"

namespace ledvik::core {

Result<LegacyPopulation> read_legacy_population_from_value(const json::Value& value) {
  return records::read_record<LegacyPopulation>(value);
}

Result<AlignmentProof> read_alignment_proof_from_value(const json::Value& value) {
  return records::read_record<AlignmentProof>(value);
}

// Builds a list reader out of the single-record reader. One `Result` covers the whole list, so a
// caller gets either the vector or an error.
Result<std::vector<BlockProof>> read_block_proofs_from_value(const json::Value& value) {
  return records::list(records::record<BlockProof>).read(value);
}

Result<std::vector<PostingProof>> read_posting_proofs_from_value(const json::Value& value) {
  return records::list(records::record<PostingProof>).read(value);
}

Result<PostingProof> read_posting_proof_from_value(const json::Value& value) {
  return records::read_record<PostingProof>(value);
}

Result<LegacyOccurrence> read_legacy_occurrence_from_value(const json::Value& value) {
  return records::read_record<LegacyOccurrence>(value);
}

json::Value legacy_population_to_value(const LegacyPopulation& population) {
  return records::record_to_value(population);
}

json::Value legacy_occurrence_to_value(const LegacyOccurrence& occurrence) {
  return records::record_to_value(occurrence);
}

}  // namespace ledvik::core
