/*
 * Checks template reading with small workbooks built in memory: the refusals, the way sheets,
 * columns and rows become lines, the amount texts, and the whole import from a file on disk. The
 * first two tests go through `read`, which opens the bytes under an xlsx name and gathers the
 * samples for the revenue kind; the last writes real files, because there the extension matters.
 * Expected sentences are spelled out in full, so a change of wording in the code shows up as a
 * failure.
 */
#include "sample_template/sample_template.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/builtin_libraries.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using sample_planning::ledger_reading::testing::TestSheet;
using sample_planning::ledger_reading::testing::xlsx_workbook;
using Rows = std::vector<std::vector<std::string>>;

constexpr std::string_view not_template =
    "That workbook is not a Revenue sample template. Use sheets named Credits, Debits or Cut-off with Date, "
    "Description, Ref and Amount columns.";
constexpr std::string_view planner_export =
    "That workbook is a Sample Planner export, not a Revenue sample template. Open the JSON packet beside the "
    "sample (Save to Ledvik Folder), or import a Credits/Debits/Cut-off workbook.";
constexpr std::string_view read_failed =
    "The workbook could not be read. Please check that it is a valid Excel file and try again.";

const Rows heading = {{"Date", "Description", "Ref", "Amount"}};

TestSheet sheet(std::string name, Rows rows) { return TestSheet{std::move(name), "", std::move(rows), std::nullopt}; }

Result<TemplateSamples, errors::CommandError> read(const std::vector<TestSheet>& sheets) {
  const auto bytes = xlsx_workbook(sheets);
  auto book = open_template_workbook("sample.xlsx", bytes);
  if (!book) return fail(book.error());
  return read_template_samples(*book, statement_kind_descriptor(StatementKind::revenue));
}

std::vector<std::string> ids(const std::vector<SampleTransaction>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.id);
  return out;
}

// The heading takes row 0, so the first row given here gets an id ending in -1.
Rows with_heading(Rows rows) {
  Rows out = heading;
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

TEST(SampleTemplate, RefusalsNameTheKind) {
  Rows notes(40);
  notes[11] = {"Selected item ID"};  // row 12
  // Index 40 is the first row past the search limit, so the same heading cell no longer turns the
  // workbook into an export.
  Rows late(41);
  late[40] = {"Selected item ID"};  // row 41 is not looked at
  struct Case {
    const char* name;
    std::vector<TestSheet> sheets;
    std::string_view message;  // empty: read
  };
  // A good Credits sheet beside the suspect ones shows that one export sign outweighs usable
  // lines. The Details case fails because that word does not start with "desc" and there is no Ref
  // column to stand in for it.
  const Case cases[] = {
      {"only a summary", {sheet("Summary", with_heading({{"2024-03-01", "Sale", "R1", "n:10"}}))}, not_template},
      {"audit trail beside a good sheet",
       {sheet("Credits", with_heading({{"2024-03-01", "Sale", "R1", "n:10"}})), sheet("Audit trail", {{"x"}})},
       planner_export},
      {"selected item id in row 12",
       {sheet("Credits", with_heading({{"2024-03-01", "Sale", "R1", "n:10"}})), sheet("Notes", notes)},
       planner_export},
      {"selected item id in row 41",
       {sheet("Credits", with_heading({{"2024-03-01", "Sale", "R1", "n:10"}})), sheet("Notes", late)}, ""},
      {"area and field", {sheet("Notes", {{"Area", "x", "Field"}}), sheet("Credits", heading)}, planner_export},
      {"headings with Details make no heading row",
       {sheet("Credits", {{"Date", "Details", "Amount"}, {"2024-03-01", "Sale", "n:10"}})}, not_template},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = read(c.sheets);
    // Only the row 41 case is read, and its single line comes from Credits, since the name Notes
    // gives no side.
    if (c.message.empty()) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(ids(got->credits), std::vector<std::string>{"credits-1"});
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code, "WORKBOOK_READ_FAILED");
      EXPECT_EQ(got.error().message, c.message);
    }
  }
}

