/*
 * Builds cleaned ledger workbooks in memory from hand-made postings and checks what comes out.
 * Small helpers make the rows, the build turns them into xlsx bytes, and the bytes are then read
 * back as a workbook, handed to an external spreadsheet reader, or split into package parts. The
 * part comparison holds the build to a second route in which the writer places every cell itself.
 * The build input holds views and pointers, so the rows, basis and population have to outlive the
 * call. The last test calls the value and text functions without a workbook.
 */
#include "template/cleaned_workbook.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"
#include "template/package_parts.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace interchange = core::interchange;
namespace wb = import::workbook;

// Makes a kept posting with fixed identity, account name and description, so that a test states
// just the fields it is about. The row number goes into the source identity; it does not decide
// where the posting lands on the GL sheet, which follows the order of the vector.
ClassifiedRow posting(std::uint32_t row, std::string code, std::optional<std::string> date, std::string debit,
                      std::string credit) {
  ClassifiedRow r = new_classified_row(make_source_identity("1a2b", "GL", row), RowFate::keep, std::move(code),
                                       "Bank", false);
  r.date = std::move(date);
  r.debit = std::move(debit);
  r.credit = std::move(credit);
  r.description = "Fees";
  return r;
}

wb::Workbook read_back(const std::string& bytes) {
  // The reader takes unsigned bytes and the build gives a string of char, so the same memory is
  // viewed through a cast. The string must stay alive during the call.
  auto book = wb::read_workbook(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                import::SourceLimits{});
  EXPECT_TRUE(book) << (book ? "" : book.error().description);
  return std::move(book).value();
}

std::vector<std::string> sheet_names(const wb::Workbook& book) {
  std::vector<std::string> names;
  for (const wb::Sheet& s : book.sheets()) names.push_back(s.name());
  return names;
}

// Rows and columns count from zero: (0, 0) is A1, and row 1 is the first one below a heading row.
// A cell that is not there reads as "(none)", which keeps it apart from a cell with an empty text.
std::string text_at(const wb::Sheet& sheet, std::uint32_t row, std::uint32_t column) {
  auto cell = sheet.find(row, column);
  return cell ? cell->display_text() : std::string("(none)");
}

// Owns everything the build input points to. A test keeps one of these in a local variable for as
// long as it builds from it.
struct Fixture {
  std::vector<ClassifiedRow> kept;
  std::vector<ClassifiedRow> rows;
  interchange::AmountBasis basis;
  std::vector<ControlCellEvidence> controls;
};

// One small population that gives every evidence sheet but the signed one something to show. The
// three kept postings differ on purpose: an account code with a trailing space, a missing date, a
// debit of white space, a debit that is no number, and dates that are not in order.
Fixture evidence_fixture() {
  Fixture f;
  f.kept = {posting(2, "1000", "2024-03-31", "1500.50", ""), posting(3, "1000 ", std::nullopt, "  ", "-12.5"),
            posting(4, "1000", "2023-03-01", "n/a", "20")};
  // One posting with a date role is enough to bring in the "Source date basis" sheet.
  f.kept[0].date_role = DateRole::document;
  // Two CSV records behind a single posting must give two rows on the records sheet, both with
  // source row 3.
  f.kept[1].identity.csv_records = {core::CsvRecordSource{3, 3, 4, 40, 90}, core::CsvRecordSource{4, 5, 5, 91, 99}};
  ClassifiedRow opening = new_classified_row(make_source_identity("1a2b", "GL", 1), RowFate::discardOpeningBalance,
                                             "1000", "Bank", false);
  // The opening balance is a control and carries a formula as plain text; the expected cell is the
  // text "SUM(F2:F4)", not a live formula.
  opening.control_formula = "SUM(F2:F4)";
  ClassifiedRow heading =
      new_classified_row(make_source_identity("1a2b", "GL", 5), RowFate::discardSectionHeading, "", "", false);
  // The kept postings are copied here, so the edits to their date role and CSV records must come
  // before this line or the evidence sheets would not see them.
  f.rows = {opening, f.kept[0], f.kept[1], f.kept[2], heading};
  f.basis.source_fingerprint = core::NativeFingerprint{"1a2b"};
  f.basis.source_sheet = "GL";
  f.basis.header_row = 1;
  f.basis.debit = core::AmountColumn{5, "Debit"};
  f.basis.credit = core::AmountColumn{6, "Credit"};
  f.basis.currency = "ZAR";
  ControlCellEvidence control;
  control.identity = make_source_identity("1a2b", "GL", 1);
  control.selected_debit_cell = "F1";
  control.selected_credit_cell = "G1";
  control.scope = "F2:F4";
  // The first cell has a text, an amount and a formula; the second has none of them, to show that
  // a selected but empty cell still gets its own row.
  control.cells = {ControlCell{"F1", "1500", -7, "SUM(F2:F4)"}, ControlCell{"G1", "", std::nullopt, std::nullopt}};
  f.controls = {control};
  return f;
}

