// Sampling plans, methods, strata, manual additions and overrides: written in
// every form and sink, read back from text, values and arguments, and refused
// in the readers' exact words.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/plan/firm_policy_override.hpp"
#include "ledvik/sample_planning/plan/method.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "plan/testing/record_tables.hpp"

namespace {
namespace LEDVIK_UNITY_ID {

using ledvik::sample_planning::testing::expect_refusals;
using ledvik::sample_planning::testing::expect_round_trip;
using ledvik::sample_planning::testing::Refusal;
namespace r = ledvik::records;
namespace json = ledvik::json;
namespace plan = ledvik::sample_planning::plan;
namespace mus = ledvik::sample_planning::mus;
using ledvik::Decimal;

// The top of the unsigned 64-bit range, 18446744073709551615. Sizes and thresholds must carry it
// digit for digit; a detour through a double would round it to 18446744073709551616. That next
// number is the one the refusal table feeds in, where it no longer fits and is reported as a
// floating point value.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Sixty-four hex digits, shared by plan_text and plan_with so that a built plan and its expected
// text agree. It is a plain pointer, so it has to be wrapped in std::string before + can join it
// to a literal.
constexpr const char* kSeed = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The text of a plan around a method: what the user interface builds.
std::string plan_text(std::string_view method, std::string_view threshold = "null",
                      std::string_view additions = "[]") {
  // The three arguments are pasted in as raw JSON, without quoting or escaping. A threshold of 5
  // therefore arrives as a number, and a text needs its own quotes, as in the quoted threshold
  // row. The keys stand in the order the writer emits them, which lets one result serve as input
  // in some rows and as the exact expected output in others.
  std::string t = R"({"planVersion":"audit-sampling-plan-ui-v1","seed":")";
  t += kSeed;
  t += R"(","algorithm":"sha256_counter_fisher_yates_v3","method":)";
  t += method;
  t += R"(,"riskScoreTargetThreshold":)";
  t += threshold;
  t += R"(,"manualAdditions":)";
  t += additions;
  t += "}";
  return t;
}

// The value that matches plan_text: same version, seed and v3 algorithm. The threshold and the
// manual additions keep their defaults, which the tests expect to see written as null and []. A
// change to any fixed member here has to be made in plan_text as well, or the two sides of the
// tables drift apart.
plan::SamplingPlan plan_with(plan::SamplingMethod method) {
  plan::SamplingPlan p;
  p.plan_version = "audit-sampling-plan-ui-v1";
  p.seed = kSeed;
  p.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV3;
  p.method = std::move(method);
  return p;
}

// The parse result is dereferenced unchecked, so pass only literals known to be valid decimals.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// The materiality is 1.50 and not 1.5 so that a lost trailing zero shows up in the written text.
// The two assertions differ in grade and in assurance, which exposes swapped columns. The policy
// comes from the library's default, so a change to the default factors or their version text
// breaks the expected monetary-unit text below.
mus::MusJudgement judgement() {
  return mus::MusJudgement{dec("1.50"),
                           {{mus::Assertion::Completeness, mus::RiskGrade::High, mus::AssuranceLevel::None},
                            {mus::Assertion::ValuationAndAllocation, mus::RiskGrade::Low,
                             mus::AssuranceLevel::High}},
                           mus::default_risk_factor_policy()};
}

// The large-items stratified method: one band with no upper bound, the rest
// left out with an issue.
plan::Stratified large_items() {
  // The members are given by position: id, name, membership, size. The nullopt is the missing
  // upper bound, and it must reach the text as "maximumExclusive":null, not as a key left out.
  return plan::Stratified{
      {plan::StratumDefinition{"large", "Large items",
                               plan::AmountBand{std::string("10000"), std::nullopt}, 10}},
      plan::ExcludeWithIssue{}};
}

