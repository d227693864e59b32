/*
 * Defines the records that a selection produces and pairs each struct with a `record_schema`
 * overload that maps JSON names to its members. The small records nest upwards: reasons go into
 * units, counts and totals into coverage, and all of these into the preview or the finalised run,
 * so a change in a leaf changes the bytes of both holders. The structs only carry values; no
 * total, flag or fingerprint is worked out inside them. The functions declared at the end write,
 * measure, read and hash whole records. The order of filling a run matters: its record fingerprint
 * covers the other members, the selection fingerprint among them, so it is taken last and then
 * stored.
 */
#pragma once
// The selection's results as records: why each unit was taken (the reasons),
// the selected units, the coverage with its carve-out tie-out, the strata
// outcomes, the material stratum, the per-account summaries, the exclusions
// and issues, and the two records that hold them all: the selection preview
// and the finalised sample run.
//
// Every record is one record-toolkit table, so one table drives every form:
// compact text into a TextBuffer, a DigestStream or a LengthCounter (the same
// bytes in all three), indented text, a value tree (keys in byte order), and
// reading from text (document order, positions, duplicates refused) and from
// a parsed value or a command's arguments (no positions). Decimal texts stay
// texts: they are kept byte for byte and never parsed here.
//
//   {"reason_type":"risk_score_threshold","score":12,"userThreshold":10}
//   {"unitId":"u1","primaryCategory":"representative","categories":["representative"],
//    "reasons":[...],"absoluteExposure":"10.5","underlyingSourceRows":[...]}
//
// A sample run's record fingerprint is SHA-256 over its compact text with
// `recordFingerprint` emptied; the selection fingerprint is SHA-256 over
// ["audit-selection-v2",[units...]].

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/threads/kept_while_scoped.hpp"
#include "ledvik/sample_planning/mus/plan.hpp"
#include "ledvik/sample_planning/plan/firm_policy_override.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"


