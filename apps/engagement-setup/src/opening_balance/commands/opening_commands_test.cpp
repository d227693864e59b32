// The opening-balance commands through the real bridge and dispatcher: the
// setup paper's load and save against a papers root on disk, and the picked
// workbook's store.

#include "opening_balance/commands/opening_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "opening_balance/commands/workbook_store.hpp"
#include "opening_balance/source/validation_fixtures.hpp"
#include "opening_balance/source/value_readers.hpp"
#include "opening_balance/storage/setup_paper.hpp"
#include "opening_balance/storage/setup_store.hpp"
#include "testing/setup_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Answer;
namespace fs = std::filesystem;

// The starting paper of most tests here. Client name and year end must match the engagement that
// SetupCommands adds, since a paper for another client is refused as SETUP_INVALID. The revision
// is left at its default, which a first save accepts and answers with revision 1.
SetupPaper empty_paper() {
  SetupPaper p;
  p.schema_version = 3;
  p.client_name = "Acme";
  p.year_end = "2025-02-28";
  p.prior_closing_date = "2024-02-29";
  p.year_end_confirmed = true;
  p.prior_audit_status = "audited";
  p.provider = "caseware";
  return p;
}

// Gives the first row whose disposition is "accepted", or the first row when there is none. The
// fallback calls front(), so the source must hold at least one row. The result refers into the
// source passed in, which has to outlive it.
const SourceRow& first_accepted(const PriorSource& s) {
  for (const SourceRow& row : s.rows)
    if (row.disposition == "accepted") return row;
  return s.rows.front();
}

// Pairs one accepted row of each source. The ids are read from the sources themselves, so the
// group names rows that exist in the paper it is put into. Pass the same sources the paper holds.
MappingGroup manual_group(const std::string& id, const PriorSource& prior, const PriorSource& client) {
  return MappingGroup{id, {first_accepted(prior).id}, {first_accepted(client).id}, "manual", "Matched by hand"};
}

// Binds each review to the source passed in, so build the closing after the last change to a
// source. The revision is the caller's choice, which lets a test offer a first closing at 2 or a
// jump from 1 to 3.
ClosingPaper closing_for(const PriorSource& prior, const PriorSource& client, std::uint64_t revision) {
  ClosingPaper c;
  c.method_version = "opening-balance-closing-basis-v2";
  c.revision = revision;
  c.prior_review.source_binding = source_binding(prior);
  c.client_review.source_binding = source_binding(client);
  // The pointers lead into `c` itself, so both reviews receive the same four answers before `c` is
  // returned.
  for (BasisReview* review : {&c.prior_review, &c.client_review}) {
    review->period = "2024-02-29";
    review->scope = "completeLedger";
    review->representation = "none";
    review->basis = "unclosed";
  }
  c.afs.polarity = "debit";
  c.afs.units = "whole";
  c.afs.precision = "cents";
  return c;
}

// Both sources, a mapping bound to them and no closing.
SetupPaper paper_with_sources() {
  SetupPaper p = empty_paper();
  p.prior_source = fixtures::caseware_source();
  p.client_source = fixtures::client_source();
  // Both bindings are computed from the sources set just above, so the order matters. With no
  // groups and no events the mapping stands at revision 0; each event added later raises it by
  // one.
  p.mapping = MappingPaper{0, source_binding(*p.prior_source), source_binding(*p.client_source), {}, {}};
  return p;
}

