/*
 * Carries a command call from the window to the register functions and sends back one answer.
 * dispatch_asset_ledger_command finds the row by name and calls its body; the body goes through
 * `run`, which reads the arguments, does the work and resolves or rejects the call. The work
 * lambdas return an Answer holding finished JSON text, or a plain failure text, and LEDVIK_TRY
 * passes a failure of the register functions on unchanged. No state is kept between calls.
 */
#include "commands/dispatch.hpp"

#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "lib/registers.hpp"

namespace ledvik::asset_ledger {

using platform::CommandCall;
namespace fs = std::filesystem;

namespace {

// The reply of commands that have no result: the JSON literal, not an empty text, since the reply
// must be valid JSON.
const std::string nothing = "null";

// A path or other text must be quoted and escaped before it can stand as a JSON reply.
Answer as_json_text(std::string_view text) { return platform::json_quote(text); }

// Turning a value into text can itself fail, and that becomes an ordinary refusal.
Answer value_json(const json::Value& value) {
  auto text = json::to_compact_text(value);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

// Reads `Args`, runs `work` and answers with its reply or its failure's text.
template <class Args, class Work>
void run(CommandCall& call, Work work) {
  auto args = program_kit::read_arguments<Args>(call);
  // A refused reading answers here and returns, so the work never runs on incomplete arguments.
  // The cast lets the call stand in the return of a void function.
  if (!args) return (void)call.responder.reject_text(args.error().text);
  Answer reply = work(*args);
  // Exactly one of the two answers is sent for each call.
  if (reply) call.responder.resolve(std::move(*reply));
  else call.responder.reject_text(reply.error());
}

}  // namespace

void run_get_app_config(CommandCall& call) {
  run<program_kit::NoArguments>(call, [](const auto&) -> Answer {
    LEDVIK_TRY(AppConfig config, load_app_config());
    return value_json(records::record_to_value(config));
  });
}

void run_save_app_config(CommandCall& call) {
  run<SaveConfigArguments>(call, [](const SaveConfigArguments& a) -> Answer {
    // A failed save leaves the lambda here, so "null" is answered only once the configuration is
    // stored.
    LEDVIK_TRY_VOID(save_app_config(a.config));
    return nothing;
  });
}

void run_set_storage_directory(CommandCall& call) {
  run<StoragePathArguments>(call, [](const StoragePathArguments& a) -> Answer {
    // The page gets the clients folder inside the new root, not the root it sent.
    LEDVIK_TRY(fs::path clients, set_storage_directory(a.path));
    return as_json_text(path_text(clients));
  });
}

void run_get_clients_dir(CommandCall& call) {
  run<program_kit::NoArguments>(call, [](const auto&) -> Answer {
    LEDVIK_TRY(fs::path clients, clients_folder());
    return as_json_text(path_text(clients));
  });
}

void run_list_registers(CommandCall& call) {
  run<program_kit::NoArguments>(call, [](const auto&) -> Answer {
    LEDVIK_TRY(std::vector<RegisterSummary> list, list_registers());
    return summaries_json(list);
  });
}

void run_list_register_folder(CommandCall& call) {
  run<program_kit::NoArguments>(call, [](const auto&) -> Answer {
    LEDVIK_TRY(RegisterFolder folder, list_register_folder());
    return register_folder_json(folder);
  });
}

void run_load_register(CommandCall& call) {
  run<program_kit::PathArguments>(call, [](const program_kit::PathArguments& a) -> Answer {
    LEDVIK_TRY(LoadResponse response, load_register(a.path));
    return load_response_json(response);
  });
}

void run_save_register(CommandCall& call) {
  run<SaveRegisterArguments>(call, [](const SaveRegisterArguments& a) -> Answer {
    LEDVIK_TRY(std::uint64_t revision, save_register(a.path, a.data, a.revision));
    // Digits are already a JSON number, so no quoting is needed. The window must send this new
    // revision with its next save.
    return std::to_string(revision);
  });
}

void run_create_register(CommandCall& call) {
  run<CreateRegisterArguments>(call, [](const CreateRegisterArguments& a) -> Answer {
    LEDVIK_TRY(fs::path file, create_register(a.company_name));
    return as_json_text(path_text(file));
  });
}

void run_delete_register(CommandCall& call) {
  run<program_kit::PathArguments>(call, [](const program_kit::PathArguments& a) -> Answer {
    LEDVIK_TRY_VOID(delete_register(a.path));
    return nothing;
  });
}

void run_backup_active_register(CommandCall& call) {
  run<BackupArguments>(call, [](const BackupArguments& a) -> Answer {
    LEDVIK_TRY_VOID(backup_active_register(a.filename, a.data));
    return nothing;
  });
}

void run_restore_register_from_backup(CommandCall& call) {
  run<RestoreArguments>(call, [](const RestoreArguments& a) -> Answer {
    // The restored document goes back whole, with its new revision, so the page can show it
    // without a second load.
    LEDVIK_TRY(json::Value doc, restore_register_from_backup(a.register_path));
    return value_json(doc);
  });
}

void run_write_binary_file(CommandCall& call) {
  run<BinaryFileArguments>(call, [](const BinaryFileArguments& a) -> Answer {
    LEDVIK_TRY_VOID(write_binary_file(a.path, a.bytes));
    return nothing;
  });
}

bool dispatch_asset_ledger_command(CommandCall& call) {
  for (const AssetLedgerCommand& command : asset_ledger_commands()) {
    // The whole name must match, case included; "get_app_configs" does not reach get_app_config.
    if (command.entry.name != call.name) continue;
    command.body(call);
    return true;
  }
  // The call has not been answered at this point; false leaves that to the caller.
  return false;
}

}  // namespace ledvik::asset_ledger
