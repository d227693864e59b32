// The account questions through the dispatcher: resolved facts, the MUS
// factor and the sample plan.
#include <gtest/gtest.h>

#include "commands/section_test_support.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace section_testing;
using sp::mus::AssertionJudgement;
using sp::mus::AssuranceLevel;
using sp::mus::RiskGrade;
using Assertion = sp::mus::Assertion;

// The order of the braces follows AssertionJudgement's members: the assertion, the risk grade,
// then the assurance already obtained.
AssertionJudgement judged(Assertion assertion, RiskGrade rmm, AssuranceLevel assurance) {
  return {assertion, rmm, assurance};
}

// "revenue": an override of 100000 with C high/none and EO medium/low stored;
// "wages": inherits the performance materiality of 600, nothing stored.
Engagement accounts_engagement() {
  // Its two net factors are 2.78 - 0 = 2.78 and 1.74 - 0.96 = 0.78, so their mean, the overall
  // factor, is 3.56 / 2 = 1.78.
  EngagementAccount revenue = account("revenue", "Revenue");
  revenue.specific_materiality = sp::engagement::OverrideMateriality{amount("100000"), "Key revenue stream"};
  revenue.judgements = {judged(Assertion::Completeness, RiskGrade::High, AssuranceLevel::None),
                        judged(Assertion::ExistenceAndOccurrence, RiskGrade::Medium, AssuranceLevel::Low)};
  EngagementAccount wages = account("wages", "Wages", {"5100"});
  // Revenue must stay first: RefusesWithTheAccountsOwnIssue changes accounts[0] and then asks
  // about "revenue".
  return engagement_with({revenue, wages});
}

// Builds the arguments as raw JSON text. Neither the id nor `rest` is escaped, so `rest` must be
// empty or start with a comma and hold complete members, such as ,"judgements":null.
std::string args_for(const Engagement& e, std::string_view account_id, std::string_view rest = "") {
  return R"({"engagement":)" + engagement_json(e) + R"(,"accountId":")" + std::string(account_id) + "\"" +
         std::string(rest) + "}";
}

// A refusal with one issue repeats that issue's code and message at the top level, and only the
// inner copy names the field. The text goes in unescaped, so a message holding a double quote or a
// backslash would not match a real reply.
std::string issue_record(std::string_view code, std::string_view message, std::string_view field) {
  const std::string m = std::string(message);
  return R"({"code":")" + std::string(code) + R"(","message":")" + m + R"(","issues":[{"code":")" +
         std::string(code) + R"(","message":")" + m + R"(","field":")" + std::string(field) + R"("}]})";
}

TEST(SectionAccountFacts, ResolveTheMaterialityInForceAndItsSource) {
  const Engagement e = accounts_engagement();
  const BridgeAnswer revenue = send("resolve_audit_account_facts", args_for(e, "revenue"));
  ASSERT_TRUE(revenue.ok) << revenue.json;
  // Comparing the whole text pins the order of the members as well as their values, and shows that
  // an unset reviewer is written as null and not left out.
  EXPECT_EQ(revenue.json,
            R"({"engagementId":"eng-1","engagementRevision":3,"details":{"entityName":"Acme (Pty) Ltd",)"
            R"("financialYearEnd":"2025-02-28","engagementReference":"ACME-25","preparer":"Ana","reviewer":null,)"
            R"("overallMateriality":"1000","performanceMateriality":"600"},"accountId":"revenue",)"
            R"("accountName":"Revenue","samplingUnitDescription":"Invoice lines",)"
            R"("completenessConsideration":"Cut-off tested","misstatementDefinition":"Any difference",)"
            R"("specificMateriality":"100000","specificMaterialitySource":{"source":"override","amount":"100000",)"
            R"("reason":"Key revenue stream"},"judgements":[)"
            R"({"assertion":"completeness","rmm":"high","assuranceObtained":"none"},)"
            R"({"assertion":"existence_and_occurrence","rmm":"medium","assuranceObtained":"low"}]})");

  // An inheriting account reports the performance materiality, its source
  // alone; no threshold recorded means no clearlyTrivial key at all.
  const BridgeAnswer wages = send("resolve_audit_account_facts", args_for(e, "wages"));
  ASSERT_TRUE(wages.ok) << wages.json;
  const json::Value facts = parse(wages.json);
  EXPECT_EQ(text_at(facts, {"specificMateriality"}), "600");
  EXPECT_EQ(compact(at(facts, {"specificMaterialitySource"})), R"({"source":"inherited"})");
  // find gives a null pointer when the key is absent, so this would fail for a clearlyTrivial that
  // is present but null.
  EXPECT_EQ(at(facts, {"details"}).find("clearlyTrivial"), nullptr);
  EXPECT_EQ(compact(at(facts, {"judgements"})), "[]");

  // A raised performance materiality reaches the inheriting account at once.
  Engagement raised = e;
  // Only the copy is changed; the override on revenue plays no part here. The expected answer
  // keeps both decimals, so an amount is echoed with the scale it was entered with.
  raised.details.performance_materiality = amount("750.00");
  const BridgeAnswer again = send("resolve_audit_account_facts", args_for(raised, "wages"));
  ASSERT_TRUE(again.ok) << again.json;
  EXPECT_EQ(text_at(parse(again.json), {"specificMateriality"}), "750.00");
}

