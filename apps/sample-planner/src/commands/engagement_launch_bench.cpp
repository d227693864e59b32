// Opening the launch client whose folder holds the ledger tidy's interchange
// (open_launch_engagement through the dispatcher: the engagement file opened,
// the interchange adopted as its sealed ledger, the reply written) against
// the adoption alone (the preparation under the locks, the interchange read
// and checked, its rows imported, the ledger sealed, the sidecar written and
// the engagement saved). The interchange is a typed ledger of 300,000
// postings by default. Each run in its own child process from the same
// engagement without a ledger, the two alternated for the rounds asked
// (1 by default): the time, the peak resident above the run's start, the
// ratio command / adoption and the reply's size in bytes.
//
//   build/bin/engagement_launch_bench [postings] [rounds]
//   build/bin/engagement_launch_bench <interchange file> [rounds]
//
// Given a file (a kept journey folder's client/cleaned-gl.interchange.json),
// its bytes are the interchange instead.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatch.hpp"
#include "commands/engagement_bodies.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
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
  const std::string given = argc > 1 ? argv[1] : "300000";
  const bool from_file = fs::is_regular_file(given);
  const std::uint32_t postings = from_file ? 0 : static_cast<std::uint32_t>(std::atoi(given.c_str()));
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const fs::path home = fs::temp_directory_path() / ("ledvik-launch-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("USERPROFILE", home.c_str(), 1);
  ::setenv("LOCALAPPDATA", (home / "local").c_str(), 1);
  ::setenv("LEDVIK_PAPERS_ROOT", (home / "papers").c_str(), 1);
  std::string interchange;
  if (from_file) {
    std::ifstream in(given, std::ios::binary);
    interchange.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::printf("%s; interchange %zu bytes\n", given.c_str(), interchange.size());
  } else {
    const auto packet = sp::testing::tidy_packets::ledger_packet(core::interchange::version_amount_basis, postings);
    interchange = *core::interchange::write_interchange_packet(packet);
    std::printf("postings %u; interchange %zu bytes\n", postings, interchange.size());
  }
  const auto& validate = sample_planner::engagement_bodies::project_validator();
  const fs::path papers = home / "papers";
  bool all_imported = true;

  // The adoption alone, for one client.
  const auto adoption = [&] {
    fs::path folder;
    std::optional<sp::storage::OpenOutcome<sp::engagement::Engagement>> opened;
    const auto m = sp::testing::measure(
        [&] {
          folder = launched_client(papers, "Beta", interchange);
          auto got = sp::storage::open_project_with_recovery(folder / "audit-engagement.json", validate);
          if (got) opened = std::move(got).value();
        },
        [&]() -> std::string {
          if (!opened) return "FAILED";
          const fs::path path = folder / "audit-engagement.json";
          auto prepared =
              sp::storage::prepare_ledger_adoption(path, opened->document, folder / "cleaned-gl.xlsx", validate);
          if (!prepared) return "FAILED";
          auto bytes =
              sp::storage::read_tidy_interchange(*prepared, folder / std::string(sp::storage::tidy_interchange_name));
          if (!bytes) return "FAILED";
          auto read = sp::interchange_import::read_interchange_file(*bytes);
          if (!read) return "FAILED";
          auto import = sp::storage::ledger_rows_from_interchange(*read, sp::storage::tidy_interchange_name,
                                                                  *core::source_sha256_hex(*bytes));
          if (!import) return "FAILED";
          auto ledger = sp::storage::build_engagement_ledger(opened->document.engagement_id, *import,
                                                             sp::storage::interchange_read_disclosure(*read), "Ana",
                                                             records::UtcInstant{1740000000, 0});
          if (!ledger) return "FAILED";
          auto sealed = sp::storage::seal_and_attach_ledger(*prepared, *ledger, validate);
          return sealed ? std::to_string(sealed->reference.row_count) + " rows" : "FAILED";
        });
    fs::remove_all(papers / "engagements");
    return m;
  };
  // The whole command, for another.
  const auto command = [&] {
    std::size_t reply = 0;
    const auto m = sp::testing::measure([&] { launched_client(papers, "Acme", interchange); },
                                        [&]() -> std::string {
                                          const platform::BridgeAnswer answer = open_launch_engagement();
                                          reply = answer.json.size();
                                          const bool imported =
                                              answer.ok && answer.json.find("automatically imported") != std::string::npos;
                                          if (!imported) std::printf("reply: %.400s\n", answer.json.c_str());
                                          return imported ? "imported; reply " + std::to_string(reply) + " bytes"
                                                          : std::string("FAILED");
                                        });
    if (std::string_view(m.note).rfind("imported", 0) != 0) all_imported = false;
    fs::remove_all(papers / "engagements");
    return m;
  };
  sp::testing::measure_paired(rounds, "adoption alone", adoption, "open_launch_engagement", command);
  fs::remove_all(home);
  return all_imported ? 0 : 1;
}
