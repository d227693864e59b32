// The two lease workbooks, read back with the import foundation's reader and
// opened by LibreOffice, and the reporting commands through the real
// dispatcher with scripted save dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "engine/calendar/lease_calendar.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_sealing.hpp"
#include "exports/export_commands.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "reporting/snapshot.hpp"
#include "reporting/workbook.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace ts = program_kit::test_support;
namespace wb = import::workbook;
using ts::Answer;

// The text must be a valid decimal, since the parse result is dereferenced unchecked.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }

// Year-end month 2 matches the February reporting dates in the requests below. The name matters as
// well, because the suggested file names are made from it.
CompanyProfile company_named(std::string id, std::string name,
                             AccountingFramework framework = AccountingFramework::FullIfrs) {
  CompanyProfile c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.accounting_framework = framework;
  c.financial_year_end_month = 2;
  return c;
}

// The end date is fixed at 2031-02-28 and the start may vary. Seal for the company whose reports
// are to include the lease: the company gives both the record's `company_id` and the calculation
// context of the seal.
LeaseRecord sealed_for(const CompanyProfile& company, std::string id, std::string number, std::string start = "2026-03-01") {
  auto input = read_lease_input_json(
      R"({"framework":"fullIfrs","contract":{"leaseNumber":)" + platform::json_quote(number) +
      R"(,"provider":"Lessor","startDate":")" + start +
      R"(","contractEndDate":"2031-02-28","assetValue":0},"financial":{"borrowingRatePercent":10.5,)"
      R"("paymentFrequency":"arrears","paymentInterval":"monthly","paymentAmount":10000.00,)"
      R"("rateSource":"incrementalBorrowing"},"modifications":[]})");
  EXPECT_TRUE(input) << (input ? "" : input.error());
  // The id is part of the seal and is read here before it is moved into the record, so the two
  // steps must stay in this order.
  auto result = seal_lease_result(id, *input, lease_calculation_context(company));
  EXPECT_TRUE(result) << (result ? "" : result.error());
  LeaseRecord lease;
  lease.id = std::move(id);
  lease.company_id = company.id;
  lease.input = result->input;
  lease.result = result->result;
  lease.result_provenance = result->provenance;
  lease.updated_at = "2026-03-02T10:00:00Z";
  return lease;
}

wb::Workbook read_back(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // The span only views the bytes without copying them, so the string has to live at least until
  // the read returns.
  auto book = wb::read_workbook(std::span<const std::uint8_t>(data, bytes.size()), import::SourceLimits{});
  EXPECT_TRUE(book) << (book ? "" : book.error().description);
  return std::move(*book);
}

// The row counts from 1 as on screen and the column from 0, so (sheet, 8, 1) is cell B8.
// `Sheet::find` counts both from 0, and the same cell is `find(7, 1)` there. An absent cell and an
// empty one both give "".
std::string cell_text(const wb::Sheet& sheet, std::uint32_t row, std::uint32_t column) {
  auto cell = sheet.find(row - 1, column);
  return cell ? cell->display_text() : std::string();
}

// Every part of the package whose name holds `part`, concatenated.
std::string package_part(const std::string& bytes, std::string_view part) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto zip = platform::ZipArchive::open(std::span<const std::uint8_t>(data, bytes.size()));
  EXPECT_TRUE(zip);
  std::string out;
  // A package that did not open skips the loop and gives an empty string, after the failure has
  // been recorded above.
  for (std::size_t i = 0; zip && i < zip->entry_count(); ++i) {
    auto info = zip->entry(i);
    if (!info || info->name.find(part) == std::string::npos) continue;
    auto reader = zip->open_entry(i);
    char buffer[65536];
    for (;;) {
      auto got = reader->read(buffer, sizeof buffer);
      // A read error ends this entry in the same way as its end does, so the text may be shorter
      // than the part; the checks on the content then fail.
      if (!got || *got == 0) break;
      // A read may fill less than the buffer, so just the bytes reported are appended.
      out.append(buffer, *got);
    }
  }
  return out;
}

std::vector<std::string> sheet_names(const wb::Workbook& book) {
  std::vector<std::string> out;
  for (const wb::Sheet& sheet : book.sheets()) out.push_back(sheet.name());
  return out;
}

