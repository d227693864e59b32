// The engagement-ledger commands end to end through the dispatcher, against
// the library steps they cannot do without. The packet is a typed
// (amount-basis) ledger of 300,000 postings by default over twenty accounts,
// beside an engagement saved in a work folder. In one run, each step in its
// own forked child (best of three, peak resident memory the step added):
//   read + write     the packet read from disk and checked, and the sealed
//                    ledger's bytes (made beforehand) written as the sidecar
//                    (the import's baseline)
//   import           import_engagement_ledger through the dispatcher: the
//                    path checks, the packet read, its rows imported, the
//                    ledger sealed and written, the engagement saved and the
//                    ledger card built and written back
//   slice alone      slice_import_to_codes of the full import to ten accounts,
//                    the very import the command cuts (the one the loader's
//                    slot holds), run on the blocking pool as the command's
//                    own work is (the slice's baseline); a thread's own
//                    allocator arena, which a command's work always has,
//                    makes the same cut slower than on the calling thread
//   slice alone here the same cut on the calling thread
//   slice            slice_engagement_ledger_to_section of a section of those
//                    ten accounts through the dispatcher: the arguments read,
//                    the sidecar opened, the cut accepted into the project and
//                    the project written back
//   slice, opened    the same once the ledger card has opened the sidecar, so
//                    the loader's slot holds the decoded ledger
//   slice, cold      the same with the slot emptied, as after a restart: the
//                    sidecar read and decoded
// and the ratios.
//
//   build/bin/ledger_commands_bench [postings] [slice]
//
// With "slice", only the two warm slices and their baselines are measured
// and printed (for profiling them).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "command_records/result_records.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "ledvik/sample_planning/storage/ledger_import.hpp"
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"
#include "ledvik/sample_planning/testing/packets.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "testing/planner_calls.hpp"

namespace {

using namespace ledvik;
namespace sp = ledvik::sample_planning;
namespace fs = std::filesystem;
using sp::testing::Measure;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Measure best_of_three(const std::function<void()>& prepare, const std::function<std::string()>& work) {
  Measure best;
  for (int i = 0; i < 3; ++i) {
    std::string note;
    const Measure m = sp::testing::measure(prepare, [&] { note = work(); }, [&] { return note; });
    if (i == 0 || m.seconds < best.seconds) {
      best.seconds = m.seconds;
      std::snprintf(best.note, sizeof best.note, "%s", m.note);
    }
    if (i == 0 || m.peak_mib > best.peak_mib) best.peak_mib = m.peak_mib;
  }
  return best;
}

void print(const char* name, const Measure& m) {
  std::printf("%-16s %8.3f s  peak +%7.1f MiB  %s\n", name, m.seconds, m.peak_mib, m.note);
}

// One call through the dispatcher: the answer's first characters, or how it failed.
std::string dispatched(const std::string& name, const std::string& args) {
  const platform::BridgeAnswer answer = ledvik::sample_planner::testing::call_planner(name, args);
  return (answer.ok ? std::string() : std::string("FAILED: ")) + answer.json.substr(0, 60);
}

std::string quoted(const std::string& text) { return platform::json_quote(text); }

sp::engagement::ProjectValidator validator() {
  return [](const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); };
}

}  // namespace

