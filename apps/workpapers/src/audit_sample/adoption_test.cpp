/*
 * Tests the adoption of sample packets, from single faults to whole grouped packets. Small
 * builders make a valid JSON packet, a test changes one part of it through references into the
 * value, and `adopt` writes it to bytes and runs `adopt_planner_sample`, so the strict reader
 * takes part each time. Frozen readings come from the planner's own fixtures, which keeps their
 * many linked fields consistent. Refusals are checked by code and sentence, and accepted packets
 * by the order and text of the values they give.
 */
#include "audit_sample/adoption.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/testing/handoff_fixtures.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace srv = sample_planning::shared_reading_verification;
using srv::testing::array_of;
using srv::testing::object_of;

// ---- Small packets ---------------------------------------------------------------

json::Value item(json::Value amount, std::string id = "S1", std::string account = "4100") {
  // A null amount leaves the key out, so passing `nullptr` tests an item that has no amount at
  // all.
  json::Object o{{"selectedItemId", std::move(id)}, {"account", std::move(account)}};
  if (!amount.is_null()) o.emplace("amount", std::move(amount));
  return o;
}

// The project id carries no expense marker, and there is no memo, evidence or frozen reading.
// Tests add those parts themselves.
json::Object workbook(json::Array items, std::string entity = "Acme (Pty) Ltd", std::string year_end = "2025-02-28") {
  return json::Object{{"project", json::Object{{"entityName", std::move(entity)},
                                               {"financialYearEnd", std::move(year_end)},
                                               {"projectId", "revenue-project"}}},
                      {"selectedItems", std::move(items)}};
}

json::Value side(std::string name, json::Object book) {
  return json::Object{{"side", std::move(name)}, {"workbook", std::move(book)}};
}

// There is no `accountCodes` key, so the scope of such a packet is derived from its evidence or
// its items unless a test sets one.
json::Value packet(json::Array sides, std::string destination = "revenue") {
  return json::Object{{"schema", "ledvik.auditSample.v1"}, {"destination", std::move(destination)},
                      {"sides", std::move(sides)}};
}

// A member the test knows is a text (aborts otherwise).
std::string text_at(const json::Value& v, std::string_view key) {
  // Aborts instead of returning an empty text, so a changed fixture cannot make two missing values
  // compare as equal.
  const json::Value* m = v.find(key);
  const std::string* t = m == nullptr ? nullptr : m->as_text();
  if (t == nullptr) std::abort();
  return *t;
}

std::string bytes_of(const json::Value& v) { return json::to_compact_text(v).value(); }

// Goes through bytes on purpose: the function under test starts from text, and the packet value
// stays with the caller for comparison afterwards.
Result<AdoptedSample, errors::CommandError> adopt(const json::Value& p, std::string_view kind = "revenue",
                                                  bool nested = false) {
  return adopt_planner_sample(bytes_of(p), nested, kind);
}

// Returns a reference into `p`, so an assignment through it changes the packet itself.
json::Value& workbook_of(json::Value& p, std::size_t side_index) {
  return object_of(array_of(object_of(p)["sides"])[side_index])["workbook"];
}

// The planner's frozen evidence of a reconciled revenue snapshot (reading
// version 3 of accounts 4100 and 4200 for Acme (Pty) Ltd, 2025-02-28).
json::Value frozen_value() {
  // The same snapshot and project id are used on every call, so two sides given this value hold
  // identical readings.
  const auto snapshot = srv::testing::reconciled_snapshot("run-1", sample_planning::SignScope::Debits, std::nullopt);
  return records::record_to_value(*srv::frozen_evidence_of("revenue-project", snapshot));
}

json::Value frozen_packet(bool second_frozen) {
  // The packet's entity, year end and destination match what the reading names; the scope codes
  // set on the next line complete the agreement that `check_frozen` demands.
  json::Value p = packet(json::Array{side("Debits", workbook({item("100")})), side("Credits", workbook({item("5")}))});
  object_of(p)["accountCodes"] = json::Array{"4100", "4200"};
  object_of(workbook_of(p, 0))["frozenTrialBalance"] = frozen_value();
  // With `second_frozen` false the credit side has no reading, which is the case that turns the
  // frozen checks off.
  if (second_frozen) object_of(workbook_of(p, 1))["frozenTrialBalance"] = frozen_value();
  return p;
}

// The other buckets are zero and the outcome is filled in, so a test that expects a refusal fails
// on the one value it changed.
json::Value evidence(std::string code, std::string trial_balance, std::string material_debits) {
  return json::Object{{"accountCode", std::move(code)},      {"materialDebits", std::move(material_debits)},
                      {"materialCredits", "0"},             {"nonMaterialDebits", "0"},
                      {"nonMaterialCredits", "0"},          {"trialBalance", std::move(trial_balance)},
                      {"outcome", "agrees"}};
}

void add_evidence(json::Value& p, std::size_t side_index, json::Array accounts) {
  // Replaces the side's whole `completeness` object, so a reconciliation has to be added after
  // this call.
  object_of(workbook_of(p, side_index))["completeness"] = json::Object{{"accounts", std::move(accounts)}};
}

const std::string read_failed(sample_read_failed_code);
const std::string not_a_packet(not_a_planner_packet_message);

// ---- Refusals ----------------------------------------------------------------------