// Each row pairs a plan built in C++ with its text spelt out by hand. Because the text is not
// produced by the writer under test, a key misspelt alike in reader and writer would still be
// caught.
TEST(SamplingPlanRecords, EveryPlanRoundTripsInEveryFormAndSink) {
  struct Case {
    const char* what;
    plan::SamplingPlan plan;
    std::string compact;
  };
  // An optional that holds 0 is present. It must be written as 0, so any code that tests the
  // number instead of the optional's state would turn this row into null.
  plan::SamplingPlan threshold_zero = plan_with(plan::Random{25});
  threshold_zero.risk_score_target_threshold = 0;
  // Both 64-bit members sit at their limit in one plan. The algorithm is v1, which plan_text
  // cannot produce because it fixes v3, so this row and the next spell out the whole document.
  plan::SamplingPlan widest = plan_with(plan::Random{kMax});
  widest.risk_score_target_threshold = kMax;
  widest.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV1;
  // The unit ids go in as u-9, then u-1, and must come out that way, which fails if the list is
  // ever sorted. The quote and the newline in the reason check escaping. The empty texts and "not
  // a time" show that the record layer carries these members as plain text and leaves their
  // meaning unchecked.
  plan::SamplingPlan added = plan_with(plan::EntirePopulation{});
  added.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV2;
  added.manual_additions = {{"u-9", "AB", "Large \"credit\"\n", "2024-03-01T10:00:00+02:00"},
                            {"u-1", "", "", "not a time"}};
  // In the named units row the ids go in as b, a, é and are written a, b, é: a unit set is written
  // in byte order, and é starts with byte 0xC3, after the ASCII letters. The strata around it are
  // a list, so they keep their given order, and two of them may share the id "named". A size of 0,
  // an empty name and a band without bounds are also accepted here.
  const Case cases[] = {
      {"random, no threshold", plan_with(plan::Random{25}),
       plan_text(R"({"method":"random","requestedSize":25})")},
      {"a threshold of 0 is present", threshold_zero,
       plan_text(R"({"method":"random","requestedSize":25})", "0")},
      {"the widest sizes", widest,
       R"({"planVersion":"audit-sampling-plan-ui-v1","seed":")" + std::string(kSeed) +
           R"(","algorithm":"sha256_counter_fisher_yates_v1","method":{"method":"random","requestedSize":18446744073709551615},"riskScoreTargetThreshold":18446744073709551615,"manualAdditions":[]})"},
      {"manual additions in the order added", added,
       R"({"planVersion":"audit-sampling-plan-ui-v1","seed":")" + std::string(kSeed) +
           R"(","algorithm":"sha256_counter_fisher_yates_v2","method":{"method":"entire_population"},"riskScoreTargetThreshold":null,"manualAdditions":[{"unitId":"u-9","actor":"AB","reason":"Large \"credit\"\n","addedAt":"2024-03-01T10:00:00+02:00"},{"unitId":"u-1","actor":"","reason":"","addedAt":"not a time"}]})"},
      {"material entries only", plan_with(plan::MaterialEntriesOnly{}),
       plan_text(R"({"method":"material_entries_only"})")},
      {"the large-items stratified method", plan_with(large_items()),
       plan_text(
           R"({"method":"stratified","strata":[{"stratumId":"large","name":"Large items","membership":{"membership":"amount_band","minimumInclusive":"10000","maximumExclusive":null},"requestedSize":10}],"unassigned":{"policy":"exclude_with_issue"}})")},
      {"named units, a bare band and the unassigned stratum",
       plan_with(plan::Stratified{
           {plan::StratumDefinition{"named", "Named", plan::NamedUnitSet{{"b", "a", "\xc3\xa9"}}, 0},
            plan::StratumDefinition{"named", "", plan::NamedUnitSet{}, kMax},
            plan::StratumDefinition{"band", "Band", plan::AmountBand{"0.50", "10000.00"}, 2},
            plan::StratumDefinition{"open", "Open", plan::AmountBand{}, 1}},
           plan::SampleAsStratum{"unassigned", "Unassigned residual", 3}}),
       plan_text(
           R"({"method":"stratified","strata":[)"
           R"({"stratumId":"named","name":"Named","membership":{"membership":"named_unit_set","unitIds":["a","b","é"]},"requestedSize":0},)"
           R"({"stratumId":"named","name":"","membership":{"membership":"named_unit_set","unitIds":[]},"requestedSize":18446744073709551615},)"
           R"({"stratumId":"band","name":"Band","membership":{"membership":"amount_band","minimumInclusive":"0.50","maximumExclusive":"10000.00"},"requestedSize":2},)"
           R"({"stratumId":"open","name":"Open","membership":{"membership":"amount_band","minimumInclusive":null,"maximumExclusive":null},"requestedSize":1}],)"
           R"("unassigned":{"policy":"sample_as_stratum","stratumId":"unassigned","name":"Unassigned residual","requestedSize":3}})")},
      {"no strata", plan_with(plan::Stratified{{}, plan::ExcludeWithIssue{}}),
       plan_text(R"({"method":"stratified","strata":[],"unassigned":{"policy":"exclude_with_issue"}})")},
      {"monetary-unit sampling keeps its decimals' scales",
       plan_with(plan::MonetaryUnitSampling{judgement()}),
       plan_text(
           R"({"method":"monetary_unit_sampling","judgement":{"specificMateriality":"1.50","judgements":[)"
           R"({"assertion":"completeness","rmm":"high","assuranceObtained":"none"},)"
           R"({"assertion":"valuation_and_allocation","rmm":"low","assuranceObtained":"high"}],)"
           R"("policy":{"policyVersion":"qrm-2.78-1.74-0.96-v1","high":"2.78","medium":"1.74","low":"0.96"}}})")},
  };
  for (const Case& c : cases) {
    // Attaches the row's label to failures raised inside this iteration, including those reported
    // from within the helper, which would otherwise not tell which row was at fault.
    SCOPED_TRACE(c.what);
    expect_round_trip(c.plan, c.compact);
  }
}

// The stored documents' layout: two spaces a level, ": " after a key, empty
// lists as their brackets.
TEST(SamplingPlanRecords, IndentedTextIsTheStoredLayout) {
  // Strata is empty and the manual additions are not, so a single document shows both list
  // layouts: an empty list stays on its key's line as [], a filled one opens a level for each
  // item.
  plan::SamplingPlan p = plan_with(plan::Stratified{{}, plan::SampleAsStratum{"u", "U", 1}});
  p.manual_additions = {{"u-1", "AB", "big", "2024-03-01T10:00:00Z"}};
  // The line breaks and leading spaces inside the raw literals are part of the expected text, so
  // reformatting them changes the test. The literal is cut in two to let the seed in, and the text
  // ends at the closing brace with no newline after it.
  EXPECT_EQ(*r::to_pretty_text(p), std::string(R"({
  "planVersion": "audit-sampling-plan-ui-v1",
  "seed": ")") + kSeed + R"(",
  "algorithm": "sha256_counter_fisher_yates_v3",
  "method": {
    "method": "stratified",
    "strata": [],
    "unassigned": {
      "policy": "sample_as_stratum",
      "stratumId": "u",
      "name": "U",
      "requestedSize": 1
    }
  },
  "riskScoreTargetThreshold": null,
  "manualAdditions": [
    {
      "unitId": "u-1",
      "actor": "AB",
      "reason": "big",
      "addedAt": "2024-03-01T10:00:00Z"
    }
  ]
})");
}

