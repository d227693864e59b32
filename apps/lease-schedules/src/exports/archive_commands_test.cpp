// The case CSV, the audit-trail save and the archived deletions, through the
// real dispatcher with scripted save dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "deletion/archived_deletion.hpp"
#include "engine/calendar/lease_calendar.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_sealing.hpp"
#include "exports/case_csv.hpp"
#include "exports/export_commands.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace ts = program_kit::test_support;
using ts::Answer;

// Checks the exported CSV text directly and then the commands that save it, so a change in
// wording, order or rounding fails here first. Lease records built by hand go through the CSV
// builder or into a register on disk, and a command then runs against the company state held in
// memory. The fixture feeds the save dialog its answer before a call, and the tests compare the
// reply, the written file, the register, the workspace file and the audit log. The deletion tests
// with replaced steps call the deletion functions directly, since the dispatcher takes no steps.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }

// The three UTF-8 bytes of an em dash, written as escapes so the expected text does not depend on
// the encoding of the source. It stands in the first field of rows that report an empty section,
// and in the audit descriptions.
const std::string em = "\xE2\x80\x94";

// Builds the input through the real JSON reader rather than field by field, so it passes the same
// parsing as other input read that way. The number and provider are quoted here, but the schedule
// is pasted in as it is and must already be valid JSON.
LeaseInput input_of(std::string_view number, std::string_view provider, std::string_view schedule) {
  const std::string json =
      R"({"framework":"fullIfrs","contract":{"leaseNumber":)" + platform::json_quote(number) + R"(,"provider":)" +
      platform::json_quote(provider) +
      R"(,"startDate":"2025-01-31","contractEndDate":"2026-01-30","assetValue":1000.125,"usefulLifeMonths":24},)"
      R"("financial":{"borrowingRatePercent":10.5,"paymentFrequency":"arrears","paymentInterval":"monthly","paymentAmount":100.009,)"
      R"("paymentSchedule":)" + std::string(schedule) +
      R"(,"rateSource":"incrementalBorrowing","ibrJustification":"Bank quote"},)"
      R"("ifrs16Exemptions":{"shortTermExemption":false,"lowValueExemption":false},)"
      R"("modifications":[{"modificationType":"floatingRateChange","effectiveDate":"2025-03-31","effectiveFromPeriod":3,"newPaymentAmount":110.5,"newBorrowingRatePercent":11.255,)"
      R"("remainingPayments":[{"period":3,"amount":110.559},{"period":4,"amount":111}],"description":"Prime up, \"again\""}],)"
      R"("initialDirectCosts":0})";
  // A failed read is recorded without stopping, and an empty input is returned so the result is
  // not dereferenced without a value. Later mismatches in the same test then follow from this
  // first failure.
  auto read = read_lease_input_json(json);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  return read ? *read : LeaseInput{};
}

// Only the period, its label and the opening balance differ between rows. The fixed figures agree
// with each other: interest 0.875 plus capital 99.134 gives the payment 100.009, and depreciation
// 8.3333 plus carrying amount 91.6667 gives 100. The third decimals are there to show whether the
// export cuts or rounds.
AmortizationRow schedule_row(std::uint32_t period, std::string_view opening) {
  AmortizationRow row;
  row.period = period;
  row.period_label = "P" + std::to_string(period);
  row.opening_balance = dec(opening);
  row.payment = dec("100.009");
  row.interest_expense = dec("0.875");
  row.capital_repayment = dec("99.134");
  row.closing_balance = dec("100.871");
  row.rou_depreciation = dec("8.3333");
  row.rou_carrying_amount = dec("91.6667");
  return row;
}

// One small lease of entity c1: a modification, a result of two rows and two journals.
LeaseRecord small_lease() {
  LeaseRecord lease;
  lease.id = "lease-1";
  lease.company_id = "c1";
  // The lease number holds a space and a slash to exercise file naming, and the provider holds a
  // comma to exercise quoting. The two increases of 5 and 6 percent come out in the export as Y0
  // and Y1.
  lease.input = input_of("LSE 001/A", "Acme, Leasing", R"({"kind":"knownIndexSchedule","annualIncreasePercents":[5,6]})");
  lease.updated_at = "2026-01-05T10:00:00Z";
  LeaseCalculationResult result;
  result.classification.treatment = LeaseTreatment::Capitalize;
  result.classification.framework_label = "IFRS 16";
  result.classification.lease_term_months = 12;
  result.initial_lease_liability = dec("200.005");
  result.initial_rou_asset = dec("0");
  result.finance_charge_allocation = FinanceChargeAllocation{dec("0.87500000009"), dec("11.02030"), PaymentInterval::Monthly};
  AmortizationRow first = schedule_row(1, "100.005");
  // This opens at 100.871, the closing balance that schedule_row gives the first row, so the two
  // rows join up.
  AmortizationRow second = schedule_row(2, "100.871");
  // The note starts with an equals sign and the adjustment is negative, so the second row carries
  // both a formula-like text and a signed amount.
  second.modification_note = "=Rate up";
  second.remeasurement_adjustment = dec("-1.239");
  second.modification_type = ModificationType::FloatingRateChange;
  result.amortization = {first, second};
  // One journal has a period and the other has none, so both forms are exported. The title "=x"
  // must come out unguarded, while the narration "-accrual" must gain an apostrophe and the quotes
  // around rent must be doubled.
  result.journals = {JournalEntry{"=x", "P1", {JournalLine{"Lease liability", dec("100.009"), dec("0"), "Pay \"rent\""}}},
                     JournalEntry{"Interest", std::nullopt, {JournalLine{"Interest", dec("0.875"), dec("0"), "-accrual"}}}};
  result.disclosure_note = "  Line one\r\nLine two, with comma\n";
  result.maturity_analysis = {MaturityBucket{"Within 1 year", dec("1200.129")}};
  // The lists in this detail stay empty on purpose. The maturity section then has to fall back on
  // the bucket set just above, whose 1200.129 is exported as 1200.12.
  result.disclosure_detail = LeaseDisclosureDetail{"2025-12-31", {}, LiabilitySplit{dec("100"), dec("60.5"), dec("39.5")}, {}};
  lease.result = result;
  return lease;
}

