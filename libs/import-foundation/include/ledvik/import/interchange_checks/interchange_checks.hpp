#pragma once
// Checks of a cleaned-ledger interchange packet that every reader of one
// shares: the CSV provenance of its postings, and the typed amount evidence
// of a version 3 packet (row ownership, each posting's raw cells under the
// retained-evidence budget, and the summary totals).
//
//   LEDVIK_TRY_VOID(check_interchange_csv_provenance(file.records));
//   LEDVIK_TRY_VOID(check_typed_population(file));
//   ... a reader's own checks (date roles) ...
//   LEDVIK_TRY_VOID(check_typed_postings(file));
//   LEDVIK_TRY_VOID(check_typed_packet_totals(file.records, file.summary, EmptyAsShown::Zero));
//   LEDVIK_TRY_VOID(check_plain_interchange_retention(file));  // before writing it
//
// Each returns the first failing message, the sentence shown to the user, and
// changes nothing.

#include <cstdint>
#include <span>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

// The CSV records behind the postings: all postings carry them or none do;
// one per physical row, consecutive inside a posting, one source file and
// sheet, never claimed twice, and in record order never overlapping by line
// or byte.
[[nodiscard]] Result<void> check_interchange_csv_provenance(
    std::span<const core::interchange::GeneralLedgerRecord> records);

// A typed packet names its own version in its summary and has postings.
[[nodiscard]] Result<void> check_typed_population(const core::interchange::InterchangeFile& file);

// The selected amount basis is present and sound; every posting owns its
// physical rows exactly once (continuation rows directly below it), carries
// its raw amount evidence and both sides as shown, and that evidence gives its
// amounts; basis and evidence stay within the retained-evidence budget.
[[nodiscard]] Result<void> check_typed_postings(const core::interchange::InterchangeFile& file);

// How a side written as "" is summed: as zero, or refused as not a number.
// A side left out is always zero.
enum class EmptyAsShown : std::uint8_t { Zero, Refuse };

// The record count and the exact debit and credit totals of the postings
// equal the summary, and "balanced" says whether the totals agree.
[[nodiscard]] Result<void> check_typed_packet_totals(
    std::span<const core::interchange::GeneralLedgerRecord> records,
    const core::interchange::LedgerImportSummary& summary, EmptyAsShown empty);

// The retention check of a packet (check_gl_interchange_retention) run on the
// typed packet it was written from, for a packet that carries neither a
// signed nor a legacy population: its envelope and then each posting in turn
// are checked as values, so the whole packet is never held as one value.
// A packet carrying a population is refused; its checks need the whole text.
[[nodiscard]] Result<void> check_plain_interchange_retention(const core::interchange::InterchangeFile& file);

// Bytes of the compact JSON text of a basis and of one posting's evidence.
[[nodiscard]] Result<std::uint64_t> measure_amount_basis_json(const core::interchange::AmountBasis& basis);
[[nodiscard]] Result<std::uint64_t> measure_amount_evidence_json(const core::AmountEvidence& evidence);

}  // namespace ledvik::import
