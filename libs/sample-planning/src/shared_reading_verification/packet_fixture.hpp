#pragma once
// A small engagement of finalised snapshots and the packet the page builds
// from them, for the packet checks' tests.
//
//   Engagement e;                                    // accounts with their projects
//   json::Value packet = packet_for(e.project("revenue-project"), {"run-1"});
//   auto runs = verify_sample_packet(e.view(), packet, "revenue");

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"

namespace ledvik::sample_planning::shared_reading_verification::testing {

// A member or element the test knows is an object or array (aborts otherwise).
inline json::Object& object_of(json::Value& value) {
  json::Object* object = value.as_object();
  if (object == nullptr) std::abort();
  return *object;
}
inline json::Array& array_of(json::Value& value) {
  json::Array* array = value.as_array();
  if (array == nullptr) std::abort();
  return *array;
}

RowIdentity row_identity(std::uint32_t row);
PopulationLine line_fixture(std::uint32_t row, std::string amount, std::string description);

// A snapshot of `units` units, unit k with k lines, all selected.
FinalisedSelectionSnapshot snapshot_fixture(const std::string& run_id, SignScope scope,
                                            std::optional<std::string> pair_id, std::size_t units);

json::Value source_value(const RowIdentity& identity);
json::Value optional_text(const std::optional<std::string>& text);

// The side the page builds for a snapshot.
json::Value side_for(const std::string& project_id, const FinalisedSelectionSnapshot& s);

// A snapshot of "revenue-project" reconciled on movement against reading
// "aaa...a" (version 3) of accounts 4100 and 4200.
FinalisedSelectionSnapshot reconciled_snapshot(const std::string& run_id, SignScope scope,
                                               std::optional<std::string> pair_id);

// Accounts with their projects, held at stable addresses.
struct Engagement {
  std::deque<AuditProject> projects;
  std::vector<std::string> account_ids;
  std::vector<engagement::ExpensePlan> plans;

  AuditProject& add(const std::string& account_id, const std::string& project_id) {
    AuditProject& p = projects.emplace_back();
    p.project_id = project_id;
    account_ids.push_back(account_id);
    return p;
  }
  AuditProject& project(const std::string& project_id) {
    for (AuditProject& p : projects) {
      if (p.project_id == project_id) return p;
    }
    std::abort();
  }
  [[nodiscard]] EngagementView view() const {
    EngagementView v;
    for (std::size_t i = 0; i < projects.size(); ++i) v.accounts.push_back({account_ids[i], &projects[i], {}});
    v.expense_plans = plans;
    return v;
  }
};

json::Value packet_for(const AuditProject& project, const std::vector<std::string>& run_ids,
                       std::optional<std::string> pair_id = std::nullopt);

}  // namespace ledvik::sample_planning::shared_reading_verification::testing
