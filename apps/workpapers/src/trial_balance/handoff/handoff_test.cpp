/*
 * Exercises the trial-balance hand-off in two settings: samples built by hand over an empty
 * folder, and samples adopted from a packet bound to a managed engagement on disk. The bound cases
 * share one path: edit the packet, the folder or the adopted sample, take the engagement's locks,
 * record the folder's files, call read_trial_balance_handoff, then compare the answer and the
 * files. That order matters, since the record must come after the test's own edits to show that
 * the hand-off wrote nothing. Parsing of packet text, the basis rule and staging against the
 * engagement are also called directly.
 */
#include "trial_balance/handoff/handoff.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"
#include "ledvik/sample_planning/testing/bound_engagements.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;

// An absent figure stays nullopt, which is different from a figure of zero. The name is fixed at
// "Sales", so expected lines can state it without passing it in.
PlannerAccountEvidence evidence(std::string code, std::optional<std::string> trial_balance,
                                std::optional<std::string> prior) {
  PlannerAccountEvidence e;
  e.account_code = std::move(code);
  e.account_name = "Sales";
  e.trial_balance = std::move(trial_balance);
  e.prior_balance = std::move(prior);
  return e;
}

// Carries no frozen side and no account evidence, so each test adds just the source it is about.
// Handed over as it stands, it gives the older-sample reason.
AdoptedSample sample() {
  AdoptedSample s;
  s.client_name = "Acme (Pty) Ltd";
  s.year_end = "2025-02-28";
  s.account_codes = {"4000"};
  return s;
}

// Takes the workbook by value and moves it in. The side's other fields keep their defaults, so the
// workbook's content is what a case varies.
FrozenSide side(json::Value workbook) {
  FrozenSide out;
  out.side = "credits";
  out.workbook = std::move(workbook);
  return out;
}

// Spaces around the destination are dropped but its case counts: " ppe " takes
// opening_plus_movement while "PPE" falls through to movement, as does an empty destination.
TEST(TrialBalanceHandoff, BasisFollowsTheTrimmedDestination) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {" ppe ", "opening_plus_movement"}, {"cash-and-bank", "opening_plus_movement"}, {"revenue", "movement"},
      {"PPE", "movement"},               {"", "movement"}};
  for (const auto& [destination, basis] : cases) EXPECT_EQ(paper_basis(destination), basis) << destination;
}

// With no frozen side the answer comes from the sample's own evidence, and the empty root is
// enough. Lacking a trial balance is a successful result with available false and a reason, not an
// error.
TEST(TrialBalanceHandoff, AnOlderSampleUsesItsAccountEvidenceOrSaysWhyNot) {
  TempFolder root;
  struct Case {
    const char* name;
    std::optional<std::vector<PlannerAccountEvidence>> evidence;
    TrialBalanceHandoff expected;
  };
  // Account 4050 has no trial balance and is dropped, while 4000 and 4100 keep their order.
  // Figures pass through as text, so "-150.00" keeps its two decimals, and the missing prior of
  // 4100 becomes an empty string.
  TrialBalanceHandoff taken;
  taken.available = true;
  taken.source = "frozenSample";
  taken.lines = {{"4000", "Sales", "-150.00", "-90", "", false}, {"4100", "Sales", "20", "", "", false}};
  TrialBalanceHandoff older;
  older.reason = std::string(older_sample_reason);
  // Evidence that holds only a prior balance, here "1", does not count as a trial-balance figure,
  // so the result is unavailable with a reason distinct from that for no evidence at all.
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
    // The whole struct is compared, so an unavailable case must also come back with no lines and
    // an empty source.
    EXPECT_EQ(*handoff, c.expected);
    EXPECT_FALSE(handoff->provenance.has_value());
  }
  EXPECT_TRUE(fs::is_empty(root.path()));
}

// Neither case has an engagement under root, yet the signed workbook gets its own message, so its
// schema is judged before the engagement is loaded. The second workbook passes that check and then
// stops at the missing document.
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
    // This figure alone would give an available result if the sample had no frozen side. The
    // refusal shows that a side which cannot be verified is not passed over in favour of the loose
    // evidence.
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

