// The trade paper's commands through the real dispatcher, in a scratch home
// with its own papers root; dialogs answered by LEDVIK_DIALOG_SCRIPT.
#include "trade/trade_commands.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <filesystem>
#include <span>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "balance/balance_export.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/helper_process.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "shared_files/paper_file.hpp"
#include "shared_files/shared_files.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "trade/held_sources.hpp"
#include "trade/trade_paper.hpp"
#include "trade/trade_sample.hpp"
#include "trade/trade_store.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using program_kit::test_support::Answer;
using program_kit::test_support::byte_list;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// Sends the command through the program's dispatcher and waits for the answer, so these tests
// cover the routing and the reading of arguments as well as the command's body.
Answer call(const std::string& name, const std::string& args) {
  return program_kit::test_support::call_and_wait(dispatch_command, name, args);
}
std::string json_text(std::string_view text) { return json::to_compact_text(json::Value(std::string(text))).value(); }
json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }
// The member at the path of keys, or null (and a failure) when it is missing.
const json::Value& member_at(const json::Value& v, std::initializer_list<std::string_view> path) {
  // Static because a reference to it is returned: after a missing key the test records the failure
  // and goes on with a null value instead of a dangling one.
  static const json::Value missing;
  const json::Value* at = &v;
  for (std::string_view key : path) {
    at = at->find(key);
    if (at == nullptr) {
      ADD_FAILURE() << "no " << key;
      return missing;
    }
  }
  return *at;
}
std::string text_at(const json::Value& v, std::initializer_list<std::string_view> path) {
  const std::string* text = member_at(v, path).as_text();
  // A member of another type gives a text that no expectation uses, so the mismatch shows up as a
  // failed comparison and not as a null dereference.
  return text != nullptr ? *text : "<not a text>";
}
std::uint64_t count_at(const json::Value& v, std::initializer_list<std::string_view> path) {
  const std::uint64_t* count = member_at(v, path).as_unsigned();
  // All bits set stands for "not an unsigned number", a count no test expects; size_at does the
  // same for a member that is no list.
  return count != nullptr ? *count : ~std::uint64_t{0};
}
std::size_t size_at(const json::Value& v, std::initializer_list<std::string_view> path) {
  const json::Array* array = member_at(v, path).as_array();
  return array != nullptr ? array->size() : ~std::size_t{0};
}
Decimal decimal_at(const json::Value& v, std::initializer_list<std::string_view> path) {
  // Amounts are compared as decimals, so the spelling of trailing zeros does not matter. Text that
  // is no decimal becomes -1, which none of the expected amounts is.
  return Decimal::parse(text_at(v, path)).value_or(Decimal(-1));
}
// A refusal's sentence.
std::string refusal(const Answer& answer) {
  // Checks both that the command was known and that it failed. The sentence arrives as a JSON
  // string, so it is unquoted here; an answer that is no JSON text is returned raw, so that it
  // appears in the failed comparison.
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  return value && value->is_text() ? *value->as_text() : answer.json;
}

// A complete paper with empty sections and no source. The note is what tells one saved version
// from another; it is put into the JSON unescaped, so it must hold no quotes or backslashes.
std::string paper_text(std::string_view kind = "debtors", std::string_view note = "") {
  return R"({"schema":"ledvik.tradePaper.v2","kind":")" + std::string(kind) +
         R"(","client":"Acme Trading","yearEnd":"2025-02-28","scope":{"note":")" + std::string(note) +
         R"("},"work":{},"lead":{},"liabilities":{"rows":[]},"history":[],"source":null,)"
         R"("comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]}})";
}

std::string store_args(std::string_view kind, std::string_view client, std::string_view year) {
  return R"({"kind":)" + json_text(kind) + R"(,"client":)" + json_text(client) + R"(,"year":)" + json_text(year) + "}";
}
// The paper goes in as raw JSON, not as a quoted text, so a test controls its exact spelling.
// Without a token the member is sent as null, which is how the page says it knows of no saved
// file.
std::string save_args(const std::string& paper, const std::optional<std::string>& token,
                      std::string_view kind = "debtors", std::string_view client = "Acme Trading",
                      std::string_view year = "2025-02-28") {
  return R"({"kind":)" + json_text(kind) + R"(,"client":)" + json_text(client) + R"(,"year":)" + json_text(year) +
         R"(,"paper":)" + paper + R"(,"token":)" + (token ? json_text(*token) : "null") + "}";
}

// A debtors window of the engagement Acme Trading, 2025-02-28.
struct TradeWindow {
  ScratchHome home{"workpapers-trade"};
  ScopedVariable kind;
  fs::path folder;
  fs::path paper;
  // The window's kind comes from the environment, as the commands read it. `paper` is the debtors
  // file whatever kind is given, so windows of another kind are of use only to tests that expect
  // no such file.
  explicit TradeWindow(std::string window_kind = "debtors") : kind("LEDVIK_STATEMENT_KIND", window_kind) {
    program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    // Only the path is worked out here; the folder is not made, and
    // RefusesTheWindowKindDateAndClientBeforeTouchingAFile relies on that.
    folder = papers::engagement_folder(home.papers(), "Acme Trading", "2025-02-28").value();
    paper = folder / "trade-debtors-paper.json";
  }
};

std::string token_of(const Answer& saved) { return text_at(parse(saved.json), {"token"}); }

// Follows one paper through its tokens: none saved, first save, two refused drafts, an accepted
// second save, and a save after the file has gone. A draft is accepted only over the exact bytes
// its token names.
TEST(TradeStore, SavesOverTheTokenItWasGivenAndKeepsTheEarlierBytes) {
  TradeWindow window;
  const Answer none = call("trade_load", store_args("debtors", "Acme Trading", "2025-02-28"));
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");

  const Answer first = call("trade_save", save_args(paper_text("debtors", "one"), std::nullopt));
  ASSERT_TRUE(first.ok) << first.json;
  const std::string first_bytes = read_text(window.paper).value();
  EXPECT_EQ(first_bytes, write_json_indented(parse(paper_text("debtors", "one"))).value());
  // The token is the SHA-256 of the file as written, indentation included, and not of the paper as
  // it was sent; a change of layout alone would give another token.
  EXPECT_EQ(token_of(first), core::source_sha256_hex(first_bytes).value());
  EXPECT_EQ(parse(first.json), parse(R"({"paper":)" + paper_text("debtors", "one") + R"(,"sources":{},"token":)" +
                                     json_text(token_of(first)) + "}"));
  // A load answers the same text as the save did, so the page can treat either reply as the saved
  // state.
  EXPECT_EQ(call("trade_load", store_args("debtors", "Acme Trading", "2025-02-28")).json, first.json);

  // Null over an existing file: the draft is refused, the file untouched.
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("debtors", "two"), std::nullopt))),
            trade_changed_message);
  // Sixty-four letters have the form of a digest but match no file, so this is refused for being
  // another version and not for its shape.
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("debtors", "two"), std::string(64, 'a')))),
            trade_changed_message);
  EXPECT_EQ(read_text(window.paper), first_bytes);
  // Refused drafts must not leave a backup either: the backup is made only when a save goes ahead.
  EXPECT_FALSE(fs::exists(window.folder / "trade-debtors-paper.json.bak"));

  const Answer second = call("trade_save", save_args(paper_text("debtors", "two"), token_of(first)));
  ASSERT_TRUE(second.ok) << second.json;
  // The backup holds the bytes the second save replaced, exactly as they were.
  EXPECT_EQ(read_text(window.folder / "trade-debtors-paper.json.bak"), first_bytes);
  EXPECT_EQ(token_of(second), core::source_sha256_hex(read_text(window.paper).value()).value());
  EXPECT_NE(token_of(second), token_of(first));

  // A token after the file was deleted meanwhile.
  fs::remove(window.paper);
  // The token was right until the file was deleted. The save is refused and does not make the file
  // anew, so a paper removed elsewhere does not quietly come back.
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("debtors", "three"), token_of(second)))),
            trade_changed_message);
  EXPECT_FALSE(fs::exists(window.paper));
}

// A paper as a page might send it: white space, names out of order, numbers
// spelt other than the writer spells them, escapes, members named `bytes`
// that are no retained source's, and a retained source in every place one
// stands.
std::string respelt_paper_text() {
  // The real SHA-256 of the two bytes 104 and 105, which the source below lists, so the digests
  // stated in the source agree with its content.
  const std::string hi = core::source_sha256_hex(std::string_view("hi")).value();
  const std::string source = R"({ "sha256" : ")" + hi + R"(", "bytes" : [ 104 ,
      105 ], "report":{"records":[],"source_sha256":")" + hi + R"("},"fileName":"age.csv"})";
  // `big` is 2^64, one more than an unsigned 64-bit number holds, and 1.50, 1e2 and -0 are
  // spellings that a trip through a machine number could change. The list with 300, 2.5 and a
  // nested list is no list of bytes and must come through as it is.
  return R"({ "yearEnd":"2025-02-28", "schema":"ledvik.tradePaper.v2", "kind":"debtors","client":"Acme Trading",
    "scope":{"z":1.50,"a":1e2,"bytes":"not a list","name":"Caf\u00e9 \/ \"q\"","n":[[],{}],"neg":-0,"big":18446744073709551616},
    "work":{}, "lead":{}, "liabilities":{"rows":[ {"bytes":[300, 2.5, [1]]}, {"bytes":[]} ]},
    "history":[{"source":)" + source + R"(, "at":"x"}],
    "source":)" + source + R"(,
    "comparison":{"prior":)" + source + R"(,"assumptions":{},"reviews":{},"archives":[{"current":)" + source +
         R"(,"prior":null}]}
  })";
}

