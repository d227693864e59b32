#pragma once
// CSV provenance of a signed population: every occurrence claims its own
// stretch of one original file, and no two claims repeat or overlap.
//
//   if (auto r = check_csv_provenance(population.occurrences); !r) return fail(r.error());
//
// Of each occurrence the check reads the source fingerprint, the digest's hex,
// the source row and the CSV record's number, lines and bytes. All must name
// the first occurrence's file; each record number is used once, equals its
// source row, and spans lines and bytes forward; in record-number order each
// record starts after the one before ends, on lines and on bytes. The
// occurrences may be stored in any order. The first failure's message is
// returned; nothing is changed.

#include <span>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

[[nodiscard]] Result<void> check_csv_provenance(
    std::span<const core::SignedOccurrence> occurrences);

}  // namespace ledvik::import
