/*
 * Pins the JSON form of audit projects and snapshots, the exact wording of read errors, what the
 * fingerprints and cache keys cover, and how history events are appended. The tests start from a
 * minimal project or one with its optional parts filled in, then edit either the record or its
 * compact text and compare the outcome. Expected bytes are written out literally in many places,
 * so a change of member order, spelling or time format shows up here. The project fingerprint
 * covers the stored history fingerprint, which is why the two are refreshed in that order.
 */
#include "ledvik/sample_planning/project/audit_project.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "plan/testing/record_tables.hpp"
#include "population/population_fixture.hpp"
#include "run/run_records_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;
using testing::expect_round_trip;

// Dereferences the parse result unchecked, so the text must be a valid RFC 3339 time.
records::UtcInstant at(std::string_view text) { return *records::parse_rfc3339(text); }

// A project as the creation command makes it: project "p1", one creation
// event at 2025-03-01T09:30:00Z by "Ana", both fingerprints computed.
AuditProject new_project() {
  AuditProject p;
  p.project_id = "p1";
  p.details = {"GL 2025", "Revenue", "Occurrence", std::nullopt, std::nullopt};
  p.engagement.account_name = "Revenue";
  p.created_at = at("2025-03-01T09:30:00Z");
  p.last_modified_at = p.created_at;
  // Sequence 1 at project revision 1; the last two members, row number and run ID, are absent and
  // enter the history hash as null.
  p.history.push_back({1, HistoryEventKind::Created, p.created_at, "Ana", 1, std::string(project_created_note),
                       std::nullopt, std::nullopt});
  // The history fingerprint goes first because the project fingerprint covers its stored value; in
  // the other order the project fingerprint would be out of date at once. EXPECT is used since
  // ASSERT cannot stand in a function that returns a value.
  EXPECT_TRUE(refresh_history_fingerprint(p));
  EXPECT_TRUE(refresh_project_fingerprint(p));
  return p;
}

// Freezes the project's present revision, details and engagement around a plain run. The snapshot
// ID is the fixed prefix followed by the run's ID, so the run has to be set before it.
FinalisedSelectionSnapshot snapshot_of(const AuditProject& p) {
  FinalisedSelectionSnapshot s;
  s.snapshot_version = std::string(snapshot_version);
  s.sample_run = run::testing::plain_run();
  s.snapshot_id = std::string(snapshot_id_prefix) + s.sample_run.run_id;
  s.project_revision = p.revision;
  s.finalised_at = at("2025-03-02T08:00:00.000001Z");
  s.finalised_by = "Ana";
  s.project_details = p.details;
  // Given whatever the project's own purpose is, so that a later test can clear it and see the
  // snapshot fingerprint change.
  s.project_details.purpose = "revenue";
  s.engagement = p.engagement;
  s.population_definition = fixture::definition();
  s.selection_preview = run::testing::preview_of(s.sample_run);
  // Sealed last: a covered member set after this line would leave the fingerprint out of date.
  s.snapshot_fingerprint = *snapshot_fingerprint(s);
  return s;
}

// Every optional member present, a snapshot in the list.
AuditProject full_project() {
  // The fingerprints remain those of new_project, as nothing refreshes them after the edits below.
  // Use this record for writing and reading, not for checking seals.
  AuditProject p = new_project();
  p.status = ProjectStatus::InProgress;
  p.details.completeness_population_description = "All sales";
  p.details.purpose = "revenue";
  p.accepted_import = AcceptedImport{};
  p.section_scope = SectionAccountScope{};
  p.population_definition = fixture::definition();
  p.population = PopulationResult{};
  p.risk_config = RiskConfig{};
  p.sampling_plan = plan::SamplingPlan{};
  p.method_draft = MethodDraft{};
  p.current_preview = run::testing::preview_of(run::testing::plain_run());
  p.trial_balance_reconciliation = StoredTrialBalanceRecon{};
  // The snapshot is made before it is pushed, so it sees the status, purpose and revision set so
  // far but not itself. The three members set next are added after its fingerprint was computed.
  p.finalised_snapshots.push_back(snapshot_of(p));
  p.finalised_snapshots.back().pair_id = "pair-1";
  p.finalised_snapshots.back().section_scope = SectionAccountScope{};
  p.finalised_snapshots.back().trial_balance_reconciliation = StoredTrialBalanceRecon{};
  return p;
}