TEST(SampleTemplate, SheetsColumnsAndRows) {
  // Names and headings are chosen to fit two rules at once: "Cut-off credits" must go to credits
  // and "Account ref" to the reference. The notes row above the Debits heading must be passed
  // over.
  auto got = read({
      sheet("Cut-off credits", {{"Date posted", "Description", "Amount", "Amount incl VAT", "Material"},
                                {"d:45291", "Sale", "n:1", "n:115", "Yes"},
                                {"", "", "n:99"},  // an amount alone: skipped, still counted
                                {"2024-03-02", "Refund", "n:2", "-0.50", "MATERIAL ITEM"}}),
      sheet("Debits", {{"notes"},
                       {"Date", "Entry type", "Description", "Account ref", "Amount", "Account", "Material"},
                       {"2024-03-03", "JNL", "Journal", "R9", "1,234.50", "4000", "no"}}),
      sheet("Cut-off", with_heading({{"2024-02-28", "Late sale", "C1", "(250.00)"}})),
      sheet("Other", with_heading({{"2024-02-28", "Ignored", "X", "n:5"}})),
  });
  ASSERT_TRUE(got) << got.error().message;
  ASSERT_EQ(got->credits.size(), 2u);
  const SampleTransaction& first = got->credits[0];
  EXPECT_EQ(first.id, "credits-1");
  EXPECT_EQ(first.side, "credits");
  EXPECT_EQ(first.date, "45291");  // a date cell gives its serial
  EXPECT_EQ(first.description, "Sale");
  EXPECT_EQ(first.entry_type, "");  // no heading names it: never another column's text
  EXPECT_EQ(first.reference, "");
  EXPECT_EQ(first.amount, "115");  // the right-hand amount column
  EXPECT_TRUE(first.material);
  EXPECT_EQ(first.difference, "0");
  EXPECT_TRUE(first.ticks.empty());
  EXPECT_FALSE(first.population_item_id);
  // Row 2 held an amount alone, so the id jumps from 1 to 3.
  EXPECT_EQ(got->credits[1].id, "credits-3");
  EXPECT_EQ(got->credits[1].amount, "-0.5");
  EXPECT_TRUE(got->credits[1].material);

  ASSERT_EQ(got->debits.size(), 1u);
  const SampleTransaction& debit = got->debits[0];
  // The heading is in sheet row 1 here and the line in row 2, so the number is 2 - 1 = 1: rows
  // above the heading do not shift it.
  EXPECT_EQ(debit.id, "debits-1");
  EXPECT_EQ(debit.date, "2024-03-03");
  EXPECT_EQ(debit.entry_type, "JNL");
  EXPECT_EQ(debit.description, "Journal");
  EXPECT_EQ(debit.reference, "R9");
  EXPECT_EQ(debit.amount, "1234.5");
  EXPECT_EQ(debit.account, "4000");
  EXPECT_FALSE(debit.material);

  // "Other" has proper headings but no word for a side in its name, so its line appears in none of
  // the lists.
  ASSERT_EQ(got->cutoff.size(), 1u);
  EXPECT_EQ(got->cutoff[0].id, "cutoff-1");
  // The bracketed amount does not parse, yet the line is kept with "0" because its date,
  // description and reference are filled.
  EXPECT_EQ(got->cutoff[0].amount, "0");
}

TEST(SampleTemplate, AmountTexts) {
  // Commas and both kinds of space vanish wherever they stand, while a bracket or letter left over
  // turns the whole text into "0".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1,234.50", "1234.5"}, {"100.00", "100"}, {"(250.00)", "0"}, {"R 100", "0"}, {"-0.50", "-0.5"},
      {"1\u00A0000", "1000"}, {"", "0"},         {"12,5", "125"},    {"abc", "0"},
  };
  for (const auto& [text, amount] : cases) EXPECT_EQ(template_amount_text(text), amount) << text;
}

TEST(SampleTemplate, ImportFromAFileByExtension) {
  platform::testing::TempFolder folder;
  const auto bytes = xlsx_workbook({sheet("Credits", with_heading({{"2024-03-01", "Sale", "R1", "n:10.25"}}))});
  const auto write = [&](const std::string& name, std::string_view content) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  const std::string xlsx(bytes.begin(), bytes.end());
  const auto kind = statement_kind_descriptor(StatementKind::revenue);
  // "XLSM" shows that letter case does not matter, and "dat", an extension the opener has no rule
  // for, is opened by its contents.
  for (const char* name : {"sample.xlsx", "sample.XLSM", "sample.dat"}) {
    SCOPED_TRACE(name);
    auto paper = import_sample_template(write(name, xlsx), kind);
    ASSERT_TRUE(paper) << paper.error().message;
    ASSERT_EQ(paper->credits.size(), 1u);
    EXPECT_EQ(paper->credits[0].amount, "10.25");
    EXPECT_TRUE(paper->debits.empty());
    EXPECT_TRUE(paper->cutoff.empty());
    // Putting the imported credits into a fresh starting paper must give an equal paper, so any
    // other field the import changed would show here.
    auto starting = default_paper(kind);
    ASSERT_TRUE(starting);
    starting->credits = paper->credits;
    EXPECT_EQ(*paper, *starting);  // everything else is the starting paper
  }
  // The names stop at different steps: xlsb and ods at the extension, xls at its mismatch with the
  // xlsx format, json in the workbook reader and the missing file at the read. All must end in the
  // same code and sentence.
  for (const char* name : {"sample.xlsb", "sample.ods", "sample.xls", "sample.json", "missing.xlsx"}) {
    SCOPED_TRACE(name);
    const auto path = std::string(name) == "missing.xlsx"
                          ? folder.path() / name
                          : write(name, std::string(name) == "sample.json" ? std::string(R"({"credits":[]})") : xlsx);
    auto paper = import_sample_template(path, kind);
    ASSERT_FALSE(paper);
    EXPECT_EQ(paper.error().code, "WORKBOOK_READ_FAILED");
    EXPECT_EQ(paper.error().message, read_failed);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
