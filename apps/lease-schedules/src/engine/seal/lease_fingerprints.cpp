/*
 * Turns a lease's calculation context, input, applied rate evidence and result into compact JSON
 * with a fixed member order, and hashes that text with SHA-256. Each fingerprint function builds
 * the matching payload and hashes it; a payload that fails passes its error on and yields no hash.
 * Amounts and percentages are written as decimal text, and modifications and payment entries are
 * sorted by period first. The text is what gets hashed, so a changed key, member order or choice
 * between null and an omitted member changes the resulting fingerprints.
 */
#include "engine/seal/lease_fingerprints.hpp"

#include <algorithm>
#include <variant>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::lease {
namespace {

using json::TextWriter;

// The payloads share this one style, because a change of spacing would change their hashes.
TextWriter payload_writer() { return TextWriter(json::TextStyle::Compact); }

// Consumes the writer, so nothing can be added afterwards. A writer fault is reported here, at the
// end, not at the call that caused it.
Result<std::string> finish_payload(TextWriter&& w) {
  auto text = std::move(w).finish();
  if (!text) return fail("Cannot canonicalise Lease fingerprint payload: " + text.error());
  return text;
}

// Passes a payload's error through unchanged, so an error message is never hashed as if it were a
// payload.
Result<std::string> sha256_of_payload(const Result<std::string>& payload) {
  if (!payload) return fail(payload.error());
  return core::source_sha256_hex(std::string_view(*payload));
}

// Brings a double to the same decimal text as the exact amounts. Unlike those it can fail, and the
// label tells the conversion which field it is reading.
Result<std::string> float_text(double x, std::string_view label) {
  LEDVIK_TRY(Decimal exact, labelled_decimal_from_float(x, label));
  return canonical_decimal_text(exact);
}

// Writes a JSON string, not a JSON number, so no number formatting can touch the digits.
void decimal_value(TextWriter& w, const Decimal& d) { w.text(canonical_decimal_text(d)); }

void decimal_member(TextWriter& w, std::string_view key, const Decimal& d) {
  w.key(key);
  decimal_value(w, d);
}

// The key is written even without a value, so an absent amount (null) and an amount of zero give
// different texts.
void decimal_or_null(TextWriter& w, std::string_view key, const std::optional<Decimal>& d) {
  w.key(key);
  if (d) {
    decimal_value(w, *d);
  } else {
    w.null();
  }
}

// An absent text is null and an empty one is an empty string, so the two stay distinct.
void text_or_null(TextWriter& w, std::string_view key, const std::optional<std::string>& t) {
  w.key(key);
  if (t) {
    w.text(*t);
  } else {
    w.null();
  }
}

// Leaves the object open: the caller adds its members and must call end_object. The payload kind
// keeps two kinds of payload apart even if their other members were equal.
void header(TextWriter& w, std::string_view kind) {
  w.begin_object();
  w.key("fingerprintSchemaVersion");
  w.unsigned_integer(kFingerprintSchemaVersion);
  w.key("payloadKind");
  w.text(kind);
}

// Custom entries and stepped remaining payments: by period, ties in stored order.
void payment_entries(TextWriter& w, std::string_view key, const std::vector<CustomPaymentEntry>& entries) {
  // Sorts pointers, so the caller's entries are neither copied nor reordered. The sort must be
  // stable, or entries of equal period could come out in varying order and change the hash.
  std::vector<const CustomPaymentEntry*> sorted;
  sorted.reserve(entries.size());
  for (const CustomPaymentEntry& e : entries) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CustomPaymentEntry* a, const CustomPaymentEntry* b) { return a->period < b->period; });
  w.key(key);
  w.begin_array();
  for (const CustomPaymentEntry* e : sorted) {
    // Only period and amount are written; an entry's payment_date does not reach the text.
    w.begin_object();
    w.key("period");
    w.unsigned_integer(e->period);
    decimal_member(w, "amount", e->amount);
    w.end_object();
  }
  w.end_array();
}

