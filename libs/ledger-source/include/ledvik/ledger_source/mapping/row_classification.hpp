#pragma once
// Classifying one physical source row: a posting to keep, one of six kinds
// of report furniture to discard, or a row blocked with the reason the user
// must resolve. Classification never fails, never guesses a date order,
// never rounds an amount and never converts a currency.
//
//   RowClassification input{.source_key = source.native_fingerprint, .sheet = sheet,
//                           .row = sheet.row(i), .mapping = mapping,
//                           .header_row_number = mapping.header_row, .section = section};
//   ClassifiedRow row = classify_source_row(input);

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"
#include "ledvik/ledger_source/signed_source/signed_source.hpp"

namespace ledvik::ledger_source {

// The account of the current account section (all empty before the first).
struct AccountSection {
  std::string code;
  std::string name;
  bool synthesised = false;
  friend bool operator==(const AccountSection&, const AccountSection&) = default;
};

// What the header row says about the side fields of every posting: the date
// column's role and the columns of the source type, contra account,
// transaction number and entered-by fields. Depends only on the header row
// and the layout, so a walk over many rows works it out once.
struct HeaderColumns {
  std::optional<DateRole> date_role;
  std::optional<std::size_t> source_type;      // from its header caption, when no column has `source`
  std::optional<std::size_t> contra_account;   // absent too when the column carries a role
  std::optional<std::size_t> transaction_number;
  std::optional<std::size_t> entered_by;
  friend bool operator==(const HeaderColumns&, const HeaderColumns&) = default;
};

[[nodiscard]] HeaderColumns read_header_columns(const RowView& header, const LayoutMapping& mapping);

struct RowClassification {
  std::string_view source_key;  // the workbook fingerprint text
  const SourceSheet& sheet;
  RowView row;
  const LayoutMapping& mapping;
  std::uint32_t header_row_number = 0;  // rows at or above it are titles
  std::optional<RowView> header_row = std::nullopt;  // when absent, the sheet's row numbered headerRow
  AccountSection section = {};
  std::optional<std::string_view> leading_account_text = std::nullopt;
  const SignedOccurrenceIndex* signed_occurrences = nullptr;
  const SignedReviewMap* review_map = nullptr;
  // The header columns worked out once by the caller; computed here when absent.
  const HeaderColumns* header_columns = nullptr;
  // The page-top rows printed above the header (company and report title
  // lines) that a page break may repeat; none when absent.
  const std::vector<RowView>* title_rows = nullptr;
};

[[nodiscard]] ClassifiedRow classify_source_row(const RowClassification& input);

// Block reasons.
inline constexpr std::string_view kAmbiguousDateReason =
    "Choose date order before interpreting this source date; it can mean either day-first or month-first. "
    "Year end does not decide the order.";
inline constexpr std::string_view kBalancePrefixedReason =
    "This balance-prefixed source label does not establish a supported control or account heading. Review its "
    "source disposition.";
inline constexpr std::string_view kNoDateReason = "This row has no date that can be read.";
inline constexpr std::string_view kTotalLineReason =
    "This total line does not establish a supported control. Review its source disposition.";
inline constexpr std::string_view kNoAccountReason = "This row has no account.";
inline constexpr std::string_view kSignedEvidenceReason =
    "The selected signed amount lacks complete original CSV evidence or a readable exact decimal; it cannot become "
    "a zero posting.";
inline constexpr std::string_view kUnreadableAmountReason =
    "A selected amount cannot be read as a number. Check the source before continuing; amounts are not rounded at "
    "import.";
inline constexpr std::string_view kNoAmountReason = "This row has no debit or credit amount.";
// An "Account total" line the walk could not bind to one complete account
// section, and the amounts of such a line that a page break put on a row of
// their own.
inline constexpr std::string_view kUnprovenAccountTotalReason =
    "This is an account total line that could not be proven against its account's rows: a page break cuts the line "
    "or its account's section, so it does not close one complete run of that account's postings. It stays blocked. "
    "Check the total against the source, then choose Audit trail total to leave it out.";
inline constexpr std::string_view kCutAccountTotalReason =
    "These amounts belong to the account total line above them, which a page break cut; the total could not be "
    "proven against its account's rows. It stays blocked. Check the total against the source, then choose Audit "
    "trail total to leave it out.";
inline constexpr std::string_view kDatedBalanceReason =
    "This dated row is labelled as a balance, not a transaction. Keep it only if it is a real posting in this "
    "period; otherwise choose Opening balance or Closing balance to discard it.";

}  // namespace ledvik::ledger_source