TEST(CleanedWorkbook, CarriesEveryEvidenceSheetInOrder) {
  const Fixture f = evidence_fixture();
  // The null pointer at the end means no signed population, so amounts are written as numbers and
  // the signed sheet stays out.
  auto bytes = build_cleaned_workbook({f.kept, f.rows, &f.basis, f.controls, nullptr});
  ASSERT_TRUE(bytes) << bytes.error();
  const wb::Workbook book = read_back(*bytes);
  EXPECT_EQ(sheet_names(book),
            (std::vector<std::string>{"GL", "Source CSV records", "Source controls", "Source control cells",
                                      "Source date basis", "Source amount basis", "Cover"}));

  const wb::Sheet& gl = *book.find_sheet("GL");
  EXPECT_EQ(text_at(gl, 1, 0), "2024-03-31");  // ISO text, not a date serial
  auto debit = gl.find(1, 5);
  // Stops the test when the cell is missing, because the next lines dereference it.
  ASSERT_TRUE(debit);
  EXPECT_EQ(debit->kind(), wb::CellKind::number);
  // The source text "1500.50" became the number 1500.5, so its last zero is gone from the value;
  // the two decimals a person sees come from the number format.
  EXPECT_EQ(debit->display_text(), "1500.5");
  EXPECT_EQ(debit->number_format(), "#,##0.00;(#,##0.00)");
  EXPECT_EQ(text_at(gl, 2, 6), "-12.5");
  EXPECT_EQ(text_at(gl, 3, 5), "n/a");
  EXPECT_EQ(gl.find(3, 5)->kind(), wb::CellKind::text);
  // Two spaces: a formatted blank, which has no value to read back (the
  // spreadsheet check below sees its format).
  EXPECT_FALSE(gl.find(2, 5));
  // In a spreadsheet footer &L and &R start the left and right sections, and &P and &N stand for
  // the page number and the page count.
  EXPECT_EQ(gl.header_footer().odd_footer, "&LLedvik GL&RPage &P of &N");

  const wb::Sheet& csv = *book.find_sheet("Source CSV records");
  EXPECT_EQ(text_at(csv, 0, 5), "Start byte (zero-based)");
  // Rows 1 and 2 are the two records of the posting from source row 3: column 2 differs between
  // them, while column 7 repeats the posting's row.
  EXPECT_EQ(text_at(csv, 1, 2), "3");
  EXPECT_EQ(text_at(csv, 2, 2), "4");
  EXPECT_EQ(text_at(csv, 1, 7), "3");
  EXPECT_EQ(text_at(csv, 2, 7), "3");
  EXPECT_EQ(text_at(csv, 2, 8), "Keep");
  EXPECT_EQ(csv.find(1, 2)->kind(), wb::CellKind::text);

  const wb::Sheet& controls = *book.find_sheet("Source controls");
  // The used range counts from zero, so last row 1 means the headings and one control.
  EXPECT_EQ(controls.used_range()->last_row, 1u);  // the section heading is not listed
  EXPECT_EQ(text_at(controls, 1, 4), "DiscardOpeningBalance");
  EXPECT_EQ(text_at(controls, 1, 5), "0");
  EXPECT_EQ(text_at(controls, 1, 8), "SUM(F2:F4)");
  EXPECT_FALSE(controls.find(1, 9));  // no scope: no cell
  EXPECT_TRUE(text_at(controls, 0, 11).starts_with("The interchange JSON counts these controls"));

  const wb::Sheet& cells = *book.find_sheet("Source control cells");
  EXPECT_EQ(text_at(cells, 1, 3), "F1");
  EXPECT_EQ(text_at(cells, 1, 6), "-7");
  EXPECT_EQ(text_at(cells, 2, 3), "G1");
  EXPECT_EQ(text_at(cells, 2, 7), "F2:F4");  // the record repeats on each cell row

  const wb::Sheet& dates = *book.find_sheet("Source date basis");
  EXPECT_EQ(text_at(dates, 0, 0), "ledvik-gl-date-basis-v1");
  EXPECT_EQ(text_at(dates, 1, 0), "document");

  const wb::Sheet& basis = *book.find_sheet("Source amount basis");
  EXPECT_EQ(text_at(basis, 0, 0), "ledvik-gl-amount-basis-v1");
  // The cell must hold the compact JSON byte for byte as the interchange code writes it, so the
  // expected text comes from that same function.
  EXPECT_EQ(text_at(basis, 1, 0), *interchange::amount_basis_compact_json(f.basis));
  EXPECT_TRUE(text_at(basis, 2, 0).starts_with("Selected source-labelled ZAR amounts as shown."));

  const wb::Sheet& cover = *book.find_sheet("Cover");
  EXPECT_EQ(text_at(cover, 0, 0), "Cleaned general ledger");
  EXPECT_EQ(text_at(cover, 5, 1), "3");
  // Codes are compared without trimming, so the trailing space makes a second account.
  EXPECT_EQ(text_at(cover, 6, 1), "2");  // "1000" and "1000 "
  // The kept order is 2024-03-31, no date, 2023-03-01. The line shows the earliest and the latest
  // date whatever their order, and the posting without a date does not count.
  EXPECT_EQ(text_at(cover, 7, 1), "01/03/2023 to 31/03/2024");
  EXPECT_EQ(text_at(cover, 8, 1), "GL");
  EXPECT_EQ(cover.find(5, 1)->kind(), wb::CellKind::text);
  EXPECT_EQ(cover.header_footer().odd_footer, "&LLedvik cleaned general ledger&RPage &P of &N");
}

