#pragma once
// The statement paper and every record nested in it, each declared once as a
// record-toolkit table: procedures and their basis, the installed-library
// record, expense groups and programme, the trial balance with its frozen
// provenance and the planner's evidence, the reconciliation, the sample lines
// and named exclusions, and the PPE block with the sampling plan a sample
// brings for it.
//
// Shared records come from the layers below, never copied: the legacy and
// signed source populations and occurrences (core evidence), the expense
// template choice (core expense templates), the trial-balance measure
// selection and selected evidence (core trial balance), the reading
// reference (import foundation) and the planner's frozen trial-balance
// evidence, which is the paper's `TrialBalanceReading`.
//
// Common rules: unknown keys are dropped (Applicability, EffectiveWindow and
// TrialBalanceProvenance refuse them); a required key that is missing is
// "missing field `k`", the first missing in table order; every record may
// also come as the array of its values in table order; a repeated key is
// refused by whichever reader meets it. Amounts are decimal texts carried as
// they stand.
//
// The document functions are in paper_document.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {

// ---- A text member whose missing key reads as a fixed text -----------------------

// Read as a JSON string (null refused); a missing key reads as `fallback`;
// always written.
template <class T>
struct TextWithFallback {
  std::string_view key;
  std::string T::*member;
  std::string_view fallback;
  static constexpr bool is_required = false;
  bool may_end_array = true;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    auto r = records::text.read(v);
    if (!r) return fail(std::move(r).error());
    into.*member = std::move(r).value();
    return ok();
  }
  void settle_missing(T& into) const { into.*member = std::string(fallback); }
  template <class Out>
  void write(Out& out, const T& from) const {
    out.key(key);
    out.text(from.*member);
  }
  void to_value(json::Object& out, const T& from) const {
    out.insert_or_assign(std::string(key), json::Value(from.*member));
  }
};
template <class T>
constexpr TextWithFallback<T> text_with_fallback(std::string_view key, std::string T::*member,
                                                 std::string_view fallback) {
  return {key, member, fallback};
}

// ---- A member kept as the JSON it came as ------------------------------------------

// Any JSON value, carried unchanged (objects in their name order), into any
// of the toolkit's writers; read from text by the strict reader.
struct KeptValueCodec {
  using type = json::Value;
  [[nodiscard]] constexpr std::string_view expected() const { return "any JSON value"; }
  [[nodiscard]] Result<json::Value> read(const json::Value& v) const { return v; }
  template <class Out>
  void write(Out& out, const json::Value& v) const {
    if (const json::Object* object = v.as_object()) {
      out.begin_object();
      for (const auto& [key, member] : *object) {
        out.key(key);
        write(out, member);
      }
      out.end_object();
    } else if (const json::Array* array = v.as_array()) {
      out.begin_array();
      for (const json::Value& element : *array) write(out, element);
      out.end_array();
    } else if (const std::string* t = v.as_text()) {
      out.text(*t);
    } else if (const bool* b = v.as_bool()) {
      out.boolean(*b);
    } else if (const std::uint64_t* u = v.as_unsigned()) {
      out.unsigned_integer(*u);
    } else if (const std::int64_t* i = v.as_signed()) {
      out.signed_integer(*i);
    } else if (const double* d = v.as_float()) {
      out.floating(*d);
    } else {
      out.null();
    }
  }
  [[nodiscard]] json::Value to_value(const json::Value& v) const { return v; }
};
inline constexpr KeptValueCodec kept_value{};

// ---- Procedures ------------------------------------------------------------------

struct EffectiveWindow {
  PeriodPoint basis = PeriodPoint::PeriodEnd;
  std::optional<std::string> from;
  std::optional<std::string> until;
  friend bool operator==(const EffectiveWindow&, const EffectiveWindow&) = default;
};

struct Applicability {
  std::vector<ReportingFramework> frameworks;        // empty: every framework
  std::vector<SmeEdition> sme_editions;              // empty: every edition
  std::vector<PresentationStandard> presentations;   // empty: every presentation
  std::optional<EffectiveWindow> effective;
  friend bool operator==(const Applicability&, const Applicability&) = default;
};

struct PaperProcedure {
  std::string id;
  std::string number;
  std::string wording;
  std::string source;
  ProcedureArea destination = ProcedureArea::System;
  EvidenceLevel answer_mode = EvidenceLevel::PaperLevel;
  bool applicable = false;
  bool custom = false;
  bool completeness = false;
  std::string response;
  std::string na_reason;
  bool ticked = false;
  std::optional<Applicability> applicability;
  std::optional<SingleValueStatus> content_status;
  std::optional<std::string> confirmed_evidence;
  friend bool operator==(const PaperProcedure&, const PaperProcedure&) = default;
};

struct RetiredProcedure {
  PaperProcedure procedure;
  std::string retired_on;
  std::string reason;
  std::vector<std::string> ticked_on;  // "Credits: <reference>", ...
  friend bool operator==(const RetiredProcedure&, const RetiredProcedure&) = default;
};

