/*
 * Tests the checks that hold a sample packet, as JSON, against the finalised runs of an
 * engagement, together with the smaller checks on qualified amounts and frozen trial balances.
 * Most tests are tables: check_cases builds a new engagement for a case, makes a packet from it,
 * applies the case's change, and compares the result with an exact code and message. The unchanged
 * default packet passes, so a refusal can be traced to what the case altered. The amount and trial
 * balance functions are also called directly, with hand-built rows and JSON.
 */
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;  // NOLINT: the fixture's builders

// Walks the path one key at a time and returns a reference into the packet itself, so assigning to
// the result edits the packet. What the walk has reached decides how a key is read: in {"sides",
// "0", "side"} the "0" is an index because sides is an array, while the other two are member
// names. An empty path gives back the value passed in. Use the reference before changing the
// containers it points into.
json::Value& at(json::Value& value, std::initializer_list<std::string_view> path) {
  json::Value* v = &value;
  for (std::string_view key : path) {
    if (v->is_array()) {
      // The key must start with a number here, since std::stoul throws on text such as "workbook".
      // The index is not compared with the array's length, so a case must name an element that its
      // packet has.
      v = &array_of(*v)[static_cast<std::size_t>(std::stoul(std::string(key)))];
    } else {
      v = &object_of(*v)[std::string(key)];
    }
  }
  return *v;
}

// The path leads to the object holding the member and the name comes separately, because removal
// has to be done on the parent. With {} as the path the member is taken from the packet's top
// level, as the "sides" and "pairId" cases do.
void erase(json::Value& value, std::initializer_list<std::string_view> path, const std::string& key) {
  object_of(at(value, path)).erase(key);
}

// The revenue engagement: one unpaired run ("run-1"), then a debit and a
// credit run paired as "pair-1" (stored debit first), and an expense
// account whose project is a group's.
Engagement revenue_engagement() {
  // Built anew on each call and returned by value, so a test may alter its copy freely. Some tests
  // reach run-1 as finalised_snapshots[0] of the revenue project, so further runs belong after it.
  Engagement e;
  AuditProject& revenue = e.add("revenue", "revenue-project");
  revenue.finalised_snapshots.push_back(snapshot_fixture("run-1", SignScope::All, std::nullopt, 2));
  revenue.finalised_snapshots.push_back(snapshot_fixture("run-dr", SignScope::Debits, "pair-1", 1));
  revenue.finalised_snapshots.push_back(snapshot_fixture("run-cr", SignScope::Credits, "pair-1", 2));
  AuditProject& group = e.add("opex", "opex::expenses::travel");
  FinalisedSelectionSnapshot travel = snapshot_fixture("run-travel", SignScope::Debits, std::nullopt, 1);
  travel.project_details.purpose.reset();
  group.finalised_snapshots.push_back(travel);
  // The plan links the group to its account: the parent is "opex", and "travel" is also the last
  // part of the project id "opex::expenses::travel".
  engagement::ExpensePlan plan;
  plan.parent_account_id = "opex";
  plan.groups.push_back(engagement::ExpenseGroup{"travel", "Travel", {"6100"}, std::nullopt});
  e.plans.push_back(plan);
  return e;
}

// One table row for check_cases. The tables fill these fields by position, so inserting or
// reordering a field shifts the meaning of the existing rows. Success is decided by an empty code
// alone; the message is then not compared.
struct Case {
  std::string name;
  // Receives the engagement as a mutable reference, so a case can add the runs its packet refers
  // to.
  std::function<json::Value(Engagement&)> packet;  // default: the unpaired run
  // Applied to the finished packet just before the check; when empty, the packet goes in as built.
  std::function<void(json::Value&)> change;
  std::string destination = "revenue";
  std::string code;  // empty: passes
  std::string message;
};

json::Value unpaired(Engagement& e) { return packet_for(e.project("revenue-project"), {"run-1"}); }
// The ids follow the stored order, debit before credit. The same two runs with run-cr first are
// refused, so this order is part of what makes the packet valid.
json::Value paired(Engagement& e) { return packet_for(e.project("revenue-project"), {"run-dr", "run-cr"}, "pair-1"); }

