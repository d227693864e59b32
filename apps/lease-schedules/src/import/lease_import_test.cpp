// The lease import and its template through the real dispatcher, on small
// workbooks written here.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "commands/command_table.hpp"
#include "engine/checks/input_checks.hpp"
#include "import/lease_import.hpp"
#include "import/lease_import_template.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/workbook_fixtures.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/audited_save.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace ts = program_kit::test_support;
namespace wb = import::workbook;
using ts::Answer;

// The UTF-8 bytes of the em dash, written as escapes so that the comparison does not depend on how
// this source is encoded. The warnings' texts and the audit event's description are both matched
// with it.
const std::string em = "\xE2\x80\x94";

// ---- Workbooks written for the tests ---------------------------------------------

using CellValue = std::variant<std::monostate, std::string, double>;
using SheetRows = std::vector<std::vector<CellValue>>;
// A cell's place is its index: rows[r][c] goes to the zero-based row r and column c, and the rows
// may differ in length. A std::monostate cell and an empty row leave a real gap in the file, which
// is not the same as a cell holding blanks.
struct TestSheet {
  std::string name;
  SheetRows rows;
  bool hidden = false;
};

// A read that fails is a non-fatal failure followed by an empty vector, since gtest's ASSERT
// macros cannot be used in a function that returns a value. The caller goes on with zero bytes and
// usually fails again at its own check.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  auto text = ts::read_text(path);
  EXPECT_TRUE(text) << path;
  return text ? std::vector<std::uint8_t>(text->begin(), text->end()) : std::vector<std::uint8_t>();
}

// Writes the sheets with libxlsxwriter to a real file, closes it and answers the file's bytes. The
// import is therefore tested on a whole xlsx container and not on prepared cell data.
std::vector<std::uint8_t> workbook_of(const fs::path& folder, const std::vector<TestSheet>& sheets) {
  // The count runs on for the whole process, so several workbooks built in one test's folder get
  // different names and none overwrites another.
  static int written = 0;
  const fs::path path = folder / ("import-" + std::to_string(++written) + ".xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  std::vector<lxw_worksheet*> added;
  for (const TestSheet& sheet : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.c_str());
    // Keeps the sheet pointers in the order of `sheets`, because the two loops below find a
    // sheet's handle by the same index.
    added.push_back(ws);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        // A std::monostate cell matches neither branch, so nothing is written for it, not even a
        // blank cell.
        if (const auto* text = std::get_if<std::string>(&sheet.rows[r][c])) {
          worksheet_write_string(ws, row, col, text->c_str(), nullptr);
        } else if (const auto* number = std::get_if<double>(&sheet.rows[r][c])) {
          worksheet_write_number(ws, row, col, *number, nullptr);
        }
      }
    }
  }
  // The library makes the first sheet active unless told otherwise, and a hidden sheet cannot be
  // the active one. So the first visible sheet is activated: for a hidden sheet 0 and a visible
  // sheet 1 that is sheet 1, and the loop stops there.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].hidden) continue;
    worksheet_activate(added[i]);
    break;
  }
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].hidden) worksheet_hide(added[i]);
  }
  // Closing is what assembles and writes the xlsx file, and it frees the book and its sheets as
  // well. The bytes can be read only after it, and neither `book` nor the pointers in `added` may
  // be used from here on.
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  return read_bytes(path);
}

// Taken from the import's own heading list, so the heading row here follows it when a heading is
// renamed. The order of cells in lease_row does not follow by itself and has to be changed along
// with it.
std::vector<CellValue> headings() {
  std::vector<CellValue> out;
  for (std::string_view h : lease_import_headings) out.emplace_back(std::string(h));
  return out;
}

// One lease row in the column order of the headings.
std::vector<CellValue> lease_row(std::string number, CellValue liability = 90000.0, CellValue rou = 90000.0,
                                 CellValue rate = 0.0, std::string start = "2024-01-01", std::string end = "2024-12-31",
                                 std::string imported = "2024-04-01") {
  // With the defaults the lease runs for the twelve months of 2024 and is imported after three.
  // The 90,000.00 left over nine months at 0 % makes 10,000.00 a month, which agrees with both
  // stated balances, so a default row imports without a warning. A test changes just the argument
  // it is about.
  return {std::move(number), std::string("Lessor"), std::move(start), std::move(end), std::move(imported),
          std::move(liability), std::move(rou), std::move(rate)};
}

// ---- Cells as the import reads them ---------------------------------------------------

