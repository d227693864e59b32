// A general-ledger export read into a paper's postings: which input is read
// under which name, the layout it is read under, the ledger tidy's readiness
// refusing what it would not publish, and the postings a ready ledger gives.

#include "paper_ledger/general_ledger_reading.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_analyser/commands/ledger_fixtures.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A ledger the ledger tidy publishes as it stands, with a row it does not
// retain (the blank line) so that the row numbers skip.
constexpr std::string_view ready_csv =
    "Date,Account Code,Account Name,Description,Reference,Debit,Credit\n"
    "2025-01-10,4000,Sales,Invoice 1,INV1,,100.00\n"
    "2025-01-10,1000,Bank,Invoice 1,INV1,100.00,\n"
    ",,,,,,\n"
    "2025-01-11,4000,Sales,,,,20.5\n"
    "2025-01-11,1000,Bank,,,20.5,\n";

}  // namespace LEDVIK_UNITY_ID
}  // namespace

// Lets GoogleTest show a posting as readable text when a comparison fails. It stands outside the
// unnamed namespaces because argument-dependent lookup would not find it inside them.
void PrintTo(const PaperLedgerPosting& p, std::ostream* out) {
  *out << p.row << " " << p.account_code << " " << p.account_name << " [" << p.date << "|" << p.description << "|"
       << p.reference << "] " << p.debit << "/" << p.credit;
}

namespace {
namespace LEDVIK_UNITY_ID {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A fresh folder for one test, removed with its contents when the test ends, on a failed assertion
// as well.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "paper-gl-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in `pattern`, so it needs a buffer it may
    // change; the path then takes its own copy.
    root_ = fs::path(mkdtemp(pattern.data()));
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ignored);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path write(const std::string& name, std::string_view bytes) const {
    const fs::path path = root_ / name;
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read at once. Binary mode keeps the bytes exact, which the fingerprint comparison
    // needs.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  [[nodiscard]] const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// Leaves the path unset, so the reading takes the bytes. A missing name and an empty one stay
// distinct here, and the tests below rely on that.
LedgerInput from_bytes(std::string_view text, std::optional<std::string> name) {
  return LedgerInput{"2025-02-28", std::nullopt, std::move(name), bytes_of(text)};
}

TEST(PaperLedgerReading, AReadyLedgerGivesItsRetainedPostingsInSourceOrder) {
  auto reading = read_paper_general_ledger(from_bytes(ready_csv, "gl.csv"));
  ASSERT_TRUE(reading) << reading.error().message;
  EXPECT_EQ(reading->fingerprint, core::native_source_fingerprint(ready_csv).hex);
  EXPECT_EQ(reading->sheet_name, "General Ledger");
  EXPECT_EQ(reading->header_row, 1u);
  // Rows count from 1 with the header as row 1. The blank line is row 4 and is dropped without
  // renumbering, so the postings carry 2, 3, 5 and 6. Amounts keep their written form: 20.5 does
  // not become 20.50.
  const std::vector<PaperLedgerPosting> expected = {
      {2, "4000", "Sales", "2025-01-10", "Invoice 1", "INV1", "", "100.00"},
      {3, "1000", "Bank", "2025-01-10", "Invoice 1", "INV1", "100.00", ""},
      {5, "4000", "Sales", "2025-01-11", "", "", "", "20.5"},
      {6, "1000", "Bank", "2025-01-11", "", "", "20.5", ""},
  };
  EXPECT_EQ(reading->postings, expected);
  // Index 2 is the posting of row 5, chosen because its description, reference and debit are
  // empty: they must be written as empty texts, not left out.
  auto text = records::to_compact_text(reading->postings[2]);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"row":5,"accountCode":"4000","accountName":"Sales","date":"2025-01-11","description":"",)"
            R"("reference":"","debit":"","credit":"20.5"})");
}

