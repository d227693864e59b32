/*
 * Builds fixed, repeatable inputs for a sampling run and for a trial-balance selection. Postings
 * become sheet rows held in memory and go straight to the import engine, while the trial balance
 * is written as a real file and loaded again. That second path has an order: write_trial_balance
 * must run before closing_selection on the same path, and the layout written by one is what the
 * other looks for. The builders also lean on shared values, namely account code 4000, the line as
 * sampling unit, materiality of 1000 and 600, and a year end of 28 February 2025, so change these
 * together.
 */
#pragma once
// The plain makings of the section command tests and benchmarks: engagement
// details and accounts, a ledger read by the import engine, a method, and a
// trial-balance workbook on disk with its confirmed measures.
//
//   auto import = ledger_import({{"6100", "Rent", "600", ""}});
//   write_trial_balance(path, {{"6100", "600"}});
//   core::Selection selection = closing_selection(path).value();

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planner::section_testing {

namespace sp = sample_planning;
using sp::ImportResult;
using sp::engagement::EngagementAccount;
namespace workbook = sp::workbook;

// ---- Times -------------------------------------------------------------------------------

inline records::UtcInstant minute(std::int64_t n) {
  // Counts from 09:00 UTC, so minute(5) is 09:05:00Z. Steps stamped with rising n stay in time
  // order.
  return records::UtcInstant{records::parse_rfc3339("2025-03-01T09:00:00Z")->seconds + 60 * n, 0};
}

// The text must parse as a decimal, because the result is unwrapped unchecked.
inline Decimal amount(std::string_view text) { return Decimal::parse(text).value(); }

// risk() repeats both materiality figures as text, so a change to either belongs in both places.
inline sp::engagement::EngagementDetails details() {
  sp::engagement::EngagementDetails d;
  d.entity_name = "Acme (Pty) Ltd";
  d.financial_year_end = *Date::from_ymd(2025, 2, 28);
  d.engagement_reference = "ACME-25";
  d.preparer = "Ana";
  d.overall_materiality = amount("1000");
  d.performance_materiality = amount("600");
  return d;
}

// The default code matches the one in definition(), so an account and a population made with
// defaults cover the same ledger lines.
inline EngagementAccount account(std::string id, std::string name, std::vector<std::string> codes = {"4000"}) {
  EngagementAccount a;
  a.account_id = std::move(id);
  a.account_name = std::move(name);
  a.audit_objective = "Occurrence of revenue";
  a.sampling_unit_description = "Invoice lines";
  a.completeness_consideration = "Cut-off tested";
  a.misstatement_definition = "Any difference";
  a.gl_account_codes = std::move(codes);
  return a;
}

// Amounts stay as text, as a sheet would hold them. The unused side is an empty string: {"6100",
// "Rent", "600", ""} is a debit of 600.
struct Posting {
  std::string code;
  std::string name;
  std::string debit;
  std::string credit;
};

// A cell's place in the list is its column, so a blank value must still be passed to keep later
// cells in position.
inline workbook::SheetRow sheet_row(std::uint32_t number, std::initializer_list<std::string> texts) {
  workbook::SheetRow r;
  r.original_row_number = number;
  for (const std::string& t : texts) {
    workbook::SheetCell c;
    // Blank text is marked as an empty cell, not as text of no length, which is how the unused
    // debit or credit side reaches the import.
    c.kind = t.empty() ? workbook::SheetCellKind::empty : workbook::SheetCellKind::text;
    c.text = t;
    r.cells.push_back(std::move(c));
  }
  return r;
}

// The postings read by the import engine, one journal each, dated in March 2024.
inline Result<ImportResult, sp::ImportError> ledger_import(const std::vector<Posting>& postings) {
  // The order of these headings fixes the column indexes in the mapping below and the sheet width
  // of 7.
  std::vector<workbook::SheetRow> rows{sheet_row(1, {"Date", "Journal", "Details", "Account", "Name", "Debit", "Credit"})};
  // Data starts under the heading, so the first posting is row 2 with journal J2 and description
  // "Posting 2". Numbering by row keeps the journals distinct even when postings are equal.
  std::uint32_t n = 2;
  for (const Posting& p : postings) {
    rows.push_back(sheet_row(n, {"2024-03-05", "J" + std::to_string(n), "Posting " + std::to_string(n), p.code, p.name,
                                 p.debit, p.credit}));
    ++n;
  }
  sp::ImportRunInput input;
  input.file_name = "ledger.xlsx";
  // The same for every ledger made here, whatever its postings, so it can't tell two of them
  // apart.
  input.workbook_fingerprint = std::string(64, 'a');
  input.sheet_name = "GL";
  input.header_row = 1;
  input.sheet_width = 7;
  input.scanned_rows = rows;
  // Column indexes count from 0, unlike the row numbers, which count from 1: 5 is Debit and 6 is
  // Credit.
  input.mapping.amount = sp::DebitCreditAmounts{5, 6, sp::PositiveSide::DebitPositive};
  input.mapping.transaction_date = 0;
  input.mapping.journal_number = 1;
  input.mapping.description = 2;
  input.mapping.account_code = 3;
  input.mapping.account_name = 4;
  input.conventions.decimal = sp::DecimalConvention{U'.', std::nullopt};
  input.conventions.accepted_currency_tokens = {"R", "ZAR"};
  input.conventions.dates.convention = sp::DateConvention::AutoSafe;
  input.conventions.dates.required_field = sp::DateField::Transaction;
  // The same sampling unit as in definition(), so the import is checked for the unit the
  // population later uses.
  input.requirements = sp::ImportRequirements{sp::SamplingUnitKind::Line, true};
  // A refused import goes back to the caller as an error and is not unwrapped here.
  return sp::run_ledger_import(input);
}

inline sp::PopulationDefinition definition(std::vector<std::string> codes = {"4000"}) {
  sp::PopulationDefinition d;
  d.sampling_unit = sp::SamplingUnitKind::Line;
  d.source_scope = sp::SourceScope::FullGeneralLedger;
  d.control_total = sp::ControlTotalUnavailable{};
  d.account_codes = std::move(codes);
  return d;
}

inline sp::RiskConfig risk() {
  sp::RiskConfig c;
  c.config_version = "audit-risk-config-ui-v1";
  // A reference, so the assignments below land in the returned config; a copy would lose them.
  sp::ProfessionalJudgementInputs& m = c.methodology;
  m.audit_objective = "Occurrence of revenue";
  m.assertions = {"existence_and_occurrence"};
  m.assessed_risk_level = "high";
  m.risk_assessment_reason = "Cut-off pressure";
  m.materiality = "1000";
  m.performance_materiality = "600";
  m.sample_size_basis = "Firm table";
  return c;
}

inline sp::plan::SamplingPlan sampling_plan() {
  sp::plan::SamplingPlan p;
  p.plan_version = "audit-sampling-plan-ui-v1";
  // A fixed seed keeps the selection repeatable between runs.
  p.seed = std::string(64, '0');
  p.algorithm = sp::plan::SelectionAlgorithm::Sha256CounterFisherYatesV3;
  p.method = sp::plan::Random{5};
  return p;
}

// ---- Trial balance ------------------------------------------------------------------------

inline std::string text_cell(const std::string& ref, const std::string& text) {
  // Inline strings keep the text in the sheet itself, with no shared string table to build. The
  // text goes in unescaped, so it must not contain & or <.
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A workbook whose one sheet states each code's closing figure at 28 February 2025.
inline void write_trial_balance(const std::string& path, const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string rows = "<row r=\"1\">" + text_cell("A1", "Trial balance as at 28 February 2025") + "</row>";
  // The date in the C2 heading is the one closing_selection asks for, and column C is where it
  // expects the measure.
  rows += "<row r=\"2\">" + text_cell("A2", "Code") + text_cell("B2", "Account name") +
          text_cell("C2", "Closing 28 Feb 2025") + "</row>";
  // Rows 1 and 2 hold the title and headings. A first line of {"6100", "600"} therefore gives A3
  // "6100", B3 "Account 6100" and C3 600.
  std::uint32_t n = 3;
  for (const auto& [code, closing] : lines) {
    const std::string r = std::to_string(n++);
    // The code is written as text and the closing figure as a bare number, so the figure must be
    // plain numeric text without thousands separators.
    rows += "<row r=\"" + r + "\">" + text_cell("A" + r, code) + text_cell("B" + r, "Account " + code) + "<c r=\"C" +
            r + "\"><v>" + closing + "</v></c></row>";
  }
  const auto zip = import::testing::build_zip(import::testing::xlsx_entries({import::testing::worksheet_xml(rows)}));
  // Binary mode stops newline translation from altering the zip bytes. The stream is a temporary,
  // closed at the end of this statement, so the file can be read as soon as the function returns.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
}

// The closing column of that sheet confirmed as the current measure.
inline Result<core::Selection> closing_selection(const std::string& path) {
  auto sheet = workbook::load_source_workbook(path, "Sheet1");
  if (!sheet) return fail(sheet.error().text());
  core::Selection selection;
  // Taken from the file as loaded, which ties the selection to that content; make a new selection
  // after rewriting the workbook.
  selection.source_fingerprint = core::Sha256Fingerprint{sheet->workbook_fingerprint};
  selection.sheet_name = "Sheet1";
  selection.current_role = "closing";
  selection.current_date = "2025-02-28";
  selection.scope_confirmed = true;
  // The measure id comes from the import's own heading reader, so it follows that reader's format
  // instead of being spelled out here.
  const auto measures =
      import::read_measure_headings(sp::trialbalance::top_of_sheet_cells(sheet->rows), "Sheet1", "2025-02-28");
  for (const auto& m : measures.measures) {
    // Columns count from 1 here, so 3 is column C. The id must also hold exactly three colons: one
    // shaped like a:b:c:d passes and a:b:c does not. If several match, the last wins; if none
    // does, the id keeps its default and the selection is still returned.
    if (!m.columns.empty() && m.columns.front() == 3 && std::count(m.id.begin(), m.id.end(), ':') == 3) {
      selection.current_measure_id = m.id;
    }
  }
  return selection;
}

}  // namespace ledvik::sample_planner::section_testing
