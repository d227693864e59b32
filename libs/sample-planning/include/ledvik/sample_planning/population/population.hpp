/*
 * Holds the settings, bridge, statuses and units of an audit population as plain value records and
 * fixes their JSON form. Each struct has a record_schema overload, a table pairing member names
 * with fields and codecs; the variants are joined by a tag member instead. A macro then turns a
 * record's or variant's codec into one family of write, length and read functions, so the tables
 * are the place where a document's shape changes. Data goes from a parsed definition, through the
 * build, into a PopulationResult whose unit list is shared by its copies. Reading checks shape
 * only: amounts, versions and fingerprints remain texts until the build or validate_integrity
 * judges them.
 */
#pragma once
// Population records: what a population is built from and what a build gives.
//
//   PopulationDefinition {samplingUnit, sourceScope, requestFullGlBalanceCheck,
//                         controlTotal, accountCodes?, signScope}
//   ControlTotalInput    {"availability": "unavailable"} or
//                        {"availability": "compare", expectedNet,
//                         differenceExplanation|null}
//   ImportAccountSummary {accountCode, accountName|null, rowCount, debitTotal,
//                         creditTotal, netMovement, absoluteMonetaryValue}
//   PopulationResult     {populationVersion, importVersion,
//                         populationFingerprint, sourceWorkbookFingerprint,
//                         sheetName, headerRow, mappingFingerprint,
//                         mappedFields, decisions, samplingUnit, bridge,
//                         balanceCheck, controlTotal, units}
//   PopulationUnit       {unitId, groupKey, underlyingLines, metrics}
//   PopulationLine       {identity, normalized, issues,
//                         userExclusionDecision|null,
//                         structuralInclusionOverride|null, classification}
//   SamplingUnitMetrics  {underlyingLineCount, grossDebits, grossCredits,
//                         netAmount, absoluteExposure, accountsAffected,
//                         earliestDate|null, latestDate|null}
//   PopulationMetrics    {rowCount, debitTotal, creditTotal, netMovement,
//                         absoluteMonetaryValue, negativeCount, zeroCount,
//                         positiveCount, warningRows, duplicateRowCount,
//                         duplicateReferenceRowCount, countsByAccount,
//                         countsByMonth}
//   PopulationBridge     {sourceRows, structuralExclusions, userExclusions,
//                         blockedRowsNotAdmitted, oppositeSignUnits,
//                         outOfScopeAccounts, eligibleRows}
//   ControlTotalStatus   {"status": tag, ...the variant's members}
//   BalanceCheckStatus   {"status": tag, ...the variant's members}
//
// "?" marks a member left out when empty, "|null" one written as null. Every
// record is also read from the positional form (an array of its values in
// table order); none is ever written so. Amounts are texts held exactly as
// read or built and never reformatted, so a stored text is written back byte
// for byte (the population fingerprint is taken over them).
//
// Each type has seven operations, named after it:
//
//   LEDVIK_TRY_VOID(write_population_result_compact_json(sink, result)); // TextBuffer,
//                                                  // LengthCounter or DigestStream
//   write_population_result_json(pretty_writer, result);  // continues its nesting
//   LEDVIK_TRY_VOID(population_result_compact_length(result, running_count));
//   json::Value v = population_result_to_value(result);   // members in key byte order
//   read_population_result_from_value(std::move(v));      // parsed value, consumed
//   read_population_result_from_text(text);               // positions, 128 levels
//   read_population_result_from_ipc(arguments.at(...));   // borrowed (commands)
//
// The text reader meets members in document order and refuses a repeated
// member or map key ("duplicate field `x`" at its position); the value
// readers meet members in key byte order and their messages have no position.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/records/shared_optional.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {

// The default of every new result's population_version, and one of the members the fingerprint
// covers. Changing this text therefore changes the fingerprint of an otherwise equal population,
// and validate_integrity checks the version of a stored one, so it changes only together with the
// contract.
inline constexpr std::string_view population_fingerprint_version = "audit-population-v4";

// ---- Definition ---------------------------------------------------------------------

enum class SourceScope : std::uint8_t { FullGeneralLedger, AccountOrFilteredExtract };
// Tags are matched to enumerators by position, since only the texts are given: the first is
// FullGeneralLedger, the second AccountOrFilteredExtract. A new enumerator needs its tag at the
// same place in this list, or stored documents read back as another value.
inline constexpr auto source_scope_codec = records::enumeration<SourceScope>(
    "enum SourceScope", "full_general_ledger", "account_or_filtered_extract");

