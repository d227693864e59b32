#pragma once
// The mapped population: a confirmed layout applied to an opened
// general-ledger source. Every source row gets its fate (a posting to keep,
// report furniture or a control to discard, or a row blocked with its
// reason); the literal controls of the report are proved against the kept
// postings; the summary, the amount basis and the signed or legacy evidence
// are attached, with the list of what the user must still settle.
//
//   MappedPopulation population = read_mapped_population(source, mapping, overrides);
//   if (population.refusal) show(*population.refusal);
//   for (const std::string& need : population.still_needed) show(need);
//   for (std::size_t i : population.keeps_for_review) publish(population.rows[i]);
//
// The reading never fails as a call and has no side effects: the same
// source, mapping and overrides always give the same population.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/population_summary.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/mapping/sheet_choice.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {

inline constexpr std::size_t kSampleKeeps = 3;
inline constexpr std::string_view kSelectedSheetEmpty = "The selected source sheet is empty";
inline constexpr std::string_view kForeignCurrencyPrefix =
    "Supplied selected currency prefixes are unsupported or incompatible; no currency is unified or converted";
inline constexpr std::string_view kSignedCompleteness =
    "The signed CSV requires its complete physical posting population; excluding or joining original occurrences "
    "cannot grant publication authority";
inline constexpr std::string_view kAmountHeaderMissing = "Selected amount header is missing";

struct MappedPopulation {
  core::interchange::LedgerImportSummary summary;
  std::vector<std::string> still_needed;  // in the order found
  std::vector<ClassifiedRow> sample_keeps;  // the first three kept postings
  // Every kept posting, as positions in `rows` (population order); the rows
  // are not copied, so a large ledger is held once.
  std::vector<std::size_t> keeps_for_review;
  std::vector<ClassifiedRow> blocked;
  std::vector<ClassifiedRow> rows;  // population order
  std::vector<core::AmountEvidence> amount_evidence;  // one per kept posting, with an amount basis
  std::vector<ControlCellEvidence> control_cells;
  std::vector<SplitCodeEntry> split_codes;
  std::vector<SynthesisedAccount> synthesised_accounts;
  std::uint64_t accounts_without_controls = 0;  // kept accounts the source prints no control for
  std::optional<core::interchange::AmountBasis> amount_basis;
  // The signed basis and its occurrences; the shell fills `source_path`.
  std::optional<core::SignedPopulation> signed_population;
  std::optional<core::LegacyPopulation> legacy_population;
  // When present it alone decides that the population is not ready.
  std::optional<std::string> refusal;
  bool review_only = false;
  bool amount_basis_stale = false;
  std::optional<AmountBasisChoice> implied_amount_basis;
};

// What the reading may call beyond itself: the layout suggestion, asked
// about other sheets of the workbook. Without it, other sheets are only
// described, never suggested.
struct ReadingOptions {
  SheetSuggester suggest;
};

// The full reading, with the layout suggestion of the `suggest` module.
[[nodiscard]] MappedPopulation read_mapped_population(const OpenedSource& source, const LayoutMapping& mapping,
                                                      const std::vector<FateOverride>& overrides);
[[nodiscard]] MappedPopulation read_mapped_population(const OpenedSource& source, const LayoutMapping& mapping,
                                                      const std::vector<FateOverride>& overrides,
                                                      const ReadingOptions& options);

// The first `count` kept postings, copied.
[[nodiscard]] std::vector<ClassifiedRow> first_kept(const std::vector<ClassifiedRow>& rows, std::size_t count);
// The positions of the kept rows.
[[nodiscard]] std::vector<std::size_t> kept_positions(const std::vector<ClassifiedRow>& rows);
// The account codes read with more than one name, in code order.
[[nodiscard]] std::vector<SplitCodeEntry> find_split_codes(const std::vector<ClassifiedRow>& rows);

}  // namespace ledvik::ledger_source
