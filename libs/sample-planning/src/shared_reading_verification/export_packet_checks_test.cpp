/*
 * Builds small finalised projects, derives sample packets from them, changes one thing at a time
 * and compares the verdict with an exact refusal message. The same table of cases runs twice: once
 * plainly, and once with import issue lists added, where the verdict from bytes must equal the
 * verdict on the packet already read. Other tests cover signed and legacy members at several
 * depths, text broken inside an issue list, and the value that the shortened reading returns.
 * Packets are edited in place through helpers that return references into them.
 */
#include "ledvik/sample_planning/shared_reading_verification/export_packet_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "project/lifecycle/lifecycle_fixture.hpp"
#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fixture = project::lifecycle_fixture;
using testing::array_of;
using testing::object_of;

// Finalising is given only the pair name R1, and the tests look up its two runs under these names.
// The dash is the escaped character U+2014, so a plain hyphen would not match.
const std::string debits = "R1 \u2014 Debits";
const std::string credits = "R1 \u2014 Credits";

// Reconciled, then finalised as the pair "R1": a debits and a credits run.
AuditProject paired(const std::function<void(AuditProject&)>& before_finalising = {}) {
  // The order matters: before_finalising runs after the reconciliation is set and before the pair
  // is finalised, so whatever it changes is already in the project when the snapshots are frozen.
  // A change made after this function returns would leave the snapshots as they were.
  AuditProject p = fixture::new_project();
  EXPECT_TRUE(project::apply_accepted_import(p, fixture::ledger({20, 6, {}}), "Ana", fixture::minute(1)));
  p.trial_balance_reconciliation = fixture::reconciliation(p);
  if (before_finalising) before_finalising(p);
  auto done = project::finalise_selection_pair(p, fixture::definition(SignScope::Debits),
                                               fixture::definition(SignScope::Credits), fixture::risk(),
                                               fixture::sampling_plan(3), "R1", "Ana", fixture::minute(5), std::nullopt);
  // A failed step is recorded without stopping, so the project is still returned and the calling
  // test may report further failures that follow from this one.
  EXPECT_TRUE(done) << (done ? "" : done.error().message);
  return p;
}

// The pair, then an unpaired run-3 finalised after it.
AuditProject paired_then_single() {
  // The steps follow the pair's minute 5 at minutes 10, 11 and 12. The result holds three
  // finalised runs, of which only the last is the newest selection, so the older pair is still
  // stored but no longer the one to export.
  AuditProject p = paired();
  EXPECT_TRUE(project::reopen_project(p, "Ben", "New evidence", fixture::minute(10)));
  EXPECT_TRUE(project::create_current_preview(p, "Ben", fixture::minute(11)));
  auto done = project::finalise_selection(p, fixture::metadata("run-3", fixture::minute(12)), std::nullopt);
  EXPECT_TRUE(done) << (done ? "" : done.error().message);
  return p;
}

// Returns a reference into the packet, so an edit through it changes the packet itself. k is not
// checked and must be below the number of sides.
json::Value& side(json::Value& packet, std::size_t k) { return array_of(object_of(packet)["sides"])[k]; }
json::Object& workbook(json::Value& packet, std::size_t k) { return object_of(object_of(side(packet, k))["workbook"]); }

// The packet with every side carrying a frozen trial balance of reading
// identity `version` and the account scope `codes`; only the packet-wide
// rules read these before a side's context is decoded.
json::Value bound_shape(json::Value packet, json::Value version, json::Array codes) {
  // Each side gets the same version, and any frozen trial balance already there is replaced whole.
  // The object holds nothing but the version, so these packets serve only cases that are refused
  // before a side's evidence is needed.
  for (json::Value& s : array_of(object_of(packet)["sides"])) {
    object_of(object_of(s)["workbook"])["frozenTrialBalance"] =
        json::Object{{"readingReference", json::Object{{"version", version}}}};
  }
  object_of(packet)["accountCodes"] = std::move(codes);
  return packet;
}

// Takes the written text without checking for failure, so the packet must be one the writer can
// express.
std::string text_of(const json::Value& packet) { return json::to_compact_text(packet).value(); }

// The project and packet are functions, so each run of a case builds its own and no edit leaks
// into another. The packet is made from the project that the test has just built.
struct Case {
  std::string name;
  std::function<AuditProject()> project;
  std::function<json::Value(const AuditProject&)> packet;
  std::string message;  // empty: passes
};

// Debits come before credits because that is the stored order; the table shows the reverse being
// refused.
json::Value the_pair(const AuditProject& p) { return testing::packet_for(p, {debits, credits}, "R1"); }