// Debits and Credits are for line units only: the build refuses a chosen side with grouped units
// (SidesNeedLineUnits), and also a side that no row falls on (EmptySide).
enum class SignScope : std::uint8_t { All, Debits, Credits };
// Positional like the codec above: "debits" must remain second because Debits is the second
// enumerator.
inline constexpr auto sign_scope_codec =
    records::enumeration<SignScope>("enum SignScope", "all", "debits", "credits");

// Empty on purpose: the tag alone carries the answer. As the first alternative of
// ControlTotalInput it is also what a default-constructed definition holds, so a definition
// without further setting asks for no comparison.
struct ControlTotalUnavailable {
  friend bool operator==(const ControlTotalUnavailable&, const ControlTotalUnavailable&) = default;
};
// Holds what was typed, not a parsed number. Equality is therefore by text: "10" and "10.0" make
// two different inputs, although they name the same amount.
struct ControlTotalCompare {
  // Any text passes the reader; the build parses it, and only after the decimals of the source
  // rows. With a bad row amount and "abc" here, the row is what gets reported, and "abc" comes up
  // once the rows parse.
  std::string expected_net;                          // as entered
  // An absent explanation and an empty one are different values: the first is written as null, the
  // second as "".
  std::optional<std::string> difference_explanation;  // as entered
  friend bool operator==(const ControlTotalCompare&, const ControlTotalCompare&) = default;
};
using ControlTotalInput = std::variant<ControlTotalUnavailable, ControlTotalCompare>;

// The request side of a build. Together with the import it determines the result completely, so
// anything that should influence a population has to be a member here or in the import.
struct PopulationDefinition {
  // Has to agree with the import, or the build stops with SamplingUnitMismatch before it looks at
  // any row.
  SamplingUnitKind sampling_unit = SamplingUnitKind::Line;
  SourceScope source_scope = SourceScope::FullGeneralLedger;
  bool request_full_gl_balance_check = false;
  // Without an initialiser the variant takes its first alternative, ControlTotalUnavailable.
  ControlTotalInput control_total;
  // Because the entered form is kept, two definitions that list the same codes in another order
  // compare unequal. A code that matches no row makes the build refuse with NoRowsForAccountCodes
  // instead of leaving it out quietly.
  std::vector<std::string> account_codes;  // as entered: order, repeats and spaces kept
  SignScope sign_scope = SignScope::All;
  friend bool operator==(const PopulationDefinition&, const PopulationDefinition&) = default;
};

// One account's totals for a listing. Unlike PopulationMetrics its amounts have no "0" default, so
// a fresh summary holds empty texts, which are not decimals; whoever makes one must fill all four.
struct ImportAccountSummary {
  std::string account_code;
  std::optional<std::string> account_name;
  std::uint64_t row_count = 0;
  std::string debit_total;
  std::string credit_total;
  std::string net_movement;
  std::string absolute_monetary_value;
  friend bool operator==(const ImportAccountSummary&, const ImportAccountSummary&) = default;
};

// ---- Metrics and bridge ---------------------------------------------------------------

struct PopulationMetrics {
  // The amounts start as "0" and not as empty texts, so a bridge stage that no row reaches is
  // already complete and can be written, compared and parsed as it stands.
  std::uint64_t row_count = 0;
  std::string debit_total = "0";
  std::string credit_total = "0";
  std::string net_movement = "0";
  std::string absolute_monetary_value = "0";
  std::uint64_t negative_count = 0;
  std::uint64_t zero_count = 0;
  std::uint64_t positive_count = 0;
  std::uint64_t warning_rows = 0;
  std::uint64_t duplicate_row_count = 0;
  std::uint64_t duplicate_reference_row_count = 0;
  // An ordered map gives its keys in byte order however the rows arrived, which keeps the written
  // text, and with it the fingerprint, the same from run to run. For example "1000" comes before
  // "200", since the texts are compared and not the numbers.
  std::map<std::string, std::uint64_t> counts_by_account;
  std::map<std::string, std::uint64_t> counts_by_month;
  friend bool operator==(const PopulationMetrics&, const PopulationMetrics&) = default;
};