// Every object whose `bytes` are bytes (a list of 0 to 255) with them as base64 text.
std::string compact(const json::Value& v) { return json::to_compact_text(v).value(); }
json::Object& members(json::Value& v) { return *v.as_object(); }

// Works down through lists and objects and replaces a `bytes` member only when its whole list is
// bytes. [104,105] becomes "aGk=", while [300,2.5,[1]] fails at 300 and is walked as an ordinary
// list. An empty list passes the check as well.
json::Value with_base64(json::Value v) {
  if (json::Array* list = v.as_array()) {
    for (json::Value& e : *list) e = with_base64(std::move(e));
  } else if (json::Object* members = v.as_object()) {
    for (auto& [name, member] : *members) {
      const json::Array* bytes = name == "bytes" ? member.as_array() : nullptr;
      std::vector<std::uint8_t> held;
      bool all = bytes != nullptr;
      for (const json::Value& b : bytes != nullptr ? *bytes : json::Array{}) {
        // Once `all` is false it stays so, and the test for an unsigned number comes before the
        // dereference, so an element of another type is not read as a number.
        all = all && b.as_unsigned() != nullptr && *b.as_unsigned() <= 255;
        if (all) held.push_back(static_cast<std::uint8_t>(*b.as_unsigned()));
      }
      if (all) member = json::Value(platform::encode_base64(held));
      else member = with_base64(std::move(member));
    }
  }
  return v;
}

// Each held source (its marker at `bytes`) as the program holds it, or, with
// `reduced`, as the page sends it back: its marker alone.
json::Value held_sources_put_back(json::Value v, bool reduced) {
  // Lists are walked first; an object is then tested for a marker before its members are entered,
  // so a source is replaced as a whole and nothing inside the replacement is looked at again.
  if (json::Array* list = v.as_array()) {
    for (json::Value& e : *list) e = held_sources_put_back(std::move(e), reduced);
    return v;
  }
  const json::Value* bytes = v.find("bytes");
  const std::string* marker = bytes != nullptr ? bytes->as_text() : nullptr;
  if (marker != nullptr && marker->starts_with(held_marker_prefix)) {
    if (reduced) return json::Value(json::Object{{"bytes", json::Value(*marker)}});
    // A held source serves one paper, so the lookup has to name it. This helper therefore works
    // only for markers held for the debtors paper of Acme Trading at this year end.
    Result<json::Value> held = held_source({"debtors", "Acme Trading", "2025-02-28"}, *marker);
    EXPECT_TRUE(held.has_value()) << *marker;
    return held ? std::move(held).value() : json::Value();
  }
  if (json::Object* members = v.as_object()) {
    for (auto& [name, member] : *members) member = held_sources_put_back(std::move(member), reduced);
  }
  return v;
}

// Each place that refers to a source (`{"bytes": marker}`) given the held form the reply sent under `sources`.
json::Value with_held_forms(json::Value v, const json::Value& sources) {
  // The counterpart that uses only the reply: the held form is taken from the `sources` member, as
  // the page would take it, and the program's own store is not asked.
  if (json::Array* list = v.as_array()) {
    for (json::Value& e : *list) e = with_held_forms(std::move(e), sources);
    return v;
  }
  const json::Value* bytes = v.find("bytes");
  const std::string* marker = bytes != nullptr ? bytes->as_text() : nullptr;
  if (marker != nullptr && marker->starts_with(held_marker_prefix)) return member_at(sources, {*marker});
  if (json::Object* members = v.as_object()) {
    for (auto& [name, member] : *members) member = with_held_forms(std::move(member), sources);
  }
  return v;
}

// One source stands in four places of an oddly spelt paper. The test checks that the file keeps it
// once, that the save and load replies agree, and that sending the paper back, with markers alone
// or with the held forms, writes the same bytes again.
TEST(TradeStore, TheFileKeepsEachSourceOnceAndTheRepliesHoldIt) {
  TradeWindow window;
  const std::string sent = respelt_paper_text();
  const Answer saved = call("trade_save", save_args(sent, std::nullopt));
  ASSERT_TRUE(saved.ok) << saved.json;
  const std::string file = read_text(window.paper).value();
  const json::Value written = parse(file);
  // The file is indented JSON; the one source, written in four places, is
  // kept once and referred to from each.
  EXPECT_EQ(file, write_json_indented(written).value());
  // The kept sources are an object keyed by digest, so equal sources fall on one key. The single
  // key is read from the file and then used to build the reference expected in each of the four
  // places.
  const json::Value& kept = member_at(written, {"retainedSources"});
  ASSERT_EQ(kept.as_object()->size(), 1u);
  const std::string digest = kept.as_object()->begin()->first;
  const json::Value reference = parse(R"({"retained":)" + json_text(digest) + "}");
  // The four places are the paper's own source, the comparison's prior, the first history entry's
  // source and the first archive's current one. They must be alike, down to holding nothing beside
  // the digest.
  for (const auto& place : {member_at(written, {"source"}), member_at(written, {"comparison", "prior"}),
                            member_at(*written.find("history")->as_array()->data(), {"source"}),
                            member_at(*member_at(written, {"comparison", "archives"}).as_array()->data(), {"current"})}) {
    EXPECT_EQ(place, reference);
  }
  // Kept as the compact text of its held form: bytes as base64, records in columns.
  const std::string* held_text = member_at(kept, {digest}).as_text();
  ASSERT_NE(held_text, nullptr);
  EXPECT_EQ(compact(member_at(parse(*held_text), {"bytes"})), R"("aGk=")");
  EXPECT_EQ(compact(member_at(parse(*held_text), {"report", "records"})), R"({"column":{"values":[]},"count":0})");
  // The size worked out before the file was written is the file's.
  const Result<TradePaperParts> parts = paper_parts(read_trade_paper_text(file).value());
  ASSERT_TRUE(parts) << parts.error();
  // Goes the way a stored file is read: text to paper to parts, then the size computed from those
  // parts. A count that drifted from the writer's output, by one space even, would show here.
  EXPECT_EQ(stored_trade_paper(*parts).value().size, file.size());

  // Both replies the same: the paper with each place holding the source's
  // marker alone, and under that marker once the source held (its records in
  // columns); what is held under the marker the source as sent, bytes as base64.
  const std::string token = core::source_sha256_hex(file).value();
  EXPECT_EQ(text_at(parse(saved.json), {"token"}), token);
  EXPECT_EQ(call("trade_load", store_args("debtors", "Acme Trading", "2025-02-28")).json, saved.json);
  const json::Value reply = parse(saved.json);
  const json::Value paper = member_at(reply, {"paper"});
  const json::Value& sources = member_at(reply, {"sources"});
  // The marker is the fixed prefix followed by the same digest the file uses as its key, so a
  // source has one name in the file and in the replies.
  const std::string marker = std::string(held_marker_prefix) + digest;
  // One member, `bytes`, and nothing else: the source's name, digests and reading are found only
  // under `sources`.
  EXPECT_EQ(paper.find("source")->as_object()->size(), 1u);
  EXPECT_EQ(text_at(paper, {"source", "bytes"}), marker);
  EXPECT_EQ(sources.as_object()->size(), 1u);
  EXPECT_EQ(compact(member_at(sources, {marker, "report", "records"})), R"({"column":{"values":[]},"count":0})");
  // Nothing is lost by holding a source: with the markers replaced by what is held, the paper
  // equals the one sent, apart from lists of bytes having become base64.
  EXPECT_EQ(held_sources_put_back(paper, false), with_base64(parse(sent)));
  // A member that is merely named `bytes` keeps its text; the name alone does not make it a
  // source.
  EXPECT_EQ(text_at(paper, {"scope", "bytes"}), "not a list");

  // Sent back as the markers alone, the file is the same paper, byte for byte.
  const std::string back = compact(paper);
  EXPECT_LT(back.size(), sent.size());
  const Answer again = call("trade_save", save_args(back, token));
  ASSERT_TRUE(again.ok) << again.json;
  // With nothing changed in the paper the file comes out the same, so its token is the same too
  // and the next save can go over it.
  EXPECT_EQ(read_text(window.paper).value(), file);
  EXPECT_EQ(member_at(parse(again.json), {"paper"}), paper);
  // Sent with the held forms, as the page has them, the same.
  const Answer whole =
      call("trade_save", save_args(compact(with_held_forms(paper, sources)), text_at(parse(again.json), {"token"})));
  ASSERT_TRUE(whole.ok) << whole.json;
  EXPECT_EQ(read_text(window.paper).value(), file);

  // A marker this program does not hold is no source's bytes.
  const std::string unknown = std::string(held_marker_prefix) + std::string(64, 'a');
  json::Value stray = paper;
  // Only the paper's own source gets the unknown marker; the other three places still hold a good
  // one. One unknown marker is enough to refuse the whole save.
  members(members(stray)["source"])["bytes"] = json::Value(unknown);
  EXPECT_EQ(refusal(call("trade_save", save_args(compact(stray), text_at(parse(whole.json), {"token"})))),
            held_source_let_go_message);
  // With no saved paper the reply is the bare word null and not an object with empty members,
  // which is what the first load in a new engagement gives.
  EXPECT_EQ(saved_trade_paper_reply({"debtors", "Acme Trading", "2025-02-28"}, std::nullopt, ReadBack::checked).value(),
            "null");
}

