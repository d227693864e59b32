/*
 * Builds register data in layers, each from the one below. `fixture_input` parses a JSON text into
 * a lease input, `sealed_lease` adds schedule rows, journals and provenance to it, and
 * `fixture_register` gathers three leases into one portfolio. Nothing is calculated by the engine:
 * the figures are literals chosen to agree with one another where noted below, so a change to one
 * can break the sums around it. The functions share no state, and each call returns new values.
 */
#pragma once
// Registers for the lease records' tests and benchmark: a small one of two
// entities with one sealed lease holding modifications and every optional
// row field, and a large one of many sealed leases of many rows.

#include <cstdint>
#include <string>

#include "engine/records/lease_register.hpp"

namespace ledvik::lease::testing {

// The text must be a valid decimal, because the parse result is dereferenced without a check.
inline Decimal amount(std::string_view text) { return *Decimal::parse(text); }

// The lease number is spliced into the JSON as it stands, so it must hold no quote or backslash.
// The modification dates agree with their periods: with monthly periods from 2025-03-01,
// 2025-09-01 opens period 7 and 2026-03-01 opens period 13.
inline LeaseInput fixture_input(std::string_view lease_number) {
  const std::string text =
      R"({"framework":"fullIfrs","contract":{"leaseNumber":")" + std::string(lease_number) +
      R"(","provider":"Acme Leasing","startDate":"2025-03-01","contractEndDate":"2030-02-28","assetValue":0,"usefulLifeMonths":60},)"
      R"("financial":{"borrowingRatePercent":11.75,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":12500.5,)"
      R"("paymentSchedule":{"kind":"fixedAnnualEscalation","annualPercent":6},"rateSource":"incrementalBorrowing","ibrJustification":"Bank quote"},)"
      R"("ifrs16Exemptions":{"shortTermExemption":false,"lowValueExemption":false},)"
      R"("modifications":[{"modificationType":"floatingRateChange","effectiveDate":"2025-09-01","effectiveFromPeriod":7,"newPaymentAmount":0,"newBorrowingRatePercent":12.25,"description":"Prime up"},)"
      R"({"modificationType":"scopeIncrease","effectiveDate":"2026-03-01","effectiveFromPeriod":13,"newPaymentAmount":14000,"scopeIncreasePercent":20,"description":"Second floor"}],)"
      R"("initialDirectCosts":1500.5})";
  return *read_lease_input_json(text);
}

// Only the number and label vary, so rows do not chain: row 2 opens at 562,345.67 again, not at
// row 1's closing balance. Within a row the sums hold: 562,345.67 at 11.75 % / 12 gives interest
// of 5,506.30, the payment of 12,500.50 leaves 6,994.20 of capital, and the balance closes at
// 555,351.47.
inline AmortizationRow plain_row(std::uint32_t period) {
  AmortizationRow row;
  row.period = period;
  row.period_label = "P" + std::to_string(period);
  row.opening_balance = amount("562345.67");
  row.payment = amount("12500.50");
  row.interest_expense = amount("5506.30");
  row.capital_repayment = amount("6994.20");
  row.closing_balance = amount("555351.47");
  row.rou_depreciation = amount("9372.43");
  row.rou_carrying_amount = amount("552973.24");
  return row;
}

inline LeaseResultProvenance fixture_provenance(std::string_view id, std::string_view company) {
  LeaseResultProvenance p;
  p.calculation_engine_revision = "lease-engine-v1";
  p.application_version = "1.1.1";
  p.calculated_at_utc = "2026-03-01T09:15:00Z";
  p.fingerprint_algorithm = "sha256";
  // Each fingerprint repeats its own letter, so two fields swapped on the way through a reader or
  // writer would show.
  p.calculation_input_fingerprint = std::string(64, 'a');
  p.calculation_context_fingerprint = std::string(64, 'b');
  p.authoritative_result_fingerprint = std::string(64, 'c');
  p.applied_rate_evidence_fingerprint = std::string(64, 'd');
  p.currency_code = "ZAR";
  p.calculation_policy_revision = "lease-calculation-policy-v2";
  p.rounding_policy_revision = "cent-half-even-v1";
  p.payment_date_convention_revision = "contractual-period-v1";
  p.final_payment_convention_revision = "final-liability-bearing-payment-v1";
  p.source_record_id = std::string(id);
  p.source_company_id = std::string(company);
  p.applied_rate_source = "incrementalBorrowing";
  // The 11.75 % of `fixture_input` over twelve months: 11.75 / 1200.
  p.applied_periodic_rate = "0.009791666666666666666666666667";
  return p;
}

