/*
 * Runs a small example ledger through the import and compares refusals, results, stored bytes and
 * fingerprints with fixed expectations. A test takes a fresh ExampleLedger, changes its rows or
 * its input, and passes ledger.input to run_ledger_import; where the rows themselves were edited,
 * refresh() is called before the import runs. The later tests hold faster paths to a plain one:
 * fingerprints hashed from pieces against the whole text, and a 70000-row import against
 * classifying its rows one at a time. Pinned digests tie these tests to exact bytes, so a change
 * in layout, field order or number text shows up here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;
using K = ImportErrorKind;

// The first argument is the header row: with everything else equal, moving it from 1 to 2 must
// give another digest. The pinned value returns in ResultOfTheExampleLedger, which shows that an
// import run computes its mapping fingerprint from the same four inputs.
TEST(MappingFingerprint, TheRecordExamplesGiveTheKnownDigest) {
  auto fp = compute_mapping_fingerprint(1, t::example_mapping(), t::example_conventions(), t::example_requirements());
  ASSERT_TRUE(fp.has_value());
  EXPECT_EQ(*fp, "5371a3aced6b247e4529b9aaf0aa50d386b96177e184d7b55b801444f4e68d50");
  auto other_header = compute_mapping_fingerprint(2, t::example_mapping(), t::example_conventions(),
                                                   t::example_requirements());
  EXPECT_NE(*other_header, *fp);
}

// A case changes one fresh ledger and gives both the error kind and the exact display text.
// Several cases hold more than one fault on purpose, so the expected text also pins which check
// reports first.
TEST(ImportRun, RefusesEveryInconsistentInputWithItsText) {
  struct Case {
    std::string name;
    std::function<void(t::ExampleLedger&)> change;
    K kind;
    std::string display;
  };
  // Builds a change that adds one exclusion. The row is captured by value because the returned
  // function runs in the loop below, long after this call's parameter is gone.
  const auto add_exclusion = [](std::uint32_t row) {
    return [row](t::ExampleLedger& l) { l.input.decisions.user_exclusions.push_back(t::decision(row)); };
  };
  // The mapping counts columns from 0 and the messages count from 1, so index 12 is reported as
  // column 13. For the largest index, UINT64_MAX, the text must read 18446744073709551616, which
  // is one more than 64 bits hold: adding one in 64-bit arithmetic would wrap to 0.
  const std::vector<Case> cases = {
      {"header 0", [](auto& l) { l.input.header_row = 0; }, K::HeaderRowNotFound,
       "The selected header row does not exist in the selected worksheet."},
      {"header absent", [](auto& l) { l.input.header_row = 40; }, K::HeaderRowNotFound,
       "The selected header row does not exist in the selected worksheet."},
      {"on header", add_exclusion(1), K::InvalidDecision,
       "Invalid import row decision: user exclusion cannot target selected header row 1"},
      {"unknown row", add_exclusion(9), K::InvalidDecision,
       "Invalid import row decision: user exclusion targets unknown source data row 9"},
      {"duplicated",
       [](auto& l) {
         // The two decisions are identical, and the second is still refused rather than merged
         // with the first.
         l.input.decisions.user_exclusions = {t::decision(3), t::decision(3)};
       },
       K::InvalidDecision, "Invalid import row decision: user exclusion for row 3 is duplicated"},
      {"blank reason", [](auto& l) { l.input.decisions.user_exclusions = {t::decision(3, "   ")}; }, K::InvalidDecision,
       "Invalid import row decision: user exclusion reason is required for row 3"},
      {"blank actor",
       [](auto& l) {
         // Row 3 is an ordinary posting, which an override may not target, as the last case shows.
         // The missing actor is reported here instead, so a decision's own fields are checked
         // before its target.
         auto d = t::decision(3);
         d.actor = "";
         l.input.decisions.structural_inclusion_overrides = {d};
       },
       K::InvalidDecision, "Invalid import row decision: structural inclusion override actor is required for row 3"},
      {"blank time",
       [](auto& l) {
         auto d = t::decision(3);
         // A blank timestamp counts as missing and gets the "required" text; only a nonblank one
         // is judged by its format, as in the next case.
         d.decided_at = " ";
         l.input.decisions.user_exclusions = {d};
       },
       K::InvalidDecision, "Invalid import row decision: user exclusion decision timestamp is required for row 3"},
      {"date only",
       [](auto& l) {
         auto d = t::decision(3);
         // A valid calendar date is not enough: RFC 3339 timestamps also need a time and an
         // offset.
         d.decided_at = "2024-05-01";
         l.input.decisions.user_exclusions = {d};
       },
       K::InvalidDecision, "Invalid import row decision: user exclusion timestamp for row 3 must be RFC 3339"},
      {"both lists",
       [](auto& l) {
         // Both lists name row 4 before row 2, yet the message names row 2. The conflict reported
         // is the one with the lowest row number, not the first one listed.
         l.input.decisions.user_exclusions = {t::decision(4), t::decision(2)};
         l.input.decisions.structural_inclusion_overrides = {t::decision(4), t::decision(2)};
       },
       K::InvalidDecision, "Invalid import row decision: row 2 cannot be both user-excluded and structurally restored"},
      {"semicolon", [](auto& l) { l.input.conventions.decimal.decimal_separator = U';'; }, K::InvalidConvention,
       "Invalid import convention: decimal separator must be '.' or ','"},
      {"same separators", [](auto& l) { l.input.conventions.decimal = {U',', U','}; }, K::InvalidConvention,
       "Invalid import convention: decimal and thousands separators must differ"},
      {"casing", [](auto& l) { l.input.conventions.accepted_currency_tokens = {"R", "r"}; }, K::InvalidConvention,
       "Invalid import convention: currency token 'r' is duplicated with different casing"},
      {"spaced twin", [](auto& l) { l.input.conventions.accepted_currency_tokens = {" R", "R"}; }, K::InvalidConvention,
       "Invalid import convention: currency token 'R' is duplicated with different casing"},
      {"digit token", [](auto& l) { l.input.conventions.accepted_currency_tokens = {"R1"}; }, K::InvalidConvention,
       "Invalid import convention: currency token 'R1' is empty or overlaps numeric syntax"},
      {"inner space", [](auto& l) { l.input.conventions.accepted_currency_tokens = {"U S"}; }, K::InvalidConvention,
       "Invalid import convention: currency token 'U S' is empty or overlaps numeric syntax"},
      {"point token", [](auto& l) { l.input.conventions.accepted_currency_tokens = {"."}; }, K::InvalidConvention,
       "Invalid import convention: currency token '.' is empty or overlaps numeric syntax"},
      {"30 February",
       [](auto& l) { l.input.conventions.dates.expected_from = "2024-02-30"; }, K::InvalidConvention,
       "Invalid import convention: expected date boundary '2024-02-30' is not ISO YYYY-MM-DD"},
      {"backwards",
       [](auto& l) {
         // The range is backwards by a single day. PassingConventions holds the other side of this
         // limit, where both ends are the same day.
         l.input.conventions.dates.expected_from = "2024-03-02";
         l.input.conventions.dates.expected_to = "2024-03-01";
       },
       K::InvalidConvention, "Invalid import convention: expected date range starts after it ends"},
      {"debit outside",
       [](auto& l) {
         // Two columns lie outside the ten-column sheet: the debit at index 10 and the custom risk
         // at index 12. The debit is named, as column 11, so amount columns are checked before
         // custom risk columns.
         l.input.sheet_width = 10;
         l.input.mapping.amount = DebitCreditAmounts{10, 6, PositiveSide::DebitPositive};
         l.input.mapping.custom_risk_columns = {{"Approver", 12}};
       },
       K::InvalidMapping, "Invalid column mapping: DebitAmount column 11 is outside the 10-column sheet"},
      {"custom risk outside",
       [](auto& l) {
         // The amount columns stay as the example has them and fit the sheet, so the check now
         // reaches the custom risk column that the case before left unreported.
         l.input.sheet_width = 10;
         l.input.mapping.custom_risk_columns = {{"Approver", 12}};
       },
       K::InvalidMapping, "Invalid column mapping: CustomRisk(\"Approver\") column 13 is outside the 10-column sheet"},
      {"largest column",
       [](auto& l) { l.input.mapping.description = UINT64_MAX; }, K::InvalidMapping,
       "Invalid column mapping: Description column 18446744073709551616 is outside the 9-column sheet"},
      {"same columns", [](auto& l) { l.input.mapping.amount = DebitCreditAmounts{5, 5, PositiveSide::DebitPositive}; },
       K::InvalidMapping, "Invalid column mapping: debit and credit must be different columns"},
      {"indicator same",
       [](auto& l) { l.input.mapping.amount = AmountAndIndicatorAmounts{5, 5, {"dr"}, {"cr"}, PositiveSide::DebitPositive}; },
       K::InvalidMapping, "Invalid column mapping: amount and debit/credit indicator must be different columns"},
      {"indicator empty",
       [](auto& l) { l.input.mapping.amount = AmountAndIndicatorAmounts{5, 6, {" "}, {"cr"}, PositiveSide::DebitPositive}; },
       K::InvalidMapping, "Invalid column mapping: debit and credit indicator values must both be supplied"},
      {"indicator overlap",
       [](auto& l) {
         // "dr" and "DR" differ only in case and still overlap, because indicators are compared
         // without regard to case; otherwise one cell could mean both debit and credit.
         l.input.mapping.amount = AmountAndIndicatorAmounts{5, 6, {"dr"}, {"DR", "cr"}, PositiveSide::DebitPositive};
       },
       K::InvalidMapping, "Invalid column mapping: debit and credit indicator values overlap"},
      {"continuation outside", [](auto& l) { l.input.mapping.row_join = ContinuationRows{9}; }, K::InvalidMapping,
       "Invalid column mapping: continuation column 10 is outside the 9-column sheet"},
      {"sections with codes", [](auto& l) { l.input.mapping.account_assignment = AccountSectionHeaders{}; },
       K::InvalidMapping,
       "Invalid column mapping: section headers assign the account; unmap the account code and name columns"},
      {"no reference",
       [](auto& l) {
         // Without a journal number, journal sampling is impossible too, but the missing reference
         // is reported first. The example maps no document number, as the "document unit" case
         // shows, so clearing these two leaves no reference.
         l.input.mapping.description.reset();
         l.input.mapping.journal_number.reset();
         l.input.requirements.sampling_unit = SamplingUnitKind::Journal;
       },
       K::InvalidMapping, "Invalid column mapping: map a description, journal, document, or batch reference"},
      {"journal unit",
       [](auto& l) {
         // The description stays mapped, which satisfies the reference check and lets the sampling
         // unit's own check speak.
         l.input.mapping.journal_number.reset();
         l.input.requirements.sampling_unit = SamplingUnitKind::Journal;
       },
       K::InvalidMapping, "Invalid column mapping: journal sampling requires a journal-number column"},
      {"document unit", [](auto& l) { l.input.requirements.sampling_unit = SamplingUnitKind::Document; },
       K::InvalidMapping, "Invalid column mapping: document sampling requires a document-number column"},
      {"custom unit", [](auto& l) { l.input.requirements.sampling_unit = SamplingUnitKind::Custom; },
       K::InvalidMapping, "Invalid column mapping: custom sampling requires a custom group-key column"},
      {"required posting", [](auto& l) { l.input.conventions.dates.required_field = DateField::Posting; },
       K::InvalidMapping, "Invalid column mapping: the required Posting date column is not mapped"},
      {"no rows",
       [](auto& l) {
         // Keeps the header and drops the data below it: the header row still exists, so the error
         // is NoSourceRows and not HeaderRowNotFound.
         l.rows.resize(1);
         l.refresh();
       },
       K::NoSourceRows, "The selected header has no source rows beneath it."},
      {"number heading",
       [](auto& l) {
         // Cell 5 of the header holds the text "Debit" in the example; a numeric cell there must
         // be refused even though it has a displayable value. The escaped bytes in the expected
         // text are the UTF-8 form of a curly apostrophe.
         l.rows[0].cells[5] = t::number("1500");
         l.refresh();
       },
       K::InvalidMapping,
       "Invalid column mapping: This sheet\xE2\x80\x99s Debit/Credit headings are not text. Save as text headings or "
       "use the Ledvik template."},
      {"continuation decision",
       [](auto& l) {
         // Column 2 is the description, and the inserted row has text in that column alone, so it
         // joins the transaction above it. A decision must name the transaction's own row, which
         // here is row 2 and not row 3.
         l.input.mapping.row_join = ContinuationRows{2};
         l.rows.insert(l.rows.begin() + 2, t::row(3, {"", "", "more", "", "", "", "", "", ""}));
         // The rows after the inserted one move down by one, so the old row 3 becomes row 4.
         // Without this, two rows would both be numbered 3 and the decision would be ambiguous.
         for (std::size_t i = 3; i < l.rows.size(); ++i) l.rows[i].original_row_number += 1;
         l.refresh();
         l.input.decisions.user_exclusions = {t::decision(3)};
       },
       K::InvalidDecision,
       "Invalid import row decision: user exclusion targets row 3, which is a continuation of the transaction above "
       "it; decide on the transaction row instead"},
      {"override of a posting", [](auto& l) { l.input.decisions.structural_inclusion_overrides = {t::decision(3)}; },
       K::InvalidDecision,
       "Invalid import row decision: structural inclusion override for row 3 does not target a proposed structural "
       "exclusion"},
  };
  // The trace names the case in a failure message. ASSERT_FALSE ends the test if an import
  // unexpectedly succeeds, because the lines after it read an error that would not exist.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t::ExampleLedger ledger;
    c.change(ledger);
    auto result = run_ledger_import(ledger.input);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().display(), c.display);
  }
}

// Inputs that lie close to a refused case and must still pass: no thousands separator at all, a
// currency token with a symbol but no digit, and a lone "," as token where "." is refused under
// the same example conventions.
TEST(ImportRun, PassingConventions) {
  const std::vector<std::function<void(t::ExampleLedger&)>> passing = {
      [](auto& l) { l.input.conventions.decimal = {U',', std::nullopt}; },
      [](auto& l) { l.input.conventions.accepted_currency_tokens = {"R$"}; },
      [](auto& l) { l.input.conventions.accepted_currency_tokens = {","}; },
      [](auto& l) {
        // Both boundaries are inclusive enough to allow a range of one day; only a start after the
        // end is refused.
        l.input.conventions.dates.expected_from = "2024-03-01";
        l.input.conventions.dates.expected_to = "2024-03-01";
      },
      [](auto& l) {
        // Spellings that differ in case and outer spaces may repeat on one side, since they lead
        // to the same meaning. Only a match between the debit and the credit side is an overlap.
        l.input.mapping.amount = AmountAndIndicatorAmounts{5, 6, {" Dr ", "DR"}, {"cr"}, PositiveSide::DebitPositive};
      },
  };
  // The changes have no names, so a failure prints the index into the list. A fresh ledger for
  // each one keeps an earlier change from helping a later one pass.
  for (std::size_t i = 0; i < passing.size(); ++i) {
    t::ExampleLedger ledger;
    passing[i](ledger);
    EXPECT_TRUE(run_ledger_import(ledger.input).has_value()) << i;
  }
}

TEST(ImportRun, ResultOfTheExampleLedger) {
  t::ExampleLedger ledger;
  // Given as row 4 and then row 2, so that the sorted order checked below cannot come from the
  // input order.
  ledger.input.decisions.user_exclusions = {t::decision(4, "moved"), t::decision(2, "reversed")};
  auto result = run_ledger_import(ledger.input);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->import_version, "audit-import-preflight-v3");
  EXPECT_EQ(result->mapping_fingerprint, "5371a3aced6b247e4529b9aaf0aa50d386b96177e184d7b55b801444f4e68d50");
  EXPECT_EQ(result->header_values.size(), 9U);
  EXPECT_EQ(result->header_values[5].raw, "Debit");
  EXPECT_EQ(result->decisions.user_exclusions[0].row_number, 2U);  // sorted by row
  // Four source rows: 2 and 4 are excluded by the user, which leaves rows 3 and 5 ready.
  EXPECT_EQ(result->summary, (ImportSummary{4, 2, 0, 0, 0, 2}));
  // The months add up to four, the same as the source rows, so rows excluded by the user are still
  // counted in the distribution.
  EXPECT_EQ(result->date_distribution_by_month, (std::map<std::string, std::uint64_t>{{"2024-03", 3}, {"2024-04", 1}}));
  const std::string compact = records::to_compact_text(*result).value();
  // The acceptance fingerprint is the same taken from the import's written text.
  EXPECT_EQ(accepted_import_fingerprint_of_text(compact).value(), accepted_import_fingerprint(*result).value());
  // One space after the text leaves the JSON value the same but changes the fingerprint, so the
  // digest covers the bytes as written and not the value parsed from them.
  EXPECT_NE(accepted_import_fingerprint_of_text(compact + " ").value(), accepted_import_fingerprint(*result).value());
  // Pins the order of the mapped fields as well as their names. A custom risk column is written as
  // an object holding its label, unlike the plain strings before it.
  EXPECT_NE(compact.find(R"("mappedFields":["transaction_date","journal_number","description","account_code",)"
                         R"("account_name","running_balance","debit_amount","credit_amount",{"custom_risk":"Approver"}])"),
            std::string::npos);
  EXPECT_EQ(result->rows.get()[2].classification, RowClassification::UserExcluded);
  // Index 3 is sheet row 5, because the data starts in row 2 under the header. The row identifier
  // below is computed from that sheet row number, not from the index.
  const ImportedRow& fee = result->rows.get()[3];
  EXPECT_EQ(fee.classification, RowClassification::Ready);
  ASSERT_TRUE(fee.normalized.amount.has_value());
  EXPECT_EQ(fee.normalized.amount->signed_amount, "7.50");
  EXPECT_EQ(fee.normalized.amount->credit, "0");
  EXPECT_EQ(fee.normalized.custom_risk, (std::map<std::string, std::string>{{"Approver", "Ben"}}));
  EXPECT_EQ(fee.identity.normalized_row_id, compute_source_row_id(std::string(64, 'a'), "GL", 5));
  // The same input gives the same bytes.
  EXPECT_EQ(records::to_compact_text(*run_ledger_import(ledger.input)).value(), compact);
}

// The amount basis an adopted ledger's rows carry as source evidence.
core::interchange::AmountBasis example_amount_basis() {
  core::interchange::AmountBasis basis;
  // Has the length and alphabet of a SHA-256 in hex, and differs from the run of 'a' that the
  // example workbook uses, so the two fingerprints cannot be mistaken for each other in a
  // comparison.
  basis.source_fingerprint.hex = std::string(64, 'b');
  basis.source_sheet = "GL";
  basis.header_row = 1;
  basis.currency = "ZAR";
  basis.units = "units";
  return basis;
}

// The stored bytes of a small import, of one whose rows carry source evidence
// and of its acceptance are pinned: a change of row layout must leave every
// byte and fingerprint as it is.
TEST(ImportRun, TheBytesOfAnImportAndItsAcceptanceArePinned) {
  // Goes through three stages with the same import: as it was run, with evidence added to its
  // rows, and accepted. If a digest here changes, text that was stored earlier no longer matches
  // what the writer produces.
  t::ExampleLedger ledger;
  ledger.input.decisions.user_exclusions = {t::decision(4, "moved")};
  ledger.input.decisions.structural_inclusion_overrides = {};
  ImportResult import = run_ledger_import(ledger.input).value();
  const auto sha = [](const std::string& text) { return core::source_sha256_hex(text).value(); };
  const std::string plain = records::to_compact_text(import).value();
  // The size is checked apart from the digest: when both fail, the length has changed, and when
  // only the digest fails, the bytes differ at equal length.
  EXPECT_EQ(plain.size(), 8953u);
  EXPECT_EQ(sha(plain), "db7f62ab784c9c9b9f6ce0fcdd1711ee3290f3ce2ed976fcf76381911454f371");
  EXPECT_EQ(accepted_import_fingerprint(import).value(), "8375e405ae7723226e62d98ffbddd4c4a7594c0b5e3f9278724a40c0b4d6225c");

  // Source evidence on a row, as an adopted ledger's rows hold it.
  std::vector<ImportedRow> rows = import.rows.get();
  // The rows were copied out of the import and are edited as a plain vector; the import sees the
  // edits only once a new SharedRows replaces its rows.
  const core::interchange::AmountBasis basis = example_amount_basis();
  rows[0].normalized.source_amount_basis = basis;
  rows[0].normalized.source_amount_evidence = core::AmountEvidence{2, {core::AmountCell{5, "Debit", "100.00"}}, "GL", 0};
  // A copy of the row's identity, so that the continuation row is recorded in the source identity
  // alone and the row's own identity keeps its value.
  RowIdentity source_identity = rows[0].identity;
  source_identity.continuation_rows = {3};
  rows[0].normalized.source_row_identity = source_identity;
  // Puts a posting date on the second row, so the pinned text also covers a date set under a role
  // after the import ran.
  rows[1].normalized.dates.insert_or_assign(DateRole::Posting, "2024-03-02");
  import.rows = SharedRows(std::move(rows));
  const std::string with_evidence = records::to_compact_text(import).value();
  EXPECT_EQ(sha(with_evidence), "7d3c391527154cd4e53724f50aa52849bfb3fd74ceb59385f5fc5eed3f9566c6");
  EXPECT_EQ(accepted_import_fingerprint(import).value(), "1aed8eebcbc7693d388ad791bdd4e65de01df3f643201298d4d0c2a44d288e1c");
  // Read back from the text and from its value, the evidence comes back whole.
  auto from_text = read_import_result_from_text(with_evidence);
  ASSERT_TRUE(from_text.has_value()) << from_text.error();
  // Equality of the values and equality of the rewritten text are both needed: the first finds a
  // field lost in reading, the second a field that is read but written differently.
  EXPECT_EQ(*from_text, import);
  EXPECT_EQ(records::to_compact_text(*from_text).value(), with_evidence);
  auto from_value = read_import_result(json::read_strict_json_value(with_evidence).value());
  ASSERT_TRUE(from_value.has_value()) << from_value.error();
  EXPECT_EQ(*from_value, import);

  // The time of acceptance is passed in as a fixed instant and not taken from the clock, without
  // which the digests of the accepted record could not be pinned.
  auto accepted = accept_import_record(import, "auditor@firm", records::UtcInstant{1714557600, 0});
  ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
  // The accepted record carries the fingerprint of the import with its evidence, so it matches the
  // second pinned fingerprint and not the first.
  EXPECT_EQ(accepted->full_import_fingerprint, accepted_import_fingerprint(import).value());
  EXPECT_EQ(sha(records::to_compact_text(*accepted).value()), "b24103d606b72eb521d99caa7eb002c33ee59579f280aed99887e5284e3ebe9b");
  EXPECT_EQ(sha(records::to_pretty_text(*accepted).value()), "0314863d78c7ce61b7f8cb97c4d57fd1212ba8c897b6e749ae456a69055997ac");
}

// Months are counted by each row's required date, else its first date by
// role, whichever order the months come in; a date too short for a month, or
// whose eighth byte continues a character, counts in none.
TEST(ImportTallies, MonthsCountEachRowsDateInAnyOrder) {
  // Sets only the normalized dates, since the month tally reads nothing else of a row.
  const auto row_with = [](std::map<DateRole, std::string> dates) {
    ImportedRow row;
    for (auto& [role, date] : dates) row.normalized.dates.insert_or_assign(role, date);
    return row;
  };
  const std::vector<ImportedRow> rows = {
      row_with({{DateRole::Transaction, "2024-03-01"}}),
      row_with({{DateRole::Transaction, "2024-04-02"}}),
      row_with({{DateRole::Transaction, "2024-03-05"}}),
      row_with({{DateRole::Posting, "2024-05-01"}, {DateRole::Document, "2024-03-09"}}),
      row_with({{DateRole::Document, "2024-04-30"}}),
      row_with({{DateRole::Transaction, "2024-0"}}),
      row_with({{DateRole::Transaction, "2024-0\xC3\xA9"}}),
      row_with({}),
      row_with({{DateRole::Transaction, "2024-03"}}),
  };
  // The fourth row has no transaction date and falls back to its posting date, which gives the
  // single May. "2024-0" is too short, the next date is cut inside a character, and the empty row
  // has no date, so six of nine rows count: 3 + 2 + 1.
  EXPECT_EQ(date_distribution_by_month(rows, DateRole::Transaction),
            (std::map<std::string, std::uint64_t>{{"2024-03", 3}, {"2024-04", 2}, {"2024-05", 1}}));
  // With the document date required, the fourth row counts in March instead of May, so March rises
  // to 4 and May disappears. Rows without a document date still count by their transaction date.
  EXPECT_EQ(date_distribution_by_month(rows, DateRole::Document),
            (std::map<std::string, std::uint64_t>{{"2024-03", 4}, {"2024-04", 2}}));
  // With no required role the fallback order decides alone. It starts with the transaction date,
  // hence the same result as when that role is required.
  EXPECT_EQ(date_distribution_by_month(rows, std::nullopt),
            (std::map<std::string, std::uint64_t>{{"2024-03", 3}, {"2024-04", 2}, {"2024-05", 1}}));
}

// A long list's rows are written in pieces ahead of the digest: whatever the
// cut, the digest is that of the record's text written in one pass, over the
// import's rows and a scope's complete rows, with rows the row writer leaves
// to the record writer among them; a row that cannot be written fails the
// fingerprint with the writer's own text, also in a piece after others.
TEST(AcceptedImportFingerprint, RowsWrittenInPiecesHashAsTheWholeText) {
  t::ExampleLedger ledger;
  ledger.input.decisions.user_exclusions = {t::decision(3, "moved")};
  ImportResult import = run_ledger_import(ledger.input).value();
  std::vector<ImportedRow> rows;
  // Four copies of the four example rows give 16 rows. Adding 10 for each copy numbers them 2 to
  // 5, 12 to 15 and so on, so row numbers stay unique and rising.
  for (int copy = 0; copy < 4; ++copy) {
    for (ImportedRow row : import.rows.get()) {
      row.identity.original_row_number += static_cast<std::uint32_t>(10 * copy);
      rows.push_back(std::move(row));
    }
  }
  const core::interchange::AmountBasis basis = example_amount_basis();
  rows[5].normalized.source_amount_basis = basis;  // written by the record writer
  // A quote, a tab, a control byte and a two-byte character: the first three must be escaped in
  // JSON text, so a piece has to escape them just as the record writer does.
  rows[9].normalized.description = "quote \" tab \t \x01 \xC3\xA9";
  import.rows = SharedRows(rows);
  ImportResult scoped = import;
  // Gives the record a second list of rows, since a scope's rows go into the fingerprint text as
  // well and must survive the same cuts.
  scoped.signed_source_account_scope = SignedSourceAccountScope{{"4000"}, SharedRows(rows)};

  // The reference value: the whole input text is built first and hashed in one go, with no pieces
  // involved.
  const auto whole = [](const ImportResult& i) {
    return core::source_sha256_hex(accepted_import_fingerprint_input(i).value()).value();
  };
  for (const ImportResult* subject : {&import, &scoped}) {
    const std::string expected = whole(*subject);
    // The cuts around 16 rows are the telling ones: 15 leaves a last piece of one row, 16 fills
    // one piece exactly, and 100 asks for more rows than there are. A separator lost or doubled
    // between pieces would change the digest.
    for (const std::size_t per_piece : {1, 2, 3, 7, 15, 16, 100}) {
      EXPECT_EQ(detail::accepted_import_fingerprint(*subject, per_piece).value(), expected) << per_piece;
    }
  }
  EXPECT_EQ(accepted_import_fingerprint(import).value(), whole(import));

  std::vector<ImportedRow> broken = rows;
  // The byte FF never occurs in valid UTF-8, so this row cannot be written.
  broken[13].normalized.description = "not \xFF text";
  ImportResult faulty = import;
  faulty.rows = SharedRows(broken);
  const std::string writer_text = accepted_import_fingerprint_input(faulty).error();
  EXPECT_EQ(writer_text, "text is not valid UTF-8");
  // Row index 13 falls at different places: alone in its piece at 1, inside a later piece at 4,
  // first in the second piece at 13, and last in the first piece at 14. The error must be the same
  // in all of them.
  for (const std::size_t per_piece : {1, 4, 13, 14, 100}) {
    auto failed = detail::accepted_import_fingerprint(faulty, per_piece);
    ASSERT_FALSE(failed.has_value()) << per_piece;
    EXPECT_EQ(failed.error().code, "AUDIT_IMPORT_FINGERPRINT_FAILED");
    EXPECT_EQ(failed.error().message, writer_text);
    EXPECT_FALSE(failed.error().field.has_value());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

// A ledger large enough to be classified in several blocks gives, row for
// row and in sheet order, what classifying each row alone gives: its own
// identifier, values, issues and status.
TEST(ImportRun, LargeLedgersGiveEachRowItsOwnClassificationInOrder) {
  t::ExampleLedger ledger;
  ledger.rows.resize(1);
  // Rows 2 to 70001 make 70000 data rows. The three periods share no multiple this low, so the
  // order of the branches does not matter, and the odd rows are spread over the whole sheet.
  for (std::uint32_t r = 2; r <= 70001; ++r) {
    const std::string n = std::to_string(r);
    if (r % 5003 == 0) {
      ledger.rows.push_back(t::row(r, {"", "", "", "", "", "", "", "", ""}));
    } else if (r % 7919 == 0) {
      ledger.rows.push_back(t::row(r, {"", "", "Total", "", "", "", n + ".00", "", ""}));
    } else if (r % 3001 == 0) {
      ledger.rows.push_back(t::row(r, {"not a date", "J" + n, "Fee " + n, "5000", "Bank", "1.25", "", "", "Ben"}));
    } else {
      ledger.rows.push_back(
          t::row(r, {"2024-03-01", "J" + n, "Sale " + n, "4000", "Sales", "", n + ".50", "-" + n, "Ann"}));
    }
  }
  ledger.refresh();
  auto result = run_ledger_import(ledger.input);
  ASSERT_TRUE(result.has_value()) << result.error().display();

  // Leaves out the header and groups the rows by the same join rule as the import, so groups[i]
  // belongs to rows[i] as long as the sizes agree, which is asserted before the loop.
  const std::span<const SheetRow> data(ledger.rows.data() + 1, ledger.rows.size() - 1);
  const std::vector<RowGroup> groups = group_continuation_rows(data, ledger.input.mapping.row_join);
  const ClassifyContext context =
      make_classify_context(ledger.input, ledger.rows[0], mapped_columns_of(ledger.input.mapping), nullptr);
  const std::vector<ImportedRow>& rows = result->rows.get();
  ASSERT_EQ(rows.size(), groups.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ImportedRow alone = classify_source_row(context, groups[i]);
    EXPECT_EQ(alone.identity.normalized_row_id,
              compute_source_row_id(ledger.input.workbook_fingerprint, "GL", groups[i].row->original_row_number));
    // Counted here and checked once after the loop, so a fault that touches many rows does not
    // print a whole row for each of them.
    if (!(rows[i] == alone)) ++differing;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(result->summary.source_rows, 70000u);
  EXPECT_GT(result->summary.blocked, 0u);
  EXPECT_GT(result->summary.structural_excluded, 0u);

  // Its validation checks every row's id, sheet and classification, naming
  // the first faulty row in row order wherever it lies, with that row's fault.
  EXPECT_TRUE(validate_import_record(*result).has_value());
  // The first three lists hold indexes into the rows, while named is the sheet row expected in the
  // message, which is the index plus 2. The flag integrity chooses between the two error codes.
  struct Fault {
    std::vector<std::size_t> foreign_ids;
    std::vector<std::size_t> misclassified;
    std::vector<std::size_t> other_sheet;
    std::uint32_t named;
    bool integrity;
  };
  // The earliest row wins whatever its fault: a wrong class at index 41000 is named before a
  // foreign id at 60000, as row 41002. When one row has both faults, as at index 40000, the
  // identity fault is the one reported. The order inside a list, as in 52000 before 30000, has no
  // effect.
  const std::vector<Fault> faults = {
      {{69999}, {}, {}, 70001, true},         {{52000, 30000}, {}, {}, 30002, true},
      {{0, 69999}, {}, {}, 2, true},          {{}, {69998}, {}, 70000, false},
      {{60000}, {41000}, {}, 41002, false},   {{20000}, {45000}, {}, 20002, true},
      {{}, {}, {33333}, 33335, true},         {{}, {50000}, {50001}, 50002, false},
      {{40000}, {40000}, {}, 40002, true}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.named);
    // Edits go into fresh copies for each fault, so one entry's damage does not reach the next and
    // the valid result stays as it was.
    ImportResult changed = *result;
    std::vector<ImportedRow> edited = rows;
    // Flips the lowest bit of one character, which always changes the identifier and leaves its
    // length alone.
    for (const std::size_t i : f.foreign_ids) edited[i].identity.normalized_row_id[5] ^= 1;
    for (const std::size_t i : f.misclassified) {
      // Picks a class that is sure to differ from the present one: Ready becomes Review, and
      // anything else becomes Ready.
      edited[i].classification = edited[i].classification == RowClassification::Ready ? RowClassification::Review
                                                                                      : RowClassification::Ready;
    }
    // The identifier is left as computed for "GL", so the row now disagrees with its import by
    // sheet name, which counts as an identity fault.
    for (const std::size_t i : f.other_sheet) edited[i].identity.sheet_name = "GL2";
    changed.rows = SharedRows(std::move(edited));
    const auto checked = validate_import_record(changed);
    ASSERT_FALSE(checked.has_value());
    const std::string row = "Imported source row " + std::to_string(f.named);
    if (f.integrity) {
      EXPECT_EQ(checked.error().code, "AUDIT_IMPORT_ROW_INTEGRITY_INVALID");
      EXPECT_EQ(checked.error().message, row + " has inconsistent identity or decision evidence.");
    } else {
      EXPECT_EQ(checked.error().code, "AUDIT_IMPORT_ROW_CLASSIFICATION_INVALID");
      EXPECT_EQ(checked.error().message,
                row + " classification does not agree with its retained issues and decisions.");
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
