// The held age-analysis sources through the trade paper's commands: where a
// marker is put back, which paper it serves, and when it is let go.
#include "trade/held_sources.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "trade/trade_paper.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using program_kit::test_support::Answer;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;

Answer call(const std::string& name, const std::string& args) {
  return program_kit::test_support::call_and_wait(dispatch_command, name, args);
}
// Throws away the reader's error: text that is not strict JSON makes `value()` fail here, so give
// it only text the test knows to be sound.
json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }
std::string compact(const json::Value& v) { return json::to_compact_text(v).value(); }
// Goes through the JSON writer so that quotes and escapes come out right when a name or marker is
// spliced into the hand-built texts below.
std::string json_text(std::string_view text) { return compact(json::Value(std::string(text))); }
// The checks inside do not stop the test. An answer that is not a JSON string comes back as its
// raw text, so a failed comparison with the expected sentence shows what the command really
// answered.
std::string refusal(const Answer& answer) {
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json.substr(0, 300);
  auto value = json::read_strict_json_value(answer.json);
  return value && value->is_text() ? *value->as_text() : answer.json;
}

// The two papers differ in the client alone, so a source refused as another paper's is refused for
// that one difference.
const HeldPaper acme{"debtors", "Acme Trading", "2025-02-28"};
const HeldPaper beta{"debtors", "Beta Stores", "2025-02-28"};

std::string paper_args(const HeldPaper& paper) {
  return R"({"kind":)" + json_text(paper.kind) + R"(,"client":)" + json_text(paper.client) + R"(,"year":)" +
         json_text(paper.year_end) + "}";
}
// `text` goes in as raw JSON, not as a quoted string, so it must be a whole JSON value. With no
// token the member is written as null, as the first save of a paper here does.
std::string save_args(const HeldPaper& paper, const std::string& text, const std::optional<std::string>& token) {
  std::string args = paper_args(paper);
  // Drops the closing brace of the paper's members so that more can follow; the brace is put back
  // at the end of the next line.
  args.pop_back();
  return args + R"(,"paper":)" + text + R"(,"token":)" + (token ? json_text(*token) : "null") + "}";
}

// A retained source of `size` bytes whose reading holds a few records.
json::Value source_of(std::size_t size, char fill) {
  std::string bytes(size, fill);
  // Breaks the bytes into lines of 60 fill characters, starting with a newline: a size of 1,000
  // gets 17 of them, at 0, 61 and so on up to 976. The same size and fill give the same source and
  // so the same marker; tests that need distinct sources change the fill.
  for (std::size_t i = 0; i < size; i += 61) bytes[i] = '\n';
  // Taken over the raw bytes, before base64, and written both beside the source and in its report.
  // It is not the digest in the marker, which covers the source's whole compact JSON text.
  const std::string digest = core::source_sha256_hex(bytes).value();
  const std::string base64 =
      platform::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return parse(R"({"bytes":)" + json_text(base64) + R"(,"name":"age.csv","sha256":)" + json_text(digest) +
               R"(,"report":{"records":[{"id":"r1","row":2},{"id":"r2","row":3}],"source_sha256":)" +
               json_text(digest) + "}}");
}

// What an import answers the page: the source held for `paper`, as its marker.
std::string imported(const HeldPaper& paper, const json::Value& source) {
  // Passes a copy, so the caller's `source` stays whole and can still be sent or compared in full.
  const json::Value shown = held_source_for_page(paper, source).value();
  return *shown.find("bytes")->as_text();
}
std::string alone(const std::string& marker) { return R"({"bytes":)" + json_text(marker) + "}"; }

// The debtors paper of `client` with `source` (a JSON text) as its own and
// `extra` members (text starting with a comma) in its scope.
std::string paper_text(const std::string& source, const std::string& scope_extra = "",
                       const std::string& history = "[]", const std::string& liabilities_extra = "",
                       const std::string& client = "Acme Trading") {
  // The arguments other than `client` are spliced in as raw JSON, and the two extras follow an
  // existing member, hence their leading comma. Tests find and replace the exact texts of the
  // empty `comparison` and of `"note":"n"`, so a change of spelling or member order here must be
  // made there too.
  return R"({"schema":"ledvik.tradePaper.v2","kind":"debtors","client":)" + json_text(client) +
         R"(,"yearEnd":"2025-02-28","scope":{"note":"n")" + scope_extra +
         R"(},"work":{},"lead":{},"liabilities":{"rows":[])" + liabilities_extra + R"(},"history":)" + history +
         R"(,"source":)" + source + R"(,"comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]}})";
}

