#pragma once
// The lease register: every lease of every entity, each with its inputs, its
// last saved result and that result's sealed provenance, as
// `lease_register.json` holds it and the register view shows it.
//
// The file is the generic value form (`lease_register_to_value`: the keys of
// every object in byte order), printed pretty by the store's atomic JSON
// writer; it is read strictly (a repeated key, a missing required member or
// text after the document refuses it whole, with the place). The view is
// compact text in declaration order, each lease followed by its readiness.
//
//   auto portfolio = read_lease_portfolio_json(text);  // " at line L column C"
//   json::Value file = lease_register_to_value(*portfolio);
//   records::TextBuffer out;
//   auto reply = write_lease_register_view(out, view);

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/company_records.hpp"
#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// What produced a saved result, sealed beside it. Versions, revisions and
// currency are kept as read, whatever they hold: the readiness check judges
// them.
struct LeaseResultProvenance {
  std::uint32_t provenance_schema_version = 1;
  std::uint32_t result_schema_version = 1;
  std::uint32_t fingerprint_schema_version = 1;
  std::string calculation_engine_revision;
  std::string application_version;
  std::string calculated_at_utc;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::string fingerprint_algorithm;
  std::string calculation_input_fingerprint;
  std::string calculation_context_fingerprint;
  std::string authoritative_result_fingerprint;
  std::string applied_rate_evidence_fingerprint;
  std::string currency_code;
  AccountingFramework accounting_framework = AccountingFramework::FullIfrs;
  std::string calculation_policy_revision;
  std::string rounding_policy_revision;
  std::string payment_date_convention_revision;
  std::string final_payment_convention_revision;
  std::string source_record_id;
  std::string source_company_id;
  std::string applied_rate_source;
  std::optional<std::string> applied_periodic_rate;        // canonical decimal text; null when none
  std::optional<std::string> implicit_rate_solver_revision;  // null unless solved
  friend bool operator==(const LeaseResultProvenance&, const LeaseResultProvenance&) = default;
};

// A correction of a lease's original inputs, by the input fingerprints
// before and after it.
struct OriginalInputCorrectionEvidence {
  std::string corrected_at_utc;
  std::string reason;
  std::string prior_input_fingerprint;
  std::string corrected_input_fingerprint;
  friend bool operator==(const OriginalInputCorrectionEvidence&, const OriginalInputCorrectionEvidence&) = default;
};

struct LeaseRecord {
  std::string id;
  std::optional<std::string> company_id;  // none: the lease belongs to no entity
  LeaseInput input;
  std::optional<LeaseCalculationResult> result;
  std::optional<LeaseResultProvenance> result_provenance;
  std::optional<OriginalInputCorrectionEvidence> last_original_input_correction;
  std::string updated_at;  // opaque text, as the save wrote it
  bool follow_entity_prime = false;
  double prime_spread_percent = 0;  // -0.0 counts as zero
  friend bool operator==(const LeaseRecord&, const LeaseRecord&) = default;
};

// The register's display name; a register without one is "Lease Register".
struct RegisterName {
  std::string text = "Lease Register";
  friend bool operator==(const RegisterName&, const RegisterName&) = default;
};

struct LeasePortfolio {
  std::uint32_t schema_version = 1;  // kept as read
  RegisterName register_name;
  std::vector<LeaseRecord> leases;
  friend bool operator==(const LeasePortfolio&, const LeasePortfolio&) = default;
};

// The verdict on a saved result; only `VerifiedCurrent` lets it be used.
enum class ReadinessCode : std::uint8_t {
  MissingResult,
  DanglingProvenance,
  LegacyUnverified,
  UnsupportedProvenanceSchema,
  UnsupportedResultSchema,
  UnsupportedFingerprintSchema,
  UnsupportedHashAlgorithm,
  UnsupportedEngineRevision,
  UnsupportedCurrency,
  SourceRecordMismatch,
  FrameworkMismatch,
  ContextChanged,
  InputChanged,
  ResultIntegrityFailure,
  MalformedResult,
  VerifiedCurrent,
  LiveUnsavedPreview,
};
enum class ReadinessSeverity : std::uint8_t { Info, Warning, Error };

struct ResultReadiness {
  ReadinessCode code = ReadinessCode::MissingResult;
  ReadinessSeverity severity = ReadinessSeverity::Error;
  bool blocking = true;
  std::string explanation;
  std::string corrective_action;
  friend bool operator==(const ResultReadiness&, const ResultReadiness&) = default;
};

struct LeaseRegisterEntry {
  LeaseRecord lease;
  ResultReadiness result_readiness;
  friend bool operator==(const LeaseRegisterEntry&, const LeaseRegisterEntry&) = default;
};

// The leases of the active entity as the register commands answer them.
struct LeaseRegisterView {
  std::uint32_t schema_version = 1;
  std::string register_name;
  std::vector<LeaseRegisterEntry> leases;
  bool authoritative_summaries_available = true;
  std::vector<std::string> blocking_lease_ids;
  friend bool operator==(const LeaseRegisterView&, const LeaseRegisterView&) = default;
};