// An unreadable file is recorded as a failure and read as empty text, so the test can go on and
// show its other differences.
std::string read_file(const fs::path& path) {
  auto text = ts::read_text(path);
  EXPECT_TRUE(text) << path;
  return text.value_or("");
}

// Splits on CRLF only, so a lone LF or CR inside a quoted field stays within its line, but a CRLF
// inside quotes would split it. "a\r\nb" gives two entries, text that ends in CRLF gives an empty
// last entry, and empty text gives one empty entry. The line counts and the checks on the last
// line rely on this.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", from);
    out.emplace_back(text.substr(from, end == text.npos ? text.npos : end - from));
    if (end == text.npos) return out;
    from = end + 2;
  }
}

// ---- The case text ---------------------------------------------------------------

TEST(LeaseCaseCsv, TheSmallLeaseByteForByte) {
  const fs::path fixture = fs::path(LEDVIK_SOURCE_DIR) / "apps/lease-schedules/src/exports/fixtures/small-lease-case.csv";
  const std::string text = build_lease_case_csv(small_lease());
  // Setting the variable to exactly "1" writes the current output over the fixture before the
  // comparison, so such a run only confirms the write. After an intended format change,
  // regenerate, read the difference in the fixture, and run again without the variable.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    ts::write_text(fixture, text);
  }
  EXPECT_EQ(text, read_file(fixture));
}

// Two separate rules are tested. The guard puts an apostrophe before the whole text when its first
// character after white space is =, +, - or @, so " -5" becomes "' -5" with the space kept. The
// row writer quotes a field only for a comma, a quote, LF or CR, so " x " stays bare and an empty
// field stays empty.
TEST(LeaseCaseCsv, FieldRuleAndGuard) {
  EXPECT_EQ(guard_csv_text("=SUM(A1)"), "'=SUM(A1)");
  EXPECT_EQ(guard_csv_text(" -5"), "' -5");
  EXPECT_EQ(guard_csv_text("-001"), "'-001");
  EXPECT_EQ(guard_csv_text("\xE2\x80\x83@x"), "'\xE2\x80\x83@x");  // an em space is white space
  EXPECT_EQ(guard_csv_text("+1"), "'+1");
  EXPECT_EQ(guard_csv_text("a=b"), "a=b");
  EXPECT_EQ(csv_row({"A, B", "say \"hi\"", " x ", "", "a\nb", "a\rb"}),
            "\"A, B\",\"say \"\"hi\"\"\", x ,,\"a\nb\",\"a\rb\"");

  LeaseRecord lease = small_lease();
  lease.input.contract.provider = "=SUM(A1)";
  lease.input.contract.lease_number = "-001";
  // The fixed indexes 4 and 5 tie this test to the order of the opening rows. A row added above
  // the lease number moves them, and the fixture file has to change with it.
  const std::vector<std::string> lines = lines_of(build_lease_case_csv(lease));
  EXPECT_EQ(lines.at(4), "Lease number,'-001");
  EXPECT_EQ(lines.at(5), "Provider,'=SUM(A1)");
  lease.input.contract.provider = " -5";
  EXPECT_EQ(lines_of(build_lease_case_csv(lease)).at(5), "Provider,' -5");
  const std::string small = build_lease_case_csv(small_lease());
  EXPECT_NE(small.find("\r\nProvider,\"Acme, Leasing\"\r\n"), std::string::npos);
  EXPECT_NE(small.find("\r\nJournal,=x\r\n"), std::string::npos);          // titles are not guarded
  EXPECT_NE(small.find(",\"Pay \"\"rent\"\"\"\r\n"), std::string::npos);    // narration quoted, quotes doubled
  EXPECT_NE(small.find(",'-accrual\r\n"), std::string::npos);
}

// A blank number falls back to "Unnamed", and one with nothing usable left falls back to "Lease".
// In the last case the two-byte letter becomes a single underscore and the outer underscores are
// trimmed, which gives "a_-b". Archive names have the blank fallback but not the second one, so
// "#/#" leaves just "Archive_.csv".
TEST(LeaseCaseCsv, FileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Unnamed-case-export.csv"},   {"   ", "Unnamed-case-export.csv"},
      {"#/#", "Lease-case-export.csv"}, {"LSE 001/A", "LSE_001_A-case-export.csv"},
      {"_a\xC3\xA9-b_", "a_-b-case-export.csv"},
  };
  for (const auto& [number, name] : cases) EXPECT_EQ(case_file_name(number), name) << number;
  EXPECT_EQ(archive_file_name("  "), "Archive_Unnamed.csv");
  EXPECT_EQ(archive_file_name("#/#"), "Archive_.csv");
  EXPECT_EQ(archive_file_name("Acme Ltd"), "Archive_Acme_Ltd.csv");
}

