/*
 * Checks how a picked file or folder becomes the sample packet stored in an engagement folder, and
 * how that packet is read again later. Apart from the path search, each test builds a Desk, which
 * gives it a papers root of its own, then calls the intake and compares the reply, or the refusal
 * as one line of code and message. Several refusals are also checked against the documents on
 * disk, because a refused sample must change nothing. The last test stops a hand-off at each of
 * its steps and requires each reader to take a whole earlier sample or a whole new one.
 */
#include "storage/sample_intake.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engagement/engagement_file.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/testing/killed_publication.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_workbook/sample_workbook_read_back.hpp"
#include "ledvik/sample_planning/testing/handoff_fixtures.hpp"  // the packet editors
#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "routing/paper_kinds.hpp"
#include "trial_balance/handoff/handoff.hpp"
#include "trial_balance/import/trial_balance_import.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;

// A plain one-sided packet, written with its members out of order and
// spaced, as no stored copy is.
std::string packet_text(const std::string& client = "Acme (Pty) Ltd", const std::string& year_end = "2025-02-28") {
  // The client and year end go into the JSON text unescaped, so a caller passes them as they must
  // look inside a JSON string. A backslash has to arrive doubled: the raw text ..\\x is read back
  // as ..\x.
  return R"({"sides": [{"workbook": {"selectedItems": [{"selectedItemId": "S1", "account": "4100", "amount": "5"}],)"
         R"( "project": {"projectId": "p1", "entityName": ")" +
         client + R"(", "financialYearEnd": ")" + year_end +
         R"("}}, "side": "Credits"}], "schema": "ledvik.auditSample.v1", "destination": "revenue"})";
}

// Gives the form in which the intake stores a packet, so tests can compare whole files. The text
// must be valid JSON without repeated keys, since both results are unwrapped unchecked. For
// packet_text the order sides, schema, destination becomes destination, schema, sides.
std::string sorted_pretty(const std::string& text) {
  return json::to_pretty_text(json::read_strict_json_value(text).value()).value();
}

// A papers root named by LEDVIK_PAPERS_ROOT, the program's folders beside it.
struct Desk {
  // Members are built in the order they are declared and each path comes from one above it, so
  // this order must stay. Destruction runs backwards, so the folder goes last, after the variable
  // that names a path inside it.
  TempFolder home;
  // The canonical path has its symbolic links resolved, which matters where a test compares a path
  // as text, as with the reply's engagement_dir. It needs an existing folder, so home comes first.
  fs::path base = fs::canonical(home.path());
  // Only the path is made here, not the folder. Tests that expect nothing to be created rely on
  // the root being absent until the intake or the test itself makes it.
  fs::path root = base / "papers";
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", root.string()};
  HandoffContext context{base / "Documents", base / "data", statement_kind_descriptor(StatementKind::revenue)};
  fs::path folder = papers::engagement_folder(root, "Acme (Pty) Ltd", "2025-02-28").value();
  fs::path stored = folder / "audit-sample.v1.json";

  // Picked files go beside the papers root, not under it, so they never show in a snapshot of the
  // root. Two picks with the same stem become neighbours, which is how selection.xlsx finds
  // selection.json.
  fs::path pick(const std::string& name, const std::string& text) const {
    const fs::path path = base / "picked" / name;
    fs::create_directories(path.parent_path());
    write_text(path, text);
    return path;
  }
  // The record always goes into this desk's own folder. The client argument changes only the name
  // written inside it, not where it is saved.
  void save_engagement(const std::string& client = "Acme (Pty) Ltd") const {
    Engagement e;
    e.client_name = client;
    e.year_end = "2025-02-28";
    fs::create_directories(folder);
    write_text(folder / "engagement.json", records::to_compact_text(e).value());
  }
};

