/*
 * Checks how the long row and unit lists of an audit project leave an engagement's JSON and come
 * back. On the way out, a count takes the place of the list and the list itself goes into a
 * ProjectEvidenceCache under its fingerprint. On the way in, read_engagement_argument uses the
 * fingerprint to fetch the list again, so both directions must be given the same cache. The later
 * tests cover eviction, received JSON of odd shape, the pairing of references with typed slots,
 * and the sharing of equal lists. Fingerprints in the fixture are 64 times 'c' for rows and 64
 * times 'd' for units.
 */
#include "ledvik/sample_planning/engagement/project_evidence.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

using ::testing::HasSubstr;

// The reference returned points into `value`, so the caller must keep that value alive. A missing
// key records a failure without stopping the test, because the ASSERT macros cannot be used in a
// function that returns a value; the shared `none` gives the caller something valid to compare.
const json::Value& at_path(const json::Value& value, std::initializer_list<std::string_view> keys) {
  const json::Value* v = &value;
  for (std::string_view key : keys) {
    v = v->find(key);
    if (v == nullptr) {
      ADD_FAILURE() << "no member " << key;
      static const json::Value none;
      return none;
    }
  }
  return *v;
}

// After a failure the caller gets one static object that can be written to, so an edit made
// through it stays there for later calls. Rely on the recorded failure, not on what that object
// holds.
json::Object& members(json::Value& value) {
  if (json::Object* object = value.as_object()) return *object;
  ADD_FAILURE() << "not an object";
  static json::Object none;
  return none;
}

// A value that is not an array and an index past the end end in the same recorded failure.
const json::Value& element(const json::Value& array, std::size_t index) {
  const json::Array* elements = array.as_array();
  if (elements != nullptr && index < elements->size()) return (*elements)[index];
  ADD_FAILURE() << "no element " << index;
  static const json::Value none;
  return none;
}

// With 3 rows, 2 units and 2 snapshots, the project and both snapshots hold the lists, yet two
// cache entries serve them all.
TEST(ProjectEvidence, ACommandResultCarriesCountsAndComesBackWhole) {
  ProjectEvidenceCache cache;
  const Engagement engagement = testing::engagement(3, 2, 2);
  auto reply = engagement_result_to_value(engagement, cache);
  ASSERT_TRUE(reply) << reply.error();
  const std::string text = *json::to_compact_text(*reply);
  EXPECT_THAT(text, ::testing::Not(HasSubstr(R"("rows":)")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr(R"("units":)")));
  const json::Value& project = at_path(element(at_path(*reply, {"accounts"}), 0), {"project"});
  // The project's own import and the one in the second snapshot are both looked at, so a
  // replacement that stopped at the top level would be caught.
  const json::Value* holders[] = {&at_path(project, {"acceptedImport"}),
                                  &at_path(element(at_path(project, {"finalisedSnapshots"}), 1), {"acceptedImport"})};
  for (const json::Value* holder : holders) {
    EXPECT_EQ(at_path(*holder, {"import", "rowCount"}), json::Value(std::uint64_t{3}));
  }
  EXPECT_EQ(at_path(project, {"population", "unitCount"}), json::Value(std::uint64_t{2}));
  EXPECT_EQ(cache.size(), 2u);  // one rows list, one units list, whatever number of holders
  EXPECT_EQ(engagement.accounts.front().project->accepted_import->import.rows->size(), 3u);  // the caller's is whole

  // Sent straight back, every list returns and the text is the one returned.
  auto back = read_engagement_argument(*reply, cache);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*engagement_canonical_text(*back), *engagement_canonical_text(engagement));
  const project::AuditProject& p = *back->accounts.front().project;
  // Equal text would also pass with separate copies; this asks that both holders got the one
  // cached instance.
  EXPECT_TRUE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[1].accepted_import.import.rows));
}