TEST(SectionAccountFacts, MatchAccountIdsExactly) {
  const Engagement e = accounts_engagement();
  for (const char* command : {"resolve_audit_account_facts", "derive_audit_account_factor"}) {
    // One id differs from "revenue" in case, one by a leading space and one by a trailing space.
    // Each must be refused, and the message must quote the id exactly as sent.
    for (const char* id : {"Revenue", " revenue", "revenue "}) {
      SCOPED_TRACE(std::string(command) + " [" + id + "]");
      EXPECT_EQ(send(command, args_for(e, id)),
                (BridgeAnswer{false, issue_record("ACCOUNT_NOT_FOUND",
                                                  "No account '" + std::string(id) + "' in this engagement.",
                                                  "accountId")}));
    }
  }
  // The plan command is asked separately because it needs a readable populationAmount; without one
  // the amount would be refused before the account is looked up.
  EXPECT_EQ(send("plan_audit_account_sample", args_for(e, "Revenue", R"(,"populationAmount":"100")")),
            (BridgeAnswer{false, issue_record("ACCOUNT_NOT_FOUND", "No account 'Revenue' in this engagement.",
                                              "accountId")}));
}

// The reply's members up to the materiality for revenue's stored judgements.
constexpr std::string_view stored_factors =
    R"({"engineVersion":"mus-interval-systematic-v1","policyVersion":"qrm-2.78-1.74-0.96-v1",)"
    R"("assertionFactors":[{"assertion":"completeness","rmm":"high","assuranceObtained":"none",)"
    R"("rmmFactor":"2.78","assuranceFactor":"0","netFactor":"2.78","clampedAtZero":false},)"
    R"({"assertion":"existence_and_occurrence","rmm":"medium","assuranceObtained":"low",)"
    R"("rmmFactor":"1.74","assuranceFactor":"0.96","netFactor":"0.78","clampedAtZero":false}],)"
    R"("overallRiskFactor":"1.78","specificMateriality":"100000",)";

