#pragma once
// Signed and single-amount CSV sources: one debit-positive "Net Amount
// (debit positive)" column, or a nonnegative "Amount" beside an original
// "D/C" column, each with a "Currency" column reading ZAR. Every posting row
// becomes a signed occurrence that keeps its exact CSV record span, its raw
// amount, side and currency cells and a derived debit/credit projection.
// Nothing is converted, scaled or inferred.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

struct OpenedSource;

// Physical row number to the row's signed occurrence (a repeated row number
// keeps the later occurrence).
using SignedOccurrenceIndex = std::map<std::uint32_t, core::SignedOccurrence>;

// Physical row number to the row's projection (amount and D/C agree) or the
// message that explains the disagreement.
using SignedReviewEntry = std::variant<core::SignedProjection, std::string>;
using SignedReviewMap = std::map<std::uint32_t, SignedReviewEntry>;

inline constexpr std::string_view kDebitPositiveVersion = import::debit_positive_basis_version;
inline constexpr std::string_view kAmountSideVersion = import::amount_side_basis_version;
inline constexpr std::string_view kDebitPositiveReason = import::debit_positive_selection_reason;
inline constexpr std::string_view kAmountSideReason = import::amount_side_selection_reason;
inline constexpr std::string_view kSingleAmountRefusal =
    "Single amounts require either an explicit original debit-positive column or nonnegative Amount with a "
    "separate D/C column (D debit, C credit), and Currency reading ZAR on every CSV occurrence; competing signs, "
    "pairs, currencies, units and joined sheets stay unresolved.";

// The basis chosen from a single-amount sheet.
struct SingleAmountBasis {
  core::AmountColumn amount;
  core::AmountColumn denomination;
  std::optional<core::AmountColumn> indicator;  // the D/C column of the amount-with-D/C form
  friend bool operator==(const SingleAmountBasis&, const SingleAmountBasis&) = default;
};

struct NativeCsvEvidence {
  const std::vector<std::uint8_t>* bytes = nullptr;  // the retained original bytes
  const SourceSheet* sheet = nullptr;                // the held grid sheet
};

[[nodiscard]] Result<NativeCsvEvidence> check_signed_csv_evidence(const OpenedSource& source,
                                                                  std::string_view sheet_name);

[[nodiscard]] Result<SingleAmountBasis> select_single_amount_basis(const SourceSheet& sheet,
                                                                   const LayoutMapping& mapping, bool review,
                                                                   std::optional<std::uint32_t> review_column);

[[nodiscard]] Result<core::SignedSourceOccurrence> build_signed_occurrence_source(
    std::span<const core::CsvRecordSource> records, const core::SignedAmountBasis& basis, const RowView& row);

[[nodiscard]] SignedOccurrenceIndex index_signed_occurrences(std::span<const core::SignedOccurrence> occurrences);

struct ObservedColumn {
  std::uint32_t column = 0;
  std::string text;
  friend bool operator==(const ObservedColumn&, const ObservedColumn&) = default;
};
[[nodiscard]] std::vector<ObservedColumn> find_dc_observation_columns(const RowView& header);

// The evidence columns of a signed basis: amount, side indicator (when the
// basis has one), denomination.
[[nodiscard]] std::vector<core::AmountColumn> signed_evidence_columns(const core::SignedAmountBasis& basis);

// The debit/credit/signed projection of one occurrence under its basis, as
// normalised exact decimal texts, or the refusal: the occurrence must carry
// its basis's source and exactly its evidence cells in column order.
[[nodiscard]] Result<core::SignedProjection> project_signed_occurrence(const core::SignedAmountBasis& basis,
                                                                       const core::SignedSourceOccurrence& source);

}  // namespace ledvik::ledger_source

namespace ledvik::ledger_source {

// What the signed reading adds to a population.
struct SignedSourceReading {
  std::optional<core::SignedAmountBasis> basis;   // the signed road succeeded
  std::vector<core::SignedOccurrence> occurrences;
  SignedOccurrenceIndex index;
  std::optional<SignedReviewMap> review_map;      // the review road succeeded
  bool review_only = false;
  std::vector<std::string> still_needed;
};

// True when some column carries `signedAmount`, `amountMagnitude` or `sideIndicator`.
[[nodiscard]] bool takes_signed_road(const LayoutMapping& mapping) noexcept;

// The signed road, then (when it fails) the review road of a debit-positive
// amount beside an unmapped original D/C column.
[[nodiscard]] SignedSourceReading read_signed_source(const OpenedSource& source, const LayoutMapping& mapping);

// The checks of a whole signed population against its retained bytes:
// budget, identity, bounded non-empty population, no repeated row, every
// projection re-derived.
[[nodiscard]] Result<void> check_signed_population(const core::SignedAmountBasis& basis,
                                                   std::span<const core::SignedOccurrence> occurrences,
                                                   std::span<const std::uint8_t> bytes);

// The exact Amount, D/C and Currency columns of an amount-with-side source,
// with no competing header.
[[nodiscard]] Result<void> check_amount_side_columns(const RowView& header, const core::AmountColumn& amount,
                                                     const core::AmountColumn& indicator,
                                                     const core::AmountColumn& denomination);

}  // namespace ledvik::ledger_source