// A spreadsheet reader sees the settings a person relies on.
TEST(CleanedWorkbook, OpensInASpreadsheetReaderWithItsSettings) {
  // The file check comes first, so no shell is started where the interpreter is missing. A machine
  // without openpyxl skips the test instead of failing it.
  if (::access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3 with openpyxl is not installed";
  }
  const Fixture f = evidence_fixture();
  auto bytes = build_cleaned_workbook({f.kept, f.rows, &f.basis, f.controls, nullptr});
  ASSERT_TRUE(bytes);
  // The array must be writable, since mkstemps replaces the six X in place. Its second argument,
  // 5, is the length of the ".xlsx" ending that has to stay.
  char path[] = "/tmp/ledvik-cleaned-XXXXXX.xlsx";
  const int fd = ::mkstemps(path, 5);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes->data(), bytes->size()), static_cast<ssize_t>(bytes->size()));
  ::close(fd);
  const std::string script = std::string(LEDVIK_SOURCE_DIR) + "/apps/ledger-tidy/src/template/testdata/check_cleaned_workbook.py";
  // The script is given the file, the number of postings and the expected tab order. The single
  // quotes keep the shell from taking "|" as a pipe and from splitting names at spaces. Standard
  // error joins the output, so a Python traceback shows up in the failure message.
  const std::string command = "/usr/bin/python3 " + script + " " + path + " 3 'GL|Source CSV records|Source controls|Source control cells|Source date basis|Source amount basis|Cover' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // Closing waits for the script and gives its exit status, so it comes after the output has been
  // read to its end.
  const int status = ::pclose(pipe);
  ::unlink(path);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "ok\n");
}

// With no postings, no basis and no controls there is no evidence to show, and the GL sheet is its
// heading row alone, hence last row 0.
TEST(CleanedWorkbook, PlainLedgerHasOnlyGlAndCover) {
  std::vector<ClassifiedRow> none;
  auto bytes = build_cleaned_workbook({none, none, nullptr, {}, nullptr});
  ASSERT_TRUE(bytes) << bytes.error();
  const wb::Workbook book = read_back(*bytes);
  EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"GL", "Cover"}));
  const wb::Sheet& cover = *book.find_sheet("Cover");
  EXPECT_EQ(text_at(cover, 5, 1), "0");
  EXPECT_EQ(text_at(cover, 6, 1), "0");
  EXPECT_EQ(text_at(cover, 7, 1), "No posting date was kept.");
  EXPECT_EQ(book.find_sheet("GL")->used_range()->last_row, 0u);
}

