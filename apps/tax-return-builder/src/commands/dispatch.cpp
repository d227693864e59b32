/*
 * Turns a delivered command call into its answer: the dispatcher looks the name up in the command
 * table and runs that row's body. The workbook bodies share one template that reads the arguments,
 * finds the folder and then works on the files, stopping at the first failure. No state is kept
 * here between calls.
 */
#include "commands/dispatch.hpp"

#include <filesystem>
#include <utility>

#include "files/default_document.hpp"
#include "files/workbook_files.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::tax_return_builder {

using platform::CommandCall;
namespace fs = std::filesystem;

namespace {

// Reads `Args` in the wrapped form, finds the workbook folder and answers
// with `work(args, folder)`: the reply's JSON text or the failure's text.
template <class Args, class Work>
void run_in_folder(CommandCall& call, Work work) {
  auto args = program_kit::read_arguments<Args>(call, program_kit::ShellTexts::Wrapped);
  if (!args) return (void)call.responder.reject_text(args.error().text);
  // LEDVIK_TRY returns from the enclosing function on failure; the lambda turns that return into
  // an Answer which is rejected below.
  Answer reply = [&]() -> Answer {
    LEDVIK_TRY(fs::path folder, workbook_directory());
    return work(std::move(*args), folder);
  }();
  if (reply) call.responder.resolve(std::move(*reply));
  else call.responder.reject_text(reply.error());
}

}  // namespace

void run_get_tax_workbooks(CommandCall& call) {
  run_in_folder<program_kit::NoArguments>(call, [](program_kit::NoArguments, const fs::path& folder) -> Answer {
    LEDVIK_TRY(WorkbookList list, list_workbooks(folder));
    return workbook_list_json(list);
  });
}

void run_create_tax_workbook(CommandCall& call) {
  run_in_folder<CreateArguments>(call, [](CreateArguments a, const fs::path& folder) -> Answer {
    json::Value document;
    // A workbook that was sent wins, and entityName is then not read.
    if (a.request.workbook) {
      document = std::move(*a.request.workbook);
    } else {
      // The view points into a.request.entity_name, which outlives its use here.
      const std::string_view name =
          a.request.entity_name ? text::trim_white_space(*a.request.entity_name) : std::string_view();
      // Absent, null and blank names all end as Demo, since "   " trims to nothing.
      document = default_workbook_document(name.empty() ? std::string_view("Demo") : name);
    }
    std::string revision;
    LEDVIK_TRY(TaxWorkbookFile file, create_workbook(folder, std::move(document), &revision));
    return workbook_file_json(file, revision);
  });
}

void run_load_tax_workbook(CommandCall& call) {
  run_in_folder<IdArguments>(call, [](IdArguments a, const fs::path& folder) -> Answer {
    std::string revision;
    LEDVIK_TRY(TaxWorkbookFile file, load_workbook(folder, a.id, &revision));
    return workbook_file_json(file, revision);
  });
}

void run_save_tax_workbook(CommandCall& call) {
  run_in_folder<SaveArguments>(call, [](SaveArguments a, const fs::path& folder) -> Answer {
    std::string revision;
    LEDVIK_TRY(TaxWorkbookFile file, save_workbook(folder, std::move(a.request.id), std::move(a.request.workbook),
                                                   a.request.revision, &revision));
    return workbook_file_json(file, revision);
  });
}

void run_delete_tax_workbook(CommandCall& call) {
  run_in_folder<IdArguments>(call, [](IdArguments a, const fs::path& folder) -> Answer {
    LEDVIK_TRY_VOID(delete_workbook(folder, a.id));
    // A delete has nothing to return, so it resolves with the JSON text null.
    return std::string("null");
  });
}

bool dispatch_tax_command(CommandCall& call) {
  for (const TaxCommand& command : tax_commands()) {
    if (command.entry.name != call.name) continue;
    command.body(call);
    return true;
  }
  // The responder is still unused here, so the caller can answer.
  return false;
}

}  // namespace ledvik::tax_return_builder
