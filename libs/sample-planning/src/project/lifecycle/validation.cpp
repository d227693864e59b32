/*
 * Decides whether a project document, a finalised snapshot or an accepted import still agrees with
 * its own evidence, by rebuilding the derived parts and comparing them with what is stored.
 * validate_project_document gathers issues over the whole document and sends each snapshot through
 * verify_finalised_snapshot; both reach imports through check_accepted_import. Two layers avoid
 * repeated work: a mutex-guarded cache of content keys shared by all threads, and stores of proved
 * snapshots and evidence used only while they are active. An entry is made only after the full
 * checks pass or a cached key shows that they did.
 */
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <set>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/proved_parts.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"

namespace ledvik::sample_planning::project {

namespace {

// ---- The cache -------------------------------------------------------------------------

struct ValidationCache {
  // Guards both members below. A CacheKey comes from content fingerprints, so a hit means that the
  // same content passed its checks earlier in this process.
  std::mutex lock;
  std::deque<CacheKey> keys;
  bool poisoned = false;  // a holder left the locked section by an exception
};

// One cache for the whole process, built on first use; the language makes that first
// initialisation thread-safe.
ValidationCache& cache() {
  static ValidationCache c;
  return c;
}

ValidationIssue issue(std::string_view code, std::string_view message, std::string_view field) {
  return field_error(code, message, field);
}

// The order matters: an import with a legacy alignment population needs 10 whether or not it also
// has a signed source population, so that test comes first. An import with neither needs 8.
std::uint32_t schema_for(const ImportResult& import) {
  if (import.legacy_alignment_population) return 10;
  if (import.signed_source_population) return 9;
  return 8;
}

bool blank(std::string_view text) { return text::trim_white_space(text).empty(); }

// Turns the Result around for callers that collect issues: nullopt means the import passed.
std::optional<ValidationIssue> accepted_import_issue(const AcceptedImport& accepted) {
  if (auto checked = check_accepted_import(accepted); !checked) return checked.error();
  return std::nullopt;
}

constexpr std::string_view snapshot_field = "finalisedSnapshots";

// A sound import record's key: SHA-256 of "import-record", a zero byte and
// the acceptance fingerprint made from the record itself.
std::optional<CacheKey> import_record_cache_key(std::string_view acceptance_fingerprint) {
  core::Sha256Stream digest;
  // The length is given because the text contains a zero byte: 13 letters and signs plus the zero
  // make 14, while a view built from the bare literal would stop at the zero. The prefix keeps
  // these keys apart from the other kinds held in the same cache.
  digest.update(std::string_view("import-record\0", 14));
  digest.update(acceptance_fingerprint);
  auto hex = digest.finish();
  // The loop below reads two digits for each key byte without checking bounds, so the digest must
  // have its full 64 digits. A failed digest gives no key, which callers treat as not cached.
  if (!hex || hex->size() != 64) return std::nullopt;
  CacheKey key{};
  // Expects lower-case hex digits. "3f" becomes 3 * 16 + 15 = 63.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<unsigned char>(nibble((*hex)[2 * i]) * 16 + nibble((*hex)[2 * i + 1]));
  }
  return key;
}

}  // namespace

bool validation_cache_contains(const CacheKey& key) {
  ValidationCache& c = cache();
  std::lock_guard guard(c.lock);
  // A poisoned cache answers "not found", so callers fall back to the full checks instead of
  // relying on a list that may be half changed.
  if (c.poisoned) return false;
  return std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
}

// Call this only after the content behind the key has passed its checks, because a later hit skips
// them.
void remember_validation(const CacheKey& key) {
  ValidationCache& c = cache();
  std::lock_guard guard(c.lock);
  if (c.poisoned) return;
  try {
    // Makes room by dropping the oldest key. Lookups do not renew a key's age, so one in frequent
    // use can still be dropped, at the cost of checking again.
    if (c.keys.size() >= validation_cache_capacity) c.keys.pop_front();
    c.keys.push_back(key);
  } catch (...) {
    // push_back may fail to allocate. The exception stops here because remembering is optional,
    // and from then on the cache stores nothing and finds nothing.
    c.poisoned = true;
  }
}

void remember_import_record(std::string_view acceptance_fingerprint) {
  if (auto key = import_record_cache_key(acceptance_fingerprint)) remember_validation(*key);
}

bool import_record_remembered(std::string_view acceptance_fingerprint) {
  const std::optional<CacheKey> key = import_record_cache_key(acceptance_fingerprint);
  return key && validation_cache_contains(*key);
}