// Drives the commands as the page does, with JSON text in and JSON text out, and looks at the
// engagement's folder directly to see what each call did to the files. GoogleTest builds a new
// fixture object for each test, so a test starts with one engagement and no stored paper.
class SetupCommands : public testing::SetupFixture {
 protected:
  SetupCommands() { folder_ = papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28"); }

  // Leaves the JSON object open on purpose: the caller appends further members and the closing
  // brace. `load` adds just "}", while `save` adds `,"paper":` with the paper and then "}".
  std::string setup_args() const {
    return R"({"root":")" + papers.root().string() + R"(","clientName":"Acme","yearEnd":"2025-02-28")";
  }
  Answer load() const { return call("load_opening_balance_setup", setup_args() + "}"); }
  Answer save(const SetupPaper& paper) const {
    return call("save_opening_balance_setup", setup_args() + R"(,"paper":)" + write_setup_paper_json(paper).value() + "}");
  }
  // Saves and gives the paper written, failing the test otherwise.
  SetupPaper saved(const SetupPaper& paper) const {
    // Uses EXPECT and not ASSERT because a fatal assertion cannot be used in a function that
    // returns a value. A refused save therefore marks the test as failed and still returns, with
    // an empty SetupPaper in place of the one that could not be decoded. The paper returned
    // carries the revision the save gave it, so it can be handed straight to the next save.
    const Answer answer = save(paper);
    EXPECT_TRUE(answer.ok) << answer.json;
    auto value = json::read_strict_json_value(answer.json);
    if (!value) return {};
    return decode_setup_paper(*value).value_or(SetupPaper{});
  }
  fs::path file() const { return folder_ / setup_paper_file_name; }
  fs::path backup() const { return folder_ / setup_paper_backup_name; }
  std::string on_disk(const fs::path& path) const {
    return fs::exists(path) ? platform::testing::read_text(path) : std::string("<none>");
  }

  fs::path folder_;
};

// Follows the load through its kinds of answer: "null" with nothing stored, the paper once there
// is one, and a code when the file, the locks, the root or the year end stand in the way.
TEST_F(SetupCommands, LoadReadsNothingAPaperOrACode) {
  EXPECT_EQ(load().json, "null");
  const SetupPaper first = saved(empty_paper());
  const Answer loaded = load();
  ASSERT_TRUE(loaded.ok) << loaded.json;
  // The load's reply is compared with the compact text of the paper the save returned, so a stored
  // paper comes back with nothing lost or added on its way through the file.
  EXPECT_EQ(loaded.json, write_setup_paper_json(first).value());

  // One stray byte after the closing brace is enough for SETUP_CORRUPT. The load must leave the
  // file as it found it, because the recovery command works from those bytes.
  const std::string damaged = on_disk(file()) + "x";
  platform::testing::write_text(file(), damaged);
  EXPECT_EQ(load().json, quoted("SETUP_CORRUPT"));
  EXPECT_EQ(on_disk(file()), damaged);

  // The stored file is still the damaged one here, so SETUP_UNAVAILABLE in place of SETUP_CORRUPT
  // shows that the locks are judged before the paper. A load that meets held locks answers
  // SETUP_UNAVAILABLE, whereas a save answers SETUP_CONFLICT.
  auto held = papers::open_engagement_locks(folder_);
  ASSERT_TRUE(held);
  EXPECT_EQ(load().json, quoted("SETUP_UNAVAILABLE"));
  // Freed before the last call, which expects the same code: without this, SETUP_UNAVAILABLE could
  // come from the lock and would prove nothing about the year end.
  held->release();

  // The page's root differs from the one in force. That has its own code, distinct from an
  // engagement that cannot be found under the right root, such as the year end one day off below.
  const std::string other_root = R"({"root":"/srv/Elsewhere","clientName":"Acme","yearEnd":"2025-02-28"})";
  EXPECT_EQ(call("load_opening_balance_setup", other_root).json, quoted("SETUP_ROOT_CHANGED"));
  EXPECT_EQ(call("load_opening_balance_setup",
                 R"({"root":")" + papers.root().string() + R"(","clientName":"Acme","yearEnd":"2025-02-27"})")
                .json,
            quoted("SETUP_UNAVAILABLE"));
}

TEST_F(SetupCommands, RevisionsAndTheBackup) {
  SetupPaper first = empty_paper();
  // Nothing is stored yet, so a paper that claims to be based on revision 1 has no match. It is
  // refused as a conflict and no file is made.
  first.revision = 1;
  EXPECT_EQ(save(first).json, quoted("SETUP_CONFLICT"));
  EXPECT_FALSE(fs::exists(file()));

  const SetupPaper one = saved(empty_paper());
  EXPECT_EQ(one.revision, 1u);
  // The backup is a copy of the file a save replaces, and the first save replaces none.
  EXPECT_FALSE(fs::exists(backup()));

  SetupPaper window = one;
  // Each round offers the paper the last save returned, so the revision goes from 1 to 2, 3 and 4.
  for (int i = 0; i < 3; ++i) window = saved(window);
  ASSERT_EQ(window.revision, 4u);
  const std::string at_four = on_disk(file());
  // Two windows now hold revision 4. The first save moves the store to 5 and leaves the text of 4
  // as the backup. The second still offers 4, so it is refused, and neither the file nor the
  // backup may change. If the refused save had touched the backup, the text of 4 would be lost.
  SetupPaper other_window = window;
  window.comparative_basis = "restated";
  EXPECT_EQ(saved(window).revision, 5u);
  EXPECT_EQ(on_disk(backup()), at_four);
  const std::string at_five = on_disk(file());
  other_window.comparative_basis = "unknown";
  EXPECT_EQ(save(other_window).json, quoted("SETUP_CONFLICT"));
  EXPECT_EQ(on_disk(file()), at_five);
  EXPECT_EQ(on_disk(backup()), at_four);
}

// A stored paper damaged in each way a file can be: the load names it and
// offers the readable backup, a save over it is refused, and each way on
// keeps the damaged bytes beside it.
TEST_F(SetupCommands, ADamagedPaperIsKeptAndItsBackupOffered) {
  // Two saves set the scene: the file holds revision 2 ("restated") and the backup holds revision
  // 1. Each case below damages the file and expects to come back to revision 1.
  const SetupPaper one = saved(empty_paper());
  SetupPaper second = one;
  second.comparative_basis = "restated";
  const SetupPaper two = saved(second);
  const std::string good = on_disk(file());
  const std::string kept = on_disk(backup());
  ASSERT_NE(kept, "<none>");
  // Edits a copy of the good text. When the text to replace is not found the test fails, so a
  // change in the file's layout or schema number cannot quietly leave a case undamaged.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // One byte past what the reader accepts. The oversized case is made by growing an empty file to
  // this length, so the test need not build that many bytes in memory.
  const std::uint64_t too_large = setup_paper_read_limit + 1;
  struct Case {
    const char* name;
    std::string bytes;  // empty: a sparse file past the read limit
  };
  // Most of these are well-formed JSON of the wrong shape: a renamed key, a list where an object
  // belongs, or the engagement's own file. Parsing alone would let them through, so they show that
  // the shape is checked as well. The cut text and the oversized file fail earlier.
  const std::vector<Case> cases = {
      {"member renamed", replaced("\"clientName\"", "\"clientNom\"")},
      {"object for array", replaced("\"schemaVersion\": 3", "\"schemaVersion\": 3, \"mappingHistory\": {}")},
      {"array for object", replaced("\"schemaVersion\": 3", "\"schemaVersion\": 3, \"mapping\": []")},
      {"null", "null"},
      {"empty list", "[]"},
      {"the paper in a list", "[" + good + "]"},
      {"another program's file", on_disk(folder_ / "engagement.json")},
      {"cut", good.substr(0, 20)},
      {"past the read limit", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the folder back to the same start for each case. A leftover file under this name would
    // push the next damaged file to a numbered name, and the check of `aside` would then look at
    // the wrong one.
    fs::remove(folder_ / "opening-balance.v1.json.corrupt");
    platform::testing::write_text(backup(), kept);
    if (c.bytes.empty()) {
      platform::testing::write_text(file(), "");
      fs::resize_file(file(), too_large);
    } else {
      platform::testing::write_text(file(), c.bytes);
    }
    const std::string& damaged = c.bytes;
    // The oversized case is recognised by its length; the others are compared byte for byte.
    const auto same_file = [&] {
      if (c.bytes.empty()) return fs::file_size(file()) == too_large;
      return on_disk(file()) == damaged;
    };

    EXPECT_EQ(load().json, quoted("SETUP_CORRUPT"));
    EXPECT_TRUE(same_file());
    // `two` carries the revision that was stored before the damage, so the refusal comes from the
    // unreadable file and not from a stale revision.
    EXPECT_EQ(save(two).json, quoted("SETUP_CORRUPT"));
    EXPECT_TRUE(same_file());
    // A save normally copies the current file over the backup. Had the refused save done so, the
    // damaged bytes would have replaced the one good copy.
    EXPECT_EQ(on_disk(backup()), kept);

    const Answer described = call("describe_opening_balance_setup_damage", setup_args() + "}");
    EXPECT_EQ(described.json, R"({"file":)" + quoted(file().string()) + R"(,"backup":)" + quoted(backup().string()) + "}");

    const Answer restored = call("recover_opening_balance_setup", setup_args() + R"(,"fromBackup":true})");
    ASSERT_TRUE(restored.ok) << restored.json;
    // The backup is one save behind, so recovery gives back revision 1 and the "restated" change
    // made in revision 2 is not in it. The file receives the backup's exact bytes, and the damaged
    // file is kept under the ".corrupt" name.
    EXPECT_EQ(restored.json, write_setup_paper_json(one).value());
    EXPECT_EQ(on_disk(file()), kept);
    const fs::path aside = folder_ / "opening-balance.v1.json.corrupt";
    if (c.bytes.empty()) {
      EXPECT_EQ(fs::file_size(aside), too_large);
    } else {
      EXPECT_EQ(on_disk(aside), damaged);
    }
    EXPECT_EQ(load().json, write_setup_paper_json(one).value());
    fs::remove(aside);
  }
}

TEST_F(SetupCommands, ADamagedPaperWithoutABackupStartsAgainBesideIt) {
  // A single save leaves no backup, which is the situation this test needs: the description offers
  // null, and asking for the backup is refused without moving the damaged file.
  saved(empty_paper());
  platform::testing::write_text(file(), "null");
  const Answer described = call("describe_opening_balance_setup_damage", setup_args() + "}");
  EXPECT_EQ(described.json, R"({"file":)" + quoted(file().string()) + R"(,"backup":null})");
  EXPECT_EQ(call("recover_opening_balance_setup", setup_args() + R"(,"fromBackup":true})").json,
            quoted("SETUP_CORRUPT"));
  EXPECT_EQ(on_disk(file()), "null");

  // A second damaged file is set aside under the next free name.
  platform::testing::write_text(folder_ / "opening-balance.v1.json.corrupt", "older");
  // Starting again without a backup moves the damaged file out of the way and stores nothing in
  // its place, so the reply is "null". The name ".corrupt" is taken by the older file, so this one
  // goes to ".corrupt.1" and neither is lost.
  const Answer fresh = call("recover_opening_balance_setup", setup_args() + R"(,"fromBackup":false})");
  EXPECT_EQ(fresh.json, "null");
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(on_disk(folder_ / "opening-balance.v1.json.corrupt"), "older");
  EXPECT_EQ(on_disk(folder_ / "opening-balance.v1.json.corrupt.1"), "null");
  EXPECT_EQ(load().json, "null");
  // With the damaged file set aside the engagement counts as having no paper, so the next save
  // starts from revision 1 again.
  EXPECT_EQ(saved(empty_paper()).revision, 1u);

  // A paper that reads is never set aside.
  EXPECT_EQ(call("recover_opening_balance_setup", setup_args() + R"(,"fromBackup":false})").json,
            quoted("SETUP_CONFLICT"));
  // The paper just saved is readable, so the recovery request was answered with SETUP_CONFLICT and
  // the file has to be in place still.
  EXPECT_TRUE(fs::exists(file()));
}

// The engagement's own file, damaged: named, not "no longer available".
TEST_F(SetupCommands, ADamagedEngagementFileIsNamed) {
  saved(empty_paper());
  const fs::path engagement = folder_ / "engagement.json";
  // Not an engagement in four ways: null, a list, text cut before its closing brace, and a whole
  // object whose key is `client` where `clientName` is expected. The setup paper itself is intact
  // throughout.
  for (const std::string& bytes : {std::string("null"), std::string("[]"), std::string("{\"clientName\":\"Acme\""),
                                  std::string("{\"client\":\"Acme\",\"yearEnd\":\"2025-02-28\"}")}) {
    SCOPED_TRACE(bytes);
    platform::testing::write_text(engagement, bytes);
    EXPECT_EQ(load().json, quoted("SETUP_ENGAGEMENT_DAMAGED"));
    // The description names engagement.json and not the setup paper, and offers no backup although
    // the command can offer one for the paper.
    EXPECT_EQ(call("describe_opening_balance_setup_damage", setup_args() + "}").json,
              R"({"file":)" + quoted(engagement.string()) + R"(,"backup":null})");
    EXPECT_EQ(on_disk(engagement), bytes);
  }
  // Gone, or another engagement's readable file: not damaged, no longer this engagement.
  platform::testing::write_text(engagement, R"({"clientName":"Acme","yearEnd":"2025-03-31"})");
  EXPECT_EQ(load().json, quoted("SETUP_UNAVAILABLE"));
  fs::remove(engagement);
  EXPECT_EQ(load().json, quoted("SETUP_UNAVAILABLE"));
}

TEST_F(SetupCommands, RefusalsLeaveTheDiskAsItWas) {
  // Saved twice so that both the file and its backup exist. `unchanged` can then notice a refused
  // save that rewrote either of them.
  SetupPaper stored = saved(empty_paper());
  stored = saved(stored);
  const std::string paper_bytes = on_disk(file());
  const std::string backup_bytes = on_disk(backup());
  const auto unchanged = [&] {
    EXPECT_EQ(on_disk(file()), paper_bytes);
    EXPECT_EQ(on_disk(backup()), backup_bytes);
  };

  {  // Another window holds the engagement's lock.
    // The locks are held until `held` goes out of scope at the end of this block. The blocks are
    // separate for that reason: with the locks still held, the next save would answer
    // SETUP_CONFLICT before its schema was compared.
    auto held = papers::open_engagement_locks(folder_);
    ASSERT_TRUE(held);
    EXPECT_EQ(save(stored).json, quoted("SETUP_CONFLICT"));
    // The paper is judged before any lock is tried.
    SetupPaper other = stored;
    other.client_name = "Acme Ltd";
    // The locks are held at this moment too, and yet the answer is SETUP_INVALID: a paper for
    // another client name is refused whatever the state of the locks.
    EXPECT_EQ(save(other).json, quoted("SETUP_INVALID"));
    unchanged();
  }
  {  // The stored schema is newer than the one offered.
    // Schema 3 is stored and 2 is offered. The paper keeps the current revision, so the refusal
    // rests on the schema alone and has a code of its own.
    SetupPaper lower = stored;
    lower.schema_version = 2;
    EXPECT_EQ(save(lower).json, quoted("SETUP_FUTURE_SCHEMA"));
    unchanged();
  }
  {  // An unknown key fails the call's arguments before the engagement is read.
    // The key is inserted just after the opening brace. The root in this call is wrong as well and
    // would give SETUP_ROOT_CHANGED if the command's body ran, so the message about the unknown
    // field shows that decoding the arguments comes first.
    std::string text = write_setup_paper_json(stored).value();
    text.insert(1, R"("surplus":1,)");
    const Answer answer =
        call("save_opening_balance_setup", R"({"root":"/srv/Elsewhere","clientName":"Acme","yearEnd":"2025-02-28","paper":)" + text + "}");
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find("unknown field `surplus`"), std::string::npos) << answer.json;
    unchanged();
  }
  {  // A repeated key in the argument is the kit's refusal, before any work.
    // `revision` now appears twice, as 9 and as the real value. The repeated key is refused
    // outright, so neither value is silently preferred.
    std::string text = write_setup_paper_json(stored).value();
    text.insert(1, R"("revision":9,)");
    const Answer answer = call("save_opening_balance_setup", setup_args() + R"(,"paper":)" + text + "}");
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find("Duplicate JSON object key is not supported"), std::string::npos) << answer.json;
    unchanged();
  }
  {  // A damaged stored file is never overwritten.
    // The offered paper has the right revision, so just the unreadable file stands in its way. The
    // backup must stay as well: it is what recovery would use.
    platform::testing::write_text(file(), "{");
    EXPECT_EQ(save(stored).json, quoted("SETUP_CORRUPT"));
    EXPECT_EQ(on_disk(file()), "{");
    EXPECT_EQ(on_disk(backup()), backup_bytes);
  }
}

TEST_F(SetupCommands, TheLargestRevisionCannotGrowButItsBackupIsWritten) {
  SetupPaper top = empty_paper();
  // This is the largest value 64 unsigned bits can hold; adding one would wrap to 0. The file is
  // written by hand, since counting up to it by saves is out of reach.
  top.revision = 18'446'744'073'709'551'615ULL;
  const std::string stored = json::to_pretty_text(serialize_setup_paper(top)).value();
  platform::testing::write_text(file(), stored);
  EXPECT_EQ(save(top).json, quoted("SETUP_INVALID"));
  EXPECT_EQ(on_disk(file()), stored);
  // The backup is there although the save was refused, so the copy is made before the revision is
  // found unable to grow. Keep this in mind when changing the order of the save's steps: this is a
  // refusal that does leave a mark on disk.
  EXPECT_EQ(on_disk(backup()), stored);
}

