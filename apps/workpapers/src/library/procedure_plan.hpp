#pragma once
// What an existing paper's procedures become under a basis and a library:
// which library procedures are added, changed in wording or criteria (their
// earlier ticks no longer hold), only renumbered, or kept; which of the
// paper's leave it; and the paper's own procedures, always kept last. The
// plan writes nothing: the page shows it and applies it when the user agrees.
//
//   LEDVIK_TRY(ProcedureUpdatePlan plan,
//              plan_procedure_update(data_folder, kind, paper, request, PlanLibrary::Installed, today_utc_date()));
//   plan.staled_ids;   // modified ones in library order, then retired ones in paper order

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_basis.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

struct ProcedureUpdatePlan {
  ProcedureBasis basis;
  std::vector<PaperProcedure> procedures;  // selected library procedures in library order, then custom ones
  std::vector<ProcedureChange> added;
  std::vector<ProcedureChange> modified;
  std::vector<ProcedureChange> renumbered;
  std::vector<ProcedureChange> retired;
  std::vector<PaperProcedure> superseded;  // the paper's own versions of the modified and retired
  std::vector<std::string> staled_ids;
  std::uint32_t unchanged = 0;
  std::uint32_t custom_kept = 0;
  std::vector<PendingAnswer> pending;
  std::string reason;
  friend bool operator==(const ProcedureUpdatePlan&, const ProcedureUpdatePlan&) = default;
};

constexpr auto record_schema(records::For<ProcedureUpdatePlan>) {
  namespace r = records;
  using P = ProcedureUpdatePlan;
  constexpr auto changes = r::list(r::record<ProcedureChange>);
  constexpr auto paper_procedures = r::list(r::record<PaperProcedure>);
  return r::schema<P>("struct ProcedureUpdatePlan", r::Unknown::Refuse,
                      r::required("basis", &P::basis, r::record<ProcedureBasis>),
                      r::required("procedures", &P::procedures, paper_procedures),
                      r::required("added", &P::added, changes), r::required("modified", &P::modified, changes),
                      r::required("renumbered", &P::renumbered, changes), r::required("retired", &P::retired, changes),
                      r::required("superseded", &P::superseded, paper_procedures),
                      r::required("staledIds", &P::staled_ids, r::list(r::text)),
                      r::required("unchanged", &P::unchanged, r::u32),
                      r::required("customKept", &P::custom_kept, r::u32),
                      r::required("pending", &P::pending, r::list(pending_answer_codec)),
                      r::required("reason", &P::reason, r::text));
}

// The plan for `paper` under `request`, from the built-in library or the one
// new papers start from (an unusable installed library gives the built-in
// one, its problem carried in the basis); `today` dates the history entry.
[[nodiscard]] Result<ProcedureUpdatePlan, errors::CommandError> plan_procedure_update(
    const std::filesystem::path& data_folder, const StatementKindDescriptor& kind, const Paper& paper,
    const BasisRequest& request, PlanLibrary library, const std::string& today);

}  // namespace ledvik::workpapers