TEST(LeaseCaseCsv, FormatsListsAndSections) {
  LeaseRecord lease = small_lease();
  std::string text = build_lease_case_csv(lease);
  EXPECT_NE(text.find("\r\nAnnual increase factors,Y0 5.0000%; Y1 6.0000%\r\n"), std::string::npos);
  // Period 1 from 31 January ends on 27 February and the second date is the 28th, because February
  // has no 31st. The opening balance 100.005 is cut to 100.00.
  EXPECT_NE(text.find("\r\n1,P1,2025-02-27,2025-02-28,100.00,100.00,0.00,100.00,"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nWithin 1 year,1200.12"), std::string::npos);  // the detail's empty list takes the result's
  // With journals two empty lines stand before the split; without, one.
  EXPECT_NE(text.find("\r\n\r\n\r\nCURRENT NON-CURRENT SPLIT\r\n"), std::string::npos);
  // With the journals gone, a dash row takes their place and one of the two empty lines before the
  // split goes with them. The negative check that follows makes sure the longer gap is really
  // absent.
  lease.result->journals.clear();
  text = build_lease_case_csv(lease);
  EXPECT_NE(text.find("\r\n" + em + ",No journals recorded\r\n\r\nCURRENT NON-CURRENT SPLIT\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\r\n\r\n\r\nCURRENT NON-CURRENT SPLIT"), std::string::npos);

  // The entries are given out of order, as periods 12, 3 and 12. The export sorts them by period,
  // keeps the two entries for 12 in the order given, writes "(no date)" where the date is missing,
  // and cuts 7.999 to 7.99.
  lease.input.financial.payment_schedule = LevelWithExceptionsSchedule{
      {CustomPaymentEntry{12, dec("5"), "2026-01-31"}, CustomPaymentEntry{3, dec("7.999"), std::nullopt},
       CustomPaymentEntry{12, dec("9"), std::nullopt}}};
  EXPECT_NE(build_lease_case_csv(lease).find("\r\nContractual exceptions,payment 3 (no date) 7.99; payment 12 "
                                             "(2026-01-31) 5.00; payment 12 (no date) 9.00\r\n"),
            std::string::npos);

  // Money is cut toward zero to two places.
  lease.result->journals = {JournalEntry{"T", std::nullopt,
                                         {JournalLine{"A", dec("1234.5"), dec("-12.349"), "n"},
                                          JournalLine{"B", dec("0.019"), dec("7"), "n"}}}};
  text = build_lease_case_csv(lease);
  // The negative amount tells the rules apart: -12.349 must give -12.34, where rounding to nearest
  // or rounding down would both give -12.35. Likewise 0.019 must give 0.01 and not 0.02.
  EXPECT_NE(text.find("\r\nA,1234.50,-12.34,n\r\nB,0.01,7.00,n\r\n"), std::string::npos);

  // Without a result the text ends after the schedule's dash row.
  lease.result.reset();
  // The last entry is the dash row itself, which also shows that no line break follows it. The
  // section title is third from the end, with one row between them.
  const std::vector<std::string> lines = lines_of(build_lease_case_csv(lease));
  EXPECT_EQ(lines.back(), em + ",No amortization schedule (expensed or not yet compiled),,,,,,,,,,,,,,");
  EXPECT_EQ(lines.at(lines.size() - 3), "AMORTIZATION SCHEDULE");
  // A period ends one day before the start date moved on by period times interval months, with the
  // day held to the length of the month. One month from 31 January is 28 February, so the end is
  // the 27th. Period 4 at three months moves on twelve months to 2026-01-31, so the end is the
  // 30th.
  EXPECT_EQ(period_end_date(*parse_iso("2025-01-31"), 1, 1).to_iso(), "2025-02-27");
  EXPECT_EQ(period_end_date(*parse_iso("2025-01-31"), 4, 3).to_iso(), "2026-01-30");
}

// ---- Through the dispatcher ---------------------------------------------------------

class ArchiveCommands : public ::testing::Test {
 protected:
  // The same workspace goes into memory and onto disk, so a command that compares or saves either
  // starts from matching copies. The name "=Corp" makes the entity archive exercise both the text
  // guard and the file name rule.
  ArchiveCommands() {
    WorkspaceState workspace;
    workspace.active_company_id = "c1";
    workspace.companies = {company("c1", "=Corp"), company("c2", "Other")};
    state_ = std::make_unique<CompanyState>(workspace);
    EXPECT_TRUE(save_workspace_state(workspace));
  }
  static CompanyProfile company(std::string id, std::string name) {
    CompanyProfile c;
    c.id = std::move(id);
    c.name = std::move(name);
    return c;
  }
  // Replaces the whole register instead of adding to it. The assertion inside leaves only this
  // helper when it fails, so the calling test would still run on, with the failure recorded.
  void put_register(std::vector<LeaseRecord> leases) {
    LeasePortfolio portfolio;
    portfolio.leases = std::move(leases);
    ASSERT_TRUE(save_lease_register(portfolio));
  }
  // The next call's dialog answers `answer` (JSON: a path text or null).
  void script(const std::string& answer) {
    // A new number for each script gives each one its own file and its own log. The log read after
    // a call therefore holds nothing from earlier scripts.
    ++round_;
    ts::write_text(script_path(), "[" + answer + "]");
    // The dialog takes its answers from the file named in this variable, so the file is written
    // first and the variable is set before the command runs.
    ts::set_env("LEDVIK_DIALOG_SCRIPT", script_path().string());
  }
  [[nodiscard]] fs::path script_path() const { return home_.temporary() / ("dialog-" + std::to_string(round_) + ".json"); }
  // A missing log reads as empty text, which is the case when no dialog has opened since the last
  // script.
  [[nodiscard]] std::string dialog_log() const { return ts::read_text(script_path().string() + ".log").value_or(""); }
  [[nodiscard]] fs::path out(std::string_view name) const { return home_.home() / "out" / name; }
  // Sends the name and JSON arguments through the real dispatcher with this fixture's state, and
  // waits for the reply. On success the answer holds the reply as JSON, and on failure its text is
  // the error message as a quoted JSON string, which is why the tests compare errors with
  // json_quote.
  Answer call(const std::string& name, const std::string& args) {
    return ts::call_and_wait([&](platform::CommandCall& c) { return dispatch_lease_command_in(*state_, c); }, name,
                             args);
  }
  // The variable belongs to the whole process, so it is cleared here to keep later tests from
  // answering their dialogs out of this test's script.
  ~ArchiveCommands() override { ts::set_env("LEDVIK_DIALOG_SCRIPT", std::nullopt); }

  testing::StorageHome home_;
  std::unique_ptr<CompanyState> state_;
  int round_ = 0;
};

// Severity follows the blocking flag and not the code. A verdict can therefore be VerifiedCurrent
// and still block, which the readiness test below needs.
ResultReadiness verdict(ReadinessCode code, bool blocking, std::string explanation, std::string action) {
  return {code, blocking ? ReadinessSeverity::Error : ReadinessSeverity::Info, blocking, std::move(explanation),
          std::move(action)};
}

TEST_F(ArchiveCommands, CaseExportSavesCancelsAndBlocks) {
  LeaseRecord other = small_lease();
  other.id = "lease-2";
  other.company_id = "c2";
  put_register({small_lease(), other});
  // Replaces the readiness verdict until the end of the scope, because small_lease holds figures
  // made up by hand and no provenance. It also checks that the company handed over is the active
  // one.
  ScopedReadinessCheck check([](const LeaseRecord&, const CompanyProfile& company) -> Result<ResultReadiness> {
    EXPECT_EQ(company.id, "c1");
    return verdict(ReadinessCode::VerifiedCurrent, false, "Verified.", "");
  });

  script(platform::json_quote(out("case.csv").string()));
  Answer saved = call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, R"({"status":"saved","path":)" + platform::json_quote(out("case.csv").string()) +
                            R"(,"blockReason":null,"readinessCode":"verifiedCurrent","message":null})");
  const std::string file = read_file(out("case.csv"));
  // The saved file is the built text with a UTF-8 byte order mark in front and nothing added at
  // the end, so the builder itself must not write the mark.
  EXPECT_EQ(file, "\xEF\xBB\xBF" + build_lease_case_csv(small_lease()));
  EXPECT_FALSE(file.ends_with("\r\n"));
  EXPECT_NE(dialog_log().find(R"("title":"Export lease case CSV")"), std::string::npos) << dialog_log();
  EXPECT_NE(dialog_log().find("LSE_001_A-case-export.csv"), std::string::npos) << dialog_log();

  script("null");
  // A cancelled save is a successful answer with its own status, and it still carries the
  // readiness code because the verdict is reached before the dialog opens.
  EXPECT_EQ(call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})").json,
            R"({"status":"cancelled","path":null,"blockReason":null,"readinessCode":"verifiedCurrent","message":null})");
  script(R"("relative/case.csv")");
  // A relative path is an error and not a status, so callers have to handle it apart from
  // "cancelled" and "blocked".
  EXPECT_EQ(call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})").json,
            platform::json_quote("Invalid save path."));

  // The lease exists but belongs to c2. The answer blocks it without a readiness code, since no
  // verdict is asked for.
  EXPECT_EQ(call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-2"})").json,
            R"({"status":"blocked","path":null,"blockReason":"leaseNotAvailableForCompany","readinessCode":null,)"
            R"("message":"This saved lease is not available in the active company."})");
  // Another active entity is refused before the register is read: a damaged register is not reached.
  ts::write_text(home_.data() / "lease_register.json", "{damaged");
  EXPECT_EQ(call("export_lease_case_csv", R"({"activeCompanyId":"c2","leaseId":"lease-1"})").json,
            R"({"status":"blocked","path":null,"blockReason":"activeCompanyChanged","readinessCode":null,)"
            R"("message":"Active company changed. Refresh the workspace and try exporting again."})");
  // With the right active company the same damaged register does make the command fail. This shows
  // that the refusal just before it came without reading the file.
  EXPECT_FALSE(call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})").ok);
}