// Pairs a window's kind with the kind, client and year sent, and expects the same sentence from
// load, adopt and save. The checks have to come before file work, since at the end not even the
// papers root may exist.
TEST(TradeStore, RefusesTheWindowKindDateAndClientBeforeTouchingAFile) {
  struct Case {
    const char* name;
    std::string window;
    std::string args;
    std::string_view message;
  };
  const Case cases[] = {
      {"debtors in a creditors window", "creditors", store_args("debtors", "Acme Trading", "2025-02-28"),
       other_paper_kind_message},
      {"a balance window", "prepayments", store_args("debtors", "Acme Trading", "2025-02-28"),
       other_paper_kind_message},
      {"Debtors", "debtors", store_args("Debtors", "Acme Trading", "2025-02-28"), unsupported_trade_kind_message},
      {"29 February 2025", "debtors", store_args("debtors", "Acme Trading", "2025-02-29"), year_end_message},
      {"an unpadded month", "debtors", store_args("debtors", "Acme Trading", "2025-2-28"), year_end_message},
      {"a client of spaces", "debtors", store_args("debtors", "   ", "2025-02-28"), client_name_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TradeWindow window(c.window);
    for (const char* command : {"trade_load", "trade_adopt_tb"}) {
      EXPECT_EQ(refusal(call(command, c.args)), c.message) << command;
    }
    // The save's arguments are built from the same identity with a valid debtors paper and a null
    // token added, so the identity is what gets refused and not the paper.
    auto save = parse(c.args);
    save.as_object()->insert_or_assign("paper", parse(paper_text()));
    save.as_object()->insert_or_assign("token", json::Value(nullptr));
    EXPECT_EQ(refusal(call("trade_save", json::to_compact_text(save).value())), c.message);
    // The root itself is tested, one step above the client folders, so a folder made too early at
    // any level below it would fail this.
    EXPECT_FALSE(fs::exists(window.home.papers()));
  }
}

// Run in a child copy of this program by the test below: holds the
// engagement locks of the folder named in the environment, says "locked" on
// descriptor 3 and keeps them until its standard input ends.
[[maybe_unused]] const bool lock_holder = platform::testing::register_helper_process(
    "TradeLockHolder", "HoldsTheEngagementLocks", "LEDVIK_TRADE_LOCK_HOLDER_FOLDER", [](const char* folder) {
      // The locks stay with `held` until the function ends, so the loop below is what keeps them.
      // A failure is sent to the parent as its sentence, where it shows up in place of "locked".
      auto held = papers::open_engagement_locks(folder);
      ASSERT_TRUE(platform::write_all(3, held ? "locked" : held.error()));
      ::close(3);
      char byte = 0;
      // Blocks until the parent closes its end of the pipe. If the parent dies the pipe closes as
      // well, so the child does not stay behind holding the locks.
      while (::read(0, &byte, 1) > 0) {
      }
    });

// Two kinds of holder are tried, a second process with the engagement's locks and another handle
// on the paper's own lock. Both must give the "being saved" refusal and leave the file and its
// backup alone.
TEST(TradeStore, ALockHeldByAnotherProcessRefusesAtOnce) {
  TradeWindow window;
  ASSERT_TRUE(call("trade_save", save_args(paper_text(), std::nullopt)).ok);
  const std::string bytes = read_text(window.paper).value();
  const std::string token = core::source_sha256_hex(bytes).value();

  int report[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child, which gets the write end as
  // descriptor 3 alone. A stray copy of the write end would keep the read below from reaching its
  // end.
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  platform::ChildSpec spec;
  spec.program = (platform::current_exe_dir().value() / "workpapers_app_tests").string();
  // The child is this same test program limited to the helper's name, and the variable below gives
  // it the folder to lock.
  spec.args = {"--gtest_filter=TradeLockHolder.HoldsTheEngagementLocks"};
  spec.extra_environment = {{"LEDVIK_TRADE_LOCK_HOLDER_FOLDER", window.folder.string()}};
  spec.stdin_mode = platform::ChildStdio::Pipe;
  spec.extra_fds = {{3, report[1]}};
  auto holder = platform::start_child(spec);
  ::close(report[1]);
  ASSERT_TRUE(holder) << holder.error();
  // The read ends when no write end is left, so the child must close descriptor 3 after its word
  // and this process must have closed its own copy above.
  const auto said = platform::read_until_end(report[0], 1000);
  ::close(report[0]);
  ASSERT_EQ(said.value_or(""), "locked");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("debtors", "x"), token))), papers::being_saved_message);
  // The child still holds the locks at this point, so a save that waited for them would not return
  // in time; five seconds leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "waited for the lock";
  holder->close_stdin();
  // Closing the child's input ends its loop, and waiting for its exit makes certain the locks are
  // free before the next part takes one itself.
  EXPECT_EQ(holder->wait_for(std::chrono::seconds(30)).value(), std::optional(0));

  // The paper's own lock, held by another handle, refuses the same way.
  {
    // Held in this process and in its own block, so the lock is released before the file is
    // compared below.
    auto held = papers::acquire_document_lock(window.paper, platform::LockMode::Exclusive);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("debtors", "x"), token))), papers::being_saved_message);
  }
  EXPECT_EQ(read_text(window.paper), bytes);
  EXPECT_FALSE(fs::exists(window.folder / "trade-debtors-paper.json.bak"));
}

// A paper that cannot be parsed blocks loading and saving alike, whatever token is sent, until the
// user deals with the file.
TEST(TradeStore, AnUnreadableSavedPaperIsNeverOverwritten) {
  TradeWindow window;
  write_text(window.paper, "{damaged");
  const std::string args = store_args("debtors", "Acme Trading", "2025-02-28");
  // The last argument says whether a readable backup stands beside the paper; here there is none,
  // so the sentence offers none.
  const std::string damaged = damaged_trade_paper_message(window.paper, trade_unreadable_message, false);
  EXPECT_EQ(refusal(call("trade_load", args)), damaged);
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text(), std::nullopt))), damaged);
  // The token matches the damaged bytes exactly and the save is still refused: knowing the version
  // is not enough to replace a file that cannot be read.
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text(), core::source_sha256_hex("{damaged").value()))),
            damaged);
  // A paper the check refuses is refused before the file is looked at.
  EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("creditors"), std::nullopt))), trade_identity_message);
  EXPECT_EQ(read_text(window.paper), "{damaged");
  EXPECT_FALSE(fs::exists(window.folder / "trade-debtors-paper.json.bak"));
}

// Papers that read as JSON but are not this paper, beside a readable backup
// or none: each is named with its way on, kept byte for byte with its
// backup, and no save goes over it.
TEST(TradeStore, APaperOfTheWrongShapeIsDamagedNamedAndKeptWithItsBackup) {
  std::string renamed = paper_text();
  // Eight characters, the quoted name alone, are replaced, so the null value stays and the paper
  // now lacks a member called "source".
  renamed.replace(renamed.find(R"("source":null)"), 8, R"("sourceX")");
  std::string listed = paper_text();
  // Thirteen characters cover name, colon and null, so here the name stays and the value becomes a
  // list.
  listed.replace(listed.find(R"("source":null)"), 13, R"("source":[1,2])");
  struct Case {
    const char* name;
    std::string file;
    std::string_view reason;
  };
  // Three reasons are told apart. A paper with the right schema and identity but a bad source is
  // incomplete; JSON that is not this paper, a list around it included, fails on identity; text
  // cut after 40 characters does not parse at all.
  const Case cases[] = {
      {"its source under another name", renamed, trade_incomplete_message},
      {"its source a list", listed, trade_incomplete_message},
      {"null", "null", trade_identity_message},
      {"an empty list", "[]", trade_identity_message},
      {"wrapped in a list", "[" + paper_text() + "]", trade_identity_message},
      {"another program's file", R"({"schema":"ledvik.balancePaper.v1","kind":"prepayments"})", trade_identity_message},
      {"cut", paper_text().substr(0, 40), trade_unreadable_message},
  };
  for (const bool backup_reads : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (backup_reads ? ", a readable backup beside it" : ", no readable backup"));
      TradeWindow window;
      const fs::path backup = window.folder / "trade-debtors-paper.json.bak";
      write_text(window.paper, c.file);
      // The readable backup is written in the program's own layout and the other is cut short, so
      // the two rounds differ only in whether the sentence may point to a backup.
      const std::string backup_text = backup_reads ? write_json_indented(parse(paper_text("debtors", "bak"))).value()
                                                   : std::string("{cut");
      write_text(backup, backup_text);
      const std::string damaged = damaged_trade_paper_message(window.paper, c.reason, backup_reads);
      EXPECT_NE(damaged.find(window.paper.string()), std::string::npos);
      EXPECT_EQ(refusal(call("trade_load", store_args("debtors", "Acme Trading", "2025-02-28"))), damaged);
      // Tried once with no token and once with the true digest of the damaged file, so neither a
      // page that knows nothing of the file nor one that knows it exactly can save over it.
      for (const std::optional<std::string>& token :
           {std::optional<std::string>(), std::optional<std::string>(core::source_sha256_hex(c.file).value())}) {
        EXPECT_EQ(refusal(call("trade_save", save_args(paper_text("debtors", "new"), token))), damaged);
      }
      EXPECT_EQ(read_text(window.paper), c.file);
      EXPECT_EQ(read_text(backup), backup_text);
    }
  }
}

