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
#include "sample_template/sample_template.hpp"

namespace ledvik::workpapers {

void import_sample_template_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<PathArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  const auto reject = [&](const CommandError& error) { call.responder.reject(program_kit::code_message_json(error)); };
  // The root is only required, never used: without it nothing is read.
  if (auto root = require_papers_root(); !root) return reject(root.error());
  const StatementKindDescriptor kind = current_paper_kind();
  auto paper = program_kit::on_blocking_pool<Paper>([&] { return import_sample_template(args->path, kind); },
                                                    background_worker_failed());
  if (!paper) return reject(paper.error());
  auto text = paper_reply_text(*paper);
  if (!text) return reject(background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

}  // namespace ledvik::workpapers
