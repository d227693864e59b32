#include "engine/compile/lease_compilation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/rates/lease_rates.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// ---- An independent model in plain core decimals -----------------------------
// Nothing below calls the engine: present values by summing discounted
// payments, the liability rolled period by period, the way a reviewer would
// check a schedule by hand.

using namespace testing;  // dec, c2, add, sub, mul, div, lease_a

// The monthly rate of an annual percent.
Decimal monthly(const char* percent) { return div(dec(percent), Decimal(1200)); }

// Payments at exponents first .. last, discounted at r: unrounded, and in cents.
Decimal pv_exact(const Decimal& payment, const Decimal& r, int first, int last) {
  Decimal total;
  Decimal factor(1);
  const Decimal growth = add(Decimal(1), r);
  for (int t = 1; t <= last; ++t) {
    factor = mul(factor, growth);
    if (t >= first) total = add(total, div(payment, factor));
  }
  return total;
}
Decimal pv(const Decimal& payment, const Decimal& r, int first, int last) {
  return c2(pv_exact(payment, r, first, last));
}

struct Roll {
  Decimal opening, interest, capital, closing;
  Decimal exact_closing;  // the liability unrounded: the value of what is still due
};

// One period: interest on the opening, the rest of the payment repays capital;
// the final period repays the opening balance. The liability is also rolled
// unrounded from `exact`; where the balance in cents strays more than a cent
// from it, the balance is that liability in cents and interest the rest.
Roll roll(const Decimal& opening, const Decimal& exact, const Decimal& payment, const Decimal& r, bool final) {
  Roll out{opening, {}, {}, {}, {}};
  if (final) {
    out.capital = opening;
    out.interest = sub(payment, opening);
    return out;
  }
  out.interest = c2(mul(opening, r));
  out.capital = c2(sub(payment, out.interest));
  out.closing = c2(sub(opening, out.capital));
  out.exact_closing = sub(add(exact, mul(exact, r)), payment);
  if (sub(out.closing, out.exact_closing).abs() > dec("0.01")) {
    out.closing = c2(out.exact_closing);
    out.capital = sub(opening, out.closing);
    out.interest = sub(payment, out.capital);
  }
  return out;
}

// Periods from..to of a level payment at r from the unrounded liability
// `exact`; the last is final when `final_last`.
std::vector<Roll> amortise(Decimal exact, const Decimal& payment, const Decimal& r, int count, bool final_last) {
  std::vector<Roll> rows;
  Decimal opening = c2(exact);
  for (int i = 1; i <= count; ++i) {
    rows.push_back(roll(opening, exact, payment, r, final_last && i == count));
    opening = rows.back().closing;
    exact = rows.back().exact_closing;
  }
  return rows;
}

Decimal sum_interest(const std::vector<Roll>& rows) {
  Decimal total;
  for (const Roll& row : rows) total = add(total, row.interest);
  return total;
}

// Lease A rolled by hand: 60 x 10,000.00 in arrears at 10.5 %.
const Decimal kRateA = monthly("10.5");
Decimal liability_a() { return pv(dec("10000.00"), kRateA, 1, 60); }
std::vector<Roll> rows_a() { return amortise(pv_exact(dec("10000.00"), kRateA, 1, 60), dec("10000.00"), kRateA, 60, true); }
Decimal depreciation_a() { return c2(div(liability_a(), Decimal(60))); }
// The opening liability of period p of A.
Decimal opening_a(int p) { return rows_a()[static_cast<std::size_t>(p - 1)].opening; }
// The asset of A at the start of period p.
Decimal asset_a(int p) { return sub(liability_a(), mul(depreciation_a(), Decimal(p - 1))); }

// ---- Fixtures ------------------------------------------------------------------

LeaseInput lease_a_in_advance() {
  LeaseInput input = lease_a();
  input.financial.payment_frequency = PaymentTiming::Advance;
  return input;
}

// 36 x 5,000.00 monthly at 12 % under IFRS for SMEs, capped at the fair value.
LeaseInput sme_lease(PaymentTiming timing, double fair_value) {
  LeaseInput input;
  input.framework = AccountingFramework::IfrsSme;
  input.contract.lease_number = "S-1";
  input.contract.provider = "Lessor";
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2028-12-31";
  input.contract.asset_value = fair_value;
  input.financial.payment_frequency = timing;
  input.financial.payment_amount = dec("5000.00");
  input.financial.borrowing_rate_percent = 12;
  input.financial.rate_source = RateSource::IncrementalBorrowing;
  input.sme_test = SmeClassificationTest{false, false, 80, 95};
  return input;
}

LeaseModification event(ModificationType type, std::uint32_t period, const char* payment) {
  LeaseModification m;
  m.modification_type = type;
  m.effective_from_period = period;
  m.new_payment_amount = dec(payment);
  return m;
}

LeaseInput with(LeaseInput input, std::vector<LeaseModification> events) {
  input.modifications = std::move(events);
  return input;
}

LeaseInput rate_change_a() {
  LeaseModification m = event(ModificationType::FloatingRateChange, 0, "10237.42");
  m.effective_date = "2027-03-01";
  m.new_borrowing_rate_percent = 11.75;
  return with(lease_a(), {m});
}
LeaseInput partial_termination_a() {
  LeaseModification m = event(ModificationType::PartialTermination, 25, "6000.00");
  m.scope_decrease_percent = 40;
  m.new_borrowing_rate_percent = 10.5;
  return with(lease_a(), {m});
}
LeaseInput termination_a(const char* settlement) {
  LeaseModification m = event(ModificationType::EarlyTermination, 37, "0");
  if (settlement) m.settlement_amount = dec(settlement);
  return with(lease_a(), {m});
}
LeaseInput extension_a() {
  LeaseModification m = event(ModificationType::StructuralModification, 25, "9000.00");
  m.new_borrowing_rate_percent = 11;
  m.new_contract_end_date = "2032-02-29";
  return with(lease_a(), {m});
}
LeaseInput bulk_a() {
  LeaseModification m = event(ModificationType::AdHocPayment, 13, "10000.00");
  m.ad_hoc_payment_amount = dec("50000.00");
  return with(lease_a(), {m});
}
// A with its rate solved from the cash price; the entered 8.5 % is not its rate.
LeaseInput solved_a(std::vector<LeaseModification> events) {
  LeaseInput input = lease_a();
  input.financial.rate_source = RateSource::ImplicitCalculated;
  input.financial.cash_price_of_asset = dec("465248.27");
  input.financial.borrowing_rate_percent = 8.5;
  return with(input, std::move(events));
}
LeaseInput solved_cpi_a() { return solved_a({event(ModificationType::CpiIndexEscalation, 13, "10300.00")}); }
LeaseInput solved_rate_change_a() {
  LeaseModification m = event(ModificationType::FloatingRateChange, 13, "10673.00");
  m.new_borrowing_rate_percent = 14;
  return solved_a({m});
}

CompiledLease compiled(const LeaseInput& input) {
  auto result = compile_lease_input(input, 2);
  EXPECT_TRUE(result) << result.error();
  return result ? *result : CompiledLease{};
}

const AmortizationRow& row(const CompiledLease& c, std::uint32_t period) {
  return c.result.amortization.at(period - 1);
}

Decimal total_of(const CompiledLease& c, Decimal AmortizationRow::*field, std::uint32_t from = 1,
                 std::uint32_t to = 100000) {
  Decimal total;
  for (const AmortizationRow& r : c.result.amortization) {
    if (r.period >= from && r.period <= to) total = add(total, r.*field);
  }
  return total;
}

const LeaseDisclosureDetail& detail(const CompiledLease& c) { return *c.result.disclosure_detail; }

// ---- The figures -----------------------------------------------------------------

struct Figure {
  const char* name;
  LeaseInput (*fixture)();
  std::function<Decimal(const CompiledLease&)> engine;
  std::function<Decimal()> independent;
  const char* expected;
};

// The solved rate of the cash-price lease, as the engine's evidence gives it
// (the solver has its own tests); the remeasurement below is rolled by hand.
Decimal solved_rate() { return *compiled(solved_a({})).evidence.periodic_rate; }