// A snapshot written by hand: the builder prints whatever it is given.
PortfolioReportingSnapshot hand_snapshot(std::vector<std::string> included_ids) {
  PortfolioReportingSnapshot s;
  s.company_id = "company-1";
  s.company_name = "Acme";
  s.reporting_date = "2027-02-28";
  s.period_start = "2026-03-01";
  s.snapshot_hash = "sha256:" + std::string(64, 'a');
  // Id and number are both the id here. The sheet names in the tests below ("L-1" for id "l1")
  // therefore come from the saved lease and not from this list.
  for (const std::string& id : included_ids) s.included.push_back({id, id});
  s.selected_count = s.included_count = static_cast<std::uint32_t>(included_ids.size());
  s.scope_complete = true;
  // The three movement amounts differ, so a figure printed in another's place is noticed. Payments
  // and depreciation are positive here and must come out negative in the lease note.
  s.liability_movement.payments = dec("1000");
  s.liability_movement.closing = dec("1250");
  s.net_lease_asset_movement.depreciation = dec("300");
  s.maturity_analysis = empty_maturity_buckets(AccountingFramework::FullIfrs);
  return s;
}

// This lease is not sealed and its rows are not a real schedule. It serves to check printing, for
// which the builder needs the saved result but no valid seal.
LeaseRecord hand_lease(std::string id, std::string number) {
  LeaseRecord lease;
  lease.id = id;
  lease.company_id = "company-1";
  lease.input.contract.lease_number = std::move(number);
  lease.input.contract.provider = "Lessor";
  lease.input.contract.start_date = "2026-03-01";
  lease.input.contract.contract_end_date = "2027-02-28";
  lease.updated_at = "2026-03-02";
  LeaseCalculationResult result;
  result.classification.framework_label = "IFRS 16";
  result.initial_lease_liability = dec("1000");
  result.initial_rou_asset = dec("1000");
  AmortizationRow row;
  row.period = 1;
  row.period_label = "P1";
  // Opening 1250 and payment -1250 show the thousands separator and the minus sign, and the
  // interest left at zero shows the dash, all in one row.
  row.opening_balance = dec("1250");
  row.payment = dec("-1250");
  result.amortization = {row};
  result.journals = {{"Lease payment", "P1", {{"Lease liability", dec("1250"), Decimal{}, "Rent"}}}};
  result.disclosure_note = "Note text.";
  lease.result = result;
  return lease;
}

TEST(LeaseWorkbook, SheetNames) {
  // A sheet name may have at most 31 characters. A second lease with this number needs " (2)", so
  // the name is cut to 27 to make 27 + 4 = 31.
  const std::string forty(40, 'x');
  struct Case {
    std::vector<std::string> numbers;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{"B-2", "b-2"}, {"B-2", "b-2 (2)"}},
      {{"Cover"}, {"Cover (2)"}},
      {{"cover"}, {"cover (2)"}},
      {{forty, forty}, {std::string(31, 'x'), std::string(27, 'x') + " (2)"}},
      {{"'''", "//", "  ", "a:b"}, {"Lease", "Lease (2)", "Lease (3)", "a b"}},
  };
  for (const Case& c : cases) {
    // The list starts with the fixed sheets in lower case, so a lease numbered "Cover" becomes
    // "Cover (2)". It is shared by the numbers of one case and grows with each name, but starts
    // afresh for the next case. Numbers with no usable characters left become "Lease" and are then
    // numbered like other duplicates.
    std::vector<std::string> used = {"cover", "consolidated amortisation", "lease note (ifrs 16)"};
    std::vector<std::string> got;
    for (const std::string& n : c.numbers) got.push_back(lease_sheet_name(n, used));
    EXPECT_EQ(got, c.names);
  }
  // In a workbook: lease order by lower-cased number, stable, after the three fixed sheets.
  const std::string bytes = *build_audit_pack_workbook(hand_snapshot({"l1", "l2", "l3"}),
                                                       {hand_lease("l1", "B-2"), hand_lease("l2", "b-2"),
                                                        hand_lease("l3", "A-9")},
                                                       std::nullopt);
  // "B-2" and "b-2" are equal in lower case, so they keep the order of l1 and l2, and the second
  // one to be named takes the suffix. "A-9" goes first although it was given last.
  EXPECT_EQ(sheet_names(read_back(bytes)),
            (std::vector<std::string>{"Cover", "Consolidated Amortisation", "Lease Note (IFRS 16)", "A-9", "B-2",
                                      "b-2 (2)"}));
}

