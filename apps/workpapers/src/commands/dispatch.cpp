/*
 * Takes a command call from the page to the function that answers it. dispatch_command looks the
 * name up in the table, answers the window-thread commands on the spot and hands the others to a
 * runtime task. The task first checks the arguments, then run_command_body asks one family of
 * commands after another until one accepts the name, with run_body as the last resort. Answers
 * travel through the call's responder, so the return value of dispatch_command only tells whether
 * the name was known.
 */
#include "commands/dispatch.hpp"

#include <utility>

#include "balance/balance_commands.hpp"
#include "commands/backup_commands.hpp"
#include "commands/command_table.hpp"
#include "commands/engagement_commands.hpp"
#include "commands/ledger_commands.hpp"
#include "commands/paper_commands.hpp"
#include "commands/paper_recovery_commands.hpp"
#include "commands/preparer_commands.hpp"
#include "commands/papers_root_commands.hpp"
#include "commands/library_commands.hpp"
#include "commands/routing_commands.hpp"
#include "commands/sample_commands.hpp"
#include "commands/trial_balance_commands.hpp"
#include "file_papers/file_paper_commands.hpp"
#include "commands/working_paper_export.hpp"
#include "file_papers/packets/packet_commands.hpp"
#include "gl_analyser/commands/gl_analyser_commands.hpp"
#include "tool_commands/disclosure_commands.hpp"
#include "tool_commands/tool_context.hpp"
#include "trade/trade_commands.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/not_available.hpp"

namespace ledvik::workpapers {

namespace {

using platform::CommandCall;
using platform::Responder;

// The fallback for a name that is in the table but has no branch here, on the window thread or in
// a task.
void answer_not_available(const Responder& responder) {
  responder.reject(program_kit::with_issues_json(program_kit::not_available_error()));
}

// The body of a task command, once its arguments have read.
void run_body(const CommandCall& call) {
  const std::string_view name = call.name;
  const Responder& responder = call.responder;
  // This answer needs no arguments and comes back as finished text, so it is resolved here; the
  // bodies below get the whole call and its responder.
  if (name == "tool_route") {
    responder.resolve(tool_route_answer());
    return;
  }
  if (name == "gl_analyser_open") return gl_analyser_open(call);
  if (name == "gl_analyser_transaction") return gl_analyser_transaction(call);
  if (name == "read_paper_general_ledger") return read_paper_general_ledger_command(call);
  if (name == "read_cleaned_gl_text") return read_cleaned_gl_text_command(call);
  if (name == "reconcile_population_to_gl") return reconcile_population_to_gl_command(call);
  if (name == "gl_analyser_accounts") return gl_analyser_accounts(call);
  if (name == "gl_analyser_account") return gl_analyser_account(call);
  if (name == "gl_analyser_search") return gl_analyser_search(call);
  if (name == "gl_analyser_pin") return gl_analyser_pin(call);
  if (name == "gl_analyser_unpin") return gl_analyser_unpin(call);
  if (name == "gl_analyser_trace_note") return gl_analyser_trace_note(call);
  if (name == "gl_analyser_traces") return gl_analyser_traces(call);
  if (name == "analyse_gl_entry") return analyse_gl_entry(call);
  if (name == "tool_context") return tool_context(call);
  if (name == "procedure_library_status") return procedure_library_status_command(call);
  if (name == "preview_procedure_library") return preview_procedure_library_command(call);
  if (name == "install_procedure_library") return install_procedure_library_command(call);
  if (name == "rollback_procedure_library") return rollback_procedure_library_command(call);
  if (name == "plan_procedure_update") return plan_procedure_update_command(call);
  if (name == "export_procedure_library") return export_procedure_library_command(call);
  if (name == "export_revenue_working_paper") return export_revenue_working_paper_command(call);
  if (name == "inspect_trial_balance_measures") return inspect_trial_balance_measures_command(call);
  if (name == "import_selected_trial_balance") return import_selected_trial_balance_command(call);
  if (name == "import_trial_balance") return import_trial_balance_command(call);
  if (name == "adopt_trial_balance_if_present") return adopt_trial_balance_if_present_command(call);
  if (name == "import_sample_template") return import_sample_template_command(call);
  if (name == "adopt_audit_sample") return adopt_audit_sample_command(call);
  if (name == "adopt_audit_sample_if_present") return adopt_audit_sample_if_present_command(call);
  // Without this line a name that matched nothing would leave the page with no answer.
  answer_not_available(responder);
}

}  // namespace

void run_command_body(std::string_view name, const CommandCall& call) {
  // A family function returns true when the name is its own, even if it rejected the call, as
  // run_backup_command does. The || then stops, so later families are not asked.
  if (run_packet_command(name, call) || run_file_paper_command(name, call)) return;
  if (run_disclosure_command(name, call)) return;
  if (run_paper_command(name, call) || run_engagement_command(name, call) || run_papers_root_command(name, call) ||
      run_paper_recovery_command(name, call) || run_preparer_command(name, call) || run_backup_command(name, call)) {
    return;
  }
  if (run_trade_command(name, call) || run_balance_command(name, call)) return;
  run_body(call);
}

bool dispatch_command(CommandCall& call) {
  // Points into the static command list, so it stays valid after this function returns and the
  // task can keep it.
  const program_kit::CommandEntry* entry = program_kit::find_command(workpapers_commands(), call.name);
  // The responder is left untouched here, because the caller answers for unknown names.
  if (entry == nullptr) return false;
  const std::string_view name = entry->name;

  // No argument check on this path: the at_once rows in the table take NoArguments.
  if (entry->runs == program_kit::RunsOn::WindowThread) {
    if (name == "statement_kind") call.responder.resolve(statement_kind_answer());
    else if (name == "trade_kind") call.responder.resolve(trade_kind_answer());
    else if (name == "seeded_procedures") seeded_procedures(call.responder);
    else answer_not_available(call.responder);
    return true;
  }

  // A responder of its own for the second callback, which can then reject without the copy of the
  // call held by the task.
  Responder stopped = call.responder;
  // The call is captured by value, since the task may still run after the caller's object is gone.
  platform::spawn_task(
      [entry, call] {
        // The whole record is read before the body starts, so a bad last key cannot leave a
        // command half done.
        if (auto read = check_arguments(*entry, call); !read) {
          call.responder.reject_text(read.error());
          return;
        }
        run_command_body(entry->name, call);
      },
      [stopped] { stopped.reject_text(platform::step_stopped_message); });
  // True means the call was taken, not that it is finished; the answer may still be on its way.
  return true;
}

}  // namespace ledvik::workpapers
