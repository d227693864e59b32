/*
 * Checks how a ledger file on disk becomes a reading: the sheet chosen, the header row, the column
 * mapping, the date and amount conventions, the questions left open and the notes disclosed. Most
 * tests build sheets as rows of text, write them as a workbook into the fixture's folder and read
 * that path back. One test carries the reading on into a workbook import to prove which rows
 * arrive there. Another feeds an interchange packet to the same entry point, and the refusals are
 * checked by error code and message.
 */
#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"

#include <gtest/gtest.h>

#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledger_reading/testing/workbook_fixtures.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/ledger_reading/interchange_sheet.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::testing::TempFolder;
using testing::TestSheet;
using Rows = std::vector<std::vector<std::string>>;

// The posting rows in these tests follow this column order, with Debit sixth and Credit seventh.
// Changing the order here means changing those rows too.
const std::vector<std::string> template_header = {"Date", "Account code", "Account name", "Description",
                                                  "Reference", "Debit", "Credit"};

// GoogleTest builds a new fixture object for each test, so folder_ is not shared between tests.
// Within one test, repeated calls to read write to the same file name, which works because each
// read has finished before the next write starts.
class LayoutReading : public ::testing::Test {
 protected:
  std::filesystem::path workbook(const std::vector<TestSheet>& sheets, const std::string& name = "ledger.xlsx") {
    const auto bytes = testing::xlsx_workbook(sheets);
    const auto path = folder_ / name;
    // A workbook is a zip archive and contains zero bytes. Building the string from an iterator
    // pair keeps them, where building it from a plain character pointer would stop at the first.
    platform::testing::write_text(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // The file is always named ledger.xlsx here, which is the name the file_name check expects.
  // Leaving out the answers reads the sheet as if nobody had been asked anything yet.
  Result<LedgerReading, ProjectError> read(const std::vector<TestSheet>& sheets, const ReadAnswers& answers = {}) {
    return read_engagement_ledger_source(workbook(sheets), answers);
  }
  TempFolder folder_;
};

// Keeps the questions in the order they were raised, so comparing against a list checks their
// number and order as well as their ids.
std::vector<std::string> question_ids(const LedgerRead& read) {
  std::vector<std::string> ids;
  for (const ReadQuestion& q : read.questions) ids.push_back(q.id);
  return ids;
}

// Puts the header on 1-based row before + 1, so 2 gives row 3 and 0 gives row 1. The one posting
// below it has a single filled amount cell, which is why the disclosure in the template test
// speaks of 1 amount cell.
Rows with_header_at(std::size_t before, std::vector<std::string> header) {
  Rows rows(before, {"note"});
  rows.push_back(std::move(header));
  rows.push_back({"2024-03-05", "1000", "Bank", "Rent", "R1", "1,250.00", ""});
  return rows;
}

TEST_F(LayoutReading, TheTemplateHeaderIsRecognisedWithinTheFirstTenRows) {
  std::vector<std::string> capitals;
  // Lower case with a space on both sides turns "Date" into " date ", so recognition has to ignore
  // both case and outer spaces. The next two statements make the first two names upper case, which
  // mixes the styles within one header.
  for (const std::string& h : template_header) capitals.push_back(" " + text::ascii_lower(h) + " ");
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& c : capitals[0]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  capitals[1] = "ACCOUNT CODE";
  std::vector<std::string> acc = template_header;
  // One differing name is enough to lose the template, even though the other six still match.
  acc[1] = "Acc code";
  struct Case {
    std::string name;
    Rows rows;
    // The expected 1-based header row, or empty when the sheet must not be taken for the template.
    std::optional<std::uint32_t> template_row;
  };
  // The last two cases sit on either side of the limit: nine rows above put the header on row 10,
  // which is still searched, and ten rows above put it on row 11, which is not.
  const Case cases[] = {
      {"capitals at row 3", with_header_at(2, capitals), 3},
      {"Acc code in place of Account code", with_header_at(2, acc), std::nullopt},
      {"the tenth delivered row", with_header_at(9, template_header), 10},
      {"the eleventh delivered row", with_header_at(10, template_header), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reading = read({{"GL", "", c.rows, {}}});
    ASSERT_TRUE(reading) << reading.error().message;
    const LedgerRead& r = reading->read;
    // The reading has no template flag to test, so the first disclosure note stands in for one.
    // The empty check comes first because indexing an empty list is undefined.
    const bool is_template =
        !r.disclosure.empty() && r.disclosure[0].find("Ledvik GL template header") != std::string::npos;
    EXPECT_EQ(is_template, c.template_row.has_value());
    // A sheet that is not the template is checked for the missing note alone; its header row and
    // questions are not compared here.
    if (c.template_row) {
      EXPECT_EQ(r.header_row, *c.template_row);
      EXPECT_TRUE(r.questions.empty());
      EXPECT_EQ(r.mapping, interchange_column_mapping(SourceDateRole::Transaction));
    }
  }
}

TEST_F(LayoutReading, TemplateReadingNotesAndConventions) {
  // ISO dates prove no order: the template's day-first statement applies.
  auto reading = read({{"GL", "", with_header_at(2, template_header), {}}});
  ASSERT_TRUE(reading);
  const LedgerRead& r = reading->read;
  // The whole list is compared, so an added, missing or reordered note fails the test. Row 3 comes
  // from the two note rows above the header.
  EXPECT_EQ(r.disclosure,
            (std::vector<std::string>{
                "Row 3 is the Ledvik GL template header, so every column is known and nothing needs to be asked.",
                "The template states day-first dates, which applies where the values themselves do not prove an "
                "order.",
                "Amounts use a point decimal with comma thousands, proven against 1 amount cell."}));
  EXPECT_EQ(r.conventions.dates.convention, DateConvention::DayMonthYear);
  EXPECT_EQ(r.conventions.dates.required_field, DateField::Transaction);
  EXPECT_EQ(r.conventions.accepted_currency_tokens, (std::set<std::string>{"R", "ZAR"}));
  EXPECT_EQ(reading->file_name, "ledger.xlsx");

  // A date that can only be month first settles the order.
  Rows rows = with_header_at(0, template_header);
  // 13 cannot be a month, so this value overrides the day-first order that the template states.
  // The ISO date in the row above it does not conflict, as it proves neither order.
  rows.push_back({"04/13/2024", "1000", "Bank", "Rent", "R2", "", "10"});
  auto month = read({{"GL", "", rows, {}}});
  ASSERT_TRUE(month);
  EXPECT_EQ(month->read.conventions.dates.convention, DateConvention::MonthDayYear);
  // The proof takes the second place in the list, where the template's own day-first statement
  // stood in the reading above.
  EXPECT_EQ(month->read.disclosure[1], "Dates read month-first: '04/13/2024' can only be the month before the day.");
}

// A general ledger with a recognised header at row 3 and a title and period above it.
Rows general_ledger(const std::string& period_line, const std::vector<std::string>& dates) {
  // There is no Reference column, which leaves six recognised fields and puts Debit and Credit at
  // zero-based columns 4 and 5.
  Rows rows = {{"Acme (Pty) Ltd general ledger"},
               {period_line},
               {"Date", "Account code", "Account name", "Description", "Debit", "Credit"}};
  // Each date adds one row with one filled amount cell, so two dates give the 2 amount cells named
  // in the disclosure.
  for (const std::string& d : dates) rows.push_back({d, "1000", "Bank", "Rent", "1,250.00", ""});
  return rows;
}

// Follows each sheet from reading to import, so that the row found as the note, the row removed
// and the import's counts are proved to agree.
TEST_F(LayoutReading, TheTemplateNoteRowNeverReachesTheImport) {
  const std::string note =
      "Paste the ledger here: one row per GL line, dates as real Excel dates or day/month/year, amounts in the "
      "Debit and Credit columns. Delete nothing above this row.";
  const std::vector<std::string> line3 = {"2024-03-05", "1000", "Bank", "Rent", "R1", "1,250.00", ""};
  const std::vector<std::string> line4 = {"2024-03-06", "4000", "Sales", "Invoice", "INV1", "", "1,250.00"};
  struct Case {
    std::string name;
    Rows rows;
    // The 1-based row expected to be taken for the note, or empty when no row may be removed.
    std::optional<std::uint32_t> note_row;
    std::uint64_t imported;
    std::uint64_t blocked;  // a row that is not the bare note below the header is imported as it stands
  };
  // The counts leave out the header and a removed note. The downloaded template has four rows,
  // less header and note, which gives 2 imported. With the note further down nothing is removed,
  // so 3 rows are imported, and the note among them is blocked.
  const Case cases[] = {
      {"the template as downloaded", {template_header, {note}, line3, line4}, 2, 2, 0},
      {"the note repeated across its merge", {template_header, Rows::value_type(7, note), line3, line4}, 2, 2, 0},
      {"the note deleted, a GL line in row 2", {template_header, line3, line4}, std::nullopt, 2, 0},
      {"the note with an amount beside it", {template_header, {note, "", "", "", "", "5.00", ""}, line3}, std::nullopt, 2, 1},
      {"the note further down", {template_header, line3, {note}, line4}, std::nullopt, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = workbook({{"GL", "", c.rows, {}}});
    auto reading = read_engagement_ledger_source(path, {});
    ASSERT_TRUE(reading) << reading.error().message;
    const LedgerRead& r = reading->read;
    // These three are assertions that stop the test, because the import below dereferences the
    // mapping and relies on the header being row 1.
    ASSERT_EQ(r.header_row, 1u);
    ASSERT_TRUE(r.questions.empty());
    ASSERT_TRUE(r.mapping);
    // The sheet is loaded again from the same file, since the reading carries the layout and not
    // the rows.
    auto sheet = workbook::load_source_workbook(path, r.sheet_name);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(template_note_row(*sheet, r.header_row), c.note_row);
    const workbook::SourceSheet kept = without_template_note(*sheet, r.header_row);
    // At most one row may go. A larger difference would mean that ledger lines were lost along
    // with the note.
    EXPECT_EQ(kept.rows.size(), sheet->rows.size() - (c.note_row ? 1 : 0));
    auto import = run_workbook_import(kept, {r.header_row, *r.mapping, r.conventions, r.requirements, {}});
    ASSERT_TRUE(import) << import.error().display();
    EXPECT_EQ(import->summary.source_rows, c.imported);
    EXPECT_EQ(import->summary.blocked, c.blocked);
    // Together with the two counts above, this proves that no row was excluded or sent to review.
    EXPECT_EQ(import->summary.ready, c.imported - c.blocked);
  }
}

// Covers a sheet that is not the template but proves everything by itself. 13/04/2024 settles the
// day-first order, which then also decides 01/05/2024, a date that could be read either way.
TEST_F(LayoutReading, GeneralReadingDisclosureAndMapping) {
  auto reading = read({{"GL", "", general_ledger("Period 2024-03-01 to 2025-02-28", {"13/04/2024", "01/05/2024"}), {}}});
  ASSERT_TRUE(reading) << reading.error().message;
  const LedgerRead& r = reading->read;
  EXPECT_EQ(r.sheet_name, "GL");
  EXPECT_EQ(r.header_row, 3u);
  EXPECT_TRUE(r.questions.empty());
  EXPECT_EQ(r.disclosure,
            (std::vector<std::string>{
                "Row 3 is the column header, naming 6 recognised fields.",
                "Dates read day-first: '13/04/2024' can only be the day before the month.",
                "The ledger states its own period; dates outside 2024-03-01 to 2025-02-28 will be flagged for "
                "review, never silently dropped.",
                "Amounts sit in separate debit and credit columns, read exactly as printed.",
                "Amounts use a point decimal with comma thousands, proven against 2 amount cells."}));
  ASSERT_TRUE(r.mapping);
  ColumnMapping expected;
  // Column positions are zero-based while header_row is 1-based, so Debit in the fifth column is 4
  // and Credit in the sixth is 5.
  expected.amount = DebitCreditAmounts{4, 5, PositiveSide::DebitPositive};
  expected.transaction_date = 0;
  expected.account_code = 1;
  expected.account_name = 2;
  expected.description = 3;
  EXPECT_EQ(*r.mapping, expected);
  EXPECT_EQ(r.conventions.dates.expected_from, "2024-03-01");
  EXPECT_EQ(r.conventions.dates.expected_to, "2025-02-28");
  EXPECT_EQ(r.conventions.dates.required_field, DateField::Transaction);
  EXPECT_EQ(r.requirements, (ImportRequirements{SamplingUnitKind::Line, true}));
  EXPECT_EQ(r.proposal.header_row, 3u);
}

TEST_F(LayoutReading, StatedPeriodForms) {
  struct Case {
    std::string line;
    // The expected start in ISO form. Empty means that neither end of a period may be taken from
    // the line.
    std::optional<std::string> from;
  };
  // The period is taken in English or Afrikaans, in either case of the joining word. 01/03/2024
  // becomes 2024-03-01 because the ledger's own 13/04/2024 has proved day-first. A bare pair of
  // dates without the leading word gives no period, and neither does a line with one date.
  const Case cases[] = {
      {"Period 2024-03-01 to 2025-02-28", "2024-03-01"},
      {"Tydperk 2024-03-01 TOT 2025-02-28", "2024-03-01"},
      {"Period 01/03/2024 to 28/02/2025", "2024-03-01"},
      {"2024-03-01 - 2025-02-28", std::nullopt},
      {"Period to 2025-02-28", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto reading = read({{"GL", "", general_ledger(c.line, {"13/04/2024"}), {}}});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->read.conventions.dates.expected_from, c.from);
    // Both ends are set or neither is, so half a period never reaches the conventions.
    EXPECT_EQ(reading->read.conventions.dates.expected_to.has_value(), c.from.has_value());
  }
  // With the order undecided no period is looked for.
  auto undecided = read({{"GL", "", general_ledger("Period 2024-03-01 to 2025-02-28", {"03/04/2024"}), {}}});
  // The period line here is the one that worked in the first case. What differs is the ledger date
  // 03/04/2024, which fits both orders.
  ASSERT_TRUE(undecided);
  EXPECT_FALSE(undecided->read.conventions.dates.expected_from);
}

// Both parts of 03/04/2024 and 05/06/2024 are 12 or less, so neither date can rule out an order.
// The same sheets are read without an answer and then with one.
TEST_F(LayoutReading, AmbiguousDatesAskAndTheAnswerDecides) {
  const std::vector<TestSheet> sheets = {{"GL", "", general_ledger("", {"03/04/2024", "05/06/2024"}), {}}};
  auto asked = read(sheets);
  ASSERT_TRUE(asked);
  // The convention stays undecided while the question is open; no order is assumed on the reader's
  // behalf.
  EXPECT_EQ(asked->read.conventions.dates.convention, DateConvention::AutoSafe);
  ASSERT_EQ(question_ids(asked->read), std::vector<std::string>{"date_order"});
  const ReadQuestion& q = asked->read.questions[0];
  EXPECT_EQ(q.prompt,
            "Is '03/04/2024' the 3rd of month 4 (day first) or the 4th of month 3 (month first)? Every date in this "
            "ledger is written this way, so the sheet cannot answer for itself.");
  EXPECT_EQ(q.options, (std::vector<ReadOption>{{"day_month_year", "Day first (South African ledgers)"},
                                                {"month_day_year", "Month first"}}));
  struct Case {
    std::string answer;
    DateConvention convention;
    std::string choice;
  };
  // An answer that is not one of the offered ids counts as day-first, and the note then says day
  // first as well.
  const Case cases[] = {{"month_day_year", DateConvention::MonthDayYear, "month first"},
                        {"day_month_year", DateConvention::DayMonthYear, "day first"},
                        {"anything", DateConvention::DayMonthYear, "day first"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto answered = read(sheets, {{"date_order", c.answer}});
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->read.questions.empty());
    EXPECT_EQ(answered->read.conventions.dates.convention, c.convention);
    const auto& notes = answered->read.disclosure;
    // The search accepts the note at any place in the list, so this test does not depend on which
    // other notes are present.
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "Date order could not be proven from the sheet and was chosen by the auditor: " + c.choice +
                            "."),
              notes.end());
  }
}

TEST_F(LayoutReading, TheSheetChosen) {
  // Two account-code columns leave a point unresolved at medium confidence.
  const Rows unresolved = {{"Date", "Account", "Account code", "Debit", "Credit"},
                           {"2024-04-01", "1", "1000", "5", ""}};
  // Each account and amount column is named once, so nothing is left to ask about this layout.
  const Rows resolved = {{"Date", "Account code", "Debit", "Credit"}, {"2024-04-01", "1000", "5", ""}};
  const Rows no_amount = {{"Date", "Account code", "Description"}, {"2024-04-01", "1000", "Rent"}};
  struct Case {
    std::string name;
    std::vector<TestSheet> sheets;
    std::string chosen;
  };
  // Between sheets that are equally uncertain the later one wins, while the first resolved sheet
  // with amounts wins over a later one like it. In the hidden case the hidden sheet would have
  // been the better choice, so picking Two proves that it was skipped.
  const Case cases[] = {
      {"both medium and unresolved: the second", {{"One", "", unresolved, {}}, {"Two", "", unresolved, {}}}, "Two"},
      {"the first resolved sheet with amounts", {{"One", "", unresolved, {}}, {"Two", "", resolved, {}},
                                                 {"Three", "", resolved, {}}}, "Two"},
      {"higher confidence over order", {{"One", "", unresolved, {}}, {"Two", "", no_amount, {}}}, "One"},
      {"hidden sheets are not read", {{"One", "hidden", resolved, {}}, {"Two", "", unresolved, {}}}, "Two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reading = read(c.sheets);
    ASSERT_TRUE(reading) << reading.error().message;
    EXPECT_EQ(reading->read.sheet_name, c.chosen);
    // The proposal must belong to the chosen sheet too, or its unresolved points would describe a
    // different layout from the mapping.
    EXPECT_EQ(reading->read.proposal.sheet_name, c.chosen);
  }
  auto questions = read({{"One", "", unresolved, {}}, {"Two", "", unresolved, {}}});
  ASSERT_TRUE(questions);
  // The number in the id is the position of the point in the proposal's unresolved list, and that
  // entry's text is used as the prompt.
  EXPECT_EQ(question_ids(questions->read), std::vector<std::string>{"unresolved_0"});
  EXPECT_EQ(questions->read.questions[0].prompt, questions->read.proposal.unresolved[0]);
  // An open question does not withhold the mapping here, in contrast to a sheet without a header.
  ASSERT_TRUE(questions->read.mapping);
}

TEST_F(LayoutReading, NoHeaderAsksAndLeavesNoMapping) {
  auto reading = read({{"GL", "", {{"alpha", "beta"}, {"gamma", "delta"}}, {}}});
  ASSERT_TRUE(reading);
  const LedgerRead& r = reading->read;
  // Row 1 is the value reported when no header is found, so header_row alone does not tell whether
  // there is one. The no_header question does.
  EXPECT_EQ(r.header_row, 1u);
  // Stops the test before the first question is indexed, which would be undefined on an empty
  // list.
  ASSERT_FALSE(r.questions.empty());
  EXPECT_EQ(r.questions[0].id, "no_header");
  EXPECT_EQ(r.questions[0].prompt,
            "No row in this sheet reads as a column header, so the layout must be described by hand.");
  EXPECT_TRUE(r.questions[0].options.empty());
  EXPECT_EQ(question_ids(r), (std::vector<std::string>{"no_header", "unresolved_0"}));
  EXPECT_FALSE(r.mapping);
  EXPECT_FALSE(r.conventions.dates.required_field);
  auto json = records::to_compact_text(r);
  ASSERT_TRUE(json);
  // The key is written with a null value and not left out, so a consumer of the JSON can count on
  // finding it.
  EXPECT_NE(json->find(R"("mapping":null)"), std::string::npos);
}

// Workbook failures share one code, while packet failures have a code for an unreadable file and
// another for invalid content.
TEST_F(LayoutReading, Refusals) {
  auto hidden = read({{"GL", "hidden", {{"Date", "Debit", "Credit"}}, {}}});
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error(), field_error("AUDIT_LEDGER_READ_FAILED", "The workbook contains no visible sheets to read."));

  auto missing = read_engagement_ledger_source(folder_ / "gone.xlsx", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "AUDIT_LEDGER_READ_FAILED");
  // rfind with position 0 tests for a prefix. The rest of the message is left open.
  EXPECT_EQ(missing.error().message.rfind("Cannot read workbook: ", 0), 0u);

  platform::testing::write_text(folder_ / "not.xlsx", "plain text");
  auto garbage = read_engagement_ledger_source(folder_ / "not.xlsx", {});
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().code, "AUDIT_LEDGER_READ_FAILED");

  auto no_packet = read_engagement_ledger_source(folder_ / "gone.interchange.json", {});
  ASSERT_FALSE(no_packet);
  EXPECT_EQ(no_packet.error().code, "AUDIT_INTERCHANGE_UNAVAILABLE");
  EXPECT_EQ(no_packet.error().message.rfind("The interchange file could not be read: ", 0), 0u);

  // The name ends in plain .json, without the interchange part, and still goes to the packet
  // reader, as the expected code shows.
  platform::testing::write_text(folder_ / "bad.json", "{not json");
  auto invalid = read_engagement_ledger_source(folder_ / "bad.json", {});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), field_error("AUDIT_INTERCHANGE_INVALID", "That file is not JSON."));
}