// Shows where the source rows went. A row is filed into one stage, so a new reason for leaving
// rows out needs its own stage here, in the schema below and in the build; otherwise its rows
// cannot be accounted for.
struct PopulationBridge {
  PopulationMetrics source_rows;
  PopulationMetrics structural_exclusions;
  PopulationMetrics user_exclusions;
  PopulationMetrics blocked_rows_not_admitted;
  PopulationMetrics opposite_sign_units;
  PopulationMetrics out_of_scope_accounts;
  // validate_integrity compares this stage with the lines held by the units. Changing the units
  // without it, or it without the units, ends in BridgeMismatch.
  PopulationMetrics eligible_rows;
  friend bool operator==(const PopulationBridge&, const PopulationBridge&) = default;
};

// ---- Statuses ---------------------------------------------------------------------------

struct NoControlTotalAvailable {
  // The default status, being the first alternative of ControlTotalStatus. A result that was never
  // given a status thus reads as "no control total" and does not block finalisation.
  friend bool operator==(const NoControlTotalAvailable&, const NoControlTotalAvailable&) = default;
};
// Keeps both nets and the difference as texts, so a reader can show the comparison without
// computing it again.
struct ControlTotalReconciled {
  std::string expected_net;
  std::string actual_net;
  std::string difference;
  friend bool operator==(const ControlTotalReconciled&, const ControlTotalReconciled&) = default;
};
// Differs from the unresolved form by the explanation, which is a plain string and not an optional
// one: this alternative cannot be made with the explanation absent. The difference itself stays on
// record.
struct ControlTotalDifferenceExplained {
  std::string expected_net;
  std::string actual_net;
  std::string difference;
  std::string explanation;
  friend bool operator==(const ControlTotalDifferenceExplained&,
                         const ControlTotalDifferenceExplained&) = default;
};
// The one alternative for which blocks_finalisation is true. It has the same three members as
// ControlTotalReconciled, so only the type, or the tag in JSON, tells the two apart; code that
// visits the variant must not treat them alike because the members match.
struct ControlTotalDifferenceUnresolved {
  std::string expected_net;
  std::string actual_net;
  std::string difference;
  friend bool operator==(const ControlTotalDifferenceUnresolved&,
                         const ControlTotalDifferenceUnresolved&) = default;
};
using ControlTotalStatus = std::variant<NoControlTotalAvailable, ControlTotalReconciled,
                                        ControlTotalDifferenceExplained,
                                        ControlTotalDifferenceUnresolved>;

// True for an unresolved difference only; an explained one does not block.
[[nodiscard]] bool blocks_finalisation(const ControlTotalStatus& status) noexcept;

// First alternative of BalanceCheckStatus, and so the value of a default-constructed result.
struct BalanceNotRequested {
  friend bool operator==(const BalanceNotRequested&, const BalanceNotRequested&) = default;
};
struct BalanceNotApplicableToAccountExtract {
  friend bool operator==(const BalanceNotApplicableToAccountExtract&,
                         const BalanceNotApplicableToAccountExtract&) = default;
};
// Has no difference member, unlike BalanceUnbalanced, so a generic visitor cannot read
// `difference` from both.
struct BalanceBalanced {
  std::string debit_total;
  std::string credit_total;
  friend bool operator==(const BalanceBalanced&, const BalanceBalanced&) = default;
};
// The sign of the difference tells the heavier side: debits of 100 and credits of 98 give 2,
// debits of 98 and credits of 100 give a negative 2.
struct BalanceUnbalanced {
  std::string debit_total;
  std::string credit_total;
  std::string difference;  // debits less credits
  friend bool operator==(const BalanceUnbalanced&, const BalanceUnbalanced&) = default;
};
using BalanceCheckStatus = std::variant<BalanceNotRequested, BalanceNotApplicableToAccountExtract,
                                        BalanceBalanced, BalanceUnbalanced>;

// ---- Units -------------------------------------------------------------------------------

struct SamplingUnitMetrics {
  // These figures restate the unit's lines and are stored beside them, so they must be worked out
  // again whenever the lines change; nothing in the record ties the two together.
  std::uint64_t underlying_line_count = 0;
  std::string gross_debits = "0";
  std::string gross_credits = "0";
  std::string net_amount = "0";
  std::string absolute_exposure = "0";
  // A set, so an account used by several lines appears once, and the codes are written in byte
  // order and not in line order.
  std::set<std::string> accounts_affected;
  // Empty when there is no date to give; it is then written as null, so the member is present in
  // the document either way.
  std::optional<std::string> earliest_date;
  std::optional<std::string> latest_date;
  friend bool operator==(const SamplingUnitMetrics&, const SamplingUnitMetrics&) = default;
};

