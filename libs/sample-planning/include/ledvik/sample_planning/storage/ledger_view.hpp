#pragma once
// The engagement ledger card: what the page shows of the sealed ledger after
// an import and whenever the engagement is opened.
//
//   LedgerView {ledger, disclosure, readyRows, reviewRows, setAsideRows,
//               blockedRows, blocked, accounts}
//   BlockedLedgerRow {rowNumber, message}
//
//   LEDVIK_TRY(LedgerView view, build_ledger_view(reference, ledger.read_disclosure, ledger.accepted.import));
//
// The four counts come from the import's summary (set aside: structural and
// user exclusions together); `blocked` lists the first 50 blocked rows in row
// order, each with its issue texts joined by one space; `accounts` holds the
// movements of every account in the order its code is first met.

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::storage {

inline constexpr std::size_t listed_blocked_rows = 50;

struct BlockedLedgerRow {
  std::uint32_t row_number = 0;
  std::string message;
  friend bool operator==(const BlockedLedgerRow&, const BlockedLedgerRow&) = default;
};

constexpr auto record_schema(records::For<BlockedLedgerRow>) {
  namespace r = records;
  using B = BlockedLedgerRow;
  return r::schema<B>("struct BlockedLedgerRow", r::Unknown::Ignore, r::required("rowNumber", &B::row_number, r::u32),
                      r::required("message", &B::message, r::text));
}

struct LedgerView {
  engagement::EngagementLedgerRef ledger;
  std::vector<std::string> disclosure;
  std::uint64_t ready_rows = 0;
  std::uint64_t review_rows = 0;
  std::uint64_t set_aside_rows = 0;
  std::uint64_t blocked_rows = 0;
  std::vector<BlockedLedgerRow> blocked;
  std::vector<ImportAccountSummary> accounts;
  friend bool operator==(const LedgerView&, const LedgerView&) = default;
};

constexpr auto record_schema(records::For<LedgerView>) {
  namespace r = records;
  using V = LedgerView;
  return r::schema<V>("struct LedgerView", r::Unknown::Ignore,
                      r::required("ledger", &V::ledger, r::record<engagement::EngagementLedgerRef>),
                      r::required("disclosure", &V::disclosure, r::list(r::text)),
                      r::required("readyRows", &V::ready_rows, r::u64),
                      r::required("reviewRows", &V::review_rows, r::u64),
                      r::required("setAsideRows", &V::set_aside_rows, r::u64),
                      r::required("blockedRows", &V::blocked_rows, r::u64),
                      r::required("blocked", &V::blocked, r::list(r::record<BlockedLedgerRow>)),
                      r::required("accounts", &V::accounts, r::list(r::record<ImportAccountSummary>)));
}

// The texts of the row's issues that carry one, in order.
[[nodiscard]] std::vector<std::string> row_issue_texts(const std::vector<ImportIssue>& issues);

// AUDIT_LEDGER_VIEW_FAILED only when the account totals leave the exact
// decimal range.
[[nodiscard]] Result<LedgerView, ErrorRecord> build_ledger_view(const engagement::EngagementLedgerRef& ledger,
                                                                std::vector<std::string> disclosure,
                                                                const ImportResult& import);

}  // namespace ledvik::sample_planning::storage