// A value tree keeps each object's keys in byte order.
TEST(SamplingPlanRecords, ValueTreesHoldTheirKeysInByteOrder) {
  // Sorting applies at each depth and ignores which key is the tag. Inside the membership,
  // maximumExclusive comes before the membership tag, and in the unassigned policy, name comes
  // before policy. A reader working from a value tree therefore cannot count on meeting the tag
  // first.
  const plan::SamplingPlan p = plan_with(plan::Stratified{
      {plan::StratumDefinition{"s", "S", plan::AmountBand{"1", std::nullopt}, 4}},
      plan::SampleAsStratum{"u", "U", 1}});
  EXPECT_EQ(*json::to_compact_text(r::record_to_value(p)),
            R"({"algorithm":"sha256_counter_fisher_yates_v3","manualAdditions":[],)"
            R"("method":{"method":"stratified","strata":[{"membership":{"maximumExclusive":null,)"
            R"("membership":"amount_band","minimumInclusive":"1"},"name":"S","requestedSize":4,"stratumId":"s"}],)"
            R"("unassigned":{"name":"U","policy":"sample_as_stratum","requestedSize":1,"stratumId":"u"}},)"
            R"("planVersion":"audit-sampling-plan-ui-v1","riskScoreTargetThreshold":null,"seed":")" +
                std::string(kSeed) + R"("})");
  // The members are actor, reason, policy reference and time, in that order. Sorting moves
  // authorizedAt from last place to second, so this output differs from the record's own text
  // form.
  const plan::FirmPolicyOverride o{"AB", "why", "FP-7", "2024-03-01T09:00:00+02:00"};
  EXPECT_EQ(*json::to_compact_text(r::record_to_value(o)),
            R"({"actor":"AB","authorizedAt":"2024-03-01T09:00:00+02:00","policyReference":"FP-7","reason":"why"})");
}

