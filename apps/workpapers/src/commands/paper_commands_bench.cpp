// Benchmark (one run, not a test): the save_paper command, called through the
// dispatcher with a paper of 50,000 credits as the page sends it (argument
// reading, the paper's decoding, the save over its stored previous version
// with .bak, the reply), against the baseline of write_json_atomic of the
// same paper's stored value, measured in the same run on the same folder.
//
//   build/bin/paper_commands_bench

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_save.hpp"
#include "routing/paper_kinds.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 50000;

// The index goes into the id, description, reference and amount, so no two lines are equal, while
// the fixed tail of the id makes each line long enough to give the encoder and decoder real work.
SampleTransaction line(int i) {
  SampleTransaction t;
  const std::string n = std::to_string(i);
  t.id = "credit-" + n + "-0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
  t.side = "credit";
  t.date = "2025-02-14";
  t.entry_type = "monetary_unit";
  t.description = "Invoice " + n + " to customer";
  t.reference = "INV" + n;
  t.amount = std::to_string(1000 + i) + ".50";
  t.account = "4000 Sales";
  t.ticks = {"agree-tb"};
  return t;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/paper-commands-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  fs::create_directories(folder);
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the first save looks at the folder.
  std::ofstream(folder / "engagement.json") << R"({"clientName":"Acme Trading","yearEnd":"2026-02-28"})";
  ::setenv("LEDVIK_PAPERS_ROOT", root.c_str(), 1);
  const StatementKindDescriptor kind = statement_kind_descriptor(StatementKind::revenue);

  Paper paper;
  paper.reference = "700";
  paper.title = "Revenue occurrence";
  for (int i = 0; i < kLines; ++i) paper.credits.push_back(line(i));
  // An untimed save puts revision 1 on disk, which gives the timed save a previous version to
  // check and back up.
  auto first = save_statement_paper(root, "Acme Trading", "2026-02-28", paper, kind);
  if (!first) return 1;
  // Without the stored revision the paper would still carry its starting one, and the timed save
  // would be refused as stale.
  paper.revision = first->revision;
  auto reply = paper_reply_text(paper);
  if (!reply) return 1;
  const std::string args = R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","paper":)" + *reply + "}";

  // The baseline covers building the stored value as well as writing it, because both happen
  // inside the timed call.
  const auto baseline_start = Clock::now();
  if (!files::write_json_atomic(folder / "baseline.json", paper_document_value(paper))) return 1;
  const double baseline = seconds_since(baseline_start);

  // A promise cannot be copied, so the callback shares it through a pointer, which also keeps it
  // alive until the reply arrives.
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall call{"save_paper", args,
                             platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  // The arguments and the call are built before the clock starts, and it stops once the reply is
  // in hand, so the wait for the command counts.
  const auto save_start = Clock::now();
  if (!dispatch_command(call)) return 1;
  const platform::BridgeAnswer saved = answer.get();
  const double save = seconds_since(save_start);
  if (!saved.ok) {
    std::fprintf(stderr, "save_paper: %s\n", saved.json.substr(0, 300).c_str());
    return 1;
  }
  std::printf("paper of %d credits, arguments %zu bytes, stored file %ju bytes\n", kLines, args.size(),
              static_cast<std::uintmax_t>(fs::file_size(folder / kind.paper_file)));
  // A baseline of 0.2 s and a save of 0.3 s print as 200.0 ms and 300.0 ms, with a factor of 1.50.
  std::printf("baseline (write_json_atomic of the paper's stored value): %.1f ms\n", baseline * 1000);
  std::printf("save_paper through the dispatcher (read, checks, .bak, write, reply): %.1f ms (%.2f x baseline)\n",
              save * 1000, save / baseline);
  fs::remove_all(root);
  return 0;
}