// The bare project covers the absent members and the filled one the present ones; both have to
// come back to the same compact bytes by every route tried here.
TEST(AuditProjects, EveryStyleAndReaderGivesTheSameCompactBytes) {
  for (const AuditProject& p : {new_project(), full_project()}) {
    const std::string compact = *serialize_audit_project(p);
    SCOPED_TRACE(compact.substr(0, 120));
    expect_round_trip(p, compact);
    EXPECT_EQ(*measure_audit_project_json(p), compact.size());
    const json::Value value = write_audit_project_json(p);
    const std::string pretty = *write_audit_project_pretty(p);
    // Pretty text differs in white space, so the two are compared as parsed values rather than as
    // bytes.
    EXPECT_EQ(*json::read_strict_json_value(pretty), *json::read_strict_json_value(compact));
    for (const auto& read : {read_audit_project_from_text(compact), read_audit_project_from_text(pretty),
                             read_audit_project_from_value(value), read_audit_project_from_ipc(value)}) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*serialize_audit_project(*read), compact);
    }
    // The new project has no snapshots, so this loop does its work for the filled project.
    for (const FinalisedSelectionSnapshot& s : p.finalised_snapshots) expect_round_trip(s, *r::to_compact_text(s));
  }
}

// Two kinds of absence are kept apart: three members vanish from the text when unset, while the
// others listed here stay as null, or as an empty list.
TEST(AuditProjects, LeaveOutAbsentScopeDraftAndReconciliationAndWriteOtherAbsencesAsNull) {
  const std::string plain = *serialize_audit_project(new_project());
  for (const char* key : {"\"sectionScope\"", "\"methodDraft\"", "\"trialBalanceReconciliation\""}) {
    EXPECT_EQ(plain.find(key), std::string::npos) << key;
  }
  for (const char* member : {"\"acceptedImport\":null", "\"populationDefinition\":null", "\"population\":null",
                             "\"riskConfig\":null", "\"samplingPlan\":null", "\"currentPreview\":null",
                             "\"finalisedSnapshots\":[]", "\"createdAt\":\"2025-03-01T09:30:00Z\""}) {
    EXPECT_NE(plain.find(member), std::string::npos) << member;
  }
  const std::string full = *serialize_audit_project(full_project());
  EXPECT_NE(full.find("\"pairId\":\"pair-1\""), std::string::npos);
  EXPECT_NE(full.find("\"finalisedAt\":\"2025-03-02T08:00:00.000001Z\""), std::string::npos);
  EXPECT_EQ(serialize_audit_project(new_project())->find('\n'), std::string::npos);

  // Null for a member left out reads as absent and disappears on the next write.
  std::string with_nulls = plain;
  // Put in just before an existing key, with a trailing comma of its own, so the text stays valid
  // JSON. The unknown member "extra" must be ignored on reading, and like the nulls it is gone
  // from the next write.
  with_nulls.insert(with_nulls.find("\"populationDefinition\""),
                    R"("sectionScope":null,"methodDraft":null,"trialBalanceReconciliation":null,"extra":{"a":[1]},)");
  auto read = read_audit_project_from_text(with_nulls);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*serialize_audit_project(*read), plain);

  // Any offset reads; UTC with "Z" is written back.
  struct TimeCase {
    const char* read;
    const char* written;
  };
  // 11:30 at +02:00 is 09:30 UTC. A fraction is written with three digits when they are enough, so
  // .25 becomes .250, and with six for .000001.
  const TimeCase times[] = {
      {"2025-03-01T11:30:00+02:00", "2025-03-01T09:30:00Z"},
      {"2025-03-01T09:30:00.25Z", "2025-03-01T09:30:00.250Z"},
      {"2025-03-01T09:30:00.000001Z", "2025-03-01T09:30:00.000001Z"},
  };
  for (const TimeCase& t : times) {
    SCOPED_TRACE(t.read);
    std::string text = plain;
    // The key is part of the search text because lastModifiedAt holds the same time in a new
    // project.
    const std::string stored = "\"createdAt\":\"2025-03-01T09:30:00Z\"";
    text.replace(text.find(stored), stored.size(), std::string("\"createdAt\":\"") + t.read + "\"");
    auto p = read_audit_project_from_text(text);
    ASSERT_TRUE(p) << p.error();
    EXPECT_NE(serialize_audit_project(*p)->find(std::string("\"createdAt\":\"") + t.written + "\""), std::string::npos);
    auto snapshot_text = r::to_compact_text(snapshot_of(new_project()));
    std::string s = *snapshot_text;
    const std::string finalised = "\"finalisedAt\":\"2025-03-02T08:00:00.000001Z\"";
    s.replace(s.find(finalised), finalised.size(), std::string("\"finalisedAt\":\"") + t.read + "\"");
    // The reader takes a list, so the single snapshot is wrapped in brackets.
    auto snapshots = read_finalised_selection_snapshot_from_text("[" + s + "]");
    ASSERT_TRUE(snapshots) << snapshots.error();
    EXPECT_NE(r::to_compact_text(snapshots->front())->find(std::string("\"finalisedAt\":\"") + t.written + "\""),
              std::string::npos);
  }
}

