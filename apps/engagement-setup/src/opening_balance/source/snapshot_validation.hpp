#pragma once
// The one yes-or-no gate every stored source snapshot passes when a setup
// paper is read or saved: the records' structure, the layout choice, the
// amounts and their total, and then the layout rules re-derived from the
// snapshot's own cells. Nothing is repaired; the caller words the refusal.
//
//   validate_source_snapshot(source, paper.priorClosingDate, "priorAuditedClosing",
//                            "audited", "caseware", /*strict_recognition=*/true)

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

// What the layout re-derivation reads of a confirmed source or a draft.
struct LayoutSnapshot {
  const ImportSelection& selection;
  const std::vector<SourceCell>& header_cells;
  const std::vector<SourceRow>& rows;
  const std::optional<CasewarePrecisionContext>& caseware_precision_context;
  std::optional<std::uint32_t> precision_version;
  std::string_view byte_fingerprint;
  std::string_view selection_fingerprint;
  std::string_view scope;
};

[[nodiscard]] LayoutSnapshot layout_snapshot(const PriorSource& source);
[[nodiscard]] LayoutSnapshot layout_snapshot(const PriorReviewDraft& draft);

// Which layout rules decide: the generic report rules, the precise client
// rules, or the retained-zero evidence and then the CaseWare rules; any
// other combination fails.
[[nodiscard]] bool check_source_layout(const LayoutSnapshot& snapshot);

[[nodiscard]] bool validate_import_selection(const ImportSelection& selection, std::string_view role,
                                             std::string_view provider, std::string_view expected_balance_date);

[[nodiscard]] bool validate_header_cells(const ImportSelection& selection,
                                         const std::vector<SourceCell>& header_cells);

[[nodiscard]] bool validate_source_snapshot(const PriorSource& source, std::string_view expected_balance_date,
                                            std::string_view role, std::string_view audit_status,
                                            std::string_view provider, bool strict_recognition);

[[nodiscard]] bool validate_review_draft(const PriorReviewDraft& draft, std::string_view expected_balance_date,
                                         std::string_view role, std::string_view audit_status,
                                         std::string_view provider, bool strict_recognition);

}  // namespace ledvik::engagement_setup::opening_balance
