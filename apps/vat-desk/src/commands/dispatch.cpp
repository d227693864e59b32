/*
 * Carries a command call from its name to its answer. The handler looks the name up in the command
 * table and calls that row's start function, which picks one of three runners: run_inline,
 * run_task or run_pick_task. The runner reads the typed arguments, rejects the call if they do not
 * fit, runs the command's work and passes the result to the call's responder. The work itself
 * returns a Result and never touches the responder, which keeps the answering in one place.
 */
#include "commands/dispatch.hpp"

#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/pdf_text/pdf_text.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/file_names/save_choice.hpp"
#include "ledvik/program_kit/file_names/suggested_name.hpp"
#include "lib/pdf_picker.hpp"

namespace ledvik::vat_desk {

using platform::CommandCall;
using Answer = Result<std::string, std::string>;

namespace {

// A success must already be JSON text, which is why the bodies quote plain strings with
// json_quote. A failure is handed over as plain text.
void answer(const platform::Responder& responder, Answer reply) {
  if (reply) responder.resolve(std::move(*reply));
  else responder.reject_text(reply.error());
}

// Reads `Args` and answers with `work` (the reply's JSON text or the
// failure's text) on the thread that delivered the call.
template <class Args, class Work>
void run_inline(CommandCall& call, const VatDeskSetting& setting, Work work) {
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) return (void)call.responder.reject_text(args.error().text);
  answer(call.responder, work(*args, setting));
}

// Reads `Args` in a task, runs `work` on the blocking pool and answers with it.
template <class Args, class Work>
void run_task(CommandCall& call, const VatDeskSetting& setting, Work work) {
  // The call, the setting and the work are captured by value because the task may run after this
  // function has returned. The second function keeps its own copy of the responder, so it can
  // still reject the call when the task itself cannot answer.
  platform::spawn_task(
      [call, setting, work]() {
        auto args = program_kit::read_arguments<Args>(call);
        if (!args) return (void)call.responder.reject_text(args.error().text);
        // The inner lambda may borrow the task's locals because its result is needed before answer
        // can be called. The last argument is the result to use if the work gives none.
        answer(call.responder,
               program_kit::on_blocking_pool_or([&]() -> Answer { return work(*args, setting); },
                                                Answer(fail(std::string(platform::step_stopped_message)))));
      },
      [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
}

// The same for a picker, whose answer carries the chosen files' bytes raw.
template <class Args, class Work>
void run_pick_task(CommandCall& call, Work work) {
  platform::spawn_task(
      [call, work]() {
        auto args = program_kit::read_arguments<Args>(call);
        if (!args) return (void)call.responder.reject_text(args.error().text);
        using Picked = Result<PickedPdfsAnswer, std::string>;
        Picked picked = program_kit::on_blocking_pool_or([&]() -> Picked { return work(*args); },
                                                         Picked(fail(std::string(platform::step_stopped_message))));
        if (!picked) return (void)call.responder.reject_text(picked.error());
        // With no byte runs, as after a cancelled dialog ("[]" or "null"), the JSON is the whole
        // answer. Otherwise the JSON holds null where each file's bytes belong, and the runs give
        // each one's place and length.
        if (picked->runs.empty()) return (void)call.responder.resolve(std::move(picked->json));
        call.responder.resolve_with_bytes(std::move(picked->json), std::move(picked->bytes), std::move(picked->runs));
      },
      [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
}

}  // namespace

// There are three outcomes: a path once the file is written, an empty optional after a cancel, and
// a failure text.
Result<std::optional<std::filesystem::path>, std::string> export_vat_workbook(std::span<const std::uint8_t> bytes,
                                                                              std::string_view suggested_name) {
  if (bytes.empty()) return fail(std::string(export_no_data));
  static constexpr program_kit::SaveFileDialog dialog{"Export VAT reconciliation to Excel", "Excel", "xlsx"};
  // The dialog helper gives this error back for an unusable answer such as "relative/paper.xlsx".
  // Only its message reaches the page, as the code is dropped below.
  const program_kit::CommandError refused{"INVALID_SAVE_PATH", std::string(export_invalid_path)};
  auto chosen = program_kit::choose_save_file(
      dialog, program_kit::clean_export_file_name(suggested_name, export_fallback_name), refused);
  if (!chosen) return fail(chosen.error().message);
  // The outer result tells whether choosing failed, the inner optional whether a file was chosen,
  // so both are tested before the double dereference.
  if (!*chosen) return std::optional<std::filesystem::path>();
  LEDVIK_TRY_VOID(program_kit::write_chosen_file(**chosen, bytes));
  return std::move(*chosen);
}

void start_load_workbook(CommandCall& call, const VatDeskSetting& setting) {
  run_inline<program_kit::NoArguments>(call, setting, [](const auto&, const VatDeskSetting& s) -> Answer {
    LEDVIK_TRY(LoadReply reply, load_vat_workbook(s.roaming, *s.lock));
    return load_reply_json(reply);
  });
}

void start_save_workbook(CommandCall& call, const VatDeskSetting& setting) {
  run_inline<SaveWorkbookArguments>(call, setting, [](const SaveWorkbookArguments& a, const VatDeskSetting& s) -> Answer {
    // The revision returned is that of the file just written. The window must name it in its next
    // save, or that save is refused as stale.
    LEDVIK_TRY(std::string revision, save_vat_workbook(s.roaming, *s.lock, a.workbook, a.revision));
    return platform::json_quote(revision);
  });
}

void start_set_aside_workbook(CommandCall& call, const VatDeskSetting& setting) {
  run_inline<program_kit::NoArguments>(call, setting, [](const auto&, const VatDeskSetting& s) -> Answer {
    LEDVIK_TRY(std::string kept, set_aside_vat_workbook(s.roaming, *s.lock));
    return platform::json_quote(kept);
  });
}

void start_pick_pdfs(CommandCall& call, const VatDeskSetting&) {
  run_pick_task<PickArguments>(call, [](const PickArguments& a) -> Result<PickedPdfsAnswer, std::string> {
    LEDVIK_TRY(std::vector<PickedPdf> picked, pick_vat201_pdfs(a.multiple));
    return picked_pdfs_answer(std::move(picked));
  });
}

void start_pick_statement_pdf(CommandCall& call, const VatDeskSetting&) {
  run_pick_task<program_kit::NoArguments>(call, [](const auto&) -> Result<PickedPdfsAnswer, std::string> {
    LEDVIK_TRY(std::optional<PickedPdf> picked, pick_statement_pdf());
    return picked_pdf_answer(std::move(picked));
  });
}

void start_export_workbook(CommandCall& call, const VatDeskSetting& setting) {
  run_task<ExportArguments>(call, setting, [](const ExportArguments& a, const VatDeskSetting&) -> Answer {
    LEDVIK_TRY(std::optional<std::filesystem::path> saved, export_vat_workbook(a.bytes, a.suggested_name));
    // A cancelled dialog is a success answered with JSON null, matching the "string | null" reply
    // type in the table.
    return saved ? platform::json_quote(saved->string()) : std::string("null");
  });
}

void start_read_pdf_text(CommandCall& call, const VatDeskSetting& setting) {
  run_task<PdfBytesArguments>(call, setting, [](const PdfBytesArguments& a, const VatDeskSetting&) -> Answer {
    // An order left out means reading order. Bytes that are not a readable PDF end here with the
    // reader's own sentence.
    LEDVIK_TRY(pdf_text::PdfText text, pdf_text::read_pdf_text(a.bytes, a.order.value_or(pdf_text::TextOrder::reading)));
    auto shown = json::to_compact_text(pdf_text::pdf_text_value(text));
    if (!shown) return fail("Serialisation error: " + shown.error());
    return std::move(*shown);
  });
}

// The handler owns its copy of the setting, but the lock inside is only a pointer, so the lock
// must outlive the handler.
platform::CommandHandler make_command_handler(VatDeskSetting setting) {
  return [setting = std::move(setting)](CommandCall& call) {
    for (const VatDeskCommand& command : vat_desk_commands()) {
      if (command.entry.name != call.name) continue;
      command.body(call, setting);
      // True means that the command was found, not that it has finished: a task may answer later,
      // and rejected arguments also count as handled.
      return true;
    }
    return false;
  };
}

bool dispatch_vat_desk_command(CommandCall& call) {
  // Made once, on the first call, so later calls share one handler and with it the same lock.
  static const platform::CommandHandler handler = make_command_handler(VatDeskSetting{});
  return handler(call);
}

}  // namespace ledvik::vat_desk