// Without a check put in by the test, the export asks the saved result's own
// verdict: a lease sealed under its entity exports, the same lease with a
// figure changed after sealing is blocked with that verdict.
TEST_F(ArchiveCommands, CaseExportAsksTheSavedResultsOwnVerdict) {
  auto input = read_lease_input_json(
      R"({"framework":"fullIfrs","contract":{"leaseNumber":"A-1","provider":"Lessor","startDate":"2026-03-01",)"
      R"("contractEndDate":"2031-02-28","assetValue":0},"financial":{"borrowingRatePercent":10.5,)"
      R"("paymentFrequency":"arrears","paymentInterval":"monthly","paymentAmount":10000.00,)"
      R"("rateSource":"incrementalBorrowing"},"modifications":[]})");
  ASSERT_TRUE(input) << input.error();
  // The context is built from the same id and name as the fixture's c1, so the seal is made for
  // the entity that the export later judges it against.
  const auto sealed = seal_lease_result("lease-1", *input, lease_calculation_context(company("c1", "=Corp")));
  ASSERT_TRUE(sealed) << sealed.error();
  LeaseRecord lease;
  lease.id = "lease-1";
  lease.company_id = "c1";
  // Input, result and provenance are all taken from the sealed answer, so the three saved parts
  // belong together. Mixing in the input as first parsed could break that match.
  lease.input = sealed->input;
  lease.result = sealed->result;
  lease.result_provenance = sealed->provenance;
  lease.updated_at = "2026-07-26T10:00:00+00:00";
  LeaseRecord changed = lease;
  changed.id = "lease-2";
  // One interest figure changes while the provenance stays as sealed. The stored seal then no
  // longer fits the result, although the rest of the lease is the same.
  changed.result->amortization.at(0).interest_expense = dec("4070.93");
  put_register({lease, changed});

  script(platform::json_quote(out("sealed.csv").string()));
  const Answer saved = call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, R"({"status":"saved","path":)" + platform::json_quote(out("sealed.csv").string()) +
                            R"(,"blockReason":null,"readinessCode":"verifiedCurrent","message":null})");
  EXPECT_EQ(read_file(out("sealed.csv")), "\xEF\xBB\xBF" + build_lease_case_csv(lease));

  const Answer blocked = call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-2"})");
  ASSERT_TRUE(blocked.ok) << blocked.json;
  // The comparison stops after the block reason, and the next check only rules out
  // verifiedCurrent. The exact code for a changed figure is left open here.
  EXPECT_NE(blocked.json.find(R"({"status":"blocked","path":null,"blockReason":"resultNotVerified",)"), std::string::npos)
      << blocked.json;
  EXPECT_EQ(blocked.json.find(R"("readinessCode":"verifiedCurrent")"), std::string::npos) << blocked.json;
}

