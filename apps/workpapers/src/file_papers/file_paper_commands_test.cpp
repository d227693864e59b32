/*
 * Drives the file-paper commands by name through the program's dispatcher, as a front end would,
 * and checks the JSON each one answers together with the files it leaves. Every test first builds
 * a scratch papers root with one engagement and points the process environment at it, because the
 * commands take their root, client and year end from there and not from their arguments. Papers
 * are built as JSON text and passed under "paper". The answers are then compared as exact text, so
 * key order and wording are part of what is tested.
 */
#include "file_papers/file_paper_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::Answer;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;

// The performance figure has three decimals on purpose: an opening must show it rounded to cents,
// 375000.555 becoming 375000.56, while 500000 gains its two zeros.
constexpr std::string_view engagement_json =
    R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","framework":"ifrsForSmes","accountingSystem":"sage",)"
    R"("materiality":{"overall":"500000","performance":"375000.555","clearlyTrivial":"25000","workingPaperRef":"10.60"},)"
    R"("preparer":{"initials":"AB","fullName":"Anna Botha"},"preparedOn":"2026-03-01","revision":3})";

// A scratch papers root holding Acme Trading's engagement, launched for it.
struct Launched {
  // Must stay declared before `folder`, whose initializer calls home.papers(); members are
  // initialized in declaration order.
  ScratchHome home{"workpapers"};
  fs::path folder = home.papers() / "engagements" / "Acme-Trading-2026-02-28";
  // The arguments change only what the launch claims. The engagement on disk stays Acme Trading's,
  // so another client name gives a launch without an engagement. The variables belong to the whole
  // process, so a later Launched replaces the values of an earlier one.
  explicit Launched(std::string_view client = "Acme Trading", std::string_view year_end = "2026-02-28") {
    write_text(folder / "engagement.json", engagement_json);
    set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    set_env("LEDVIK_ENGAGEMENT_CLIENT", std::string(client));
    set_env("LEDVIK_ENGAGEMENT_YEAR_END", std::string(year_end));
  }
  // Where a save of this kind must land; the file need not exist.
  fs::path file(const FilePaperKind& kind) const { return folder / std::string(kind.file_name); }
};

// Waits for the answer, since the commands do their work on the blocking pool. `json` then holds
// either the result or the refusal as a JSON string.
Answer call(const std::string& name, const std::string& args = "{}") {
  return program_kit::test_support::call_and_wait(
      [](platform::CommandCall& c) { return dispatch_command(c); }, name, args);
}

// `members` is the inside of an object, without braces or a leading comma. Nothing is escaped, so
// the values must be plain text. The keys come out unsorted, schema first, which lets the tests
// notice the sorting done on saving.
std::string paper_text(const FilePaperKind& kind, std::string_view members = "", std::string_view client = "Acme Trading") {
  std::string text = R"({"schema":")" + std::string(kind.schema) + R"(","kind":")" + std::string(kind.kind) +
                     R"(","client":")" + std::string(client) + R"(","yearEnd":"2026-02-28")";
  if (!members.empty()) text += "," + std::string(members);
  return text + "}";
}

// A refusal arrives as a bare JSON string. The message is quoted but not escaped, so it may hold
// no quotes or backslashes.
std::string as_reply(std::string_view message) { return "\"" + std::string(message) + "\""; }

// Ties a kind to its two command names; `kind` points at one of the shared kind constants and owns
// nothing.
struct KindCommands {
  const FilePaperKind* kind;
  std::string open;
  std::string save;
};

// The analytical review goes by the general names file_paper_open and file_paper_save; the other
// three kinds have names of their own.
const std::vector<KindCommands> all_kinds = {
    {&cash_and_bank_paper, "cash_paper_open", "cash_paper_save"},
    {&capital_and_reserves_paper, "capital_paper_open", "capital_paper_save"},
    {&borrowings_and_loans_paper, "borrowings_paper_open", "borrowings_paper_save"},
    {&analytical_review_paper, "file_paper_open", "file_paper_save"},
};

