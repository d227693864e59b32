#include "engine/compile/lease_compilation.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

Decimal dec(const char* text) { return *Decimal::parse(text); }

// 60 x 10,000.00 monthly in arrears at 10.5 %, 2026-03-01 to 2031-02-28.
LeaseInput lease_a() {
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

void dump(const char* name, const LeaseInput& input) {
  auto c = compile_lease_input(input, 2);
  if (!c) {
    std::printf("%s: FAIL %s\n", name, c.error().c_str());
    return;
  }
  const auto& r = c->result;
  std::printf("%s: L %s A %s C %s rows %zu\n", name, r.initial_lease_liability.to_text().c_str(),
              r.initial_rou_asset.to_text().c_str(), r.commencement_payment.to_text().c_str(), r.amortization.size());
  Decimal interest, capital;
  for (const auto& row : r.amortization) {
    interest = *interest.checked_add(row.interest_expense);
    capital = *capital.checked_add(row.capital_repayment);
    if (row.period <= 2 || row.period + 2 >= r.amortization.size() || row.modification_type || row.period == 53 || row.period==54 || row.period==71)
      std::printf("  %s O %s P %s I %s K %s C %s D %s A %s adj %s note %s cr %s\n", row.period_label.c_str(),
                  row.opening_balance.to_text().c_str(), row.payment.to_text().c_str(),
                  row.interest_expense.to_text().c_str(), row.capital_repayment.to_text().c_str(),
                  row.closing_balance.to_text().c_str(), row.rou_depreciation.to_text().c_str(),
                  row.rou_carrying_amount.to_text().c_str(),
                  row.remeasurement_adjustment ? row.remeasurement_adjustment->to_text().c_str() : "-",
                  row.modification_note.value_or("-").c_str(), row.contingent_rent.to_text().c_str());
    if (row.scope_derecognition_liability)
      std::printf("   derec %s %s gain %s\n", row.scope_derecognition_liability->to_text().c_str(),
                  row.scope_derecognition_rou->to_text().c_str(), row.modification_gain_loss->to_text().c_str());
  }
  std::printf("  interest %s capital %s\n", interest.to_text().c_str(), capital.to_text().c_str());
  if (r.disclosure_detail) {
    const auto& d = *r.disclosure_detail;
    std::printf("  at %s: %s = %s + %s dep %s asset %s\n", d.reporting_date.c_str(),
                d.liability_split.total.to_text().c_str(), d.liability_split.current.to_text().c_str(),
                d.liability_split.non_current.to_text().c_str(), d.rou_movement.depreciation.to_text().c_str(),
                d.rou_movement.at_reporting_date.to_text().c_str());
    for (const auto& b : d.maturity_analysis) std::printf("   %s %s\n", b.label.c_str(), b.lease_liability.to_text().c_str());
  }
  for (const auto& j : r.journals)
    if (j.period_label.value_or("") == "Commencement" || j.title.find("termination") != std::string::npos ||
        j.title.find("Early") != std::string::npos) {
      std::printf("  J %s\n", j.title.c_str());
      for (const auto& l : j.lines)
        std::printf("     %s %s %s %s\n", l.account.c_str(), l.debit.to_text().c_str(), l.credit.to_text().c_str(),
                    l.narration.c_str());
    }
}

LeaseModification event(ModificationType type, std::uint32_t period, const char* payment) {
  LeaseModification m;
  m.modification_type = type;
  m.effective_from_period = period;
  m.new_payment_amount = dec(payment);
  return m;
}

TEST(LeaseCompilationDump, Figures) {
  dump("A", lease_a());
  LeaseInput adv = lease_a();
  adv.financial.payment_frequency = PaymentTiming::Advance;
  dump("A advance", adv);
  LeaseInput sme;
  sme.framework = AccountingFramework::IfrsSme;
  sme.contract = {"S-1", "Lessor", "2026-01-01", "2028-12-31", 145000, std::nullopt, std::nullopt, std::nullopt};
  sme.financial.payment_frequency = PaymentTiming::Arrears;
  sme.financial.payment_amount = dec("5000.00");
  sme.financial.borrowing_rate_percent = 12;
  sme.financial.rate_source = RateSource::IncrementalBorrowing;
  sme.sme_test = SmeClassificationTest{false, false, 80, 95};
  dump("SME", sme);
  sme.financial.payment_frequency = PaymentTiming::Advance;
  sme.contract.asset_value = 140000;
  dump("SME adv", sme);
  sme.contract.asset_value = 4000;
  dump("SME low", sme);

  LeaseInput a = lease_a();
  auto rc = event(ModificationType::FloatingRateChange, 13, "10237.42");
  rc.effective_from_period = 0;
  rc.effective_date = "2027-03-01";
  rc.new_borrowing_rate_percent = 11.75;
  a.modifications = {rc};
  dump("rate", a);
  a = lease_a();
  auto pt = event(ModificationType::PartialTermination, 25, "6000.00");
  pt.scope_decrease_percent = 40;
  pt.new_borrowing_rate_percent = 10.5;
  a.modifications = {pt};
  dump("partial", a);
  a = lease_a();
  a.modifications = {event(ModificationType::EarlyTermination, 37, "0")};
  dump("term", a);
  a.modifications[0].settlement_amount = dec("-250");
  dump("term -250", a);
  a = lease_a();
  auto ex = event(ModificationType::StructuralModification, 25, "9000.00");
  ex.new_borrowing_rate_percent = 11;
  ex.new_contract_end_date = "2032-02-29";
  a.modifications = {ex};
  dump("ext", a);
  a = lease_a();
  auto bulk = event(ModificationType::AdHocPayment, 13, "10000.00");
  bulk.ad_hoc_payment_amount = dec("50000.00");
  a.modifications = {bulk};
  dump("bulk", a);
  LeaseInput s = lease_a();
  s.financial.rate_source = RateSource::ImplicitCalculated;
  s.financial.cash_price_of_asset = dec("465248.27");
  s.financial.borrowing_rate_percent = 8.5;
  s.modifications = {event(ModificationType::CpiIndexEscalation, 13, "10300.00")};
  dump("solved cpi", s);
  auto fr = event(ModificationType::FloatingRateChange, 13, "10673.00");
  fr.new_borrowing_rate_percent = 14;
  s.modifications = {fr};
  dump("solved 14", s);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