// What a reader accepts beyond the written form, and how it is written back.
TEST(SamplingPlanRecords, ReadersAcceptEveryShapeAndWriteTheTableForm) {
  struct Case {
    const char* what;
    std::string input;
    // The one form the writer gives back, whatever shape came in. Judgement figures are decimals
    // and get normalised: 1.5e3 becomes "1500" and 15e-1 becomes "1.5". A band's bounds are kept
    // as text, so " 10000.00" and "1e3" return untouched. Unit ids b, a, a return as a, b, since
    // the set drops the repeat and orders the rest.
    std::string written;
  };
  // Shared as the expected text by the rows that spell the same random draw differently, and used
  // again after the loop as the base for the missing threshold.
  const std::string random25 = plan_text(R"({"method":"random","requestedSize":25})");
  // The text of the same method that large_items builds. Both the row that gives everything by
  // position and the row that uses tag indexes must arrive here.
  const std::string large = plan_text(
      R"({"method":"stratified","strata":[{"stratumId":"large","name":"Large items","membership":{"membership":"amount_band","minimumInclusive":"10000","maximumExclusive":null},"requestedSize":10}],"unassigned":{"policy":"exclude_with_issue"}})");
  // Bounds that are missing from the input are written as explicit nulls, so this text is the
  // outcome of a band that names neither.
  const std::string band_open = plan_text(
      R"({"method":"stratified","strata":[{"stratumId":"s","name":"S","membership":{"membership":"amount_band","minimumInclusive":null,"maximumExclusive":null},"requestedSize":1}],"unassigned":{"policy":"exclude_with_issue"}})");
  // A record may be given as an array of its members in written order, and a tagged one puts its
  // tag first: ["random",25]. The membership and policy tags may also be indexes: 0 is amount_band
  // and 1 is named_unit_set, 0 is exclude_with_issue and 1 is sample_as_stratum. Variants without
  // members ignore what follows the tag, so ["entire_population",5,[]] is accepted, and so is a
  // stratumId of 7 beside policy 0.
  const Case cases[] = {
      {"entire population drops a requested size",
       plan_text(R"({"method":"entire_population","requestedSize":5})"),
       plan_text(R"({"method":"entire_population"})")},
      {"entire population as an array with more", plan_text(R"(["entire_population",5,[]])"),
       plan_text(R"({"method":"entire_population"})")},
      {"the tag after the members", plan_text(R"({"requestedSize":25,"method":"random"})"), random25},
      {"a method as an array", plan_text(R"(["random",25])"), random25},
      {"unknown keys anywhere, the plan's keys in any order",
       R"({"manualAdditions":[],"extra":{"method":1},"method":{"requestedSize":25,"x":[1],"method":"random"},)"
       R"("algorithm":{"sha256_counter_fisher_yates_v3":null},"seed":")" +
           std::string(kSeed) + R"(","planVersion":"audit-sampling-plan-ui-v1"})",
       random25},
      {"a plan as an array of six",
       R"(["audit-sampling-plan-ui-v1",")" + std::string(kSeed) +
           R"(","sha256_counter_fisher_yates_v3",["random",25],null,[]])",
       random25},
      {"the threshold as an integer", plan_text(R"(["random",25])", "7"),
       plan_text(R"({"method":"random","requestedSize":25})", "7")},
      {"unit ids b, a, a",
       plan_text(R"({"method":"stratified","unassigned":{"policy":"exclude_with_issue"},"strata":[)"
                 R"({"membership":{"unitIds":["b","a","a"],"membership":"named_unit_set"},"requestedSize":1,"name":"N","stratumId":"n"}]})"),
       plan_text(R"({"method":"stratified","strata":[{"stratumId":"n","name":"N","membership":{"membership":"named_unit_set","unitIds":["a","b"]},"requestedSize":1}],"unassigned":{"policy":"exclude_with_issue"}})")},
      {"a band's bounds missing", plan_text(R"({"method":"stratified","strata":[{"stratumId":"s","name":"S","membership":{"membership":"amount_band"},"requestedSize":1}],"unassigned":{"policy":"exclude_with_issue"}})"),
       band_open},
      {"a stratum, a band and a policy by position",
       plan_text(R"(["stratified",[["large","Large items",["amount_band","10000",null],10]],["exclude_with_issue"]])"),
       large},
      {"the nested tags by index",
       plan_text(R"({"method":"stratified","strata":[{"stratumId":"large","name":"Large items","membership":{"membership":0,"minimumInclusive":"10000"},"requestedSize":10}],"unassigned":{"policy":0,"stratumId":7}})"),
       large},
      {"a policy of 1 with its members",
       plan_text(R"({"method":"stratified","strata":[],"unassigned":[1,"u","U",2]})"),
       plan_text(R"({"method":"stratified","strata":[],"unassigned":{"policy":"sample_as_stratum","stratumId":"u","name":"U","requestedSize":2}})")},
      {"bounds kept as given", plan_text(R"(["stratified",[["b","B",["amount_band"," 10000.00","1e3"],1]],[0]])"),
       plan_text(R"({"method":"stratified","strata":[{"stratumId":"b","name":"B","membership":{"membership":"amount_band","minimumInclusive":" 10000.00","maximumExclusive":"1e3"},"requestedSize":1}],"unassigned":{"policy":"exclude_with_issue"}})")},
      {"the same stratum id twice, kept",
       plan_text(R"(["stratified",[["s","A",[1,[]],1],["s","B",[1,["x"]],2]],[0]])"),
       plan_text(R"({"method":"stratified","strata":[{"stratumId":"s","name":"A","membership":{"membership":"named_unit_set","unitIds":[]},"requestedSize":1},{"stratumId":"s","name":"B","membership":{"membership":"named_unit_set","unitIds":["x"]},"requestedSize":2}],"unassigned":{"policy":"exclude_with_issue"}})")},
      {"a judgement's decimals from numbers, exponents and texts",
       plan_text(R"({"method":"monetary_unit_sampling","judgement":[5000,[["completeness","high","none"]],["v",2.78,"1.5e3","15e-1"]]})"),
       plan_text(R"({"method":"monetary_unit_sampling","judgement":{"specificMateriality":"5000","judgements":[{"assertion":"completeness","rmm":"high","assuranceObtained":"none"}],"policy":{"policyVersion":"v","high":"2.78","medium":"1500","low":"1.5"}}})")},
      {"a manual addition by position", plan_text(R"(["random",25])", "null", R"([["u","a","r","t"]])"),
       plan_text(R"({"method":"random","requestedSize":25})", "null",
                 R"([{"unitId":"u","actor":"a","reason":"r","addedAt":"t"}])")},
      {"a seed, version and time the engine would refuse",
       R"({"planVersion":" ","seed":"ABC","algorithm":"sha256_counter_fisher_yates_v3","method":["random",0],"riskScoreTargetThreshold":null,"manualAdditions":[["u","","","yesterday"]]})",
       R"({"planVersion":" ","seed":"ABC","algorithm":"sha256_counter_fisher_yates_v3","method":{"method":"random","requestedSize":0},"riskScoreTargetThreshold":null,"manualAdditions":[{"unitId":"u","actor":"","reason":"","addedAt":"yesterday"}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto from_text = r::read_record_from_text<plan::SamplingPlan>(c.input);
    // An assertion and not an expectation, because the next lines dereference the result. A
    // refused row ends the whole test, so the rows after it are not tried until it is mended.
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*r::to_compact_text(*from_text), c.written);
    // The same input goes through a value tree on the second path. Its keys are sorted there, so a
    // tag or member may be met at another place than in the text. The parsed tree is dereferenced
    // unchecked, which the text read above has already shown to be well-formed JSON.
    auto from_value =
        r::read_record_from_value<plan::SamplingPlan>(*json::read_strict_json_value(c.input));
    ASSERT_TRUE(from_value) << from_value.error();
    // Comparing records is enough here: the text of the first one was checked just above, and an
    // equal record stands for the same content.
    EXPECT_EQ(*from_value, *from_text);
  }
  // Missing and null thresholds both read as none and are written null.
  std::string missing = random25;
  // The leading comma is cut out with the key, since leaving it would make the JSON malformed. The
  // fragment must match plan_text's output exactly: if it is not found, find returns npos and
  // replace throws std::out_of_range.
  missing.replace(missing.find(R"(,"riskScoreTargetThreshold":null)"),
                  std::string_view(R"(,"riskScoreTargetThreshold":null)").size(), "");
  auto read = r::read_record_from_text<plan::SamplingPlan>(missing);
  ASSERT_TRUE(read) << read.error();
  // Asks for the absence itself. A reader that filled in 0 would pass a check on the number alone
  // but would then write 0 below.
  EXPECT_FALSE(read->risk_score_target_threshold.has_value());
  EXPECT_EQ(*r::to_compact_text(*read), random25);
}

