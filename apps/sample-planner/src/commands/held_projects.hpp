#pragma once
// Projects the program lately sent the page, or was sent by it, kept so that
// a command that only reads a project may be told which one instead of being
// sent it again. A project is known by its revision and its sealed
// fingerprint ("<revision>:<projectFingerprint>"): the page changes a project
// only through commands, each of which seals it anew, so two projects with
// one key are the same project. A key the program no longer holds is the
// caller's to answer by sending the project itself.
//
//   hold_project(project);                         // after sending or reading it
//   auto held = held_project(held_project_key(p));  // null when not held

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planner {

// How many projects are held at most: the latest replace the earliest.
inline constexpr std::size_t held_project_capacity = 4;

[[nodiscard]] std::string held_project_key(const sample_planning::project::AuditProject& project);

// Holds `project` (its lists shared, not copied) as the latest; one with no
// finalised run, or not sealed, is not held.
void hold_project(std::shared_ptr<const sample_planning::project::AuditProject> project);
// The same, of a copy of `project` where it is held.
void hold_project(const sample_planning::project::AuditProject& project);

// The held project of `key`, or null.
[[nodiscard]] std::shared_ptr<const sample_planning::project::AuditProject> held_project(std::string_view key);

// Lets every held project go.
void forget_held_projects();

}  // namespace ledvik::sample_planner
