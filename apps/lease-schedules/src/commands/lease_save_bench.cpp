// Saving many leases one by one through the save command (150 by default),
// as a user enters them: each a new five-year monthly lease with escalations,
// then every lease saved again once (an edit of an existing lease). Prints
// the time of the save at a few points of the register's growth, the
// register's size then, the process's peak resident memory, and beside each
// save the time of sealing the same input alone (what the lease itself
// costs), measured in the same run.
//
//   build/bin/lease_save_bench [leases]

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/register_commands.hpp"
#include "engine/seal/result_sealing.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_bench.hpp"
#include "testing/lease_register_fixture.hpp"

namespace {

bool reported(long n, long leases) { return n == 1 || n == 25 || n == 50 || n == 100 || n == 150 || n == leases; }

}  // namespace

int main(int argc, char** argv) {
  using namespace ledvik;
  using namespace ledvik::lease;
  using testing::milliseconds;
  namespace fs = std::filesystem;
  const long leases = argc > 1 ? std::atol(argv[1]) : 150;

  const std::optional<fs::path> made = testing::scratch_app_data("lease-save-bench");
  if (!made) return 1;
  const fs::path scratch = *made;

  WorkspaceState workspace = default_workspace_state();
  const CompanyProfile company = workspace.companies.front();
  if (!save_workspace_state(workspace)) return 1;
  CompanyState state(workspace);
  const LeaseCalculationContext context = lease_calculation_context(company);

  std::printf("%-6s %-5s %12s %12s %14s\n", "save", "kind", "save ms", "seal ms", "register MB");
  for (int pass = 0; pass < 2; ++pass) {
    for (long n = 1; n <= leases; ++n) {
      SaveLeaseRequest request;
      request.active_company_id = company.id;
      request.input = testing::fixture_input("L-" + std::to_string(n));
      request.input.modifications.clear();
      // An edit names the revision of the lease as it was read.
      std::optional<std::string> read_revision;
      if (pass == 1) {
        auto stored = load_lease_register();
        if (!stored) return 1;
        const LeaseRecord& lease = stored->leases[static_cast<std::size_t>(n - 1)];
        request.id = lease.id;
        read_revision = lease.updated_at;
        request.input.contract.provider = "Acme Leasing (edited)";
      }
      Result<std::string> answer = fail(std::string());
      const double save = milliseconds([&] { answer = save_lease(state, request, read_revision); });
      if (!answer) {
        std::fprintf(stderr, "save %ld failed: %s\n", n, answer.error().c_str());
        return 1;
      }
      if (!reported(n, leases)) continue;
      const double seal = milliseconds([&] { (void)seal_lease_result("lease-x", request.input, context); });
      std::error_code error;
      const auto size = fs::file_size(*lease_register_path(), error);
      std::printf("%-6ld %-5s %12.1f %12.1f %14.2f\n", n, pass == 0 ? "new" : "edit", save, seal,
                  static_cast<double>(size) / 1e6);
    }
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.0f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::error_code error;
  fs::remove_all(scratch, error);
  return 0;
}