TEST(PaperLedgerReading, ThePathWinsOverBytesAndNamesTheSource) {
  TempFolder folder;
  const fs::path csv = folder.write("gl.csv", ready_csv);
  // Bytes that would not open as CSV under the given name: ignored.
  LedgerInput input{"2025-02-28", csv.string(), "ignored.xlsx", bytes_of("not a workbook")};
  auto reading = read_paper_general_ledger(input);
  ASSERT_TRUE(reading) << reading.error().message;
  // The fingerprint is that of the file's bytes, which shows that the path was read and not the
  // bytes beside it.
  EXPECT_EQ(reading->fingerprint, core::native_source_fingerprint(ready_csv).hex);
  EXPECT_EQ(reading->postings.size(), 4u);

  // A last component that is not UTF-8 reads under "general-ledger.xlsx",
  // so the CSV bytes are read as a workbook and refused by the reader.
  const fs::path odd = folder.write(std::string("gl\xff.csv"), ready_csv);
  // No file name is given here, so the name can come from the path or the fallback alone.
  auto renamed = read_paper_general_ledger(LedgerInput{"2025-02-28", odd.string(), std::nullopt, std::nullopt});
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().code, "GL_UNREADABLE");
  auto as_xlsx = read_paper_general_ledger(from_bytes(ready_csv, "general-ledger.xlsx"));
  ASSERT_FALSE(as_xlsx);
  // The same refusal as for bytes openly named general-ledger.xlsx shows that the fallback name
  // reached the reader.
  EXPECT_EQ(renamed.error().message, as_xlsx.error().message);
}

// Covers what is read when the path, the bytes or the name is missing, and the sentence for each
// failure.
TEST(PaperLedgerReading, TheInputChoiceAndItsFailures) {
  TempFolder folder;
  struct Case {
    const char* name;
    LedgerInput input;
    std::string message;  // empty: read
  };
  // The workbook refusal is taken from a real reading instead of being written out, so the test
  // does not depend on the reader's wording. The name gl.xlsx serves because it has the same
  // extension as the fallback name.
  const std::string opened_as_workbook = [] {
    auto r = read_paper_general_ledger(from_bytes(ready_csv, "gl.xlsx"));
    return r ? std::string() : r.error().message;
  }();
  // An empty message means "read" in the cases below, so without this check a CSV accepted as a
  // workbook would turn the expected refusal into an expected success.
  ASSERT_FALSE(opened_as_workbook.empty());
  const std::vector<Case> cases = {
      {"neither path nor bytes", LedgerInput{"2025-02-28", std::nullopt, "gl.csv", std::nullopt},
       "Choose a general ledger to read."},
      {"a path that does not exist", LedgerInput{"2025-02-28", (folder.root() / "none.csv").string(), {}, {}},
       "The general ledger could not be read."},
      {"a folder as the path", LedgerInput{"2025-02-28", folder.root().string(), {}, {}},
       "The general ledger could not be read."},
      {"bytes without a name read as general-ledger.xlsx", from_bytes(ready_csv, std::nullopt), opened_as_workbook},
      {"bytes with a csv name", from_bytes(ready_csv, "gl.csv"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reading = read_paper_general_ledger(c.input);
    if (c.message.empty()) {
      EXPECT_TRUE(reading) << reading.error().message;
      continue;
    }
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error().code, "GL_UNREADABLE");
    EXPECT_EQ(reading.error().message, c.message);
  }
}

// An empty name counts as given, so the fallback is not used for bytes, whereas a path with an
// empty last component does get it.
TEST(PaperLedgerReading, AnEmptyNameIsGivenToTheReaderAsItStands) {
  // Without a CSV extension the bytes are read as a workbook: the reader's
  // own refusal, under GL_UNREADABLE and not its own code.
  auto empty_name = read_paper_general_ledger(from_bytes(ready_csv, ""));
  ASSERT_FALSE(empty_name);
  EXPECT_EQ(empty_name.error().code, "GL_UNREADABLE");
  // The reader is called directly to learn its own code and message; the paper's reading must
  // replace the first and keep the second.
  auto opened = ledger_source::read_source_bytes(bytes_of(ready_csv), "");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().code, "GL_UNREADABLE");
  EXPECT_EQ(empty_name.error().message, opened.error().message);
}

