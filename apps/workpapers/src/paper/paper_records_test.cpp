/*
 * Checks how a Paper is read from JSON and written back out. Most tests build their input with
 * paper_with, which lays extra members over a minimal paper, and pass it through two routes:
 * paper_from_text on the raw text, and paper_from_value on a strictly parsed value. read_ok and
 * expect_refused hold both routes to the same outcome, so a test states its expectation once. The
 * resulting Paper is then examined field by field, as the compact reply, or as the stored form
 * with its optional schema wrapper. The tests share constant strings and helpers but no changing
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "paper/paper_document.hpp"
#include "paper/testing/record_checks.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// The 13 members a paper must have, and nothing else.
const std::string kRecon =
    R"({"materialDebits":"0","materialCredits":"0","nonMaterialDebits":"0","nonMaterialCredits":"0",)"
    R"("leadSheetTotal":"0","difference":"0","items":[],"agrees":true})";
const std::string kSystem = R"({"whoResponsible":"","whatTheySell":"","recognition":"","controls":""})";

// Leaves out the outer braces so that paper_with can add them. Several tests edit this text by
// searching for an exact piece and replacing a fixed number of characters, such as 12 for
// `"revision":0` and 18 for `"reference":"700",`. A change to the spacing, order or values here
// has to be carried into those calls.
std::string required_members() {
  return R"("reference":"700","title":"Revenue occurrence","procedures":[],"trialBalance":[],"recon":)" + kRecon +
         R"(,"credits":[],"debits":[],"cutoff":[],"notes":[],"system":)" + kSystem +
         R"(,"conclusion":"","sampledThroughPlanner":false,"revision":0)";
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so need
// a void function. The static empty object gives the failing case something valid to refer to. On
// success the reference points into `value`, which must outlive it.
const json::Object& object_of(const json::Value& value) {
  static const json::Object none;
  const json::Object* object = value.as_object();
  EXPECT_NE(object, nullptr);
  return object != nullptr ? *object : none;
}

// Falls back like object_of, so a value of the wrong kind yields an empty array and a recorded
// failure. Callers check the size before they index into the result.
const json::Array& array_of(const json::Value& value) {
  static const json::Array none;
  const json::Array* array = value.as_array();
  EXPECT_NE(array, nullptr);
  return array != nullptr ? *array : none;
}

// The minimal paper with `extra` members added, or put in place of the
// required ones of the same name.
std::string paper_with(std::string_view extra = {}) {
  const std::string base = "{" + required_members() + "}";
  // With no extras the text comes back byte for byte in the order of required_members, and the
  // tests that cut pieces out of it depend on that. With extras it is parsed and written again, so
  // the layout may differ.
  if (extra.empty()) return base;
  auto members = json::read_strict_json_value(base);
  auto added = json::read_strict_json_value("{" + std::string(extra) + "}");
  // Both halves go through the strict reader, so a slip in `extra`, or a key repeated inside it,
  // fails here with the offending text instead of passing for a refusal by the paper readers.
  EXPECT_TRUE(members && added) << extra;
  if (!members || !added) return base;
  json::Object object = object_of(*members);
  // Assigning over an existing key keeps the keys unique. An extra `"revision":4294967295` takes
  // the place of the required `"revision":0`, where a plain insert would have kept the 0.
  for (const auto& [key, value] : object_of(*added)) object.insert_or_assign(key, value);
  return *json::to_compact_text(json::Value(std::move(object)));
}

std::string pretty(const json::Value& value) { return *json::to_pretty_text(value); }

using record_checks::replaced;

// The paper read both ways; both must agree on success and on the paper.
struct Both {
  // The two results can fail with different messages when the text itself is at fault, because the
  // value route meets the strict JSON reader before any paper reader. A repeated key is such a
  // case.
  Result<Paper> text;
  Result<Paper> value;
};
Both read_both(std::string_view text) {
  auto parsed = json::read_strict_json_value(text);
  // A failed parse becomes the value route's own error, so callers can inspect both results in the
  // same way without asking which stage refused.
  Result<Paper> from_value = parsed ? paper_from_value(*parsed) : Result<Paper>(fail(parsed.error()));
  return {paper_from_text(text), std::move(from_value)};
}

Paper read_ok(std::string_view text) {
  Both both = read_both(text);
  EXPECT_TRUE(both.text) << (both.text ? "" : both.text.error());
  EXPECT_TRUE(both.value) << (both.value ? "" : both.value.error());
  // A default Paper lets the calling test run on after the failures recorded above. It also keeps
  // the comparisons below from reading a result that holds no paper.
  if (!both.text || !both.value) return Paper{};
  EXPECT_EQ(*both.text, *both.value);
  // The reply and the stored value are the same whichever reader read the paper.
  EXPECT_EQ(*paper_reply_text(*both.text), *paper_reply_text(*both.value));
  EXPECT_EQ(pretty(paper_to_value(*both.text)), pretty(paper_to_value(*both.value)));
  return std::move(both.text).value();
}

// Both readers refuse, each message starting with `message`.
void expect_refused(std::string_view text, std::string_view message) {
  SCOPED_TRACE(std::string(text.substr(0, 200)));
  Both both = read_both(text);
  // These return from this helper alone, so a caller looping over cases still goes on to the next
  // one. They must come before the error() calls, which are meant for a failed result.
  ASSERT_FALSE(both.text);
  ASSERT_FALSE(both.value);
  // Only the start is compared, so a case may leave out what follows, such as a position in the
  // text or the rest of a list of variants.
  EXPECT_EQ(both.text.error().substr(0, message.size()), message) << both.text.error();
  EXPECT_EQ(both.value.error().substr(0, message.size()), message) << both.value.error();
}

// Follows the iteration order of json::Object, which is not the order of the reply: the lists
// expected from here are alphabetical, while the reply begins with `reference`. Tests of written
// order use reply_keys instead.
std::vector<std::string> keys_of(const json::Value& value) {
  std::vector<std::string> keys;
  for (const auto& [key, member] : object_of(value)) keys.push_back(key);
  return keys;
}

// Keys of an object in the order the compact reply writes them.
std::vector<std::string> reply_keys(std::string_view reply_object) {
  std::vector<std::string> keys;
  // Depth is 1 directly inside the outer object, so keys of nested records, at depth 2 or more,
  // are left out.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < reply_object.size(); ++i) {
    const char c = reply_object[i];
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') --depth;
    else if (c == '"') {
      // Jumps over the whole string, so brackets inside it do not disturb the depth. The string is
      // taken to end at the next quote, so the input must not contain escaped quotes.
      const std::size_t end = reply_object.find('"', i + 1);
      // A colon straight after the closing quote marks a key, while a string value is followed by
      // a comma or a bracket. This relies on the compact form having no space before the colon.
      if (depth == 1 && reply_object[end + 1] == ':') keys.emplace_back(reply_object.substr(i + 1, end - i - 1));
      i = end;
    }
  }
  return keys;
}

// The nine gained keys are the members with defaults that are written even when the input lacks
// them: 13 required plus 9 gives the 22 counted below. Other members, such as `ppe` and
// `accountEvidence`, stay out of the reply while absent.
TEST(PaperDocument, RequiredMembersAloneTakeTheDefaultsAndGainNineKeys) {
  const Paper paper = read_ok(paper_with());
  EXPECT_EQ(paper.movement_percent, "10");
  EXPECT_EQ(paper.movement_of_pm_percent, "10");
  EXPECT_EQ(paper.recon_source, "");
  EXPECT_EQ(paper.ledger_source, "");
  EXPECT_EQ(paper.planner_update_notice, "");
  EXPECT_FALSE(paper.recon_review_required);
  EXPECT_FALSE(paper.planner_replacement_pending);
  EXPECT_FALSE(paper.apply_isa240_revised);
  EXPECT_FALSE(paper.account_evidence);
  EXPECT_FALSE(paper.ppe);
  EXPECT_TRUE(paper.expense_groups.empty());

  const std::vector<std::string> expected = {
      "reference",     "title",       "procedures",   "trialBalance", "reconReviewRequired",
      "reconSource",   "ledgerMoved", "ledgerSource", "plannerUpdateNotice", "plannerReplacementPending",
      "recon",         "credits",     "debits",       "cutoff",       "notes",
      "system",        "conclusion",  "sampledThroughPlanner", "movementPercent", "movementOfPmPercent",
      "applyIsa240Revised", "revision"};
  EXPECT_EQ(reply_keys(*paper_reply_text(paper)), expected);
  EXPECT_EQ(keys_of(paper_to_value(paper)).size(), 22u);
  // A paper with no expense groups and no source populations needs no schema wrapper.
  EXPECT_FALSE(paper_document_schema(paper));
}

TEST(PaperDocument, RefusalsNameTheFirstOffendingKey) {
  // The offset found in one paper_with() result holds for the other because both calls return
  // identical text. The 13 characters include the leading comma, so the object stays valid JSON
  // without its last member.
  const std::string without_revision = paper_with().replace(paper_with().find(R"(,"revision":0)"), 13, "");
  expect_refused(without_revision, "missing field `revision`");
  std::string without_both = without_revision;
  // With both `reference` and `revision` gone, the message must name `reference`, the earlier of
  // the two. The 18 characters include the trailing comma, since this member stands first.
  without_both.replace(without_both.find(R"("reference":"700",)"), 18, "");
  expect_refused(without_both, "missing field `reference`");

  struct Case {
    std::string text;
    std::string message;
  };
  // The revision cases step just outside u32: below zero, a fraction, and 4294967296, which is one
  // more than the largest value. The last case shows that a member with a default may be left out
  // but may not be null.
  const Case cases[] = {
      {paper_with().replace(paper_with().find(R"("revision":0)"), 12, R"("revision":-1)"),
       "invalid value: integer `-1`, expected u32"},
      {paper_with().replace(paper_with().find(R"("revision":0)"), 12, R"("revision":1.5)"),
       "invalid type: floating point `1.5`, expected u32"},
      {paper_with().replace(paper_with().find(R"("revision":0)"), 12, R"("revision":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {"[]", "invalid length 5, expected struct Paper with 37 elements"},
      {"\"paper\"", "invalid type: string \"paper\", expected struct Paper"},
      {paper_with(R"("movementPercent":null)"), "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) expect_refused(c.text, c.message);

  // A repeated key: the text reader names the member, the strict reader refuses the text.
  const Both twice = read_both(paper_with().replace(paper_with().find(R"("title")"), 7, R"("title":"again","title")"));
  // The two routes word this differently, so expect_refused cannot be used. The edit is made on
  // the text because a json::Object built by paper_with could not carry `title` twice.
  ASSERT_FALSE(twice.text);
  ASSERT_FALSE(twice.value);
  EXPECT_EQ(twice.text.error().rfind("duplicate field `title` at line 1", 0), 0u) << twice.text.error();
  EXPECT_EQ(twice.value.error().rfind("Duplicate JSON object key is not supported", 0), 0u) << twice.value.error();

  // A paper may also arrive as an array of its members by position. This one has six elements,
  // more than the empty array above, yet is still too short. Just the common tail of the message
  // is checked.
  const Both short_array = read_both(R"([null,[],[],null,null,"700"])");
  ASSERT_FALSE(short_array.text);
  EXPECT_NE(short_array.text.error().find("expected struct Paper with 37 elements"), std::string::npos)
      << short_array.text.error();
  EXPECT_NE(short_array.value.error().find("expected struct Paper with 37 elements"), std::string::npos);
}

TEST(PaperDocument, RevisionTakesTheWholeUnsignedRange) {
  // 4294967295 is 2^32 - 1, the largest u32, and must be read without wrapping or being refused.
  // The first value beyond it is among the refusals above.
  const Paper paper =
      read_ok(paper_with().replace(paper_with().find(R"("revision":0)"), 12, R"("revision":4294967295)"));
  EXPECT_EQ(paper.revision, 4294967295u);
}

TEST(PaperDocument, UnknownKeysAreDroppedAndKeptValuesSurvive) {
  // `schema` is not a member of the paper itself, so it is dropped without an error. The
  // reconciliation entries are free-form JSON, and their mixed kinds, nesting and order must come
  // back unchanged.
  const Paper paper = read_ok(paper_with(
      R"("schema":"ledvik.statementPaper.v9","plannerReconciliation":[{"a":{"b":[1,2.5,"x",null]}},"text",7,[[]],true])"));
  const std::string reply = *paper_reply_text(paper);
  EXPECT_EQ(reply.find("\"schema\""), std::string::npos);
  EXPECT_NE(reply.find(R"("plannerReconciliation":[{"a":{"b":[1,2.5,"x",null]}},"text",7,[[]],true])"),
            std::string::npos)
      << reply;
  ASSERT_EQ(paper.planner_reconciliation.size(), 5u);
}

TEST(PaperDocument, EmptySampleEvidenceListsAreNotWritten) {
  const Paper paper = read_ok(paper_with(R"("exclusions":[],"sampleProvenance":[],"plannerReconciliation":[])"));
  EXPECT_TRUE(paper.exclusions.empty() && paper.sample_provenance.empty() && paper.planner_reconciliation.empty());
  // An empty list leaves no trace, so the reply equals that of a paper which never had the member.
  EXPECT_EQ(*paper_reply_text(paper), *paper_reply_text(read_ok(paper_with())));
  const std::string reply = *paper_reply_text(read_ok(paper_with(
      R"("exclusions":[{"id":"e","name":"","amount":"","amountBasis":"","ownerReference":""}],)"
      R"("sampleProvenance":[{"side":"debits"}],"plannerReconciliation":[0])")));
  // Once filled, the lists are written, with `plannerReconciliation` ahead of `sampleProvenance`
  // although the input had them the other way round.
  EXPECT_NE(reply.find(R"("plannerReconciliation":[0],"sampleProvenance":[{"side":"debits"}])"), std::string::npos)
      << reply;
  EXPECT_NE(reply.find(R"("exclusions":[{"id":"e","name":"","amount":"","amountBasis":"","ownerReference":"",)"
                       R"("evidenceStatus":"unverified"}])"),
            std::string::npos)
      << reply;
}

TEST(PaperDocument, AccountEvidenceEmptyDiffersFromAbsent) {
  // The outer optional carries meaning here: an empty list is written back as `[]`, while null and
  // a missing key both read as absent and write nothing. Treating empty as absent would lose that
  // difference.
  const Paper empty = read_ok(paper_with(R"("accountEvidence":[])"));
  ASSERT_TRUE(empty.account_evidence);
  EXPECT_NE(paper_reply_text(empty)->find(R"("accountEvidence":[])"), std::string::npos);
  for (const std::string& text : {paper_with(R"("accountEvidence":null)"), paper_with()}) {
    const Paper absent = read_ok(text);
    EXPECT_FALSE(absent.account_evidence);
    EXPECT_EQ(paper_reply_text(absent)->find("accountEvidence"), std::string::npos);
  }
}

TEST(PaperDocument, NullOptionalRecordsReadAsAbsent) {
  const Paper paper = read_ok(paper_with(
      R"("ppe":null,"procedureBasis":null,"expenseProgram":null,"trialBalanceProvenance":null,)"
      R"("trialBalanceUnavailableReason":null,"manualTrialBalanceEvidence":null)"));
  EXPECT_FALSE(paper.ppe || paper.procedure_basis || paper.expense_program || paper.trial_balance_provenance ||
               paper.trial_balance_unavailable_reason || paper.manual_trial_balance_evidence);
  EXPECT_EQ(*paper_reply_text(paper), *paper_reply_text(read_ok(paper_with())));
  // `ledgerMoved` is a list with a default, not an optional record, so it may be missing but null
  // is refused.
  expect_refused(paper_with(R"("ledgerMoved":null)"), "invalid type: null, expected a sequence");
}

TEST(PaperDocument, StoredFormChoosesItsWrapper) {
  Paper plain = read_ok(paper_with());
  ExpensePaperGroup group;
  group.group_id = "g1";
  group.name = "Repairs";
  group.paper = plain;
  group.paper.legacy_alignment_population = core::LegacyPopulation{};  // a group's paper is never wrapped

  Paper retired_only = plain;
  retired_only.retired_expense_groups.push_back(group);
  // A retired group alone is enough to call for the groups wrapper. The population inside the
  // group's own paper has no say in the choice, which looks at the outer paper.
  EXPECT_EQ(paper_document_schema(retired_only), expense_groups_schema);

  Paper both_sources = plain;
  both_sources.legacy_alignment_population = core::LegacyPopulation{};
  both_sources.signed_source_population = core::SignedPopulation{};
  // When both populations are present the legacy wrapper wins, so the signed schema is chosen just
  // when the signed population stands alone.
  EXPECT_EQ(paper_document_schema(both_sources), legacy_alignment_schema);

  Paper signed_only = plain;
  signed_only.signed_source_population = core::SignedPopulation{};
  EXPECT_EQ(paper_document_schema(signed_only), signed_source_schema);

  const json::Value document = paper_document_value(retired_only);
  EXPECT_EQ(keys_of(document), (std::vector<std::string>{"paper", "schema"}));
  // Refers into `document`, as do the references below, so `document` has to stay alive until the
  // end of the test.
  const json::Value& stored_paper = object_of(document).at("paper");
  const json::Array& retired = array_of(object_of(stored_paper).at("retiredExpenseGroups"));
  ASSERT_EQ(retired.size(), 1u);
  const json::Value& group_paper = object_of(retired[0]).at("paper");
  EXPECT_EQ(object_of(group_paper).count("schema"), 0u);
  EXPECT_EQ(object_of(group_paper).count("legacyAlignmentPopulation"), 1u);

  // What the stored writer writes, both readers read back to the same paper.
  const std::string stored = pretty(stored_paper);
  // Feeds the readers the inner paper, not the document around it, since `paper` and `schema`
  // belong to the wrapper.
  EXPECT_EQ(read_ok(stored), retired_only);
  EXPECT_EQ(read_ok(pretty(paper_to_value(both_sources))), both_sources);
}

// The nested records through a whole paper: what each writes, defaults and refuses.
const std::string kProcedure =
    R"({"id":"agree-tb","number":"1","wording":"Agree","source":"ISA 500","destination":"recon",)"
    R"("answerMode":"checkbox","applicable":true,"custom":false,"completeness":false,"response":"",)"
    R"("naReason":"","ticked":false)";
const std::string kInstall = R"({"origin":"builtIn","sha256":"ab","title":"Lib","schemaVersion":2})";
// Like kProcedure, this is left without its closing brace so that a test can append optional
// members before closing it. kInstall is complete and is used as it stands.
const std::string kLine =
    R"({"id":"line-1","side":"credit","material":false,"date":"2025-01-02","entryType":"random",)"
    R"("description":"Sale","reference":"INV1","amount":"10.00","account":"4000 Sales","ticks":[],)"
    R"("noteRef":"","difference":"")";

// The stored text is written straight from the paper, the same bytes as its
// document's value written pretty: bare, in each wrapper, with groups nested
// and with the nested records a paper can hold.
TEST(PaperDocument, StoredTextIsTheDocumentWrittenPretty) {
  const Paper plain = read_ok(paper_with());
  ExpensePaperGroup group;
  group.group_id = "g1";
  // Quotes, an ampersand and, in the title below, a two-byte UTF-8 letter and a newline exercise
  // the escaping, where two separate writers could easily drift apart.
  group.name = "Repairs \"&\" maintenance";
  group.account_codes = {"6100", "6000"};
  group.paper = plain;
  group.paper.legacy_alignment_population = core::LegacyPopulation{};
  group.paper.title = "Groep \xc3\xa9\n";

  Paper grouped = plain;
  grouped.expense_groups.push_back(group);
  grouped.retired_expense_groups.push_back(group);
  Paper legacy = plain;
  legacy.legacy_alignment_population = core::LegacyPopulation{};
  legacy.signed_source_population = core::SignedPopulation{};
  Paper signed_only = plain;
  signed_only.signed_source_population = core::SignedPopulation{};
  const Paper nested = read_ok(paper_with(
      R"("procedures":[)" + kProcedure + R"(,"contentStatus":"proposed"}],)" +
      R"("procedureBasis":{"framework":"ifrs","yearEnd":"2026-02-28","presentation":"ifrs18",)"
      R"("library":)" + kInstall + R"(,"libraryTrust":"Built into this app"},)" +
      R"("ppe":{"writtenOff":[{"id":"a","name":"Lathe","code":"L1","cost":"100","inUse":true,"comment":""}]},)" +
      R"("credits":[)" + kLine + R"(,"populationItemId":"p1"}],"accountEvidence":[],)" +
      R"("plannerReconciliation":[{"z":1,"a":[true,null,-2.5,"x"]},7],"revision":4294967295,)" +
      R"("exclusions":[{"id":"e","name":"Payroll","amount":"","amountBasis":"","ownerReference":"500"}])"));

  const struct {
    const char* name;
    const Paper* paper;
  } cases[] = {{"bare", &plain}, {"groups", &grouped}, {"legacy", &legacy}, {"signed", &signed_only},
               {"nested records", &nested}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = paper_document_text(*c.paper);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, pretty(paper_document_value(*c.paper)));
  }

  Paper not_utf8 = plain;
  // The byte 0xFF never occurs in valid UTF-8, so the text cannot be written and the result must
  // be a failure rather than broken output.
  not_utf8.conclusion = "\xff";
  EXPECT_FALSE(paper_document_text(not_utf8));
}

TEST(PaperRecords, NestedDefaultsAndOmissions) {
  const Paper paper = read_ok(paper_with(
      R"("procedures":[)" + kProcedure + R"(,"applicability":null,"contentStatus":"proposed","defaultApplicable":true}],)" +
      R"("procedureBasis":{"framework":"ifrs","yearEnd":"2026-02-28","presentation":"ifrs18","presentationEarly":false,)"
      R"("library":)" + kInstall + R"(,"libraryTrust":"Built into this app"},)" +
      R"("ppe":{},)" + R"("credits":[)" + kLine + R"(,"populationItemId":null}],)" +
      R"("exclusions":[{"id":"exclusion-1","name":"Payroll","amount":"","amountBasis":"","ownerReference":"500"}])"));
  ASSERT_EQ(paper.procedures.size(), 1u);
  EXPECT_EQ(paper.procedures[0].content_status, SingleValueStatus::Proposed);
  ASSERT_TRUE(paper.procedure_basis);
  EXPECT_EQ(paper.procedure_basis->library.installed_on, "");
  EXPECT_EQ(keys_of(install_record_to_value(paper.procedure_basis->library)),
            (std::vector<std::string>{"installedOn", "origin", "schemaVersion", "sha256", "title"}));
  // An empty object still makes the record present, unlike null, and its members are then filled
  // from defaults.
  ASSERT_TRUE(paper.ppe);
  EXPECT_FALSE(paper.credits[0].population_item_id);
  EXPECT_EQ(paper.exclusions[0].evidence_status, EvidenceStatus::Unverified);

  const std::string reply = *paper_reply_text(paper);
  // The checks from here cover two groups. Null optionals are left out, and so are
  // `presentationEarly` at false and `defaultApplicable` at true, even though the input spelled
  // them out. Members such as `earlyAdoption` and `installedOn` are written with their defaults
  // although the input lacked them.
  EXPECT_EQ(reply.find("presentationEarly"), std::string::npos);
  EXPECT_NE(reply.find(R"("earlyAdoption":false)"), std::string::npos);
  EXPECT_NE(reply.find(R"("installedOn":"")"), std::string::npos);
  EXPECT_NE(reply.find(R"("pending":[],"history":[])"), std::string::npos);
  EXPECT_EQ(reply.find("defaultApplicable"), std::string::npos);
  EXPECT_EQ(reply.find("applicability"), std::string::npos);
  EXPECT_NE(reply.find(R"("contentStatus":"proposed")"), std::string::npos);
  EXPECT_EQ(reply.find("populationItemId"), std::string::npos);
  EXPECT_NE(reply.find(R"("evidenceStatus":"unverified")"), std::string::npos);
  const std::size_t ppe_at = reply.find(R"("ppe":{)");
  ASSERT_NE(ppe_at, std::string::npos);
  // An offset of 6 lands on the opening brace of `"ppe":{`. The cut runs to the end of the reply,
  // and members after the closing brace sit at depth 0, so they are not collected. The exact list
  // holds as long as no member after `ppe` has an object as its direct value.
  const std::vector<std::string> ppe_keys = reply_keys(reply.substr(ppe_at + 6));
  EXPECT_EQ(ppe_keys, (std::vector<std::string>{"registerMode", "separateWorkingPaper", "ldgCarryingAmount",
                                                "tbDepreciation", "recalculatedDepreciation", "populationTreatment",
                                                "excludedAccounts", "reconcilingItems", "writtenOff",
                                                "existenceSample", "completenessSample", "depreciationLines"}));

  // The same paper with every optional nested member back: the written-off
  // asset's key order, a PPE asset's defaults.
  const Paper ppe = read_ok(paper_with(
      R"("ppe":{"writtenOff":[{"id":"asset-1","name":"Lathe","code":"L1","cost":"100","inUse":true,"comment":""}],)"
      R"("existenceSample":[{"id":"asset-2","name":"Van","code":"V1","purchaseDate":"","cost":"5"}],)"
      R"("reconcilingItems":[{"id":"recon-1","description":"x","amount":""}]})"));
  const std::string ppe_reply = *paper_reply_text(ppe);
  // A written-off asset puts `purchaseDate` and `carryingAmount` before `id`, while a sampled
  // asset has `purchaseDate` after `code`. The sampled one also gains `ticks` and `comment` by
  // default, though a written-off asset without `comment` is refused.
  EXPECT_NE(ppe_reply.find(R"({"purchaseDate":"","carryingAmount":"","id":"asset-1")"), std::string::npos)
      << ppe_reply;
  EXPECT_NE(ppe_reply.find(R"({"carryingAmount":"","id":"asset-2","name":"Van","code":"V1","purchaseDate":"",)"
                           R"("cost":"5","ticks":[],"comment":""})"),
            std::string::npos)
      << ppe_reply;
}

TEST(PaperRecords, NestedRefusals) {
  struct Case {
    std::string extra;
    std::string message;
  };
  // Booleans are not taken from strings, and variant names are case-sensitive. `"ppe":[1]` is read
  // by position, so its complaint is about the first member, whereas `"ppe":"none"` is no record
  // at all. The `applicability`, `effective` and `trialBalanceProvenance` records refuse unknown
  // keys, unlike the paper, which drops them.
  const Case cases[] = {
      {R"("ppe":{"writtenOff":[{"id":"a","name":"n","code":"c","cost":"1","inUse":"true","comment":""}]})",
       R"(invalid type: string "true", expected a boolean)"},
      {R"("ppe":{"writtenOff":[{"id":"a","name":"n","code":"c","cost":"1","inUse":true}]})",
       "missing field `comment`"},
      {R"("ppe":{"reconcilingItems":[{"id":"recon-1","description":"x"}]})", "missing field `amount`"},
      {R"("ppe":[1])", "invalid type: integer `1`, expected a string"},
      {R"("ppe":"none")", R"(invalid type: string "none", expected struct PpePaperWork)"},
      {R"("exclusions":[{"id":"e","name":"","amount":"","amountBasis":"","ownerReference":"","evidenceStatus":"verified"}])",
       "unknown variant `verified`, expected `unverified` or `verifiedExternal`"},
      {R"("exclusions":[{"id":"e","name":"","amount":"","amountBasis":"","ownerReference":"","evidenceStatus":"VerifiedExternal"}])",
       "unknown variant `VerifiedExternal`"},
      {R"("credits":[{"id":"l","side":"credit","material":false,"date":"","entryType":"","description":"",)"
       R"("reference":"","amount":"1","account":"","ticks":[],"noteRef":""}])",
       "missing field `difference`"},
      {R"("procedures":[)" + kProcedure.substr(0, kProcedure.find(R"(,"ticked")")) + "}]", "missing field `ticked`"},
      {R"("procedures":[)" + kProcedure + R"(,"contentStatus":"approved"}])",
       "unknown variant `approved`, expected `proposed`"},
      {R"("procedures":[)" + replaced(kProcedure, "recon", "cutoff") + "}]",
       "unknown variant `cutoff`"},
      {R"("procedures":[)" + kProcedure + R"(,"applicability":{"frameworks":["ifrs"],"extra":1}}])",
       "unknown field `extra`"},
      {R"("procedures":[)" + kProcedure + R"(,"applicability":{"effective":{"basis":"periodEnd","to":"x"}}}])",
       "unknown field `to`"},
      {R"("trialBalanceProvenance":{"version":1,"source":"planner","readings":[],"note":""})",
       "unknown field `note`"},
      {R"("expenseProgram":{"version":2,"templateId":"repairs","templateVersion":1,"appliedTemplates":[],"section18a":"unknown"})",
       "missing field `section18aReason`"},
  };
  // Each extra passes through paper_with first, so it must be valid JSON without repeated keys;
  // what is wrong lies in the shape of the record.
  for (const Case& c : cases) expect_refused(paper_with(c.extra), c.message);
}

TEST(PaperRecords, ProcedureAreaReadsItsNumber) {
  std::string by_number = kProcedure;
  // Replaces seven characters, quotes included, so the area becomes the bare number 8. Numbers
  // count from 0, which makes 8 the last of nine areas, and the reply still writes the name.
  by_number.replace(by_number.find(R"("recon")"), 7, "8");
  const Paper paper = read_ok(paper_with(R"("procedures":[)" + by_number + "}]"));
  EXPECT_EQ(paper.procedures[0].destination, ProcedureArea::Conclusion);
  EXPECT_NE(paper_reply_text(paper)->find(R"("destination":"conclusion")"), std::string::npos);
  // Finds the digit put in above, which works because kProcedure contains no other 8.
  by_number.replace(by_number.find("8"), 1, "9");
  expect_refused(paper_with(R"("procedures":[)" + by_number + "}]"),
                 "invalid value: integer `9`, expected variant index 0 <= i < 9");
}

TEST(PaperRecords, PopulationIdentity) {
  const std::string hex(64, 'a');
  struct Case {
    std::string id;
    std::optional<std::string> item;
    std::optional<std::string> identity;
  };
  // A non-blank item id wins over the line id; one of just spaces counts as missing. Otherwise the
  // id must be `line-` followed by 64 hex digits, and those digits are the identity. The failing
  // ids lack the dash, end in `g` after 63 good digits, or are too short.
  const Case cases[] = {
      {"line-" + hex, std::nullopt, hex},
      {"line-" + hex, std::string("  "), hex},
      {"line-" + hex, std::string("item-7"), std::string("item-7")},
      {"line" + hex, std::nullopt, std::nullopt},
      {"line-" + hex.substr(1) + "g", std::nullopt, std::nullopt},
      {"line-7", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SampleTransaction line;
    line.id = c.id;
    line.population_item_id = c.item;
    EXPECT_EQ(population_identity(line), c.identity) << c.id;
  }
}

TEST(PaperRecords, PlannerEvidenceAndProvenanceRoundTrip) {
  const Paper paper = read_ok(paper_with(
      R"("accountEvidence":[{"accountCode":"4000","materialDebits":"1","materialCredits":"2",)"
      R"("nonMaterialDebits":"3","nonMaterialCredits":"4"}],)"
      R"("sampleProvenance":[{"side":"credits","seed":"42"}])"));
  const PlannerAccountEvidence& evidence = paper.account_evidence->at(0);
  EXPECT_EQ(evidence.outcome, "");
  EXPECT_FALSE(evidence.opening_blank_read_as_nil);
  const std::string reply = *paper_reply_text(paper);
  // Missing optional values are written as null in this record, where others leave the key out.
  // The whole object is matched, so it also shows that the false `opening_blank_read_as_nil` flag
  // is not written.
  EXPECT_NE(reply.find(R"({"accountCode":"4000","accountName":null,"materialDebits":"1","materialCredits":"2",)"
                       R"("nonMaterialDebits":"3","nonMaterialCredits":"4","trialBalance":null,"priorBalance":null,)"
                       R"("ledgerMovement":null,"difference":null,"outcome":""})"),
            std::string::npos)
      << reply;
  EXPECT_NE(reply.find(R"("sampleProvenance":[{"side":"credits","seed":"42"}])"), std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
