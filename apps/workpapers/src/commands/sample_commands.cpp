/*
 * Brings audit samples into the program: from a given path, from a sample looked up by client and
 * year end, or from a sample template. Each command reads its arguments, settles the folders or
 * root it needs, runs the work on the blocking pool and answers with JSON text. A failure at one
 * step rejects the call and returns, so the later steps can rely on the earlier results.
 */
#include "commands/sample_commands.hpp"

#include <string>
#include <utility>

#include "commands/argument_records.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/records/paper_context.hpp"
#include "sample_template/sample_template.hpp"
#include "storage/sample_intake.hpp"

namespace ledvik::workpapers {

namespace {

void reject_sample(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

// The folders and kind an adoption command captures before its work.
Result<HandoffContext, CommandError> handoff_context() {
  LEDVIK_TRY(std::filesystem::path data, program_data_folder());
  LEDVIK_TRY(std::filesystem::path documents, user_documents_folder());
  // The kind is read here, before the work goes to the pool, so one adoption keeps the same kind
  // from start to finish.
  return HandoffContext{std::move(documents), std::move(data), current_paper_kind()};
}

void answer_context(const platform::CommandCall& call, const std::optional<PaperContext>& context) {
  // Null comes only from the if-present command; adopt_audit_sample_command passes a plain
  // PaperContext, which becomes a filled optional.
  if (!context) return void(call.responder.resolve("null"));
  auto text = paper_context_text(*context);
  if (!text) return reject_sample(call, background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

}  // namespace

void adopt_audit_sample_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<PathArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto context = handoff_context();
  if (!context) return reject_sample(call, context.error());
  auto reply = program_kit::on_blocking_pool<PaperContext>(
      [&] { return adopt_sample_from_path(args->path, *context); }, background_worker_failed());
  if (!reply) return reject_sample(call, reply.error());
  answer_context(call, *reply);
}

void adopt_audit_sample_if_present_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto context = handoff_context();
  if (!context) return reject_sample(call, context.error());
  // There are two layers: the outer result holds a failure of the work, and the inner optional is
  // empty when there is no sample, which is answered with null and not with an error.
  auto reply = program_kit::on_blocking_pool<std::optional<PaperContext>>(
      [&] { return adopt_sample_if_present(args->client_name, args->year_end, *context); },
      background_worker_failed());
  if (!reply) return reject_sample(call, reply.error());
  answer_context(call, *reply);
}

void import_sample_template_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<PathArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  // This lambda hides the two-argument reject_sample for the rest of the function and supplies the
  // call itself, so the rejections below pass just the error.
  const auto reject_sample = [&](const CommandError& error) { call.responder.reject(program_kit::code_message_json(error)); };
  // The root is only required, never used: without it nothing is read.
  if (auto root = require_papers_root(); !root) return reject_sample(root.error());
  const StatementKindDescriptor kind = current_paper_kind();
  auto paper = program_kit::on_blocking_pool<Paper>([&] { return import_sample_template(args->path, kind); },
                                                    background_worker_failed());
  if (!paper) return reject_sample(paper.error());
  auto text = paper_reply_text(*paper);
  if (!text) return reject_sample(background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

}  // namespace ledvik::workpapers
