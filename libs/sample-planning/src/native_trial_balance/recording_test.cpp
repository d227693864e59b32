/*
 * Exercises the recording of a trial balance reconciliation against real files: a small workbook
 * is written to a temporary folder, read and compared into a result, bound to a preview store, and
 * then recorded into a copy of the project. The fixture holds the project, the result and the
 * in-memory stores these steps share. Binding has to come before recording, because it gives the
 * result the token that recording requires. The refusal tests alter something before or after
 * binding and check the error that recording returns.
 */
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cctype>
#include <functional>
#include <stdexcept>

#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"
#include "trialbalance/testing/sheet_fixture.hpp"

namespace ledvik::sample_planning::native_trial_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// Folds code, message and field into one string so a single comparison covers all three; an error
// without a field ends in a dash, as in CODE|message|-.
std::string describe(const ProjectError& e) { return e.code + "|" + e.message + "|" + e.field.value_or("-"); }

// The text sits inline in the cell, so the workbook needs no shared string table. It is not
// escaped, so callers must pass text free of XML markup characters.
std::string text_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A revenue trial balance agreeing with the example ledger: 4000 -150, 5000 20.
void write_trial_balance(const std::filesystem::path& path, const std::string& sales = "-150") {
  std::string rows = "<row r=\"1\">" + text_cell("A1", "Trial balance as at 28 February 2025") + "</row>";
  rows += "<row r=\"2\">" + text_cell("A2", "Code") + text_cell("B2", "Account name") +
          text_cell("C2", "Closing 28 Feb 2025") + "</row>";
  // The sales figure goes in as a numeric cell, so it must be number text. It is the only part
  // that varies: passing -151 gives a workbook of the same shape with one different figure.
  rows += "<row r=\"3\">" + text_cell("A3", "4000") + text_cell("B3", "Sales") + "<c r=\"C3\"><v>" + sales +
          "</v></c></row>";
  rows += "<row r=\"4\">" + text_cell("A4", "5000") + text_cell("B4", "Bank charges") + "<c r=\"C4\"><v>20</v></c></row>";
  const auto zip = import::testing::build_zip(import::testing::xlsx_entries({import::testing::worksheet_xml(rows)}));
  platform::testing::write_text(path, std::string(zip.begin(), zip.end()));
}

// The registries and the preview store are declared before the state because members are
// initialised in declaration order and the state is built from them. What recording registers
// through the state is then visible in acceptances, which entries() reads.
struct Recording {
  platform::testing::TempFolder folder;
  section_scope::NativeScopeRegistry scopes;
  AcceptanceRegistry acceptances;
  PreviewStore previews;
  RecordingState state{NativeState{scopes, acceptances}, previews};
  project::AuditProject project;
  TrialBalanceResult result;

  // The order matters: preview() takes the comparison basis from the purpose and the movements
  // from the accepted import, and opens the workbook, so all three must be in place before the
  // last statement.
  explicit Recording(std::string purpose = "revenue") {
    project.project_id = "p2";
    project.details.gl_source_description = "GL 2025";
    project.details.account_or_cycle = "Revenue";
    project.details.audit_objective = "Occurrence";
    project.details.purpose = std::move(purpose);
    project.engagement = t::ppe_section().project.engagement;
    project.engagement.account_id = "a2";
    project.accepted_import = t::accepted(t::import_of(t::example_rows()));
    write_trial_balance(folder / "tb.xlsx");
    result = preview();
  }

  // The comparison as the reconcile command previews it.
  TrialBalanceResult preview() {
    TrialBalanceResult out;
    out.path = (folder / "tb.xlsx").string();
    auto sheet = workbook::load_source_workbook(out.path, "Sheet1");
    if (!sheet) ADD_FAILURE() << sheet.error().text();
    const auto selection = trialbalance::testing::select_measures(*sheet, std::string(t::kYearEnd), 3);
    auto reading = trialbalance::read_trial_balance_workbook(*sheet, selection, t::kYearEnd, true, true);
    if (!reading) ADD_FAILURE() << reading.error();
    out.sheet_name = "Sheet1";
    out.skipped_rows = reading->skipped_rows;
    out.period_info = reading->period_info;
    out.measure_evidence = reading->measure_evidence;
    const auto basis = trialbalance::basis_for_purpose(project.details.purpose);
    auto summaries = trialbalance::ordered_account_movements(project.accepted_import->import.rows.get());
    out.report =
        trialbalance::compare_trial_balance_accounts(*summaries, reading->lines, {"4000", "5000"}, basis, true).value();
    return out;
  }

