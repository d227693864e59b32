/*
 * Exercises the two checks that need a full reading: that a retained file is the canonical reading
 * its identifier names, and that a frozen reconciliation reproduces from the snapshot. Both tests
 * run a table of cases, where each case builds a new fixture, makes one change to it and compares
 * the outcome with an expected error. Errors are flattened to a single text so that code, message
 * and field are checked together. An empty expectation stands for success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;
namespace fs = std::filesystem;

// Joins the parts with "|" and writes "-" for an absent field, so an error that gains or loses a
// field no longer matches.
std::string describe(const ProjectError& e) { return e.code + "|" + e.message + "|" + e.field.value_or("-"); }

// Ends in "-" because stage failures name no field.
std::string stage(std::string_view message) { return "AUDIT_TRIAL_BALANCE_STAGE_FAILED|" + std::string(message) + "|-"; }

// Stale errors, unlike stage failures, must name the reconciliation field.
std::string stale(std::string_view message) {
  return "AUDIT_TRIAL_BALANCE_RECON_STALE|" + std::string(message) + "|trialBalanceReconciliation";
}

// An engagement folder holding the section's reading as its retained file.
struct Retained {
  // Members are initialised in the order they are declared: the folder needs the root, and the
  // identifier and bytes need the section. Keep that order when adding to them.
  platform::testing::TempFolder root;
  fs::path folder = root.path() / "engagement";
  t::PpeSection section = t::ppe_section();
  std::string id = section.packet.reading_id.hex;
  // These are the canonical bytes, the same form the check produces when it writes a parsed packet
  // out again.
  std::string bytes = native_trial_balance::load_retained_reading(section.packet).value();

  Retained() {
    fs::create_directories(readings());
    platform::testing::write_text(file(), bytes);
  }
  // Must follow the layout the production reader expects, or the unchanged case would find no
  // file.
  fs::path readings() const { return folder / "trial-balance-evidence" / "readings"; }
  fs::path file() const { return readings() / (id + ".json"); }
};

// Apart from the first, the cases each break one condition, and the messages show which check
// refused.
TEST(RetainedReadingIdentity, ProvesTheFileIsTheCanonicalReadingItsIdentifierNames) {
  struct Case {
    std::string name;
    std::function<void(Retained&)> change;
    // A function, not a text, because one expected error is obtained from the folder as the case
    // left it.
    std::function<std::string(const Retained&)> expected;  // empty text: the reading is returned
  };
  const auto differs = [](const Retained&) { return stage(retained_reading_differs); };
  const std::vector<Case> cases = {
      {"the retained file", [](Retained&) {}, [](const Retained&) { return std::string(); }},
      {"an upper-case identifier, refused before any read",
       [](Retained& r) {
         // With the folder gone, a check that touched the disk before judging the identifier would
         // report a file error instead.
         fs::remove_all(r.folder);
         // The cast matters because toupper is undefined for negative char values.
         for (char& c : r.id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       [](const Retained&) { return stage(retained_identity_invalid); }},
      {"an identifier one digit short", [](Retained& r) { r.id.pop_back(); },
       [](const Retained&) { return stage(retained_identity_invalid); }},
      {"a path step in the identifier", [](Retained& r) { r.id = "../" + r.id.substr(3); },
       [](const Retained&) { return stage(retained_identity_invalid); }},
      {"no file for the identifier", [](Retained& r) { fs::remove(r.file()); },
       [](const Retained& r) {
         // Asks the reader itself for its error, which shows that the check passes it on
         // unaltered.
         return describe(native_trial_balance::trial_balance_evidence_folder(r.folder, "readings", r.id + ".json")
                             .error());
       }},
      {"the readings folder a link",
       [](Retained& r) {
         // The file stays reachable through the link with its bytes intact, so the refusal can
         // come from nothing but the link.
         fs::rename(r.readings(), r.folder / "elsewhere");
         fs::create_directory_symlink(r.folder / "elsewhere", r.readings());
       },
       [](const Retained&) { return stage("Evidence folders must be ordinary directories."); }},
      {"bytes that are no reading", [](Retained& r) { platform::testing::write_text(r.file(), "{}"); },
       [](const Retained&) {
         // Valid JSON that is no reading; the loader's own fault text must appear inside a stage
         // failure.
         return stage(import::fault_message(import::load_trial_balance_reading("{}").error()));
       }},
      {"the same reading re-spaced",
       [](Retained& r) { platform::testing::write_text(r.file(), "{ " + r.bytes.substr(1)); }, differs},
      {"another reading filed under this identifier",
       [](Retained& r) {
         // This file is canonical in its own right, so comparing its form alone would accept it.
         // The identifier inside is what gives it away.
         auto other = t::ppe_section({{"1000", "Plant", "1600", "1000"}, {"1010", "Accumulated depreciation", "-300", "-200"}});
         platform::testing::write_text(r.file(), native_trial_balance::load_retained_reading(other.packet).value());
       },
       differs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Retained r;
    c.change(r);
    auto verified = verify_retained_reading_identity(r.folder, r.id);
    // Worked out after the change, since the expectation may read the altered folder or
    // identifier.
    const std::string expected = c.expected(r);
    if (expected.empty()) {
      ASSERT_TRUE(verified) << describe(verified.error());
      EXPECT_EQ(*verified, r.section.packet);
    } else {
      ASSERT_FALSE(verified);
      EXPECT_EQ(describe(verified.error()), expected);
    }
  }
}

// The section finalised: its snapshot holds the details, facts, ledger, scope
// and reconciliation it was reconciled on.
project::FinalisedSelectionSnapshot frozen_snapshot(const t::PpeSection& s) {
  // Fills in what the reconciliation check reads, plus an identifier. The population and sample
  // run keep their defaults, so this snapshot does not suit the selection check.
  project::FinalisedSelectionSnapshot snapshot;
  snapshot.snapshot_id = "snap-1";
  snapshot.project_details = s.project.details;
  snapshot.engagement = s.project.engagement;
  // Dereferenced without a test: the fixture's project must hold an accepted import.
  snapshot.accepted_import = *s.project.accepted_import;
  snapshot.section_scope = s.project.section_scope;
  snapshot.population_definition.account_codes = s.scope.sampling_account_codes;
  snapshot.trial_balance_reconciliation = s.project.trial_balance_reconciliation;
  return snapshot;
}

// The cases alter the live section, the snapshot or the project identifier in turn, to show which
// of them the outcome depends on.
TEST(FrozenReconciliation, ReproducesFromTheReadingOnWhatTheSnapshotFroze) {
  struct Case {
    std::string name;
    std::function<void(t::PpeSection&, project::FinalisedSelectionSnapshot&, std::string&)> change;
    std::string expected;  // empty: reproduces
  };
  // Several different mismatches share this message, so the case name is what tells them apart
  // when one fails.
  const std::string identity = stale("The source, selection or context does not match its native accepted reading.");
  using Snapshot = project::FinalisedSelectionSnapshot;
  const std::vector<Case> cases = {
      {"the snapshot as finalised", [](auto&, Snapshot&, std::string&) {}, ""},
      {"the live project changed since, the snapshot not",
       [](t::PpeSection& s, Snapshot&, std::string&) {
         // Clears two things the check would need if it read the live project; it must still pass
         // on the snapshot's copies.
         s.project.details.purpose.reset();
         s.project.trial_balance_reconciliation.reset();
       },
       ""},
      {"no reconciliation frozen", [](auto&, Snapshot& f, std::string&) { f.trial_balance_reconciliation.reset(); },
       stale(frozen_reconciliation_missing)},
      {"another project's identifier", [](auto&, Snapshot&, std::string& id) { id = "p2"; }, identity},
      {"the frozen actor changed", [](auto&, Snapshot& f, std::string&) { f.trial_balance_reconciliation->actor = "CD"; },
       identity},
      {"the frozen ledger another import",
       [](auto&, Snapshot& f, std::string&) { f.accepted_import.full_import_fingerprint = std::string(64, 'f'); },
       identity},
      {"the frozen scope of identity version 1", [](auto&, Snapshot& f, std::string&) { f.section_scope->version = 1; },
       stale("The reading and PPE scope identity versions differ.")},
      {"a reading edited after it was made",
       [](t::PpeSection& s, Snapshot&, std::string&) { s.packet.reading.lines[0].balance = "1600"; },
       stale("The shared trial-balance content no longer matches its reading reference.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t::PpeSection s = t::ppe_section();
    // Taken before the change is applied, so what a case does to the section does not reach the
    // snapshot.
    Snapshot snapshot = frozen_snapshot(s);
    std::string project_id = s.project.project_id;
    c.change(s, snapshot, project_id);
    auto checked = require_frozen_reconciliation(project_id, snapshot, s.packet);
    if (c.expected.empty()) {
      EXPECT_TRUE(checked) << describe(checked.error());
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(describe(checked.error()), c.expected);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
