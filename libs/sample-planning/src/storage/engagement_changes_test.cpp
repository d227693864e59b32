// Creating an engagement, validating its details, attaching a ledger and
// reading a materiality amount from the shared client paper.
#include "ledvik/sample_planning/storage/engagement_changes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

using engagement::EngagementDetails;
using platform::testing::TempFolder;

// Dereferences the parse unchecked, so pass only literals that parse.
Decimal amount(std::string_view text) { return *Decimal::parse(text); }

// The baseline that passes validation, with the reviewer and the clearly-trivial threshold left
// unset. The expected issues in the cases depend on its figures, overall 100000.00 and performance
// 75000.00, so changing them here shifts the limits tested below.
EngagementDetails sound_details() {
  EngagementDetails d;
  d.entity_name = "Acme (Pty) Ltd";
  d.financial_year_end = *Date::from_ymd(2025, 2, 28);
  d.engagement_reference = "ENG-1";
  d.preparer = "AB";
  d.overall_materiality = amount("100000.00");
  d.performance_materiality = amount("75000.00");
  return d;
}

// Reduces an issue to its code and field, with "-" for an issue without a field. Messages are left
// out and need checks of their own.
std::vector<std::string> codes_and_fields(const Issues& issues) {
  std::vector<std::string> out;
  for (const ValidationIssue& issue : issues) out.push_back(issue.code + " " + issue.field.value_or("-"));
  return out;
}

// Each case makes one kind of change to sound details and lists the exact issues expected, in
// order. An extra issue fails a case just as a missing one does.
TEST(EngagementDetailsValidation, ReportsEveryFailedCheckInOrder) {
  struct Case {
    const char* what;
    std::function<void(EngagementDetails&)> change;
    std::vector<std::string> issues;
  };
  // The limits are tested from both sides: equal figures pass, although written as 100000 and
  // 100000.00, while 75000.01 against 75000.00 and 100000.01 against 100000.00 fail by a single
  // cent. The case with performance 0 and threshold 5 guards against a second, consequential
  // issue.
  const Case cases[] = {
      {"sound", [](EngagementDetails&) {}, {}},
      {"blank texts", [](EngagementDetails& d) { d.entity_name = " "; d.engagement_reference = ""; d.preparer = "\t"; },
       {"ENGAGEMENT_REQUIRED_VALUE_MISSING details.entityName", "ENGAGEMENT_REQUIRED_VALUE_MISSING details.engagementReference",
        "ENGAGEMENT_REQUIRED_VALUE_MISSING details.preparer"}},
      {"blank reviewer", [](EngagementDetails& d) { d.reviewer = ""; }, {"ENGAGEMENT_REVIEWER_BLANK details.reviewer"}},
      {"a reviewer", [](EngagementDetails& d) { d.reviewer = "CD"; }, {}},
      {"performance 0, clearly trivial 5",
       [](EngagementDetails& d) { d.performance_materiality = amount("0"); d.clearly_trivial = amount("5"); },
       {"ENGAGEMENT_MATERIALITY_NOT_POSITIVE details.performanceMateriality"}},
      {"equal figures",
       [](EngagementDetails& d) { d.performance_materiality = amount("100000"); d.clearly_trivial = amount("100000.00"); },
       {}},
      {"clearly trivial 0", [](EngagementDetails& d) { d.clearly_trivial = amount("0"); }, {}},
      {"clearly trivial -1", [](EngagementDetails& d) { d.clearly_trivial = amount("-1"); },
       {"ENGAGEMENT_CLEARLY_TRIVIAL_NEGATIVE details.clearlyTrivial"}},
      {"clearly trivial above performance", [](EngagementDetails& d) { d.clearly_trivial = amount("75000.01"); },
       {"ENGAGEMENT_CLEARLY_TRIVIAL_ABOVE_PERFORMANCE details.clearlyTrivial"}},
      {"performance above overall", [](EngagementDetails& d) { d.performance_materiality = amount("100000.01"); },
       {"ENGAGEMENT_PERFORMANCE_ABOVE_OVERALL details.performanceMateriality"}},
      {"overall negative", [](EngagementDetails& d) { d.overall_materiality = amount("-1"); },
       {"ENGAGEMENT_MATERIALITY_NOT_POSITIVE details.overallMateriality"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one change from leaking into the next.
    EngagementDetails d = sound_details();
    c.change(d);
    EXPECT_EQ(codes_and_fields(validate_engagement_details(d)), c.issues);
  }
  // The cases above ignore messages, so this checks that the label is placed in the sentence.
  EngagementDetails d = sound_details();
  d.performance_materiality = amount("0");
  const Issues issues = validate_engagement_details(d);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "The performance materiality must be greater than zero.");
}

// The refusal must list the id before the details, even though the two are checked by different
// functions; the success path then checks the starting state.
TEST(NewEngagement, GivesEveryIssueWithTheIdFirstOrASealedEngagement) {
  EngagementDetails blank = sound_details();
  blank.entity_name = "  ";
  auto refused = new_engagement("   ", blank);
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().size(), 2u);
  EXPECT_EQ(refused.error()[0], field_error("ENGAGEMENT_REQUIRED_VALUE_MISSING", "A nonblank engagement id is required.",
                                            "engagementId"));
  EXPECT_EQ(refused.error()[1], field_error("ENGAGEMENT_REQUIRED_VALUE_MISSING", "A nonblank entity name is required.",
                                            "details.entityName"));

  // The surrounding blanks in the id are there to show that it is stored trimmed.
  auto created = new_engagement(" eng-1\t", sound_details());
  ASSERT_TRUE(created);
  EXPECT_EQ(created->engagement_id, "eng-1");
  EXPECT_EQ(created->revision, 1u);
  EXPECT_EQ(created->schema_version, 4u);
  EXPECT_TRUE(created->accounts.empty());
  EXPECT_FALSE(created->ledger);
  // Recomputing over the finished engagement must give back the stored value, which shows that
  // sealing came after the fields were filled in.
  EXPECT_EQ(created->fingerprint, *engagement::compute_engagement_fingerprint(*created));
  EXPECT_EQ(created->fingerprint.size(), 64u);
}

