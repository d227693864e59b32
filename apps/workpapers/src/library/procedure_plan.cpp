/*
 * Works out what would change if a paper's procedures were chosen again from a library for a
 * requested basis, and returns it as a plan; the paper itself is only read. The library and the
 * basis are settled first, then the selected library procedures are matched to the paper's by id.
 * Whatever else the paper holds is then retired or, if custom, kept at the end. The reason and the
 * history are written last.
 */
#include "library/procedure_plan.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "library/builtin_libraries.hpp"
#include "library/installed_library.hpp"
#include "library/library_sources.hpp"
#include "library/library_status.hpp"

namespace ledvik::workpapers {

namespace {

// The five members whose change makes earlier answers no longer hold.
bool same_work(const PaperProcedure& paper, const CatalogueProcedure& library) {
  // Number, applicability and content status are not compared: when only these differ, the answers
  // stay and the library's values are taken over.
  return paper.wording == library.wording && paper.source == library.source &&
         paper.destination == library.destination && paper.answer_mode == library.answer_mode &&
         paper.completeness == library.completeness;
}

// The library procedure is the clerk's own on this paper, saved into the
// firm default under a library id of its own, with the same work.
bool made_from(const PaperProcedure& own, const CatalogueProcedure& offered) {
  // If either side's work has changed since, this is false and the library's procedure is added
  // beside the clerk's own.
  return own.custom && library_id_given_to(own.id, offered.id) && same_work(own, offered);
}

ProcedureChange leaving_line(const PaperProcedure& procedure) {
  return {procedure.id, procedure.number, procedure.wording, applicability_label(procedure.applicability),
          procedure.content_status == SingleValueStatus::Proposed};
}

}  // namespace

Result<ProcedureUpdatePlan, errors::CommandError> plan_procedure_update(const std::filesystem::path& data_folder,
                                                                        const StatementKindDescriptor& kind,
                                                                        const Paper& paper,
                                                                        const BasisRequest& request,
                                                                        PlanLibrary library, const std::string& today) {
  ValidatedLibrary chosen;
  InstallRecord record;
  std::optional<std::string> problem;
  if (library == PlanLibrary::BuiltIn) {
    LEDVIK_TRY(chosen, load_builtin_procedure_library(kind));
    record = builtin_library_summary(kind);
  } else {
    // This road returns no error: trouble with the installed library comes back as `problem`,
    // which is passed on into the plan's basis.
    ActiveProcedureLibrary in_use = active_procedure_library(data_folder, kind);
    chosen = std::move(in_use.library);
    record = std::move(in_use.record);
    problem = std::move(in_use.problem);
  }
  LEDVIK_TRY_VOID(validate_procedure_basis(request));

  BasisSelection selection = select_procedures_for_basis(chosen.catalogue.procedures, request);
  // The views point into `selection.procedures`, so that vector must stay untouched until the
  // retirement loop is done.
  std::unordered_set<std::string_view> selected_ids;
  for (const CatalogueProcedure& procedure : selection.procedures) selected_ids.insert(procedure.id);

  // For example, a paper with A, B, E and custom C, against a selection of A as it was, B reworded
  // and a new D, gives A, B, D, C: D is added, B modified and E retired, with the old B and E
  // superseded and their ids staled.
  ProcedureUpdatePlan plan;
  for (const CatalogueProcedure& offered : selection.procedures) {
    // A custom procedure that shares the id is never the library's.
    auto held = std::ranges::find_if(paper.procedures, [&](const PaperProcedure& p) {
      return !p.custom && p.id == offered.id;
    });
    if (held == paper.procedures.end()) {
      // Already there as the clerk's own, which stays with the paper's own procedures.
      if (std::ranges::any_of(paper.procedures, [&](const PaperProcedure& p) { return made_from(p, offered); })) continue;
      plan.added.push_back(procedure_change_line(offered));
      plan.procedures.push_back(catalogue_procedure_to_paper_procedure(offered));
    } else if (same_work(*held, offered)) {
      // The copy keeps the clerk's answers. If its number moves from 4 to 5 it is listed as
      // renumbered and not counted as unchanged.
      PaperProcedure kept = *held;
      kept.applicability = offered.applicability;
      kept.content_status = offered.content_status;
      if (kept.number != offered.number) {
        kept.number = offered.number;
        plan.renumbered.push_back(procedure_change_line(offered));
      } else {
        ++plan.unchanged;
      }
      plan.procedures.push_back(std::move(kept));
    } else {
      // The earlier answer is carried onto the new wording, but the id is marked stale and the old
      // procedure is kept whole in `superseded`.
      PaperProcedure fresh = catalogue_procedure_to_paper_procedure(offered);
      fresh.applicable = held->applicable;
      fresh.response = held->response;
      fresh.na_reason = held->na_reason;
      plan.procedures.push_back(std::move(fresh));
      plan.modified.push_back(procedure_change_line(offered));
      plan.superseded.push_back(*held);
      plan.staled_ids.push_back(offered.id);
    }
  }
  for (const PaperProcedure& procedure : paper.procedures) {
    if (procedure.custom || selected_ids.contains(procedure.id)) continue;
    plan.retired.push_back(leaving_line(procedure));
    plan.superseded.push_back(procedure);
    plan.staled_ids.push_back(procedure.id);
  }
  for (const PaperProcedure& procedure : paper.procedures) {
    if (!procedure.custom) continue;
    plan.procedures.push_back(procedure);
    ++plan.custom_kept;
  }

  // Must run before `record` is moved into the basis below.
  plan.reason = basis_change_summary(BasisOccasion::Replan, paper.procedure_basis, request, record);
  std::vector<BasisChange> history = paper.procedure_basis ? paper.procedure_basis->history : std::vector<BasisChange>{};
  history.push_back({today, plan.reason});
  // Copied, because the next statement moves the same list into the basis.
  plan.pending = selection.pending;
  plan.basis = procedure_basis_for_library(request, std::move(record), std::move(problem), std::move(selection.pending),
                                           std::move(history));
  return plan;
}

}  // namespace ledvik::workpapers