std::vector<Figure> figures() {
  const Decimal pay = dec("10000.00");
  return {
      // Lease A.
      {"A liability", lease_a, [](auto& c) { return c.result.initial_lease_liability; }, liability_a, "465248.27"},
      {"A asset", lease_a, [](auto& c) { return c.result.initial_rou_asset; }, liability_a, "465248.27"},
      {"A row 1 interest", lease_a, [](auto& c) { return row(c, 1).interest_expense; },
       [] { return rows_a()[0].interest; }, "4070.92"},
      {"A row 1 capital", lease_a, [](auto& c) { return row(c, 1).capital_repayment; },
       [] { return rows_a()[0].capital; }, "5929.08"},
      {"A row 1 depreciation", lease_a, [](auto& c) { return row(c, 1).rou_depreciation; }, depreciation_a,
       "7754.14"},
      {"A row 60 opening", lease_a, [](auto& c) { return row(c, 60).opening_balance; },
       [] { return opening_a(60); }, "9913.26"},
      {"A row 60 interest", lease_a, [](auto& c) { return row(c, 60).interest_expense; },
       [] { return rows_a()[59].interest; }, "86.74"},
      {"A row 60 depreciation", lease_a, [](auto& c) { return row(c, 60).rou_depreciation; },
       [] { return asset_a(60); }, "7754.01"},
      {"A interest", lease_a, [](auto& c) { return total_of(c, &AmortizationRow::interest_expense); },
       [] { return sum_interest(rows_a()); }, "134751.73"},
      // At 2027-02-28 period 12 has ended and its instalment is paid on 2027-03-01.
      {"A liability at year end", lease_a, [](auto& c) { return detail(c).liability_split.total; },
       [] { return add(rows_a()[11].closing, dec("10000.00")); }, "400573.44"},
      {"A current", lease_a, [](auto& c) { return detail(c).liability_split.current; },
       [] {
         Decimal capital;
         for (int p = 13; p <= 24; ++p) capital = add(capital, rows_a()[static_cast<std::size_t>(p - 1)].capital);
         return add(capital, dec("10000.00"));
       },
       "92904.27"},
      {"A non-current", lease_a, [](auto& c) { return detail(c).liability_split.non_current; },
       [] { return rows_a()[23].closing; }, "307669.17"},
      {"A depreciation to year end", lease_a, [](auto& c) { return detail(c).rou_movement.depreciation; },
       [] { return mul(depreciation_a(), Decimal(12)); }, "93049.68"},
      {"A asset at year end", lease_a, [](auto& c) { return detail(c).rou_movement.at_reporting_date; },
       [] { return asset_a(13); }, "372198.59"},
      {"A within one year", lease_a, [](auto& c) { return detail(c).maturity_analysis[0].lease_liability; },
       [pay] { return mul(pay, Decimal(12)); }, "120000.00"},
      {"A year 4", lease_a, [](auto& c) { return detail(c).maturity_analysis[3].lease_liability; },
       [pay] { return mul(pay, Decimal(12)); }, "120000.00"},
      {"A year 5", lease_a, [](auto& c) { return detail(c).maturity_analysis[4].lease_liability; },
       [pay] { return pay; }, "10000.00"},
      {"A beyond five years", lease_a, [](auto& c) { return detail(c).maturity_analysis[5].lease_liability; },
       [] { return Decimal{}; }, "0"},

      // A in advance: the first instalment is paid at commencement.
      {"advance liability", lease_a_in_advance, [](auto& c) { return c.result.initial_lease_liability; },
       [pay] { return pv(pay, kRateA, 1, 59); }, "459319.19"},
      {"advance commencement", lease_a_in_advance, [](auto& c) { return c.result.commencement_payment; },
       [pay] { return pay; }, "10000.00"},
      {"advance asset", lease_a_in_advance, [](auto& c) { return c.result.initial_rou_asset; },
       [pay] { return add(pv(pay, kRateA, 1, 59), pay); }, "469319.19"},
      {"advance period 60 depreciation", lease_a_in_advance, [](auto& c) { return row(c, 60).rou_depreciation; },
       [pay] {
         const Decimal asset = add(pv(pay, kRateA, 1, 59), pay);
         return sub(asset, mul(c2(div(asset, Decimal(60))), Decimal(59)));
       },
       "7821.78"},
      {"advance liability at year end", lease_a_in_advance, [](auto& c) { return detail(c).liability_split.total; },
       // Period 12's instalment falls due on 2027-03-01.
       [pay] { return add(amortise(pv_exact(pay, kRateA, 1, 59), pay, kRateA, 12, false)[11].closing, pay); },
       "393990.96"},
      {"advance current", lease_a_in_advance, [](auto& c) { return detail(c).liability_split.current; },
       [pay] {
         auto rows = amortise(pv_exact(pay, kRateA, 1, 59), pay, kRateA, 24, false);
         return sub(rows[11].closing, rows[23].closing);
       },
       "83629.68"},
      {"advance non-current", lease_a_in_advance, [](auto& c) { return detail(c).liability_split.non_current; },
       [pay] { return add(amortise(pv_exact(pay, kRateA, 1, 59), pay, kRateA, 24, false)[23].closing, pay); },
       "310361.28"},

      // IFRS for SMEs: the fair value below the present value caps the liability.
      {"SME liability at fair value", [] { return sme_lease(PaymentTiming::Arrears, 145000); },
       [](auto& c) { return c.result.initial_lease_liability; }, [] { return dec("145000"); }, "145000"},
      {"SME row 1 interest", [] { return sme_lease(PaymentTiming::Arrears, 145000); },
       [](auto& c) { return row(c, 1).interest_expense; }, [] { return dec("1767.38"); }, "1767.38"},
      {"SME interest", [] { return sme_lease(PaymentTiming::Arrears, 145000); },
       [](auto& c) { return total_of(c, &AmortizationRow::interest_expense); },
       [] { return sub(mul(dec("5000.00"), Decimal(36)), dec("145000")); }, "35000.00"},
      {"SME uncapped present value", [] { return sme_lease(PaymentTiming::Arrears, 0); },
       [](auto& c) { return c.result.initial_lease_liability; },
       [] { return pv(dec("5000.00"), monthly("12"), 1, 36); }, "150537.53"},
      {"SME in advance liability", [] { return sme_lease(PaymentTiming::Advance, 140000); },
       [](auto& c) { return c.result.initial_lease_liability; },
       [] { return sub(dec("140000"), dec("5000.00")); }, "135000.00"},
      {"SME in advance liability credit", [] { return sme_lease(PaymentTiming::Advance, 140000); },
       [](auto& c) { return c.result.journals[0].lines[1].credit; }, [] { return dec("140000"); }, "140000.00"},
      {"SME commencement lease payment", [] { return sme_lease(PaymentTiming::Advance, 140000); },
       [](auto& c) {
         EXPECT_EQ(c.result.journals[1].title, "Commencement lease payment");
         return c.result.journals[1].lines[0].debit;
       },
       [] { return dec("5000.00"); }, "5000.00"},

      // A rate change at 2027-03-01 (period 13): the new instalment repays the liability.
      {"rate change adjustment", rate_change_a, [](auto& c) { return *row(c, 13).remeasurement_adjustment; },
       [] { return sub(pv(dec("10237.42"), monthly("11.75"), 1, 48), opening_a(13)); }, "0.00"},
      {"rate change row 13 interest", rate_change_a, [](auto& c) { return row(c, 13).interest_expense; },
       [] { return c2(mul(pv(dec("10237.42"), monthly("11.75"), 1, 48), monthly("11.75"))); }, "3824.36"},

      // 40 % of the scope given up in period 25, the rest at 6,000.00.
      {"partial liability derecognised", partial_termination_a,
       [](auto& c) { return *row(c, 25).scope_derecognition_liability; },
       [] { return c2(mul(opening_a(25), dec("0.4"))); }, "123067.67"},
      {"partial asset derecognised", partial_termination_a,
       [](auto& c) { return *row(c, 25).scope_derecognition_rou; }, [] { return c2(mul(asset_a(25), dec("0.4"))); },
       "111659.56"},
      {"partial gain", partial_termination_a, [](auto& c) { return *row(c, 25).modification_gain_loss; },
       [] { return sub(c2(mul(opening_a(25), dec("0.4"))), c2(mul(asset_a(25), dec("0.4")))); }, "11408.11"},
      {"partial adjustment", partial_termination_a, [](auto& c) { return *row(c, 25).remeasurement_adjustment; },
       [] { return sub(pv(dec("6000.00"), kRateA, 1, 36), sub(opening_a(25), c2(mul(opening_a(25), dec("0.4"))))); },
       "0.01"},
      {"partial depreciation", partial_termination_a, [](auto& c) { return row(c, 25).rou_depreciation; },
       [] {
         const Decimal rest = sub(asset_a(25), c2(mul(asset_a(25), dec("0.4"))));
         return c2(div(add(rest, dec("0.01")), Decimal(36)));
       },
       "4652.48"},

      // Termination in period 37.
      {"termination liability", [] { return termination_a(nullptr); },
       [](auto& c) { return *row(c, 37).scope_derecognition_liability; }, [] { return opening_a(37); }, "215628.58"},
      {"termination asset", [] { return termination_a(nullptr); },
       [](auto& c) { return *row(c, 37).scope_derecognition_rou; }, [] { return asset_a(37); }, "186099.23"},
      {"termination gain", [] { return termination_a(nullptr); },
       [](auto& c) { return *row(c, 37).modification_gain_loss; }, [] { return sub(opening_a(37), asset_a(37)); },
       "29529.35"},
      {"termination rows", [] { return termination_a(nullptr); },
       [](auto& c) { return Decimal(c.result.amortization.size()); }, [] { return Decimal(37); }, "37"},
      {"termination gain with 250 receivable", [] { return termination_a("-250"); },
       [](auto& c) { return *row(c, 37).modification_gain_loss; },
       [] { return add(sub(opening_a(37), asset_a(37)), dec("250")); }, "29779.35"},

      // Extension to 2032-02-29 in period 25 at 11 %: 48 more months from 2028-03-01.
      {"extension rows", extension_a, [](auto& c) { return Decimal(c.result.amortization.size()); },
       [] { return Decimal(24 + 48); }, "72"},
      {"extension adjustment", extension_a, [](auto& c) { return *row(c, 25).remeasurement_adjustment; },
       [] { return sub(pv(dec("9000.00"), monthly("11"), 1, 48), opening_a(25)); }, "40553.62"},
      {"extension depreciation to 71", extension_a,
       [](auto& c) {
         for (std::uint32_t p = 25; p <= 71; ++p) EXPECT_EQ(row(c, p).rou_depreciation, row(c, 25).rou_depreciation);
         return row(c, 71).rou_depreciation;
       },
       [] { return c2(div(add(asset_a(25), dec("40553.62")), Decimal(48))); }, "6660.47"},
      {"extension depreciation in 72", extension_a, [](auto& c) { return row(c, 72).rou_depreciation; },
       [] {
         const Decimal asset = add(asset_a(25), dec("40553.62"));
         return sub(asset, mul(c2(div(asset, Decimal(48))), Decimal(47)));
       },
       "6660.44"},
      {"extension depreciation at the old term end", extension_a,
       [](auto& c) { return row(c, 60).rou_depreciation; },
       [] { return c2(div(add(asset_a(25), dec("40553.62")), Decimal(48))); }, "6660.47"},

      // 50,000.00 extra in period 13, the instalment kept.
      {"bulk period 53 payment", bulk_a, [](auto& c) { return row(c, 53).payment; },
       [pay] {
         Roll at = rows_a()[11];
         for (int p = 13; p < 53; ++p) {
           at = roll(at.closing, at.exact_closing, p == 13 ? add(pay, dec("50000.00")) : pay, kRateA, false);
         }
         const Decimal opening = at.closing;
         return c2(add(opening, c2(mul(opening, kRateA))));
       },
       "6767.49"},
      {"bulk period 53 closing", bulk_a, [](auto& c) { return row(c, 53).closing_balance; },
       [] { return Decimal{}; }, "0"},
      {"bulk payments 54 to 60", bulk_a, [](auto& c) { return total_of(c, &AmortizationRow::payment, 54, 60); },
       [] { return Decimal{}; }, "0"},
      {"bulk interest 54 to 60", bulk_a,
       [](auto& c) { return total_of(c, &AmortizationRow::interest_expense, 54, 60); }, [] { return Decimal{}; },
       "0"},
      {"bulk capital", bulk_a, [](auto& c) { return total_of(c, &AmortizationRow::capital_repayment); },
       liability_a, "465248.27"},

      // The solved rate stays in use through an IFRS 16 CPI escalation.
      {"solved CPI adjustment", solved_cpi_a, [](auto& c) { return *row(c, 13).remeasurement_adjustment; },
       [] {
         const Decimal r = solved_rate();
         auto before = amortise(pv_exact(dec("10000.00"), r, 1, 60), dec("10000.00"), r, 12, false);
         return sub(pv(dec("10300.00"), r, 1, 48), before[11].closing);
       },
       "11717.21"},
      {"solved CPI period 60 interest", solved_cpi_a, [](auto& c) { return row(c, 60).interest_expense; },
       [] {
         const Decimal r = solved_rate();
         return amortise(pv_exact(dec("10300.00"), r, 1, 48), dec("10300.00"), r, 48, true)[47].interest;
       },
       "89.35"},
      // A revised rate ends the solved rate's use: 14 % from period 13 on.
      {"solved rate change period 13 interest", solved_rate_change_a,
       [](auto& c) { return row(c, 13).interest_expense; },
       [] { return c2(mul(pv(dec("10673.00"), monthly("14"), 1, 48), monthly("14"))); }, "4556.69"},
      {"solved rate change period 60 interest", solved_rate_change_a,
       [](auto& c) { return row(c, 60).interest_expense; },
       [] {
         return amortise(pv_exact(dec("10673.00"), monthly("14"), 1, 48), dec("10673.00"), monthly("14"), 48, true)[47]
             .interest;
       },
       "123.08"},
      {"solved rate change periods 58 to 60 payments", solved_rate_change_a,
       [](auto& c) { return total_of(c, &AmortizationRow::payment, 58, 60); },
       [] { return mul(dec("10673.00"), Decimal(3)); }, "32019.00"},
  };
}