namespace ledvik::sample_planning::run {

// ---- Selection reasons ------------------------------------------------------------

struct EntirePopulationReason {
  // Two reasons without members are always equal. The operator must still exist, because comparing
  // two `SelectionReason` variants needs `==` on each alternative, and comparing units and whole
  // runs rests on that. As the variant's first alternative, this is also what a default-made
  // `SelectionReason` holds.
  friend bool operator==(const EntirePopulationReason&, const EntirePopulationReason&) = default;
};
// Keeps the threshold beside the score, so the reason can be read without the configuration that
// set it. The struct does not compare the two numbers; whoever creates the reason has already
// decided that it applies.
struct RiskScoreThresholdReason {
  std::uint64_t score = 0;
  std::uint64_t user_threshold = 0;
  friend bool operator==(const RiskScoreThresholdReason&, const RiskScoreThresholdReason&) = default;
};
struct RandomDrawReason {
  std::string algorithm_version;
  std::string stratum_id;
  // The default 0 lies outside the 1-based range, so it marks an index that has not been set and
  // not the first draw.
  std::uint64_t draw_index = 0;  // 1-based within the stratum
  friend bool operator==(const RandomDrawReason&, const RandomDrawReason&) = default;
};
struct MonetaryUnitHitReason {
  std::uint64_t interval_number = 0;
  // Kept as text so that the digits are written back exactly as they came. Equality is therefore
  // by characters: "10.5" and "10.50" are the same amount but make two unequal reasons, and they
  // hash differently.
  std::string monetary_unit;      // decimal text
  std::string sampling_interval;  // decimal text
  std::string random_start;       // decimal text
  bool certain = false;
  friend bool operator==(const MonetaryUnitHitReason&, const MonetaryUnitHitReason&) = default;
};
// Holds both amounts as text. Comparing them as strings would mislead, since "9" sorts after "10";
// code that needs their order must parse them first.
struct MaterialEntryReason {
  std::string absolute_exposure;        // decimal text
  std::string performance_materiality;  // decimal text
  friend bool operator==(const MaterialEntryReason&, const MaterialEntryReason&) = default;
};
struct MonetaryUnitMinimumOneReason {
  std::string population_amount;  // decimal text
  std::string sampling_interval;  // decimal text
  // A whole number of cents, next to the same record's decimal texts, so a draw can be stated as
  // an exact integer position. The 64-bit range ends at 18446744073709551615 cents, that is
  // 184467440737095516.15 in whole units.
  std::uint64_t population_cents = 0;
  // Counts from 1, so the default 0 is no valid draw and must be replaced before the reason is
  // stored.
  std::uint64_t drawn_cent = 0;  // 1-based
  std::string engine_version;
  friend bool operator==(const MonetaryUnitMinimumOneReason&,
                         const MonetaryUnitMinimumOneReason&) = default;
};

using SelectionReason =
    std::variant<EntirePopulationReason, RiskRuleReason, RiskScoreThresholdReason, RandomDrawReason,
                 plan::ManualAdditionReason, MonetaryUnitHitReason, MaterialEntryReason,
                 MonetaryUnitMinimumOneReason>;

// The overload stands in the namespace of its type. Because `For<T>` carries that type as a
// template argument, an unqualified call finds the overload by argument-dependent lookup; moved to
// an unrelated namespace, it would no longer be found that way. The empty member list means that
// the reason adds nothing to its tag.
constexpr auto record_schema(records::For<EntirePopulationReason>) {
  return records::positional_schema<EntirePopulationReason>(
      "struct variant SelectionReason::EntirePopulation", records::Unknown::Ignore);
}
// Each entry joins a JSON name to a member pointer. The quoted name is part of the stored format
// and of the hashed bytes, while the C++ member may be renamed freely. The order of the entries
// counts too: the compact text follows it, so swapping `score` and `userThreshold` would change
// the fingerprint of a run that holds such a reason.
constexpr auto record_schema(records::For<RiskScoreThresholdReason>) {
  namespace r = records;
  using R = RiskScoreThresholdReason;
  return r::positional_schema<R>("struct variant SelectionReason::RiskScoreThreshold", r::Unknown::Ignore,
                                 r::required("score", &R::score, r::u64),
                                 r::required("userThreshold", &R::user_threshold, r::u64));
}
// All three members are required, so a draw reason always names its algorithm version and stratum
// along with the index. The index alone would be ambiguous, because numbering starts again in each
// stratum.
constexpr auto record_schema(records::For<RandomDrawReason>) {
  namespace r = records;
  using R = RandomDrawReason;
  return r::positional_schema<R>("struct variant SelectionReason::RandomDraw", r::Unknown::Ignore,
                                 r::required("algorithmVersion", &R::algorithm_version, r::text),
                                 r::required("stratumId", &R::stratum_id, r::text),
                                 r::required("drawIndex", &R::draw_index, r::u64));
}
// `certain` is required although the struct has a default for it: text that lacks it is refused
// and not quietly read as false.
constexpr auto record_schema(records::For<MonetaryUnitHitReason>) {
  namespace r = records;
  using R = MonetaryUnitHitReason;
  return r::positional_schema<R>("struct variant SelectionReason::MonetaryUnitHit", r::Unknown::Ignore,
                                 r::required("intervalNumber", &R::interval_number, r::u64),
                                 r::required("monetaryUnit", &R::monetary_unit, r::text),
                                 r::required("samplingInterval", &R::sampling_interval, r::text),
                                 r::required("randomStart", &R::random_start, r::text),
                                 r::required("certain", &R::certain, r::boolean));
}
constexpr auto record_schema(records::For<MaterialEntryReason>) {
  namespace r = records;
  using R = MaterialEntryReason;
  return r::positional_schema<R>("struct variant SelectionReason::MaterialEntry", r::Unknown::Ignore,
                                 r::required("absoluteExposure", &R::absolute_exposure, r::text),
                                 r::required("performanceMateriality", &R::performance_materiality, r::text));
}
// Adding another kind of reason takes the same steps as this one: a struct with `==`, a schema, an
// alternative in the `SelectionReason` variant, and a `struct_variant` entry with its own tag word
// in `selection_reason_codec`.
constexpr auto record_schema(records::For<MonetaryUnitMinimumOneReason>) {
  namespace r = records;
  using R = MonetaryUnitMinimumOneReason;
  return r::positional_schema<R>("struct variant SelectionReason::MonetaryUnitMinimumOne", r::Unknown::Ignore,
                                 r::required("populationAmount", &R::population_amount, r::text),
                                 r::required("samplingInterval", &R::sampling_interval, r::text),
                                 r::required("populationCents", &R::population_cents, r::u64),
                                 r::required("drawnCent", &R::drawn_cent, r::u64),
                                 r::required("engineVersion", &R::engine_version, r::text));
}

// The tag `reason_type` may stand anywhere in the object; an
// `entire_population` reason passes over the members beside it, but its
// array form holds the word alone.
inline constexpr auto selection_reason_codec =
    records::internally_tagged<SelectionReason>(
        "internally tagged enum SelectionReason", "reason_type",
        records::struct_variant<EntirePopulationReason>("entire_population"),
        records::struct_variant<RiskRuleReason>("risk_rule"),
        records::struct_variant<RiskScoreThresholdReason>("risk_score_threshold"),
        records::struct_variant<RandomDrawReason>("random_draw"),
        records::struct_variant<plan::ManualAdditionReason>("manual_addition"),
        records::struct_variant<MonetaryUnitHitReason>("monetary_unit_hit"),
        records::struct_variant<MaterialEntryReason>("material_entry"),
        records::struct_variant<MonetaryUnitMinimumOneReason>("monetary_unit_minimum_one"));

// ---- Selected units -----------------------------------------------------------------

enum class SelectionCategory : std::uint8_t { IndividuallySignificant, RiskTargeted, Representative, ManualAddition };
// Words are matched to enumerators by position, as no enumerator is named here. `Representative`
// has the value 2 and so takes the third word, "representative". An enumerator inserted in the
// middle needs its word at the same place, or the later categories would be written under the
// wrong names.
inline constexpr auto selection_category_codec = records::enumeration<SelectionCategory>(
    "enum SelectionCategory", "individually_significant", "risk_targeted", "representative",
    "manual_addition");

// One chosen unit with everything that explains the choice. A unit taken on several grounds is a
// single record with several categories and reasons, not several records: one that is both risk
// targeted and added by hand carries ["risk_targeted","manual_addition"] and names one of them as
// primary. Nothing in the struct forces the primary category to be in the set, so the code that
// fills it must see to that.
struct SelectedUnit {
  std::string unit_id;
  // The default serves only units built in code; when a unit is read, the member is required.
  SelectionCategory primary_category = SelectionCategory::Representative;
  // A set holds a category once however often it is inserted, and sorts by the enumerator's
  // numeric value. The order of insertion thus cannot affect the bytes or the selection
  // fingerprint, but reordering the enumerators would.
  std::set<SelectionCategory> categories;  // written in declared word order
  // Unlike the categories, the order here is significant: the same reasons in another order make
  // an unequal unit with different compact text, and so another selection fingerprint. Sorting or
  // regrouping this list is not a harmless change.
  std::vector<SelectionReason> reasons;    // in the engine's order
  std::string absolute_exposure;           // decimal text
  // A list, since one unit may be built from several source rows. Counts of units and counts of
  // rows in these records are for that reason not interchangeable.
  std::vector<RowIdentity> underlying_source_rows;
  friend bool operator==(const SelectedUnit&, const SelectedUnit&) = default;
};
// Everything is required, so a unit with no entries in a list still writes the name with an empty
// array. These bytes feed the selection fingerprint, and any change to a name or to the order here
// gives existing selections a different one.
constexpr auto record_schema(records::For<SelectedUnit>) {
  namespace r = records;
  using U = SelectedUnit;
  return r::positional_schema<U>(
      "struct SelectedUnit", r::Unknown::Ignore, r::required("unitId", &U::unit_id, r::text),
      r::required("primaryCategory", &U::primary_category, selection_category_codec),
      r::required("categories", &U::categories, r::set(selection_category_codec)),
      r::required("reasons", &U::reasons, r::list(selection_reason_codec)),
      r::required("absoluteExposure", &U::absolute_exposure, r::text),
      r::required("underlyingSourceRows", &U::underlying_source_rows, r::list(r::record<RowIdentity>)));
}
// Shared by the preview and the sample run, so that the same units are written in the same way in
// both.
inline constexpr auto selected_units_codec = records::list(records::record<SelectedUnit>);

// ---- Coverage ------------------------------------------------------------------------

struct CategoryCoverage {
  // Counts units, not source rows; the amount beside it is a text and needs parsing before any
  // sum.
  std::uint64_t unit_count = 0;
  std::string absolute_value;  // decimal text
  friend bool operator==(const CategoryCoverage&, const CategoryCoverage&) = default;
};
constexpr auto record_schema(records::For<CategoryCoverage>) {
  namespace r = records;
  return r::positional_schema<CategoryCoverage>(
      "struct CategoryCoverage", r::Unknown::Ignore,
      r::required("unitCount", &CategoryCoverage::unit_count, r::u64),
      r::required("absoluteValue", &CategoryCoverage::absolute_value, r::text));
}

// Sets the eligible population against its two parts, the units carved out and the residual left,
// once by count and once by absolute value. With 10 eligible units of which 3 are carved out, 7
// should remain. The values are texts, so that half of the check needs decimal arithmetic and not
// string comparison.
struct CarveOutTieOut {
  std::uint64_t eligible_unit_count = 0;
  std::uint64_t carved_out_unit_count = 0;
  std::uint64_t residual_unit_count = 0;
  std::string eligible_absolute_value;
  std::string carved_out_absolute_value;
  std::string residual_absolute_value;
  // A stored result, not a computed one: changing a count or a value above leaves it as it was, so
  // it has to be set again with them. It starts as false, so a tie-out that nobody has filled in
  // does not claim to agree.
  bool reconciles = false;
  friend bool operator==(const CarveOutTieOut&, const CarveOutTieOut&) = default;
};
constexpr auto record_schema(records::For<CarveOutTieOut>) {
  namespace r = records;
  using T = CarveOutTieOut;
  return r::positional_schema<T>(
      "struct CarveOutTieOut", r::Unknown::Ignore,
      r::required("eligibleUnitCount", &T::eligible_unit_count, r::u64),
      r::required("carvedOutUnitCount", &T::carved_out_unit_count, r::u64),
      r::required("residualUnitCount", &T::residual_unit_count, r::u64),
      r::required("eligibleAbsoluteValue", &T::eligible_absolute_value, r::text),
      r::required("carvedOutAbsoluteValue", &T::carved_out_absolute_value, r::text),
      r::required("residualAbsoluteValue", &T::residual_absolute_value, r::text),
      r::required("reconciles", &T::reconciles, r::boolean));
}

// Gathers the totals of each stage of the selection. A unit can belong to more than one category,
// so the groups must not be assumed to add up to `unique_selected`: one unit that is both risk
// targeted and a manual addition is still one unit.
struct SelectionCoverage {
  CategoryCoverage eligible_population;
  CategoryCoverage individually_significant;
  CategoryCoverage risk_targeted;
  CategoryCoverage carved_out;
  CategoryCoverage residual_before_representative_selection;
  CategoryCoverage representative_selected;
  CategoryCoverage manual_additions;
  CategoryCoverage unique_selected;
  std::uint64_t overlap_unit_count = 0;
  // With no eligible units there is nothing to divide by, so the percentage is absent and not "0",
  // which would read as a real result of no coverage.
  std::optional<std::string> count_coverage_percent;  // decimal text; none for no units
  std::optional<std::string> value_coverage_percent;  // decimal text; none for zero value
  CarveOutTieOut carve_out_tie_out;
  friend bool operator==(const SelectionCoverage&, const SelectionCoverage&) = default;
};
// The two percentages use `WriteNull`: an absent one keeps its place as
// "countCoveragePercent":null, so the written object has the same set of names whatever the
// population. Switching to `Omit` would change the bytes of each record that lacks a percentage.
constexpr auto record_schema(records::For<SelectionCoverage>) {
  namespace r = records;
  using C = SelectionCoverage;
  // One codec value serves all eight groups, so they cannot drift apart in format.
  constexpr auto group = r::record<CategoryCoverage>;
  return r::positional_schema<C>(
      "struct SelectionCoverage", r::Unknown::Ignore,
      r::required("eligiblePopulation", &C::eligible_population, group),
      r::required("individuallySignificant", &C::individually_significant, group),
      r::required("riskTargeted", &C::risk_targeted, group),
      r::required("carvedOut", &C::carved_out, group),
      r::required("residualBeforeRepresentativeSelection", &C::residual_before_representative_selection, group),
      r::required("representativeSelected", &C::representative_selected, group),
      r::required("manualAdditions", &C::manual_additions, group),
      r::required("uniqueSelected", &C::unique_selected, group),
      r::required("overlapUnitCount", &C::overlap_unit_count, r::u64),
      r::optional("countCoveragePercent", &C::count_coverage_percent, r::text, r::Absent::WriteNull),
      r::optional("valueCoveragePercent", &C::value_coverage_percent, r::text, r::Absent::WriteNull),
      r::required("carveOutTieOut", &C::carve_out_tie_out, r::record<CarveOutTieOut>));
}

// ---- Strata, the material stratum and account summaries -----------------------------

struct StratumOutcome {
  std::string stratum_id;
  std::string name;
  std::uint64_t available_count = 0;
  std::uint64_t requested_count = 0;
  std::uint64_t selected_count = 0;
  // Held beside the three counts and not derived from them, so the code that fills an outcome has
  // to keep all four consistent.
  std::uint64_t shortfall = 0;
  // The order is part of the record: sorting the identifiers would make the outcome unequal and
  // change the run's record fingerprint, even though the same units are listed.
  std::vector<std::string> selected_unit_ids;  // in selection order
  std::string selected_absolute_value;         // decimal text
  friend bool operator==(const StratumOutcome&, const StratumOutcome&) = default;
};
// `selectedCount` and the length of `selectedUnitIds` are written as separate facts, and the
// schema does not check one against the other when reading.
constexpr auto record_schema(records::For<StratumOutcome>) {
  namespace r = records;
  using S = StratumOutcome;
  return r::positional_schema<S>(
      "struct StratumOutcome", r::Unknown::Ignore, r::required("stratumId", &S::stratum_id, r::text),
      r::required("name", &S::name, r::text), r::required("availableCount", &S::available_count, r::u64),
      r::required("requestedCount", &S::requested_count, r::u64),
      r::required("selectedCount", &S::selected_count, r::u64),
      r::required("shortfall", &S::shortfall, r::u64),
      r::required("selectedUnitIds", &S::selected_unit_ids, r::list(r::text)),
      r::required("selectedAbsoluteValue", &S::selected_absolute_value, r::text));
}

// Describes the units split off by performance materiality, together with the residual that is
// left after them. Its holders keep it as an optional, so a selection without such a stratum has
// no record at all, and not one filled with zeros and empty texts.
struct MaterialStratum {
  std::string performance_materiality;  // decimal text
  std::uint64_t unit_count = 0;
  std::string absolute_total;  // decimal text
  std::uint64_t residual_unit_count = 0;
  std::string residual_absolute_total;  // decimal text
  friend bool operator==(const MaterialStratum&, const MaterialStratum&) = default;
};
constexpr auto record_schema(records::For<MaterialStratum>) {
  namespace r = records;
  using M = MaterialStratum;
  return r::positional_schema<M>(
      "struct MaterialStratum", r::Unknown::Ignore,
      r::required("performanceMateriality", &M::performance_materiality, r::text),
      r::required("unitCount", &M::unit_count, r::u64),
      r::required("absoluteTotal", &M::absolute_total, r::text),
      r::required("residualUnitCount", &M::residual_unit_count, r::u64),
      r::required("residualAbsoluteTotal", &M::residual_absolute_total, r::text));
}

struct AccountSampleSummary {
  // An absent code is different from an empty one: the first is written as null and the second as
  // "". Code that groups or looks up summaries must keep the two apart.
  std::optional<std::string> account_code;  // none: units touching several accounts
  std::uint64_t unit_count = 0;
  std::string gross_debits;
  std::string gross_credits;
  std::uint64_t material_unit_count = 0;
  std::string material_gross_debits;
  std::string material_gross_credits;
  friend bool operator==(const AccountSampleSummary&, const AccountSampleSummary&) = default;
};
// `WriteNull` keeps `accountCode` visible in the summary for units that touch several accounts, so
// a reader sees an explicit null where a missing name could be taken for lost data.
constexpr auto record_schema(records::For<AccountSampleSummary>) {
  namespace r = records;
  using A = AccountSampleSummary;
  return r::positional_schema<A>(
      "struct AccountSampleSummary", r::Unknown::Ignore,
      r::optional("accountCode", &A::account_code, r::text, r::Absent::WriteNull),
      r::required("unitCount", &A::unit_count, r::u64), r::required("grossDebits", &A::gross_debits, r::text),
      r::required("grossCredits", &A::gross_credits, r::text),
      r::required("materialUnitCount", &A::material_unit_count, r::u64),
      r::required("materialGrossDebits", &A::material_gross_debits, r::text),
      r::required("materialGrossCredits", &A::material_gross_credits, r::text));
}

// ---- Exclusions and issues -------------------------------------------------------------

struct SelectionExclusions {
  std::uint64_t structural_rows = 0;
  std::uint64_t user_excluded_rows = 0;
  std::uint64_t blocked_rows_not_admitted = 0;
  // Holds unit identifiers, while the three members above count rows. Its length must not be added
  // to those counts, since a unit may span several rows.
  std::vector<std::string> unassigned_residual_units;
  friend bool operator==(const SelectionExclusions&, const SelectionExclusions&) = default;
};
constexpr auto record_schema(records::For<SelectionExclusions>) {
  namespace r = records;
  using E = SelectionExclusions;
  return r::positional_schema<E>(
      "struct SelectionExclusions", r::Unknown::Ignore,
      r::required("structuralRows", &E::structural_rows, r::u64),
      r::required("userExcludedRows", &E::user_excluded_rows, r::u64),
      r::required("blockedRowsNotAdmitted", &E::blocked_rows_not_admitted, r::u64),
      r::required("unassignedResidualUnits", &E::unassigned_residual_units, r::list(r::text)));
}

// The codec below matches its words to these enumerators by position, ten to ten.
// `StratumShortfall` has the value 5 and takes the sixth word, "stratum_shortfall". Add a new code
// at the end of both lists, or at the same place in both; a shift in one of them alone would store
// issues under the wrong word.
enum class SelectionIssueCode : std::uint8_t {
  StructuralExclusionsPresent,
  UserExclusionsPresent,
  BlockedRowsNotAdmitted,
  FullGlUnbalanced,
  ControlTotalDifferenceUnresolved,
  StratumShortfall,
  UnassignedResidualUnits,
  RiskRuleEvaluationIncomplete,
  MaterialStratumDominatesPopulation,
  NoPositiveResidualExposure,
};
inline constexpr auto selection_issue_code_codec = records::enumeration<SelectionIssueCode>(
    "enum SelectionIssueCode", "structural_exclusions_present", "user_exclusions_present",
    "blocked_rows_not_admitted", "full_gl_unbalanced", "control_total_difference_unresolved",
    "stratum_shortfall", "unassigned_residual_units", "risk_rule_evaluation_incomplete",
    "material_stratum_dominates_population", "no_positive_residual_exposure");

struct SelectionIssue {
  // The default is a real issue code and not a marker for "none", so the code must be set
  // explicitly whenever an issue is created.
  SelectionIssueCode code = SelectionIssueCode::StructuralExclusionsPresent;
  std::string message;
  // May be empty for an issue that concerns no particular unit; the name is then still written,
  // with an empty array.
  std::vector<std::string> affected_unit_ids;
  friend bool operator==(const SelectionIssue&, const SelectionIssue&) = default;
};
constexpr auto record_schema(records::For<SelectionIssue>) {
  namespace r = records;
  using I = SelectionIssue;
  return r::positional_schema<I>("struct SelectionIssue", r::Unknown::Ignore,
                                 r::required("code", &I::code, selection_issue_code_codec),
                                 r::required("message", &I::message, r::text),
                                 r::required("affectedUnitIds", &I::affected_unit_ids, r::list(r::text)));
}

// ---- The preview ---------------------------------------------------------------------------

enum class RunState : std::uint8_t { Preview, Finalised };
inline constexpr auto run_state_codec =
    records::enumeration<RunState>("enum RunState", "preview", "finalised");

inline constexpr std::string_view kSampleRunVersion = "audit-sample-run-v2";
// The first element of the hashed array, which ties a fingerprint to one layout of the input.
// Changing it gives even an unchanged selection a new fingerprint, so the value belongs with the
// format of the units and moves only when that does.
inline constexpr std::string_view kSelectionFingerprintVersion = "audit-selection-v2";

// The full outcome before it is finalised. It has no run id, revision, actor or record
// fingerprint, as those belong to the finalised run. It carries the whole risk evaluation, which
// `SampleRun` does not; the run holds the risk configuration and the sampling plan instead.
// Turning a preview into a run is thus more than a change of `state`.
struct SelectionPreview {
  RunState state = RunState::Preview;
  std::string sample_run_version;
  std::string import_version;
  std::string population_version;
  std::string risk_engine_version;
  std::string selection_engine_version;
  std::string population_fingerprint;
  std::string mapping_fingerprint;
  ImportDecisionLedger import_decisions;
  std::string risk_config_fingerprint;
  std::string methodology_fingerprint;
  std::string sampling_plan_fingerprint;
  // Covers the selected units alone. Two previews with the same units but another disclaimer or
  // other issues share this value, so it cannot show that the previews as a whole are equal.
  std::string selection_fingerprint;
  std::string seed;
  std::string disclaimer;
  SelectionCoverage coverage;
  // When absent, this member leaves no trace in the text, unlike the coverage percentages, which
  // are written as null.
  std::optional<mus::MusPlan> mus_plan;
  std::optional<MaterialStratum> material_stratum;
  std::vector<AccountSampleSummary> account_summaries;
  std::vector<SelectedUnit> selected_units;
  std::vector<StratumOutcome> strata;
  SelectionExclusions exclusions;
  std::vector<SelectionIssue> issues;
  RiskEvaluation risk_evaluation;
  friend bool operator==(const SelectionPreview&, const SelectionPreview&) = default;
};
// The text follows the order of this table, which differs from the run's: `state` comes first here
// and sixth there. Three members use `Omit`. Without a monetary unit plan, a material stratum or
// account summaries, the text goes straight from `coverage` to `selectedUnits`, and reading it
// back gives two empty optionals and an empty list. An empty summary list and a missing one are
// therefore the same thing.
constexpr auto record_schema(records::For<SelectionPreview>) {
  namespace r = records;
  using P = SelectionPreview;
  return r::positional_schema<P>(
      "struct SelectionPreview", r::Unknown::Ignore, r::required("state", &P::state, run_state_codec),
      r::required("sampleRunVersion", &P::sample_run_version, r::text),
      r::required("importVersion", &P::import_version, r::text),
      r::required("populationVersion", &P::population_version, r::text),
      r::required("riskEngineVersion", &P::risk_engine_version, r::text),
      r::required("selectionEngineVersion", &P::selection_engine_version, r::text),
      r::required("populationFingerprint", &P::population_fingerprint, r::text),
      r::required("mappingFingerprint", &P::mapping_fingerprint, r::text),
      r::required("importDecisions", &P::import_decisions, r::record<ImportDecisionLedger>),
      r::required("riskConfigFingerprint", &P::risk_config_fingerprint, r::text),
      r::required("methodologyFingerprint", &P::methodology_fingerprint, r::text),
      r::required("samplingPlanFingerprint", &P::sampling_plan_fingerprint, r::text),
      r::required("selectionFingerprint", &P::selection_fingerprint, r::text),
      r::required("seed", &P::seed, r::text), r::required("disclaimer", &P::disclaimer, r::text),
      r::required("coverage", &P::coverage, r::record<SelectionCoverage>),
      r::optional("musPlan", &P::mus_plan, r::record<mus::MusPlan>, r::Absent::Omit),
      r::optional("materialStratum", &P::material_stratum, r::record<MaterialStratum>, r::Absent::Omit),
      r::defaulted_list("accountSummaries", &P::account_summaries, r::record<AccountSampleSummary>,
                        r::Absent::Omit),
      r::required("selectedUnits", &P::selected_units, selected_units_codec),
      r::required("strata", &P::strata, r::list(r::record<StratumOutcome>)),
      r::required("exclusions", &P::exclusions, r::record<SelectionExclusions>),
      r::required("issues", &P::issues, r::list(r::record<SelectionIssue>)),
      r::required("riskEvaluation", &P::risk_evaluation, r::record<RiskEvaluation>));
}

// ---- The sample run --------------------------------------------------------------------------

struct SampleRun {
  std::string sample_run_version;
  std::string import_version;
  std::string population_version;
  std::string risk_engine_version;
  std::string selection_engine_version;
  // The default suits a finalised run, but the codec accepts both words, so a run read from text
  // may carry either state; the type alone does not prove that it was finalised.
  RunState state = RunState::Finalised;
  std::string run_id;
  std::uint32_t revision = 0;
  // Empty when there is no earlier run to point to, and written as null, so the absence is itself
  // part of the hashed text.
  std::optional<std::string> prior_run_id;
  std::string actor;
  // Kept as text and not normalised by the schema. Two spellings of the same moment give two
  // different record fingerprints.
  std::string finalised_at;
  std::string source_workbook_fingerprint;
  std::string sheet_name;
  std::string mapping_fingerprint;
  ImportDecisionLedger import_decisions;
  std::string population_fingerprint;
  std::string risk_config_fingerprint;
  std::string methodology_fingerprint;
  std::string sampling_plan_fingerprint;
  std::string selection_fingerprint;
  std::string seed;
  SamplingUnitKind sampling_unit = SamplingUnitKind::Line;
  // The configuration and the plan are stored in full next to their fingerprints. Editing either
  // one leaves its fingerprint unchanged, so both must be replaced together.
  RiskConfig risk_config;
  plan::SamplingPlan sampling_plan;
  SelectionCoverage coverage;
  std::optional<mus::MusPlan> mus_plan;
  std::optional<MaterialStratum> material_stratum;
  std::vector<AccountSampleSummary> account_summaries;
  std::vector<SelectedUnit> selected_units;
  std::vector<StratumOutcome> strata;
  SelectionExclusions exclusions;
  std::vector<SelectionIssue> issues;
  std::optional<plan::FirmPolicyOverride> firm_policy_override;
  std::string disclaimer;
  // Cannot be part of its own input, so it is hashed as an empty text: the name stays and the
  // input ends in "recordFingerprint":"" before the closing brace. Leaving the name out would give
  // another hash. A change to any other written member after sealing makes the stored value stale.
  std::string record_fingerprint;
  // Must go on comparing every member. The kept fingerprints are looked up by this equality, and
  // if a member were left out, a run that differs only there could be handed the fingerprint of
  // another. Being defaulted, it takes in new members by itself.
  friend bool operator==(const SampleRun&, const SampleRun&) = default;
};
// Gives the bytes behind the record fingerprint, so names, order and the choice between `Omit` and
// `WriteNull` are all fixed by runs already sealed. A missing `priorRunId` or `firmPolicyOverride`
// is written as null, while a missing `musPlan` or `materialStratum` and an empty
// `accountSummaries` vanish. A new member that is always written would change the fingerprint of
// every run; one omitted when absent leaves runs without it as they were.
constexpr auto record_schema(records::For<SampleRun>) {
  namespace r = records;
  using S = SampleRun;
  return r::positional_schema<S>(
      "struct SampleRun", r::Unknown::Ignore,
      r::required("sampleRunVersion", &S::sample_run_version, r::text),
      r::required("importVersion", &S::import_version, r::text),
      r::required("populationVersion", &S::population_version, r::text),
      r::required("riskEngineVersion", &S::risk_engine_version, r::text),
      r::required("selectionEngineVersion", &S::selection_engine_version, r::text),
      r::required("state", &S::state, run_state_codec), r::required("runId", &S::run_id, r::text),
      r::required("revision", &S::revision, r::u32),
      r::optional("priorRunId", &S::prior_run_id, r::text, r::Absent::WriteNull),
      r::required("actor", &S::actor, r::text), r::required("finalisedAt", &S::finalised_at, r::text),
      r::required("sourceWorkbookFingerprint", &S::source_workbook_fingerprint, r::text),
      r::required("sheetName", &S::sheet_name, r::text),
      r::required("mappingFingerprint", &S::mapping_fingerprint, r::text),
      r::required("importDecisions", &S::import_decisions, r::record<ImportDecisionLedger>),
      r::required("populationFingerprint", &S::population_fingerprint, r::text),
      r::required("riskConfigFingerprint", &S::risk_config_fingerprint, r::text),
      r::required("methodologyFingerprint", &S::methodology_fingerprint, r::text),
      r::required("samplingPlanFingerprint", &S::sampling_plan_fingerprint, r::text),
      r::required("selectionFingerprint", &S::selection_fingerprint, r::text),
      r::required("seed", &S::seed, r::text),
      r::required("samplingUnit", &S::sampling_unit, sampling_unit_codec),
      r::required("riskConfig", &S::risk_config, r::record<RiskConfig>),
      r::required("samplingPlan", &S::sampling_plan, r::record<plan::SamplingPlan>),
      r::required("coverage", &S::coverage, r::record<SelectionCoverage>),
      r::optional("musPlan", &S::mus_plan, r::record<mus::MusPlan>, r::Absent::Omit),
      r::optional("materialStratum", &S::material_stratum, r::record<MaterialStratum>, r::Absent::Omit),
      r::defaulted_list("accountSummaries", &S::account_summaries, r::record<AccountSampleSummary>,
                        r::Absent::Omit),
      r::required("selectedUnits", &S::selected_units, selected_units_codec),
      r::required("strata", &S::strata, r::list(r::record<StratumOutcome>)),
      r::required("exclusions", &S::exclusions, r::record<SelectionExclusions>),
      r::required("issues", &S::issues, r::list(r::record<SelectionIssue>)),
      r::optional("firmPolicyOverride", &S::firm_policy_override, r::record<plan::FirmPolicyOverride>,
                  r::Absent::WriteNull),
      r::required("disclaimer", &S::disclaimer, r::text),
      r::required("recordFingerprint", &S::record_fingerprint, r::text));
}

// ---- Writing and reading ---------------------------------------------------------------------

// Compact text appended to a growable buffer (fails only on a text that is
// not well-formed UTF-8, as every writer does).
[[nodiscard]] Result<void> write_selection_preview_json(records::TextBuffer& buffer,
                                                        const SelectionPreview& preview);
// Adds to what the buffer already holds, so a caller can place the run inside a larger text. The
// stored `recordFingerprint` is written as it stands.
[[nodiscard]] Result<void> write_sample_run_json(records::TextBuffer& buffer, const SampleRun& run);
// Compact text through a buffered SHA-256 stream: the stream's first failure.
[[nodiscard]] Result<void> serialize_selection_preview(records::DigestStream& stream,
                                                       const SelectionPreview& preview);
// Feeds the run with its `recordFingerprint` as stored. The digest of a sealed run taken this way
// therefore differs in input from `sample_run_record_fingerprint`, which empties that member
// first; the two must not be compared.
[[nodiscard]] Result<void> serialize_sample_run(records::DigestStream& stream, const SampleRun& run);
// The compact text's length added to the counter: "Serialized length overflow"
// past 2^64 - 1.
[[nodiscard]] Result<void> count_selection_preview_json(records::LengthCounter& counter,
                                                        const SelectionPreview& preview);
// Gives the size without building the text. The length is added, not assigned: a counter at 100
// stands at 2100 after a run of 2000 bytes, so several records can be measured together, and a
// fresh counter is needed to measure one alone.
[[nodiscard]] Result<void> count_sample_run_json(records::LengthCounter& counter, const SampleRun& run);
// Indented text (two spaces a level).
[[nodiscard]] Result<std::string> write_selection_preview_pretty(const SelectionPreview& preview);
// For display or export. The added white space makes these bytes unequal to the compact text, so
// hashing them does not give the record fingerprint.
[[nodiscard]] Result<std::string> write_sample_run_pretty(const SampleRun& run);
// Value trees (object keys in byte order).
[[nodiscard]] json::Value selection_preview_to_value(const SelectionPreview& preview);
// Returns a plain value, with no failure to report. Sorting the names puts `actor` ahead of
// `sampleRunVersion`, which opens the compact text, so text written from this tree must not be
// used as fingerprint input.
[[nodiscard]] json::Value sample_run_to_value(const SampleRun& run);

// From JSON text: document order, " at line L column C" on every failure,
// a repeated key "duplicate field `x`".
[[nodiscard]] Result<SelectionPreview> read_selection_preview_from_text(std::string_view text);
// Names that the run's schema does not know are passed over and not kept. Reading a text and
// writing it again can therefore drop members, and the result need not match the original byte for
// byte.
[[nodiscard]] Result<SampleRun> read_sample_run_from_text(std::string_view text);
// From a parsed tree (a stored document read by the duplicate-refusing reader).
[[nodiscard]] Result<SelectionPreview> read_selection_preview_from_value(const json::Value& value);
// Works on a tree in which repeated names can no longer be seen, so refusing them is up to the
// reader that parsed the text. Failures carry no line or column.
[[nodiscard]] Result<SampleRun> read_sample_run_from_value(const json::Value& value);
// From a command's argument tree; the command bridge wraps the failure with
// the argument's and the command's names.
[[nodiscard]] Result<SelectionPreview> read_selection_preview_from_ipc(const json::Value& value);
[[nodiscard]] Result<SampleRun> read_sample_run_from_ipc(const json::Value& value);

// ---- Fingerprints ----------------------------------------------------------------------------

// The bytes the selection fingerprint hashes: ["audit-selection-v2",[units...]].
[[nodiscard]] Result<std::string> selection_fingerprint_input(const std::vector<SelectedUnit>& units);
// SHA-256 of those bytes, 64 lower-case hex digits.
[[nodiscard]] Result<std::string> selection_fingerprint(const std::vector<SelectedUnit>& units);
// The compact text of the run with `recordFingerprint` emptied.
[[nodiscard]] Result<std::string> sample_run_record_fingerprint_input(const SampleRun& run);
// SHA-256 of that text, 64 lower-case hex digits. While a scope of
// kept_record_fingerprints() lives (each command's KeptDigestScope opens
// one), a run equal member by member to one whose fingerprint was taken,
// once sealed with it (its `recordFingerprint` that fingerprint), is given it
// again without writing the run: a run carrying any other record fingerprint
// is written and hashed in full.
[[nodiscard]] Result<std::string> sample_run_record_fingerprint(const SampleRun& run);
using KeptRecordFingerprints = core::KeptWhileScoped<SampleRun, std::string>;
// Returns a reference to the store, not a copy, so that scopes opened on it and the fingerprint
// function work with the same entries. Outside such a scope the fingerprint is computed in full,
// with the same result; the store saves work and never decides the value.
[[nodiscard]] KeptRecordFingerprints& kept_record_fingerprints();

}  // namespace ledvik::sample_planning::run

// Stands after the namespace has closed, so the type has to be named in full.
LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::run::SelectionPreview);

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::run::SampleRun);