enum class LibraryOrigin : std::uint8_t { BuiltIn, File, Paper, EarlierFirmDefault };
enum class DeclaredStatus : std::uint8_t { Local, Proposed, Published };
enum class PendingAnswer : std::uint8_t { PeriodStart, SmeEdition, Presentation };

inline constexpr auto library_origin_codec =
    records::text_enum<LibraryOrigin>("enum LibraryOrigin", "builtIn", "file", "paper", "earlierFirmDefault");
inline constexpr auto declared_status_codec =
    records::text_enum<DeclaredStatus>("enum DeclaredStatus", "local", "proposed", "published");
inline constexpr auto pending_answer_codec =
    records::text_enum<PendingAnswer>("enum PendingAnswer", "periodStart", "smeEdition", "presentation");

struct InstallRecord {
  LibraryOrigin origin = LibraryOrigin::BuiltIn;
  std::string sha256;
  std::string title;
  std::uint32_t schema_version = 0;
  std::optional<std::string> package_id;
  std::optional<std::string> package_version;
  std::optional<std::string> declared_publisher;
  std::optional<DeclaredStatus> declared_status;
  std::optional<std::string> file_name;
  std::string installed_on;  // empty when missing
  friend bool operator==(const InstallRecord&, const InstallRecord&) = default;
};

struct BasisChange {
  std::string on;
  std::string summary;
  friend bool operator==(const BasisChange&, const BasisChange&) = default;
};

struct ProcedureBasis {
  ReportingFramework framework = ReportingFramework::IfrsForSmes;
  std::string year_end;
  std::optional<std::string> period_start;
  std::optional<SmeEdition> sme_edition;
  bool early_adoption = false;
  std::optional<PresentationStandard> presentation;
  bool presentation_early = false;  // written only when true
  InstallRecord library;
  std::string library_trust;
  std::optional<std::string> library_problem;
  std::vector<PendingAnswer> pending;
  std::vector<BasisChange> history;  // oldest first
  friend bool operator==(const ProcedureBasis&, const ProcedureBasis&) = default;
};

// ---- Expense programme -----------------------------------------------------------

struct ExpenseProcedureAddition {
  std::string package_id;
  std::string package_version;
  std::vector<std::string> procedure_ids;
  friend bool operator==(const ExpenseProcedureAddition&, const ExpenseProcedureAddition&) = default;
};

struct ExpenseProgram {
  std::uint32_t version = 2;
  std::string template_id;
  std::uint32_t template_version = 1;
  std::vector<std::string> applied_templates;
  std::string section18a;  // "yes", "no" or "unknown"
  std::string section18a_reason;
  std::vector<ExpenseProcedureAddition> additions;
  friend bool operator==(const ExpenseProgram&, const ExpenseProgram&) = default;
};

// ---- Trial balance, reconciliation and planner evidence --------------------------

struct TrialBalanceLine {
  std::string account_code;
  std::string account_name;
  std::string current;
  std::string prior;
  std::string comment;
  bool significant = false;
  friend bool operator==(const TrialBalanceLine&, const TrialBalanceLine&) = default;
};

struct LedgerMovedLine {
  std::string account_code;
  std::string ledger_moved;
  friend bool operator==(const LedgerMovedLine&, const LedgerMovedLine&) = default;
};

struct ReconcilingItem {
  std::string id;
  std::string description;
  std::string amount;
  friend bool operator==(const ReconcilingItem&, const ReconcilingItem&) = default;
};

struct ReconState {
  std::string material_debits;
  std::string material_credits;
  std::string non_material_debits;
  std::string non_material_credits;
  std::string lead_sheet_total;
  std::string difference;
  std::vector<ReconcilingItem> items;
  bool agrees = false;
  friend bool operator==(const ReconState&, const ReconState&) = default;
};

struct AuditNote {
  std::string id;
  std::string label;
  std::string body;
  friend bool operator==(const AuditNote&, const AuditNote&) = default;
};

struct SystemAnswers {
  std::string who_responsible;
  std::string what_they_sell;
  std::string recognition;
  std::string controls;
  friend bool operator==(const SystemAnswers&, const SystemAnswers&) = default;
};

// One frozen trial-balance reading: the planner's own record.
using TrialBalanceReading = sample_planning::shared_reading_verification::FrozenTrialBalanceEvidence;
using FrozenReadingContext = sample_planning::shared_reading_verification::FrozenReadingContext;
using FrozenTrialBalanceAccount = sample_planning::shared_reading_verification::FrozenTrialBalanceAccount;

struct TrialBalanceProvenance {
  std::uint8_t version = 1;
  std::string source;
  std::vector<TrialBalanceReading> readings;
  friend bool operator==(const TrialBalanceProvenance&, const TrialBalanceProvenance&) = default;
};

