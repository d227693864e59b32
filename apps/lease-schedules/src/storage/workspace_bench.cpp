// Appending one audit event and saving the workspace (append, copy, save on
// the company state) when the audit log already holds many events (100,000
// by default), against the core atomic JSON writer alone writing the same
// workspace value to a file beside it, in the same run. Each is repeated and
// the median taken; prints the file size, both medians and their ratio.
//
//   build/bin/workspace_bench [events] [repeats]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/record.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_bench.hpp"

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik;
  using namespace ledvik::lease;
  using testing::milliseconds;
  namespace fs = std::filesystem;
  const long events = argc > 1 ? std::atol(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 7;

  const std::optional<fs::path> made = testing::scratch_app_data("lease-workspace-bench");
  if (!made) return 1;
  const fs::path scratch = *made;

  WorkspaceState workspace = default_workspace_state();
  for (int i = 1; i < 5; ++i) {
    CompanyProfile more = workspace.companies.front();
    more.id += "-" + std::to_string(i);
    more.name = "Entity " + std::to_string(i);
    workspace.companies.push_back(std::move(more));
  }
  workspace.audit_log.reserve(static_cast<std::size_t>(events) + static_cast<std::size_t>(repeats));
  for (long i = 0; i < events; ++i) {
    workspace.audit_log.push_back({"2026-05-29T08:15:02.123456+00:00", AuditActionType::ModifyLease,
                                   "lease-" + std::to_string(1767225600000 + i),
                                   "Applied Floating rate change to lease LN-" + std::to_string(i) +
                                       " effective 2026-06-01"});
  }
  CompanyState state(workspace);
  if (!save_workspace_state(workspace)) return 1;

  const fs::path alone = scratch / "core_alone.json";
  std::vector<double> store;
  std::vector<double> core;
  for (int r = 0; r < repeats; ++r) {
    Result<void> saved = ok();
    store.push_back(milliseconds([&] {
      saved = append_audit_event_and_save(state, AuditActionType::ModifyLease, "lease-1",
                                          "Applied Floating rate change to lease L1 effective 2026-06-01");
    }));
    if (!saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      return 1;
    }
    // The same workspace as just saved, built as a value before the clock starts.
    const json::Value value = records::record_to_value(*state.copy());
    Result<void> written = ok();
    core.push_back(milliseconds([&] { written = files::write_json_atomic(alone, value); }));
    if (!written) return 1;
  }

  std::error_code error;
  const auto size = fs::file_size(scratch / std::string(lease_data_folder_name) / std::string(workspace_file_name), error);
  const double store_ms = median(store);
  const double core_ms = median(core);
  std::printf("audit events: %ld, workspace file: %.1f MiB, repeats: %d\n", events,
              static_cast<double>(size) / (1024.0 * 1024.0), repeats);
  std::printf("append one event and save (append, copy, save): %.1f ms (median)\n", store_ms);
  std::printf("core write_json_atomic of the same value (baseline): %.1f ms (median)\n", core_ms);
  std::printf("ratio: %.2f\n", store_ms / core_ms);
  fs::remove_all(scratch, error);
  return 0;
}