// A signed population turns the GL amounts into text: "1500.50" keeps its last zero here, where
// the plain route would show the number 1500.5.
TEST(CleanedWorkbook, SignedPopulationKeepsAmountsAsTextAndListsEveryOccurrence) {
  std::vector<ClassifiedRow> kept = {posting(2, "1000", "2024-03-31", "1500.50", "0")};
  core::SignedPopulation population;
  population.source_path = "/clients/gl.csv";
  population.signed_amount_basis.version = "ledvik-gl-signed-amount-basis-v2";
  population.signed_amount_basis.convention = core::MagnitudeDebitCreditIndicator{core::AmountColumn{4, "D/C"}};
  // Three occurrences, on source rows 2, 3 and 4, follow the four fixed rows of the signed sheet:
  // 4 + 3 = 7 rows, so the last index is 6.
  population.occurrences.resize(3);
  for (std::uint32_t i = 0; i < 3; ++i) population.occurrences[i].source.source_row = i + 2;
  auto bytes = build_cleaned_workbook({kept, kept, nullptr, {}, &population});
  ASSERT_TRUE(bytes) << bytes.error();
  const wb::Workbook book = read_back(*bytes);
  EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"GL", "_ledvik_signed_source", "Cover"}));
  const wb::Sheet& gl = *book.find_sheet("GL");
  EXPECT_EQ(gl.find(1, 5)->kind(), wb::CellKind::text);
  EXPECT_EQ(text_at(gl, 1, 5), "1500.50");
  const wb::Sheet& signed_sheet = *book.find_sheet("_ledvik_signed_source");
  EXPECT_EQ(signed_sheet.used_range()->last_row, 6u);  // A1 to A7
  EXPECT_EQ(text_at(signed_sheet, 0, 0), "ledvik-gl-interchange-v4-signed-amount");
  EXPECT_EQ(text_at(signed_sheet, 1, 0), *records::to_compact_text(population.signed_amount_basis));
  EXPECT_EQ(text_at(signed_sheet, 2, 0), "/clients/gl.csv");
  EXPECT_TRUE(text_at(signed_sheet, 3, 0).starts_with("Complete original magnitude/D/C CSV population."));
  EXPECT_EQ(text_at(signed_sheet, 4, 0), *records::to_compact_text(population.occurrences[0]));
}

// Tries both sides of the limit: 32,768 characters give no workbook, 32,767 do.
TEST(CleanedWorkbook, RefusesWhatASheetCannotHold) {
  std::vector<ClassifiedRow> kept = {posting(2, "1000", std::nullopt, "1", "0")};
  kept[0].description = std::string(32768, 'x');
  EXPECT_FALSE(build_cleaned_workbook({kept, kept, nullptr, {}, nullptr}));
  kept[0].description = std::string(32767, 'x');
  EXPECT_TRUE(build_cleaned_workbook({kept, kept, nullptr, {}, nullptr}));
}

// Every part of the package but the clock in docProps/core.xml, by name.
std::vector<std::pair<std::string, std::string>> parts_of(const std::string& package) {
  // A vector of pairs rather than a map, so that comparing two results also compares the order of
  // the parts.
  std::vector<std::pair<std::string, std::string>> parts;
  auto names = package_part_names(package);
  EXPECT_TRUE(names) << (names ? "" : names.error());
  if (!names) return parts;
  for (const std::string& name : *names) {
    auto text = package_part_text(package, name);
    EXPECT_TRUE(text) << name;
    // This part holds the time of writing, which can differ between two builds. It is skipped
    // after the read, so it still has to be readable.
    if (name == "docProps/core.xml") continue;
    parts.emplace_back(name, text ? *text : std::string("(unreadable)"));
  }
  return parts;
}

