/*
 * Answers the procedure-library commands by turning page arguments into typed records, running the
 * library work and writing its result as JSON. Arguments are read in two steps: the outer record
 * first, then nested values such as the source or the paper, each refused under its own key. All
 * but the export then go through one helper that finds the data folder, takes the current paper
 * kind and runs the work on the blocking pool. The export needs no data folder: it builds the text
 * first and saves it afterwards on the calling thread. An early return follows each refusal,
 * because the responder has been settled by then.
 */
#include "commands/library_commands.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/argument_records.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"
#include "library/catalogue_writer.hpp"
#include "library/library_export.hpp"
#include "library/library_install.hpp"
#include "library/library_status.hpp"
#include "library/procedure_catalogue.hpp"
#include "library/procedure_plan.hpp"
#include "paper/paper_document.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

using platform::CommandCall;

void reject_library(const CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

// A member the argument record carried as a plain value, read as its record;
// a refusal answers the call as the bridge answers a bad argument.
template <class T>
std::optional<T> nested(const CommandCall& call, std::string_view key, Result<T> read) {
  // An empty optional means the call has been answered already, so the caller must return without
  // touching the responder again.
  if (!read) {
    call.responder.reject_text(program_kit::invalid_argument_text(call.name, key, read.error()));
    return std::nullopt;
  }
  return std::move(read).value();
}

// The reply of a record, or BACKGROUND_WORKER_FAILED should its text not be made.
template <class T>
void resolve_record(const CommandCall& call, const Result<T, CommandError>& result) {
  if (!result) return reject_library(call, result.error());
  auto text = records::to_compact_text(*result);
  if (!text) return reject_library(call, background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

// The data folder, then `work` on the blocking pool; its answer.
template <class T, class Work>
void in_data_folder(const CommandCall& call, Work work) {
  // The folder is found before anything is queued, so a missing one is reported whatever the work
  // would have said about its input.
  auto data_folder = program_data_folder();
  if (!data_folder) return reject_library(call, data_folder.error());
  // The kind is taken once, on the calling thread, and handed to the work, so one call keeps to
  // one kind from start to end.
  const StatementKindDescriptor kind = current_paper_kind();
  // The lambda borrows the folder, the kind and the work from this frame, and the commands' own
  // lambdas borrow their arguments in the same way. That holds because the pool's answer is
  // awaited here.
  resolve_record(call, program_kit::on_blocking_pool<T>([&] { return work(*data_folder, kind); },
                                                       background_worker_failed()));
}

}  // namespace

void procedure_library_status_command(const CommandCall& call) {
  in_data_folder<ProcedureLibraryStatus>(call, [](const fs::path& data_folder, const StatementKindDescriptor& kind) {
    // The state is a plain status with no failure of its own; it is wrapped only to fit the
    // helper's Result.
    return Result<ProcedureLibraryStatus, CommandError>(procedure_library_state(data_folder, kind));
  });
}

void preview_procedure_library_command(const CommandCall& call) {
  auto args = program_kit::read_arguments<LibrarySourceArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto source = nested(call, "source", records::read_from_value(library_source_codec, args->source));
  if (!source) return;
  in_data_folder<LibraryPreview>(call, [&](const fs::path& data_folder, const StatementKindDescriptor& kind) {
    return preview_procedure_library(data_folder, kind, *source);
  });
}

void install_procedure_library_command(const CommandCall& call) {
  auto args = program_kit::read_arguments<InstallProcedureLibraryArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto source = nested(call, "source", records::read_from_value(library_source_codec, args->source));
  if (!source) return;
  in_data_folder<ProcedureLibraryStatus>(call, [&](const fs::path& data_folder, const StatementKindDescriptor& kind) {
    // The expected hash comes from the page and ties the install to the library that was
    // previewed: the source is read again here and may have changed since.
    return install_procedure_library(data_folder, kind, *source, args->expected_sha256, today_utc_date());
  });
}

void rollback_procedure_library_command(const CommandCall& call) {
  in_data_folder<ProcedureLibraryStatus>(call, [](const fs::path& data_folder, const StatementKindDescriptor& kind) {
    return rollback_procedure_library(data_folder, kind);
  });
}

void plan_procedure_update_command(const CommandCall& call) {
  auto args = program_kit::read_arguments<PlanProcedureUpdateArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  // The nested values are read in the order paper, basis, library, and the first that fails is the
  // one named, even when a later one is bad too.
  auto paper = nested(call, "paper", paper_from_value(args->paper));
  if (!paper) return;
  auto basis = nested(call, "basis", records::read_record_from_value<BasisRequest>(args->basis));
  if (!basis) return;
  auto library = nested(call, "library", records::read_from_value(plan_library_codec, args->library));
  if (!library) return;
  in_data_folder<ProcedureUpdatePlan>(call, [&](const fs::path& data_folder, const StatementKindDescriptor& kind) {
    return plan_procedure_update(data_folder, kind, *paper, *basis, *library, today_utc_date());
  });
}

void export_procedure_library_command(const CommandCall& call) {
  auto args = program_kit::read_arguments<ExportProcedureLibraryArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto procedures = nested(call, "procedures", records::read_from_value(catalogue_procedure_list, args->procedures));
  if (!procedures) return;
  const StatementKindDescriptor kind = current_paper_kind();
  auto text = exported_library_text(*procedures, kind, today_utc_date());
  // A list the library rules refuse stops here, before the save step is reached.
  if (!text) return reject_library(call, text.error());
  auto saved = save_exported_library(*text, kind);
  if (!saved) return reject_library(call, saved.error());
  // A good result without a path means that nothing was saved because the user cancelled, which is
  // a success answered as null.
  if (!*saved) return void(call.responder.resolve("null"));
  auto reply = json::to_compact_text(json::Value((*saved)->string()));
  if (!reply) return reject_library(call, backup_write_error());
  call.responder.resolve(std::move(reply).value());
}

}  // namespace ledvik::workpapers
