#include "ledvik/sample_planning/project/kept_digests.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "engagement/remembered_lists.hpp"
#include "engagement/remembered_lists_fixture.hpp"
#include "project/lifecycle/lifecycle_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// The state fingerprint as the plain text's digest: no row list resumed.
std::string plain_state(const AuditProject& p) {
  auto input = project_state_fingerprint_input(p);
  EXPECT_TRUE(input.has_value());
  return core::source_sha256_hex(input.value_or("")).value();
}

std::string state(const AuditProject& p) {
  auto fingerprint = project_state_fingerprint(p);
  EXPECT_TRUE(fingerprint.has_value());
  return fingerprint ? *fingerprint : std::string();
}

// A copy of `p` whose accepted import holds a new list of its rows, edited.
AuditProject with_rows(const AuditProject& p, const std::function<void(std::vector<ImportedRow>&)>& edit) {
  AuditProject q = p;
  std::vector<ImportedRow> rows = q.accepted_import->import.rows.get();
  edit(rows);
  q.accepted_import->import.rows = SharedRows(std::move(rows));
  return q;
}

struct Edit {
  const char* what;
  std::function<AuditProject(const AuditProject&)> apply;
};

// Changes before the rows, in them, after them, and none: each must digest as
// its own text does, once a scope has kept the unchanged project's states.
std::vector<Edit> edits() {
  return {
      {"unchanged", [](const AuditProject& p) { return p; }},
      {"status before the rows",
       [](const AuditProject& p) {
         AuditProject q = p;
         q.status = ProjectStatus::Draft;
         return q;
       }},
      {"objective before the rows",
       [](const AuditProject& p) {
         AuditProject q = p;
         q.details.audit_objective = "Existence";
         return q;
       }},
      {"acceptance time before the rows",
       [](const AuditProject& p) {
         AuditProject q = p;
         q.accepted_import->accepted_at = minute(7);
         return q;
       }},
      {"import file name before the rows",
       [](const AuditProject& p) {
         AuditProject q = p;
         q.accepted_import->import.file_name += "x";
         return q;
       }},
      {"the same rows in a new list", [](const AuditProject& p) { return with_rows(p, [](auto&) {}); }},
      {"one amount changed",
       [](const AuditProject& p) {
         return with_rows(p, [](std::vector<ImportedRow>& rows) { rows.back().identity.sheet_name += "x"; });
       }},
      {"a row dropped", [](const AuditProject& p) { return with_rows(p, [](auto& rows) { rows.pop_back(); }); }},
      {"summary after the rows",
       [](const AuditProject& p) {
         AuditProject q = p;
         ++q.accepted_import->import.summary.ready;
         return q;
       }},
      {"a history event after the rows",
       [](const AuditProject& p) {
         AuditProject q = p;
         EXPECT_TRUE(append_history_event(q, HistoryEventKind::DetailsUpdated, "Ben", minute(30), "Checked."));
         return q;
       }},
  };
}

TEST(KeptDigests, EveryStateDigestInAScopeIsItsTextsDigest) {
  {
    const std::vector<std::pair<const char*, AuditProject>> projects = {
        {"accepted", [] {
           AuditProject p = new_project();
           EXPECT_TRUE(apply_accepted_import(p, ledger({40, 12, {}}), "Ana", minute(1)));
           return p;
         }()},
        {"accepted, its text many digest buffers long", [] {
           AuditProject p = new_project();
           EXPECT_TRUE(apply_accepted_import(p, ledger({1500, 40, {}}), "Ana", minute(1)));
           return p;
         }()},
        {"previewed", previewed()},
        {"finalised: the rows again in the snapshot", finalised()},
        {"revised twice: three snapshots", revised_twice()},
    };
    for (const auto& [name, p] : projects) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(p.accepted_import.has_value());
      const std::string expected = plain_state(p);
      ASSERT_EQ(p.project_fingerprint, expected);
      KeptDigestScope scope;
      EXPECT_EQ(state(p), expected);
      EXPECT_GT(kept_digest_count(), 0u);
      EXPECT_EQ(state(p), expected);  // resumed past every row list
      for (const Edit& e : edits()) {
        SCOPED_TRACE(e.what);
        const AuditProject q = e.apply(p);
        const std::string edited = plain_state(q);
        EXPECT_EQ(state(q), edited);
        EXPECT_EQ(state(q), edited);
        EXPECT_EQ(edited == expected, std::string(e.what) == "unchanged" ||
                                          std::string(e.what) == "the same rows in a new list");
        EXPECT_EQ(state(p), expected);
      }
    }
  }
  EXPECT_EQ(kept_digest_count(), 0u);  // the projects are gone, and their lists with them
}