TEST(ProjectEvidence, AnEngagementWithoutProjectsIsItsValueForm) {
  // With no project there is no list to take out, so the result equals the plain value form and
  // the cache stays empty.
  ProjectEvidenceCache cache;
  Engagement engagement = testing::engagement();
  engagement.accounts.front().project.reset();
  EXPECT_EQ(*engagement_result_to_value(engagement, cache), engagement_to_value(engagement));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(ProjectEvidence, TheLeastRecentlyUsedListIsEvictedAndThenCannotBeRestored) {
  ProjectEvidenceCache cache;
  const Engagement engagement = testing::engagement(3, 2, 0);
  const json::Value reply = *engagement_result_to_value(engagement, cache);  // rows 'c', then units 'd'
  // Two lists from the reply and 62 fillers make 64, the most the cache holds.
  for (int i = 0; i < 62; ++i) cache.insert("filler-" + std::to_string(i), SharedRows());
  ASSERT_EQ(cache.size(), 64u);
  ASSERT_TRUE(cache.find(std::string(64, 'c')));  // the rows are used again; the units are now the oldest

  cache.insert("filler-0", SharedRows());  // held already: nothing leaves
  EXPECT_EQ(cache.size(), 64u);
  ASSERT_TRUE(read_engagement_argument(reply, cache));  // both lists still there, and both refreshed

  // Looking a list up counts as use. After this loop filler-0 is the oldest, followed by 'c' and
  // 'd', then fillers 1 to 61.
  for (int i = 1; i < 62; ++i) ASSERT_TRUE(cache.find("filler-" + std::to_string(i)));
  cache.insert("the 65th", SharedRows());  // 'c' and 'd' were used before every filler but filler-0
  EXPECT_EQ(cache.size(), 64u);
  EXPECT_FALSE(cache.find("filler-0"));
  // This lookup matters beyond its check: it makes 'c' recent again, which leaves 'd' as the
  // oldest for the next insert to push out.
  EXPECT_TRUE(cache.find(std::string(64, 'c')));
  cache.insert("the 66th", SharedRows());
  EXPECT_FALSE(cache.find(std::string(64, 'd')));

  // The rows are still cached, but one missing list is enough to refuse the whole engagement.
  auto refused = read_engagement_argument(reply, cache);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "AUDIT_PROJECT_EVIDENCE_NOT_IN_MEMORY: the imported rows or population behind this account are no longer "
            "in memory, so it cannot be changed safely. Close this account and open it again.");
  EXPECT_EQ(refused.error(), project_evidence_missing_error());
}

