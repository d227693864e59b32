/*
 * Runs the page's commands and answers them with JSON text, raw bytes or a plain failure text. A
 * handler looks the call's name up in the command table and calls the start function found there,
 * which spawns a task and returns without waiting for the answer. Most start functions share one
 * path that reads the arguments, does the work on the blocking pool and answers through the call's
 * responder. The rate download has its own path because it replies with bytes.
 */
#include "commands/dispatch.hpp"

#include <utility>

#include "export/save_export.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/workbook/page_grid.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/pdf_text/pdf_text.hpp"
#include "rates/rate_sources.hpp"

namespace ledvik::loan_book {

namespace fs = std::filesystem;

using platform::CommandCall;
using platform::Responder;
using Answer = Result<std::string, std::string>;

namespace {

// A missing text becomes JSON null, while an empty one becomes a quoted empty string, so the page
// can tell them apart.
std::string quoted_or_null(const std::optional<std::string>& text) {
  return text ? platform::json_quote(*text) : std::string("null");
}

// Reads `Args`, then runs `work` (giving the reply's JSON text or the
// failure's text) on the blocking pool and answers the call with it.
template <class Args, class Work>
void run_command(CommandCall& call, const LoanBookSetting& setting, Work work) {
  // The task captures copies of the call, the setting and the work, because it may still run after
  // the start function has returned. Arguments that cannot be read are rejected before any work is
  // put on the pool. The second function holds its own responder, so that a stopped task still
  // gives the page an answer.
  platform::spawn_task(
      [call, setting, work]() {
        auto args = program_kit::read_arguments<Args>(call);
        if (!args) return (void)call.responder.reject_text(args.error().text);
        Answer answer = program_kit::on_blocking_pool_or([&]() -> Answer { return work(*args, setting); },
                                                         Answer(fail(std::string(platform::step_stopped_message))));
        if (answer) call.responder.resolve(std::move(*answer));
        else call.responder.reject_text(answer.error());
      },
      [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
}

Result<fs::path, std::string> folder_of(const LoanBookSetting& setting) { return loan_store_folder(setting.roaming); }

// A command that succeeds without a value still needs valid JSON as its reply, hence the literal
// null.
Answer null_on_success(Result<void, std::string> done) {
  if (!done) return fail(std::move(done.error()));
  return std::string("null");
}

}  // namespace

void start_read_loan_store(CommandCall& call, const LoanBookSetting& setting) {
  run_command<program_kit::NoArguments>(call, setting, [](const auto&, const LoanBookSetting& s) -> Answer {
    LEDVIK_TRY(fs::path folder, folder_of(s));
    LEDVIK_TRY(LoanStoreTexts texts, read_loan_store(folder));
    // Both members are always present. The stored texts go in as quoted strings, not as nested
    // JSON, so a damaged store still gives a valid reply: a lone active text {x gives
    // {"active":"{x","backup":null}.
    return R"({"active":)" + quoted_or_null(texts.active) + R"(,"backup":)" + quoted_or_null(texts.backup) + "}";
  });
}

void start_write_if_revision(CommandCall& call, const LoanBookSetting& setting) {
  run_command<RevisionWriteArguments>(call, setting, [](const RevisionWriteArguments& a, const LoanBookSetting& s) {
    auto folder = folder_of(s);
    // This lambda declares no return type, so its returns must agree; the failure is therefore
    // wrapped in Answer, the type null_on_success gives.
    if (!folder) return Answer(fail(std::move(folder.error())));
    return null_on_success(write_loan_store_if_revision(*folder, a.expected_revision, a.raw));
  });
}

void start_write_backup(CommandCall& call, const LoanBookSetting& setting) {
  run_command<RawArguments>(call, setting, [](const RawArguments& a, const LoanBookSetting& s) {
    auto folder = folder_of(s);
    if (!folder) return Answer(fail(std::move(folder.error())));
    return null_on_success(write_loan_store_backup(*folder, a.raw));
  });
}

void start_preserve_corrupt(CommandCall& call, const LoanBookSetting& setting) {
  run_command<RawArguments>(call, setting, [](const RawArguments& a, const LoanBookSetting& s) -> Answer {
    LEDVIK_TRY(fs::path folder, folder_of(s));
    LEDVIK_TRY(std::string name, preserve_corrupt_loan_store(folder, a.raw));
    return platform::json_quote(name);
  });
}

void start_store_location(CommandCall& call, const LoanBookSetting& setting) {
  run_command<program_kit::NoArguments>(call, setting, [](const auto&, const LoanBookSetting& s) -> Answer {
    LEDVIK_TRY(fs::path folder, folder_of(s));
    return platform::json_quote(folder.string());
  });
}

void start_open_external_url(CommandCall& call, const LoanBookSetting& setting) {
  run_command<UrlArguments>(call, setting, [](const UrlArguments& a, const LoanBookSetting& s) {
    return null_on_success(open_rate_page(a.url, s.handler));
  });
}

void start_save_export(CommandCall& call, const LoanBookSetting& setting) {
  run_command<SaveExportArguments>(call, setting, [](const SaveExportArguments& a, const LoanBookSetting&) -> Answer {
    LEDVIK_TRY(std::optional<fs::path> saved, save_report(a.suggested_name, a.bytes));
    // No path and no error is answered as null, which the page must handle apart from a failure.
    return saved ? platform::json_quote(saved->string()) : std::string("null");
  });
}

void start_fetch_rate_source(CommandCall& call, const LoanBookSetting& setting) {
  // Does not use run_command, whose work must give JSON text: the body here goes out through
  // resolve_bytes. Unreadable arguments and failed downloads are still rejected with their text,
  // and a cancelled task gets a message of its own.
  platform::spawn_task(
      [call, setting]() {
        auto args = program_kit::read_arguments<SourceArguments>(call);
        if (!args) return (void)call.responder.reject_text(args.error().text);
        const RateSourceSettings sources = setting.rate_sources;
        auto body = download_on_blocking_pool([&] { return fetch_rate_source(args->source, sources); });
        if (!body) return (void)call.responder.reject_text(body.error());
        call.responder.resolve_bytes(std::move(*body));  // raw, a Uint8Array on the page
      },
      [responder = call.responder] {
        responder.reject_text("The download stopped: the download task was cancelled.");
      });
}

void start_pick_import_file(CommandCall& call, const LoanBookSetting& setting) {
  // The chosen file's bytes go to the page raw, in the answer the responder
  // sends; the body answers only a cancel or a refusal.
  const platform::Responder responder = call.responder;
  run_command<KindArguments>(call, setting, [responder](const KindArguments& a, const LoanBookSetting&) -> Answer {
    LEDVIK_TRY(std::optional<PickedFile> picked, pick_import_file(a.kind));
    if (!picked) return std::string("null");
    // Must be sent before the lambda returns, because run_command then resolves the same call with
    // the null below, and the first answer is the one that counts.
    platform::resolve_named_file(responder, picked->name, std::move(picked->bytes));
    return std::string("null");  // not delivered: the file's answer went first
  });
}

void start_read_pdf_text(CommandCall& call, const LoanBookSetting& setting) {
  run_command<BytesArguments>(call, setting, [](const BytesArguments& a, const LoanBookSetting&) -> Answer {
    LEDVIK_TRY(pdf_text::PdfText text, pdf_text::read_pdf_text(a.bytes));
    auto shown = json::to_compact_text(pdf_text::pdf_text_value(text));
    // Turning the value into text can fail on its own, after the PDF was read, so the prefix tells
    // the two failures apart.
    if (!shown) return fail("Serialisation error: " + shown.error());
    return std::move(*shown);
  });
}

void start_read_workbook(CommandCall& call, const LoanBookSetting& setting) {
  run_command<BytesArguments>(call, setting, [](const BytesArguments& a, const LoanBookSetting&) {
    return import::workbook::read_workbook_page_grid(a.bytes);
  });
}

void start_read_csv(CommandCall& call, const LoanBookSetting& setting) {
  run_command<BytesArguments>(call, setting, [](const BytesArguments& a, const LoanBookSetting&) {
    return import::workbook::read_csv_page_grid(a.bytes);
  });
}

// The handler owns its setting, and each command started gets its own copy for its task. True
// means only that a command of that name was started; its success or failure arrives later through
// the responder. False means the table has no such name, and the call is left unanswered here.
platform::CommandHandler make_command_handler(LoanBookSetting setting) {
  return [setting = std::move(setting)](CommandCall& call) {
    for (const LoanBookCommand& command : loan_book_commands()) {
      if (command.entry.name != call.name) continue;
      command.body(call, setting);
      return true;
    }
    return false;
  };
}

// The handler is built on the first call with the default setting and reused afterwards. Code that
// needs another folder, desktop handler or rate source has to go through make_command_handler.
bool dispatch_loan_book_command(CommandCall& call) {
  static const platform::CommandHandler handler = make_command_handler(LoanBookSetting{});
  return handler(call);
}

}  // namespace ledvik::loan_book
