/*
 * Declares the planner's commands as static data: for each row, its name, where it runs, the
 * arguments it reads and, for work on a worker, what the page is told if that worker stops. Shared
 * argument specs build per-command argument lists, the lists go into the rows of `table`, and
 * `entries` is then derived from `table` in the form the program kit uses for lookup and for the
 * page's types. The two arrays run in step, so a position found in one is used as an index into
 * the other. `app_commands` is a separate list of names, written by hand and consulted by neither.
 * Nothing here runs a command or decodes an argument.
 */
#include "commands/command_table.hpp"

#include <cstdlib>

namespace ledvik::sample_planner {

namespace {

using K = ArgKind;
using W = WorkerStop;

// Specs used by several rows are named once. The first text is the key the page sends, so changing
// it here changes the call of each command that lists the spec. The third is the record's type
// name, which `page_type` writes out as it stands; specs of plain kinds leave it empty.
constexpr ArgumentSpec project{"project", K::Record, "AuditProject"};
constexpr ArgumentSpec engagement{"engagement", K::Record, "Engagement"};
constexpr ArgumentSpec actor{"actor", K::Text};
constexpr ArgumentSpec account_id{"accountId", K::Text};
constexpr ArgumentSpec path{"path", K::Path};
constexpr ArgumentSpec engagement_path{"engagementPath", K::Path};
// Required here. `save_audit_engagement` reads the same key as an OptionalPath and so needs a spec
// of its own.
constexpr ArgumentSpec current_path{"currentPath", K::Path};
constexpr ArgumentSpec run_id{"runId", K::Text};
constexpr ArgumentSpec answers{"answers", K::Answers};
// An optional record decodes to an empty alternative when it is not given, so a body must use
// `find` and test for null; `get` on it would abort the call.
constexpr ArgumentSpec firm_policy_override{"firmPolicyOverride", K::OptionalRecord, "FirmPolicyOverrideInput"};
constexpr ArgumentSpec judgements{"judgements", K::OptionalRecordList, "AssertionJudgement"};
constexpr ArgumentSpec risk_config{"riskConfig", K::Record, "RiskConfig"};
constexpr ArgumentSpec sampling_plan{"samplingPlan", K::Record, "SamplingPlan"};
// This spec and the next read the same record type and differ only in key, so nothing but the key
// and the position in the row tells the debit side from the credit side.
constexpr ArgumentSpec debit_definition{"debitDefinition", K::Record, "PopulationDefinition"};
constexpr ArgumentSpec credit_definition{"creditDefinition", K::Record, "PopulationDefinition"};
// The key is `request`, not the spec's own name. The same record type comes in under `manual` in
// `import_engagement_ledger`.
constexpr ArgumentSpec import_request{"request", K::Record, "ImportFileRequest"};
// The key `details` is also used by `update_audit_project_details`, there for an
// AuditProjectDetails. The two must not be exchanged: the key would match but the record read
// would be another type.
constexpr ArgumentSpec engagement_details{"details", K::Record, "EngagementDetails"};

// The element type and size are written out because they cannot be deduced from an empty list. In
// the lists below, a body reads its arguments by position: the first spec is index 0. Inserting or
// reordering specs therefore means changing the indexes in that command's body as well.
constexpr std::array<ArgumentSpec, 0> no_arguments{};
constexpr std::array adopt_launcher_client{ArgumentSpec{"clientName", K::Text}, ArgumentSpec{"yearEnd", K::Text}};
// Decodes as project at 0, purpose at 1 and actor at 2. The last two are both text, so swapping
// them would still compile and decode, with the values silently exchanged.
constexpr std::array set_audit_project_purpose{project, ArgumentSpec{"purpose", K::Text}, actor};
constexpr std::array create_audit_project{ArgumentSpec{"input", K::Record, "CreateAuditProjectInput"}};
constexpr std::array update_audit_project_details{project, ArgumentSpec{"details", K::Record, "AuditProjectDetails"},
                                                  actor};
constexpr std::array scan_audit_workbook_path{path};
constexpr std::array run_audit_import_from_file{import_request};
constexpr std::array propose_audit_layout{path, ArgumentSpec{"sheetName", K::Text}};
// The page sends the sources as `ImportResult[]` and the mode as one of the two words that
// `page_type` spells out for AppendMode.
constexpr std::array confirm_audit_ledger{ArgumentSpec{"sources", K::RecordList, "ImportResult"},
                                          ArgumentSpec{"appendMode", K::AppendMode}};
constexpr std::array create_audit_engagement{ArgumentSpec{"engagementId", K::Text}, engagement_details};
constexpr std::array update_audit_engagement_details{engagement, engagement_details};
constexpr std::array upsert_audit_engagement_account{engagement,
                                                     ArgumentSpec{"account", K::Record, "EngagementAccount"}};
// The review group is the one argument here that may be absent; `find` at index 2 then gives null,
// which is different from an empty text.
constexpr std::array configure_audit_expense_groups{engagement, ArgumentSpec{"plan", K::Record, "ExpensePlan"},
                                                    ArgumentSpec{"reviewGroupId", K::OptionalText}};
// Takes the path and the account's id, not the engagement record, unlike the upsert above, which
// is sent the whole engagement.
constexpr std::array remove_audit_engagement_account{current_path, account_id};
// The amount travels as text, so its digits reach the body as the page wrote them and not through
// a JSON number. `judgements` sits at index 3 here but at 2 in the next list: an index belongs to
// the row, not to the spec.
constexpr std::array plan_audit_account_sample{engagement, account_id, ArgumentSpec{"populationAmount", K::Text},
                                               judgements};
constexpr std::array derive_audit_account_factor{engagement, account_id, judgements};
constexpr std::array resolve_audit_account_facts{engagement, account_id};
// The suggested name is text or null.
constexpr std::array save_audit_engagement{engagement, ArgumentSpec{"currentPath", K::OptionalPath},
                                           ArgumentSpec{"suggestedName", K::OptionalText}};
constexpr std::array retry_shared_trial_balance{current_path, ArgumentSpec{"readingId", K::Text}};
// The project comes last here, at index 2, while `sync_audit_engagement_facts` has it first with
// the engagement at 1. Code copied from one body to the other needs its indexes changed.
constexpr std::array set_audit_account_project{engagement, account_id, project};
constexpr std::array sync_audit_engagement_facts{project, engagement, actor};
// Shared by four rows: the account summary, the reconciliation assessment, and the import rows and
// movements. An argument added here would be demanded of all four, so a command that needs more
// should get its own list.
constexpr std::array project_only{project};
constexpr std::array pick_and_reconcile_trial_balance{
    project,
    ArgumentSpec{"accountCodes", K::OptionalTextList},
    ArgumentSpec{"path", K::OptionalPath},
    ArgumentSpec{"selection", K::OptionalRecord, "Selection"},
    ArgumentSpec{"tbOnlyEngagement", K::OptionalRecord, "Engagement"},
    ArgumentSpec{"tbOnlyEngagementPath", K::OptionalPath}};
// The year end may be absent when inspecting, but the check that follows requires both it and a
// selection.
constexpr std::array inspect_trial_balance_measures{path, ArgumentSpec{"yearEnd", K::OptionalText}};
constexpr std::array check_trial_balance_measures{path, ArgumentSpec{"selection", K::Record, "Selection"},
                                                  ArgumentSpec{"yearEnd", K::Text}};
constexpr std::array record_trial_balance_reconciliation{
    project, ArgumentSpec{"result", K::Record, "TrialBalanceResult"}, actor};
constexpr std::array accept_trial_balance_exception{project, ArgumentSpec{"input", K::Record, "ExceptionInput"},
                                                    actor};
// Carries the ImportFileRequest itself, not an ImportResult, with the fingerprint as a separate
// required text at index 2.
constexpr std::array accept_audit_import{project, import_request,
                                         ArgumentSpec{"expectedAcceptanceFingerprint", K::Text}, actor};
constexpr std::array build_audit_population{project, ArgumentSpec{"definition", K::Record, "PopulationDefinition"},
                                            actor};
// `draftOnly` has three states: absent, false and true. `find<bool>` at index 4 returns a pointer,
// so a non-null result means only that the flag was given; its value must still be read through
// the pointer.
constexpr std::array configure_audit_risk_and_plan{project, risk_config, sampling_plan, actor,
                                                   ArgumentSpec{"draftOnly", K::OptionalBoolean}};
constexpr std::array preview_audit_selection{project, actor};
// Used by both the finalise and the revise rows, so a change here alters the arguments of both
// commands.
constexpr std::array finalise_audit_selection{project, run_id, actor, firm_policy_override};
constexpr std::array reopen_audit_project{project, actor, ArgumentSpec{"reason", K::Text}};
// Two byte lists are told apart by position: the required one is at 1 and the optional one at 4.
// For the second, `bytes(4)` gives no value when it is absent but an empty span when an empty list
// was sent, so the two cases can be told apart.
constexpr std::array export_audit_selection_workbook{project, ArgumentSpec{"bytes", K::Bytes},
                                                     ArgumentSpec{"suggestedName", K::Text}, actor,
                                                     ArgumentSpec{"jsonBytes", K::OptionalBytes}};
// Three texts in a row, so the types catch no mix-up. The client name and year end are at 1 and 2
// here, but at 0 and 1 in `adopt_launcher_client`.
constexpr std::array open_sample_working_paper{ArgumentSpec{"destination", K::Text},
                                               ArgumentSpec{"clientName", K::Text},
                                               ArgumentSpec{"yearEnd", K::Text}};
// The project, or the key of one the program holds (which it is then not sent).
constexpr std::array audit_snapshot_evidence{ArgumentSpec{"project", K::OptionalRecord, "AuditProject"},
                                             ArgumentSpec{"snapshotId", K::Text},
                                             ArgumentSpec{"namedUnitsOnly", K::OptionalBoolean},
                                             ArgumentSpec{"sideModelRowsOnly", K::OptionalBoolean},
                                             ArgumentSpec{"heldImportFingerprint", K::OptionalText},
                                             ArgumentSpec{"rowNullsLeftOut", K::OptionalBoolean},
                                             ArgumentSpec{"heldProject", K::OptionalText}};
constexpr std::array read_engagement_ledger_path{path, answers};
// Two paths stand side by side, the engagement's at 1 and the other at 2, and both are read as
// text; exchanging the indexes would compile and hand the body the wrong file. The optional
// `manual` request comes last, at 5.
constexpr std::array import_engagement_ledger{engagement, engagement_path, path, actor, answers,
                                              ArgumentSpec{"manual", K::OptionalRecord, "ImportFileRequest"}};
constexpr std::array get_engagement_ledger_view{engagement_path,
                                                ArgumentSpec{"ledger", K::Record, "EngagementLedgerRef"}};
constexpr std::array remove_engagement_ledger{engagement, engagement_path};
// The codes are a required list here, whereas `pick_and_reconcile_trial_balance` accepts its
// `accountCodes` as null. The optional review is at index 5 and must be read with `find`.
constexpr std::array slice_engagement_ledger_to_section{
    engagement, engagement_path, project, ArgumentSpec{"codes", K::TextList}, actor,
    ArgumentSpec{"tbOnlyReview", K::OptionalRecord, "TbOnlyScopeReview"}};
// The debit definition is at 1 and the credit definition at 2, both PopulationDefinition. `get`
// checks only the type, so reversed indexes would swap the sides without any error.
constexpr std::array preview_audit_selection_pair{project, debit_definition, credit_definition, risk_config,
                                                  sampling_plan, actor};
// The first five arguments match the preview's list, so indexes 0 to 4 mean the same in both
// bodies. After them they part: actor is at 5 in the preview but at 6 here, behind the run id,
// with the override at 7 and the fingerprint at 8.
constexpr std::array finalise_audit_selection_pair{project,
                                                   debit_definition,
                                                   credit_definition,
                                                   risk_config,
                                                   sampling_plan,
                                                   run_id,
                                                   actor,
                                                   firm_policy_override,
                                                   ArgumentSpec{"expectedReviewFingerprint", K::Text}};
constexpr std::array save_gl_template{ArgumentSpec{"bytes", K::Bytes}};

// For a stopped worker reported under a label. The rows pass a short name for the work, such as
// "Workbook scan", not a sentence.
constexpr WorkerFailure labelled(std::string_view code, std::string_view label) {
  return {W::Labelled, code, label};
}
// For a stopped worker reported with a message given whole, so the rows pass a full sentence ready
// to be read.
constexpr WorkerFailure fixed(std::string_view code, std::string_view message) { return {W::Fixed, code, message}; }

// These codes are shared between rows, so a code alone does not say which command stopped; the
// label or message beside it does. `trial_balance_worker` even appears with both forms, labelled
// for the reconciliation and fixed for the previews.
constexpr std::string_view project_worker = "AUDIT_PROJECT_WORKER_FAILED";
constexpr std::string_view trial_balance_worker = "AUDIT_TRIAL_BALANCE_WORKER_FAILED";
constexpr std::string_view ledger_read_worker = "AUDIT_LEDGER_READ_WORKER_FAILED";

// Rows that run as TaskAndWorker state what a stopped worker yields; Task and Window rows leave it
// empty. `accept_audit_import` states two failures, the import's and then the acceptance's. Values
// go by position, so a row that sets a late field must fill those before it, as the rows giving a
// reply type do with `{}, {}, false`; the export row names its fields instead. The array's size is
// fixed by `planner_command_count`: an extra row fails to compile, but a missing one leaves an
// empty row at the end, so change the count together with the rows.
const std::array<PlannerCommand, planner_command_count> table{{
    {"launcher_client_changed", Runs::TaskAndWorker, no_arguments, {W::AnswersNull}, {}, false, "CurrentClient | null"},
    {"adopt_launcher_client", Runs::Task, adopt_launcher_client, {}, {}, false, "null"},
    {"set_audit_project_purpose", Runs::TaskAndWorker, set_audit_project_purpose,
     labelled(project_worker, "Sample purpose")},
    {"create_audit_project", Runs::Task, create_audit_project},
    {"update_audit_project_details", Runs::TaskAndWorker, update_audit_project_details,
     labelled(project_worker, "Project-details update")},
    {"pick_and_scan_audit_workbook", Runs::TaskAndWorker, no_arguments,
     labelled("AUDIT_WORKBOOK_SCAN_WORKER_FAILED", "Workbook scan")},
    {"scan_audit_workbook_path", Runs::TaskAndWorker, scan_audit_workbook_path,
     labelled("AUDIT_WORKBOOK_SCAN_WORKER_FAILED", "Workbook scan")},
    {"run_audit_import_from_file", Runs::TaskAndWorker, run_audit_import_from_file,
     labelled("AUDIT_IMPORT_WORKER_FAILED", "Workbook import")},
    {"propose_audit_layout", Runs::TaskAndWorker, propose_audit_layout,
     labelled("AUDIT_LAYOUT_WORKER_FAILED", "Layout proposal")},
    {"confirm_audit_ledger", Runs::TaskAndWorker, confirm_audit_ledger,
     labelled("AUDIT_LEDGER_WORKER_FAILED", "Ledger confirmation")},
    {"create_audit_engagement", Runs::Task, create_audit_engagement},
    {"update_audit_engagement_details", Runs::Task, update_audit_engagement_details},
    {"upsert_audit_engagement_account", Runs::Task, upsert_audit_engagement_account},
    {"configure_audit_expense_groups", Runs::Task, configure_audit_expense_groups},
    {"remove_audit_engagement_account", Runs::Task, remove_audit_engagement_account},
    {"plan_audit_account_sample", Runs::Task, plan_audit_account_sample},
    {"derive_audit_account_factor", Runs::Task, derive_audit_account_factor},
    {"resolve_audit_account_facts", Runs::Task, resolve_audit_account_facts},
    {"save_audit_engagement", Runs::Task, save_audit_engagement},
    {"retry_shared_trial_balance", Runs::Task, retry_shared_trial_balance},
    {"open_audit_engagement", Runs::Task, no_arguments},
    {"open_launch_engagement", Runs::TaskAndWorker, no_arguments,
     fixed("AUDIT_LAUNCH_ENGAGEMENT_FAILED", "The launch engagement could not be opened.")},
    {"planner_launch_target", Runs::Window, no_arguments, {}, {}, false, "LaunchTarget"},
    {"set_audit_account_project", Runs::Task, set_audit_account_project},
    {"sync_audit_engagement_facts", Runs::TaskAndWorker, sync_audit_engagement_facts,
     labelled(project_worker, "Engagement-facts sync")},
    {"summarise_audit_import_accounts", Runs::Task, project_only},
    {"pick_and_reconcile_trial_balance", Runs::TaskAndWorker, pick_and_reconcile_trial_balance,
     labelled(trial_balance_worker, "Trial-balance")},
    {"inspect_trial_balance_measures", Runs::TaskAndWorker, inspect_trial_balance_measures,
     fixed(trial_balance_worker, "The trial-balance preview could not finish.")},
    {"check_trial_balance_measures", Runs::TaskAndWorker, check_trial_balance_measures,
     fixed(trial_balance_worker, "The trial-balance preview could not finish.")},
    {"record_trial_balance_reconciliation", Runs::TaskAndWorker, record_trial_balance_reconciliation,
     fixed(trial_balance_worker, "The source check could not finish.")},
    {"assess_trial_balance_reconciliation", Runs::TaskAndWorker, project_only,
     fixed(trial_balance_worker, "The reconciliation check could not finish.")},
    {"accept_trial_balance_exception", Runs::TaskAndWorker, accept_trial_balance_exception,
     fixed(trial_balance_worker, "The exception could not be recorded.")},
    {"pick_and_read_account_codes", Runs::TaskAndWorker, no_arguments,
     labelled("AUDIT_CODE_LIST_WORKER_FAILED", "Account-code list")},
    {"accept_audit_import", Runs::TaskAndWorker, accept_audit_import,
     labelled("AUDIT_IMPORT_WORKER_FAILED", "Workbook import"), labelled(project_worker, "Import acceptance")},
    {"build_audit_population", Runs::TaskAndWorker, build_audit_population,
     labelled(project_worker, "Population build")},
    {"configure_audit_risk_and_plan", Runs::TaskAndWorker, configure_audit_risk_and_plan,
     labelled(project_worker, "Risk and sampling configuration")},
    {"preview_audit_selection", Runs::TaskAndWorker, preview_audit_selection,
     labelled(project_worker, "Selection preview")},
    {"generate_audit_selection_seed", Runs::Window, no_arguments, {}, {}, false, "string"},
    {"finalise_audit_selection", Runs::TaskAndWorker, finalise_audit_selection,
     labelled(project_worker, "Selection finalisation")},
    {"revise_audit_selection", Runs::TaskAndWorker, finalise_audit_selection,
     labelled(project_worker, "Selection revision")},
    {"reopen_audit_project", Runs::Task, reopen_audit_project},
    {.name = "export_audit_selection_workbook",
     .runs = Runs::Task,
     .arguments = export_audit_selection_workbook,
     .arguments_frame = true},
    {"save_audit_sample_to_ledvik_folder", Runs::TaskAndWorker, no_arguments,
     fixed("AUDIT_LEDVIK_SAMPLE_WORKER_FAILED", "The sample save could not finish. Please try again."), {}, true},
    {"open_sample_working_paper", Runs::TaskAndWorker, open_sample_working_paper,
     fixed("AUDIT_WORKING_PAPER_WORKER_FAILED", "The working-paper application could not be opened. Please try again.")},
    {"audit_import_rows", Runs::TaskAndWorker, project_only, labelled("AUDIT_IMPORT_ROWS_WORKER_FAILED", "Import rows")},
    {"audit_import_movements", Runs::TaskAndWorker, project_only,
     labelled("AUDIT_IMPORT_ROWS_WORKER_FAILED", "Import movements")},
    {"audit_snapshot_evidence", Runs::TaskAndWorker, audit_snapshot_evidence,
     labelled("AUDIT_SNAPSHOT_EVIDENCE_WORKER_FAILED", "Snapshot evidence")},
    {"get_audit_method_disclosure", Runs::Window, no_arguments, {}, {}, false, "MethodDisclosure"},
    {"pick_and_read_engagement_ledger", Runs::TaskAndWorker, no_arguments, labelled(ledger_read_worker, "Ledger read")},
    {"read_engagement_ledger_path", Runs::TaskAndWorker, read_engagement_ledger_path,
     labelled(ledger_read_worker, "Ledger read")},
    {"import_engagement_ledger", Runs::TaskAndWorker, import_engagement_ledger,
     labelled("AUDIT_LEDGER_IMPORT_WORKER_FAILED", "Ledger import")},
    {"get_engagement_ledger_view", Runs::TaskAndWorker, get_engagement_ledger_view,
     labelled("AUDIT_LEDGER_VIEW_WORKER_FAILED", "Ledger view")},
    {"remove_engagement_ledger", Runs::TaskAndWorker, remove_engagement_ledger,
     labelled("AUDIT_LEDGER_REMOVE_WORKER_FAILED", "Ledger remove")},
    {"slice_engagement_ledger_to_section", Runs::TaskAndWorker, slice_engagement_ledger_to_section,
     labelled("AUDIT_SECTION_SLICE_WORKER_FAILED", "Section slice")},
    {"preview_audit_selection_pair", Runs::TaskAndWorker, preview_audit_selection_pair,
     labelled("AUDIT_PAIR_PREVIEW_WORKER_FAILED", "Paired preview")},
    {"finalise_audit_selection_pair", Runs::TaskAndWorker, finalise_audit_selection_pair,
     labelled("AUDIT_PAIR_FINALISE_WORKER_FAILED", "Paired finalise")},
    {"save_gl_template", Runs::Task, save_gl_template},
}};

// Task and TaskAndWorker both map to the blocking pool, so the difference between them is lost in
// `entries` and must be read from the PlannerCommand. A new kind of run would also land on the
// pool unless it is handled here.
constexpr program_kit::RunsOn kit_runs(Runs runs) {
  return runs == Runs::Window ? program_kit::RunsOn::WindowThread : program_kit::RunsOn::BlockingPool;
}

// The page's type of an argument of this kind.
std::string page_type(const ArgumentSpec& spec) {
  // Empty for the plain kinds, whose cases do not use it.
  const std::string record(spec.record);
  // The results are TypeScript types. An OptionalRecordList of AssertionJudgement, for instance,
  // becomes `AssertionJudgement[] | null`. There is no default case, so that a compiler that warns
  // about unhandled enumerators can point out a kind added without a page type.
  switch (spec.kind) {
    // A path is plain text to the page; the separate kind matters only to the code that reads the
    // argument.
    case K::Text: case K::Path: return "string";
    case K::OptionalText: case K::OptionalPath: return "string | null";
    case K::TextList: return "string[]";
    case K::OptionalTextList: return "string[] | null";
    // Bytes are typed as an array of numbers, one for each byte.
    case K::Bytes: return "number[]";
    case K::OptionalBytes: return "number[] | null";
    case K::OptionalBoolean: return "boolean | null";
    case K::Answers: return "Record<string, string>";
    case K::AppendMode: return "'continuation_sheets' | 'consecutive_periods'";
    case K::Record: return record;
    case K::OptionalRecord: return record + " | null";
    case K::RecordList: return record + "[]";
    case K::OptionalRecordList: return record + "[] | null";
  }
  // Reached only by a kind with no case above. TypeScript's `unknown` accepts any value, so the
  // page's types would then stop checking that argument.
  return "unknown";
}

// Built once during static initialisation from `table`, which must stay defined above it in this
// file. Since the strings and vectors are filled at start-up, another file's static initialiser
// must not rely on these entries.
const std::array<program_kit::CommandEntry, planner_command_count> entries = [] {
  std::array<program_kit::CommandEntry, planner_command_count> out{};
  for (std::size_t i = 0; i < planner_command_count; ++i) {
    std::vector<program_kit::PageArgument> arguments;
    // Keeps the row's argument order and copies each key into a string of its own.
    for (const ArgumentSpec& spec : table[i].arguments) arguments.push_back({std::string(spec.key), page_type(spec)});
    // Writing to the same index as the row read is what lets `find_planner_command` turn a
    // position here into a row. Sorting or filtering `entries` would break that.
    out[i] = {table[i].name, kit_runs(table[i].runs), std::move(arguments), table[i].reply};
  }
  return out;
}();

// Kept by hand: adding a row to `table` does not add its name here. The size is written out too,
// so a longer list fails to compile until it is raised, while a shorter one leaves empty names at
// the end.
constexpr std::array<std::string_view, 56> app_commands{
    "set_audit_project_purpose",        "launcher_client_changed",
    "adopt_launcher_client",            "create_audit_project",
    "update_audit_project_details",     "pick_and_scan_audit_workbook",
    "scan_audit_workbook_path",         "run_audit_import_from_file",
    "accept_audit_import",              "build_audit_population",
    "configure_audit_risk_and_plan",    "preview_audit_selection",
    "generate_audit_selection_seed",    "finalise_audit_selection",
    "revise_audit_selection",           "reopen_audit_project",
    "export_audit_selection_workbook",  "save_audit_sample_to_ledvik_folder",
    "open_sample_working_paper",        "propose_audit_layout",
    "confirm_audit_ledger",             "create_audit_engagement",
    "update_audit_engagement_details",  "upsert_audit_engagement_account",
    "remove_audit_engagement_account",  "plan_audit_account_sample",
    "save_audit_engagement",            "retry_shared_trial_balance",
    "open_audit_engagement",            "open_launch_engagement",
    "planner_launch_target",            "set_audit_account_project",
    "sync_audit_engagement_facts",      "summarise_audit_import_accounts",
    "pick_and_reconcile_trial_balance", "record_trial_balance_reconciliation",
    "assess_trial_balance_reconciliation", "accept_trial_balance_exception",
    "pick_and_read_account_codes",      "derive_audit_account_factor",
    "resolve_audit_account_facts",      "get_audit_method_disclosure",
    "pick_and_read_engagement_ledger",  "read_engagement_ledger_path",
    "import_engagement_ledger",         "get_engagement_ledger_view",
    "remove_engagement_ledger",         "slice_engagement_ledger_to_section",
    "preview_audit_selection_pair",     "finalise_audit_selection_pair",
    "save_gl_template",                 "audit_import_rows",
    "audit_snapshot_evidence",          "inspect_trial_balance_measures",
    "check_trial_balance_measures",     "audit_import_movements",
};

}  // namespace

// The span refers to static storage and its length is part of its type, so callers may keep it and
// need no size check.
std::span<const PlannerCommand, planner_command_count> planner_commands() { return table; }

// Null for a name that has no entry, so this is the lookup for names that may be unknown. The
// pointer returned is to a static row and is not the caller's to free.
const PlannerCommand* find_planner_command(std::string_view name) {
  const program_kit::CommandEntry* entry = program_kit::find_command(entries, name);
  if (entry == nullptr) return nullptr;
  // The entry's distance from the start of `entries` is its row number. For
  // `adopt_launcher_client`, the second row, the distance is 1 and the result is `&table[1]`.
  return &table[static_cast<std::size_t>(entry - entries.data())];
}

// For names the program itself writes and knows to be in the table: an unknown one ends the
// process. A name that comes from outside should go through `find_planner_command` and its null
// result.
const PlannerCommand& planner_command(std::string_view name) {
  const PlannerCommand* command = find_planner_command(name);
  if (command == nullptr) std::abort();
  return *command;
}

std::span<const program_kit::CommandEntry, planner_command_count> planner_entries() { return entries; }

// Returns the hand-written names in their own order, which is not the table's, so an index into
// this span must not be used on the rows.
std::span<const std::string_view> app_command_set() { return app_commands; }

std::string page_command_table() {
  // Works from `entries`, so a changed argument kind, key or reply in the table shows up in the
  // text the next time it is produced. The last argument is this source's own path as a literal
  // and has to be edited if the file moves.
  return program_kit::page_command_module(entries, "PlannerCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::sample_planner