TEST_F(LayoutReading, AnInterchangePacketIsReadWithoutQuestions) {
  namespace fixtures = interchange_import::testing;
  auto file = fixtures::packet(core::interchange::version_plain,
                               {fixtures::posting(2, 10), fixtures::posting(3, -10)});
  auto text = core::interchange::write_interchange_packet(file);
  ASSERT_TRUE(text);
  platform::testing::write_text(folder_ / "cleaned-gl.interchange.json", *text);
  // The date_order answer is passed on purpose although it fits no option. The conventions
  // compared below are the fixed packet ones, so the answer has had no effect.
  auto reading = read_engagement_ledger_source(folder_ / "cleaned-gl.interchange.json", {{"date_order", "x"}});
  ASSERT_TRUE(reading) << reading.error().message;
  EXPECT_EQ(reading->file_name, "cleaned-gl.interchange.json");
  EXPECT_EQ(reading->path, (folder_ / "cleaned-gl.interchange.json").string());
  const LedgerRead& r = reading->read;
  EXPECT_EQ(r.sheet_name, "GL");
  EXPECT_EQ(r.header_row, 1u);
  EXPECT_TRUE(r.questions.empty());
  // A packet gets the same column mapping as the template header does in a workbook.
  EXPECT_EQ(r.mapping, interchange_column_mapping(SourceDateRole::Transaction));
  EXPECT_EQ(r.conventions, interchange_import_conventions(SourceDateRole::Transaction));
  EXPECT_EQ(r.disclosure, interchange_read_notes(file, SourceDateRole::Transaction));
  EXPECT_EQ(r.proposal.sheet_name, "GL");
  EXPECT_EQ(r.proposal.header_row, 1u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::ledger_reading
