#pragma once
// Proving a retained signed population against its original CSV file.
//
// `verify_signed_population_source` checks the stored population, then the
// bytes: bounded, the very file the basis names by fingerprint and digest,
// readable under the strict CSV rules, with the basis's columns in its header
// record; every record after the header is rebuilt into an occurrence and the
// rebuilt population must equal the stored one exactly.
//
//   auto bytes = read_the_original(...);
//   LEDVIK_TRY_VOID(verify_signed_population_source(basis, occurrences, bytes));
//
// A CSV source is read as one virtual sheet named "General Ledger": its rows
// are the record numbers, its columns the 0-based field numbers.

#include <cstdint>
#include <span>
#include <string_view>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

inline constexpr std::string_view signed_csv_sheet_name = "General Ledger";

[[nodiscard]] Result<void> verify_signed_population_source(
    const core::SignedAmountBasis& basis, std::span<const core::SignedOccurrence> occurrences,
    std::span<const std::uint8_t> bytes);

// The header record of a magnitude source: exactly Amount, D/C and Currency
// where the basis says, and no other field that could carry a sign, an
// amount or a denomination.
[[nodiscard]] Result<void> check_amount_side_columns(std::span<const std::string_view> header_fields,
                                                     const core::AmountColumn& amount,
                                                     const core::AmountColumn& indicator,
                                                     const core::AmountColumn& currency);

}  // namespace ledvik::import
