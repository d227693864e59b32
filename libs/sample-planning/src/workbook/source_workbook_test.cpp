/*
 * Checks how a workbook on disk becomes a sheet or a refusal sentence, and which refusal wins when
 * several could apply. Most tests write fixture or generated bytes into a temporary folder under a
 * chosen name, load them by path and sheet name, and compare one string built by outcome(). The
 * sentences are compared whole, so a change of wording in the loader has to be made here too. The
 * other tests check the name helpers and the reserved-sheet table directly, without a file.
 */
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/testing/hostile_fixtures.hpp"
#include "workbook/testing/source_fixtures.hpp"

namespace ledvik::sample_planning::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fixtures = import::testing;
using platform::testing::TempFolder;
using testing::source_fixture;
using Kind = SourceWorkbookError::Kind;

constexpr std::string_view kUnsupportedFormat =
    "Cannot inspect workbook: This workbook format is not supported. Export a native .xlsx or OLE .xls workbook.";
constexpr std::string_view kResourceLimit =
    "Cannot inspect workbook: This workbook exceeds the import resource limits. Export a narrower report with the "
    "same complete accounting scope; no rows have been imported.";

// Returns the path it wrote, so a table row can create its file and name it in one expression. The
// string is built from the iterator range, so its length counts zero bytes instead of stopping at
// the first one.
std::filesystem::path write_bytes(const TempFolder& folder, const std::string& name,
                                  const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path = folder / name;
  platform::testing::write_text(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// Folds success and failure into one string so both fit the same expected column: a loaded sheet
// Ledger gives "read Ledger", a failure gives its error text.
std::string outcome(const Result<SourceSheet, SourceWorkbookError>& read) {
  return read ? "read " + read->sheet_name : read.error().text();
}

TEST(SourceWorkbookNames, KindAndFileNameFromThePath) {
  struct KindCase {
    std::string_view name;
    std::optional<SourceWorkbookKind> kind;
  };
  // The ending is matched in any letter case and needs its dot, so "xlsx" alone is refused. A name
  // that is nothing but ".xlsx" counts, although std::filesystem sees no extension in such a name.
  // Only the last ending matters, which is why "ledger.xlsx.bak" is refused.
  const KindCase kinds[] = {
      {"Ledger.XLSX", SourceWorkbookKind::xlsx}, {"tb.Xls", SourceWorkbookKind::xls},
      {".xlsx", SourceWorkbookKind::xlsx},       {".xls", SourceWorkbookKind::xls},
      {"ledger.xlsm", std::nullopt},             {"ledger.xlsb", std::nullopt},
      {"ledger.ods", std::nullopt},              {"ledger.csv", std::nullopt},
      {"xlsx", std::nullopt},                    {"ledger.xlsx.bak", std::nullopt},
  };
  for (const KindCase& c : kinds) {
    SCOPED_TRACE(c.name);
    auto kind = workbook_kind_for_path(c.name);
    if (c.kind) {
      ASSERT_TRUE(kind);
      EXPECT_EQ(*kind, *c.kind);
    } else {
      ASSERT_FALSE(kind);
      EXPECT_EQ(kind.error().text(), "Only native .xlsx and legacy .xls workbooks are supported.");
    }
  }
  struct NameCase {
    std::string path;
    std::optional<std::string> name;
  };
  // One trailing separator is ignored, so "/papers/ledger.xlsx/" still names ledger.xlsx. An empty
  // path, the root and ".." have no file name, and a name that is not valid UTF-8 gets the same
  // refusal as they do.
  const NameCase names[] = {
      {"/papers/ledger.xlsx", "ledger.xlsx"}, {"/papers/ledger.xlsx/", "ledger.xlsx"},
      {"ledger.xlsx", "ledger.xlsx"},         {"", std::nullopt},
      {"/", std::nullopt},                    {"/papers/..", std::nullopt},
      {"/papers/\xFF\xFE.xlsx", std::nullopt},
  };
  for (const NameCase& c : names) {
    SCOPED_TRACE(c.path);
    auto name = workbook_file_name(c.path);
    if (c.name) {
      ASSERT_TRUE(name);
      EXPECT_EQ(*name, *c.name);
    } else {
      ASSERT_FALSE(name);
      EXPECT_EQ(name.error().text(), "The workbook path has no file name.");
    }
  }
}

// Rows with two possible refusals fix the order of the checks. CSV text named .csv is refused for
// its content, while a sound package named .xlsm gets as far as the extension check. The ".." path
// is an existing folder, yet it is refused for its missing name and not as "not a regular file".
TEST(LoadSourceWorkbook, RefusalsInTheirOrder) {
  TempFolder folder;
  const auto cells = source_fixture("cells.xlsx");
  const auto tb = source_fixture("tb.xls");
  // source_fixture gives an empty vector when the file cannot be opened. Stopping here keeps a
  // missing fixture from showing up as a string of unrelated refusals below.
  ASSERT_FALSE(cells.empty());
  ASSERT_FALSE(tb.empty());
  const std::string csv = "Date,Account,Debit,Credit\n2024-01-01,1000,5,0\n";
  // The folder carries an accepted ending, so its name cannot be the reason it is refused.
  std::filesystem::create_directories(folder / "a folder.xlsx");
  struct Case {
    std::string_view name;
    std::filesystem::path path;
    std::string sheet;
    std::string expected;
  };
  // Building the table writes the files, all before the first load. Braced initialisers run in
  // order, and the rows "a trailing separator" and "sheet names match exactly" rely on Ledger.XLSX
  // from the first row, so that row has to stay.
  const std::vector<Case> cases = {
      {"upper-case .XLSX", write_bytes(folder, "Ledger.XLSX", cells), "Ledger", "read Ledger"},
      {"mixed-case .Xls", write_bytes(folder, "tb.Xls", tb), "TB", "read TB"},
      {"a name that is only .xlsx", write_bytes(folder, ".xlsx", cells), "Ledger", "read Ledger"},
      {"a trailing separator", (folder / "Ledger.XLSX").string() + "/", "Ledger", "read Ledger"},
      {"a valid package named .xlsm", write_bytes(folder, "ledger.xlsm", cells), "Ledger",
       "Only native .xlsx and legacy .xls workbooks are supported."},
      {"CSV text named .csv", write_bytes(folder, "ledger.csv", {csv.begin(), csv.end()}), "Sheet1",
       std::string(kUnsupportedFormat)},
      {"an empty file", write_bytes(folder, "empty.xlsx", {}), "Sheet1", std::string(kUnsupportedFormat)},
      {"a compound file named .xlsx", write_bytes(folder, "tb.xlsx", tb), "TB",
       "Cannot inspect workbook: the file is a compound document, not an xlsx package"},
      {"a zip package named .xls", write_bytes(folder, "cells.xls", cells), "Ledger",
       "Cannot inspect workbook: the file is a zip package, not an OLE compound document"},
      {"no such file", folder / "missing.xlsx", "GL", "Cannot read workbook: No such file or directory"},
      {"a folder", folder / "a folder.xlsx", "GL", "Cannot read workbook: not a regular file"},
      {"no file name", folder.path() / "..", "GL", "The workbook path has no file name."},
      {"sheet names match exactly", folder / "Ledger.XLSX", "ledger", "Workbook has no sheet named 'ledger'."},
      {"a Debit heading stored as a number", write_bytes(folder, "numeric.xlsx", source_fixture("numeric_heading.xlsx")),
       "GL", "Cannot inspect workbook: " + std::string(headings_not_text_message)},
      {"a hidden signed-source sheet beats the other two",
       write_bytes(folder, "all.xlsx", source_fixture("reserved_all.xlsx")), "GL",
       "Cannot inspect workbook: " + std::string(reserved_sheets[0].message)},
      {"date basis before amount basis still names the amount basis",
       write_bytes(folder, "date-first.xlsx", source_fixture("reserved_date_first.xlsx")), "GL",
       "Cannot inspect workbook: " + std::string(reserved_sheets[1].message)},
      {"names that only resemble reserved ones",
       write_bytes(folder, "near.xlsx", source_fixture("near_reserved.xlsx")), "source amount basis",
       "read source amount basis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(load_source_workbook(c.path, c.sheet)), c.expected);
  }
}

// Runs the refused cases of the shared container table through the loader, which must answer with
// the container check's own sentence behind "Cannot inspect workbook: ".
TEST(LoadSourceWorkbook, EveryContainerRefusalWhateverTheName) {
  TempFolder folder;
  for (const fixtures::ContainerCase& c : fixtures::container_cases()) {
    // A case without a refusal is a container the check accepts, so there is no sentence to
    // compare.
    if (!c.refusal) continue;
    SCOPED_TRACE(c.name);
    // D0 CF opens the signature of an OLE compound file. The size test comes first so that an
    // empty or one-byte case is not read past its end; such a case is written as case.xlsx.
    // Matching the name to the container keeps the "not an xlsx package" kind of mismatch from
    // hiding the refusal under test.
    const bool compound = c.bytes.size() >= 2 && c.bytes[0] == 0xD0 && c.bytes[1] == 0xCF;
    // The sentence the container check gives, naming the rows when the sheet runs past the row limit.
    import::LimitReached reached;
    // This call has to come before the message is built, because it receives `reached`, which the
    // message then reads.
    ASSERT_FALSE(import::sniff_workbook_container(c.bytes, import::SourceLimits{}, &reached));
    const std::string expected = "Cannot inspect workbook: " + import::workbook_refusal_message(*c.refusal, reached);
    const auto path = write_bytes(folder, compound ? "case.xls" : "case.xlsx", c.bytes);
    EXPECT_EQ(outcome(load_source_workbook(path, "Sheet1")), expected);
    // The container is judged before the extension.
    const auto renamed = write_bytes(folder, "case.csv", c.bytes);
    EXPECT_EQ(outcome(load_source_workbook(renamed, "Sheet1")), expected);
  }
}

TEST(LoadSourceWorkbook, SheetsFingerprintsAndVisibility) {
  TempFolder folder;
  const auto bytes = source_fixture("cells.xlsx");
  const auto path = write_bytes(folder, "cells.xlsx", bytes);
  auto ledger = load_source_workbook(path, "Ledger");
  ASSERT_TRUE(ledger) << ledger.error().text();
  EXPECT_EQ(ledger->file_name, "cells.xlsx");
  // The fingerprint is the SHA-256 of the file's raw bytes, not of the cells read from it, so it
  // can be computed here from the fixture alone.
  EXPECT_EQ(ledger->workbook_fingerprint, core::source_sha256_hex(bytes).value());
  EXPECT_EQ(ledger->visibility, SheetVisibility::visible);
  EXPECT_EQ(ledger->row_count, 20u);
  auto again = load_source_workbook(path, "Ledger");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->workbook_fingerprint, ledger->workbook_fingerprint);

  auto secret = load_source_workbook(path, "Secret");
  ASSERT_TRUE(secret) << secret.error().text();
  // A hidden or very hidden sheet still loads when asked for by name; its state is reported in
  // `visibility` and is no ground for refusal.
  EXPECT_EQ(secret->visibility, SheetVisibility::veryHidden);
  ASSERT_EQ(secret->rows.size(), 1u);
  EXPECT_EQ(secret->rows[0].cells[1].text, "7");
  auto notes = load_source_workbook(path, "Notes");
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->visibility, SheetVisibility::hidden);

  // One changed byte of the legacy workbook (a letter of a cell text) gives
  // another fingerprint over otherwise equal cells.
  auto tb = source_fixture("tb.xls");
  // The untouched copy must be written before the edit below, which changes `tb` in place.
  const auto tb_path = write_bytes(folder, "tb.xls", tb);
  const std::string bank = "1000 Bank";
  // Finds the cell text inside the raw file. In "1000 Bank" offset 6 is the 'a', so the edit gives
  // "1000 Bonk". The length stays the same, so nothing else in the file has to move.
  auto at = std::search(tb.begin(), tb.end(), bank.begin(), bank.end());
  // Without a match `at` is the end iterator, and the write through at + 6 would fall outside the
  // vector.
  ASSERT_NE(at, tb.end());
  *(at + 6) = 'o';
  const auto changed_path = write_bytes(folder, "tb-changed.xls", tb);
  auto original = load_source_workbook(tb_path, "TB");
  auto changed = load_source_workbook(changed_path, "TB");
  ASSERT_TRUE(original) << original.error().text();
  ASSERT_TRUE(changed) << changed.error().text();
  EXPECT_NE(original->workbook_fingerprint, changed->workbook_fingerprint);
  EXPECT_EQ(original->rows[1].cells[0].text, "1000 Bank");
  EXPECT_EQ(changed->rows[1].cells[0].text, "1000 Bonk");
  EXPECT_EQ(original->rows[1].cells[1].text, "1500.5");
  EXPECT_EQ(original->rows[2].cells[1].text, "-250");
  // A date cell keeps its own kind, and its ISO text is asked for separately instead of being read
  // from `text`.
  EXPECT_EQ(original->rows[3].cells[1].kind, SheetCellKind::dateTime);
  EXPECT_EQ(original->rows[3].cells[1].native_date_text(), "2024-03-31");
}

TEST(LoadSourceWorkbook, SizeLimitCountsEveryByte) {
  TempFolder folder;
  // A sound package padded with a stored part to exactly the limit.
  auto entries = fixtures::xlsx_entries({fixtures::worksheet_xml("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")});
  entries.push_back({"docProps/padding.bin", std::string(), false});
  // Measured with the padding part already listed but empty, so its headers are counted and only
  // its data is still to be added.
  const std::size_t bare = fixtures::build_zip(entries).size();
  const std::size_t limit = source_limits.max_source_bytes;
  // The part's name appears twice (local header and directory); its data once.
  entries.back().data = std::string(limit - bare, ' ');
  const auto exact = fixtures::build_zip(entries);
  // Guards that arithmetic. If the zip builder produced another size, the boundary checks below
  // would test the wrong sizes.
  ASSERT_EQ(exact.size(), limit);
  EXPECT_EQ(outcome(load_source_workbook(write_bytes(folder, "exact.xlsx", exact), "Sheet1")), "read Sheet1");
  // The limit itself is allowed and one byte more is refused, so the bound is inclusive.
  entries.back().data.push_back(' ');
  const auto over = fixtures::build_zip(entries);
  ASSERT_EQ(over.size(), limit + 1);
  EXPECT_EQ(outcome(load_source_workbook(write_bytes(folder, "over.xlsx", over), "Sheet1")), kResourceLimit);
  // Now 4097 bytes over the limit, which must give the same sentence as one byte over.
  entries.back().data.append(4096, ' ');
  EXPECT_EQ(outcome(load_source_workbook(write_bytes(folder, "far-over.xlsx", fixtures::build_zip(entries)), "Sheet1")),
            kResourceLimit);
}

TEST(ReservedSheets, TheTableOrderDecides) {
  using Names = std::vector<std::string_view>;
  struct Case {
    Names names;
    std::string_view expected;
  };
  // The position in reserved_sheets decides, not the order of the names: date basis followed by
  // amount basis gives the message of entry 1, not entry 2. The last row shows that a lower-case
  // first letter, a trailing space or a leading space is enough to make a name unreserved.
  const Case cases[] = {
      {{"GL"}, "ok"},
      {{"Source date basis", "Source amount basis"}, reserved_sheets[1].message},
      {{"Source amount basis", "_ledvik_signed_source"}, reserved_sheets[0].message},
      {{"Source date basis"}, reserved_sheets[2].message},
      {{"source amount basis", "Source amount basis ", " Source date basis"}, "ok"},
  };
  for (const Case& c : cases) {
    auto r = refuse_reserved_sheets(c.names);
    EXPECT_EQ(r ? "ok" : r.error(), c.expected);
  }
  // "ParseFloat" in either spelling below turns the reader's text into the headings message. Other
  // text comes back unchanged, capitals included, as "XL/workbook.xml" shows.
  EXPECT_EQ(reader_failure_message("ParseFloatError: the number cell B1 holds text"), headings_not_text_message);
  EXPECT_EQ(reader_failure_message("while PARSEFLOAT ran"), headings_not_text_message);
  EXPECT_EQ(reader_failure_message("Missing part XL/workbook.xml"), "Missing part XL/workbook.xml");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::workbook