// `find` in the compact text replaced by `with`.
std::string edited(std::string text, const std::string& find, const std::string& with) {
  const std::size_t at_ = text.find(find);
  // A search text that is not found fails the test and leaves the text as it was; replacing at
  // npos would throw instead. Only the first match is replaced.
  EXPECT_NE(at_, std::string::npos) << find;
  if (at_ != std::string::npos) text.replace(at_, find.size(), with);
  return text;
}

// The messages are compared word for word, so rewording an error or adding a status or event kind
// means changing the cases here too.
TEST(AuditProjects, RefuseInTheReadersExactWords) {
  const std::string plain = *serialize_audit_project(new_project());
  const std::string snapshot = *r::to_compact_text(snapshot_of(new_project()));
  auto snapshot_value = json::read_strict_json_value(snapshot);
  ASSERT_TRUE(snapshot_value);
  // The first seventeen members in table order, absent ones as null.
  json::Array seventeen;
  // Values in the array form are matched by position, so an absent member still needs its null.
  // Skipping one would shift the rest and cause a different error from the length error wanted
  // below.
  for (const char* key : {"snapshotVersion", "snapshotId", "projectRevision", "finalisedAt", "finalisedBy",
                          "projectDetails", "engagement", "acceptedImport", "sectionScope", "populationDefinition",
                          "population", "riskConfig", "samplingPlan", "selectionPreview", "sampleRun",
                          "trialBalanceReconciliation", "pairId"}) {
    const json::Value* member = snapshot_value->find(key);
    seventeen.push_back(member == nullptr ? json::Value() : *member);
  }
  json::TextWriter array_writer(json::TextStyle::Compact);
  array_writer.value(json::Value(seventeen));
  const std::string short_snapshot = *std::move(array_writer).finish();
  // Has to match the compact text byte for byte, or the edits that search for it fail. Purpose is
  // not in it because an unset purpose is left out.
  const std::string details = R"("details":{"glSourceDescription":"GL 2025","accountOrCycle":"Revenue","auditObjective":"Occurrence","completenessPopulationDescription":null})";
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // from a value; the text reader adds the position
  };
  // 4294967296 is 2^32, one more than a u32 holds. The case without revision and history lacks two
  // required members, and the error names revision, the earlier one. Its search text is cut from
  // the key "history" up to and including the comma before "historyFingerprintVersion", so that
  // the remaining text is still valid JSON.
  const Case cases[] = {
      {"revision too large", edited(plain, "\"revision\":1", "\"revision\":4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative revision", edited(plain, "\"revision\":1", "\"revision\":-1"), "invalid value: integer `-1`, expected u32"},
      {"status in capitals", edited(plain, "\"status\":\"draft\"", "\"status\":\"Finalised\""),
       "unknown variant `Finalised`, expected one of `draft`, `in_progress`, `finalised`, `reopened`"},
      {"no snapshots", edited(plain, "\"finalisedSnapshots\":[],", ""), "missing field `finalisedSnapshots`"},
      {"no revision nor history",
       edited(edited(plain, "\"revision\":1,", ""), plain.substr(plain.find("\"history\":"),
                                                                 plain.find(",\"historyFingerprintVersion\"") -
                                                                     plain.find("\"history\":") + 1),
              ""),
       "missing field `revision`"},
      {"a seventeen-value snapshot", edited(plain, "\"finalisedSnapshots\":[]", "\"finalisedSnapshots\":[" + short_snapshot + "]"),
       "invalid length 17, expected struct FinalisedSelectionSnapshot with 18 elements"},
      {"details as three strings", edited(plain, details, R"("details":["GL 2025","Revenue","Occurrence"])"),
       "invalid length 3, expected struct AuditProjectDetails with 5 elements"},
      {"kind in capitals", edited(plain, "\"kind\":\"created\"", "\"kind\":\"Created\""),
       "unknown variant `Created`, expected one of `created`, `details_updated`, `import_accepted`, "
       "`import_replaced`, `mapping_changed`, `row_excluded`, `row_restored`, `population_built`, "
       "`risk_or_plan_updated`, `method_draft_saved`, `preview_created`, `selection_finalised`, `reopened`, "
       "`export_generated`, `purpose_chosen`, `trial_balance_reconciled`, `trial_balance_exception_accepted`"},
      {"a text", "\"p1\"", "invalid type: string \"p1\", expected struct AuditProject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = read_audit_project_from_text(c.text);
    ASSERT_FALSE(text);
    // Compact text has no line breaks, so the line is always 1. The column is left open, as it
    // depends on the length of the text before it.
    EXPECT_TRUE(text.error().starts_with(c.message + " at line 1 column ")) << text.error();
    // The same text has to parse as plain JSON, which shows that the refusal comes from the record
    // reader and not from the JSON syntax.
    auto value = json::read_strict_json_value(c.text);
    ASSERT_TRUE(value) << value.error();
    auto from_value = read_audit_project_from_value(*value);
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error(), c.message);
  }
  // Three strings and null are a whole record.
  auto four = read_audit_project_from_text(edited(plain, details, R"("details":["GL 2025","Revenue","Occurrence",null])"));
  // The record has five elements, but the last, purpose, may be left off the end. With three
  // values the completeness description is missing too, and that was refused above.
  ASSERT_TRUE(four) << four.error();
  EXPECT_EQ(*serialize_audit_project(*four), plain);
  // A repeated key in text.
  auto repeated = read_audit_project_from_text(edited(plain, "\"projectId\":\"p1\"", "\"projectId\":\"p1\",\"projectId\":\"p1\""));
  // Both copies say "p1": equal values do not excuse the repeat.
  ASSERT_FALSE(repeated);
  EXPECT_TRUE(repeated.error().starts_with("duplicate field `projectId` at line 1 column ")) << repeated.error();
  // Revision 0 reads: the validation refuses it.
  EXPECT_TRUE(read_audit_project_from_text(edited(plain, "\"revision\":1", "\"revision\":0")));
  // The array form of all 23 values reads as the same project.
  auto whole = json::read_strict_json_value(plain);
  ASSERT_TRUE(whole);
  std::string array = "[";
  // This is the positional order of the record. A member put in the wrong place here would be read
  // into its neighbour.
  const char* const order[] = {"schemaVersion", "projectId", "revision", "status", "details", "engagement",
                               "acceptedImport", "sectionScope", "populationDefinition", "population",
                               "riskConfig", "samplingPlan", "methodDraft", "currentPreview",
                               "trialBalanceReconciliation", "finalisedSnapshots", "history",
                               "historyFingerprintVersion", "historyFingerprint", "createdAt", "lastModifiedAt",
                               "projectFingerprintVersion", "projectFingerprint"};
  for (const char* key : order) {
    // Members the object form leaves out, such as sectionScope, are not found and take their place
    // as null.
    const json::Value* member = whole->find(key);
    json::TextWriter out(json::TextStyle::Compact);
    out.value(member == nullptr ? json::Value() : *member);
    // The opening bracket alone has size 1, so the first value gets no comma before it.
    if (array.size() > 1) array += ",";
    array += *std::move(out).finish();
  }
  array += "]";
  auto from_array = read_audit_project_from_text(array);
  ASSERT_TRUE(from_array) << from_array.error();
  // Read from an array, the project is still written as an object.
  EXPECT_EQ(*serialize_audit_project(*from_array), plain);
  EXPECT_FALSE(project_status_from_str("Finalised"));
  EXPECT_EQ(*project_status_from_str("in_progress"), ProjectStatus::InProgress);
}

