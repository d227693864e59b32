#pragma once
// The amount basis: in which currency and units a source shows its debit and
// credit amounts. Only amounts the source itself labels as ZAR or LCY are
// supported, taken as shown; nothing is converted and no functional
// currency is inferred. This module suggests the user's choice, refuses
// sources whose basis stays unstated, decides when a Currency column beside
// plain Debit and Credit denominates them as ZAR, and establishes the
// `AmountBasis` contract that travels with the cleaned ledger.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

struct OpenedSource;

inline constexpr std::string_view kSeveralPairsMessage =
    "Several debit/credit column pairs have an unstated amount basis. No pair is chosen from its values or "
    "totals. Source-labelled ZAR or LCY columns are required for a supported choice; the unlabelled alternatives "
    "stay under review.";
inline constexpr std::string_view kChooseSupportedBasis =
    "Choose a source-supported amount basis explicitly; qualified/unknown currency or units cannot use a legacy "
    "packet";
inline constexpr std::string_view kCurrencyColumnReason =
    "Plain Debit and Credit are denominated by the Currency column, which reads ZAR on every row that has an "
    "amount. The amounts are ZAR as shown. Nothing is converted and functional currency is not inferred.";

// A header cell: its 0-based column and its text as shown.
struct HeaderCell {
  std::uint32_t column = 0;
  std::string text;
};

[[nodiscard]] std::vector<HeaderCell> header_cells_of(const RowView& header);

// The several-pairs message, or nothing.
[[nodiscard]] std::optional<std::string> detect_unstated_amount_pairs(const std::vector<HeaderCell>& header);

// Not applicable, a refusal, or the Currency column that denominates the pair.
struct NotApplicable {};
using Denomination = std::variant<NotApplicable, std::string, core::AmountColumn>;

// `rows_below` are the rows below the header, in sheet order.
[[nodiscard]] Denomination denominate_by_currency_column(const std::vector<HeaderCell>& header,
                                                         std::uint32_t debit_column, std::uint32_t credit_column,
                                                         const SourceSheet& sheet, std::uint32_t header_row);

[[nodiscard]] std::optional<AmountBasisChoice> suggest_amount_basis(const SourceSheet& sheet,
                                                                    const LayoutMapping& mapping);

// The established contract, a refusal, or nothing when no basis is needed.
struct AmountBasisOutcome {
  std::optional<core::interchange::AmountBasis> basis;
  std::optional<std::string> refusal;
};
[[nodiscard]] AmountBasisOutcome establish_amount_basis(const OpenedSource& source, const SourceSheet& sheet,
                                                        const LayoutMapping& mapping);

// A currency or unit metadata cell against the basis: nothing, or the message.
[[nodiscard]] std::optional<std::string> check_amount_metadata_cell(std::string_view heading, std::string_view cell,
                                                                    std::string_view currency,
                                                                    const std::optional<std::string>& units);

// The first `count` characters (code points) of a UTF-8 text.
[[nodiscard]] std::string first_characters(std::string_view text, std::size_t count);

}  // namespace ledvik::ledger_source
