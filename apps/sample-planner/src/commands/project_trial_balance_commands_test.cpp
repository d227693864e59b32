/*
 * Runs the trial-balance and source-workbook commands through the planner's own call entry and
 * checks the JSON they answer with. Projects with chosen differences are built in memory, sent as
 * arguments, and the answers parsed; an accepted project is also sent back in to show that the
 * saved exception survives the round trip. Workbooks are written to a temporary folder, and the
 * file dialog is replaced by a script named in an environment variable. Refusals are mostly
 * compared as whole error documents, so a changed sentence or code in a command fails here too.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "command_records/argument_records.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"
#include "testing/planner_calls.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace sp = sample_planning;
namespace pj = sample_planning::project;
namespace pt = sample_planning::planner_testing;
using pj::AuditProject;
using platform::testing::ScopedVariable;
using testing::arguments;
using testing::at;
using testing::bool_at;
using testing::member;
using testing::unsigned_at;
using testing::call_planner;
using testing::page_project;
using testing::parsed;
using testing::json_text;
using testing::size_at;
using testing::text_at;

// The text must be a valid decimal, since the parse result is used unchecked. The optional return
// type matches the threshold argument, where an empty one stands for no clearly-trivial amount.
std::optional<Decimal> amount(const char* text) { return *Decimal::parse(text); }

// Goes through the command and its JSON rather than calling the assessment directly, so the
// written member names and nulls are tested as well.
json::Value assess(const AuditProject& project) {
  const auto answer = call_planner("assess_trial_balance_reconciliation", arguments({{"project", page_project(project)}}));
  EXPECT_TRUE(answer.ok) << answer.json;
  return parsed(answer.json);
}

TEST(AssessReconciliation, StatesTheDifferencesAgainstClearlyTrivial) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> offsets;
    const char* clearly_trivial;
    const char* state;
    const char* net;
    const char* guard;
    bool may_accept;
  };
  // The net residual adds the differences with their signs, the guard adds their sizes: +5 and -5
  // give a net of 0 but a guard of 10, so opposite errors cannot hide each other. The guard must
  // be below the threshold for review, hence 9.99 against 10 may be accepted and exactly 10 may
  // not. Amounts are answered without trailing zeros, 3.50 as 3.5. Exact agreement has nothing to
  // accept, so mayAccept is false there too.
  const Case cases[] = {
      {"9.99 against 10", {{"4000", "9.99"}}, "10", "reviewRequired", "9.99", "9.99", true},
      {"exactly 10", {{"4000", "10"}}, "10", "atOrAboveClearlyTrivial", "10", "10", false},
      {"+5 and -5", {{"4000", "5"}, {"5000", "-5"}}, "50", "reviewRequired", "0", "10", true},
      {"trailing zeros", {{"4000", "3.50"}}, "10.00", "reviewRequired", "3.5", "3.5", true},
      {"agreement", {}, "10", "exact", "0", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json::Value assessment = assess(pt::with_differences(c.offsets, amount(c.clearly_trivial)));
    EXPECT_EQ(text_at(assessment, {"state"}), c.state);
    EXPECT_EQ(text_at(assessment, {"netResidual"}), c.net);
    EXPECT_EQ(text_at(assessment, {"absoluteGuard"}), c.guard);
    EXPECT_EQ(bool_at(assessment, {"mayAccept"}), c.may_accept);
    // None of these states carries reasons, and the member must then be absent, not an empty
    // array.
    EXPECT_EQ(at(assessment, {"reasons"}), nullptr);
    EXPECT_EQ(text_at(assessment, {"reconFingerprint"}).size(), 64u);
  }
  // With a difference but no threshold there is nothing to measure against, so the state says so,
  // and the threshold is written as null instead of being left out.
  const json::Value none = assess(pt::with_differences({{"4000", "5"}}, std::nullopt));
  EXPECT_EQ(text_at(none, {"state"}), "clearlyTrivialMissing");
  EXPECT_TRUE(member(none, {"clearlyTrivial"}).is_null());

  // A new project has no reconciliation saved; that is a successful call answering null.
  const auto unsaved =
      call_planner("assess_trial_balance_reconciliation", arguments({{"project", page_project(pt::new_project())}}));
  EXPECT_TRUE(unsaved.ok);
  EXPECT_EQ(unsaved.json, "null");
}

// The actor is two spaces. The command does not trim or test it for this call, so the refusal has
// to come from the recorder, and it arrives with one issue whose code is also the code of the
// whole error.
TEST(RecordReconciliation, RefusesWithTheRecordersIssueAndChangesNothing) {
  const auto answer = call_planner(
      "record_trial_balance_reconciliation",
      arguments({{"project", page_project(pt::accepted())},
                 {"result", records::to_compact_text(TrialBalanceResult{}).value()},
                 {"actor", json_text("  ")}}));
  ASSERT_FALSE(answer.ok);
  const json::Value error = parsed(answer.json);
  EXPECT_EQ(text_at(error, {"code"}), "AUDIT_TRIAL_BALANCE_ACTOR_REQUIRED") << answer.json;
  EXPECT_EQ(size_at(error, {"issues"}), 1u);
  EXPECT_EQ(text_at(error, {"issues", "0", "code"}), text_at(error, {"code"}));
}

// A full set of answers that passes every check, so a case can spoil one field and know which
// check refused it. The cause may stay empty, but what remains unresolved must be filled in, if
// only with "Nothing".
sp::trialbalance::ExceptionInput good_answers() {
  sp::trialbalance::ExceptionInput input;
  input.investigation = "Compared the export with the ledger.";
  input.cause = "";
  input.unresolved = "Nothing";
  input.evidence_reference = "WP 3";
  input.suitability = "The difference is a rounding of cents.";
  input.confirms_not_more_than_trivial = true;
  input.reliability_doubt = false;
  return input;
}

// The project is taken as JSON text, not as a project value, so that a test can pass on the text
// an earlier command returned.
platform::BridgeAnswer accept_exception(const std::string& project, const sp::trialbalance::ExceptionInput& input,
                                        const std::string& actor = "Ana") {
  return call_planner("accept_trial_balance_exception",
                      arguments({{"project", project},
                                 {"input", records::to_compact_text(input).value()},
                                 {"actor", json_text(actor)}}));
}

TEST(AcceptException, ChecksTheAnswersInOrder) {
  // Differences of 3 and -2 give a guard of 5, below the threshold of 10. The project could
  // therefore be accepted, and each refusal in the table is due to the answers alone.
  const std::string project = page_project(pt::with_differences({{"4000", "3"}, {"5000", "-2"}}, amount("10")));
  const std::string doubt =
      "You recorded doubt about whether this population is complete and accurate. Resolve that before sampling; an "
      "exception cannot be accepted.";
  struct Case {
    const char* what;
    std::function<void(sp::trialbalance::ExceptionInput&)> change;
    std::string message;
  };
  // The doubt case also blanks the other answers, which would each fail a later check, so its
  // message proves that doubt is looked at first. The short investigation reaches 20 characters
  // only with its outer spaces, so its refusal shows that length is measured after trimming. An
  // unresolved answer of spaces counts as empty for the same reason.
  const Case cases[] = {
      {"doubt is tested first", [](sp::trialbalance::ExceptionInput& i) { i = sp::trialbalance::ExceptionInput{}; i.reliability_doubt = true; }, doubt},
      {"no confirmation", [](sp::trialbalance::ExceptionInput& i) { i.confirms_not_more_than_trivial = false; },
       "Confirm that the nature and circumstances do not make the difference more than clearly trivial or "
       "undermine the population."},
      {"19 characters", [](sp::trialbalance::ExceptionInput& i) { i.investigation = "  Nineteen characte  "; },
       "Write what you investigated in at least 20 characters."},
      {"only spaces", [](sp::trialbalance::ExceptionInput& i) { i.unresolved = "   "; },
       "Write what remains unknown (write \u201cNothing\u201d if nothing does)."},
      {"a cause too long", [](sp::trialbalance::ExceptionInput& i) { i.cause = std::string(4001, 'x'); },
       "Keep the cause under 4000 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the good answers, so changes do not add up from one case to the
    // next.
    sp::trialbalance::ExceptionInput input = good_answers();
    c.change(input);
    const auto answer = accept_exception(project, input);
    EXPECT_EQ(answer.json, command_error_json(issue_error(sp::field_error("AUDIT_TRIAL_BALANCE_EXCEPTION_INVALID",
                                                                         c.message, "trialBalanceException"))));
  }
  // The answers are good here and the name is blank. The command refuses this before calling the
  // acceptance, so the error is a plain coded one without the issue the other refusals carry.
  EXPECT_EQ(accept_exception(project, good_answers(), "  ").json,
            command_error_json(coded_error("AUDIT_TRIAL_BALANCE_ACTOR_REQUIRED",
                                           "Accepting a reconciliation exception is signed work and needs the name "
                                           "of whoever accepts it.")));
  // Good answers do not help when no account differs: an exception needs a difference to be about.
  const auto exact = accept_exception(page_project(pt::with_differences({}, amount("10"))), good_answers());
  EXPECT_EQ(exact.json, command_error_json(issue_error(sp::field_error(
                            "AUDIT_TRIAL_BALANCE_EXCEPTION_NOT_NEEDED",
                            "Every selected account agrees exactly; no exception is needed.",
                            "trialBalanceReconciliation"))));
  // A difference equal to the threshold is not below it: 10 against 10 is refused as unresolved,
  // however well it is documented.
  const auto above = accept_exception(page_project(pt::with_differences({{"4000", "10"}}, amount("10"))), good_answers());
  EXPECT_EQ(text_at(parsed(above.json), {"code"}), "AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED");
}

TEST(AcceptException, RecordsTheExceptionOnceAndTheAssessmentAcceptsIt) {
  // The guard is 3 + 2 = 5 and the net is 3 - 2 = 1; both figures appear in the history note
  // checked below.
  const AuditProject p = pt::with_differences({{"4000", "3"}, {"5000", "-2"}}, amount("10"));
  sp::trialbalance::ExceptionInput input = good_answers();
  input.investigation = "  Compared the export with the ledger.  ";
  const auto answer = accept_exception(page_project(p), input, " Ana ");
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value accepted = parsed(answer.json);
  // Taken from the project before the call: with n entries numbered from 0, the one added by the
  // acceptance is number n.
  const std::string last = std::to_string(p.history.size());
  EXPECT_EQ(text_at(accepted, {"history", last, "kind"}), "trial_balance_exception_accepted");
  EXPECT_EQ(text_at(accepted, {"history", last, "note"}),
            "Below-CT reconciliation exception documented and accepted: absolute unresolved differences R 5 (net R "
            "1) below clearly trivial R 10. Exact agreement remains false.");
  // The investigation and the name were sent with outer spaces and must be stored without them,
  // while the empty cause is stored as empty text and not dropped.
  const json::Value& exception = member(accepted, {"trialBalanceReconciliation", "exception"});
  EXPECT_EQ(text_at(exception, {"investigation"}), "Compared the export with the ledger.");
  EXPECT_EQ(text_at(exception, {"acceptedBy"}), "Ana");
  EXPECT_EQ(text_at(exception, {"cause"}), "");
  EXPECT_EQ(text_at(exception, {"trialBalanceMeasure"}), "movement to 2025-02-28 (sheet TB, measure m1)");
  // The command reads the real clock, so only the UTC offset at the end of the time can be
  // checked, not the time itself.
  EXPECT_TRUE(text_at(exception, {"acceptedAt"}).ends_with("+00:00")) << text_at(exception, {"acceptedAt"});
  EXPECT_EQ(size_at(exception, {"residuals"}), 2u);

  // The returned project is written out and used as the next argument, as a caller would do that
  // keeps what it was given. The acceptance must still be current after that round trip.
  const std::string returned = json::to_compact_text(accepted).value();
  const json::Value assessment = parsed(
      call_planner("assess_trial_balance_reconciliation", arguments({{"project", returned}})).json);
  EXPECT_EQ(text_at(assessment, {"state"}), "accepted");
  EXPECT_EQ(bool_at(assessment, {"samplingAllowed"}), true);

  // Accepting again with the same answers, threshold and differences succeeds but returns an equal
  // project: no second history entry and no newer acceptance time.
  const auto again = accept_exception(returned, good_answers());
  ASSERT_TRUE(again.ok) << again.json;
  EXPECT_EQ(parsed(again.json), accepted);
}

TEST(AcceptException, AnExceptionStaysCurrentByAmountNotByText) {
  AuditProject p = pt::with_differences({{"4000", "3"}, {"5000", "-2"}}, amount("10"));
  // Accepted directly on the project instead of through the command, so that the time is fixed and
  // the saved exception can be edited below.
  ASSERT_TRUE(pj::accept_reconciliation_exception(p, good_answers(), "Ana", pt::minute(5)));
  struct Case {
    const char* what;
    std::function<void(sp::trialbalance::ReconciliationException&)> change;
    const char* state;
  };
  // The threshold is compared as an amount, so 10.00 still matches 10. A residual is held to what
  // was recorded: 3.0 in place of 3 makes the acceptance stale, and so does a policy version other
  // than the one in force.
  const Case cases[] = {
      {"a threshold recorded as 10.00", [](auto& e) { e.clearly_trivial = "10.00"; }, "accepted"},
      {"a residual recorded as 3.0", [](auto& e) { e.residuals.at(0).difference = "3.0"; }, "acceptanceStale"},
      {"another policy", [](auto& e) { e.policy_version = "v0"; }, "acceptanceStale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy per case keeps the accepted project unchanged for the next one.
    AuditProject changed = p;
    c.change(*changed.trial_balance_reconciliation->exception);
    const json::Value assessment = assess(changed);
    EXPECT_EQ(text_at(assessment, {"state"}), c.state);
    // Reasons must be present exactly when the acceptance is stale, so both their presence and
    // their absence are checked.
    EXPECT_EQ(at(assessment, {"reasons"}) != nullptr, std::string(c.state) == "acceptanceStale");
  }
}

// ---- Source workbooks ---------------------------------------------------------------------

struct Workbooks {
  // Holds the workbooks and the dialog scripts alike. Paths returned by write point into this
  // folder, so a test keeps the object for as long as it uses them.
  platform::testing::TempFolder folder;
  std::string write(const std::string& name, const std::vector<sp::ledger_reading::testing::TestSheet>& sheets) {
    const auto bytes = sp::ledger_reading::testing::xlsx_workbook(sheets);
    const auto path = folder.path() / name;
    // The text is built from the byte range, not from a C string, so zero bytes inside the
    // workbook are kept.
    platform::testing::write_text(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
  }
};

// Each call answers from a script of its own: a script's answers are used in turn.
platform::BridgeAnswer pick_codes(Workbooks& books, const std::string& answer_json) {
  // Counts across all tests in the process, so that no two calls name the same script file.
  static int calls = 0;
  const std::string script = (books.folder.path() / ("dialogs-" + std::to_string(++calls) + ".json")).string();
  // The script is an array with one answer in it: a JSON path stands for a chosen file, and null
  // for a dialog closed without a choice.
  platform::testing::write_text(script, "[" + answer_json + "]");
  // Has to stay in scope until the call returns, because the dialog looks for its script during
  // the call.
  ScopedVariable variable("LEDVIK_DIALOG_SCRIPT", script);
  return call_planner("pick_and_read_account_codes", "{}");
}

TEST(AccountCodeList, ReadsCodesAndSkipsNumbersFromTheFirstSheet) {
  Workbooks books;
  // Rows 1 to 3 are codes, the third after trimming. Rows 4 to 7 read as numbers, 100.001 among
  // them, and are reported as skipped. Row 8 repeats ABC in lower case and is dropped without a
  // report. Row 9 has an empty first cell, so its second cell counts, and the empty row 10 is
  // passed over. The second sheet is there to show that ZZZ is not read.
  const std::string path = books.write(
      "codes.xlsx", {{"Codes", "", {{"100/000"}, {"410-01"}, {" ABC "}, {"n:100"}, {"1 000"}, {"12,50"}, {"100.001"},
                                    {"abc"}, {"", "200/001"}, {}}, std::nullopt},
                     {"Later", "", {{"ZZZ"}}, std::nullopt}});
  const auto answer = pick_codes(books, json_text(path));
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value list = parsed(answer.json);
  EXPECT_EQ(text_at(list, {"sheetName"}), "Codes");
  // The answer carries the resolved path, so the expected one is resolved too; a temporary folder
  // may be reached through a symbolic link.
  EXPECT_EQ(text_at(list, {"path"}), std::filesystem::canonical(books.folder.path()).string() + "/codes.xlsx");
  EXPECT_EQ(json::to_compact_text(member(list, {"accountCodes"})).value(), R"(["100/000","410-01","ABC","200/001"])");
  EXPECT_EQ(json::to_compact_text(member(list, {"skippedRows"})).value(), "[4,5,6,7]");

  // Closing the dialog is not an error and answers null.
  EXPECT_EQ(pick_codes(books, "null").json, "null");
  // The first sheet holds only numbers. The ABC on the second sheet must not rescue the list,
  // since only the first sheet is read.
  const std::string numbers = books.write("numbers.xlsx", {{"N", "", {{"n:1"}, {"2"}}, std::nullopt},
                                                           {"Codes", "", {{"ABC"}}, std::nullopt}});
  EXPECT_EQ(pick_codes(books, json_text(numbers)).json,
            command_error_json(coded_error("AUDIT_CODE_LIST_UNREADABLE",
                                           "No row on that sheet reads as an account code. Put one code per row in "
                                           "the first column.")));
}

// A trial balance with a code, a name and one amount headed by the year.
sp::ledger_reading::testing::TestSheet trial_balance(const std::string& name) {
  return {name, "", {{"Account", "Description", "2025"}, {"1000", "Bank", "n:100"}, {"2000", "Sales", "n:-100"}},
          std::nullopt};
}

TEST(TrialBalanceMeasures, ProposeOnlyForOneQualifyingSheetAndARealYearEnd) {
  Workbooks books;
  // The capitals and the extra dot in the name show that the file type is judged by the last
  // extension, whatever its case. The Notes sheet has no amounts, which leaves one sheet that
  // qualifies.
  const std::string one = books.write("one.TB.XLSX", {trial_balance("TB"), {"Notes", "", {{"hello"}}, std::nullopt}});
  const std::string two = books.write("two.xlsx", {trial_balance("TB"), trial_balance("TB copy")});
  // The year end is passed as finished JSON, so a case can send either a quoted text or a bare
  // null.
  auto inspect = [](const std::string& path, const std::string& year_end) {
    const auto answer = call_planner("inspect_trial_balance_measures",
                                     arguments({{"path", json_text(path)}, {"yearEnd", year_end}}));
    EXPECT_TRUE(answer.ok) << answer.json;
    return parsed(answer.json);
  };
  const json::Value proposed = inspect(one, json_text("2025-02-28"));
  // Sheets that do not qualify are still listed in the answer; they are only left out of the
  // proposal.
  EXPECT_EQ(size_at(proposed, {"sheets"}), 2u);
  EXPECT_EQ(text_at(proposed, {"sheets", "1", "sheetName"}), "Notes");
  EXPECT_EQ(text_at(proposed, {"sourceFingerprint"}).size(), 64u);
  ASSERT_NE(at(proposed, {"proposal"}), nullptr) << json::to_compact_text(proposed).value();
  EXPECT_EQ(text_at(proposed, {"proposal", "sheetName"}), "TB");

  // None of these is refused. The inspection succeeds and merely lacks a proposal, either because
  // the choice of sheet is open or because there is no usable year end.
  const struct {
    const char* what;
    std::string path;
    std::string year_end;
  } without[] = {
      {"two qualifying sheets", two, json_text("2025-02-28")},
      {"a 30 February year end", one, json_text("2025-02-30")},
      {"a day-first year end", one, json_text("28-02-2025")},
      {"no year end", one, "null"},
  };
  for (const auto& c : without) {
    SCOPED_TRACE(c.what);
    const json::Value inspection = inspect(c.path, c.year_end);
    EXPECT_EQ(at(inspection, {"proposal"}), nullptr);
    // The fingerprint depends on the file's bytes alone, so it must be the same with and without a
    // year end.
    EXPECT_EQ(text_at(inspection, {"sourceFingerprint"}), text_at(inspect(c.path, "null"), {"sourceFingerprint"}));
  }
  // A file over the source limit is refused from its first limit-plus-one
  // bytes (the file is sparse: nothing is written to disk).
  const auto large = books.folder.path() / "large.xlsx";
  platform::testing::write_text(large, "PK");
  std::filesystem::resize_file(large, sp::workbook::source_limits.max_source_bytes + 1024);
  const auto refused = call_planner("inspect_trial_balance_measures", arguments({{"path", json_text(large.string())}}));
  EXPECT_EQ(refused.json,
            command_error_json(audit_error(
                "AUDIT_TRIAL_BALANCE_SCAN_FAILED",
                "Cannot inspect workbook: " +
                    std::string(import::workbook_refusal_message(import::WorkbookRefusal::resource_limit)))));
  // No tb.csv was ever written, so the refusal comes from the file type in the path, before an
  // attempt to read.
  const auto csv = call_planner("inspect_trial_balance_measures",
                                arguments({{"path", json_text((books.folder.path() / "tb.csv").string())}}));
  EXPECT_EQ(text_at(parsed(csv.json), {"code"}), "AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