TEST(SampleAdoption, RefusesEachFaultWithItsCodeAndSentence) {
  struct Case {
    std::string name;
    // A function that gives bytes, not a packet value, because some faults, such as a repeated key
    // or trailing text, exist only in the written form.
    std::function<std::string()> bytes;
    std::string kind;
    std::string code;
    std::string message;
  };
  const auto one_side = [] { return packet(json::Array{side("Debits", workbook({item("1")}))}); };
  // The returned function runs later, inside the loop over the cases, so it holds copies of both
  // the builder and the change.
  const auto changed = [one_side](std::function<void(json::Value&)> change) {
    return [one_side, change] {
      json::Value p = one_side();
      change(p);
      return bytes_of(p);
    };
  };
  const std::vector<Case> cases = {
      {"schema v2", changed([](json::Value& p) { object_of(p)["schema"] = "ledvik.auditSample.v2"; }), "revenue",
       read_failed, not_a_packet},
      {"no schema", changed([](json::Value& p) { object_of(p).erase("schema"); }), "revenue", read_failed,
       not_a_packet},
      {"revenue packet in the operating-expenses window", changed([](json::Value&) {}), "operating-expenses",
       read_failed, not_a_packet},
      {"empty sides", changed([](json::Value& p) { object_of(p)["sides"] = json::Array{}; }), "revenue",
       read_failed, not_a_packet},
      {"a side without workbook",
       changed([](json::Value& p) { array_of(object_of(p)["sides"]).push_back(json::Object{{"side", "Credits"}}); }),
       "revenue", read_failed, not_a_packet},
      {"a blank entity", [] { return bytes_of(packet(json::Array{side("Debits", workbook({}, "  "))})); }, "revenue",
       read_failed, not_a_packet},
      {"year ends differing by a trailing space",
       [] {
         // "2025-02-28 " is not blank, so it passes the test on the side itself and is refused on
         // comparison with the first side's year end.
         return bytes_of(packet(json::Array{side("Debits", workbook({})),
                                            side("Credits", workbook({}, "Acme (Pty) Ltd", "2025-02-28 "))}));
       },
       "revenue", read_failed, not_a_packet},
      {"sides of two entities",
       [] {
         // Each side is acceptable alone; the second one's entity differs from the header that the
         // first has set.
         return bytes_of(packet(json::Array{side("Debits", workbook({})), side("Credits", workbook({}, "Other"))}));
       },
       "revenue", read_failed, not_a_packet},
      {"a repeated key",
       [] { return std::string(R"({"schema":"ledvik.auditSample.v1","sides":[],"sides":[]})"); }, "revenue",
       read_failed, not_a_packet},
      {"trailing text", [one_side] { return bytes_of(one_side()) + "x"; }, "revenue", read_failed, not_a_packet},
      {"sides not an array", changed([](json::Value& p) { object_of(p)["sides"] = json::Object{}; }), "revenue",
       read_failed, not_a_packet},
      {"one expense group opened alone",
       [] {
         // The destination agrees with the window, so the marker in the project id is the one
         // thing left to refuse. The packet is opened as not nested.
         json::Value p = packet(json::Array{side("Debits", workbook({}))}, "operating-expenses");
         object_of(object_of(workbook_of(p, 0))["project"])["projectId"] = "opex::expenses::travel";
         return bytes_of(p);
       },
       "operating-expenses", std::string(expense_partial_sample_code), std::string(expense_partial_sample_message)},
      {"a signed packet without its population",
       changed([](json::Value& p) { object_of(p)["schema"] = "ledvik.auditSample.v2-signed-source"; }), "revenue",
       std::string(signed_source_unsupported_code), "Signed sample lacks its complete source population."},
      {"a signed marker in a plain packet",
       changed([](json::Value& p) {
         // The value is null, yet the key alone is enough for the signed-source check.
         // `transaction_of` would have skipped it, which shows that the earlier check is the one
         // that answers.
         object_of(array_of(object_of(workbook_of(p, 0))["selectedItems"])[0])["sourceSignedOccurrence"] = nullptr;
       }),
       "revenue", std::string(signed_source_unsupported_code),
       "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
       "relabelled."},
      // With a legacy population the schema is bound by the legacy check, not
      // by the plain schema rule: a v2 schema there is the legacy refusal.
      {"a legacy population under schema v2",
       changed([](json::Value& p) {
         // The population is an empty object, but the refusal still has the signed-source code,
         // because that check runs before the legacy population is read.
         object_of(p)["schema"] = "ledvik.auditSample.v2";
         object_of(p)["legacyAlignmentPopulation"] = json::Object{};
       }),
       "revenue", std::string(signed_source_unsupported_code),
       "Legacy selections require the dedicated Revenue sample contract."},
      {"two sides with different trial balances",
       [] {
         // The two sides differ in the trial balance of the same account, -1000.00 against
         // -999.00, so the buckets 100 and 50.5 are not added up.
         json::Value p = packet(json::Array{side("Debits", workbook({})), side("Credits", workbook({}))});
         add_evidence(p, 0, {evidence("4100", "-1000.00", "100")});
         add_evidence(p, 1, {evidence("4100", "-999.00", "50.5")});
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"a bucket that is not a decimal",
       [] {
         // The thousands separator makes the bucket unreadable. The same text as an item's amount
         // would become zero, but evidence is refused.
         json::Value p = packet(json::Array{side("Debits", workbook({}))});
         add_evidence(p, 0, {evidence("4100", "-1000.00", "1,000")});
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"evidence without its outcome",
       [] {
         // The key is removed before the entry goes into the packet, and every amount in it still
         // reads, so the missing outcome is what refuses it.
         json::Value e = evidence("4100", "-1000.00", "1");
         object_of(e).erase("outcome");
         json::Value p = packet(json::Array{side("Debits", workbook({}))});
         add_evidence(p, 0, {std::move(e)});
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"frozen on both sides without destination",
       [] {
         // A packet without frozen readings may leave out its destination. With both sides frozen
         // it is required.
         json::Value p = frozen_packet(true);
         object_of(p).erase("destination");
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"frozen reading version 4",
       [] {
         // Changes the second side only: the version is tested as each side is read, before the
         // sides are compared with one another.
         json::Value p = frozen_packet(true);
         object_of(object_of(object_of(workbook_of(p, 1))["frozenTrialBalance"])["readingReference"])["version"] = 4;
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"frozen scope not the reading's",
       [] {
         // Leaves 4200 out of the packet's scope while the readings still cover 4100 and 4200.
         json::Value p = frozen_packet(true);
         object_of(p)["accountCodes"] = json::Array{"4100"};
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"a frozen reading of another client",
       [] {
         // Both readings get the same wrong client, so they still match each other and the refusal
         // has to come from the comparison with the packet's header.
         json::Value p = frozen_packet(true);
         for (std::size_t s : {0u, 1u}) {
           object_of(object_of(object_of(workbook_of(p, s))["frozenTrialBalance"])["readingReference"])["clientName"] =
               "Other";
         }
         return bytes_of(p);
       },
       "revenue", read_failed, not_a_packet},
      {"ppe that is not a plan", changed([](json::Value& p) { object_of(p)["ppe"] = json::Object{{"treatment", 1}}; }),
       "revenue", read_failed, not_a_packet},
      {"sampling codes that are not texts",
       changed([](json::Value& p) { object_of(p)["samplingAccountCodes"] = json::Array{1}; }), "revenue", read_failed,
       not_a_packet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto adopted = adopt_planner_sample(c.bytes(), false, c.kind);
    // An assertion, because reading the error of an adopted sample makes no sense; it ends the
    // test at that case.
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error().code, c.code);
    EXPECT_EQ(adopted.error().message, c.message);
  }
}

// ---- Sides, amounts and materiality ----------------------------------------------------

TEST(SampleAdoption, SortsSidesByNameAndWritesAmountsNormalised) {
  struct SideCase {
    std::string name;
    bool credit;
  };
  // "CR" matches as a whole name once lower-cased and "Credit notes" by its substring. The empty
  // name and "dr" match neither and fall to the debits.
  for (const SideCase& c : std::vector<SideCase>{{"CR", true}, {"Credit notes", true}, {"Debits", false},
                                                 {"", false}, {"dr", false}}) {
    SCOPED_TRACE(c.name);
    auto adopted = adopt(packet(json::Array{side(c.name, workbook({item("1")}))}));
    ASSERT_TRUE(adopted) << adopted.error().message;
    // Both lists are counted, so a line that was put on the wrong side, or on both, shows up.
    EXPECT_EQ(adopted->credits.size(), c.credit ? 1u : 0u);
    EXPECT_EQ(adopted->debits.size(), c.credit ? 0u : 1u);
    const auto& line = c.credit ? adopted->credits.at(0) : adopted->debits.at(0);
    EXPECT_EQ(line.side, c.credit ? "credits" : "debits");
  }

  struct AmountCase {
    json::Value amount;
    std::string written;
  };
  // In order: a float loses its trailing zero, a text is trimmed and normalised, a thousands
  // separator does not read and gives zero, a null leaves the key out, a negative integer keeps
  // its sign, and a zero with decimals becomes "0".
  const std::vector<AmountCase> amounts = {
      {1250.50, "1250.5"}, {" 100.00 ", "100"}, {"1,000", "0"}, {nullptr, "0"}, {-7, "-7"}, {"0.000", "0"}};
  json::Array items;
  for (const AmountCase& c : amounts) items.push_back(item(c.amount));
  auto adopted = adopt(packet(json::Array{side("Debits", workbook(std::move(items)))}));
  ASSERT_TRUE(adopted) << adopted.error().message;
  // Unreadable amounts still give a line, so the counts match and the lines can be compared by
  // position.
  ASSERT_EQ(adopted->debits.size(), amounts.size());
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    SCOPED_TRACE(amounts[i].written);
    EXPECT_EQ(adopted->debits[i].amount, amounts[i].written);
    EXPECT_EQ(adopted->debits[i].difference, "0");
    EXPECT_TRUE(adopted->debits[i].ticks.empty());
  }
}

// The three amounts sit on and just below a limit of 1000, one of them negative, so both the
// inclusive comparison and the use of the absolute value are tested.
TEST(SampleAdoption, MarksMaterialItemsAgainstPerformanceMateriality) {
  struct Case {
    json::Value performance;
    std::vector<bool> material;  // for -1000, 999.99, 1000.00
  };
  // "0" switches marking off, "1000" and 1000 behave alike as text and number, and a text that is
  // not a decimal reads as zero and so marks nothing.
  const std::vector<Case> cases = {{"0", {false, false, false}},
                                   {"1000", {true, false, true}},
                                   {1000, {true, false, true}},
                                   {"not a figure", {false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(bytes_of(c.performance));
    // -1000 is material by its absolute value, 999.99 falls short by a cent, and 1000.00 equals
    // the limit.
    json::Object book = workbook({item("-1000"), item("999.99"), item("1000.00")});
    // The figures sit in the memo, the first place that `materiality_of` looks.
    book["selectionMemo"] = json::Object{{"performanceMateriality", c.performance}, {"materiality", 5000}};
    auto adopted = adopt(packet(json::Array{side("Debits", std::move(book))}));
    ASSERT_TRUE(adopted) << adopted.error().message;
    ASSERT_EQ(adopted->debits.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(adopted->debits[i].material, c.material[i]) << i;
    // The overall figure was given as a number and comes out as text.
    EXPECT_EQ(adopted->overall_materiality, "5000");
  }
}

TEST(SampleAdoption, APpePlanTakesTheAccountDefaults) {
  // Destination and window are both "ppe"; a difference between them would refuse the packet
  // before the plan is read.
  json::Value p = packet(json::Array{side("Debits", workbook({item("1")}))}, "ppe");
  // The account leaves out its suggested role and its confirmation, and the plan must still read,
  // with an empty text and false in their place.
  object_of(p)["ppe"] = json::Object{
      {"treatment", "exclude-accumulated-depreciation"},
      {"accounts", json::Array{json::Object{{"accountCode", "1100/AD"},
                                            {"accountName", "Plant AD"},
                                            {"netMovement", "-500"},
                                            {"role", "accumulated-depreciation"}}}}};
  auto adopted = adopt(p, "ppe");
  ASSERT_TRUE(adopted) << adopted.error().message;
  ASSERT_TRUE(adopted->ppe);
  EXPECT_EQ(adopted->ppe->treatment, "exclude-accumulated-depreciation");
  ASSERT_EQ(adopted->ppe->accounts.size(), 1u);
  EXPECT_EQ(adopted->ppe->accounts[0].role, "accumulated-depreciation");
  EXPECT_EQ(adopted->ppe->accounts[0].suggested_role, "");
  EXPECT_FALSE(adopted->ppe->accounts[0].confirmed);
}

TEST(SampleAdoption, ReadsItemFieldsProvenanceAndHeader) {
  // Three items with different gaps: the first has no `selectedItemId`, a blank population id and
  // a numeric reference; the second has a numeric id; the third is not an object.
  json::Object book = workbook({json::Object{{"sampleReference", "R-9"},
                                             {"populationItemId", "  "},
                                             {"transactionDate", "2025-01-31"},
                                             {"selectionMethod", "key"},
                                             {"description", "Sale"},
                                             {"reference", 7},
                                             {"account", " 4100 "},
                                             {"amount", "10"}},
                                json::Object{{"selectedItemId", 5}, {"sampleReference", "R-1"}, {"account", "4100"}},
                                "not an object"});
  // The empty seed should come out as absent, and the interval sits one level down in
  // `musDerivation`.
  book["selectionMemo"] = json::Object{{"runId", "run-1"},
                                       {"seed", ""},
                                       {"musDerivation", json::Object{{"samplingInterval", "250.00"}}},
                                       {"selectionFingerprint", "sel"}};
  book["plainSummary"] = json::Object{{"preparer", "AB"}};
  object_of(book["project"])["reviewer"] = "CD";
  // Placed on the project because the memo has no such key, which exercises the second place that
  // is searched. Overall materiality is in neither and so becomes "0".
  object_of(book["project"])["performanceMateriality"] = "750";
  json::Value p = packet(json::Array{side("Credits", std::move(book))});
  object_of(p)["pairId"] = "pair-1";
  object_of(p)["samplingAccountCodes"] = json::Array{"4100"};
  auto adopted = adopt(p);
  ASSERT_TRUE(adopted) << adopted.error().message;
  EXPECT_EQ(adopted->client_name, "Acme (Pty) Ltd");
  EXPECT_EQ(adopted->year_end, "2025-02-28");
  EXPECT_EQ(adopted->performance_materiality, "750");
  EXPECT_EQ(adopted->overall_materiality, "0");
  EXPECT_EQ(adopted->pair_id, "pair-1");
  EXPECT_EQ(adopted->sampling_account_codes, std::vector<std::string>{"4100"});
  // Three lines for three items: the text "not an object" is kept as a line of defaults.
  ASSERT_EQ(adopted->credits.size(), 3u);
  const SampleTransaction& first = adopted->credits[0];
  // Without a `selectedItemId` the sample reference serves as the id.
  EXPECT_EQ(first.id, "R-9");
  EXPECT_EQ(first.population_item_id, std::nullopt);
  EXPECT_EQ(first.date, "2025-01-31");
  EXPECT_EQ(first.entry_type, "key");
  EXPECT_EQ(first.description, "Sale");
  // The packet gave the number 7, and a reference that is not a text is left empty, not converted.
  EXPECT_EQ(first.reference, "");
  EXPECT_EQ(adopted->credits[1].id, "item");  // a number id wins over the reference, as "item"
  EXPECT_EQ(adopted->credits[2].id, "item");
  EXPECT_EQ(adopted->credits[2].amount, "0");
  // One side with a memo gives one provenance entry.
  ASSERT_EQ(adopted->sample_provenance.size(), 1u);
  const PlannerRunProvenance& run = adopted->sample_provenance[0];
  EXPECT_EQ(run.side, "credits");
  EXPECT_EQ(run.run_id, "run-1");
  EXPECT_EQ(run.seed, std::nullopt);
  // Provenance keeps the text as written, so the trailing zeros stay, unlike in amounts.
  EXPECT_EQ(run.sampling_interval, "250.00");
  EXPECT_EQ(run.finalised_by, "AB");
  EXPECT_EQ(run.reviewer, "CD");
  EXPECT_EQ(run.selection_fingerprint, "sel");
  // No scope and no evidence: the scope is the items' accounts, once each.
  EXPECT_EQ(adopted->account_codes, std::vector<std::string>{"4100"});
  // No side had an accounts list, so the evidence is absent, not an empty list.
  EXPECT_FALSE(adopted->account_evidence.has_value());
}

// ---- Account evidence --------------------------------------------------------------------

TEST(SampleAdoption, MergesAccountEvidenceAcrossSides) {
  json::Value p = packet(json::Array{side("Debits", workbook({})), side("Credits", workbook({}))});
  // "41-00" and "4100" fold to the same key. The first one listed is taken, so the 999 of the
  // later entry must not reach the sum.
  add_evidence(p, 0, {evidence("4200", "-5", "1"), evidence("41-00", "-1000.00", "100"),
                      evidence("4100", "-1.00", "999")});  // the same code again on this side: skipped
  // 4100 meets the "41-00" of the other side with an equal trial balance, so 100 + 50.5 gives
  // 150.5. The balance "1e2" is accepted with its exponent.
  add_evidence(p, 1, {evidence("4100", "-1000.00", "50.5"), evidence("4300", "1e2", "0")});
  // Added after `add_evidence`, which would have overwritten it. Both sides hold an equal value,
  // so one copy is expected.
  object_of(object_of(workbook_of(p, 1))["completeness"])["recon"] = json::Object{{"agrees", true}};
  object_of(object_of(workbook_of(p, 0))["completeness"])["recon"] = json::Object{{"agrees", true}};
  auto adopted = adopt(p);
  ASSERT_TRUE(adopted) << adopted.error().message;
  ASSERT_TRUE(adopted->account_evidence.has_value());
  ASSERT_EQ(adopted->account_evidence->size(), 3u);
  // It comes first although 4200 was listed before it, because the evidence is ordered by folded
  // code. The spelling is the one of the side that was read first.
  EXPECT_EQ((*adopted->account_evidence)[0].account_code, "41-00");
  EXPECT_EQ((*adopted->account_evidence)[0].material_debits, "150.5");
  EXPECT_EQ((*adopted->account_evidence)[1].account_code, "4200");
  // Checked by codes alone, 4300 would not show that its balance is kept as written; "1e2" does.
  EXPECT_EQ((*adopted->account_evidence)[2].trial_balance, "1e2");
  // The packet has no scope, so the codes come from the evidence keys: "4100", not the "41-00"
  // that was written.
  EXPECT_EQ(adopted->account_codes, (std::vector<std::string>{"4100", "4200", "4300"}));
  EXPECT_EQ(adopted->planner_reconciliation.size(), 1u);

  // A scope list keeps evidence of other codes out.
  object_of(p)["accountCodes"] = json::Array{" 4200 ", "", 7};
  auto scoped = adopt(p);
  ASSERT_TRUE(scoped) << scoped.error().message;
  // Evidence for 4100 and 4300 still has to read, but it is then left out by the scope.
  ASSERT_EQ(scoped->account_evidence->size(), 1u);
  EXPECT_EQ((*scoped->account_evidence)[0].account_code, "4200");
  EXPECT_EQ(scoped->account_codes, std::vector<std::string>{"4200"});

  // An empty accounts list still makes the evidence present.
  json::Value empty = packet(json::Array{side("Debits", workbook({}))});
  add_evidence(empty, 0, {});
  auto none = adopt(empty);
  ASSERT_TRUE(none) << none.error().message;
  // Compared with an empty list, which an absent value would not equal.
  EXPECT_EQ(none->account_evidence, std::vector<PlannerAccountEvidence>{});
}

// ---- Frozen trial balances -----------------------------------------------------------------

TEST(SampleAdoption, ChecksFrozenReadingsOnlyWhenEverySideHasOne) {
  auto both = adopt(frozen_packet(true));
  ASSERT_TRUE(both) << both.error().message;
  ASSERT_EQ(both->frozen_trial_balances.size(), 2u);
  // The names are the lower-cased ones, though the packet says "Debits" and "Credits".
  EXPECT_EQ(both->frozen_trial_balances[0].side, "debits");
  EXPECT_EQ(both->frozen_trial_balances[1].side, "credits");
  // A freshly built packet serves as the expected value, so the kept workbook must equal the
  // original whole, its frozen reading included.
  json::Value expected = frozen_packet(true);
  EXPECT_EQ(both->frozen_trial_balances[0].workbook, workbook_of(expected, 0));

  // One side frozen: no frozen check, so neither destination nor scope is needed.
  json::Value one = frozen_packet(false);
  object_of(one).erase("destination");
  // 9999 is outside the reading's scope, so this packet would be refused if the frozen checks ran.
  object_of(one)["accountCodes"] = json::Array{"9999"};
  auto adopted = adopt(one);
  ASSERT_TRUE(adopted) << adopted.error().message;
  // The one reading is still handed on, even though it was not checked against the packet.
  EXPECT_EQ(adopted->frozen_trial_balances.size(), 1u);

  // A numeric destination is ignored unless the frozen checks need it.
  object_of(one)["destination"] = 3;
  EXPECT_TRUE(adopt(one));
  json::Value numeric = frozen_packet(true);
  object_of(numeric)["destination"] = 3;
  // The same number that passed above is refused here, because `check_frozen` needs a text.
  EXPECT_FALSE(adopt(numeric));
}

// One pair of codes is tried under both reading versions; only the fold that the version selects
// differs.
TEST(SampleAdoption, FoldsScopeCodesByTheReadingVersion) {
  for (std::uint64_t version : {2u, 3u}) {
    SCOPED_TRACE(version);
    json::Value p = frozen_packet(true);
    // "AB-12" and "ab 12" are the same code under the compact fold and two codes under the plain
    // one.
    object_of(p)["accountCodes"] = json::Array{"AB-12", "ab 12"};
    for (std::size_t s : {0u, 1u}) {
      auto& reference = object_of(object_of(object_of(workbook_of(p, s))["frozenTrialBalance"])["readingReference"]);
      // Changed on both sides alike, since readings that differ from each other would be refused
      // for that reason instead.
      reference["version"] = version;
      reference["scopeAccountCodes"] = json::Array{"AB-12", "ab 12"};
    }
    auto adopted = adopt(p);
    if (version == 2) {
      // Version 2 folds the two codes together, so the second counts as a repeat within the
      // packet's scope and refuses it.
      ASSERT_FALSE(adopted);
      EXPECT_EQ(adopted.error().code, read_failed);
    } else {
      ASSERT_TRUE(adopted) << adopted.error().message;
      // Version 3 keeps them apart, and they come out in the packet's order and spelling.
      EXPECT_EQ(adopted->account_codes, (std::vector<std::string>{"AB-12", "ab 12"}));
    }
  }
}

// ---- The planner's own packet ------------------------------------------------------------

TEST(SampleAdoption, AdoptsThePlannersHandOffPacketWhole) {
  sample_planning::project::AuditProject project;
  project.project_id = "revenue-project";
  project.finalised_snapshots.push_back(srv::testing::reconciled_snapshot("run-1", sample_planning::SignScope::Debits, std::nullopt));
  json::Value p = srv::testing::packet_for(project, {"run-1"});
  // Taken from the same snapshot as the packet, so the reading's client, year end and scope belong
  // to this sample.
  const auto frozen = srv::frozen_evidence_of(project.project_id, project.finalised_snapshots[0]);
  ASSERT_TRUE(frozen.has_value());
  object_of(workbook_of(p, 0))["frozenTrialBalance"] = records::record_to_value(*frozen);
  // Must equal the scope of the reading, as the one side is frozen and the checks therefore run.
  object_of(p)["accountCodes"] = json::Array{"4100", "4200"};

  auto adopted = adopt(p);
  ASSERT_TRUE(adopted) << adopted.error().message;
  const json::Array& items = array_of(object_of(workbook_of(p, 0))["selectedItems"]);
  // Without this the loop below could pass without comparing anything.
  ASSERT_FALSE(items.empty());
  ASSERT_EQ(adopted->debits.size(), items.size());
  EXPECT_TRUE(adopted->credits.empty());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(adopted->debits[i].id, text_at(items[i], "selectedItemId"));
    EXPECT_EQ(adopted->debits[i].population_item_id, text_at(items[i], "populationItemId"));
    // The packet's text may carry trailing zeros that the adopted amount has lost, so both are
    // brought to the normalised form.
    EXPECT_EQ(adopted->debits[i].amount, Decimal::parse(text_at(items[i], "amount")).value().to_normalized_text());
  }
  EXPECT_EQ(adopted->client_name, "Acme (Pty) Ltd");
  EXPECT_EQ(adopted->year_end, "2025-02-28");
  ASSERT_EQ(adopted->frozen_trial_balances.size(), 1u);
  // The reading was written to JSON and decoded again; equality shows that nothing was lost on the
  // way.
  EXPECT_EQ(adopted->frozen_trial_balances[0].reading, *frozen);
  ASSERT_EQ(adopted->sample_provenance.size(), 1u);
  EXPECT_EQ(adopted->sample_provenance[0].run_id, "run-1");
  EXPECT_EQ(adopted->sample_provenance[0].sample_run_record_fingerprint, "record-run-1");
  EXPECT_EQ(adopted->account_codes, (std::vector<std::string>{"4100", "4200"}));
  // Empty for a packet that was not grouped.
  EXPECT_TRUE(adopted->expense_groups.empty());
}

// Both sides of a finalised pair, each frozen from its own snapshot: one
// reading, two snapshot identities in the contexts.
json::Value paired_packet() {
  // Two snapshots under one pair id, debits first; the run ids passed to `packet_for` follow the
  // same order.
  sample_planning::project::AuditProject project;
  project.project_id = "revenue-project";
  project.finalised_snapshots.push_back(srv::testing::reconciled_snapshot("run-d", sample_planning::SignScope::Debits, "PAIR-1"));
  project.finalised_snapshots.push_back(srv::testing::reconciled_snapshot("run-c", sample_planning::SignScope::Credits, "PAIR-1"));
  json::Value p = srv::testing::packet_for(project, {"run-d", "run-c"}, "PAIR-1");
  // The index picks both the snapshot and the side, so each side gets the reading of its own run.
  // A mixed-up order would attach the wrong one.
  for (std::size_t s : {0u, 1u}) {
    const auto frozen = srv::frozen_evidence_of(project.project_id, project.finalised_snapshots[s]);
    // Aborts because this is a helper that returns a packet and has no test result to report
    // through.
    if (!frozen) std::abort();
    object_of(workbook_of(p, s))["frozenTrialBalance"] = records::record_to_value(*frozen);
  }
  object_of(p)["accountCodes"] = json::Array{"4100", "4200"};
  return p;
}

json::Object& frozen_of(json::Value& p, std::size_t side_index) {
  return object_of(object_of(workbook_of(p, side_index))["frozenTrialBalance"]);
}

// Two sides of a pair may differ in the snapshot id and fingerprint of their contexts and in
// nothing else. The first half accepts that difference, the second refuses five others.
TEST(SampleAdoption, AdoptsAPairWhoseSidesAreFrozenFromTheirOwnSnapshots) {
  json::Value p = paired_packet();
  // Guards the test itself: if the fixtures gave both sides one snapshot, adoption would say
  // nothing about the tolerance.
  ASSERT_NE(object_of(frozen_of(p, 0)["context"])["snapshotId"], object_of(frozen_of(p, 1)["context"])["snapshotId"]);
  auto adopted = adopt(p);
  ASSERT_TRUE(adopted) << adopted.error().message;
  ASSERT_EQ(adopted->frozen_trial_balances.size(), 2u);
  // Each reading keeps its own snapshot id; the comparison replaces it in a copy only.
  EXPECT_EQ(adopted->frozen_trial_balances[0].reading.context.snapshot_id, "snap-run-d");
  EXPECT_EQ(adopted->frozen_trial_balances[1].reading.context.snapshot_id, "snap-run-c");
  EXPECT_EQ(adopted->pair_id, "PAIR-1");
  EXPECT_FALSE(adopted->debits.empty());
  EXPECT_FALSE(adopted->credits.empty());

  // Anything else that differs between the sides is another reading.
  const std::vector<std::pair<std::string, std::function<void(json::Object&)>>> changes = {
      {"actor", [](json::Object& f) { f["actor"] = "CD"; }},
      {"reconciled at", [](json::Object& f) { f["reconciledAt"] = "2025-03-11T09:00:00+02:00"; }},
      {"sheet", [](json::Object& f) { f["sheetName"] = "TB2"; }},
      {"context project", [](json::Object& f) { object_of(f["context"])["projectId"] = "other-project"; }},
      {"reading", [](json::Object& f) { object_of(f["readingReference"])["readingId"] = std::string(64, 'b'); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Built anew for every change, so the faults do not add up.
    json::Value changed = paired_packet();
    // Only the second side is changed, so it no longer equals the first once the snapshot names
    // have been set aside.
    change(frozen_of(changed, 1));
    auto refused = adopt(changed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, read_failed);
    EXPECT_EQ(refused.error().message, not_a_packet);
  }
}

// ---- Expense groups ------------------------------------------------------------------------

json::Value group_packet(const std::string& code, const std::string& year_end, json::Array sides_of_group) {
  // One group's embedded packet: its scope is the single code, and every side gets the same year
  // end, so a mismatch can arise only between groups.
  json::Value inner = packet(std::move(sides_of_group), "operating-expenses");
  object_of(inner)["accountCodes"] = json::Array{code};
  for (json::Value& s : array_of(object_of(inner)["sides"])) {
    auto& project = object_of(object_of(object_of(s)["workbook"])["project"]);
    project["financialYearEnd"] = year_end;
    // The marker makes this packet refusable on its own and acceptable only as a nested one.
    project["projectId"] = "opex::expenses::" + code;
  }
  return inner;
}

// Builds the outer packet from the inner ones, repeating their sides and codes at the top in group
// order. A test that changes a side inside a group therefore has to change the copy at the top
// too.
json::Value grouped(std::vector<json::Value> inner_packets) {
  json::Array entries;
  json::Array sides;
  json::Array codes;
  for (std::size_t g = 0; g < inner_packets.size(); ++g) {
    json::Value& inner = inner_packets[g];
    const json::Array& inner_codes = array_of(object_of(inner)["accountCodes"]);
    for (const json::Value& s : array_of(object_of(inner)["sides"])) sides.push_back(s);
    for (const json::Value& c : inner_codes) codes.push_back(c);
    // `inner_codes` refers into `inner`, so it has to be copied before the move. The braced list
    // guarantees this, as its parts are evaluated from left to right.
    entries.push_back(json::Object{{"groupId", "G" + std::to_string(g + 1)},
                                   {"name", "Group " + std::to_string(g + 1)},
                                   {"accountCodes", inner_codes},
                                   {"packet", std::move(inner)}});
  }
  return json::Object{{"schema", "ledvik.auditSample.v2-expense-groups"},
                      {"destination", "operating-expenses"},
                      {"accountCodes", std::move(codes)},
                      {"sides", std::move(sides)},
                      {"expenseGroups", std::move(entries)}};
}

// Group one has both sides, group two a credit side only. The top-level sides are thus 0 and 1 for
// the first group and 2 for the second, an index the later tests rely on.
json::Value two_groups(const std::string& second_year_end = "2025-02-28") {
  json::Object g1_debits = workbook({item("1", "G1-D", "6100")});
  g1_debits["selectionMemo"] = json::Object{{"runId", "g1-dr"}};
  json::Object g1_credits = workbook({item("2", "G1-C", "6100")});
  g1_credits["selectionMemo"] = json::Object{{"runId", "g1-cr"}};
  json::Object g2_credits = workbook({item("3", "G2-C", "6200")});
  g2_credits["selectionMemo"] = json::Object{{"runId", "g2-cr"}};
  // Only the second group has evidence, which shows that a group without any adds nothing to the
  // combined list.
  g2_credits["completeness"] = json::Object{{"accounts", json::Array{evidence("6200", "10", "3")}}};
  return grouped({group_packet("6100", "2025-02-28",
                               json::Array{side("Debits", std::move(g1_debits)), side("Credits", std::move(g1_credits))}),
                  group_packet("6200", second_year_end, json::Array{side("Credits", std::move(g2_credits))})});
}

// The run ids and item ids name their group, so the order of the combined lists can be read off
// directly.
TEST(ExpenseGroupAdoption, CombinesTheGroupsInPacketOrder) {
  json::Value p = two_groups();
  // Set on the embedded packet of the first group, not on the outer one.
  object_of(object_of(array_of(object_of(p)["expenseGroups"])[0])["packet"])["pairId"] = "pair-g1";
  // A group's pair identity stays with the group.
  auto adopted = adopt(p, "operating-expenses");
  ASSERT_TRUE(adopted) << adopted.error().message;
  // One credit from each group, the first group's ahead of the second's.
  ASSERT_EQ(adopted->credits.size(), 2u);
  EXPECT_EQ(adopted->credits[0].id, "G1-C");
  EXPECT_EQ(adopted->credits[1].id, "G2-C");
  ASSERT_EQ(adopted->debits.size(), 1u);
  // One entry for each of the three sides, in group order and then in side order.
  ASSERT_EQ(adopted->sample_provenance.size(), 3u);
  EXPECT_EQ(adopted->sample_provenance[0].run_id, "g1-dr");
  EXPECT_EQ(adopted->sample_provenance[1].run_id, "g1-cr");
  EXPECT_EQ(adopted->sample_provenance[2].run_id, "g2-cr");
  EXPECT_EQ(adopted->account_codes, (std::vector<std::string>{"6100", "6200"}));
  ASSERT_TRUE(adopted->account_evidence.has_value());
  // The single entry is the second group's evidence for 6200.
  EXPECT_EQ(adopted->account_evidence->size(), 1u);
  EXPECT_TRUE(adopted->frozen_trial_balances.empty());
  // The combined sample has no pair id even though its first group, from which it was copied,
  // does.
  EXPECT_EQ(adopted->pair_id, std::nullopt);
  ASSERT_EQ(adopted->expense_groups.size(), 2u);
  EXPECT_EQ(adopted->expense_groups[0].identity.group_id, "G1");
  EXPECT_EQ(adopted->expense_groups[0].handoff.credits.size(), 1u);
  EXPECT_EQ(adopted->expense_groups[0].handoff.pair_id, "pair-g1");
  EXPECT_EQ(adopted->expense_groups[1].identity.account_codes, std::vector<std::string>{"6200"});
  // Still filled after combining: the groups keep their own lists and the combined sample holds
  // copies.
  EXPECT_FALSE(adopted->expense_groups[1].handoff.account_evidence->empty());
}

// Covers which refusal wins when a grouped packet has a fault, and that a group's own code reaches
// the caller unchanged.
TEST(ExpenseGroupAdoption, RefusesAsTheGroupsDo) {
  struct Case {
    std::string name;
    std::function<json::Value()> packet;
    std::string kind;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"in the revenue window, before any group is read",
       [] {
         // A group that would refuse with its own code: the window refuses first.
         json::Value p = two_groups();
         // The marker goes into the second group and, two lines on, into its copy at index 2 of
         // the top sides, so the two stay alike.
         auto& inner = object_of(object_of(array_of(object_of(p)["expenseGroups"])[1])["packet"]);
         object_of(object_of(array_of(inner["sides"])[0])["workbook"])["signedAmountBasis"] = "x";
         object_of(object_of(array_of(object_of(p)["sides"])[2])["workbook"])["signedAmountBasis"] = "x";
         return p;
       },
       "revenue", read_failed, not_a_packet},
      {"groups of two year ends", [] { return two_groups("2024-02-29"); }, "operating-expenses", read_failed,
       not_a_packet},
      {"a group's signed-source refusal passes through",
       [] {
         // The same change as in the first case, now in the right window, so the group is read and
         // its own refusal comes out.
         json::Value p = two_groups();
         // The grouped packet carries every group's sides again at the top.
         auto& inner = object_of(object_of(array_of(object_of(p)["expenseGroups"])[1])["packet"]);
         object_of(object_of(array_of(inner["sides"])[0])["workbook"])["signedAmountBasis"] = "x";
         object_of(object_of(array_of(object_of(p)["sides"])[2])["workbook"])["signedAmountBasis"] = "x";
         return p;
       },
       "operating-expenses", std::string(signed_source_unsupported_code),
       "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
       "relabelled."},
      {"a partition that does not hold",
       [] {
         json::Value p = two_groups();
         // The outer scope now lacks 6200, which the second group still claims.
         object_of(p)["accountCodes"] = json::Array{"6100"};
         return p;
       },
       "operating-expenses", read_failed, not_a_packet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto adopted = adopt(c.packet(), c.kind);
    // Reports under the case name set just above, which tells the read failures apart, as they
    // share one code and sentence.
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error().code, c.code);
    EXPECT_EQ(adopted.error().message, c.message);
  }
}

// The combined sample drops the frozen readings, because each one covers the scope of its own
// group and not the joined scope.
TEST(ExpenseGroupAdoption, KeepsFrozenReadingsInTheGroupsOnly) {
  json::Value p = two_groups();
  const auto frozen_for = [](const std::string& code) {
    json::Value frozen = frozen_value();
    auto& reference = object_of(object_of(frozen)["readingReference"]);
    // The fixture's reading was made for revenue accounts; its destination and scope must fit the
    // group's packet or the frozen checks would refuse it.
    reference["destination"] = "operating-expenses";
    reference["scopeAccountCodes"] = json::Array{code};
    return frozen;
  };
  const std::vector<std::string> codes = {"6100", "6100", "6200"};  // the top sides, group by group
  for (std::size_t g = 0; g < 2; ++g) {
    auto& inner = object_of(object_of(array_of(object_of(p)["expenseGroups"])[g])["packet"]);
    // Every side of a group gets a reading, so the checks do run on each embedded packet.
    for (json::Value& s : array_of(inner["sides"])) {
      object_of(object_of(s)["workbook"])["frozenTrialBalance"] = frozen_for(g == 0 ? "6100" : "6200");
    }
  }
  // Repeats the readings on the top-level sides, so that these still equal the ones embedded in
  // the groups.
  for (std::size_t s = 0; s < codes.size(); ++s) {
    object_of(object_of(array_of(object_of(p)["sides"])[s])["workbook"])["frozenTrialBalance"] = frozen_for(codes[s]);
  }
  auto adopted = adopt(p, "operating-expenses");
  ASSERT_TRUE(adopted) << adopted.error().message;
  EXPECT_TRUE(adopted->frozen_trial_balances.empty());
  ASSERT_EQ(adopted->expense_groups.size(), 2u);
  // Two for the first group, which has a debit and a credit side, and one for the second, which
  // has credits only.
  EXPECT_EQ(adopted->expense_groups[0].handoff.frozen_trial_balances.size(), 2u);
  EXPECT_EQ(adopted->expense_groups[1].handoff.frozen_trial_balances.size(), 1u);
}

// One packet is adopted twice with only the `nested` flag changed, so the flag alone accounts for
// the difference.
TEST(ExpenseGroupAdoption, AcceptsAGroupPacketOnlyNested) {
  json::Value inner = group_packet("6100", "2025-02-28", json::Array{side("Debits", workbook({item("1")}))});
  auto alone = adopt(inner, "operating-expenses");
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error().code, expense_partial_sample_code);
  auto nested = adopt(inner, "operating-expenses", true);
  EXPECT_TRUE(nested) << nested.error().message;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
