#pragma once
// The postings of the cleaned ledger's interchange file as the working
// papers use them: of each record of its `records` array only the members
// below are kept, every other member skipped whatever it holds. Read
// straight from the file's text (no value tree), stopping at the first
// error, which names the member and the line and column.
//
//   LEDVIK_TRY(std::vector<WireRecord> postings, parse_wire_record(records_text));
//
// `accountCode`, `accountName` and `signedAmount` are required strings; the
// other texts may be missing or null (none). Texts are kept exactly as they
// stand: amounts and dates are the caller's to interpret. A member given
// twice in one record or row identity is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

struct SourceIdentityWire {
  std::string sheet_name;
  std::uint32_t original_row_number = 0;
  std::string normalized_row_id;
  friend bool operator==(const SourceIdentityWire&, const SourceIdentityWire&) = default;
};

struct WireRecord {
  std::string account_code;
  std::string account_name;
  std::optional<std::string> date;
  std::optional<std::string> reference;
  std::optional<std::string> description;
  std::string signed_amount;
  std::optional<std::string> debit_as_shown;
  std::optional<std::string> credit_as_shown;
  std::optional<std::string> date_role;
  std::optional<std::string> source_type;
  std::optional<SourceIdentityWire> source_row_identity;
  std::optional<std::string> contra_account;
  std::optional<std::string> transaction_number;
  std::optional<std::string> entered_by;
  friend bool operator==(const WireRecord&, const WireRecord&) = default;
};

constexpr auto record_schema(records::For<SourceIdentityWire>) {
  namespace r = records;
  using S = SourceIdentityWire;
  return r::schema<S>("struct SourceIdentityWire", r::Unknown::Ignore,
                      r::empty_when_missing("sheetName", &S::sheet_name, r::text),
                      r::defaulted_written("originalRowNumber", &S::original_row_number, r::u32, 0u),
                      r::empty_when_missing("normalizedRowId", &S::normalized_row_id, r::text));
}

constexpr auto record_schema(records::For<WireRecord>) {
  namespace r = records;
  using W = WireRecord;
  using r::Absent;
  return r::schema<W>(
      "struct WireRecord", r::Unknown::Ignore, r::required("accountCode", &W::account_code, r::text),
      r::required("accountName", &W::account_name, r::text), r::optional("date", &W::date, r::text, Absent::Omit),
      r::optional("reference", &W::reference, r::text, Absent::Omit),
      r::optional("description", &W::description, r::text, Absent::Omit),
      r::required("signedAmount", &W::signed_amount, r::text),
      r::optional("debitAsShown", &W::debit_as_shown, r::text, Absent::Omit),
      r::optional("creditAsShown", &W::credit_as_shown, r::text, Absent::Omit),
      r::optional("dateRole", &W::date_role, r::text, Absent::Omit),
      r::optional("sourceType", &W::source_type, r::text, Absent::Omit),
      r::optional("sourceRowIdentity", &W::source_row_identity, r::record<SourceIdentityWire>, Absent::Omit),
      r::optional("contraAccount", &W::contra_account, r::text, Absent::Omit),
      r::optional("transactionNumber", &W::transaction_number, r::text, Absent::Omit),
      r::optional("enteredBy", &W::entered_by, r::text, Absent::Omit));
}

// The postings of the value at the reader's cursor (the value of `records`;
// white space before it skipped), in file order; the reader stops after it.
[[nodiscard]] Result<std::vector<WireRecord>> parse_wire_record(records::TextSource& in);
// The same for a text holding that value alone (white space around it allowed).
[[nodiscard]] Result<std::vector<WireRecord>> parse_wire_record(std::string_view records_text);

}  // namespace ledvik::workpapers