// Each cell kind of the reader as the lease import's cell: whole numbers are
// integers, other numbers keep their stored decimal text (exact), numbers
// formatted as dates go by their serial; under the amount and rate headings
// no number is a date.
TEST(LeaseImportCells, KindsAndTexts) {
  testing::StorageHome home;
  const fs::path path = home.temporary() / "cells.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Cells");
  // The number format is the one thing that sets the date cell in column 3 apart from the plain
  // numbers: an xlsx file stores a date as a number with a date format on it.
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd/mm/yyyy");
  worksheet_write_number(sheet, 0, 0, 45000, nullptr);
  // A tie at two places: 1234.005 lies midway between 1234.00 and 1234.01 and is expected to land
  // on 1234.00, which prints as 1234 without trailing zeros.
  worksheet_write_number(sheet, 0, 1, 1234.005, nullptr);
  worksheet_write_number(sheet, 0, 2, 12.5, nullptr);
  worksheet_write_number(sheet, 0, 3, 45306, date);
  worksheet_write_string(sheet, 0, 4, "  text  ", nullptr);
  worksheet_write_boolean(sheet, 0, 5, 1, nullptr);
  // 9999 is a whole number like 45000, yet it is expected to stay a number in both readings: it
  // lies outside the range that is taken for serial dates.
  worksheet_write_number(sheet, 0, 6, 9999, nullptr);
  // The fraction of a serial date is the time of day. Read as a date, 45000.75 loses it and gives
  // the same day as 45000; read as a number, it keeps it.
  worksheet_write_number(sheet, 0, 7, 45000.75, nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  auto read = wb::read_workbook(read_bytes(path), import::SourceLimits{});
  ASSERT_TRUE(read) << read.error().description;
  const wb::Sheet& cells = read->sheets()[0];
  // One cell of row 0 with its expected kind and two expected texts. as_dates is cell_text as
  // called by default, where a plain number in the serial range becomes a day; as_numbers is the
  // reading with SerialNumbers::AsNumbers. A cell formatted as a date gives the day in both.
  struct Case {
    std::uint32_t column;
    LeaseCell::Kind kind;
    std::string as_dates, as_numbers;
  };
  const Case cases[] = {
      {0, LeaseCell::Kind::Integer, "2023-03-15", "45000"},
      {1, LeaseCell::Kind::Float, "1234", "1234"},
      {2, LeaseCell::Kind::Float, "12.5", "12.5"},
      {3, LeaseCell::Kind::DateTime, "2024-01-15", "2024-01-15"},
      {4, LeaseCell::Kind::Text, "text", "text"},
      {5, LeaseCell::Kind::Boolean, "true", "true"},
      {6, LeaseCell::Kind::Integer, "9999", "9999"},
      {7, LeaseCell::Kind::Float, "2023-03-15", "45000.75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    auto cell = cells.find(0, c.column);
    ASSERT_TRUE(cell);
    const LeaseCell lease_cell = lease_cell_of(*cell, cells.date_system());
    EXPECT_EQ(lease_cell.kind, c.kind);
    EXPECT_EQ(cell_text(lease_cell), c.as_dates);
    EXPECT_EQ(cell_text(lease_cell, SerialNumbers::AsNumbers), c.as_numbers);
  }

  // A date of a workbook counting from 1904 is the same calendar day.
  auto mac = wb::read_workbook(import::testing::workbook_fixture("openpyxl_1904.xlsx"), import::SourceLimits{});
  ASSERT_TRUE(mac) << mac.error().description;
  // Without this check the date below could pass on a workbook of the other system. The two
  // systems lie 1,462 days apart, so a serial counted from the wrong start would be off by about
  // four years.
  ASSERT_EQ(mac->date_system(), wb::DateSystem::from1904);
  auto first = mac->sheets()[0].find(0, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(cell_text(lease_cell_of(*first, mac->date_system())), "2024-03-31");

  // A stored decimal beyond what a double holds is rounded from its own digits.
  LeaseCell exact;
  // The cell is filled by hand to set its two sources against each other. The stored digits lie
  // just above the midpoint of 0.12 and 0.13 and round up; the double has lost that last digit and
  // sits on the midpoint.
  exact.kind = LeaseCell::Kind::Float;
  exact.number = 0.125000000000000001;  // the double is 0.125 exactly
  exact.text = "0.125000000000000001";
  EXPECT_EQ(cell_text(exact), "0.13");
  // With no stored text the double is what remains to round: 0.125 exactly, a tie, which goes to
  // 0.12.
  exact.text.clear();
  EXPECT_EQ(cell_text(exact), "0.12");
}

// ---- The command through the dispatcher ----------------------------------------------

class LeaseImportCommand : public ::testing::Test {
 protected:
  // The same workspace goes into memory and onto disk, with c1 active and c2 beside it. Both are
  // needed: the commands run on state_, while events_on_disk expects a workspace file even when a
  // test's import is refused.
  LeaseImportCommand() {
    WorkspaceState workspace;
    workspace.active_company_id = "c1";
    workspace.companies = {company("c1", "Acme"), company("c2", "Other")};
    state_ = std::make_unique<CompanyState>(workspace);
    EXPECT_TRUE(save_workspace_state(workspace));
  }
  // The id source and the dialog script are settings of the whole process. Putting them back here
  // rather than at the end of a test also covers a test that a failed ASSERT ends early.
  ~LeaseImportCommand() override {
    set_import_lease_id_source({});
    ts::set_env("LEDVIK_DIALOG_SCRIPT", std::nullopt);
  }
  static CompanyProfile company(std::string id, std::string name) {
    CompanyProfile c;
    c.id = std::move(id);
    c.name = std::move(name);
    give_default_entity_prime(c);
    return c;
  }

  // The calls of one test share state_ and the stored files, so a second import adds to what the
  // first one left. Tests that expect an exact number of leases count on this.
  Answer call(const std::string& name, const std::string& args = "{}") {
    return ts::call_and_wait([&](platform::CommandCall& c) { return dispatch_lease_command_in(*state_, c); }, name,
                             args);
  }
  // Sends the workbook inside the JSON request as a list of byte numbers. `company` is pasted
  // between quotes without escaping, so it must hold no character that JSON would have to escape.
  Answer import_bytes(const std::vector<std::uint8_t>& bytes, const std::string& company = "c1") {
    std::string content = ts::byte_list(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return call("import_leases",
                R"({"request":{"activeCompanyId":")" + company + R"(","xlsxContent":)" + content + "}}");
  }
  // The workbook as raw bytes beside the request, as the page sends a file.
  Answer import_raw(const std::vector<std::uint8_t>& bytes, const std::string& args = R"({"request":{"activeCompanyId":"c1"}})",
                    const std::string& key = std::string(import_bytes_key)) {
    // The request's JSON has no xlsxContent here; the bytes travel next to it under `key`. Passing
    // a different key lets a test show that the name counts, and not merely the presence of bytes.
    return ts::call_with_bytes_and_wait([&](platform::CommandCall& c) { return dispatch_lease_command_in(*state_, c); },
                                        "import_leases", args, key, std::string(bytes.begin(), bytes.end()));
  }
  Answer import_rows(const SheetRows& rows) { return import_bytes(workbook_of(home_.temporary(), {{"Leases", rows}})); }

  // Answers the refusal's message with its JSON quoting removed. An answer that is no JSON text
  // comes back in a marked form, so that the caller's comparison fails and shows what arrived
  // instead.
  static std::string refusal(const Answer& a) {
    EXPECT_TRUE(a.handled);
    EXPECT_FALSE(a.ok) << a.json;
    auto value = json::read_strict_json_value(a.json);
    if (!value || value->as_text() == nullptr) return "<not text: " + a.json + ">";
    return *value->as_text();
  }

  // Read together with events_on_disk: an event held in one place but not in the other would make
  // the state in memory and the saved workspace disagree, so the tests look at both.
  [[nodiscard]] std::vector<AuditEvent> events_in_memory() { return state_->copy()->audit_log; }
  [[nodiscard]] std::vector<AuditEvent> events_on_disk() {
    // Two layers are tested: the outer one says whether the read worked, the inner one whether
    // there was a workspace to read. The fixture has saved one, so a missing inner value is a
    // failure too.
    auto file = read_workspace_file(*workspace_file_path());
    EXPECT_TRUE(file && *file);
    return file && *file ? (*file)->audit_log : std::vector<AuditEvent>();
  }
  // Empty when there is no register file, which is how tests tell that a refused import wrote
  // nothing. When there is one, its exact text can be compared before and after.
  [[nodiscard]] std::optional<std::string> register_text() { return ts::read_text(*lease_register_path()); }
  // Replaces the whole register and logs no event, so a test can still expect an empty audit log
  // after it. The ASSERT ends just this helper; the calling test runs on.
  void put_register(std::vector<LeaseRecord> leases) {
    LeasePortfolio portfolio;
    portfolio.leases = std::move(leases);
    ASSERT_TRUE(save_lease_register(portfolio));
  }
  // A register of one lease of the other entity, `id`.
  void put_other_entity_lease(std::string id) {
    LeaseRecord other_entity;
    other_entity.id = std::move(id);
    other_entity.company_id = "c2";
    other_entity.input = testing::lease_a();
    put_register({other_entity});
  }

  // Declared before state_, so it is built first and destroyed last. The constructor's body
  // already saves a workspace and needs the storage home to be in place by then.
  testing::StorageHome home_;
  std::unique_ptr<CompanyState> state_;
};

// The refusals before any row: nothing stored, no event.
TEST_F(LeaseImportCommand, WorkbookLevelRefusals) {
  const auto tmp = home_.temporary();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // The start of the message, not the whole of it: after "Cannot read Excel file: " comes the
    // reader's own text, which the first case leaves open.
    std::string expected;
  };
  std::vector<std::uint8_t> not_a_zip = {'h', 'e', 'l', 'l', 'o'};
  // Six of the eight headings, with roua_at_import and interest_rate left out. The message names
  // the first missing one in the headings' order. There is no data row either, so the case also
  // shows that the columns are checked before the rows.
  SheetRows renamed = {{std::string("Lease Number"), std::string("Provider"), std::string("Start Date"),
                        std::string("End Date"), std::string("Import Date"), std::string("Liability At Import")}};
  const Case cases[] = {
      {"not a workbook", not_a_zip, "Cannot read Excel file: "},
      {"an xls workbook", import::testing::workbook_fixture("xlwt_ledger.xls"),
       "Cannot read Excel file: the file is not an xlsx workbook."},
      {"first sheet empty, second full", workbook_of(tmp, {{"Empty", {}}, {"Leases", {headings(), lease_row("L-1")}}}),
       "Import file is empty."},
      {"two headings missing", workbook_of(tmp, {{"Leases", renamed}}), "Missing required column 'roua_at_import'."},
      {"headings only", workbook_of(tmp, {{"Leases", {headings()}}}), "Import file contains no data rows."},
      {"only blank rows below", workbook_of(tmp, {{"Leases", {headings(), {std::string("   ")}, {}, {std::string(" ")}}}}),
       "Import file contains no data rows."},
      {"text only outside the columns",
       workbook_of(tmp, {{"Leases", {[] {
                                          // The ninth heading is one the import does not know, and
                                          // its row holds a text under that heading alone. That
                                          // text is enough to keep the row from counting as blank,
                                          // so it becomes row 2 and is refused for its first
                                          // missing field. Rows of spaces, as in the case above,
                                          // are dropped instead.
                                          auto row = headings();
                                          row.emplace_back(std::string("Comment"));
                                          return row;
                                        }(),
                                        {{}, {}, {}, {}, {}, {}, {}, {}, std::string("note")}}}}),
       "Row 2: Missing lease_number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The import after << runs just when the check fails, because gtest evaluates the streamed
    // part only then; it prints the whole message.
    EXPECT_TRUE(refusal(import_bytes(c.bytes)).starts_with(c.expected)) << refusal(import_bytes(c.bytes));
  }
  // One look after the loop covers the cases together, since a register or event left by an
  // earlier case would still be there.
  EXPECT_FALSE(register_text());
  EXPECT_TRUE(events_in_memory().empty());
  EXPECT_TRUE(events_on_disk().empty());
}

TEST_F(LeaseImportCommand, HeadingsInAnyFormAndOrderWithExtraColumns) {
  // After the unknown Comment column the eight headings stand in reverse order, with outer spaces,
  // a hyphen in place of a space and other capitals. The cells below follow the same order, so the
  // lease is read correctly only if columns are found by heading and not by position.
  SheetRows rows = {{std::string("Comment"), std::string("  Interest-Rate "), std::string("ROUA at import"),
                     std::string("Liability At Import"), std::string("Import Date"), std::string("End Date"),
                     std::string("Start Date"), std::string("Provider"), std::string("LEASE NUMBER")},
                    {std::string("ignored"), 0.0, 90000.0, 90000.0, std::string("2024-04-01"), std::string("2024-12-31"),
                     std::string("2024-01-01"), std::string("Lessor"), std::string("L-9")}};
  Answer a = import_rows(rows);
  ASSERT_TRUE(a.ok) << a.json;
  const LeasePortfolio stored = *load_lease_register();
  ASSERT_EQ(stored.leases.size(), 1u);
  EXPECT_EQ(stored.leases[0].input.contract.lease_number, "L-9");
  // Two spaces between the words match nothing.
  rows[0][8] = std::string("Lease  Number");
  // Outer spaces are forgiven and inner ones are not, so the doubled space makes the column count
  // as missing although the other seven still match.
  EXPECT_EQ(refusal(import_rows(rows)), "Missing required column 'lease_number'.");
}

// The first sheet is read even when it is hidden; no other sheet is.
TEST_F(LeaseImportCommand, TheHiddenFirstSheetIsTheOneRead) {
  Answer a = import_bytes(workbook_of(home_.temporary(), {{"Hidden", {headings(), lease_row("H-1")}, true},
                                                          {"Visible", {headings(), lease_row("V-1")}}}));
  ASSERT_TRUE(a.ok) << a.json;
  const LeasePortfolio stored = *load_lease_register();
  // A count of one also shows that V-1 of the visible sheet was not added after H-1.
  ASSERT_EQ(stored.leases.size(), 1u);
  EXPECT_EQ(stored.leases[0].input.contract.lease_number, "H-1");
}

TEST_F(LeaseImportCommand, RowFailuresNameTheKeptRowAndStoreNothing) {
  struct Case {
    const char* name;
    SheetRows rows;
    std::string expected;
  };
  // Rows are numbered after blank ones are dropped, with the headings as row 1. In the first case
  // L-2 stands in the sheet's fourth row but is the third one kept, hence "Row 3". A lone "%"
  // counts as no rate at all, and a row ending after the provider is refused for the provider
  // before its absent dates are looked at.
  const Case cases[] = {
      {"a blank row is not counted", {headings(), lease_row("L-1"), {}, lease_row("L-2", 90000.0, 90000.0, 0.0, "31/02/2024")},
       "Row 3: Invalid date '31/02/2024' (start_date)"},
      {"liability 0", {headings(), lease_row("L-1", 0.0)}, "Row 2: Invalid liability_at_import"},
      {"liability -5", {headings(), lease_row("L-1", -5.0)}, "Row 2: Invalid liability_at_import"},
      {"ROU -1", {headings(), lease_row("L-1", 90000.0, -1.0)}, "Row 2: Invalid roua_at_import"},
      {"liability as text", {headings(), lease_row("L-1", std::string("1 250 000"))}, "Row 2: Invalid liability_at_import"},
      {"rate missing", {headings(), lease_row("L-1", 90000.0, 90000.0, std::string("%"))}, "Row 2: Missing interest_rate"},
      {"import after the end", {headings(), lease_row("L-1", 90000.0, 90000.0, 0.0, "2024-01-01", "2024-12-31", "2025-01-01")},
       "Row 2: Import date falls outside lease term"},
      {"provider missing", {headings(), {std::string("L-1"), std::string("  ")}}, "Row 2: Missing provider"},
      {"a start 124,000 years back",
       {headings(), lease_row("L-1", 90000.0, 90000.0, 0.0, "-122026-01-01", "2026-12-31", "2026-04-01")},
       "Row 2: start_date must be between 1900-01-01 and 2199-12-31."},
      {"an end in the year 15000",
       {headings(), lease_row("L-1", 90000.0, 90000.0, 0.0, "2024-01-01", "+15000-12-31", "2024-04-01")},
       "Row 2: end_date must be between 1900-01-01 and 2199-12-31."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one state, which works because a refused import stores nothing: L-1 can come
    // back in case after case without being taken for a repeated number.
    EXPECT_EQ(refusal(import_rows(c.rows)), c.expected);
  }
  // The first case has a valid L-1 above the row that fails. That no register file exists shows
  // that good rows are not stored ahead of a bad one.
  EXPECT_FALSE(register_text());
}

// A repeated lease number stops the import at its row: the register is as it
// was, and no row's event is logged, in memory or on disk.
TEST_F(LeaseImportCommand, ARepeatedNumberStopsAtItsRowAndLogsNoEvent) {
  LeaseRecord other_entity;
  other_entity.id = "lease-7";
  other_entity.company_id = "c2";
  other_entity.input = testing::lease_a();
  other_entity.input.contract.lease_number = "L-1";
  put_register({other_entity});
  // The exact text is kept, so the comparison after the refusal would also notice a register
  // rewritten with the same leases in another form.
  const auto before = register_text();

  // " l-1 " repeats L-1 because outer spaces and capitals do not count when numbers are compared.
  // The repeat is found among the rows of this very import, before anything is stored, and the
  // message names the second of the two.
  EXPECT_EQ(refusal(import_rows({headings(), lease_row("L-1"), lease_row(" l-1 ")})),
            "Row 3: Lease number already exists");
  EXPECT_EQ(register_text(), before);
  EXPECT_TRUE(events_in_memory().empty());
  EXPECT_TRUE(events_on_disk().empty());

  // The other entity's L-1 never stood in the way.
  Answer a = import_rows({headings(), lease_row("L-1")});
  ASSERT_TRUE(a.ok) << a.json;
  // The other entity's lease and the new one, both numbered L-1: a number has to be unique within
  // its entity, not across the register.
  EXPECT_EQ(load_lease_register()->leases.size(), 2u);
}

TEST_F(LeaseImportCommand, AStaleActiveCompanyChangesNothing) {
  // c2 exists in the workspace but c1 is the active one. The request has to name the active
  // entity; naming a known one is not enough.
  EXPECT_EQ(refusal(import_bytes(workbook_of(home_.temporary(), {{"Leases", {headings(), lease_row("L-1")}}}), "c2")),
            "Active company changed. Refresh the workspace and try again.");
  EXPECT_FALSE(register_text());
  EXPECT_TRUE(events_in_memory().empty());
}

// Stated balances a cent from the engine's pass; two cents warn. The lease
// of 12 x 10,000.00 at 0 % has 90,000.00 of both left after three months.
TEST_F(LeaseImportCommand, OneCentIsNoWarningTwoCentsAre) {
  // L-1 and L-2 are one cent off, above and below, and pass quietly. L-4 shows where the expected
  // figure comes from: 90,000.02 over nine months is 10,000.00 a month once rounded to the cent,
  // and that payment leads back to 90,000.00, two cents below what the row states.
  Answer a = import_rows({headings(), lease_row("L-1", 90000.0, 90000.01), lease_row("L-2", 90000.0, 89999.99),
                          lease_row("L-3", 90000.0, 90000.02), lease_row("L-4", 90000.02, 90000.0),
                          lease_row("L-5", 90000.0, 0.0)});
  ASSERT_TRUE(a.ok) << a.json;
  json::Value value = ts::reply_value(a);
  ASSERT_TRUE(value.find("importedCount") && value.find("importedCount")->as_unsigned()) << a.json;
  // A warning does not hold a row back: the three leases with warnings are counted and stored like
  // the two without.
  EXPECT_EQ(*value.find("importedCount")->as_unsigned(), 5u);
  const auto* warnings = value.find("warnings")->as_array();
  ASSERT_NE(warnings, nullptr);
  std::vector<std::string> texts;
  for (const json::Value& w : *warnings) texts.push_back(*w.as_text());
  // Warnings come in row order, and the headings are row 1, so L-3, L-4 and L-5 are rows 4, 5 and
  // 6.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Row 4: roua_at_import (90000.02) differs from engine expected ROU at import date (90000.00) " +
                           em + " review before committing",
                       "Row 5: liability_at_import (90000.02) differs from engine expected balance at import date "
                       "(90000.00) " + em + " review before committing",
                       "Row 6: roua_at_import (0.00) differs from engine expected ROU at import date (90000.00) " +
                           em + " review before committing"}));
  // An ROU asset of 0 is imported.
  EXPECT_EQ(load_lease_register()->leases.size(), 5u);
}

// The template's example row, imported: the register written once, the
// workspace after each row, and the answer's portfolio that of get_leases.
TEST_F(LeaseImportCommand, TheTemplateExampleImports) {
  auto xlsx = build_lease_import_template();
  ASSERT_TRUE(xlsx) << xlsx.error();
  const fs::path data = *resolve_app_data_dir();
  // The watch has to be set before the import, since inotify reports only what happens after it.
  // The kernel queues the events, so they can be read once the import is done; non-blocking mode
  // makes the read return an error instead of waiting when the queue is empty.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, data.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);

  Answer a = import_bytes(std::vector<std::uint8_t>(xlsx->begin(), xlsx->end()));
  ASSERT_TRUE(a.ok) << a.json;

  std::map<std::string, int> written;
  // The bytes are read in place as inotify_event records, so the buffer needs that type's
  // alignment.
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Counts renames onto a name, the step by which a finished file takes its place. Closed
      // writes are watched as well but not counted, so writing a temporary file does not add to a
      // total.
      if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0) ++written[event->name];
      // Records vary in length: a fixed header followed by `len` bytes of padded name. Stepping by
      // the header alone would land inside the name.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  // A name that was not seen is created by operator[] with a count of 0, so a file that was not
  // written fails the comparison like one written twice.
  EXPECT_EQ(written[std::string(lease_register_file_name)], 1);
  EXPECT_EQ(written[std::string(workspace_file_name)], 1);

  const std::string warnings =
      R"({"importedCount":1,"warnings":["Row 2: liability_at_import (450000.00) differs from engine expected balance at import date (450000.10) )" +
      em + R"( review before committing","Row 2: roua_at_import (440000.00) differs from engine expected ROU at import date (407667.41) )" +
      em + R"( review before committing"],"portfolio":)";
  ASSERT_TRUE(a.json.starts_with(warnings)) << a.json;
  Answer listed = call("get_leases");
  ASSERT_TRUE(listed.ok) << listed.json;
  // The answer is its expected beginning, then the portfolio, then the brace closing the outer
  // object. What is left after the beginning must therefore equal the get_leases answer plus that
  // one brace.
  EXPECT_EQ(a.json.substr(warnings.size()), listed.json + "}");

  const LeasePortfolio stored = *load_lease_register();
  ASSERT_EQ(stored.leases.size(), 1u);
  const LeaseRecord& lease = stored.leases[0];
  EXPECT_EQ(lease.company_id, "c1");
  EXPECT_TRUE(lease.id.starts_with("lease-"));
  // The sheet states no payment; it is worked out from the balance. 450,000.00 at 8.5 % a year,
  // spread over the 42 months from July 2026 to December 2029 and paid in arrears, gives 12,424.57
  // a month.
  EXPECT_EQ(lease.input.financial.payment_amount, testing::dec("12424.57"));
  EXPECT_EQ(lease.input.financial.payment_frequency, PaymentTiming::Arrears);
  EXPECT_EQ(lease.input.financial.payment_interval, PaymentInterval::Monthly);
  EXPECT_EQ(lease.input.contract.asset_value, 440000.0);
  EXPECT_EQ(lease.input.contract.start_date, "2024-01-01");
  EXPECT_EQ(lease.input.contract.contract_end_date, "2029-12-31");
  // The stated balances are kept as the sheet gives them, 450,000 and 440,000, even though the
  // warnings above name other figures from the engine.
  EXPECT_EQ(lease.input.migration, (LeaseMigration{"2026-06-30", testing::dec("450000"), testing::dec("440000")}));
  EXPECT_TRUE(lease.result && lease.result_provenance);
  EXPECT_FALSE(lease.follow_entity_prime);
  EXPECT_NE(listed.json.find(R"("code":"verifiedCurrent")"), std::string::npos) << listed.json;

  // The one event must stand both in memory and in the saved workspace, and it must point to the
  // id under which the lease was stored.
  for (const auto& events : {events_in_memory(), events_on_disk()}) {
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target_id, lease.id);
    EXPECT_EQ(events[0].description,
              "Imported lease LEASE-001 " + em + " liability 450000.00, ROU 440000.00 at 2026-06-30");
  }
}