// Checks the record on a second thread while this one makes the fingerprint, then waits for both.
// The result carries only the fingerprint: an unsound record is not reported here but simply not
// remembered, so check_accepted_import later checks it in full and names the problem.
Result<std::string, ProjectError> fingerprint_and_check_import(const ImportResult& import, KeptDigestStream* ended,
                                                               const CheckedRowCopies* copies) {
  std::future<bool> checked;
  try {
    checked = std::async(std::launch::async,
                         [&import, copies] { return validate_import_record(import, copies).has_value(); });
  } catch (...) {
    // No second thread: the acceptance checks the record itself.
  }
  auto fingerprint = kept_accepted_import_fingerprint(import, ended);
  bool sound = false;
  // The future is invalid when the thread could not be started; sound then stays false and nothing
  // is remembered.
  if (checked.valid()) {
    try {
      // get() rethrows whatever the check threw. Such a check has proved nothing, so it counts as
      // unsound and does not stop the fingerprint from being returned.
      sound = checked.get();
    } catch (...) {
      sound = false;
    }
  }
  if (fingerprint && sound) remember_import_record(*fingerprint);
  return fingerprint;
}

// Makes the fingerprint from the import as it is now, compares it with the stored one, then checks
// the header and the record. Only the record check can be skipped through the cache.
Result<void, ProjectError> check_accepted_import(const AcceptedImport& accepted) {
  auto fingerprint = kept_accepted_import_fingerprint(accepted.import);
  if (!fingerprint || *fingerprint != accepted.full_import_fingerprint) {
    // A refusal: the import's own checks name it, in their order.
    return validate_accepted_import(accepted);
  }
  // Runs even when the record is cached, because the key is made from the import's fingerprint
  // alone and says nothing about the header around it.
  LEDVIK_TRY_VOID(validate_accepted_import_header(accepted));
  const std::optional<CacheKey> key = import_record_cache_key(*fingerprint);
  if (key && validation_cache_contains(*key)) return ok();
  LEDVIK_TRY_VOID(validate_import_record(accepted.import));
  if (key) remember_validation(*key);
  return ok();
}

// One store for the process. It has an effect only while active; otherwise the preview wrapper
// below calls straight through.
KeptPreviews& kept_previews() {
  static KeptPreviews kept(4);
  return kept;
}

namespace {

// The engine with its previews kept while a scope of kept_previews() lives.
sampling::SelectionEngine keeping_previews(sampling::SelectionEngine engine) {
  // The engine's own function is moved into the lambda before the member is overwritten, so the
  // wrapper calls the original and not itself.
  engine.preview = [made = std::move(engine.preview)](const PopulationResult& population, const RiskConfig& risk_config,
                                                      const plan::SamplingPlan& plan)
      -> Result<sampling::SharedPreview, sampling::SamplingError> {
    KeptPreviews& kept = kept_previews();
    if (!kept.active()) return made(population, risk_config, plan);
    PreviewInputs inputs{population, risk_config, plan};
    if (auto found = kept.find(inputs)) return std::move(*found);  // the kept preview, shared
    auto preview = made(population, risk_config, plan);
    // Only a successful preview is kept, so a failing input is tried again each time. The inputs
    // are moved only now, after the lookup has finished with them.
    if (preview) kept.keep(std::move(inputs), *preview);
    return preview;
  };
  return engine;
}

}  // namespace

KeptPopulationBuilds& kept_population_builds() {
  static KeptPopulationBuilds kept(4);
  return kept;
}

// Builds the engines once and returns the same object every time. That identity matters: the
// proved stores compare engines by address, so a fresh copy on each call would never match an
// earlier proof.
const ProjectEngines& project_engines() {
  static const ProjectEngines engines{
      [](const ImportResult& import,
         const PopulationDefinition& definition) -> Result<PopulationResult, PopulationBuildError> {
        KeptPopulationBuilds& kept = kept_population_builds();
        // Same pattern as the previews: straight through when inactive, otherwise look up by
        // definition and import, and keep only builds that succeed.
        if (!kept.active()) return build_population(import, definition);
        PopulationBuildInputs inputs{definition, import};
        if (auto found = kept.find(inputs)) return std::move(*found);
        auto built = build_population(import, definition);
        if (built) kept.keep(std::move(inputs), *built);
        return built;
      },
      keeping_previews(sampling::selection_engine())};
  return engines;
}

// Snapshots that passed, held with the engines and authority they passed under. A proof made with
// one pair does not serve another.
ProvedSnapshots& proved_snapshots() {
  static ProvedSnapshots proved(8);
  return proved;
}

ProvedEvidences& proved_evidences() {
  static ProvedEvidences proved(4);
  return proved;
}