TEST(LeaseCompilationFigures, EngineAndIndependentCalculationAgreeWithTheFigures) {
  for (const Figure& figure : figures()) {
    SCOPED_TRACE(figure.name);
    auto c = compile_lease_input(figure.fixture(), 2);
    ASSERT_TRUE(c) << c.error();
    const Decimal expected = dec(figure.expected);
    EXPECT_EQ(figure.engine(*c), expected) << figure.engine(*c).to_text();
    EXPECT_EQ(figure.independent(), expected) << figure.independent().to_text();
  }
}

TEST(LeaseCompilation, RowsAndTextsOfLeaseA) {
  const CompiledLease a = compiled(lease_a());
  EXPECT_EQ(a.evidence.source, AppliedRateSource::IncrementalBorrowing);
  EXPECT_EQ(*a.evidence.periodic_rate, kRateA);
  EXPECT_FALSE(a.solved_implicit_rate());
  EXPECT_EQ(row(a, 60).closing_balance, Decimal{});
  EXPECT_EQ(row(a, 60).rou_carrying_amount, Decimal{});
  ASSERT_EQ(a.result.maturity_analysis.size(), 6u);
  EXPECT_EQ(a.result.maturity_analysis, detail(a).maturity_analysis);
  EXPECT_EQ(detail(a).reporting_date, "2027-02-28");
  const std::string& note = a.result.disclosure_note;
  EXPECT_NE(note.find("under IFRS 16. At commencement, the lease liability measured at the present value of lease "
                      "payments was R 465,248.27 and the right-of-use asset was R 465,248.27. The lease runs for 60 "
                      "months from 2026-03-01 to 2031-02-28. The discount rate applied is the incremental borrowing "
                      "rate (entered annual rate 10.50%, divided by the number of payment periods per year). The "
                      "equivalent effective annual rate is 11.02%."),
            std::string::npos)
      << note;
  EXPECT_NE(note.find(" The first reporting date after commencement is 2027-02-28. At that date, total lease "
                      "liability is R 400,573.44 (current R 92,904.27; non-current R 307,669.17) and the right-of-use "
                      "asset is R 372,198.59. Undiscounted future lease payments mature as follows: Within one year: "
                      "R 120,000.00; Year 2: R 120,000.00; Year 3: R 120,000.00; Year 4: R 120,000.00; Year 5: "
                      "R 10,000.00; Beyond five years: R 0.00. Book depreciation"),
            std::string::npos)
      << note;
  const CompiledLease advance = compiled(lease_a_in_advance());
  EXPECT_EQ(row(advance, 60).period_label, "Period 60 \u2014 depreciation only");
  EXPECT_EQ(row(advance, 59).closing_balance, Decimal{});
}

TEST(LeaseCompilation, SolvedRateEvidence) {
  const CompiledLease solved = compiled(solved_a({}));
  EXPECT_EQ(solved.evidence.source, AppliedRateSource::ImplicitCalculated);
  EXPECT_EQ(solved.evidence.solver_revision, std::string(kImplicitRateSolverRevision));
  EXPECT_EQ(solved.solved_implicit_rate(), solved.evidence.periodic_rate);
  EXPECT_EQ(applied_rate_source_name(solved.evidence.source), "implicitCalculated");
  // The solved rate reproduces the cash price, so it stands in for 10.5 %.
  EXPECT_EQ(row(solved, 1).interest_expense, dec("4070.92"));
}

TEST(LeaseCompilation, EventNotesAndJournals) {
  const CompiledLease receivable = compiled(termination_a("-250"));
  const AmortizationRow& last = row(receivable, 37);
  EXPECT_EQ(last.modification_note, "Early termination \u2014 settlement receivable 250.00; full derecognition");
  EXPECT_EQ(last.termination_settlement, dec("-250"));
  EXPECT_FALSE(last.remeasurement_adjustment);
  bool found = false;
  for (const JournalEntry& entry : receivable.result.journals) {
    if (entry.title != "Early termination") continue;
    found = true;
    ASSERT_EQ(entry.lines.size(), 4u);
    EXPECT_EQ(entry.lines[2].account, "Settlement receivable");
    EXPECT_EQ(entry.lines[2].debit, dec("250"));
    EXPECT_EQ(entry.lines[3].account, "Gain on lease termination");
    EXPECT_EQ(entry.lines[3].credit, dec("29779.35"));
  }
  EXPECT_TRUE(found);
  const CompiledLease none = compiled(termination_a(nullptr));
  EXPECT_EQ(row(none, 37).modification_note,
            "Early termination \u2014 full derecognition of lease liability and ROU asset");
  EXPECT_EQ(row(none, 37).termination_settlement, Decimal{});
  const CompiledLease rate = compiled(rate_change_a());
  EXPECT_EQ(row(rate, 13).modification_note, "Floating rate change \u2014 payment 10237.42, rate 11.75% p.a.");
  // Every entry balances.
  for (const LeaseInput& input : {lease_a(), lease_a_in_advance(), partial_termination_a(), extension_a(), bulk_a(),
                                  termination_a("-250"), sme_lease(PaymentTiming::Advance, 140000)}) {
    for (const JournalEntry& entry : compiled(input).result.journals) {
      Decimal debit, credit;
      for (const JournalLine& line : entry.lines) {
        debit = add(debit, line.debit);
        credit = add(credit, line.credit);
      }
      EXPECT_EQ(debit, credit) << entry.title << " " << entry.period_label.value_or("");
    }
  }
}

TEST(LeaseCompilation, PrepaymentLinesRoundAfterTheCentTest) {
  struct Case {
    const char* prepayment;
    const char* line;  // nullptr: no line
  };
  for (const Case& c : std::vector<Case>{{"0.004", nullptr}, {"0.005", nullptr}, {"0.015", "0.02"},
                                         {"0.025", "0.02"}}) {
    SCOPED_TRACE(c.prepayment);
    LeaseInput input = lease_a();
    input.prepayments_at_commencement = dec(c.prepayment);
    const CompiledLease lease = compiled(input);
    const JournalEntry& initial = lease.result.journals.at(0);
    const JournalLine* prepaid = nullptr;
    for (const JournalLine& line : initial.lines) {
      if (line.narration == "Prepayments at commencement (IFRS 16.24(a))") prepaid = &line;
    }
    if (!c.line) {
      EXPECT_EQ(prepaid, nullptr);
    } else {
      ASSERT_NE(prepaid, nullptr);
      EXPECT_EQ(prepaid->credit, dec(c.line));
      EXPECT_EQ(prepaid->account, "Bank / Creditors");
    }
  }
}

