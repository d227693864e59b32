#pragma once
// One entry of a project's history: what changed, who changed it, when, at
// which project revision, and a note in words.
//
//   {"sequence":1,"kind":"created","at":"2025-03-01T09:30:00Z","actor":"Ana",
//    "projectRevision":1,"note":"Sample Planner project created; ...","rowNumber":null,"runId":null}
//
// `rowNumber` and `runId` are always written, null when absent. `at` is a UTC
// instant written with "Z" and 0, 3, 6 or 9 fraction digits, read from any
// RFC 3339 offset. A kind is read from its name or from {"name": null}; an
// event also from an array of its eight values. The readers test form only;
// the list's rules are the project validation's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::project {

enum class HistoryEventKind : std::uint8_t {
  Created,
  DetailsUpdated,
  ImportAccepted,
  ImportReplaced,
  MappingChanged,
  RowExcluded,
  RowRestored,
  PopulationBuilt,
  RiskOrPlanUpdated,
  MethodDraftSaved,
  PreviewCreated,
  SelectionFinalised,
  Reopened,
  ExportGenerated,
  PurposeChosen,
  TrialBalanceReconciled,
  TrialBalanceExceptionAccepted,
};

inline constexpr auto history_event_kind_codec = records::enumeration<HistoryEventKind>(
    "enum ProjectHistoryEventKind", "created", "details_updated", "import_accepted", "import_replaced",
    "mapping_changed", "row_excluded", "row_restored", "population_built", "risk_or_plan_updated",
    "method_draft_saved", "preview_created", "selection_finalised", "reopened", "export_generated",
    "purpose_chosen", "trial_balance_reconciled", "trial_balance_exception_accepted");

inline constexpr std::string_view project_created_note =
    "Sample Planner project created; no conclusion on underlying financial statement assertions is implied.";

struct ProjectHistoryEvent {
  std::uint32_t sequence = 0;
  HistoryEventKind kind = HistoryEventKind::Created;
  records::UtcInstant at;
  std::string actor;
  std::uint32_t project_revision = 0;
  std::string note;
  std::optional<std::uint32_t> row_number;
  std::optional<std::string> run_id;
  friend bool operator==(const ProjectHistoryEvent&, const ProjectHistoryEvent&) = default;
};

constexpr auto record_schema(records::For<ProjectHistoryEvent>) {
  namespace r = records;
  using E = ProjectHistoryEvent;
  return r::positional_schema<E>(
      "struct ProjectHistoryEvent", r::Unknown::Ignore, r::required("sequence", &E::sequence, r::u32),
      r::required("kind", &E::kind, history_event_kind_codec), r::required("at", &E::at, r::instant),
      r::required("actor", &E::actor, r::text), r::required("projectRevision", &E::project_revision, r::u32),
      r::required("note", &E::note, r::text),
      r::optional("rowNumber", &E::row_number, r::u32, r::Absent::WriteNull).may_be_left_off(false),
      r::optional("runId", &E::run_id, r::text, r::Absent::WriteNull).may_be_left_off(false));
}

inline constexpr auto history_codec = records::list(records::record<ProjectHistoryEvent>);

// The kind's name ("row_excluded"), and the kind of a name: any other text is
// refused with the reader's unknown-variant message listing all seventeen.
[[nodiscard]] std::string_view history_event_kind_name(HistoryEventKind kind);
[[nodiscard]] Result<HistoryEventKind> history_event_kind_from_str(std::string_view name);

// The history list, indented (two spaces a level).
[[nodiscard]] Result<std::string> write_project_history_event_json(const std::vector<ProjectHistoryEvent>& history);

[[nodiscard]] Result<ProjectHistoryEvent> read_project_history_event_from_text(std::string_view text);
[[nodiscard]] Result<ProjectHistoryEvent> read_project_history_event_from_value(const json::Value& value);
[[nodiscard]] Result<ProjectHistoryEvent> read_project_history_event_from_ipc(const json::Value& value);

}  // namespace ledvik::sample_planning::project

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::project::ProjectHistoryEvent);