// The workbook sent raw beside the request imports as the same workbook sent
// as a list of numbers does; raw bytes sent for another name are no workbook.
TEST_F(LeaseImportCommand, TheWorkbookSentRawImportsLikeTheList) {
  const auto tmp = home_.temporary();
  Answer raw = import_raw(workbook_of(tmp, {{"Leases", {headings(), lease_row("R-1"), lease_row("R-2")}}}));
  ASSERT_TRUE(raw.ok) << raw.json;
  Answer listed = import_bytes(workbook_of(tmp, {{"Leases", {headings(), lease_row("J-1"), lease_row("J-2")}}}));
  ASSERT_TRUE(listed.ok) << listed.json;
  std::vector<std::string> numbers;
  const LeasePortfolio stored = *load_lease_register();
  for (const LeaseRecord& lease : stored.leases) numbers.push_back(lease.input.contract.lease_number);
  // Both ways of sending append in row order, and the later import follows the earlier one.
  EXPECT_EQ(numbers, (std::vector<std::string>{"R-1", "R-2", "J-1", "J-2"}));
  EXPECT_EQ(events_on_disk().size(), 4u);
  EXPECT_TRUE(raw.json.starts_with(R"({"importedCount":2,"warnings":[],"portfolio":)")) << raw.json.substr(0, 200);

  // One workbook serves the three refusals below. It holds a valid row, so what is refused is the
  // request around it and not the sheet.
  const auto book = workbook_of(tmp, {{"Leases", {headings(), lease_row("R-3")}}});
  EXPECT_EQ(refusal(import_raw(book, R"({"request":{}})")),
            "invalid args `request` for command `import_leases`: missing field `activeCompanyId`");
  EXPECT_EQ(refusal(import_raw(book, R"({"request":{"activeCompanyId":"c2"}})")),
            "Active company changed. Refresh the workspace and try again.");
  EXPECT_EQ(refusal(import_raw(book, R"({"request":{"activeCompanyId":"c1"}})", "xlsxContent")),
            "invalid args `request` for command `import_leases`: missing field `xlsxContent`");
  // Still the four leases from before: R-3 was sent three times and stored none of them.
  EXPECT_EQ(load_lease_register()->leases.size(), 4u);
}