// The schema decides the fault. Version 1, version 4 and a missing schema are UnsupportedVersion;
// text that names version 3 but repeats a key or lacks the rest of the packet is Inconsistent.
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

// ---- A sample bound in its managed engagement ------------------------------------------

namespace srv = sample_planning::shared_reading_verification;
using sample_planning::testing::BoundRevenue;
using srv::testing::array_of;
using srv::testing::object_of;
using Fault = import::TrialBalanceReadingFault;

// Every file under `root` with its bytes.
std::map<fs::path, std::string> files_under(const fs::path& root) {
  // A sorted map makes two records comparable with ==. Folders get a marker in place of bytes, so
  // creating or removing an empty folder also shows as a difference.
  std::map<fs::path, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out[entry.path()] = entry.is_regular_file() ? platform::testing::read_text(entry.path()) : std::string("<folder>");
  }
  return out;
}

// Returns a reference into the caller's packet, reached through sides[0], workbook and
// frozenTrialBalance, so the packet must outlive it. Later sides are not touched.
json::Object& frozen_of(json::Value& packet) {
  json::Value& side = array_of(object_of(packet)["sides"])[0];
  return object_of(object_of(object_of(side)["workbook"])["frozenTrialBalance"]);
}

// The side's rich account rows, one per frozen comparison, as the page writes them.
void add_rich_accounts(json::Value& packet, const std::vector<srv::FrozenTrialBalanceAccount>& comparisons) {
  json::Array rows;
  for (const srv::FrozenTrialBalanceAccount& c : comparisons) {
    json::Object row{{"accountCode", c.account_code},   {"materialDebits", "0"},    {"materialCredits", "0"},
                     {"nonMaterialDebits", "0"},        {"nonMaterialCredits", "0"}, {"outcome", "agrees"}};
    // An absent optional leaves its key out of the row instead of writing a null, so the adopted
    // evidence sees the figure as missing.
    const auto put = [&row](const char* key, const std::optional<std::string>& text) {
      if (text) row.emplace(key, *text);
    };
    put("accountName", c.account_name);
    put("trialBalance", c.current);
    put("priorBalance", c.prior);
    put("ledgerMovement", c.ledger_movement);
    put("expectedClosing", c.expected_closing);
    rows.emplace_back(std::move(row));
  }
  json::Value& side = array_of(object_of(packet)["sides"])[0];
  object_of(object_of(side)["workbook"])["completeness"] = json::Object{{"accounts", std::move(rows)}};
}

// The packet goes through its JSON text, so the sample is what adoption really produces. A
// function that returns a value cannot use ASSERT, so a failed adoption is recorded and an empty
// sample returned, which lets the calling test go on and fail.
AdoptedSample adopted(const json::Value& packet) {
  auto sample = adopt_planner_sample(json::to_compact_text(packet).value(), false, "revenue");
  EXPECT_TRUE(sample) << (sample ? "" : sample.error().message);
  return sample.value_or(AdoptedSample{});
}

// Works on its own copy of the packet. With no comparisons and no rich rows left, the hand-off has
// to turn to the engagement's published slot.
json::Value without_comparisons(json::Value packet) {
  frozen_of(packet).erase("comparisons");
  return packet;
}

// Leaves the comparisons in place beside the rich rows, because the hand-off checks the one
// against the other. The fixture must have frozen comparisons, as they are dereferenced here
// without a test.
json::Value with_rich_accounts(const BoundRevenue& bound) {
  json::Value packet = bound.packet();
  add_rich_accounts(packet, *bound.frozen().comparisons);
  return packet;
}

// The slot's packet with `change` made to its value, written back compactly.
void change_slot(const BoundRevenue& bound, const std::function<void(json::Value&)>& change) {
  // Only the members that the change touches differ afterwards, so an edited balance still sits
  // under the identity of the old reading. For a packet that agrees with itself, use
  // changed_reading.
  const fs::path slot = bound.folder / "trial-balance.v1.json";
  json::Value value = json::read_strict_json_value(platform::testing::read_text(slot)).value();
  change(value);
  platform::testing::write_text(slot, json::to_compact_text(value).value());
}