// Compares the members that decide the import, population and preview checks, by value through the
// pointers, while the engines must be the same object. Details such as status, history or revision
// are left out, so a change there does not lose the proof. A null project equals nothing, not even
// another null. A member that starts to affect those checks must be added here and in
// keep_proved_parts.
bool operator==(const ProvedEvidence& a, const ProvedEvidence& b) {
  if (a.engines != b.engines || a.project == nullptr || b.project == nullptr) return false;
  const AuditProject& x = *a.project;
  const AuditProject& y = *b.project;
  return x.details.audit_objective == y.details.audit_objective && x.engagement == y.engagement &&
         x.population_definition == y.population_definition && x.risk_config == y.risk_config &&
         x.sampling_plan == y.sampling_plan && x.current_preview == y.current_preview &&
         x.population == y.population && x.accepted_import == y.accepted_import;
}

namespace {

bool snapshot_proved(const FinalisedSelectionSnapshot& snapshot, const ProjectEngines& engines,
                     const ReconciliationAuthority& authority) {
  const ProvedSnapshots& proved = proved_snapshots();
  // The null owner marks a borrowed probe: it points at the caller's snapshot for the length of
  // the lookup, so nothing is copied just to search.
  return proved.active() && proved.contains(ProvedSnapshot{nullptr, &snapshot, &engines, &authority});
}

void keep_proved_snapshot(const FinalisedSelectionSnapshot& snapshot, const ProjectEngines& engines,
                          const ReconciliationAuthority& authority) {
  ProvedSnapshots& proved = proved_snapshots();
  if (!proved.active() || snapshot_proved(snapshot, engines, authority)) return;
  // The store outlives the caller's snapshot, so it gets its own copy, held by the shared pointer
  // in the same entry.
  auto held = std::make_shared<const FinalisedSelectionSnapshot>(snapshot);
  // Taken before held is moved: the members in the braces are initialised left to right, so
  // held.get() placed there would return null.
  const FinalisedSelectionSnapshot* kept = held.get();
  proved.keep(ProvedSnapshot{std::move(held), kept, &engines, &authority}, true);
}

bool evidence_proved(const AuditProject& project, const ProjectEngines& engines) {
  const ProvedEvidences& proved = proved_evidences();
  return proved.active() && proved.contains(ProvedEvidence{nullptr, &project, &engines});
}

// Keeps the project's evidence members (alone: the rest of a project is
// never compared) and each of its snapshots as proved.
void keep_proved_parts(const AuditProject& project, const ProjectEngines& engines,
                       const ReconciliationAuthority& authority) {
  // Comes before the evidence test because each snapshot has its own entry, and is kept even when
  // the evidence itself is already proved.
  for (const auto& snapshot : project.finalised_snapshots) keep_proved_snapshot(snapshot, engines, authority);
  ProvedEvidences& proved = proved_evidences();
  if (!proved.active() || evidence_proved(project, engines)) return;
  auto held = std::make_shared<AuditProject>();
  // These must be exactly the members that the equality of ProvedEvidence reads. One compared
  // there but not copied here would be a default value in the store, and the lookup would miss
  // whenever the project has something else.
  held->details.audit_objective = project.details.audit_objective;
  held->engagement = project.engagement;
  held->accepted_import = project.accepted_import;
  held->population_definition = project.population_definition;
  held->population = project.population;
  held->risk_config = project.risk_config;
  held->sampling_plan = project.sampling_plan;
  held->current_preview = project.current_preview;
  const AuditProject* kept = held.get();
  proved.keep(ProvedEvidence{std::move(held), kept, &engines}, true);
}

}  // namespace

// Passes null when no import has been accepted, so that only the snapshots can raise the version.
std::uint32_t required_schema_version(const AuditProject& project) {
  return required_schema_version(project.accepted_import ? &project.accepted_import->import : nullptr,
                                 project.finalised_snapshots);
}

// Takes the highest need among the accepted import and all the snapshots, starting from 8. An
// import that needs 9 with one older snapshot that needs 10 gives 10, so replacing the accepted
// import does not lower the version while such a snapshot remains.
std::uint32_t required_schema_version(const ImportResult* accepted,
                                      const std::vector<FinalisedSelectionSnapshot>& snapshots) {
  std::uint32_t version = 8;
  if (accepted != nullptr) version = std::max(version, schema_for(*accepted));
  for (const auto& snapshot : snapshots) version = std::max(version, schema_for(snapshot.accepted_import.import));
  return version;
}

