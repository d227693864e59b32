// Time of the entity prime preview's rows (classification, the plan and the
// row of every follower, then the rows written as JSON) for 200 following
// leases and 12 dated changes, beside plan_entity_prime_change of the same
// leases alone. One run of each in one process; the ratio shows what the
// preview adds to the plans.
//
//   entity_prime_preview_bench [--leases N] [--changes M]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/previews/modification_previews.hpp"
#include "entity_prime/entity_prime.hpp"
#include "ledvik/core/date/date.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ledvik::Decimal;
using namespace ledvik::lease;

// A 20-year monthly follower in arrears; each lease its own amount and spread.
LeaseRecord follower(int i) {
  LeaseRecord lease;
  lease.id = "lease-" + std::to_string(i);
  lease.company_id = "company-bench";
  lease.follow_entity_prime = true;
  lease.prime_spread_percent = 0.25 * (i % 5) - 0.5;
  LeaseInput& input = lease.input;
  input.contract.lease_number = "P-" + std::to_string(i);
  input.contract.provider = "Lessor";
  input.contract.start_date = "2026-03-01";
  input.contract.contract_end_date = "2046-02-28";
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = Decimal::from_cents(1000000 + 100 * i);
  input.financial.borrowing_rate_percent = 10.5;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  return lease;
}

}  // namespace

int main(int argc, char** argv) {
  int lease_count = 200;
  int change_count = 12;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--leases") == 0) lease_count = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--changes") == 0) change_count = std::atoi(argv[i + 1]);
  }
  std::vector<LeaseRecord> leases;
  for (int i = 0; i < lease_count; ++i) leases.push_back(follower(i));
  CompanyProfile company;
  company.id = "company-bench";
  company.financial_year_end_month = 2;
  std::vector<EntityPrimeChange> changes;
  const ledvik::Date first = *ledvik::Date::from_ymd(2026, 6, 1);
  for (int c = 0; c < change_count; ++c) {
    changes.push_back({first.add_months(static_cast<std::int32_t>(7 * c))->to_iso(), 10.5 + 0.25 * (c % 4)});
  }
  auto checked = normalised_prime_changes(changes);
  if (!checked) {
    std::fprintf(stderr, "changes refused: %s\n", checked.error().c_str());
    return 1;
  }

  auto start = Clock::now();
  std::size_t planned = 0;
  for (const LeaseRecord& lease : leases) {
    auto plan = plan_entity_prime_change(lease, company.financial_year_end_month, *checked, std::nullopt);
    if (!plan) {
      std::fprintf(stderr, "plan refused: %s\n", plan.error().c_str());
      return 1;
    }
    planned += plan->modifications.size();
  }
  const double plans_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  start = Clock::now();
  const std::vector<EntityPrimePreviewRow> rows = build_entity_prime_preview_rows(leases, company, {}, *checked);
  auto text = ledvik::records::codec_to_text(ledvik::records::list(ledvik::records::record<EntityPrimePreviewRow>), rows,
                                             ledvik::json::TextStyle::Compact);
  const double preview_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!text) return 1;
  std::size_t included = 0;
  for (const auto& row : rows) included += row.include && !row.block_reason ? 1 : 0;

  std::printf("leases %d, changes %d, modifications planned %zu, rows %zu (%zu included), answer %zu bytes\n",
              lease_count, change_count, planned, rows.size(), included, text->size());
  std::printf("plan_entity_prime_change alone: %.1f ms\n", plans_ms);
  std::printf("preview rows and answer:        %.1f ms\n", preview_ms);
  std::printf("ratio preview / plans:          %.2f\n", preview_ms / plans_ms);
  return 0;
}
