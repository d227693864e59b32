#pragma once
// The layout the user confirms for a general-ledger source, and the user's
// per-row decisions: which sheet and header row, what kind of ledger, which
// physical column does which job, how dates are ordered, which amount basis
// applies and which headerless continuation sheets carry on the postings.
//
// Plain records; the cleaning session reads and writes their JSON forms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::ledger_source {

// The job of one physical column, in its fixed declaration order.
enum class AssignmentRole : std::uint8_t {
  date,
  accountCode,
  accountName,
  description,
  reference,
  debit,
  credit,
  cumulative,
  signedAmount,
  amountMagnitude,
  sideIndicator,
  source,
  ignore,
};

enum class LayoutKind : std::uint8_t { sectionedByAccount, flat, sectionedByJournal };

// How a date written as text is read: `source` counts a date only when the
// day-first and month-first readings agree; `iso` reads only ISO dates.
enum class DateOrder : std::uint8_t { source, dayMonthYear, monthDayYear, iso };

enum class AmountBasisChoice : std::uint8_t { zarAsShown, lcyAsShown };

// What becomes of one physical source row.
enum class RowFate : std::uint8_t {
  keep,
  discardOpeningBalance,
  discardClosingBalance,
  discardSectionHeading,
  discardAuditTrailTotal,
  discardPageHeader,
  discardTitle,
  blocked,
};

struct ColumnAssignment {
  std::uint32_t column = 0;  // 0-based physical column
  AssignmentRole role = AssignmentRole::ignore;
  friend bool operator==(const ColumnAssignment&, const ColumnAssignment&) = default;
};

// A headerless continuation sheet read after the headed sheet.
struct IncludedSheet {
  std::string sheet_name;
  std::uint32_t column_shift = 0;
  bool leading_is_account = false;
  friend bool operator==(const IncludedSheet&, const IncludedSheet&) = default;
};

struct FateOverride {
  std::uint32_t original_row_number = 0;
  RowFate fate = RowFate::keep;
  friend bool operator==(const FateOverride&, const FateOverride&) = default;
};

struct LayoutMapping {
  std::string sheet_name;
  std::uint32_t header_row = 1;  // 1-based
  LayoutKind kind = LayoutKind::flat;
  std::vector<ColumnAssignment> columns;  // kept in the order given
  DateOrder date_order = DateOrder::source;
  bool wraps = false;
  std::string year_end;  // YYYY-MM-DD or empty
  std::string client_name;
  std::optional<AmountBasisChoice> amount_basis;
  std::vector<IncludedSheet> included_sheets;
  friend bool operator==(const LayoutMapping&, const LayoutMapping&) = default;
};

// ---- Words ------------------------------------------------------------------

// The stored words: "date", "accountCode", ..., "keep", "discardTitle", ...
[[nodiscard]] std::string_view role_word(AssignmentRole role) noexcept;
[[nodiscard]] std::string_view kind_word(LayoutKind kind) noexcept;
[[nodiscard]] std::string_view date_order_word(DateOrder order) noexcept;
[[nodiscard]] std::string_view amount_basis_word(AmountBasisChoice basis) noexcept;
[[nodiscard]] std::string_view fate_word(RowFate fate) noexcept;

// The name a role has in the layout messages: "Date", "AccountCode", "Debit".
[[nodiscard]] std::string_view role_printed_name(AssignmentRole role) noexcept;
// The caption the user interface shows for a fate: "Keep", "Opening balance".
[[nodiscard]] std::string_view fate_caption(RowFate fate) noexcept;

// ---- Column lookups -----------------------------------------------------------

// The column of the first assignment with the role.
[[nodiscard]] std::optional<std::uint32_t> first_column_with(const std::vector<ColumnAssignment>& columns,
                                                             AssignmentRole role) noexcept;
// How many assignments carry the role.
[[nodiscard]] std::size_t count_role(const std::vector<ColumnAssignment>& columns,
                                     AssignmentRole role) noexcept;
[[nodiscard]] bool has_role(const std::vector<ColumnAssignment>& columns, AssignmentRole role) noexcept;

}  // namespace ledvik::ledger_source