// An imported row without its original mapped values. The normalised fields
// and the decisions (rarely present) are held shared: a line built from a row
// shares them with it (its fields keep the row's list alive), an absent
// decision costs a pointer, and a change goes to the line's own copy.
struct PopulationLine {
  // Identity and issues are the line's own copies, while the normalised fields and both decisions
  // are shared with the row. Copying many lines is therefore mostly the cost of these two members.
  RowIdentity identity;
  records::SharedValue<NormalizedFields> normalized;
  std::vector<ImportIssue> issues;
  records::SharedOptional<RowDecision> user_exclusion_decision;
  records::SharedOptional<RowDecision> structural_inclusion_override;
  RowClassification classification = RowClassification::Ready;
  friend bool operator==(const PopulationLine&, const PopulationLine&) = default;
};

// A unit must have at least one line, and a line may be in one unit only; validate_integrity
// refuses anything else as UnitWithoutLines or DuplicateLine. The type itself does not prevent
// either.
struct PopulationUnit {
  // Derived from the workbook fingerprint, the sheet, the sampling unit, the group key and the row
  // ids in line order. Reordering underlying_lines, adding a line or changing group_key therefore
  // calls for a new id, even if the totals stay the same.
  std::string unit_id;
  std::string group_key;
  std::vector<PopulationLine> underlying_lines;
  SamplingUnitMetrics metrics;
  friend bool operator==(const PopulationUnit&, const PopulationUnit&) = default;
};

// The units of a population: one immutable list shared by every copy.
using SharedUnits = records::SharedList<PopulationUnit>;

// ---- Result ---------------------------------------------------------------------------------

struct PopulationResult {
  // A default-constructed result already names the current version but has an empty fingerprint,
  // so it is no finished population until the build has filled and sealed it.
  std::string population_version = std::string(population_fingerprint_version);
  std::string import_version;
  // Covers the other members but not itself. It has to be set last: a later change to any other
  // member leaves it stale, and validate_integrity then finds that the recomputed value differs.
  std::string population_fingerprint;
  std::string source_workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t header_row = 0;
  std::string mapping_fingerprint;
  MappedFieldSet mapped_fields;
  ImportDecisionLedger decisions;
  SamplingUnitKind sampling_unit = SamplingUnitKind::Line;
  PopulationBridge bridge;
  BalanceCheckStatus balance_check;
  ControlTotalStatus control_total;
  // The list is immutable, so an edit means building a new list and sealing the result again.
  // Copies of a result hold the same list, which is why they are cheap and why the kept unit texts
  // can be found by list identity.
  SharedUnits units;
  // Members are compared in declaration order up to the first difference. The units come last, so
  // populations with different fingerprints or sheets are told apart by short texts before any
  // unit is looked at.
  friend bool operator==(const PopulationResult&, const PopulationResult&) = default;
};

// ---- Schemas ----------------------------------------------------------------------------------