// A wrong value is refused as soon as it is met, before missing members are looked for. That is
// why a fragment such as {"planVersion":1} is enough input: it fails on the integer and not on the
// absent seed. A row that tests a missing member needs the members it does give to be valid.
TEST(SamplingPlanRecords, RefusalsNameTheFaultExactly) {
  // The spellings stand in the order in which the error lists them. Adding, renaming or reordering
  // a method changes this text, and the row with the capital `Random` fails until it is brought
  // into line.
  const std::string five =
      "`entire_population`, `random`, `stratified`, `monetary_unit_sampling`, `material_entries_only`";
  // The tail shared by two kinds of refusal. A text that is no usable decimal gives "invalid
  // value", a boolean gives "invalid type". The limits tried are 1e-29, which needs 29 decimal
  // places, and 79228162514264337593543950336, which is 2 to the 96th and so one more than 96 bits
  // can hold.
  const std::string no_decimal = ", expected a Decimal type representing a fixed-point number";
  // Fixes the threshold at null and the additions at [], leaving the method as the only place
  // where a fault can lie. Rows about the other two members call plan_text directly.
  const auto m = [](std::string_view method) { return plan_text(method); };
  // Lengths in the messages leave out the tag: ["random",25,1] is refused as length 2 where 1 was
  // expected, although the array has three elements. A stratum has no tag, so ["s","S",[1,[]]]
  // counts as 3 of 4. Too few elements name the struct or variant, while too many inside a method
  // only give the expected count.
  const Refusal cases[] = {
      // The method and its tag.
      {"a method spelt with a capital", m(R"({"method":"Random"})"),
       "unknown variant `Random`, expected one of " + five, R"("Random")"},
      {"a method tag that is a number", m(R"({"method":1})"),
       "invalid type: integer `1`, expected variant identifier", R"({"method":1)"},
      {"a method with no tag", m(R"({"requestedSize":1})"), "missing field `method`", R"({"requestedSize":1})"},
      {"a method as an empty array", m("[]"), "missing field `method`", "[]"},
      {"a method as a bare spelling", m(R"("random")"),
       R"(invalid type: string "random", expected internally tagged enum SamplingMethod)", R"("random")"},
      {"a method tag twice", m(R"({"method":"random","method":"random","requestedSize":1})"),
       "", R"("random","method")", "duplicate field `method`", false},
      {"a random draw with a surplus element", m(R"(["random",25,1])"),
       "invalid length 2, expected 1 element in sequence", R"(["random",25,1])"},
      {"a random draw without its size", m(R"(["random"])"),
       "invalid length 0, expected struct variant SamplingMethod::Random with 1 element", R"(["random"])"},
      {"a negative size", m(R"({"method":"random","requestedSize":-1})"),
       "invalid value: integer `-1`, expected u64", ":-1"},
      {"a size with a fraction", m(R"({"method":"random","requestedSize":10.0})"),
       "invalid type: floating point `10.0`, expected u64", "10.0"},
      {"a quoted size", m(R"({"method":"random","requestedSize":"10"})"),
       R"(invalid type: string "10", expected u64)", R"("10")"},
      {"a size past 64 bits", m(R"({"method":"random","requestedSize":18446744073709551616})"),
       "invalid type: floating point `18446744073709551616.0`, expected u64", "18446744073709551616"},
      // Strata and the unassigned policy.
      {"an unassigned policy of 2", m(R"({"method":"stratified","strata":[],"unassigned":{"policy":2}})"),
       "invalid value: integer `2`, expected variant index 0 <= i < 2", R"("policy":2)"},
      {"unassigned missing", m(R"({"method":"stratified","strata":[]})"), "missing field `unassigned`",
       R"("strata":[]})"},
      {"unassigned null", m(R"({"method":"stratified","strata":[],"unassigned":null})"),
       "invalid type: null, expected internally tagged enum UnassignedStratumPolicy", R"("unassigned":null)"},
      {"unassigned as a bare spelling", m(R"({"method":"stratified","strata":[],"unassigned":"exclude_with_issue"})"),
       R"(invalid type: string "exclude_with_issue", expected internally tagged enum UnassignedStratumPolicy)",
       R"("exclude_with_issue")"},
      {"a sample-as-stratum policy without its size", m(R"({"method":"stratified","strata":[],"unassigned":[1,"u","U"]})"),
       "invalid length 2, expected struct variant UnassignedStratumPolicy::SampleAsStratum with 3 elements",
       R"([1,"u","U"])"},
      {"strata null", m(R"({"method":"stratified","strata":null,"unassigned":[0]})"),
       "invalid type: null, expected a sequence", R"("strata":null)"},
      {"a stratum as a string", m(R"(["stratified",["s"],[0]])"),
       R"(invalid type: string "s", expected struct StratumDefinition)", R"(["s")"},
      {"a stratum of three", m(R"(["stratified",[["s","S",[1,[]]]],[0]])"),
       "invalid length 3, expected struct StratumDefinition with 4 elements", R"(["s","S",[1,[]]])"},
      {"a stratum of five", m(R"(["stratified",[["s","S",[1,[]],1,2]],[0]])"),
       "invalid length 5, expected 4 elements in sequence", R"(["s","S",[1,[]],1,2])"},
      {"a stratum without its membership", m(R"(["stratified",[{"stratumId":"s","name":"S","requestedSize":1}],[0]])"),
       "missing field `membership`", R"("requestedSize":1})"},
      {"a membership tag unknown", m(R"(["stratified",[["s","S",["band"],1]],[0]])"),
       "unknown variant `band`, expected `amount_band` or `named_unit_set`", R"("band")"},
      {"a bound given as a number",
       m(R"(["stratified",[["s","S",{"membership":"amount_band","minimumInclusive":10000},1]],[0]])"),
       "invalid type: integer `10000`, expected a string", "10000"},
      {"a band by position with one bound", m(R"(["stratified",[["s","S",["amount_band","1"],1]],[0]])"),
       "invalid length 1, expected struct variant StratumMembership::AmountBand with 2 elements",
       R"(["amount_band","1"])"},
      {"unit ids null", m(R"(["stratified",[["s","S",[1,null],1]],[0]])"), "invalid type: null, expected a sequence",
       "[1,null"},
      {"a unit id that is a number", m(R"(["stratified",[["s","S",[1,["a",2]],1]],[0]])"),
       "invalid type: integer `2`, expected a string", R"(["a",2)"},
      {"a stratum name null", m(R"(["stratified",[["s",null,[1,[]],1]],[0]])"),
       "invalid type: null, expected a string", R"("s",null)"},
      // The judgement of monetary-unit sampling, read beside the method's tag.
      {"an rmm spelt with a capital",
       m(R"(["monetary_unit_sampling",["5000",[["completeness","High","none"]],["v","1","1","1"]]])"),
       "unknown variant `High`, expected one of `high`, `medium`, `low`", R"("High")"},
      {"a judgement's policy null",
       m(R"({"method":"monetary_unit_sampling","judgement":{"specificMateriality":"1","judgements":[],"policy":null}})"),
       "invalid type: null, expected struct RiskFactorPolicy", R"("policy":null)"},
      {"a judgement of four", m(R"(["monetary_unit_sampling",["1",[],["v","1","1","1"],0]])"),
       "invalid length 4, expected 3 elements in sequence", R"(["1",[],["v","1","1","1"],0])"},
      {"an assertion judgement of four",
       m(R"(["monetary_unit_sampling",["1",[["completeness","high","none","x"]],["v","1","1","1"]]])"),
       "invalid length 4, expected 3 elements in sequence", R"(["completeness","high","none","x"])"},
      {"an rmm as a number", m(R"(["monetary_unit_sampling",["1",[["completeness",0,"none"]],["v","1","1","1"]]])"),
       "invalid type: integer `0`, expected string or map", R"("completeness",0)"},
      {"a materiality that is no decimal", m(R"(["monetary_unit_sampling",["1,5",[],["v","1","1","1"]]])"),
       R"(invalid value: string "1,5")" + no_decimal, R"("1,5")"},
      {"a factor of 29 places", m(R"(["monetary_unit_sampling",["1",[],["v","1e-29","1","1"]]])"),
       R"(invalid value: string "1e-29")" + no_decimal, R"("1e-29")"},
      {"a factor of 96 bits", m(R"(["monetary_unit_sampling",["1",[],["v","79228162514264337593543950336","1","1"]]])"),
       R"(invalid value: string "79228162514264337593543950336")" + no_decimal, R"("79228162514264337593543950336")"},
      {"a materiality as a boolean", m(R"(["monetary_unit_sampling",[true,[],["v","1","1","1"]]])"),
       "invalid type: boolean `true`" + no_decimal, "true"},
      {"judgements null", m(R"(["monetary_unit_sampling",["1",null,["v","1","1","1"]]])"),
       "invalid type: null, expected a sequence", R"("1",null)"},
      {"a policy version that is a number", m(R"(["monetary_unit_sampling",["1",[],[2,"1","1","1"]]])"),
       "invalid type: integer `2`, expected a string", "[2"},
      // The plan's own members.
      {"the algorithm's version text", R"({"algorithm":"sha256-counter-fisher-yates-v3"})",
       "unknown variant `sha256-counter-fisher-yates-v3`, expected one of `sha256_counter_fisher_yates_v1`, "
       "`sha256_counter_fisher_yates_v2`, `sha256_counter_fisher_yates_v3`",
       R"("sha256-counter-fisher-yates-v3")"},
      {"the algorithm as an empty object", R"({"algorithm":{}})",
       "invalid value: map, expected map with a single key", "{}", "expected value"},
      {"the algorithm as a number", R"({"algorithm":3})", "invalid type: integer `3`, expected string or map", "3",
       "expected value"},
      {"the algorithm's one value not null", R"({"algorithm":{"sha256_counter_fisher_yates_v1":0}})",
       "invalid type: integer `0`, expected unit", ":0"},
      {"a threshold below zero", plan_text(R"(["random",1])", "-1"), "invalid value: integer `-1`, expected u64",
       ":-1"},
      {"a quoted threshold", plan_text(R"(["random",1])", R"("5")"), R"(invalid type: string "5", expected u64)",
       R"("5")"},
      {"manual additions null", plan_text(R"(["random",1])", "null", "null"),
       "invalid type: null, expected a sequence", R"("manualAdditions":null)"},
      {"manual additions missing",
       R"({"planVersion":"v","seed":"s","algorithm":"sha256_counter_fisher_yates_v3","method":["random",1]})",
       "missing field `manualAdditions`", R"(1]})"},
      {"a plan without its algorithm", R"({"planVersion":"v","seed":"s","manualAdditions":[]})",
       "missing field `algorithm`", "[]}"},
      {"a manual addition of three", plan_text(R"(["random",1])", "null", R"([["u","a","r"]])"),
       "invalid length 3, expected struct ManualAddition with 4 elements", R"(["u","a","r"])"},
      {"a manual addition without its time",
       plan_text(R"(["random",1])", "null", R"([{"unitId":"u","actor":"a","reason":"r"}])"),
       "missing field `addedAt`", R"("r"})"},
      {"a manual addition as a string", plan_text(R"(["random",1])", "null", R"(["u"])"),
       R"(invalid type: string "u", expected struct ManualAddition)", R"(["u")"},
      {"a plan null", "null", "invalid type: null, expected struct SamplingPlan", "null"},
      {"a plan of five", R"(["v","s","sha256_counter_fisher_yates_v3",["random",1],null])",
       "invalid length 5, expected struct SamplingPlan with 6 elements", "null]"},
      {"a plan of seven", R"(["v","s","sha256_counter_fisher_yates_v3",["random",1],null,[],0])",
       "invalid length 7, expected fewer elements in array", "[],0", "trailing characters"},
      {"a plan version that is a number", R"({"planVersion":1})", "invalid type: integer `1`, expected a string",
       ":1"},
  };
  // Each input is read as a whole plan even when the fault lies deep in a stratum or a judgement,
  // so this also checks that the inner reader's words come up through the outer ones unaltered.
  expect_refusals<plan::SamplingPlan>(cases);
}