// The first ledger opens but has no debit or credit column; the second has its columns and no
// rows. Both get past the opening and are stopped by the readiness check.
TEST(PaperLedgerReading, ALedgerTheTidyWouldRefuseIsNotReady) {
  struct Case {
    const char* name;
    std::string csv;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"no amount column", "Date,Account Code,Account Name,Description\n2025-01-10,4000,Sales,Invoice 1\n",
       "Complete the layout before saving: Date, Debit or Credit, Account code or Account name."},
      {"no posting retained", "Date,Account Code,Account Name,Debit,Credit\n",
       "Retain at least one posting before export."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reading = read_paper_general_ledger(from_bytes(c.csv, "gl.csv"));
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error().code, "GL_UNREADABLE");
    EXPECT_TRUE(reading.error().message.starts_with("This cleaned ledger is not ready to save yet. "))
        << reading.error().message;
    // The whole sentence is compared, so the readiness detail must follow the fixed opening
    // unchanged.
    EXPECT_EQ(reading.error().message, "This cleaned ledger is not ready to save yet. " + c.detail);
  }
}

// Both sources are laid out with the same paper year end, so the difference in the result comes
// from the source alone.
TEST(PaperLedgerLayout, ABlankYearEndTakesThePapersAndASetOneIsKept) {
  auto source = ledger_source::read_source_bytes(bytes_of(ready_csv), "gl.csv");
  ASSERT_TRUE(source);
  // This CSV names no period, so the suggested layout has a blank year end for the paper's to
  // fill.
  const ledger_source::LayoutMapping blank = paper_ledger_layout(*source, "2025-02-28");
  EXPECT_EQ(blank.year_end, "2025-02-28");
  EXPECT_EQ(blank.sheet_name, "General Ledger");

  // A report whose period line names its own year end keeps it.
  const std::string report =
      "Account Transactions\nDemo Co\n1 March 2024 to 31 March 2025\n"
      "Date,Source,Description,Reference,Debit,Credit,Running Balance\n"
      "2025-01-10,Sales,Invoice 1,INV1,,100.00,-100.00\n";
  auto dated = ledger_source::read_source_bytes(bytes_of(report), "gl.csv");
  ASSERT_TRUE(dated);
  // The period line ends on 31 March 2025, and that date stands against the 2025-02-28 passed in.
  EXPECT_EQ(paper_ledger_layout(*dated, "2025-02-28").year_end, "2025-03-31");
}

// Builds a small legacy worksheet that opens with an inspection but no proof, the case in which
// the layout is not the usual suggestion.
TEST(PaperLedgerLayout, ALegacyWorksheetWithoutProofGetsItsInspectionLayout) {
  import::testing::Biff4Writer writer;
  writer.prologue().label(0, 0, "Ledger Accounts");
  // This row fills three cells, as many as the header row does, so a header search that went by
  // width alone would stop here and give 2.
  for (std::uint16_t c = 0; c < 3; ++c) writer.label(1, c, "Note");
  // The writer counts rows from 0, so these labels at row 3 are the header row 4 expected below.
  writer.label(3, 0, "Date").label(3, 1, "Debit").label(3, 2, "Credit").eof();
  auto source = ledger_source::read_source_bytes(writer.bytes(), "ledger.xls");
  ASSERT_TRUE(source) << source.error().message;
  // These two conditions are what selects the inspection layout; if either failed, the checks
  // after them would be testing the other branch.
  ASSERT_TRUE(source->legacy_inspection);
  ASSERT_FALSE(source->legacy_inspection->proof);
  const ledger_source::LayoutMapping layout = paper_ledger_layout(*source, "2025-02-28");
  EXPECT_EQ(layout.sheet_name, "Legacy worksheet");
  EXPECT_EQ(layout.header_row, 4u);
  // The inspection layout names a sheet and a header row but maps no columns, leaving those to the
  // user.
  EXPECT_TRUE(layout.columns.empty());

  // The same bytes through the whole reading: the opening succeeds, and the refusal comes from
  // readiness.
  auto reading = read_paper_general_ledger(LedgerInput{"2025-02-28", std::nullopt, "ledger.xls", writer.bytes()});
  ASSERT_FALSE(reading);
  EXPECT_TRUE(reading.error().message.starts_with("This cleaned ledger is not ready to save yet. "))
      << reading.error().message;
}