constexpr auto record_schema(records::For<ControlTotalUnavailable>) {
  // The unnamed parameter serves only to choose the overload. Its template argument makes this
  // namespace an associated one, so argument-dependent lookup finds the function from elsewhere; a
  // schema therefore belongs in the namespace of its type. The return type is deduced, so the body
  // must be seen before the first use, which is why inner schemas stand above outer ones.
  return records::schema<ControlTotalUnavailable>("struct variant ControlTotalInput::Unavailable",
                                                  records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<ControlTotalCompare>) {
  using C = ControlTotalCompare;
  namespace r = records;
  // An explanation may be missing on reading but is written regardless:
  // {"availability":"compare","expectedNet":"10"} comes back as
  // {"availability":"compare","expectedNet":"10","differenceExplanation":null}.
  return r::schema<C>("struct variant ControlTotalInput::Compare", r::Unknown::Ignore,
                      r::required("expectedNet", &C::expected_net, r::text),
                      r::optional("differenceExplanation", &C::difference_explanation, r::text,
                                  r::Absent::WriteNull));
}
// A std::variant has no field table, so the tag member decides which struct's table applies. The
// tags are part of stored documents: renaming a C++ type is harmless, renaming a tag makes
// existing documents unreadable.
inline constexpr auto control_total_input_codec = records::internally_tagged<ControlTotalInput>(
    "internally tagged enum ControlTotalInput", "availability",
    records::struct_variant<ControlTotalUnavailable>("unavailable"),
    records::struct_variant<ControlTotalCompare>("compare"));

constexpr auto record_schema(records::For<PopulationDefinition>) {
  using D = PopulationDefinition;
  namespace r = records;
  // The order of the rows is a contract too, since the array form is matched by place:
  // accountCodes is the fifth value and signScope the sixth. New members go at the end. The last
  // two may be missing on reading; on writing an empty accountCodes is left out, while signScope
  // is written even when it is "all".
  return r::positional_schema<D>(
      "struct PopulationDefinition", r::Unknown::Ignore,
      r::required("samplingUnit", &D::sampling_unit, sampling_unit_codec),
      r::required("sourceScope", &D::source_scope, source_scope_codec),
      r::required("requestFullGlBalanceCheck", &D::request_full_gl_balance_check, r::boolean),
      r::required("controlTotal", &D::control_total, control_total_input_codec),
      r::defaulted_list("accountCodes", &D::account_codes, r::text, r::Absent::Omit),
      r::defaulted_written("signScope", &D::sign_scope, sign_scope_codec, SignScope::All));
}

constexpr auto record_schema(records::For<ImportAccountSummary>) {
  using S = ImportAccountSummary;
  namespace r = records;
  // Members are listed in the struct's order, and an account without a name still has its
  // accountName member, as null.
  return r::positional_schema<S>(
      "struct ImportAccountSummary", r::Unknown::Ignore,
      r::required("accountCode", &S::account_code, r::text),
      r::optional("accountName", &S::account_name, r::text, r::Absent::WriteNull),
      r::required("rowCount", &S::row_count, r::u64),
      r::required("debitTotal", &S::debit_total, r::text),
      r::required("creditTotal", &S::credit_total, r::text),
      r::required("netMovement", &S::net_movement, r::text),
      r::required("absoluteMonetaryValue", &S::absolute_monetary_value, r::text));
}

// Shared by both count maps, so they cannot drift apart in form: a JSON object from text keys to
// unsigned counts.
inline constexpr auto counts_map_codec = records::text_map(records::u64);

constexpr auto record_schema(records::For<PopulationMetrics>) {
  using M = PopulationMetrics;
  namespace r = records;
  // Each member is required, so a stage without rows is still written in full, with "0" amounts
  // and empty maps. Leaving out zero members to save space would make the document unreadable.
  return r::positional_schema<M>(
      "struct PopulationMetrics", r::Unknown::Ignore,
      r::required("rowCount", &M::row_count, r::u64),
      r::required("debitTotal", &M::debit_total, r::text),
      r::required("creditTotal", &M::credit_total, r::text),
      r::required("netMovement", &M::net_movement, r::text),
      r::required("absoluteMonetaryValue", &M::absolute_monetary_value, r::text),
      r::required("negativeCount", &M::negative_count, r::u64),
      r::required("zeroCount", &M::zero_count, r::u64),
      r::required("positiveCount", &M::positive_count, r::u64),
      r::required("warningRows", &M::warning_rows, r::u64),
      r::required("duplicateRowCount", &M::duplicate_row_count, r::u64),
      r::required("duplicateReferenceRowCount", &M::duplicate_reference_row_count, r::u64),
      r::required("countsByAccount", &M::counts_by_account, counts_map_codec),
      r::required("countsByMonth", &M::counts_by_month, counts_map_codec));
}

constexpr auto record_schema(records::For<PopulationBridge>) {
  using B = PopulationBridge;
  namespace r = records;
  // A short local name for one codec: the seven stages have the same shape, and a member added to
  // PopulationMetrics appears in all of them at once.
  constexpr auto stage = r::record<PopulationMetrics>;
  return r::positional_schema<B>(
      "struct PopulationBridge", r::Unknown::Ignore,
      r::required("sourceRows", &B::source_rows, stage),
      r::required("structuralExclusions", &B::structural_exclusions, stage),
      r::required("userExclusions", &B::user_exclusions, stage),
      r::required("blockedRowsNotAdmitted", &B::blocked_rows_not_admitted, stage),
      r::required("oppositeSignUnits", &B::opposite_sign_units, stage),
      r::required("outOfScopeAccounts", &B::out_of_scope_accounts, stage),
      r::required("eligibleRows", &B::eligible_rows, stage));
}

constexpr auto record_schema(records::For<NoControlTotalAvailable>) {
  return records::schema<NoControlTotalAvailable>(
      "struct variant ControlTotalStatus::NoControlTotalAvailable", records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<ControlTotalReconciled>) {
  using S = ControlTotalReconciled;
  namespace r = records;
  // The error name at the front spells the variant and its alternative, so a message about a
  // missing member says which status was being read.
  return r::schema<S>("struct variant ControlTotalStatus::Reconciled", r::Unknown::Ignore,
                      r::required("expectedNet", &S::expected_net, r::text),
                      r::required("actualNet", &S::actual_net, r::text),
                      r::required("difference", &S::difference, r::text));
}
constexpr auto record_schema(records::For<ControlTotalDifferenceExplained>) {
  using S = ControlTotalDifferenceExplained;
  namespace r = records;
  // Here the explanation is required, in contrast to the optional one in the input: a document
  // tagged "difference_explained" without it is refused, not read as unexplained.
  return r::schema<S>("struct variant ControlTotalStatus::DifferenceExplained", r::Unknown::Ignore,
                      r::required("expectedNet", &S::expected_net, r::text),
                      r::required("actualNet", &S::actual_net, r::text),
                      r::required("difference", &S::difference, r::text),
                      r::required("explanation", &S::explanation, r::text));
}
constexpr auto record_schema(records::For<ControlTotalDifferenceUnresolved>) {
  using S = ControlTotalDifferenceUnresolved;
  namespace r = records;
  return r::schema<S>("struct variant ControlTotalStatus::DifferenceUnresolved", r::Unknown::Ignore,
                      r::required("expectedNet", &S::expected_net, r::text),
                      r::required("actualNet", &S::actual_net, r::text),
                      r::required("difference", &S::difference, r::text));
}
// "reconciled" and "difference_unresolved" have identical members, so the tag is the only thing in
// the document that separates a status that blocks from one that does not.
inline constexpr auto control_total_status_codec = records::internally_tagged<ControlTotalStatus>(
    "internally tagged enum ControlTotalStatus", "status",
    records::struct_variant<NoControlTotalAvailable>("no_control_total_available"),
    records::struct_variant<ControlTotalReconciled>("reconciled"),
    records::struct_variant<ControlTotalDifferenceExplained>("difference_explained"),
    records::struct_variant<ControlTotalDifferenceUnresolved>("difference_unresolved"));

constexpr auto record_schema(records::For<BalanceNotRequested>) {
  return records::schema<BalanceNotRequested>("struct variant BalanceCheckStatus::NotRequested",
                                              records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<BalanceNotApplicableToAccountExtract>) {
  return records::schema<BalanceNotApplicableToAccountExtract>(
      "struct variant BalanceCheckStatus::NotApplicableToAccountExtract", records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<BalanceBalanced>) {
  using S = BalanceBalanced;
  namespace r = records;
  return r::schema<S>("struct variant BalanceCheckStatus::Balanced", r::Unknown::Ignore,
                      r::required("debitTotal", &S::debit_total, r::text),
                      r::required("creditTotal", &S::credit_total, r::text));
}
constexpr auto record_schema(records::For<BalanceUnbalanced>) {
  using S = BalanceUnbalanced;
  namespace r = records;
  return r::schema<S>("struct variant BalanceCheckStatus::Unbalanced", r::Unknown::Ignore,
                      r::required("debitTotal", &S::debit_total, r::text),
                      r::required("creditTotal", &S::credit_total, r::text),
                      r::required("difference", &S::difference, r::text));
}
// The first two tags stand alone in their object; the other two are followed by their totals. A
// reader must look at "status" before it expects any amount.
inline constexpr auto balance_check_status_codec = records::internally_tagged<BalanceCheckStatus>(
    "internally tagged enum BalanceCheckStatus", "status",
    records::struct_variant<BalanceNotRequested>("not_requested"),
    records::struct_variant<BalanceNotApplicableToAccountExtract>(
        "not_applicable_to_account_extract"),
    records::struct_variant<BalanceBalanced>("balanced"),
    records::struct_variant<BalanceUnbalanced>("unbalanced"));

constexpr auto record_schema(records::For<SamplingUnitMetrics>) {
  using M = SamplingUnitMetrics;
  namespace r = records;
  // accountsAffected is an array in JSON but a set in memory, so it is written back sorted even if
  // a document listed the accounts in another order. Both dates may be missing or null on reading.
  return r::positional_schema<M>(
      "struct SamplingUnitMetrics", r::Unknown::Ignore,
      r::required("underlyingLineCount", &M::underlying_line_count, r::u64),
      r::required("grossDebits", &M::gross_debits, r::text),
      r::required("grossCredits", &M::gross_credits, r::text),
      r::required("netAmount", &M::net_amount, r::text),
      r::required("absoluteExposure", &M::absolute_exposure, r::text),
      r::required("accountsAffected", &M::accounts_affected, r::set(r::text)),
      r::optional("earliestDate", &M::earliest_date, r::text, r::Absent::WriteNull),
      r::optional("latestDate", &M::latest_date, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<PopulationLine>) {
  using L = PopulationLine;
  namespace r = records;
  // The sharing of the normalised fields stays out of the document: shared_value wraps the plain
  // record codec, and the text is that of the fields themselves. Both decisions are written as
  // null when absent, so a line has the same six members in every case.
  return r::positional_schema<L>(
      "struct PopulationLine", r::Unknown::Ignore,
      r::required("identity", &L::identity, r::record<RowIdentity>),
      r::required("normalized", &L::normalized, r::shared_value(r::record<NormalizedFields>)),
      r::required("issues", &L::issues, r::list(r::record<ImportIssue>)),
      r::optional("userExclusionDecision", &L::user_exclusion_decision, r::record<RowDecision>,
                  r::Absent::WriteNull),
      r::optional("structuralInclusionOverride", &L::structural_inclusion_override,
                  r::record<RowDecision>, r::Absent::WriteNull),
      r::required("classification", &L::classification, row_classification_codec));
}

constexpr auto record_schema(records::For<PopulationUnit>) {
  using U = PopulationUnit;
  namespace r = records;
  return r::positional_schema<U>(
      "struct PopulationUnit", r::Unknown::Ignore, r::required("unitId", &U::unit_id, r::text),
      r::required("groupKey", &U::group_key, r::text),
      r::required("underlyingLines", &U::underlying_lines, r::list(r::record<PopulationLine>)),
      r::required("metrics", &U::metrics, r::record<SamplingUnitMetrics>));
}

// Sets the text that the build's piecewise writing must match byte for byte. With chunks of 512, a
// list of 1,100 units is written as "[", chunks of 512, 512 and 76 units, and "]", five pieces in
// all; a change to how this list or its units are written has to hold for those pieces too.
inline constexpr auto units_codec = records::shared_list(records::record<PopulationUnit>);

constexpr auto record_schema(records::For<PopulationResult>) {
  using P = PopulationResult;
  namespace r = records;
  // Fourteen values in the array form, with units as the last. The fingerprint is an ordinary
  // required text here, so a document with a wrong one still reads; only validate_integrity tells
  // whether it fits the other members.
  return r::positional_schema<P>(
      "struct PopulationResult", r::Unknown::Ignore,
      r::required("populationVersion", &P::population_version, r::text),
      r::required("importVersion", &P::import_version, r::text),
      r::required("populationFingerprint", &P::population_fingerprint, r::text),
      r::required("sourceWorkbookFingerprint", &P::source_workbook_fingerprint, r::text),
      r::required("sheetName", &P::sheet_name, r::text),
      r::required("headerRow", &P::header_row, r::u32),
      r::required("mappingFingerprint", &P::mapping_fingerprint, r::text),
      r::required("mappedFields", &P::mapped_fields, mapped_field_set),
      r::required("decisions", &P::decisions, r::record<ImportDecisionLedger>),
      r::required("samplingUnit", &P::sampling_unit, sampling_unit_codec),
      r::required("bridge", &P::bridge, r::record<PopulationBridge>),
      r::required("balanceCheck", &P::balance_check, balance_check_status_codec),
      r::required("controlTotal", &P::control_total, control_total_status_codec),
      r::required("units", &P::units, units_codec));
}

// ---- The seven operations ------------------------------------------------------------------------

namespace population_documents {

// Adds the compact form's byte count to `count`; "Serialized length overflow"
// leaves it as it was.
template <class C>
[[nodiscard]] Result<void> add_compact_length(const C& codec, const typename C::type& value,
                                              std::uint64_t& count) {
  // The counter starts from the running count, and `count` is assigned only after the write has
  // succeeded, since the macro returns early on an error. Added to a count of 10, the 30 bytes of
  // {"availability":"unavailable"} give 40. Writing to `count` directly would leave a partial sum
  // behind after a failure.
  records::LengthCounter counter(count);
  LEDVIK_TRY_VOID(records::write_compact_with(counter, codec, value));
  count = counter.count();
  return ok();
}

// One nesting limit for the text readers the macro below declares. The value readers take no
// limit, as their input is already parsed.
inline constexpr records::TextReading text_reading{json::kPopulationNestingLimit};

}  // namespace population_documents

// Declares the seven operations of one population document type, `name` its
// snake-case name and `codec` how it is read and written.
#define LEDVIK_POPULATION_DOCUMENT(name, Type, codec)                                          \
  template <class Sink>                                                                        \
  [[nodiscard]] Result<void> write_##name##_compact_json(Sink& sink, const Type& value) {      \
    return records::write_compact_with(sink, codec, value);                                    \
  }                                                                                            \
  inline void write_##name##_json(json::TextWriter& out, const Type& value) {                  \
    codec.write(out, value);                                                                   \
  }                                                                                            \
  [[nodiscard]] inline Result<void> name##_compact_length(const Type& value,                   \
                                                          std::uint64_t& count) {              \
    return population_documents::add_compact_length(codec, value, count);                      \
  }                                                                                            \
  [[nodiscard]] inline json::Value name##_to_value(const Type& value) {                        \
    return codec.to_value(value);                                                              \
  }                                                                                            \
  [[nodiscard]] inline Result<Type> read_##name##_from_value(json::Value value) {              \
    return records::read_from_value(codec, value);                                             \
  }                                                                                            \
  [[nodiscard]] inline Result<Type> read_##name##_from_text(std::string_view text) {           \
    return records::read_from_text(codec, text, population_documents::text_reading);           \
  }                                                                                            \
  [[nodiscard]] inline Result<Type> read_##name##_from_ipc(const json::Value& value) {         \
    return records::read_from_value(codec, value);                                             \
  }