TEST(LeaseWorkbook, CellsStylesAndLayout) {
  const std::string bytes = *build_audit_pack_workbook(hand_snapshot({"l1"}), {hand_lease("l1", "L-1")}, std::nullopt);
  const wb::Workbook book = read_back(bytes);
  const wb::Sheet& cover = *book.find_sheet("Cover");
  EXPECT_EQ(cell_text(cover, 1, 0), "Lease Schedules Audit Pack");
  EXPECT_EQ(cell_text(cover, 8, 1), "01/03/2026 to 28/02/2027");
  // The lease's last change in the suite's date form, not as stored.
  EXPECT_EQ(cell_text(cover, 26, 3), "02/03/2026");
  EXPECT_EQ(cell_text(cover, 13, 1), "1");
  // This is the cell of the line above, B13, addressed here with the row counted from 0.
  EXPECT_EQ(cover.find(12, 1)->kind(), wb::CellKind::text);  // counts are text
  EXPECT_EQ(cell_text(cover, 16, 1), "PASS");
  EXPECT_EQ(cell_text(cover, 26, 2), "Capitalised");

  const wb::Sheet& note = *book.find_sheet("Lease Note (IFRS 16)");
  EXPECT_EQ(note.find(9, 1)->number_value(), -1000.0);  // payments with the sign reversed
  EXPECT_EQ(note.find(18, 1)->number_value(), -300.0);  // depreciation likewise
  // The three sections are for positive, negative and zero amounts: negatives in red with a minus
  // sign, zero as a dash.
  EXPECT_EQ(note.find(5, 1)->number_format(), "#,##0.00;[Red]-#,##0.00;-");
  EXPECT_EQ(cell_text(note, 2, 0), "Acme \xC2\xB7 year ended 2027-02-28");

  const wb::Sheet& lease = *book.find_sheet("L-1");
  EXPECT_EQ(cell_text(lease, 25, 0), "No modifications recorded.");
  EXPECT_EQ(cell_text(lease, 27, 0), "Amortisation schedule");
  // The hand-made lease has no rate source, and the sheet states this instead of leaving the cell
  // empty.
  EXPECT_EQ(cell_text(lease, 11, 1), "Rate basis not recorded \xE2\x80\x94 legacy lease");
  EXPECT_EQ(lease.find(15, 1)->number_value(), 0.0);  // derived payment at commencement
  EXPECT_EQ(cell_text(lease, 29, 1), "2026-04-01");    // the period's payment date

  // The ranges are copied into a vector so that `std::find` can search them. Each is first row,
  // first column, last row, last column, counted from 0: the title is A1:F1 and the second block
  // A20:F22.
  const std::vector<wb::CellRange> merges(cover.merged_ranges().begin(), cover.merged_ranges().end());
  EXPECT_NE(std::find(merges.begin(), merges.end(), wb::CellRange{0, 0, 0, 5}), merges.end());
  EXPECT_NE(std::find(merges.begin(), merges.end(), wb::CellRange{19, 0, 21, 5}), merges.end());
  // &L, &C and &R begin the left, centre and right section; &P and &N are replaced by the page
  // number and the page count when printing.
  EXPECT_EQ(cover.header_footer().odd_header, "&RLedvik Lease Schedules");
  EXPECT_EQ(cover.header_footer().odd_footer, "&LGenerated by Ledvik&CPage &P of &N&RConfidential");

  // These settings are checked in the raw sheet XML. The panes scroll from D6, so five rows and
  // three columns stay in view, and the filter covers the heading in row 5 and the one data row.
  const std::string consolidated = package_part(bytes, "xl/worksheets/sheet2.xml");
  EXPECT_NE(consolidated.find(R"(topLeftCell="D6")"), std::string::npos);
  EXPECT_NE(consolidated.find(R"(<autoFilter ref="A5:M6"/>)"), std::string::npos) << consolidated.substr(0, 400);
  EXPECT_NE(consolidated.find(R"(orientation="landscape")"), std::string::npos);
  EXPECT_EQ(package_part(bytes, "xl/worksheets/").find("<f>"), std::string::npos);  // no formula anywhere
  EXPECT_NE(package_part(bytes, "xl/media/").size(), 0u);                         // the logo
}