TEST_F(SetupCommands, SourcesAndTheirHistory) {
  const SetupPaper stored = saved(paper_with_sources());
  ASSERT_EQ(stored.revision, 1u);
  // Replacing a source takes several changes at once: a higher source revision, the old source
  // appended to its history, the mapping bound to the new source and the old mapping appended to
  // its own history. The papers below each leave one of these out until `both` has them all.
  PriorSource replacement = *stored.prior_source;
  replacement.basename = "WTB 2.xlsx";
  const std::string bytes = on_disk(file());

  SetupPaper same_revision = stored;
  // The old source is in the history, but the replacement still has the old source revision.
  // `replacement` is copied here, before its revision is raised further down.
  same_revision.prior_source = replacement;
  same_revision.prior_source_history = {*stored.prior_source};
  EXPECT_EQ(save(same_revision).json, quoted("SETUP_INVALID"));

  // Here the revision is raised and the mapping is rebound with its predecessor kept, but the old
  // source is not in prior_source_history. `both` adds just that entry and is saved.
  SetupPaper no_history = stored;
  replacement.source_revision = 2;
  no_history.prior_source = replacement;
  no_history.mapping->prior_binding = source_binding(replacement);
  no_history.mapping_history = {*stored.mapping};
  EXPECT_EQ(save(no_history).json, quoted("SETUP_INVALID"));
  EXPECT_EQ(on_disk(file()), bytes);

  SetupPaper both = no_history;
  both.prior_source_history = {*stored.prior_source};
  const SetupPaper written = saved(both);
  EXPECT_EQ(written.revision, 2u);
  EXPECT_EQ(written.prior_source_history.size(), 1u);
}

TEST_F(SetupCommands, MappingGrowsOnlyByItsEvents) {
  SetupPaper start = paper_with_sources();
  const MappingGroup group = manual_group("g1", *start.prior_source, *start.client_source);
  // Groups and events must tell the same story: event 1 records the grouping, `groups` is the
  // result of it, and the mapping's revision equals the number of the last event.
  start.mapping->groups = {group};
  start.mapping->events = {MappingEvent{1, "group", group}};
  start.mapping->revision = 1;
  const SetupPaper stored = saved(start);

  SetupPaper dropped = stored;
  // The group disappears with no event to explain it, so the groups no longer match what the
  // events add up to.
  dropped.mapping->groups.clear();
  EXPECT_EQ(save(dropped).json, quoted("SETUP_INVALID"));

  SetupPaper unmapped = dropped;
  // The same removal with an "unmap" event 2 beside it is accepted. mapping_history stays empty,
  // because the mapping was extended and not replaced.
  unmapped.mapping->events.push_back(MappingEvent{2, "unmap", group});
  unmapped.mapping->revision = 2;
  const SetupPaper written = saved(unmapped);
  EXPECT_TRUE(written.mapping->groups.empty());
  EXPECT_TRUE(written.mapping_history.empty());

  SetupPaper too_long = written;
  too_long.mapping_history.assign(21, *written.mapping);
  EXPECT_EQ(save(too_long).json, quoted("SETUP_INVALID"));
}

TEST_F(SetupCommands, ClosingsAppendAndAFullHistoryDropsItsOldest) {
  SetupPaper first = saved(paper_with_sources());
  // The first closing is offered at revision 2 and refused; set to 1 below, the same closing is
  // saved.
  first.closing = closing_for(*first.prior_source, *first.client_source, 2);
  EXPECT_EQ(save(first).json, quoted("SETUP_INVALID"));

  first.closing->revision = 1;
  SetupPaper stored = saved(first);
  SetupPaper dropped = stored;
  // A stored closing can be succeeded by the next one but not taken away, even when it is appended
  // to the history. The journal reviews differ: they may be emptied as long as the old map is
  // kept.
  dropped.closing.reset();
  dropped.closing_history = {*stored.closing};
  EXPECT_EQ(save(dropped).json, quoted("SETUP_INVALID"));

  // Fill the history to its cap of 200 entries, one closing at a time.
  fs::remove(file());
  // With the stored file removed, the paper counts as a first save and there is no earlier one to
  // compare it with. That lets a history of revisions 1 to 200 and a current closing at 201 be
  // stored in one step.
  SetupPaper full = paper_with_sources();
  for (std::uint64_t r = 1; r <= 200; ++r) full.closing_history.push_back(closing_for(*full.prior_source, *full.client_source, r));
  full.closing = closing_for(*full.prior_source, *full.client_source, 201);
  stored = saved(full);
  SetupPaper next = stored;
  // At the cap the sender makes room itself: it drops revision 1, appends 201 and offers 202 as
  // the current closing. The history then runs from 2 to 201 and still has 200 entries.
  next.closing_history.erase(next.closing_history.begin());
  next.closing_history.push_back(*stored.closing);
  next.closing = closing_for(*next.prior_source, *next.client_source, 202);
  const SetupPaper written = saved(next);
  ASSERT_EQ(written.closing_history.size(), 200u);
  EXPECT_EQ(written.closing_history.front().revision, 2u);
  EXPECT_EQ(written.closing_history.back().revision, 201u);
}

TEST_F(SetupCommands, AJournalMapFromEmptyKeepsItsHistory) {
  const SetupPaper stored = saved(empty_paper());
  SetupPaper with_review = stored;
  // The subscript creates the review "d1" in a map that was empty. Going from an empty map to a
  // filled one must not append the empty map to the history, which is what `wrong` does.
  with_review.journal_reviews["d1"].units = "whole";
  SetupPaper wrong = with_review;
  wrong.journal_review_history = {JournalReviews{}};
  EXPECT_EQ(save(wrong).json, quoted("SETUP_INVALID"));
  const SetupPaper written = saved(with_review);
  EXPECT_TRUE(written.journal_review_history.empty());
  EXPECT_EQ(written.journal_reviews.size(), 1u);
}

// ---- The page's saves through the real commands ---------------------------------

TEST_F(SetupCommands, ABarePaperWritesItsElevenKeysInByteOrder) {
  SetupPaper bare = empty_paper();
  bare.schema_version = 1;
  bare.prior_year_end_override = false;
  bare.prior_closing_date = "2024-02-28";
  bare.prior_audit_status = "";
  bare.provider = "";
  const SetupPaper first = saved(bare);
  // The whole text is compared because its form is a promise: keys sorted by byte, two spaces of
  // indentation, no newline at the end, and no key for a section the paper lacks. The revision in
  // it is the new one, 1, and not the 0 that was offered.
  EXPECT_EQ(on_disk(file()),
            "{\n  \"clientName\": \"Acme\",\n  \"comparativeBasis\": \"\",\n  \"engagementType\": \"\",\n"
            "  \"priorAuditStatus\": \"\",\n  \"priorClosingDate\": \"2024-02-28\",\n  \"priorYearEndOverride\": false,\n"
            "  \"provider\": \"\",\n  \"revision\": 1,\n  \"schemaVersion\": 1,\n  \"yearEnd\": \"2025-02-28\",\n"
            "  \"yearEndConfirmed\": true\n}");

  SetupPaper with_review = first;
  with_review.schema_version = 2;
  with_review.journal_reviews["d1"].units = "whole";
  const Answer reply = save(with_review);
  ASSERT_TRUE(reply.ok) << reply.json;
  // Searching backwards from position 0 tests for a prefix. The reply begins with journalReviews
  // while the file begins with clientName, so the two texts use different key orders and neither
  // can stand in for the other.
  EXPECT_EQ(reply.json.rfind(R"({"journalReviews":{"d1":)", 0), 0u) << reply.json;
  EXPECT_EQ(on_disk(file()).rfind("{\n  \"clientName\": \"Acme\",", 0), 0u);
}