// Runs each row through verify_sample_packet. The optional prepare step alters the engagement
// before the packet is made, so packet and run both carry the alteration, whereas a row's change
// touches the packet alone and makes the two differ.
void check_cases(const std::vector<Case>& cases,
                 const std::function<void(Engagement&)>& prepare = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engagement for each case keeps runs added by one row, such as "run-2", from being
    // found by the next.
    Engagement e = revenue_engagement();
    if (prepare) prepare(e);
    json::Value packet = c.packet ? c.packet(e) : unpaired(e);
    if (c.change) c.change(packet);
    // Taken only after prepare and the packet builder have run, since either may add or replace
    // data in the engagement.
    const EngagementView view = e.view();
    const auto runs = verify_sample_packet(view, packet, c.destination);
    if (c.code.empty()) {
      EXPECT_TRUE(runs) << runs.error().code << ": " << runs.error().message;
      continue;
    }
    // A packet that passes by mistake has no error to read, so the assertion leaves the function
    // here. The remaining rows of that table are then not run, while a wrong code or message below
    // lets the loop go on.
    ASSERT_FALSE(runs);
    EXPECT_EQ(runs.error().code, c.code);
    EXPECT_EQ(runs.error().message, c.message);
    EXPECT_TRUE(runs.error().issues.empty());
  }
}

// The code shared by the refusals about identity, pairing and rows. Those cases are told apart by
// message alone, which is why the tables spell the messages out in full.
const std::string shared = "AUDIT_SHARED_READING_CONTEXT_INVALID";
const std::string rows_differ = "The sample rows or source evidence differ from the intended frozen run.";

// Checks what a passing packet yields: one resolved run per side, in the packet's order, so run-dr
// comes before run-cr. The single run also shows that the project "revenue-project" leads back to
// the account "revenue".
TEST(SamplePacket, ResolvesEachSideToOneFinalisedSnapshot) {
  Engagement e = revenue_engagement();
  const EngagementView view = e.view();
  const auto one = verify_sample_packet(view, unpaired(e), "revenue");
  ASSERT_TRUE(one) << one.error().message;
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].snapshot->snapshot_id, "snap-run-1");
  EXPECT_EQ((*one)[0].account->account_id, "revenue");

  const auto pair = verify_sample_packet(view, paired(e), "revenue");
  ASSERT_TRUE(pair) << pair.error().message;
  ASSERT_EQ(pair->size(), 2u);
  EXPECT_EQ((*pair)[0].snapshot->snapshot_id, "snap-run-dr");
  EXPECT_EQ((*pair)[1].snapshot->snapshot_id, "snap-run-cr");
}

