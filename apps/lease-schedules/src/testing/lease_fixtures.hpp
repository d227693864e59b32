#pragma once
// Leases the engine's tests share, and the plain decimal steps their
// independent models are written in (exact, or the last of 28 places rounded
// half to even; cents half to even).

#include "engine/records/lease_input.hpp"

namespace ledvik::lease::testing {

inline Decimal dec(const char* text) { return *Decimal::parse(text); }
inline Decimal c2(const Decimal& x) { return x.round_dp(2, RoundingMode::HalfEven); }
inline Decimal add(const Decimal& a, const Decimal& b) { return *a.rounded_add(b); }
inline Decimal sub(const Decimal& a, const Decimal& b) { return *a.rounded_add(b.negated()); }
inline Decimal mul(const Decimal& a, const Decimal& b) { return *a.rounded_mul(b); }
inline Decimal div(const Decimal& a, const Decimal& b) { return *a.checked_div(b); }

// A: 60 x 10,000.00 monthly in arrears at 10.5 % (incremental borrowing
// rate), from 2026-03-01 to 2031-02-28.
inline LeaseInput lease_a() {
  LeaseInput input;
  input.contract.lease_number = "A-1";
  input.contract.provider = "Lessor";
  input.contract.start_date = "2026-03-01";
  input.contract.contract_end_date = "2031-02-28";
  input.financial.payment_frequency = PaymentTiming::Arrears;
  input.financial.payment_interval = PaymentInterval::Monthly;
  input.financial.payment_amount = dec("10000.00");
  input.financial.borrowing_rate_percent = 10.5;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  return input;
}

}  // namespace ledvik::lease::testing
