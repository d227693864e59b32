/*
 * Turns the finished figures of a capitalised lease into double-entry journals.
 * build_capitalised_journals posts the day-one entry, adds a separate commencement payment in the
 * Section 20 form, then hands each amortisation row in turn to row_entries. Both append to one
 * output vector, so the order of the statements is the posting order. Nothing is remeasured here:
 * amounts come from the input and the rows, and the code chooses accounts, sides and wording,
 * mostly from the sign of a figure and from which optional fields are set.
 */
#include "engine/journals/capitalised_journals.hpp"

#include <optional>
#include <string>

#include "engine/checks/input_checks.hpp"
#include "engine/modification/modification_engine.hpp"

namespace ledvik::lease {
namespace {

// Tests the magnitude, so -0.01 passes and 0.00 does not; callers that care about direction look
// at the sign afterwards.
bool at_least_a_cent(const Decimal& amount) { return amount.abs() >= Decimal::from_cents(1); }

// The credit side stays at zero, so a line carries an amount on one side only.
JournalLine debit(std::string account, const Decimal& amount, std::string narration) {
  return {std::move(account), amount, Decimal{}, std::move(narration)};
}
JournalLine credit(std::string account, const Decimal& amount, std::string narration) {
  return {std::move(account), Decimal{}, amount, std::move(narration)};
}

// A sum of two amounts in cents, which always fits.
Decimal cents_sum(const Decimal& a, const Decimal& b) { return cents(a.rounded_add(b).value_or(a)); }

// The asset is debited once at its full amount and the credits show what funded it. In the IFRS 16
// form an asset of 1000.00 with a liability of 900.00 and 100.00 paid at commencement gives
// credits of 900.00 and 100.00.
JournalEntry initial_recognition(const LeaseInput& input, const Decimal& liability, const Decimal& asset,
                                 const Decimal& commencement, bool sme) {
  JournalEntry entry{"Initial recognition", std::string("Commencement"), {}};
  auto& lines = entry.lines;
  lines.push_back(debit("Right-of-use asset", asset,
                        sme ? "Initial recognition per Section 20.9 (lower of fair value and all minimum-payment PV, "
                              "plus initial direct costs)"
                            : "Initial recognition per IFRS 16.24"));
  // The Section 20 form credits the liability gross: 900.00 plus the 100.00 commencement payment
  // is 1000.00. The cash then leaves in its own entry, so no bank line for it belongs here.
  if (sme) {
    lines.push_back(credit("Lease liability", cents_sum(liability, commencement),
                           "Section 20.9 liability before the commencement payment"));
  } else {
    lines.push_back(
        credit("Lease liability", liability, "Present value of unpaid lease payments at commencement (IFRS 16.26)"));
    if (at_least_a_cent(commencement)) {
      lines.push_back(credit("Bank / Creditors", cents(commencement),
                             "Lease payment made at commencement (IFRS 16.24(b))"));
    }
  }
  if (at_least_a_cent(input.prepayments_at_commencement)) {
    lines.push_back(credit("Bank / Creditors", cents(input.prepayments_at_commencement),
                           "Prepayments at commencement (IFRS 16.24(a))"));
  }
  if (at_least_a_cent(input.initial_direct_costs)) {
    lines.push_back(credit("Bank / Creditors", cents(input.initial_direct_costs),
                           sme ? "Initial direct costs added after the lower-of cap (Section 20.9)"
                               : "Initial direct costs (IFRS 16.24(c))"));
  }
  // An incentive is cash coming in, hence a debit to the bank, opposite to the other cash lines of
  // this entry.
  if (at_least_a_cent(input.lease_incentive_received)) {
    lines.push_back(debit("Bank / Creditors", cents(input.lease_incentive_received),
                          "Lease incentive received (IFRS 16.24(b))"));
  }
  if (at_least_a_cent(input.restoration_cost_estimate)) {
    lines.push_back(credit("Restoration provision", cents(input.restoration_cost_estimate),
                           "Restoration cost estimate (IFRS 16.24(d))"));
  }
  return entry;
}

// The caller must have checked that both derecognition amounts and the gain or loss are set, since
// they are dereferenced without a test. A type other than early termination is posted as a
// decrease in scope.
void derecognition(const AmortizationRow& row, std::vector<JournalEntry>& out) {
  const bool termination = row.modification_type == ModificationType::EarlyTermination;
  const std::string note = row.modification_note.value_or(termination ? "Early termination"
                                                                      : "Partial termination / decrease in scope");
  JournalEntry entry{termination ? "Early termination" : "Partial termination \u2014 decrease in scope",
                     row.period_label,
                     {}};
  entry.lines.push_back(debit("Lease liability", *row.scope_derecognition_liability, note));
  entry.lines.push_back(credit("Right-of-use asset", *row.scope_derecognition_rou, note));
  // The gain or loss closes the entry. With a liability of 1000.00, an asset of 900.00 and a
  // settlement payable of 30.00 the gain is 70.00: one debit of 1000.00 against credits of 900.00,
  // 30.00 and 70.00.
  const Decimal gain = *row.modification_gain_loss;
  if (termination) {
    const Decimal settlement = row.termination_settlement.value_or(Decimal{});
    if (at_least_a_cent(settlement)) {
      // A positive settlement is owed by the lessee and is credited; a negative one is due to the
      // lessee and is debited at its absolute value.
      if (settlement.is_positive()) {
        entry.lines.push_back(credit("Settlement payable", cents(settlement), "Termination settlement payable"));
      } else {
        entry.lines.push_back(debit("Settlement receivable", settlement.abs(), "Termination settlement receivable"));
      }
    }
    if (at_least_a_cent(gain)) {
      if (gain.is_positive()) {
        entry.lines.push_back(credit("Gain on lease termination", gain, "Gain on early termination"));
      } else {
        entry.lines.push_back(debit("Loss on lease termination", gain.abs(), "Loss on early termination"));
      }
    }
  } else if (at_least_a_cent(gain)) {
    // A decrease in scope has no settlement, so the gain is simply the liability removed less the
    // asset removed: 300.00 less 270.00 credits 30.00.
    if (gain.is_positive()) {
      entry.lines.push_back(credit("Gain on lease modification", gain, "Gain on decrease in scope (IFRS 16.46)"));
    } else {
      entry.lines.push_back(debit("Loss on lease modification", gain.abs(), "Loss on decrease in scope (IFRS 16.46)"));
    }
  }
  out.push_back(std::move(entry));
}

// The blocks are independent, so one row can give several entries. A partial termination, for
// instance, can post a derecognition and then a remeasurement of what is left.
void row_entries(const AmortizationRow& row, std::vector<JournalEntry>& out) {
  // All three figures are required together because derecognition reads each of them.
  if (row.scope_derecognition_liability && row.scope_derecognition_rou && row.modification_gain_loss) {
    derecognition(row, out);
  }
  if (row.scope_recognition_liability && row.scope_recognition_rou) {
    const std::string note = row.modification_note.value_or("Scope increase (IFRS 16.45)");
    out.push_back({"Scope increase \u2014 additional leased scope",
                   row.period_label,
                   {debit("Right-of-use asset", *row.scope_recognition_rou, note),
                    credit("Lease liability", *row.scope_recognition_liability, note)}});
  }
  // The sign picks the sides and the absolute value is posted. An adjustment of -25.00 debits the
  // liability and credits the asset with 25.00; a positive one does the reverse.
  if (row.remeasurement_adjustment && at_least_a_cent(*row.remeasurement_adjustment)) {
    const Decimal x = cents(row.remeasurement_adjustment->abs());
    const std::string title = "Remeasurement \u2014 " + (row.modification_type
                                                               ? modification_type_label(*row.modification_type)
                                                               : std::string("Lease remeasurement"));
    const std::string note = row.modification_note.value_or(title);
    if (row.remeasurement_adjustment->is_negative()) {
      out.push_back({title, row.period_label, {debit("Lease liability", x, note), credit("Right-of-use asset", x, note)}});
    } else {
      out.push_back({title, row.period_label, {debit("Right-of-use asset", x, note), credit("Lease liability", x, note)}});
    }
  }
  // A row with no payment, interest, capital or balances has nothing to settle, so it gets no
  // payment entry, though its depreciation is still posted below.
  if (!row.payment.is_zero() || !row.interest_expense.is_zero() || !row.capital_repayment.is_zero() ||
      !row.opening_balance.is_zero() || !row.closing_balance.is_zero()) {
    const std::string bank = row.modification_type == ModificationType::AdHocPayment
                                 ? "Cash rental payment including additional / bulk payment"
                                 : "Cash rental payment";
    JournalEntry entry{"Lease payment", row.period_label, {}};
    // In the usual case the payment covers the interest: 100.00 paid with 10.00 interest splits
    // into debits of 90.00 and 10.00 against a bank credit of 100.00.
    if (!row.capital_repayment.is_negative()) {
      entry.lines.push_back(debit("Lease liability", row.capital_repayment, "Principal settlement"));
      entry.lines.push_back(debit("Interest expense", row.interest_expense, "Accrued lease interest"));
      entry.lines.push_back(credit("Bank / Creditors", row.payment, bank));
    } else {
      // A negative capital repayment means unpaid interest was added to the liability. Interest of
      // 10.00 with 4.00 paid gives capital of -6.00: debit interest 10.00, credit the liability
      // 6.00 and the bank 4.00. With no payment the bank line is dropped.
      entry.lines.push_back(debit("Interest expense", row.interest_expense, "Accrued lease interest"));
      entry.lines.push_back(credit("Lease liability", cents(row.capital_repayment.negated()),
                                   "Interest accretion on lease liability"));
      if (at_least_a_cent(row.payment)) entry.lines.push_back(credit("Bank / Creditors", row.payment, bank));
    }
    out.push_back(std::move(entry));
  }
  if (at_least_a_cent(row.contingent_rent)) {
    const Decimal x = cents(row.contingent_rent.abs());
    const std::string expense_note = "Section 20.11 contingent rent expensed as incurred";
    const std::string bank_note = "CPI / index contingent cash adjustment";
    JournalEntry entry{"Contingent rent \u2014 CPI / index escalation", row.period_label, {}};
    if (!row.contingent_rent.is_negative()) {
      entry.lines = {debit("Contingent rent expense", x, expense_note), credit("Bank / Creditors", x, bank_note)};
    } else {
      // A fall in the index swaps the sides but keeps the expense line first.
      entry.lines = {credit("Contingent rent expense", x, expense_note), debit("Bank / Creditors", x, bank_note)};
    }
    out.push_back(std::move(entry));
  }
  // Depreciation is posted for every row, even when it is zero.
  out.push_back({"ROU depreciation",
                 row.period_label,
                 {debit("Depreciation expense", row.rou_depreciation, "Straight-line depreciation of ROU asset"),
                  credit("Accumulated depreciation \u2014 ROU", row.rou_depreciation, "Accumulated depreciation")}});
}

}  // namespace

std::vector<JournalEntry> build_capitalised_journals(const LeaseInput& input, const Decimal& liability,
                                                     const Decimal& asset, const Decimal& commencement,
                                                     const std::vector<AmortizationRow>& rows) {
  // Migration overrides the framework: a migrated IFRS for SMEs lease is posted in the IFRS 16
  // form.
  const bool sme = input.framework == AccountingFramework::IfrsSme && !input.migration;
  std::vector<JournalEntry> out;
  // Room for a payment and a depreciation entry per row plus the two opening entries. It is only
  // an estimate; rows with events may need more and the vector then grows.
  out.reserve(rows.size() * 2 + 2);
  out.push_back(initial_recognition(input, liability, asset, commencement, sme));
  // Brings the gross liability just posted down to its balance after payment, for example 1000.00
  // less 100.00 to 900.00. It must follow the recognition entry it settles.
  if (sme && at_least_a_cent(commencement)) {
    out.push_back({"Commencement lease payment",
                   std::string("Commencement"),
                   {debit("Lease liability", commencement, "Settlement of the liability recognised under Section 20.9"),
                    credit("Bank / Creditors", commencement, "Contractual lease payment made at commencement")}});
  }
  for (const AmortizationRow& row : rows) row_entries(row, out);
  return out;
}

}  // namespace ledvik::lease
