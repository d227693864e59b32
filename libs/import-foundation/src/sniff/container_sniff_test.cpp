/*
 * Checks how a workbook package is accepted or refused, and that the quick check and the full
 * reader agree on the reason. Most packages are built in memory as lists of zip entries, altered
 * through per-entry fields such as a false size or checksum, then zipped and passed in with a set
 * of limits. The large-sheet cases pair a generated 20,000-row worksheet with a fault near its
 * start, middle or end, and the expected refusal travels with each case. The last test drives the
 * package walk directly with a counting visitor to see when shared strings are delivered.
 */
#include "ledvik/import/sniff/container_sniff.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "ledvik/import/testing/hostile_fixtures.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "sniff/package_walk.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Bytes;

// Reads error() only after the result has tested false, so it can be streamed into a failure
// message for either outcome.
std::string describe(const Result<void, WorkbookRefusal>& result) {
  return result ? "accepted" : std::string(workbook_refusal_message(result.error()));
}

TEST(ContainerSniff, RecognisesAndRefusesContainers) {
  for (const auto& c : testing::container_cases()) {
    SCOPED_TRACE(c.name);
    auto verdict = sniff_workbook_container(c.bytes, SourceLimits{});
    if (c.refusal) {
      // A fatal check, because the next line reads error(), which exists only on a refusal. It
      // also ends the whole test, so later cases do not run after a wrong acceptance.
      ASSERT_FALSE(verdict) << "accepted";
      EXPECT_EQ(verdict.error(), *c.refusal) << describe(verdict);
    } else {
      EXPECT_TRUE(verdict) << describe(verdict);
    }
  }
}

TEST(ContainerSniff, CountsInflatedBytesNotDeclaredSizes) {
  // A worksheet that claims 100 bytes but inflates to about 2 MB.
  auto entries = testing::xlsx_entries({testing::worksheet_xml(std::string(2'000'000, ' '))});
  entries.back().declared_size = 100;
  Bytes bomb = testing::build_zip(entries);
  SourceLimits limits;
  // The limit lies between the claimed 100 bytes and the roughly 2,000,000 real ones, so a check
  // that believed the claim would accept this package.
  limits.max_expanded_bytes = 1'000'000;
  auto verdict = sniff_workbook_container(bomb, limits);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), WorkbookRefusal::resource_limit);
}

