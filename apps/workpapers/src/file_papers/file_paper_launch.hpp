#pragma once
// What every file-paper and packet command starts from, and how it answers.
//
//   auto at = file_paper_launch();          // papers root, launch client, year end
//   answer_on_blocking_pool(call, [&] { return work(*at); });
//
// The papers root's failure is the command's, its message alone. An absent
// launch client or year end is empty text. The work runs on the blocking
// pool and answers its JSON text or rejects with its message; a worker that
// stops without a result rejects with the shell's background-task sentence.

#include <filesystem>
#include <string>
#include <utility>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {

struct FilePaperLaunch {
  std::filesystem::path root;
  std::string client;
  std::string year_end;
};

[[nodiscard]] inline Result<FilePaperLaunch> file_paper_launch() {
  auto root = require_papers_root();
  if (!root) return fail(std::move(root).error().message);
  return FilePaperLaunch{std::move(*root), core::launch_engagement_client().value_or(""),
                         core::launch_engagement_year_end().value_or("")};
}

// The work's JSON answer, or its message; the pool's own failure if the worker stops.
template <class Work>
void answer_on_blocking_pool(const platform::CommandCall& call, Work work) {
  auto result = program_kit::on_blocking_pool_or(std::move(work),
                                                 Result<std::string>(fail(background_worker_failed().message)));
  if (result) {
    call.responder.resolve(std::move(*result));
  } else {
    call.responder.reject_text(result.error());
  }
}

}  // namespace ledvik::workpapers
