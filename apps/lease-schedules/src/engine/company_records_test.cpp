/*
 * Checks the JSON readers and writers for company profiles, audit events and the app config, and
 * the codec for binary floats. Each test hands literal JSON to a reader, then checks either the
 * parsed value or the start of the error text. Written output is compared as exact text, so key
 * order, spacing and number form are part of what is pinned. The tests share no state, and only
 * the company tests go through the common workspace wrapper.
 */
#include "engine/company_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

// Pastes the text unescaped between the array brackets, so a caller may pass one object, several
// separated by commas, or a malformed one that the reader has to refuse.
std::string workspace_with(std::string_view companies) {
  return R"({"schemaVersion":1,"activeCompanyId":"c1","companies":[)" + std::string(companies) +
         R"(],"auditLog":[]})";
}

TEST(CompanyProfile, ReadsDefaultsAndWritesOnlyWhatIsPresent) {
  auto read = read_company_profiles(workspace_with(R"({"id":"c1","name":"Acme","accountingFramework":"ifrsSme"})"));
  // ASSERT leaves the test here on failure, so the dereferences below never touch a failed result.
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  const CompanyProfile& p = read->front();
  // The input has no year-end key, so 12 is the reader's default; the writer then spells it out.
  EXPECT_EQ(p.financial_year_end_month, 12u);
  EXPECT_EQ(p.accounting_framework, AccountingFramework::IfrsSme);
  EXPECT_FALSE(p.entity_prime_percent);
  // No prime: none of its three keys is written.
  EXPECT_EQ(write_company_profile(p),
            R"({"id":"c1","name":"Acme","accountingFramework":"ifrsSme","financialYearEndMonth":12})");

  // A copy, because `p` refers into `read` and is const. It keeps the defaulted month, which the
  // text below therefore includes.
  CompanyProfile primed = p;
  primed.entity_prime_percent = 10.5;
  primed.entity_prime_as_at = "2026-05-29";
  primed.entity_prime_history = {{"2025-01-01", 11.0}, {"2026-05-29", 10.5}};
  const std::string text = write_company_profile(primed);
  EXPECT_EQ(text,
            R"({"id":"c1","name":"Acme","accountingFramework":"ifrsSme","financialYearEndMonth":12,)"
            R"("entityPrimePercent":10.5,"entityPrimeAsAt":"2026-05-29","entityPrimeHistory":)"
            R"([{"effectiveDate":"2025-01-01","percent":11.0},{"effectiveDate":"2026-05-29","percent":10.5}]})");
  auto back = read_company_profiles(workspace_with(text));
  ASSERT_TRUE(back) << back.error();
  // Exact equality is fair for the percentages: 10.5 and 11.0 have exact binary forms.
  EXPECT_EQ(back->front(), primed);
}

TEST(CompanyProfile, NullReadsAsAbsentForThePrimeMembers) {
  // The unknown key `extra`, holding an array, must be skipped without failing the read.
  auto read = read_company_profiles(workspace_with(
      R"({"id":"c1","name":"A","accountingFramework":"fullIfrs","entityPrimePercent":null,"entityPrimeAsAt":null,"extra":[1]})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->front().entity_prime_percent);
  EXPECT_FALSE(read->front().entity_prime_as_at);
}

TEST(CompanyProfile, RefusesBadDocuments) {
  struct Case {
    const char* companies;
    const char* error_start;
  };
  // Each object breaks one rule and is otherwise complete, so the expected error has a single
  // cause. `FullIfrs` differs from the accepted name only in its first letter, which shows that
  // matching is case-sensitive.
  const Case cases[] = {
      {R"({"name":"A","accountingFramework":"fullIfrs"})", "missing field `id`"},
      {R"({"id":"c","name":"A","accountingFramework":"FullIfrs"})",
       "unknown variant `FullIfrs`, expected `fullIfrs` or `ifrsSme`"},
      {R"({"id":"c","name":"A","accountingFramework":"fullIfrs","financialYearEndMonth":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id":"c","name":"A","accountingFramework":"fullIfrs","entityPrimePercent":"10.5"})",
       "invalid type: string \"10.5\", expected f64"},
      {R"({"id":"c","id":"d","name":"A","accountingFramework":"fullIfrs"})", "duplicate field `id`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.companies);
    auto read = read_company_profiles(workspace_with(c.companies));
    ASSERT_FALSE(read);
    // Searching backwards from position 0 can match only at the start, so 0 means the error begins
    // with this text; whatever follows it is left open.
    EXPECT_EQ(read.error().rfind(c.error_start, 0), 0u) << read.error();
  }
}

TEST(AuditEvent, SixActionNamesExactly) {
  // The keys stand in the writer's order, since the same string is also the expected output.
  const std::string entry =
      R"({"timestamp":"2026-05-29T08:15:30+00:00","actionType":"systemBackup","targetId":"system",)"
      R"("description":"Automatic register backup created: register_backup_20260529_081530.json"})";
  auto read = read_audit_events(R"({"auditLog":[)" + entry + "]}");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().action_type, AuditActionType::SystemBackup);
  EXPECT_EQ(*records::to_compact_text(read->front()), entry);

  for (const char* name : {"SystemBackup", "system_backup", "restore"}) {
    SCOPED_TRACE(name);
    auto refused = read_audit_events(std::string(R"({"auditLog":[{"timestamp":"t","actionType":")") + name +
                                     R"(","targetId":"x","description":"d"}]})");
    ASSERT_FALSE(refused);
    // The message lists the accepted names in a fixed order, so adding, renaming or reordering an
    // action means updating this text.
    EXPECT_EQ(refused.error().rfind(std::string("unknown variant `") + name +
                                        "`, expected one of `createEntity`, `createLease`, `modifyLease`, "
                                        "`deleteLease`, `deleteEntity`, `systemBackup`",
                                    0),
              0u)
        << refused.error();
  }
}