// The rows' events follow the register's write: a register that cannot be
// written leaves none, and a log that cannot be written puts the register
// back as it was; neither leaves a pending event behind.
TEST_F(LeaseImportCommand, EventsAreLoggedOnlyBesideTheWrittenRegister) {
  const auto tmp = home_.temporary();
  put_other_entity_lease("lease-7");
  const auto before = register_text();
  const fs::path data = *resolve_app_data_dir();
  // Counts the files in the data folder whose name pending_event_owner recognises. It looks at the
  // folder anew at each call, because the number is wanted during a save as well as after it.
  const auto pending_files = [&] {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(data)) n += pending_event_owner(entry.path().filename().string()) ? 1 : 0;
    return n;
  };
  // A folder where the file must go: the rename onto it fails.
  const auto block = [](const fs::path& file) {
    const fs::path aside = file.string() + ".aside";
    fs::rename(file, aside);
    fs::create_directories(file / "held");
    return aside;
  };
  // The folder has to go first, since the real file cannot be renamed onto a folder that holds
  // something.
  const auto unblock = [](const fs::path& file, const fs::path& aside) {
    fs::remove_all(file);
    fs::rename(aside, file);
  };
  // `step` is the moment within the save at which `file` gets blocked. At EventPutDown the
  // register is still to be written, so that write fails; at RegisterWritten the register is
  // already there and the workspace's log fails, which forces the register to be put back.
  struct Case {
    const char* name;
    AuditedSaveStep step;
    fs::path file;
  };
  const Case cases[] = {
      {"register refused", AuditedSaveStep::EventPutDown, *lease_register_path()},
      {"log refused", AuditedSaveStep::RegisterWritten, *workspace_file_path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<fs::path> aside;
    std::size_t pending_then = 0;
    // Called from inside the save at its steps; the others pass untouched. At the chosen one it
    // counts the pending files and then blocks the target, so pending_then shows that one event
    // file was down before the failure.
    set_audited_save_stop([&](AuditedSaveStep at) {
      if (at != c.step) return;
      pending_then = pending_files();
      aside = block(c.file);
    });
    const Answer a = import_rows({headings(), lease_row("L-1"), lease_row("L-2")});
    // The hook holds references to this round's locals, so it is removed before they go out of
    // scope and before an ASSERT can leave the test.
    set_audited_save_stop({});
    // `aside` is set by the hook alone. If it is empty the save did not reach the step, and the
    // checks below would say nothing about a blocked file.
    ASSERT_TRUE(aside);
    // The file has to be back before the checks, because register_text and events_on_disk read
    // from the very path that was blocked. In the second case the file is the workspace, and the
    // register compared with `before` is the one the save itself put back.
    unblock(c.file, *aside);
    EXPECT_FALSE(a.ok) << a.json;
    EXPECT_EQ(pending_then, 1u);
    EXPECT_EQ(pending_files(), 0u);
    EXPECT_EQ(register_text(), before);
    EXPECT_TRUE(events_in_memory().empty());
    EXPECT_TRUE(events_on_disk().empty());
  }
  // Unblocked, the same rows import whole, each lease beside its event.
  ASSERT_TRUE(import_rows({headings(), lease_row("L-1"), lease_row("L-2")}).ok);
  std::vector<std::string> ids;
  const LeasePortfolio stored = *load_lease_register();
  for (const LeaseRecord& lease : stored.leases) ids.push_back(lease.id);
  std::vector<std::string> targets = {"lease-7"};
  for (const AuditEvent& event : events_on_disk()) targets.push_back(event.target_id);
  // Leases and events are compared in order. Only lease-7 was put into the register without an
  // event, so its id is placed at the front by hand.
  EXPECT_EQ(targets, ids);
  EXPECT_EQ(pending_files(), 0u);
}