TEST(ProjectFingerprints, TheCreationHistoryHashesToItsKnownDigest) {
  const AuditProject p = new_project();
  // The hashed input is a compact array of a version tag, the project ID and the list of events,
  // in which absent row numbers and run IDs are written as null.
  EXPECT_EQ(*history_fingerprint_input("p1", p.history),
            R"(["audit-project-history-v1","p1",[{"sequence":1,"kind":"created","at":"2025-03-01T09:30:00Z",)"
            R"("actor":"Ana","projectRevision":1,"note":"Sample Planner project created; no conclusion on )"
            R"(underlying financial statement assertions is implied.","rowNumber":null,"runId":null}]])");
  // Any change to the bytes above, even to the wording of the creation note, gives another digest.
  EXPECT_EQ(p.history_fingerprint, "ddf0cc67442e0b67eadc6757e05eb8d0c9a5f6c010b21f64df25551ac7b0bb1d");
  // Any event member, the project ID or the order changes it.
  std::vector<ProjectHistoryEvent> two = p.history;
  // The second event differs from the first in its sequence number alone, so the swapped list
  // holds the same events and differs just in their order.
  two.push_back(two.front());
  two.back().sequence = 2;
  std::vector<ProjectHistoryEvent> swapped = {two[1], two[0]};
  std::vector<ProjectHistoryEvent> other_actor = p.history;
  other_actor.front().actor = "Anna";
  const std::string base = *history_fingerprint("p1", two);
  EXPECT_NE(*history_fingerprint("p2", p.history), p.history_fingerprint);
  EXPECT_NE(*history_fingerprint("p1", other_actor), p.history_fingerprint);
  EXPECT_NE(*history_fingerprint("p1", swapped), base);
  for (const std::string& f : {p.history_fingerprint, p.project_fingerprint, snapshot_of(p).snapshot_fingerprint}) {
    // Sixty-four lowercase hex digits stand for 32 bytes.
    EXPECT_EQ(f.size(), 64u);
    EXPECT_EQ(f.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

// The state fingerprint passes over some members on purpose; the cache key must still tell apart
// two projects that differ in one of them.
TEST(ProjectFingerprints, KeysAddExactlyWhatTheFingerprintsLeaveOut) {
  const AuditProject p = new_project();
  const std::string state = *project_state_fingerprint(p);
  EXPECT_EQ(state, p.project_fingerprint);
  const auto key = project_cache_key(p, state);
  ASSERT_TRUE(key.has_value());
  struct Edit {
    const char* what;
    void (*apply)(AuditProject&);
    // Whether the state fingerprint has to move with the edit. The cache key has to move in every
    // case.
    bool changes_state;
  };
  const Edit edits[] = {
      {"purpose", [](AuditProject& q) { q.details.purpose = "ppe"; }, false},
      {"reconciliation added", [](AuditProject& q) { q.trial_balance_reconciliation = StoredTrialBalanceRecon{}; }, false},
      {"stored fingerprint", [](AuditProject& q) { q.project_fingerprint = std::string(64, '0'); }, false},
      {"method draft", [](AuditProject& q) { q.method_draft = MethodDraft{}; }, true},
      {"accepted import", [](AuditProject& q) { q.accepted_import = AcceptedImport{}; }, true},
      {"objective", [](AuditProject& q) { q.details.audit_objective = "Existence"; }, true},
      {"stored history fingerprint", [](AuditProject& q) { q.history_fingerprint = std::string(64, '0'); }, true},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    // A fresh copy for each edit, so that one edit's effect cannot hide another's.
    AuditProject q = p;
    e.apply(q);
    const std::string q_state = *project_state_fingerprint(q);
    EXPECT_EQ(q_state != state, e.changes_state);
    EXPECT_NE(*project_cache_key(q, q_state), *key);
  }
  // A changed reconciliation also gets a key of its own.
  AuditProject with_recon = p;
  with_recon.trial_balance_reconciliation = StoredTrialBalanceRecon{};
  AuditProject changed_recon = with_recon;
  changed_recon.trial_balance_reconciliation->actor = "Ben";
  // The fingerprint is unchanged, so the same state goes into both keys below and the difference
  // between them can come from the reconciliation alone.
  EXPECT_EQ(*project_state_fingerprint(changed_recon), state);
  EXPECT_NE(*project_cache_key(changed_recon, state), *project_cache_key(with_recon, state));

  // A snapshot's engagement facts are outside its fingerprint, inside its key.
  const FinalisedSelectionSnapshot s = snapshot_of(p);
  FinalisedSelectionSnapshot edited_facts = s;
  edited_facts.engagement.account_name = "Other income";
  EXPECT_EQ(*snapshot_fingerprint(edited_facts), s.snapshot_fingerprint);
  // Both calls are given the same fingerprint, so the engagement facts must reach the key by
  // themselves.
  EXPECT_NE(*snapshot_cache_key(edited_facts, s.snapshot_fingerprint), *snapshot_cache_key(s, s.snapshot_fingerprint));
  FinalisedSelectionSnapshot edited_purpose = s;
  edited_purpose.project_details.purpose.reset();
  // Purpose is treated differently at the two levels: a snapshot's fingerprint covers it, while
  // the project's state fingerprint leaves it out.
  EXPECT_NE(*snapshot_fingerprint(edited_purpose), s.snapshot_fingerprint);
  // The project fingerprint covers every snapshot whole.
  AuditProject with_snapshot = p;
  with_snapshot.finalised_snapshots = {s};
  AuditProject with_edited = p;
  with_edited.finalised_snapshots = {edited_facts};
  // The two snapshots carry the same stored fingerprint and differ in an engagement fact, so
  // covering that stored fingerprint alone would not be enough.
  EXPECT_NE(*project_state_fingerprint(with_snapshot), *project_state_fingerprint(with_edited));
}

AuditProject project_with_events(std::size_t count) {
  AuditProject p = new_project();
  // Set by hand so that appended events can be told from the creation event, which carries
  // revision 1. This puts the project fingerprint out of date until an append seals it again.
  p.revision = 2;
  // The count includes the creation event: 5 appends four more, while 0 or 1 appends none and
  // leaves the seal out of date.
  for (std::size_t i = p.history.size(); i < count; ++i) {
    EXPECT_TRUE(append_history_event(p, HistoryEventKind::PreviewCreated, "Ana", at("2025-03-01T10:00:00Z"), "note"));
  }
  return p;
}

TEST(ProjectHistory, AppendsNumberedTrimmedEventsAndSealsThem) {
  AuditProject p = project_with_events(5);
  ASSERT_EQ(p.history.size(), 5u);
  ASSERT_TRUE(append_history_event(p, HistoryEventKind::RowExcluded, "  Ben \t", at("2025-03-01T12:00:00.250Z"),
                                   " Duplicate posting ", 42u));
  // A reference into the history vector: the next append may move the events, so it must not be
  // used after that.
  const ProjectHistoryEvent& sixth = p.history.back();
  EXPECT_EQ(sixth.sequence, 6u);
  EXPECT_EQ(sixth.project_revision, 2u);
  EXPECT_EQ(sixth.actor, "Ben");
  EXPECT_EQ(sixth.note, "Duplicate posting");
  EXPECT_EQ(sixth.row_number, std::optional<std::uint32_t>(42));
  EXPECT_EQ(p.last_modified_at, at("2025-03-01T12:00:00.250Z"));
  EXPECT_EQ(p.history_fingerprint, *history_fingerprint(p.project_id, p.history));
  EXPECT_EQ(p.project_fingerprint, *project_state_fingerprint(p));

  // An earlier time is kept on the event and leaves lastModifiedAt alone.
  ASSERT_TRUE(append_history_event(p, HistoryEventKind::SelectionFinalised, "Ana", at("2025-03-01T08:00:00Z"),
                                   "Finalised.", std::nullopt, std::string("run-1")));
  EXPECT_EQ(p.history.back().at, at("2025-03-01T08:00:00Z"));
  EXPECT_EQ(p.last_modified_at, at("2025-03-01T12:00:00.250Z"));
  // The event is sealed into the project even though lastModifiedAt did not move.
  EXPECT_EQ(p.project_fingerprint, *project_state_fingerprint(p));
}

// White space alone counts as blank, both for the actor and for the note.
TEST(ProjectHistory, RefusesBlankActorsAndNotesBeforeChangingAnything) {
  struct Case {
    const char* actor;
    const char* note;
    const char* message;
  };
  const Case cases[] = {
      {"   ", "note", "A nonblank history actor is required."},
      {"", "note", "A nonblank history actor is required."},
      {"Ana", " \n ", "A nonblank history note is required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AuditProject p = new_project();
    // The whole record is kept for comparison, so a changed time, event list or fingerprint would
    // show as well as a changed count.
    const AuditProject before = p;
    auto appended = append_history_event(p, HistoryEventKind::PopulationBuilt, c.actor, at("2025-04-01T00:00:00Z"), c.note);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(), (ValidationIssue{"AUDIT_REQUIRED_VALUE_MISSING", c.message, std::nullopt}));
    EXPECT_EQ(p, before);
  }
}

TEST(ProjectHistory, APairedOperationDefersTheStateFingerprintUntilItEnds) {
  AuditProject p = new_project();
  const std::string before = p.project_fingerprint;
  // A lambda gives the scope object an end on each way out, the normal return and the early
  // failure, so both can be tried on the same project.
  auto paired = [&](bool stop_early) -> Result<void, ValidationIssue> {
    PairedOperation scope;
    LEDVIK_TRY_VOID(append_history_event(p, HistoryEventKind::PreviewCreated, "Ana", at("2025-03-01T10:00:00Z"), "n"));
    EXPECT_TRUE(project_fingerprint_deferred());
    if (stop_early) return fail(field_error("AUDIT_X", "stopped"));
    return ok();
  };
  EXPECT_TRUE(paired(false));
  EXPECT_EQ(p.project_fingerprint, before);  // stale inside the pair
  // The history fingerprint is not put off; it is up to date after the append.
  EXPECT_EQ(p.history_fingerprint, *history_fingerprint(p.project_id, p.history));
  // Stopping early does not undo the append made before it, so the project now holds three events.
  EXPECT_FALSE(paired(true));
  EXPECT_FALSE(project_fingerprint_deferred());  // lowered however it ended
  // Nothing refreshes the project fingerprint when the scope ends, so whoever opens a pair has to
  // do it afterwards.
  ASSERT_TRUE(refresh_project_fingerprint(p));
  EXPECT_EQ(p.project_fingerprint, *project_state_fingerprint(p));
  EXPECT_NE(p.project_fingerprint, before);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