TEST_F(ArchiveCommands, EveryReadinessButVerifiedCurrentIsBlocked) {
  put_register({small_lease()});
  // The loop runs over the table of names and turns each index into a code, so the table must stay
  // in the order of the enum. A code added to both is covered without touching this test.
  for (std::size_t i = 0; i < lease_codecs::readiness_code.names.size(); ++i) {
    const auto code = static_cast<ReadinessCode>(i);
    const std::string name(lease_codecs::readiness_code.names[i]);
    SCOPED_TRACE(name);
    if (code == ReadinessCode::VerifiedCurrent) continue;
    // The check lives for one pass, so each code has its own. The expected message joins the
    // explanation and the action with a space, as in "Why name. Do this."
    ScopedReadinessCheck check([&](const LeaseRecord&, const CompanyProfile&) -> Result<ResultReadiness> {
      return verdict(code, true, "Why " + name + ".", "Do this.");
    });
    EXPECT_EQ(call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})").json,
              R"({"status":"blocked","path":null,"blockReason":"resultNotVerified","readinessCode":")" + name +
                  R"(","message":"Why )" + name + R"(. Do this."})");
  }
  // Verified but blocking is refused too.
  ScopedReadinessCheck check([](const LeaseRecord&, const CompanyProfile&) -> Result<ResultReadiness> {
    return verdict(ReadinessCode::VerifiedCurrent, true, "Held.", "Wait.");
  });
  // The code alone does not let an export through: the verdict must also be non-blocking. The
  // reply still reports verifiedCurrent beside the refusal.
  EXPECT_NE(call("export_lease_case_csv", R"({"activeCompanyId":"c1","leaseId":"lease-1"})").json.find(
                R"("blockReason":"resultNotVerified","readinessCode":"verifiedCurrent")"),
            std::string::npos);
}