  Result<void, ProjectError> bind() { return bind_trial_balance_preview(project, result, previews); }
  // The default actor carries surrounding spaces so that a successful recording also shows they
  // are trimmed. The instant is 10:00 UTC on 10 March 2025.
  Result<project::AuditProject, ProjectError> record(std::string_view actor = "  AB ") {
    return record_reconciliation(project, result, actor, records::UtcInstant{1741600800, 0}, nullptr, state);
  }
  std::map<std::string, AcceptanceEntry> entries() {
    std::map<std::string, AcceptanceEntry> out;
    EXPECT_TRUE(acceptances.with([&](auto& e) { out = e; }));
    return out;
  }
};

// Fixes the process time zone for one scope, at +02:00 in the dates used here. tzset makes the C
// library pick up the changed variable, on the way in and again on the way out.
struct LocalZone {
  LocalZone() {
    ::setenv("TZ", "Africa/Johannesburg", 1);
    ::tzset();
  }
  ~LocalZone() {
    ::unsetenv("TZ");
    ::tzset();
  }
};

TEST(RecordReconciliation, RecordsAFreshPreviewAndRegistersItsReading) {
  // Set before recording, which formats the instant in local time: 10:00 UTC becomes 12:00+02:00
  // below.
  LocalZone zone;
  Recording r;
  ASSERT_TRUE(r.bind());
  auto recorded = r.record();
  ASSERT_TRUE(recorded.has_value()) << describe(recorded.error());
  const auto& recon = *recorded->trial_balance_reconciliation;
  EXPECT_EQ(recon.actor, "AB");
  EXPECT_EQ(recon.reconciled_at, "2025-03-10T12:00:00+02:00");
  EXPECT_EQ(recon.scope_account_codes, (std::vector<std::string>{"4000", "5000"}));
  EXPECT_EQ(recon.accepted_import_fingerprint, r.project.accepted_import->full_import_fingerprint);
  ASSERT_TRUE(recon.reading_reference.has_value());
  EXPECT_EQ(recon.reading_reference->destination, "revenue");
  EXPECT_EQ(recon.reading_reference->basis, "movement");
  EXPECT_EQ(recorded->history.back().kind, project::HistoryEventKind::TrialBalanceReconciled);
  EXPECT_FALSE(recorded->current_preview.has_value());
  EXPECT_EQ(r.project.trial_balance_reconciliation, std::nullopt);  // the caller's copy is untouched

  auto entries = r.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries.begin()->second.fresh);
  EXPECT_FALSE(entries.begin()->second.retained);
  EXPECT_EQ(entries.begin()->first, recon.reading_reference->reading_id);

  // Recording again for the section leaves one fresh entry: the earlier one,
  // neither retained nor held by a snapshot, is pruned.
  r.project = *recorded;
  // The rebuilt result has no token, so it has to be bound again before it can be recorded, this
  // time an hour later.
  r.result = r.preview();
  ASSERT_TRUE(r.bind());
  auto again = record_reconciliation(r.project, r.result, "CD", records::UtcInstant{1741604400, 0}, nullptr, r.state);
  ASSERT_TRUE(again.has_value()) << describe(again.error());
  entries = r.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, again->trial_balance_reconciliation->reading_reference->reading_id);
  EXPECT_TRUE(entries.begin()->second.fresh);
  const json::Object* snapshot = entries.begin()->second.originating_snapshot.as_object();
  ASSERT_NE(snapshot, nullptr);
  // The snapshot is carried from the fresh acceptance it replaces: the state
  // before the first recording, which had no reconciliation.
  EXPECT_TRUE(snapshot->at("reconciliation").is_null());
}

