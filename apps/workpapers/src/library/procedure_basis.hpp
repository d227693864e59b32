#pragma once
// A paper's reporting basis and the procedures that apply to it: the check
// made before anything is chosen with a basis, the applicability test the
// procedure library and the disclosure checklist share, the choice of a
// library's procedures with the questions still open, the plain-language
// "Applies to" label and the change-list line built from a procedure.
//
//   LEDVIK_TRY_VOID(validate_procedure_basis(request));          // PROCEDURE_BASIS_REFUSED
//   BasisSelection chosen = select_procedures_for_basis(library.catalogue.procedures, request);
//   chosen.pending;                                                // periodStart, smeEdition, presentation
//   applicability_label(procedure.applicability);                 // "IFRS for SMEs (2025 edition); ..."
//   ProcedureChange line = procedure_change_line(procedure);
//
// Dates are "YYYY-MM-DD" texts compared byte by byte; the threshold date of
// the IFRS for SMEs 2025 edition and of IFRS 18 is 2027-01-01.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// ---- Checking a basis ----------------------------------------------------------------

inline constexpr std::string_view procedure_basis_refused_code = "PROCEDURE_BASIS_REFUSED";
// Periods beginning on or after this day need the 2025 edition and fall under IFRS 18.
inline constexpr std::string_view basis_threshold_date = "2027-01-01";

// The refusal of a basis: code "PROCEDURE_BASIS_REFUSED" and the sentence.
[[nodiscard]] errors::CommandError basis_refusal(std::string message);

// Whether procedures can be chosen for `request`; the first failing check's
// sentence otherwise. A basis still missing its period start, edition or
// presentation is accepted: those become questions when procedures are chosen.
[[nodiscard]] Result<void, errors::CommandError> validate_procedure_basis(const BasisRequest& request);

// The earliest period start a year end allows: the same month and day two
// years before, the day cut to the month's length (2028-02-29 gives
// 2026-02-28). None when the year end is not a real date.
[[nodiscard]] std::optional<std::string> earliest_period_start(std::string_view year_end);

// ---- The applicability test ------------------------------------------------------------

enum class ApplicabilityOutcome : std::uint8_t {
  Applies,
  DoesNotApply,
  NeedsPeriodStart,
  NeedsEdition,
  NeedsPresentation,
};

// The outcomes of an applicability (none: every basis) under a basis; never
// empty. A single DoesNotApply ends the test; otherwise the "needs" outcomes
// in the order they arose (one may arise twice), or a single Applies. Only
// the framework, year end, period start, edition and presentation are read.
[[nodiscard]] std::vector<ApplicabilityOutcome> evaluate_applicability(
    const std::optional<Applicability>& applicability, const BasisRequest& basis);

// The question a "needs" outcome asks; none for Applies and DoesNotApply.
[[nodiscard]] std::optional<PendingAnswer> pending_question(ApplicabilityOutcome outcome) noexcept;

// ---- Choosing a library's procedures --------------------------------------------------

struct BasisSelection {
  std::vector<CatalogueProcedure> procedures;  // those that apply, in library order
  std::vector<PendingAnswer> pending;          // each once: periodStart, smeEdition, presentation
  friend bool operator==(const BasisSelection&, const BasisSelection&) = default;
};

// The procedures that apply to `basis`; a procedure that waits on an answer
// is left out and its questions are gathered.
[[nodiscard]] BasisSelection select_procedures_for_basis(const std::vector<CatalogueProcedure>& procedures,
                                                         const BasisRequest& basis);

// ---- Labels and change lines --------------------------------------------------------------

// Where a procedure applies, shown after "Applies to: ": "Every paper" when
// it has no applicability (or nothing in it), else the frameworks with their
// editions, the presentations and the effective window joined with "; ".
[[nodiscard]] std::string applicability_label(const std::optional<Applicability>& applicability);

// One procedure in a list of changes (a preview's or a plan's).
struct ProcedureChange {
  std::string id;
  std::string number;
  std::string wording;
  std::string applies_to;
  bool proposed = false;  // the wording awaits methodology review
  friend bool operator==(const ProcedureChange&, const ProcedureChange&) = default;
};

constexpr auto record_schema(records::For<ProcedureChange>) {
  namespace r = records;
  using C = ProcedureChange;
  return r::schema<C>("struct ProcedureChange", r::Unknown::Ignore, r::required("id", &C::id, r::text),
                      r::required("number", &C::number, r::text), r::required("wording", &C::wording, r::text),
                      r::required("appliesTo", &C::applies_to, r::text),
                      r::required("proposed", &C::proposed, r::boolean));
}

// The change line of a library procedure: its id, number and wording, its
// applicability label and whether its content status is "proposed".
[[nodiscard]] ProcedureChange procedure_change_line(const CatalogueProcedure& procedure);

}  // namespace ledvik::workpapers