// A level stream with exceptions as the custom stream of every payment: the
// first exception (in stored order) resolving to payment k gives its amount,
// the others the level amount; exceptions that do not resolve are skipped.
std::vector<CustomPaymentEntry> expanded_exceptions(const LeaseInput& input,
                                                    const LevelWithExceptionsSchedule& schedule) {
  const std::int64_t payments = contractual_payment_count(input);
  const std::int64_t deferred = deferred_period_count(input);
  const std::int64_t offset = timing_offset(input.financial.payment_frequency);
  // The count is held at 0 or more before the cast, as a negative one would ask for a vector of
  // enormous size.
  std::vector<std::optional<Decimal>> amounts(static_cast<std::size_t>(std::max<std::int64_t>(payments, 0)));
  for (const CustomPaymentEntry& entry : schedule.exceptions) {
    // Numbers start at 1 and are checked before they index the vector. This function returns no
    // error, so an entry that cannot be placed leaves the level amount standing.
    auto number = resolve_exception_payment(input, entry, payments);
    if (!number || *number < 1 || *number > payments) continue;
    auto& slot = amounts[*number - 1];
    if (!slot) slot = entry.amount;
  }
  std::vector<CustomPaymentEntry> entries;
  entries.reserve(amounts.size());
  for (std::int64_t k = 1; k <= payments; ++k) {
    const auto& amount = amounts[static_cast<std::size_t>(k - 1)];
    // Turns a payment number into a time index. With 3 deferred periods and a timing offset of 1,
    // payment 1 lands at 3 + 1 - 1 + 1 = 4. Payments with a zero amount keep their entry here.
    entries.push_back({static_cast<std::uint32_t>(deferred + k - 1 + offset),
                       amount ? *amount : input.financial.payment_amount, std::nullopt});
  }
  return entries;
}

// Writes the schedule under a kind and only the members that kind needs. A level schedule with
// exceptions is written as the equivalent custom stream, so the same payments entered either way
// give the same schedule object.
Result<void> schedule_object(TextWriter& w, const LeaseInput& input) {
  const PaymentSchedule& schedule = input.financial.payment_schedule;
  w.key("paymentSchedule");
  w.begin_object();
  w.key("kind");
  if (std::holds_alternative<LevelSchedule>(schedule)) {
    w.text("level");
  } else if (const auto* fixed = std::get_if<FixedAnnualEscalationSchedule>(&schedule)) {
    w.text("fixedAnnualEscalation");
    // A failed conversion returns with the object still open. That does no harm, because the error
    // also ends the callers and the half-written text is dropped unhashed.
    LEDVIK_TRY(std::string percent, float_text(fixed->annual_percent, "Fixed annual escalation percent"));
    w.key("annual_percent");
    w.text(percent);
  } else if (const auto* known = std::get_if<KnownIndexSchedule>(&schedule)) {
    w.text("knownIndexSchedule");
    w.key("annual_increase_percents");
    w.begin_array();
    // The factors stay in stored order, since the position is the lease year. The index goes into
    // the label, so a fault in the second factor names Y1.
    for (std::size_t i = 0; i < known->annual_increase_percents.size(); ++i) {
      LEDVIK_TRY(std::string percent,
                 float_text(known->annual_increase_percents[i], "Known index increase for Y" + std::to_string(i)));
      w.text(percent);
    }
    w.end_array();
  } else if (const auto* custom = std::get_if<CustomSchedule>(&schedule)) {
    w.text("custom");
    payment_entries(w, "entries", custom->entries);
  } else {
    w.text("custom");
    // This branch takes whatever kind is left, and std::get throws for any other than the
    // exceptions schedule. A new schedule kind needs its own branch above.
    payment_entries(w, "entries", expanded_exceptions(input, std::get<LevelWithExceptionsSchedule>(schedule)));
  }
  w.end_object();
  return ok();
}

// Writes the payment terms with the raw payment amount beside the schedule, so two leases with
// equal schedule objects still differ when their base amounts do.
Result<void> financial_object(TextWriter& w, const LeaseInput& input) {
  const FinancialTerms& f = input.financial;
  w.key("financial");
  w.begin_object();
  LEDVIK_TRY(std::string rate, float_text(f.borrowing_rate_percent, "Borrowing rate percent"));
  w.key("borrowingRatePercent");
  w.text(rate);
  w.key("paymentFrequency");
  lease_codecs::payment_timing.write(w, f.payment_frequency);
  w.key("paymentInterval");
  lease_codecs::payment_interval.write(w, f.payment_interval);
  decimal_member(w, "paymentAmount", f.payment_amount);
  LEDVIK_TRY_VOID(schedule_object(w, input));
  w.key("rateSource");
  if (f.rate_source) {
    lease_codecs::rate_source.write(w, *f.rate_source);
  } else {
    w.null();
  }
  decimal_or_null(w, "cashPriceOfAsset", f.cash_price_of_asset);
  decimal_or_null(w, "balloonPayment", f.balloon_payment);
  decimal_or_null(w, "guaranteedResidual", f.guaranteed_residual);
  decimal_or_null(w, "unguaranteedResidual", f.unguaranteed_residual);
  w.key("deferredPeriodMonths");
  // No deferral (null) and a deferral of 0 months are different texts and so give different
  // fingerprints.
  if (f.deferred_period_months) {
    w.unsigned_integer(*f.deferred_period_months);
  } else {
    w.null();
  }
  // Left out when absent, where the optional members above are null. Writing null here would
  // change the fingerprint of every lease that has no first payment date.
  if (f.first_payment_date) {
    w.key("firstPaymentDate");
    w.text(*f.first_payment_date);
  }
  w.end_object();
  return ok();
}