TEST(LeaseWorkbook, EmptyEntityAndExcludedSingleLease) {
  PortfolioReportingSnapshot empty = hand_snapshot({});
  // Both optional fields are empty, which makes the cover fall back to a general reason text
  // beside the code.
  empty.excluded = {{"x", "X-1", ReportingExclusionCode::UnsupportedLifecycle, std::nullopt, std::nullopt}};
  empty.excluded_count = 1;
  const std::string bytes = *build_audit_pack_workbook(empty, {}, std::nullopt);
  const wb::Workbook book = read_back(bytes);
  EXPECT_EQ(book.sheets().size(), 3u);
  const wb::Sheet& cover = *book.find_sheet("Cover");
  // Lease rows start at row 26. With no leases that row stays blank and the list of exclusions
  // begins on the next one.
  EXPECT_EQ(cell_text(cover, 26, 0), "");
  EXPECT_EQ(cell_text(cover, 27, 0), "Excluded leases \xE2\x80\x94 resolve before relying on a complete portfolio");
  EXPECT_EQ(cell_text(cover, 29, 1), "Excluded by reporting controls");
  EXPECT_EQ(cell_text(cover, 29, 2), "UnsupportedLifecycle");
  // Without data rows the filter covers just the heading row, A5:M5, instead of reaching up to a
  // row above it.
  EXPECT_NE(package_part(bytes, "xl/worksheets/sheet2.xml").find(R"(<autoFilter ref="A5:M5"/>)"), std::string::npos);

  // The single-lease workbook of a lease the snapshot excluded keeps its sheet.
  LeaseRecord stamped = hand_lease("x", "X-1");
  stamped.updated_at = "2026-03-02T10:00:59.806818011+00:00";  // as the workspace records a change
  // The snapshot includes no lease at all; the requested id alone brings the sheet in. The same
  // lease still stands in the cover's list of exclusions.
  const std::string single = *build_audit_pack_workbook(empty, {stamped}, std::string("x"));
  const wb::Workbook one = read_back(single);
  EXPECT_EQ(sheet_names(one).back(), "X-1");
  EXPECT_EQ(cell_text(*one.find_sheet("Cover"), 26, 0), "X-1");
  EXPECT_EQ(cell_text(*one.find_sheet("Cover"), 26, 3), "02/03/2026 10:00 UTC");  // its last change, day and minute
  // The lease row at 26 moves the exclusions down by one: the first entry stood in row 29 for the
  // empty entity and is in row 30 here.
  EXPECT_EQ(cell_text(*one.find_sheet("Cover"), 29 + 1, 0), "X-1");  // after one lease row
  EXPECT_EQ(cell_text(*one.find_sheet("Consolidated Amortisation"), 6, 0), "X-1");
  // Both refusals come from a lease missing among the saved ones: first the one asked for by id,
  // then one that the snapshot lists as included. The workbook is refused as a whole instead of
  // being built without that lease.
  EXPECT_EQ(build_audit_pack_workbook(empty, {}, std::string("x")).error(),
            "Cannot build workbook: the requested persisted lease is missing.");
  EXPECT_EQ(build_audit_pack_workbook(hand_snapshot({"l1"}), {}, std::nullopt).error(),
            "Cannot build workbook: an included persisted lease is missing.");
}

