/*
 * Tests the frozen evidence from derivation through decoding to the proof against a workbook, and
 * the reading of sampling account codes. Most cases start from one reconciled project, derive its
 * evidence as JSON, alter a single thing and then run the production path. Shape errors are
 * expected from the decoder, and disagreements with the snapshot from the selection check. Keeping
 * those two stages apart is the main point of the tables.
 */
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::array_of;
using testing::object_of;

// Holds a single snapshot, for run "run-1" and with no pair, and the helpers below address it by
// index 0.
AuditProject reconciled_project() {
  AuditProject project;
  project.project_id = "revenue-project";
  project.finalised_snapshots.push_back(testing::reconciled_snapshot("run-1", SignScope::Debits, std::nullopt));
  return project;
}

// Goes through JSON so that a case can break the record in ways the typed form does not allow. The
// dereference needs a snapshot with a reading reference and measure evidence.
json::Value evidence_value(const AuditProject& project) {
  return records::record_to_value(*frozen_evidence_of(project.project_id, project.finalised_snapshots[0]));
}

// Pins how strict the decoder is. Extra members, wrong types and missing required members fail,
// while optional members may be null or left out and a record may also come as a list.
TEST(FrozenReadingContext, ReadsOnlyTheDeclaredRecordsInEitherForm) {
  const AuditProject project = reconciled_project();
  struct Case {
    std::string name;
    std::function<void(json::Value&)> change;
    bool reads;
  };
  // Version 300, -1 and 1.5 fail as values the field cannot take, yet version 2 reads: whether the
  // version is the right one is settled by the selection check.
  const std::vector<Case> cases = {
      {"as written", {}, true},
      {"one extra member", [](json::Value& v) { object_of(v)["note"] = "x"; }, false},
      {"an extra member in the context", [](json::Value& v) { object_of(object_of(v)["context"])["x"] = 1; }, false},
      {"version 300", [](json::Value& v) { object_of(v)["version"] = 300; }, false},
      {"version -1", [](json::Value& v) { object_of(v)["version"] = -1; }, false},
      {"version 1.5", [](json::Value& v) { object_of(v)["version"] = 1.5; }, false},
      {"version 2 reads", [](json::Value& v) { object_of(v)["version"] = 2; }, true},
      {"comparisons null", [](json::Value& v) { object_of(v)["comparisons"] = nullptr; }, true},
      {"comparisons left out", [](json::Value& v) { object_of(v).erase("comparisons"); }, true},
      {"comparisons not a list", [](json::Value& v) { object_of(v)["comparisons"] = "none"; }, false},
      {"a row without accountName", [](json::Value& v) { object_of(array_of(object_of(v)["comparisons"])[0]).erase("accountName"); }, true},
      {"a row without accountCode", [](json::Value& v) { object_of(array_of(object_of(v)["comparisons"])[0]).erase("accountCode"); }, false},
      {"a flag that is text", [](json::Value& v) { object_of(array_of(object_of(v)["comparisons"])[0])["openingBlankReadAsNil"] = "true"; }, false},
      {"no actor", [](json::Value& v) { object_of(v).erase("actor"); }, false},
      {"the context as a list of five", [](json::Value& v) {
         // The list is built in full from this reference before the assignment replaces the object
         // it refers to. It must not be used after that statement.
         json::Object& c = object_of(object_of(v)["context"]);
         object_of(v)["context"] = json::Array{c["version"], c["projectId"], c["accountId"], c["snapshotId"], c["snapshotFingerprint"]};
       }, true},
      {"the context as a list of four", [](json::Value& v) {
         // The list form has no names to show what is missing, so one value too few must refuse
         // the record.
         json::Object& c = object_of(object_of(v)["context"]);
         object_of(v)["context"] = json::Array{c["version"], c["projectId"], c["accountId"], c["snapshotId"]};
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value value = evidence_value(project);
    // The case "as written" has an empty function, and calling that would throw.
    if (c.change) c.change(value);
    const auto checked = require_valid_reading_context(decode_frozen_reading_context(value));
    if (c.reads) {
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked);
    // The same code and message are expected for all refused cases, since the decoder's detail is
    // not passed on.
    EXPECT_EQ(checked.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", std::string(frozen_reading_invalid)));
  }
  // A null value must be refused like other malformed input, not read as an empty record.
  EXPECT_FALSE(require_valid_reading_context(decode_frozen_reading_context(json::Value(nullptr))));

  // The nine members as a list read as the object does; a null row text and
  // a missing flag read as absent and false.
  json::Value object = evidence_value(project);
  json::Object& o = object_of(object);
  // A list is read by position, so these must stand in the record's declared order. It is also
  // copied out before the erase further down alters the object.
  const json::Value list = json::Array{o["version"], o["context"], o["readingReference"], o["measureEvidence"],
                                       o["sourceFile"], o["sheetName"], o["actor"], o["reconciledAt"], o["comparisons"]};
  const auto from_list = decode_frozen_reading_context(list);
  ASSERT_TRUE(from_list) << from_list.error();
  EXPECT_EQ(*from_list, *decode_frozen_reading_context(object));
  // Removes the flag from the first row to show that a missing flag is accepted and read as false,
  // not refused.
  object_of(array_of(o["comparisons"])[0]).erase("openingBlankReadAsNil");
  const auto defaulted = decode_frozen_reading_context(object);
  ASSERT_TRUE(defaulted);
  EXPECT_FALSE((*defaulted->comparisons)[0].opening_blank_read_as_nil);
  EXPECT_EQ((*defaulted->comparisons)[0].account_name, std::nullopt);
}

// The snapshot's population without its unit at `at`.
void drop_unit(AuditProject& project, std::size_t at) {
  PopulationResult& population = project.finalised_snapshots[0].population;
  // The population holds its units in a shared wrapper, so the list is copied, edited and wrapped
  // anew instead of being changed in place.
  std::vector<PopulationUnit> units = population.units.get();
  // The selected-item count stays as it was, so the selection check gets past its size test and
  // fails on the lookup of the unit.
  units.erase(units.begin() + static_cast<std::ptrdiff_t>(at));
  population.units = SharedUnits(std::move(units));
}

// The snapshot's population with a second unit of the id of its unit at
// `at`, showing another account: before it when `first`, else last.
void repeat_unit(AuditProject& project, std::size_t at, bool first) {
  PopulationResult& population = project.finalised_snapshots[0].population;
  std::vector<PopulationUnit> units = population.units.get();
  // Copied before the insert, which may move the elements. The unit it was copied from must keep
  // its own account, or the two positions would not give different outcomes.
  PopulationUnit twin = units[at];
  twin.underlying_lines.front().normalized.edit().account_code = "9999";
  // Placed before the original, the twin is the first with that identifier and its account "9999"
  // is the one checked; placed last, it must be ignored.
  units.insert(first ? units.begin() + static_cast<std::ptrdiff_t>(at) : units.end(), std::move(twin));
  population.units = SharedUnits(std::move(units));
}

// Walks the refusals of the selection check one at a time and compares the exact message, so a
// check that moves ahead of another shows up as a changed message.
TEST(FrozenSelection, ProvesTheSampleAgainstItsNativeSnapshot) {
  const std::string differs = "The sample's reading, figures or paired context differ from the native frozen snapshot.";
  const std::string item = "A frozen selected item's identity, account or amount changed.";
  struct Case {
    std::string name;
    // Alters the snapshot after the evidence and workbook were made from it, which leaves them
    // describing the earlier state.
    std::function<void(AuditProject&)> native;
    // Alters what the caller hands in and leaves the snapshot alone.
    std::function<void(json::Value& evidence, json::Value& workbook)> change;
    std::optional<std::string> pair;
    std::string message;  // empty: passes
  };
  // Several cases depend on the order of the checks. An altered reading basis, for example, would
  // also make the evidence differ, but the snapshot's own disagreement must be reported first.
  const std::vector<Case> cases = {
      {"the sample as built", {}, {}, std::nullopt, ""},
      {"no comparisons given", {}, [](json::Value& e, json::Value&) { object_of(e).erase("comparisons"); }, std::nullopt, ""},
      {"comparisons [] against accounts", {}, [](json::Value& e, json::Value&) { object_of(e)["comparisons"] = json::Array{}; },
       std::nullopt, differs},
      {"frozen evidence version 2", {}, [](json::Value& e, json::Value&) { object_of(e)["version"] = 2; }, std::nullopt, differs},
      {"another current figure", {},
       [](json::Value& e, json::Value&) { object_of(array_of(object_of(e)["comparisons"])[1])["current"] = "-1000.01"; },
       std::nullopt, differs},
      {"a pair the snapshot does not have", {}, {}, "pair-1", differs},
      {"an unknown snapshot", {}, [](json::Value& e, json::Value&) { object_of(object_of(e)["context"])["snapshotId"] = "x"; },
       std::nullopt, "The native frozen snapshot is missing."},
      {"a reading basis the report does not have",
       [](AuditProject& p) { p.finalised_snapshots[0].trial_balance_reconciliation->reading_reference->basis = "opening_plus_movement"; },
       {}, std::nullopt, "The frozen reconciliation does not match its reading context."},
      {"another scope",
       [](AuditProject& p) { p.finalised_snapshots[0].trial_balance_reconciliation->scope_account_codes = std::vector<std::string>{"4100"}; },
       {}, std::nullopt, "The frozen reconciliation does not match its reading context."},
      {"no reading reference",
       [](AuditProject& p) { p.finalised_snapshots[0].trial_balance_reconciliation->reading_reference.reset(); },
       {}, std::nullopt, "This frozen snapshot has no accepted reading reference."},
      {"another run", {}, [](json::Value&, json::Value& w) { object_of(object_of(w)["selectionMemo"])["runId"] = "run-2"; },
       std::nullopt, "The directed sample's native run context changed."},
      {"another year", {}, [](json::Value&, json::Value& w) { object_of(object_of(w)["project"])["financialYearEnd"] = "2025-2-28"; },
       std::nullopt, "The directed sample belongs to another frozen project or reporting year."},
      {"an item id joined by _", {},
       [](json::Value&, json::Value& w) { object_of(array_of(object_of(w)["selectedItems"])[0])["selectedItemId"] = "run-1_run-1-unit-1"; },
       std::nullopt, item},
      {"another account", {},
       [](json::Value&, json::Value& w) { object_of(array_of(object_of(w)["selectedItems"])[0])["account"] = "4200"; },
       std::nullopt, item},
      {"an item listed twice", {},
       [](json::Value&, json::Value& w) {
         json::Array& items = array_of(object_of(w)["selectedItems"]);
         // Overwrites an item instead of adding one, so the count still matches and the repeat
         // itself has to be noticed.
         items[1] = items[0];
       },
       std::nullopt, item},
      {"an item fewer", {}, [](json::Value&, json::Value& w) { array_of(object_of(w)["selectedItems"]).pop_back(); },
       std::nullopt, "The frozen selected-item set changed."},
      {"an item outside the selection", {},
       [](json::Value&, json::Value& w) { object_of(array_of(object_of(w)["selectedItems"])[0])["populationItemId"] = "ghost"; },
       std::nullopt, "The sample contains an item outside its native selection."},
      {"no selection memo", {}, [](json::Value&, json::Value& w) { object_of(w).erase("selectionMemo"); }, std::nullopt,
       "Frozen selection metadata is missing."},
      {"the first selected unit not in the population", [](AuditProject& p) { drop_unit(p, 0); }, {}, std::nullopt,
       "The selected native unit is missing."},
      {"the last selected unit not in the population", [](AuditProject& p) { drop_unit(p, 1); }, {}, std::nullopt,
       "The selected native unit is missing."},
      {"a unit listed twice shows its first", [](AuditProject& p) { repeat_unit(p, 0, false); }, {}, std::nullopt, ""},
      {"a unit listed twice, another account first", [](AuditProject& p) { repeat_unit(p, 0, true); }, {}, std::nullopt,
       item},
  };
  // Evidence and workbook are both derived before either change runs; deriving them later would
  // carry the native change into both sides and hide the mismatch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuditProject project = reconciled_project();
    json::Value evidence = evidence_value(project);
    json::Value side = testing::side_for(project.project_id, project.finalised_snapshots[0]);
    // Copied out of the side, so a case edits a workbook of its own.
    json::Value workbook = object_of(side)["workbook"];
    if (c.native) c.native(project);
    if (c.change) c.change(evidence, workbook);
    const auto decoded = require_valid_reading_context(decode_frozen_reading_context(evidence));
    // The altered evidence must still decode. Otherwise the refusal would come from the decoder
    // and the case would prove nothing about the selection check.
    ASSERT_TRUE(decoded) << decoded.error().message;
    const auto checked = verify_frozen_selection(project, *decoded, workbook, c.pair);
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", c.message));
  }
}

// Changes the two texts that steer the derivation and leaves the report's figures alone, so the
// same balance of -900.00 moves between prior and opening.
TEST(FrozenReadingDerivation, ShowsPriorAndOpeningByTheTwoSwitches) {
  struct Case {
    std::string basis;
    std::string role;
    std::optional<std::string> prior;
    std::optional<std::string> opening;
  };
  // The rows show prior alone, both, and opening alone. The third is the one where the balance
  // must not also appear as a prior figure.
  const Case cases[] = {
      {"movement", "movement", "-900.00", std::nullopt},
      {"opening_plus_movement", "closing", "-900.00", "-900.00"},
      {"movement", "movementFromBalances", std::nullopt, "-900.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basis + " " + c.role);
    AuditProject project = reconciled_project();
    // A reference, so the edits below land in the project that the derivation then reads.
    auto& recon = *project.finalised_snapshots[0].trial_balance_reconciliation;
    recon.reading_reference->basis = c.basis;
    recon.measure_evidence->selection.current_role = c.role;
    const auto evidence = frozen_evidence_of(project.project_id, project.finalised_snapshots[0]);
    ASSERT_TRUE(evidence.has_value());
    EXPECT_EQ((*evidence->comparisons)[0].prior, c.prior);
    EXPECT_EQ((*evidence->comparisons)[0].opening, c.opening);
  }
  AuditProject bare = reconciled_project();
  // Without measure evidence there is no role to choose by, so the result must be empty and not
  // partly filled.
  bare.finalised_snapshots[0].trial_balance_reconciliation->measure_evidence.reset();
  EXPECT_FALSE(frozen_evidence_of(bare.project_id, bare.finalised_snapshots[0]).has_value());
}

// Codes are taken as written: " 1100" keeps its leading space, which a trimming reader would lose.
TEST(SamplingScope, ReadsTextsOnly) {
  const auto codes = read_sampling_account_codes(json::Array{"1000", " 1100"});
  ASSERT_TRUE(codes);
  EXPECT_EQ(*codes, (std::vector<std::string>{"1000", " 1100"}));
  // The number 1100 is not turned into the text "1100", and the valid code before it does not save
  // the list.
  const auto number = read_sampling_account_codes(json::Array{"1000", 1100});
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", "The sampling scope is invalid."));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