// Makes n like postings and lets the caller change each by its index. Source rows start at 2, so
// index 0 is row 2, as if a heading stood on row 1. The change is made on the stored row, after it
// has been added.
std::vector<ClassifiedRow> postings_of(std::size_t n, const std::function<void(ClassifiedRow&, std::size_t)>& shape) {
  std::vector<ClassifiedRow> rows;
  for (std::size_t i = 0; i < n; ++i) {
    rows.push_back(posting(static_cast<std::uint32_t>(i + 2), "1000", "2024-03-31", "10.00", ""));
    shape(rows.back(), i);
  }
  return rows;
}

// The GL sheet's cells, written by our own code into the writer's package,
// give the package the writer gives when it places every cell itself: the
// same parts in the same order, the same string table and style numbers.
TEST(CleanedWorkbook, OwnGlCellsMatchTheWritersPackage) {
  const std::string long_text(32767, 'x');
  // The letter takes two bytes in UTF-8, so the loop ends at 32,768 bytes but 16,384 characters. A
  // length test on bytes would wrongly refuse this text.
  std::string wide_text;  // more bytes than a cell holds, fewer characters
  while (wide_text.size() <= 32767) wide_text += "\xc3\xa9";
  struct Case {
    std::string_view name;
    std::vector<ClassifiedRow> kept;
    bool signed_population = false;
  };
  const Fixture f = evidence_fixture();
  std::vector<Case> cases = {
      {"evidence fixture", f.kept},
      {"one posting", postings_of(1, [](ClassifiedRow&, std::size_t) {})},
      {"two postings, every field blank", postings_of(2, [](ClassifiedRow& r, std::size_t) {
         // Empties every field the GL sheet could show, so the cells have no text or number to
         // write.
         r.date.reset();
         r.account_code.clear();
         r.account_name.clear();
         r.description.reset();
         r.debit.clear();
       })},
      {"texts repeated and equal to headings", postings_of(9, [](ClassifiedRow& r, std::size_t i) {
         // Some of these texts are also column headings, so a posting and the heading row must
         // share one entry of the string table.
         r.account_name = i % 2 ? "Date" : "Bank";
         r.description = i % 3 ? "Description" : "Credit";
         r.reference = "Ref " + std::to_string(i % 4);
       })},
      {"amounts of every kind", postings_of(22, [](ClassifiedRow& r, std::size_t i) {
         // The list mixes exponents, signs, more digits than a double holds, a value below the
         // normal double range and texts that are no number. Both routes must write the same
         // digits for them. The 22 entries match the 22 postings, which index the list directly.
         constexpr std::string_view amounts[] = {"1e20",   "-0.00", "0.000001", "1234567890123456789", "+5",
                                                  "n/a",    "  7 ",  "1E-7",     "(12.50)",             "  ",
                                                  "0.1", "99999999999999999999.99", "123456789.123456789",
                                                  "0.30000000000000004", "9999999999999999", "1e16", "1e15",
                                                  "0.0001", "0.00001", "-1234.5e-300", "2.5E+300", "1e-310"};
         constexpr std::size_t count = std::size(amounts);
         r.debit = std::string(amounts[i]);
         // The credits run through the list backwards, so each text is tried in both columns: the
         // first posting pairs "1e20" with "1e-310".
         r.credit = std::string(amounts[count - 1 - i]);
       })},
      {"every cell distinct", postings_of(5, [](ClassifiedRow& r, std::size_t i) {
         const std::string n = std::to_string(i);
         r.date = "d" + n;
         r.account_code = "c" + n;
         r.account_name = "a" + n;
         r.description = "e" + n;
         r.reference = "r" + n;
         r.debit = "x" + n;
         r.credit = "y" + n;
       }),
       true},
      {"many texts, each met again after the table has grown", postings_of(400, [](ClassifiedRow& r, std::size_t i) {
         // Descriptions repeat from posting 300 on. The references, i * 7 modulo 400, are all
         // different and come out of order, since 7 and 400 share no factor.
         r.description = "d" + std::to_string(i % 300);
         r.reference = "r" + std::to_string((i * 7) % 400);
         r.account_name = std::to_string(i % 13);
       })},
      {"signed, texts as they stand", postings_of(3, [](ClassifiedRow& r, std::size_t i) {
         r.debit = i ? "1500.50" : "";
         r.credit = "0";
       }),
       true},
      {"the longest text a cell holds", postings_of(2, [&](ClassifiedRow& r, std::size_t) { r.description = long_text; })},
      {"a text of many bytes, left to the writer", postings_of(2, [&](ClassifiedRow& r, std::size_t i) {
         // Just the second posting has the wide text, so an ordinary row comes before it.
         if (i == 1) r.description = wide_text;
       })},
      {"markup and white space", postings_of(3, [](ClassifiedRow& r, std::size_t i) {
         // Covers characters that XML must escape, outer spaces, a line break and a tab. "_x0041_"
         // has the form that xlsx uses for an escaped character, so both routes must treat this
         // literal text alike.
         r.description = i ? " <b>&amp;</b> \"q\" " : "line\nbreak\t";
         r.account_name = "_x0041_";
       })},
  };
  // The signed cases share this population. It has no occurrences, because those cases are about
  // the GL amounts being written as text.
  core::SignedPopulation population;
  population.source_path = "/clients/gl.csv";
  population.signed_amount_basis.version = "ledvik-gl-signed-amount-basis-v2";
  for (const Case& c : cases) {
    const CleanedWorkbookInput input{c.kept, c.kept, nullptr, {}, c.signed_population ? &population : nullptr};
    auto own = build_cleaned_workbook(input);
    auto writer = build_cleaned_workbook_through_writer(input);
    ASSERT_TRUE(own) << c.name << ": " << own.error();
    ASSERT_TRUE(writer) << c.name << ": " << writer.error();
    EXPECT_EQ(parts_of(*own), parts_of(*writer)) << c.name;
  }
  // With the evidence sheets after the GL sheet, whose texts follow the GL's
  // in the string table: the CSV records sheet's cells are ours too, and
  // their rows' spans change where whole blocks of sixteen lack a column.
  std::vector<ClassifiedRow> records = postings_of(70, [](ClassifiedRow& r, std::size_t at) {
    const auto i = static_cast<std::uint32_t>(at);
    r.description = "Fees " + std::to_string(i % 5);
    r.identity.csv_records = {core::CsvRecordSource{i + 1, i + 1, i + 1, i * 40, i * 40 + 39}};
    // Every seventh posting, from index 0 to 63, has a second record: ten more, 80 records for 70
    // postings.
    if (i % 7 == 0) {
      r.identity.csv_records.push_back(core::CsvRecordSource{i + 2, i + 2, i + 3, i * 40 + 40, i * 40 + 90});
    }
    // These 34 postings have 39 records between them. A run of 31 rows is enough to cover a whole
    // block of sixteen wherever it starts, so at least one block has neither fingerprint nor sheet
    // name.
    if (i >= 30 && i < 64) {
      r.identity.workbook_fingerprint.clear();
      r.identity.sheet_name.clear();
    }
    // One discarded row makes the kept postings, 69 of them, differ from the population of 70.
    if (i == 3) r.fate = RowFate::discardSectionHeading;
  });
  struct Evidence {
    std::string_view name;
    std::vector<ClassifiedRow> kept, rows;
  };
  std::vector<ClassifiedRow> kept_records;
  for (const ClassifiedRow& r : records) {
    if (r.fate == RowFate::keep) kept_records.push_back(r);
  }
  const std::vector<Evidence> evidence_cases = {{"evidence fixture", f.kept, f.rows},
                                                {"CSV records in blocks", kept_records, records}};
  for (const Evidence& c : evidence_cases) {
    const CleanedWorkbookInput evidence{c.kept, c.rows, &f.basis, f.controls, nullptr};
    auto own = build_cleaned_workbook(evidence);
    auto writer = build_cleaned_workbook_through_writer(evidence);
    ASSERT_TRUE(own && writer) << c.name;
    EXPECT_EQ(parts_of(*own), parts_of(*writer)) << c.name;
  }
}

