#pragma once
// One classified source row: a posting to keep, report furniture to discard,
// or a row blocked until the user resolves it, with where it physically lies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

namespace ledvik::ledger_source {

// Where a classified row lies in the source.
struct SourceIdentity {
  std::string workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t original_row_number = 0;          // 1-based
  std::vector<std::uint32_t> continuation_rows;   // filled by the row walk
  std::string normalized_row_id;                  // "{fingerprint}:{sheet}:{row}"
  std::vector<core::CsvRecordSource> csv_records; // filled by the row walk
  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

// The identity of a freshly classified row: no continuation rows, no CSV records.
[[nodiscard]] SourceIdentity make_source_identity(std::string_view fingerprint, std::string_view sheet_name,
                                                  std::uint32_t row_number);

enum class DateRole : std::uint8_t { document, posting };
[[nodiscard]] std::string_view date_role_word(DateRole role) noexcept;

// The small members stand together, so that a large population's rows take
// no room for padding between them.
struct ClassifiedRow {
  SourceIdentity identity;
  RowFate fate = RowFate::keep;
  bool account_code_synthesised = false;
  std::optional<DateRole> date_role;
  std::optional<std::string> block_reason;  // present exactly when blocked
  std::string account_code;
  std::string account_name;
  std::string debit = "0";
  std::string credit = "0";
  std::optional<std::string> date;  // YYYY-MM-DD
  std::optional<std::string> reference;
  std::optional<std::string> description;
  std::optional<std::string> source_type;
  std::optional<std::string> control_formula;
  std::optional<std::string> control_scope;
  std::optional<std::string> control_note;
  std::optional<std::string> contra_account;
  std::optional<std::string> transaction_number;
  std::optional<std::string> entered_by;
  friend bool operator==(const ClassifiedRow&, const ClassifiedRow&) = default;
};

// A row with the identity, fate and account given, "0" amounts and no
// optional text.
[[nodiscard]] ClassifiedRow new_classified_row(SourceIdentity identity, RowFate fate, std::string account_code,
                                               std::string account_name, bool synthesised);

// Sets the fate to blocked with its reason.
void block_row(ClassifiedRow& row, std::string reason);

}  // namespace ledvik::ledger_source
