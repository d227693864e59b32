#pragma once
// The alignment proof of a printed legacy ledger.
//
// A legacy ledger sheet holds no table: it holds a title preamble, a printed
// column header repeated on every page, page-control and page-footer lines,
// account sections that open with an "Opening Balance" line and close with a
// "Closing Balance" line, and dated posting lines with a printed running
// balance. prove_legacy_alignment explains every row of the sheet from its
// literal cells, or refuses with one fixed reason and the row where it
// stopped. There is no partial result and no tolerance: amounts are exact
// decimals and must agree to the last digit.
//
//   auto proof = ledvik::import::prove_legacy_alignment(cells);
//   if (!proof) return ledvik::import::legacy_refusal_message(proof.error());
//   proof->physical_amount_columns;  // where the numbers really stand
//
// Rows are 1-based sheet rows, columns 0-based. Amounts are normalised decimal
// text (no exponent, no trailing zeros after the point, zero as "0").

#include <span>
#include <string>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/legacy/literal_cell.hpp"

namespace ledvik::import {

// The proof records are the shared evidence records that a legacy population
// carries and stores.
using PostingProof = core::PostingProof;
using BlockProof = core::BlockProof;
using AlignmentProof = core::AlignmentProof;

// Proves the sheet whose literal cells are given, in reader order. Pure: it
// reads no file, keeps no state and does not change its input.
[[nodiscard]] Result<AlignmentProof, ProofRefusal> prove_legacy_alignment(
    std::span<const LiteralCell> cells);

// The text a number cell displays: the shortest decimal that reads back as
// the same float, without an exponent (1250.5, 7, 0.1; 1e21 as 22 digits).
[[nodiscard]] std::string displayed_number_text(double value);

}  // namespace ledvik::import