// How the records that carry a plan, a MUS plan and an override hold them
// when they may be absent: the project's own plan (null when none), a sample
// run's MUS plan (left out when none) and its override (null when none).
struct Carrier {
  // Read as none when the key is missing or null, and written as null in both cases, so the key is
  // present in the output either way.
  std::optional<plan::SamplingPlan> project_plan;
  // The only required member: null is refused with "expected struct SamplingPlan", where the two
  // optional members around it accept null.
  plan::SamplingPlan run_plan;
  std::optional<plan::FirmPolicyOverride> firm_policy_override;
  // Compares the optionals by state as well as content, so a present override with four empty
  // texts is not equal to an absent one.
  friend bool operator==(const Carrier&, const Carrier&) = default;
};
// The tests never call this by name. The parameter type mentions Carrier, which lets
// argument-dependent lookup search Carrier's namespace, so the function should stay beside the
// struct.
constexpr auto record_schema(r::For<Carrier>) {
  // The rows set the order in which keys are written, so moving one changes the expected texts
  // below. Input keys may come in another order, and unknown ones are skipped.
  return r::schema<Carrier>(
      "struct Carrier", r::Unknown::Ignore,
      r::optional("projectPlan", &Carrier::project_plan, r::record<plan::SamplingPlan>, r::Absent::WriteNull),
      r::required("runPlan", &Carrier::run_plan, r::record<plan::SamplingPlan>),
      r::optional("firmPolicyOverride", &Carrier::firm_policy_override, r::record<plan::FirmPolicyOverride>,
                  r::Absent::WriteNull));
}