// Takes a damaged paper from refusal to recovery: no backup, a backup that is no paper, then a
// good one that is inspected and restored. The tokens from the inspection must go back unchanged
// in the restore.
TEST(TradeStore, TheReadableBackupOfADamagedPaperIsOfferedAndRestoredWithTheDamagedFileKept) {
  TradeWindow window;
  const fs::path backup = window.folder / "trade-debtors-paper.json.bak";
  const std::string args = store_args("debtors", "Acme Trading", "2025-02-28");
  // Takes off the closing brace of the paper's arguments and adds both tokens. `current` goes in
  // as raw JSON, so a test can send the word null as well as a quoted digest.
  const auto with_tokens = [&](const std::string& current, const std::string& backup_token) {
    std::string a = args;
    a.pop_back();
    return a + R"(,"currentToken":)" + current + R"(,"backupToken":)" + json_text(backup_token) + "}";
  };
  // No backup that reads as this paper: none is offered.
  std::string renamed = paper_text("debtors", "now");
  renamed.replace(renamed.find(R"("source":null)"), 8, R"("sourceX")");
  write_text(window.paper, renamed);
  EXPECT_EQ(refusal(call("trade_recovery", args)), no_valid_backup_message);
  write_text(backup, "[]");
  // A backup that exists but is not this paper gives its own reason, unlike the missing one above,
  // which is reported as no valid backup.
  EXPECT_EQ(refusal(call("trade_recovery", args)), trade_identity_message);

  const std::string kept = write_json_indented(parse(paper_text("debtors", "earlier"))).value();
  write_text(backup, kept);
  const Answer inspected = call("trade_recovery", args);
  ASSERT_TRUE(inspected.ok) << inspected.json;
  const json::Value inspection = parse(inspected.json);
  EXPECT_EQ(text_at(inspection, {"paper", "scope", "note"}), "earlier");
  EXPECT_EQ(text_at(inspection, {"backupToken"}), core::source_sha256_hex(kept).value());
  // The current file is damaged and still gets a token, since the digest needs only its bytes.
  // Without it the restore could not say which file it is replacing.
  EXPECT_EQ(text_at(inspection, {"currentToken"}), core::source_sha256_hex(renamed).value());

  // Bound to the versions inspected: a file changed since is refused, never overwritten.
  EXPECT_EQ(refusal(call("trade_restore", with_tokens(json_text(std::string(64, 'a')), text_at(inspection, {"backupToken"})))),
            recovery_changed_message);
  // Null claims there is no current file. One exists, so the restore is refused just as it is for
  // a wrong digest.
  EXPECT_EQ(refusal(call("trade_restore", with_tokens("null", text_at(inspection, {"backupToken"})))),
            recovery_changed_message);
  EXPECT_EQ(read_text(window.paper), renamed);

  const Answer restored =
      call("trade_restore", with_tokens(json_text(text_at(inspection, {"currentToken"})), text_at(inspection, {"backupToken"})));
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(text_at(parse(restored.json), {"paper", "scope", "note"}), "earlier");
  EXPECT_EQ(read_text(window.paper), kept);
  // Restoring copies the backup and does not use it up: afterwards the paper and the backup hold
  // the same bytes.
  EXPECT_EQ(read_text(backup), kept);
  // The damaged bytes are kept beside the paper, as they were.
  std::vector<fs::path> aside;
  // The name's ending depends on the time of the restore, so the file is found by its prefix;
  // exactly one must be there, and the refused attempts above must have left none.
  for (const fs::directory_entry& entry : fs::directory_iterator(window.folder)) {
    if (entry.path().filename().string().starts_with("trade-debtors-paper.json.recovery-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_text(aside.front()), renamed);
  // The restore's reply is the same text a fresh load gives, so the page needs no second call to
  // show the restored paper.
  EXPECT_EQ(call("trade_load", args).json, restored.json);
}

TEST(TradeStore, AdoptingTheTrialBalanceIsTheRetainedReading) {
  TradeWindow window;
  // Nothing retained for the engagement: an empty list, nothing written.
  const Answer adopted = call("trade_adopt_tb", store_args("debtors", "Acme Trading", "2025-02-28"));
  ASSERT_TRUE(adopted.ok) << adopted.json;
  EXPECT_EQ(adopted.json, "[]");
  EXPECT_FALSE(fs::exists(window.paper));
}

// ---- trade_sample -----------------------------------------------------------------------

const std::string seed(64, 'a');

// The amount is put in as raw JSON, so a case can send a quoted text such as "10.00" or a bare
// number such as -5. A length above 1 means a unit already follows the opening bracket, and a
// comma is due.
std::string units_json(const std::vector<std::pair<std::string, std::string>>& units) {
  std::string out = "[";
  for (const auto& [id, amount] : units) {
    out += (out.size() > 1 ? "," : "") + std::string(R"({"unitId":)") + json_text(id) + R"(,"amount":)" + amount + "}";
  }
  return out + "]";
}
// The two judgements stay fixed at low risk and no assurance, so materiality, units and seed are
// what the cases vary. With these the plan's overall risk factor is 0.96, as the drawing test
// checks.
std::string sample_args(const std::string& units, std::string_view materiality = "1320000",
                        std::string_view the_seed = seed) {
  return R"({"request":{"units":)" + units + R"(,"specificMateriality":)" + json_text(materiality) +
         R"(,"judgements":[{"assertion":"existence_and_occurrence","rmm":"low","assuranceObtained":"none"},)"
         R"({"assertion":"valuation_and_allocation","rmm":"low","assuranceObtained":"none"}],"seed":)" +
         json_text(the_seed) + "}}";
}
// Gives ids p0, p1 and so on at 1.00 apiece, so the population's amount equals its count of units.
std::string many_units(std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    out += (i ? "," : "") + std::string(R"({"unitId":"p)") + std::to_string(i) + R"(","amount":"1.00"})";
  }
  return out + "]";
}

TEST(TradeSample, RefusesTheRequestsItCannotDraw) {
  TradeWindow window("prepayments");  // any window of the program
  const std::vector<std::pair<std::string, std::string>> ok_units = {{"A", R"("10.00")"}};
  struct Case {
    const char* name;
    std::string args;
    std::string_view message;
  };
  // Units are checked for count, ids and amounts, then come materiality, seed and the number of
  // hits. In the last case 0.96 / 0.96 makes an interval of 1.00, so 1,000,000.00 would need about
  // a million hits.
  const Case cases[] = {
      {"no units", sample_args("[]"), mus_population_size_message},
      {"100,001 units", sample_args(many_units(100'001)), mus_population_size_message},
      {"a repeated id", sample_args(units_json({{"A", R"("1.00")"}, {"A", R"("2.00")"}})), mus_units_message},
      {"an empty id", sample_args(units_json({{"", R"("1.00")"}})), mus_units_message},
      {"a unit of zero", sample_args(units_json({{"A", R"("0")"}})), mus_units_message},
      {"a negative unit", sample_args(units_json({{"A", "-5"}})), mus_units_message},
      {"three places of zeros", sample_args(units_json({{"A", R"("1.000")"}})), mus_units_message},
      {"letters for materiality", sample_args(units_json(ok_units), "abc"), mus_materiality_message},
      {"materiality of zero", sample_args(units_json(ok_units), "0"),
       "Specific materiality for the section must be greater than zero."},
      {"a bad seed", sample_args(units_json({{"A", R"("5000000.00")"}}), "1320000", "ABC"),
       "Seed must be 64 lowercase hexadecimal characters."},
      {"too many hits", sample_args(units_json({{"A", R"("1000000.00")"}}), "0.96"), mus_too_many_hits_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(call("trade_sample", c.args)), c.message);
  }
  // Exactly 100,000 units must still be drawn, which puts the limit between this request and the
  // 100,001 refused above.
  const Answer full = call("trade_sample", sample_args(many_units(100'000), "1000"));
  ASSERT_TRUE(full.ok) << full.json.substr(0, 300);
  EXPECT_EQ(count_at(parse(full.json), {"plan", "sampleSize"}), 96u);  // 100,000 / (1,000 / 0.96)
}

// Checks one ordinary draw and one from a population far below the interval, with the plan's
// numbers worked by hand. The start depends on the seed, so the test bounds it and derives the
// hits from it.
TEST(TradeSample, DrawsThePlanAndSelectionOfTheEngine) {
  TradeWindow window;
  const std::string args =
      sample_args(units_json({{"D1", R"("59000000.00")"}, {"D2", R"("774372.00")"}, {"D3", "0.57"}}));
  const Answer drawn = call("trade_sample", args);
  ASSERT_TRUE(drawn.ok) << drawn.json;
  const json::Value v = parse(drawn.json);
  EXPECT_EQ(decimal_at(v, {"plan", "overallRiskFactor"}), Decimal::parse("0.96").value());
  // The interval is materiality over the risk factor: 1,320,000 / 0.96 = 1,375,000.
  EXPECT_EQ(decimal_at(v, {"plan", "samplingInterval"}), Decimal(1'375'000));
  EXPECT_EQ(decimal_at(v, {"plan", "populationAmount"}), Decimal::parse("59774372.57").value());
  // 59,774,372.57 / 1,375,000 is about 43.47, and the size is rounded up to 44.
  EXPECT_EQ(count_at(v, {"plan", "sampleSize"}), 44u);
  EXPECT_EQ(text_at(v, {"plan", "policyVersion"}), "qrm-2.78-1.74-0.96-v1");
  // Hits run from the start by the interval while they stay within the population.
  const Decimal start = decimal_at(v, {"selection", "randomStart"});
  EXPECT_GE(start, Decimal(1));
  EXPECT_LE(start, Decimal(1'375'000));
  // Forty-three intervals come to 59,125,000, which leaves 649,372.57 of the population. A start
  // up to that amount fits a 44th hit; a later start runs past the end and gives 43, one fewer
  // than the planned size.
  const std::size_t hits = start <= Decimal::parse("649372.57").value() ? 44 : 43;
  EXPECT_EQ(size_at(v, {"selection", "hits"}), hits);
  EXPECT_EQ(member_at(v, {"selection"}).find("minimumOne"), nullptr);
  // D1, at 59,000,000.00, is larger than the interval, so some hit must fall in it wherever the
  // start lies. D2 and D3 are smaller than the interval and can be missed.
  EXPECT_EQ(member_at(v, {"selection", "certainUnitIds"}), parse(R"(["D1"])"));
  // The same request draws the same selection.
  EXPECT_EQ(call("trade_sample", args).json, drawn.json);

  // 100.00 and 250.50 make 350.50, far less than one interval of 1,375,000, so stepping by the
  // interval could miss the population altogether. One unit is chosen all the same.
  const Answer small = call("trade_sample", sample_args(units_json({{"S1", R"("100.00")"}, {"S2", R"("250.50")"}})));
  ASSERT_TRUE(small.ok) << small.json;
  const json::Value one = parse(small.json);
  EXPECT_EQ(size_at(one, {"selection", "hits"}), 1u);
  EXPECT_EQ(decimal_at(one, {"selection", "randomStart"}), Decimal(0));
  // The single choice is made over whole cents: 350.50 is 35,050 of them, and S2 has 25,050 of
  // those chances against 10,000 for S1.
  EXPECT_EQ(count_at(one, {"selection", "minimumOne", "populationCents"}), 35050u);
  EXPECT_EQ(text_at(one, {"selection", "minimumOne", "basis"}), "probability proportional to value over integer cents");
  EXPECT_EQ(size_at(one, {"selection", "selectedUnitIds"}), 1u);
}

// ---- trade_export and trade_reveal_folder -----------------------------------------------

const std::string xlsx_bytes = std::string("PK\x03\x04", 4) + "workbook";
// Starts with the signature of a PDF, as the workbook bytes above start with that of a zip
// container. What follows is filler, since the export looks at the format's mark and not for a
// whole document.
const std::string pdf_bytes = "%PDF-1.7 letter";

// Sends the bytes as a JSON list of numbers; WritesTheBytesSentRawAsTheyCame covers the other way,
// with the bytes beside the arguments.
std::string export_args(std::string_view name, const std::string& bytes) {
  return R"({"name":)" + json_text(name) + R"(,"bytes":)" + byte_list(bytes) + "}";
}

// The page's name is only a proposal for the dialog, so it is made fit for a file name, while the
// bytes go to the path the dialog answers. The rules for names are then tried directly on
// export_file_name.
TEST(TradeExport, ProposesASafeNameAndWritesTheChosenFile) {
  TradeWindow window;
  const fs::path out = window.home.root() / "exports" / "debtors.xlsx";
  fs::create_directories(out.parent_path());
  window.home.script_dialogs("[" + json_text(out.string()) + "]");
  const Answer written = call("trade_export", export_args("Acme: 2025/26.xlsx", xlsx_bytes));
  ASSERT_TRUE(written.ok) << written.json;
  EXPECT_EQ(written.json, json_text(out.string()));
  EXPECT_EQ(read_text(out), xlsx_bytes);
  const auto requests = window.home.dialog_requests();
  ASSERT_EQ(requests.size(), 1u);
  // The colon and the slash each become an underscore; the space between words stays.
  EXPECT_EQ(text_at(requests[0], {"defaultPath"}), "Acme_ 2025_26.xlsx");
  EXPECT_EQ(member_at(requests[0], {"filters"}), parse(R"([{"extensions":["xlsx"],"name":"Working paper"}])"));

  struct Name {
    std::string_view given;
    std::string_view proposed;  // empty: refused as unsupported
  };
  // A stem that is empty or only spaces takes the default name. In the third name the space goes
  // and the tab, a control character, becomes an underscore, so the stem is not empty. The ending
  // must be lower-case pdf or xlsx, or the name is refused.
  const Name names[] = {
      {".pdf", "trade-working-paper.pdf"}, {"   .xlsx", "trade-working-paper.xlsx"},
      {" \t.xlsx", "_.xlsx"},
      {"a\x01|b.pdf", "a__b.pdf"},         {".PDF", ""},
      {"paper.xls", ""},                   {"paper", ""},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.given);
    auto proposed = export_file_name(n.given, trade_export_settings.default_stem);
    if (n.proposed.empty()) EXPECT_EQ(proposed.error(), export_format_unsupported_message);
    else EXPECT_EQ(proposed.value().file_name, n.proposed);
  }
  // The stem has 161 characters with a space in the 150th place. The proposed name stops at the
  // 149 letters, so neither the tail past the cut nor a blank before the ending is left.
  const std::string long_stem = std::string(149, 'x') + " y" + std::string(10, 'z');
  EXPECT_EQ(export_file_name(long_stem + ".pdf", "d").value().file_name, std::string(149, 'x') + ".pdf");
  // The same rule with the other settings: only the default stem differs between the trade and
  // balance exports.
  EXPECT_EQ(export_file_name(".pdf", balance_export_settings.default_stem).value().file_name,
            "balance-working-paper.pdf");
}

TEST(TradeExport, RefusesWithoutWritingAndCancelsWithNull) {
  TradeWindow window;
  const fs::path folder = window.home.root() / "exports";
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::string answer;  // the dialog's, as JSON; empty: no dialog expected
    std::string args;
    std::string_view message;
  };
  // The first case is refused on the name alone, before a dialog. The others get an answer from
  // the dialog and are then refused for its ending, for bytes that do not match the format, or for
  // a path that is not absolute.
  const Case cases[] = {
      {"an upper-case ending", "", export_args("paper.PDF", pdf_bytes), export_format_unsupported_message},
      {"a csv chosen for xlsx", json_text((folder / "x.csv").string()), export_args("paper.xlsx", xlsx_bytes),
       export_extension_message},
      {"PDF bytes as xlsx", json_text((folder / "x.xlsx").string()), export_args("paper.xlsx", pdf_bytes),
       export_format_message},
      {"a relative answer", json_text("x.pdf"), export_args("paper.pdf", pdf_bytes), export_local_file_message},
  };
  // One script: each dialog shown takes the next answer.
  std::string script = "[";
  for (const Case& c : cases) {
    if (!c.answer.empty()) script += c.answer + ",";
  }
  // Each answer brings its own comma, so the closing null completes the list; it is the answer the
  // cancelled export at the end takes.
  window.home.script_dialogs(script + "null]");
  std::size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(call("trade_export", c.args)), c.message);
    if (!c.answer.empty()) ++shown;
    // Counting the dialogs shows which refusals came before one. It also keeps the script in step,
    // since a dialog too many would take the next case's answer.
    EXPECT_EQ(window.home.dialog_requests().size(), shown);
    EXPECT_TRUE(fs::is_empty(folder));
  }
  const Answer cancelled = call("trade_export", export_args("paper.pdf", pdf_bytes));
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  // Cancelling is a success with nothing written: the page gets null and no sentence to show.
  EXPECT_EQ(cancelled.json, "null");
  EXPECT_TRUE(fs::is_empty(folder));
}

// Sends the bytes outside the JSON to both export commands and compares the files byte for byte,
// then checks that bytes sent this way do not get round the check of their format.
TEST(TradeExport, WritesTheBytesSentRawAsTheyCame) {
  TradeWindow window;
  const fs::path folder = window.home.root() / "exports";
  fs::create_directories(folder);
  // Every byte value, a zero and a quote among them, after the workbook's header.
  std::string every = xlsx_bytes;
  // Values from 0 to 255 take in the zero, the newline and bytes that are no valid UTF-8, which a
  // path through text would cut short or alter.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  // One script: each dialog shown takes the next answer.
  window.home.script_dialogs("[" + json_text((folder / "trade_export.xlsx").string()) + "," +
                             json_text((folder / "balance_export.xlsx").string()) + "," +
                             json_text((folder / "x.xlsx").string()) + "]");
  for (const char* command : {"trade_export", "balance_export"}) {
    SCOPED_TRACE(command);
    const fs::path out = folder / (std::string(command) + ".xlsx");
    // The arguments' JSON holds the name alone. The bytes travel beside it under the member name
    // "bytes", where the command finds them as it would find a list.
    const Answer written = program_kit::test_support::call_with_bytes_and_wait(
        dispatch_command, command, R"({"name":"paper.xlsx"})", "bytes", every);
    ASSERT_TRUE(written.ok) << written.json;
    EXPECT_EQ(written.json, json_text(out.string()));
    EXPECT_EQ(read_text(out), every);
  }
  // Raw bytes are checked as a list's are: PDF bytes named as a workbook are refused, nothing written.
  EXPECT_EQ(refusal(program_kit::test_support::call_with_bytes_and_wait(dispatch_command, "trade_export",
                                                                       R"({"name":"paper.xlsx"})", "bytes", pdf_bytes)),
            export_format_message);
  // The dialog did answer this path, so its absence shows that the format is checked before the
  // file is made.
  EXPECT_FALSE(fs::exists(folder / "x.xlsx"));
}

// ---- trade_pick_payments -----------------------------------------------------------------

TEST(TradePayments, ThePickedFileReachesThePageAsItsNameAndRawBytes) {
  TradeWindow window;
  const fs::path folder = window.home.root() / "in";
  fs::create_directories(folder);
  // The explicit length of 2 keeps the zero byte, and 0xFF is no valid UTF-8, so a reply that
  // passed the file through text would change it.
  const std::string csv = std::string("Date,Amount\n2025-03-01,\"1,0\"\n") + std::string("\0\xff", 2);
  write_text(folder / "payments.csv", csv);
  const std::string args = store_args("debtors", "Acme Trading", "2025-02-28");

  // One script: each dialog shown takes the next answer.
  window.home.script_dialogs("[" + json_text((folder / "payments.csv").string()) + ",null," +
                             json_text((folder / "absent.csv").string()) + "]");
  const Answer picked = call("trade_pick_payments", args);
  ASSERT_TRUE(picked.ok) << picked.json;
  // The bytes stand raw at "bytes", the whole file in one run; never a list of numbers.
  EXPECT_EQ(picked.json, R"({"name":"payments.csv","bytes":null})");
  // One run, placed by its JSON path and as long as the file. In the JSON itself the member reads
  // null, and the page puts the bytes there.
  EXPECT_EQ(picked.runs, (std::vector<platform::ByteRun>{{R"(["bytes"])", csv.size()}}));
  EXPECT_EQ(picked.bytes, csv);

  const Answer cancelled = call("trade_pick_payments", args);
  ASSERT_TRUE(cancelled.ok) << cancelled.json;
  EXPECT_EQ(cancelled.json, "null");
  EXPECT_TRUE(cancelled.runs.empty());

  // The third answer names a file that does not exist: choosing it succeeds and the read fails, so
  // the reader's sentence is the refusal.
  EXPECT_EQ(refusal(call("trade_pick_payments", args)), "The file could not be opened.");
  // Another window's kind is refused before any dialog.
  const std::size_t shown = window.home.dialog_requests().size();
  EXPECT_FALSE(call("trade_pick_payments", store_args("creditors", "Acme Trading", "2025-02-28")).ok);
  // An unchanged count shows that the kind was refused before a dialog opened.
  EXPECT_EQ(window.home.dialog_requests().size(), shown);
}

// Revealing needs an existing file; an absent one and a folder give the same refusal. The rest
// calls reveal_exported_file directly, with a small script in place of the desktop's opener, to
// see what it is started with.
TEST(TradeExport, RevealsOnlyAnExportedFile) {
  TradeWindow window;
  const fs::path folder = window.home.root() / "exports";
  fs::create_directories(folder);
  const fs::path file = folder / "paper.pdf";
  write_text(file, pdf_bytes);
  fs::remove(file);
  EXPECT_EQ(refusal(call("trade_reveal_folder", R"({"path":)" + json_text(file.string()) + "}")),
            exported_file_missing_message);
  EXPECT_EQ(refusal(call("trade_reveal_folder", R"({"path":)" + json_text(folder.string()) + "}")),
            exported_file_missing_message);

  // The desktop handler gets the file's folder alone.
  write_text(file, pdf_bytes);
  const fs::path opener = window.home.root() / "opener";
  // Writes its arguments, one to a line, to a file beside itself, so a second argument or the
  // file's own path would show in the comparison below.
  write_text(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  ASSERT_TRUE(reveal_exported_file(file, {opener.string()}));
  // The opener runs on its own after the call has returned, so its output is waited for and not
  // read at once.
  EXPECT_TRUE(platform::testing::eventually([&] { return read_text(opener.string() + ".args").has_value(); }));
  EXPECT_EQ(read_text(opener.string() + ".args"), folder.string() + "\n");
  // An opener that cannot be started is reported to the user; the call does not pass it over as if
  // the folder had opened.
  EXPECT_EQ(reveal_exported_file(file, {(window.home.root() / "no-such-opener").string()}).error(),
            folder_not_opened_message);
}

// ---- Held age-analysis sources in a save: where a marker is put back, which
// paper it serves, and when it is let go.

const HeldPaper acme{"debtors", "Acme Trading", "2025-02-28"};
// A second client at the same year end and kind, so the two papers differ in the client alone when
// a test checks whom a source is held for.
const HeldPaper beta{"debtors", "Beta Stores", "2025-02-28"};

std::string paper_args(const HeldPaper& paper) { return store_args(paper.kind, paper.client, paper.year_end); }
std::string save_args(const HeldPaper& paper, const std::string& text, const std::optional<std::string>& token) {
  return save_args(text, token, paper.kind, paper.client, paper.year_end);
}

// A retained source of `size` bytes whose reading holds a few records.
json::Value source_of(std::size_t size, char fill) {
  // The fill letter decides the content, so two sources of the same size with different letters
  // have different digests and count as different sources. A newline at every 61st byte, the first
  // included, breaks the bytes into lines.
  std::string bytes(size, fill);
  for (std::size_t i = 0; i < size; i += 61) bytes[i] = '\n';
  const std::string digest = core::source_sha256_hex(bytes).value();
  const std::string base64 =
      platform::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return parse(R"({"bytes":)" + json_text(base64) + R"(,"name":"age.csv","sha256":)" + json_text(digest) +
               R"(,"report":{"records":[{"id":"r1","row":2},{"id":"r2","row":3}],"source_sha256":)" +
               json_text(digest) + "}}");
}

// What an import answers the page: the source held for `paper`, as its marker.
std::string imported(const HeldPaper& paper, const json::Value& source) {
  // Holds the source the way an import does and returns only the marker, so a test can build a
  // paper that refers to the source without sending it.
  const json::Value shown = held_source_for_page(paper, source).value();
  return *shown.find("bytes")->as_text();
}
// The form in which a page refers to a source already held: an object with the marker at `bytes`
// and nothing more.
std::string alone(const std::string& marker) { return R"({"bytes":)" + json_text(marker) + "}"; }

// The debtors paper of `client` with `source` (a JSON text) as its own and
// `extra` members (text starting with a comma) in its scope.
std::string held_paper_text(const std::string& source, const std::string& scope_extra = "",
                       const std::string& history = "[]", const std::string& liabilities_extra = "",
                       const std::string& client = "Acme Trading") {
  // `source` and `history` are put in as raw JSON, so the same paper can carry a whole source, a
  // marker or something malformed. The extra members must bring their own leading comma.
  return R"({"schema":"ledvik.tradePaper.v2","kind":"debtors","client":)" + json_text(client) +
         R"(,"yearEnd":"2025-02-28","scope":{"note":"n")" + scope_extra +
         R"(},"work":{},"lead":{},"liabilities":{"rows":[])" + liabilities_extra + R"(},"history":)" + history +
         R"(,"source":)" + source + R"(,"comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]}})";
}

// A scratch home with the debtors files of two clients. Held sources belong to the process and not
// to a window, so they are let go at both ends; otherwise one test's imports would count in the
// next one's totals.
struct HeldWindow {
  ScratchHome home{"workpapers-held"};
  ScopedVariable kind{"LEDVIK_STATEMENT_KIND", "debtors"};
  fs::path acme_paper;
  fs::path beta_paper;
  HeldWindow() {
    program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    acme_paper = papers::engagement_folder(home.papers(), "Acme Trading", "2025-02-28").value() /
                 "trade-debtors-paper.json";
    beta_paper = papers::engagement_folder(home.papers(), "Beta Stores", "2025-02-28").value() /
                 "trade-debtors-paper.json";
    let_go_held_sources();
  }
  ~HeldWindow() { let_go_held_sources(); }
};

// Puts markers where no source belongs, or where the source is unknown, another paper's or already
// let go, and expects a refusal with its own sentence and nothing on disk. The cases that open a
// paper come last, as opening lets go of earlier imports.
TEST(HeldSourcesInASave, AMarkerIsPutBackOnlyWhereASourceStandsForItsOwnPaper) {
  HeldWindow window;
  const json::Value source = source_of(200'000, 'a');
  const std::string marker = imported(acme, source);

  struct Case {
    const char* name;
    std::function<std::string()> paper;  // made when the case runs, after what it needs was held or let go
    std::string_view message;
  };
  const std::string as_text = json_text(marker);
  const Case cases[] = {
      {"in a member that holds no source, as its object",
       [&] { return held_paper_text(alone(marker), R"(,"copy":)" + alone(marker)); }, held_source_misplaced_message},
      {"in a member that holds no source, as its text",
       [&] { return held_paper_text(alone(marker), R"(,"bytes":)" + as_text); }, held_source_misplaced_message},
      {"three times where no source stands beside the source itself",
       [&] {
         // The marker stands once in its right place and three times elsewhere, at different
         // depths. The good reference does not excuse the others.
         return held_paper_text(alone(marker), R"(,"a":)" + alone(marker) + R"(,"b":[)" + alone(marker) + R"(],"c":{"d":)" +
                                              alone(marker) + "}");
       },
       held_source_misplaced_message},
      {"as the payments file's bytes",
       [&] { return held_paper_text(alone(marker), "", "[]", R"(,"sourceBytes":)" + as_text); },
       held_source_misplaced_message},
      {"in a history entry's own history",
       [&] {
         // The outer entry's source is a place for a marker; the entry nested inside its own
         // history is not, so places are not sought to any depth.
         return held_paper_text(alone(marker), "", R"([{"source":)" + alone(marker) + R"(,"history":[{"source":)" +
                                                  alone(marker) + "}]}]");
       },
       held_source_misplaced_message},
      {"never held", [&] { return held_paper_text(alone("held:" + std::string(64, 'b'))); }, held_source_let_go_message},
      {"another paper's",
       [&] { return held_paper_text(alone(imported(beta, source_of(1000, 'b')))); }, held_source_other_paper_message},
      {"after the paper it was imported for was opened again",
       [&] {
         // Imported, then let go by opening the same paper without `keep`. The page still has the
         // marker, and the save must say that the source is gone and not write a paper lacking it.
         const std::string gone = imported(acme, source_of(1000, 'c'));
         EXPECT_TRUE(call("trade_load", paper_args(acme)).ok);
         return held_paper_text(alone(gone));
       },
       held_source_let_go_message},
      {"after another paper was opened in the window",
       [&] {
         const std::string gone = imported(acme, source_of(1000, 'd'));
         EXPECT_TRUE(call("trade_load", paper_args(beta)).ok);
         return held_paper_text(alone(gone));
       },
       held_source_let_go_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is made first, because making it performs the imports and loads the case depends
    // on.
    const std::string text = c.paper();
    EXPECT_EQ(refusal(call("trade_save", save_args(acme, text, std::nullopt))), c.message);
    EXPECT_FALSE(fs::exists(window.acme_paper));
    // The engagement's folder must not exist either, so the markers are settled before the save
    // prepares anything on disk.
    EXPECT_FALSE(fs::exists(window.acme_paper.parent_path()));
  }

  // In capitals it is no marker: a source whose bytes are no bytes.
  std::string capitals = marker;
  // Markers are matched in lower case only. The altered text is then taken as a source's bytes,
  // which it is not, so the sentence speaks of missing bytes and not of a source let go.
  capitals.replace(0, 4, "HELD");
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, held_paper_text(alone(capitals)), std::nullopt))),
            source_bytes_missing_message);
  EXPECT_FALSE(fs::exists(window.acme_paper));
}