TEST_F(SetupCommands, TheHistoryRuleRefusesWhatThePageNeverSends) {
  SetupPaper start = paper_with_sources();
  const MappingGroup group = manual_group("manual:1", *start.prior_source, *start.client_source);
  // Stores a mapping event, a closing and a journal review at once, so that each edit below has
  // something earlier to contradict.
  start.mapping->groups = {group};
  start.mapping->events = {MappingEvent{1, "group", group}};
  start.mapping->revision = 1;
  start.closing = closing_for(*start.prior_source, *start.client_source, 1);
  start.journal_reviews["d1"].units = "whole";
  const SetupPaper stored = saved(start);
  ASSERT_EQ(stored.revision, 1u);
  const std::string bytes = on_disk(file());

  struct Case {
    const char* name;
    std::function<void(SetupPaper&)> edit;
  };
  // Each edit works on a copy of the stored paper and leaves its revision alone, so SETUP_INVALID
  // comes from the comparison with the stored paper and not from a stale revision.
  const std::vector<Case> refused = {
      {"a source revision not raised",
       [&](SetupPaper& p) {
         p.client_source->basename = "Other.xlsx";
         p.client_source_history = {*stored.client_source};
       }},
      {"an old source not appended",
       [&](SetupPaper& p) {
         // The mapping's side of the change is done in full: rebound, emptied, back at revision 0
         // and with its predecessor in the history. What is lacking is the old source in
         // client_source_history.
         p.client_source->source_revision = 2;
         p.mapping->client_binding = source_binding(*p.client_source);
         p.mapping->groups.clear();
         p.mapping->events.clear();
         p.mapping->revision = 0;
         p.mapping_history = {*stored.mapping};
       }},
      {"mapping events rewritten", [](SetupPaper& p) { p.mapping->events.front().group.note = "Rewritten"; }},
      {"closing +2", [&](SetupPaper& p) {
         // The old closing is kept properly, but the new one goes from 1 to 3. A closing has to
         // follow its predecessor by exactly one.
         p.closing->revision = 3;
         p.closing_history = {*stored.closing};
       }},
      {"an emptied journal map not appended", [](SetupPaper& p) { p.journal_reviews.clear(); }},
      {"an extra history entry", [&](SetupPaper& p) { p.journal_review_history = {stored.journal_reviews}; }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    SetupPaper offered = stored;
    c.edit(offered);
    EXPECT_EQ(save(offered).json, quoted("SETUP_INVALID"));
    EXPECT_EQ(on_disk(file()), bytes);
  }

  // The counterpart of the refused case above: the same emptied map is accepted once the old one
  // is appended to its history.
  SetupPaper emptied = stored;
  emptied.journal_reviews.clear();
  emptied.journal_review_history = {stored.journal_reviews};
  const SetupPaper written = saved(emptied);
  EXPECT_TRUE(written.journal_reviews.empty());
  EXPECT_EQ(written.journal_review_history.size(), 1u);

  // A first closing must be at revision 1.
  fs::remove(file());
  // Stored once without a closing, so the offered closing is the first one this paper gets and is
  // held to revision 1 even though the paper itself has already been saved.
  SetupPaper first = paper_with_sources();
  const SetupPaper without = saved(first);
  SetupPaper at_two = without;
  at_two.closing = closing_for(*at_two.prior_source, *at_two.client_source, 2);
  EXPECT_EQ(save(at_two).json, quoted("SETUP_INVALID"));
}

TEST_F(SetupCommands, AJournalPortionWithALeadingPlusSaves) {
  SetupPaper paper = empty_paper();
  JournalReview& review = paper.journal_reviews["d1"];
  review.units = "whole";
  Adjustment adjustment;
  // The amount is text and is expected back as written: "+100" must not be refused, nor turned
  // into "100" on the way to disk and back.
  adjustment.portions["line"].supported = "+100";
  review.adjustment = adjustment;
  const SetupPaper written = saved(paper);
  ASSERT_EQ(written.journal_reviews.size(), 1u);
  EXPECT_EQ(written.journal_reviews.at("d1").adjustment->portions.at("line").supported, "+100");
}

TEST_F(SetupCommands, TheExportLockNeedsTheStoredRevisionAndAChangedYearEndIsUnavailable) {
  // With nothing stored there is no revision to match, so 0 is stale as well, although 0 is what a
  // first save offers.
  EXPECT_EQ(lock_setup_for_export(papers.root(), "Acme", "2025-02-28", 0).error(), "EXPORT_REVISION_STALE");
  SetupPaper paper = empty_paper();
  for (int i = 0; i < 5; ++i) paper = saved(paper);
  ASSERT_EQ(paper.revision, 5u);
  EXPECT_EQ(lock_setup_for_export(papers.root(), "Acme", "2025-02-28", 4).error(), "EXPORT_REVISION_STALE");
  {
    // The right revision yields the locks themselves. While `held` lives, a save in the same
    // engagement answers SETUP_CONFLICT, so the paper cannot move on under an export that is being
    // written.
    auto held = lock_setup_for_export(papers.root(), "Acme", "2025-02-28", 5);
    ASSERT_TRUE(held);
    EXPECT_EQ(save(paper).json, quoted("SETUP_CONFLICT"));
  }

  // The engagement's year end changed after the page opened it.
  platform::testing::write_text(folder_ / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-03-31"})");
  // Both commands read engagement.json again on each call, so a year end that was right when the
  // page opened is not enough later on.
  EXPECT_EQ(load().json, quoted("SETUP_UNAVAILABLE"));
  EXPECT_EQ(save(paper).json, quoted("SETUP_UNAVAILABLE"));
}

// The browser tests' stored papers: a client source alone at the
// engagement's default comparison date, and both sources (the audited one at
// original precision) with the mapping proposed for them. Each must stay a
// paper the real save stores byte for byte.
TEST_F(SetupCommands, PriorSourcesAndDraftsThroughTheSave) {
  // Three acceptances of the prior side: each appends the one it replaces.
  SetupPaper paper = empty_paper();
  PriorSource source = fixtures::caseware_source();
  paper.prior_source = source;
  paper = saved(paper);
  // The order inside the loop matters: the current source is appended to the history before it is
  // replaced, and the saved paper is taken over each time for its new revision. At the end source
  // 3 is current and the history holds the first source followed by revision 2.
  for (const std::uint64_t revision : {2u, 3u}) {
    source.source_revision = revision;
    source.basename = "WTB " + std::to_string(revision) + ".xlsx";
    paper.prior_source_history.push_back(*paper.prior_source);
    paper.prior_source = source;
    paper = saved(paper);
  }
  ASSERT_EQ(paper.prior_source->source_revision, 3u);
  ASSERT_EQ(paper.prior_source_history.size(), 2u);
  EXPECT_EQ(paper.prior_source_history[1].source_revision, 2u);
  EXPECT_EQ(paper.prior_source_history[1].basename, "WTB 2.xlsx");

  const std::string paper_bytes = on_disk(file());
  const std::string backup_bytes = on_disk(backup());
  // Starts each attempt from a draft that fits the current prior source and applies one change, so
  // a refusal can be laid to that change. `paper` itself is not altered and keeps the stored
  // revision.
  const auto draft = [&](const std::function<void(PriorReviewDraft&)>& change) {
    SetupPaper with_draft = paper;
    PriorReviewDraft d = fixtures::draft_of(*paper.prior_source, 0);
    change(d);
    with_draft.prior_review_draft = d;
    return save(with_draft).json;
  };
  // The four refusals are a name ending in .xls, a name with a folder in it, a selection not
  // confirmed and a fingerprint one character short. None of them may reach the file or the
  // backup.
  EXPECT_EQ(draft([](PriorReviewDraft& d) { d.basename = "WTB.xls"; }), quoted("SETUP_INVALID"));
  EXPECT_EQ(draft([](PriorReviewDraft& d) { d.basename = "tb/WTB.xlsx"; }), quoted("SETUP_INVALID"));
  EXPECT_EQ(draft([](PriorReviewDraft& d) { d.selection.confirmed = false; }), quoted("SETUP_INVALID"));
  EXPECT_EQ(draft([](PriorReviewDraft& d) { d.byte_fingerprint.pop_back(); }), quoted("SETUP_INVALID"));
  EXPECT_EQ(on_disk(file()), paper_bytes);
  EXPECT_EQ(on_disk(backup()), backup_bytes);

  // A key no record declares, even with a null value, fails the paper's reading.
  std::string text = write_setup_paper_json(paper).value();
  // The key is inserted as the first member of the first selection in the text. Its value is null,
  // so a decoder that treated null like an absent member would miss it.
  const std::string selection = R"("selection":{)";
  text.insert(text.find(selection) + selection.size(), R"("note":null,)");
  const Answer refused = call("save_opening_balance_setup", setup_args() + R"(,"paper":)" + text + "}");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.json.find("unknown field `note`"), std::string::npos) << refused.json;
  EXPECT_EQ(on_disk(file()), paper_bytes);

  // The same draft with its name in capitals is stored.
  EXPECT_EQ(draft([](PriorReviewDraft& d) { d.basename = "WTB.XLSX"; }).find("SETUP_"), std::string::npos);
}