// Each row departs from the valid unpaired packet in one place, and the message shows which check
// stopped it. An absent or null pairId means unpaired, but spaces or the number 7 are invalid. A
// missing list and an empty one give different messages. For a run whose scope is All, "Debits"
// passes while "CREDITS" and "credit" are refused. "Another paper" leaves the packet alone and
// changes only the destination.
TEST(SamplePacket, RefusesSidesThatDoNotCopyTheirRun) {
  check_cases({
      {"no sides", {}, [](json::Value& p) { erase(p, {}, "sides"); }, "revenue", shared, "The sample sides are missing."},
      {"sides not a list", {}, [](json::Value& p) { at(p, {"sides"}) = json::Object{}; }, "revenue", shared,
       "The sample sides are missing."},
      {"empty sides", {}, [](json::Value& p) { at(p, {"sides"}) = json::Array{}; }, "revenue", shared,
       "The sample contains no frozen sides."},
      {"pairId of spaces", {}, [](json::Value& p) { at(p, {"pairId"}) = "   "; }, "revenue", shared,
       "The native pair identity is invalid."},
      {"pairId not text", {}, [](json::Value& p) { at(p, {"pairId"}) = 7; }, "revenue", shared,
       "The native pair identity is invalid."},
      {"pairId null is unpaired", {}, [](json::Value& p) { at(p, {"pairId"}) = nullptr; }, "revenue", "", ""},
      {"pairId left out is unpaired", {}, [](json::Value& p) { erase(p, {}, "pairId"); }, "revenue", "", ""},
      {"no workbook", {}, [](json::Value& p) { erase(p, {"sides", "0"}, "workbook"); }, "revenue", shared,
       "The frozen workbook metadata is missing."},
      {"project id not text", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "project", "projectId"}) = 1; },
       "revenue", shared, "The originating native project identity is missing."},
      {"unknown project", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "project", "projectId"}) = "x"; },
       "revenue", shared, "The originating native project is missing or ambiguous."},
      {"no selection memo", {}, [](json::Value& p) { erase(p, {"sides", "0", "workbook"}, "selectionMemo"); },
       "revenue", shared, "The frozen selection identity is missing."},
      {"no run id", {}, [](json::Value& p) { erase(p, {"sides", "0", "workbook", "selectionMemo"}, "runId"); },
       "revenue", shared, "The native run identity is missing."},
      {"unknown run", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectionMemo", "runId"}) = "run-9"; },
       "revenue", shared, "The intended native frozen run is missing or ambiguous."},
      {"another snapshot fingerprint",
       {},
       [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectionMemo", "finalisedSnapshotFingerprint"}) = "x"; },
       "revenue", shared, "The directed sample's native frozen identity changed."},
      {"another record fingerprint",
       {},
       [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectionMemo", "sampleRunRecordFingerprint"}) = "x"; },
       "revenue", shared, "The directed sample's native frozen identity changed."},
      {"year end 2025-2-28",
       {},
       [](json::Value& p) { at(p, {"sides", "0", "workbook", "project", "financialYearEnd"}) = "2025-2-28"; },
       "revenue", shared, "The directed sample belongs to another client or reporting year."},
      {"another client", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "project", "entityName"}) = "Acme"; },
       "revenue", shared, "The directed sample belongs to another client or reporting year."},
      {"another paper", {}, {}, "other-income", shared, "The frozen run is directed at another working paper."},
      {"Debits matches sign scope all", {}, [](json::Value& p) { at(p, {"sides", "0", "side"}) = "Debits"; }, "revenue",
       "", ""},
      {"credits does not match sign scope all", {}, [](json::Value& p) { at(p, {"sides", "0", "side"}) = "CREDITS"; },
       "revenue", shared, "The directed sample side differs from its frozen run."},
      {"credit matches nothing", {}, [](json::Value& p) { at(p, {"sides", "0", "side"}) = "credit"; }, "revenue", shared,
       "The directed sample side differs from its frozen run."},
      {"a pair id on an unpaired run", {}, [](json::Value& p) { at(p, {"pairId"}) = "pair-1"; }, "revenue", shared,
       "The directed sample's native pair identity changed."},
  });
}

// A pair must contain both of its runs, in stored order, with matching sides. Two sides are not
// enough by themselves: run-dr given twice fails on pair identity, while run-dr alone fails as
// incomplete. The last two rows concern packets without a pair id, which must name exactly one
// run.
TEST(SamplePacket, ProvesPairsWhole) {
  check_cases({
      {"credit side first", [](Engagement& e) { return packet_for(e.project("revenue-project"), {"run-cr", "run-dr"}, "pair-1"); },
       {}, "revenue", shared, "The directed pair order differs from the saved frozen pair."},
      {"one side of the pair", [](Engagement& e) { return packet_for(e.project("revenue-project"), {"run-dr"}, "pair-1"); },
       {}, "revenue", shared, "The directed sample does not contain the complete native frozen pair."},
      {"the same snapshot twice",
       [](Engagement& e) { return packet_for(e.project("revenue-project"), {"run-dr", "run-dr"}, "pair-1"); },
       {}, "revenue", shared, "The directed sample's native pair identity changed."},
      {"a Credits side on a debit run",
       paired,
       [](json::Value& p) { at(p, {"sides", "0", "side"}) = "Credits"; },
       "revenue", shared, "The directed sample side differs from its frozen run."},
      {"two valid unpaired sides",
       [](Engagement& e) {
         json::Value p = unpaired(e);
         json::Value second = packet_for(e.project("revenue-project"), {"run-dr"});
         at(second, {"sides", "0", "side"}) = "debits";
         // A second unpaired run of the same project.
         FinalisedSelectionSnapshot extra = snapshot_fixture("run-2", SignScope::All, std::nullopt, 1);
         // The run is stored in the engagement as well, so the second side resolves and the
         // refusal can come only from the number of sides. Without this the case would stop at a
         // missing run.
         e.project("revenue-project").finalised_snapshots.push_back(extra);
         array_of(at(p, {"sides"})).push_back(side_for("revenue-project", extra));
         return p;
       },
       {}, "revenue", shared, "An unpaired packet must identify one native frozen run."},
      {"a second unpaired side is checked before the count",
       [](Engagement& e) {
         json::Value p = unpaired(e);
         json::Value copy = at(p, {"sides", "0"});
         // The first side still names run-1, which resolves. Expecting the missing-run message
         // therefore proves that the second side is looked up before the sides are counted;
         // otherwise the message about one native frozen run would appear.
         at(copy, {"workbook", "selectionMemo", "runId"}) = "run-9";
         array_of(at(p, {"sides"})).push_back(copy);
         return p;
       },
       {}, "revenue", shared, "The intended native frozen run is missing or ambiguous."},
  });
}