// All four kinds share one engagement folder, so the null paper expected at the start of each
// round also shows that no earlier kind was saved into this kind's file.
TEST(FilePaperCommands, EachKindOpensWithoutAFileThenSavesAndReopensItsPaper) {
  Launched papers;
  for (const KindCommands& k : all_kinds) {
    SCOPED_TRACE(k.open);
    Answer none = call(k.open);
    ASSERT_TRUE(none.handled);
    EXPECT_TRUE(none.ok) << none.json;
    // Compares the whole text, which fixes the order of the keys and the two decimals of the
    // amounts as well as the values.
    EXPECT_EQ(none.json,
              R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","overall":"500000.00","performance":"375000.56",)"
              R"("clearlyTrivial":"25000.00","preparerName":"Anna Botha","framework":"ifrsForSmes","paper":null})");

    const std::string paper = paper_text(*k.kind, R"("note":"first")");
    Answer saved = call(k.save, R"({"paper":)" + paper + "}");
    EXPECT_TRUE(saved.ok) << saved.json;
    // The expected text is parsed and written again, because the answer is the value in compact
    // form and not the characters that were sent.
    EXPECT_EQ(saved.json, *json::to_compact_text(*json::read_strict_json_value(paper))) << "the paper given comes back";
    Answer opened = call(k.open);
    EXPECT_TRUE(opened.ok) << opened.json;
    // Client comes straight before kind here although paper_text writes schema first: the opened
    // paper has its keys sorted.
    EXPECT_NE(opened.json.find(R"("paper":{"client":"Acme Trading","kind":")"), std::string::npos) << opened.json;
    EXPECT_FALSE(fs::exists(papers.file(*k.kind).string() + ".bak")) << "nothing was replaced yet";

    const std::string second = paper_text(*k.kind, R"("note":"second")");
    ASSERT_TRUE(call(k.save, R"({"paper":)" + second + "}").ok);
    const std::string first_on_disk = *write_json_indented(*json::read_strict_json_value(paper));
    // Replacing "json" with "json.bak" gives the same name as the ".bak" that the save appends.
    EXPECT_EQ(read_text(papers.file(*k.kind).replace_extension("json.bak")), first_on_disk)
        << "the backup holds the file the save replaced";
    EXPECT_EQ(read_text(papers.file(*k.kind)), *write_json_indented(*json::read_strict_json_value(second)));
  }
}

// Starts from one good cash paper on disk, so each refusal can be checked against bytes that must
// not change.
TEST(FilePaperCommands, RefusalsAnswerTheMessageAloneAndLeaveTheFile) {
  Launched papers;
  const std::string cash = paper_text(cash_and_bank_paper);
  ASSERT_TRUE(call("cash_paper_save", R"({"paper":)" + cash + "}").ok);
  const auto before = read_text(papers.file(cash_and_bank_paper));

  struct Case {
    std::string name;
    std::string command;
    std::string paper;
    std::string message;
  };
  std::string other_version = cash;
  // The first "v1" in the text is the one ending the schema, since paper_text writes that member
  // first.
  other_version.replace(other_version.find("v1"), 2, "v2");
  // Each paper breaks one rule. A signed paper with no blockers member at all is refused like one
  // that lists some, because only a present, empty list counts as clear.
  const std::vector<Case> cases = {
      {"another schema version", "cash_paper_save", other_version, "This is not a cash and bank paper."},
      {"the client in another letter case", "cash_paper_save", paper_text(cash_and_bank_paper, "", "ACME Trading"),
       "This cash and bank paper belongs to a different client or year."},
      {"a reviewer without a preparer", "cash_paper_save",
       paper_text(cash_and_bank_paper,
                  R"("preparerName":"Anna","preparerSignedAt":null,"reviewerName":"Ben","reviewerSignedAt":"2026-03-02","blockers":[])"),
       "The reviewer signs only after the preparer."},
      {"signed without blockers", "cash_paper_save",
       paper_text(cash_and_bank_paper, R"("preparerName":"Anna","preparerSignedAt":"2026-03-02")"),
       "A signed cash and bank paper cannot still list blockers."},
      {"the analytical review given a cash paper", "file_paper_save", cash,
       "This is not an analytical review paper."},
      {"not an object", "capital_paper_save", "[1]", "This is not a capital and reserves paper."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer refused = call(c.command, R"({"paper":)" + c.paper + "}");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, as_reply(c.message));
    EXPECT_EQ(read_text(papers.file(cash_and_bank_paper)), before);
    // A cash paper sent to the review's command must not create the review's file either.
    EXPECT_FALSE(fs::exists(papers.file(analytical_review_paper)));
  }

  Answer no_paper = call("cash_paper_save", "{}");
  EXPECT_FALSE(no_paper.ok) << "a missing paper is refused by the command layer";
  EXPECT_EQ(read_text(papers.file(cash_and_bank_paper)), before);

  // Another version on disk is unreadable to the open, and stays as it was.
  write_text(papers.file(cash_and_bank_paper), other_version);
  Answer opened = call("cash_paper_open");
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.json, as_reply("The saved cash and bank paper could not be read. It was left as it is."));
  // The paper sent here is valid, so the refusal can only come from the file on disk, which the
  // save opens before it looks at the new paper.
  Answer saved = call("cash_paper_save", R"({"paper":)" + cash + "}");
  EXPECT_EQ(saved.json, opened.json) << "a save first opens";
  EXPECT_EQ(read_text(papers.file(cash_and_bank_paper)), other_version);
}