// A sealed lease of `rows` schedule periods, a journal per period.
inline LeaseRecord sealed_lease(std::string_view id, std::string_view company, std::uint32_t rows) {
  LeaseRecord lease;
  lease.id = std::string(id);
  lease.company_id = std::string(company);
  // The id doubles as the lease number, so the limits on that text in `fixture_input` apply to it
  // too.
  lease.input = fixture_input(id);
  LeaseCalculationResult result;
  result.classification = {LeaseTreatment::Capitalize, "IFRS 16", {"The lease is longer than 12 months."}, 60};
  result.initial_lease_liability = amount("575000.00");
  result.initial_rou_asset = amount("588001.00");
  result.commencement_payment = amount("12500.50");
  result.amortization.reserve(rows);
  result.journals.reserve(rows);
  // Periods count from 1, so row and journal p carry the same label; the first is "P1".
  for (std::uint32_t p = 1; p <= rows; ++p) {
    result.amortization.push_back(plain_row(p));
    // The two lines carry the same amount in opposite columns, so the journal balances.
    result.journals.push_back({"Lease payment", "P" + std::to_string(p),
                               {{"Lease liability", amount("12500.50"), Decimal(), "Instalment"},
                                {"Bank", Decimal(), amount("12500.50"), "Instalment"}}});
  }
  result.vat_guidance = "VAT is claimed on each instalment.";
  result.disclosure_note = "Lease liabilities\nThe entity leases offices.";
  // Twelve instalments of 12,500.50 make 150,006.00, and the next 48 make 600,024.00, whatever
  // `rows` is.
  result.maturity_analysis = {{"Within one year", amount("150006.00")}, {"Two to five years", amount("600024.00")}};
  lease.result = std::move(result);
  lease.result_provenance = fixture_provenance(id, company);
  lease.updated_at = "2026-03-01T09:15:00.125+00:00";
  return lease;
}

// Two entities: a sealed lease with modifications, every optional row field,
// an allocation, a disclosure detail and a correction record; an unsealed
// lease of the second entity; and a lease of no entity.
inline LeasePortfolio fixture_register() {
  LeasePortfolio portfolio;
  portfolio.schema_version = 1;
  LeaseRecord sealed = sealed_lease("lease-1767225600000", "company-1", 2);
  // Refers into `sealed`, so changes through it must come before `sealed` is moved into the
  // portfolio.
  LeaseCalculationResult& result = *sealed.result;
  result.finance_charge_allocation = FinanceChargeAllocation{amount("0.9791666"), amount("12.4"), PaymentInterval::Monthly};
  // Period 3 follows the two rows from `sealed_lease`. It gets no journal of its own.
  AmortizationRow scope = plain_row(3);
  scope.contingent_rent = amount("250.00");
  scope.modification_note = "Scope increase: second floor";
  scope.remeasurement_adjustment = amount("-1250.40");
  scope.modification_type = ModificationType::ScopeIncrease;
  scope.scope_derecognition_liability = amount("100.10");
  scope.scope_derecognition_rou = amount("90.09");
  // The asset given up less the liability given up: 90.09 - 100.10 = -10.01.
  scope.modification_gain_loss = amount("-10.01");
  scope.scope_recognition_liability = amount("115000.00");
  scope.scope_recognition_rou = amount("115000.00");
  scope.termination_settlement = amount("0.5");
  result.amortization.push_back(scope);
  // Goes in front of the payment journals and has no period label, which covers the empty case of
  // that field.
  result.journals.insert(result.journals.begin(),
                         {"Initial recognition", std::nullopt,
                          {{"Right-of-use asset", amount("588001.00"), Decimal(), "Recognition"},
                           {"Lease liability", Decimal(), amount("588001.00"), "Recognition"}}});
  // Both roll-forwards add up: 588,001.00 + 115,000.00 - 112,469.16 = 590,531.84, and 560,000.00 -
  // 95,000.00 = 465,000.00.
  result.disclosure_detail = LeaseDisclosureDetail{
      "2026-02-28",
      {amount("588001.00"), amount("115000.00"), amount("112469.16"), amount("590531.84")},
      {amount("560000.00"), amount("95000.00"), amount("465000.00")},
      result.maturity_analysis};
  sealed.last_original_input_correction =
      OriginalInputCorrectionEvidence{"2026-02-01T08:00:00Z", "Start date typed wrongly", std::string(64, 'e'),
                                      std::string(64, 'f')};
  sealed.follow_entity_prime = true;
  sealed.prime_spread_percent = -1.5;
  portfolio.leases.push_back(std::move(sealed));

  // No result or provenance is set here, which is what leaves the lease unsealed.
  LeaseRecord unsealed;
  unsealed.id = "lease-1767312000000";
  unsealed.company_id = "company-2";
  unsealed.input = fixture_input("L-2");
  unsealed.updated_at = "2026-03-02T10:00:00+00:00";
  portfolio.leases.push_back(std::move(unsealed));

  LeaseRecord orphan;
  orphan.id = "lease-1767398400000";
  orphan.input = fixture_input("L-3");
  orphan.updated_at = "2026-03-03T11:30:00.5+00:00";
  portfolio.leases.push_back(std::move(orphan));
  return portfolio;
}

}  // namespace ledvik::lease::testing
