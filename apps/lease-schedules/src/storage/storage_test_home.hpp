#pragma once
// For the storage tests: a scratch home with the lease data folder, a user
// folder (HOME), a temporary folder (TMPDIR) and a folder outside both, all
// removed afterwards; HOME, TMPDIR and USERPROFILE are put back as they were.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "engine/records/lease_requests.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease::testing {

namespace test_support = ledvik::program_kit::test_support;

class StorageHome {
 public:
  StorageHome() : saved_home_(env("HOME")), saved_tmpdir_(env("TMPDIR")), saved_profile_(env("USERPROFILE")) {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(temporary());
    std::filesystem::create_directories(outside());
    test_support::set_env("HOME", home().string());
    test_support::set_env("TMPDIR", temporary().string());
    test_support::set_env("USERPROFILE", std::nullopt);
  }
  ~StorageHome() {
    test_support::set_env("HOME", saved_home_);
    test_support::set_env("TMPDIR", saved_tmpdir_);
    test_support::set_env("USERPROFILE", saved_profile_);
  }
  StorageHome(const StorageHome&) = delete;
  StorageHome& operator=(const StorageHome&) = delete;

  [[nodiscard]] std::filesystem::path data() const {
    return scratch_.app_data() / std::string(lease_data_folder_name);
  }
  [[nodiscard]] std::filesystem::path home() const { return scratch_.root() / "home"; }
  [[nodiscard]] std::filesystem::path temporary() const { return scratch_.root() / "tmp"; }
  [[nodiscard]] std::filesystem::path outside() const { return scratch_.root() / "outside"; }

 private:
  static std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }

  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_tmpdir_;
  std::optional<std::string> saved_profile_;
  test_support::ScratchHome scratch_{"lease-storage"};
};

// A workspace of one entity, "Acme" (id "c1", the built-in prime), active.
inline WorkspaceState acme_workspace() {
  WorkspaceState workspace;
  workspace.active_company_id = "c1";
  CompanyProfile acme;
  acme.id = "c1";
  acme.name = "Acme";
  give_default_entity_prime(acme);
  workspace.companies = {acme};
  return workspace;
}

// A new lease of Acme numbered `number`: 12 monthly payments of `payment`
// through 2026 at 12 %.
inline SaveLeaseRequest acme_lease_request(const std::string& number, const char* payment = "1000.00") {
  SaveLeaseRequest request;
  request.active_company_id = "c1";
  request.input = lease_a();
  request.input.contract.lease_number = number;
  request.input.contract.start_date = "2026-01-01";
  request.input.contract.contract_end_date = "2026-12-31";
  request.input.financial.payment_amount = dec(payment);
  request.input.financial.borrowing_rate_percent = 12;
  return request;
}

}  // namespace ledvik::lease::testing