TEST_F(SetupCommands, TheBrowserFixturePapersAreOnesTheSaveStores) {
  // Must agree with the stored fixture field by field, which is why several of the base paper's
  // values are set back. The client source's balance date is moved to the same day as the prior
  // closing date.
  SetupPaper client_only = empty_paper();
  client_only.schema_version = 1;
  client_only.prior_closing_date = "2024-02-28";
  client_only.prior_year_end_override = false;
  client_only.prior_audit_status = "";
  client_only.provider = "";
  PriorSource client = fixtures::client_source();
  client.selection.balance_date = "2024-02-28";
  client_only.client_source = client;

  const struct {
    const char* file;
    SetupPaper paper;
  } cases[] = {{"opening-balance-client-source.json", client_only}, {"opening-balance-both-sources.json", paper_with_sources()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each paper has to be a first save: the fixture's text contains revision 1, and a file left
    // by the case before would make the save a conflict.
    fs::remove(file());
    const SetupPaper written = saved(c.paper);
    ASSERT_EQ(written.revision, 1u);
    // Compares the fixture in the source tree with what the save wrote. Any change to the file's
    // layout, key order or fields has to be carried over to these fixtures, or this test fails.
    const fs::path fixture = fs::path(LEDVIK_SOURCE_DIR) / "tests/browser/fixtures" / c.file;
    EXPECT_EQ(on_disk(fixture), on_disk(file()));
  }
}

// ---- The movement review -------------------------------------------------------------

MovementDecision movement_decision(std::uint64_t revision, std::string status, std::optional<std::string> treatment) {
  return MovementDecision{"g1|g2", {"g1", "g2"}, std::move(status), std::move(treatment), "Moved between banks", revision};
}

// A review of `binding` with the given decisions recorded one event each.
MovementPaper movement_review(std::string binding, const std::vector<std::pair<std::string, MovementDecision>>& steps) {
  // Builds the review by replaying the steps. Each step raises the revision, removes the
  // candidate's earlier decision, and appends the new one to both lists. A confirm and then an
  // unconfirm of "g1|g2" gives revision 2, two events and one decision. The events take their
  // number from the review, but a decision keeps the revision its caller gave it.
  MovementPaper review{"opening-balance-movements-v1", 0, std::move(binding), {}, {}};
  for (const auto& [action, decision] : steps) {
    review.revision += 1;
    std::erase_if(review.decisions, [&](const MovementDecision& d) { return d.candidate_id == decision.candidate_id; });
    review.decisions.push_back(decision);
    review.events.push_back(MovementEvent{review.revision, action, decision});
  }
  return review;
}

// Both sources, their mapping, a closing and a movement review.
SetupPaper paper_with_movement(MovementPaper review) {
  SetupPaper p = paper_with_sources();
  p.closing = closing_for(*p.prior_source, *p.client_source, 1);
  p.movement = std::move(review);
  return p;
}

TEST_F(SetupCommands, AMovementReviewGrowsOnlyByItsEvents) {
  const SetupPaper stored = saved(paper_with_movement(movement_review("b1", {{"confirm", movement_decision(1, "confirmed", "reclassification")}})));
  ASSERT_TRUE(stored.movement);
  const std::string bytes = on_disk(file());

  // `extended` repeats event 1 unchanged and adds event 2. `rewritten` has the same length but
  // another treatment in event 1, so it shows that the earlier events are compared and not merely
  // counted.
  SetupPaper extended = stored;
  extended.movement = movement_review("b1", {{"confirm", movement_decision(1, "confirmed", "reclassification")},
                                             {"unconfirm", movement_decision(2, "unconfirmed", "reclassification")}});
  SetupPaper rewritten = stored;
  rewritten.movement = movement_review("b1", {{"confirm", movement_decision(1, "confirmed", "auditAdjustment")},
                                              {"unconfirm", movement_decision(2, "unconfirmed", "auditAdjustment")}});
  SetupPaper dropped = stored;
  dropped.movement.reset();
  SetupPaper dropped_into_history = dropped;
  dropped_into_history.movement_history = {*stored.movement};
  SetupPaper rebuilt_without_history = stored;
  // A different binding makes this a new review and not a longer one, and then the stored review
  // has to go into movement_history. Here it does not, so the save is refused.
  rebuilt_without_history.movement = movement_review("b2", {});
  for (const auto& [name, paper] : {std::pair{"an earlier event rewritten", rewritten}, {"movement null", dropped},
                                    {"movement null, the review in the history", dropped_into_history},
                                    {"a rebuild that keeps no history", rebuilt_without_history}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(save(paper).json, quoted("SETUP_INVALID"));
    EXPECT_EQ(on_disk(file()), bytes);
  }
  const SetupPaper grown = saved(extended);
  EXPECT_EQ(grown.movement->revision, 2u);
  EXPECT_TRUE(grown.movement_history.empty());
}

TEST_F(SetupCommands, ARebuildOverAFullMovementHistoryDropsItsOldest) {
  // The history holds b0 to b19 and b20 is the current review: 20 earlier entries, the most that
  // is accepted. One more is refused even on a first save.
  SetupPaper full = paper_with_movement(movement_review("b20", {}));
  for (int n = 0; n < 20; ++n) full.movement_history.push_back(movement_review("b" + std::to_string(n), {}));
  SetupPaper too_many = full;
  too_many.movement_history.push_back(movement_review("b99", {}));
  EXPECT_EQ(save(too_many).json, quoted("SETUP_INVALID"));
  EXPECT_FALSE(fs::exists(file()));

  const SetupPaper stored = saved(full);
  SetupPaper appended = stored;
  // The save does not trim an overlong history for its sender. The oldest entry has to be dropped
  // before sending, as `rebuilt` does: b0 goes, b20 is appended and b21 becomes current, which
  // leaves b1 to b20.
  appended.movement_history.push_back(*stored.movement);
  appended.movement = movement_review("b21", {});
  EXPECT_EQ(save(appended).json, quoted("SETUP_INVALID"));  // 21 entries

  SetupPaper rebuilt = stored;
  rebuilt.movement_history.erase(rebuilt.movement_history.begin());
  rebuilt.movement_history.push_back(*stored.movement);
  rebuilt.movement = movement_review("b21", {});
  const SetupPaper written = saved(rebuilt);
  ASSERT_EQ(written.movement_history.size(), 20u);
  EXPECT_EQ(written.movement_history.front().binding, "b1");
  EXPECT_EQ(written.movement_history.back().binding, "b20");
  EXPECT_EQ(written.movement->binding, "b21");
}

TEST_F(SetupCommands, MovementDecisionsOutOfReplayOrderAreCorrupt) {
  // Two decisions about different candidates, each with its event. The decisions must stand in the
  // order in which a replay of the events leaves them, so "g1|g2" comes before "g3|g4".
  MovementPaper review = movement_review("b1", {{"reject", movement_decision(1, "rejected", std::nullopt)}});
  MovementDecision other{"g3|g4", {"g3", "g4"}, "rejected", std::nullopt, "Unrelated", 2};
  review.events.push_back(MovementEvent{2, "reject", other});
  review.decisions.push_back(other);
  review.revision = 2;
  const SetupPaper stored = saved(paper_with_movement(review));
  EXPECT_EQ(load().json, write_setup_paper_json(stored).value());

  // Contents stay the same and just the order changes. Offered to a save this is SETUP_INVALID;
  // found in the stored file it is SETUP_CORRUPT. The file is written by hand because the save
  // would refuse it.
  std::swap(review.decisions[0], review.decisions[1]);
  SetupPaper swapped = stored;
  swapped.movement = review;
  EXPECT_EQ(save(swapped).json, quoted("SETUP_INVALID"));
  platform::testing::write_text(file(), json::to_pretty_text(serialize_setup_paper(swapped)).value());
  const std::string damaged = on_disk(file());
  EXPECT_EQ(load().json, quoted("SETUP_CORRUPT"));
  EXPECT_EQ(on_disk(file()), damaged);
}

// ---- The explanation section ----------------------------------------------------------

// The client fixture's rows as an audited source read in whole cents: rows
// p2 (Bank 100.5) and p3 (Creditors -50.5).
PriorSource plain_prior() {
  // The role stands in the source and again in its selection, so both are changed. The row ids get
  // a new first letter, "r2" becoming "p2", so that rows of the two sides cannot be mistaken for
  // each other.
  PriorSource s = fixtures::client_source();
  s.role = "priorAuditedClosing";
  s.audit_status = "audited";
  s.basename = "Prior TB.xlsx";
  s.selection.role = "priorAuditedClosing";
  s.selection.provider = "caseware";
  for (SourceRow& row : s.rows) row.id = "p" + row.id.substr(1);
  return s;
}

ExplanationMember explained(std::string key, std::vector<std::string> audited, std::vector<std::string> client,
                            std::string difference, std::optional<std::string> allocated = std::nullopt) {
  // Values are given by position, so their order here must follow the order of the fields in
  // ExplanationMember.
  return {std::move(key), std::move(audited), std::move(client), std::move(difference), std::move(allocated), false};
}

// The revision is not set here; explanation_of numbers each decision as it records it.
ExplanationDecision explanation_decision(std::string id, std::string status, std::vector<ExplanationMember> members) {
  ExplanationDecision d;
  d.id = std::move(id);
  d.kind = "reclassification";
  d.origin = "auditorSelected";
  d.status = std::move(status);
  d.members = std::move(members);
  d.note = "Same balance";
  return d;
}

// A section on the paper's sources with the steps recorded one event each.
ExplanationPaper explanation_of(const SetupPaper& p, std::string method,
                                std::vector<std::pair<std::string, ExplanationDecision>> steps) {
  // Replays the steps into a section. The bindings come from the paper's sources, so both must be
  // present and final before the call.
  ExplanationPaper e;
  e.method_version = std::move(method);
  e.prior_binding = source_binding(*p.prior_source);
  e.client_binding = source_binding(*p.client_source);
  for (auto& [action, d] : steps) {
    // Numbered before it is copied, so the event and the decision carry the same revision. A later
    // step with the same id replaces the earlier decision and moves it to the end, while both
    // events remain: a draft and its discard leave two events and one decision.
    d.revision = ++e.revision;
    e.events.push_back({e.revision, action, d});
    std::erase_if(e.decisions, [&](const ExplanationDecision& x) { return x.id == d.id; });
    e.decisions.push_back(d);
  }
  return e;
}

// Plain sources: audited p2 (100.5) and client r2 (100.5), one line each.
SetupPaper plain_paper(std::uint32_t schema) {
  SetupPaper p = paper_with_sources();
  p.schema_version = schema;
  p.prior_source = plain_prior();
  // The prior source was just replaced, so the mapping made for the old one no longer fits and is
  // built again from the new bindings.
  p.mapping = MappingPaper{0, source_binding(*p.prior_source), source_binding(*p.client_source), {}, {}};
  return p;
}
// The two members cancel out: 100.5 on the audited side and -100.5 on the client side. Passing
// "100.4" alters both, so the total is still zero and just the agreement with the rows is broken.
ExplanationDecision plain_whole(std::string status = "confirmed", std::string difference = "100.5") {
  return explanation_decision("allocation:1", std::move(status),
                              {explained("audited:p2", {"p2"}, {}, difference), explained("client:r2", {}, {"r2"}, "-" + difference)});
}

// The twelve-decimal sources: audited r9 (Equipment 200) and r13 (Trade creditors -80).
ExplanationDecision portion(std::string id, std::string allocated, std::string reviewed_on = "2024-03-01") {
  // Takes the same amount from both lines: for "40" that is 40 of the 200 on r9 and -40 of the -80
  // on r13, which add up to zero. The smaller line sets the limit, so all confirmed portions
  // together can reach 80.
  ExplanationDecision d = explanation_decision(std::move(id), "confirmed",
                                               {explained("audited:r13", {"r13"}, {}, "-80"),
                                                explained("audited:r9", {"r9"}, {}, "200", allocated)});
  d.members[0].allocated = "-" + allocated;
  d.evidence = AllocationEvidence{"WP 4.1", "A Auditor", std::move(reviewed_on)};
  return d;
}
constexpr const char* kV2 = "opening-balance-explanations-v2";
constexpr const char* kV3 = "opening-balance-explanations-v3";

TEST_F(SetupCommands, TheExplanationSectionRefusesWhatItsChecksRefuse) {
  struct Case {
    const char* name;
    std::function<SetupPaper()> paper;
  };
  // Builds a paper on the twelve-decimal sources with a v3 section, so a case needs to state
  // nothing but its steps.
  const auto precise = [](std::vector<std::pair<std::string, ExplanationDecision>> steps) {
    SetupPaper p = paper_with_sources();
    p.explanation = explanation_of(p, kV3, std::move(steps));
    return p;
  };
  const auto with_draft = [&](std::function<void(ExplanationDecision&)> edit) {
    ExplanationDecision d = portion("allocation:1", "40");
    d.status = "draft";
    // The map is created empty before the edit runs, because the edits dereference draft_amounts.
    d.draft_amounts = std::map<std::string, std::string>{};
    edit(d);
    return precise({{"draft", d}});
  };
  // Each case has one thing wrong. In the case of two portions, 50 and 40 are each within the -80
  // line, but their sum of 90 is not, so the check has to add up the confirmed decisions and not
  // look at them one by one.
  const std::vector<Case> refused = {
      {"a review date of 2024-02-30", [&] { return precise({{"confirm", portion("allocation:1", "40", "2024-02-30")}}); }},
      {"a review date of 1899-12-31", [&] { return precise({{"confirm", portion("allocation:1", "40", "1899-12-31")}}); }},
      {"21 draft amounts",
       [&] {
         return with_draft([](ExplanationDecision& d) {
           for (int n = 0; n < 21; ++n) (*d.draft_amounts)["audited:r" + std::to_string(n)] = "1";
         });
       }},
      {"a draft amount for a foreign key",
       [&] { return with_draft([](ExplanationDecision& d) { (*d.draft_amounts)["audited:r7"] = "-"; }); }},
      {"a v2 member no longer equal to its rows",
       [&] {
         SetupPaper p = plain_paper(2);
         p.explanation = explanation_of(p, kV2, {{"confirm", plain_whole("confirmed", "100.4")}});
         return p;
       }},
      {"a v3 section on schema 2",
       [&] {
         SetupPaper p = plain_paper(2);
         p.explanation = explanation_of(p, kV3, {{"confirm", plain_whole()}});
         return p;
       }},
      {"two confirmed portions beyond the line",
       [&] { return precise({{"confirm", portion("allocation:1", "50")}, {"confirm", portion("allocation:2", "40")}}); }},
      {"a decision with one row under two keys",
       [&] {
         // Row r9 is used by both decisions, but the second files it under the key "elsewhere". If
         // that were accepted, the two uses of the row would no longer be added up under one key.
         ExplanationDecision other = portion("allocation:2", "10");
         other.members[1].key = "elsewhere";
         return precise({{"confirm", portion("allocation:1", "40")}, {"confirm", other}});
       }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // Nothing is stored while these run, so the refusal comes from the paper itself and not from a
    // comparison with an earlier one.
    EXPECT_EQ(save(c.paper()).json, quoted("SETUP_INVALID"));
    EXPECT_FALSE(fs::exists(file()));
  }
  // The same rows and their portions within the line save, and so does a v1
  // member no longer equal to its rows (only from v2 on do the rows count).
  const SetupPaper two = saved(precise({{"confirm", portion("allocation:1", "60")}, {"confirm", portion("allocation:2", "20")}}));
  // Portions of 60 and 20 use up exactly the 80 of the smaller line, so the limit itself is
  // allowed.
  ASSERT_TRUE(two.explanation);
  EXPECT_EQ(two.explanation->decisions.size(), 2u);
  // Removed because a paper at schema 3 is stored now: the next paper has schema 1 and no
  // revision, and could not be saved over it.
  fs::remove(file());
  SetupPaper v1 = plain_paper(1);
  v1.explanation = explanation_of(v1, "opening-balance-explanations-v1", {{"confirm", plain_whole("confirmed", "100.4")}});
  EXPECT_EQ(saved(v1).explanation->events.size(), 1u);
  // The schema-2 paper itself is sound: with its rows agreeing, the v2 section saves.
  fs::remove(file());
  SetupPaper v2 = plain_paper(2);
  v2.explanation = explanation_of(v2, kV2, {{"confirm", plain_whole()}});
  EXPECT_EQ(saved(v2).explanation->method_version, kV2);
}

TEST_F(SetupCommands, TheExplanationSectionGrowsOnlyByItsEventsAndKeepsItsHistory) {
  SetupPaper start = plain_paper(1);
  start.explanation = explanation_of(start, "opening-balance-explanations-v1", {{"confirm", plain_whole()}});
  // The same section again saves.
  const SetupPaper stored = saved(saved(start));
  // The second save offered an unchanged section and still raised the paper's revision, so
  // repeating a section is allowed and adds no event.
  ASSERT_EQ(stored.revision, 2u);
  ASSERT_TRUE(stored.explanation);
  const std::string bytes = on_disk(file());

  SetupPaper dropped = stored;
  dropped.explanation.reset();
  SetupPaper rewritten = stored;
  // Both the event and the decision are rewritten so that they agree with each other. The section
  // is consistent in itself, and what refuses it is the comparison with the stored events.
  rewritten.explanation->events[0].decision.note = "Rewritten";
  rewritten.explanation->decisions[0].note = "Rewritten";
  SetupPaper too_many = stored;
  for (int n = 0; n < 21; ++n) too_many.explanation_history.push_back(*stored.explanation);
  for (const auto& [name, paper] : {std::pair{"explanation null after one was stored", dropped},
                                    {"an earlier event rewritten", rewritten}, {"21 history entries sent", too_many}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(save(paper).json, quoted("SETUP_INVALID"));
    EXPECT_EQ(on_disk(file()), bytes);
  }

  // A full history: a rebinding drops its oldest entry and saves.
  fs::remove(file());
  SetupPaper full = start;
  // Twenty earlier sections that can be told apart by their binding, "old-0" to "old-19", so that
  // the check at the end can see which one was dropped.
  for (int n = 0; n < 20; ++n) {
    ExplanationPaper old = *start.explanation;
    old.client_binding = "old-" + std::to_string(n);
    full.explanation_history.push_back(old);
  }
  const SetupPaper full_stored = saved(full);
  ASSERT_EQ(full_stored.explanation_history.size(), 20u);
  SetupPaper rebound = full_stored;
  // A new client source affects three sections at once: the old source goes into its history, the
  // mapping starts again on the new binding, and so does the explanation. The old versions are
  // taken from `full_stored`, which the edits to `rebound` do not touch.
  rebound.client_source->source_revision = 2;
  rebound.client_source_history = {*full_stored.client_source};
  rebound.mapping = MappingPaper{0, source_binding(*rebound.prior_source), source_binding(*rebound.client_source), {}, {}};
  rebound.mapping_history = {*full_stored.mapping};
  rebound.explanation = explanation_of(rebound, "opening-balance-explanations-v1", {});
  SetupPaper kept_all = rebound;
  kept_all.explanation_history.push_back(*full_stored.explanation);
  EXPECT_EQ(save(kept_all).json, quoted("SETUP_INVALID"));
  // Drops "old-0" and appends the section that was current, which keeps the history at 20.
  // `kept_all` shows the other way refused: with nothing dropped there would be 21.
  rebound.explanation_history = [&] {
    auto h = full_stored.explanation_history;
    h.erase(h.begin());
    h.push_back(*full_stored.explanation);
    return h;
  }();
  const SetupPaper written = saved(rebound);
  ASSERT_EQ(written.explanation_history.size(), 20u);
  EXPECT_EQ(written.explanation_history.front().client_binding, "old-1");
  EXPECT_EQ(written.explanation_history.back(), *full_stored.explanation);
  EXPECT_EQ(written.explanation->revision, 0u);
}

TEST_F(SetupCommands, ADiscardNeedsADraftAndDecisionsFollowTheReplay) {
  // Writes the paper to disk directly and loads it, so the rules are tested as the load applies
  // them, including on papers that a save would refuse.
  const auto stored_file = [&](const SetupPaper& p) {
    platform::testing::write_text(file(), json::to_pretty_text(serialize_setup_paper(p)).value());
    return load();
  };
  SetupPaper p = paper_with_sources();
  ExplanationDecision draft = portion("allocation:1", "40");
  draft.status = "draft";
  // A draft needs no evidence yet, unlike the confirmed portion it is made from.
  draft.evidence.reset();
  ExplanationDecision discarded = draft;
  discarded.status = "unconfirmed";
  p.explanation = explanation_of(p, kV3, {{"draft", draft}, {"discard", discarded}});
  const Answer loaded = stored_file(p);
  EXPECT_TRUE(loaded.ok) << loaded.json;
  EXPECT_NE(loaded.json, quoted("SETUP_CORRUPT"));

  SetupPaper lone = paper_with_sources();
  // The same discard with no draft event before it. There is nothing for it to discard, so the
  // replay fails and the file counts as corrupt.
  lone.explanation = explanation_of(lone, kV3, {{"discard", discarded}});
  EXPECT_EQ(stored_file(lone).json, quoted("SETUP_CORRUPT"));

  SetupPaper swapped = paper_with_sources();
  ExplanationDecision other = portion("allocation:2", "10");
  other.status = "rejected";
  other.evidence.reset();
  swapped.explanation = explanation_of(swapped, kV3, {{"draft", draft}, {"reject", other}});
  EXPECT_TRUE(stored_file(swapped).ok);
  // The paper loaded a moment ago in its first order, so the swap alone is what makes it corrupt.
  std::swap(swapped.explanation->decisions[0], swapped.explanation->decisions[1]);
  EXPECT_EQ(stored_file(swapped).json, quoted("SETUP_CORRUPT"));
}

// ---- The picked workbook ---------------------------------------------------------

class WorkbookCommands : public SetupCommands {
 protected:
  // The workbook is placed in the temporary folder under the name given, because the name and its
  // extension are part of what the pick checks.
  fs::path workbook(const std::string& name, const std::string& bytes) const {
    const fs::path path = temp.path() / name;
    platform::testing::write_text(path, bytes);
    return path;
  }
  // Picks with the dialog answering `answer` (JSON: null or a path).
  // Each pick has a script of its own: the dialogs count the answers a script
  // has given for the whole process.
  Answer pick(const std::string& answer, const std::string& args = "") {
    // The variable is set for this one call and put back when `scripted` goes out of scope. An
    // empty `args` means the fixture's own engagement; a test passes its own to try another root.
    script_ = temp.path() / ("dialog-" + std::to_string(++picks_) + ".json");
    platform::testing::write_text(script_, "[" + answer + "]");
    platform::testing::ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script_.string());
    return call("pick_opening_balance_workbook", args.empty() ? setup_args() + "}" : args);
  }
  Answer read(const std::string& token) const {
    return call("read_opening_balance_workbook", setup_args() + R"(,"token":")" + token + "\"}");
  }
  // Cuts the token out of the reply without its quotes: from `"wb-12",` it gives `wb-12`. The
  // reply has to be an accepted pick, since a refusal contains no token.
  static std::string token_of(const Answer& a) {
    const auto start = a.json.find("\"wb-");
    return a.json.substr(start + 1, a.json.find('"', start + 1) - start - 1);
  }
  // The script of the last pick. The dialogs write their log beside it under the same name with
  // ".log" added.
  fs::path script_;
  int picks_ = 0;
};

// The four bytes that open a ZIP entry, followed by plain text: eight bytes in all. It is no real
// archive, so a pick that accepts it has looked at the signature and not at the contents.
const std::string kZip = std::string("PK\x03\x04", 4) + "rest";

// A workbook protected with a password is stored as a compound document with an EncryptedPackage
// stream and not as a ZIP, so the tests need such a container built for them.
std::string compound_document(const std::vector<import::testing::CompoundStream>& streams) {
  const import::testing::Bytes bytes = import::testing::build_compound(streams);
  return {bytes.begin(), bytes.end()};
}

TEST_F(WorkbookCommands, TypesSizesAndSignatures) {
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    std::string code;  // empty: accepted
  };
  // The file at the limit is made of the eight bytes of kZip and filler up to workbook_size_limit;
  // the next one has a single byte more. The two compound documents differ in their streams: just
  // the one with an encrypted package is reported as protected.
  const Case cases[] = {
      {"capitals", "TB.XLSX", kZip, ""},
      {"xlsm", "TB.xlsm", kZip, "WORKBOOK_UNSUPPORTED_TYPE"},
      {"xls", "TB.xls", kZip, "WORKBOOK_UNSUPPORTED_TYPE"},
      {"no extension", "TB", kZip, "WORKBOOK_UNSUPPORTED_TYPE"},
      {"three bytes", "three.xlsx", "PK\x03", "WORKBOOK_MALFORMED"},
      {"empty", "empty.xlsx", "", "WORKBOOK_MALFORMED"},
      {"not a zip", "text.xlsx", "hello world", "WORKBOOK_MALFORMED"},
      {"protected with a password", "locked.xlsx",
       compound_document({{"EncryptionInfo", import::testing::Bytes(64, 4)},
                          {"EncryptedPackage", import::testing::Bytes(5000, 7)}}),
       "WORKBOOK_PROTECTED"},
      {"a compound document holding no encrypted package", "old.xlsx",
       compound_document({{"Other", import::testing::Bytes(10, 0)}}), "WORKBOOK_MALFORMED"},
      {"at the limit", "limit.xlsx", kZip + std::string(workbook_size_limit - kZip.size(), 'x'), ""},
      {"one byte over", "over.xlsx", kZip + std::string(workbook_size_limit - kZip.size() + 1, 'x'),
       "WORKBOOK_TOO_LARGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused type is never opened: its file need not even exist.
    const fs::path path =
        c.code == "WORKBOOK_UNSUPPORTED_TYPE" ? temp.path() / "missing" / c.file : workbook(c.file, c.bytes);
    const Answer answer = pick(platform::json_quote(path.string()));
    if (c.code.empty()) {
      EXPECT_TRUE(answer.ok) << answer.json;
      // The reply gives the file's name as it is on disk, capitals included, and its size in
      // bytes, but not its folder.
      EXPECT_NE(answer.json.find(R"(","basename":")" + c.file + R"(","size":)" + std::to_string(c.bytes.size()) + "}"),
                std::string::npos)
          << answer.json;
    } else {
      EXPECT_EQ(answer.json, quoted(c.code));
    }
  }
}

TEST_F(WorkbookCommands, TokensExpireWhenReplacedAndBindToTheEngagement) {
  const fs::path path = workbook("TB.xlsx", kZip);
  EXPECT_EQ(pick("null").json, "null");
  // Answered with no file at all: cancelled too, never a failed read.
  EXPECT_EQ(pick(R"("")").json, "null");
  EXPECT_EQ(pick(R"([""])").json, "null");
  const Answer first = pick(platform::json_quote(path.string()));
  const Answer second = pick(platform::json_quote(path.string()));
  ASSERT_TRUE(first.ok && second.ok);
  // Picking the same file again still gives a new token, and the earlier one expires: the store
  // keeps the latest pick and not one per file.
  EXPECT_NE(token_of(first), token_of(second));
  EXPECT_EQ(read(token_of(first)).json, quoted("WORKBOOK_SELECTION_EXPIRED"));
  // The kept bytes arrive raw, the whole answer: never a list of numbers.
  const auto raw = [&](const Answer& a) {
    // The workbook travels beside the JSON: the JSON part is just "null", and one run of the full
    // length describes the bytes that came with it.
    EXPECT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
    EXPECT_EQ(a.runs, (std::vector<platform::ByteRun>{{"[]", kZip.size()}}));
    return a.bytes;
  };
  EXPECT_EQ(raw(read(token_of(second))), kZip);
  // Read a second time on purpose: reading does not use the token up.
  EXPECT_EQ(raw(read(token_of(second))), kZip);

  // The other engagement really exists in the same root, so the refusal comes from the token being
  // tied to the engagement it was picked for.
  papers.add_engagement("Other-2025-02-28", "Other", "2025-02-28");
  const std::string other = R"({"root":")" + papers.root().string() + R"(","clientName":"Other","yearEnd":"2025-02-28","token":")" +
                            token_of(second) + "\"}";
  EXPECT_EQ(call("read_opening_balance_workbook", other).json, quoted("WORKBOOK_SELECTION_EXPIRED"));

  // Discarding a token that is not the current one is answered like any other discard and leaves
  // the kept workbook alone. A late discard from an older pick therefore cannot remove a newer
  // one.
  EXPECT_EQ(call("discard_opening_balance_workbook", R"({"token":"wb-999"})").json, "null");
  EXPECT_EQ(raw(read(token_of(second))), kZip);
  EXPECT_EQ(call("discard_opening_balance_workbook", R"({"token":")" + token_of(second) + "\"}").json, "null");
  EXPECT_EQ(read(token_of(second)).json, quoted("WORKBOOK_SELECTION_EXPIRED"));
}

