/*
 * Keeps a small shared list of finalised projects under one mutex. Holding a project again under
 * its key moves it to the end; a lookup hands out a shared pointer, so a project its caller still
 * uses outlives its place in the list.
 */
#include "commands/held_projects.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace ledvik::sample_planner {

namespace {

struct Held {
  std::string key;
  std::shared_ptr<const sample_planning::project::AuditProject> project;
};

std::mutex held_mutex;
// Latest last.
std::vector<Held>& held() {
  static std::vector<Held> projects;
  return projects;
}

// Only a finalised run's evidence is asked for by key.
bool holdable(const sample_planning::project::AuditProject& project) {
  return !project.project_fingerprint.empty() && !project.finalised_snapshots.empty();
}

}  // namespace

std::string held_project_key(const sample_planning::project::AuditProject& project) {
  return std::to_string(project.revision) + ":" + project.project_fingerprint;
}

void hold_project(const sample_planning::project::AuditProject& project) {
  if (holdable(project)) hold_project(std::make_shared<const sample_planning::project::AuditProject>(project));
}

void hold_project(std::shared_ptr<const sample_planning::project::AuditProject> project) {
  if (!project || !holdable(*project)) return;
  // Braced members are initialised in order, so the key is read from the project before the
  // pointer is moved away.
  Held entry{held_project_key(*project), std::move(project)};
  const std::lock_guard lock(held_mutex);
  auto& projects = held();
  std::erase_if(projects, [&](const Held& h) { return h.key == entry.key; });
  projects.push_back(std::move(entry));
  if (projects.size() > held_project_capacity) projects.erase(projects.begin());
}

std::shared_ptr<const sample_planning::project::AuditProject> held_project(std::string_view key) {
  const std::lock_guard lock(held_mutex);
  for (const Held& h : held()) {
    if (h.key == key) return h.project;
  }
  return nullptr;
}

void forget_held_projects() {
  // Declared before the lock and so destroyed after it: the projects are released once the mutex
  // is free again.
  std::vector<Held> gone;
  const std::lock_guard lock(held_mutex);
  gone.swap(held());
}

}  // namespace ledvik::sample_planner