TEST(FilePaperCommands, APaperOfTwoMillionBytesIsSavedAndOneByteMoreIsRefused) {
  Launched papers;
  // Measures the stored form with an empty padding, then inserts one-byte letters for the
  // difference. The offset 11 is the length of "padding":" with its three quotes and colon, so the
  // letters land inside the empty text. `size` must not be below the bare size, as the subtraction
  // is unsigned.
  const auto padded = [](std::size_t size) {
    std::string text = paper_text(borrowings_and_loans_paper, R"("padding":"")");
    const std::size_t bare = write_json_indented(*json::read_strict_json_value(text))->size();
    text.replace(text.find(R"("padding":"")") + 11, 0, std::string(size - bare, 'x'));
    return text;
  };
  const std::string exact = padded(2'000'000);
  ASSERT_EQ(write_json_indented(*json::read_strict_json_value(exact))->size(), 2'000'000u);
  EXPECT_TRUE(call("borrowings_paper_save", R"({"paper":)" + exact + "}").ok);
  // The limit itself is allowed, 2,000,000 bytes; 2,000,001 is the first size refused, and the
  // earlier file stays.
  Answer over = call("borrowings_paper_save", R"({"paper":)" + padded(2'000'001) + "}");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.json, as_reply("The borrowings and loans paper is too large to save."));
  EXPECT_EQ(read_text(papers.file(borrowings_and_loans_paper))->size(), 2'000'000u);
}

// Each block builds its own Launched, which sets all three variables again and so undoes an
// unsetenv made by the block before.
TEST(FilePaperCommands, TheLaunchAndThePapersRootComeFirst) {
  {
    // A client of spaces only is treated like no client, for opening and saving alike.
    Launched papers("  ", "2026-02-28");
    EXPECT_EQ(call("cash_paper_open").json, as_reply("Open this paper from the Engagement Setup on a client."));
    EXPECT_EQ(call("file_paper_save", R"({"paper":)" + paper_text(analytical_review_paper) + "}").json,
              as_reply("Open this paper from the Engagement Setup on a client."));
  }
  {
    Launched papers;
    ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
    // An unset year end reaches the work as empty text, so it meets the same refusal as a blank
    // client.
    Answer absent = call("capital_paper_open");
    EXPECT_FALSE(absent.ok);
    EXPECT_EQ(absent.json, as_reply("Open this paper from the Engagement Setup on a client."));
  }
  {
    Launched papers("Other Client", "2026-02-28");
    EXPECT_EQ(call("cash_paper_open").json,
              as_reply("This client has no engagement yet. Create it in the Engagement Setup first."));
  }
  {
    Launched papers;
    ::unsetenv("LEDVIK_PAPERS_ROOT");
    // With the root variable gone the saved folder setting is consulted, and a lone brace is not
    // complete JSON.
    write_text(papers.home.settings_file(), "{");
    const std::string unavailable = as_reply(
        "The saved Ledvik folder setting cannot be read. Choose the existing Ledvik folder again in Ledvik Audit "
        "before continuing.");
    // An opening, the trial balance and the shared state must all give the root's own failure,
    // before any message about the launch.
    for (const char* command : {"cash_paper_open", "file_paper_trial_balance", "file_paper_shared_state"}) {
      SCOPED_TRACE(command);
      Answer rootless = call(command);
      EXPECT_FALSE(rootless.ok);
      EXPECT_EQ(rootless.json, unavailable);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