// A copy of `p` whose population (or, given `snapshot`, that snapshot's)
// holds a new list of its units, edited.
AuditProject with_units(const AuditProject& p, std::optional<std::size_t> snapshot,
                        const std::function<void(std::vector<PopulationUnit>&)>& edit) {
  AuditProject q = p;
  PopulationResult& population = snapshot ? q.finalised_snapshots.at(*snapshot).population : *q.population;
  std::vector<PopulationUnit> units = population.units.get();
  edit(units);
  population.units = SharedUnits(std::move(units));
  return q;
}

// The units of the project's population and of its snapshots are kept like
// its rows: every state digest in a scope is still its own text's, whatever
// changed in the units, before them or after them.
TEST(KeptDigests, AStateDigestResumedPastUnitsIsItsTextsDigest) {
  {
    const std::vector<std::pair<const char*, AuditProject>> projects = {
        {"previewed", previewed()},
        {"finalised, reopened: the units in the population and the snapshot",
         [] {
           AuditProject p = finalised();
           EXPECT_TRUE(reopen_project(p, "Ben", "Second look", minute(40)));
           EXPECT_TRUE(apply_population(p, *p.population_definition, "Ben", minute(41)));
           return p;
         }()},
    };
    for (const auto& [name, p] : projects) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(p.population.has_value());
      ASSERT_FALSE(p.population->units->empty());
      const std::optional<std::size_t> last =
          p.finalised_snapshots.empty() ? std::nullopt : std::optional<std::size_t>(p.finalised_snapshots.size() - 1);
      const std::string expected = plain_state(p);
      ASSERT_EQ(p.project_fingerprint, expected);
      KeptDigestScope scope;
      EXPECT_EQ(state(p), expected);
      const std::size_t kept = kept_digest_count();
      EXPECT_EQ(state(p), expected);  // resumed past the rows and the units
      EXPECT_EQ(kept_digest_count(), kept);
      const Edit unit_edits[] = {
          {"the same units in a new list", [](const AuditProject& q) { return with_units(q, std::nullopt, [](auto&) {}); }},
          {"one unit's id changed",
           [](const AuditProject& q) {
             return with_units(q, std::nullopt, [](std::vector<PopulationUnit>& units) { units.back().unit_id += "x"; });
           }},
          {"a unit dropped",
           [](const AuditProject& q) { return with_units(q, std::nullopt, [](auto& units) { units.pop_back(); }); }},
          {"the stored population fingerprint before the units",
           [](const AuditProject& q) {
             AuditProject r = q;
             r.population->population_fingerprint = std::string(64, 'b');
             return r;
           }},
          {"a history event after the units",
           [](const AuditProject& q) {
             AuditProject r = q;
             EXPECT_TRUE(append_history_event(r, HistoryEventKind::DetailsUpdated, "Ben", minute(50), "Checked."));
             return r;
           }},
          {"a snapshot's unit dropped",
           [last](const AuditProject& q) {
             return last ? with_units(q, last, [](auto& units) { units.pop_back(); }) : q;
           }},
      };
      for (const Edit& e : unit_edits) {
        SCOPED_TRACE(e.what);
        const AuditProject q = e.apply(p);
        const std::string edited = plain_state(q);
        EXPECT_EQ(state(q), edited);
        EXPECT_EQ(state(q), edited);
        const bool same_text = std::string(e.what) == "the same units in a new list" ||
                               (!last && std::string(e.what) == "a snapshot's unit dropped");
        EXPECT_EQ(edited == expected, same_text);
        EXPECT_EQ(state(p), expected);
      }
    }
  }
  EXPECT_EQ(kept_digest_count(), 0u);  // the projects are gone, and their lists with them
}