// LibreOffice opens the workbook and shows the amounts as the format says.
TEST(LeaseWorkbook, LibreOfficeShowsTheAmountFormat) {
  testing::StorageHome home;
  const fs::path file = home.temporary() / "pack.xlsx";
  {
    // The stream lives in its own block, so the file is flushed and closed before LibreOffice
    // opens it.
    std::ofstream out(file, std::ios::binary);
    out << *build_audit_pack_workbook(hand_snapshot({"l1"}), {hand_lease("l1", "L-1")}, std::nullopt);
  }
  const fs::path out_dir = home.temporary() / "converted";
  // The profile folder lies in the temporary home, so the run neither uses nor changes the user's
  // own LibreOffice settings and does not attach to an instance that is already open. Each sheet
  // becomes its own file, "pack-" and the sheet name, with the cells as displayed.
  const std::string command = "cd " + home.temporary().string() +
                              " && soffice --headless --norestore -env:UserInstallation=file://" +
                              (home.temporary() / "profile").string() +
                              " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'"
                              " --outdir " + out_dir.string() + " " + file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto consolidated = ts::read_text(out_dir / "pack-Consolidated Amortisation.csv");
  ASSERT_TRUE(consolidated);
  // Opening 1,250.00, payment -1,250.00 and the zero interest a dash.
  EXPECT_NE(consolidated->find("L-1,P1,2026-04-01,\"1,250.00\",\"-1,250.00\",-,"), std::string::npos) << *consolidated;
  auto note = ts::read_text(out_dir / "pack-Lease Note (IFRS 16).csv");
  ASSERT_TRUE(note);
  EXPECT_NE(note->find("Payments,\"-1,000.00\""), std::string::npos) << *note;
}

// ---- Commands ------------------------------------------------------------------------------

class ReportingCommands : public ::testing::Test {
 protected:
  ReportingCommands() {
    // The workspace is both held in `state_` and saved to the test home, so code that reads either
    // one finds the same two companies. The second is named with punctuation alone, for the file
    // name that falls back to "Entity".
    WorkspaceState workspace;
    workspace.active_company_id = "company-1";
    workspace.companies = {company_named("company-1", "Acme (Pty) Ltd."), company_named("company-2", "****")};
    state_ = std::make_unique<CompanyState>(workspace);
    EXPECT_TRUE(save_workspace_state(workspace));
  }
  // The variable belongs to the process and would outlive the fixture, so a later test would be
  // given this test's scripted answers.
  ~ReportingCommands() override { ts::set_env("LEDVIK_DIALOG_SCRIPT", std::nullopt); }
  void put_register(std::vector<LeaseRecord> leases) {
    LeasePortfolio portfolio;
    portfolio.leases = std::move(leases);
    ASSERT_TRUE(save_lease_register(portfolio));
  }
  // Each call moves on to a new script file, and with it a new log. `dialog_log()` then shows just
  // the dialogs opened since the last call. The answer is JSON: "null" for a cancelled dialog or a
  // quoted path for a chosen file.
  void script(const std::string& answer) {
    ++round_;
    ts::write_text(script_path(), "[" + answer + "]");
    ts::set_env("LEDVIK_DIALOG_SCRIPT", script_path().string());
  }
  [[nodiscard]] fs::path script_path() const { return home_.temporary() / ("dialog-" + std::to_string(round_) + ".json"); }
  // The log is written beside the script when a dialog opens. No log file reads as "", which is
  // how the refusal test tells that no dialog appeared.
  [[nodiscard]] std::string dialog_log() const { return ts::read_text(script_path().string() + ".log").value_or(""); }
  [[nodiscard]] fs::path out(std::string_view name) const { return home_.home() / "out" / name; }
  Answer call(const std::string& name, const std::string& args) {
    return ts::call_and_wait([&](platform::CommandCall& c) { return dispatch_lease_command_in(*state_, c); }, name,
                             args);
  }
  void activate(const std::string& id) {
    ASSERT_TRUE(state_->with([&](WorkspaceState& w) { w.active_company_id = id; }));
  }

  // The home is declared first, so it exists before the constructor saves the workspace and is
  // destroyed after `state_`.
  testing::StorageHome home_;
  std::unique_ptr<CompanyState> state_;
  int round_ = 0;
};

const std::string kRequest = R"({"request":{"companyId":"company-1","reportingDate":"2027-02-28"}})";

