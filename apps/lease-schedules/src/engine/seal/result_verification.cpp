/*
 * Checks a stored lease result for consistency with itself, its input and its provenance, without
 * calculating the lease again. verify_authoritative_lease_result leads: it tests what both
 * treatments share, then branches to the capitalized or the expensed checks, and ends with the
 * origin of the rate. Each check returns the first breach as a short message and passes nothing on
 * to the next, so the order decides which message is seen. Amounts are compared exactly, and a sum
 * that cannot be represented counts as a breach.
 */
#include "engine/seal/result_verification.hpp"

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/compile/lease_compilation.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {
namespace {

// Zero passes. The label becomes the start of the message, so word it as the subject of a
// sentence.
Result<void> not_negative(const Decimal& amount, std::string_view label) {
  if (amount.is_negative()) return fail(std::string(label) + " is negative");
  return ok();
}

// An absent amount passes: these fields belong to particular rows, and being absent is not an
// error.
Result<void> optional_not_negative(const std::optional<Decimal>& amount, std::string_view label) {
  if (amount) return not_negative(*amount, label);
  return ok();
}

bool blank(std::string_view text) { return text::is_blank(text); }

// The digits of `text` from `at`, exactly `count` of them.
std::optional<unsigned> fixed_digits(std::string_view text, std::size_t at, std::size_t count) {
  // The length is tested before any character is read, so a caller may ask past the end of a short
  // text and gets no value.
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Callers ask for two or four digits, so the value stays at or below 9999 and cannot overflow.
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

std::string_view framework_label(AccountingFramework framework) {
  return framework == AccountingFramework::IfrsSme ? kIfrsSmeLabel : kFullIfrsLabel;
}

Result<void> check_rows(const std::vector<AmortizationRow>& rows) {
  if (rows.empty()) return fail("capitalized result has no amortization schedule");
  // Starting from 0 lets the first row have any positive period. Gaps are allowed: 1, 2, 5 passes,
  // while 1, 1 or 2, 1 fails.
  std::uint32_t previous = 0;
  for (const AmortizationRow& row : rows) {
    if (row.period == 0 || row.period <= previous) {
      return fail("amortization periods are not strictly increasing positive values");
    }
    previous = row.period;
    if (blank(row.period_label)) return fail("amortization period label is blank");
    LEDVIK_TRY_VOID(not_negative(row.opening_balance, "amortization opening balance"));
    LEDVIK_TRY_VOID(not_negative(row.payment, "amortization payment"));
    LEDVIK_TRY_VOID(not_negative(row.interest_expense, "amortization interest"));
    LEDVIK_TRY_VOID(not_negative(row.closing_balance, "amortization closing balance"));
    LEDVIK_TRY_VOID(not_negative(row.rou_depreciation, "amortization ROU depreciation"));
    LEDVIK_TRY_VOID(not_negative(row.rou_carrying_amount, "amortization ROU carrying amount"));
    // A payment smaller than the interest leaves a negative repayment, which is allowed if the row
    // explains it. With an opening balance of 1,000, interest of 10 and a payment of 4, the
    // repayment is -6, and -6 + 10 = 4 matches the payment. Without interest or an opening
    // balance, or with a sum that misses the payment, the row is refused.
    if (row.capital_repayment.is_negative()) {
      auto paid = row.capital_repayment.checked_add(row.interest_expense);
      if (!row.interest_expense.is_positive() || !row.opening_balance.is_positive() || !paid || *paid != row.payment) {
        return fail("amortization capital repayment is negative");
      }
    }
    LEDVIK_TRY_VOID(optional_not_negative(row.scope_derecognition_liability, "scope derecognition liability"));
    LEDVIK_TRY_VOID(optional_not_negative(row.scope_derecognition_rou, "scope derecognition ROU"));
    LEDVIK_TRY_VOID(optional_not_negative(row.scope_recognition_liability, "scope recognition liability"));
    LEDVIK_TRY_VOID(optional_not_negative(row.scope_recognition_rou, "scope recognition ROU"));
  }
  return ok();
}

Result<void> check_disclosure(const LeaseCalculationResult& result) {
  if (!result.disclosure_detail) return fail("capitalized result has no disclosure detail");
  const LeaseDisclosureDetail& d = *result.disclosure_detail;
  // Surrounding white space is trimmed first, so only the date itself is judged.
  if (!parse_iso_date_field(text::trim_white_space(d.reporting_date))) {
    return fail("disclosure reporting date is not an ISO date");
  }
  const LiabilitySplit& split = d.liability_split;
  LEDVIK_TRY_VOID(not_negative(split.total, "liability split total"));
  LEDVIK_TRY_VOID(not_negative(split.current, "liability split current"));
  LEDVIK_TRY_VOID(not_negative(split.non_current, "liability split non-current"));
  // The two parts must give the total exactly: 30.00 current and 70.00 non-current need a total of
  // 100.00, and 100.01 fails. No rounding difference is tolerated.
  auto sum = split.current.checked_add(split.non_current);
  if (!sum || *sum != split.total) return fail("liability split does not reconcile");
  const RouMovement& rou = d.rou_movement;
  LEDVIK_TRY_VOID(not_negative(rou.at_commencement, "ROU movement at commencement"));
  LEDVIK_TRY_VOID(not_negative(rou.additions, "ROU movement additions"));
  LEDVIK_TRY_VOID(not_negative(rou.depreciation, "ROU movement depreciation"));
  LEDVIK_TRY_VOID(not_negative(rou.at_reporting_date, "ROU movement at reporting date"));
  LEDVIK_TRY_VOID(check_maturity_buckets(d.maturity_analysis));
  const auto& root = result.maturity_analysis;
  // The sizes are compared first, and the loop runs only while `same` holds, so the index stays
  // within both lists. Buckets are matched by position: the same buckets in another order count as
  // different.
  bool same = root.size() == d.maturity_analysis.size();
  for (std::size_t i = 0; same && i < root.size(); ++i) {
    same = root[i].label == d.maturity_analysis[i].label &&
           root[i].lease_liability == d.maturity_analysis[i].lease_liability;
  }
  if (!same) return fail("root and disclosure maturity analyses differ");
  return ok();
}

// Section 20.9: the recognised asset before direct costs and the recorded
// adjustments may not exceed the asset's fair value.
Result<void> check_sme_cap(const LeaseCalculationResult& result, const LeaseInput& input) {
  constexpr std::string_view kExceeds =
      "Section 20.9 recognition exceeds fair value before direct costs and recorded adjustments; recalculate to "
      "apply the cap before the commencement payment";
  // The fair value is brought to cents, like the recognised amount it is compared with. An asset
  // value of 0 sets no cap, because the comparison below needs a positive fair value.
  const Decimal fair = cents(decimal_from_float(input.contract.asset_value).value_or(Decimal()));
  // Works back from the recorded asset to the amount before adjustments, reversing each one. An
  // asset of 412,000 with 5,000 prepaid, 10,000 direct costs, 3,000 incentive and no restoration
  // cost gives 412,000 - 5,000 - 10,000 + 3,000 = 400,000, which just meets a fair value of
  // 400,000. Each step runs only if the one before succeeded.
  auto recognised = result.initial_rou_asset.checked_sub(input.prepayments_at_commencement);
  if (recognised) recognised = recognised->checked_sub(input.initial_direct_costs);
  if (recognised) recognised = recognised->checked_add(input.lease_incentive_received);
  if (recognised) recognised = recognised->checked_sub(input.restoration_cost_estimate);
  if (!recognised) return fail(std::string(kExceeds));
  if (fair.is_positive() && cents(*recognised) > fair) return fail(std::string(kExceeds));
  return ok();
}

}  // namespace

// Reads the text by fixed positions after trimming: date, time, optional fraction, then offset. A
// malformed time and a well-formed time outside UTC get different messages.
Result<void> check_calculation_timestamp(std::string_view raw) {
  const std::string_view t = text::trim_white_space(raw);
  const auto not_rfc3339 = [] { return fail("calculation timestamp is not RFC3339"); };
  // 19 characters are the length of "YYYY-MM-DDTHH:MM:SS", so the separators tested below can be
  // indexed without further length checks.
  if (t.find('T') == std::string_view::npos || t.size() < 19) return not_rfc3339();
  const auto year = fixed_digits(t, 0, 4);
  const auto month = fixed_digits(t, 5, 2);
  const auto day = fixed_digits(t, 8, 2);
  if (!year || !month || !day || t[4] != '-' || t[7] != '-' || t[10] != 'T') return not_rfc3339();
  // The digits alone would let 2026-02-30 through; building the date rejects days that the month
  // does not have.
  if (!Date::from_ymd(static_cast<int>(*year), *month, *day)) return not_rfc3339();
  const auto hour = fixed_digits(t, 11, 2);
  const auto minute = fixed_digits(t, 14, 2);
  const auto second = fixed_digits(t, 17, 2);
  if (!hour || !minute || !second || t[13] != ':' || t[16] != ':') return not_rfc3339();
  // Second 60 is accepted because RFC 3339 allows it for leap seconds; the minute it falls in is
  // not looked at.
  if (*hour > 23 || *minute > 59 || *second > 60) return not_rfc3339();
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    // `at` steps over the point first, so `digits` marks where the fraction should begin. If the
    // scan does not move on from there, as in "10:00:00.Z", the point has no digits and the text
    // is refused. The number of digits is not limited.
    const std::size_t digits = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == digits) return not_rfc3339();
  }
  // An offset is required: "2026-07-26T10:00:00" ends here and fails.
  if (at >= t.size()) return not_rfc3339();
  const std::string_view offset = t.substr(at);
  if (offset == "Z" || offset == "z") return ok();
  // The size is tested first, which keeps the indexes after it within the text. The one numeric
  // form accepted is a sign, two digits, a colon and two digits.
  if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':') return not_rfc3339();
  const auto offset_hours = fixed_digits(offset, 1, 2);
  const auto offset_minutes = fixed_digits(offset, 4, 2);
  if (!offset_hours || !offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return not_rfc3339();
  // "+00:00" and "-00:00" both pass as UTC. "+02:00" is a valid offset but is refused, and it is
  // not converted.
  if (*offset_hours != 0 || *offset_minutes != 0) return fail("calculation timestamp is not UTC");
  return ok();
}

