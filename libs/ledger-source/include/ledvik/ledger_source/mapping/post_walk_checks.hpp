#pragma once
// The checks that look at a walked population as a whole: synthesised
// account codes and codes that would join distinct accounts, postings whose
// account has no name of its own, postings the sample planner's packet
// reader could not carry, the outcome of every literal control of the
// source, the date-order need, and the rewrite of a sheet that holds only
// summary account totals. Fates change only to blocked (and, on a summary
// sheet, to title); no blocked or discarded row becomes a posting here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/account_controls.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/mapping/row_walk.hpp"

namespace ledvik::ledger_source {

inline constexpr std::string_view kDateOrderStillNeeded =
    "Choose date order: these source dates can mean either day-first or month-first";
inline constexpr std::string_view kPacketReaderReason =
    "This posting would be excluded by Sample Planner's current packet reader. The current packet cannot carry "
    "this Keep decision; review the source or retain the prior output.";
inline constexpr std::string_view kBothSidesReason =
    "Both Debit and Credit contain nonzero amounts. Sample Planner cannot accept this as one posting; review the "
    "source without splitting or netting it.";
inline constexpr std::string_view kDifferenceNote =
    "Difference of the report-total cells. A cached zero is not proof of reconciliation.";
inline constexpr std::string_view kVisibleOnlyNote =
    "Visible-only subtotal. Hidden and filtered postings remain in the population. This cache is not the "
    "full-population total.";
inline constexpr std::string_view kCacheMismatchNote =
    "Observed cache does not match the postings in the formula range. It is not a checked total.";
inline constexpr std::string_view kCacheNotCheckedNote = "Observed cache is not a checked total.";
inline constexpr std::string_view kAccountTotalMatches =
    "Literal account total matches the retained posting sides in this complete physical account section. This "
    "control is literal; its structural disposition did not depend on agreement.";
inline constexpr std::string_view kAccountTotalNotChecked =
    "Literal account total is not checked: a unique complete account section is not available. Structural "
    "disposition is unchanged.";
inline constexpr std::string_view kOpeningRetainedNote =
    "Literal opening amount retained exactly; this account's closing row reports the separate opening-plus-movement "
    "check.";
inline constexpr std::string_view kIncompleteSuffix =
    " The account has unresolved source rows; this is not a complete reconciliation.";

struct PostWalkInputs {
  const OpenedSource& source;
  const LayoutMapping& mapping;
  const OverrideMap& overrides;
  const std::optional<SummaryTotalsLayout>& summary_sheet;
};

struct PostWalkFindings {
  std::vector<std::string> still_needed;
  bool replaces_still_needed = false;  // a summary sheet: the list is that text alone
  std::vector<ControlCellEvidence> control_cells;
  // The literal controls proved against the rows as the checks leave them
  // (writing the notes changes nothing they are proved from).
  AccountControls account_controls;
};

// Changes the rows in place.
[[nodiscard]] PostWalkFindings check_population(WalkResult& walk, const PostWalkInputs& inputs);

}  // namespace ledvik::ledger_source