// States live as long as the outermost scope; past it, only those of lists
// still held elsewhere, and the next scope resumes from them.
TEST(KeptDigests, StatesLiveAsLongAsTheOutermostScopeOrTheirLists) {
  std::optional<AuditProject> held = previewed();
  const AuditProject& p = *held;
  const std::string expected = plain_state(p);
  EXPECT_EQ(state(p), expected);
  EXPECT_EQ(kept_digest_count(), 0u);  // no scope: nothing kept
  std::size_t kept = 0;
  {
    KeptDigestScope outer;
    {
      KeptDigestScope inner;
      EXPECT_EQ(state(p), expected);
    }
    kept = kept_digest_count();
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(state(p), expected);
  }
  // The project still holds its lists: its states go on to the next scope,
  // whose digest of the same project resumes from them (keeping none anew),
  // and whose digest of an edited one is still its own text's.
  EXPECT_EQ(kept_digest_count(), kept);
  {
    KeptDigestScope next;
    EXPECT_EQ(state(p), expected);
    EXPECT_EQ(kept_digest_count(), kept);
    const AuditProject changed = with_rows(p, [](std::vector<ImportedRow>& rows) { rows.pop_back(); });
    EXPECT_EQ(state(changed), plain_state(changed));
    EXPECT_NE(state(changed), expected);
  }
  // A list freed after its scope cannot be mistaken for a new one at its address.
  for (int round = 0; round < 3; ++round) {
    KeptDigestScope scope;
    const AuditProject q = with_rows(p, [&](std::vector<ImportedRow>& rows) {
      if (round > 0) rows.front().identity.sheet_name += std::to_string(round);
    });
    EXPECT_EQ(state(q), plain_state(q));
  }
  // The project let go, its lists go with their states.
  held.reset();
  EXPECT_EQ(kept_digest_count(), 0u);
}

// A state is carried past its scope only while some work holds its list:
// references held by the process's other memories of earlier work (here
// standing for a sealed engagement's or a counted length's) are not such a
// holder, nor are the keeper's own. A project let go takes its states with it
// even while memories still hold its rows, and the next digest of those rows,
// written in full, is the one a carried state would have given.
TEST(KeptDigests, StatesAreCarriedOnlyWhileSomethingOtherThanAMemoryHoldsTheirLists) {
  // Work here is the project, the memories' references are to its rows.
  for (const engagement::RememberedHolders& c : engagement::remembered_holder_cases) {
    SCOPED_TRACE(c.name);
    std::optional<AuditProject> work = previewed();
    const std::string expected = plain_state(*work);
    std::vector<engagement::RememberedList> memories;
    for (int i = 0; i < c.memories; ++i) {
      memories.emplace_back(engagement::RememberedEvidence(work->accepted_import->import.rows));
    }
    // The test looks at the rows through a remembered reference of its own.
    const engagement::RememberedList watching{engagement::RememberedEvidence(work->accepted_import->import.rows)};
    const SharedRows& rows = std::get<SharedRows>(watching.get());
    std::size_t kept = 0;
    {
      KeptDigestScope scope;
      EXPECT_EQ(state(*work), expected);
      kept = kept_digest_count();
    }
    ASSERT_GT(kept, 0u);
    if (!c.work_holds) work.reset();
    const long holders_before = rows.holders();
    EXPECT_GT(holders_before, c.memories + 1);  // the kept states hold the rows too
    EXPECT_EQ(kept_digest_count(), c.work_holds ? kept : 0u);
    // Let go, only the memories' references and the watch hold the rows.
    EXPECT_EQ(rows.holders(), c.work_holds ? holders_before : c.memories + 1);
    EXPECT_EQ(engagement::remembered_references(rows.handle()) == rows.holders(), !c.work_holds);
    // Resumed or written in full, the rows digest the same.
    AuditProject again = previewed();
    again.accepted_import->import.rows = rows;
    KeptDigestScope next;
    EXPECT_EQ(state(again), expected);
    EXPECT_EQ(state(again), plain_state(again));
  }
  EXPECT_EQ(kept_digest_count(), 0u);
}

TEST(KeptDigests, TheAcceptanceFingerprintIsThePlainOne) {
  const AuditProject p = finalised();
  const ImportResult& import = p.accepted_import->import;
  const std::string plain = accepted_import_fingerprint(import).value();
  EXPECT_EQ(plain, p.accepted_import->full_import_fingerprint);
  // A text many digest buffers long, outside a scope and inside one.
  const ImportResult long_import = ledger({1500, 40, {}});
  const std::string long_plain = core::source_sha256_hex(accepted_import_fingerprint_input(long_import).value()).value();
  EXPECT_GT(accepted_import_fingerprint_input(long_import).value().size(), 1000000u);
  EXPECT_EQ(kept_accepted_import_fingerprint(long_import).value(), long_plain);
  KeptDigestScope scope;
  EXPECT_EQ(kept_accepted_import_fingerprint(long_import).value(), long_plain);
  EXPECT_EQ(kept_accepted_import_fingerprint(long_import).value(), long_plain);
  EXPECT_EQ(kept_accepted_import_fingerprint(import).value(), plain);
  EXPECT_EQ(state(p), plain_state(p));  // the project text holds the rows after other bytes
  EXPECT_EQ(kept_accepted_import_fingerprint(import).value(), plain);
  ImportResult renamed = import;
  renamed.sheet_name = "GL2";
  EXPECT_EQ(kept_accepted_import_fingerprint(renamed).value(), accepted_import_fingerprint(renamed).value());
  EXPECT_NE(kept_accepted_import_fingerprint(renamed).value(), plain);
}