// Each entry has to balance by itself, so a surplus of debits in one cannot make up for a shortage
// in another. The totals start at zero for every entry.
Result<void> check_result_journals(const std::vector<JournalEntry>& journals) {
  if (journals.empty()) return fail("result has no journal entries");
  for (const JournalEntry& journal : journals) {
    if (blank(journal.title)) return fail("journal title is blank");
    if (journal.lines.empty()) return fail("journal entry has no lines");
    Decimal debits;
    Decimal credits;
    bool summed = true;
    for (const JournalLine& line : journal.lines) {
      if (blank(line.account)) return fail("journal line account is blank");
      LEDVIK_TRY_VOID(not_negative(line.debit, "journal debit"));
      LEDVIK_TRY_VOID(not_negative(line.credit, "journal credit"));
      auto d = debits.checked_add(line.debit);
      auto c = credits.checked_add(line.credit);
      if (!d || !c) {
        summed = false;
        // The loop goes on after a sum fails, so a blank account or negative amount on a later
        // line is still reported ahead of the balance message.
        continue;
      }
      debits = *d;
      credits = *c;
    }
    // Debits of 100.00 and 20.00 balance a credit of 120.00; a difference of one cent fails, and
    // so does an entry whose sums could not be formed.
    if (!summed || debits != credits) return fail("journal entry is not exactly balanced");
  }
  return ok();
}

