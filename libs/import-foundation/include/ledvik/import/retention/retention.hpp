#pragma once
// Retention checks: stored evidence must still reproduce its original source.
//
// A cleaned-ledger interchange file, an imported ledger and the documents
// that keep accepted imports (engagement ledgers, audit projects, engagement
// documents) may carry a signed source population or a legacy alignment
// population. These checks prove, record by record, that nothing was
// dropped, added, relabelled or re-derived differently, and that a document
// declares the reader floor that understands the evidence it carries. Each
// population is proved against its original file first.
//
//   LEDVIK_TRY(auto retained, check_gl_interchange_retention(interchange));
//   LEDVIK_TRY_VOID(check_stored_import_retention(document));
//
// All checks are pure over the value given (they read the original source
// files, never the document's own file) and return the first refusal.

#include <cstdint>
#include <optional>
#include <string>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::import {

inline constexpr std::string_view signed_interchange_version = "ledvik-gl-interchange-v4-signed-amount";
inline constexpr std::string_view legacy_interchange_version = "ledvik-gl-interchange-v5-legacy-alignment";
inline constexpr std::string_view legacy_import_version = "ledvik-import-preflight-v5-legacy-alignment";

// ---- Cleaned-ledger interchange -----------------------------------------------

// Nothing retained (not a version 4 file, and no signed evidence anywhere),
// the retained signed population of a version 4 file, or the refusal.
[[nodiscard]] Result<std::optional<core::SignedPopulation>> check_gl_interchange_retention(
    const json::Value& interchange);

// A row identity naming the population's file, "Legacy worksheet" and the
// posting's row, without continuation rows or CSV records.
[[nodiscard]] bool check_legacy_row_identity(const json::Value& identity,
                                             const core::LegacyPopulation& population, std::uint32_t row);

// A text as an exact decimal; nothing (or a value that is not text) is zero.
[[nodiscard]] Result<Decimal> parse_proved_legacy_amount(const json::Value* value);
[[nodiscard]] Result<Decimal> parse_proved_legacy_amount(const std::optional<std::string>& text);

// ---- Stored imports -----------------------------------------------------------

// Entry point for a whole stored document (engagement ledger, project or
// engagement document).
[[nodiscard]] Result<void> check_stored_import_retention(const json::Value& document);

// One import result carrying signed evidence (or none).
[[nodiscard]] Result<void> check_signed_import_retention(const json::Value& import);

// One import result carrying legacy evidence (or none).
[[nodiscard]] Result<void> check_legacy_import_retention(const json::Value& import);

}  // namespace ledvik::import