// What the writer refuses is refused the same way.
TEST(CleanedWorkbook, OwnGlCellsRefuseAsTheWriterDoes) {
  // One fault too long for a cell and two with a NUL byte, in a plain text and in an amount. The
  // lengths are given because a string made from the literal alone would end at the NUL.
  const std::vector<std::function<void(ClassifiedRow&)>> faults = {
      [](ClassifiedRow& r) { r.description = std::string(32768, 'x'); },
      [](ClassifiedRow& r) { r.reference = std::string("a\0b", 3); },
      [](ClassifiedRow& r) { r.debit = std::string("1\0", 2); },
  };
  for (std::size_t i = 0; i < faults.size(); ++i) {
    std::vector<ClassifiedRow> kept = postings_of(3, [&](ClassifiedRow& r, std::size_t at) {
      // The fault sits in the last of three postings, so good rows have been handled before the
      // refusal.
      if (at == 2) faults[i](r);
    });
    auto own = build_cleaned_workbook({kept, kept, nullptr, {}, nullptr});
    auto writer = build_cleaned_workbook_through_writer({kept, kept, nullptr, {}, nullptr});
    ASSERT_FALSE(own) << i;
    ASSERT_FALSE(writer) << i;
    // Both routes must give the same detail, not merely both fail.
    EXPECT_EQ(own.error(), writer.error()) << i;
  }
}