TEST_F(ReportingCommands, DisclosureAnswersTheSnapshotOrTheRefusalObject) {
  const CompanyProfile acme = company_named("company-1", "Acme (Pty) Ltd.");
  put_register({sealed_for(acme, "lease-1", "L-1")});
  const Answer answer = call("generate_consolidated_disclosure", kRequest);
  ASSERT_TRUE(answer.ok) << answer.json;
  auto expected = require_unblocked_portfolio_snapshot({sealed_for(acme, "lease-1", "L-1")}, acme,
                                                       *parse_iso_date_field("2027-02-28"));
  ASSERT_TRUE(expected);
  // `rfind` with position 0 can match only at the start, so this checks that the answer begins
  // with the company's fields.
  EXPECT_EQ(answer.json.rfind(R"({"companyId":"company-1","companyName":"Acme (Pty) Ltd.")", 0), 0u) << answer.json;
  EXPECT_NE(answer.json.find(R"("includedCount":1,"excludedCount":0)"), std::string::npos) << answer.json;

  const Answer wrong = call("generate_consolidated_disclosure",
                            R"({"request":{"companyId":"company-1","reportingDate":"2027-03-31"}})");
  // For the disclosure command a refusal is a successful answer with a code and a message, so
  // callers must look at the content and not just at `ok`. The export commands below report
  // refusals as errors.
  ASSERT_TRUE(wrong.ok);
  EXPECT_EQ(wrong.json, R"({"code":"portfolioReportingBlocked","message":"Selected year-end date must fall in month 2 (financial year-end month)."})");
  // Another entity is refused before the register is read.
  ts::write_text(home_.data() / "lease_register.json", "{damaged");
  const Answer other = call("generate_consolidated_disclosure",
                            R"({"request":{"companyId":"company-2","reportingDate":"2027-02-28"}})");
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.json,
            R"({"code":"portfolioReportingBlocked","message":"Reporting request company_id does not match the active company."})");
}

TEST_F(ReportingCommands, AuditPackSavesCancelsAndReplaces) {
  const CompanyProfile acme = company_named("company-1", "Acme (Pty) Ltd.");
  put_register({sealed_for(acme, "lease-1", "L-1")});
  // A cancelled dialog is not an error: the command succeeds with null and writes no file.
  script("null");
  const Answer cancelled = call("export_leases_to_excel", kRequest);
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  EXPECT_NE(dialog_log().find("Acme_Pty_Ltd-Lease-Audit-Pack-2027-02-28.xlsx"), std::string::npos) << dialog_log();
  EXPECT_NE(dialog_log().find(R"("title":"Export Lease Schedules audit pack")"), std::string::npos) << dialog_log();
  EXPECT_NE(dialog_log().find(R"({"extensions":["xlsx"],"name":"Excel workbook"})"), std::string::npos) << dialog_log();
  EXPECT_FALSE(fs::exists(out("pack.xlsx")));

  fs::create_directories(out(""));
  // A file already stands at the chosen path. Reading the result back as a workbook shows that its
  // old content was replaced and not added to.
  ts::write_text(out("pack.xlsx"), "old bytes");
  script(platform::json_quote(out("pack.xlsx").string()));
  const Answer saved = call("export_leases_to_excel", kRequest);
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, platform::json_quote(out("pack.xlsx").string()));
  const std::string bytes = ts::read_text(out("pack.xlsx")).value_or("");
  EXPECT_EQ(sheet_names(read_back(bytes)).back(), "L-1");

  // The path is checked after the dialog has answered, so a relative one is refused even when the
  // dialog itself returned it.
  script(R"("relative.xlsx")");
  EXPECT_EQ(call("export_leases_to_excel", kRequest).json, platform::json_quote("Invalid save path."));
}

