/*
 * Saves the workbook bytes the page sends to a place the user picks and answers with its path.
 * start_export_tax_workbook hands the command's arguments to export_tax_workbook on the blocking
 * pool and turns the outcome into a single reply. A cancelled dialog travels as an empty optional,
 * apart from the failures, and becomes null in the reply.
 */
#include "commands/export_workbook.hpp"

#include <utility>

#include "commands/dispatch.hpp"
#include "files/workbook_files.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "ledvik/program_kit/file_names/suggested_name.hpp"

namespace ledvik::tax_return_builder {

namespace fs = std::filesystem;

Result<std::optional<fs::path>, std::string> export_tax_workbook(std::span<const std::uint8_t> bytes,
                                                                 std::string_view suggested_name) {
  if (bytes.empty()) return fail(std::string(export_no_data));
  static constexpr program_kit::SaveFileDialog dialog{export_dialog_title, "Excel", "xlsx"};
  // Only the message of this error reaches the caller; its code is dropped where the error is
  // returned below.
  const program_kit::CommandError refused{"INVALID_SAVE_PATH", std::string(export_invalid_path)};
  auto chosen = program_kit::choose_save_file(
      dialog, program_kit::clean_export_file_name(suggested_name, export_fallback_name), refused);
  if (!chosen) return fail(chosen.error().message);
  // The result has two layers: a failure is a refused path, while a success holding nothing is a
  // cancel and must not be told as an error.
  if (!*chosen) return std::optional<fs::path>();
  LEDVIK_TRY_VOID(program_kit::write_chosen_file(**chosen, bytes));
  return std::move(*chosen);
}

// The dialog and the file work run on the blocking pool; the task waits for
// them and answers with the saved path's text, or null when cancelled.
void start_export_tax_workbook(platform::CommandCall& call) {
  program_kit::run_task<ExportArguments>(
      call,
      [](const ExportArguments& a, const platform::Responder& responder) {
        // The step captures the arguments by reference, which holds only because this call waits
        // for the pool.
        Answer reply = program_kit::on_blocking_pool_or(
            [&]() -> Answer {
              LEDVIK_TRY(std::optional<fs::path> saved, export_tax_workbook(a.bytes, a.suggested_name));
              return saved ? platform::json_quote(saved->string()) : std::string("null");
            },
            Answer(fail(std::string(platform::step_stopped_message))));
        if (reply) responder.resolve(std::move(*reply));
        else responder.reject_text(reply.error());
      },
      program_kit::ShellTexts::Wrapped);
}

}  // namespace ledvik::tax_return_builder