// One group's run may not stand in for the whole operating-expenses paper. The rule depends on the
// destination: the same travel packet passes when sent to other-expenses.
TEST(SamplePacket, RefusesOneExpenseGroupSavedAsTheWholePaper) {
  const std::string alone = "Save the complete expense paper from its group overview; one group cannot replace the whole paper.";
  check_cases({
      {"a group's run to operating-expenses",
       [](Engagement& e) { return packet_for(e.project("opex::expenses::travel"), {"run-travel"}); },
       {}, "operating-expenses", shared, alone},
      {"the general group's identity",
       [](Engagement& e) {
         json::Value p = packet_for(e.project("opex::expenses::travel"), {"run-travel"});
         // The engagement has no project with this id, yet the expected message is the one about
         // the complete paper and not the one about a missing project. The group refusal thus
         // comes before the project lookup.
         at(p, {"sides", "0", "workbook", "project", "projectId"}) = "opex::expenses::general";
         return p;
       },
       {}, "operating-expenses", shared, alone},
      {"the same run to another paper",
       [](Engagement& e) { return packet_for(e.project("opex::expenses::travel"), {"run-travel"}); },
       {}, "other-expenses", "", ""},
  });
}

// Amounts are compared by value but must be text: "1500" passes in another scale, "1500.01"
// differs, and the number 1500 is refused. Lines are compared in order, so swapping two lines of
// one unit is a difference even though the content is the same. An empty csvRecords list is also a
// difference, not a synonym for leaving the member out. The legacy row expects its own message,
// which shows that check runs ahead of the row comparison.
TEST(SamplePacket, ProvesTheSelectedItemsAndLinesAgainstTheRun) {
  check_cases({
      {"an amount in another scale", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectedItems", "0", "amount"}) = "1500"; },
       "revenue", "", ""},
      {"another amount", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectedItems", "0", "amount"}) = "1500.01"; },
       "revenue", shared, rows_differ},
      {"an amount as a number", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectedItems", "0", "amount"}) = 1500u; },
       "revenue", shared, rows_differ},
      {"a missing description", {}, [](json::Value& p) { erase(p, {"sides", "0", "workbook", "selectedItems", "0"}, "description"); },
       "revenue", shared, rows_differ},
      {"another line count", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectedItems", "1", "underlyingLineCount"}) = 1u; },
       "revenue", shared, rows_differ},
      {"another source row", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectedItems", "0", "source", "rowNumber"}) = 11u; },
       "revenue", shared, rows_differ},
      {"a csvRecords member without records",
       {},
       [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectedItems", "0", "source", "csvRecords"}) = json::Array{}; },
       "revenue", shared, rows_differ},
      {"two lines of one unit swapped",
       {},
       [](json::Value& p) { std::swap(at(p, {"sides", "0", "workbook", "underlyingLines", "1"}), at(p, {"sides", "0", "workbook", "underlyingLines", "2"})); },
       "revenue", shared, rows_differ},
      {"a line too few", {}, [](json::Value& p) { array_of(at(p, {"sides", "0", "workbook", "underlyingLines"})).pop_back(); },
       "revenue", shared, rows_differ},
      {"another worksheet name", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "project", "sourceWorksheetName"}) = "Sheet1"; },
       "revenue", shared, rows_differ},
      {"another mapping fingerprint", {}, [](json::Value& p) { at(p, {"sides", "0", "workbook", "selectionMemo", "mappingFingerprint"}) = "x"; },
       "revenue", shared, rows_differ},
      {"a legacy member is refused by the legacy packet check first",
       {},
       [](json::Value& p) { at(p, {"sides", "0", "workbook", "legacyAlignmentPopulation"}) = nullptr; },
       "revenue", shared, "Legacy evidence requires its supported versioned contract."},
  });
}