TEST(ProjectEvidence, ReceivedHoldersAreReadAsTheyStand) {
  // Shared by all the cases. The second case relies on the first, which reads full lists, not
  // having left the units in here.
  ProjectEvidenceCache empty;
  const Engagement engagement = testing::engagement(3, 2, 0);
  const json::Value whole = engagement_to_value(engagement);
  struct Case {
    const char* name;
    std::function<void(json::Value& project)> edit;
    std::string error;  // empty: read, with the list as the JSON gave it
  };
  const Case cases[] = {
      {"full lists, a stray count beside them",
       [](json::Value& p) {
         // The stray 99 disagrees with the 3 rows present; the list wins and the count is ignored.
         members(members(members(p)["acceptedImport"])["import"])["rowCount"] = json::Value(std::uint64_t{99});
       },
       ""},
      {"a count the cache never saw",
       [](json::Value& p) {
         // Swapping the list for its count makes the cache the one source of the units, and it has
         // none.
         json::Object& population = members(members(p)["population"]);
         population.erase("units");
         population.insert_or_assign("unitCount", json::Value(std::uint64_t{2}));
       },
       project_evidence_missing_error()},
      {"a population given as text", [](json::Value& p) { members(p)["population"] = json::Value("units"); },
       "an population block on this project carries no populationFingerprint"},
      {"an import holder without its identity",
       [](json::Value& p) { members(members(p)["acceptedImport"]).erase("fullImportFingerprint"); },
       "an acceptedImport block on this project carries no fullImportFingerprint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value value = whole;
    // The pointer leads into `value`, this case's own copy, so `whole` stays unedited for the next
    // case.
    c.edit(*collect_account_project_values(value).front());
    auto read = read_engagement_argument(value, empty);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*engagement_canonical_text(*read), *engagement_canonical_text(engagement));
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(ProjectEvidence, ReferencesAndSlotsMustLineUp) {
  json::Value project = json::Value(json::Object{
      {"acceptedImport", json::Value(json::Object{{"fullImportFingerprint", json::Value("f")}})},
      {"population", json::Value(json::Object{{"populationFingerprint", json::Value("p")},
                                              {"unitCount", json::Value(std::uint64_t{4})}})},
  });
  json::Value* projects[] = {&project};
  // Edits the projects in place as well as returning one list of references per project, which is
  // why `project` is read again below.
  auto refs = collect_project_evidence_refs(projects);
  ASSERT_TRUE(refs);
  // The last field tells whether a count stood in for the list: the import has no rowCount and
  // gives false, the population has unitCount 4 and gives true.
  const std::vector<ProjectEvidenceRef> expected = {{"f", EvidenceKind::Rows, false}, {"p", EvidenceKind::Units, true}};
  EXPECT_EQ(refs->front(), expected);
  EXPECT_EQ(at_path(project, {"population", "units"}), json::Value(json::Array{}));
  EXPECT_FALSE(members(members(project)["population"]).contains("unitCount"));

  project::AuditProject typed = testing::project_with_evidence(1, 1, 0);
  ProjectEvidenceCache cache;
  // The typed project has a rows slot and a units slot. One reference is too few; two of kind
  // Units are the right number, but the first does not fit the rows slot.
  const std::vector<ProjectEvidenceRef> one_ref = {{std::string(64, 'c'), EvidenceKind::Rows, false}};
  const std::vector<ProjectEvidenceRef> wrong_kind = {{std::string(64, 'c'), EvidenceKind::Units, false},
                                                      {std::string(64, 'd'), EvidenceKind::Units, false}};
  for (const auto& bad : {one_ref, wrong_kind}) {
    auto restored = restore_project_evidence(typed, bad, cache);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), "AUDIT_PROJECT_EVIDENCE_INVALID: the project's frozen evidence did not line up with its JSON");
  }

  // Written while `typed` still has its lists, before they are detached.
  json::Value written = write_audit_project_json(typed);
  const std::vector<DetachedEvidence> detached = detach_project_evidence(typed, cache);
  // One detached entry for two holders is refused, and the same JSON still passes with both
  // entries afterwards.
  EXPECT_FALSE(check_embedded_project_identities(written, std::span(detached).first(1)));
  EXPECT_TRUE(check_embedded_project_identities(written, detached));
  EXPECT_EQ(at_path(written, {"population", "unitCount"}), json::Value(std::uint64_t{1}));
  EXPECT_FALSE(members(members(written)["population"]).contains("units"));
}

TEST(ProjectEvidence, EqualListsOfOneFingerprintShareOneInstance) {
  project::AuditProject p = testing::project_with_evidence(3, 2, 2);
  // The second snapshot's rows differ but keep the fingerprint; the first's are equal.
  p.finalised_snapshots[1].accepted_import = testing::accepted_import(4);
  // Guards the test itself: had the fixture shared the instance already, the check after the call
  // would prove nothing.
  ASSERT_FALSE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[0].accepted_import.import.rows));
  share_identical_project_evidence(p);
  EXPECT_TRUE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[0].accepted_import.import.rows));
  EXPECT_FALSE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[1].accepted_import.import.rows));
  // A matching fingerprint alone must not merge lists; the differing 4 rows would otherwise be
  // replaced by the project's 3.
  EXPECT_EQ(p.finalised_snapshots[1].accepted_import.import.rows->size(), 4u);
  EXPECT_TRUE(p.population->units.shares_with(p.finalised_snapshots[1].population.units));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