// Takes the percentages and the period from the prepared record and the rest from the modification
// it points to, which must still be alive. Having the conversions done beforehand is what lets
// this function return no error.
void modification_object(TextWriter& w, const CanonicalModification& c) {
  const LeaseModification& m = *c.modification;
  const auto percent_or_null = [&w](std::string_view key, const std::optional<Decimal>& d) {
    decimal_or_null(w, key, d);
  };
  w.begin_object();
  // Both the resolved period and the entered date and period are written, so modifications that
  // resolve to the same period but were entered differently stay distinct.
  w.key("resolvedPeriod");
  w.unsigned_integer(c.resolved_period);
  w.key("modificationType");
  lease_codecs::modification_type.write(w, m.modification_type);
  text_or_null(w, "effectiveDate", m.effective_date);
  w.key("effectiveFromPeriod");
  w.unsigned_integer(m.effective_from_period);
  decimal_member(w, "newPaymentAmount", m.new_payment_amount);
  percent_or_null("newBorrowingRatePercent", c.new_borrowing_rate_percent);
  text_or_null(w, "newContractEndDate", m.new_contract_end_date);
  percent_or_null("scopeDecreasePercent", c.scope_decrease_percent);
  percent_or_null("scopeIncreasePercent", c.scope_increase_percent);
  decimal_or_null(w, "settlementAmount", m.settlement_amount);
  // These last two members appear only when set; the other optional ones are null instead.
  if (m.remaining_payments) payment_entries(w, "remainingPayments", *m.remaining_payments);
  if (m.ad_hoc_payment_amount) decimal_member(w, "adHocPaymentAmount", *m.ad_hoc_payment_amount);
  w.end_object();
}

// An absent value is a success holding an empty optional, which keeps it apart from a value that
// could not be converted.
Result<std::optional<Decimal>> optional_float(const std::optional<double>& x, std::string_view label) {
  if (!x) return std::optional<Decimal>();
  LEDVIK_TRY(Decimal exact, labelled_decimal_from_float(*x, label));
  return std::optional<Decimal>(exact);
}

// Keeps the buckets in stored order, so reordering them changes the hash.
void maturity_list(TextWriter& w, std::string_view key, const std::vector<MaturityBucket>& buckets) {
  w.key(key);
  w.begin_array();
  for (const MaturityBucket& b : buckets) {
    w.begin_object();
    w.key("label");
    w.text(b.label);
    decimal_member(w, "liability", b.lease_liability);
    w.end_object();
  }
  w.end_array();
}

// Absent values are written as null, so each row carries the same keys in the same order whether
// or not a modification touched it.
void amortization_row(TextWriter& w, const AmortizationRow& row) {
  w.begin_object();
  w.key("period");
  w.unsigned_integer(row.period);
  w.key("periodLabel");
  w.text(row.period_label);
  decimal_member(w, "openingBalance", row.opening_balance);
  decimal_member(w, "payment", row.payment);
  decimal_member(w, "contingentRent", row.contingent_rent);
  decimal_member(w, "interestExpense", row.interest_expense);
  decimal_member(w, "capitalRepayment", row.capital_repayment);
  decimal_member(w, "closingBalance", row.closing_balance);
  decimal_member(w, "rouDepreciation", row.rou_depreciation);
  decimal_member(w, "rouCarryingAmount", row.rou_carrying_amount);
  text_or_null(w, "modificationNote", row.modification_note);
  decimal_or_null(w, "remeasurementAdjustment", row.remeasurement_adjustment);
  w.key("modificationType");
  if (row.modification_type) {
    lease_codecs::modification_type.write(w, *row.modification_type);
  } else {
    w.null();
  }
  decimal_or_null(w, "scopeDerecognitionLiability", row.scope_derecognition_liability);
  decimal_or_null(w, "scopeDerecognitionRou", row.scope_derecognition_rou);
  decimal_or_null(w, "modificationGainLoss", row.modification_gain_loss);
  decimal_or_null(w, "scopeRecognitionLiability", row.scope_recognition_liability);
  decimal_or_null(w, "scopeRecognitionRou", row.scope_recognition_rou);
  decimal_or_null(w, "terminationSettlement", row.termination_settlement);
  w.end_object();
}

}  // namespace

