#pragma once
// Building sheets and workbooks; used by the format readers only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/import/workbook/cell_sink.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import::workbook::detail {

// The workbook model's own cell sink.
class SheetBuilder final : public SheetCellSink {
 public:
  void add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                  NumberStorage storage) override;
  void add_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                CellKind kind = CellKind::text) override;
  void add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::uint32_t index) override;
  void add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t style, bool value) override;
  void add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t style) override;
  void set_formula(std::string_view text) override;
  // Attaches a formula to an earlier cell, by its position in the order added.
  void set_formula_at(std::size_t index, std::string_view text);

  void add_merge(const CellRange& range) override { merged_.push_back(range); }
  void hide_row(std::uint32_t row) override { hidden_rows_.push_back(row); }
  void hide_columns(std::uint32_t first, std::uint32_t last) override { hidden_columns_.push_back({first, last}); }
  void set_header_footer(std::string HeaderFooter::*part, std::string text) override {
    header_footer_.*part = std::move(text);
  }
  [[nodiscard]] std::size_t cell_count() const noexcept { return count_; }

  // Orders the cells, types numbers by their formats and computes the used range.
  [[nodiscard]] Sheet finish(std::string name, SheetVisibility visibility, SheetType type,
                             std::shared_ptr<const BookShared> shared);

 private:
  CellRecord& push(std::uint32_t row, std::uint32_t column, std::uint16_t style, CellKind kind);
  void store_text(CellRecord& record, std::string_view text);
  CellRecord& at(std::size_t index);
  // The cells block `block` holds: the first blocks small and each twice the
  // last, so that a workbook of many small sheets, all held until the file
  // is read, does not hold a large block for each.
  static constexpr std::size_t block_capacity(std::size_t block) noexcept {
    return block < kGrowingBlocks ? kFirstBlock << block : kBlock;
  }

  // Cells are gathered in blocks and moved into one array at the end, so the
  // sheet never holds a half-empty array and a copy of it at once.
  static constexpr std::size_t kFirstBlock = 1 << 10;
  static constexpr std::size_t kGrowingBlocks = 6;
  static constexpr std::size_t kBlock = kFirstBlock << kGrowingBlocks;
  std::vector<std::unique_ptr<CellRecord[]>> blocks_;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;     // of all the blocks
  std::size_t last_block_ = 0;   // the index of the last block's first cell
  CellRecord last_{};
  std::vector<FormulaRecord> formulas_;
  std::string pool_;
  std::vector<CellRange> merged_;
  std::vector<std::uint32_t> hidden_rows_;
  std::vector<ColumnSpan> hidden_columns_;
  HeaderFooter header_footer_;
  bool ordered_ = true;
};

class WorkbookBuilder {
 public:
  [[nodiscard]] static Workbook make(WorkbookFormat format, std::vector<Sheet> sheets,
                                     std::shared_ptr<const BookShared> shared);
};

// The book's values as a cell sink's finish receives them.
[[nodiscard]] inline BookValues book_values_of(const BookShared& shared) noexcept {
  return BookValues{shared.date_system, shared.styles, shared.shared_pool, shared.shared_ends};
}

// Builds the workbook model from a reading: one sheet builder per worksheet.
class ModelSink final : public WorkbookCellSink {
 public:
  explicit ModelSink(std::shared_ptr<const BookShared> shared) : shared_(std::move(shared)) {}
  SheetCellSink* begin_worksheet() override {
    builders_.push_back(std::make_unique<SheetBuilder>());
    return builders_.back().get();
  }
  void finish_sheet(SheetCellSink* cells, const SheetDescription& sheet, const BookValues&) override {
    SheetBuilder empty;
    SheetBuilder& builder = cells != nullptr ? static_cast<SheetBuilder&>(*cells) : empty;
    sheets_.push_back(builder.finish(sheet.name, sheet.visibility, sheet.type, shared_));
  }
  [[nodiscard]] Workbook make(WorkbookFormat format) {
    builders_.clear();
    return WorkbookBuilder::make(format, std::move(sheets_), shared_);
  }

 private:
  std::shared_ptr<const BookShared> shared_;
  std::vector<std::unique_ptr<SheetBuilder>> builders_;
  std::vector<Sheet> sheets_;
};

// Appends a shared string to the workbook's pool.
inline void add_shared_string(BookShared& shared, std::string_view text) {
  shared.shared_pool.append(text);
  shared.shared_ends.push_back(static_cast<std::uint32_t>(shared.shared_pool.size()));
}

}  // namespace ledvik::import::workbook::detail
