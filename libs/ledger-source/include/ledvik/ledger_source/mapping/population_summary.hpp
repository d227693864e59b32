#pragma once
// The summary of a mapped population: postings and accounts, the period the
// dates cover, exact debit and credit totals, discards by kind, blocked rows,
// how many accounts the literal controls prove, and the first interchange
// version tag ("ledvik-gl-interchange-v1", or "-v2-dates" when a kept posting
// carries a date role).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/ledger_source/mapping/account_controls.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

namespace ledvik::ledger_source {

[[nodiscard]] core::interchange::LedgerImportSummary summarise_population(
    std::span<const ClassifiedRow> rows, const AccountControls& controls);

// The summary key of a discard fate ("OPENING_BALANCE", ...); nothing for
// `keep` and `blocked`.
[[nodiscard]] std::optional<std::string_view> discard_kind_key(RowFate fate) noexcept;

// An account whose code the reading made from its heading or name rather
// than read from the source, with the kept postings that carry it.
struct SynthesisedAccount {
  std::string account_code;
  std::string account_name;
  std::uint64_t postings = 0;
  friend bool operator==(const SynthesisedAccount&, const SynthesisedAccount&) = default;
};

// The synthesised accounts of the kept postings, in code and then name order.
[[nodiscard]] std::vector<SynthesisedAccount> find_synthesised_accounts(std::span<const ClassifiedRow> rows);

// The accounts of the kept postings for which the source prints no control
// at all: no opening or closing line and no literal account total carries
// their code. An account whose printed controls cannot be proved (a row of
// it still blocked, say) is not among them.
[[nodiscard]] std::uint64_t count_accounts_without_controls(std::span<const ClassifiedRow> rows);

[[nodiscard]] std::vector<ClassifiedRow> kept_row_copies(std::span<const ClassifiedRow> rows);
[[nodiscard]] std::vector<ClassifiedRow> first_rows(std::span<const ClassifiedRow> rows, std::size_t count);

}  // namespace ledvik::ledger_source