namespace lease_codecs {
namespace r = ledvik::records;
inline constexpr auto readiness_code = r::text_enum<ReadinessCode>(
    "enum ReadinessCode", "missingResult", "danglingProvenance", "legacyUnverified", "unsupportedProvenanceSchema",
    "unsupportedResultSchema", "unsupportedFingerprintSchema", "unsupportedHashAlgorithm",
    "unsupportedEngineRevision", "unsupportedCurrency", "sourceRecordMismatch", "frameworkMismatch",
    "contextChanged", "inputChanged", "resultIntegrityFailure", "malformedResult", "verifiedCurrent",
    "liveUnsavedPreview");
// A register name: a JSON string, its default when missing.
struct RegisterNameCodec {
  using type = RegisterName;
  [[nodiscard]] constexpr std::string_view expected() const { return r::text.expected(); }
  [[nodiscard]] Result<RegisterName> read(const json::Value& v) const {
    auto text = r::text.read(v);
    if (!text) return fail(std::move(text).error());
    return RegisterName{std::move(*text)};
  }
  template <class Out>
  void write(Out& out, const RegisterName& name) const {
    out.text(name.text);
  }
  [[nodiscard]] json::Value to_value(const RegisterName& name) const { return json::Value(name.text); }
};
inline constexpr RegisterNameCodec register_name{};
inline constexpr auto readiness_severity =
    r::text_enum<ReadinessSeverity>("enum ReadinessSeverity", "info", "warning", "error");
}  // namespace lease_codecs