TEST_F(WorkbookCommands, AChangedRootOpensNoDialog) {
  const Answer answer =
      pick(platform::json_quote(workbook("TB.xlsx", kZip).string()),
           R"({"root":"/srv/Elsewhere","clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(answer.json, quoted("SETUP_ROOT_CHANGED"));
  // The dialogs log each request, so with no log file the dialog was not opened, although the
  // script had a valid answer waiting.
  EXPECT_FALSE(fs::exists(script_.string() + ".log"));
}

TEST(SelectedWorkbookStore, TokensCountFromZeroAndFailuresTakeNone) {
  platform::testing::TempFolder temp;
  SelectedWorkbookStore store;
  platform::testing::write_text(temp.path() / "bad.xlsx", "nope");
  platform::testing::write_text(temp.path() / "good.xlsx", kZip);
  // Two failures come first, a file with a wrong signature and one that does not exist. The first
  // success still gets "wb-0", so a number is used up by a kept workbook and not by an attempt.
  EXPECT_FALSE(store.keep(temp.path() / "bad.xlsx", "/r", "Acme", "2025-02-28"));
  EXPECT_FALSE(store.keep(temp.path() / "missing.xlsx", "/r", "Acme", "2025-02-28"));
  EXPECT_EQ(store.keep(temp.path() / "good.xlsx", "/r", "Acme", "2025-02-28")->token, "wb-0");
  EXPECT_EQ(store.keep(temp.path() / "good.xlsx", "/r", "Acme", "2025-02-28")->token, "wb-1");
  EXPECT_EQ(store.read_bytes("wb-1", "/r", "Acme", "2025-02-28").value(), kZip);
  // The engagement is matched exactly: "acme" is not "Acme".
  EXPECT_FALSE(store.read_bytes("wb-1", "/r", "acme", "2025-02-28"));
}

TEST(SelectedWorkbookStore, AFifoIsNeverWaitedFor) {
  platform::testing::TempFolder temp;
  SelectedWorkbookStore store;
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // does here. The store has to notice that this is not a regular file, or the test would hang
  // instead of failing.
  ASSERT_EQ(::mkfifo((temp.path() / "pipe.xlsx").c_str(), 0600), 0);
  auto kept = store.keep(temp.path() / "pipe.xlsx", "/r", "Acme", "2025-02-28");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "WORKBOOK_READ_FAILED");
}


