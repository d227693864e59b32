#pragma once
// Procedures and the reporting basis outside a paper: a procedure as a
// library offers it, the basis a command is asked to choose procedures for,
// the library a procedure plan draws on, and the reporting basis a command
// records on the paper with its labels and history.
//
//   LEDVIK_TRY(auto procedures, catalogue_procedures_from_text(library_text));
//   LEDVIK_TRY(BasisRequest request, records::read_record_from_value<BasisRequest>(arguments.basis));
//   const std::string summary = basis_change_summary(BasisOccasion::Replan, paper.procedure_basis, request, record);
//   auto history = paper.procedure_basis ? paper.procedure_basis->history : std::vector<BasisChange>{};
//   history.push_back({today_utc_date(), summary});
//   ProcedureBasis basis = procedure_basis_for_library(request, record, problem, pending, std::move(history));
//
// A catalogue procedure and a basis request refuse keys they do not know; a
// repeated key is "duplicate field `k`" when read from text. Both also read
// from the array of their values in table order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "paper/paper_records.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {

// ---- A library's procedure ------------------------------------------------------------

struct CatalogueProcedure {
  std::string id;
  std::string number;
  std::string wording;
  std::string source;
  ProcedureArea destination = ProcedureArea::System;
  EvidenceLevel answer_mode = EvidenceLevel::PaperLevel;
  bool default_applicable = false;
  bool completeness = false;
  std::optional<Applicability> applicability;
  std::optional<SingleValueStatus> content_status;
  friend bool operator==(const CatalogueProcedure&, const CatalogueProcedure&) = default;
};

constexpr auto record_schema(records::For<CatalogueProcedure>) {
  namespace r = records;
  using P = CatalogueProcedure;
  return r::positional_schema<P>(
      "struct CatalogueProcedure", r::Unknown::Refuse, r::required("id", &P::id, r::text),
      r::required("number", &P::number, r::text), r::required("wording", &P::wording, r::text),
      r::required("source", &P::source, r::text), r::required("destination", &P::destination, procedure_area_codec),
      r::required("answerMode", &P::answer_mode, evidence_level_codec),
      r::required("defaultApplicable", &P::default_applicable, r::boolean),
      r::required("completeness", &P::completeness, r::boolean),
      r::optional("applicability", &P::applicability, r::record<Applicability>, r::Absent::Omit),
      r::optional("contentStatus", &P::content_status, single_value_status_codec, r::Absent::Omit));
}

inline constexpr auto catalogue_procedure_list = records::list(records::record<CatalogueProcedure>);

// A library's `procedures` list from JSON text (a repeated key refused with
// its position), and written compactly in table order.
[[nodiscard]] Result<std::vector<CatalogueProcedure>> catalogue_procedures_from_text(std::string_view text);
[[nodiscard]] Result<std::string> catalogue_procedures_text(const std::vector<CatalogueProcedure>& procedures);

// ---- The basis procedures are chosen for ------------------------------------------------

struct BasisRequest {
  ReportingFramework framework = ReportingFramework::IfrsForSmes;
  std::string year_end;
  std::optional<std::string> period_start;
  std::optional<SmeEdition> sme_edition;
  bool early_adoption = false;
  std::optional<PresentationStandard> presentation;
  bool presentation_early = false;
  friend bool operator==(const BasisRequest&, const BasisRequest&) = default;
};

constexpr auto record_schema(records::For<BasisRequest>) {
  namespace r = records;
  using B = BasisRequest;
  using r::Absent;
  return r::positional_schema<B>(
      "struct BasisRequest", r::Unknown::Refuse, r::required("framework", &B::framework, reporting_framework_codec),
      r::required("yearEnd", &B::year_end, r::text),
      r::optional("periodStart", &B::period_start, r::text, Absent::Omit),
      r::optional("smeEdition", &B::sme_edition, sme_edition_codec, Absent::Omit),
      r::defaulted("earlyAdoption", &B::early_adoption, r::boolean, false),
      r::optional("presentation", &B::presentation, presentation_standard_codec, Absent::Omit),
      r::defaulted("presentationEarly", &B::presentation_early, r::boolean, false));
}

// The library a procedure plan draws on: "installed" (the one new papers
// start from) or "builtIn"; also read from {"installed": null}.
enum class PlanLibrary : std::uint8_t { Installed, BuiltIn };
inline constexpr auto plan_library_codec = records::enumeration<PlanLibrary>("enum PlanLibrary", "installed", "builtIn");

// ---- The reporting basis recorded on a paper ---------------------------------------------

inline constexpr std::string_view built_in_library_trust = "Built into this app";
inline constexpr std::string_view unverified_library_trust = "Unverified/local library";

// "IFRS Accounting Standards"; "IFRS for SMEs, edition not yet confirmed";
// "IFRS for SMEs, 2025 edition (applied early)" and the like.
[[nodiscard]] std::string framework_label(const ProcedureBasis& basis);
[[nodiscard]] std::string framework_label(const BasisRequest& request);

// The record's title, then a blank and its package version when it has one.
[[nodiscard]] std::string library_display_name(const InstallRecord& record);

// The trust label a record's origin earns.
[[nodiscard]] std::string_view library_trust(const InstallRecord& record);

// The basis a command records: the request's seven members, the library and
// its trust label, and the given problem, questions and history.
[[nodiscard]] ProcedureBasis procedure_basis_for_library(const BasisRequest& request, InstallRecord library,
                                                         std::optional<std::string> library_problem,
                                                         std::vector<PendingAnswer> pending,
                                                         std::vector<BasisChange> history);

// Why a basis history entry is made: a paper started, or its procedures
// planned again (`before` is the paper's earlier basis, none when it had none).
enum class BasisOccasion : std::uint8_t { NewPaper, Replan };

// The summary of the history entry for a basis chosen from `request` and
// `library`.
[[nodiscard]] std::string basis_change_summary(BasisOccasion occasion, const std::optional<ProcedureBasis>& before,
                                               const BasisRequest& request, const InstallRecord& library);

// Today's date in UTC, "YYYY-MM-DD": the day a history entry or an
// installation is recorded on.
[[nodiscard]] std::string today_utc_date();

}  // namespace ledvik::workpapers
