#pragma once
// The items of the two bank packets the cash-and-bank paper shares with the
// other papers: the reconciliation's reconciling and cut-off items and the
// bank activity's lines.
//
//   LEDVIK_TRY(auto items, read_bank_recon_items(*packet.find("items")));
//   LEDVIK_TRY(auto lines, read_bank_activity_lines(*packet.find("lines")));
//   write_bank_recon_items(out, "cutoff", cutoff);   // "cutoff":[{...},...]
//
// Every member is a JSON string; an item is an object read by key (other
// members dropped) or an array read by position. The first error ends the
// reading and nothing of the array is kept.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

// {id, date, reference, description, amount, side, kind}; from 5 to 7 texts
// by position.
struct SharedBankReconItem {
  std::string id;
  std::string date;
  std::string reference;
  std::string description;
  std::string amount;
  std::string side;  // a cut-off item's "before" or "after", stored as given
  std::string kind;  // a reconciling item's "deposit" or "cheque", stored as given
  friend bool operator==(const SharedBankReconItem&, const SharedBankReconItem&) = default;
};

// {id, date, accountCode, accountName, description, reference, debit,
//  credit}; from 6 to 8 texts by position.
struct SharedBankActivityLine {
  std::string id;
  std::string date;
  std::string account_code;
  std::string account_name;
  std::string description;
  std::string reference;
  std::string debit;   // money received
  std::string credit;  // money paid
  friend bool operator==(const SharedBankActivityLine&, const SharedBankActivityLine&) = default;
};

constexpr auto record_schema(records::For<SharedBankReconItem>) {
  namespace r = records;
  using S = SharedBankReconItem;
  return r::positional_schema<S>(
      "struct SharedBankReconItem", r::Unknown::Ignore, r::required("id", &S::id, r::text),
      r::required("date", &S::date, r::text), r::required("reference", &S::reference, r::text),
      r::required("description", &S::description, r::text), r::required("amount", &S::amount, r::text),
      r::empty_when_missing("side", &S::side, r::text), r::empty_when_missing("kind", &S::kind, r::text));
}

constexpr auto record_schema(records::For<SharedBankActivityLine>) {
  namespace r = records;
  using S = SharedBankActivityLine;
  return r::positional_schema<S>(
      "struct SharedBankActivityLine", r::Unknown::Ignore, r::required("id", &S::id, r::text),
      r::required("date", &S::date, r::text), r::required("accountCode", &S::account_code, r::text),
      r::empty_when_missing("accountName", &S::account_name, r::text),
      r::required("description", &S::description, r::text), r::required("reference", &S::reference, r::text),
      r::empty_when_missing("debit", &S::debit, r::text), r::empty_when_missing("credit", &S::credit, r::text));
}

// An array of items, or the reading's error.
[[nodiscard]] Result<std::vector<SharedBankReconItem>> read_bank_recon_items(const json::Value& value);
[[nodiscard]] Result<std::vector<SharedBankActivityLine>> read_bank_activity_lines(const json::Value& value);

// The member `key` holding the items as an array of compact objects.
void write_bank_recon_items(json::TextWriter& out, std::string_view key, const std::vector<SharedBankReconItem>& items);
void write_bank_activity_lines(json::TextWriter& out, std::string_view key,
                               const std::vector<SharedBankActivityLine>& lines);

}  // namespace ledvik::workpapers