// The codec argument is pasted into each function body, so it must not hold a bare comma, which
// would split it into two macro arguments. Variants pass their tagged codec, records pass
// records::record. Both value readers make the same call, but _from_value hands over its own
// modifiable copy, which can be consumed, and _from_ipc a const reference, which leaves the
// caller's value intact.
LEDVIK_POPULATION_DOCUMENT(population_definition, PopulationDefinition,
                           records::record<PopulationDefinition>)
LEDVIK_POPULATION_DOCUMENT(control_total_input, ControlTotalInput, control_total_input_codec)
LEDVIK_POPULATION_DOCUMENT(population_result, PopulationResult, records::record<PopulationResult>)
LEDVIK_POPULATION_DOCUMENT(population_unit, PopulationUnit, records::record<PopulationUnit>)
LEDVIK_POPULATION_DOCUMENT(population_line, PopulationLine, records::record<PopulationLine>)
LEDVIK_POPULATION_DOCUMENT(sampling_unit_metrics, SamplingUnitMetrics,
                           records::record<SamplingUnitMetrics>)
LEDVIK_POPULATION_DOCUMENT(population_metrics, PopulationMetrics,
                           records::record<PopulationMetrics>)
LEDVIK_POPULATION_DOCUMENT(population_bridge, PopulationBridge, records::record<PopulationBridge>)
LEDVIK_POPULATION_DOCUMENT(control_total_status, ControlTotalStatus, control_total_status_codec)
LEDVIK_POPULATION_DOCUMENT(balance_check_status, BalanceCheckStatus, balance_check_status_codec)

