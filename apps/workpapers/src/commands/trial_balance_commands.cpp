/*
 * Decodes each command's arguments, runs the workbook and folder work on the blocking pool, and
 * answers through the call's responder. Arguments that cannot be decoded are refused as plain
 * text, while a missing selection and failures of the work go back as code-and-message JSON. The
 * two import commands share import_lines and differ in whether the selection may be absent from
 * the record and in how much of the result they return. Each handler returns as soon as it has
 * answered, so a call is answered once.
 */
#include "commands/trial_balance_commands.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands/argument_records.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_kinds.hpp"
#include "trial_balance/import/trial_balance_import.hpp"

namespace ledvik::workpapers {

namespace {

// A member the argument record carries as the page's JSON value, read with
// its own codec; a refusal reads like the decoder's.
template <class Codec>
Result<typename Codec::type, std::string> member(std::string_view command, std::string_view key, const Codec& codec,
                                                 const json::Value& value) {
  // The codec's own error is wrapped with the command and the key, so the page can tell which
  // argument was refused.
  auto read = records::read_from_value(codec, value);
  if (!read) return fail(program_kit::invalid_argument_text(command, key, read.error()));
  return std::move(read).value();
}

// What the two imports and the adoption all decode in the same way before they do any work: the
// movement thresholds and the account codes.
struct TestAndScope {
  MovementTest test;
  std::vector<std::string> account_codes;
};

// A template because the three argument records are separate types that share these four member
// names. The members are read in order and the first bad one ends the reading, so the page hears
// of one fault at a time.
template <class Args>
Result<TestAndScope, std::string> test_and_scope(std::string_view command, const Args& args) {
  TestAndScope out;
  LEDVIK_TRY(out.test.performance_materiality,
             member(command, "performanceMateriality", records::text, args.performance_materiality));
  LEDVIK_TRY(out.test.movement_percent, member(command, "movementPercent", records::text, args.movement_percent));
  LEDVIK_TRY(out.test.movement_of_pm_percent,
             member(command, "movementOfPmPercent", records::text, args.movement_of_pm_percent));
  LEDVIK_TRY(out.account_codes, member(command, "accountCodes", records::list(records::text), args.account_codes));
  return out;
}

// Returns void so that a handler can reject and leave in one return statement.
void reject_trial_balance(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

// The text can fail only in being written as JSON; that is reported as a worker failure, and the
// writer's own error is not passed on.
void answer(const platform::CommandCall& call, Result<std::string> text) {
  if (!text) return reject_trial_balance(call, background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

// The shared body of the two import commands, once both the selection and
// the year end are there.
void import_lines(const platform::CommandCall& call, const std::string& path, const import::Selection& selection,
                  const std::string& year_end, const TestAndScope& scope, bool with_evidence) {
  // The root's value is not used here, but an import without a papers root is refused before the
  // workbook is opened.
  if (auto root = require_papers_root(); !root) return reject_trial_balance(call, root.error());
  // The lambda refers to this function's parameters, so the pool's result must be in hand before
  // the function returns.
  auto read = program_kit::on_blocking_pool<SelectedTrialBalance>(
      [&] { return import_selected_trial_balance(path, selection, year_end, scope.test, scope.account_codes); },
      background_worker_failed());
  if (!read) return reject_trial_balance(call, read.error());
  // With evidence the whole selected trial balance is answered; without it, just its lines.
  answer(call, with_evidence ? selected_trial_balance_json(*read) : trial_balance_lines_json(read->lines));
}

}  // namespace

void inspect_trial_balance_measures_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<InspectTrialBalanceMeasuresArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  // Unlike the imports, an inspection does not ask for a papers root. The work already yields JSON
  // text, which is passed on as it is.
  auto inspection = program_kit::on_blocking_pool<std::string>(
      [&] { return inspect_trial_balance_workbook(args->path, args->year_end); }, background_worker_failed());
  if (!inspection) return reject_trial_balance(call, inspection.error());
  call.responder.resolve(std::move(inspection).value());
}

void import_selected_trial_balance_command(const platform::CommandCall& call) {
  constexpr std::string_view command = "import_selected_trial_balance";
  auto args = program_kit::read_arguments<ImportSelectedTrialBalanceArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  // Decoded before the selection, so when both are bad the page is told about the thresholds or
  // codes first.
  auto scope = test_and_scope(command, *args);
  if (!scope) return void(call.responder.reject_text(scope.error()));
  auto selection = member(command, "selection", records::record<import::Selection>, args->selection);
  if (!selection) return void(call.responder.reject_text(selection.error()));
  import_lines(call, args->path, *selection, args->year_end, *scope, true);
}

void import_trial_balance_command(const platform::CommandCall& call) {
  constexpr std::string_view command = "import_trial_balance";
  auto args = program_kit::read_arguments<ImportTrialBalanceArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto scope = test_and_scope(command, *args);
  if (!scope) return void(call.responder.reject_text(scope.error()));
  // Before the papers root or the file is looked at.
  if (!args->selection || args->selection->is_null() || !args->year_end) {
    // An absent selection, an explicit JSON null and an absent year end all get this same refusal.
    return reject_trial_balance(call, CommandError(std::string(selection_required_code), std::string(selection_required_message)));
  }
  // The check above makes both dereferences valid: the selection here and the year end in the call
  // below.
  auto selection = member(command, "selection", records::record<import::Selection>, *args->selection);
  if (!selection) return void(call.responder.reject_text(selection.error()));
  import_lines(call, args->path, *selection, *args->year_end, *scope, false);
}

void adopt_trial_balance_if_present_command(const platform::CommandCall& call) {
  constexpr std::string_view command = "adopt_trial_balance_if_present";
  auto args = program_kit::read_arguments<AdoptTrialBalanceIfPresentArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto scope = test_and_scope(command, *args);
  if (!scope) return void(call.responder.reject_text(scope.error()));
  auto root = require_papers_root();
  if (!root) return reject_trial_balance(call, root.error());
  // Taken as a copy before the work starts, so the whole adoption uses the kind that was current
  // at this point.
  const StatementKindDescriptor kind = current_paper_kind();
  auto adopted = program_kit::on_blocking_pool<TrialBalanceHandoff>(
      [&] {
        return adopt_trial_balance_if_present(*root, args->client_name, args->year_end, scope->test,
                                              scope->account_codes, kind);
      },
      background_worker_failed());
  if (!adopted) return reject_trial_balance(call, adopted.error());
  answer(call, trial_balance_handoff_json(*adopted));
}

}  // namespace ledvik::workpapers
