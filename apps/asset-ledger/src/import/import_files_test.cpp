/*
 * Drives the import commands through the ledger's dispatcher with JSON arguments and checks the
 * answers that come back. Small helpers turn bytes into arguments and answers into sheet parts, so
 * that a file taken in batches can be compared cell for cell with the same file read whole. The
 * open reading is one object for the whole process, so the order of opens, batches and closes
 * within a test decides which reading number is still live. The picking tests script the dialog's
 * answer through an environment variable and read its log to see which filter was asked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "import/import_files.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::asset_ledger {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;
using program_kit::test_support::Answer;

// A file that cannot be opened gives an empty vector instead of an error here, so a missing
// fixture shows up later as a refused workbook.
std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(LEDVIK_SOURCE_DIR) + "/apps/asset-ledger/src/import/testdata/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The comma goes before each byte but the first: the bytes 80 and 75 give "[80,75]", and no bytes
// give "[]".
std::string byte_list(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
  return out + "]";
}

// The characters pass through unsigned bytes on their way to text, so "\xFF" is sent as 255 and
// not as a negative number, which the u8 list could not hold.
std::string bytes_args(std::string_view text) {
  return R"({"bytes":)" + byte_list({text.begin(), text.end()}) + "}";
}

// Blocks until the command has answered. A name the dispatcher does not know is recorded as a
// failure here; whether the answer is a refusal is left to the caller, who must look at `ok`.
Answer call(const std::string& name, const std::string& args) {
  Answer answer = program_kit::test_support::call_and_wait(dispatch_asset_ledger_command, name, args);
  EXPECT_TRUE(answer.handled) << name;
  return answer;
}

// A refusal arrives as a JSON string, so an expected sentence has to be quoted and escaped in the
// same way before the two are compared.
std::string json_text(std::string_view text) { return platform::json_quote(text); }

// The sentence comes from the CSV reader's own message function, so a change of its wording does
// not break the tests that expect it.
std::string delimiter_sentence() {
  return import::csv_error_message(import::CsvError{import::CsvErrorKind::delimiter, 0, 0});
}

TEST(AssetImportFiles, AWorkbookGivesEachSheetsCellsStateAndMerges) {
  const Answer read = call("read_import_workbook", R"({"bytes":)" + byte_list(fixture("asset_tabs.xlsx")) + "}");
  ASSERT_TRUE(read.ok) << read.json;
  // The answer is searched for fragments, each long enough to tie a value to its row and column.
  // The first stops before its number, which is left open; row 3's date shows both forms, the text
  // 2023-07-01 and its Excel day serial 45108.
  for (const char* part : {
           // A date with a time of day: the page keeps its first ten characters.
           R"({"row":2,"column":3,"text":"2024-03-31 14:45:00",)",
           // A number stored in exponent form gives its plain decimal text.
           R"({"row":2,"column":4,"text":"1500","number":1500.0})",
           R"({"row":3,"column":3,"text":"2023-07-01","number":45108.0})",
           R"({"row":3,"column":4,"text":"2500.5","number":2500.5})",
           R"("hidden":false,"merges":[{"firstRow":5,"firstColumn":1,"lastRow":5,"lastColumn":3}]})",
           R"({"name":"Instructions","cells":[{"row":1,"column":1,"text":"Guidance only","number":null}],)"
           R"("hidden":true,"merges":[]})",
       }) {
    EXPECT_NE(read.json.find(part), std::string::npos) << part << "\n" << read.json;
  }
  // The fragments above may stand anywhere, so this is what pins the sheet order: the equipment
  // sheet has to open the answer.
  EXPECT_TRUE(read.json.starts_with(R"({"sheets":[{"name":"Computer Equipment","cells":[)")) << read.json;
}

TEST(AssetImportFiles, AnEncryptedOrForeignWorkbookIsRefusedWithTheReadersSentence) {
  // An Office file locked with a password is a compound file holding these two streams. Their
  // contents here are mere filler, as the refusal is expected without anything being decrypted.
  const auto encrypted = import::testing::build_compound(
      {{"EncryptionInfo", import::testing::Bytes(64, 4)}, {"EncryptedPackage", import::testing::Bytes(100, 1)}});
  const Answer refused = call("read_import_workbook", R"({"bytes":)" + byte_list(encrypted) + "}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, json_text(import::workbook_refusal_message(import::WorkbookRefusal::encrypted)));
  // Plain CSV text is neither a zip package nor a compound file, so the workbook command refuses
  // it as unsupported instead of passing it to the CSV reader.
  EXPECT_EQ(call("read_import_workbook", bytes_args("a,b\n1,2\n")).json,
            json_text(import::workbook_refusal_message(import::WorkbookRefusal::unsupported)));
}

// A workbook of three sheets of 3, 3 and 1 cells; the first's third, on row 4
// past its values, is a formula without a result, which the grid leaves out.
std::vector<std::uint8_t> three_sheets() {
  namespace t = import::testing;
  // Builds an inline text cell. The reference has to agree with the row element it is put in, as
  // the row numbers expected by the tests rest on both.
  auto text = [](const char* ref, const char* value) {
    return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
  };
  return t::build_zip(t::xlsx_entries({
      t::worksheet_xml("<row r=\"2\">" + text("A2", "a") + "</row><row r=\"3\">" + text("B3", "b") +
                       "</row><row r=\"4\"><c r=\"A4\"><f>1+1</f></c></row>"),
      t::worksheet_xml("<row r=\"1\">" + text("A1", "c") + text("B1", "d") + text("C1", "e") + "</row>"),
      t::worksheet_xml("<row r=\"7\">" + text("A7", "f") + "</row>"),
  }));
}

// The value of member `name` of a JSON object text, written compact (the
// members of its objects in name order).
std::string member(const std::string& object, const std::string& name) {
  // A text that does not parse or a member that is missing records a failure and gives an empty
  // string, so the caller's own comparison still runs without touching a null pointer.
  const auto parsed = json::read_strict_json_value(object);
  EXPECT_TRUE(parsed.has_value()) << object;
  if (!parsed) return {};
  const json::Value* value = parsed->find(name);
  EXPECT_NE(value, nullptr) << name << " in " << object;
  // The value is written back as JSON: a string keeps its quotes, null becomes "null", and a
  // reading number comes out as digits that can go straight into the next request.
  return value == nullptr ? std::string() : json::to_compact_text(*value).value_or("");
}

// One part of a sheet in a batch: its sheet, whether more of it follows and
// its cells, each as compact text.
struct SheetPart {
  // Holds "?" when the sheet had no name, which keeps that apart from a CSV's sheet, whose name is
  // truly empty.
  std::string name;
  bool more = false;
  // Each entry is one whole cell object, so comparing two lists compares row, column, text and
  // number together.
  std::vector<std::string> cells;
};

// The parts of a batch, or of a grid's sheets (which say nothing of more).
std::vector<SheetPart> parts_of(const std::string& batch) {
  std::vector<SheetPart> parts;
  const auto parsed = json::read_strict_json_value(batch);
  // The pointer leads into `parsed`, which therefore has to live until the loop over the sheets is
  // done.
  const json::Value* sheets = parsed ? parsed->find("sheets") : nullptr;
  if (sheets == nullptr || sheets->as_array() == nullptr) {
    ADD_FAILURE() << "no sheets in " << batch;
    return parts;
  }
  for (const json::Value& sheet : *sheets->as_array()) {
    SheetPart part;
    part.name = program_kit::test_support::member_text(sheet, "name").value_or("?");
    const json::Value* more = sheet.find("more");
    // A missing "more" counts as false. A whole grid has no such member, so each of its sheets
    // reads as a finished part, and joined_sheets can take a whole grid and a run of batches
    // alike.
    part.more = more != nullptr && more->as_bool() != nullptr && *more->as_bool();
    const json::Value* cells = sheet.find("cells");
    if (cells == nullptr || cells->as_array() == nullptr) {
      ADD_FAILURE() << "no cells in " << batch;
      // A sheet without a cell list is dropped from the result after the failure is recorded; the
      // sheets behind it are still read.
      continue;
    }
    for (const json::Value& cell : *cells->as_array()) part.cells.push_back(json::to_compact_text(cell).value_or("?"));
    parts.push_back(std::move(part));
  }
  return parts;
}

// Each sheet's cells, its parts joined, in the order the sheets came.
std::vector<std::pair<std::string, std::vector<std::string>>> joined_sheets(const std::vector<SheetPart>& parts) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
  // Tells whether the part before left its sheet unfinished. It starts false, so the first part
  // always begins a sheet and `sheets.back()` below has something to refer to.
  bool more = false;
  for (const SheetPart& part : parts) {
    // The flag and not the name decides where a sheet begins. Parts "Sheet1+" with a, "Sheet1"
    // with b and "Sheet2" with c, d, e join to Sheet1 {a, b} and Sheet2 {c, d, e}; a changed name
    // while more was promised fails the next check.
    if (!more) sheets.emplace_back(part.name, std::vector<std::string>{});
    EXPECT_EQ(sheets.back().first, part.name) << "a sheet's part came after another sheet";
    sheets.back().second.insert(sheets.back().second.end(), part.cells.begin(), part.cells.end());
    more = part.more;
  }
  // Catches a run of batches that stopped in the middle of a sheet, even where the cells so far
  // look right.
  EXPECT_FALSE(more) << "the last part said more follows";
  return sheets;
}

// The reading's batches asked `cells` at a time up to the one holding the
// last part of `last_sheet`, each batch's parts named (with "+" when more of
// the sheet follows); `parts` gets every part in order.
std::vector<std::vector<std::string>> read_in_parts(const std::string& reading, std::uint32_t cells,
                                                    const std::string& last_sheet, std::vector<SheetPart>& parts) {
  std::vector<std::vector<std::string>> batches;
  // `reading` is already JSON text as member() gives it, so it goes in without quotes. The same
  // request is sent each time, because the place reached is kept by the open reading and not by
  // the page.
  const std::string next = R"({"reading":)" + reading + R"(,"cells":)" + std::to_string(cells) + "}";
  // The bound ends the test if a reading keeps promising more and never reaches its last part.
  while (batches.size() < 1000) {
    const Answer batch = call("read_import_workbook_sheets", next);
    if (!batch.ok) {
      ADD_FAILURE() << batch.json;
      break;
    }
    const std::vector<SheetPart> taken = parts_of(batch.json);
    batches.emplace_back();
    for (const SheetPart& part : taken) batches.back().push_back(part.name + (part.more ? "+" : ""));
    parts.insert(parts.end(), taken.begin(), taken.end());
    // Stops at the last part instead of asking on until a refusal, so that callers can check that
    // refusal themselves. Emptiness is tested first because back() on an empty list is undefined.
    if (taken.empty() || (taken.back().name == last_sheet && !taken.back().more)) break;
  }
  return batches;
}

// One cell budget and the split it should give: {"Sheet1+"} means a batch of one part with more of
// Sheet1 to follow.
struct SheetBatchCase {
  std::uint32_t cells;
  std::vector<std::vector<std::string>> batches;  // each batch's parts, "+" when more of the sheet follows
};

// A workbook opened once is sent in parts of whole rows, in order, that join
// to the whole grid's sheets; the reading is let go after its last part.
TEST(AssetImportFiles, AnOpenedWorkbookIsSentInPartsOfWholeRowsThatMakeTheWholeGrid) {
  const std::vector<std::uint8_t> book = three_sheets();
  // The whole grid of the same bytes is the yardstick; the batches are compared with it below, not
  // with a list of cells written by hand.
  const Answer whole = call("read_import_workbook", R"({"bytes":)" + byte_list(book) + "}");
  ASSERT_TRUE(whole.ok) << whole.json;
  const auto whole_sheets = joined_sheets(parts_of(whole.json));
  // Sheet1 holds one cell on each of rows 2 and 3, Sheet2 three on row 1,
  // Sheet3 one on row 7.
  const std::vector<SheetBatchCase> cases = {
      {1, {{"Sheet1+"}, {"Sheet1"}, {"Sheet2"}, {"Sheet3"}}},
      {2, {{"Sheet1"}, {"Sheet2"}, {"Sheet3"}}},
      {4, {{"Sheet1"}, {"Sheet2", "Sheet3"}}},
      {5, {{"Sheet1", "Sheet2"}, {"Sheet3"}}},
      {6, {{"Sheet1", "Sheet2", "Sheet3"}}},
      {100, {{"Sheet1", "Sheet2", "Sheet3"}}},
  };
  // The sheets hold 2, 3 and 1 cells. A budget of 1 splits Sheet1 between its two rows, but
  // Sheet2's single row of 3 cannot be cut and comes alone. With 4, Sheet2 would bring the first
  // batch to 5, so it waits and shares the next with Sheet3 (3 + 1). With 5 the first two fit
  // exactly, and with 6 all three do.
  for (const SheetBatchCase& c : cases) {
    SCOPED_TRACE(c.cells);
    // The workbook is opened anew for each budget, because reading it to the end lets the reading
    // go.
    const Answer opened = call("open_import_workbook", R"({"bytes":)" + byte_list(book) + "}");
    ASSERT_TRUE(opened.ok) << opened.json;
    // Sheet1 ends at row 3 although the file has a row 4: the formula there has no result and
    // leaves no cell. The members stand in name order because member() writes them so.
    EXPECT_EQ(member(opened.json, "sheets"), R"([{"firstRow":2,"lastRow":3,"name":"Sheet1"},)"
                                             R"({"firstRow":1,"lastRow":1,"name":"Sheet2"},)"
                                             R"({"firstRow":7,"lastRow":7,"name":"Sheet3"}])");
    const std::string reading = member(opened.json, "reading");
    std::vector<SheetPart> parts;
    EXPECT_EQ(read_in_parts(reading, c.cells, "Sheet3", parts), c.batches);
    EXPECT_EQ(joined_sheets(parts), whole_sheets);
    // Nothing was closed or opened in between, so this refusal can only come from the reading
    // being let go along with its last part.
    const Answer after = call("read_import_workbook_sheets", R"({"reading":)" + reading + R"(,"cells":1})");
    EXPECT_FALSE(after.ok);
    EXPECT_EQ(after.json, json_text(closed_workbook_reading_message));
  }
}

// In `refusal`, "" and "null" mean different things: "" says the file is accepted, while "null"
// says it is refused as a whole, with no record to name.
struct CsvOpenCase {
  const char* name;
  std::string text;
  const char* sheets;   // the outline's sheets, written compact
  const char* refusal;  // the refusal's record, written compact ("" for no refusal)
};

class AssetImportCsvOpen : public ::testing::TestWithParam<CsvOpenCase> {};

// A CSV opened once gives its outline and the refusal read_import_csv gives,
// and is sent in parts of whole records that join to read_import_csv's cells.
TEST_P(AssetImportCsvOpen, GivesTheRefusalAndPartsThatMakeTheWholeGrid) {
  const CsvOpenCase& c = GetParam();
  const Answer whole = call("read_import_csv", bytes_args(c.text));
  // Holds for the malformed files too, as a CSV refusal travels inside a successful answer.
  ASSERT_TRUE(whole.ok) << whole.json;
  const auto whole_sheets = joined_sheets(parts_of(whole.json));
  // The sizes meet rows of up to three cells in different ways: 1 is less than a full row, 3 is
  // exactly one, 5 falls between one and two, and 1,000 takes in the whole of each file here.
  for (const std::uint32_t cells : {1U, 3U, 5U, 1'000U}) {
    SCOPED_TRACE(cells);
    const Answer opened = call("open_import_csv", bytes_args(c.text));
    ASSERT_TRUE(opened.ok) << opened.json;
    EXPECT_EQ(member(opened.json, "sheets"), c.sheets);
    EXPECT_EQ(member(opened.json, "refusal"), member(whole.json, "refusal"));
    if (*c.refusal == '\0') {
      EXPECT_EQ(member(opened.json, "refusal"), "null");
    } else {
      // The inner call gives the refusal as text, which the outer one parses again to reach its
      // record.
      EXPECT_EQ(member(member(opened.json, "refusal"), "record"), c.refusal);
    }
    const std::string reading = member(opened.json, "reading");
    std::vector<SheetPart> parts;
    // The one sheet of a CSV has an empty name, so the empty string given here ends the run at the
    // first part that promises no more.
    const auto batches = read_in_parts(reading, cells, "", parts);
    EXPECT_EQ(joined_sheets(parts), whole_sheets);
    // A part holds whole records: no record's cells are split between parts.
    for (std::size_t p = 1; p < parts.size(); ++p) {
      // Each part after the first has to bring cells. A refused file's single empty part is not
      // looked at, since the loop starts at the second.
      ASSERT_FALSE(parts[p].cells.empty());
      // The rows are compared as numbers, since as text "10" would sort before "9". Strictly less
      // means that a record cut in two, giving the same row on both sides, fails.
      EXPECT_LT(std::stoul(member(parts[p - 1].cells.back(), "row")), std::stoul(member(parts[p].cells.front(), "row")));
    }
    const Answer after = call("read_import_workbook_sheets", R"({"reading":)" + reading + R"(,"cells":1})");
    EXPECT_FALSE(after.ok);
    EXPECT_EQ(after.json, json_text(closed_workbook_reading_message));
  }
}

// `count` includes the header, so many_records(12) makes 11 items and fills rows 1 to 12. Item 1
// reads "Item 1,10,n"; where i divides by 3, as in "Item 3,30,", the last field is empty, so the
// records differ in how many fields are filled.
std::string many_records(int count) {
  std::string text = "Name,Cost,Note\n";
  for (int i = 1; i < count; ++i) text += "Item " + std::to_string(i) + "," + std::to_string(i * 10) + (i % 3 ? ",n\n" : ",\n");
  return text;
}

// A blank record keeps its number but does not stretch the outline: Desk stands on row 3, and the
// blank fourth record falls outside. In the malformed file eight good records come first, so the
// outline ends at 8 and the refusal names 9. A bad byte or the wrong delimiter refuses the whole
// file, with rows 0 to 0. The literal is split after \xFF because the "C" of Chair would be read
// as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Files, AssetImportCsvOpen,
    ::testing::Values(
        CsvOpenCase{"Whole", many_records(12), R"([{"firstRow":1,"lastRow":12,"name":""}])", ""},
        CsvOpenCase{"BlankRecordsAround", "Name,Cost\n,\nDesk,10\n,\n", R"([{"firstRow":1,"lastRow":3,"name":""}])", ""},
        CsvOpenCase{"MalformedMidFile", many_records(8) + "\"Lamp,3\n" + many_records(4),
                    R"([{"firstRow":1,"lastRow":8,"name":""}])", "9"},
        CsvOpenCase{"NotUtf8", "Name,Cost\nDesk,10\n\xFF" "Chair,5\n", R"([{"firstRow":0,"lastRow":0,"name":""}])",
                    "null"},
        CsvOpenCase{"Semicolons", "Name;Cost\nDesk;10\n", R"([{"firstRow":0,"lastRow":0,"name":""}])", "null"}),
    [](const auto& c) { return std::string(c.param.name); });

// Opening a CSV lets an open workbook go and opening a workbook lets an open
// CSV go; closing either kind lets it go.
TEST(AssetImportFiles, ACsvReadingAndAWorkbookReadingShareOneOpenReading) {
  const std::string csv = bytes_args(many_records(5));
  const std::string book = R"({"bytes":)" + byte_list(three_sheets()) + "}";
  // Asks for a single cell, so one batch does not use up the readings opened here, and a later
  // refusal has to come from a replacement or a close.
  const auto batch_of = [](const Answer& opened) {
    return call("read_import_workbook_sheets", R"({"reading":)" + member(opened.json, "reading") + R"(,"cells":1})");
  };
  const auto close = [](const Answer& opened) {
    return call("close_import_workbook", R"({"reading":)" + member(opened.json, "reading") + "}");
  };
  const Answer workbook = call("open_import_workbook", book);
  const Answer first_csv = call("open_import_csv", csv);
  ASSERT_TRUE(workbook.ok && first_csv.ok) << workbook.json << first_csv.json;
  // The workbook was never read from, yet its number is dead: each opening takes the next number,
  // and a batch must name the current one.
  EXPECT_EQ(batch_of(workbook).json, json_text(closed_workbook_reading_message));
  const Answer part = batch_of(first_csv);
  ASSERT_TRUE(part.ok) << part.json;
  // One cell was asked for and three came, as the header record is wider than the budget and is
  // not cut. "more" is true because four records are left. The text is compared raw, which also
  // pins the order of the members.
  EXPECT_EQ(part.json, R"({"sheets":[{"name":"","cells":[{"row":1,"column":1,"text":"Name","number":null},)"
                       R"({"row":1,"column":2,"text":"Cost","number":null},{"row":1,"column":3,"text":"Note","number":null}],)"
                       R"("hidden":false,"merges":[],"more":true}]})");
  const Answer second_book = call("open_import_workbook", book);
  ASSERT_TRUE(second_book.ok) << second_book.json;
  EXPECT_EQ(batch_of(first_csv).json, json_text(closed_workbook_reading_message));
  // Takes only Sheet1's first row, so the workbook is still open when the next CSV replaces it.
  EXPECT_TRUE(batch_of(second_book).ok);
  const Answer second_csv = call("open_import_csv", csv);
  ASSERT_TRUE(second_csv.ok) << second_csv.json;
  EXPECT_EQ(close(second_csv).json, "null");
  EXPECT_EQ(batch_of(second_csv).json, json_text(closed_workbook_reading_message));
}

TEST(AssetImportFiles, AClosedOrReplacedReadingIsRefusedAndAnUnreadableWorkbookIsNotOpened) {
  const std::string bytes = R"({"bytes":)" + byte_list(three_sheets()) + "}";
  const Answer first = call("open_import_workbook", bytes);
  const Answer second = call("open_import_workbook", bytes);
  ASSERT_TRUE(first.ok && second.ok) << first.json << second.json;
  // One cell at a time leaves the second reading unfinished, so its final refusal below is due to
  // the close and not to its having been read to the end.
  const auto batch_of = [](const Answer& opened) {
    return call("read_import_workbook_sheets", R"({"reading":)" + member(opened.json, "reading") + R"(,"cells":1})");
  };
  // Opening the second let the first go; closing the first leaves the second open.
  EXPECT_EQ(batch_of(first).json, json_text(closed_workbook_reading_message));
  // close() compares numbers before it lets anything go. Without that, a late close from a page
  // that had since opened another file would end the newer reading. The answer is null either way,
  // so a page need not know whether its reading was still open.
  EXPECT_EQ(call("close_import_workbook", R"({"reading":)" + member(first.json, "reading") + "}").json, "null");
  EXPECT_TRUE(batch_of(second).ok);
  EXPECT_EQ(call("close_import_workbook", R"({"reading":)" + member(second.json, "reading") + "}").json, "null");
  EXPECT_EQ(batch_of(second).json, json_text(closed_workbook_reading_message));
  const auto encrypted = import::testing::build_compound(
      {{"EncryptionInfo", import::testing::Bytes(64, 4)}, {"EncryptedPackage", import::testing::Bytes(100, 1)}});
  // The workbook is read before a number is given out, so a refused file takes no number and
  // leaves the open reading as it was.
  const Answer refused = call("open_import_workbook", R"({"bytes":)" + byte_list(encrypted) + "}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, json_text(import::workbook_refusal_message(import::WorkbookRefusal::encrypted)));
}

struct WorkbookCutCase {
  const char* name;
  // Starts with a comma when not empty, because it is appended right behind the byte list; ""
  // leaves the bytes as the only argument.
  const char* request;                   // the members after the bytes
  std::vector<const char*> present;      // parts of the answer, each found
  std::vector<const char*> absent;       // parts the answer must not hold
};

class AssetImportWorkbookCut : public ::testing::TestWithParam<WorkbookCutCase> {};

// The facts name every sheet of the file, left out or not, with its part, its
// state and its estimated last row (row 5 holds the merged total).
constexpr const char* kFactsOfBothSheets[] = {
    R"("facts":{"format":"xlsx","sharedStringsBytes":)",
    R"({"name":"Computer Equipment","part":"xl/worksheets/sheet1.xml","hidden":false,"partBytes":)",
    R"(,"rowEstimate":5},{"name":"Instructions","part":"xl/worksheets/sheet2.xml","hidden":true,"partBytes":)",
    R"(,"rowEstimate":1}]}})",
};

// Asks for the same fixture in each case and changes only the limits, so a difference in the
// answer comes from the request.
TEST_P(AssetImportWorkbookCut, TheLeftOutSheetsAndTheRowLimitReachTheAnswerBesideTheFacts) {
  const WorkbookCutCase& c = GetParam();
  const Answer read = call("read_import_workbook", R"({"bytes":)" + byte_list(fixture("asset_tabs.xlsx")) + c.request + "}");
  ASSERT_TRUE(read.ok) << read.json;
  EXPECT_TRUE(read.json.starts_with(R"({"sheets":[{"name":"Computer Equipment","cells":[)")) << read.json;
  // These fragments are looked for in each case, also where Instructions is left out: a page that
  // skips a sheet still learns that it exists.
  std::vector<const char*> present(std::begin(kFactsOfBothSheets), std::end(kFactsOfBothSheets));
  present.insert(present.end(), c.present.begin(), c.present.end());
  for (const char* part : present) EXPECT_NE(read.json.find(part), std::string::npos) << part << "\n" << read.json;
  for (const char* part : c.absent) EXPECT_EQ(read.json.find(part), std::string::npos) << part << "\n" << read.json;
  // Each declared part size is that of a sheet that holds cells.
  for (const char* sheet : {R"("Computer Equipment","part":"xl/worksheets/sheet1.xml","hidden":false,"partBytes":)",
                            R"("Instructions","part":"xl/worksheets/sheet2.xml","hidden":true,"partBytes":)"}) {
    const std::size_t at = read.json.find(sheet);
    ASSERT_NE(at, std::string::npos) << sheet;
    // JSON numbers have no leading zeros, so a first digit other than 0 is enough to show a size
    // above zero without fixing the exact number of bytes.
    EXPECT_NE(read.json[at + std::string_view(sheet).size()], '0') << read.json;
  }
}

// The merged total is on row 5, so a limit of 2 or 3 drops the merge along with the rows. With
// Instructions left out, the equipment sheet's closing brace is followed directly by the facts.
// "instructions" differs in case and "Instruction" is only a beginning, so neither leaves the
// sheet out.
INSTANTIATE_TEST_SUITE_P(
    Requests, AssetImportWorkbookCut,
    ::testing::Values(
        WorkbookCutCase{"WholeWhenNoneAsked",
                        "",
                        {R"({"row":3,"column":4,"text":"2500.5","number":2500.5})",
                         R"("merges":[{"firstRow":5,"firstColumn":1,"lastRow":5,"lastColumn":3}]})",
                         R"({"name":"Instructions","cells":[{"row":1,"column":1,"text":"Guidance only","number":null}],)"},
                        {}},
        WorkbookCutCase{"WholeWhenTheLimitIsNull",
                        R"(,"leaveOut":[],"rowLimit":null)",
                        {R"({"row":3,"column":4,"text":"2500.5","number":2500.5})",
                         R"({"name":"Instructions","cells":[)"},
                        {}},
        WorkbookCutCase{"CutAndLeftOut",
                        R"(,"leaveOut":["Instructions"],"rowLimit":2)",
                        {R"({"row":2,"column":4,"text":"1500","number":1500.0})",
                         R"("hidden":false,"merges":[]}],"facts":)"},
                        {R"({"row":3,)", R"({"name":"Instructions","cells":)"}},
        WorkbookCutCase{"NamesComparedWhole",
                        R"(,"leaveOut":["instructions","Instruction"],"rowLimit":3)",
                        {R"({"row":3,"column":4,"text":"2500.5","number":2500.5})",
                         R"({"name":"Instructions","cells":[)"},
                        {R"("firstRow":5)"}}),
    [](const auto& test) { return std::string(test.param.name); });

// `cells` is the inside of the cell list exactly as written, with "" for a file that keeps no
// record.
struct CsvCase {
  const char* name;
  const char* text;
  const char* cells;
  const char* refusal;  // the refusal member as written; a message of "*" is the delimiter sentence
};

class AssetImportCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(AssetImportCsv, AnswersTheRecordsItKeepsAndTheRefusal) {
  const CsvCase& c = GetParam();
  const Answer read = call("read_import_csv", bytes_args(c.text));
  ASSERT_TRUE(read.ok) << "a CSV refusal is part of the answer: " << read.json;
  std::string refusal = c.refusal;
  // The search takes in the quotes around the star, three characters in all, because json_text
  // brings its own pair with the sentence.
  if (const auto star = refusal.find("\"*\""); star != std::string::npos) {
    refusal.replace(star, 3, json_text(delimiter_sentence()));
  }
  // The whole answer is compared, so an extra member or a changed order fails as well as a wrong
  // cell.
  EXPECT_EQ(read.json, std::string(R"({"sheets":[{"name":"","cells":[)") + c.cells + R"(]}],"refusal":)" + refusal + "}");
}

INSTANTIATE_TEST_SUITE_P(
    Files, AssetImportCsv,
    ::testing::Values(
        CsvCase{"Whole", "Name,Cost\nDesk,10\n",
                R"({"row":1,"column":1,"text":"Name","number":null},{"row":1,"column":2,"text":"Cost","number":null},)"
                R"({"row":2,"column":1,"text":"Desk","number":null},{"row":2,"column":2,"text":"10","number":null})",
                "null"},
        CsvCase{"Semicolons", "Name;Cost\nDesk;10\nChair;5\n", "", R"({"record":null,"message":"*"})"},
        CsvCase{"UnclosedQuoteInRecordFour", "Name,Cost\nDesk,10\nChair,5\n\"Lamp,3\nShelf,4\n",
                R"({"row":1,"column":1,"text":"Name","number":null},{"row":1,"column":2,"text":"Cost","number":null},)"
                R"({"row":2,"column":1,"text":"Desk","number":null},{"row":2,"column":2,"text":"10","number":null},)"
                R"({"row":3,"column":1,"text":"Chair","number":null},{"row":3,"column":2,"text":"5","number":null})",
                R"({"record":4,"message":"CSV quoting or record endings are malformed at record 4, physical line 6. )"
                R"(Use literal comma CSV with LF or CRLF endings; no text was repaired."})"}),
    [](const auto& c) { return std::string(c.param.name); });

// Stands in for the person at the open dialog. Each round has its own script and log file, so a
// log shows only what that round asked for.
class AssetImportPick : public ::testing::Test {
 protected:
  // `answer` must already be JSON: a quoted path for a chosen file, or null for a cancel. It
  // becomes the single entry of the script's list.
  void script(const std::string& answer) {
    write_text(script_path(), "[" + answer + "]");
    // emplace ends the previous round's ScopedVariable before it makes the new one, so two of them
    // never overlap.
    variable_.emplace("LEDVIK_DIALOG_SCRIPT", script_path().string());
  }
  [[nodiscard]] fs::path script_path() const { return temp.path() / ("dialog-" + std::to_string(round_) + ".json"); }
  [[nodiscard]] std::string log() const { return read_text(script_path().string() + ".log"); }
  // Has to be called before the next script(); otherwise the new script overwrites the old one and
  // both rounds share a log.
  void next() { ++round_; }

  // Declared before `variable_` and so destroyed after it: the variable is gone before the folder
  // holding its script is.
  TempFolder temp;

 private:
  int round_ = 0;
  std::optional<ScopedVariable> variable_;
};

TEST_F(AssetImportPick, TheChosenFileIsReadWholeThroughItsKindsFilter) {
  // The folder name has a space and must not show up in the answer, which gives only the final
  // path component.
  const fs::path chosen = temp.path() / "old register" / "assets.csv";
  write_text(chosen, "Name\nDesk\n");
  script(json_text(chosen.string()));
  const Answer picked = call("pick_import_file", R"({"kind":"assets"})");
  ASSERT_TRUE(picked.ok) << picked.json;
  // The name in the value, the file's bytes raw at its `bytes`.
  EXPECT_EQ(picked.json, R"({"name":"assets.csv","bytes":null})");
  EXPECT_EQ(picked.bytes, "Name\nDesk\n");
  // There is one run of raw bytes, meant for the member "bytes", and its length is that of the two
  // lines: 5 + 5 = 10.
  EXPECT_EQ(picked.runs, (std::vector<platform::ByteRun>{{R"(["bytes"])", 10}}));
  EXPECT_NE(log().find(R"({"extensions":["xlsx","csv","txt"],"name":"Asset lists"})"), std::string::npos) << log();

  next();
  script(json_text(chosen.string()));
  // The chosen file is still assets.csv and is accepted, because the kind only decides the
  // dialog's title and filter; the path that comes back is not checked against the extensions.
  ASSERT_TRUE(call("pick_import_file", R"({"kind":"workbook"})").ok);
  EXPECT_NE(log().find(R"({"extensions":["xlsx"],"name":"Excel Workbook"})"), std::string::npos) << log();

  next();
  script(json_text(chosen.string()));
  ASSERT_TRUE(call("pick_import_file", R"({"kind":"memory"})").ok);
  EXPECT_NE(log().find(R"({"extensions":["json"],"name":"Ledvik memory file"})"), std::string::npos) << log();

  next();
  script(json_text(chosen.string()));
  ASSERT_TRUE(call("pick_import_file", R"({"kind":"smart"})").ok);
  EXPECT_NE(log().find(R"({"extensions":["xlsx","xlsm","xls"],"name":"Excel workbooks"})"), std::string::npos) << log();
}

// A file one byte past the import limit is refused from its size, in the
// screen's words; one at the limit is read whole.
TEST_F(AssetImportPick, AFilePastTheLimitIsRefusedAndOneAtItIsRead) {
  const std::uint64_t limit = import::SourceLimits{}.max_source_bytes;
  const fs::path at_limit = temp.path() / "at.csv";
  const fs::path past = temp.path() / "past.csv";
  for (const auto& [path, size] : {std::pair{at_limit, limit}, std::pair{past, limit + 1}}) {
    std::ofstream out(path, std::ios::binary);
    // Seeking to the last position and writing one byte makes a file of exactly `size` bytes
    // without building its contents in memory. The stream closes at the end of each turn, so the
    // size is on disk before the command looks.
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('\n');
  }
  script(json_text(past.string()));
  const Answer refused = call("pick_import_file", R"({"kind":"assets"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, json_text("Choose a file of up to 50 MB."));
  // A refusal must not carry part of the file along with its sentence.
  EXPECT_TRUE(refused.bytes.empty());
  next();
  script(json_text(at_limit.string()));
  const Answer read = call("pick_import_file", R"({"kind":"assets"})");
  ASSERT_TRUE(read.ok) << read.json;
  EXPECT_EQ(read.bytes.size(), limit);
}

// The page sends a file's bytes raw beside the other arguments: the answer is
// the one the same bytes give as a list of numbers.
TEST(AssetImportFiles, RawBytesBesideTheArgumentsReadAsTheListDoes) {
  const std::vector<std::uint8_t> book = fixture("asset_tabs.xlsx");
  const std::string request = R"(,"leaveOut":["Instructions"],"rowLimit":2)";
  const Answer listed = call("read_import_workbook", R"({"bytes":)" + byte_list(book) + request + "}");
  // Here the arguments leave out "bytes", and the name passed behind them says which member the
  // raw bytes stand for.
  const Answer raw = program_kit::test_support::call_with_bytes_and_wait(
      dispatch_asset_ledger_command, "read_import_workbook", R"({"leaveOut":["Instructions"],"rowLimit":2})", "bytes",
      std::string(book.begin(), book.end()));
  ASSERT_TRUE(listed.ok) << listed.json;
  EXPECT_EQ(raw.ok, listed.ok);
  EXPECT_EQ(raw.json, listed.json);
  const std::string csv = "Name,Cost\nDesk,10\n";
  // The CSV command has no other argument, so its JSON is an empty object and the file comes in
  // through the raw bytes alone.
  const Answer csv_raw = program_kit::test_support::call_with_bytes_and_wait(dispatch_asset_ledger_command,
                                                                             "read_import_csv", "{}", "bytes", csv);
  EXPECT_EQ(csv_raw.json, call("read_import_csv", bytes_args(csv)).json);
}

TEST_F(AssetImportPick, CancelGivesNullAndOtherKindsOrPathsAreRefused) {
  // A null in the script is a cancel. It gives the answer null and not a refusal, so the page has
  // no message to show.
  script("null");
  EXPECT_EQ(call("pick_import_file", R"({"kind":"assets"})").json, "null");
  next();
  // The path is absolute but no file is there, so it passes the path check and fails only when it
  // is read.
  script(json_text((temp.path() / "missing.xlsx").string()));
  EXPECT_EQ(call("pick_import_file", R"({"kind":"assets"})").json, json_text("That file could not be read."));
  next();
  script(json_text((temp.path() / "never.xlsx").string()));
  // The kind is looked up before the dialog is opened, so the scripted answer is never used. Were
  // the order reversed, the log checked next would hold an entry.
  EXPECT_EQ(call("pick_import_file", R"({"kind":"ledger"})").json,
            json_text("Ledvik cannot import a file of kind \"ledger\"."));
  EXPECT_EQ(log(), "") << "no dialog for a kind the program does not know";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::asset_ledger