TEST(ContainerSniff, TotalOfAllEntriesCountsAgainstTheLimit) {
  auto entries = testing::xlsx_entries({testing::worksheet_xml("")});
  // Each part alone fits under the limit of 1,000,000, but together they hold 1,200,000 bytes. A
  // count that restarted for every entry would let the package through.
  entries.push_back({"docProps/big.bin", std::string(600'000, 'x')});
  entries.push_back({"docProps/big2.bin", std::string(600'000, 'y')});
  SourceLimits limits;
  limits.max_expanded_bytes = 1'000'000;
  auto verdict = sniff_workbook_container(testing::build_zip(entries), limits);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error(), WorkbookRefusal::resource_limit);
}

TEST(ContainerSniff, MessagesAreTheFixedSentences) {
  EXPECT_EQ(workbook_refusal_message(WorkbookRefusal::malformed),
            "The workbook structure is damaged or incomplete. Re-export the source before importing.");
  EXPECT_EQ(workbook_refusal_message(WorkbookRefusal::encrypted),
            "This workbook is encrypted. Open it locally and export an unencrypted copy before importing.");
  // Pins the numeric value of the enumerator, so inserting or reordering values ahead of it fails
  // here.
  EXPECT_EQ(static_cast<int>(WorkbookRefusal::duplicate_cell), 4);
  SourceLimits limits;
  // The default limits are pinned as plain numbers: 52,428,800 is 50 * 1024 * 1024 and 314,572,800
  // is 300 * 1024 * 1024.
  EXPECT_EQ(limits.max_source_bytes, 52'428'800u);
  EXPECT_EQ(limits.max_expanded_bytes, 314'572'800u);
  EXPECT_EQ(limits.max_grid_cells, 8'000'000u);
  EXPECT_EQ(limits.max_rows, 300'000u);
  EXPECT_EQ(limits.max_columns, 512u);
  EXPECT_EQ(limits.max_package_entries, 4'096u);
}

// A sheet large enough that its inflated bytes pass through many of the
// walk's chunks and its cells through many of the sink's batches; a fault
// can be placed in any row.
constexpr std::uint32_t kLargeRows = 20'000;

// Rows are numbered from 1, so 0 matches no row and means no fault. Callers fill this by position,
// {bad_xml_row, duplicate_row}, so swapping the fields would silently swap the faults.
struct Damage {
  std::uint32_t bad_xml_row = 0;    // the row's cell is left unclosed
  std::uint32_t duplicate_row = 0;  // the row repeats its first cell
};

// Builds three cells per row: inline text in A, a number ending in .25 in B, and the row number
// modulo 97 in C. The reader test depends on this layout for its cell count and its last values.
std::string large_sheet(const Damage& damage = {}) {
  std::string data;
  data.reserve(kLargeRows * 140);
  for (std::uint32_t r = 1; r <= kLargeRows; ++r) {
    std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Payment reference " + n +
            "</t></is></c><c r=\"B" + n + "\"><v>" + n + ".25</v></c>";
    // The repeat of A comes after B, so the XML stays well formed and the sole fault is the
    // repeated reference.
    if (r == damage.duplicate_row) data += "<c r=\"A" + n + "\"><v>1</v></c>";
    if (r == damage.bad_xml_row) {
      // The row closes while its C cell is still open, which breaks the nesting. The continue
      // skips the normal C cell, and later rows are intact.
      data += "<c r=\"C" + n + "\"><v>1</v></row>";
      continue;
    }
    data += "<c r=\"C" + n + "\" s=\"1\"><v>" + std::to_string(r % 97) + "</v></c></row>";
  }
  return testing::worksheet_xml(data);
}

// Where in the sheet's bytes a fault lies.
enum class Where { start, middle, end };

// Gives rows 2, 10,000 and 19,999, so even the outermost faults have a good row before and after
// them.
std::uint32_t row_at(Where where) {
  switch (where) {
    case Where::start: return 2;
    case Where::middle: return kLargeRows / 2;
    case Where::end: return kLargeRows - 1;
  }
  return 1;
}

// A byte position within size bytes, used for both inflated and compressed lengths. The size must
// be well above 64: a smaller one would put the start past the end, and below 8 the subtraction
// would wrap.
std::size_t offset_at(Where where, std::size_t size) {
  switch (where) {
    case Where::start: return 64;
    case Where::middle: return size / 2;
    case Where::end: return size - 8;
  }
  return 0;
}

struct DamagedPackage {
  std::string name;
  std::vector<testing::ZipEntry> entries;
  SourceLimits limits;
  std::optional<WorkbookRefusal> refusal;
};

// The sheet entry is the last one of a one-sheet package.
testing::ZipEntry& sheet_entry(std::vector<testing::ZipEntry>& entries) { return entries.back(); }

std::vector<DamagedPackage> damaged_packages() {
  using R = WorkbookRefusal;
  const std::string intact = large_sheet();
  std::vector<DamagedPackage> cases;
  // The damage runs after the entries are built, so it can measure them, and it changes this
  // case's own copy while the shared sheet text stays intact.
  auto add = [&](std::string name, const std::string& sheet, auto&& damage, std::optional<R> refusal) {
    DamagedPackage c{std::move(name), testing::xlsx_entries({sheet}), SourceLimits{}, refusal};
    damage(c);
    cases.push_back(std::move(c));
  };
  auto none = [](DamagedPackage&) {};
  // The data still inflates completely; a checksum mismatch can be known only once the last byte
  // has been read.
  auto bad_crc = [](DamagedPackage& c) { sheet_entry(c.entries).wrong_crc = true; };
  // Over the expansion budget at a point of the sheet, its declared size
  // understating it.
  auto over_at = [&](Where where) {
    // Captures the place by value because the returned lambda outlives the call that made it.
    return [where](DamagedPackage& c) {
      std::uint64_t others = 0;
      for (const auto& entry : c.entries) others += entry.data.size();
      const std::size_t sheet = sheet_entry(c.entries).data.size();
      sheet_entry(c.entries).declared_size = 100;
      // The budget covers every other entry in full plus part of the sheet. With 5,000 bytes
      // elsewhere and a 2,600,000-byte sheet, the start gives 5,064 and the middle 1,305,000. As
      // the sheet comes last, the budget runs out inside it.
      c.limits.max_expanded_bytes = others - sheet + offset_at(where, sheet);
    };
  };
  auto cut_at = [&](Where where) {
    return [where](DamagedPackage& c) {
      // The cut is measured in compressed bytes, so the sheet is deflated here just to learn that
      // length. An offset taken from the inflated size could fall beyond the end of the stream.
      const std::size_t stored = testing::deflate_raw(sheet_entry(c.entries).data).size();
      sheet_entry(c.entries).stored_limit = static_cast<std::int64_t>(offset_at(where, stored));
    };
  };
  const std::pair<Where, const char*> places[] = {{Where::start, "start"}, {Where::middle, "middle"}, {Where::end, "end"}};

  add("intact", intact, none, std::nullopt);
  add("bad CRC", intact, bad_crc, R::malformed);
  for (const auto& [where, place] : places) {
    const std::string at = std::string(" at the ") + place;
    add("truncated stream" + at, intact, cut_at(where), R::malformed);
    add("oversized part" + at, intact, over_at(where), R::resource_limit);
    add("bad XML" + at, large_sheet({row_at(where), 0}), none, R::malformed);
    add("duplicate cell" + at, large_sheet({0, row_at(where)}), none, R::duplicate_cell);
    // The whole entry is read before its worksheet is judged: a fault of
    // the read wins over an earlier fault of the sheet.
    add("duplicate cell" + at + " and a bad CRC", large_sheet({0, row_at(where)}), bad_crc, R::malformed);
    add("duplicate cell at the start and oversized" + at, large_sheet({0, row_at(Where::start)}),
        over_at(where), R::resource_limit);
    add("duplicate cell" + at + " and truncated at the end", large_sheet({0, row_at(where)}), cut_at(Where::end),
        R::malformed);
    add("bad XML" + at + " and oversized at the end", large_sheet({row_at(where), 0}), over_at(Where::end),
        R::resource_limit);
  }
  // Sheets are judged in the package's order: the first damaged one decides.
  {
    // Within one entry a bad CRC would win over a duplicate cell, but here the faults sit in
    // different entries, so the earlier sheet's duplicate is the answer.
    DamagedPackage c{"duplicate cell in the first sheet, bad CRC in the second",
                     testing::xlsx_entries({large_sheet({0, row_at(Where::middle)}), intact}), SourceLimits{},
                     R::duplicate_cell};
    sheet_entry(c.entries).wrong_crc = true;
    cases.push_back(std::move(c));
  }
  {
    DamagedPackage c{"bad CRC in the first sheet, duplicate cell in the second",
                     testing::xlsx_entries({intact, large_sheet({0, row_at(Where::start)})}), SourceLimits{},
                     R::malformed};
    // The two sheets are the last two entries, so the second from the end is the first sheet.
    c.entries[c.entries.size() - 2].wrong_crc = true;
    cases.push_back(std::move(c));
  }
  return cases;
}

// The check and the reader refuse a damaged package the same way, wherever
// in a large sheet the damage lies and whichever faults come together; an
// intact one is read whole.
TEST(ContainerSniff, DamagedLargeSheetsAreRefusedAsTheirFirstFaultDecides) {
  for (const auto& c : damaged_packages()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = testing::build_zip(c.entries);
    auto verdict = sniff_workbook_container(bytes, c.limits);
    auto book = workbook::read_workbook(bytes, c.limits);
    if (!c.refusal) {
      ASSERT_TRUE(verdict) << describe(verdict);
      ASSERT_TRUE(book) << book.error().description;
      ASSERT_EQ(book->sheets().size(), 1u);
      const auto& sheet = book->sheets()[0];
      // Three cells in each of 20,000 rows make 60,000, so a lost or repeated batch would change
      // the count.
      ASSERT_EQ(sheet.cell_count(), std::size_t{kLargeRows} * 3);
      auto last = sheet.cell(sheet.cell_count() - 1);
      // Rows and columns are counted from zero here: the last cell, C20000 in the sheet, is row
      // 19,999 and column 2. Its text is 20,000 modulo 97, which is 18.
      EXPECT_EQ(last.row(), kLargeRows - 1);
      EXPECT_EQ(last.column(), 2u);
      EXPECT_EQ(last.stored_text(), std::to_string(kLargeRows % 97));
      // Two cells before the last one is column A of the same final row.
      EXPECT_EQ(sheet.cell(sheet.cell_count() - 3).stored_text(), "Payment reference " + std::to_string(kLargeRows));
      continue;
    }
    ASSERT_FALSE(verdict) << "accepted";
    EXPECT_EQ(verdict.error(), *c.refusal) << describe(verdict);
    ASSERT_FALSE(book) << "read";
    EXPECT_EQ(book.error().refusal, c.refusal) << book.error().description;
    // The reader must give the same fixed sentence as the check, not merely the same refusal code.
    EXPECT_EQ(book.error().description, workbook_refusal_message(*c.refusal));
  }
}

// The shared strings are read ahead of their turn only when a worksheet
// comes before them: strings that come first are handed over in their turn,
// before the worksheet is scanned, so nothing waits for a read ahead.
TEST(ContainerSniff, OnlyAnEntryAfterAWorksheetIsReadAhead) {
  // Counts deliveries by route. It asks for the strings both to be kept and to come early in
  // either order, so any difference in the counts comes from the walk's own choice.
  class Visitor final : public sniff::PackageVisitor {
   public:
    bool keep(std::string_view name) override { return name == "xl/sharedStrings.xml"; }
    void kept(std::string_view, std::string&&) override { ++kept_in_turn; }
    sniff::WorksheetSink* worksheet(std::string_view) override { return nullptr; }
    bool wants_early(std::string_view name) override { return name == "xl/sharedStrings.xml"; }
    void early(std::string_view, const std::string&) override { ++read_ahead; }
    void kept_as_early(std::string_view, std::string&&) override { ++kept_from_ahead; }
    int read_ahead = 0;
    int kept_from_ahead = 0;
    int kept_in_turn = 0;
  };
  const std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si></sst>";
  for (bool strings_last : {false, true}) {
    SCOPED_TRACE(strings_last ? "strings after the worksheet" : "strings before the worksheet");
    auto entries = testing::xlsx_entries({testing::worksheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
                                         strings);
    auto it = std::find_if(entries.begin(), entries.end(),
                           [](const testing::ZipEntry& e) { return e.name == "xl/sharedStrings.xml"; });
    ASSERT_NE(it, entries.end());
    // Copied before the erase, which invalidates the iterator; begin and end are then taken afresh
    // for the insert.
    testing::ZipEntry moved = *it;
    entries.erase(it);
    entries.insert(strings_last ? entries.end() : entries.begin(), moved);
    Visitor visitor;
    ASSERT_TRUE(sniff::walk_zip_package(testing::build_zip(entries), SourceLimits{}, &visitor));
    // With the strings last, they are shown once ahead of their turn and then handed over through
    // kept_as_early, not kept. With them first, kept alone is called, so either order hands them
    // over exactly once.
    EXPECT_EQ(visitor.read_ahead, strings_last ? 1 : 0);
    EXPECT_EQ(visitor.kept_from_ahead, strings_last ? 1 : 0);
    EXPECT_EQ(visitor.kept_in_turn, strings_last ? 0 : 1);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