// Every file under `where` with its bytes, folders and lock files apart.
std::map<std::string, std::string> documents_under(const fs::path& where) {
  std::map<std::string, std::string> out;
  // A missing folder gives an empty map, so a snapshot taken before the papers root exists equals
  // a later one if only folders or lock files were added.
  if (!fs::exists(where)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(where)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".lock") continue;
    out[entry.path().string()] = read_text(entry.path());
  }
  return out;
}

std::string code_and_message(const CommandError& e) { return e.code + "|" + e.message; }

// The three refusals about finding a packet share one code, so only the message tells them apart.
// That is why tests compare the joined text and not the code alone.
const std::string not_a_packet = "SAMPLE_JSON_READ_FAILED|" + std::string(not_a_planner_packet_message);
const std::string none_found = "SAMPLE_JSON_READ_FAILED|" + std::string(no_sample_found_message);
const std::string several = "SAMPLE_JSON_READ_FAILED|" + std::string(several_samples_message);
const std::string write_failed =
    "ENGAGEMENT_WRITE_FAILED|The engagement could not be saved. Please try saving again, and if it keeps failing, "
    "keep the file you were working from.";

// ---- Finding the packet ---------------------------------------------------------------

TEST(FindSamplePacket, FollowsWhatTheUserPicked) {
  // This is the file name of the revenue kind. A finance-cost packet has another name, so it is
  // neither found nor counted when the search looks through engagements.
  constexpr std::string_view name = "audit-sample.v1.json";
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made under the base folder
    std::string pick;
    std::string expected;  // the packet, relative to the base, or the refusal
  };
  // A packet lying directly in the picked folder ends the search; otherwise the folders under its
  // engagements child are searched and must hold exactly one match. With samples in both a and b
  // the pick is refused, not guessed. Only a folder named engagements in small letters is searched
  // as the engagements folder itself, while Engagements counts as an ordinary folder. A workbook
  // leads to the JSON with its stem, so selection.XLSX gives selection.json.
  const std::vector<Case> cases{
      {"a workbook with its JSON beside it", {"Sample.xlsx", "Sample.json"}, "Sample.xlsx", "Sample.json"},
      {"a workbook alone", {"Sample.xlsx"}, "Sample.xlsx", not_a_packet},
      {"a workbook named in capitals", {"selection.XLSX", "selection.json"}, "selection.XLSX", "selection.json"},
      {"a text file is the packet itself", {"notes.txt"}, "notes.txt", "notes.txt"},
      {"a JSON of any name", {"mine.json"}, "mine.json", "mine.json"},
      {"a client folder wins over its engagements",
       {"client/audit-sample.v1.json", "client/engagements/a/audit-sample.v1.json"}, "client",
       "client/audit-sample.v1.json"},
      {"a papers root with one sample",
       {"root/engagements/a/audit-sample.v1.json", "root/engagements/b/audit-sample.finance-cost.v1.json"}, "root",
       "root/engagements/a/audit-sample.v1.json"},
      {"a papers root with two samples",
       {"root/engagements/a/audit-sample.v1.json", "root/engagements/b/audit-sample.v1.json"}, "root", several},
      {"a papers root with none", {"root/engagements/b/audit-sample.finance-cost.v1.json"}, "root", none_found},
      {"a papers root without engagements", {"root/other.json"}, "root", none_found},
      {"the engagements folder itself", {"root/engagements/a/audit-sample.v1.json"}, "root/engagements",
       "root/engagements/a/audit-sample.v1.json"},
      {"the engagements folder with a final separator", {"root/engagements/a/audit-sample.v1.json"},
       "root/engagements/", "root/engagements/a/audit-sample.v1.json"},
      {"Engagements searches inside it", {"Engagements/a/audit-sample.v1.json"}, "Engagements", none_found},
      {"Engagements holding engagements", {"Engagements/engagements/a/audit-sample.v1.json"}, "Engagements",
       "Engagements/engagements/a/audit-sample.v1.json"},
      {"a path that does not exist", {}, "missing", none_found},
      {"a missing workbook is a folder", {}, "gone.xlsx", none_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder base;
    for (const std::string& f : c.files) {
      fs::create_directories((base.path() / f).parent_path());
      // Each file holds only an empty object and is still found, so the search goes by names and
      // places. Whether the text is a planner packet is decided later, by the intake.
      write_text(base.path() / f, "{}");
    }
    auto found = find_sample_packet(base.path() / c.pick, name);
    // The base is taken off by comparing path text, without touching the disk. For the engagements
    // folder the found path then reads root/engagements/a/audit-sample.v1.json, whatever the
    // temporary folder is called.
    const std::string got = found ? found->lexically_relative(base.path()).string() : code_and_message(found.error());
    EXPECT_EQ(got, c.expected);
  }
}

