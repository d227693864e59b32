#pragma once
// Three records of the portfolio reporting snapshot: the movement of the
// lease liability over the reporting period, the movement of the net lease
// asset, and the controls that show the snapshot consistent. Unlike the
// lease records, their amounts are JSON strings of the decimal at its own
// scale ("0.00" stays "0.00", "-1250.40" keeps its zero); no member is ever
// left out. Each is written as one member of the snapshot's compact text:
// its key, a colon and the object.

#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::lease {

struct PortfolioLiabilityMovement {
  Decimal opening;
  Decimal additions;
  Decimal interest;
  Decimal remeasurements;
  Decimal payments;
  Decimal principal;  // payments less interest
  Decimal derecognition;
  Decimal closing;
  friend bool operator==(const PortfolioLiabilityMovement&, const PortfolioLiabilityMovement&) = default;
};

struct PortfolioNetLeaseAssetMovement {
  Decimal opening;
  Decimal additions;
  Decimal adjustments;
  Decimal depreciation;
  Decimal derecognition;
  Decimal closing;
  friend bool operator==(const PortfolioNetLeaseAssetMovement&, const PortfolioNetLeaseAssetMovement&) = default;
};

struct PortfolioReportingControls {
  Decimal selected_equals_included_plus_excluded_difference;
  Decimal liability_detail_equals_total_difference;
  Decimal net_asset_detail_equals_total_difference;
  Decimal current_non_current_difference;
  Decimal maturity_detail_equals_total_difference;
  bool any_included_lease_blocking = false;
  bool blocking = false;
  friend bool operator==(const PortfolioReportingControls&, const PortfolioReportingControls&) = default;
};

constexpr auto record_schema(records::For<PortfolioLiabilityMovement>) {
  namespace r = ledvik::records;
  using M = PortfolioLiabilityMovement;
  return r::schema<M>("struct PortfolioLiabilityMovement", r::Unknown::Ignore,
                      r::required("opening", &M::opening, r::decimal),
                      r::required("additions", &M::additions, r::decimal),
                      r::required("interest", &M::interest, r::decimal),
                      r::required("remeasurements", &M::remeasurements, r::decimal),
                      r::required("payments", &M::payments, r::decimal),
                      r::required("principal", &M::principal, r::decimal),
                      r::required("derecognition", &M::derecognition, r::decimal),
                      r::required("closing", &M::closing, r::decimal));
}

constexpr auto record_schema(records::For<PortfolioNetLeaseAssetMovement>) {
  namespace r = ledvik::records;
  using M = PortfolioNetLeaseAssetMovement;
  return r::schema<M>("struct PortfolioNetLeaseAssetMovement", r::Unknown::Ignore,
                      r::required("opening", &M::opening, r::decimal),
                      r::required("additions", &M::additions, r::decimal),
                      r::required("adjustments", &M::adjustments, r::decimal),
                      r::required("depreciation", &M::depreciation, r::decimal),
                      r::required("derecognition", &M::derecognition, r::decimal),
                      r::required("closing", &M::closing, r::decimal));
}

constexpr auto record_schema(records::For<PortfolioReportingControls>) {
  namespace r = ledvik::records;
  using C = PortfolioReportingControls;
  return r::schema<C>(
      "struct PortfolioReportingControls", r::Unknown::Ignore,
      r::required("selectedEqualsIncludedPlusExcludedDifference",
                  &C::selected_equals_included_plus_excluded_difference, r::decimal),
      r::required("liabilityDetailEqualsTotalDifference", &C::liability_detail_equals_total_difference, r::decimal),
      r::required("netAssetDetailEqualsTotalDifference", &C::net_asset_detail_equals_total_difference, r::decimal),
      r::required("currentNonCurrentDifference", &C::current_non_current_difference, r::decimal),
      r::required("maturityDetailEqualsTotalDifference", &C::maturity_detail_equals_total_difference, r::decimal),
      r::required("anyIncludedLeaseBlocking", &C::any_included_lease_blocking, r::boolean),
      r::required("blocking", &C::blocking, r::boolean));
}

// `"liabilityMovement":{...}`, `"netLeaseAssetMovement":{...}` and
// `"controls":{...}` as members of the snapshot's object.
void write_liability_movement(records::CompactWriter<records::TextBuffer>& out,
                              const PortfolioLiabilityMovement& movement);
void write_net_lease_asset_movement(records::CompactWriter<records::TextBuffer>& out,
                                    const PortfolioNetLeaseAssetMovement& movement);
void write_reporting_controls(records::CompactWriter<records::TextBuffer>& out,
                              const PortfolioReportingControls& controls);

}  // namespace ledvik::lease