TEST(LeaseCompilation, Failures) {
  struct Case {
    const char* name;
    LeaseInput input;
    std::string message;
  };
  LeaseModification bulk = event(ModificationType::AdHocPayment, 13, "10000.00");
  bulk.ad_hoc_payment_amount = dec("1000.00");
  LeaseModification rate = event(ModificationType::FloatingRateChange, 13, "10000.00");
  rate.new_borrowing_rate_percent = 11;
  LeaseModification shrink = event(ModificationType::ScopeIncrease, 25, "100.00");
  shrink.new_borrowing_rate_percent = 10.5;
  LeaseModification late = event(ModificationType::FloatingRateChange, 61, "10000.00");
  late.new_borrowing_rate_percent = 11;
  LeaseModification large = bulk;
  large.ad_hoc_payment_amount = dec("500000.00");
  const std::vector<Case> cases = {
      {"two events in a bulk period", with(lease_a(), {rate, bulk}),
       "An additional / bulk payment cannot share schedule period 13 with another modification. Record each event "
       "on its own date."},
      {"two bulk payments", with(lease_a(), {bulk, bulk}),
       "An additional / bulk payment cannot share schedule period 13 with another modification. Record each event "
       "on its own date."},
      {"scope increase below the asset floor", with(lease_a(), {shrink}),
       "Scope increase: liability movement (" + sub(pv(dec("100.00"), kRateA, 1, 36), opening_a(25)).to_text() +
           ") must equal ROU movement (" + asset_a(25).negated().to_text() + ") per IFRS 16.45."},
      {"fair value below the commencement payment", sme_lease(PaymentTiming::Advance, 4000),
       "The Section 20.9 recognition amount is less than the commencement payment. Review the fair value and "
       "contractual payments."},
      {"event beyond the final period", with(lease_a(), {late}),
       "Modification 'FloatingRateChange' takes effect from period 61, which is beyond the final schedule period "
       "(60). Correct the effective date/period or remove the modification."},
      {"bulk payment above the payoff", with(lease_a(), {large}),
       "Additional / bulk payment of 500000.00 plus this period's instalment exceeds the remaining lease liability "
       "of " + c2(add(opening_a(13), c2(mul(opening_a(13), kRateA)))).to_text() +
           " (including interest for the period). Reduce the additional amount."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = compile_lease_input(c.input, 2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  // Bulk payments in different periods pass.
  LeaseModification later = bulk;
  later.effective_from_period = 14;
  EXPECT_TRUE(compile_lease_input(with(lease_a(), {bulk, later}), 2));
}

TEST(LeaseCompilation, SmeIndexEscalationIsContingentRentOnly) {
  LeaseInput input = sme_lease(PaymentTiming::Arrears, 145000);
  const CompiledLease plain = compiled(input);
  input.modifications = {event(ModificationType::CpiIndexEscalation, 13, "4900.00")};
  const CompiledLease escalated = compiled(input);
  EXPECT_EQ(row(escalated, 13).contingent_rent, dec("-100.00"));
  EXPECT_EQ(row(escalated, 13).remeasurement_adjustment, Decimal{});
  for (std::uint32_t p = 1; p <= 36; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(row(escalated, p).closing_balance, row(plain, p).closing_balance);
    EXPECT_EQ(row(escalated, p).payment, row(plain, p).payment);
  }
  EXPECT_NE(escalated.result.disclosure_note.find("Structured contingent rent is recorded for 1 period(s), totalling "
                                                  "-R 100.00."),
            std::string::npos);
  bool swapped = false;
  for (const JournalEntry& entry : escalated.result.journals) {
    if (entry.title != "Contingent rent \u2014 CPI / index escalation") continue;
    swapped = entry.lines[0].credit == dec("100.00") && entry.lines[1].debit == dec("100.00");
  }
  EXPECT_TRUE(swapped);
}

TEST(LeaseCompilation, TwoCompilesAreIdentical) {
  for (const LeaseInput& input : {lease_a(), extension_a(), bulk_a(), solved_cpi_a(),
                                  sme_lease(PaymentTiming::Advance, 140000)}) {
    EXPECT_EQ(compiled(input), compiled(input));
  }
}

// ---- Long terms and what the last row closes on -----------------------------------

// The last row repays its opening balance; what its interest differs from
// the period's interest on that balance is the rounding the schedule closes on.
Decimal last_row_adjustment(const CompiledLease& c, const Decimal& r) {
  const AmortizationRow& last = c.result.amortization.back();
  return sub(last.interest_expense, c2(mul(last.opening_balance, r)));
}

LeaseInput level_lease(const char* start, const char* end) {
  LeaseInput input = lease_a();
  input.contract.start_date = start;
  input.contract.contract_end_date = end;
  return input;
}

LeaseInput stepped_end_in_advance() {
  LeaseModification m = event(ModificationType::StructuralModification, 55, "1300.00");
  m.new_borrowing_rate_percent = 10.5;
  m.new_contract_end_date = "2031-02-28";
  std::vector<CustomPaymentEntry> steps;
  const char* amounts[] = {"1300.00", "1250.00", "1200.00", "1150.00", "1100.00", "1050.00"};
  for (std::uint32_t k = 0; k < 6; ++k) steps.push_back({55 + k, dec(amounts[k]), std::nullopt});
  m.remaining_payments = steps;
  return with(lease_a_in_advance(), {m});
}

LeaseInput restated_bulk_a(const char* instalment) {
  LeaseModification m = event(ModificationType::AdHocPayment, 13, instalment);
  m.ad_hoc_payment_amount = dec("50000.00");
  return with(lease_a(), {m});
}

TEST(LeaseCompilation, LongTermsCloseOnARoundingAmount) {
  struct Case {
    const char* name;
    LeaseInput input;
    std::size_t rows;
    Decimal last_rate;  // the periodic rate of the last row
  };
  LeaseModification rate_2049 = event(ModificationType::FloatingRateChange, 0, "10500.00");
  rate_2049.effective_date = "2049-12-01";
  rate_2049.new_borrowing_rate_percent = 11.75;
  const std::vector<Case> cases = {
      // Was: every row repaid 0.00 and row 3,600 booked -1,132,857.14 of interest.
      {"level 1900 to 2199", level_lease("1900-01-01", "2199-12-31"), 3600, kRateA},
      // Was: row 1,188 booked -678.53.
      {"99-year ground lease", level_lease("2026-03-01", "2125-02-28"), 1188, kRateA},
      // Was: row 59 booked negative interest and row 60 paid 1,050.00 against a zero balance.
      {"stepped end in advance", stepped_end_in_advance(), 60, kRateA},
      {"rate change in 2049 on the 1900 to 2199 lease", with(level_lease("1900-01-01", "2199-12-31"), {rate_2049}),
       3600, monthly("11.75")},
      {"restated instalment that settles", restated_bulk_a("8736.95"), 60, kRateA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledLease lease = compiled(c.input);
    ASSERT_EQ(lease.result.amortization.size(), c.rows);
    Decimal capital;
    for (const AmortizationRow& r : lease.result.amortization) {
      SCOPED_TRACE(r.period_label);
      ASSERT_FALSE(r.interest_expense.is_negative()) << r.interest_expense.to_text();
      ASSERT_FALSE(r.closing_balance.is_negative());
      EXPECT_EQ(sub(r.opening_balance, r.capital_repayment), r.closing_balance);
      EXPECT_EQ(add(r.interest_expense, r.capital_repayment), r.payment);
      // No row pays against a balance already repaid.
      EXPECT_TRUE(!r.opening_balance.is_zero() || r.payment.is_zero());
      capital = add(capital, r.capital_repayment);
    }
    const Decimal adjustment = last_row_adjustment(lease, c.last_rate);
    std::cout << c.name << ": last row " << lease.result.amortization.back().period_label << " opening "
              << lease.result.amortization.back().opening_balance.to_text() << " interest "
              << lease.result.amortization.back().interest_expense.to_text() << ", adjustment "
              << adjustment.to_text() << "\n";
    EXPECT_LT(adjustment.abs(), Decimal(1)) << adjustment.to_text();
  }
  // The long level lease: the liability is the value of 3,600 payments and
  // the first row repays a little of it.
  const CompiledLease longest = compiled(level_lease("1900-01-01", "2199-12-31"));
  EXPECT_EQ(longest.result.initial_lease_liability, pv(dec("10000.00"), kRateA, 1, 3600));
  EXPECT_EQ(row(longest, 3600).opening_balance, pv(dec("10000.00"), kRateA, 1, 1));
  // The rate change of 2049 is placed in period 1,800.
  const CompiledLease changed = compiled(with(level_lease("1900-01-01", "2199-12-31"), {rate_2049}));
  EXPECT_TRUE(row(changed, 1800).modification_type);
  EXPECT_EQ(row(changed, 1800).payment, dec("10500.00"));
}

TEST(LeaseCompilation, RestatedInstalmentThatCannotSettleIsRefused) {
  // A's period 13 pays the restated instalment and the bulk 50,000.00 on its
  // opening; the 48 instalments of rows 13 to 60 must repay what it opens on
  // less the bulk payment. (Measured after row 13 paid 8,500.00, the figure
  // was 8,736.95, which over-settles.)
  const std::vector<Roll> before = rows_a();
  const Roll at = roll(before[11].closing, before[11].exact_closing, dec("58500.00"), kRateA, false);
  const Decimal extra = div(dec("50000.00"), add(Decimal(1), kRateA));
  const Decimal annuity = pv_exact(Decimal(1), kRateA, 1, 48);
  const Decimal settling = div(sub(before[11].exact_closing, extra), annuity).round_dp(2, RoundingMode::Ceiling);
  EXPECT_EQ(settling, dec("8730.94"));
  auto refused = compile_lease_input(restated_bulk_a("8500.00"), 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The ongoing instalment of 8500.00 after the additional / bulk payment does not settle "
                             "the remaining lease liability of " + at.closing.to_text() +
                             " by the final period (60): an ongoing instalment of 8730.94 settles it. Enter that "
                             "instalment, or keep the instalment and enter only the extra cash.");
  // Taken exactly from the instalment named, a cent below it refused.
  EXPECT_TRUE(compile_lease_input(restated_bulk_a("8730.94"), 2));
  EXPECT_TRUE(compile_lease_input(restated_bulk_a("8736.94"), 2));
  EXPECT_FALSE(compile_lease_input(restated_bulk_a("8730.93"), 2));
  // More than settles ends the schedule early, as the kept instalment does.
  const CompiledLease early = compiled(restated_bulk_a("9500.00"));
  EXPECT_LT(early.result.amortization.back().period, 60u + 1);
  EXPECT_EQ(total_of(early, &AmortizationRow::capital_repayment), liability_a());
}

// ---- Schedules that close on what the rows still owe ------------------------------
// Each schedule books no negative interest in any row, and the row that
// repays the balance books the period's interest on its opening to within a
// cent per row of the schedule: the rounding it closes on.

// The row that repays the balance: the last that opens on one.
const AmortizationRow& repaying_row(const CompiledLease& c) {
  for (auto it = c.result.amortization.rbegin(); it != c.result.amortization.rend(); ++it) {
    if (it->opening_balance.is_positive()) return *it;
  }
  return c.result.amortization.front();
}

// Structural change in row 12: 382 stepped payments from 55,554.73 rising by
// 10.00 a row, at 10.5 %, to 2058-11-30 (row 393).
Decimal stepped_amount(std::uint32_t p) { return add(dec("55554.73"), mul(dec("10.00"), Decimal(p - 12))); }
LeaseInput stepped_from_row_12() {
  LeaseModification m = event(ModificationType::StructuralModification, 12, "55554.73");
  m.new_borrowing_rate_percent = 10.5;
  m.new_contract_end_date = "2058-11-30";
  std::vector<CustomPaymentEntry> steps;
  for (std::uint32_t p = 12; p <= 393; ++p) steps.push_back({p, stepped_amount(p), std::nullopt});
  m.remaining_payments = steps;
  return with(lease_a(), {m});
}
// ... and 91,255.17 paid beside them in row 115, the instalment kept.
LeaseInput bulk_over_stepped() {
  LeaseInput input = stepped_from_row_12();
  LeaseModification bulk = event(ModificationType::AdHocPayment, 115, "55554.73");
  bulk.ad_hoc_payment_amount = dec("91255.17");
  input.modifications.push_back(bulk);
  return input;
}

// The value at the opening of row `from` of A's payments of rows from..to
// (each at its row's end) and of `terminal` at the end of row `end`.
Decimal value_from(int from, int to, const Decimal& payment, const Decimal& terminal, int end) {
  const Decimal r = kRateA;
  Decimal value = pv_exact(payment, r, 1, to - from + 1);
  Decimal factor(1);
  for (int t = from; t <= end; ++t) factor = mul(factor, add(Decimal(1), r));
  return add(value, div(terminal, factor));
}

LeaseInput taken_over(LeaseInput input, const char* date, const Decimal& liability, const char* rou) {
  input.migration = LeaseMigration{date, c2(liability), dec(rou)};
  return input;
}
// A taken over at 2027-03-01 (row 13) with the balance its own contract
// leaves there, with 100,000.00 of balloon in row 60.
LeaseInput balloon_taken_over() {
  LeaseInput input = lease_a();
  input.financial.balloon_payment = dec("100000.00");
  return taken_over(input, "2027-03-01", value_from(13, 60, dec("10000.00"), dec("100000.00"), 60), "372198.59");
}
// A in advance with a guaranteed residual of 50,000.00, taken over in row 13:
// rows 13 to 59 pay the instalments, row 60 the residual.
LeaseInput residual_taken_over_in_advance() {
  LeaseInput input = lease_a_in_advance();
  input.financial.guaranteed_residual = dec("50000.00");
  return taken_over(input, "2027-03-01", value_from(13, 59, dec("10000.00"), dec("50000.00"), 60), "372198.59");
}
// A in advance at 0 % with six months deferred, taken over in row 3: rows 3
// to 5 are still deferred, rows 6 to 59 pay 54 instalments.
LeaseInput deferred_at_zero_taken_over() {
  LeaseInput input = lease_a_in_advance();
  input.financial.borrowing_rate_percent = 0;
  input.financial.deferred_period_months = 6;
  return taken_over(input, "2026-05-01", dec("540000.00"), "300000.00");
}
// A in advance taken over in its last period, 2031-02-01 (row 60).
LeaseInput taken_over_in_the_last_period() {
  return taken_over(lease_a_in_advance(), "2031-02-01", dec("9913.26"), "7821.78");
}
// 20 years at 22 % taken over after a year: the instalment re-derived over
// the 228 rows left, in cents, leaves a rounding that grows at 22 %.
LeaseInput rounding_taken_over() {
  LeaseInput input = level_lease("2026-03-01", "2046-02-28");
  input.financial.borrowing_rate_percent = 22;
  input.financial.payment_amount = dec("18500.00");
  return taken_over(input, "2027-03-01", dec("997771.03"), "900000.00");
}
// 300 years at 22 %: the payment is the interest on the liability (payment ÷
// rate), so the rows repay nothing until the last decades.
LeaseInput three_centuries_at_22(PaymentInterval interval, const char* payment) {
  LeaseInput input = level_lease("1900-02-01", "2199-12-31");
  input.financial.borrowing_rate_percent = 22;
  input.financial.payment_interval = interval;
  input.financial.payment_amount = dec(payment);
  return input;
}

// The instalment that, restated with A's bulk payment of 50,000.00 in row
// 13, settles the liability that row opens on: rows 13 to 60 pay it.
Decimal settling_instalment_a() {
  const Decimal opening = rows_a()[11].exact_closing;
  const Decimal extra = div(dec("50000.00"), add(Decimal(1), kRateA));
  return div(sub(opening, extra), pv_exact(Decimal(1), kRateA, 1, 48)).round_dp(2, RoundingMode::Ceiling);
}

// A lease taken over in row 13 with a liability below the value of the
// balloon and guaranteed residual its rows still pay is refused, naming both
// figures: no instalment repays it. At or above that value it is taken, and
// no row pays less than nothing.
TEST(LeaseCompilation, LiabilityAtImportBelowItsTerminalCashIsRefused) {
  struct Case {
    const char* name;
    PaymentTiming timing;
    double percent;
    const char* balloon;
    const char* residual;
    const char* liability;
    std::optional<Decimal> refused_under;  // the value named, when refused
  };
  const Decimal both = dec("100000.00");
  const std::vector<Case> cases = {
      {"a balloon and a residual", PaymentTiming::Arrears, 10.5, "80000.00", "20000.00", "60000.00",
       c2(value_from(13, 60, Decimal{}, both, 60))},
      {"a residual at 0 %", PaymentTiming::Arrears, 0, nullptr, "38543.48", "31675.36", dec("38543.48")},
      {"a residual in advance", PaymentTiming::Advance, 10.5, nullptr, "50000.00", "30000.00",
       c2(value_from(13, 59, Decimal{}, dec("50000.00"), 60))},
      {"a residual at 0 % met exactly", PaymentTiming::Arrears, 0, nullptr, "38543.48", "38543.48", std::nullopt},
      {"a residual at 0 % and more", PaymentTiming::Arrears, 0, nullptr, "38543.48", "300000.00", std::nullopt},
      {"a balloon and a residual and more", PaymentTiming::Arrears, 10.5, "80000.00", "20000.00", "400000.00",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = lease_a();
    input.financial.payment_frequency = c.timing;
    input.financial.borrowing_rate_percent = c.percent;
    if (c.balloon) input.financial.balloon_payment = dec(c.balloon);
    if (c.residual) input.financial.guaranteed_residual = dec(c.residual);
    input = taken_over(input, "2027-03-01", dec(c.liability), "300000.00");
    auto compiled_input = compile_lease_input(input, 2);
    if (c.refused_under) {
      ASSERT_FALSE(compiled_input);
      EXPECT_EQ(compiled_input.error(), "Liability at import (" + std::string(c.liability) +
                                            ") is less than the present value of the balloon payment and guaranteed "
                                            "residual value still due (" + c.refused_under->to_text() +
                                            "). Check the liability at import and the amounts due at the end of the "
                                            "lease.");
      continue;
    }
    ASSERT_TRUE(compiled_input) << compiled_input.error();
    Decimal capital;
    for (const AmortizationRow& row : compiled_input->result.amortization) {
      SCOPED_TRACE(row.period_label);
      ASSERT_FALSE(row.payment.is_negative());
      ASSERT_FALSE(row.interest_expense.is_negative()) << row.interest_expense.to_text();
      if (row.period >= 13) capital = add(capital, row.capital_repayment);
    }
    EXPECT_EQ(capital, dec(c.liability));
  }
}

TEST(LeaseCompilation, SchedulesCloseOnWhatTheRowsStillOwe) {
  struct Case {
    const char* name;
    LeaseInput input;
    Decimal rate;  // the periodic rate of the repaying row
    std::function<void(const CompiledLease&)> shows;
  };
  const Decimal cent = dec("0.01");
  const std::vector<Case> cases = {
      // Was: the bulk payment cleared the stepped table, the rows fell back to
      // 55,554.73 and the final row booked large negative interest.
      {"bulk payment over stepped payments", bulk_over_stepped(), kRateA,
       [&](const CompiledLease& c) {
         EXPECT_EQ(row(c, 115).payment, add(stepped_amount(115), dec("91255.17"))) << row(c, 115).payment.to_text();
         // The stepped payments stay due after it, and the extra cash ends
         // the schedule sooner: the rows repay the liability row 12 measured.
         const AmortizationRow& last = repaying_row(c);
         EXPECT_LT(last.period, 393u);
         for (std::uint32_t p = 116; p < last.period; ++p) {
           ASSERT_EQ(row(c, p).payment, stepped_amount(p)) << p;
         }
         EXPECT_LE(last.payment, stepped_amount(last.period));
         EXPECT_EQ(total_of(c, &AmortizationRow::payment, last.period + 1), Decimal{});
         const CompiledLease alone = compiled(stepped_from_row_12());
         EXPECT_EQ(total_of(c, &AmortizationRow::capital_repayment, 12),
                   total_of(alone, &AmortizationRow::capital_repayment, 12));
       }},
      // Was: the instalment re-derived at import repaid the balloon as well,
      // and row 60 booked the balloon as interest.
      {"migrated lease with a balloon", balloon_taken_over(), kRateA,
       [&](const CompiledLease& c) {
         // The balance is the contract's own, so the contract's instalment.
         EXPECT_EQ(row(c, 13).payment, dec("10000.00")) << row(c, 13).payment.to_text();
         EXPECT_EQ(row(c, 59).payment, dec("10000.00")) << row(c, 59).payment.to_text();
         EXPECT_LE(sub(row(c, 60).payment, dec("110000.00")).abs(), mul(cent, Decimal(48)));
         EXPECT_LT(row(c, 60).interest_expense, dec("1000.00"));
       }},
      {"migrated lease with a guaranteed residual in advance", residual_taken_over_in_advance(), kRateA,
       [&](const CompiledLease& c) {
         EXPECT_EQ(row(c, 13).payment, dec("10000.00")) << row(c, 13).payment.to_text();
         EXPECT_EQ(row(c, 59).payment, dec("10000.00")) << row(c, 59).payment.to_text();
         EXPECT_LE(sub(row(c, 60).payment, dec("50000.00")).abs(), mul(cent, Decimal(48)));
         EXPECT_LT(row(c, 60).interest_expense, dec("500.00"));
       }},
      // Was: the instalment was spread over every row left, deferred or not.
      {"0 % advance lease with a deferral", deferred_at_zero_taken_over(), Decimal{},
       [&](const CompiledLease& c) {
         EXPECT_EQ(total_of(c, &AmortizationRow::payment, 3, 5), Decimal{});
         for (std::uint32_t p = 6; p <= 59; ++p) ASSERT_EQ(row(c, p).payment, dec("10000.00")) << p;
         EXPECT_EQ(total_of(c, &AmortizationRow::interest_expense, 3), Decimal{});
         EXPECT_EQ(total_of(c, &AmortizationRow::capital_repayment, 3), dec("540000.00"));
       }},
      // Was: row 60 carried no payment and booked negative capital.
      {"lease imported in the last period of an advance lease", taken_over_in_the_last_period(), kRateA,
       [&](const CompiledLease& c) {
         ASSERT_EQ(c.result.amortization.size(), 60u);
         EXPECT_EQ(row(c, 60).capital_repayment, dec("9913.26")) << row(c, 60).capital_repayment.to_text();
         EXPECT_EQ(row(c, 60).interest_expense, c2(mul(dec("9913.26"), kRateA)))
             << row(c, 60).interest_expense.to_text();
         EXPECT_EQ(row(c, 60).closing_balance, Decimal{}) << row(c, 60).closing_balance.to_text();
       }},
      // Was: the instalment's rounding, grown at 22 %, was booked as the last
      // row's interest.
      {"rounding of a derived instalment", rounding_taken_over(), monthly("22"),
       [&](const CompiledLease& c) {
         const Decimal instalment = row(c, 13).payment;
         for (std::uint32_t p = 13; p < 240; ++p) ASSERT_EQ(row(c, p).payment, instalment) << p;
         const AmortizationRow& last = row(c, 240);
         EXPECT_EQ(last.payment, add(last.opening_balance, c2(mul(last.opening_balance, monthly("22")))))
             << last.payment.to_text();
       }},
      // Was: every row repaid 0.00 and row 3,599 booked -562,153.38 of interest.
      {"300 years monthly at 22 %", three_centuries_at_22(PaymentInterval::Monthly, "10498.62"), monthly("22"),
       [&](const CompiledLease& c) {
         ASSERT_EQ(c.result.amortization.size(), 3599u);
         EXPECT_EQ(c.result.initial_lease_liability, dec("572652.00")) << c.result.initial_lease_liability.to_text();
         // The last row opens on the value of its own payment.
         const Decimal value = div(dec("10498.62"), add(Decimal(1), monthly("22")));
         EXPECT_LE(sub(row(c, 3599).opening_balance, value).abs(), cent);
       }},
      // Was: row 1,200 booked large negative interest.
      {"300 years quarterly at 22 %", three_centuries_at_22(PaymentInterval::Quarterly, "31495.86"),
       div(dec("22"), Decimal(400)),
       [&](const CompiledLease& c) {
         ASSERT_EQ(c.result.amortization.size(), 1200u);
         EXPECT_EQ(c.result.initial_lease_liability, dec("572652.00")) << c.result.initial_lease_liability.to_text();
       }},
      // The highest annual rate at which 1900 to 2199 can be measured, in
      // advance: the value still due holds there too.
      {"300 years annually at 24.5 % in advance",
       [] {
         LeaseInput input = three_centuries_at_22(PaymentInterval::Annually, "10000.00");
         input.financial.borrowing_rate_percent = 24.5;
         input.financial.payment_frequency = PaymentTiming::Advance;
         return input;
       }(),
       dec("0.245"), [&](const CompiledLease& c) { ASSERT_EQ(c.result.amortization.size(), 300u); }},
      // Was: the refusal named 8,736.95, which over-settles (the last row paid
      // only 8,380.06), while it took instalments from 8,730.92.
      {"restated instalment the refusal names", restated_bulk_a(settling_instalment_a().to_text().c_str()), kRateA,
       [&](const CompiledLease& c) {
         const Decimal named = settling_instalment_a();
         EXPECT_LE(sub(row(c, 60).payment, named).abs(), mul(cent, Decimal(48)));
         const Decimal short_by_a_cent = sub(named, cent);
         auto refused = compile_lease_input(restated_bulk_a(short_by_a_cent.to_text().c_str()), 2);
         ASSERT_FALSE(refused);
         EXPECT_NE(refused.error().find(": an ongoing instalment of " + named.to_text() + " settles it."),
                   std::string::npos)
             << refused.error();
       }},
  };
  // One case's checks; a failed one ends that case only.
  auto check = [&](const Case& c) {
    auto result = compile_lease_input(c.input, 2);
    ASSERT_TRUE(result) << result.error();
    const CompiledLease& lease = *result;
    for (const AmortizationRow& r : lease.result.amortization) {
      SCOPED_TRACE(r.period_label);
      ASSERT_FALSE(r.interest_expense.is_negative()) << r.interest_expense.to_text();
      ASSERT_FALSE(r.capital_repayment.is_negative()) << r.capital_repayment.to_text();
      ASSERT_FALSE(r.closing_balance.is_negative());
      EXPECT_EQ(sub(r.opening_balance, r.capital_repayment), r.closing_balance);
      EXPECT_EQ(add(r.interest_expense, r.capital_repayment), r.payment);
    }
    EXPECT_EQ(lease.result.amortization.back().closing_balance, Decimal{});
    const AmortizationRow& last = repaying_row(lease);
    const Decimal adjustment = sub(last.interest_expense, c2(mul(last.opening_balance, c.rate)));
    const Decimal bound = mul(cent, Decimal(lease.result.amortization.size()));
    EXPECT_LE(adjustment.abs(), bound) << last.period_label << " opens on " << last.opening_balance.to_text()
                                       << " and books " << last.interest_expense.to_text();
    c.shows(lease);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

TEST(LeaseCompilation, BulkPaymentAtTheCentLimitSettlesTheLiability) {
  // Period 13 of A opens at 390,573.44; with its interest it is settled by 393,990.96.
  const Decimal payoff = c2(add(opening_a(13), c2(mul(opening_a(13), kRateA))));
  LeaseModification at_limit = event(ModificationType::AdHocPayment, 13, "10000.00");
  at_limit.ad_hoc_payment_amount = sub(add(payoff, dec("0.01")), dec("10000.00"));
  const CompiledLease settled = compiled(with(lease_a(), {at_limit}));
  EXPECT_EQ(row(settled, 13).payment, add(payoff, dec("0.01")));
  EXPECT_EQ(row(settled, 13).capital_repayment, opening_a(13));
  EXPECT_EQ(row(settled, 13).closing_balance, Decimal{});
  EXPECT_EQ(total_of(settled, &AmortizationRow::payment, 14, 60), Decimal{});
  LeaseModification over = at_limit;
  over.ad_hoc_payment_amount = add(*at_limit.ad_hoc_payment_amount, dec("0.01"));
  EXPECT_FALSE(compile_lease_input(with(lease_a(), {over}), 2));
}

TEST(LeaseCompilation, LeaseTakenOverPartWay) {
  LeaseInput input = lease_a();
  input.migration = LeaseMigration{"2027-03-01", dec("390573.44"), dec("372198.59")};
  const CompiledLease c = compiled(input);
  EXPECT_EQ(c.result.initial_lease_liability, dec("390573.44"));
  EXPECT_EQ(c.result.initial_rou_asset, dec("372198.59"));
  EXPECT_EQ(row(c, 13).modification_note, "Historical import \u2014 liability 390573.44, ROU 372198.59 at 2027-03-01");
  EXPECT_EQ(row(c, 13).opening_balance, dec("390573.44"));
  // The instalment re-derived over the 48 periods left is the contract's own.
  EXPECT_EQ(row(c, 13).payment, dec("10000.00"));
  EXPECT_EQ(row(c, 13).interest_expense, c2(mul(dec("390573.44"), kRateA)));
  EXPECT_EQ(row(c, 14).rou_depreciation, c2(div(dec("372198.59"), Decimal(48))));
  EXPECT_EQ(row(c, 60).closing_balance, Decimal{});
  struct Case {
    const char* date;
    const char* liability;
    const char* rou;
    const char* message;
  };
  for (const Case& bad : std::vector<Case>{
           {"2026-02-28", "1000", "1000", "Import date must be on or after the lease start date."},
           {"2031-03-01", "1000", "1000", "Import date must be on or before the contract end date."},
           {"2027-03-01", "0", "1000", "Liability at import must be greater than zero."},
           {"2027-03-01", "1000", "-1", "ROU asset at import cannot be negative."}}) {
    SCOPED_TRACE(bad.message);
    LeaseInput wrong = lease_a();
    wrong.migration = LeaseMigration{bad.date, dec(bad.liability), dec(bad.rou)};
    auto result = compile_lease_input(wrong, 2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), bad.message);
  }
}

TEST(LeaseCompilation, UsefulLifeHorizonWithEventsFails) {
  LeaseInput input = extension_a();
  input.contract.useful_life_months = 36;
  auto result = compile_lease_input(input, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "A useful-life depreciation horizon that differs from the lease term cannot yet be combined with lease "
            "modifications or migration balances. Remove the modifications/migration or the useful-life input.");
  // Without events the asset is depreciated over the 36 periods and then stops.
  input.modifications.clear();
  const CompiledLease shorter = compiled(input);
  EXPECT_EQ(row(shorter, 36).rou_carrying_amount, Decimal{});
  EXPECT_EQ(row(shorter, 37).rou_depreciation, Decimal{});
}

// ---- The expense path ------------------------------------------------------------

LeaseInput short_term(std::vector<CustomPaymentEntry> entries, const char* end = "2026-05-31") {
  LeaseInput input = lease_a();
  input.contract.contract_end_date = end;
  input.ifrs16_exemptions = LeasePolicy{true, false};
  input.financial.payment_schedule = CustomSchedule{std::move(entries)};
  return input;
}

TEST(LeaseCompilation, StraightLineExpenseByCumulativeCents) {
  // 1,000.00 over 3 periods, paid 400, 300, 300.
  const CompiledLease c = compiled(
      short_term({{1, dec("400.00"), std::nullopt}, {2, dec("300.00"), std::nullopt}, {3, dec("300.00"), std::nullopt}}));
  EXPECT_EQ(c.evidence.source, AppliedRateSource::NotApplicableExpensed);
  EXPECT_FALSE(c.evidence.periodic_rate);
  ASSERT_EQ(c.result.journals.size(), 3u);
  const char* expenses[] = {"333.33", "333.34", "333.33"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c.result.journals[i].lines[0].account, "Lease expense");
    EXPECT_EQ(c.result.journals[i].lines[0].debit, dec(expenses[i]));
  }
  // Cash above the expense: the debit accrual before the bank line.
  const auto& first = c.result.journals[0].lines;
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[1].account, "Lease expense accrual");
  EXPECT_EQ(first[1].debit, dec("66.67"));
  EXPECT_EQ(first[2].account, "Bank / Creditors");
  EXPECT_EQ(first[2].credit, dec("400.00"));
  // Expense above the cash: the credit accrual after it.
  const auto& second = c.result.journals[1].lines;
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1].account, "Bank / Creditors");
  EXPECT_EQ(second[2].account, "Lease expense accrual");
  EXPECT_EQ(second[2].credit, dec("33.34"));
  EXPECT_NE(c.result.disclosure_note.find(" Posted straight-line expense amounts, allocated using cumulative cent "
                                          "rounding, are: Period 1 R 333.33; Period 2 R 333.34; Period 3 R 333.33."),
            std::string::npos)
      << c.result.disclosure_note;
  EXPECT_TRUE(c.result.amortization.empty());
  EXPECT_FALSE(c.result.disclosure_detail);
}

TEST(LeaseCompilation, AsIncurredExpensePostsTheCash) {
  LeaseInput input = sme_lease(PaymentTiming::Arrears, 0);
  input.sme_test = SmeClassificationTest{false, false, 10, 10};  // an operating lease
  input.sme_operating_lease_expense_basis = SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation;
  input.financial.payment_schedule = FixedAnnualEscalationSchedule{6};
  const CompiledLease c = compiled(input);
  ASSERT_EQ(c.result.journals.size(), 36u);
  for (const JournalEntry& entry : c.result.journals) {
    SCOPED_TRACE(entry.period_label.value_or(""));
    EXPECT_EQ(entry.title, "As-incurred lease expense");
    ASSERT_EQ(entry.lines.size(), 2u);
    EXPECT_EQ(entry.lines[0].debit, entry.lines[1].credit);
  }
  EXPECT_EQ(c.result.journals[12].lines[0].debit, dec("5300.00"));
  EXPECT_NE(c.result.disclosure_note.find(" Posted as-incurred expense amounts are: Period 1 R 5,000.00;"),
            std::string::npos);
  LeaseInput ifrs = lease_a();
  ifrs.sme_operating_lease_expense_basis = SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation;
  auto refused = compile_lease_input(ifrs, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "The Section 20.15(b) expected-inflation election is available only for an IFRS for SMEs operating lease.");
  LeaseInput bulk = short_term({{1, dec("400.00"), std::nullopt}});
  LeaseModification extra = event(ModificationType::AdHocPayment, 1, "400.00");
  extra.ad_hoc_payment_amount = dec("10");
  bulk.modifications = {extra};
  EXPECT_EQ(compile_lease_input(bulk, 2).error(),
            "An additional / bulk payment applies only to a capitalised lease. It cannot be recorded on an expensed "
            "lease.");
}

TEST(LeaseCompilation, ExpensedAmountsInWholeCents) {
  LeaseInput input = lease_a();
  input.contract.contract_end_date = "2027-02-28";
  input.ifrs16_exemptions = LeasePolicy{true, false};
  input.financial.payment_amount = dec("100.005");
  auto result = compile_lease_input(input, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Payment amount must be entered in whole cents; received 100.005.");
  input.financial.payment_amount = dec("100.00");
  input.financial.balloon_payment = dec("50.00");
  EXPECT_TRUE(compile_lease_input(input, 2));
}

TEST(LeaseCompilation, VatGuidanceByTerm) {
  LeaseInput twelve = lease_a();
  twelve.contract.contract_end_date = "2027-02-28";
  twelve.ifrs16_exemptions = LeasePolicy{true, false};
  LeaseInput thirteen = lease_a();
  thirteen.contract.contract_end_date = "2027-03-31";
  const std::string ica =
      " This workbench does not collect an instalment-credit-agreement (ICA) election and must not infer ICA "
      "treatment from lease term or asset value. ICA wording applies only when that election is actually recorded.";
  EXPECT_EQ(compiled(twelve).result.vat_guidance,
            "Contract A-1 with Lessor is a short-term monthly rental. Input VAT should be claimed on each valid tax "
            "invoice when the rental payment falls due (VAT as invoiced). Rent of immovable property is VAT as "
            "invoiced. No upfront capitalisation of VAT is expected unless an instalment credit agreement election "
            "has actually been collected. This workbench does not compute a VAT amount." +
                ica);
  EXPECT_EQ(compiled(thirteen).result.vat_guidance,
            "Contract A-1 with Lessor is a recurring monthly rental over more than twelve months. Input VAT is claimed "
            "as invoiced \u2014 progressively on each valid tax invoice matching the rental. Rent of immovable "
            "property is VAT as invoiced. Ensure invoices separately disclose VAT on the rental charge and exclude "
            "any non-taxable deposit or pass-through recoveries. This workbench does not compute a VAT amount." +
                ica);
}

// ---- Rent-free rows after a reset ------------------------------------------------
// A with payment 40 rent free. A floating rate change measures the rest of the
// lease with the contract's exceptions, so the rows after it must pay them too,
// whatever reset came before it. The model walks each lease by hand: the
// liability after an event is the present value of what the rows that follow
// pay, and the last paying row repays its opening balance.

struct HandEvent {
  ModificationType type;
  std::uint32_t period;
  const char* payment;
  const char* percent;  // the rate in force after the event
  bool rent_free_rows;  // the rows after it honour the contract's exceptions
};

struct HandWalk {
  Decimal interest, payments;
  std::vector<Roll> rows;
};

HandWalk walk_by_hand(PaymentTiming timing, const std::vector<HandEvent>& events) {
  // In advance the last row carries no instalment, and payment 40 is the one
  // due at the end of row 39.
  const bool arrears = timing == PaymentTiming::Arrears;
  const int paying = arrears ? 60 : 59;
  const int free_row = arrears ? 40 : 39;
  Decimal payment = dec("10000.00");
  Decimal r = kRateA;
  bool rent_free = true;
  auto pays = [&](int q) { return rent_free && q == free_row ? Decimal{} : payment; };
  auto measured_from = [&](int p) {
    Decimal total;
    Decimal factor(1);
    for (int q = p; q <= paying; ++q) {
      factor = mul(factor, add(Decimal(1), r));
      total = add(total, div(pays(q), factor));
    }
    return total;
  };
  HandWalk out;
  Decimal exact = measured_from(1);
  Decimal opening = c2(exact);
  for (int p = 1; p <= paying; ++p) {
    for (const HandEvent& e : events) {
      if (static_cast<int>(e.period) != p) continue;
      payment = dec(e.payment);
      r = monthly(e.percent);
      rent_free = e.rent_free_rows;
      exact = measured_from(p);
      opening = c2(exact);
    }
    out.rows.push_back(roll(opening, exact, pays(p), r, p == paying));
    out.interest = add(out.interest, out.rows.back().interest);
    out.payments = add(out.payments, pays(p));
    opening = out.rows.back().closing;
    exact = out.rows.back().exact_closing;
  }
  return out;
}

LeaseInput rent_free_a(PaymentTiming timing, const std::vector<HandEvent>& events) {
  LeaseInput input = lease_a();
  input.financial.payment_frequency = timing;
  input.financial.payment_schedule = LevelWithExceptionsSchedule{{{40, dec("0"), std::nullopt}}};
  for (const HandEvent& e : events) {
    LeaseModification m = event(e.type, e.period, e.payment);
    if (e.type != ModificationType::CpiIndexEscalation) m.new_borrowing_rate_percent = std::stod(e.percent);
    input.modifications.push_back(m);
  }
  return input;
}

TEST(LeaseCompilation, RateChangeAfterAResetKeepsTheRentFreeRow) {
  const HandEvent cpi{ModificationType::CpiIndexEscalation, 13, "10500.00", "10.5", false};
  const HandEvent scope{ModificationType::ScopeIncrease, 13, "10500.00", "11", false};
  const HandEvent rate{ModificationType::FloatingRateChange, 25, "10600.00", "11.75", true};
  struct Case {
    const char* name;
    PaymentTiming timing;
    std::vector<HandEvent> events;
    // What the schedule showed when the rate change dropped the rent-free row
    // (its liability measured without the instalment the rows then paid).
    const char* wrong_interest;
    const char* wrong_payments;
    const char* interest;
    const char* payments;
  };
  const std::vector<Case> cases = {
      {"CPI then rate change", PaymentTiming::Arrears, {cpi, rate}, "151619.25", "627600", "143277.94", "617000"},
      {"scope increase then rate change", PaymentTiming::Arrears, {scope, rate}, "153130.01", "627600", "144788.69",
       "617000"},
      {"CPI then rate change in advance", PaymentTiming::Advance, {cpi, rate}, "147150.00", "617000", "138808.69",
       "606400"},
      // Without an earlier reset the rate change was right already.
      {"rate change alone", PaymentTiming::Arrears, {rate}, "140559.68", "611000", "140559.67", "611000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HandWalk hand = walk_by_hand(c.timing, c.events);
    EXPECT_EQ(hand.interest, dec(c.interest)) << hand.interest.to_text();
    EXPECT_EQ(hand.payments, dec(c.payments)) << hand.payments.to_text();
    const CompiledLease engine = compiled(rent_free_a(c.timing, c.events));
    ASSERT_EQ(engine.result.amortization.size(), 60u);
    const Decimal interest = total_of(engine, &AmortizationRow::interest_expense);
    const Decimal payments = total_of(engine, &AmortizationRow::payment, 1, static_cast<std::uint32_t>(hand.rows.size()));
    EXPECT_EQ(interest, dec(c.interest)) << interest.to_text() << " (was " << c.wrong_interest << ")";
    EXPECT_EQ(payments, dec(c.payments)) << payments.to_text() << " (was " << c.wrong_payments << ")";
    const std::uint32_t free_row = c.timing == PaymentTiming::Arrears ? 40 : 39;
    EXPECT_EQ(row(engine, free_row).payment, Decimal{}) << row(engine, free_row).payment.to_text();
    for (std::size_t i = 0; i < hand.rows.size(); ++i) {
      const AmortizationRow& got = engine.result.amortization[i];
      SCOPED_TRACE("row " + std::to_string(i + 1));
      EXPECT_EQ(got.opening_balance, hand.rows[i].opening) << got.opening_balance.to_text();
      EXPECT_EQ(got.interest_expense, hand.rows[i].interest) << got.interest_expense.to_text();
      EXPECT_EQ(got.capital_repayment, hand.rows[i].capital) << got.capital_repayment.to_text();
      // No row books interest on a balance already repaid.
      EXPECT_TRUE(!got.opening_balance.is_zero() || got.interest_expense.is_zero());
    }
  }
  // The last row of the first case.
  const CompiledLease a = compiled(rent_free_a(PaymentTiming::Arrears, {cpi, rate}));
  EXPECT_EQ(row(a, 60).interest_expense, dec("102.78"));
  EXPECT_EQ(row(a, 60).capital_repayment, dec("10497.22"));
}

TEST(LeaseCompilation, CompileStepChecksFirst) {
  LeaseInput input = lease_a();
  input.financial.payment_amount = Decimal{};
  auto result = compile_lease_input(input, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Payment amount must be greater than zero.");
  auto bad_month = compile_lease_input(lease_a(), 13);
  ASSERT_FALSE(bad_month);
  EXPECT_EQ(bad_month.error(), "Financial year-end month must be between 1 and 12.");
}

TEST(LeaseCompilation, LiabilityPeriod) {
  auto normal = *roll_liability_period(dec("1000.00"), dec("100.00"), dec("0.01"), false);
  EXPECT_EQ(normal.interest, dec("10.00"));
  EXPECT_EQ(normal.capital, dec("90.00"));
  EXPECT_EQ(normal.closing, dec("910.00"));
  auto last = *roll_liability_period(dec("99.50"), dec("100.00"), dec("0.01"), true);
  EXPECT_EQ(last.capital, dec("99.50"));
  EXPECT_EQ(last.interest, dec("0.50"));
  EXPECT_EQ(last.closing, Decimal{});
  auto over = *roll_liability_period(dec("50.00"), dec("100.00"), dec("0.01"), false);
  EXPECT_EQ(over.closing, Decimal{});
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// 300 years monthly in advance at 22 %, nothing paid before 2199-12-31, with
// a CPI escalation to 40,075.81 in row 1,678: the escalation measures the
// payments still due as if the rows paid them from its own row on, and the
// rows, still deferred, grow that liability at 22 % for 1,900 rows.
LeaseInput deferred_three_centuries(bool escalated) {
  LeaseInput input = level_lease("1900-01-31", "2199-12-31");
  input.financial.payment_frequency = PaymentTiming::Advance;
  input.financial.borrowing_rate_percent = 22.0;
  input.financial.payment_amount = dec("38167.44");
  input.financial.first_payment_date = "2199-12-31";
  if (escalated) input = with(input, {event(ModificationType::CpiIndexEscalation, 1678, "40075.81")});
  return input;
}

// 12 or 1,200 monthly payments of the largest amount at 0 %.
LeaseInput largest_payments(const char* end) {
  LeaseInput input = level_lease("2026-03-01", end);
  input.financial.borrowing_rate_percent = 0;
  input.financial.payment_amount = dec("999999999999.99");
  return input;
}

// A lease whose amounts leave the range a reader keeps to the cent is
// refused, whichever step takes them there; the amounts of any other lease
// are exact.
TEST(LeaseCompilation, AmountsBeyondTheExactRangeAreRefused) {
  struct Case {
    const char* name;
    LeaseInput input;
    bool refused;
  };
  const std::vector<Case> cases = {
      // Was: row 3,599 booked -3,135,117,073,278,360,653,102.46 of interest.
      {"a deferred 300-year lease escalated in row 1,678", deferred_three_centuries(true), true},
      {"the same lease without the escalation", deferred_three_centuries(false), false},
      {"1,200 payments of the largest amount", largest_payments("2126-02-28"), true},
      {"12 payments of the largest amount", largest_payments("2027-02-28"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto compiled_input = compile_lease_input(c.input, 2);
    if (c.refused) {
      ASSERT_FALSE(compiled_input);
      EXPECT_EQ(compiled_input.error(), kAmountTooLarge);
      continue;
    }
    ASSERT_TRUE(compiled_input) << compiled_input.error();
    Decimal capital;
    for (const AmortizationRow& row : compiled_input->result.amortization) {
      SCOPED_TRACE(row.period_label);
      ASSERT_FALSE(row.interest_expense.is_negative()) << row.interest_expense.to_text();
      ASSERT_EQ(add(row.interest_expense, row.capital_repayment), row.payment);
      capital = add(capital, row.capital_repayment);
    }
    EXPECT_EQ(capital, compiled_input->result.initial_lease_liability);
  }
}

// A custom schedule in arrears whose payments end before its term: the row
// of the last payment repays what is left, so the cent its rounding leaves
// lands in that row's interest and no later row books negative interest.
TEST(LeaseCompilation, PaymentsEndingBeforeTheTermLandTheirLastCent) {
  struct Case {
    const char* name;
    double percent;
    const char* amount;
    std::uint32_t paid;  // rows 1 to paid pay the amount
    const char* end;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      // Was: row 154 left 0.01, carried through rows 155 to 162, and row 162 booked -0.01 of interest.
      {"154 of 162 rows at 12 %", 12, "10000.00", 154, "2039-06-30", 162},
      {"12 of 24 rows at 15 %", 15, "10000.00", 12, "2027-12-31", 24},
      {"12 of 24 rows of 1,234.56 at 7 %", 7, "1234.56", 12, "2027-12-31", 24},
      {"every row of 24 at 15 %", 15, "10000.00", 24, "2027-12-31", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = level_lease("2026-01-01", c.end);
    input.financial.borrowing_rate_percent = c.percent;
    std::vector<CustomPaymentEntry> entries;
    for (std::uint32_t p = 1; p <= c.paid; ++p) entries.push_back({p, dec(c.amount), std::nullopt});
    input.financial.payment_schedule = CustomSchedule{entries};
    const CompiledLease lease = compiled(input);
    ASSERT_EQ(lease.result.amortization.size(), c.rows);
    const Decimal r = monthly(std::to_string(static_cast<int>(c.percent)).c_str());
    EXPECT_EQ(lease.result.initial_lease_liability, pv(dec(c.amount), r, 1, static_cast<int>(c.paid)));
    Decimal capital;
    for (const AmortizationRow& x : lease.result.amortization) {
      SCOPED_TRACE(x.period_label);
      ASSERT_FALSE(x.interest_expense.is_negative()) << x.interest_expense.to_text();
      EXPECT_EQ(add(x.interest_expense, x.capital_repayment), x.payment);
      if (x.period > c.paid) {
        EXPECT_EQ(x.opening_balance, Decimal{}) << x.opening_balance.to_text();
        EXPECT_EQ(x.payment, Decimal{});
      }
      capital = add(capital, x.capital_repayment);
    }
    const AmortizationRow& last = row(lease, c.paid);
    EXPECT_EQ(last.closing_balance, Decimal{});
    EXPECT_LE(sub(last.interest_expense, c2(mul(last.opening_balance, r))).abs(), dec("0.01"))
        << last.interest_expense.to_text();
    EXPECT_EQ(capital, lease.result.initial_lease_liability);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