TEST(AttachLedger, ARepeatedReferenceOnlyRaisesTheRevision) {
  auto engagement = *new_engagement("eng-1", sound_details());
  engagement::EngagementAccount account;
  account.account_id = "ppe";
  account.account_name = "Property, plant and equipment";
  account.project.emplace();
  engagement.accounts.push_back(account);
  // The account was added directly, not through a change function, so the fingerprint has to be
  // refreshed by hand.
  ASSERT_TRUE(refresh_engagement_fingerprint(engagement));
  int revoked = 0;
  // Counts calls instead of altering the project, so a change in the count can come only from
  // attaching.
  const SectionScopeRevoker revoke = [&](project::AuditProject&) { ++revoked; };
  engagement::EngagementLedgerRef reference;
  reference.ledger_id = "ledger-1";
  reference.workbook_fingerprint = std::string(64, 'a');
  reference.sidecar_file_name = "ledger.json";

  // No ledger is attached yet, so the one project is revoked and the revision goes from 1 to 2.
  ASSERT_TRUE(attach_ledger_to_engagement(engagement, reference, revoke));
  EXPECT_EQ(revoked, 1);
  EXPECT_EQ(engagement.revision, 2u);
  const std::string first = engagement.fingerprint;
  // The reference equals the attached one: the count stays at 1 while the revision goes from 2 to
  // 3.
  ASSERT_TRUE(attach_ledger_to_engagement(engagement, reference, revoke));
  EXPECT_EQ(revoked, 1);
  EXPECT_EQ(engagement.revision, 3u);
  // The ledger is the same as before, so the differing fingerprint shows that it covers the raised
  // revision.
  EXPECT_NE(engagement.fingerprint, first);
  EXPECT_EQ(engagement.fingerprint, *engagement::compute_engagement_fingerprint(engagement));
}

// Two accounts have projects but only the second holds a snapshot, so the refusal must name that
// one alone. Its name contains a comma, which must not be mistaken for the separator between
// names.
TEST(AttachLedger, RetainedEvidenceOfAnotherWorkbookPinsTheLedgerAndNamesTheAccount) {
  auto engagement = *new_engagement("eng-1", sound_details());
  for (const char* name : {"Revenue", "Property, plant and equipment"}) {
    engagement::EngagementAccount account;
    account.account_id = name;
    account.account_name = name;
    account.project.emplace();
    engagement.accounts.push_back(account);
  }
  project::FinalisedSelectionSnapshot snapshot;
  snapshot.accepted_import.import.workbook_fingerprint = std::string(64, 'a');
  engagement.accounts[1].project->finalised_snapshots.push_back(snapshot);
  ASSERT_TRUE(refresh_engagement_fingerprint(engagement));
  // Taken after resealing, so that the later comparison covers the fingerprint as well.
  const auto before = engagement;
  engagement::EngagementLedgerRef other;
  other.workbook_fingerprint = std::string(64, 'b');
  // The revoker fails the test if it is called at all: the pin check has to refuse before any
  // project is touched.
  auto refused = attach_ledger_to_engagement(engagement, other, [](project::AuditProject&) { FAIL(); });
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, "ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE");
  EXPECT_EQ(refused.error()[0].field, "ledger");
  // Only the opening is compared, which is enough to check the name and the space after it without
  // fixing the advice that follows.
  const std::string start = "Retained finalised runs on Property, plant and equipment require their original GL source.";
  EXPECT_EQ(refused.error()[0].message.substr(0, start.size()), start);
  EXPECT_EQ(engagement, before);
  // The same workbook is no replacement: it attaches.
  engagement::EngagementLedgerRef same;
  same.workbook_fingerprint = std::string(64, 'a');
  // The revoker does nothing here rather than failing, because a first ledger does revoke the
  // projects even when the workbook matches.
  EXPECT_TRUE(attach_ledger_to_engagement(engagement, same, [](project::AuditProject&) {}));
}

