/*
 * Compares two ways of getting cells out of a workbook: streamed to a sink while the file is read,
 * and replayed from the finished model. The recorder turns each cell into a line of text, and the
 * book hands out one recorder per worksheet, then settles and copies its lines when the sheet is
 * finished. Both routes must give equal lines, except that streaming keeps the file's order where
 * the model sorts.
 */
#include "ledvik/import/workbook/cell_sink.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"

namespace ledvik::import::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

// Writes down every cell it is given, one line each, shared strings by their
// text once the book's values are known.
class Recorder final : public SheetCellSink {
 public:
  void add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                  NumberStorage storage) override {
    lines.push_back(at(row, column, style) + "number " + std::string(text) + " storage " +
                    std::to_string(static_cast<int>(storage)));
  }
  void add_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                CellKind kind) override {
    lines.push_back(at(row, column, style) + "kind " + std::to_string(static_cast<int>(kind)) + " " +
                    std::string(text));
  }
  // The string's text is not looked up yet, so the line is left open and its position is
  // remembered with the string index. The prefix matches what add_text writes for plain text, so a
  // settled line can be compared with one that arrived as text.
  void add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::uint32_t index) override {
    shared.emplace_back(lines.size(), index);
    lines.push_back(at(row, column, style) + "kind " + std::to_string(static_cast<int>(CellKind::text)) + " ");
  }
  void add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t style, bool value) override {
    lines.push_back(at(row, column, style) + (value ? "TRUE" : "FALSE"));
  }
  void add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t style) override {
    lines.push_back(at(row, column, style) + "empty");
  }
  // The formula belongs to the cell added last, so a cell must have been added before this is
  // called. It extends that cell's line and keeps the count at one line per cell.
  void set_formula(std::string_view text) override { lines.back() += " =" + std::string(text); }

  // Clearing the list makes a second call harmless; without it each text would be appended again.
  void settle(const BookValues& book) {
    for (const auto& [line, index] : shared) lines[line] += std::string(book.shared_string(index));
    shared.clear();
  }

  std::vector<std::string> lines;
  // Pairs of a position in lines and a shared string index. A position stays right when the vector
  // grows, where a pointer to the line would not.
  std::vector<std::pair<std::size_t, std::uint32_t>> shared;

 private:
  static std::string at(std::uint32_t row, std::uint32_t column, std::uint16_t style) {
    return std::to_string(row) + "," + std::to_string(column) + " s" + std::to_string(style) + " ";
  }
};

struct RecordedBook final : public WorkbookCellSink {
  // A deque keeps its elements in place when more are added at the end, so a pointer handed out
  // earlier stays valid when the next worksheet begins.
  SheetCellSink* begin_worksheet() override { return &worksheets.emplace_back(); }
  void finish_sheet(SheetCellSink* cells, const SheetDescription& sheet, const BookValues& book) override {
    names.push_back(sheet.name + " " + std::to_string(static_cast<int>(sheet.visibility)) + " " +
                    std::to_string(static_cast<int>(sheet.type)));
    // An entry is made even for a sheet without cells, so that positions here line up with the
    // model's list of sheets.
    Recorder& recorded = sheets.emplace_back();
    if (cells == nullptr) return;
    // The cast holds because begin_worksheet hands out nothing but Recorder objects.
    auto& source = static_cast<Recorder&>(*cells);
    source.settle(book);
    recorded.lines = source.lines;
    style_count = book.styles.size();
    date_system = book.date_system;
  }
  std::deque<Recorder> worksheets;
  std::vector<std::string> names;
  std::vector<Recorder> sheets;
  std::size_t style_count = 0;
  DateSystem date_system = DateSystem::from1900;
};

// What the reader hands a sink is what the workbook model holds, cell by
// cell, formulas and styles included, for both formats; replaying the model
// gives the same cells again.
TEST(WorkbookCellSink, ASinkIsGivenTheCellsTheModelHolds) {
  for (const char* name : {"xlwt_ledger.xls", "libreoffice_ledger.xls", "fidelity_values.xls", "embedded_chart.xls",
                           "libreoffice_ledger.xlsx", "fidelity_values.xlsx", "openpyxl_1904.xlsx",
                           "openpyxl_ledger.xlsx"}) {
    SCOPED_TRACE(name);
    const auto bytes = testing::workbook_fixture(name);
    const Workbook model = testing::open_workbook(bytes);
    RecordedBook live;
    auto read = read_workbook_cells(bytes, SourceLimits{}, live);
    ASSERT_TRUE(read) << read.error().description;
    EXPECT_EQ(*read, model.format());
    // The sizes have to agree before the loop, which indexes the recorded sheets by the model's
    // positions.
    ASSERT_EQ(live.sheets.size(), model.sheets().size());
    EXPECT_EQ(live.style_count, model.styles().size());
    EXPECT_EQ(live.date_system, model.date_system());
    for (std::size_t i = 0; i < model.sheets().size(); ++i) {
      const Sheet& sheet = model.sheets()[i];
      EXPECT_EQ(live.names[i], sheet.name() + " " + std::to_string(static_cast<int>(sheet.visibility())) + " " +
                                   std::to_string(static_cast<int>(sheet.type())));
      // This recorder is never settled. A shared string replayed by index would lack its text and
      // fail the comparison, so the replay has to pass the text itself.
      Recorder replayed;
      replay_sheet(sheet, replayed);
      ASSERT_EQ(replayed.lines.size(), sheet.cell_count());
      EXPECT_EQ(live.sheets[i].lines, replayed.lines) << sheet.name();
    }
  }
}

// Cells out of row order reach the sink as the file gives them; the model
// sorts them.
TEST(WorkbookCellSink, CellsComeInTheFileOrder) {
  // Row 3 stands before row 1 in the sheet data. Recorded positions count from zero, so A3 becomes
  // 2,0 and B1 becomes 0,1.
  const std::string data = R"(<row r="3"><c r="A3"><v>3</v></c></row><row r="1"><c r="B1"><v>1</v></c></row>)";
  const auto bytes = testing::build_zip(testing::xlsx_entries({testing::worksheet_xml(data)}));
  RecordedBook live;
  ASSERT_TRUE(read_workbook_cells(bytes, SourceLimits{}, live));
  ASSERT_EQ(live.sheets.size(), 1u);
  EXPECT_EQ(live.sheets[0].lines, (std::vector<std::string>{"2,0 s0 number 3 storage 0", "0,1 s0 number 1 storage 0"}));
  Recorder replayed;
  replay_sheet(testing::open_workbook(bytes).sheets()[0], replayed);
  EXPECT_EQ(replayed.lines, (std::vector<std::string>{"0,1 s0 number 1 storage 0", "2,0 s0 number 3 storage 0"}));
}

// A refused container gives the refusal read_workbook gives, and no sheet.
TEST(WorkbookCellSink, ARefusalFinishesNoSheet) {
  for (const testing::Bytes& bytes : {testing::Bytes{0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00},
                                      testing::to_bytes("Date,Account\n")}) {
    RecordedBook live;
    auto read = read_workbook_cells(bytes, SourceLimits{}, live);
    auto model = read_workbook(bytes, SourceLimits{});
    ASSERT_FALSE(read);
    ASSERT_FALSE(model);
    EXPECT_EQ(read.error().refusal, model.error().refusal);
    EXPECT_EQ(read.error().description, model.error().description);
    // Only finished sheets are counted here; whether a worksheet was begun before the refusal is
    // left open.
    EXPECT_TRUE(live.sheets.empty());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::workbook
