/*
 * Builds the identity and the initial state of a classified row, and turns a row into a blocked
 * one with its reason.
 */
#include "ledvik/ledger_source/mapping/classified_row.hpp"

namespace ledvik::ledger_source {

SourceIdentity make_source_identity(std::string_view fingerprint, std::string_view sheet_name,
                                    std::uint32_t row_number) {
  SourceIdentity identity;
  identity.workbook_fingerprint = std::string(fingerprint);
  identity.sheet_name = std::string(sheet_name);
  identity.original_row_number = row_number;
  const std::string number = std::to_string(row_number);
  std::string& id = identity.normalized_row_id;
  // The extra 2 is for the two colons: fingerprint "ab", sheet "GL" and row 7 give "ab:GL:7".
  id.reserve(fingerprint.size() + sheet_name.size() + number.size() + 2);
  id.append(fingerprint).append(":").append(sheet_name).append(":").append(number);
  return identity;
}

std::string_view date_role_word(DateRole role) noexcept {
  // Every role other than document reads as "posting".
  return role == DateRole::document ? "document" : "posting";
}

ClassifiedRow new_classified_row(SourceIdentity identity, RowFate fate, std::string account_code,
                                 std::string account_name, bool synthesised) {
  ClassifiedRow row;
  row.identity = std::move(identity);
  row.fate = fate;
  row.account_code = std::move(account_code);
  row.account_name = std::move(account_name);
  row.account_code_synthesised = synthesised;
  return row;
}

// Replaces whatever fate and reason the row had, and leaves its identity and account fields as
// they were.
void block_row(ClassifiedRow& row, std::string reason) {
  row.fate = RowFate::blocked;
  row.block_reason = std::move(reason);
}

}  // namespace ledvik::ledger_source
