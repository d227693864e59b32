#pragma once
// The outcome of compiling one lease: its classification, the day-one
// measurement, the finance-charge allocation where one applies, the
// amortisation rows, the journals, the VAT and disclosure texts, the
// maturity analysis and the disclosure tables at the first reporting date.
// The compile reply, the register view and the register file carry it.
//
// Amounts are exact decimals held as JSON numbers (`decimal_number`), read
// also from decimal text ("2.5e2" reads 250). Presence follows each table:
// required, zero when missing (`commencementPayment`, `contingentRent`; null
// is refused), null when none (`modificationNote`, a journal's
// `periodLabel`), or left out when none (null reads as none). The records
// check no sums: a journal that does not balance or a split that does not
// add up reads and writes as it stands.
//
//   auto result = read_lease_calculation_result_json(text);  // null: none
//   records::TextBuffer out;
//   auto written = write_lease_calculation_result_json(out, *result->value());

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_modification.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

enum class LeaseTreatment : std::uint8_t { Capitalize, Expense };

struct ClassificationResult {
  LeaseTreatment treatment = LeaseTreatment::Capitalize;
  std::string framework_label;  // "IFRS 16" or "IFRS for SMEs (Section 20)"
  std::vector<std::string> rationale;
  std::uint32_t lease_term_months = 0;
  friend bool operator==(const ClassificationResult&, const ClassificationResult&) = default;
};

struct FinanceChargeAllocation {
  Decimal periodic_rate_percent;
  std::optional<Decimal> annual_effective_rate_percent;
  PaymentInterval payment_interval = PaymentInterval::Monthly;
  friend bool operator==(const FinanceChargeAllocation&, const FinanceChargeAllocation&) = default;
};

// One schedule period: the liability roll-forward, the asset's depreciation
// and the modification event booked in it, if any.
struct AmortizationRow {
  std::uint32_t period = 0;
  std::string period_label;
  Decimal opening_balance;
  Decimal payment;
  Decimal contingent_rent;  // zero when missing
  Decimal interest_expense;
  Decimal capital_repayment;
  Decimal closing_balance;
  Decimal rou_depreciation;
  Decimal rou_carrying_amount;
  std::optional<std::string> modification_note;  // written null when none
  std::optional<Decimal> remeasurement_adjustment;
  std::optional<ModificationType> modification_type;
  std::optional<Decimal> scope_derecognition_liability;
  std::optional<Decimal> scope_derecognition_rou;
  std::optional<Decimal> modification_gain_loss;
  std::optional<Decimal> scope_recognition_liability;
  std::optional<Decimal> scope_recognition_rou;
  std::optional<Decimal> termination_settlement;
  friend bool operator==(const AmortizationRow&, const AmortizationRow&) = default;
};

struct JournalLine {
  std::string account;
  Decimal debit;
  Decimal credit;
  std::string narration;
  friend bool operator==(const JournalLine&, const JournalLine&) = default;
};

