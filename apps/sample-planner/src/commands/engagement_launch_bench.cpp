// Opening the launch client whose folder holds the ledger tidy's interchange
// (open_launch_engagement through the dispatcher: the engagement file opened,
// the interchange adopted as its sealed ledger, the reply written) against
// the adoption alone (the preparation under the locks, the interchange read
// and checked, its rows imported, the ledger sealed, the sidecar written and
// the engagement saved). The interchange is a typed ledger of 300,000
// postings by default. One run of each, in one process, from the same
// engagement without a ledger; the ratio command / adoption and the reply's
// size in bytes.
//
//   build/bin/engagement_launch_bench [postings]

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "commands/dispatch.hpp"
#include "commands/engagement_bodies.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "ledvik/sample_planning/testing/tidy_packets.hpp"

namespace {

using namespace ledvik;
namespace fs = std::filesystem;
namespace sp = ledvik::sample_planning;
using Clock = std::chrono::steady_clock;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The command's answer, its task run here.
platform::BridgeAnswer open_launch_engagement() {
  std::optional<platform::BridgeAnswer> got;
  platform::CommandCall call{"open_launch_engagement", "{}",
                             platform::Responder([&got](platform::BridgeAnswer a) { got = std::move(a); })};
  sample_planner::run_planner_task(*sample_planner::find_planner_command("open_launch_engagement"), call);
  return got.value_or(platform::BridgeAnswer{false, "no answer"});
}

// A launch client's folder with the set-up program's paper and the planner's
// engagement made from it (by the command, before any interchange), and the
// interchange written beside it.
fs::path launched_client(const fs::path& papers, const std::string& client, const std::string& interchange) {
  const fs::path folder = papers / "engagements" / (client + "-Trading-2025-02-28");
  fs::create_directories(folder);
  core::set_launch_override({client + " Trading", "2025-02-28"});
  write_text(folder / "engagement.json", R"({"clientName":")" + client +
                                             R"( Trading","yearEnd":"2025-02-28","materiality":{"overall":"1000",)"
                                             R"("performance":"600"},"preparer":{"fullName":"Ana"}})");
  const platform::BridgeAnswer created = open_launch_engagement();
  if (!created.ok) std::printf("FAILED: %s\n", created.json.c_str());
  write_text(folder / std::string(sp::storage::tidy_interchange_name), interchange);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t postings = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  const fs::path home = fs::temp_directory_path() / ("ledvik-launch-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("USERPROFILE", home.c_str(), 1);
  ::setenv("LOCALAPPDATA", (home / "local").c_str(), 1);
  ::setenv("LEDVIK_PAPERS_ROOT", (home / "papers").c_str(), 1);
  const auto packet = sp::testing::tidy_packets::ledger_packet(core::interchange::version_amount_basis, postings);
  const std::string interchange = *core::interchange::write_interchange_packet(packet);
  std::printf("postings %u; interchange %zu bytes\n", postings, interchange.size());
  const auto& validate = sample_planner::engagement_bodies::project_validator();

  // The adoption alone, for one client.
  const fs::path alone = launched_client(home / "papers", "Beta", interchange);
  const fs::path path = alone / "audit-engagement.json";
  auto opened = sp::storage::open_project_with_recovery(path, validate);
  if (!opened) return 1;
  const auto adopting = Clock::now();
  std::string adoption_note = "FAILED";
  {
    auto prepared = sp::storage::prepare_ledger_adoption(path, opened->document, alone / "cleaned-gl.xlsx", validate);
    if (!prepared) return 1;
    auto bytes = sp::storage::read_tidy_interchange(*prepared, alone / std::string(sp::storage::tidy_interchange_name));
    if (!bytes) return 1;
    auto read = sp::interchange_import::read_interchange_file(*bytes);
    if (!read) return 1;
    auto import = sp::storage::ledger_rows_from_interchange(*read, sp::storage::tidy_interchange_name,
                                                            *core::source_sha256_hex(*bytes));
    if (!import) return 1;
    auto ledger = sp::storage::build_engagement_ledger(opened->document.engagement_id, *import,
                                                       sp::storage::interchange_read_disclosure(*read), "Ana",
                                                       records::UtcInstant{1740000000, 0});
    if (!ledger) return 1;
    auto sealed = sp::storage::seal_and_attach_ledger(*prepared, *ledger, validate);
    if (sealed) adoption_note = std::to_string(sealed->reference.row_count) + " rows";
  }
  const double adoption = since(adopting);

  // The whole command, for another.
  launched_client(home / "papers", "Acme", interchange);
  const auto commanding = Clock::now();
  const platform::BridgeAnswer answer = open_launch_engagement();
  const double command = since(commanding);
  const bool imported = answer.ok && answer.json.find("automatically imported") != std::string::npos;

  std::printf("adoption alone         %8.3f s  %s\n", adoption, adoption_note.c_str());
  std::printf("open_launch_engagement %8.3f s  %s; reply %zu bytes\n", command, imported ? "imported" : "FAILED",
              answer.json.size());
  std::printf("open_launch_engagement / adoption   %.2f (reach 1.2)\n", command / adoption);
  if (!imported) std::printf("reply: %s\n", answer.json.c_str());
  fs::remove_all(home);
  return imported ? 0 : 1;
}
