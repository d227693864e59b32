/*
 * Tells a tool window which engagement it was launched for. The launch client and year end come
 * first, then that engagement's record under the papers root supplies the framework and preparer.
 * The command finds the root, runs the lookup on the blocking pool and replies with compact JSON;
 * a failure along the way rejects the call with its message.
 */
#include "tool_commands/tool_context.hpp"

#include "engagement/client_engagement.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {

ToolContext tool_context_under(const std::filesystem::path& papers_root) {
  ToolContext context;
  context.client_name = core::launch_engagement_client();
  context.year_end = core::launch_engagement_year_end();
  // A lookup needs both names, so a lone one is returned as it is, with engagement_found still
  // false.
  if (!context.client_name || !context.year_end) return context;
  auto engagement = read_client_engagement(papers_root, *context.client_name, *context.year_end);
  if (!engagement || !*engagement) return context;  // missing, unreadable or set aside as damaged
  context.engagement_found = true;
  context.framework = (*engagement)->framework;
  context.preparer_name = (*engagement)->preparer.full_name;
  return context;
}

void tool_context(const platform::CommandCall& call) {
  auto root = require_papers_root();
  if (!root) return void(call.responder.reject_text(root.error().message));
  auto context = program_kit::on_blocking_pool<ToolContext>(
      [&]() -> Result<ToolContext, CommandError> { return tool_context_under(*root); }, background_worker_failed());
  if (!context) return void(call.responder.reject_text(context.error().message));
  auto reply = records::to_compact_text(*context);
  if (!reply) return void(call.responder.reject_text(reply.error()));
  call.responder.resolve(*reply);
}

}  // namespace ledvik::workpapers