// A journal to post, tied to a schedule period by its label (none: a journal
// of no one period). A result's journals stand in posting order, several for
// one period where the engine books several.
struct JournalEntry {
  std::string title;
  std::optional<std::string> period_label;  // written null when none
  std::vector<JournalLine> lines;
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

struct RouMovement {
  Decimal at_commencement;
  Decimal additions;
  Decimal depreciation;
  Decimal at_reporting_date;
  friend bool operator==(const RouMovement&, const RouMovement&) = default;
};

struct LiabilitySplit {
  Decimal total;
  Decimal current;
  Decimal non_current;
  friend bool operator==(const LiabilitySplit&, const LiabilitySplit&) = default;
};

struct MaturityBucket {
  std::string label;
  Decimal lease_liability;  // undiscounted payments in the band
  friend bool operator==(const MaturityBucket&, const MaturityBucket&) = default;
};

struct LeaseDisclosureDetail {
  std::string reporting_date;  // "YYYY-MM-DD", taken as it stands
  RouMovement rou_movement;
  LiabilitySplit liability_split;
  std::vector<MaturityBucket> maturity_analysis;
  friend bool operator==(const LeaseDisclosureDetail&, const LeaseDisclosureDetail&) = default;
};

struct LeaseCalculationResult {
  ClassificationResult classification;
  Decimal initial_lease_liability;
  Decimal initial_rou_asset;
  Decimal commencement_payment;  // zero when missing
  std::optional<FinanceChargeAllocation> finance_charge_allocation;
  std::vector<AmortizationRow> amortization;
  std::vector<JournalEntry> journals;
  std::string vat_guidance;
  std::string disclosure_note;
  std::vector<MaturityBucket> maturity_analysis;
  std::optional<LeaseDisclosureDetail> disclosure_detail;
  friend bool operator==(const LeaseCalculationResult&, const LeaseCalculationResult&) = default;
};

namespace lease_codecs {
namespace r = ledvik::records;
inline constexpr auto treatment = r::text_enum<LeaseTreatment>("enum LeaseTreatment", "capitalize", "expense");
}  // namespace lease_codecs

constexpr auto record_schema(records::For<ClassificationResult>) {
  namespace r = ledvik::records;
  using C = ClassificationResult;
  return r::schema<C>("struct ClassificationResult", r::Unknown::Ignore,
                      r::required("treatment", &C::treatment, lease_codecs::treatment),
                      r::required("frameworkLabel", &C::framework_label, r::text),
                      r::required("rationale", &C::rationale, r::list(r::text)),
                      r::required("leaseTermMonths", &C::lease_term_months, r::u32));
}

constexpr auto record_schema(records::For<FinanceChargeAllocation>) {
  namespace r = ledvik::records;
  using F = FinanceChargeAllocation;
  return r::schema<F>(
      "struct FinanceChargeAllocation", r::Unknown::Ignore,
      r::required("periodicRatePercent", &F::periodic_rate_percent, r::decimal_number),
      r::optional("annualEffectiveRatePercent", &F::annual_effective_rate_percent, r::decimal_number,
                  r::Absent::Omit),
      r::required("paymentInterval", &F::payment_interval, lease_codecs::payment_interval));
}

constexpr auto record_schema(records::For<AmortizationRow>) {
  namespace r = ledvik::records;
  using A = AmortizationRow;
  constexpr auto omit = r::Absent::Omit;
  return r::schema<A>(
      "struct AmortizationRow", r::Unknown::Ignore, r::required("period", &A::period, r::u32),
      r::required("periodLabel", &A::period_label, r::text),
      r::required("openingBalance", &A::opening_balance, r::decimal_number),
      r::required("payment", &A::payment, r::decimal_number),
      r::empty_when_missing("contingentRent", &A::contingent_rent, r::decimal_number),
      r::required("interestExpense", &A::interest_expense, r::decimal_number),
      r::required("capitalRepayment", &A::capital_repayment, r::decimal_number),
      r::required("closingBalance", &A::closing_balance, r::decimal_number),
      r::required("rouDepreciation", &A::rou_depreciation, r::decimal_number),
      r::required("rouCarryingAmount", &A::rou_carrying_amount, r::decimal_number),
      r::optional("modificationNote", &A::modification_note, r::text, r::Absent::WriteNull),
      r::optional("remeasurementAdjustment", &A::remeasurement_adjustment, r::decimal_number, omit),
      r::optional("modificationType", &A::modification_type, lease_codecs::modification_type, omit),
      r::optional("scopeDerecognitionLiability", &A::scope_derecognition_liability, r::decimal_number, omit),
      r::optional("scopeDerecognitionRou", &A::scope_derecognition_rou, r::decimal_number, omit),
      r::optional("modificationGainLoss", &A::modification_gain_loss, r::decimal_number, omit),
      r::optional("scopeRecognitionLiability", &A::scope_recognition_liability, r::decimal_number, omit),
      r::optional("scopeRecognitionRou", &A::scope_recognition_rou, r::decimal_number, omit),
      r::optional("terminationSettlement", &A::termination_settlement, r::decimal_number, omit));
}

constexpr auto record_schema(records::For<JournalLine>) {
  namespace r = ledvik::records;
  using L = JournalLine;
  return r::schema<L>("struct JournalLine", r::Unknown::Ignore, r::required("account", &L::account, r::text),
                      r::required("debit", &L::debit, r::decimal_number),
                      r::required("credit", &L::credit, r::decimal_number),
                      r::required("narration", &L::narration, r::text));
}

constexpr auto record_schema(records::For<JournalEntry>) {
  namespace r = ledvik::records;
  using J = JournalEntry;
  return r::schema<J>("struct JournalEntry", r::Unknown::Ignore, r::required("title", &J::title, r::text),
                      r::optional("periodLabel", &J::period_label, r::text, r::Absent::WriteNull),
                      r::required("lines", &J::lines, r::list(r::record<JournalLine>)));
}

constexpr auto record_schema(records::For<RouMovement>) {
  namespace r = ledvik::records;
  using M = RouMovement;
  return r::schema<M>("struct RouMovement", r::Unknown::Ignore,
                      r::required("atCommencement", &M::at_commencement, r::decimal_number),
                      r::required("additions", &M::additions, r::decimal_number),
                      r::required("depreciation", &M::depreciation, r::decimal_number),
                      r::required("atReportingDate", &M::at_reporting_date, r::decimal_number));
}

constexpr auto record_schema(records::For<LiabilitySplit>) {
  namespace r = ledvik::records;
  using S = LiabilitySplit;
  return r::schema<S>("struct LiabilitySplit", r::Unknown::Ignore,
                      r::required("total", &S::total, r::decimal_number),
                      r::required("current", &S::current, r::decimal_number),
                      r::required("nonCurrent", &S::non_current, r::decimal_number));
}

constexpr auto record_schema(records::For<MaturityBucket>) {
  namespace r = ledvik::records;
  return r::schema<MaturityBucket>("struct MaturityBucket", r::Unknown::Ignore,
                                   r::required("label", &MaturityBucket::label, r::text),
                                   r::required("leaseLiability", &MaturityBucket::lease_liability,
                                               r::decimal_number));
}

namespace lease_codecs {
// The maturity list, wherever it stands (the result, its disclosure detail,
// the portfolio reporting snapshot).
inline constexpr auto maturity_analysis = r::list(r::record<MaturityBucket>);
}  // namespace lease_codecs

constexpr auto record_schema(records::For<LeaseDisclosureDetail>) {
  namespace r = ledvik::records;
  using D = LeaseDisclosureDetail;
  return r::schema<D>("struct LeaseDisclosureDetail", r::Unknown::Ignore,
                      r::required("reportingDate", &D::reporting_date, r::text),
                      r::required("rouMovement", &D::rou_movement, r::record<RouMovement>),
                      r::required("liabilitySplit", &D::liability_split, r::record<LiabilitySplit>),
                      r::required("maturityAnalysis", &D::maturity_analysis, lease_codecs::maturity_analysis));
}

constexpr auto record_schema(records::For<LeaseCalculationResult>) {
  namespace r = ledvik::records;
  using R = LeaseCalculationResult;
  return r::schema<R>(
      "struct LeaseCalculationResult", r::Unknown::Ignore,
      r::required("classification", &R::classification, r::record<ClassificationResult>),
      r::required("initialLeaseLiability", &R::initial_lease_liability, r::decimal_number),
      r::required("initialRouAsset", &R::initial_rou_asset, r::decimal_number),
      r::empty_when_missing("commencementPayment", &R::commencement_payment, r::decimal_number),
      r::optional("financeChargeAllocation", &R::finance_charge_allocation, r::record<FinanceChargeAllocation>,
                  r::Absent::Omit),
      r::required("amortization", &R::amortization, r::list(r::record<AmortizationRow>)),
      r::required("journals", &R::journals, r::list(r::record<JournalEntry>)),
      r::required("vatGuidance", &R::vat_guidance, r::text),
      r::required("disclosureNote", &R::disclosure_note, r::text),
      r::required("maturityAnalysis", &R::maturity_analysis, lease_codecs::maturity_analysis),
      r::optional("disclosureDetail", &R::disclosure_detail, r::record<LeaseDisclosureDetail>, r::Absent::Omit));
}

// A stored or sent result from JSON text: `null` gives none. A refusal ends
// with " at line L column C".
[[nodiscard]] Result<std::optional<LeaseCalculationResult>> read_lease_calculation_result_json(
    std::string_view text);
[[nodiscard]] Result<ClassificationResult> read_classification_result_json(std::string_view text);
[[nodiscard]] Result<std::optional<FinanceChargeAllocation>> read_finance_charge_allocation_json(
    std::string_view text);
[[nodiscard]] Result<std::vector<AmortizationRow>> read_amortization_rows_json(std::string_view text);
[[nodiscard]] Result<std::vector<JournalEntry>> read_journal_entries_json(std::string_view text);
[[nodiscard]] Result<std::optional<LeaseDisclosureDetail>> read_lease_disclosure_detail_json(
    std::string_view text);

// Appends the compact text, keys in table order. Fails only for a text that
// is not UTF-8, which no reader lets into a record.
[[nodiscard]] Result<void> write_lease_calculation_result_json(records::TextBuffer& out,
                                                               const LeaseCalculationResult& result);
// The generic value form: the same keys, every object's keys in byte order.
[[nodiscard]] json::Value lease_calculation_result_to_value(const LeaseCalculationResult& result);

}  // namespace ledvik::lease

LEDVIK_RECORD_COMPILED_APART(ledvik::lease::LeaseCalculationResult);