TEST(SectionAccountFactor, PricesEachGradeAndTheInterval) {
  const Engagement e = accounts_engagement();
  // The stored judgements when none are given, or null.
  for (const char* rest : {"", R"(,"judgements":null)"}) {
    // Without the trace a failure would not tell which of the two spellings broke, as both expect
    // the same answer.
    SCOPED_TRACE(rest);
    const BridgeAnswer answer = send("derive_audit_account_factor", args_for(e, "revenue", rest));
    ASSERT_TRUE(answer.ok) << answer.json;
    // stored_factors ends in a comma, so each command's own closing members can be appended to it.
    // The interval is the materiality over the overall factor: 100000 / 1.78 = 56179.775...,
    // written to 29 significant digits.
    EXPECT_EQ(answer.json,
              std::string(stored_factors) + R"("samplingInterval":"56179.775280898876404494382022"})");
  }
  // An assurance above the grade nets to zero and still counts in the mean.
  const BridgeAnswer clamped = send(
      "derive_audit_account_factor",
      args_for(e, "wages",
               R"(,"judgements":[{"assertion":"completeness","rmm":"high","assuranceObtained":"none"},)"
               R"({"assertion":"valuation_and_allocation","rmm":"low","assuranceObtained":"high"}])"));
  ASSERT_TRUE(clamped.ok) << clamped.json;
  const json::Value factor = parse(clamped.json);
  const json::Array* factors = at(factor, {"assertionFactors"}).as_array();
  // This has to be an ASSERT: the pointer is null when the member is not an array, and the next
  // check reads through it.
  ASSERT_TRUE(factors != nullptr && factors->size() == 2u) << clamped.json;
  // Low risk at 0.96 less high assurance at 2.78 would be -1.82. The net factor is reported as 0
  // and clampedAtZero tells that it was cut off.
  EXPECT_EQ(factors->back(),
            parse(R"({"assertion":"valuation_and_allocation","rmm":"low","assuranceObtained":"high",)"
                  R"("rmmFactor":"0.96","assuranceFactor":"2.78","netFactor":"0","clampedAtZero":true})"));
  // (2.78 + 0) / 2 = 1.39. If the clamped assertion were left out of the mean, the answer would be
  // 2.78 and the interval half as long.
  EXPECT_EQ(text_at(factor, {"overallRiskFactor"}), "1.39");
  // Judgements given in the call replace the stored ones only; the materiality still comes from
  // the account, here the inherited 600.
  EXPECT_EQ(text_at(factor, {"specificMateriality"}), "600");
}