int main(int argc, char** argv) {
  namespace fixtures = sp::interchange_import::testing;
  const std::uint32_t postings = argc > 1 ? static_cast<std::uint32_t>(std::atoi(argv[1])) : 300000;
  const bool slices_only = argc > 2 && std::string(argv[2]) == "slice";
  const fs::path root = fs::temp_directory_path() / ("ledvik-ledger-commands-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "work");
  const fs::path folder = fs::canonical(root / "work");
  const fs::path path = folder / "audit-engagement.json";
  const fs::path packet_path = folder / "cleaned-gl.interchange.json";

  // Twenty accounts, each posting balanced by the next.
  std::vector<core::interchange::GeneralLedgerRecord> records;
  records.reserve(postings);
  for (std::uint32_t i = 0; i < postings; ++i) {
    const std::int64_t amount = static_cast<std::int64_t>(i / 2 % 9000 + 1) * (i % 2 == 0 ? 1 : -1);
    auto r = fixtures::posting(i + 2, amount);
    r.account_code = std::to_string(4000 + 10 * (i / 2 % 20));
    r.account_name = "Account " + r.account_code;
    records.push_back(std::move(r));
  }
  auto packet = fixtures::packet(core::interchange::version_amount_basis, std::move(records));
  packet.summary.accounts = 20;
  const std::string packet_bytes = *core::interchange::write_interchange_packet(packet);
  write_text(packet_path, packet_bytes);
  std::printf("postings %u; interchange %ju bytes\n", postings, static_cast<std::uintmax_t>(packet_bytes.size()));

  auto created = sp::storage::new_engagement("eng-1", sp::project::lifecycle_fixture::facts().details);
  if (!created || !sp::storage::freeze_trial_balance_reference(path, *created, validator())) return 1;
  const sp::engagement::Engagement engagement = *created;
  const std::string engagement_bytes = *platform::read_regular_file(path, 1ull << 30);

  // The sealed ledger's bytes, made once with the library's own steps.
  auto read = sp::interchange_import::read_interchange_file(packet_bytes);
  if (!read) return 1;
  const std::string digest = *core::source_sha256_hex(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(packet_bytes.data()), packet_bytes.size()));
  auto import = sp::storage::ledger_rows_from_interchange(*read, "cleaned-gl.interchange.json", digest);
  if (!import) return 1;
  auto ledger = sp::storage::build_engagement_ledger("eng-1", *import, sp::storage::interchange_read_disclosure(*read),
                                                     "Ana", sp::project::lifecycle_fixture::minute(30));
  if (!ledger) return 1;
  const std::string sidecar_bytes = *sp::engagement::write_engagement_ledger_json(*ledger);
  const fs::path scratch = folder / "scratch.ledger.json";

  const auto skipped = [&](const std::function<std::string()>& work) {
    return slices_only ? [] { return std::string("skipped"); } : work;
  };
  const Measure baseline = best_of_three([] {}, skipped([&] {
    auto bytes = sp::interchange_import::read_interchange_bytes(packet_path);
    auto packet_read = sp::interchange_import::read_interchange_file(*bytes);
    if (!packet_read) return std::string("FAILED: ") + packet_read.error().substr(0, 60);
    if (!files::write_file_atomic(scratch, sidecar_bytes)) return std::string("FAILED: write");
    return std::to_string(packet_read->records.size()) + " postings";
  }));

  const std::string engagement_argument =
      json::to_compact_text(*sp::engagement::engagement_result_to_value(engagement)).value();
  const std::string import_args = R"({"engagement":)" + engagement_argument + R"(,"engagementPath":)" +
                                  quoted(path.string()) + R"(,"path":)" + quoted(packet_path.string()) +
                                  R"(,"actor":"Ana","answers":{}})";
  // Each import starts from the engagement without a ledger and no sidecar.
  const auto reset = [&] {
    write_text(path, engagement_bytes);
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().ends_with(".ledger.json")) fs::remove(entry.path());
    }
  };
  const Measure imported =
      best_of_three(reset, skipped([&] { return dispatched("import_engagement_ledger", import_args); }));

  // The section: ten of the twenty accounts, from the ledger imported once here.
  reset();
  auto attached = sp::storage::import_ledger_into_engagement(path, engagement, *import, ledger->get().read_disclosure, "Ana",
                                                             sp::project::lifecycle_fixture::minute(30), validator());
  if (!attached) {
    std::printf("import failed: %s\n", attached.error().message.c_str());
    return 1;
  }
  std::set<std::string> codes;
  std::string code_list;
  for (int i = 0; i < 10; ++i) {
    const std::string code = std::to_string(4000 + 10 * i);
    codes.insert(code);
    code_list += (code_list.empty() ? "\"" : ",\"") + code + "\"";
  }
  const auto slot = sp::engagement::peek_cached_engagement_ledger(folder / attached->engagement.ledger->sidecar_file_name);
  if (!slot) return 1;
  const sp::ImportResult& full = slot->accepted.import;
  const auto cut_alone = [&] {
    auto cut = sp::slice_import_to_codes(full, codes);
    return cut ? std::to_string(cut->rows->size()) + " rows" : std::string("FAILED");
  };
  const Measure slice_alone = best_of_three([] {}, [&] { return platform::run_blocking(cut_alone); });
  const Measure slice_here = best_of_three([] {}, cut_alone);
  auto project = ledvik::sample_planner::project_command_result(
      sp::project::project_response(sp::project::lifecycle_fixture::new_project()));
  const std::string slice_args =
      R"({"engagement":)" + json::to_compact_text(*sp::engagement::engagement_result_to_value(attached->engagement)).value() +
      R"(,"engagementPath":)" + quoted(path.string()) + R"(,"project":)" +
      json::to_compact_text(project->project).value() + R"(,"codes":[)" + code_list + R"(],"actor":"Ana"})";
  const Measure sliced = best_of_three([] {}, [&] { return dispatched("slice_engagement_ledger_to_section", slice_args); });
  // As the program runs it once the ledger card was shown: the sidecar was
  // opened already and its decoded ledger is in the loader's slot.
  if (!sp::storage::load_active_ledger(path, *attached->engagement.ledger)) return 1;
  const Measure warm = best_of_three([] {}, [&] { return dispatched("slice_engagement_ledger_to_section", slice_args); });
  const Measure cold = best_of_three(
      [&] { sp::engagement::remember_engagement_ledger(folder / "none.ledger.json", "", sp::engagement::EngagementLedger{}); },
      skipped([&] { return dispatched("slice_engagement_ledger_to_section", slice_args); }));

  if (!slices_only) {
    print("read + write", baseline);
    print("import", imported);
    std::printf("ratio import / (read + write) = %.2f\n", imported.seconds / baseline.seconds);
  }
  print("slice alone", slice_alone);
  print("slice alone here", slice_here);
  print("slice", sliced);
  std::printf("ratio slice / slice alone = %.2f\n", sliced.seconds / slice_alone.seconds);
  std::printf("ratio slice / slice alone here = %.2f\n", sliced.seconds / slice_here.seconds);
  print("slice, opened", warm);
  std::printf("ratio slice, opened / slice alone = %.2f\n", warm.seconds / slice_alone.seconds);
  if (!slices_only) {
    print("slice, cold", cold);
    std::printf("ratio slice, cold / slice alone = %.2f\n", cold.seconds / slice_alone.seconds);
  }
  fs::remove_all(root);
  return 0;
}