// An empty list passes here. check_capitalized_result tests for that itself, and check_disclosure
// then needs its own list to match the non-empty one.
Result<void> check_maturity_buckets(const std::vector<MaturityBucket>& buckets) {
  for (const MaturityBucket& bucket : buckets) {
    if (blank(bucket.label)) return fail("maturity bucket label is blank");
    LEDVIK_TRY_VOID(not_negative(bucket.lease_liability, "maturity bucket amount"));
  }
  return ok();
}

// The root maturity analysis is checked before the disclosure, which is compared with it; a bad
// root bucket is therefore named directly and not reported as a difference between the two lists.
Result<void> check_capitalized_result(const LeaseCalculationResult& result, AccountingFramework framework) {
  LEDVIK_TRY_VOID(check_rows(result.amortization));
  if (const auto& allocation = result.finance_charge_allocation) {
    if (framework != AccountingFramework::IfrsSme) {
      return fail("finance-charge allocation is present outside IFRS for SMEs");
    }
    LEDVIK_TRY_VOID(not_negative(allocation->periodic_rate_percent, "finance-charge allocation periodic rate"));
    LEDVIK_TRY_VOID(
        optional_not_negative(allocation->annual_effective_rate_percent, "finance-charge allocation annual rate"));
  }
  if (result.maturity_analysis.empty()) return fail("capitalized result has no maturity analysis");
  LEDVIK_TRY_VOID(check_maturity_buckets(result.maturity_analysis));
  return check_disclosure(result);
}

Result<void> check_advance_asset_tail(const LeaseCalculationResult& result, const LeaseInput& input) {
  const auto& rows = result.amortization;
  // The rule covers a plain lease paid in advance whose last row carries no payment, so that the
  // row is there for the remaining depreciation. Modified or migrated leases, other payment timing
  // and schedules of fewer than two rows pass untested. The size test also makes the access to the
  // second-last row valid.
  if (input.financial.payment_frequency != PaymentTiming::Advance || !input.modifications.empty() ||
      input.migration || rows.size() < 2 || !rows.back().payment.is_zero()) {
    return ok();
  }
  const AmortizationRow& last = rows.back();
  const AmortizationRow& before = rows[rows.size() - 2];
  // A carrying amount of 2,500.00 on the row before and depreciation of 2,500.00 on the last row
  // must leave 0.00. Any other closing figure means the asset did not run on from the previous
  // row.
  auto expected = before.rou_carrying_amount.checked_sub(last.rou_depreciation);
  if (!expected || *expected != last.rou_carrying_amount) {
    return fail("ordinary advance asset tail does not equal preceding carrying amount less its posted depreciation");
  }
  return ok();
}