// Numbers in the serial-date range stay numbers under the amount and rate
// headings, and read as dates under the date headings.
TEST_F(LeaseImportCommand, AmountsInTheSerialRangeStayNumbers) {
  // 45292 is 2024-01-01 and 45657 2024-12-31 as serial dates.
  Answer a = import_rows({headings(), {std::string("N-1"), std::string("Lessor"), 45292.0, 45657.0,
                                       std::string("2024-04-01"), 45000.0, 45000.0, 0.0}});
  ASSERT_TRUE(a.ok) << a.json;
  const LeasePortfolio stored = *load_lease_register();
  ASSERT_EQ(stored.leases.size(), 1u);
  const LeaseRecord lease = stored.leases[0];
  EXPECT_EQ(lease.input.contract.start_date, "2024-01-01");
  EXPECT_EQ(lease.input.contract.contract_end_date, "2024-12-31");
  EXPECT_EQ(lease.input.migration->liability_at_import, testing::dec("45000"));
  EXPECT_EQ(lease.input.migration->rou_at_import, testing::dec("45000"));
  // The amount taken as a number and spread over the nine months left: 45,000 / 9 at 0 %. Had the
  // cell been read as a date, it would have been the day 2023-03-15 and no amount.
  EXPECT_EQ(lease.input.financial.payment_amount, testing::dec("5000"));
}

