#pragma once
// One account of the analysed ledger opened for the auditor: its lines with
// the running balance, its usual source, and its postings grouped by what
// their other side is (the other-side ladder), each group totalled.
//
//   LEDVIK_TRY(AccountView view, account_view(*ledger, "4000 01"));   // finds 4000-01
//
// JSON (compact, members in this order):
//   AccountView   {accountCode, accountName, debitTotal, creditTotal, net,
//                  sourceNote, lines, byContra}
//   ContraGroup   {contraAccount, debit, credit, net, postings, rung,
//                  unusual, lines}
// Totals are two-decimal texts, "0.00" when zero; a line's debit, credit and
// running balance are empty when zero.

#include <string>
#include <string_view>
#include <vector>

#include "gl_analyser/analysed_ledger/analysed_ledger.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "paper/analyser_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view unknown_account_message = "That account is not in the ledger that is open.";
inline constexpr std::string_view no_source_note = "The source is not available with this ledger.";
inline constexpr std::string_view no_other_side_label = "No matching other side";
inline constexpr std::string_view outside_ledger_label = "Part of the other side is not in this ledger";

struct ContraGroup {
  std::string contra_account;
  std::string debit;
  std::string credit;
  std::string net;
  std::uint32_t postings = 0;
  std::string rung;
  bool unusual = false;
  std::vector<AccountLine> lines;
  friend bool operator==(const ContraGroup&, const ContraGroup&) = default;
};

struct AccountView {
  std::string account_code;
  std::string account_name;
  std::string debit_total;
  std::string credit_total;
  std::string net;
  std::string source_note;
  std::vector<AccountLine> lines;
  std::vector<ContraGroup> by_contra;
  friend bool operator==(const AccountView&, const AccountView&) = default;
};

constexpr auto record_schema(records::For<ContraGroup>) {
  namespace r = records;
  using S = ContraGroup;
  return r::schema<S>("struct ContraGroup", r::Unknown::Ignore,
                      r::required("contraAccount", &S::contra_account, r::text),
                      r::required("debit", &S::debit, r::text), r::required("credit", &S::credit, r::text),
                      r::required("net", &S::net, r::text), r::required("postings", &S::postings, r::u32),
                      r::required("rung", &S::rung, r::text), r::required("unusual", &S::unusual, r::boolean),
                      r::required("lines", &S::lines, r::list(r::record<AccountLine>)));
}

constexpr auto record_schema(records::For<AccountView>) {
  namespace r = records;
  using S = AccountView;
  return r::schema<S>("struct AccountView", r::Unknown::Ignore,
                      r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text),
                      r::required("debitTotal", &S::debit_total, r::text),
                      r::required("creditTotal", &S::credit_total, r::text), r::required("net", &S::net, r::text),
                      r::required("sourceNote", &S::source_note, r::text),
                      r::required("lines", &S::lines, r::list(r::record<AccountLine>)),
                      r::required("byContra", &S::by_contra, r::list(r::record<ContraGroup>)));
}

// The account whose key is `account_code`'s; unknown_account_message when
// the ledger has none, or a sentence when its totals are too large to add.
[[nodiscard]] Result<AccountView> account_view(const AnalysedLedger& ledger, std::string_view account_code);

// The group an other side puts a posting in: (label, rung).
[[nodiscard]] std::pair<std::string, std::string> contra_group_label(const ContraExplanation& other);

}  // namespace ledvik::workpapers
