#pragma once
// The cleaned-ledger workbook: the human-readable half of an export.
//
// Sheets in tab order, each evidence sheet only when the population carries
// that evidence: "GL" (one row per kept posting), "Source CSV records",
// "Source controls", "Source control cells", "Source date basis",
// "Source amount basis", "_ledvik_signed_source", and "Cover", the last tab,
// on which the workbook opens. No cell holds a formula or a date serial:
// dates stay ISO text, and the GL amounts are numbers shown as
// #,##0.00;(#,##0.00) (text with a signed population, so that the displayed
// text is exactly the projected text).
//
//   LEDVIK_TRY(std::string xlsx, build_cleaned_workbook({kept, rows, &basis, controls, nullptr}));
//
// The whole file is built in memory; nothing is written to disk. A failure
// (a text longer than 32,767 characters, too many rows, a record that cannot
// be written as JSON) gives no bytes and a detail for the log, never for the
// user: the export reports it as its own failure.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"

namespace ledvik::ledger_tidy {
using ledger_source::ClassifiedRow;
using ledger_source::ControlCellEvidence;
using ledger_source::RowFate;

inline constexpr std::string_view gl_sheet_name = "GL";
inline constexpr std::string_view cover_sheet_name = "Cover";
inline constexpr std::string_view csv_records_sheet_name = "Source CSV records";
inline constexpr std::string_view controls_sheet_name = "Source controls";
inline constexpr std::string_view control_cells_sheet_name = "Source control cells";
inline constexpr std::string_view date_basis_sheet_name = "Source date basis";
inline constexpr std::string_view amount_basis_sheet_name = "Source amount basis";
inline constexpr std::string_view signed_source_sheet_name = "_ledvik_signed_source";

// The rows of the signed evidence sheet above its occurrences, and of the
// Cover, the tallest sheet that does not grow with the postings.
inline constexpr std::uint32_t signed_sheet_fixed_rows = 4;
inline constexpr std::uint32_t cover_sheet_rows = 9;

// Postings beyond this do not fit below the heading row.
inline constexpr std::size_t max_workbook_postings = 1048575;

// The kept postings in order: a run of rows, or rows of a population picked
// out by reference (so a large population is never copied to be written).
class PostingRows {
 public:
  // Implicit, so that a vector or span of rows stands for itself.
  PostingRows() = default;
  PostingRows(std::span<const ClassifiedRow> rows) noexcept : rows_(rows) {}
  PostingRows(const std::vector<ClassifiedRow>& rows) noexcept : rows_(rows) {}
  PostingRows(std::span<const ClassifiedRow* const> picked) noexcept : picked_(picked), by_reference_(true) {}
  PostingRows(const std::vector<const ClassifiedRow*>& picked) noexcept : picked_(picked), by_reference_(true) {}

  [[nodiscard]] std::size_t size() const noexcept { return by_reference_ ? picked_.size() : rows_.size(); }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] const ClassifiedRow& operator[](std::size_t i) const noexcept {
    return by_reference_ ? *picked_[i] : rows_[i];
  }

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ClassifiedRow;
    using difference_type = std::ptrdiff_t;
    using pointer = const ClassifiedRow*;
    using reference = const ClassifiedRow&;
    Iterator() = default;
    Iterator(const PostingRows* rows, std::size_t at) noexcept : rows_(rows), at_(at) {}
    reference operator*() const noexcept { return (*rows_)[at_]; }
    pointer operator->() const noexcept { return &(*rows_)[at_]; }
    Iterator& operator++() noexcept {
      ++at_;
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.at_ == b.at_; }

   private:
    const PostingRows* rows_ = nullptr;
    std::size_t at_ = 0;
  };
  [[nodiscard]] Iterator begin() const noexcept { return Iterator(this, 0); }
  [[nodiscard]] Iterator end() const noexcept { return Iterator(this, size()); }

 private:
  std::span<const ClassifiedRow> rows_;
  std::span<const ClassifiedRow* const> picked_;
  bool by_reference_ = false;
};

struct CleanedWorkbookInput {
  PostingRows kept_postings;                       // one GL row each, in order
  std::span<const ClassifiedRow> population_rows;  // every classified row, for the evidence sheets
  const core::interchange::AmountBasis* amount_basis = nullptr;
  std::span<const ControlCellEvidence> control_cells;
  const core::SignedPopulation* signed_population = nullptr;
};

// The complete xlsx file, or why it could not be built.
[[nodiscard]] Result<std::string> build_cleaned_workbook(const CleanedWorkbookInput& input);

// The same file with every cell placed by the workbook writer itself: the
// reference the GL sheet's own cell writing is held to.
[[nodiscard]] Result<std::string> build_cleaned_workbook_through_writer(const CleanedWorkbookInput& input);

// "2024-03-31" -> "31/03/2024"; nothing unless the text is four, two and two
// ASCII digits joined by "-" (the calendar is not checked).
[[nodiscard]] std::optional<std::string> cover_date_text(std::string_view date);

// The Cover's line on the kept posting dates: "No posting date was kept.",
// "Posting date 31/03/2024" or "01/03/2023 to 29/02/2024".
[[nodiscard]] std::string cover_dates_line(const PostingRows& kept_postings);

// The number of distinct account codes, compared byte for byte.
[[nodiscard]] std::size_t distinct_account_codes(const PostingRows& kept_postings);

// How a GL amount text is written: a blank cell, a number, or the text itself.
struct AmountCellValue {
  enum class Kind : std::uint8_t { Blank, Number, Text } kind = Kind::Blank;
  double number = 0;
  std::string text;
};
// Trimmed of white space; an exact decimal (sign, digits, point, fraction,
// optional exponent) becomes the nearest double; anything else stays the
// untrimmed text.
[[nodiscard]] AmountCellValue amount_cell_value(std::string_view text);

// "Keep", "DiscardOpeningBalance", ... as the evidence sheets show a fate.
[[nodiscard]] std::string fate_display_name(RowFate fate);

// The notes the evidence sheets carry.
[[nodiscard]] std::string amount_basis_note(const core::interchange::AmountBasis& basis);
[[nodiscard]] std::string_view signed_population_note(const core::SignedAmountBasis& basis);

}  // namespace ledvik::ledger_tidy