// Saves the same paper twice from nothing, first with whole sources and then with markers, and
// expects the same file and token. How the page sends a source must leave no trace in what is
// kept.
TEST(HeldSourcesInASave, TheWrittenPaperIsTheOneSentWholeAndNoLarger) {
  HeldWindow window;
  const json::Value source = source_of(300'000, 'a');
  const json::Value prior = source_of(100'000, 'p');
  const std::string whole = compact(source);
  const std::string whole_prior = compact(prior);
  // Every place a source stands, the current one's copies as the paper's own archiving makes them.
  const auto with = [&](const std::string& s, const std::string& p) {
    // One template serves both forms, so the two papers can differ only in how their sources are
    // written. The empty comparison is then replaced by one whose archive holds an archive of its
    // own.
    std::string text = held_paper_text(s, "", R"([{"source":)" + s + R"(,"comparison":{"prior":)" + p + "}}]");
    const std::string empty = R"("comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]})";
    text.replace(text.find(empty), empty.size(),
                 R"("comparison":{"prior":)" + p + R"(,"assumptions":{},"reviews":{},"archives":[{"current":)" + s +
                     R"(,"prior":)" + p + R"(,"archives":[{"current":)" + s + R"(,"prior":null}]}]})");
    return text;
  };

  const Answer sent_whole = call("trade_save", save_args(acme, with(whole, whole_prior), std::nullopt));
  ASSERT_TRUE(sent_whole.ok) << sent_whole.json.substr(0, 300);
  const std::string written_whole = read_text(window.acme_paper).value();
  const std::string token = *parse(sent_whole.json).find("token")->as_text();
  // Takes the first paper away so that the second save also starts without a file and can be sent
  // with no token.
  fs::remove(window.acme_paper);
  fs::remove(window.acme_paper.string() + ".bak");

  const std::string current = imported(acme, source);
  const std::string earlier = imported(acme, prior);
  const std::string by_markers = with(alone(current), alone(earlier));
  // The two sources come to 400,000 bytes, yet the paper sent stays under 4,000 characters, so no
  // source can have slipped in whole.
  EXPECT_LT(by_markers.size(), 4'000u);
  const Answer sent_held = call("trade_save", save_args(acme, by_markers, std::nullopt));
  ASSERT_TRUE(sent_held.ok) << sent_held.json.substr(0, 300);
  EXPECT_EQ(read_text(window.acme_paper).value(), written_whole);
  EXPECT_EQ(*parse(sent_held.json).find("token")->as_text(), token);

  // The same paper with the marker also in three members that hold no
  // source: refused, the paper on disk as it was.
  std::string amplified = by_markers;
  // The ten characters of the note are replaced by the note and three stray members holding the
  // marker. The token is the right one, so the refusal is for the markers' places alone.
  amplified.replace(amplified.find(R"("note":"n")"), 10,
                    R"("note":"n","a":)" + alone(current) + R"(,"b":)" + alone(current) + R"(,"c":)" + alone(current));
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, amplified, token))), held_source_misplaced_message);
  EXPECT_EQ(read_text(window.acme_paper).value(), written_whole);
  EXPECT_FALSE(fs::exists(window.acme_paper.string() + ".bak"));
}