// The pair's packet with one change.
std::function<json::Value(const AuditProject&)> pair_with(std::function<void(json::Value&)> change) {
  // The change is captured by copy, so the returned function stays usable after this call ends. It
  // edits the finished packet, never the project, which leaves the frozen runs as the standard to
  // compare against.
  return [change](const AuditProject& p) {
    json::Value packet = the_pair(p);
    change(packet);
    return packet;
  };
}

// Packets for the pair and for later runs, each broken in one checked way
// (or not at all), with the refusal each gives.
std::vector<Case> side_cases() {
  // Most cases keep the project valid and alter only the packet. Reading versions 256 and "3" as
  // text are refused as missing, while 1 and 4 are read as numbers and refused as unsupported.
  // Version 3 gets past that rule, which lets the last case reach the account codes: "4000" and "
  // 4000" differ only by a leading space and count as the same code, so the scope is ambiguous.
  return {
      {"the pair as stored", [] { return paired(); }, the_pair, ""},
      {"a debits side labelled in capitals",
       [] { return paired(); },
       pair_with([](json::Value& packet) { object_of(side(packet, 0))["side"] = "DEBITS"; }), ""},
      {"a debits run labelled credits",
       [] { return paired(); },
       pair_with([](json::Value& packet) { object_of(side(packet, 0))["side"] = "credits"; }),
       "The directed sample side differs from its frozen run."},
      {"the same run on both sides",
       [] { return paired(); },
       [](const AuditProject& p) { return testing::packet_for(p, {debits, debits}, "R1"); },
       "The directed sample's native pair identity changed."},
      {"the pair in the reverse of its stored order",
       [] { return paired(); },
       [](const AuditProject& p) { return testing::packet_for(p, {credits, debits}, "R1"); },
       "The directed pair order differs from the saved frozen pair."},
      {"a material item shown under the run's method",
       [] { return paired(); },
       pair_with([](json::Value& packet) {
         // Only the first material item is altered, so a single wrong method among otherwise
         // correct rows must be enough for a refusal.
         bool changed = false;
         for (json::Value& item : array_of(workbook(packet, 1)["selectedItems"])) {
           json::Value& method = object_of(item)["selectionMethod"];
           if (!changed && method == json::Value("material")) {
             method = "random";
             changed = true;
           }
         }
         // Without this, a fixture that no longer yields a material item would leave the packet
         // unchanged, and the case would fail with no hint of why.
         EXPECT_TRUE(changed) << "the credits run has no material item";
       }),
       "The sample rows or source evidence differ from the intended frozen run."},
      {"two unpaired runs",
       [] { return fixture::revised_twice(); },
       [](const AuditProject& p) { return testing::packet_for(p, {"run-2", "run-3"}); },
       "An unpaired packet must identify one native frozen run."},
      {"an unpaired newest run exports itself",
       paired_then_single,
       [](const AuditProject& p) { return testing::packet_for(p, {"run-3"}); },
       ""},
      {"an unpaired newest run does not export the older pair", paired_then_single, the_pair,
       "The directed export differs from its intended newest frozen selection."},
      {"an older unpaired run",
       [] { return fixture::revised_twice(); },
       [](const AuditProject& p) { return testing::packet_for(p, {"run-2"}); },
       "The directed export differs from its intended newest frozen selection."},
      {"a bound snapshot exported without its frozen reading",
       [] {
         return paired([](AuditProject& p) {
           import::ReadingReference reference;
           // The reference is set before finalising, so both snapshots are bound while the_pair
           // writes no frozen reading on either side. The count of bound sides is therefore 0 and
           // any_bound is true, which gives the missing metadata refusal.
           reference.version = 3;
           reference.reading_id = std::string(64, 'a');
           p.trial_balance_reconciliation->reading_reference = reference;
         });
       },
       the_pair, "A newly bound native export is missing its frozen reading metadata."},
      {"one side of two with a frozen reading",
       [] { return paired(); },
       [](const AuditProject& p) {
         // Both sides are given a reading and the second loses it again, leaving one bound side of
         // two. That count is not 0, so the packet goes on to the bound rules and is refused
         // there.
         json::Value packet = bound_shape(the_pair(p), 3u, {"4000"});
         workbook(packet, 1).erase("frozenTrialBalance");
         return packet;
       },
       "Every new frozen side needs the same explicit destination and bound context."},
      {"bound sides under another schema",
       [] { return paired(); },
       [](const AuditProject& p) {
         // Both sides stay bound with an accepted version and a single code, so the schema name is
         // the only thing left to refuse.
         json::Value packet = bound_shape(the_pair(p), 3u, {"4000"});
         object_of(packet)["schema"] = "ledvik.auditSample.v2";
         return packet;
       },
       "Every new frozen side needs the same explicit destination and bound context."},
      {"reading identity version 256",
       [] { return paired(); },
       [](const AuditProject& p) { return bound_shape(the_pair(p), 256u, {"4000"}); },
       "Missing reading identity version."},
      {"reading identity version as text",
       [] { return paired(); },
       [](const AuditProject& p) { return bound_shape(the_pair(p), "3", {"4000"}); },
       "Missing reading identity version."},
      {"reading identity version 1",
       [] { return paired(); },
       [](const AuditProject& p) { return bound_shape(the_pair(p), 1u, {"4000"}); },
       "The shared trial-balance schema or evidence version is unsupported."},
      {"reading identity version 4",
       [] { return paired(); },
       [](const AuditProject& p) { return bound_shape(the_pair(p), 4u, {"4000"}); },
       "The shared trial-balance schema or evidence version is unsupported."},
      {"version 3 codes that fold alike",
       [] { return paired(); },
       [](const AuditProject& p) { return bound_shape(the_pair(p), 3u, {"4000", " 4000"}); },
       "The sample account scope is empty or ambiguous."},
  };
}