TEST(CleanedWorkbookValues, AmountCellsAndCoverTexts) {
  struct Amount {
    std::string_view text;
    AmountCellValue::Kind kind;
    double number;
  };
  using K = AmountCellValue::Kind;
  // The refused forms stay text: a grouping comma, an exponent without digits, and 1e999, which is
  // too large for a double. White space around a number does not count, but an amount kept as text
  // keeps its own.
  for (const Amount& a : std::vector<Amount>{{"1500.50", K::Number, 1500.5},
                                             {" -12.5 ", K::Number, -12.5},
                                             {"+7", K::Number, 7},
                                             {"1.5e3", K::Number, 1500},
                                             {".5", K::Number, 0.5},
                                             {"  ", K::Blank, 0},
                                             {"", K::Blank, 0},
                                             {"n/a", K::Text, 0},
                                             {"1,500.00", K::Text, 0},
                                             {"1e", K::Text, 0},
                                             {"1e999", K::Text, 0}}) {
    SCOPED_TRACE(a.text);
    const AmountCellValue v = amount_cell_value(a.text);
    EXPECT_EQ(v.kind, a.kind);
    if (a.kind == K::Number) {
      // Exact comparison is right here, since an exact decimal must become the nearest double, the
      // same one the compiler picks for the literal.
      EXPECT_EQ(v.number, a.number);
    }
    if (a.kind == K::Text) {
      EXPECT_EQ(v.text, a.text);
    }
  }

  EXPECT_EQ(cover_date_text("2024-03-31"), "31/03/2024");
  // The parts are moved around without asking whether month 13 or day 99 exists.
  EXPECT_EQ(cover_date_text("2024-13-99"), "99/13/2024");
  EXPECT_FALSE(cover_date_text("31/03/2024"));
  EXPECT_FALSE(cover_date_text("2024-3-31"));
  // The third date is not in ISO form and is left out of the line. The other two are equal, so one
  // date is shown instead of a range.
  std::vector<ClassifiedRow> same = {posting(2, "1", "2024-03-31", "1", ""), posting(3, "1", "2024-03-31", "1", ""),
                                     posting(4, "1", "31/03/2024", "1", "")};
  EXPECT_EQ(cover_dates_line(same), "Posting date 31/03/2024");
  std::vector<ClassifiedRow> range = {posting(2, "1", "2024-02-29", "1", ""), posting(3, "1", "2023-03-01", "1", "")};
  EXPECT_EQ(cover_dates_line(range), "01/03/2023 to 29/02/2024");

  interchange::AmountBasis basis;
  basis.currency = "LCY";
  EXPECT_TRUE(amount_basis_note(basis).starts_with("Selected source-labelled LCY amounts as shown."));
  // A reason given for the selection replaces the standard note and is followed by a fixed
  // sentence about the companion file.
  basis.selection_reason = "R.";
  EXPECT_EQ(amount_basis_note(basis),
            "R. Open the companion .interchange.json to preserve the Currency cells and this reason.");
  EXPECT_EQ(fate_display_name(RowFate::discardAuditTrailTotal), "DiscardAuditTrailTotal");
  EXPECT_EQ(fate_display_name(RowFate::blocked), "Blocked");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