// ---- The intake ------------------------------------------------------------------------

TEST(AdoptSampleFromPath, StoresTheSortedPacketAndAnswersItsContext) {
  Desk desk;
  const std::string picked = packet_text();
  auto reply = adopt_sample_from_path(desk.pick("selection.json", picked), desk.context);
  ASSERT_TRUE(reply) << code_and_message(reply.error());
  EXPECT_EQ(reply->client_name, "Acme (Pty) Ltd");
  EXPECT_EQ(reply->year_end, "2025-02-28");
  ASSERT_EQ(reply->credits.size(), 1U);
  // The reply must name the folder worked out from the client and year end inside the packet, not
  // the folder the user picked from.
  EXPECT_EQ(reply->engagement_dir, desk.folder.string());
  ASSERT_TRUE(reply->receipt.has_value());
  EXPECT_EQ(reply->receipt->sample, (ReceiptFile{"audit-sample.v1.json", 1}));
  // The same members and values, sorted and indented: not the picked bytes.
  const std::string stored = read_text(desk.stored);
  EXPECT_EQ(stored, sorted_pretty(picked));
  EXPECT_NE(stored, picked);
  // Position 0 means the stored text starts with these lines. In the picked text sides came first
  // and destination last, so this fails if the members keep their picked order.
  EXPECT_EQ(stored.find("{\n  \"destination\": \"revenue\",\n  \"schema\""), 0U) << stored;

  // Found again in the engagement folder.
  desk.save_engagement();
  // The engagement record has to be saved before this call. The adoption above worked without one,
  // but reading a stored sample back is refused when the folder holds no engagement.
  auto again = adopt_sample_if_present("Acme (Pty) Ltd", "2025-02-28", desk.context);
  ASSERT_TRUE(again) << code_and_message(again.error());
  ASSERT_TRUE(again->has_value());
  EXPECT_EQ((*again)->credits, reply->credits);
}

// Refusals met before the engagement folder is looked at create nothing.
TEST(AdoptSampleFromPath, RefusesAPickBeforeAnythingIsCreated) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::string expected;
  };
  std::string repeated = packet_text();
  // Position 1 is just after the opening brace, so the packet gets a second schema member with the
  // same value as the first. The repetition alone must cause the refusal, even though the values
  // agree.
  repeated.insert(1, R"("schema": "ledvik.auditSample.v1", )");
  // The first three picks yield no planner packet. The last two are readable packets whose year
  // end cannot name a folder: 2025/02/28 would split into nested folders, and the other decodes to
  // ..\x. Those are refused as a failed save, not as a bad packet.
  const std::vector<Case> cases{
      {"a key repeated in the pick", "selection.json", repeated, not_a_packet},
      {"a text file that is no packet", "notes.txt", "Dear auditor", not_a_packet},
      {"a workbook without its JSON", "selection.xlsx", "PK", not_a_packet},
      {"a year end leading outside engagements", "selection.json", packet_text("Acme (Pty) Ltd", "2025/02/28"),
       write_failed},
      {"a year end with a backslash", "selection.json", packet_text("Acme (Pty) Ltd", R"(..\\x)"), write_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    auto reply = adopt_sample_from_path(desk.pick(c.file, c.text), desk.context);
    ASSERT_FALSE(reply);
    EXPECT_EQ(code_and_message(reply.error()), c.expected);
    // Desk never makes the root, so finding it here would mean that the intake created folders
    // before it had finished checking the pick.
    EXPECT_FALSE(fs::exists(desk.root)) << "nothing created";
  }
}