TEST(SectionAccountFactor, RefusesWithTheAccountsOwnIssue) {
  const Engagement e = accounts_engagement();
  Engagement no_materiality = e;
  // An override of zero is still an override, so it must be refused and not fall back to the
  // performance materiality of 600.
  no_materiality.accounts[0].specific_materiality = sp::engagement::OverrideMateriality{amount("0"), "None"};
  // The engagement is held by pointer, so e and no_materiality must outlive the table. The
  // judgements text is raw JSON placed straight after the key.
  struct Case {
    const char* label;
    const Engagement* engagement;
    const char* judgements;
    const char* code;
    const char* message;
  };
  // "[]" and "null" are different requests: an empty list means no assertions at all, while null
  // falls back to the stored judgements. The last case uses null so that the materiality is the
  // only thing wrong with it.
  const Case cases[] = {
      {"an empty list despite stored judgements", &e, "[]", "ACCOUNT_ASSERTIONS_REQUIRED",
       "revenue: At least one assertion must be selected before a sample size can be derived."},
      {"every judgement nets to zero", &e,
       R"([{"assertion":"completeness","rmm":"low","assuranceObtained":"high"},)"
       R"({"assertion":"rights_and_obligations","rmm":"medium","assuranceObtained":"medium"}])",
       "ACCOUNT_NO_RESIDUAL_RISK",
       "revenue: Every selected assertion nets to a zero risk factor, so no sampling interval exists. Reduce the "
       "assurance already obtained, or record why no substantive sample is required."},
      {"an assertion twice", &e,
       R"([{"assertion":"completeness","rmm":"low","assuranceObtained":"none"},)"
       R"({"assertion":"completeness","rmm":"high","assuranceObtained":"none"}])",
       "ACCOUNT_SAMPLE_PLAN_INVALID", "revenue: Assertion C is listed more than once."},
      {"materiality not above zero", &no_materiality, "null", "ACCOUNT_MATERIALITY_NOT_POSITIVE",
       "revenue: Specific materiality for the section must be greater than zero."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The field is accounts.judgements in each case, even where the materiality is at fault, so a
    // caller has to tell the refusals apart by code.
    EXPECT_EQ(send("derive_audit_account_factor",
                   args_for(*c.engagement, "revenue", std::string(R"(,"judgements":)") + c.judgements)),
              (BridgeAnswer{false, issue_record(c.code, c.message, "accounts.judgements")}));
  }
}

// The engagement the factor benchmark sends, in small: several sections each
// holding a populated project, its evidence lists sent as counts and restored
// from the evidence cache while the arguments are read.
TEST(SectionAccountFactor, AnswersTheSameBytesForSectionsHoldingProjects) {
  std::vector<EngagementAccount> accounts;
  for (int k = 0; k < 4; ++k) {
    EngagementAccount a = account("acc-" + std::to_string(k), "Section " + std::to_string(k));
    // High risk with low assurance nets to 2.78 - 0.96 = 1.82. With a single assertion that is
    // also the overall factor.
    a.judgements = {judged(Assertion::Completeness, RiskGrade::High, AssuranceLevel::Low)};
    accounts.push_back(a);
  }
  Engagement e = engagement_with(accounts);
  AuditProject p = new_project(facts_of(e, "acc-0"));
  populate(p, sales(40));
  // The one project, made from the facts of acc-0, is stored under all four ids, so the sections
  // hold the same evidence lists.
  for (int k = 0; k < 4; ++k) store_project(e, "acc-" + std::to_string(k), p);
  // The text is built once, outside the loop, so both rounds send identical bytes.
  const std::string sent = args_for(e, "acc-2");
  // Guards the premise of the test. If the 40 rows travelled in full, the factor would still come
  // out right and the restoring of lists from the cache would go untested.
  ASSERT_NE(sent.find(R"("rowCount":40)"), std::string::npos) << "the rows were not sent as a count";
  const std::string expected =
      R"({"engineVersion":"mus-interval-systematic-v1","policyVersion":"qrm-2.78-1.74-0.96-v1",)"
      R"("assertionFactors":[{"assertion":"completeness","rmm":"high","assuranceObtained":"low",)"
      R"("rmmFactor":"2.78","assuranceFactor":"0.96","netFactor":"1.82","clampedAtZero":false}],)"
      R"("overallRiskFactor":"1.82","specificMateriality":"600",)"
      R"("samplingInterval":"329.67032967032967032967032967"})";
  // Sent twice: the second reading finds the same lists in the cache.
  for (int round = 0; round < 2; ++round) {
    // The interval is 600 / 1.82 = 329.67.... The projects must leave no mark on the reply, since
    // the factor depends only on the account's materiality and judgements.
    EXPECT_EQ(send("derive_audit_account_factor", sent), (BridgeAnswer{true, expected})) << "round " << round;
  }
}

TEST(SectionAccountPlan, SizesTheSampleByWholeIntervals) {
  // Materiality 278 at C high/none: an interval of exactly 100.
  EngagementAccount exact = account("exact", "Exact");
  // The factor for high risk without assurance is 2.78, so 278 / 2.78 gives 100 with no remainder,
  // and the sizes below can be checked by eye.
  exact.specific_materiality = sp::engagement::OverrideMateriality{amount("278"), "Round interval"};
  exact.judgements = {judged(Assertion::Completeness, RiskGrade::High, AssuranceLevel::None)};
  const Engagement e = engagement_with({exact});
  // `population` is placed inside a JSON string as it stands, while `echoed` is the amount
  // expected back once the white space around it is trimmed.
  struct Case {
    const char* population;
    const char* echoed;
    std::uint64_t size;
  };
  // The size is the population over the interval, rounded up: 500 / 100 is 5, 500.01 needs a sixth
  // item, and 1000.50 needs 11. An amount below one interval still gets one item. In the last case
  // the doubled backslash leaves a JSON tab escape for the reader to decode, and U+2003 is a space
  // outside ASCII, so trimming must cover Unicode white space.
  const Case cases[] = {{"500", "500", 5}, {"500.01", "500.01", 6}, {"1", "1", 1}, {" 1000.50 ", "1000.50", 11},
                        {"\\t99.99\u2003", "99.99", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.population);
    const BridgeAnswer answer =
        send("plan_audit_account_sample", args_for(e, "exact", R"(,"populationAmount":")" + std::string(c.population) + "\""));
    ASSERT_TRUE(answer.ok) << answer.json;
    const json::Value plan = parse(answer.json);
    EXPECT_EQ(text_at(plan, {"samplingInterval"}), "100");
    // Trimming must not touch the digits: 1000.50 keeps its final zero.
    EXPECT_EQ(text_at(plan, {"populationAmount"}), c.echoed);
    // Amounts are JSON strings but the size is a bare number, so its compact text has no quotes.
    EXPECT_EQ(compact(at(plan, {"sampleSize"})), std::to_string(c.size));
  }
  // The stored judgements of the 100000 override: 18 for a million.
  const BridgeAnswer million =
      send("plan_audit_account_sample", args_for(accounts_engagement(), "revenue", R"(,"populationAmount":"1000000")"));
  ASSERT_TRUE(million.ok) << million.json;
  // 1000000 / 56179.775... is about 17.8, which rounds up to 18.
  EXPECT_EQ(million.json,
            std::string(stored_factors) +
                R"("populationAmount":"1000000","samplingInterval":"56179.775280898876404494382022","sampleSize":18})");
}