struct PlannerAccountEvidence {
  std::string account_code;
  std::optional<std::string> account_name;
  std::string material_debits;
  std::string material_credits;
  std::string non_material_debits;
  std::string non_material_credits;
  std::optional<std::string> trial_balance;
  std::optional<std::string> prior_balance;
  std::optional<std::string> ledger_movement;
  bool opening_blank_read_as_nil = false;  // written only when true
  std::optional<std::string> expected_closing;
  std::optional<std::string> difference;
  std::string outcome;
  friend bool operator==(const PlannerAccountEvidence&, const PlannerAccountEvidence&) = default;
};

struct PlannerRunProvenance {
  std::string side;
  std::optional<std::string> run_id;
  std::optional<std::string> seed;
  std::optional<std::string> method;
  std::optional<std::string> sampling_interval;
  std::optional<std::string> finalised_at;
  std::optional<std::string> finalised_by;
  std::optional<std::string> reviewer;
  std::optional<std::string> finalised_snapshot_fingerprint;
  std::optional<std::string> sample_run_record_fingerprint;
  std::optional<std::string> selection_fingerprint;
  friend bool operator==(const PlannerRunProvenance&, const PlannerRunProvenance&) = default;
};

// ---- Sample lines and exclusions -------------------------------------------------

struct SampleTransaction {
  std::optional<core::LegacyOccurrence> source_legacy_occurrence;
  std::optional<core::SignedOccurrence> source_signed_occurrence;
  std::string id;
  std::optional<std::string> population_item_id;
  std::string side;
  bool material = false;
  std::string date;
  std::string entry_type;
  std::string description;
  std::string reference;
  std::string amount;
  std::string account;
  std::vector<std::string> ticks;
  std::string note_ref;
  std::string difference;
  friend bool operator==(const SampleTransaction&, const SampleTransaction&) = default;
};

// The population item a line was drawn from: its `populationItemId` when not
// blank, else the 64 hexadecimal digits after the last "-" ending its `id`.
[[nodiscard]] std::optional<std::string> population_identity(const SampleTransaction& line);

enum class EvidenceStatus : std::uint8_t { Unverified, VerifiedExternal };
inline constexpr auto evidence_status_codec =
    records::text_enum<EvidenceStatus>("enum EvidenceStatus", "unverified", "verifiedExternal");

struct NamedExclusion {
  std::string id;
  std::string name;
  std::string amount;
  std::string amount_basis;
  std::string owner_reference;
  EvidenceStatus evidence_status = EvidenceStatus::Unverified;
  friend bool operator==(const NamedExclusion&, const NamedExclusion&) = default;
};

// ---- PPE ---------------------------------------------------------------------------

struct PpeRegisterAsset {
  std::string carrying_amount;
  std::string id;
  std::string name;
  std::string code;
  std::string purchase_date;
  std::string cost;
  std::vector<std::string> ticks;
  std::string comment;
  friend bool operator==(const PpeRegisterAsset&, const PpeRegisterAsset&) = default;
};

struct PpeWrittenOffAsset {
  std::string purchase_date;
  std::string carrying_amount;
  std::string id;
  std::string name;
  std::string code;
  std::string cost;
  bool in_use = false;
  std::string comment;
  friend bool operator==(const PpeWrittenOffAsset&, const PpeWrittenOffAsset&) = default;
};

struct PpeAmountLine {
  std::string id;
  std::string description;
  std::string amount;
  friend bool operator==(const PpeAmountLine&, const PpeAmountLine&) = default;
};

struct PpeExcludedAccount {
  std::string account_code;
  std::string account_name;
  std::string net_movement;
  friend bool operator==(const PpeExcludedAccount&, const PpeExcludedAccount&) = default;
};

struct PpePaperWork {
  std::string register_mode;
  std::string separate_working_paper;
  std::string ldg_carrying_amount;
  std::string tb_depreciation;
  std::string recalculated_depreciation;
  std::string population_treatment;
  std::vector<PpeExcludedAccount> excluded_accounts;
  std::vector<PpeAmountLine> reconciling_items;
  std::vector<PpeWrittenOffAsset> written_off;
  std::vector<PpeRegisterAsset> existence_sample;
  std::vector<PpeRegisterAsset> completeness_sample;
  std::vector<SampleTransaction> depreciation_lines;
  friend bool operator==(const PpePaperWork&, const PpePaperWork&) = default;
};

// The sampling plan an audit sample carries for the PPE paper: how the
// accumulated-depreciation accounts were treated and each account's role.
struct PpeSampleAccount {
  std::string account_code;
  std::string account_name;
  std::string net_movement;
  std::string role;            // "cost" or "accumulated-depreciation"
  std::string suggested_role;  // empty when missing
  bool confirmed = false;
  friend bool operator==(const PpeSampleAccount&, const PpeSampleAccount&) = default;
};

struct PpeSamplePlan {
  std::string treatment;  // "include-accumulated-depreciation" or "exclude-accumulated-depreciation"
  std::vector<PpeSampleAccount> accounts;
  friend bool operator==(const PpeSamplePlan&, const PpeSamplePlan&) = default;
};

// ---- The paper ---------------------------------------------------------------------

struct ExpensePaperGroup;

