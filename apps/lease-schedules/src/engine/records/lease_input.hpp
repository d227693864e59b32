#pragma once
// Everything the user records about one lease: the contract, the financial
// terms and schedule, the framework, the exemption elections and SME
// classification answers, the initial-measurement adjustments, the balances
// of a lease taken over part-way, and its modifications. The form every
// calculation command, saved lease and register file holds.
//
// Reading checks the JSON shape and types only (the value checks come with
// the calculation). Money amounts are exact decimals held as JSON numbers
// (`decimal_number`): the scale does not survive a write and a read, and at
// most 17 significant digits do. Rates, percentages and `assetValue` are
// binary floats. A second read of what was written gives the same bytes:
// keys in table order, the short exemption keys become the long ones,
// missing defaults appear, unknown keys go.
//
//   auto input = read_lease_input_json(text);         // " at line L column C"
//   auto same = read_lease_input_from_value(args);    // a command's argument
//   records::TextBuffer out;
//   auto written = write_lease_input_json(out, *input);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/company_records.hpp"
#include "engine/records/lease_modification.hpp"
#include "engine/records/payment_schedule.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

enum class PaymentTiming : std::uint8_t { Advance, Arrears };
enum class PaymentInterval : std::uint8_t { Monthly, Quarterly, Annually };
enum class RateSource : std::uint8_t { ImplicitCalculated, ImplicitContract, IncrementalBorrowing };
enum class SmeOperatingLeaseExpenseBasis : std::uint8_t { StraightLine, AsIncurredExpectedInflation };
enum class UnderlyingAssetKind : std::uint8_t { Immovable, Movable };

struct ContractDetails {
  std::string lease_number;
  std::string provider;
  std::string start_date;         // "YYYY-MM-DD", not parsed here
  std::string contract_end_date;  // "YYYY-MM-DD", not parsed here
  double asset_value = 0;         // 0: not provided
  std::optional<std::uint32_t> useful_life_months;
  std::optional<bool> ownership_transfer;
  std::optional<UnderlyingAssetKind> underlying_asset_kind;
  friend bool operator==(const ContractDetails&, const ContractDetails&) = default;
};

struct FinancialTerms {
  double borrowing_rate_percent = 0;
  PaymentTiming payment_frequency = PaymentTiming::Advance;
  PaymentInterval payment_interval = PaymentInterval::Monthly;
  Decimal payment_amount;
  PaymentSchedule payment_schedule;  // level when missing
  std::optional<RateSource> rate_source;  // none: not recorded (a legacy lease)
  std::optional<Decimal> cash_price_of_asset;
  std::optional<Decimal> balloon_payment;
  std::optional<Decimal> guaranteed_residual;
  std::optional<Decimal> unguaranteed_residual;
  std::optional<std::uint32_t> deferred_period_months;
  std::optional<std::string> first_payment_date;
  std::optional<std::string> ibr_justification;
  friend bool operator==(const FinancialTerms&, const FinancialTerms&) = default;
};

struct LeasePolicy {
  bool short_term_exemption = false;
  bool low_value_exemption = false;
  friend bool operator==(const LeasePolicy&, const LeasePolicy&) = default;
};

struct SmeClassificationTest {
  bool transfers_ownership = false;
  bool bargain_purchase_option = false;
  double lease_term_percent_of_life = 0;
  double pv_percent_of_fair_value = 0;
  friend bool operator==(const SmeClassificationTest&, const SmeClassificationTest&) = default;
};

struct LeaseMigration {
  std::string import_date;  // "YYYY-MM-DD"
  Decimal liability_at_import;
  Decimal rou_at_import;
  friend bool operator==(const LeaseMigration&, const LeaseMigration&) = default;
};