// Reports all the blank fields at once, in table order, so a caller that takes only the first
// issue gets the project ID before the details.
std::vector<ValidationIssue> validate_project_details(std::string_view project_id,
                                                      const AuditProjectDetails& details) {
  std::vector<ValidationIssue> issues;
  const struct {
    std::string_view value, field, label;
  } required[] = {
      {project_id, "projectId", "project ID"},
      {details.gl_source_description, "details.glSourceDescription", "GL source description"},
      {details.account_or_cycle, "details.accountOrCycle", "account or cycle"},
      {details.audit_objective, "details.auditObjective", "audit objective"},
  };
  for (const auto& r : required) {
    if (blank(r.value)) {
      issues.push_back(
          issue("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank " + std::string(r.label) + " is required.", r.field));
    }
  }
  // Absent is allowed, but present and blank is not: a text of spaces only is refused rather than
  // read as absent.
  if (details.completeness_population_description && blank(*details.completeness_population_description)) {
    issues.push_back(issue("AUDIT_COMPLETENESS_DESCRIPTION_INVALID",
                           "Completeness population description must be omitted or nonblank.",
                           "details.completenessPopulationDescription"));
  }
  return issues;
}

// A snapshot check compares this text with the run's recorded time character by character, so
// changing the format or the zero offset would make runs already stored fail their provenance
// check.
std::string finalisation_time_text(records::UtcInstant at) { return records::format_rfc3339_with_offset(at, 0); }

Result<void, sampling::FinalisationError> verify_sample_run(const run::SampleRun& run,
                                                            const PopulationResult& population,
                                                            const ProjectEngines& engines) {
  return sampling::verify(engines.selection, run, population);
}

std::optional<ValidationIssue> verify_finalised_snapshot(const FinalisedSelectionSnapshot& snapshot,
                                                         const ProjectEngines& engines,
                                                         const ReconciliationAuthority& authority) {
  // Tested here as well as in the function called below, because the fingerprint is computed as an
  // argument, before that function could look.
  if (snapshot_proved(snapshot, engines, authority)) return std::nullopt;
  return verify_fingerprinted_snapshot(snapshot, snapshot_fingerprint(snapshot), engines, authority);
}