// The acceptance token hashes the bytes as written: "[", the section context's
// compact text, ",", the result's compact text in its own member order without
// the token and the TB-only accounts, "]"; not a value tree in key order.
TEST(BindPreview, TheTokenIsTheDigestOfTheContextAndTheResultAsWritten) {
  Recording r;
  // Gives the result a TB-only account, so that leaving such accounts out of the hash is actually
  // put to the test.
  r.result.tb_only_accounts = std::vector<TbOnlyScopeAccount>{{"9000", std::nullopt, std::nullopt, "5", true}};
  // Copied before binding, while there is no token yet; with the TB-only accounts cleared as well,
  // this is the form that gets hashed.
  TrialBalanceResult written = r.result;
  written.tb_only_accounts.reset();
  ASSERT_TRUE(r.bind());
  ASSERT_TRUE(r.result.acceptance_token.has_value());

  const std::string context = json::to_compact_text(section_context(r.project).value()).value();
  const std::string figures = records::to_compact_text(written).value();
  ASSERT_TRUE(figures.starts_with(R"({"measureEvidence":{)")) << figures;
  // In key order report would come before sheetName, so this position shows that the text follows
  // the result's own member order.
  ASSERT_LT(figures.find(R"(,"sheetName":)"), figures.find(R"(,"report":)"));  // not key order
  ASSERT_EQ(figures.find("tbOnlyAccounts"), std::string::npos);
  EXPECT_EQ(*r.result.acceptance_token, core::source_sha256_hex("[" + context + "," + figures + "]").value());

  // A value tree of the same result, in key order, gives another digest.
  json::Array tree{section_context(r.project).value(), trial_balance_result_to_value(written)};
  EXPECT_NE(*r.result.acceptance_token,
            core::source_sha256_hex(json::to_compact_text(json::Value(std::move(tree))).value()).value());
  bool stored = false;
  ASSERT_TRUE(r.previews.with([&](auto& entries) { stored = entries.contains(*r.result.acceptance_token); }));
  EXPECT_TRUE(stored);
}