// A paper as the page makes it after `imports` re-imports: the standing
// source `sources.back()`, the prior `prior`, one history entry and one
// comparison archive per earlier source, each history entry holding the
// comparison (and its archives) as it then stood; `payments` in every
// liabilities record.
std::string reimported_paper(const std::vector<std::string>& sources, const std::string& prior,
                             const std::string& payments = "\"\"") {
  // Gives the comparison as it stood after `archived` replacements, with one archive for each
  // source replaced so far.
  const auto comparison = [&](std::size_t archived) {
    std::string archives;
    for (std::size_t i = 0; i < archived; ++i) {
      archives += (i == 0 ? "" : ",") + std::string(R"({"current":)") + sources[i] + R"(,"prior":)" + prior +
                  R"(,"archives":[],"reason":"Current ageing replaced"})";
    }
    return R"({"prior":)" + prior + R"(,"assumptions":{},"reviews":{},"archives":[)" + archives + "]}";
  };
  const std::string liabilities = R"({"rows":[],"sourceBytes":)" + payments + "}";
  std::string history;
  // Stops before the last source, which is the standing one. With three sources there are two
  // history entries, holding no archive and one, while the paper's own comparison holds two;
  // references therefore grow faster than sources.
  for (std::size_t i = 0; i + 1 < sources.size(); ++i) {
    history += (i == 0 ? "" : ",") + std::string(R"({"source":)") + sources[i] + R"(,"work":{},"liabilities":)" +
               liabilities + R"(,"comparison":)" + comparison(i) + "}";
  }
  return R"({"schema":"ledvik.tradePaper.v2","kind":"debtors","client":"Acme Trading","yearEnd":"2025-02-28",)"
         R"("scope":{},"work":{},"lead":{},"liabilities":)" + liabilities + R"(,"history":[)" + history +
         R"(],"source":)" + sources.back() + R"(,"comparison":)" + comparison(sources.size() - 1) + "}";
}

