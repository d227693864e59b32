#include "trial_balance/handoff/handoff.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempFolder;

PlannerAccountEvidence evidence(std::string code, std::optional<std::string> trial_balance,
                                std::optional<std::string> prior) {
  PlannerAccountEvidence e;
  e.account_code = std::move(code);
  e.account_name = "Sales";
  e.trial_balance = std::move(trial_balance);
  e.prior_balance = std::move(prior);
  return e;
}

AdoptedSample sample() {
  AdoptedSample s;
  s.client_name = "Acme (Pty) Ltd";
  s.year_end = "2025-02-28";
  s.account_codes = {"4000"};
  return s;
}

FrozenSide side(json::Value workbook) {
  FrozenSide out;
  out.side = "credits";
  out.workbook = std::move(workbook);
  return out;
}

TEST(TrialBalanceHandoff, BasisFollowsTheTrimmedDestination) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {" ppe ", "opening_plus_movement"}, {"cash-and-bank", "opening_plus_movement"}, {"revenue", "movement"},
      {"PPE", "movement"},               {"", "movement"}};
  for (const auto& [destination, basis] : cases) EXPECT_EQ(paper_basis(destination), basis) << destination;
}

TEST(TrialBalanceHandoff, AnOlderSampleUsesItsAccountEvidenceOrSaysWhyNot) {
  TempFolder root;
  struct Case {
    const char* name;
    std::optional<std::vector<PlannerAccountEvidence>> evidence;
    TrialBalanceHandoff expected;
  };
  TrialBalanceHandoff taken;
  taken.available = true;
  taken.source = "frozenSample";
  taken.lines = {{"4000", "Sales", "-150.00", "-90", "", false}, {"4100", "Sales", "20", "", "", false}};
  TrialBalanceHandoff older;
  older.reason = std::string(older_sample_reason);
  TrialBalanceHandoff no_figure;
  no_figure.reason = std::string(no_evidence_figure_reason);
  const std::vector<Case> cases{
      {"no evidence", std::nullopt, older},
      {"evidence without a figure", std::vector{evidence("4000", std::nullopt, "1")}, no_figure},
      {"figures, one account skipped",
       std::vector{evidence("4000", "-150.00", "-90"), evidence("4050", std::nullopt, std::nullopt),
                   evidence("4100", "20", std::nullopt)},
       taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdoptedSample s = sample();
    s.account_evidence = c.evidence;
    auto handoff = read_trial_balance_handoff(root.path(), s, "revenue");
    ASSERT_TRUE(handoff) << handoff.error().message;
    EXPECT_EQ(*handoff, c.expected);
    EXPECT_FALSE(handoff->provenance.has_value());
  }
  EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(TrialBalanceHandoff, RefusesASignedSideOrAnEngagementItCannotLoad) {
  TempFolder root;
  struct Case {
    const char* name;
    json::Value workbook;
    std::string message;  // empty: the loader's own, not checked word for word
  };
  const std::vector<Case> cases{
      {"signed workbook", json::Object{{"schema", "ledvik.auditSample.v2-signed-1"}},
       std::string(core::signed_artifacts_message)},
      {"no audit-engagement.json", json::Object{{"project", json::Object{}}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdoptedSample s = sample();
    s.frozen_trial_balances = {side(c.workbook)};
    s.account_evidence = std::vector{evidence("4000", "1", std::nullopt)};
    auto handoff = read_trial_balance_handoff(root.path(), s, "revenue");
    ASSERT_FALSE(handoff);
    EXPECT_EQ(handoff.error().code, handoff_error_code);
    if (!c.message.empty()) {
      EXPECT_EQ(handoff.error().message, c.message);
    } else {
      EXPECT_FALSE(handoff.error().message.empty());
    }
  }
  EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(TrialBalanceHandoff, PacketTextOfAnotherSchemaIsKindZero) {
  using Fault = import::TrialBalanceReadingFault;
  const std::vector<std::pair<std::string, Fault>> cases{
      {R"({"schema":"ledvik.trialBalance.v1","lines":[]})", Fault::UnsupportedVersion},
      {R"({"schema":"ledvik.trialBalance.v4"})", Fault::UnsupportedVersion},
      {R"({"lines":[]})", Fault::UnsupportedVersion},
      {R"({"schema":"ledvik.trialBalance.v3","schema":"ledvik.trialBalance.v3"})", Fault::Inconsistent},
      {R"({"schema":"ledvik.trialBalance.v3","readingId":"x"})", Fault::Inconsistent},
  };
  for (const auto& [text, fault] : cases) {
    auto parsed = parse_trial_balance_packet_text(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), fault) << text;
  }
}

}  // namespace
}  // namespace ledvik::workpapers