// ---- The working-paper export ------------------------------------------------------

class ExportCommands : public SetupCommands {
 protected:
  // The stored paper at `revision` (1 and up).
  SetupPaper stored_at(std::uint64_t revision) const {
    SetupPaper paper = saved(empty_paper());
    while (paper.revision < revision) paper = saved(paper);
    return paper;
  }
  // Makes the JSON list of a workbook of `size` bytes: the ZIP signature and then zeros, so 6
  // gives [80,75,3,4,0,0]. The size must be at least 4. Each zero takes two characters, hence the
  // reserve of twice the size plus two.
  static std::string byte_list(std::size_t size) {
    std::string out = "[80,75,3,4";
    out.reserve(size * 2 + 2);
    for (std::size_t i = 4; i < size; ++i) out += ",0";
    return out + "]";
  }
  // Exports through the bridge with the save dialog answering `answer`.
  Answer export_with(const std::string& answer, std::uint64_t frozen, const std::string& bytes,
                     const std::string& suggested) {
    // As with the picks, each export has a script of its own, and its log tells what the dialog
    // was asked during that one call.
    script_ = temp.path() / ("export-" + std::to_string(++exports_) + ".json");
    platform::testing::write_text(script_, "[" + answer + "]");
    platform::testing::ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script_.string());
    return call("export_opening_balance_working_paper",
                setup_args() + R"(,"frozenRevision":)" + std::to_string(frozen) + R"(,"bytes":)" + bytes +
                    R"(,"suggestedName":)" + quoted(suggested) + "}");
  }
  // The save dialog's requests of the last export, one JSON line each.
  std::string dialog_log() const {
    // An absent log reads as empty text, which the tests take as proof that no dialog was opened.
    const fs::path log = script_.string() + ".log";
    return fs::exists(log) ? platform::testing::read_text(log) : std::string();
  }
  // The "exports" folder is not made here, so the first successful export in a test has to create
  // it.
  fs::path out(const std::string& name) const { return temp.path() / "exports" / name; }
  static std::string zip(const std::string& rest) { return std::string("PK\x03\x04", 4) + rest; }

  fs::path script_;
  int exports_ = 0;
};