struct LeaseInput {
  AccountingFramework framework = AccountingFramework::FullIfrs;
  ContractDetails contract;
  FinancialTerms financial;
  std::optional<LeasePolicy> ifrs16_exemptions;
  std::optional<SmeClassificationTest> sme_test;
  SmeOperatingLeaseExpenseBasis sme_operating_lease_expense_basis = SmeOperatingLeaseExpenseBasis::StraightLine;
  std::vector<LeaseModification> modifications;
  Decimal prepayments_at_commencement;
  Decimal initial_direct_costs;
  Decimal lease_incentive_received;
  Decimal restoration_cost_estimate;
  std::optional<LeaseMigration> migration;
  friend bool operator==(const LeaseInput&, const LeaseInput&) = default;
};

namespace lease_codecs {
namespace r = ledvik::records;
inline constexpr auto payment_timing = r::text_enum<PaymentTiming>("enum PaymentTiming", "advance", "arrears");
inline constexpr auto payment_interval =
    r::text_enum<PaymentInterval>("enum PaymentInterval", "monthly", "quarterly", "annually");
inline constexpr auto rate_source = r::text_enum<RateSource>("enum RateSource", "implicitCalculated",
                                                             "implicitContract", "incrementalBorrowing");
inline constexpr auto expense_basis = r::text_enum<SmeOperatingLeaseExpenseBasis>(
    "enum SmeOperatingLeaseExpenseBasis", "straightLine", "asIncurredExpectedInflation");
inline constexpr auto asset_kind =
    r::text_enum<UnderlyingAssetKind>("enum UnderlyingAssetKind", "immovable", "movable");
}  // namespace lease_codecs

constexpr auto record_schema(records::For<ContractDetails>) {
  namespace r = ledvik::records;
  using C = ContractDetails;
  return r::schema<C>("struct ContractDetails", r::Unknown::Ignore,
                      r::required("leaseNumber", &C::lease_number, r::text),
                      r::required("provider", &C::provider, r::text),
                      r::required("startDate", &C::start_date, r::text),
                      r::required("contractEndDate", &C::contract_end_date, r::text),
                      r::required("assetValue", &C::asset_value, r::f64),
                      r::optional("usefulLifeMonths", &C::useful_life_months, r::u32, r::Absent::Omit),
                      r::optional("ownershipTransfer", &C::ownership_transfer, r::boolean, r::Absent::Omit),
                      r::optional("underlyingAssetKind", &C::underlying_asset_kind, lease_codecs::asset_kind,
                                  r::Absent::Omit));
}