TEST_F(ArchiveCommands, AuditTrailSave) {
  // Nothing in this test creates the folder "a", so the save has to make missing parent folders
  // itself.
  script(platform::json_quote(out("a/audit.csv").string()));
  Answer saved = call("export_audit_trail_csv", R"({"contents":"Date,Lease Reference,Event Type,Actor","suggestedName":"   "})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, platform::json_quote(out("a/audit.csv").string()));
  // The literal is split after the mark because D is a hexadecimal digit. Joined up, the compiler
  // would read it as part of the \xBF escape.
  EXPECT_EQ(read_file(out("a/audit.csv")), "\xEF\xBB\xBF" "Date,Lease Reference,Event Type,Actor");
  EXPECT_NE(dialog_log().find("Audit_Trail.csv"), std::string::npos) << dialog_log();
  EXPECT_NE(dialog_log().find(R"("title":"Export audit trail")"), std::string::npos) << dialog_log();
  script(platform::json_quote(out("b.csv").string()));
  ASSERT_TRUE(call("export_audit_trail_csv", R"({"contents":"\uFEFFx","suggestedName":" Audit_Trail_2026.csv "})").ok);
  EXPECT_EQ(read_file(out("b.csv")), "\xEF\xBB\xBFx");  // no second mark
  EXPECT_NE(dialog_log().find("\"Audit_Trail_2026.csv\""), std::string::npos) << dialog_log();
  // Without a suggested name (or with null) the dialog offers the default name.
  for (const char* args : {R"({"contents":"x"})", R"({"contents":"x","suggestedName":null})"}) {
    SCOPED_TRACE(args);
    script(platform::json_quote(out("c.csv").string()));
    // The search starts from the length the log had before the call, so a default name logged
    // earlier could not satisfy the check.
    const std::size_t before = dialog_log().size();
    Answer plain = call("export_audit_trail_csv", args);
    ASSERT_TRUE(plain.ok) << plain.json;
    EXPECT_EQ(read_file(out("c.csv")), "\xEF\xBB\xBFx");
    EXPECT_NE(dialog_log().find("Audit_Trail.csv", before), std::string::npos) << dialog_log();
  }
  script("null");
  // A cancelled audit save answers plain null, unlike the case export, which answers an object
  // with a status.
  EXPECT_EQ(call("export_audit_trail_csv", R"({"contents":"x","suggestedName":""})").json, "null");
  script(R"("b.csv")");
  EXPECT_EQ(call("export_audit_trail_csv", R"({"contents":"x","suggestedName":""})").json,
            platform::json_quote("Invalid save path."));
}

// Refused and cancelled deletions come first and must leave no trace, so they can share one
// register and one pair of file snapshots. The deletion that follows uses a lease without a result
// and with a blank number, which covers the shortest archive and the fallback file name.
TEST_F(ArchiveCommands, LeaseDeletion) {
  LeaseRecord bare = small_lease();
  bare.id = "lease-3";
  bare.result.reset();
  bare.input.contract.lease_number = "  ";
  LeaseRecord other = small_lease();
  other.id = "lease-2";
  other.company_id = "c2";
  put_register({small_lease(), other, bare});
  const std::string before = read_file(home_.data() / "lease_register.json");
  const std::string workspace_before = read_file(home_.data() / "ledvik_workspace.json");

  script("null");
  EXPECT_EQ(call("delete_lease_with_archive", R"({"leaseId":"lease-1","activeCompanyId":"c1"})").json,
            platform::json_quote("Deletion aborted: Archive not saved."));
  EXPECT_EQ(call("delete_lease_with_archive", R"({"leaseId":"lease-2","activeCompanyId":"c1"})").json,
            platform::json_quote("Lease does not belong to the active company."));
  EXPECT_EQ(call("delete_lease_with_archive", R"({"leaseId":"nope","activeCompanyId":"c1"})").json,
            platform::json_quote("Lease 'nope' not found in portfolio."));
  EXPECT_EQ(call("delete_lease_with_archive", R"({"leaseId":"lease-1","activeCompanyId":"c2"})").json,
            platform::json_quote("Active company changed. Refresh the workspace and try again."));
  // Both files must be the same byte for byte after the four refusals, and no event may be logged.
  // A rewrite that changed only the formatting would fail here too.
  EXPECT_EQ(read_file(home_.data() / "lease_register.json"), before);
  EXPECT_EQ(read_file(home_.data() / "ledvik_workspace.json"), workspace_before);
  EXPECT_TRUE(state_->copy()->audit_log.empty());

  script(platform::json_quote(out("bare.csv").string()));
  Answer deleted = call("delete_lease_with_archive", R"({"leaseId":"lease-3","activeCompanyId":"c1"})");
  ASSERT_TRUE(deleted.ok) << deleted.json;
  EXPECT_NE(dialog_log().find("Archive_Unnamed.csv"), std::string::npos) << dialog_log();
  EXPECT_NE(dialog_log().find(R"("title":"Save lease archive before deletion")"), std::string::npos);
  EXPECT_NE(dialog_log().find(R"({"extensions":["csv"],"name":"CSV archive"})"), std::string::npos) << dialog_log();
  const std::string archive = read_file(out("bare.csv"));
  EXPECT_EQ(archive, "\xEF\xBB\xBF" + build_lease_case_csv(bare));
  EXPECT_TRUE(archive.ends_with(em + ",No amortization schedule (expensed or not yet compiled),,,,,,,,,,,,,,"));
  auto left = load_lease_register();
  ASSERT_TRUE(left);
  // Only the chosen lease goes. The other lease of c1 and the lease of c2 stay in their order.
  ASSERT_EQ(left->leases.size(), 2u);
  EXPECT_EQ(left->leases[0].id, "lease-1");
  EXPECT_EQ(left->leases[1].id, "lease-2");
  // The page drops the lease from the register it holds: nothing else is sent.
  EXPECT_EQ(deleted.json, "null");
  LeasePortfolio expected;
  expected.leases = {small_lease(), other};
  EXPECT_EQ(*left, expected);
  // Comparing with the serialized form checks the format on disk as well as the leases that can be
  // read back from it.
  EXPECT_EQ(read_file(home_.data() / "lease_register.json"), *json::to_pretty_text(lease_register_to_value(expected)));
  // The event is checked in memory here and in the workspace file at the end, because the two are
  // written in separate steps.
  const auto log = state_->copy()->audit_log;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].action_type, AuditActionType::DeleteLease);
  EXPECT_EQ(log[0].target_id, "lease-3");
  EXPECT_EQ(log[0].description, "Deleted lease lease-3 " + em + " CSV archive saved before removal");
  EXPECT_NE(read_file(home_.data() / "ledvik_workspace.json").find("Deleted lease lease-3"), std::string::npos);
}