// ---- The command as the page calls it ------------------------------------------------

TEST(PaperLedgerReadingCommand, AnswersTheReadingOrItsCodeAndMessage) {
  // The bytes travel as a JSON list of numbers, so the ledger's opening "Date" becomes
  // [68,97,116,101.
  std::string bytes = "[";
  for (std::size_t i = 0; i < ready_csv.size(); ++i) {
    // The cast to unsigned char keeps each number within 0 to 255 whatever the sign of char.
    bytes += (i == 0 ? "" : ",") + std::to_string(static_cast<unsigned char>(ready_csv[i]));
  }
  bytes += "]";
  const platform::BridgeAnswer read = gl_testing::call(
      "read_paper_general_ledger", R"({"yearEnd":"2025-02-28","path":null,"fileName":"gl.csv","bytes":)" + bytes + "}");
  ASSERT_TRUE(read.ok) << read.json;
  // The start of the answer is enough here: it fixes the order of the members and the first
  // posting's row, 2, while the postings themselves are checked in full above.
  EXPECT_TRUE(read.json.starts_with(R"({"fingerprint":")" + core::native_source_fingerprint(ready_csv).hex +
                                    R"(","sheetName":"General Ledger","headerRow":1,"postings":[{"row":2,)"))
      << read.json;

  struct Case {
    const char* name;
    std::string args;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"bytes null and no path", R"({"yearEnd":"2025-02-28","bytes":null})",
       R"({"code":"GL_UNREADABLE","message":"Choose a general ledger to read."})"},
      {"nothing but the year end", R"({"yearEnd":"2025-02-28"})",
       R"({"code":"GL_UNREADABLE","message":"Choose a general ledger to read."})"},
      {"a path that is not there", R"({"yearEnd":"2025-02-28","path":"/nowhere/gl.csv"})",
       R"({"code":"GL_UNREADABLE","message":"The general ledger could not be read."})"},
  };
  // A member left out and one sent as null both count as not given, so the first two cases end in
  // the same refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::BridgeAnswer answer = gl_testing::call("read_paper_general_ledger", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, c.json);
  }
  // The ledger sent raw beside the other arguments reads as the same ledger
  // sent as a list: the same reading, byte for byte.
  const auto raw = program_kit::test_support::call_with_bytes_and_wait(
      dispatch_command, "read_paper_general_ledger", R"({"yearEnd":"2025-02-28","path":null,"fileName":"gl.csv"})",
      "bytes", std::string(ready_csv));
  ASSERT_TRUE(raw.ok) << raw.json;
  // Equal texts cover the fingerprint too, so the raw route must deliver the very bytes that the
  // list spelled out.
  EXPECT_EQ(raw.json, read.json);
  // A raw ledger that is not one is refused in the reading's own words.
  const auto garbled = program_kit::test_support::call_with_bytes_and_wait(
      dispatch_command, "read_paper_general_ledger", R"({"yearEnd":"2025-02-28","path":null,"fileName":"gl.csv"})",
      "bytes", std::string("\0\xff\x01", 3));
  // The explicit length of 3 keeps the leading zero byte, which would otherwise end the string. A
  // refusal with a code shows that the bytes reached the reading and were not turned away as
  // mistyped.
  EXPECT_FALSE(garbled.ok);
  EXPECT_TRUE(garbled.json.starts_with(R"({"code":"GL_)")) << garbled.json;

  // Mistyped arguments are the bridge's: a text of its own, no code.
  for (const char* args : {R"({"path":"/x.csv"})", R"({"yearEnd":"2025-02-28","bytes":[256]})",
                           R"({"yearEnd":"2025-02-28","path":"/etc/passwd\u0000.csv"})"}) {
    // The three are a missing year end, a number one above the largest byte, 255, and a path with
    // a zero character inside it.
    SCOPED_TRACE(args);
    const platform::BridgeAnswer answer = gl_testing::call("read_paper_general_ledger", args);
    EXPECT_FALSE(answer.ok);
    // The bridge answers with a bare JSON string, which starts with a quote; the reading's own
    // refusals are objects and start with a brace.
    EXPECT_TRUE(answer.json.starts_with("\"")) << answer.json;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