// A stored packet's source proof is kept; one without it, even damaged, is
// replaced. A refusal leaves every document as it was.
TEST(AdoptSampleFromPath, KeepsAStoredPacketsSourceProof) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // nothing: no stored packet
    std::string expected;               // empty: adopted and stored
  };
  const std::string repeated_key = R"({"schema":"ledvik.auditSample.v1","schema":"x"})";
  const std::string damaged_legacy = R"({"legacyAlignmentPopulation": )";
  // The expected message is taken from the strict reader itself, run over the same text, so the
  // test follows the parser's wording. The text must fail to parse, because the error is read
  // without a check.
  const auto parser_message = [](const std::string& text) {
    return "SIGNED_SOURCE_INVALID|" + json::read_strict_json_value(text).error();
  };
  // Neither damaged text parses, yet they end differently. The one that stops inside sides is
  // replaced by the pick, while the one that names legacyAlignmentPopulation is refused, since the
  // proof it shows would be lost. A repeated key is refused too, with the parser's own message.
  const std::vector<Case> cases{
      {"no stored packet", std::nullopt, ""},
      {"a stored plain packet", packet_text(), ""},
      {"a damaged packet without markers", R"({"sides": [)", ""},
      {"a stored packet repeating a key", repeated_key, parser_message(repeated_key)},
      {"a damaged packet showing legacy proof", damaged_legacy, parser_message(damaged_legacy)},
      {"a legacy packet outside the legacy contract", R"({"legacyAlignmentPopulation":{},"schema":"other"})",
       "SIGNED_SOURCE_INVALID|Legacy selections require the dedicated Revenue sample contract."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    if (c.stored) {
      fs::create_directories(desk.folder);
      write_text(desk.stored, *c.stored);
    }
    // Taken after the stored packet is arranged and before the intake runs, so the later
    // comparison shows only what the intake did.
    const auto before = documents_under(desk.root);
    const std::string picked = packet_text();
    auto reply = adopt_sample_from_path(desk.pick("selection.json", picked), desk.context);
    if (c.expected.empty()) {
      ASSERT_TRUE(reply) << code_and_message(reply.error());
      EXPECT_EQ(read_text(desk.stored), sorted_pretty(picked));
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(code_and_message(reply.error()), c.expected);
      EXPECT_EQ(documents_under(desk.root), before);
    }
  }
}

// A sample with source proof picked by its workbook is read back against
// it; picked by its JSON, or without proof, it is not.
// The legacy fixture's packet as the planner writes it for this client.
std::string legacy_packet_text(const import::testing::LegacyLedgerFile& ledger) {
  namespace srv = sample_planning::shared_reading_verification;
  json::Value legacy = ledger.packet();
  // The client, year end and destination must be the ones Desk uses. With another client or date
  // the adopted sample would go to a different folder, and the checks on the stored path would
  // look in the wrong place.
  srv::testing::object_of(legacy).insert_or_assign("destination", "revenue");
  // This refers into the packet being edited, not to a copy, so the project set below ends up in
  // the returned text. The packet needs at least one side, because the first is taken unchecked.
  json::Value& book = srv::testing::object_of(srv::testing::array_of(srv::testing::object_of(legacy)["sides"])[0])["workbook"];
  srv::testing::object_of(book).insert_or_assign(
      "project", json::Object{{"entityName", "Acme (Pty) Ltd"}, {"financialYearEnd", "2025-02-28"}, {"projectId", "p1"}});
  return json::to_compact_text(legacy).value();
}