// Picks the three profile fields that enter the context; a change to another profile field leaves
// the context fingerprint as it was. The values are given by position and must follow the member
// order of the struct.
LeaseCalculationContext lease_calculation_context(const CompanyProfile& company) {
  return {company.id, company.financial_year_end_month, company.accounting_framework};
}

std::string canonical_decimal_text(const Decimal& value) { return decimal_text(value); }

// Tries plain decimal text first and the exponent form only if that fails and the text holds an e
// or E. So 1.5E-3 gets a second try, while other unreadable text gives no value.
std::optional<Decimal> read_periodic_rate(std::string_view text) {
  auto rate = Decimal::parse(text);
  if (!rate && text.find_first_of("eE") != std::string_view::npos) rate = Decimal::parse_with_exponent(text);
  if (!rate) return std::nullopt;
  return *rate;
}

// Besides the company's fields this writes the currency and four revision constants. Changing one
// of those constants changes the fingerprint of every context, even where the company is
// unchanged.
Result<std::string> lease_calculation_context_payload(const LeaseCalculationContext& context) {
  TextWriter w = payload_writer();
  header(w, "leaseCalculationContext");
  w.key("companyId");
  w.text(context.company_id);
  w.key("accountingFramework");
  company_codecs::framework.write(w, context.accounting_framework);
  w.key("currencyCode");
  w.text(kCurrencyCode);
  w.key("financialYearEndMonth");
  w.unsigned_integer(context.financial_year_end_month);
  w.key("calculationPolicyRevision");
  w.text(kCalculationPolicyRevision);
  w.key("roundingPolicyRevision");
  w.text(kRoundingPolicyRevision);
  w.key("paymentDateConventionRevision");
  w.text(kPaymentDateConventionRevision);
  w.key("finalPaymentConventionRevision");
  w.text(kFinalPaymentConventionRevision);
  w.end_object();
  return finish_payload(std::move(w));
}

// Resolves each modification to a period and converts its percentages; the first failure ends the
// whole list. The records point into input.modifications, so the input must outlive the result and
// that vector must not be resized meanwhile.
Result<std::vector<CanonicalModification>> canonical_modifications(const LeaseInput& input) {
  std::vector<CanonicalModification> out;
  out.reserve(input.modifications.size());
  for (const LeaseModification& m : input.modifications) {
    CanonicalModification c;
    c.modification = &m;
    LEDVIK_TRY(c.resolved_period, resolve_modification_effective_date(m, input));
    LEDVIK_TRY(c.new_borrowing_rate_percent,
               optional_float(m.new_borrowing_rate_percent, "Modification borrowing rate percent"));
    LEDVIK_TRY(c.scope_decrease_percent, optional_float(m.scope_decrease_percent, "Scope decrease percent"));
    LEDVIK_TRY(c.scope_increase_percent, optional_float(m.scope_increase_percent, "Scope increase percent"));
    out.push_back(std::move(c));
  }
  // Stored order then matters only for ties: modifications resolving to periods 12 and 6 are
  // written as 6, 12, while two at period 6 stay as stored.
  std::stable_sort(out.begin(), out.end(), [](const CanonicalModification& a, const CanonicalModification& b) {
    return a.resolved_period < b.resolved_period;
  });
  return out;
}