// What is held belongs to the whole program and would outlive a test, so it is let go both before
// and after each one; the counts checked below rely on starting from zero. The destructor's body
// runs before the members go, so the sources are let go while the scratch home still stands.
struct TradeWindow {
  ScratchHome home{"workpapers-held"};
  ScopedVariable kind{"LEDVIK_STATEMENT_KIND", "debtors"};
  fs::path acme_paper;
  fs::path beta_paper;
  TradeWindow() {
    program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    // Only works out where the paper will be: the first test relies on the engagement folder not
    // existing until a save succeeds.
    acme_paper = papers::engagement_folder(home.papers(), "Acme Trading", "2025-02-28").value() /
                 "trade-debtors-paper.json";
    beta_paper = papers::engagement_folder(home.papers(), "Beta Stores", "2025-02-28").value() /
                 "trade-debtors-paper.json";
    let_go_held_sources();
  }
  ~TradeWindow() { let_go_held_sources(); }
};

TEST(HeldSourcesInASave, AMarkerIsPutBackOnlyWhereASourceStandsForItsOwnPaper) {
  TradeWindow window;
  const json::Value source = source_of(200'000, 'a');
  const std::string marker = imported(acme, source);

  struct Case {
    const char* name;
    std::function<std::string()> paper;  // made when the case runs, after what it needs was held or let go
    std::string_view message;
  };
  const std::string as_text = json_text(marker);
  // The order matters. The last two cases open a paper, which lets go of `marker` as well as their
  // own import, so the cases that need `marker` held must come before them.
  const Case cases[] = {
      {"in a member that holds no source, as its object",
       [&] { return paper_text(alone(marker), R"(,"copy":)" + alone(marker)); }, held_source_misplaced_message},
      {"in a member that holds no source, as its text",
       [&] { return paper_text(alone(marker), R"(,"bytes":)" + as_text); }, held_source_misplaced_message},
      {"three times where no source stands beside the source itself",
       [&] {
         // The marker stands directly in an object, inside a list and one object deeper, so the
         // search for misplaced markers has to go through both kinds of nesting.
         return paper_text(alone(marker), R"(,"a":)" + alone(marker) + R"(,"b":[)" + alone(marker) + R"(],"c":{"d":)" +
                                              alone(marker) + "}");
       },
       held_source_misplaced_message},
      {"as the payments file's bytes",
       [&] { return paper_text(alone(marker), "", "[]", R"(,"sourceBytes":)" + as_text); },
       held_source_misplaced_message},
      {"in a history entry's own history",
       [&] {
         // The outer entry's `source` is a proper place and the inner one is not: a history
         // entry's source counts only in the paper's own history.
         return paper_text(alone(marker), "", R"([{"source":)" + alone(marker) + R"(,"history":[{"source":)" +
                                                  alone(marker) + "}]}]");
       },
       held_source_misplaced_message},
      {"never held", [&] { return paper_text(alone("held:" + std::string(64, 'b'))); }, held_source_let_go_message},
      {"another paper's",
       [&] { return paper_text(alone(imported(beta, source_of(1000, 'b')))); }, held_source_other_paper_message},
      {"after the paper it was imported for was opened again",
       [&] {
         // No Acme paper has been saved yet, so the one opened refers to no source and the import
         // made just before is forgotten.
         const std::string gone = imported(acme, source_of(1000, 'c'));
         EXPECT_TRUE(call("trade_load", paper_args(acme)).ok);
         return paper_text(alone(gone));
       },
       held_source_let_go_message},
      {"after another paper was opened in the window",
       [&] {
         const std::string gone = imported(acme, source_of(1000, 'd'));
         EXPECT_TRUE(call("trade_load", paper_args(beta)).ok);
         return paper_text(alone(gone));
       },
       held_source_let_go_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built before the save is called, because building it may import a source or open a paper,
    // and the save must meet the state that leaves.
    const std::string text = c.paper();
    EXPECT_EQ(refusal(call("trade_save", save_args(acme, text, std::nullopt))), c.message);
    EXPECT_FALSE(fs::exists(window.acme_paper));
    // Not even the engagement folder may be made, so the refusal has to come before anything is
    // created on disk.
    EXPECT_FALSE(fs::exists(window.acme_paper.parent_path()));
  }

  // In capitals it is no marker: a source whose bytes are no bytes.
  std::string capitals = marker;
  // Changes the four letters and leaves the colon and digest, so only the case of the prefix
  // differs. The text is then judged as base64 bytes, hence the other message.
  capitals.replace(0, 4, "HELD");
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, paper_text(alone(capitals)), std::nullopt))),
            source_bytes_missing_message);
  EXPECT_FALSE(fs::exists(window.acme_paper));
}

