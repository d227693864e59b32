/*
 * Copies a row's six reviewable fields, in `RowState` member order, into a separate state; the row
 * stays unchanged.
 */
#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

RowState current_state(const SourceRow& row) {
  return RowState{row.account_code, row.description, row.amount,
                  row.issues,       row.disposition, row.confidence};
}

}  // namespace ledvik::engagement_setup::opening_balance