// The fixture's reading with `change` made, rebuilt under its new identity.
core::TrialBalanceV2Packet changed_reading(const BoundRevenue& bound,
                                           const std::function<void(core::TrialBalanceReading&)>& change) {
  // Copied so that the fixture's own reading stays as the engagement accepted it. Since the packet
  // is built again from the changed reading, a later refusal comes from the engagement and not
  // from a broken identity.
  core::TrialBalanceReading reading = bound.reading.reading;
  change(reading);
  auto packet = import::build_trial_balance_packet(reading);
  EXPECT_TRUE(packet);
  return packet.value_or(core::TrialBalanceV2Packet{});
}

std::string message_of(Fault fault) { return std::string(import::fault_message(fault)); }

// The order of preference shows in the cases: rich account evidence wins over frozen comparisons,
// and the shared slot is used when both are gone. A slot that is missing, edited or refused by
// staging gives an unavailable result with the reason, while the test after this one covers what
// is an error.
TEST(BoundTrialBalanceHandoff, TakesTheSourceTheBoundSampleAllowsOrSaysWhyNot) {
  // Provenance is a flag here because its content is compared with the fixture further down. It is
  // separate from available, since an older sample can have lines without provenance.
  struct Expected {
    bool available = false;
    std::string source;
    std::optional<std::string> reason;
    bool provenance = false;
  };
  struct Case {
    const char* name;
    std::function<AdoptedSample(BoundRevenue&)> arrange;
    Expected expected;
    BoundRevenue::Run run = BoundRevenue::Run::Single;
  };
  // Adoption runs when a case is arranged, after any change that case made to the slot. The cases
  // that use it hold it by reference, so it has to live as long as their loop.
  const auto shared = [](BoundRevenue& b) { return adopted(without_comparisons(b.packet())); };
  const std::vector<Case> cases{
      {"frozen comparisons", [](BoundRevenue& b) { return adopted(b.packet()); }, {true, "frozenReading", {}, true}},
      {"rich account evidence", [](BoundRevenue& b) { return adopted(with_rich_accounts(b)); },
       {true, "frozenSample", {}, true}},
      {"older sample with evidence",
       [](BoundRevenue& b) {
         // Dropping the frozen sides turns a bound sample into an older one. Its evidence still
         // gives the lines, but no reading is left to vouch for them, so no provenance is
         // expected.
         AdoptedSample s = adopted(with_rich_accounts(b));
         s.frozen_trial_balances.clear();
         return s;
       },
       {true, "frozenSample", {}, false}},
      {"published slot", shared, {true, "sharedV2", {}, true}},
      {"a credits-only pair, frozen comparisons", [](BoundRevenue& b) { return adopted(b.packet()); },
       {true, "frozenReading", {}, true}, BoundRevenue::Run::CreditsPair},
      {"a credits-only pair, published slot", shared, {true, "sharedV2", {}, true}, BoundRevenue::Run::CreditsPair},
      {"no comparisons, evidence or slot",
       [&](BoundRevenue& b) {
         fs::remove(b.folder / "trial-balance.v1.json");
         return shared(b);
       },
       {false, "", std::string(shared_unavailable_reason), false}},
      {"a slot balance edited",
       [&](BoundRevenue& b) {
         // The balance changes while the packet keeps its old identity, so it is turned away as
         // ReferenceMismatch.
         change_slot(b, [](json::Value& v) {
           json::Value& line = array_of(object_of(object_of(v)["reading"])["lines"])[0];
           object_of(line)["balance"] = "-1.00";
         });
         return shared(b);
       },
       {false, "", message_of(Fault::ReferenceMismatch), false}},
      {"the slot's originating account removed",
       [&](BoundRevenue& b) {
         // Unlike the edited balance, this packet is consistent with itself and gets through
         // parsing. Staging then finds no account "acc-closed" in the engagement, and its message
         // becomes the reason.
         const auto other = changed_reading(b, [](auto& r) { r.origin.account_id = "acc-closed"; });
         b.publish(sample_planning::native_trial_balance::load_retained_reading(other).value());
         return shared(b);
       },
       {false, "", std::string("The originating account was removed."), false}},
      {"a version 1 slot",
       [&](BoundRevenue& b) {
         // A well-formed version 1 slot is still unusable here, because it carries no reading to
         // verify. Its single line for account 4000 must not reach the result.
         b.publish(R"({"lines":[{"accountCode":"4000","accountName":null,"balance":"-1"}],)"
                   R"("schema":"ledvik.trialBalance.v1"})");
         return shared(b);
       },
       {false, "", message_of(Fault::UnsupportedVersion), false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case, since arranging one may delete or rewrite files in the
    // engagement's folder.
    BoundRevenue bound({c.run});
    ASSERT_FALSE(bound.reading_id.empty());
    const AdoptedSample sample = c.arrange(bound);
    // Adoption must carry over the pair id of the fixture's snapshot, for a single run and for a
    // credits-only pair alike.
    EXPECT_EQ(sample.pair_id, bound.snapshot().pair_id);
    // Another window saving the engagement holds its locks: the hand-off neither waits for them nor writes.
    auto held = papers::open_engagement_locks(bound.folder);
    ASSERT_TRUE(held) << held.error();
    // Recorded after the locks are taken, so a file that locking itself creates is in both records
    // and is not blamed on the hand-off.
    const auto before = files_under(bound.root.path());
    auto handoff = read_trial_balance_handoff(bound.root.path(), sample, "revenue");
    ASSERT_TRUE(handoff) << handoff.error().message;
    EXPECT_EQ(handoff->available, c.expected.available);
    EXPECT_EQ(handoff->source, c.expected.source);
    EXPECT_EQ(handoff->reason, c.expected.reason);
    EXPECT_EQ(files_under(bound.root.path()), before);
    if (c.expected.available) {
      // The ledger's movement on account 4000, as the reading states it, on the movement basis.
      const std::string movement = *bound.frozen().comparisons->front().current;
      // The sample covers account 4000 alone, so one line is expected whichever source was used.
      // The prior stays empty in the rich case too.
      EXPECT_EQ(handoff->lines, (std::vector<TrialBalanceLine>{{"4000", "Sales", movement, "", "", false}}));
    } else {
      EXPECT_TRUE(handoff->lines.empty());
    }
    ASSERT_EQ(handoff->provenance.has_value(), c.expected.provenance);
    if (c.expected.provenance) {
      EXPECT_EQ(handoff->provenance->version, 1);
      EXPECT_EQ(handoff->provenance->source, c.expected.source);
      // A credits-only pair still names one reading. It is compared with the fixture's full frozen
      // snapshot, even in the slot cases where the sample's own copy had its comparisons erased.
      ASSERT_EQ(handoff->provenance->readings.size(), 1u);
      EXPECT_EQ(handoff->provenance->readings[0], bound.frozen());
      EXPECT_EQ(handoff->provenance->readings[0].reading_reference.reading_id, bound.reading_id);
    }
  }
}

// Doubt about the frozen evidence or the engagement itself is an error, not an unavailable result.
// The cases share one code and are told apart by message, so the wording is part of what is
// checked.
TEST(BoundTrialBalanceHandoff, RefusesWhatTheBoundSampleCannotProveWithTheServicesMessage) {
  struct Case {
    const char* name;
    std::function<AdoptedSample(BoundRevenue&)> arrange;
    // A function of the fixture, because some messages come from the loader and depend on the
    // state of the folder after the case has changed it.
    std::function<std::string(const BoundRevenue&)> message;
    std::string destination = "revenue";
  };
  const auto fixed = [](std::string text) { return [text](const BoundRevenue&) { return text; }; };
  // The evidence is changed after adoption, so adoption sees a consistent packet and the mismatch
  // is left for the hand-off to find.
  const auto rich = [](BoundRevenue& b, const std::function<void(std::vector<PlannerAccountEvidence>&)>& change) {
    AdoptedSample s = adopted(with_rich_accounts(b));
    EXPECT_TRUE(s.account_evidence.has_value());
    if (s.account_evidence) change(*s.account_evidence);
    return s;
  };
  const std::vector<Case> cases{
      {"a rich account more than the comparisons",
       [&](BoundRevenue& b) { return rich(b, [](auto& e) { e.push_back(e.front()); }); },
       fixed("The rich frozen account scope differs from its native comparison.")},
      {"a rich figure changed",
       [&](BoundRevenue& b) { return rich(b, [](auto& e) { e.front().trial_balance = "-1"; }); },
       fixed("The rich frozen figures or their meaning differ from the native snapshot.")},
      {"another paper kind than the reading's", [](BoundRevenue& b) { return adopted(b.packet()); },
       fixed("The sample scope or destination differs from its accepted reading."), "other-income"},
      {"the retained reading changed",
       [](BoundRevenue& b) {
         const fs::path file = b.folder / "trial-balance-evidence" / "readings" / (b.reading_id + ".json");
         // A trailing newline leaves the JSON value the same, so the refusal shows that the
         // retained file is held to its exact bytes and not just to its meaning.
         platform::testing::write_text(file, platform::testing::read_text(file) + "\n");
         return adopted(b.packet());
       },
       fixed(std::string(srv::retained_reading_differs))},
      {"the engagement document changed outside the program",
       [](BoundRevenue& b) {
         const fs::path document = b.folder / "audit-engagement.json";
         const std::string text = platform::testing::read_text(document);
         // The quotes are part of the search, so only a whole string equal to Revenue matches. The
         // document stays valid JSON after the edit, which leaves the changed content as the
         // reason for refusal.
         const std::string from = "\"Revenue\"";
         const auto at = text.find(from);
         EXPECT_NE(at, std::string::npos);
         // EXPECT_NE does not stop the function, and adding to npos would wrap round to a small
         // offset, so the edit is skipped when nothing was found.
         if (at != std::string::npos) {
           platform::testing::write_text(document, text.substr(0, at) + "\"Revenues\"" + text.substr(at + from.size()));
         }
         return adopted(b.packet());
       },
       [](const BoundRevenue& b) {
         // The expected text comes from loading the same changed document directly, so the
         // hand-off must pass the loader's message on unaltered. If the document did load, the
         // returned text would not match and the test would fail with a readable cause.
         auto held = srv::load_bound_engagement((b.folder / "audit-engagement.json").string(),
                                                sample_planning::testing::validate_project);
         return held ? std::string("the document still loads") : held.error().message;
       }},
      {"the engagement document missing",
       [](BoundRevenue& b) {
         // A missing document is an error, whereas a missing slot is only a reason: without the
         // engagement the sample's binding cannot be checked at all.
         fs::remove(b.folder / "audit-engagement.json");
         return adopted(b.packet());
       },
       [](const BoundRevenue& b) {
         auto held = srv::load_bound_engagement((b.folder / "audit-engagement.json").string(),
                                                sample_planning::testing::validate_project);
         return held ? std::string("the document still loads") : held.error().message;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoundRevenue bound;
    ASSERT_FALSE(bound.reading_id.empty());
    const AdoptedSample sample = c.arrange(bound);
    // Another window saving the engagement holds its locks: the hand-off neither waits for them nor writes.
    auto held = papers::open_engagement_locks(bound.folder);
    ASSERT_TRUE(held) << held.error();
    const auto before = files_under(bound.root.path());
    auto handoff = read_trial_balance_handoff(bound.root.path(), sample, c.destination);
    ASSERT_FALSE(handoff);
    EXPECT_EQ(handoff.error().code, handoff_error_code);
    // Evaluated now, while the folder is still in its changed state. The file comparison that
    // follows therefore also covers the loader call made for the expected message.
    EXPECT_EQ(handoff.error().message, c.message(bound));
    EXPECT_EQ(files_under(bound.root.path()), before);
  }
}

// Calls staging directly on the document's path, which shows the error codes that the hand-off
// hides when it reports a staging refusal as a reason.
TEST(BoundTrialBalanceHandoff, StagingAcceptsTheReadingItsEngagementStillReproduces) {
  BoundRevenue bound;
  ASSERT_FALSE(bound.reading_id.empty());
  const fs::path document = bound.folder / "audit-engagement.json";
  auto accepted = stage_engagement_trial_balance(document, bound.reading);
  ASSERT_TRUE(accepted) << accepted.error().message;
  // The acceptance must carry the same reference that reading the packet gives, since the shared
  // reading is later verified against it.
  EXPECT_EQ(accepted->reference, import::read_trial_balance_packet(bound.reading).value());
  EXPECT_TRUE(accepted->sampling_allowed);

  struct Case {
    const char* name;
    std::function<void(core::TrialBalanceReading&)> change;
    errors::CommandError expected;
  };
  // Both changed packets are rebuilt and internally consistent, so only the comparison with the
  // engagement can refuse them. A removed account gets the staging code, while the
  // reconciliation's refusal keeps its own.
  const std::vector<Case> cases{
      {"an account no longer in the engagement", [](auto& r) { r.origin.account_id = "acc-closed"; },
       {std::string(stage_failed_code), "The originating account was removed."}},
      // The saved reconciliation's own refusal, passed on with its code.
      {"another reading than the saved comparison's", [](auto& r) { r.lines.front().balance = "-1.00"; },
       {"AUDIT_TRIAL_BALANCE_RECON_STALE", "The source, selection or context does not match its native accepted reading."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = stage_engagement_trial_balance(document, changed_reading(bound, c.change));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.expected.code);
    EXPECT_EQ(refused.error().message, c.expected.message);
  }

  // Removed last, because the cases above need the document. The loader's message is then expected
  // under the staging code.
  fs::remove(document);
  auto missing = stage_engagement_trial_balance(document, bound.reading);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, stage_failed_code);
  EXPECT_EQ(missing.error().message, sample_planning::native_trial_balance::load_origin_engagement(
                                         document, sample_planning::testing::validate_project)
                                         .error());
}

// The fixture's comparison is for account 4000. Under version 2 "40-00" reduces to "4000" and
// matches; under version 3 the hyphen stays and the account falls outside the scope.
TEST(BoundTrialBalanceHandoff, RichCodesMeetTheirComparisonsInTheReadingsCanonicalForm) {
  struct Case {
    std::uint8_t version;
    std::string code;
    bool matches;
  };
  // Version 2 drops spaces, hyphens and slashes and lower-cases; version 3 only trims and lower-cases.
  const std::vector<Case> cases{{2, "40-00", true}, {2, " 40/00", true}, {3, "40-00", false}, {3, " 4000 ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " '" + c.code + "'");
    BoundRevenue bound({BoundRevenue::Run::Single, c.version});
    ASSERT_FALSE(bound.reading_id.empty());
    AdoptedSample sample = adopted(with_rich_accounts(bound));
    ASSERT_TRUE(sample.account_evidence.has_value());
    ASSERT_EQ(sample.account_evidence->size(), 1u);
    // Changed only on the rich side and after adoption, so the comparison keeps the code 4000 and
    // the hand-off has to match the two.
    sample.account_evidence->front().account_code = c.code;
    auto handoff = read_trial_balance_handoff(bound.root.path(), sample, "revenue");
    if (c.matches) {
      ASSERT_TRUE(handoff) << handoff.error().message;
      EXPECT_EQ(handoff->source, frozen_sample_source);
      ASSERT_EQ(handoff->lines.size(), 1u);
      // The canonical form serves for matching only. The line keeps the code as the evidence wrote
      // it, so " 4000 " comes out with its spaces.
      EXPECT_EQ(handoff->lines[0].account_code, c.code);
    } else {
      ASSERT_FALSE(handoff);
      EXPECT_EQ(handoff.error(), errors::CommandError(std::string(handoff_error_code),
                                                      "A rich frozen account is outside its native scope."));
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