TEST(FirmPolicyOverrideRecords, OverridesRoundTripAndAbsenceIsNull) {
  const std::string plan = plan_text(R"({"method":"entire_population"})");
  // The three round trips cover the states that are easy to confuse: nothing there, something
  // there but blank, and something there with content.
  const Carrier none{std::nullopt, plan_with(plan::EntirePopulation{}), std::nullopt};
  expect_round_trip(none, R"({"projectPlan":null,"runPlan":)" + plan + R"(,"firmPolicyOverride":null})");
  // A default override holds four empty texts. It must be written as an object with empty members,
  // because collapsing it to null would lose the fact that an override exists.
  const Carrier empty{plan_with(plan::EntirePopulation{}), plan_with(plan::EntirePopulation{}),
                      plan::FirmPolicyOverride{}};
  expect_round_trip(empty, R"({"projectPlan":)" + plan + R"(,"runPlan":)" + plan +
                               R"(,"firmPolicyOverride":{"actor":"","reason":"","policyReference":"","authorizedAt":""}})");
  // The reason carries quotes that need escaping, and "not yet" shows that the time of
  // authorisation is stored as text without being parsed.
  const Carrier full{std::nullopt, plan_with(plan::EntirePopulation{}),
                     plan::FirmPolicyOverride{"AB", "Difference \"traced\"", "FP-7", "not yet"}};
  expect_round_trip(full, R"({"projectPlan":null,"runPlan":)" + plan +
                              R"(,"firmPolicyOverride":{"actor":"AB","reason":"Difference \"traced\"","policyReference":"FP-7","authorizedAt":"not yet"}})");

  struct Case {
    const char* what;
    std::string input;
    std::optional<plan::FirmPolicyOverride> want;
  };
  // The first two rows reach the same result by different routes, a missing key and an explicit
  // null. The last gives the override by position as actor, reason, policy reference and time, and
  // must equal the keyed row before it, whose keys are shuffled and joined by an unknown one.
  const Case reads[] = {
      {"missing", R"({"runPlan":)" + plan + "}", std::nullopt},
      {"null", R"({"runPlan":)" + plan + R"(,"firmPolicyOverride":null})", std::nullopt},
      {"keys in another order with an extra",
       R"({"runPlan":)" + plan + R"(,"firmPolicyOverride":{"authorizedAt":"t","x":[1],"policyReference":"p","reason":"r","actor":"a"}})",
       plan::FirmPolicyOverride{"a", "r", "p", "t"}},
      {"four texts", R"({"runPlan":)" + plan + R"(,"firmPolicyOverride":["a","r","p","t"]})",
       plan::FirmPolicyOverride{"a", "r", "p", "t"}},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.what);
    auto got = r::read_record_from_text<Carrier>(c.input);
    ASSERT_TRUE(got) << got.error();
    // Compares optionals, so an absent override wrongly read as a blank one fails here.
    EXPECT_EQ(got->firm_policy_override, c.want);
    // None of these inputs mentions projectPlan, so this checks that a missing optional key does
    // not stop the read and leaves the member empty.
    EXPECT_FALSE(got->project_plan.has_value());
  }
  // Most of these inputs leave out the required runPlan, yet the override's fault is the one
  // reported because it is met first: {"firmPolicyOverride":{}} names `actor`. The words for a
  // surplus element also differ from those inside a method: five elements give "expected fewer
  // elements in array" here, while a stratum of five gives "expected 4 elements in sequence".
  const Refusal refusals[] = {
      {"a run's plan null", R"({"runPlan":null})", "invalid type: null, expected struct SamplingPlan", "null"},
      {"an empty override", R"({"firmPolicyOverride":{}})", "missing field `actor`", "{}"},
      {"an override without its time", R"({"firmPolicyOverride":{"actor":"a","reason":"r","policyReference":"p"}})",
       "missing field `authorizedAt`", R"("p"})"},
      {"an override of three", R"({"firmPolicyOverride":["a","r","p"]})",
       "invalid length 3, expected struct FirmPolicyOverride with 4 elements", R"("p"])"},
      {"an override of five", R"({"firmPolicyOverride":["a","r","p","t","x"]})",
       "invalid length 5, expected fewer elements in array", R"("t",")", "trailing characters"},
      {"an override as a string", R"({"firmPolicyOverride":"AB"})",
       R"(invalid type: string "AB", expected struct FirmPolicyOverride)", R"("AB")"},
      {"an override as a boolean", R"({"firmPolicyOverride":true})",
       "invalid type: boolean `true`, expected struct FirmPolicyOverride", "true"},
      {"an override's actor null", R"({"firmPolicyOverride":{"actor":null}})",
       "invalid type: null, expected a string", "null"},
      {"an override's key twice", R"({"firmPolicyOverride":{"actor":"a","actor":"b"}})", "",
       R"("a","actor")", "duplicate field `actor`", false},
  };
  expect_refusals<Carrier>(refusals);
}