TEST(AdoptSampleFromPath, ReadsBackTheWorkbookOfASampleWithSourceProof) {
  using sample_planning::ledger_reading::testing::TestSheet;
  // This outer desk only holds the ledger file, which stays on disk while the cases run. Each case
  // adopts into a desk of its own, so no stored sample carries over from one to the next.
  Desk desk;
  const import::testing::LegacyLedgerFile ledger(desk.base / "ledgers" / "ledger.xls");
  const std::string legacy_text = legacy_packet_text(ledger);
  const json::Value legacy = json::read_strict_json_value(legacy_text).value();
  const auto book = sample_planning::ledger_reading::testing::xlsx_workbook(
      {TestSheet{"Selected Items", "", {{"Selected item ID", "Amount"}, {"S1", "n:5"}}, {}}});
  const std::string book_bytes(reinterpret_cast<const char*>(book.data()), book.size());
  // The read-back is run directly to learn its refusal, which the first case expects word for
  // word. It must be seen to fail first, because its error is used below.
  const auto read_back = import::read_back_sample_workbook(book, legacy);
  ASSERT_FALSE(read_back) << "the workbook carries no evidence sheets";

  struct Case {
    const char* name;
    std::string packet;
    std::string pick;  // "selection.xlsx" or "selection.json"
    std::string expected;
  };
  // The cases separate the two conditions for a read-back. The same workbook refuses the legacy
  // sample when it is itself the pick, but does no harm when the JSON is picked or when the packet
  // carries no proof.
  const std::vector<Case> cases{
      {"a legacy sample picked by its workbook", legacy_text, "selection.xlsx",
       "SIGNED_SOURCE_INVALID|" + read_back.error()},
      {"a legacy sample picked by its JSON", legacy_text, "selection.json", ""},
      {"a plain sample picked by its workbook", packet_text(), "selection.xlsx", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk here;
    // Both files are written in each case, so the only thing that changes the route is which of
    // them is picked.
    here.pick("selection.json", c.packet);
    const fs::path workbook = here.pick("selection.xlsx", book_bytes);
    auto reply = adopt_sample_from_path(here.base / "picked" / c.pick, here.context);
    if (c.expected.empty()) {
      ASSERT_TRUE(reply) << code_and_message(reply.error());
      // The proof must survive adoption for the legacy packet and must not appear for the plain
      // one.
      EXPECT_EQ(reply->legacy_alignment_population.has_value(), c.packet == legacy_text);
      EXPECT_TRUE(fs::exists(here.stored));
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(code_and_message(reply.error()), c.expected);
      EXPECT_FALSE(fs::exists(here.root)) << "refused before the engagement folder";
    }
  }
}

// A stored legacy sample is replaced only by one bound to the same
// complete original source.
TEST(AdoptSampleFromPath, AStoredLegacySampleKeepsItsBinding) {
  Desk desk;
  const import::testing::LegacyLedgerFile ledger(desk.base / "ledgers" / "ledger.xls");
  // Equal bytes at another path do not count as the same source, so a packet made from this copy
  // may not replace one made from the first ledger.
  const import::testing::LegacyLedgerFile copy(desk.base / "ledgers" / "copy.xls");  // the same bytes elsewhere
  struct Case {
    const char* name;
    std::string picked;
    std::string expected;  // empty: adopted and stored
  };
  const std::vector<Case> cases{
      {"the same legacy binding", legacy_packet_text(ledger), ""},
      {"a packet without proof", packet_text(), "SIGNED_SOURCE_INVALID|A legacy sample cannot discard its source proof."},
      {"the ledger's copy elsewhere", legacy_packet_text(copy),
       "SIGNED_SOURCE_INVALID|Legacy sample replacement changed its complete original source binding."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk here;
    fs::create_directories(here.folder);
    // The earlier sample is laid down in the sorted form that an adoption leaves behind, so the
    // stored side is like a real one.
    write_text(here.stored, sorted_pretty(legacy_packet_text(ledger)));
    const auto before = documents_under(here.root);
    auto reply = adopt_sample_from_path(here.pick("selection.json", c.picked), here.context);
    if (c.expected.empty()) {
      ASSERT_TRUE(reply) << code_and_message(reply.error());
      EXPECT_EQ(read_text(here.stored), sorted_pretty(c.picked));
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(code_and_message(reply.error()), c.expected);
      EXPECT_EQ(documents_under(here.root), before);
    }
  }
}

TEST(AdoptSampleFromPath, ALockHeldElsewhereOrAFailedStoreIsAWriteFailure) {
  {
    SCOPED_TRACE("the engagement is being saved in another window");
    Desk desk;
    fs::create_directories(desk.folder);
    // The result must stay in scope until the adoption has been tried, because it stands for the
    // other window's hold on the engagement. The intake must refuse even though the holder is this
    // same process.
    auto held = papers::open_engagement_locks(desk.folder);
    ASSERT_TRUE(held) << held.error();
    auto reply = adopt_sample_from_path(desk.pick("selection.json", packet_text()), desk.context);
    ASSERT_FALSE(reply);
    EXPECT_EQ(code_and_message(reply.error()), write_failed);
    EXPECT_FALSE(fs::exists(desk.stored));
  }
  {
    SCOPED_TRACE("the packet cannot be stored after the hand-off");
    Desk desk;
    // This makes the packet's own path a folder with something in it, which a file cannot replace.
    // The inner folder must still be there afterwards, so a failed store may not clear the way by
    // deleting.
    fs::create_directories(desk.stored / "in-the-way");  // a folder where the packet goes
    auto reply = adopt_sample_from_path(desk.pick("selection.json", packet_text()), desk.context);
    ASSERT_FALSE(reply);
    EXPECT_EQ(code_and_message(reply.error()), write_failed);
    EXPECT_TRUE(fs::is_directory(desk.stored / "in-the-way"));
  }
  {
    SCOPED_TRACE("the engagement stored there is damaged");
    Desk desk;
    fs::create_directories(desk.folder);
    // A single brace is JSON cut short. An engagement folder without this file accepts a sample,
    // as the earlier tests show, but a file that is there and cannot be decoded stops the adoption
    // before the packet is stored.
    write_text(desk.folder / "engagement.json", "{");
    auto reply = adopt_sample_from_path(desk.pick("selection.json", packet_text()), desk.context);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, "ENGAGEMENT_DECODE_FAILED");
    EXPECT_FALSE(fs::exists(desk.stored));
  }
}

// ---- A sample already in the engagement folder ---------------------------------------------

TEST(AdoptSampleIfPresent, AnswersTheKindsPacketOrNothing) {
  struct Case {
    const char* name;
    std::function<void(Desk&)> arrange;
    std::string expected;  // "null", "sample", or the refusal
  };
  // Packets are written here as packet_text gives them, unsorted, so reading does not depend on
  // the stored form. Client names must match exactly: ACME asked for as Acme gets the same refusal
  // as a folder with no engagement.
  const std::vector<Case> cases{
      {"no packet", [](Desk& d) { d.save_engagement(); }, "null"},
      {"only another kind's packet",
       [](Desk& d) {
         d.save_engagement();
         write_text(d.folder / "audit-sample.finance-cost.v1.json", packet_text());
       },
       "null"},
      {"the kind's packet",
       [](Desk& d) {
         d.save_engagement();
         write_text(d.stored, packet_text());
       },
       "sample"},
      {"a packet whose client differs in case",
       [](Desk& d) {
         d.save_engagement();
         write_text(d.stored, packet_text("ACME (Pty) Ltd"));
       },
       "ENGAGEMENT_DECODE_FAILED|No saved paper was found for this client and year end on this machine. Check the "
       "name and date match the paper you saved."},
      {"a packet without an engagement",
       [](Desk& d) {
         fs::create_directories(d.folder);
         write_text(d.stored, packet_text());
       },
       "ENGAGEMENT_DECODE_FAILED|No saved paper was found for this client and year end on this machine. Check the "
       "name and date match the paper you saved."},
      {"a packet that cannot be read",
       [](Desk& d) {
         d.save_engagement();
         write_text(d.folder / "elsewhere.json", packet_text());
         // The link leads to a good packet in the same folder, and the read is still refused. A
         // packet reached through a symbolic link is not accepted as the stored one.
         fs::create_symlink(d.folder / "elsewhere.json", d.stored);
       },
       "WORKBOOK_READ_FAILED|The workbook could not be read. Please check that it is a valid Excel file and try "
       "again."},
      {"a packet that is none",
       [](Desk& d) {
         d.save_engagement();
         // An empty array is valid JSON, so this passes the parser and is refused for not being a
         // planner packet.
         write_text(d.stored, "[]");
       },
       not_a_packet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    c.arrange(desk);
    // The snapshot covers the whole base, so a write to the Documents or data folders would be
    // noticed as well as one under the papers root.
    const auto before = documents_under(desk.base);
    auto reply = adopt_sample_if_present("Acme (Pty) Ltd", "2025-02-28", desk.context);
    // The refusal is tested first, because a refused reply holds no optional to ask. An empty
    // optional is a normal answer, meaning that this kind has no packet here.
    std::string got = !reply ? code_and_message(reply.error()) : reply->has_value() ? "sample" : "null";
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(documents_under(desk.base), before) << "only reads";
    if (reply && reply->has_value()) {
      EXPECT_TRUE((*reply)->trial_balance.empty());
      // The plain packet carries no trial balance, so the sample is still answered, with an empty
      // list and the reason for it.
      EXPECT_EQ((*reply)->trial_balance_unavailable_reason, std::string(older_sample_reason));
      ASSERT_TRUE((*reply)->existing_engagement.has_value());
      EXPECT_EQ((*reply)->existing_engagement->client_name, "Acme (Pty) Ltd");
    }
  }
}

TEST(AdoptSampleIfPresent, ALockHeldElsewhereIsAWriteFailure) {
  Desk desk;
  desk.save_engagement();
  write_text(desk.stored, packet_text());
  // Even this call, which changes no document, needs the engagement locks. While another holder
  // has them it reports a failed save, although a valid sample is in the folder.
  auto held = papers::open_engagement_locks(desk.folder);
  ASSERT_TRUE(held) << held.error();
  auto reply = adopt_sample_if_present("Acme (Pty) Ltd", "2025-02-28", desk.context);
  ASSERT_FALSE(reply);
  EXPECT_EQ(code_and_message(reply.error()), write_failed);
}

// ---- A hand-off saved while it is read -----------------------------------------------

// The planner's hand-off of the kind's pair (its workbook and packet),
// killed at each step of the publication; then each reader of the pair
// reads it: the sample it takes is the earlier one or the new one (so the
// planner's later repair withdraws nothing a paper took), and a reader that
// looked finished the killed hand-off, leaving only the pair.
TEST(HandoffPairReaders, EachReaderOfAHandoffKilledAtAnyStepTakesTheEarlierSampleOrTheNew) {
  const auto with_account = [](const std::string& code) {
    std::string text = packet_text();
    // The first 4100 in the packet is its account number. A code of another length would still
    // fit, but the text must contain 4100, or replace throws. Sorting afterwards gives the bytes
    // of a stored packet.
    text.replace(text.find("4100"), 4, code);
    return sorted_pretty(text);
  };
  // What a reader took: the sampled account, "none", or its refusal's code.
  struct Reader {
    const char* name;
    bool searches;  // finds the packet before it reads (nothing found: nothing read)
    std::function<std::string(Desk&)> read;
  };
  const std::vector<Reader> readers{
      {"adopt_sample_if_present", false,
       [](Desk& d) -> std::string {
         auto reply = adopt_sample_if_present("Acme (Pty) Ltd", "2025-02-28", d.context);
         if (!reply) return reply.error().code;
         if (!*reply) return "none";
         return (*reply)->credits.empty() ? "no credits" : (*reply)->credits.front().account;
       }},
      {"adopt_trial_balance_if_present", true,
       [](Desk& d) -> std::string {
         // This reader returns no sampled account, so the packet it took is worked out from its
         // reason. It asks for account 4100: the earlier packet covers that and is only reported
         // as an older sample, while the new one covers 4200 and is reported as a different scope.
         auto reply = adopt_trial_balance_if_present(d.root, "Acme (Pty) Ltd", "2025-02-28", MovementTest{},
                                                     {"4100"}, d.context.kind);
         if (!reply) return reply.error().code;
         const std::string reason = reply->reason.value_or("");
         if (reason == no_directed_packet_reason) return "none";
         if (reason == scope_differs_reason) return "4200";  // the new sample's scope, not the one asked for
         if (reason == older_sample_reason) return "4100";
         return "reason: " + reason;
       }},
      {"adopt_sample_from_path of the client folder", true,
       [](Desk& d) -> std::string {
         auto reply = adopt_sample_from_path(d.folder, d.context);
         if (!reply) {
           // Nothing found, or the packet found gone once the killed hand-off was finished.
           const std::string& code = reply.error().code;
           return code == "SAMPLE_JSON_READ_FAILED" || code == "WORKBOOK_READ_FAILED" ? "none" : code;
         }
         return reply->credits.empty() ? "no credits" : reply->credits.front().account;
       }},
  };
  for (const bool earlier : {true, false}) {
    for (const Reader& reader : readers) {
      // Each reader meets each step twice, with and without an earlier pair, on a new desk each
      // time. One reader finishing the killed hand-off therefore cannot help the next.
      for (papers::PublicationStep at : papers::testing::every_publication_step) {
        SCOPED_TRACE(std::string(reader.name) + (earlier ? ", over an earlier sample" : ", the first sample") +
                     ", killed at " + papers::testing::step_name(at));
        Desk desk;
        desk.save_engagement();
        const papers::PublishedPair pair = papers::sample_handoff_pair(desk.stored);
        // Both earlier files are written together, so the starting state is a complete pair whose
        // workbook and packet belong to each other.
        if (earlier) {
          write_text(pair.workbook, "OLD-XLSX");
          write_text(pair.packet, with_account("4100"));
        }
        const std::string fresh = with_account("4200");
        // The assertion makes sure that the publication really was stopped at this step. Had it
        // run to its end, the case would pass without testing any recovery.
        ASSERT_TRUE(papers::testing::killed_at(at, [&](const papers::PublicationProbe& probe) {
          (void)papers::publish_file_pair({pair.workbook, pair.packet, "NEW-XLSX", fresh}, probe);
        }));
        const bool new_pair = papers::testing::leaves_new_pair(at);
        const std::string taken = reader.read(desk);
        // Only whole outcomes are allowed. A kill late enough to leave the new pair gives 4200; an
        // earlier kill gives 4100 if there was a sample before, and none if this was the first.
        EXPECT_EQ(taken, new_pair ? "4200" : earlier ? "4100" : "none");
        // A reader that searches first and finds nothing has read nothing, so it need not have
        // tidied up. Files of the killed hand-off may still be there, and the folder is not
        // checked.
        if (taken == "none" && reader.searches) continue;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(desk.folder)) left.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to match the expected
        // list, which is written in sorted order. Any extra file left by the publication makes the
        // comparison fail.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected{"engagement.json"};
        if (new_pair || earlier) expected = {"audit-sample.v1.json", "audit-sample.v1.xlsx", "engagement.json"};
        EXPECT_EQ(left, expected);
        if (new_pair || earlier) {
          // The workbook must come from the same hand-off as the packet just read. A new packet
          // beside OLD-XLSX would be a mixed pair.
          EXPECT_EQ(read_text(pair.workbook), new_pair ? "NEW-XLSX" : "OLD-XLSX");
        }
      }
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