struct Paper {
  std::optional<ExpenseProgram> expense_program;
  std::vector<ExpensePaperGroup> expense_groups;
  std::vector<ExpensePaperGroup> retired_expense_groups;
  std::optional<core::LegacyPopulation> legacy_alignment_population;
  std::optional<core::SignedPopulation> signed_source_population;
  std::string reference;
  std::string title;
  std::vector<PaperProcedure> procedures;
  std::vector<TrialBalanceLine> trial_balance;
  std::optional<core::SelectedEvidence> manual_trial_balance_evidence;
  std::optional<TrialBalanceProvenance> trial_balance_provenance;
  std::optional<std::string> trial_balance_unavailable_reason;
  bool recon_review_required = false;
  std::string recon_source;
  std::vector<LedgerMovedLine> ledger_moved;
  std::string ledger_source;
  std::optional<std::vector<PlannerAccountEvidence>> account_evidence;  // [] differs from none
  std::vector<json::Value> planner_reconciliation;                       // kept as handed over
  std::vector<PlannerRunProvenance> sample_provenance;
  std::string planner_update_notice;
  bool planner_replacement_pending = false;
  ReconState recon;
  std::vector<SampleTransaction> credits;
  std::vector<SampleTransaction> debits;
  std::vector<SampleTransaction> cutoff;
  std::vector<AuditNote> notes;
  SystemAnswers system;
  std::string conclusion;
  bool sampled_through_planner = false;
  std::string movement_percent = "10";
  std::string movement_of_pm_percent = "10";
  bool apply_isa240_revised = false;
  std::optional<ProcedureBasis> procedure_basis;
  std::vector<RetiredProcedure> retired_procedures;
  std::optional<PpePaperWork> ppe;
  std::vector<NamedExclusion> exclusions;
  std::uint32_t revision = 0;
  friend bool operator==(const Paper&, const Paper&) = default;
};

struct ExpensePaperGroup {
  std::optional<core::ExpenseTemplateChoice> procedure_template;
  std::string group_id;
  std::string name;
  std::vector<std::string> account_codes;
  Paper paper;  // always the bare record
  friend bool operator==(const ExpensePaperGroup&, const ExpensePaperGroup&) = default;
};

// ---- Tables ------------------------------------------------------------------------

