/*
 * Answers read-only questions about source rows and about rows already classified, and hands every
 * result back by value, so no call here depends on state left by an earlier one. A recogniser or
 * search reports that it found nothing through an empty optional, a false result or a cleared
 * flag, and callers must test that before using the value. The section searches work on the rows
 * classified so far, while the heading recognisers work on the raw sheet. The control-row
 * functions yield amounts and copied cells that can be kept beside the classified row.
 */
#pragma once
// Row tests shared by the row walk, the classification and the account
// controls: cell scans, row searches, the recognisers of account section
// headings and labelled total rows, the control-row amounts and the
// control-cell evidence of a control row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

// A forward declaration is enough because the type is only passed by reference here; code that
// reads its members needs the full definition.
struct OpenedSource;

inline constexpr std::string_view kFormulaCacheNote = "Observed formula cache is not a checked balance or total.";
inline constexpr std::string_view kCaptionOnlyScope =
    "Source caption only; no unique bounded population check established.";
// The brackets and letters keep this from parsing as a number, so it cannot be confused with a
// zero or a blank amount.
inline constexpr std::string_view kUnreadableAmount = "[unreadable]";

// ---- Cell scans (from column `from` on) ----
[[nodiscard]] bool has_marked_or_dated_cell(const RowView& row, DateOrder order, std::size_t from = 0);
// Takes no date order, unlike the scan above, so its answer cannot change with the day-first or
// month-first choice.
[[nodiscard]] bool has_formula_or_error_cell(const RowView& row, std::size_t from = 0);
[[nodiscard]] bool has_other_filled_cell(const RowView& row, std::size_t column);
[[nodiscard]] bool has_any_role_text(const RowView& row, std::span<const AssignmentRole> roles,
                                     const std::vector<ColumnAssignment>& columns);
[[nodiscard]] bool row_differs_from(const RowView& row, const RowView& other);

// ---- Row searches ----
// The first row after index `from` numbered above `number` that has a
// non-blank text or a formula.
[[nodiscard]] std::optional<std::size_t> next_filled_row(const SourceSheet& sheet, std::size_t from,
                                                         std::uint32_t number);
// Check `found` before using `index` to read a row. With rows numbered 3, 5 and 9, number 5 gives
// index 1 and found, 6 gives index 2 and not found, and 10 gives index 3, which is past the last
// row.
struct RowSearch {
  std::size_t index = 0;  // where the row is, or where it would stand
  bool found = false;
};
[[nodiscard]] RowSearch find_row_by_number(const SourceSheet& sheet, std::uint32_t number);
[[nodiscard]] std::optional<RowView> row_by_number(const SourceSheet& sheet, std::uint32_t number);

// ---- Section headings ----
struct SectionHeading {
  std::string code;
  std::string name;
  bool synthesised = false;
  friend bool operator==(const SectionHeading&, const SectionHeading&) = default;
};

[[nodiscard]] std::optional<SectionHeading> recognise_leading_heading(const SourceSheet& sheet, const RowView& row,
                                                                      const LayoutMapping& mapping);
[[nodiscard]] bool is_compact_account_heading(const SourceSheet& sheet, const RowView& row,
                                              const LayoutMapping& mapping);
[[nodiscard]] std::optional<std::string> first_dated_account_code(const SourceSheet& sheet, std::uint32_t number,
                                                                  const LayoutMapping& mapping);
[[nodiscard]] bool heads_uncoded_postings(const SourceSheet& sheet, const RowView& row, const LayoutMapping& mapping);
[[nodiscard]] bool is_pre_header_heading(const SourceSheet& sheet, const RowView& row,
                                         const std::vector<ColumnAssignment>& columns);
[[nodiscard]] std::optional<SectionHeading> recognise_section_heading(const RowView& row, const LayoutMapping& mapping,
                                                                      const SourceSheet& sheet);

// ---- Totals and controls ----
[[nodiscard]] bool is_labelled_total_row(const RowView& row, const LayoutMapping& mapping,
                                         std::span<const std::string_view> captions);

// `index` is a position in the span that was searched, not a source row number, so it goes stale
// once rows are inserted or removed ahead of it.
struct FoundHeading {
  std::size_t index = 0;
  bool posting_between = false;
};
[[nodiscard]] std::optional<FoundHeading> find_section_heading(std::span<const ClassifiedRow> before,
                                                               const ClassifiedRow& row);
[[nodiscard]] std::optional<std::uint32_t> section_heading_row(std::span<const ClassifiedRow> before,
                                                               const ClassifiedRow& row);

// The classified row comes in by value, so the caller's own copy stays as it was unless the
// returned row is assigned back.
[[nodiscard]] ClassifiedRow read_control_row_amounts(const RowView& row, const std::vector<ColumnAssignment>& columns,
                                                     ClassifiedRow classified);
[[nodiscard]] std::optional<std::string> first_text_label(const RowView& row);

struct ControlCell {
  std::string reference;  // F17
  std::string text;       // raw, untrimmed
  // Absent is different from zero: a serial of 0 is still a value.
  std::optional<std::int64_t> excel_serial;
  std::optional<std::string> formula;
  friend bool operator==(const ControlCell&, const ControlCell&) = default;
};

struct ControlCellEvidence {
  SourceIdentity identity;
  std::string selected_debit_cell;
  std::string selected_credit_cell;
  std::string scope;
  std::vector<ControlCell> cells;
  friend bool operator==(const ControlCellEvidence&, const ControlCellEvidence&) = default;
};
[[nodiscard]] std::optional<ControlCellEvidence> build_control_cell_evidence(const OpenedSource& source,
                                                                             const LayoutMapping& mapping,
                                                                             const ClassifiedRow& row);

struct NamedPostings {
  std::string name;
  std::uint64_t postings = 0;
  friend bool operator==(const NamedPostings&, const NamedPostings&) = default;
};
struct SplitCodeEntry {
  std::string account_code;
  // Equality compares the lists element by element, so the same names in another order would count
  // as different. Byte order puts "Zeta" before "alpha", since capitals sort below small letters.
  std::vector<NamedPostings> names;  // ascending byte order
  friend bool operator==(const SplitCodeEntry&, const SplitCodeEntry&) = default;
};
[[nodiscard]] std::optional<SplitCodeEntry> split_code_entry(std::string code, std::vector<NamedPostings> names);

}  // namespace ledvik::ledger_source