TEST_F(ExportCommands, BytesAndNamesAreCheckedBeforeAnyDialog) {
  stored_at(1);
  struct Case {
    const char* name;
    std::string bytes;
    std::string suggested;
    std::string code;  // empty: written
  };
  const std::string small = "[80,75,3,4,1,2]";
  // 80 letters are 240 bytes of UTF-8. A limit counted in letters would accept the name, and one
  // counted in bytes refuses it.
  std::string letters;  // 80 letters of three bytes each
  for (int i = 0; i < 80; ++i) letters += "\u4E2D";
  // The two names at the edge use 58 of the letters, or 174 bytes. "x.xlsx" brings that to 180,
  // the limit itself, and "xy.xlsx" to 181.
  const Case cases[] = {
      {"at the size limit", byte_list(export_size_limit), "limit.xlsx", ""},
      {"one byte over", byte_list(export_size_limit + 1), "over.xlsx", "EXPORT_XLSX_INVALID"},
      {"three bytes", "[80,75,3]", "three.xlsx", "EXPORT_XLSX_INVALID"},
      {"no zip header", "[80,75,5,6,1]", "header.xlsx", "EXPORT_XLSX_INVALID"},
      {"capital extension", small, "CAPS.XLSX", ""},
      {"xls", small, "old.xls", "EXPORT_NAME_INVALID"},
      {"no extension", small, "Opening Balance", "EXPORT_NAME_INVALID"},
      {"empty name", small, "", "EXPORT_NAME_INVALID"},
      {"eighty three-byte letters", small, letters + " 2025-02-28 Opening Balance.xlsx", "EXPORT_NAME_INVALID"},
      {"180 bytes", small, letters.substr(0, 58 * 3) + "x.xlsx", ""},
      {"181 bytes", small, letters.substr(0, 58 * 3) + "xy.xlsx", "EXPORT_NAME_INVALID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = out(std::string(c.name) + ".xlsx");
    const Answer answer = export_with(quoted(target.string()), 1, c.bytes, c.suggested);
    if (c.code.empty()) {
      EXPECT_EQ(answer.json, quoted(target.string()));
      ASSERT_TRUE(fs::exists(target));
      EXPECT_EQ(fs::file_size(target), c.bytes == small ? 6u : export_size_limit);
    } else {
      EXPECT_EQ(answer.json, quoted(c.code));
      // Bytes and name are judged first, so the user is not asked for a place for a file that
      // would then be refused.
      EXPECT_EQ(dialog_log(), "");
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

TEST_F(ExportCommands, TheWorkbookSentRawIsWrittenAsItCameAndCheckedTheSame) {
  stored_at(1);
  // Sends the workbook beside the arguments and not as a list of numbers inside them. The same
  // checks have to apply on this road, so the limits and the signature are tried again.
  const auto export_raw = [&](const std::string& name, std::string bytes) {
    script_ = temp.path() / ("export-" + std::to_string(++exports_) + ".json");
    platform::testing::write_text(script_, "[" + quoted(out(name).string()) + "]");
    platform::testing::ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script_.string());
    return call_with_bytes("export_opening_balance_working_paper",
                           setup_args() + R"(,"frozenRevision":1,"suggestedName":"OB.xlsx"})", "bytes",
                           std::move(bytes));
  };
  // Every byte value, a zero and a quote among them, comes through unchanged.
  std::string every = zip("");
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(export_raw("every.xlsx", every).json, quoted(out("every.xlsx").string()));
  EXPECT_EQ(platform::testing::read_text(out("every.xlsx")), every);

  // Four bytes of signature and zeros up to the limit. Below, one more zero takes it over, and the
  // second refused file starts with the signature of an empty ZIP archive, which is not accepted
  // as a workbook.
  std::string at_limit = zip(std::string(export_size_limit - 4, '\0'));
  EXPECT_EQ(export_raw("limit.xlsx", at_limit).json, quoted(out("limit.xlsx").string()));
  EXPECT_EQ(fs::file_size(out("limit.xlsx")), export_size_limit);
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"over.xlsx", at_limit + '\0'},
                                    {"header.xlsx", std::string("PK\x05\x06\x01", 5)}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(export_raw(name, bytes).json, quoted("EXPORT_XLSX_INVALID"));
    EXPECT_EQ(dialog_log(), "");
    EXPECT_FALSE(fs::exists(out(name)));
  }
}

TEST_F(ExportCommands, TheDialogOffersTheCleanedNameAndItsAnswerIsChecked) {
  stored_at(1);
  const std::string bytes = "[80,75,3,4,9]";
  const fs::path target = out("Acme.xlsx");
  // The colon and the slash each become "_", while the accented letters and the Arabic-Indic digit
  // are kept. The title, the filter and the cleaned name are compared as one log line.
  EXPECT_EQ(export_with(quoted(target.string()), 1, bytes, "Acme: Trading/2025 \u00C9t\u00E9 \u0663.xlsx").json,
            quoted(target.string()));
  EXPECT_EQ(dialog_log(),
            "{\"defaultPath\":\"Acme_ Trading_2025 \u00C9t\u00E9 \u0663.xlsx\",\"filters\":[{\"extensions\":[\"xlsx\"],"
            "\"name\":\"Excel working paper\"}],\"kind\":\"save\",\"title\":\"Export Opening Balance working paper\"}\n");
  EXPECT_EQ(platform::testing::read_text(target), zip(std::string(1, '\x09')));

  // The chosen path must end in .xlsx; a cancel writes nothing.
  for (const char* name : {"notes.txt", "noext", ".xlsx"}) {
    // The last name, ".xlsx", is all extension and no name. The standard library's path functions
    // report no extension for it either, so it is refused like "noext".
    SCOPED_TRACE(name);
    EXPECT_EQ(export_with(quoted(out(name).string()), 1, bytes, "OB.xlsx").json, quoted("EXPORT_NAME_INVALID"));
    EXPECT_FALSE(fs::exists(out(name)));
  }
  // A relative path would depend on the process's current folder. It is refused as a failed write
  // and not as a bad name.
  EXPECT_EQ(export_with(quoted("exports/relative.xlsx"), 1, bytes, "OB.xlsx").json, quoted("EXPORT_WRITE_FAILED"));
  EXPECT_EQ(export_with("null", 1, bytes, "OB.xlsx").json, "null");
  // A cancel also answers "null", so the log is checked to show that the dialog really was asked.
  EXPECT_NE(dialog_log(), "");

  // A folder in the way of the file: the write fails and the folder stays.
  fs::create_directories(out("taken.xlsx") / "inside");
  EXPECT_EQ(export_with(quoted(out("taken.xlsx").string()), 1, bytes, "OB.xlsx").json, quoted("EXPORT_WRITE_FAILED"));
  EXPECT_TRUE(fs::is_directory(out("taken.xlsx") / "inside"));

  // Missing folders are made; an existing file is replaced whole.
  const fs::path deep = temp.path() / "new" / "deeper" / "OB.xlsx";
  EXPECT_EQ(export_with(quoted(deep.string()), 1, bytes, "OB.xlsx").json, quoted(deep.string()));
  EXPECT_EQ(export_with(quoted(deep.string()), 1, "[80,75,3,4,7,7,7]", "OB.xlsx").json, quoted(deep.string()));
  EXPECT_EQ(platform::testing::read_text(deep), zip("\x07\x07\x07"));
  EXPECT_EQ(platform::testing::read_text(file()), on_disk(file()));  // the paper is untouched
}

TEST_F(ExportCommands, ThePreCheckRefusesBeforeTheDialog) {
  const std::string bytes = "[80,75,3,4]";
  const fs::path target = out("OB.xlsx");
  // Nothing is stored yet, and a frozen revision of 0 does not pass as "no paper": an export needs
  // a stored paper.
  EXPECT_EQ(export_with(quoted(target.string()), 0, bytes, "OB.xlsx").json, quoted("EXPORT_REVISION_STALE"));
  EXPECT_EQ(dialog_log(), "");
  stored_at(5);
  const std::string before = on_disk(file());
  // One below and one above the stored 5: the revisions must be equal, so a higher number is stale
  // too.
  for (std::uint64_t frozen : {4u, 6u}) {
    EXPECT_EQ(export_with(quoted(target.string()), frozen, bytes, "OB.xlsx").json, quoted("EXPORT_REVISION_STALE"));
    EXPECT_EQ(dialog_log(), "");
  }
  {
    // Held locks are met before the dialog opens and answered with SETUP_CONFLICT. They are freed
    // at the end of the block, which the successful export in the last line relies on.
    auto held = papers::open_engagement_locks(folder_);
    ASSERT_TRUE(held);
    EXPECT_EQ(export_with(quoted(target.string()), 5, bytes, "OB.xlsx").json, quoted("SETUP_CONFLICT"));
    EXPECT_EQ(dialog_log(), "");
  }
  const std::string other_root = R"({"root":"/srv/Elsewhere","clientName":"Acme","yearEnd":"2025-02-28",)"
                                 R"("frozenRevision":5,"bytes":[80,75,3,4],"suggestedName":"OB.xlsx"})";
  EXPECT_EQ(call("export_opening_balance_working_paper", other_root).json, quoted("SETUP_ROOT_CHANGED"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(on_disk(file()), before);
  // The same target and bytes succeed once root, revision and locks are all in order, so none of
  // the refusals above came from the target itself.
  EXPECT_EQ(export_with(quoted(target.string()), 5, bytes, "OB.xlsx").json, quoted(target.string()));
}

// Work done while the dialog is open: the write's own check refuses it and
// an existing file at the chosen path stays whole.
TEST_F(ExportCommands, TheWriteChecksTheRevisionAgainUnderTheLocks) {
  SetupPaper paper = stored_at(2);
  const fs::path target = out("OB.xlsx");
  platform::testing::write_text(target, "earlier export");
  const std::vector<std::uint8_t> bytes = {0x50, 0x4B, 0x03, 0x04, 1};
  // Builds a save dialog that does some work while it is "open" and then answers with the target.
  // `meanwhile` is captured by value because the returned function outlives the parameter.
  auto answering = [&](std::function<void()> meanwhile) {
    return [&, meanwhile](const platform::SaveDialogOptions&) -> Result<std::optional<fs::path>> {
      meanwhile();
      return std::optional<fs::path>(target);
    };
  };

  // Revision 2 passes the check made before the dialog; the save inside the dialog then moves the
  // paper to 3. That this save succeeds also shows that no locks are held while the dialog is
  // open. The check is therefore repeated before the write, and the earlier export stays whole.
  auto saved_meanwhile = export_opening_balance_working_paper(papers.root(), "Acme", "2025-02-28", 2, bytes, "OB.xlsx",
                                                              answering([&] { paper = saved(paper); }));
  ASSERT_FALSE(saved_meanwhile);
  EXPECT_EQ(saved_meanwhile.error(), "EXPORT_REVISION_STALE");
  EXPECT_EQ(platform::testing::read_text(target), "earlier export");

  // Declared outside the dialog's function so that the locks are still held when the dialog has
  // answered and the write begins. Taken as a local inside it, they would be freed too early to
  // matter.
  std::optional<papers::HeldLocks> other;
  auto locked_meanwhile = export_opening_balance_working_paper(
      papers.root(), "Acme", "2025-02-28", 3, bytes, "OB.xlsx", answering([&] {
        other = std::move(papers::open_engagement_locks(folder_)).value();
      }));
  ASSERT_FALSE(locked_meanwhile);
  EXPECT_EQ(locked_meanwhile.error(), "SETUP_CONFLICT");
  EXPECT_EQ(platform::testing::read_text(target), "earlier export");
  // Without this the save below would meet the locks and be refused.
  other->release();

  // The locks are free again after each road: a save and an export both pass.
  paper = saved(paper);
  // The paper was saved once inside the dialog and once just above, so the revision is now 4.
  auto written = export_opening_balance_working_paper(papers.root(), "Acme", "2025-02-28", 4, bytes, "OB.xlsx",
                                                      answering([] {}));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, quoted(target.string()));
  EXPECT_EQ(platform::testing::read_text(target), zip("\x01"));
  // The locks can be taken by someone else again, so the finished export has let go of its own.
  EXPECT_TRUE(papers::open_engagement_locks(folder_));
}

TEST(ExportName, KeepsLettersDigitsAndFourMarks) {
  // Replacement goes by character and not by byte: the euro sign, the no-break space and the long
  // dash take several bytes each and become one "_" each. A byte that is not valid UTF-8 also
  // becomes a single "_". After "here", seven refused marks give seven underscores, so runs are
  // not merged.
  const std::pair<std::string, std::string> cases[] = {
      {"Acme: 2025/02", "Acme_ 2025_02"},
      {"a-b_c.d e", "a-b_c.d e"},
      {"\u00C5se \u0416\u0443\u043A \u4E2D\u6587 \u0661\u0662", "\u00C5se \u0416\u0443\u043A \u4E2D\u6587 \u0661\u0662"},
      {"tab\there\\*?\"<>|", "tab_here_______"},
      {"\u20AC\u00A0\u2014", "___"},
      {std::string("bad\xFFutf", 7), "bad_utf"},
  };
  for (const auto& [given, cleaned] : cases) EXPECT_EQ(clean_export_name(given), cleaned) << given;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