TEST_F(ReportingCommands, RefusalsOpenNoDialog) {
  const CompanyProfile acme = company_named("company-1", "Acme (Pty) Ltd.");
  // A lease of the SMEs framework taken as verified in a full-IFRS entity: its
  // buckets have no place in the entity's set, so the controls block.
  LeaseRecord sme = sealed_for(acme, "lease-1", "L-1", "2025-03-01");
  sme.input.framework = AccountingFramework::IfrsSme;
  put_register({sme});
  // The framework was changed after sealing, so the lease needs a supplied verdict to get as far
  // as the controls. The commands take no check as an argument, hence this object, which has to
  // stay in scope for all the calls below.
  ScopedReadinessCheck check([](const LeaseRecord&, const CompanyProfile&) -> Result<ResultReadiness> {
    return ResultReadiness{ReadinessCode::VerifiedCurrent, ReadinessSeverity::Info, false, "Verified.", ""};
  });
  struct Case {
    std::string command, args, refusal;
  };
  // The first two cases show that one blocked portfolio stops the single-lease workbook as well as
  // the audit pack. The others are refused for the date, an unknown lease and a company that is
  // not the active one.
  const std::vector<Case> cases = {
      {"export_leases_to_excel", kRequest, std::string(kReportingControlsBlocked)},
      {"export_lease_to_excel", R"({"request":{"companyId":"company-1","leaseId":"lease-1","reportingDate":"2027-02-28"}})",
       std::string(kReportingControlsBlocked)},
      {"export_leases_to_excel", R"({"request":{"companyId":"company-1","reportingDate":"2027-02-27"}})",
       "Selected year-end date must be the last calendar day of the financial year-end month."},
      {"export_lease_to_excel", R"({"request":{"companyId":"company-1","leaseId":"nope","reportingDate":"2027-02-28"}})",
       "This saved lease is not available in the active company."},
      {"export_leases_to_excel", R"({"request":{"companyId":"company-2","reportingDate":"2027-02-28"}})",
       "Export request company_id does not match the active company."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    // The script would answer with a usable path. If a command did open a dialog before refusing,
    // both the log and the file would give it away.
    script(platform::json_quote(out("never.xlsx").string()));
    const Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, platform::json_quote(c.refusal));
    EXPECT_EQ(dialog_log(), "");
    EXPECT_FALSE(fs::exists(out("never.xlsx")));
  }
  // The same snapshot refused to the disclosure screens.
  EXPECT_EQ(call("generate_consolidated_disclosure", kRequest).json,
            portfolio_reporting_refusal_json(kReportingControlsBlocked));
}

TEST_F(ReportingCommands, SingleLeaseWorkbookAndAnEntityOfPunctuation) {
  activate("company-2");
  const CompanyProfile stars = company_named("company-2", "****");
  // The register holds leases of two companies, each sealed for its own, so the test can tell
  // whether the active company's leases are picked out.
  put_register({sealed_for(stars, "lease-9", "LSE 9/A"), sealed_for(company_named("company-1", "A"), "lease-1", "L-1")});
  script("null");
  EXPECT_EQ(call("export_leases_to_excel", R"({"request":{"companyId":"company-2","reportingDate":"2027-02-28"}})").json,
            "null");
  EXPECT_NE(dialog_log().find("Entity-Lease-Audit-Pack-2027-02-28.xlsx"), std::string::npos) << dialog_log();
  script(platform::json_quote(out("one.xlsx").string()));
  const Answer one = call("export_lease_to_excel",
                          R"({"request":{"companyId":"company-2","leaseId":"lease-9","reportingDate":"2027-02-28"}})");
  ASSERT_TRUE(one.ok) << one.json;
  EXPECT_NE(dialog_log().find("Entity-LSE_9_A-Lease-2027-02-28.xlsx"), std::string::npos) << dialog_log();
  EXPECT_NE(dialog_log().find(R"("title":"Export lease Excel")"), std::string::npos) << dialog_log();
  const wb::Workbook book = read_back(ts::read_text(out("one.xlsx")).value_or(""));
  // The three fixed sheets and one lease sheet. The cover's count of 1 likewise leaves out the
  // other company's lease, although the register holds two.
  EXPECT_EQ(sheet_names(book).size(), 4u);
  EXPECT_EQ(cell_text(*book.find_sheet("Cover"), 13, 1), "1");
  // Another entity's lease is not this entity's.
  EXPECT_EQ(call("export_lease_to_excel",
                 R"({"request":{"companyId":"company-2","leaseId":"lease-1","reportingDate":"2027-02-28"}})")
                .json,
            platform::json_quote("This saved lease is not available in the active company."));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