TEST_F(ArchiveCommands, EntityDeletion) {
  LeaseRecord second = small_lease();
  second.id = "lease-4";
  LeaseRecord third = small_lease();
  third.id = "lease-5";
  LeaseRecord other = small_lease();
  other.id = "lease-2";
  other.company_id = "c2";
  put_register({small_lease(), other, second, third});

  script(platform::json_quote(out("entity.csv").string()));
  Answer deleted = call("delete_entity_with_archive", R"({"entityId":"c1"})");
  ASSERT_TRUE(deleted.ok) << deleted.json;
  EXPECT_NE(dialog_log().find("Archive_Corp.csv"), std::string::npos) << dialog_log();
  // The fixture's company sets no framework or year-end month, so the two values expected below
  // are the defaults of a new profile.
  const std::vector<std::string> lines = lines_of(read_file(out("entity.csv")));
  const std::vector<std::string> head = {"\xEF\xBB\xBFLEASE EXPORT BUNDLE v1", "ENTITY ARCHIVE", "", "ENTITY DETAILS",
                                         "Field,Value", "Entity ID,c1", "Entity name,'=Corp",
                                         "Accounting framework,Full IFRS (IFRS 16)", "Financial year-end month,12", "",
                                         "LEASES (3)", "LEASE 1 OF 3", "LEASE DETAILS"};
  ASSERT_GT(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
  // Inside the bundle each lease takes one line less than its own export has. All three leases
  // give the same count, as they differ only in their ids.
  const std::size_t case_lines = lines_of(build_lease_case_csv(small_lease())).size() - 1;
  EXPECT_EQ(lines.at(12 + case_lines), "");
  EXPECT_EQ(lines.at(13 + case_lines), "---");
  EXPECT_EQ(lines.at(14 + case_lines), "LEASE 2 OF 3");
  // The twelve lines up to and including "LEASE 1 OF 3" come first, then three equal lease blocks.
  // Each of the two gaps between them adds three lines: an empty one, "---" and the next lease
  // heading.
  EXPECT_EQ(lines.size(), 12 + 3 * case_lines + 2 * 3);
  // Deleting the active entity makes the remaining one active. Unlike a lease deletion, the reply
  // carries the new workspace.
  EXPECT_NE(deleted.json.find(R"({"schemaVersion":1,"activeCompanyId":"c2","companies":[{"id":"c2")"), std::string::npos)
      << deleted.json;
  const WorkspaceState after = *state_->copy();
  ASSERT_EQ(after.audit_log.size(), 1u);
  EXPECT_EQ(after.audit_log[0].description,
            "Deleted entity =Corp and all linked leases " + em + " CSV archive saved before removal");
  auto left = load_lease_register();
  ASSERT_TRUE(left);
  ASSERT_EQ(left->leases.size(), 1u);
  EXPECT_EQ(left->leases[0].id, "lease-2");

  // The only entity left, without leases of its own now gone too.
  put_register({});
  script(platform::json_quote(out("other.csv").string()));
  deleted = call("delete_entity_with_archive", R"({"entityId":"c2"})");
  ASSERT_TRUE(deleted.ok) << deleted.json;
  // With no entity left the active id becomes empty text and not null, and the list of companies
  // is empty.
  EXPECT_NE(deleted.json.find(R"("activeCompanyId":"","companies":[])"), std::string::npos) << deleted.json;
  const std::vector<std::string> none = lines_of(read_file(out("other.csv")));
  EXPECT_EQ(none.at(10), "LEASES (0)");
  EXPECT_EQ(none.at(11), em + ",No leases linked to this entity");
  EXPECT_EQ(none.size(), 12u);
  EXPECT_EQ(call("delete_entity_with_archive", R"({"entityId":"c2"})").json,
            platform::json_quote("Entity 'c2' not found."));
}

// What each failing step leaves behind, steps made to fail one at a time.
TEST_F(ArchiveCommands, FailureTable) {
  LeaseRecord other = small_lease();
  other.id = "lease-2";
  other.company_id = "c2";
  put_register({small_lease(), other});
  const std::string register_before = read_file(home_.data() / "lease_register.json");
  const std::string workspace_before = read_file(home_.data() / "ledvik_workspace.json");
  const fs::path chosen = out("archive.csv");

  // One row names the step to break, whether an entity or a lease is deleted, the exact error, and
  // what must have changed by then. For memory, "changed" means that an audit event was logged.
  struct Case {
    const char* step;
    bool entity;
    std::string error;
    bool archive_written, memory_changed, workspace_changed;
    bool register_changed = false;
  };
  // The rows also fix the order of the steps. Both kinds write the archive before touching any
  // state. An entity then changes memory, the workspace file and last the register, while a lease
  // leaves the register first and is logged in memory and on disk afterwards. This is why a
  // failing workspace save changes the register for a lease but not for an entity.
  const Case cases[] = {
      {"dialog", false, "Deletion aborted: Archive not saved.", false, false, false},
      {"path", true, "Invalid archive save path.", false, false, false},
      {"archive", false, "Cannot write archive CSV: Cannot write file: disk full", false, false, false},
      {"gone", true, "Company 'c1' not found.", true, false, false},
      {"poisoned", false, "Company state lock poisoned.", true, false, false},
      {"workspace", true, "Cannot write workspace: disk full", true, true, false},
      // A lease is taken out before its event is logged: the deletion stands,
      // its event in memory and put down for the next start.
      {"workspace", false,
       "Lease LSE 001/A was deleted, but its audit-log entry could not be saved yet: Cannot write workspace: disk "
       "full The entry is added at the next start.",
       true, true, false, true},
      // A register that cannot be written leaves no event of a deletion that never happened.
      {"register", false, "Cannot write register: disk full", true, false, false},
      {"register", true, "Cannot write register: disk full", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.entity ? " entity" : " lease"));
    // An archive left by the row before would make the check for a written file pass wrongly.
    fs::remove(chosen);
    WorkspaceState initial;
    initial.active_company_id = "c1";
    initial.companies = {company("c1", "Acme"), company("c2", "Other")};
    // Each row has its own state and a freshly saved workspace file, because some rows change
    // memory, one poisons it, and one writes the file. The fixture's state is not used here.
    CompanyState state(initial);
    ASSERT_TRUE(save_workspace_state(initial));
    const std::string workspace_file = read_file(home_.data() / "ledvik_workspace.json");
    // Starts from the real steps and replaces only those the row wants to fail, so the rest of the
    // deletion does its usual work on disk.
    DeletionSteps steps = real_deletion_steps();
    const std::string step = c.step;
    // Besides answering, the dialog serves as the moment when something else can happen to the
    // state. It removes c1 for "gone" and throws inside the locked call for "poisoned". Both
    // answer with a usable path, so the archive is written before the deletion meets the changed
    // state.
    steps.save_dialog = [&](const platform::SaveDialogOptions&) -> Result<std::optional<fs::path>> {
      if (step == "dialog") return std::optional<fs::path>();
      if (step == "path") return std::optional<fs::path>("archive.csv");
      if (step == "gone") (void)state.with([](WorkspaceState& w) { w.companies.erase(w.companies.begin()); });
      if (step == "poisoned") (void)state.with([](WorkspaceState&) { throw std::runtime_error("poison"); });
      return std::optional<fs::path>(chosen);
    };
    if (step == "archive") steps.write_archive = [](const fs::path&, std::string_view) -> Result<void> {
      return fail(std::string("Cannot write file: disk full"));
    };
    if (step == "workspace") steps.save_workspace = [](const WorkspaceState&) -> Result<void> {
      return fail(std::string("Cannot write workspace: disk full"));
    };
    // The register can be written through two steps, so both are made to fail and the row works
    // for an entity as well as a lease.
    if (step == "register") {
      steps.update_register = [](const std::function<Result<void>(LeasePortfolio&)>&) -> Result<LeasePortfolio> {
        return fail(std::string("Cannot write register: disk full"));
      };
      steps.take_out_lease = [](std::string_view) -> Result<void> {
        return fail(std::string("Cannot write register: disk full"));
      };
    }
    const auto answer = c.entity ? delete_entity_with_archive(state, "c1", steps)
                                 : delete_lease_with_archive(state, "lease-1", "c1", steps);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(fs::exists(chosen), c.archive_written);
    EXPECT_EQ(read_file(home_.data() / "lease_register.json") != register_before, c.register_changed);
    // The register file is shared by all rows and compared with one snapshot, so it has to be put
    // back before the next row runs.
    if (c.register_changed) put_register({small_lease(), other});
    EXPECT_EQ(read_file(home_.data() / "ledvik_workspace.json") != workspace_file, c.workspace_changed);
    // A poisoned state has no copy to give, so the memory checks below would dereference an empty
    // result.
    if (step == "poisoned") continue;
    const WorkspaceState memory = *state.copy();
    EXPECT_EQ(!memory.audit_log.empty(), c.memory_changed);
    // The entity is gone from memory even when the save after it failed, so only c2 is left. The
    // "gone" row does not come here, as it logs no event.
    if (c.memory_changed && c.entity) {
      EXPECT_EQ(memory.companies.size(), 1u);
    }
  }
  (void)workspace_before;
}