// Runs each case through the bytes entry point, so writing and strict reading of the packet are
// covered too.
TEST(ExportPacket, ProvesEverySideAgainstTheNewestFrozenSelection) {
  for (const Case& c : side_cases()) {
    SCOPED_TRACE(c.name);
    const AuditProject p = c.project();
    // An invalid project would be refused under the same code, so this makes sure that the verdict
    // below is about the packet.
    ASSERT_TRUE(project::validate_project_document(p).empty());
    const auto checked = verify_export_packet(p, text_of(c.packet(p)));
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
    } else {
      ASSERT_FALSE(checked);
      // The code is written out rather than taken from the constant, so a change to the code
      // itself also fails here.
      EXPECT_EQ(checked.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", c.message));
    }
  }
}

// A signed or legacy member anywhere in the packet, however deep, refuses it
// with its own message; where both stand, the signed message comes first.
TEST(ExportPacket, RefusesSignedAndLegacyMembersAtAnyDepth) {
  // Puts the key inside the second side's import issue list, the very member that the bytes path
  // passes over. The marker must therefore be noticed in skipped text, not just in the built
  // value.
  const auto deep = [](std::string key) {
    return pair_with([key](json::Value& packet) {
      workbook(packet, 1)["mappingAndImportIssues"] =
          json::Array{json::Object{{"source", json::Object{{"notes", json::Array{json::Object{{key, true}}}}}}}};
    });
  };
  const std::string signed_message(core::signed_artifacts_message);
  const std::string legacy_message(core::legacy_artifacts_message);
  const std::vector<Case> cases = {
      {"a signed member at the top", [] { return paired(); },
       pair_with([](json::Value& packet) { object_of(packet)["signedSourcePopulation"] = json::Object{}; }), signed_message},
      {"a signed member deep in the second side", [] { return paired(); }, deep("sourceSignedOccurrence"), signed_message},
      {"a legacy member deep in the second side", [] { return paired(); }, deep("sourceLegacyOccurrence"), legacy_message},
      {"a legacy member beside a signed one", [] { return paired(); },
       pair_with([](json::Value& packet) {
         // The legacy member stands in the first side and the signed one in the second, so the
         // signed message must win by rule and not because it was met first.
         workbook(packet, 0)["legacyAlignmentAccountScope"] = json::Array{};
         workbook(packet, 1)["signedAmountBasis"] = json::Object{};
       }),
       signed_message},
      {"a member that only reads like one", [] { return paired(); }, deep("designedSourcePopulation"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AuditProject p = c.project();
    ASSERT_TRUE(project::validate_project_document(p).empty());
    // The two entry points find markers differently: one walks the finished value, the other also
    // watches the skipped text. Each must give the same answer for each case.
    for (const bool read_first : {false, true}) {
      SCOPED_TRACE(read_first ? "the packet read before" : "the packet's bytes");
      const json::Value packet = c.packet(p);
      const auto checked =
          read_first ? verify_read_export_packet(p, packet) : verify_export_packet(p, text_of(packet));
      if (c.message.empty()) {
        EXPECT_TRUE(checked) << checked.error().message;
      } else {
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", c.message));
      }
    }
  }
}


// The workbooks' import issue lists are passed over by the checks, not built:
// every verdict stays the whole reading's, and a fault inside a list refuses
// the packet as the strict reader refuses it.
json::Value with_issue_lists(json::Value packet) {
  for (json::Value& s : array_of(object_of(packet)["sides"])) {
    // "BREAK" and row 4 are the places where a later test damages the text. The nested array and
    // object make the skipped part more than a flat list.
    object_of(object_of(s)["workbook"])["mappingAndImportIssues"] = json::Array{
        json::Object{{"issue", "BREAK"}, {"row", 4u}, {"detail", json::Array{json::Object{{"schema", "x"}}}}},
        json::Object{{"issue", "Unmapped account"}, {"row", 7u}}};
  }
  return packet;
}

// Replaces the first match only, so with two sides carrying equal lists just the first one is
// damaged. If from is absent, the failure is recorded and the text comes back unchanged.
std::string replaced_once(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ExportPacket, GivesTheWholeReadingsVerdictWithTheIssueListsPassedOver) {
  for (const Case& c : side_cases()) {
    SCOPED_TRACE(c.name);
    const AuditProject p = c.project();
    const json::Value packet = with_issue_lists(c.packet(p));
    // This path receives the value with its lists in place and skips nothing, which makes it the
    // standard for the bytes path on the next line.
    const auto whole = verify_read_export_packet(p, packet);
    const auto passed = verify_export_packet(p, text_of(packet));
    ASSERT_EQ(whole.has_value(), passed.has_value()) << (whole ? passed.error().message : whole.error().message);
    // A case that passes has no error to compare, and the agreement of both verdicts was already
    // asserted.
    if (c.message.empty()) continue;
    ASSERT_FALSE(passed);
    EXPECT_EQ(passed.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", c.message));
    EXPECT_EQ(passed.error(), whole.error());
  }

  // Broken only inside an issue list.
  const AuditProject p = paired();
  const std::string good = text_of(with_issue_lists(the_pair(p)));
  // If the undamaged text were refused, the refusals below would prove nothing about the breaks.
  ASSERT_TRUE(verify_export_packet(p, good)) << "the unbroken packet must pass";
  // In order: two strings with no comma between them, a repeated key, a lone surrogate escape, a
  // number with a leading zero, and a comma followed by an early closing brace. Each lies inside
  // an issue list, so skipping must still check the text as strictly as building it does.
  const std::vector<std::pair<std::string, std::string>> breaks = {
      {"\"BREAK\"", "\"BREAK\" \"again\""},
      {"\"issue\":\"BREAK\"", "\"issue\":\"BREAK\",\"issue\":\"twice\""},
      {"\"BREAK\"", "\"\\ud800\""},
      {"\"row\":4", "\"row\":04"},
      {"\"BREAK\"", "\"BREAK\",}"},
  };
  for (const auto& [from, to] : breaks) {
    const std::string broken = replaced_once(good, from, to);
    SCOPED_TRACE(to);
    const auto strict = json::read_strict_json_value(broken);
    ASSERT_FALSE(strict) << "the break must make the text invalid";
    const auto read = read_sample_packet_for_checks(broken);
    ASSERT_FALSE(read);
    // The reading step passes the strict reader's own error through unchanged, whereas
    // verify_export_packet below replaces it with one fixed message.
    EXPECT_EQ(read.error(), strict.error());
    const auto checked = verify_export_packet(p, broken);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", "The sample JSON is invalid."));
  }
}

// What the checks read of a packet: the whole reading with the issue lists
// left null, or the whole reading itself where evidence members stand.
TEST(ExportPacket, ReadsAPacketForItsChecksAsTheWholeReadingLessItsIssueLists) {
  const AuditProject p = paired();
  const json::Value packet = with_issue_lists(the_pair(p));
  const auto read = read_sample_packet_for_checks(text_of(packet));
  ASSERT_TRUE(read) << read.error();
  json::Value expected = json::read_strict_json_value(text_of(packet)).value();
  // The skipped member is not dropped: its key stays in each workbook with a null value, so the
  // expected packet is the full reading with the lists set to null.
  for (json::Value& s : array_of(object_of(expected)["sides"])) {
    object_of(object_of(s)["workbook"])["mappingAndImportIssues"] = json::Value();
  }
  EXPECT_EQ(read->packet, expected);
  EXPECT_FALSE(read->found.signed_found);
  EXPECT_FALSE(read->found.legacy_found);

  for (const std::string key : {"sourceLegacyOccurrence", "signedAmountBasis"}) {
    SCOPED_TRACE(key);
    json::Value marked = packet;
    // The key goes into the second entry of the second side's list, so it can be found only if the
    // watch follows the skipped list beyond its first entry.
    object_of(array_of(workbook(marked, 1)["mappingAndImportIssues"])[1])[key] = true;
    const auto whole = read_sample_packet_for_checks(text_of(marked));
    ASSERT_TRUE(whole) << whole.error();
    // One marker is enough to bring back the full packet, with the issue lists of both sides built
    // and not null.
    EXPECT_EQ(whole->packet, json::read_strict_json_value(text_of(marked)).value());
    const core::EvidenceMembers found = core::find_evidence_members(marked);
    // Ensures that the key really counts as a marker; otherwise the two comparisons below could
    // hold with both flags false.
    EXPECT_TRUE(found.signed_found || found.legacy_found);
    EXPECT_EQ(whole->found.signed_found, found.signed_found);
    EXPECT_EQ(whole->found.legacy_found, found.legacy_found);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