// At the last revision a change is refused whole: no revocation, nothing replaced.
TEST(EngagementChanges, AtTheLastRevisionEveryChangeLeavesTheEngagementAsItWas) {
  auto engagement = *new_engagement("eng-1", sound_details());
  engagement::EngagementAccount account;
  account.account_id = "ppe";
  account.account_name = "Property, plant and equipment";
  account.project.emplace();
  engagement.accounts.push_back(account);
  // The largest 32-bit unsigned value, so one more increment cannot be represented.
  engagement.revision = 4294967295u;
  ASSERT_TRUE(refresh_engagement_fingerprint(engagement));
  const auto before = engagement;
  const Issues overflow{
      field_error("ENGAGEMENT_REVISION_OVERFLOW", "Engagement revision cannot be incremented.", "revision")};
  engagement::EngagementLedgerRef reference;
  reference.workbook_fingerprint = std::string(64, 'a');
  // The ledger is new and nothing pins it, so the overflow is the first possible refusal, and it
  // must come before the revoker runs.
  auto attached = attach_ledger_to_engagement(engagement, reference, [](project::AuditProject&) { FAIL(); });
  ASSERT_FALSE(attached);
  EXPECT_EQ(attached.error(), overflow);
  // The details are sound, so validation passes and the refusal comes from the revision.
  auto updated = update_engagement_details(engagement, sound_details());
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), overflow);
  const TempFolder folder;
  // The account exists, the folder is fresh and the project has no snapshots, so removal gets as
  // far as raising the revision and is refused there.
  auto removed = remove_engagement_account(engagement, "ppe", folder.path());
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), overflow);
  EXPECT_EQ(engagement, before);
}

// Checks texts and numbers against the exact decimal text, and the two kinds of refusal by their
// messages.
TEST(SharedMateriality, ReadsNumbersAndTextsAndRefusesADecimalComma) {
  const std::string missing = "The shared client paper is missing a materiality amount.";
  const std::string unreadable = "The shared client paper has a materiality amount that cannot be read.";
  struct Case {
    const char* json;
    std::string amount;  // empty: refused with `message`
    std::string message;
  };
  // What follows the last comma decides the texts: three digits in "1,250" make a thousands
  // separator and give 1250, one digit in "1250,5" is refused, and "12,345.6" passes because a
  // full stop follows. Spaces and letters after the decimals, as in "R 12,5 ZAR", must not change
  // that.
  const Case cases[] = {
      {R"("1,250,000.00")", "1250000.00", ""},
      {R"("R1,250,000.00")", "1250000.00", ""},
      {"1250000", "1250000", ""},
      {"1250000.5", "1250000.5", ""},
      {"-500", "500", ""},
      {R"("1.2.3")", "", unreadable},
      {R"("")", "", unreadable},
      {R"("1 250 000,00")", "", unreadable},
      {R"("1250,5")", "", unreadable},
      {R"("R 75 000,00 ")", "", unreadable},
      {R"("R 12,5 ZAR")", "", unreadable},
      {R"("1,250")", "1250", ""},
      {R"("12,345.6")", "12345.6", ""},
      {"true", "", missing},
      {"null", "", missing},
      {R"({"amount":1})", "", missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The reader's result is dereferenced unchecked, so each case has to be valid JSON; texts
    // therefore carry their own quotes inside the raw literal.
    auto read = read_shared_materiality(*json::read_strict_json_value(c.json));
    ASSERT_EQ(read.has_value(), !c.amount.empty());
    if (read) {
      // Compared as text, so the number of decimals counts too: "1,250,000.00" must keep its two
      // zeros.
      EXPECT_EQ(read->to_text(), c.amount);
    } else {
      EXPECT_EQ(read.error().code, "AUDIT_ENGAGEMENT_SHARED_MATERIALITY_INVALID");
      EXPECT_EQ(read.error().message, c.message);
      // The refusal consists of a code and a message alone, without field issues.
      EXPECT_TRUE(read.error().issues.empty());
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