// Separates a null member from an absent one. With the descriptions removed from the run's lines,
// the packet built from it passes, but erasing the member from the first line is refused although
// the run has no text there either.
TEST(SamplePacket, NullDescriptionsPassWhereTheRunHasNone) {
  const auto no_description = [](Engagement& e) {
    AuditProject& p = e.project("revenue-project");
    FinalisedSelectionSnapshot& s = p.finalised_snapshots[0];
    // The units are copied out, edited, and put back as a new SharedUnits. The edited list has to
    // be assigned back at the end for the snapshot to hold it.
    std::vector<PopulationUnit> units = s.population.units.get();
    for (auto& unit : units) {
      for (auto& line : unit.underlying_lines) line.normalized.edit().description.reset();
    }
    s.population.units = SharedUnits(std::move(units));
  };
  check_cases({{"null descriptions", {}, {}, "revenue", "", ""},
               {"a missing description",
                {},
                [](json::Value& p) { erase(p, {"sides", "0", "workbook", "underlyingLines", "0"}, "description"); },
                "revenue", shared, rows_differ}},
              no_description);
}

// Builds a row with an amount basis. The evidence flag keeps two cases apart: evidence that exists
// but lists no cells, and no evidence at all. The row number 7 turns up again in the expected text
// "on row 7".
ImportedRow qualified(std::string currency, std::vector<core::AmountCell> cells, bool evidence = true) {
  ImportedRow row;
  core::interchange::AmountBasis basis;
  basis.currency = std::move(currency);
  row.normalized.source_amount_basis = basis;
  if (evidence) row.normalized.source_amount_evidence = core::AmountEvidence{7, std::move(cells), std::nullopt, 0};
  return row;
}

// The label is matched exactly, so "zar" is refused where "ZAR" passes, and the message repeats
// the label as written. USD without cells gets the unsupported code, which shows the label is
// judged before the cells. A cell with empty text still counts as a cell; an empty list or absent
// evidence does not. Rows without a basis pass.
TEST(QualifiedAmountEvidence, KeepsOnlyZarOrLcyWithTheirRawCells) {
  const std::string unsupported_zar =
      "This frozen run's amount basis is labelled zar. This export only preserves explicit ZAR or LCY amounts as shown. "
      "Nothing is converted. Keep the sealed Planner evidence.";
  const std::string missing =
      "This frozen run is missing the raw source amount cells beside its selected basis. The export will not drop them.";
  struct Row {
    std::string name;
    std::vector<ImportedRow> rows;
    std::string code;
    std::string message;
  };
  const Row cases[] = {
      {"no basis", {ImportedRow{}}, "", ""},
      {"ZAR with cells", {qualified("ZAR", {{1, "Debit", "5"}})}, "", ""},
      {"LCY with empty texts", {qualified("LCY", {{1, "Debit", ""}})}, "", ""},
      {"zar", {qualified("zar", {{1, "Debit", "5"}})}, "AUDIT_QUALIFIED_AMOUNT_EXPORT_UNSUPPORTED", unsupported_zar},
      {"USD", {qualified("USD", {})}, "AUDIT_QUALIFIED_AMOUNT_EXPORT_UNSUPPORTED",
       "This frozen run's amount basis is labelled USD. This export only preserves explicit ZAR or LCY amounts as shown. "
       "Nothing is converted. Keep the sealed Planner evidence."},
      {"no cells", {qualified("ZAR", {})}, "AUDIT_QUALIFIED_AMOUNT_EVIDENCE_MISSING", missing},
      {"no evidence", {qualified("ZAR", {}, false)}, "AUDIT_QUALIFIED_AMOUNT_EVIDENCE_MISSING", missing},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_qualified_amount_evidence(c.rows);
    if (c.code.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), CommandError(c.code, c.message));
  }
}

