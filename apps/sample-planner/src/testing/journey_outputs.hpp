#pragma once
// For the planner's benchmarks on what a journey through the real window
// kept (tests/browser/planner-journey-bench.mjs with BENCH_KEEP): a file read
// whole, the engagement's finalised project with the readings its run was
// bound to accepted as the program accepted them, and a call through the
// planner's dispatcher put in the page's envelope; and the baseline of a
// command that writes a packet beside a workbook.
//
//   auto project = kept_finalised_project(kept / "client");   // exits when there is none
//   std::string note = dispatched_into_envelope("audit_snapshot_evidence", args);

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "commands/dispatch.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"

namespace ledvik::sample_planner::testing {

// The work a command that writes a packet beside a workbook cannot do
// without: a strict parse of the packet's bytes, then an atomic write of its
// pretty text and of the workbook. Gives the text's size, or what failed.
inline std::string parse_and_write_pair(std::string_view packet, std::string_view workbook,
                                        const std::filesystem::path& packet_path,
                                        const std::filesystem::path& workbook_path) {
  auto parsed = json::read_strict_json_value(packet);
  if (!parsed) return "refused: " + parsed.error();
  auto pretty = json::to_pretty_text(*parsed);
  if (!pretty) return "refused: " + pretty.error();
  if (!files::write_file_atomic(packet_path, *pretty)) return "not written";
  if (!files::write_file_atomic(workbook_path, workbook)) return "not written";
  return std::to_string(pretty->size()) + " bytes";
}

// The file's bytes; the benchmark stops when it cannot be read.
inline std::string whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// The finalised project of the engagement in `client` (its last), after the
// readings its snapshots were bound to, retained in `client`, are accepted as
// the program that made them accepted them; the benchmark stops when there is
// no such project or a reading is not retained.
inline sample_planning::project::AuditProject kept_finalised_project(const std::filesystem::path& client) {
  namespace sp = sample_planning;
  auto loaded = sp::engagement::load_engagement_document(
      client / "audit-engagement.json",
      [](const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); });
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    std::exit(1);
  }
  std::optional<sp::project::AuditProject> project;
  for (const auto& account : loaded->engagement.accounts) {
    if (account.project && account.project->status == sp::project::ProjectStatus::Finalised) project = *account.project;
  }
  if (!project || project->finalised_snapshots.empty()) {
    std::fprintf(stderr, "no finalised project in the engagement\n");
    std::exit(1);
  }
  for (const auto& snapshot : project->finalised_snapshots) {
    if (!snapshot.trial_balance_reconciliation || !snapshot.trial_balance_reconciliation->reading_reference) continue;
    const std::string& id = snapshot.trial_balance_reconciliation->reading_reference->reading_id;
    auto reading = sp::shared_reading_verification::verify_retained_reading_identity(client, id);
    if (!reading) {
      std::fprintf(stderr, "the retained reading %s: %s\n", id.c_str(), reading.error().message.c_str());
      std::exit(1);
    }
    (void)sp::native_trial_balance::native_acceptance_registry().with([&](auto& entries) {
      entries[id] = sp::native_trial_balance::AcceptanceEntry{*reading, client, json::Value(), true, false};
    });
  }
  return std::move(*project);
}

// The call through the planner's dispatcher, its answer put in the page's
// envelope: "envelope <n> bytes", or "refused envelope <n> bytes: <its start>".
// With `body`, the call carries those raw bytes; with `checked`, the
// arguments as the shell checked them.
inline std::string dispatched_into_envelope(std::string name, std::string args,
                                            std::shared_ptr<const std::string> body = nullptr,
                                            std::shared_ptr<const platform::CheckedArguments> checked = nullptr) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto answer = promise->get_future();
  platform::CommandCall call{std::move(name), std::move(args),
                             platform::Responder([promise](platform::BridgeAnswer got) {
                               promise->set_value(std::move(got));
                             }),
                             std::move(body), std::move(checked)};
  if (!dispatch_planner_command(call)) return "not dispatched";
  auto got = answer.get();
  const bool ok = got.ok;
  const std::string envelope = platform::answer_envelope(std::move(got));
  return std::string(ok ? "" : "refused ") + "envelope " + std::to_string(envelope.size()) + " bytes" +
         (ok ? "" : ": " + envelope.substr(0, 200));
}

}  // namespace ledvik::sample_planner::testing