// The opposite of the capitalized check: balances must be zero, and the parts a capitalized lease
// needs must be absent. Journals are not tested here, as the caller requires them for both
// treatments.
Result<void> check_expensed_result(const LeaseCalculationResult& result) {
  if (!result.initial_lease_liability.is_zero() || !result.initial_rou_asset.is_zero()) {
    return fail("expensed result has non-zero initial balances");
  }
  if (result.finance_charge_allocation) return fail("expensed result has a finance-charge allocation");
  if (!result.amortization.empty()) return fail("expensed result has an amortization schedule");
  if (!result.maturity_analysis.empty()) return fail("expensed result has a maturity analysis");
  if (result.disclosure_detail) return fail("expensed result has capitalized disclosure detail");
  return ok();
}

// Applies to the stored provenance the same rules that sealing applies to the compiler's evidence.
// The source is held as text here, so it is compared with the names of the enum values, and the
// expected one is derived afresh from the stored input.
Result<void> check_rate_lineage(const LeaseCalculationResult& result, const LeaseInput& input,
                                const LeaseResultProvenance& provenance) {
  const std::string_view implicit = applied_rate_source_name(AppliedRateSource::ImplicitCalculated);
  if (result.classification.treatment == LeaseTreatment::Expense) {
    if (provenance.applied_rate_source != applied_rate_source_name(AppliedRateSource::NotApplicableExpensed) ||
        provenance.applied_periodic_rate || provenance.implicit_rate_solver_revision) {
      return fail("expensed result has capitalized rate lineage");
    }
    return ok();
  }
  if (provenance.applied_rate_source != applied_rate_source_name(applied_rate_source_of(input))) {
    return fail("applied rate source contradicts the stored input");
  }
  if (!provenance.applied_periodic_rate) return fail("capitalized result has no applied periodic rate");
  // The rate is stored as text and must be read before its sign can be tested. A rate of zero is
  // accepted.
  const auto rate = read_periodic_rate(*provenance.applied_periodic_rate);
  if (!rate) return fail("applied periodic rate is not a decimal");
  LEDVIK_TRY_VOID(not_negative(*rate, "applied periodic rate"));
  // From here the source is known to match the input, so only one question is left: a calculated
  // rate must name the supported solver, and any other rate must name none.
  if (provenance.applied_rate_source != implicit) {
    if (provenance.implicit_rate_solver_revision) return fail("non-calculated rate names an implicit-rate solver");
    return ok();
  }
  if (!provenance.implicit_rate_solver_revision) return fail("implicit calculated rate has no solver revision");
  if (*provenance.implicit_rate_solver_revision != kImplicitRateSolverRevision) {
    return fail("implicit calculated rate uses an unsupported solver");
  }
  return ok();
}

// The input is taken from the lease record, while the result and provenance are passed separately.
// Fingerprints are not compared here.
Result<void> verify_authoritative_lease_result(const LeaseCalculationResult& result, const LeaseRecord& lease,
                                               const LeaseResultProvenance& provenance) {
  const LeaseInput& input = lease.input;
  if (blank(provenance.application_version)) return fail("application version is blank");
  LEDVIK_TRY_VOID(check_calculation_timestamp(provenance.calculated_at_utc));
  // The label was written when the result was calculated. If the input's framework has changed
  // since, the two no longer agree and the result is refused before its figures are looked at.
  if (result.classification.framework_label != framework_label(input.framework)) {
    return fail("classification framework label does not match the stored framework");
  }
  if (result.classification.lease_term_months == 0) return fail("classification lease term is zero");
  LEDVIK_TRY_VOID(not_negative(result.initial_lease_liability, "initial lease liability"));
  LEDVIK_TRY_VOID(not_negative(result.initial_rou_asset, "initial ROU asset"));
  LEDVIK_TRY_VOID(check_result_journals(result.journals));
  if (result.classification.treatment == LeaseTreatment::Capitalize) {
    LEDVIK_TRY_VOID(check_capitalized_result(result, input.framework));
    LEDVIK_TRY_VOID(check_advance_asset_tail(result, input));
    // Migrated leases are exempt from the cap test, and full IFRS leases do not come under it.
    if (input.framework == AccountingFramework::IfrsSme && !input.migration) {
      LEDVIK_TRY_VOID(check_sme_cap(result, input));
    }
  } else {
    LEDVIK_TRY_VOID(check_expensed_result(result));
  }
  return check_rate_lineage(result, input, provenance);
}

}  // namespace ledvik::lease