// Looks for the run's basis and raw cells in the packet's JSON. A basis without evidence is
// skipped here, though check_qualified_amount_evidence refuses the same row, so this check does
// not replace that one. Raw text must match exactly: "1 234,51" is not found where the packet
// holds "1 234,50". A cell with empty text passes even when its header, "Credit", is nowhere in
// the packet.
TEST(QualifiedBasisPacket, FindsTheBasisAndEveryRawCellInTheCompanionJson) {
  const std::string code = "AUDIT_QUALIFIED_BASIS_PACKET_INCOMPLETE";
  const json::Value carrying = json::Object{
      {"sourceAmountBasis", json::Object{{"currency", "ZAR"}}},
      {"sourceAmountEvidence", json::Object{{"cells", json::Array{json::Object{{"header", "Debit \"Dr\""}, {"text", "1 234,50"}}}}}}};
  // Holds the right values, "ZAR" and "1 234,50", but under other member names. It is refused once
  // a row has a basis with cells, so the values alone do not satisfy the check.
  const json::Value bare = json::Object{{"basis", "ZAR"}, {"cells", json::Array{"Debit", "1 234,50"}}};
  struct Row {
    std::string name;
    std::vector<ImportedRow> rows;
    // Points at one of the two packets above, which must outlive the table.
    const json::Value* packet;
    std::string message;  // empty: passes
  };
  const Row cases[] = {
      {"no basis reads nothing", {ImportedRow{}}, &bare, ""},
      {"a basis without evidence is skipped", {qualified("ZAR", {}, false)}, &bare, ""},
      {"the members are missing", {qualified("ZAR", {{1, "Debit", "1 234,50"}})}, &bare,
       "This frozen run's companion JSON must keep the selected amount basis and the raw source cells. The export will "
       "not drop them."},
      {"a header holding a double quote is found escaped", {qualified("ZAR", {{1, "Debit \"Dr\"", "1 234,50"}})},
       &carrying, ""},
      {"another qualifier", {qualified("LCY", {{1, "Debit \"Dr\"", "1 234,50"}})}, &carrying,
       "The companion JSON does not name the selected qualifier LCY."},
      {"a raw text that is absent", {qualified("ZAR", {{1, "Debit \"Dr\"", "1 234,51"}})}, &carrying,
       "The companion JSON is missing the raw source cell Debit \"Dr\" on row 7 (1 234,51)."},
      {"an empty raw text is not looked for", {qualified("ZAR", {{1, "Credit", ""}})}, &carrying, ""},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.name);
    // Made again for each case because the search text belongs to one packet, and the rows switch
    // between the two.
    PacketSearchText search(*c.packet);
    const auto checked = check_qualified_basis_packet(c.rows, search);
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), CommandError(code, c.message));
  }
}

// Shows that verify_sample_packet passes on the amount check's own code instead of the shared one.
// The replacement row does have a raw cell, so the lower-case label is the only ground for this
// refusal.
TEST(SamplePacket, ChecksTheQualifiedBasisOfEachRunUnderItsOwnCode) {
  const auto zar_rows = [](Engagement& e) {
    FinalisedSelectionSnapshot& s = e.project("revenue-project").finalised_snapshots[0];
    s.accepted_import.import.rows = SharedRows({qualified("zar", {{1, "Debit", "5"}})});
  };
  check_cases({{"a basis labelled zar", {}, {}, "revenue", "AUDIT_QUALIFIED_AMOUNT_EXPORT_UNSUPPORTED",
                "This frozen run's amount basis is labelled zar. This export only preserves explicit ZAR or LCY amounts "
                "as shown. Nothing is converted. Keep the sealed Planner evidence."}},
              zar_rows);
}

// The sides are tried in order and unusable ones are skipped without an error: the first workbook
// is text and the second has no trial balance. The third gives version 2, so version 3 in the
// fourth is not used. An empty list, or an object in place of a list, yields no value.
TEST(FrozenTrialBalance, IsTakenFromTheFirstSideThatHoldsOne) {
  const json::Value sides = json::Array{
      json::Object{{"workbook", "not an object"}},
      json::Object{{"workbook", json::Object{{"project", json::Object{}}}}},
      json::Object{{"workbook", json::Object{{"frozenTrialBalance", json::Object{{"version", 2u}}}}}},
      json::Object{{"workbook", json::Object{{"frozenTrialBalance", json::Object{{"version", 3u}}}}}},
  };
  const auto found = first_frozen_trial_balance(sides);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, json::Value(json::Object{{"version", 2u}}));
  EXPECT_FALSE(first_frozen_trial_balance(json::Array{}).has_value());
  EXPECT_FALSE(first_frozen_trial_balance(json::Object{}).has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
