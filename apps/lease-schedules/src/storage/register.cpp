#include "storage/register.hpp"

#include <filesystem>
#include <mutex>
#include <utility>

#include "ledvik/platform/files/regular_file.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

Result<LeasePortfolio> load_lease_register() {
  LEDVIK_TRY(fs::path path, lease_register_path());
  auto bytes = platform::read_regular_file(path, stored_file_limit);
  if (!bytes) {
    // Only a register that is not there is a new one: a register that cannot
    // be read must never be taken for an empty one and saved over.
    if (bytes.error().kind == platform::ReadFailure::NotFound) return LeasePortfolio{};
    return fail("Cannot read lease portfolio: " + bytes.error().message);
  }
  auto portfolio = read_lease_portfolio_json(*bytes);
  if (!portfolio) return fail("Lease portfolio contains invalid JSON: " + portfolio.error());
  return std::move(*portfolio);
}

Result<void> save_lease_register(const LeasePortfolio& portfolio) {
  LEDVIK_TRY(fs::path path, lease_register_path());
  return write_json_atomically(path, lease_register_to_value(portfolio));
}

void remove_company_leases(LeasePortfolio& portfolio, std::string_view company_id) {
  std::erase_if(portfolio.leases, [&](const LeaseRecord& lease) { return lease_belongs_to_entity(lease, company_id); });
}

Result<void> with_register_lock(const std::function<Result<void>()>& body) {
  static std::mutex register_mutex;
  const std::lock_guard hold(register_mutex);
  return body();
}

Result<LeasePortfolio> update_lease_register(const std::function<Result<void>(LeasePortfolio&)>& change) {
  LeasePortfolio saved;
  auto updated = with_register_lock([&]() -> Result<void> {
    LEDVIK_TRY(LeasePortfolio portfolio, load_lease_register());
    LEDVIK_TRY_VOID(change(portfolio));
    LEDVIK_TRY_VOID(save_lease_register(portfolio));
    saved = std::move(portfolio);
    return ok();
  });
  if (!updated) return fail(std::move(updated).error());
  return saved;
}

}  // namespace ledvik::lease