// Stops at the first refusal, unlike the project check, which collects them. The caller supplies
// the fingerprint, which must come from this same snapshot since the cache key is built on it.
std::optional<ValidationIssue> verify_fingerprinted_snapshot(const FinalisedSelectionSnapshot& snapshot,
                                                             const Result<std::string, ValidationIssue>& fingerprint,
                                                             const ProjectEngines& engines,
                                                             const ReconciliationAuthority& authority) {
  if (snapshot_proved(snapshot, engines, authority)) return std::nullopt;
  std::optional<CacheKey> key;
  // A failed fingerprint is not returned yet: the content checks run first and may give a more
  // exact refusal. Without a key nothing is looked up or remembered.
  if (fingerprint) key = snapshot_cache_key(snapshot, *fingerprint);
  if (key && validation_cache_contains(*key)) {
    // The cached key stands for an earlier full pass, so the snapshot also enters the proved store
    // and the next lookup needs no fingerprint.
    keep_proved_snapshot(snapshot, engines, authority);
    return std::nullopt;
  }

  if (snapshot.snapshot_version != project::snapshot_version) {
    return issue("AUDIT_SNAPSHOT_VERSION_UNSUPPORTED",
                 "Snapshot version '" + snapshot.snapshot_version + "' is unsupported; expected '" +
                     std::string(project::snapshot_version) + "'.",
                 "finalisedSnapshots.snapshotVersion");
  }
  if (auto id = require_nonblank_value("snapshot ID", snapshot.snapshot_id); !id) return id.error();
  if (auto by = require_nonblank_value("snapshot finaliser", snapshot.finalised_by); !by) return by.error();
  // The word "snapshot" fills the project ID argument so that its nonblank test passes; what can
  // fail here are the frozen details, and the first issue is the one returned.
  if (auto details = validate_project_details("snapshot", snapshot.project_details); !details.empty()) {
    return details.front();
  }
  if (auto m = check_methodology(snapshot.project_details.audit_objective, snapshot.engagement, snapshot.risk_config);
      !m) {
    return m.error();
  }
  if (auto refused = accepted_import_issue(snapshot.accepted_import)) return refused;
  if (snapshot.section_scope) {
    const ValidationIssue mismatch =
        issue("AUDIT_SECTION_SCOPE_STALE",
              "The frozen PPE reconciliation and sampling scopes do not match their native section scope.",
              "sectionScope");
    if (auto refused =
            authority.verify_ppe_accounts_unchanged(*snapshot.section_scope, snapshot.population_definition.account_codes)) {
      return refused;
    }
    // Must come before the dereferences below: a frozen section scope is refused when it has no
    // reconciliation beside it.
    if (!snapshot.trial_balance_reconciliation) {
      return issue("AUDIT_SECTION_SCOPE_STALE", "The frozen full PPE comparison is missing.", "sectionScope");
    }
    if (!snapshot.project_details.purpose || *snapshot.project_details.purpose != "ppe") return mismatch;
    auto literal = authority.require_reconciliation(*snapshot.trial_balance_reconciliation);
    if (!literal) return literal.error();
    const auto& recorded = snapshot.trial_balance_reconciliation->scope_account_codes;
    // Works out the codes again from the frozen report and the scope, then requires the recorded
    // list to equal them. A reconciliation with no recorded list is refused in the same way as one
    // with a different list.
    const auto codes = authority.canonical_codes_in_scope(snapshot.trial_balance_reconciliation->report,
                                                          snapshot.section_scope->reconciliation_account_codes, *literal);
    if (!recorded || *recorded != codes) return mismatch;
  }
  // Rebuilds from the frozen import, which has passed its check above, and not from the stored
  // population, so a change to that population shows up as a difference.
  auto rebuilt = engines.build_population(snapshot.accepted_import.import, snapshot.population_definition);
  if (!rebuilt) {
    return issue("AUDIT_SNAPSHOT_POPULATION_INVALID", rebuilt.error().message, "finalisedSnapshots.population");
  }
  if (!(*rebuilt == snapshot.population)) {
    return issue("AUDIT_SNAPSHOT_POPULATION_TAMPERED",
                 "Frozen population differs from an independent rebuild of its accepted import.",
                 "finalisedSnapshots.population");
  }
  // The stored population can be used from here on, because it has just been found equal to the
  // rebuild.
  auto preview = engines.selection.preview(snapshot.population, snapshot.risk_config, snapshot.sampling_plan);
  if (!preview) {
    return issue("AUDIT_SNAPSHOT_PREVIEW_INVALID", preview.error().message, "finalisedSnapshots.selectionPreview");
  }
  // Two dereferences: the first opens the Result, the second follows the shared preview, so
  // contents are compared and not pointers.
  if (!(**preview == snapshot.selection_preview)) {
    return issue("AUDIT_SNAPSHOT_PREVIEW_TAMPERED", "Frozen preview differs from deterministic regeneration.",
                 "finalisedSnapshots.selectionPreview");
  }
  if (auto verified = verify_sample_run(snapshot.sample_run, snapshot.population, engines); !verified) {
    return issue("AUDIT_SNAPSHOT_SAMPLE_RUN_INVALID", verified.error().message, "finalisedSnapshots.sampleRun");
  }
  const auto& run = snapshot.sample_run;
  const auto& import_version = snapshot.accepted_import.import.import_version;
  // The run repeats facts that the snapshot also states, so actor and time must agree on both
  // sides. The versions are compared with those this code knows, and the import version may be
  // either of two.
  const bool provenance = !run.run_id.empty() && run.actor == snapshot.finalised_by &&
                          run.finalised_at == finalisation_time_text(snapshot.finalised_at) &&
                          run.sample_run_version == sample_run_version &&
                          run.risk_engine_version == sampling::kRunRiskEngineVersion &&
                          (import_version == "audit-import-preflight-v3" ||
                           import_version == "ledvik-import-preflight-v5-legacy-alignment");
  if (!provenance) {
    return issue("AUDIT_SNAPSHOT_PROVENANCE_INVALID",
                 "Frozen import, risk, or sample-run provenance version is inconsistent.", snapshot_field);
  }
  // The fingerprint error held back at the start is returned now that the content checks have
  // passed.
  if (!fingerprint) return fingerprint.error();
  if (*fingerprint != snapshot.snapshot_fingerprint) {
    return issue("AUDIT_SNAPSHOT_FINGERPRINT_MISMATCH", "Frozen snapshot content no longer matches its fingerprint.",
                 "finalisedSnapshots.snapshotFingerprint");
  }
  // Reached only after every check above has passed; remembering earlier would let a later call
  // skip the checks still to come.
  if (key) remember_validation(*key);
  keep_proved_snapshot(snapshot, engines, authority);
  return std::nullopt;
}

