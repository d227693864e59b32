#pragma once
// What one command has proved of a project's parts, kept by their value.
//
// A validation proves a document as a whole, and the validation cache names
// the whole document: a change anywhere (a history event, a new revision)
// makes a new document whose every part would be proved again. While a
// KeptDigestScope lives, the parts a validation found sound (a clean
// validation, or one the cache answered for the whole document) are kept:
//   each finalised snapshot, with the engines and authority it was proved by;
//   the current evidence: the accepted import, the population and its
//     definition, the risk configuration, the plan and the current preview,
//     with the audit objective and engagement facts the method answers to,
//     and the engines that rebuilt them.
// A later validation in the same scope of a document with a part equal to a
// kept one (member by member; shared lists by identity first, else element
// by element) does not rebuild, regenerate or fingerprint that part again:
// equal parts prove as they did. A part that differs in anything is proved
// in full, as outside a scope.
//
//   const KeptDigestScope scope;                          // one command
//   (void)validate_project_document(project);             // proves and keeps
//   append_history_event(project, ...);                   // touches no part
//   (void)validate_project_document(project);             // parts not proved again

#include <memory>

#include "ledvik/core/threads/kept_while_scoped.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"

namespace ledvik::sample_planning::project {

// A snapshot proved sound by `engines` and `authority`: a kept one holds its
// own copy, a probe only points at the snapshot asked about.
struct ProvedSnapshot {
  std::shared_ptr<const FinalisedSelectionSnapshot> held;
  const FinalisedSelectionSnapshot* snapshot = nullptr;
  const ProjectEngines* engines = nullptr;
  const ReconciliationAuthority* authority = nullptr;
  friend bool operator==(const ProvedSnapshot& a, const ProvedSnapshot& b) {
    return a.engines == b.engines && a.authority == b.authority && a.snapshot != nullptr && b.snapshot != nullptr &&
           *a.snapshot == *b.snapshot;
  }
};
using ProvedSnapshots = core::KeptWhileScoped<ProvedSnapshot, bool>;
[[nodiscard]] ProvedSnapshots& proved_snapshots();

// A project's current evidence proved sound by `engines`, as ProvedSnapshot:
// a kept one holds its own copy of the project's evidence members.
struct ProvedEvidence {
  std::shared_ptr<const AuditProject> held;
  const AuditProject* project = nullptr;
  const ProjectEngines* engines = nullptr;
  friend bool operator==(const ProvedEvidence& a, const ProvedEvidence& b);
};
using ProvedEvidences = core::KeptWhileScoped<ProvedEvidence, bool>;
[[nodiscard]] ProvedEvidences& proved_evidences();

}  // namespace ledvik::sample_planning::project
