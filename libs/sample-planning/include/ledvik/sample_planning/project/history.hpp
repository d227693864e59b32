#pragma once
// Appending to a project's history: the only way an event is added after the
// project was created.
//
//   LEDVIK_TRY_VOID(append_history_event(project, HistoryEventKind::PopulationBuilt, actor, now,
//                                        "Population built from the accepted import; ..."));
//
// The event takes the next sequence number and the project's current
// revision, the actor and note trimmed; `lastModifiedAt` moves forward to a
// later time only; then both fingerprints are refreshed, the history's first.
// A blank actor or note, or a history of 4294967295 events, refuses the change
// before anything is touched. A failed refresh leaves the event appended: the
// caller drops the project.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::project {

inline constexpr std::uint32_t max_history_events = 4294967295u;

[[nodiscard]] Result<void, ValidationIssue> append_history_event(AuditProject& project, HistoryEventKind kind,
                                                                 std::string_view actor, records::UtcInstant at,
                                                                 std::string_view note,
                                                                 std::optional<std::uint32_t> row_number = std::nullopt,
                                                                 std::optional<std::string> run_id = std::nullopt);

}  // namespace ledvik::sample_planning::project
