#pragma once
// The working view of a legacy ledger sheet shared by the two phases of the
// alignment proof: rows and their cells in ascending order, and the cell
// readings every step uses.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/import/legacy/alignment_proof.hpp"
#include "ledvik/import/legacy/literal_cell.hpp"

namespace ledvik::import::legacy_sheet {

struct SheetCell {
  std::uint32_t column = 0;
  const LiteralCell* cell = nullptr;
};

struct SheetRow {
  std::uint32_t row = 0;
  std::vector<SheetCell> cells;  // ascending column, one per column
};

// Rows in ascending order, each with its cells in ascending column order.
// A later input cell at the same row and column replaces an earlier one.
class LedgerSheet {
 public:
  explicit LedgerSheet(std::span<const LiteralCell> cells);

  [[nodiscard]] const std::vector<SheetRow>& rows() const noexcept { return rows_; }
  [[nodiscard]] const SheetRow* find_row(std::uint32_t row) const noexcept;
  // The largest column of any input cell (0 for an empty sheet).
  [[nodiscard]] std::uint32_t max_column() const noexcept { return max_column_; }

 private:
  std::vector<SheetRow> rows_;
  std::uint32_t max_column_ = 0;
};

[[nodiscard]] const LiteralCell* cell_at(const SheetRow& row, std::uint32_t column) noexcept;
[[nodiscard]] const LiteralCell* cell_at(const SheetRow* row, std::uint32_t column) noexcept;

// A text cell's text, or a number cell's displayed number text.
[[nodiscard]] std::string displayed_text(const LiteralCell& cell);
// Missing, or displaying nothing.
[[nodiscard]] bool is_blank(const LiteralCell* cell) noexcept;
// The cell is a text cell holding exactly `text`.
[[nodiscard]] bool is_text(const LiteralCell* cell, std::string_view text) noexcept;

enum class AmountKind : std::uint8_t { Absent, Readable, Unreadable };
struct AmountReading {
  AmountKind kind = AmountKind::Absent;
  Decimal value;  // set when readable
};
[[nodiscard]] AmountReading classify_amount_cell(const LiteralCell* cell);

// A text cell of the exact shape dd/dd/dddd that names a real day in the given order.
[[nodiscard]] std::optional<Date> slash_date(const LiteralCell* cell, bool day_first);

// The header columns d0 to d5: Date, Reference, Description, Debit, Credit, Balance.
struct HeaderColumns {
  std::array<std::uint32_t, 6> at{};
  [[nodiscard]] std::uint32_t date() const noexcept { return at[0]; }
  [[nodiscard]] std::uint32_t reference() const noexcept { return at[1]; }
  [[nodiscard]] std::uint32_t description() const noexcept { return at[2]; }
  [[nodiscard]] std::uint32_t balance() const noexcept { return at[5]; }
};

// What the layout phase hands the section phase.
struct Layout {
  HeaderColumns header;
  std::vector<std::uint32_t> header_rows;
  bool day_first = true;
  std::uint32_t group_start = 0;  // debit c, credit c + 1, running balance c + 2
  std::set<std::uint32_t> furniture;
};

// Layout and page furniture: Steps 1 to 9 of the proof.
[[nodiscard]] Result<Layout, ProofRefusal> prove_layout(const LedgerSheet& sheet);

// Account sections and postings: the walk over the rows the layout left.
// Adds to the furniture set and returns the blocks in sheet order.
[[nodiscard]] Result<std::vector<BlockProof>, ProofRefusal> prove_sections(const LedgerSheet& sheet,
                                                                           Layout& layout);

}  // namespace ledvik::import::legacy_sheet