constexpr auto record_schema(records::For<EffectiveWindow>) {
  namespace r = records;
  using W = EffectiveWindow;
  return r::positional_schema<W>("struct EffectiveWindow", r::Unknown::Refuse,
                                 r::required("basis", &W::basis, period_point_codec),
                                 r::optional("from", &W::from, r::text, r::Absent::Omit),
                                 r::optional("until", &W::until, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<Applicability>) {
  namespace r = records;
  using A = Applicability;
  return r::positional_schema<A>(
      "struct Applicability", r::Unknown::Refuse,
      r::defaulted_list("frameworks", &A::frameworks, reporting_framework_codec, r::Absent::Omit),
      r::defaulted_list("smeEditions", &A::sme_editions, sme_edition_codec, r::Absent::Omit),
      r::defaulted_list("presentations", &A::presentations, presentation_standard_codec, r::Absent::Omit),
      r::optional("effective", &A::effective, r::record<EffectiveWindow>, r::Absent::Omit));
}

constexpr auto record_schema(records::For<PaperProcedure>) {
  namespace r = records;
  using P = PaperProcedure;
  return r::positional_schema<P>(
      "struct PaperProcedure", r::Unknown::Ignore, r::required("id", &P::id, r::text),
      r::required("number", &P::number, r::text), r::required("wording", &P::wording, r::text),
      r::required("source", &P::source, r::text), r::required("destination", &P::destination, procedure_area_codec),
      r::required("answerMode", &P::answer_mode, evidence_level_codec),
      r::required("applicable", &P::applicable, r::boolean), r::required("custom", &P::custom, r::boolean),
      r::required("completeness", &P::completeness, r::boolean), r::required("response", &P::response, r::text),
      r::required("naReason", &P::na_reason, r::text), r::required("ticked", &P::ticked, r::boolean),
      r::optional("applicability", &P::applicability, r::record<Applicability>, r::Absent::Omit),
      r::optional("contentStatus", &P::content_status, single_value_status_codec, r::Absent::Omit),
      r::optional("confirmedEvidence", &P::confirmed_evidence, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<RetiredProcedure>) {
  namespace r = records;
  using R = RetiredProcedure;
  return r::positional_schema<R>("struct RetiredProcedure", r::Unknown::Ignore,
                                 r::required("procedure", &R::procedure, r::record<PaperProcedure>),
                                 r::required("retiredOn", &R::retired_on, r::text),
                                 r::required("reason", &R::reason, r::text),
                                 r::defaulted_list("tickedOn", &R::ticked_on, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<InstallRecord>) {
  namespace r = records;
  using I = InstallRecord;
  using r::Absent;
  return r::positional_schema<I>(
      "struct InstallRecord", r::Unknown::Ignore, r::required("origin", &I::origin, library_origin_codec),
      r::required("sha256", &I::sha256, r::text), r::required("title", &I::title, r::text),
      r::required("schemaVersion", &I::schema_version, r::u32),
      r::optional("packageId", &I::package_id, r::text, Absent::Omit),
      r::optional("packageVersion", &I::package_version, r::text, Absent::Omit),
      r::optional("declaredPublisher", &I::declared_publisher, r::text, Absent::Omit),
      r::optional("declaredStatus", &I::declared_status, declared_status_codec, Absent::Omit),
      r::optional("fileName", &I::file_name, r::text, Absent::Omit),
      r::empty_when_missing("installedOn", &I::installed_on, r::text));
}

constexpr auto record_schema(records::For<BasisChange>) {
  namespace r = records;
  using B = BasisChange;
  return r::positional_schema<B>("struct BasisChange", r::Unknown::Ignore, r::required("on", &B::on, r::text),
                                 r::required("summary", &B::summary, r::text));
}

constexpr auto record_schema(records::For<ProcedureBasis>) {
  namespace r = records;
  using B = ProcedureBasis;
  using r::Absent;
  return r::positional_schema<B>(
      "struct ProcedureBasis", r::Unknown::Ignore, r::required("framework", &B::framework, reporting_framework_codec),
      r::required("yearEnd", &B::year_end, r::text),
      r::optional("periodStart", &B::period_start, r::text, Absent::Omit),
      r::optional("smeEdition", &B::sme_edition, sme_edition_codec, Absent::Omit),
      r::defaulted_written("earlyAdoption", &B::early_adoption, r::boolean, false),
      r::optional("presentation", &B::presentation, presentation_standard_codec, Absent::Omit),
      r::defaulted("presentationEarly", &B::presentation_early, r::boolean, false),
      r::required("library", &B::library, r::record<InstallRecord>),
      r::required("libraryTrust", &B::library_trust, r::text),
      r::optional("libraryProblem", &B::library_problem, r::text, Absent::Omit),
      r::defaulted_list("pending", &B::pending, pending_answer_codec, r::Absent::WriteNull),
      r::defaulted_list("history", &B::history, r::record<BasisChange>, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<ExpenseProcedureAddition>) {
  namespace r = records;
  using A = ExpenseProcedureAddition;
  return r::positional_schema<A>("struct ExpenseProcedureAddition", r::Unknown::Ignore,
                                 r::required("packageId", &A::package_id, r::text),
                                 r::required("packageVersion", &A::package_version, r::text),
                                 r::required("procedureIds", &A::procedure_ids, r::list(r::text)));
}

constexpr auto record_schema(records::For<ExpenseProgram>) {
  namespace r = records;
  using E = ExpenseProgram;
  return r::positional_schema<E>(
      "struct ExpenseProgram", r::Unknown::Ignore, r::required("version", &E::version, r::u32),
      r::required("templateId", &E::template_id, r::text),
      r::required("templateVersion", &E::template_version, r::u32),
      r::required("appliedTemplates", &E::applied_templates, r::list(r::text)),
      r::required("section18a", &E::section18a, r::text),
      r::required("section18aReason", &E::section18a_reason, r::text),
      r::defaulted_list("additions", &E::additions, r::record<ExpenseProcedureAddition>, r::Absent::Omit));
}

constexpr auto record_schema(records::For<TrialBalanceLine>) {
  namespace r = records;
  using L = TrialBalanceLine;
  return r::positional_schema<L>(
      "struct TrialBalanceLine", r::Unknown::Ignore, r::required("accountCode", &L::account_code, r::text),
      r::required("accountName", &L::account_name, r::text), r::required("current", &L::current, r::text),
      r::required("prior", &L::prior, r::text), r::required("comment", &L::comment, r::text),
      r::required("significant", &L::significant, r::boolean));
}

constexpr auto record_schema(records::For<LedgerMovedLine>) {
  namespace r = records;
  using L = LedgerMovedLine;
  return r::positional_schema<L>("struct LedgerMovedLine", r::Unknown::Ignore,
                                 r::required("accountCode", &L::account_code, r::text),
                                 r::required("ledgerMoved", &L::ledger_moved, r::text));
}

constexpr auto record_schema(records::For<ReconcilingItem>) {
  namespace r = records;
  using I = ReconcilingItem;
  return r::positional_schema<I>("struct ReconcilingItem", r::Unknown::Ignore, r::required("id", &I::id, r::text),
                                 r::required("description", &I::description, r::text),
                                 r::required("amount", &I::amount, r::text));
}

constexpr auto record_schema(records::For<ReconState>) {
  namespace r = records;
  using S = ReconState;
  return r::positional_schema<S>(
      "struct ReconState", r::Unknown::Ignore, r::required("materialDebits", &S::material_debits, r::text),
      r::required("materialCredits", &S::material_credits, r::text),
      r::required("nonMaterialDebits", &S::non_material_debits, r::text),
      r::required("nonMaterialCredits", &S::non_material_credits, r::text),
      r::required("leadSheetTotal", &S::lead_sheet_total, r::text),
      r::required("difference", &S::difference, r::text),
      r::required("items", &S::items, r::list(r::record<ReconcilingItem>)),
      r::required("agrees", &S::agrees, r::boolean));
}

constexpr auto record_schema(records::For<AuditNote>) {
  namespace r = records;
  using N = AuditNote;
  return r::positional_schema<N>("struct AuditNote", r::Unknown::Ignore, r::required("id", &N::id, r::text),
                                 r::required("label", &N::label, r::text), r::required("body", &N::body, r::text));
}

constexpr auto record_schema(records::For<SystemAnswers>) {
  namespace r = records;
  using S = SystemAnswers;
  return r::positional_schema<S>("struct SystemAnswers", r::Unknown::Ignore,
                                 r::required("whoResponsible", &S::who_responsible, r::text),
                                 r::required("whatTheySell", &S::what_they_sell, r::text),
                                 r::required("recognition", &S::recognition, r::text),
                                 r::required("controls", &S::controls, r::text));
}

constexpr auto record_schema(records::For<TrialBalanceProvenance>) {
  namespace r = records;
  using P = TrialBalanceProvenance;
  return r::positional_schema<P>("struct TrialBalanceProvenance", r::Unknown::Refuse,
                                 r::required("version", &P::version, r::u8),
                                 r::required("source", &P::source, r::text),
                                 r::required("readings", &P::readings, r::list(r::record<TrialBalanceReading>)));
}

constexpr auto record_schema(records::For<PlannerAccountEvidence>) {
  namespace r = records;
  using E = PlannerAccountEvidence;
  using r::Absent;
  return r::positional_schema<E>(
      "struct PlannerAccountEvidence", r::Unknown::Ignore, r::required("accountCode", &E::account_code, r::text),
      r::optional("accountName", &E::account_name, r::text, Absent::WriteNull),
      r::required("materialDebits", &E::material_debits, r::text),
      r::required("materialCredits", &E::material_credits, r::text),
      r::required("nonMaterialDebits", &E::non_material_debits, r::text),
      r::required("nonMaterialCredits", &E::non_material_credits, r::text),
      r::optional("trialBalance", &E::trial_balance, r::text, Absent::WriteNull),
      r::optional("priorBalance", &E::prior_balance, r::text, Absent::WriteNull),
      r::optional("ledgerMovement", &E::ledger_movement, r::text, Absent::WriteNull),
      r::defaulted("openingBlankReadAsNil", &E::opening_blank_read_as_nil, r::boolean, false),
      r::optional("expectedClosing", &E::expected_closing, r::text, Absent::Omit),
      r::optional("difference", &E::difference, r::text, Absent::WriteNull),
      r::empty_when_missing("outcome", &E::outcome, r::text));
}

constexpr auto record_schema(records::For<PlannerRunProvenance>) {
  namespace r = records;
  using P = PlannerRunProvenance;
  using r::Absent;
  return r::positional_schema<P>(
      "struct PlannerRunProvenance", r::Unknown::Ignore, r::required("side", &P::side, r::text),
      r::optional("runId", &P::run_id, r::text, Absent::Omit), r::optional("seed", &P::seed, r::text, Absent::Omit),
      r::optional("method", &P::method, r::text, Absent::Omit),
      r::optional("samplingInterval", &P::sampling_interval, r::text, Absent::Omit),
      r::optional("finalisedAt", &P::finalised_at, r::text, Absent::Omit),
      r::optional("finalisedBy", &P::finalised_by, r::text, Absent::Omit),
      r::optional("reviewer", &P::reviewer, r::text, Absent::Omit),
      r::optional("finalisedSnapshotFingerprint", &P::finalised_snapshot_fingerprint, r::text, Absent::Omit),
      r::optional("sampleRunRecordFingerprint", &P::sample_run_record_fingerprint, r::text, Absent::Omit),
      r::optional("selectionFingerprint", &P::selection_fingerprint, r::text, Absent::Omit));
}

constexpr auto record_schema(records::For<SampleTransaction>) {
  namespace r = records;
  using S = SampleTransaction;
  using r::Absent;
  return r::positional_schema<S>(
      "struct SampleTransaction", r::Unknown::Ignore,
      r::optional("sourceLegacyOccurrence", &S::source_legacy_occurrence, r::record<core::LegacyOccurrence>,
                  Absent::Omit),
      r::optional("sourceSignedOccurrence", &S::source_signed_occurrence, r::record<core::SignedOccurrence>,
                  Absent::Omit),
      r::required("id", &S::id, r::text),
      r::optional("populationItemId", &S::population_item_id, r::text, Absent::Omit),
      r::required("side", &S::side, r::text), r::required("material", &S::material, r::boolean),
      r::required("date", &S::date, r::text), r::required("entryType", &S::entry_type, r::text),
      r::required("description", &S::description, r::text), r::required("reference", &S::reference, r::text),
      r::required("amount", &S::amount, r::text), r::required("account", &S::account, r::text),
      r::required("ticks", &S::ticks, r::list(r::text)), r::required("noteRef", &S::note_ref, r::text),
      r::required("difference", &S::difference, r::text));
}

constexpr auto record_schema(records::For<NamedExclusion>) {
  namespace r = records;
  using E = NamedExclusion;
  return r::positional_schema<E>(
      "struct NamedExclusion", r::Unknown::Ignore, r::required("id", &E::id, r::text),
      r::required("name", &E::name, r::text), r::required("amount", &E::amount, r::text),
      r::required("amountBasis", &E::amount_basis, r::text),
      r::required("ownerReference", &E::owner_reference, r::text),
      r::defaulted_written("evidenceStatus", &E::evidence_status, evidence_status_codec, EvidenceStatus::Unverified));
}

constexpr auto record_schema(records::For<PpeRegisterAsset>) {
  namespace r = records;
  using A = PpeRegisterAsset;
  return r::positional_schema<A>(
      "struct PpeRegisterAsset", r::Unknown::Ignore, r::empty_when_missing("carryingAmount", &A::carrying_amount, r::text),
      r::required("id", &A::id, r::text), r::required("name", &A::name, r::text),
      r::required("code", &A::code, r::text), r::required("purchaseDate", &A::purchase_date, r::text),
      r::required("cost", &A::cost, r::text), r::defaulted_list("ticks", &A::ticks, r::text, r::Absent::WriteNull),
      r::empty_when_missing("comment", &A::comment, r::text));
}

constexpr auto record_schema(records::For<PpeWrittenOffAsset>) {
  namespace r = records;
  using A = PpeWrittenOffAsset;
  return r::positional_schema<A>(
      "struct PpeWrittenOffAsset", r::Unknown::Ignore, r::empty_when_missing("purchaseDate", &A::purchase_date, r::text),
      r::empty_when_missing("carryingAmount", &A::carrying_amount, r::text), r::required("id", &A::id, r::text),
      r::required("name", &A::name, r::text), r::required("code", &A::code, r::text),
      r::required("cost", &A::cost, r::text), r::required("inUse", &A::in_use, r::boolean),
      r::required("comment", &A::comment, r::text));
}

constexpr auto record_schema(records::For<PpeAmountLine>) {
  namespace r = records;
  using L = PpeAmountLine;
  return r::positional_schema<L>("struct PpeAmountLine", r::Unknown::Ignore, r::required("id", &L::id, r::text),
                                 r::required("description", &L::description, r::text),
                                 r::required("amount", &L::amount, r::text));
}

constexpr auto record_schema(records::For<PpeExcludedAccount>) {
  namespace r = records;
  using A = PpeExcludedAccount;
  return r::positional_schema<A>("struct PpeExcludedAccount", r::Unknown::Ignore,
                                 r::required("accountCode", &A::account_code, r::text),
                                 r::required("accountName", &A::account_name, r::text),
                                 r::required("netMovement", &A::net_movement, r::text));
}

constexpr auto record_schema(records::For<PpePaperWork>) {
  namespace r = records;
  using W = PpePaperWork;
  return r::positional_schema<W>(
      "struct PpePaperWork", r::Unknown::Ignore, r::empty_when_missing("registerMode", &W::register_mode, r::text),
      r::empty_when_missing("separateWorkingPaper", &W::separate_working_paper, r::text),
      r::empty_when_missing("ldgCarryingAmount", &W::ldg_carrying_amount, r::text),
      r::empty_when_missing("tbDepreciation", &W::tb_depreciation, r::text),
      r::empty_when_missing("recalculatedDepreciation", &W::recalculated_depreciation, r::text),
      r::empty_when_missing("populationTreatment", &W::population_treatment, r::text),
      r::defaulted_list("excludedAccounts", &W::excluded_accounts, r::record<PpeExcludedAccount>, r::Absent::WriteNull),
      r::defaulted_list("reconcilingItems", &W::reconciling_items, r::record<PpeAmountLine>, r::Absent::WriteNull),
      r::defaulted_list("writtenOff", &W::written_off, r::record<PpeWrittenOffAsset>, r::Absent::WriteNull),
      r::defaulted_list("existenceSample", &W::existence_sample, r::record<PpeRegisterAsset>, r::Absent::WriteNull),
      r::defaulted_list("completenessSample", &W::completeness_sample, r::record<PpeRegisterAsset>, r::Absent::WriteNull),
      r::defaulted_list("depreciationLines", &W::depreciation_lines, r::record<SampleTransaction>, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<PpeSampleAccount>) {
  namespace r = records;
  using A = PpeSampleAccount;
  return r::positional_schema<A>(
      "struct PpeSampleAccount", r::Unknown::Ignore, r::required("accountCode", &A::account_code, r::text),
      r::required("accountName", &A::account_name, r::text), r::required("netMovement", &A::net_movement, r::text),
      r::required("role", &A::role, r::text), r::empty_when_missing("suggestedRole", &A::suggested_role, r::text),
      r::defaulted_written("confirmed", &A::confirmed, r::boolean, false));
}

constexpr auto record_schema(records::For<PpeSamplePlan>) {
  namespace r = records;
  using P = PpeSamplePlan;
  return r::positional_schema<P>("struct PpeSamplePlan", r::Unknown::Ignore,
                                 r::required("treatment", &P::treatment, r::text),
                                 r::required("accounts", &P::accounts, r::list(r::record<PpeSampleAccount>)));
}

constexpr auto record_schema(records::For<ExpensePaperGroup>);

constexpr auto record_schema(records::For<Paper>) {
  namespace r = records;
  using P = Paper;
  using r::Absent;
  return r::positional_schema<P>(
      "struct Paper", r::Unknown::Ignore,
      r::optional("expenseProgram", &P::expense_program, r::record<ExpenseProgram>, Absent::Omit),
      r::defaulted_list("expenseGroups", &P::expense_groups, r::record<ExpensePaperGroup>, Absent::Omit),
      r::defaulted_list("retiredExpenseGroups", &P::retired_expense_groups, r::record<ExpensePaperGroup>,
                        Absent::Omit),
      r::optional("legacyAlignmentPopulation", &P::legacy_alignment_population, r::record<core::LegacyPopulation>,
                  Absent::Omit),
      r::optional("signedSourcePopulation", &P::signed_source_population, r::record<core::SignedPopulation>,
                  Absent::Omit),
      r::required("reference", &P::reference, r::text), r::required("title", &P::title, r::text),
      r::required("procedures", &P::procedures, r::list(r::record<PaperProcedure>)),
      r::required("trialBalance", &P::trial_balance, r::list(r::record<TrialBalanceLine>)),
      r::optional("manualTrialBalanceEvidence", &P::manual_trial_balance_evidence, r::record<core::SelectedEvidence>,
                  Absent::Omit),
      r::optional("trialBalanceProvenance", &P::trial_balance_provenance, r::record<TrialBalanceProvenance>,
                  Absent::Omit),
      r::optional("trialBalanceUnavailableReason", &P::trial_balance_unavailable_reason, r::text, Absent::Omit),
      r::defaulted_written("reconReviewRequired", &P::recon_review_required, r::boolean, false),
      r::empty_when_missing("reconSource", &P::recon_source, r::text),
      r::defaulted_list("ledgerMoved", &P::ledger_moved, r::record<LedgerMovedLine>, r::Absent::WriteNull),
      r::empty_when_missing("ledgerSource", &P::ledger_source, r::text),
      r::optional("accountEvidence", &P::account_evidence, r::list(r::record<PlannerAccountEvidence>),
                  Absent::Omit),
      r::defaulted_list("plannerReconciliation", &P::planner_reconciliation, kept_value, Absent::Omit),
      r::defaulted_list("sampleProvenance", &P::sample_provenance, r::record<PlannerRunProvenance>, Absent::Omit),
      r::empty_when_missing("plannerUpdateNotice", &P::planner_update_notice, r::text),
      r::defaulted_written("plannerReplacementPending", &P::planner_replacement_pending, r::boolean, false),
      r::required("recon", &P::recon, r::record<ReconState>),
      r::required("credits", &P::credits, r::list(r::record<SampleTransaction>)),
      r::required("debits", &P::debits, r::list(r::record<SampleTransaction>)),
      r::required("cutoff", &P::cutoff, r::list(r::record<SampleTransaction>)),
      r::required("notes", &P::notes, r::list(r::record<AuditNote>)),
      r::required("system", &P::system, r::record<SystemAnswers>),
      r::required("conclusion", &P::conclusion, r::text),
      r::required("sampledThroughPlanner", &P::sampled_through_planner, r::boolean),
      text_with_fallback<P>("movementPercent", &P::movement_percent, "10"),
      text_with_fallback<P>("movementOfPmPercent", &P::movement_of_pm_percent, "10"),
      r::defaulted_written("applyIsa240Revised", &P::apply_isa240_revised, r::boolean, false),
      r::optional("procedureBasis", &P::procedure_basis, r::record<ProcedureBasis>, Absent::Omit),
      r::defaulted_list("retiredProcedures", &P::retired_procedures, r::record<RetiredProcedure>, Absent::Omit),
      r::optional("ppe", &P::ppe, r::record<PpePaperWork>, Absent::Omit),
      r::defaulted_list("exclusions", &P::exclusions, r::record<NamedExclusion>, Absent::Omit),
      r::required("revision", &P::revision, r::u32));
}

constexpr auto record_schema(records::For<ExpensePaperGroup>) {
  namespace r = records;
  using G = ExpensePaperGroup;
  return r::positional_schema<G>(
      "struct ExpensePaperGroup", r::Unknown::Ignore,
      r::optional("procedureTemplate", &G::procedure_template, core::expense_template_choice_codec, r::Absent::Omit),
      r::required("groupId", &G::group_id, r::text), r::required("name", &G::name, r::text),
      r::required("accountCodes", &G::account_codes, r::list(r::text)),
      r::required("paper", &G::paper, r::record<Paper>));
}

}  // namespace ledvik::workpapers

LEDVIK_RECORD_COMPILED_APART(ledvik::workpapers::Paper);