// A register change saved while the dialog is open is kept by the deletion;
// the archive holds the leases as read before the dialog.
TEST_F(ArchiveCommands, ARegisterWriteMadeWhileTheDialogIsOpenSurvives) {
  LeaseRecord other = small_lease();
  other.id = "lease-2";
  other.company_id = "c2";
  put_register({small_lease(), other});
  // The order matters, since both passes share the register and the fixture's state. The entity
  // pass starts from what the lease pass left: lease-2 already edited, lease-added-1 present and
  // lease-1 gone.
  for (const bool entity : {false, true}) {
    SCOPED_TRACE(entity ? "entity" : "lease");
    const fs::path chosen = out(entity ? "e.csv" : "l.csv");
    DeletionSteps steps = real_deletion_steps();
    steps.save_dialog = [&](const platform::SaveDialogOptions&) -> Result<std::optional<fs::path>> {
      LeaseRecord added = small_lease();
      added.id = entity ? "lease-added-2" : "lease-added-1";
      // The added lease belongs to c2, so deleting c1 has no reason to take it out.
      added.company_id = "c2";
      // This saves one new lease and one edit while the deletion waits for its path. A deletion
      // that wrote back the register it had read before the dialog would lose both.
      auto saved = update_lease_register([&](LeasePortfolio& p) -> Result<void> {
        p.leases.push_back(added);
        for (LeaseRecord& l : p.leases) {
          if (l.id == "lease-2") l.updated_at = entity ? "edited twice" : "edited";
        }
        return ok();
      });
      EXPECT_TRUE(saved);
      return std::optional<fs::path>(chosen);
    };
    const auto answer = entity ? delete_entity_with_archive(*state_, "c1", steps)
                               : delete_lease_with_archive(*state_, "lease-1", "c1", steps);
    ASSERT_TRUE(answer) << answer.error();
    auto left = load_lease_register();
    ASSERT_TRUE(left);
    std::vector<std::string> ids;
    // Joining id and update time in one text checks at once which leases are left, their order,
    // and whether the edit to lease-2 was kept.
    for (const LeaseRecord& l : left->leases) ids.push_back(l.id + "/" + l.updated_at);
    if (!entity) {
      EXPECT_EQ(ids, (std::vector<std::string>{"lease-2/edited", "lease-added-1/2026-01-05T10:00:00Z"}));
      EXPECT_EQ(read_file(chosen).find("lease-added"), std::string::npos);
    }
    if (entity) {
      // Both added leases and the second edit survive. The first added lease shows that the entity
      // pass also kept what was saved during the lease pass.
      EXPECT_EQ(ids, (std::vector<std::string>{"lease-2/edited twice", "lease-added-1/2026-01-05T10:00:00Z",
                                               "lease-added-2/2026-01-05T10:00:00Z"}));
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