TEST(HeldSourcesInASave, TheWrittenPaperIsTheOneSentWholeAndNoLarger) {
  TradeWindow window;
  const json::Value source = source_of(300'000, 'a');
  const json::Value prior = source_of(100'000, 'p');
  const std::string whole = compact(source);
  const std::string whole_prior = compact(prior);
  // Every place a source stands, the current one's copies as the paper's own archiving makes them.
  const auto with = [&](const std::string& s, const std::string& p) {
    std::string text = paper_text(s, "", R"([{"source":)" + s + R"(,"comparison":{"prior":)" + p + "}}]");
    const std::string empty = R"("comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]})";
    // The first match is the paper's own comparison: the history entry's comes earlier in the
    // text, but its `prior` is not null and so does not match.
    text.replace(text.find(empty), empty.size(),
                 R"("comparison":{"prior":)" + p + R"(,"assumptions":{},"reviews":{},"archives":[{"current":)" + s +
                     R"(,"prior":)" + p + R"(,"archives":[{"current":)" + s + R"(,"prior":null}]}]})");
    return text;
  };

  const Answer sent_whole = call("trade_save", save_args(acme, with(whole, whole_prior), std::nullopt));
  ASSERT_TRUE(sent_whole.ok) << sent_whole.json.substr(0, 300);
  const std::string written_whole = read_text(window.acme_paper).value();
  const std::string token = *parse(sent_whole.json).find("token")->as_text();
  // The paper and any backup are removed so that the second save also starts from nothing, with no
  // token, and the two written files can be compared.
  fs::remove(window.acme_paper);
  fs::remove(window.acme_paper.string() + ".bak");

  const std::string current = imported(acme, source);
  const std::string earlier = imported(acme, prior);
  const std::string by_markers = with(alone(current), alone(earlier));
  EXPECT_LT(by_markers.size(), 4'000u);
  const Answer sent_held = call("trade_save", save_args(acme, by_markers, std::nullopt));
  ASSERT_TRUE(sent_held.ok) << sent_held.json.substr(0, 300);
  EXPECT_EQ(read_text(window.acme_paper).value(), written_whole);
  // The token has to match as well: neither the file nor its token may depend on whether the
  // sources crossed whole or as markers.
  EXPECT_EQ(*parse(sent_held.json).find("token")->as_text(), token);

  // The same paper with the marker also in three members that hold no
  // source: refused, the paper on disk as it was.
  std::string amplified = by_markers;
  // The 10 is the length of `"note":"n"`, which the replacement repeats before adding its three
  // members.
  amplified.replace(amplified.find(R"("note":"n")"), 10,
                    R"("note":"n","a":)" + alone(current) + R"(,"b":)" + alone(current) + R"(,"c":)" + alone(current));
  // Sent with the current token, so the misplaced marker is the only thing left to refuse.
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, amplified, token))), held_source_misplaced_message);
  EXPECT_EQ(read_text(window.acme_paper).value(), written_whole);
  EXPECT_FALSE(fs::exists(window.acme_paper.string() + ".bak"));
}

TEST(HeldSourcesInASave, ASourceIsLetGoOnceNoOpenPaperRefersToIt) {
  TradeWindow window;
  EXPECT_EQ(held_totals().sources, 0u);
  const std::string first = imported(acme, source_of(50'000, '1'));
  const std::string second = imported(acme, source_of(50'000, '2'));
  const std::string third = imported(acme, source_of(50'000, '3'));
  EXPECT_EQ(held_totals().sources, 3u);

  // Saved with only the third: the two it replaced are let go.
  const Answer saved = call("trade_save", save_args(acme, paper_text(alone(third)), std::nullopt));
  ASSERT_TRUE(saved.ok) << saved.json.substr(0, 300);
  EXPECT_EQ(held_totals().sources, 1u);
  const std::string token = *parse(saved.json).find("token")->as_text();
  // A refused save writes nothing, so `token` stays good for the saves further down.
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, paper_text(alone(first)), token))), held_source_let_go_message);

  // Read again beside the window's own paper (a check of the saved
  // version), an import since is kept; opened again, it is let go.
  const std::string fourth = imported(acme, source_of(50'000, '4'));
  std::string keep = paper_args(acme);
  // Inserts the member just before the closing brace of the arguments.
  keep.insert(keep.size() - 1, R"(,"keep":true)");
  ASSERT_TRUE(call("trade_load", keep).ok);
  // The two are the third, which the saved paper refers to, and the fourth, imported since. The
  // plain load that follows leaves only the third.
  EXPECT_EQ(held_totals().sources, 2u);
  ASSERT_TRUE(call("trade_load", paper_args(acme)).ok);
  EXPECT_EQ(held_totals().sources, 1u);
  EXPECT_EQ(refusal(call("trade_save", save_args(acme, paper_text(alone(fourth)), token))),
            held_source_let_go_message);

  // The saved paper's own source serves it still after it is opened again.
  const Answer again = call("trade_save", save_args(acme, paper_text(alone(third), R"(,"x":1)"), token));
  ASSERT_TRUE(again.ok) << again.json.substr(0, 300);

  // Another paper opened: this one is closed and everything it held let go.
  ASSERT_TRUE(call("trade_load", paper_args(beta)).ok);
  // Beta has no saved paper and no imports here, so opening it leaves nothing referred to, and the
  // size must fall to zero along with the count.
  EXPECT_EQ(held_totals().sources, 0u);
  EXPECT_EQ(held_totals().bytes, 0u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