// The body of a unit's manual-addition reason, as the selection reason union
// reads it beside its tag.
struct NoteOnly {
  std::string note;
  friend bool operator==(const NoteOnly&, const NoteOnly&) = default;
};
// The first text is what this body would be called in an error. It belongs to the body's own
// schema, so the union does not supply it.
constexpr auto record_schema(r::For<NoteOnly>) {
  return r::schema<NoteOnly>("struct variant Reason::NoteOnly", r::Unknown::Ignore,
                             r::required("note", &NoteOnly::note, r::text));
}
using Reason = std::variant<NoteOnly, plan::ManualAdditionReason>;
// Ties each alternative to its spelling under the reason_type key. The bodies' schemas do not list
// that key: the union reads it, picks the alternative and writes it ahead of the body's members.
constexpr auto kReason = r::internally_tagged<Reason>("internally tagged enum Reason", "reason_type",
                                                      r::struct_variant<NoteOnly>("note_only"),
                                                      r::struct_variant<plan::ManualAdditionReason>("manual_addition"));

TEST(SamplingPlanRecords, AManualAdditionReasonBodyIsReadBesideItsTag) {
  const plan::ManualAdditionReason want{"AB", "big", "2024-03-01T10:00:00Z"};
  // The object puts the tag between the members and adds an unknown key, so the reader cannot rely
  // on the tag coming first. The array has no keys, so there the tag must lead and the members
  // follow in written order.
  for (const char* input :
       {R"({"actor":"AB","reason_type":"manual_addition","x":1,"addedAt":"2024-03-01T10:00:00Z","reason":"big"})",
        R"(["manual_addition","AB","big","2024-03-01T10:00:00Z"])"}) {
    auto got = r::read_from_text(kReason, input);
    ASSERT_TRUE(got) << input << ": " << got.error();
    // Wrapping the expected body in the variant makes the comparison cover which alternative was
    // chosen as well as its members.
    EXPECT_EQ(*got, Reason(want));
    // Both inputs must give this one text, with the tag first and the unknown key gone. The time
    // moves behind the reason, since the schema's order decides and not the input's.
    EXPECT_EQ(*r::codec_to_text(kReason, *got, json::TextStyle::Compact),
              R"({"reason_type":"manual_addition","actor":"AB","reason":"big","addedAt":"2024-03-01T10:00:00Z"})");
  }
  struct Case {
    const char* input;
    const char* error;
  };
  // The short array names SelectionReason::ManualAddition although the union here is called
  // Reason, because that name travels with the body's schema. The tag is again left out of the
  // count: three elements are reported as length 2, and five as length 4.
  const Case refusals[] = {
      {R"(["manual_addition","AB","big"])",
       "invalid length 2, expected struct variant SelectionReason::ManualAddition with 3 elements"},
      {R"(["manual_addition","AB","big","t","x"])", "invalid length 4, expected 3 elements in sequence"},
      {R"({"reason_type":"manual_addition","actor":"AB","reason":"big"})", "missing field `addedAt`"},
      {R"({"reason_type":"manual_addition","actor":"AB","reason":1,"addedAt":"t"})",
       "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : refusals) {
    // These inputs are well-formed JSON, as the unchecked dereference requires, so a refusal can
    // only come from the union's reader and not from the parser. The loop above covers the text
    // path, this one the value path.
    auto got = r::read_from_value(kReason, *json::read_strict_json_value(c.input));
    // Stops the test if a bad input was accepted, since there would be no error to compare on the
    // next line.
    ASSERT_FALSE(got) << c.input;
    EXPECT_EQ(got.error(), c.error);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