TEST(AppConfig, ReadsDefaultsRefusesMissingThemeAndRepeats) {
  auto only_theme = read_app_config(R"({"theme":"dark"})");
  ASSERT_TRUE(only_theme) << only_theme.error();
  EXPECT_EQ(*only_theme, (AppConfig{"dark", std::string("ZAR"), false, std::nullopt}));
  // Written as a tree: keys in byte order, the version as null.
  EXPECT_EQ(write_app_config(*only_theme),
            "{\n  \"defaultCurrency\": \"ZAR\",\n  \"eulaAccepted\": false,\n  \"eulaVersionAccepted\": null,\n"
            "  \"theme\": \"dark\"\n}");

  // A currency sent as null still reads and writes as the default.
  auto null_currency = read_app_config(R"({"theme":"light","defaultCurrency":null})");
  ASSERT_TRUE(null_currency) << null_currency.error();
  EXPECT_EQ(null_currency->default_currency, std::optional<std::string>("ZAR"));
  // Built by hand because the reader fills in ZAR itself; only an empty currency set here reaches
  // the writer's own default.
  AppConfig unset{"light", std::nullopt, true, std::string("2026-1")};
  EXPECT_EQ(write_app_config(unset),
            "{\n  \"defaultCurrency\": \"ZAR\",\n  \"eulaAccepted\": true,\n  \"eulaVersionAccepted\": \"2026-1\",\n"
            "  \"theme\": \"light\"\n}");

  auto no_theme = read_app_config(R"({"defaultCurrency":"ZAR"})");
  ASSERT_FALSE(no_theme);
  EXPECT_EQ(no_theme.error().rfind("missing field `theme`", 0), 0u) << no_theme.error();

  // The second value must not silently win over the first.
  auto repeated = read_app_config(R"({"theme":"dark","theme":"light"})");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().rfind("duplicate field `theme`", 0), 0u) << repeated.error();
}

// The binary-float codec: shortest form, a fraction kept, non-finite as null,
// numbers only.
TEST(FloatCodec, WritesShortestAndReadsNumbersOnly) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.1 has no exact binary form, so it shows that the shortest digits that read back are chosen.
  // Negative zero keeps its sign although it compares equal to zero.
  const Case cases[] = {{10.5, "10.5"}, {12.0, "12.0"}, {0.1, "0.1"}, {-0.0, "-0.0"}, {1e21, "1e21"},
                        {std::numeric_limits<double>::infinity(), "null"},
                        {std::nan(""), "null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Direct writing and writing through a JSON value are separate routes and must give the same
    // text.
    EXPECT_EQ(*records::to_compact_text_with(records::f64, c.value), c.text);
    EXPECT_EQ(*json::to_compact_text(records::f64.to_value(c.value)), c.text);
  }
  EXPECT_EQ(*records::f64.read(json::Value(std::uint64_t{7})), 7.0);
  EXPECT_EQ(*records::f64.read(json::Value(std::int64_t{-7})), -7.0);
  // Null is refused here although infinity and NaN are written as null, so those values do not
  // survive a round trip through this codec.
  for (const json::Value& v : {json::Value("1.5"), json::Value(true), json::Value(nullptr)}) {
    EXPECT_FALSE(records::f64.read(v));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
