/*
 * Checks the gates a sample packet goes through: signed and legacy packets against the proof of
 * their source, plain packets for stray evidence, and a replacement against the packet already
 * stored. The table tests make one change to a packet or a file, run the check and compare the
 * whole refusal text, so a refusal for the wrong reason fails too. An empty expected message
 * stands for acceptance. Packets or files are set up anew for each table row, because a change
 * left over from one row would decide the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/import/sample_workbook/sample_workbook_read_back.hpp"
#include "sample_packets/legacy_test_fixture.hpp"
#include "sample_packets/signed_test_fixture.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::array_at;
using testing::at_path;
using testing::object_at;

// One row of a change table. The change edits a freshly built packet in place; one that captures
// the ledger by reference must run while that ledger is alive.
struct PacketCase {
  const char* name;
  std::function<void(json::Value&)> change;
  std::string message;  // empty when accepted
};

TEST(SignedSamplePacket, AcceptsItsOwnPopulationAndRefusesEachChange) {
  testing::SignedLedger ledger;
  // The explicit reference return type matters: without it the lambda would return a copy of the
  // array, and the push_back and clear calls below would leave the packet unchanged.
  const auto items = [](json::Value& p, const char* list) -> json::Array& {
    return array_at(at_path(p, {"sides", "0", "workbook", list}));
  };
  // Paths start at the packet root, with digits as array positions. A selected amount is compared
  // by value, so 120.5 with fewer places is accepted, but an underlying line keeps its sign, so
  // 120.50 without one is refused there. Selected items and underlying lines must also match one
  // to one: a missing line, an extra line and a doubled item each have their own message.
  const std::vector<PacketCase> cases = {
      {"credits packet as built", [](json::Value&) {}, ""},
      {"selected amount written with fewer places", [](json::Value& p) { at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "amount"}) = "120.5"; }, ""},
      {"both sides credits in mixed case",
       [](json::Value& p) {
         json::Array& sides = array_at(at_path(p, {"sides"}));
         sides.push_back(sides[0]);
         // Side names are compared without regard to case, so CREDITS counts as a repeat of the
         // first side. Two sides are within the allowed number, which leaves the repetition as the
         // reason for refusal.
         testing::object_at(sides[1]).insert_or_assign("side", "CREDITS");
       },
       "Signed sample has unsupported or repeated sides."},
      {"three sides",
       [](json::Value& p) {
         // One side plus two copies makes three. The copies are repeats as well, yet the expected
         // message is about the number of sides, so the count has to be judged before repetition.
         json::Array& sides = array_at(at_path(p, {"sides"}));
         sides.push_back(sides[0]);
         sides.push_back(sides[0]);
       },
       "Signed sample needs one or two supported sides."},
      {"a credit posting on the debits side", [](json::Value& p) { at_path(p, {"sides", "0", "side"}) = "Debits"; },
       "Signed selected/underlying item changed ownership, side or derived amount."},
      {"underlying line shown as a magnitude",
       [](json::Value& p) { at_path(p, {"sides", "0", "workbook", "underlyingLines", "0", "amount"}) = "120.50"; },
       "Signed selected/underlying item changed ownership, side or derived amount."},
      {"another worksheet named",
       [](json::Value& p) { at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "source", "worksheetName"}) = "Sheet1"; },
       "Signed selected/underlying item changed ownership, side or derived amount."},
      {"a changed occurrence cell",
       [](json::Value& p) {
         // Evidence quoted from the source is held to its recorded text. Here -120.5 is refused as
         // a change, while the shorter 120.5 is accepted above as a selected amount.
         at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "sourceSignedOccurrence", "source", "amountEvidence",
                     "cells", "0", "text"}) = "-120.5";
       },
       "Selected signed evidence is missing, changed or outside the complete source population."},
      {"two selected items on one row",
       [&](json::Value& p) { items(p, "selectedItems").push_back(items(p, "selectedItems")[0]); },
       "Signed backend currently supports distinct line units only."},
      {"a selected item without its underlying line",
       [&](json::Value& p) { items(p, "underlyingLines").clear(); }, "Signed sample lost underlying source evidence."},
      {"an underlying line without its selected item",
       [&](json::Value& p) { items(p, "underlyingLines").push_back(items(p, "underlyingLines")[0]); },
       "Signed underlying evidence is extra, changed or duplicated."},
      {"a side lost its population copy",
       [](json::Value& p) { object_at(at_path(p, {"sides", "0", "workbook"})).erase("signedSourcePopulation"); },
       "Sample side lost or changed its complete signed source population."},
      {"a stray basis left in a side",
       [](json::Value& p) { object_at(at_path(p, {"sides", "0"})).emplace("signedAmountBasis", json::Value()); },
       "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or relabelled."},
      {"a population with an unknown member",
       [](json::Value& p) { object_at(at_path(p, {"signedSourcePopulation"})).emplace("note", "x"); },
       "Signed population could not be read: unknown field `note`, expected one of `signedAmountBasis`, "
       "`occurrences`, `sourcePath`"},
      {"a relative source path",
       [](json::Value& p) { at_path(p, {"signedSourcePopulation", "sourcePath"}) = "ledger.csv"; },
       "Signed evidence needs its absolute original source location."},
      {"a source path that is a folder",
       [&](json::Value& p) { at_path(p, {"signedSourcePopulation", "sourcePath"}) = ledger.folder.path().string(); },
       "Signed original source is not a bounded regular file."},
  };
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Building the packet inside the loop keeps each change on its own; with one shared packet,
    // the second change would be judged together with the first.
    json::Value packet = ledger.packet();
    c.change(packet);
    // The check also goes back to the disk for the file named by sourcePath, so the ledger and its
    // folder must outlive the loop. A relative path and a path to a folder fail at that step, each
    // with its own message.
    const auto result = check_signed_sample_packet(packet);
    if (c.message.empty()) {
      // ASSERT rather than EXPECT, because the lines below dereference the result, and that is
      // valid only once both layers are known to hold a value.
      ASSERT_TRUE(result.has_value()) << result.error();
      ASSERT_TRUE(result->has_value());
      // The first star opens the result and the second the optional inside it, which holds a
      // population when the packet is signed. The population handed back must equal the one the
      // ledger proved.
      EXPECT_EQ(**result, ledger.population);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

TEST(SignedSamplePacket, TheOriginalFileMustStillBeThere) {
  testing::SignedLedger ledger;
  // One packet serves all the cases, since only the disk changes here. Its population stays bound
  // to the bytes the ledger had at the start.
  const json::Value packet = ledger.packet();
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* message;
  };
  // The FIFO case has no writer, so a reader that simply opened the path and waited would hang the
  // test instead of failing it. It must be recognised as not regular and refused.
  const std::vector<Case> cases = {
      {"a changed source byte",
       [&] {
         testing::Bytes changed = ledger.bytes;
         // Overwriting the third byte from the end keeps the file length the same, so the size
         // alone cannot reveal the change and the content has to be compared with the bound
         // digest.
         changed[changed.size() - 3] = 'Y';
         testing::write_file(ledger.path, changed);
       },
       "Source bytes disagree with the bound native fingerprint or SHA-256 digest."},
      {"a symbolic link in its place",
       [&] {
         // The rename frees the path for the link. The link then leads to exactly the right bytes,
         // so the refusal can come only from its being a link, not from its content.
         fs::rename(ledger.path, ledger.folder.path() / "moved.csv");
         fs::create_symlink(ledger.folder.path() / "moved.csv", ledger.path);
       },
       "Signed original source is not a bounded regular file."},
      {"a FIFO in its place", [&] { ASSERT_EQ(::mkfifo(ledger.path.c_str(), 0600), 0); },
       "Signed original source is not a bounded regular file."},
      {"removed", [] {}, "Signed original source is unavailable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters. Removing the path first takes away a link or FIFO left by the previous
    // case; writing straight to it would go through the link into moved.csv, or block on the FIFO.
    // Removing a path that does not exist is no error.
    fs::remove(ledger.path);
    fs::remove(ledger.folder.path() / "moved.csv");
    testing::write_file(ledger.path, ledger.bytes);
    // These two cases need the path empty: mkfifo fails when something already exists there, and
    // the removed case has an empty change, so this line does its whole work. Wrapping the literal
    // in std::string compares characters, not pointers.
    if (c.name == std::string("removed") || c.name == std::string("a FIFO in its place")) fs::remove(ledger.path);
    c.change();
    const auto result = check_signed_sample_packet(packet);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(SignedSamplePacket, PlainPacketsPassUnlessTheyCarrySignedMarkers) {
  json::Value plain = json::Value(json::Object{{"schema", "ledvik.auditSample.v1"}, {"sides", json::Array{}}});
  const auto passed = check_signed_sample_packet(plain);
  ASSERT_TRUE(passed.has_value()) << passed.error();
  // A plain packet gives success with an empty optional. Callers can so tell three outcomes apart:
  // refused, accepted as plain, and accepted as signed with a population.
  EXPECT_FALSE(passed->has_value());
  // The value is null on purpose: the presence of the member name is enough to make the packet
  // refused, whatever it holds.
  testing::object_at(plain).emplace("sourceSignedOccurrence", json::Value());
  EXPECT_FALSE(check_signed_sample_packet(plain).has_value());
}

TEST(LegacySamplePacket, AcceptsItsOwnProofAndRefusesEachChange) {
  testing::LegacyLedger ledger;
  const char* changed = "Legacy selected item changed source identity, scope, side or exact amount.";
  // The account scope must be stated even when it names nothing: an empty list is accepted, a
  // missing list is refused, and a list holding an empty code is invalid. Unlike a signed packet,
  // which needs a copy of its population under each side, a legacy packet is refused when a side
  // carries one.
  const std::vector<PacketCase> cases = {
      {"debits packet as built", [](json::Value&) {}, ""},
      {"an empty account scope", [](json::Value& p) { at_path(p, {"accountCodes"}) = json::Array{}; }, ""},
      {"a missing account scope", [](json::Value& p) { testing::object_at(p).erase("accountCodes"); },
       "Legacy sample lacks its explicit account scope."},
      {"an empty scope code", [](json::Value& p) { at_path(p, {"accountCodes"}) = json::Array{""}; },
       "Invalid legacy sample account scope."},
      {"a plain schema", [](json::Value& p) { at_path(p, {"schema"}) = "ledvik.auditSample.v1"; },
       "Legacy selections require the dedicated Revenue sample contract."},
      {"the real sheet name", [](json::Value& p) {
         at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "source", "worksheetName"}) = "Sheet1";
       },
       changed},
      {"a debit posting on the credits side", [](json::Value& p) { at_path(p, {"sides", "0", "side"}) = "credits"; },
       changed},
      {"a changed occurrence description",
       [](json::Value& p) {
         at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "sourceLegacyOccurrence", "posting", "description"}) =
             "Sales";
       },
       "Legacy selection changed its original occurrence."},
      {"an occurrence debit written with places",
       [](json::Value& p) {
         // The occurrence must match as recorded, so writing the debit as 50.00 counts as a change
         // even though only its places differ.
         at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "sourceLegacyOccurrence", "posting", "debit"}) = "50.00";
       },
       "Legacy selection changed its original occurrence."},
      {"an occurrence outside the proof",
       [](json::Value& p) {
         // Changing the row gives another message than changing the description or debit. The row
         // helps to find the occurrence in the proof, and an occurrence that is not found cannot
         // be called changed.
         at_path(p, {"sides", "0", "workbook", "selectedItems", "0", "sourceLegacyOccurrence", "posting", "row"}) = 9;
       },
       "Legacy selection is outside the complete original source."},
      {"a repeated side", [](json::Value& p) {
         json::Array& sides = array_at(at_path(p, {"sides"}));
         sides.push_back(sides[0]);
         // The upper-case spelling shows that legacy sides, too, are compared without regard to
         // case.
         testing::object_at(sides[1]).insert_or_assign("side", "DEBITS");
       },
       "Legacy sample has an unsupported or repeated side."},
      {"a second population under a side",
       [&](json::Value& p) { object_at(at_path(p, {"sides", "0"})).emplace("legacyAlignmentPopulation", ledger.population_value()); },
       "Legacy evidence requires its supported versioned contract."},
  };
  for (const PacketCase& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value packet = ledger.packet();
    c.change(packet);
    const auto result = check_legacy_sample_packet(packet);
    if (c.message.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      ASSERT_TRUE(result->has_value());
      EXPECT_EQ(**result, ledger.population);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
  // The table starts from the packet for the debits side; this call covers the credits side of the
  // same ledger, for acceptance only.
  const auto credits = check_legacy_sample_packet(ledger.packet(true));
  EXPECT_TRUE(credits.has_value()) << credits.error();
}

TEST(SampleReplacement, KeepsAStoredSignedSampleBoundToItsPopulation) {
  testing::SignedLedger ledger;
  testing::SignedLedger other;
  const fs::path stored = ledger.folder.path() / "audit-sample.revenue.v1.json";
  const auto store = [&](const std::string& text) { testing::write_file(stored, testing::bytes_of(text)); };
  const json::Value plain = json::Value(json::Object{{"schema", "ledvik.auditSample.v1"}, {"sides", json::Array{}}});

  // With no stored file there is nothing to protect, so the replacement goes ahead. Text that is
  // not JSON and shows no evidence is treated the same way below, but a repeated key is an error.
  EXPECT_TRUE(check_sample_replacement(stored, plain).has_value()) << "nothing stored yet";
  store("{not json");
  EXPECT_TRUE(check_sample_replacement(stored, plain).has_value());
  store(R"({"a": 1, "a": 2})");
  // Columns count from one. The second key opens at column 10 and its closing quote is at column
  // 12, where the full name is known and the repeat can be reported.
  EXPECT_EQ(check_sample_replacement(stored, plain).error(),
            "Duplicate JSON object key is not supported at line 1 column 12");

  // The file stays in place for the next three checks, which differ only in the new packet: the
  // same binding may be stored again, a plain packet would drop the population, and another ledger
  // would change the binding.
  store(json::to_pretty_text(ledger.packet()).value());
  EXPECT_TRUE(check_sample_replacement(stored, ledger.packet()).has_value());
  EXPECT_EQ(check_sample_replacement(stored, plain).error(),
            "A signed sample cannot discard its complete source population.");
  // Another ledger with the same content at another path is another binding.
  EXPECT_EQ(check_sample_replacement(stored, other.packet()).error(),
            "A signed sample cannot replace its original source binding at this backend checkpoint.");
}

// A packet that is neither signed nor legacy is refused for the first kind
// of evidence it carries, legacy before signed, by each check of a save,
// whether it walks the packet itself or is given what one walk found.
TEST(SamplePacketChecks, APlainPacketIsRefusedForTheFirstEvidenceItCarries) {
  const std::string legacy(core::legacy_artifacts_message);
  const std::string artifacts(core::signed_artifacts_message);
  struct Case {
    const char* text;
    std::string message;  // empty when the packet passes as plain
  };
  // Evidence is a member name, or a version or schema value under its own member; the same words
  // under notes are plain text and pass. Two cases carry both kinds, with the signed marker first
  // in one and the legacy marker first in the other. Both expect the legacy message, so the kind
  // decides and not the position in the packet.
  const std::vector<Case> cases = {
      {R"({"schema": "ledvik.auditSample.v1", "sides": [{"workbook": {"notes": "signedAmountBasis"}}]})", ""},
      {R"({"schema": "ledvik.auditSample.v1", "sides": [{"workbook": {"signedAmountBasis": 1}}]})", artifacts},
      {R"({"sides": [{"workbook": {"importVersion": "ledvik-import-preflight-v5-legacy-alignment"}}]})", legacy},
      {R"({"a": {"signedSourceAccountScope": 1}, "z": {"sourceLegacyOccurrence": 1}})", legacy},
      {R"({"a": {"legacyAlignmentAccountScope": 1}, "z": {"version": "ledvik-gl-signed-amount-basis-v1"}})", legacy},
      {R"({"schema": "ledvik.auditSample.v2-expense-groups", "x": [{"schema": "ledvik.statementPaper.v2-signed-a"}]})",
       artifacts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const json::Value packet = json::read_strict_json_value(c.text).value();
    // One walk is shared by the overloads that take it, and must come from this same packet, or
    // their verdict would describe another one.
    const core::EvidenceMembers found = core::find_evidence_members(packet);
    // Turns results of different types into one comparable string, empty on success, which matches
    // the way the table writes acceptance.
    const auto refusal = [](const auto& result) { return result ? std::string() : std::string(result.error()); };
    EXPECT_EQ(refusal(check_signed_sample_packet(packet)), c.message);
    EXPECT_EQ(refusal(check_signed_sample_packet(packet, found)), c.message);
    // The legacy check refuses legacy evidence only. For a packet with signed evidence alone it is
    // expected to succeed, and the signed check has to catch that one.
    EXPECT_EQ(refusal(check_legacy_sample_packet(packet, found)), c.message == legacy ? legacy : "");
    // An empty first argument is enough, because in these cases the packet alone settles the
    // answer: evidence is refused and a plain packet passes.
    EXPECT_EQ(refusal(read_back_sample_workbook({}, packet, found)), c.message);
    EXPECT_EQ(refusal(read_back_sample_workbook({}, packet)), c.message);
  }
}

// The stored file is judged from its text: every kind of stored packet, in
// the writer's order and in another, whole, cut short or damaged, with its
// markers as members, as escaped member names or only inside strings.
TEST(SampleReplacement, JudgesEachStoredPacketByTheEvidenceItsMembersCarry) {
  testing::SignedLedger ledger;
  testing::SignedLedger other;
  testing::LegacyLedger legacy;
  // The stored file lives in the signed ledger's folder, beside the source. Each case overwrites
  // it, including those that store a legacy or plain packet.
  const fs::path stored = ledger.folder.path() / "audit-sample.revenue.v1.json";
  // The description contains the letters of signed inside Assigned, so a search for loose words in
  // the text would wrongly take this plain packet for a signed one.
  const json::Value plain = json::read_strict_json_value(R"({"schema": "ledvik.auditSample.v1", "sides": [
      {"side": "Debits", "workbook": {"project": {"projectId": "p-1"},
       "selectedItems": [{"amount": "10.00", "description": "Assigned to the designer"}]}}]})").value();
  const std::string plain_text = json::to_pretty_text(plain).value();
  const std::string signed_text = json::to_pretty_text(ledger.packet()).value();
  const std::string legacy_text = json::to_pretty_text(legacy.packet()).value();
  // The same members, the last first, as another writer might order them.
  const auto reordered = [](const std::string& text) {
    // Works on the text of the members without parsing their values: an object with members a and
    // b comes out with b before a, and each value keeps its own inner order. Evidence that the
    // writer puts early therefore moves late.
    const std::vector<json::MemberText> members = json::object_members(text);
    std::string out = "{";
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      if (out.size() > 1) out += ",";
      // The name is written again as a JSON string so that quotes and escapes stay valid, while
      // the value is already JSON text and is copied as it stands.
      out += json::to_compact_text(json::Value(it->name)).value() + ":" + std::string(it->value);
    }
    return out + "}";
  };
  // Keeps the first half, so the outer object is never closed. A cut signed or legacy packet must
  // still show its evidence in that half to be refused; a cut plain packet shows none and may be
  // replaced.
  const auto cut = [](const std::string& text) { return text.substr(0, text.size() / 2); };
  // The expected text comes from the strict reader itself, so the replacement check must report
  // the same error at the same position. It may be called only with text that fails to parse.
  const auto parse_error = [](const std::string& text) { return json::read_strict_json_value(text).error(); };
  const std::string artifacts(core::signed_artifacts_message);
  // This message is for a stored packet that is signed as a whole. A signed marker inside an
  // otherwise plain stored packet gets the artifacts message instead.
  const std::string discards_signed = "A signed sample cannot discard its complete source population.";
  const std::string rebinds_signed =
      "A signed sample cannot replace its original source binding at this backend checkpoint.";
  const std::string discards_legacy = "A legacy sample cannot discard its source proof.";
  // A plain packet of some 24 MiB of selected items, then `last` as its last member.
  const auto long_packet = [](std::string_view last) {
    // The argument must be a complete name and value without a comma, since it is placed after the
    // closed items list as the final member.
    std::string out = "{\n  \"schema\": \"ledvik.auditSample.v1\",\n  \"items\": [\n";
    const std::string item = "    {\"description\": \"" + std::string(1000, 'x') + "\", \"amount\": \"10.00\"},\n";
    // 24,576 items of 1,044 bytes each come to 25,657,344 bytes, and that puts the last member far
    // from the start. A scan that looked only at the beginning would miss it.
    for (int i = 0; i < 24 * 1024; ++i) out += item;
    // This item has no trailing comma, which keeps the list valid JSON, so an expected parse error
    // can come only from what the case itself adds.
    out += "    {\"amount\": \"0.00\"}\n  ],\n  ";
    out += last;
    return out + "\n}\n";
  };

  struct Case {
    const char* name;
    // Raw text rather than a JSON value, so that a case can store broken, cut or non-UTF-8 content
    // and control the exact spelling of member names.
    std::string stored;
    json::Value packet;
    std::string message;  // empty when the replacement may go ahead
  };
  const std::vector<Case> cases = {
      {"plain over plain", plain_text, plain, ""},
      {"signed over plain", plain_text, ledger.packet(), ""},
      {"plain over reordered plain", reordered(plain_text), plain, ""},
      {"plain over signed", signed_text, plain, discards_signed},
      {"the same signed again", signed_text, ledger.packet(), ""},
      {"another signed ledger", signed_text, other.packet(), rebinds_signed},
      {"plain over reordered signed", reordered(signed_text), plain, discards_signed},
      {"the same signed over reordered signed", reordered(signed_text), ledger.packet(), ""},
      {"plain over signed cut short", cut(signed_text), plain, parse_error(cut(signed_text))},
      {"plain over plain cut short", cut(plain_text), plain, ""},
      {"plain over text that is not JSON", "{not json", plain, ""},
      {"plain over text that is not UTF-8", "{\"a\": \"\xff\"}", plain, ""},
      {"plain over signed evidence that is not UTF-8", "{\"signedAmountBasis\": \"\xff\"}", plain, ""},
      {"plain over legacy evidence that is not UTF-8",
       "{\"importVersion\": \"ledvik-import-preflight-v5-legacy-alignment\", \"b\": \xff}", plain, ""},
      {"a repeated member name", R"({"a": 1, "a": 2})", plain,
       "Duplicate JSON object key is not supported at line 1 column 12"},
      {"a broken text at schema version nine", R"({"schemaVersion": 9,)", plain,
       parse_error(R"({"schemaVersion": 9,)")},
      {"a signed key deep inside a plain packet",
       R"({"schema": "ledvik.auditSample.v1", "sides": [{"workbook": {"selectedItems": [{"notes": {"signedAmountBasis": null}}]}}]})",
       plain, artifacts},
      {"a signed key written with escapes", R"({"sides": [{"workbook": {"signed\u0041mountBasis": null}}]})", plain,
       artifacts},
      {"a signed schema under a nested schema member",
       R"({"sides": [{"workbook": {"schema": "ledvik-gl-signed-amount-basis-v2"}}]})", plain, artifacts},
      {"markers only inside strings",
       R"({"schema": "ledvik.auditSample.v1", "notes": "sourceSignedOccurrence legacyAlignmentPopulation",
           "list": ["ledvik.auditSample.v2-signed-source", {"note": "legacy-alignment"}]})",
       plain, ""},
      {"a whole signed packet inside a string",
       "{\"copy\": " + json::to_compact_text(json::Value(signed_text)).value() + "}", plain, ""},
      {"a legacy version deep inside a plain packet",
       R"({"sides": [{"workbook": {"importVersion": "ledvik-import-preflight-v5-legacy-alignment"}}]})", plain,
       std::string(core::legacy_artifacts_message)},
      {"plain over legacy", legacy_text, plain, discards_legacy},
      {"the same legacy again", legacy_text, legacy.packet(), ""},
      {"plain over reordered legacy", reordered(legacy_text), plain, discards_legacy},
      {"plain over legacy cut short", cut(legacy_text), plain, parse_error(cut(legacy_text))},
      // Stored packets longer than the stretches their scan lets go behind it.
      {"plain over a long plain packet", long_packet(R"("notes": "plain")"), plain, ""},
      {"plain over a long packet with a signed key at its end",
       long_packet(R"("sides": [{"workbook": {"signedAmountBasis": null}}])"), plain, artifacts},
      {"plain over a long packet with a legacy version at its end",
       long_packet(R"("sides": [{"workbook": {"importVersion": "ledvik-import-preflight-v5-legacy-alignment"}}])"),
       plain, std::string(core::legacy_artifacts_message)},
      {"a member name repeated at the end of a long packet", long_packet(R"("schema": "again")"), plain,
       parse_error(long_packet(R"("schema": "again")"))},
      {"a long plain packet with a signed key after its end", long_packet(R"("notes": "plain")") + R"( "signedAmountBasis")",
       plain, parse_error(long_packet(R"("notes": "plain")") + R"( "signedAmountBasis")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(stored, testing::bytes_of(c.stored));
    // The new packet is plain in nearly all the cases, so a refusal comes from what is stored and
    // not from what is offered.
    const Result<void> kept = check_sample_replacement(stored, c.packet);
    EXPECT_EQ(kept ? std::string() : kept.error(), c.message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