// Collects issues in the order of the numbered steps, and an empty list means the document is
// valid. Only a cache hit or a wrong schema version returns early. Evidence proved earlier skips
// the costly rebuilds, but the remaining steps still run.
std::vector<ValidationIssue> validate_project_document(const AuditProject& project, const ProjectEngines& engines,
                                                       const ReconciliationAuthority& authority) {
  // 1. The cache.
  auto state = project_state_fingerprint(project);
  std::optional<CacheKey> key;
  // A state that cannot be fingerprinted gives no key. The full checks then run, and step 9
  // reports the error.
  if (state) key = project_cache_key(project, *state);
  if (key && validation_cache_contains(*key)) {
    // The proved stores may be empty although the key is cached, for example when they were not
    // active earlier, so they are filled here too.
    keep_proved_parts(project, engines, authority);
    return {};
  }

  // 2. The schema the evidence needs.
  const std::uint32_t required = required_schema_version(project);
  // The version must equal the computed need; a higher one is refused as well. It returns alone,
  // without the issues of later steps.
  if (project.schema_version != required) {
    return {issue("AUDIT_PROJECT_SCHEMA_UNSUPPORTED",
                  "Project schema " + std::to_string(project.schema_version) + " is unsupported; expected " +
                      std::to_string(required) + ".",
                  "schemaVersion")};
  }

  // 3 to 5. Details, revision, times.
  std::vector<ValidationIssue> issues = validate_project_details(project.project_id, project.details);
  auto add = [&issues](ValidationIssue i) { issues.push_back(std::move(i)); };
  if (project.revision == 0) {
    add(issue("AUDIT_PROJECT_REVISION_INVALID", "Project revision must be at least one.", "revision"));
  }
  if (project.last_modified_at < project.created_at) {
    add(issue("AUDIT_PROJECT_TIMESTAMPS_INVALID", "Last-modified time cannot precede project creation.",
              "lastModifiedAt"));
  }

  // 6. The history fingerprint.
  if (project.history_fingerprint_version == project::history_fingerprint_version) {
    // Covers the project ID as well as the events, so a history moved over from a project with
    // another ID no longer matches.
    auto history = history_fingerprint(project.project_id, project.history);
    if (!history) {
      add(history.error());
    } else if (*history != project.history_fingerprint) {
      add(issue("AUDIT_PROJECT_HISTORY_FINGERPRINT_MISMATCH",
                "Project history was removed, reordered, or changed after it was recorded.", "historyFingerprint"));
    }
  } else {
    add(issue("AUDIT_PROJECT_HISTORY_VERSION_UNSUPPORTED",
              "History fingerprint version '" + project.history_fingerprint_version + "' is unsupported; expected '" +
                  std::string(project::history_fingerprint_version) + "'.",
              "historyFingerprintVersion"));
  }

  // 7. The section scope belongs to a PPE paper.
  if (project.section_scope) {
    if (auto refused = authority.verify_section_scope(*project.section_scope)) add(std::move(*refused));
    // Both tests run, so a scope that is itself refused and also sits on another paper gives two
    // issues.
    if (!project.details.purpose || *project.details.purpose != "ppe") {
      add(issue("AUDIT_SECTION_SCOPE_STALE", "The native PPE section scope belongs to a different working paper.",
                "sectionScope"));
    }
  }

  // 8. A method draft stands alone.
  if (project.method_draft) {
    if (auto refused = validate_method_draft(*project.method_draft)) add(std::move(*refused));
    // A valid draft is still an issue beside a finalised status, a risk configuration, a plan or a
    // preview.
    if (project.status == ProjectStatus::Finalised || project.risk_config || project.sampling_plan ||
        project.current_preview) {
      add(issue("AUDIT_METHOD_DRAFT_STATE_INVALID",
                "A Method draft is separate from a validated or finalised sampling plan.", "methodDraft"));
    }
  }

  // 9. The state fingerprint.
  if (project.project_fingerprint_version == project::project_fingerprint_version) {
    // The fingerprint from step 1 is used again here; nothing in between changes the project.
    if (!state) {
      add(state.error());
    } else if (*state != project.project_fingerprint) {
      add(issue("AUDIT_PROJECT_FINGERPRINT_MISMATCH",
                "The current project state was removed or changed outside the controlled lifecycle.",
                "projectFingerprint"));
    }
  } else {
    add(issue("AUDIT_PROJECT_FINGERPRINT_VERSION_UNSUPPORTED",
              "Project fingerprint version '" + project.project_fingerprint_version + "' is unsupported; expected '" +
                  std::string(project::project_fingerprint_version) + "'.",
              "projectFingerprintVersion"));
  }

  // 10 and 11. The history itself.
  const auto& history = project.history;
  // Counting alone would accept a creation event in the middle, and looking only at the first
  // would accept a second one later, so both are tested.
  const auto created = std::count_if(history.begin(), history.end(),
                                     [](const auto& e) { return e.kind == HistoryEventKind::Created; });
  if (history.empty() || history.front().kind != HistoryEventKind::Created || created != 1) {
    add(issue("AUDIT_PROJECT_HISTORY_CREATED_EVENT_INVALID", "Project history requires exactly one first creation event.",
              "history"));
  }
  for (std::size_t i = 0; i < history.size(); ++i) {
    const auto& e = history[i];
    const std::string n = std::to_string(i + 1);
    // Sequences start at one: the event at index 0 must have sequence 1. An event may not name a
    // revision beyond the project's current one.
    if (e.sequence != i + 1 || e.project_revision < 1 || e.project_revision > project.revision || blank(e.actor) ||
        blank(e.note)) {
      add(issue("AUDIT_PROJECT_HISTORY_INVALID", "History event " + n + " is incomplete or out of sequence.",
                "history"));
      // Stops at the first bad event, since one removed event shifts every later sequence and
      // would repeat the same issue for each.
      break;
    }
    // Row events carry a row number and no run ID, finalisation and export events a nonblank run
    // ID and no row number, and the others neither. A new kind that carries a field needs its own
    // case, or the default refuses it.
    bool fits = false;
    switch (e.kind) {
      case HistoryEventKind::RowExcluded:
      case HistoryEventKind::RowRestored:
        fits = e.row_number.has_value() && !e.run_id.has_value();
        break;
      case HistoryEventKind::SelectionFinalised:
      case HistoryEventKind::ExportGenerated:
        fits = e.run_id.has_value() && !blank(*e.run_id) && !e.row_number.has_value();
        break;
      default:
        fits = !e.row_number.has_value() && !e.run_id.has_value();
    }
    if (!fits) {
      add(issue("AUDIT_PROJECT_HISTORY_KIND_FIELDS_INVALID",
                "History event " + n + " has fields inconsistent with its kind.", "history"));
      break;
    }
  }

  // 12. The last-modified time is the latest recorded time.
  records::UtcInstant expected = project.created_at;
  // Takes the latest time rather than the last event's. With creation at 9:00 and events at 9:05
  // and 9:03, the expected time is 9:05; with no events it is the creation time.
  for (const auto& e : history) expected = std::max(expected, e.at);
  if (!(project.last_modified_at == expected)) {
    add(issue("AUDIT_PROJECT_LAST_MODIFIED_INVALID", "Last-modified time does not reconcile to the recorded history.",
              "lastModifiedAt"));
  }

  // 13. The accepted import and the population (and, in 14, the preview):
  // evidence equal to evidence this command proved is not rebuilt.
  const bool proved_evidence = evidence_proved(project, engines);
  const ValidationIssue population_state =
      issue("AUDIT_PROJECT_POPULATION_STATE_INVALID",
            "Population definition and result must be stored together after an accepted import.", "population");
  if (!project.accepted_import) {
    // Without an import nothing derived from one may be stored. A population or definition here
    // gives two issues, this one and the state issue below.
    if (project.population || project.population_definition || project.risk_config || project.sampling_plan ||
        project.current_preview) {
      add(require_project_state("acceptedImport"));
    }
    if (project.population || project.population_definition) add(population_state);
  } else {
    if (!proved_evidence) {
      if (auto refused = accepted_import_issue(*project.accepted_import)) add(std::move(*refused));
    }
    // One without the other cannot be checked by a rebuild, so it is reported and the rebuild is
    // skipped. Having neither is a valid stage after an import is accepted.
    if (project.population.has_value() != project.population_definition.has_value()) {
      add(population_state);
    } else if (project.population && !proved_evidence) {
      auto rebuilt = engines.build_population(project.accepted_import->import, *project.population_definition);
      if (!rebuilt) {
        add(issue("AUDIT_PROJECT_POPULATION_INVALID", rebuilt.error().message, "population"));
      } else if (!(*rebuilt == *project.population)) {
        add(issue("AUDIT_PROJECT_POPULATION_TAMPERED",
                  "Stored population differs from an independent rebuild of the accepted import.", "population"));
      }
      // Runs on the stored population whatever the rebuild gave, so one population can produce
      // both a rebuild issue and an integrity issue.
      if (auto proved = validate_integrity(*project.population); !proved) {
        add(issue("AUDIT_PROJECT_POPULATION_INTEGRITY_FAILED", proved.error().message, "population"));
      }
    }
  }

  // 14. Risk, plan and preview.
  if (project.population && project.risk_config && project.sampling_plan) {
    // Runs for proved evidence too; only the preview below is skipped for it.
    if (auto m = check_methodology(project.details.audit_objective, project.engagement, *project.risk_config); !m) {
      add(m.error());
    }
    if (!proved_evidence) {
      auto preview = engines.selection.preview(*project.population, *project.risk_config, *project.sampling_plan);
      if (!preview) {
        add(issue("AUDIT_PROJECT_RISK_OR_PLAN_INVALID", preview.error().message, "riskConfig"));
      } else if (project.current_preview && !(project.current_preview == *preview)) {
        add(issue("AUDIT_PROJECT_PREVIEW_TAMPERED", "Stored preview differs from deterministic regeneration.",
                  "currentPreview"));
      }
    }
  } else if (!project.risk_config && !project.sampling_plan) {
    // A preview cannot stand without the configuration and plan that produced it.
    if (project.current_preview) add(require_project_state("riskConfig"));
  } else {
    add(issue("AUDIT_PROJECT_RISK_PLAN_STATE_INVALID", "Risk configuration and sampling plan must be stored together.",
              "riskConfig"));
  }

  // 15. Every snapshot re-verified, the runs one chain.
  std::set<std::string> run_ids;
  // The first run must have revision 1 and no prior run. With runs A, B and C, B needs revision 2
  // and prior A, and C needs revision 3 and prior B.
  std::uint32_t expected_revision = 1;
  std::optional<std::string> previous;
  for (const auto& snapshot : project.finalised_snapshots) {
    if (auto refused = verify_finalised_snapshot(snapshot, engines, authority)) {
      add(std::move(*refused));
      // A refused snapshot does not move the chain on. If the first of two is refused, the second
      // is still measured against revision 1 and no prior run, so it can add a chain issue of its
      // own.
      continue;
    }
    const auto& run = snapshot.sample_run;
    if (!run_ids.insert(run.run_id).second) {
      add(issue("AUDIT_RUN_ID_DUPLICATE", "Run ID '" + run.run_id + "' occurs more than once.", snapshot_field));
    }
    if (run.revision != expected_revision || run.prior_run_id != previous) {
      add(issue("AUDIT_RUN_REVISION_CHAIN_INVALID",
                "Finalised sample-run revisions are not a contiguous immutable chain.", snapshot_field));
    }
    // Stops at the largest 32-bit value instead of wrapping round to zero.
    if (expected_revision < 4294967295u) ++expected_revision;
    previous = run.run_id;
  }

  // 16. Snapshots against the finalisation history.
  std::vector<std::string> finalised_ids;
  // Both lists keep their stored order and are compared as sequences, so the same runs in another
  // order are a mismatch, as is a missing or extra one.
  for (const auto& e : history) {
    if (e.kind == HistoryEventKind::SelectionFinalised && e.run_id) finalised_ids.push_back(*e.run_id);
  }
  std::vector<std::string> snapshot_ids;
  for (const auto& s : project.finalised_snapshots) snapshot_ids.push_back(s.sample_run.run_id);
  if (finalised_ids != snapshot_ids) {
    add(issue("AUDIT_PROJECT_SNAPSHOT_HISTORY_MISMATCH", "Immutable snapshots do not reconcile to finalisation history.",
              snapshot_field));
  }

  // 17. One reopen per revision after the first.
  const auto reopens = static_cast<std::uint64_t>(std::count_if(
      history.begin(), history.end(), [](const auto& e) { return e.kind == HistoryEventKind::Reopened; }));
  // Revision 1 expects no reopen and revision 3 expects two. Zero, already reported in step 3, is
  // handled apart because subtracting one from it would wrap to a huge number.
  const std::uint64_t expected_reopens = project.revision == 0 ? 0 : project.revision - 1ull;
  if (reopens != expected_reopens) {
    add(issue("AUDIT_PROJECT_REVISION_HISTORY_MISMATCH",
              "Project revision does not reconcile to controlled reopen history.", "revision"));
  }

  // 18. Finalised work keeps its evidence.
  if ((project.status == ProjectStatus::Finalised || project.status == ProjectStatus::Reopened) &&
      project.finalised_snapshots.empty()) {
    add(issue("AUDIT_FINALISED_SNAPSHOT_REQUIRED", "A finalised or reopened project requires an immutable prior snapshot.",
              snapshot_field));
  }

  // 19. Remember a clean document.
  if (issues.empty() && key) remember_validation(*key);
  // Does not depend on the key: a clean document whose cache key could not be made can still be
  // kept as proved.
  if (issues.empty()) keep_proved_parts(project, engines, authority);
  return issues;
}

// The check must come before the move, since it reads the project that is then moved into the
// response. The project is returned even when issues were found.
ProjectResponse project_response(AuditProject project) {
  ProjectResponse response;
  response.validation_issues = validate_project_document(project);
  response.project = std::move(project);
  return response;
}

}  // namespace ledvik::sample_planning::project
