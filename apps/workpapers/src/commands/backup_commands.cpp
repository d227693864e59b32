/*
 * Writes a paper's JSON text to a place the user picks and opens the folder around a path, for two
 * page commands. run_backup_command matches the name, reads the arguments, calls the function and
 * turns its result into an answer on the call's responder. Failures come back as Result values: a
 * coded error for the backup, plain text for the folder.
 */
#include "commands/backup_commands.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "commands/argument_records.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "paper/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
using program_kit::CommandError;

CommandError backup_write_failed() {
  return {"BACKUP_WRITE_FAILED", "The backup could not be written. This paper was not wiped."};
}

}  // namespace

Result<std::optional<fs::path>, CommandError> backup_working_paper(const json::Value& paper_json,
                                                                   std::string_view suggested_name) {
  const std::string filter = std::string(current_paper_kind().section_noun_title) + " working paper";
  const program_kit::SaveFileDialog dialog{"Save a backup of the working paper", filter, "json"};
  LEDVIK_TRY(std::optional<fs::path> chosen,
             program_kit::choose_save_file(dialog, std::string(suggested_name), backup_write_failed()));
  // Cancelling is a success without a path, which the command answers as null, so the page can
  // tell it from a failed write.
  if (!chosen) return std::optional<fs::path>();
  // The value must be a JSON string that itself holds JSON text; a bare object has no text and is
  // refused.
  const std::string* text = paper_json.as_text();
  if (text == nullptr) return fail(backup_write_failed());
  // Parsing comes before the write, so text that is not JSON fails without creating the chosen
  // file.
  auto value = json::read_strict_json_value(*text);
  if (!value || !files::write_json_atomic(*chosen, *value)) return fail(backup_write_failed());
  return chosen;
}

Result<void> reveal_in_folder(const fs::path& path, const platform::DesktopHandler& handler) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // present.
  if (!fs::exists(fs::symlink_status(path, ec))) return fail(std::string(file_gone_message));
  const fs::path folder = path.parent_path();
  // A bare file name has an empty parent and the root is its own parent; neither gives a folder to
  // open.
  if (folder.empty() || folder == path) return fail(std::string(folder_not_opened_here_message));
  if (!platform::open_folder(folder, handler)) return fail(std::string(folder_not_opened_here_message));
  return ok();
}

bool run_backup_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "backup_working_paper") {
    auto args = program_kit::read_arguments<BackupWorkingPaperArguments>(call);
    // The comma sends the refusal and then returns true: the name was handled even though the call
    // failed.
    if (!args) return call.responder.reject_text(args.error().text), true;
    auto written = backup_working_paper(args->json, args->suggested_name);
    if (!written) return call.responder.reject(program_kit::code_message_json(written.error())), true;
    if (!*written) return call.responder.resolve("null"), true;
    auto text = json::to_compact_text(json::Value(papers::path_text(**written)));
    call.responder.resolve(text ? *text : std::string("null"));
    return true;
  }
  if (name == "reveal_in_folder") {
    auto args = program_kit::read_arguments<PathArguments>(call);
    if (!args) return call.responder.reject_text(args.error().text), true;
    auto revealed = reveal_in_folder(fs::path(args->path));
    if (!revealed) return call.responder.reject_text(revealed.error()), true;
    call.responder.resolve("null");
    return true;
  }
  return false;
}

}  // namespace ledvik::workpapers