// An import of `count` rows (the generated ledger's, repeated), with the
// sheet names `named` gives.
ImportResult long_import(std::size_t count, const std::vector<std::pair<std::size_t, std::string>>& named = {}) {
  ImportResult import = ledger({1500, 40, {}});
  const std::vector<ImportedRow>& base = import.rows.get();
  std::vector<ImportedRow> rows;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) rows.push_back(base[i % base.size()]);
  for (const auto& [at, name] : named) rows.at(at).identity.sheet_name = name;
  import.rows = SharedRows(std::move(rows));
  return import;
}

// A long list's rows are written in blocks ahead of its digest: the digest
// is still the plain text's, wherever the list ends among the blocks and
// whatever its rows' texts need, and a row no writer takes fails the digest
// as the plain writer fails.
TEST(KeptDigests, ALongListWrittenInBlocksDigestsAsItsText) {
  const std::string escaped = "Sheet \"1\"\\ \x01 caf\xc3\xa9";
  const struct {
    const char* what;
    std::size_t count;
    std::vector<std::pair<std::size_t, std::string>> named;
  } cases[] = {
      {"just short of written ahead", 16383, {}},
      {"just long enough", 16384, {{0, escaped}, {16383, escaped}}},
      {"a last group of one row", 3 * 12288 + 1, {{12287, escaped}, {12288, escaped}, {36864, escaped}}},
      {"a row no writer takes, in a later group", 30000, {{12288 + 5, "bad \xff text"}}},
      {"a row no writer takes, the last", 16384, {{16383, "\xc3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult import = long_import(c.count, c.named);
    const auto plain = accepted_import_fingerprint(import);
    const auto outside = kept_accepted_import_fingerprint(import);
    KeptDigestScope scope;
    const auto inside = kept_accepted_import_fingerprint(import);
    for (const auto* kept : {&outside, &inside}) {
      ASSERT_EQ(kept->has_value(), plain.has_value());
      if (plain) {
        EXPECT_EQ(**kept, *plain);
      } else {
        EXPECT_EQ(kept->error(), plain.error()) << kept->error().message;
      }
    }
  }
}

// The state digest writes its rows and units lists in blocks too: a unit or
// row no writer takes fails it with the plain writer's own text.
TEST(KeptDigests, AStateDigestFailsAsItsTextWhereAnElementCannotBeWritten) {
  const AuditProject p = finalised();
  const struct {
    const char* what;
    std::function<AuditProject(const AuditProject&)> apply;
  } cases[] = {
      {"a unit of the population",
       [](const AuditProject& q) {
         return with_units(q, std::nullopt, [](std::vector<PopulationUnit>& units) { units.back().unit_id = "u\xff"; });
       }},
      {"a unit of the snapshot",
       [](const AuditProject& q) {
         return with_units(q, 0, [](std::vector<PopulationUnit>& units) { units.front().unit_id = "\xc3"; });
       }},
      {"a row of the accepted import",
       [](const AuditProject& q) {
         return with_rows(q, [](std::vector<ImportedRow>& rows) { rows.front().identity.sheet_name = "\xe2\x82"; });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AuditProject q = c.apply(p);
    const auto input = project_state_fingerprint_input(q);
    ASSERT_FALSE(input.has_value());
    for (const bool scoped : {false, true}) {
      std::optional<KeptDigestScope> scope;
      if (scoped) scope.emplace();
      const auto fingerprint = project_state_fingerprint(q);
      ASSERT_FALSE(fingerprint.has_value());
      EXPECT_EQ(fingerprint.error().message, input.error());
    }
  }
}

// check_accepted_import answers as validate_accepted_import does, whatever the
// memory of sound import records holds.
TEST(KeptDigests, ARememberedImportRecordPassesOnlyItsOwnContent) {
  AuditProject p = new_project();
  ASSERT_TRUE(apply_accepted_import(p, ledger({30, 6, {}}), "Ana", minute(1)));
  const AcceptedImport sound = *p.accepted_import;
  struct Case {
    const char* what;
    std::function<void(AcceptedImport&)> edit;
  };
  const Case cases[] = {
      {"sound", [](AcceptedImport&) {}},
      {"blank actor", [](AcceptedImport& a) { a.accepted_by = " "; }},
      {"old version", [](AcceptedImport& a) { a.accepted_import_version = "audit-accepted-import-v1"; }},
      {"another fingerprint stored", [](AcceptedImport& a) { a.full_import_fingerprint = std::string(64, 'a'); }},
      {"summary changed, fingerprint left",
       [](AcceptedImport& a) { ++a.import.summary.ready; }},
      {"summary changed, fingerprint made afresh",
       [](AcceptedImport& a) {
         ++a.import.summary.ready;
         a.full_import_fingerprint = accepted_import_fingerprint(a.import).value();
       }},
      {"a row's classification changed, fingerprint made afresh",
       [](AcceptedImport& a) {
         std::vector<ImportedRow> rows = a.import.rows.get();
         rows.front().classification = rows.front().classification == RowClassification::Ready
                                           ? RowClassification::Blocked
                                           : RowClassification::Ready;
         a.import.rows = SharedRows(std::move(rows));
         a.full_import_fingerprint = accepted_import_fingerprint(a.import).value();
       }},
  };
  for (bool in_scope : {false, true}) {
    std::optional<KeptDigestScope> scope;
    if (in_scope) scope.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (in_scope ? ", in a scope" : ""));
      AcceptedImport edited = sound;
      c.edit(edited);
      const auto expected = validate_accepted_import(edited);
      for (int time = 0; time < 2; ++time) {
        const auto checked = check_accepted_import(edited);
        ASSERT_EQ(checked.has_value(), expected.has_value());
        if (!expected) {
          EXPECT_EQ(checked.error().code, expected.error().code);
          EXPECT_EQ(checked.error().message, expected.error().message);
        }
      }
      EXPECT_EQ(std::string(c.what) == "sound", expected.has_value());
    }
  }
}

// Accepting inside a scope, with row decisions recorded one history event
// each, seals the project exactly as outside one.
TEST(KeptDigests, AnAcceptanceInAScopeSealsAsOutsideOne) {
  LedgerSpec spec{25, 5, {}};
  spec.decisions.user_exclusions = {RowDecision{3, "Reversal", "AB", "2025-03-01T09:00:30Z"},
                                    RowDecision{5, "Duplicate", "AB", "2025-03-01T09:00:40Z"}};
  const ImportResult import = ledger(spec);
  AuditProject outside = new_project();
  ASSERT_TRUE(apply_accepted_import(outside, import, "Ana", minute(1)));
  AuditProject inside = new_project();
  {
    KeptDigestScope scope;
    ASSERT_TRUE(kept_accepted_import_fingerprint(import));
    ASSERT_TRUE(apply_accepted_import(inside, import, "Ana", minute(1)));
    EXPECT_TRUE(validate_project_document(inside).empty());
    ASSERT_TRUE(apply_accepted_import(inside, import, "Ben", minute(2)));
    EXPECT_TRUE(validate_project_document(inside).empty());
  }
  ASSERT_TRUE(apply_accepted_import(outside, import, "Ben", minute(2)));
  EXPECT_EQ(inside.project_fingerprint, outside.project_fingerprint);
  EXPECT_EQ(inside.project_fingerprint, plain_state(inside));
  EXPECT_EQ(inside.history_fingerprint, outside.history_fingerprint);
  EXPECT_EQ(inside.history.size(), 5u);  // created, accepted, two exclusions, replaced
}

// The acceptance fingerprint carries a foreseen state digest past the rows:
// the accepted project's state digest resumes there only when its text up to
// the rows is the one foreseen, and is its own text's digest either way.
TEST(KeptDigests, AForeseenAcceptanceStateIsResumedOnlyWhenItsTextMatches) {
  struct Guess {
    const char* what;
    std::string actor;
    records::UtcInstant at;
    bool own_fingerprint;
    bool resumed;
  };
  const Guess guesses[] = {
      {"as accepted", "Ana", minute(5), true, true},
      {"the actor padded, as the acceptance trims it", "  Ana ", minute(5), true, true},
      {"another actor", "Ben", minute(5), true, false},
      {"another time", "Ana", minute(6), true, false},
      {"another fingerprint", "Ana", minute(5), false, false},
  };
  const std::vector<std::pair<const char*, AuditProject>> projects = {
      {"a first import", new_project()},
      {"a replacement", [] {
         AuditProject p = new_project();
         EXPECT_TRUE(apply_accepted_import(p, ledger({30, 6, {}}), "Ana", minute(1)));
         return p;
       }()},
  };
  const std::vector<std::pair<const char*, ImportResult>> imports = {
      {"a short ledger", ledger({40, 12, {}})},
      {"a ledger many digest buffers long", ledger({1500, 40, {}})},
  };
  for (const auto& [project_name, project] : projects) {
    for (const auto& [import_name, original] : imports) {
      const std::string acceptance = accepted_import_fingerprint(original).value();
      for (const Guess& g : guesses) {
        SCOPED_TRACE(std::string(project_name) + ", " + import_name + ": " + g.what);
        ImportResult import = original;
        // Its rows in a list of their own: no state another guess left is carried to this one.
        import.rows = SharedRows(std::vector<ImportedRow>(original.rows.get()));
        KeptDigestScope scope;
        const auto foreseen = foreseen_acceptance_digest(project, import, g.actor, g.at,
                                                         g.own_fingerprint ? acceptance : std::string(64, 'a'));
        ASSERT_NE(foreseen, nullptr);
        EXPECT_EQ(import, original);  // handed back as it was
        EXPECT_EQ(kept_accepted_import_fingerprint(import, foreseen.get()).value(), acceptance);
        const std::size_t kept = kept_digest_count();
        AuditProject accepted = project;
        ASSERT_TRUE(apply_accepted_import(accepted, std::move(import), "Ana", minute(5)));
        EXPECT_EQ(accepted.project_fingerprint, plain_state(accepted));
        EXPECT_EQ(kept_digest_count() == kept, g.resumed);
        EXPECT_TRUE(validate_project_document(accepted).empty());
      }
    }
  }
  ImportResult import = ledger({40, 12, {}});
  const std::string acceptance = accepted_import_fingerprint(import).value();
  EXPECT_EQ(foreseen_acceptance_digest(finalised(), import, "Ana", minute(5), acceptance), nullptr);
  EXPECT_EQ(foreseen_acceptance_digest(new_project(), import, " ", minute(5), acceptance), nullptr);
}

// One writing of a list carries every ended digest given past it: each
// digest of a text with one of their heads then resumes past the rows, and
// every digest is its plain text's, for no rows, one row and many buffers'
// worth; a head none of them had writes the rows itself.
TEST(KeptDigests, OneWritingOfTheRowsCarriesEveryEndedDigestPastThem) {
  struct Rows {
    const char* what;
    std::function<void(std::vector<ImportedRow>&)> edit;
  };
  const Rows lists[] = {
      {"no rows", [](std::vector<ImportedRow>& rows) { rows.clear(); }},
      {"one row", [](std::vector<ImportedRow>& rows) { rows.resize(1); }},
      {"every row", [](std::vector<ImportedRow>&) {}},
  };
  const AuditProject source = with_rows(finalised(), [](std::vector<ImportedRow>& rows) {
    const std::vector<ImportedRow> more = ledger({1500, 40, {}}).rows.get();
    rows.insert(rows.end(), more.begin(), more.end());
  });
  for (const Rows& list : lists) {
    SCOPED_TRACE(list.what);
    AuditProject p = with_rows(source, list.edit);
    FinalisedSelectionSnapshot snapshot = p.finalised_snapshots.front();
    snapshot.accepted_import = *p.accepted_import;
    // Texts whose only list is the rows, after three different heads.
    p.finalised_snapshots.clear();
    p.population.reset();
    p.current_preview.reset();
    std::vector<AuditProject> heads(3, p);
    heads[1].revision += 4;
    heads[2].status = ProjectStatus::Reopened;
    std::vector<std::string> plain;
    for (const AuditProject& head : heads) plain.push_back(plain_state(head));
    const std::string plain_snapshot = snapshot_fingerprint(snapshot).value();  // no scope: written in full

    KeptDigestScope scope;
    std::vector<std::unique_ptr<KeptDigestStream>> ended;
    std::vector<KeptDigestStream*> carried;
    for (const AuditProject& head : heads) {
      ended.push_back(state_digest_before_rows(head));
      carried.push_back(ended.back().get());
    }
    EXPECT_EQ(snapshot_fingerprint(snapshot, carried).value(), plain_snapshot);
    for (std::size_t i = 0; i < heads.size(); ++i) {
      SCOPED_TRACE("head " + std::to_string(i));
      const std::size_t kept = kept_digest_count();
      EXPECT_EQ(state(heads[i]), plain[i]);
      EXPECT_EQ(kept_digest_count(), kept);  // resumed: no new state kept
    }
    AuditProject other = p;
    other.revision += 9;
    const std::size_t kept = kept_digest_count();
    EXPECT_EQ(state(other), plain_state(other));
    EXPECT_EQ(kept_digest_count(), kept + 1);  // its rows written and their state kept
    // Carried once: a second writing of the rows carries none of them again.
    const std::size_t once = kept_digest_count();
    EXPECT_EQ(snapshot_fingerprint(snapshot, carried).value(), plain_snapshot);
    EXPECT_EQ(kept_digest_count(), once);
  }
}

// A list's text written ahead is the list's own text, block boundaries and
// all, and a digest takes it only for a list of the very rows it was written
// from: every fingerprint stays the plain one whatever was held.
TEST(KeptDigests, AHeldTextStandsOnlyForTheRowsItWasWrittenFrom) {
  const ImportResult source = ledger({1500, 40, {}});
  const std::vector<ImportedRow>& rows = source.rows.get();
  const auto chosen = [](const ImportedRow& row) { return row.identity.original_row_number % 3 != 0; };
  std::vector<ImportedRow> copies;
  for (const ImportedRow& row : rows) {
    if (chosen(row)) copies.push_back(row);
  }
  ASSERT_GT(copies.size(), 900u);
  const std::string list_text = records::to_compact_text_with(shared_rows, SharedRows(copies)).value();
  for (const std::size_t per_block : {std::size_t{8192}, std::size_t{400}, std::size_t{1}}) {
    SCOPED_TRACE(per_block);
    auto text = write_chosen_rows_text(rows, chosen, per_block);
    ASSERT_TRUE(text.has_value());
    std::string joined;
    for (const std::string& piece : text->pieces) joined += piece;
    EXPECT_EQ(joined, list_text);
  }
  EXPECT_EQ(write_chosen_rows_text(rows, [](const ImportedRow&) { return false; })->pieces.size(), 2u);

  struct Case {
    const char* what;
    std::function<void(std::vector<ImportedRow>&)> edit;
    bool held;
  };
  const Case cases[] = {
      {"copies of the rows it was written from", [](auto&) {}, true},
      {"a row dropped", [](auto& list) { list.pop_back(); }, false},
      {"two rows swapped", [](auto& list) { std::swap(list[0], list[1]); }, false},
      {"a row the text left out in another's place", [&](auto& list) { list[4] = rows[1]; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ImportedRow> list = copies;
    c.edit(list);
    ImportResult import = source;
    import.summary = summarize_import_rows(list);
    import.date_distribution_by_month = date_distribution_by_month(list, import.conventions.dates.required_field);
    import.rows = SharedRows(std::move(list));
    const std::string plain = accepted_import_fingerprint(import).value();
    AuditProject accepted_plainly = new_project();
    auto plainly = apply_accepted_import(accepted_plainly, import, "Ana", minute(1));
    ASSERT_TRUE(plainly) << plainly.error().message;

    EXPECT_FALSE(hold_list_text(import.rows, *write_chosen_rows_text(rows, chosen)));  // no scope
    KeptDigestScope scope;
    EXPECT_EQ(hold_list_text(import.rows, *write_chosen_rows_text(rows, chosen)), c.held);
    EXPECT_EQ(kept_accepted_import_fingerprint(import).value(), plain);
    AuditProject p = new_project();
    ASSERT_TRUE(apply_accepted_import(p, import, "Ana", minute(1)));
    EXPECT_EQ(p.project_fingerprint, plain_state(p));
    EXPECT_TRUE(p == accepted_plainly);
  }

  // A row no writer can write: nothing is written ahead.
  std::vector<ImportedRow> broken = rows;
  broken[0].identity.sheet_name = "\xff";
  EXPECT_FALSE(write_chosen_rows_text(broken, chosen).has_value());
}

// `source` cut to the rows `chosen` picks, with their tallies.
ImportResult cut_to(const ImportResult& source, const std::function<bool(const ImportedRow&)>& chosen) {
  std::vector<ImportedRow> copies;
  for (const ImportedRow& row : source.rows.get()) {
    if (chosen(row)) copies.push_back(row);
  }
  ImportResult cut = source;
  cut.summary = summarize_import_rows(copies);
  cut.date_distribution_by_month = date_distribution_by_month(copies, cut.conventions.dates.required_field);
  cut.rows = SharedRows(std::move(copies));
  return cut;
}

// An acceptance digest made ahead, past a text of the rows, is picked up only
// where the import's real text before its rows is the foreseen one: a text
// written from other rows under the same row numbers shows where it is.
TEST(KeptDigests, AnAcceptanceDigestMadeAheadIsPickedUpOnlyWhereItsHeadIsTheImports) {
  const ImportResult source = ledger({1500, 40, {}});
  const std::vector<ImportedRow>& rows = source.rows.get();
  const auto chosen = [](const ImportedRow& row) { return row.identity.original_row_number % 2 == 0; };
  const ImportResult import = cut_to(source, chosen);
  const std::vector<ImportedRow>& copies = import.rows.get();
  const std::string plain = accepted_import_fingerprint(import).value();
  // The same row numbers, other rows: a digest that takes this text differs.
  std::vector<ImportedRow> others = rows;
  for (ImportedRow& row : others) row.normalized.description = "Other";
  const HeldRowsText other_text = *write_chosen_rows_text(others, chosen);

  struct Case {
    const char* what;
    std::function<void(ImportResult&)> foresee;
    bool picked_up;
  };
  const Case cases[] = {
      {"the import's own head", [](ImportResult&) {}, true},
      {"another file name", [](ImportResult& head) { head.file_name += "x"; }, false},
      {"a decision more",
       [](ImportResult& head) {
         head.decisions.user_exclusions.push_back(RowDecision{2, "Duplicate.", "Ana", "2025-03-01T09:00:00Z"});
       },
       false},
      {"a summary after the rows changed", [](ImportResult& head) { ++head.summary.ready; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A cut of its own: the state another case kept for its list is not carried to this one.
    const ImportResult cut = cut_to(source, chosen);
    ImportResult head = cut;
    c.foresee(head);
    KeptDigestScope scope;
    const auto ahead = acceptance_digest_before_rows(head);
    ahead->take_text(other_text);
    ahead->keep_past(cut.rows);
    EXPECT_EQ(kept_accepted_import_fingerprint(cut).value() != plain, c.picked_up);
  }
  // Nothing is kept for a list of other row numbers.
  KeptDigestScope scope;
  const auto ahead = acceptance_digest_before_rows(import);
  ahead->take_text(other_text);
  ImportResult fewer = import;
  fewer.rows = SharedRows(std::vector<ImportedRow>(copies.begin(), copies.end() - 1));
  const std::size_t kept = kept_digest_count();  // the import's own, carried from the scopes above
  ahead->keep_past(fewer.rows);
  EXPECT_EQ(kept_digest_count(), kept);
}

// The fingerprint foreseen past a text of the rows a cut keeps is the cut's
// own when the foreseen members are the cut's, before and after its rows
// alike; the digest that took the text is left to be kept for the cut.
TEST(KeptDigests, AnAcceptanceFingerprintForeseenPastATextIsTheCutsOwn) {
  ImportResult source = ledger({1500, 40, {}});
  source.decisions.user_exclusions.clear();
  const std::vector<ImportedRow>& rows = source.rows.get();
  const auto chosen = [](const ImportedRow& row) { return row.identity.original_row_number % 3 != 0; };
  const ImportResult cut = cut_to(source, chosen);
  std::vector<const ImportedRow*> picked;
  for (const ImportedRow& row : rows) {
    if (chosen(row)) picked.push_back(&row);
  }
  // The tallies of the rows picked are those of their copies.
  const std::optional<DateRole> required = source.conventions.dates.required_field;
  EXPECT_EQ(summarize_import_rows(picked), cut.summary);
  EXPECT_EQ(date_distribution_by_month(picked, required), cut.date_distribution_by_month);
  EXPECT_NE(summarize_import_rows(picked), source.summary);
  const std::string plain = accepted_import_fingerprint(cut).value();
  const HeldRowsText text = *write_chosen_rows_text(rows, chosen);

  struct Case {
    const char* what;
    std::function<void(ImportResult&)> foresee;
    bool the_cuts;
  };
  const Case cases[] = {
      {"the cut's members", [](ImportResult&) {}, true},
      {"another file name before the rows", [](ImportResult& head) { head.file_name += "x"; }, false},
      {"the whole ledger's summary after them", [&](ImportResult& head) { head.summary = source.summary; }, false},
      {"a month more after them", [](ImportResult& head) { ++head.date_distribution_by_month.begin()->second; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportResult head = cut;
    head.rows = source.rows;  // the cut does not exist yet
    c.foresee(head);
    KeptDigestScope scope;
    const auto ahead = acceptance_digest_before_rows(head);
    ahead->take_text(text);
    const std::optional<std::string> foreseen = acceptance_fingerprint_past_text(*ahead, head);
    ASSERT_TRUE(foreseen.has_value());
    EXPECT_EQ(*foreseen == plain, c.the_cuts);
    // Left as it was: kept for the cut, it resumes to the plain fingerprint.
    ahead->keep_past(cut.rows);
    EXPECT_EQ(kept_accepted_import_fingerprint(cut).value(), plain);
  }
  // A digest that took no text foresees nothing.
  KeptDigestScope scope;
  ImportResult head = cut;
  head.rows = source.rows;
  EXPECT_FALSE(acceptance_fingerprint_past_text(*acceptance_digest_before_rows(head), head).has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