constexpr auto record_schema(records::For<LeaseResultProvenance>) {
  namespace r = ledvik::records;
  using P = LeaseResultProvenance;
  return r::schema<P>(
      "struct LeaseResultProvenance", r::Unknown::Ignore,
      r::required("provenanceSchemaVersion", &P::provenance_schema_version, r::u32),
      r::required("resultSchemaVersion", &P::result_schema_version, r::u32),
      r::required("fingerprintSchemaVersion", &P::fingerprint_schema_version, r::u32),
      r::required("calculationEngineRevision", &P::calculation_engine_revision, r::text),
      r::required("applicationVersion", &P::application_version, r::text),
      r::required("calculatedAtUtc", &P::calculated_at_utc, r::text),
      r::required("fingerprintAlgorithm", &P::fingerprint_algorithm, r::text),
      r::required("calculationInputFingerprint", &P::calculation_input_fingerprint, r::text),
      r::required("calculationContextFingerprint", &P::calculation_context_fingerprint, r::text),
      r::required("authoritativeResultFingerprint", &P::authoritative_result_fingerprint, r::text),
      r::required("appliedRateEvidenceFingerprint", &P::applied_rate_evidence_fingerprint, r::text),
      r::required("currencyCode", &P::currency_code, r::text),
      r::required("accountingFramework", &P::accounting_framework, company_codecs::framework),
      r::required("calculationPolicyRevision", &P::calculation_policy_revision, r::text),
      r::required("roundingPolicyRevision", &P::rounding_policy_revision, r::text),
      r::required("paymentDateConventionRevision", &P::payment_date_convention_revision, r::text),
      r::required("finalPaymentConventionRevision", &P::final_payment_convention_revision, r::text),
      r::required("sourceRecordId", &P::source_record_id, r::text),
      r::required("sourceCompanyId", &P::source_company_id, r::text),
      r::required("appliedRateSource", &P::applied_rate_source, r::text),
      r::optional("appliedPeriodicRate", &P::applied_periodic_rate, r::text, r::Absent::WriteNull),
      r::optional("implicitRateSolverRevision", &P::implicit_rate_solver_revision, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<OriginalInputCorrectionEvidence>) {
  namespace r = ledvik::records;
  using E = OriginalInputCorrectionEvidence;
  return r::schema<E>("struct OriginalInputCorrectionEvidence", r::Unknown::Ignore,
                      r::required("correctedAtUtc", &E::corrected_at_utc, r::text),
                      r::required("reason", &E::reason, r::text),
                      r::required("priorInputFingerprint", &E::prior_input_fingerprint, r::text),
                      r::required("correctedInputFingerprint", &E::corrected_input_fingerprint, r::text));
}

constexpr auto record_schema(records::For<LeaseRecord>) {
  namespace r = ledvik::records;
  using L = LeaseRecord;
  return r::schema<L>(
      "struct LeaseRecord", r::Unknown::Ignore, r::required("id", &L::id, r::text),
      r::optional("companyId", &L::company_id, r::text, r::Absent::WriteNull),
      r::required("input", &L::input, r::record<LeaseInput>),
      r::optional("result", &L::result, r::record<LeaseCalculationResult>, r::Absent::WriteNull),
      r::optional("resultProvenance", &L::result_provenance, r::record<LeaseResultProvenance>, r::Absent::Omit),
      r::optional("lastOriginalInputCorrection", &L::last_original_input_correction,
                  r::record<OriginalInputCorrectionEvidence>, r::Absent::Omit),
      r::required("updatedAt", &L::updated_at, r::text),
      r::defaulted("followEntityPrime", &L::follow_entity_prime, r::boolean, false),
      r::defaulted("primeSpreadPercent", &L::prime_spread_percent, r::f64, 0.0));
}

constexpr auto record_schema(records::For<LeasePortfolio>) {
  namespace r = ledvik::records;
  using P = LeasePortfolio;
  return r::schema<P>(
      "struct LeasePortfolio", r::Unknown::Ignore,
      r::defaulted_written("schemaVersion", &P::schema_version, r::u32, std::uint32_t{1}),
      r::empty_when_missing("registerName", &P::register_name, lease_codecs::register_name),
      r::defaulted_list("leases", &P::leases, r::record<LeaseRecord>, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<ResultReadiness>) {
  namespace r = ledvik::records;
  using R = ResultReadiness;
  return r::schema<R>("struct ResultReadiness", r::Unknown::Ignore,
                      r::required("code", &R::code, lease_codecs::readiness_code),
                      r::required("severity", &R::severity, lease_codecs::readiness_severity),
                      r::required("blocking", &R::blocking, r::boolean),
                      r::required("explanation", &R::explanation, r::text),
                      r::required("correctiveAction", &R::corrective_action, r::text));
}

// The whole `lease_register.json` text: strict, whitespace anywhere, members
// in any order; a refusal ends with " at line L column C". An empty object is
// a new register.
[[nodiscard]] Result<LeasePortfolio> read_lease_portfolio_json(std::string_view text);
// A `leases` array on its own.
[[nodiscard]] Result<std::vector<LeaseRecord>> read_lease_records(std::string_view text);

// The register as the file holds it: the keys of every object in byte order.
[[nodiscard]] json::Value lease_register_to_value(const LeasePortfolio& portfolio);
[[nodiscard]] json::Value lease_records_to_value(const std::vector<LeaseRecord>& leases);

// The file's text in pieces, the same bytes as lease_register_to_value
// printed pretty: `before_leases`, each lease's printed text with
// `lease_separator` between them, then `after_leases`. A register of no
// leases is `before_leases` alone.
struct RegisterFrame {
  std::string before_leases;
  std::string after_leases;
};
inline constexpr std::string_view lease_separator = ",\n";
// The frame of the register's version and name (its leases aside).
[[nodiscard]] Result<RegisterFrame> lease_register_frame(const LeasePortfolio& portfolio);
// One lease as it stands in the file: its value printed pretty, two levels
// in. The printer's failure (a non-finite number, text that is not UTF-8).
[[nodiscard]] Result<std::string> printed_register_lease(const LeaseRecord& lease);

// The file's text handed to `put` a piece at a time, each lease built as a
// value and printed on its own (or, for lease i, `printed(i)` when it gives
// one), so that no more than one lease's value is held at once. False when
// `put` refused a piece (the rest is not printed); the printer's failure
// when a lease cannot be printed.
[[nodiscard]] Result<bool> print_lease_register(
    const LeasePortfolio& portfolio, const std::function<bool(std::string_view)>& put,
    const std::function<const std::string*(std::size_t)>& printed = {});

// The register view's compact reply: members in declaration order, each
// lease's nine members then its `resultReadiness`.
[[nodiscard]] Result<void> write_lease_register_view(records::TextBuffer& out, const LeaseRegisterView& view);
// The register listing written straight from the register, of the entity's
// leases with `readiness` of each: no lease is copied into a view first, so a
// register of thousands of leases is answered without holding it twice. Each
// lease is written without its result, in whose place `resultSummary` gives
// the result's treatment and its number of schedule rows (null when there is
// no result); one lease's whole entry is write_lease_register_entry's.
[[nodiscard]] Result<void> write_lease_register_view(records::TextBuffer& out, const LeasePortfolio& portfolio,
                                                     std::string_view entity_id,
                                                     const std::function<ResultReadiness(const LeaseRecord&)>& readiness);
// One lease as the register listing writes it (its result summarised).
[[nodiscard]] Result<void> write_listed_lease(records::TextBuffer& out, const LeaseRegisterEntry& entry);
// One lease whole, its result with every row: its members and `resultReadiness`.
[[nodiscard]] Result<void> write_lease_register_entry(records::TextBuffer& out, const LeaseRegisterEntry& entry);

// A lease belongs to an entity when its `companyId` is present and equal,
// byte for byte, to the entity's id.
[[nodiscard]] bool lease_belongs_to_entity(const LeaseRecord& lease, std::string_view entity_id);

}  // namespace ledvik::lease

LEDVIK_RECORD_COMPILED_APART(ledvik::lease::LeasePortfolio);
LEDVIK_RECORD_COMPILED_APART(ledvik::lease::LeaseRecord);
