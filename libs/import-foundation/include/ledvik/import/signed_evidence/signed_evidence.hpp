#pragma once
// Signed evidence: the checks that decide whether a retained population of
// single-amount CSV postings may be relied on.
//
// A signed source states each posting's amount in one column, read under one
// of two literal conventions: a signed amount with debit positive, or a
// non-negative magnitude beside a D/C column. A Currency column reads ZAR on
// every line. Each retained occurrence keeps its CSV record, the raw cells its
// convention needs and the debit, credit and signed projection derived from
// them. Nothing is repaired, converted or inferred: every check answers
// acceptance or the first refusal, the sentence the user reads.
//
//   LEDVIK_TRY_VOID(check_signed_population(basis, occurrences));
//   LEDVIK_TRY_VOID(check_signed_export_retention(basis, mapped, exported));
//
// Field names follow the stored records: the basis's `currency` is the
// denomination text ("ZAR") and its `denomination` the Currency column.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

// ---- Fixed texts and limits ---------------------------------------------------

inline constexpr std::string_view debit_positive_basis_version = "ledvik-gl-signed-amount-basis-v2";
inline constexpr std::string_view amount_side_basis_version = "ledvik-gl-amount-side-basis-v1";
inline constexpr std::string_view debit_positive_selection_reason =
    "The original single amount column explicitly says debit positive; this occurrence's Currency "
    "cell supplies ZAR as shown. No conversion, scaling or functional-currency assertion.";
inline constexpr std::string_view amount_side_selection_reason =
    "The original nonnegative Amount and separate D/C cell (D debit, C credit) determine this "
    "occurrence's derived sides; its Currency cell supplies ZAR as shown. The amount is not an "
    "original signed value. No conversion, scaling or functional-currency assertion.";
inline constexpr std::string_view debit_positive_amount_header = "Net Amount (debit positive)";

inline constexpr std::size_t max_signed_occurrences = 1'048'576;
inline constexpr std::uint32_t max_signed_source_row = 1'048'576;
inline constexpr std::uint32_t max_signed_column = 511;
inline constexpr std::size_t max_signed_sheet_bytes = 128;
inline constexpr std::uint64_t max_signed_cell_bytes = 134'217'728;
inline constexpr std::size_t max_literal_amount_bytes = 256;

// The refusal of a population that differs from the one it must retain.
inline constexpr std::string_view signed_export_not_retained_message =
    "Signed export does not retain every exact source occurrence, raw cell and projection.";

// ---- Checks -------------------------------------------------------------------

// The basis names one supported literal convention exactly, ZAR, and distinct
// physical columns; its source identity has the stored form.
[[nodiscard]] Result<void> check_signed_amount_basis(const core::SignedAmountBasis& basis);

// A cell text as an exact decimal: trimmed, an optional sign, then only digits
// and full stops; nothing rounded.
[[nodiscard]] Result<Decimal> parse_literal_signed_amount(std::string_view text);

// The projection the raw cell texts of one occurrence give under the basis's
// convention: the Currency cell reads ZAR, the amount is a literal exact
// decimal and, for a magnitude, non-negative beside a side cell reading D or
// C (`side` is null when the occurrence has no such cell). Debit and credit
// are never negative and zero is written "0". Every reader of signed
// occurrences derives its amounts here.
[[nodiscard]] Result<core::SignedProjection> project_signed_cells(const core::SignedAmountBasis& basis,
                                                                  std::string_view amount,
                                                                  std::string_view currency,
                                                                  const std::string* side);

// The projection an occurrence's raw cells give under the basis (as
// project_signed_cells), after checking that the basis is supported and that
// the occurrence is owned by its CSV record and carries exactly its cells.
[[nodiscard]] Result<core::SignedProjection> derive_signed_occurrence(
    const core::SignedAmountBasis& basis, const core::SignedSourceOccurrence& occurrence);

// A bounded, repeat-free population whose stored projections agree in value
// with the derived ones and whose CSV provenance holds.
[[nodiscard]] Result<void> check_signed_population(
    const core::SignedAmountBasis& basis, std::span<const core::SignedOccurrence> occurrences);

// Both populations pass their check and hold the same occurrences, matched by
// source row and equal in every field byte for byte (projections as text).
[[nodiscard]] Result<void> check_signed_export_retention(
    const core::SignedAmountBasis& basis, std::span<const core::SignedOccurrence> original,
    std::span<const core::SignedOccurrence> exported);

}  // namespace ledvik::import