// Rows built within one millisecond, and a clock id the register already
// holds, take the next free numbers.
TEST_F(LeaseImportCommand, IdsOfOneMillisecondStayApart) {
  put_other_entity_lease("lease-1000");
  // The source gives the same id for each row, and the other entity's lease already holds it. The
  // number at its end is counted up until it is free, so the search covers the whole register and
  // the rows already built: the three rows become 1001, 1002 and 1003.
  set_import_lease_id_source([] { return std::string("lease-1000"); });
  Answer a = import_rows({headings(), lease_row("L-1"), lease_row("L-2"), lease_row("L-3")});
  ASSERT_TRUE(a.ok) << a.json;
  std::vector<std::string> ids;
  const LeasePortfolio stored = *load_lease_register();
  for (const LeaseRecord& lease : stored.leases) ids.push_back(lease.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"lease-1000", "lease-1001", "lease-1002", "lease-1003"}));
  std::vector<std::string> targets;
  for (const AuditEvent& event : events_on_disk()) targets.push_back(event.target_id);
  // The events carry the ids after counting up, not the one the source gave.
  EXPECT_EQ(targets, (std::vector<std::string>{"lease-1001", "lease-1002", "lease-1003"}));
}

// The register an import leaves is the one its file reads as, whatever
// wrote the register before: the next import and the next save of one of
// its leases write the whole register, byte for byte as it prints.
TEST_F(LeaseImportCommand, TheImportedRegisterIsTheOneItsFileHolds) {
  put_other_entity_lease("lease-7");
  // Parses the file's own text instead of asking load_lease_register, so that the two can be held
  // against each other.
  const auto file_register = [&] {
    auto read = read_lease_register_text(register_text().value_or(""));
    EXPECT_TRUE(read) << read.error();
    return read ? *read : LeasePortfolio();
  };
  // The register's pretty JSON form, the text its file is expected to hold byte for byte.
  const auto printed = [](const LeasePortfolio& portfolio) {
    auto whole = json::to_pretty_text(lease_register_to_value(portfolio));
    EXPECT_TRUE(whole);
    return whole ? *whole : "";
  };
  // Three things must agree: the number of leases in the file, the file's text and the same
  // register printed again, and what load_lease_register answers. A value that changes when
  // written and read back breaks the second or the third. The ASSERT ends the lambda only, not the
  // test.
  const auto kept_as_file = [&](std::size_t leases) {
    const LeasePortfolio stored = file_register();
    EXPECT_EQ(stored.leases.size(), leases);
    EXPECT_EQ(register_text(), printed(stored));
    auto kept = load_lease_register();
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(*kept, stored);
  };

  ASSERT_TRUE(import_rows({headings(), lease_row("L-1"), lease_row("L-2"), lease_row("L-3")}).ok);
  // The other entity's lease and the three rows.
  kept_as_file(4);

  // The expected register comes from the file, with one provider changed. Index 2 is the lease of
  // row L-2, after lease-7 and L-1. Saving that one record must leave the same text as printing
  // the whole register with the change in it.
  LeasePortfolio expected = file_register();
  expected.leases[2].input.contract.provider = "Edited Lessor";
  ASSERT_TRUE(put_lease_record(expected.leases[2]));
  EXPECT_EQ(register_text(), printed(expected));

  ASSERT_TRUE(import_rows({headings(), lease_row("L-4")}).ok);
  kept_as_file(5);
  // The import of L-4 must build on the register as last saved; starting from an older state would
  // bring the former provider back.
  EXPECT_EQ(file_register().leases[2].input.contract.provider, "Edited Lessor");
}

// ---- The template -------------------------------------------------------------------

