/*
 * Checks the journals built from hand-made inputs and rows, without running a schedule. The cases
 * cover the two forms of initial recognition, the entries a quiet row and an accreting row give,
 * and the sides of a remeasurement. Since entries are read by index, the tests also fix the
 * posting order.
 */
#include "engine/journals/capitalised_journals.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Dereferences the parse result at once, so the text must be a valid decimal.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Only the period and label are set; each test fills in just the fields it needs.
AmortizationRow period_row(std::uint32_t p) {
  AmortizationRow row;
  row.period = p;
  row.period_label = "Period " + std::to_string(p);
  return row;
}

std::vector<std::string> titles(const std::vector<JournalEntry>& entries) {
  std::vector<std::string> out;
  for (const JournalEntry& e : entries) out.push_back(e.title);
  return out;
}

TEST(CapitalisedJournals, InitialRecognitionForms) {
  LeaseInput ifrs;
  // The default input takes the IFRS 16 form: the 1000.00 asset is funded by a 900.00 liability
  // and 100.00 of cash, all in one entry.
  auto entries = build_capitalised_journals(ifrs, dec("900.00"), dec("1000.00"), dec("100.00"), {});
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].lines.size(), 3u);
  EXPECT_EQ(entries[0].lines[1].credit, dec("900.00"));
  EXPECT_EQ(entries[0].lines[2].credit, dec("100.00"));
  EXPECT_EQ(entries[0].lines[2].narration, "Lease payment made at commencement (IFRS 16.24(b))");

  LeaseInput sme;
  sme.framework = AccountingFramework::IfrsSme;
  // The same figures now credit the liability with 900.00 + 100.00 = 1000.00, and the payment
  // moves to a second entry.
  entries = build_capitalised_journals(sme, dec("900.00"), dec("1000.00"), dec("100.00"), {});
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries[0].lines.size(), 2u);
  EXPECT_EQ(entries[0].lines[1].credit, dec("1000.00"));
  EXPECT_EQ(entries[1].title, "Commencement lease payment");

  // A migrated IFRS for SMEs lease takes the IFRS 16 form.
  sme.migration = LeaseMigration{"2026-06-01", dec("500"), dec("400")};
  entries = build_capitalised_journals(sme, dec("900.00"), dec("1000.00"), dec("100.00"), {});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].lines[0].narration, "Initial recognition per IFRS 16.24");
}

TEST(CapitalisedJournals, RowEntries) {
  AmortizationRow empty = period_row(1);  // nothing but a zero depreciation
  AmortizationRow accreting = period_row(2);
  accreting.opening_balance = dec("1000.00");
  accreting.interest_expense = dec("10.00");
  accreting.capital_repayment = dec("-10.00");
  accreting.closing_balance = dec("1010.00");
  accreting.rou_depreciation = dec("50.00");
  // Commencement is zero, so one opening entry is expected. The empty row adds depreciation alone;
  // the accreting row adds a payment entry and depreciation.
  auto entries = build_capitalised_journals(LeaseInput{}, dec("1"), dec("1"), Decimal{}, {empty, accreting});
  EXPECT_EQ(titles(entries),
            (std::vector<std::string>{"Initial recognition", "ROU depreciation", "Lease payment", "ROU depreciation"}));
  const JournalEntry& accretion = entries[2];
  // Two lines and not three: nothing was paid, so there is no bank line.
  ASSERT_EQ(accretion.lines.size(), 2u);
  EXPECT_EQ(accretion.lines[0].account, "Interest expense");
  EXPECT_EQ(accretion.lines[1].account, "Lease liability");
  EXPECT_EQ(accretion.lines[1].credit, dec("10.00"));
  EXPECT_EQ(accretion.lines[1].narration, "Interest accretion on lease liability");
}

TEST(CapitalisedJournals, RemeasurementSides) {
  AmortizationRow down = period_row(3);
  down.remeasurement_adjustment = dec("-25.00");
  down.modification_type = ModificationType::FloatingRateChange;
  AmortizationRow tiny = period_row(4);
  tiny.remeasurement_adjustment = dec("0.00");
  // Four entries follow: the initial recognition, a remeasurement and depreciation for period 3,
  // and depreciation alone for period 4.
  auto entries = build_capitalised_journals(LeaseInput{}, dec("1"), dec("1"), Decimal{}, {down, tiny});
  ASSERT_EQ(entries[1].title, "Remeasurement \u2014 Floating rate change");
  EXPECT_EQ(entries[1].lines[0].account, "Lease liability");
  EXPECT_EQ(entries[1].lines[0].debit, dec("25.00"));
  // With no modification note on the row, the narration falls back to the title.
  EXPECT_EQ(entries[1].lines[0].narration, "Remeasurement \u2014 Floating rate change");
  // No remeasurement entry for an adjustment below a cent.
  EXPECT_EQ(entries.size(), 4u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