// Checks the fields and resolves the modifications before any text is written, so an input refused
// by either step gives an error and no payload.
Result<std::string> lease_calculation_input_payload(const LeaseInput& input) {
  LEDVIK_TRY_VOID(validate_lease_input_fields(input));
  LEDVIK_TRY(std::vector<CanonicalModification> modifications, canonical_modifications(input));
  TextWriter w = payload_writer();
  header(w, "leaseCalculationInput");
  w.key("contract");
  w.begin_object();
  w.key("startDate");
  w.text(input.contract.start_date);
  w.key("contractEndDate");
  w.text(input.contract.contract_end_date);
  LEDVIK_TRY(std::string asset_value, float_text(input.contract.asset_value, "Asset value"));
  w.key("assetValue");
  w.text(asset_value);
  w.end_object();
  LEDVIK_TRY_VOID(financial_object(w, input));
  w.key("ifrs16Exemptions");
  if (input.ifrs16_exemptions) {
    w.begin_object();
    w.key("shortTermExemption");
    w.boolean(input.ifrs16_exemptions->short_term_exemption);
    w.key("lowValueExemption");
    w.boolean(input.ifrs16_exemptions->low_value_exemption);
    w.end_object();
  } else {
    w.null();
  }
  w.key("smeTest");
  // Binds to the optional itself and tests whether it holds a value. Both percentages are
  // converted before the object is opened.
  if (const auto& sme = input.sme_test) {
    LEDVIK_TRY(std::string term, float_text(sme->lease_term_percent_of_life, "SME lease-term percent of economic life"));
    LEDVIK_TRY(std::string pv, float_text(sme->pv_percent_of_fair_value, "SME present-value percent of fair value"));
    w.begin_object();
    w.key("transfersOwnership");
    w.boolean(sme->transfers_ownership);
    w.key("bargainPurchaseOption");
    w.boolean(sme->bargain_purchase_option);
    w.key("leaseTermPercentOfLife");
    w.text(term);
    w.key("pvPercentOfFairValue");
    w.text(pv);
    w.end_object();
  } else {
    w.null();
  }
  // Written for this one basis only. Text without the key stands for any other value, so a further
  // basis would need to be written too or it would hash like the default case.
  if (input.sme_operating_lease_expense_basis == SmeOperatingLeaseExpenseBasis::AsIncurredExpectedInflation) {
    w.key("smeOperatingLeaseExpenseBasis");
    lease_codecs::expense_basis.write(w, input.sme_operating_lease_expense_basis);
  }
  w.key("modifications");
  w.begin_array();
  // Without modifications this leaves an empty array, not null.
  for (const CanonicalModification& c : modifications) modification_object(w, c);
  w.end_array();
  decimal_member(w, "prepaymentsAtCommencement", input.prepayments_at_commencement);
  decimal_member(w, "initialDirectCosts", input.initial_direct_costs);
  decimal_member(w, "leaseIncentiveReceived", input.lease_incentive_received);
  decimal_member(w, "restorationCostEstimate", input.restoration_cost_estimate);
  w.key("migration");
  if (input.migration) {
    w.begin_object();
    w.key("importDate");
    w.text(input.migration->import_date);
    decimal_member(w, "liabilityAtImport", input.migration->liability_at_import);
    decimal_member(w, "rouAtImport", input.migration->rou_at_import);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
  return finish_payload(std::move(w));
}

// Ties a rate to the input it was applied to through that input's fingerprint, together with the
// engine and solver revisions.
Result<std::string> lease_applied_rate_evidence_payload(std::string_view input_fingerprint,
                                                        std::string_view engine_revision,
                                                        std::string_view rate_source,
                                                        const std::optional<std::string>& periodic_rate,
                                                        const std::optional<std::string>& solver_revision) {
  std::optional<std::string> rate_text;
  // The rate is read and written again in canonical form, not copied as given. A rate that cannot
  // be read fails the payload, while an absent one is null.
  if (periodic_rate) {
    const auto rate = read_periodic_rate(*periodic_rate);
    if (!rate) return fail("Cannot canonicalise Lease applied periodic rate as a decimal.");
    rate_text = canonical_decimal_text(*rate);
  }
  TextWriter w = payload_writer();
  header(w, "leaseAppliedRateEvidence");
  w.key("calculationInputFingerprint");
  w.text(input_fingerprint);
  w.key("calculationEngineRevision");
  w.text(engine_revision);
  w.key("appliedRateSource");
  w.text(rate_source);
  text_or_null(w, "appliedPeriodicRate", rate_text);
  text_or_null(w, "implicitRateSolverRevision", solver_revision);
  w.end_object();
  return finish_payload(std::move(w));
}

Result<std::string> lease_authoritative_result_payload(const LeaseCalculationResult& result) {
  TextWriter w = payload_writer();
  // Written out instead of calling header, because the result's own schema version stands between
  // the two members header writes.
  w.begin_object();
  w.key("fingerprintSchemaVersion");
  w.unsigned_integer(kFingerprintSchemaVersion);
  w.key("resultSchemaVersion");
  w.unsigned_integer(kResultSchemaVersion);
  w.key("payloadKind");
  w.text("leaseAuthoritativeResult");
  const ClassificationResult& c = result.classification;
  w.key("classification");
  w.begin_object();
  w.key("treatment");
  lease_codecs::treatment.write(w, c.treatment);
  w.key("frameworkLabel");
  w.text(c.framework_label);
  w.key("rationale");
  w.begin_array();
  // The rationale lines are hashed in order and word for word, so a rewording changes the result
  // fingerprint.
  for (const std::string& line : c.rationale) w.text(line);
  w.end_array();
  w.key("leaseTermMonths");
  w.unsigned_integer(c.lease_term_months);
  w.end_object();
  decimal_member(w, "initialLeaseLiability", result.initial_lease_liability);
  decimal_member(w, "initialRouAsset", result.initial_rou_asset);
  w.key("financeChargeAllocation");
  // The whole object is null when there is no finance charge allocation, and the annual rate
  // inside it may be null by itself.
  if (const auto& f = result.finance_charge_allocation) {
    w.begin_object();
    decimal_member(w, "periodicRatePercent", f->periodic_rate_percent);
    decimal_or_null(w, "annualEffectiveRatePercent", f->annual_effective_rate_percent);
    w.key("paymentInterval");
    lease_codecs::payment_interval.write(w, f->payment_interval);
    w.end_object();
  } else {
    w.null();
  }
  w.key("amortization");
  w.begin_array();
  for (const AmortizationRow& row : result.amortization) amortization_row(w, row);
  w.end_array();
  w.key("journals");
  w.begin_array();
  // Journals and their lines keep the order of the result, so the same entries in another order
  // hash differently. Titles and narrations count as well as amounts.
  for (const JournalEntry& j : result.journals) {
    w.begin_object();
    w.key("title");
    w.text(j.title);
    text_or_null(w, "periodLabel", j.period_label);
    w.key("lines");
    w.begin_array();
    for (const JournalLine& line : j.lines) {
      w.begin_object();
      w.key("account");
      w.text(line.account);
      decimal_member(w, "debit", line.debit);
      decimal_member(w, "credit", line.credit);
      w.key("narration");
      w.text(line.narration);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  // The same key appears again inside the disclosure detail; the two lists are separate members of
  // the result and are both hashed.
  maturity_list(w, "maturityAnalysis", result.maturity_analysis);
  w.key("disclosureDetail");
  if (const auto& d = result.disclosure_detail) {
    w.begin_object();
    w.key("reportingDate");
    w.text(d->reporting_date);
    w.key("rouMovement");
    w.begin_object();
    decimal_member(w, "atCommencement", d->rou_movement.at_commencement);
    decimal_member(w, "additions", d->rou_movement.additions);
    decimal_member(w, "depreciation", d->rou_movement.depreciation);
    decimal_member(w, "atReportingDate", d->rou_movement.at_reporting_date);
    w.end_object();
    w.key("liabilitySplit");
    w.begin_object();
    decimal_member(w, "total", d->liability_split.total);
    decimal_member(w, "current", d->liability_split.current);
    decimal_member(w, "nonCurrent", d->liability_split.non_current);
    w.end_object();
    maturity_list(w, "maturityAnalysis", d->maturity_analysis);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
  return finish_payload(std::move(w));
}

Result<std::string> lease_calculation_context_fingerprint(const LeaseCalculationContext& context) {
  return sha256_of_payload(lease_calculation_context_payload(context));
}

// Inherits the checks of the payload, so an input that fails them has no fingerprint at all.
Result<std::string> lease_calculation_input_fingerprint(const LeaseInput& input) {
  return sha256_of_payload(lease_calculation_input_payload(input));
}

Result<std::string> lease_applied_rate_evidence_fingerprint(std::string_view input_fingerprint,
                                                            std::string_view engine_revision,
                                                            std::string_view rate_source,
                                                            const std::optional<std::string>& periodic_rate,
                                                            const std::optional<std::string>& solver_revision) {
  return sha256_of_payload(lease_applied_rate_evidence_payload(input_fingerprint, engine_revision, rate_source,
                                                               periodic_rate, solver_revision));
}

Result<std::string> lease_authoritative_result_fingerprint(const LeaseCalculationResult& result) {
  return sha256_of_payload(lease_authoritative_result_payload(result));
}

// Keeps three outcomes apart: a fingerprint that could not be computed is an error, not a
// difference. The comparison is by exact characters, so the stored text must use the same hex
// letter case.
Result<FingerprintMatch> fingerprint_matches(const Result<std::string>& computed, std::string_view stored) {
  if (!computed) return fail(computed.error());
  return *computed == stored ? FingerprintMatch::Matches : FingerprintMatch::Differs;
}

}  // namespace ledvik::lease
