/*
 * Decides whether a lease is capitalised or expensed and collects the sentences that explain it.
 * classify_lease first turns the two contract dates into a term in months, then splits on the
 * framework: IFRS for SMEs counts finance lease indicators in classify_sme, and IFRS 16 weighs the
 * elected exemptions against the term. Either path appends its sentences in the order of its
 * decisions, and a failure returns a message in place of a result.
 */
#include "engine/classification/lease_classification.hpp"

#include <charconv>

#include "engine/calendar/lease_calendar.hpp"

namespace ledvik::lease {
namespace {

// Inclusive: a 12-month lease may use the exemption, a 13-month lease may not.
constexpr std::int64_t kShortTermLimit = 12;
// Both percentages are inclusive lower limits, so 75 counts and 74.9 does not. The rationale
// sentences spell out 75% and 90% as text and must change together with these values.
constexpr double kMajorPartOfLife = 75;
constexpr double kSubstantiallyAllOfValue = 90;

// The entered percentage with one decimal: 80 gives "80.0".
std::string one_decimal(double percent) {
  // Fixed notation writes large values in full: the largest double has 309 digits before the
  // point, which fits with sign, point and decimal.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1);
  if (error != std::errc()) return std::string();
  return std::string(buffer, end);
}

// Works from the entered answers alone; the term in months is only reported and is not compared
// with the entered percentage of economic life.
ClassificationResult classify_sme(const SmeClassificationTest& test, std::int64_t months) {
  ClassificationResult result;
  result.framework_label = "IFRS for SMEs (Section 20)";
  result.lease_term_months = static_cast<std::uint32_t>(months);  // a validated term: 1 to under 120,000 months
  auto& r = result.rationale;
  r.emplace_back("IFRS for SMEs Section 20 applies a risks-and-rewards classification test.");
  int indicators = 0;
  if (test.transfers_ownership) {
    ++indicators;
    r.emplace_back("Ownership transfers at end of lease — finance lease indicator.");
  }
  if (test.bargain_purchase_option) {
    ++indicators;
    r.emplace_back("Bargain purchase option present — finance lease indicator.");
  }
  if (test.lease_term_percent_of_life >= kMajorPartOfLife) {
    ++indicators;
    r.push_back("Lease term covers " + one_decimal(test.lease_term_percent_of_life) +
                "% of economic life (≥ 75%) — finance lease indicator.");
  }
  if (test.pv_percent_of_fair_value >= kSubstantiallyAllOfValue) {
    ++indicators;
    r.push_back("Present value of payments is " + one_decimal(test.pv_percent_of_fair_value) +
                "% of fair value (≥ 90%) — finance lease indicator.");
  }
  // One indicator is enough to capitalise. The count affects only the closing sentence.
  if (indicators == 0) {
    r.emplace_back("No finance lease indicators met — treat as an operating lease and expense rentals.");
    result.treatment = LeaseTreatment::Expense;
  } else {
    r.push_back(std::to_string(indicators) + " finance lease indicator(s) met — capitalise as a finance lease.");
    result.treatment = LeaseTreatment::Capitalize;
  }
  return result;
}

}  // namespace

Result<ClassificationResult> classify_lease(const LeaseInput& input) {
  // Dates are judged before the framework's answers, so a bad date is reported even when the SME
  // answers are missing too.
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  LEDVIK_TRY(Date end, parse_iso_date_field(input.contract.contract_end_date));
  LEDVIK_TRY(std::int64_t months, validate_contract_dates(start, end));

  if (input.framework == AccountingFramework::IfrsSme) {
    if (!input.sme_test) return fail("IFRS for SMEs classification test answers are required.");
    return classify_sme(*input.sme_test, months);
  }

  ClassificationResult result;
  result.framework_label = "IFRS 16";
  result.lease_term_months = static_cast<std::uint32_t>(months);  // a validated term: 1 to under 120,000 months
  auto& r = result.rationale;
  r.emplace_back("Under IFRS 16, lessees recognise a right-of-use asset and lease liability for most leases.");
  // Absent exemptions are treated as a default policy, which leads to the same outcome as
  // declining both.
  const LeasePolicy policy = input.ifrs16_exemptions.value_or(LeasePolicy{});
  const std::string term = std::to_string(months);
  // Short-term is decided first: a 13-month lease with both exemptions flagged fails here and does
  // not fall back to low-value.
  if (policy.short_term_exemption) {
    if (months > kShortTermLimit) {
      return fail("Short-term lease exemption (IFRS 16.5) requires a lease term of 12 months or less.");
    }
    r.push_back("Lease term is " + term + " months and has been flagged as short-term (12 months or less).");
    r.emplace_back("Short-term lease exemption elected — expense payments on a straight-line basis.");
    result.treatment = LeaseTreatment::Expense;
  } else if (policy.low_value_exemption) {
    r.emplace_back("Lease has been flagged as low-value — exemption elected.");
    r.emplace_back("Low-value asset exemption — expense payments on a straight-line basis.");
    result.treatment = LeaseTreatment::Expense;
  } else {
    // Only a hint: the lease is still capitalised.
    if (months <= kShortTermLimit) {
      r.push_back("Lease term is " + term +
                  " months. Consider whether the short-term exemption applies if not already elected.");
    }
    r.emplace_back("No exemptions elected — recognise right-of-use asset and lease liability.");
    result.treatment = LeaseTreatment::Capitalize;
  }
  return result;
}

}  // namespace ledvik::lease