TEST(SectionAccountPlan, ReadsTheAmountFirstAndQuotesItAsSent) {
  const Engagement e = accounts_engagement();
  // A bad amount is reported even for an account that is not there.
  for (const char* amount_text : {"abc", "1e3", "1_000", "", "  ", "1,000", "R100"}) {
    SCOPED_TRACE(amount_text);
    // The message quotes the text before trimming, so the two-space case shows both spaces. Here
    // the issues list is empty, because an unreadable amount is a fault of the argument and not of
    // an account.
    EXPECT_EQ(send("plan_audit_account_sample",
                   args_for(e, "missing", R"(,"populationAmount":")" + std::string(amount_text) + "\"")),
              (BridgeAnswer{false, R"({"code":"AUDIT_POPULATION_AMOUNT_INVALID","message":"')" +
                                       std::string(amount_text) + R"(' is not a valid population amount.","issues":[]})"}));
  }
  // The same absent account with a readable amount gets the account refusal, which shows that the
  // amount alone decided the cases above.
  EXPECT_EQ(send("plan_audit_account_sample", args_for(e, "missing", R"(,"populationAmount":"10")")),
            (BridgeAnswer{false, issue_record("ACCOUNT_NOT_FOUND", "No account 'missing' in this engagement.",
                                              "accountId")}));
  // These parse as decimals, so they pass the first check and are refused later, under a different
  // code and with the account's id in front.
  for (const char* zero : {"0", "0.00", "-5"}) {
    SCOPED_TRACE(zero);
    EXPECT_EQ(send("plan_audit_account_sample",
                   args_for(e, "revenue", R"(,"populationAmount":")" + std::string(zero) + "\"")),
              (BridgeAnswer{false, issue_record("ACCOUNT_POPULATION_NOT_POSITIVE",
                                                "revenue: The population amount must be greater than zero.",
                                                "accounts.judgements")}));
  }
  // The population is refused before the judgements are looked at.
  EXPECT_EQ(send("plan_audit_account_sample", args_for(e, "revenue", R"(,"populationAmount":"0","judgements":[])")),
            (BridgeAnswer{false, issue_record("ACCOUNT_POPULATION_NOT_POSITIVE",
                                              "revenue: The population amount must be greater than zero.",
                                              "accounts.judgements")}));
  // The same empty list with a population above zero does reach the check on assertions, so the
  // answer just above comes from the order of the checks.
  EXPECT_EQ(send("plan_audit_account_sample", args_for(e, "revenue", R"(,"populationAmount":"10","judgements":[])")),
            (BridgeAnswer{false, issue_record("ACCOUNT_ASSERTIONS_REQUIRED",
                                              "revenue: At least one assertion must be selected before a sample "
                                              "size can be derived.",
                                              "accounts.judgements")}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