// Re-imports six sources in turn and measures the file, then sends a paper with tens of thousands
// of references to two sources. The size must follow the distinct sources.
TEST(HeldSourcesInASave, APaperGrowsWithTheSourcesItHoldsNotWithHowOftenItRefersToThem) {
  HeldWindow window;
  const std::string prior = alone(imported(acme, source_of(40'000, 'p')));
  std::vector<std::string> sources;
  std::vector<std::uint64_t> sizes;
  std::optional<std::string> token;
  for (char c : std::string("abcdef")) {
    sources.push_back(alone(imported(acme, source_of(40'000, c))));
    const Answer saved = call("trade_save", save_args(acme, reimported_paper(sources, prior), token));
    ASSERT_TRUE(saved.ok) << saved.json.substr(0, 300);
    token = *parse(saved.json).find("token")->as_text();
    sizes.push_back(fs::file_size(window.acme_paper));
    // Every source once, whatever refers to it.
    EXPECT_EQ(member_at(parse(read_text(window.acme_paper).value()), {"retainedSources"}).as_object()->size(),
              sources.size() + 1);
  }
  // Each re-import adds one source's worth (and the few lines that refer to it), the same each time.
  ASSERT_EQ(sizes.size(), 6u);
  const std::uint64_t step = sizes.at(1) - sizes.at(0);
  for (std::size_t i = 2; i < sizes.size(); ++i) {
    // The step from the first save to the second is the yardstick. Later steps may exceed it by
    // under 4,000 bytes, for the extra references, where one more copy of a source would add over
    // 40,000.
    EXPECT_LT(sizes.at(i) - sizes.at(i - 1), step + 4'000) << i;
    EXPECT_GT(sizes.at(i) - sizes.at(i - 1), step - 1'000) << i;
  }

  // A forged save with the same two sources in 2,000 archive entries, in the
  // paper and in each of 20 history entries: no larger for them than the
  // references themselves.
  std::string forged_archives;
  // Every archive names the same two sources. With 2,000 in the paper's comparison and in those of
  // 20 history entries, that is 21 comparisons in all.
  for (int i = 0; i < 2'000; ++i) {
    forged_archives += (i == 0 ? "" : ",") + std::string(R"({"current":)") + sources[0] + R"(,"prior":)" + prior + "}";
  }
  const std::string comparison = R"({"prior":)" + prior + R"(,"assumptions":{},"reviews":{},"archives":[)" +
                                 forged_archives + "]}";
  std::string history;
  for (int i = 0; i < 20; ++i) {
    history += (i == 0 ? "" : ",") + std::string(R"({"source":)") + sources[0] + R"(,"comparison":)" + comparison + "}";
  }
  std::string forged = held_paper_text(sources[0], "", "[" + history + "]");
  const std::string empty = R"("comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]})";
  forged.replace(forged.find(empty), empty.size(), R"("comparison":)" + comparison);
  const Answer saved = call("trade_save", save_args(acme, forged, token));
  ASSERT_TRUE(saved.ok) << saved.json.substr(0, 300);
  const json::Value written = parse(read_text(window.acme_paper).value());
  // Down from seven to two: sources the new paper no longer refers to are not carried over from
  // the file it replaces.
  EXPECT_EQ(member_at(written, {"retainedSources"}).as_object()->size(), 2u);
  // 21 comparisons with up to 2,001 pairs of references make 84,042, and 180 bytes are allowed for
  // each, about 15 MB. Copies of a 40,000-byte source in those places would take more than 3 GB.
  EXPECT_LT(fs::file_size(window.acme_paper), sizes.at(0) + 42 * 2'001 * 90 * 2);
}

// Works on the parts directly and passes the limit in, so the refusal can be checked without
// making a paper of the real maximum size.
TEST(HeldSourcesInASave, APaperTooLargeIsRefusedFromItsPartsWithTheAnalysesToLetGo) {
  HeldWindow window;
  const std::string prior = alone(imported(acme, source_of(30'000, 'p')));
  std::vector<std::string> sources;
  // In base64 300,000 bytes become 400,000 characters, the 0.4 MB named in the sentence below;
  // three of them and the 40,000 of the prior give the 1.2 MB.
  for (char c : std::string("abc")) sources.push_back(alone(imported(acme, source_of(300'000, c))));
  const Result<TradePaperParts> parts = paper_parts_from_page(acme, reimported_paper(sources, prior));
  ASSERT_TRUE(parts) << parts.error();
  const Result<StoredTradePaper> fits = stored_trade_paper(*parts);
  ASSERT_TRUE(fits) << fits.error();
  // One byte short of what it needs: refused before its text is made, in words with the way on.
  const Result<StoredTradePaper> over = stored_trade_paper(*parts, fits->size - 1);
  ASSERT_FALSE(over);
  // Sources a and b are the earlier ones, as c is the paper's own and the prior is still in use.
  // Source a stands in the first history entry, in the archive inside the second entry and in the
  // paper's first archive, which gives the three places named.
  EXPECT_EQ(over.error(),
            std::string(trade_too_large_message) + " It would take 1.2 MB of the 1.2 MB a paper may take. Its "
            "history and comparison archives keep 2 earlier age analyses (0.8 MB) that the paper itself no longer "
            "uses. The oldest is \"age.csv\" (0.4 MB), kept by archived import 1, archived import 2 and comparison "
            "archive 1. Export the workbook to keep a copy, let go of the oldest archived imports and comparison "
            "archives until the paper fits, and save again.");
  // A paper whose own analyses are all it holds has no earlier one to let go.
  const Result<TradePaperParts> alone_paper = paper_parts_from_page(acme, reimported_paper({sources[0]}, prior));
  // A single source gives no history entry and no archive, so the sentence cannot offer anything
  // to let go of and must say so.
  ASSERT_TRUE(alone_paper);
  EXPECT_NE(stored_trade_paper(*alone_paper, 1).error().find("keep no age analysis the paper itself does not use"),
            std::string::npos);
}

// An older file with whole sources and number lists is put on disk, opened, and saved back as the
// page returns it. Its content must stay equal while the file changes to the form that keeps each
// source and payments file once.
TEST(HeldSourcesInASave, APaperSavedBeforeOpensAndIsSavedKeepingEachSourceAndPaymentsFileOnce) {
  HeldWindow window;
  // Written as papers were: each source whole where it stands, its bytes a
  // list of numbers, and the payments file's bytes in every liabilities record.
  const std::string hi = core::source_sha256_hex(std::string_view("hi")).value();
  const std::string listed = R"({"bytes":[104,105],"name":"old.csv","sha256":")" + hi +
                             R"(","report":{"records":[{"id":"r1","row":2}],"source_sha256":")" + hi + R"("}})";
  const std::string current = compact(source_of(20'000, 'n'));
  const std::string payments = "[80,65,89]";  // "PAY"
  // The small source is both earlier imports and the prior as well, so the paper mentions sources
  // in many places but holds two distinct ones.
  const std::string old = reimported_paper({listed, listed, current}, listed, payments);
  // What it holds, as this program holds it: bytes as base64 text.
  std::string in_base64 = listed;
  in_base64.replace(in_base64.find("[104,105]"), 9, R"("aGk=")");
  // The same paper with the bytes in base64: 104, 105 become "aGk=" and 80, 65, 89 become "UEFZ".
  // This is what both replies are compared with once their markers are replaced.
  const json::Value as_read = parse(reimported_paper({in_base64, in_base64, current}, in_base64, R"("UEFZ")"));
  fs::create_directories(window.acme_paper.parent_path());
  // Written straight to disk, since a save through the command would already turn it into the
  // newer form.
  write_text(window.acme_paper, write_json_indented(parse(old)).value());

  const Answer opened = call("trade_load", paper_args(acme));
  ASSERT_TRUE(opened.ok) << opened.json.substr(0, 300);
  const json::Value reply = parse(opened.json);
  const json::Value& paper = member_at(reply, {"paper"});
  EXPECT_EQ(member_at(reply, {"sources"}).as_object()->size(), 2u);
  EXPECT_EQ(text_at(paper, {"liabilities", "sourceBytes"}), "UEFZ");
  // Opening an older file changes how its bytes are spelt and nothing else in the paper.
  EXPECT_EQ(held_sources_put_back(paper, false), as_read);

  // Saved back as the page sends it: the new form, each source and the payments bytes once.
  const Answer saved = call("trade_save", save_args(acme, compact(paper), *reply.find("token")->as_text()));
  ASSERT_TRUE(saved.ok) << saved.json.substr(0, 300);
  const json::Value written = parse(read_text(window.acme_paper).value());
  EXPECT_EQ(member_at(written, {"retainedSources"}).as_object()->size(), 2u);
  // The payments bytes stood in the paper's liabilities and in those of two history entries; being
  // equal, they are one file here.
  ASSERT_EQ(member_at(written, {"retainedFiles"}).as_object()->size(), 1u);
  EXPECT_EQ(compact(member_at(written, {"retainedFiles"}).as_object()->begin()->second), R"("UEFZ")");
  // The place where the bytes stood now holds a reference to the kept file.
  EXPECT_NE(compact(member_at(written, {"liabilities", "sourceBytes"})).find("retained"), std::string::npos);
  EXPECT_EQ(held_sources_put_back(member_at(parse(saved.json), {"paper"}), false), as_read);
  EXPECT_LT(fs::file_size(window.acme_paper), write_json_indented(parse(old)).value().size());
  // The older file becomes the backup with its content as it was, so the change of form can be
  // undone by restoring it.
  EXPECT_EQ(parse(read_text(window.acme_paper.string() + ".bak").value()), parse(old));
}

// Counts the held sources through saves, checks, openings and a change of paper. What stays held
// is what the saved paper refers to and what was imported since it was last opened or saved.
TEST(HeldSourcesInASave, ASourceIsLetGoOnceNoOpenPaperRefersToIt) {
  HeldWindow window;
  EXPECT_EQ(held_totals().sources, 0u);
  const std::string first = imported(acme, source_of(50'000, '1'));
  const std::string second = imported(acme, source_of(50'000, '2'));
  const std::string third = imported(acme, source_of(50'000, '3'));
  EXPECT_EQ(held_totals().sources, 3u);

  // Saved with only the third: the two it replaced are let go.
  const Answer saved = call("trade_save", save_args(acme, held_paper_text(alone(third)), std::nullopt));
  ASSERT_TRUE(saved.ok) << saved.json.substr(0, 300);
  // A save settles what the paper uses: the third source is in it and stays, while the first two
  // are in no paper and go.
  EXPECT_EQ(held_totals().sources, 1u);
  const std::string token = *parse(saved.json).find("token")->as_text();
  // The token is current, so the refusal comes from the first source's marker and not from the
  // file's version.
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, held_paper_text(alone(first)), token))), held_source_let_go_message);

  // Read again beside the window's own paper (a check of the saved
  // version), an import since is kept; opened again, it is let go.
  const std::string fourth = imported(acme, source_of(50'000, '4'));
  std::string keep = paper_args(acme);
  // Put in just before the closing brace, which is the last character of the arguments.
  keep.insert(keep.size() - 1, R"(,"keep":true)");
  ASSERT_TRUE(call("trade_load", keep).ok);
  // The saved paper's third source and the fourth, imported since: a load with `keep` lets neither
  // go.
  EXPECT_EQ(held_totals().sources, 2u);
  ASSERT_TRUE(call("trade_load", paper_args(acme)).ok);
  // The same load without `keep` is an opening. The fourth was not saved, so only the third is
  // left.
  EXPECT_EQ(held_totals().sources, 1u);
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, held_paper_text(alone(fourth)), token))),
            held_source_let_go_message);

  // The saved paper's own source serves it still after it is opened again.
  const Answer again = call("trade_save", save_args(acme, held_paper_text(alone(third), R"(,"x":1)"), token));
  ASSERT_TRUE(again.ok) << again.json.substr(0, 300);

  // Another paper opened: this one is closed and everything it held let go.
  ASSERT_TRUE(call("trade_load", paper_args(beta)).ok);
  EXPECT_EQ(held_totals().sources, 0u);
  // The bytes are checked beside the count, so the total must come back to zero as sources go and
  // not merely stop growing.
  EXPECT_EQ(held_totals().bytes, 0u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