constexpr auto record_schema(records::For<FinancialTerms>) {
  namespace r = ledvik::records;
  using F = FinancialTerms;
  return r::schema<F>(
      "struct FinancialTerms", r::Unknown::Ignore,
      r::required("borrowingRatePercent", &F::borrowing_rate_percent, r::f64),
      r::required("paymentFrequency", &F::payment_frequency, lease_codecs::payment_timing),
      r::required("paymentInterval", &F::payment_interval, lease_codecs::payment_interval),
      r::required("paymentAmount", &F::payment_amount, r::decimal_number),
      r::empty_when_missing("paymentSchedule", &F::payment_schedule, lease_codecs::payment_schedule),
      r::optional("rateSource", &F::rate_source, lease_codecs::rate_source, r::Absent::WriteNull),
      r::optional("cashPriceOfAsset", &F::cash_price_of_asset, r::decimal_number, r::Absent::WriteNull),
      r::optional("balloonPayment", &F::balloon_payment, r::decimal_number, r::Absent::WriteNull),
      r::optional("guaranteedResidual", &F::guaranteed_residual, r::decimal_number, r::Absent::WriteNull),
      r::optional("unguaranteedResidual", &F::unguaranteed_residual, r::decimal_number, r::Absent::WriteNull),
      r::optional("deferredPeriodMonths", &F::deferred_period_months, r::u32, r::Absent::WriteNull),
      r::optional("firstPaymentDate", &F::first_payment_date, r::text, r::Absent::Omit),
      r::optional("ibrJustification", &F::ibr_justification, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<LeasePolicy>) {
  namespace r = ledvik::records;
  return r::schema<LeasePolicy>(
      "struct LeasePolicy", r::Unknown::Ignore,
      r::also_read_as("shortTerm", r::required("shortTermExemption", &LeasePolicy::short_term_exemption, r::boolean)),
      r::also_read_as("lowValue", r::required("lowValueExemption", &LeasePolicy::low_value_exemption, r::boolean)));
}

constexpr auto record_schema(records::For<SmeClassificationTest>) {
  namespace r = ledvik::records;
  using S = SmeClassificationTest;
  return r::schema<S>("struct SmeClassificationTest", r::Unknown::Ignore,
                      r::required("transfersOwnership", &S::transfers_ownership, r::boolean),
                      r::required("bargainPurchaseOption", &S::bargain_purchase_option, r::boolean),
                      r::required("leaseTermPercentOfLife", &S::lease_term_percent_of_life, r::f64),
                      r::required("pvPercentOfFairValue", &S::pv_percent_of_fair_value, r::f64));
}

constexpr auto record_schema(records::For<LeaseMigration>) {
  namespace r = ledvik::records;
  using M = LeaseMigration;
  return r::schema<M>("struct LeaseMigration", r::Unknown::Ignore,
                      r::required("importDate", &M::import_date, r::text),
                      r::required("liabilityAtImport", &M::liability_at_import, r::decimal_number),
                      r::required("rouAtImport", &M::rou_at_import, r::decimal_number));
}

constexpr auto record_schema(records::For<LeaseInput>) {
  namespace r = ledvik::records;
  using I = LeaseInput;
  return r::schema<I>(
      "struct LeaseInput", r::Unknown::Ignore,
      r::required("framework", &I::framework, company_codecs::framework),
      r::required("contract", &I::contract, r::record<ContractDetails>),
      r::required("financial", &I::financial, r::record<FinancialTerms>),
      r::optional("ifrs16Exemptions", &I::ifrs16_exemptions, r::record<LeasePolicy>, r::Absent::WriteNull),
      r::optional("smeTest", &I::sme_test, r::record<SmeClassificationTest>, r::Absent::WriteNull),
      // Written only for the inflation basis; null is refused.
      r::defaulted("smeOperatingLeaseExpenseBasis", &I::sme_operating_lease_expense_basis,
                   lease_codecs::expense_basis, SmeOperatingLeaseExpenseBasis::StraightLine),
      r::required("modifications", &I::modifications, r::list(r::record<LeaseModification>)),
      r::empty_when_missing("prepaymentsAtCommencement", &I::prepayments_at_commencement, r::decimal_number),
      r::empty_when_missing("initialDirectCosts", &I::initial_direct_costs, r::decimal_number),
      r::empty_when_missing("leaseIncentiveReceived", &I::lease_incentive_received, r::decimal_number),
      r::empty_when_missing("restorationCostEstimate", &I::restoration_cost_estimate, r::decimal_number),
      r::optional("migration", &I::migration, r::record<LeaseMigration>, r::Absent::Omit));
}

// One lease input from JSON text (a stored document's `input`, a test's
// fixture); a refusal ends with " at line L column C".
[[nodiscard]] Result<LeaseInput> read_lease_input_json(std::string_view text);
// The same from a parsed value (a command's argument); refusals carry no
// position.
[[nodiscard]] Result<LeaseInput> read_lease_input_from_value(const json::Value& value);
// Appends the compact text, keys in table order. Fails only for a text that
// is not UTF-8, which no reader lets into a record.
[[nodiscard]] Result<void> write_lease_input_json(records::TextBuffer& out, const LeaseInput& input);
// The generic value form: the same keys, every object's keys in byte order.
[[nodiscard]] json::Value lease_input_to_value(const LeaseInput& input);

}  // namespace ledvik::lease

LEDVIK_RECORD_COMPILED_APART(ledvik::lease::LeaseInput);