#undef LEDVIK_POPULATION_DOCUMENT

// ---- Shared members -----------------------------------------------------------------------------

// Appends `"name":{definition}` (compact) to a command result's bytes; the
// result's writer puts the commas between its members. Fails, appending
// nothing, only for a text that is not well-formed UTF-8 (never one read).
[[nodiscard]] Result<void> write_population_definition_member_json(
    std::string& result, std::string_view name, const PopulationDefinition& definition);
// Writes the member `samplingUnit` with its tag through a pretty writer.
void write_sampling_unit_member_json(json::TextWriter& out, SamplingUnitKind kind);
// The sampling unit kind from a command's argument value.
[[nodiscard]] Result<SamplingUnitKind> read_sampling_unit_kind_from_ipc(const json::Value& value);
// The import requirements from text (positions, 128 levels) or a borrowed value.
[[nodiscard]] Result<ImportRequirements> read_import_requirements_from_text(std::string_view text);
// Takes the value by const reference, so a command can go on reading its other arguments from the
// same parsed input.
[[nodiscard]] Result<ImportRequirements> read_import_requirements_from_ipc(const json::Value& value);
// Appends the list as a compact array of account summaries ("[]" when empty);
// fails, appending nothing, as the member writer above.
[[nodiscard]] Result<void> serialize_account_summary(std::string& result,
                                                     const std::vector<ImportAccountSummary>& list);

}  // namespace ledvik::sample_planning

// Stands outside the namespace, hence the full name, and below the schema, which has to be known
// before the record's codec can be used.
LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::PopulationDefinition);

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::PopulationResult);