// Each case starts from a bound preview, applies its change and expects a specific refusal. Some
// cases also fix the order of the checks: a blank actor is reported although the token is missing
// too, and a changed year end is reported as a period mismatch rather than as changed figures.
TEST(RecordReconciliation, RefusesEachChangeSinceThePreview) {
  const std::string stale = "AUDIT_TRIAL_BALANCE_RECON_STALE|";
  const std::string field = "|trialBalanceReconciliation";
  const std::string changed = stale + "The native preview context or figures changed. Reconcile again." + field;
  struct Case {
    std::string name;
    std::function<void(Recording&)> change;  // after the preview was bound
    std::string expected;
    std::string actor = "AB";
  };
  // Editing the sheet name, the purpose or the import fingerprint alters what the token was
  // computed from, so the token no longer fits. The -151 workbook leaves the token intact, so only
  // reading the file again can catch it.
  const std::vector<Case> cases = {
      {"an actor of spaces only, with no preview at all", [](auto& r) { r.result.acceptance_token.reset(); },
       "AUDIT_TRIAL_BALANCE_ACTOR_REQUIRED|A reconciliation needs its auditor's name.|-", "   "},
      {"another engagement year", [](auto& r) { r.result.period_info->current_year_end = "2024-02-29"; },
       "AUDIT_TRIAL_BALANCE_PERIOD_MISMATCH|The engagement year changed. Reconcile the correct year again.|-"},
      {"no token", [](auto& r) { r.result.acceptance_token.reset(); },
       stale + "Reconcile a fresh native preview before recording." + field},
      {"a preview of another run", [](auto& r) { ASSERT_TRUE(r.previews.with([](auto& e) { e.clear(); })); },
       stale + "This preview is obsolete or was not read in this native session." + field},
      {"a newer preview of the section",
       [](auto& r) {
         // The digest leaves the token out, so the copied token has no effect, and the different
         // skipped rows give a new one. Binding it replaces the section's earlier preview, while
         // the fixture's result still carries the old token.
         TrialBalanceResult newer = r.result;
         newer.skipped_rows = {9};
         ASSERT_TRUE(bind_trial_balance_preview(r.project, newer, r.previews));
       },
       stale + "This preview is obsolete or was not read in this native session." + field},
      {"the sheet name edited", [](auto& r) { r.result.sheet_name = "Sheet2"; }, changed},
      {"another purpose", [](auto& r) { r.project.details.purpose = "other-income"; }, changed},
      {"another accepted import",
       [](auto& r) { r.project.accepted_import->full_import_fingerprint = std::string(64, 'f'); }, changed},
      {"the accepted import removed", [](auto& r) { r.project.accepted_import.reset(); },
       stale + "Accept the ledger first." + field},
      {"the workbook changed on disk", [](auto& r) { write_trial_balance(r.folder / "tb.xlsx", "-151"); },
       stale + "The workbook changed after preview. Choose it again and review the measures." + field},
      {"the workbook removed", [](auto& r) { std::filesystem::remove(r.folder / "tb.xlsx"); },
       "AUDIT_WORKBOOK_UNAVAILABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    ASSERT_TRUE(r.bind());
    c.change(r);
    const auto recorded = r.record(c.actor);
    ASSERT_FALSE(recorded.has_value());
    // An expectation without a bar is a bare error code, used for the removed workbook, where
    // message and field are left unchecked.
    if (c.expected.find('|') == std::string::npos) {
      EXPECT_EQ(recorded.error().code, c.expected);
    } else {
      EXPECT_EQ(describe(recorded.error()), c.expected);
    }
    EXPECT_TRUE(r.entries().empty());
  }
}

TEST(RecordReconciliation, PeriodScopeAndPurposeRules) {
  {
    SCOPED_TRACE("a result without period information passes the year check but not the reread");
    Recording r;
    // Removed before binding, so the token matches. The reread finds period information in the
    // workbook again and the two results differ.
    r.result.period_info.reset();
    ASSERT_TRUE(r.bind());
    EXPECT_EQ(describe(r.record().error()),
              "AUDIT_TRIAL_BALANCE_RECON_STALE|The source, measures, scope, purpose, year or accepted ledger changed. "
              "Reconcile again.|trialBalanceReconciliation");
  }
  {
    SCOPED_TRACE("a section scope of identity version 1");
    Recording r;
    r.project.section_scope = t::ppe_section().scope;
    r.project.section_scope->version = 1;
    ASSERT_TRUE(section_scope::require_native_scope_verification(r.project, r.scopes));
    ASSERT_TRUE(r.bind());
    EXPECT_EQ(describe(r.record().error()),
              "AUDIT_TRIAL_BALANCE_RECON_STALE|Prepare the PPE scope again for a new literal-identity "
              "reading.|trialBalanceReconciliation");
  }
  {
    SCOPED_TRACE("a population of other accounts");
    Recording r;
    r.project.population_definition.emplace();
    r.project.population_definition->account_codes = {"4000"};
    ASSERT_TRUE(r.bind());
    EXPECT_EQ(describe(r.record().error()),
              "AUDIT_TRIAL_BALANCE_RECON_STALE|The population scope changed. Reconcile "
              "again.|trialBalanceReconciliation");
  }
  {
    SCOPED_TRACE("a custom purpose records without a reading");
    // A successful recording need not register anything: with this purpose the reading reference
    // stays empty and so does the registry.
    Recording r("sundry-review");
    ASSERT_TRUE(r.bind());
    auto recorded = r.record();
    ASSERT_TRUE(recorded.has_value()) << describe(recorded.error());
    EXPECT_FALSE(recorded->trial_balance_reconciliation->reading_reference.has_value());
    EXPECT_TRUE(r.entries().empty());
  }
  {
    SCOPED_TRACE("a finalised project");
    Recording r;
    // Binding still succeeds for a project already marked finalised; the refusal comes at
    // recording.
    r.project.status = project::ProjectStatus::Finalised;
    ASSERT_TRUE(r.bind());
    EXPECT_EQ(describe(r.record().error()),
              "AUDIT_PROJECT_FINALISED_IMMUTABLE|Reopen the project before changing current working state; prior "
              "snapshots remain immutable.|status");
  }
  {
    SCOPED_TRACE("a poisoned preview store");
    Recording r;
    ASSERT_TRUE(r.bind());
    // An exception escaping the accessor leaves the store unusable for later calls, so recording
    // fails even though the preview was bound just before.
    EXPECT_THROW((void)r.previews.with([](auto&) { throw std::runtime_error("injected failure"); }),
                 std::runtime_error);
    EXPECT_EQ(describe(r.record().error()),
              "AUDIT_TRIAL_BALANCE_RECON_STALE|Native preview is unavailable.|trialBalanceReconciliation");
  }
}

// The policy is put on the result before binding, so the token matches and the refusal comes from
// checking the evidence itself. Version and fingerprint are checked first; only evidence that
// passes gets as far as the question whether the sheet still supports it.
TEST(RecordReconciliation, RetainedBlankBalanceEvidenceMustBindTheReopenedWorkbook) {
  struct Case {
    std::string name;
    std::uint8_t version;
    std::function<std::string(std::string)> fingerprint;  // from the workbook's own
    std::string message;
  };
  const std::vector<Case> cases = {
      {"version 2", 2, [](std::string f) { return f; }, "The retained blank-balance evidence is invalid."},
      {"one character different", 1,
       [](std::string f) {
         // Swaps the last character for one that is sure to differ: 0 becomes 1, anything else
         // becomes 0.
         f.back() = f.back() == '0' ? '1' : '0';
         return f;
       },
       "The retained blank-balance evidence is invalid."},
      {"in upper case", 1,
       [](std::string f) {
         for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return f;
       },
       "The retained blank-balance evidence is invalid."},
      {"bound, but the sheet no longer proves itself final", 1, [](std::string f) { return f; },
       "The source no longer supports its retained blank-balance evidence."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    ASSERT_FALSE(r.result.measure_evidence->blank_balance_policy.has_value());
    const std::string own = r.result.measure_evidence->selection.source_fingerprint.hex;
    r.result.measure_evidence->blank_balance_policy =
        core::BlankBalancePolicy{c.version, core::Sha256Fingerprint{c.fingerprint(own)}};
    ASSERT_TRUE(r.bind());
    EXPECT_EQ(describe(r.record().error()),
              "AUDIT_TRIAL_BALANCE_RECON_STALE|" + c.message + "|trialBalanceReconciliation");
  }
  // The fingerprint must equal the workbook's character for character, with case counting.
  // Equality alone is not enough: abc against abc is refused because it is not a full 64-character
  // digest.
  const core::BlankBalancePolicy bound{1, core::Sha256Fingerprint{std::string(64, 'A')}};
  EXPECT_TRUE(import::is_blank_balance_evidence_bound(bound, std::string(64, 'A')));
  EXPECT_FALSE(import::is_blank_balance_evidence_bound(bound, std::string(64, 'a')));
  EXPECT_FALSE(import::is_blank_balance_evidence_bound({1, core::Sha256Fingerprint{"abc"}}, "abc"));
}

TEST(RecordReconciliation, RecordedTimesCarryTheLocalOffset) {
  LocalZone zone;
  // A zero fraction is left out altogether, while 120000000 nanoseconds is written as three
  // digits, .120.
  EXPECT_EQ(local_recorded_at(records::UtcInstant{1741600800, 0}), "2025-03-10T12:00:00+02:00");
  EXPECT_EQ(local_recorded_at(records::UtcInstant{1741600800, 120000000}), "2025-03-10T12:00:00.120+02:00");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // UTC is written as +00:00 rather than Z, and the same instant now reads 10:00 because the zone
  // in force at the call decides.
  EXPECT_EQ(local_recorded_at(records::UtcInstant{1741600800, 0}), "2025-03-10T10:00:00+00:00");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::native_trial_balance
