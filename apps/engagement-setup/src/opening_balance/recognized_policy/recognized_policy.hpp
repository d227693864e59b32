#pragma once
// The re-check of a client trial balance's recognised blank policy and
// name-only identity: both are derived again from the snapshot's stored
// heading cells, merges, rows and cells, and the answer is yes only when
// every derived fact agrees with what was stored, the selection fingerprint
// included. A selection without a blank policy passes only without a
// name-only identity too.
//
//   stable_name_code("Cash on hand")             -> "CASH-ON-HAND"
//   stable_name_code("Cash & cash equivalents")  -> "CASH-CASH-EQUIVALENTS-fab420479dd4d28e"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

struct PolicySnapshot {
  const ImportSelection& selection;
  const std::vector<SourceCell>& header_cells;
  const std::vector<SourceRow>& rows;
  std::string_view byte_fingerprint;
  std::string_view selection_fingerprint;
  std::string_view scope;
  std::optional<std::uint32_t> precision_version;
};

[[nodiscard]] bool check_recognized_policy(const PolicySnapshot& snapshot);

// The code of an account listed by name only: the name trimmed, its runs of
// ASCII letters and digits upper-cased and joined by "-" ("UNCODED" when
// none), followed by "-" and the 64-bit FNV-1a of the trimmed name in 16
// lower-case hex digits unless the name is plain words joined by " " or " - ".
[[nodiscard]] std::string stable_name_code(std::string_view name);

// The fingerprint input of a selection, before sealing: the selection alone, or with
// precision version 1 {"precisionVersion": 1, "selection": ...}.
[[nodiscard]] json::Value selection_fingerprint_input(const ImportSelection& selection,
                                                      std::optional<std::uint32_t> precision_version);

}  // namespace ledvik::engagement_setup::opening_balance