// A number cell as a spreadsheet shows it under the template's two number
// formats (grouped with two places, or two places).
std::string shown_as_formatted(const wb::Cell& cell) {
  // A cell whose stored text is no decimal number, such as the lease number, is answered as it is
  // displayed. The stored text is used so that the figure is rounded from its own digits.
  auto value = Decimal::parse(cell.stored_text());
  if (!value) return cell.display_text();
  if (cell.number_format() == "#,##0.00") return format_money_text(*value).substr(2);  // without "R "
  if (cell.number_format() == "0.00") return fixed_places_text(*value, 2);
  return cell.display_text();
}

TEST_F(LeaseImportCommand, TheTemplateReadsBack) {
  Answer a = call("generate_lease_import_template");
  ASSERT_TRUE(a.ok) << a.json;
  // The workbook crosses raw, the whole answer: never a list of numbers.
  EXPECT_EQ(a.json, "null");
  ASSERT_EQ(a.runs, (std::vector<platform::ByteRun>{{"[]", a.bytes.size()}}));
  const std::vector<std::uint8_t> bytes(a.bytes.begin(), a.bytes.end());
  auto book = wb::read_workbook(bytes, import::SourceLimits{});
  ASSERT_TRUE(book) << book.error().description;
  ASSERT_EQ(book->sheets().size(), 1u);
  const wb::Sheet& sheet = book->sheets()[0];
  EXPECT_EQ(sheet.name(), "Lease Import");
  // Zero-based, first row and column to last: two rows by eight columns. A stray cell or a second
  // example row would widen the range.
  EXPECT_EQ(sheet.used_range(), (wb::CellRange{0, 0, 1, 7}));
  for (std::uint32_t c = 0; c < 8; ++c) {
    auto cell = sheet.find(0, c);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->display_text(), lease_import_headings[c]);
    EXPECT_TRUE(cell->bold());
  }
  struct Expected {
    std::uint32_t column;
    wb::CellKind kind;
    std::string display, format;
  };
  // The three dates are text cells despite their date format, so the import gets exactly the
  // characters shown and no serial number has to be converted. The amounts and the rate are true
  // numbers, and their grouping and decimals come from the format alone.
  const Expected example[] = {
      {0, wb::CellKind::text, "LEASE-001", "General"},
      {1, wb::CellKind::text, "Example Lessor Ltd", "General"},
      {2, wb::CellKind::text, "2024-01-01", "yyyy-mm-dd"},
      {3, wb::CellKind::text, "2029-12-31", "yyyy-mm-dd"},
      {4, wb::CellKind::text, "2026-06-30", "yyyy-mm-dd"},
      {5, wb::CellKind::number, "450000", "#,##0.00"},
      {6, wb::CellKind::number, "440000", "#,##0.00"},
      {7, wb::CellKind::number, "8.5", "0.00"},
  };
  for (const Expected& e : example) {
    auto cell = sheet.find(1, e.column);
    ASSERT_TRUE(cell) << e.column;
    EXPECT_EQ(cell->kind(), e.kind) << e.column;
    EXPECT_EQ(cell->display_text(), e.display) << e.column;
    EXPECT_EQ(cell->number_format(), e.format) << e.column;
    EXPECT_FALSE(cell->bold()) << e.column;
  }

  EXPECT_EQ(shown_as_formatted(*sheet.find(1, 5)), "450,000.00");
  EXPECT_EQ(shown_as_formatted(*sheet.find(1, 6)), "440,000.00");
  EXPECT_EQ(shown_as_formatted(*sheet.find(1, 7)), "8.50");
  EXPECT_FALSE(sheet.find(2, 0));

  // The widths and the amount columns' format, as the sheet's part states them.
  const std::string sheet_xml = [&] {
    const fs::path path = home_.temporary() / "template.xlsx";
    ts::write_text(path, std::string(bytes.begin(), bytes.end()));
    const fs::path out = home_.temporary() / "template-sheet.xml";
    // unzip -p sends the one part to standard output, so the program has to be installed where the
    // test runs. The paths stand in single quotes and must not contain one themselves.
    const std::string command = "unzip -p '" + path.string() + "' xl/worksheets/sheet1.xml > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ts::read_text(out).value_or("");
  }();
  // A width is stored with the cell's padding added: 16 characters of 7 pixels and 5 pixels of
  // padding make 117 / 7, cut down to a 256th, which is 16.7109375. Columns 3 to 5 share a width
  // and so stand in one element.
  for (const char* column : {R"(<col min="1" max="1" width="16.7109375" customWidth="1"/>)",
                             R"(<col min="2" max="2" width="24.7109375" customWidth="1"/>)",
                             R"(<col min="3" max="5" width="14.7109375" customWidth="1"/>)",
                             R"(<col min="8" max="8" width="12.7109375" customWidth="1"/>)"}) {
    EXPECT_NE(sheet_xml.find(column), std::string::npos) << column << "\n" << sheet_xml;
  }
  // The text stops at the style's opening quote: the amount columns must carry a style, but its
  // number depends on the order in which formats are registered and is left open.
  for (const char* column : {R"(<col min="6" max="6" width="18.7109375" style=")",
                             R"(<col min="7" max="7" width="18.7109375" style=")"}) {
    EXPECT_NE(sheet_xml.find(column), std::string::npos) << column << "\n" << sheet_xml;
  }

  // Its headings and example pass the import's checks.
  auto rows = read_lease_import_rows(bytes);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 1u);
  // A row is read into texts under the import's field names. The amounts come out as 450000 and
  // 440000, without the grouping that the format shows.
  EXPECT_EQ((*rows)[0], (ImportRow{{"lease_number", "LEASE-001"},
                                   {"provider", "Example Lessor Ltd"},
                                   {"start_date", "2024-01-01"},
                                   {"end_date", "2029-12-31"},
                                   {"import_date", "2026-06-30"},
                                   {"liability_at_import", "450000"},
                                   {"roua_at_import", "440000"},
                                   {"interest_rate", "8.5"}}));
}

TEST_F(LeaseImportCommand, TheTemplateSaveCancelsOrReplaces) {
  const fs::path target = home_.home() / "out" / "template.xlsx";
  int round = 0;
  // Prepares the answer to the next save dialog: a script holding a list with one JSON answer, and
  // the environment variable pointing to it. Each round has its own file name, because the log is
  // kept beside the script under the script's name.
  const auto answer_next = [&](const std::string& answer) {
    const fs::path script = home_.temporary() / ("dialog-" + std::to_string(++round) + ".json");
    ts::write_text(script, "[" + answer + "]");
    ts::set_env("LEDVIK_DIALOG_SCRIPT", script.string());
    return script;
  };

  const fs::path script = answer_next("null");
  Answer cancelled = call("save_lease_import_template");
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  EXPECT_FALSE(fs::exists(target));
  // The dialog is recorded even when it is cancelled, so its title, suggested file name and file
  // filter can be checked without a window.
  const std::string log = ts::read_text(script.string() + ".log").value_or("");
  EXPECT_NE(log.find(R"("title":"Save lease import template")"), std::string::npos) << log;
  EXPECT_NE(log.find("Ledvik_Lease_Import_Template.xlsx"), std::string::npos) << log;
  EXPECT_NE(log.find(R"({"extensions":["xlsx"],"name":"Excel"})"), std::string::npos) << log;

  fs::create_directories(target.parent_path());
  // The chosen path already holds a file that is no workbook. Reading a workbook back from it
  // afterwards shows that the old contents were replaced.
  ts::write_text(target, "an older file that is much longer than nothing at all");
  // The answer goes into the script as JSON, so the path is quoted and escaped; the same quoted
  // form is expected back from the command.
  answer_next(platform::json_quote(target.string()));
  Answer saved = call("save_lease_import_template");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, platform::json_quote(target.string()));
  auto book = wb::read_workbook(read_bytes(target), import::SourceLimits{});
  ASSERT_TRUE(book) << book.error().description;
  EXPECT_EQ(book->sheets()[0].name(), "Lease Import");

  answer_next(R"("relative/template.xlsx")");
  EXPECT_EQ(refusal(call("save_lease_import_template")), "Invalid save path.");
}

// ---- The fuzz target's seeds ----------------------------------------------------------

// The seeds of the workbook fuzz target are workbooks of these tests
// (written again with LEDVIK_WRITE_GENERATED=1); each still reads as it did.
TEST_F(LeaseImportCommand, TheFuzzSeedsAreTestWorkbooks) {
  const fs::path folder = fs::path(LEDVIK_SOURCE_DIR) / "apps/lease-schedules/src/import/fuzz-corpus/lease_import";
  const auto tmp = home_.temporary();
  struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string outcome;  // the rows read, or the refusal
  };
  auto xlsx = build_lease_import_template();
  ASSERT_TRUE(xlsx) << xlsx.error();
  // The outcome is that of reading rows, one stage before the fields are checked. That is why the
  // row starting in the year -122026 counts as "1 rows" here, while the import command refuses the
  // same dates.
  const std::vector<Seed> seeds = {
      {"template.xlsx", std::vector<std::uint8_t>(xlsx->begin(), xlsx->end()), "1 rows"},
      {"empty-first-sheet.xlsx", workbook_of(tmp, {{"Empty", {}}, {"Leases", {headings(), lease_row("L-1")}}}),
       "Import file is empty."},
      {"headings-only.xlsx", workbook_of(tmp, {{"Leases", {headings()}}}), "Import file contains no data rows."},
      {"blank-row-between.xlsx",
       workbook_of(tmp, {{"Leases", {headings(), lease_row("L-1"), {}, lease_row("L-2", std::string("R 1,250,000.00"),
                                                                                 std::string("\xE2\x82\xAC" "500"),
                                                                                 std::string("10.5%"), "15/01/2024",
                                                                                 "Jan 15, 2029", "45306")}}}),
       "2 rows"},
      {"hidden-first-sheet.xlsx",
       workbook_of(tmp, {{"Hidden", {headings(), lease_row("H-1")}, true}, {"Visible", {headings(), lease_row("V-1")}}}),
       "1 rows"},
      {"serial-numbers.xlsx",
       workbook_of(tmp, {{"Leases", {headings(), {std::string("N-1"), std::string("Lessor"), 45292.0, 45657.0,
                                                  std::string("2024-04-01"), 45000.0, 45000.0, 0.0}}}}),
       "1 rows"},
      {"dates-far-apart.xlsx",
       workbook_of(tmp, {{"Leases", {headings(), lease_row("F-1", 90000.0, 90000.0, 0.0, " -122026-01-01", "2026-12-31",
                                                           "2026-04-01")}}}),
       "1 rows"},
  };
  // The seeds are rewritten only when the variable is exactly "1". In a normal run the source tree
  // stays untouched.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(folder);
    for (const Seed& seed : seeds) ts::write_text(folder / seed.name, std::string(seed.bytes.begin(), seed.bytes.end()));
  }
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    // Reads the seed from the source tree and not the bytes built above, so a seed that is missing
    // or no longer matches its expected outcome fails the test.
    auto rows = read_lease_import_rows(read_bytes(folder / seed.name));
    EXPECT_EQ(rows ? std::to_string(rows->size()) + " rows" : rows.error(), seed.outcome);
  }
}

// ---- The expected balances -----------------------------------------------------------

TEST(LeaseImportExpectedBalances, TheTemplateExample) {
  ImportedLeaseTerms terms{"LEASE-001", "Example Lessor Ltd", "2024-01-01", "2029-12-31", "2026-06-30",
                           testing::dec("450000"), testing::dec("440000"), 8.5};
  auto input = imported_lease_input(terms, AccountingFramework::FullIfrs);
  ASSERT_TRUE(input) << input.error();
  EXPECT_EQ(input->financial.payment_amount, testing::dec("12424.57"));
  auto expected = expected_balances_at_import(*input);
  ASSERT_TRUE(expected) << expected.error();
  // Ten cents above the stated 450,000.00. The payment is rounded to the cent before the balance
  // is worked out from it, and that small difference adds up over the payments.
  EXPECT_EQ(expected->liability, testing::dec("450000.10"));
  // The 72 payments of 12,424.57 are worth about 698,858 at the start. Written down evenly over 72
  // months, 42 of which are left at the import date, that leaves 407,667.41.
  EXPECT_EQ(expected->rou_asset, testing::dec("407667.41"));
}

TEST(LeaseImportExpectedBalances, ImportOnTheLastDayRollsEveryPeriod) {
  // k is 13 for an import on the contract end date of a twelve-month lease.
  ImportedLeaseTerms terms{"L", "P", "2024-01-01", "2024-12-31", "2024-12-31", testing::dec("1200"),
                           testing::dec("0"), 0};
  auto input = imported_lease_input(terms, AccountingFramework::FullIfrs);
  ASSERT_TRUE(input) << input.error();
  // No later month is left to share the balance, so the 1,200 becomes a single payment instead of
  // being divided by zero periods.
  EXPECT_EQ(input->financial.payment_amount, testing::dec("1200"));
  auto expected = expected_balances_at_import(*input);
  ASSERT_TRUE(expected) << expected.error();
  // With the whole term rolled forward nothing is left of either balance. The stated liability of
  // 1,200 is not what the engine expects on that day; it only served to find the payment.
  EXPECT_EQ(expected->liability, testing::dec("0"));
  EXPECT_EQ(expected->rou_asset, testing::dec("0"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
