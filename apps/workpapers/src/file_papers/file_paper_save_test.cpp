/*
 * Calls save_file_paper directly, without commands or environment, and checks both its outcome and
 * the files it leaves behind. Tables of cases cover the sign-off rules and the paper's identity;
 * the remaining tests cover unreadable files, the size limit with its backup, and the exact stored
 * text. Most steps build a scratch engagement, make a paper from JSON text, save it and compare a
 * single string: "saved" or the sentence that refused it. A case in a table gets an engagement of
 * its own, so no file carries over to the next.
 */
#include "file_papers/file_paper_save.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// These two must agree with the engagement text and the folder name below, because the engagement
// is looked up by client and year end.
constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2026-02-28";

constexpr std::string_view engagement_json =
    R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","framework":"ifrs","accountingSystem":"sage",)"
    R"("materiality":{"overall":"500000","performance":"375000","clearlyTrivial":"25000","workingPaperRef":"10.60"},)"
    R"("preparer":{"initials":"AB","fullName":"Anna Botha"},"preparedOn":"2026-03-01","revision":3})";

// The smallest setting in which a save can succeed: an engagement folder holding its
// engagement.json. The papers themselves start out absent.
struct Engagement {
  ScratchHome home{"workpapers"};
  // `root` is built from `home` and `folder` from `root`, so the three must keep this order of
  // declaration.
  fs::path root = home.papers();
  fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  Engagement() { write_text(folder / "engagement.json", std::string(engagement_json)); }
  fs::path file(const FilePaperKind& kind) const { return folder / std::string(kind.file_name); }
  // Spelled out here as the file name plus ".bak", so a change to the backup's name in the save
  // shows up as a failure.
  fs::path backup(const FilePaperKind& kind) const { return folder / (std::string(kind.file_name) + ".bak"); }
};

// A cash and bank paper of the engagement with `members` added (a JSON
// object's inner text, may be empty).
json::Value paper(std::string_view members, const FilePaperKind& kind = cash_and_bank_paper) {
  // Client and year end are fixed to the engagement's, so a paper made here is refused only for
  // its kind, its size or the members added. Tests of identity write their own text instead.
  std::string text = R"({"schema":")" + std::string(kind.schema) + R"(","kind":")" + std::string(kind.kind) +
                     R"(","client":"Acme Trading","yearEnd":"2026-02-28")";
  if (!members.empty()) text += "," + std::string(members);
  text += "}";
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << text;
  // Text that does not parse has already failed the expectation above; the empty value only lets
  // the test run on without reading a missing result.
  return value ? *value : json::Value();
}

// Folds success and refusal into one string, so a table needs a single expected column and a
// mismatch prints the message.
std::string outcome(const Result<json::Value>& saved) { return saved ? std::string("saved") : saved.error(); }

// Every case sends a cash paper of the right client and year, which leaves the sign-off members as
// the only possible cause of a refusal.
TEST(SaveFilePaper, SignOffRules) {
  struct Case {
    std::string members;
    std::string expected;
  };
  const std::string names = R"("preparerName":"Anna Botha","reviewerName":"Ben Dube")";
  // An empty, null, numeric or white-space signature, the no-break space included, counts as
  // unsigned. So a preparer "signature" of 7 with a reviewer's date gives the reviewer-order
  // message. Where several rules are broken, the expected text also fixes which check speaks
  // first: with both signed and no preparer's name, the missing name is reported.
  const std::vector<Case> cases = {
      {R"("blockers":["Bank letter outstanding"],"preparerName":"","reviewerName":"")", "saved"},
      {R"("preparerSignedAt":"","reviewerSignedAt":null,"blockers":["x"])", "saved"},
      {R"("preparerSignedAt":"2026-03-02T10:00:00+02:00","preparerName":"Anna Botha","blockers":[])", "saved"},
      {R"("preparerSignedAt":"2026-03-02T10:00:00+02:00","preparerName":"Anna Botha","blockers":["x"])",
       "A signed cash and bank paper cannot still list blockers."},
      {R"("preparerSignedAt":"2026-03-02T10:00:00+02:00","preparerName":"Anna Botha")",
       "A signed cash and bank paper cannot still list blockers."},
      {R"("preparerSignedAt":"2026-03-02T10:00:00+02:00","preparerName":"Anna Botha","blockers":{})",
       "A signed cash and bank paper cannot still list blockers."},
      {R"("reviewerSignedAt":"2026-03-03",)" + names + R"(,"blockers":[])",
       "The reviewer signs only after the preparer."},
      {R"("preparerSignedAt":"   ","reviewerSignedAt":"2026-03-03",)" + names + R"(,"blockers":[])",
       "The reviewer signs only after the preparer."},
      {"\"preparerSignedAt\":\"\u00a0\",\"reviewerSignedAt\":\"2026-03-03\"," + names + ",\"blockers\":[]",
       "The reviewer signs only after the preparer."},
      {R"("preparerSignedAt":7,"reviewerSignedAt":"2026-03-03",)" + names + R"(,"blockers":[])",
       "The reviewer signs only after the preparer."},
      {R"("preparerSignedAt":"2026-03-02","preparerName":" \t","blockers":[])",
       "Enter the preparer's name before sign-off."},
      {R"("preparerSignedAt":"2026-03-02","blockers":[])", "Enter the preparer's name before sign-off."},
      {R"("preparerSignedAt":"2026-03-02","reviewerSignedAt":"2026-03-03","reviewerName":"Ben Dube","blockers":[])",
       "Enter the preparer's name before sign-off."},
      {R"("preparerSignedAt":"2026-03-02","reviewerSignedAt":"2026-03-03","preparerName":"Anna Botha","blockers":[])",
       "Enter the reviewer's name before the reviewer signs."},
      {R"("preparerSignedAt":"2026-03-02","reviewerSignedAt":"2026-03-03","preparerName":"Anna Botha",)"
       R"("reviewerName":1,"blockers":[])",
       "Enter the reviewer's name before the reviewer signs."},
      {R"("preparerSignedAt":"2026-03-02","reviewerSignedAt":"2026-03-03",)" + names + R"(,"blockers":["x"])",
       "A signed cash and bank paper cannot still list blockers."},
      {R"("preparerSignedAt":"2026-03-02","reviewerSignedAt":"2026-03-03",)" + names + R"(,"blockers":[])", "saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    Engagement e;
    const json::Value sent = paper(c.members);
    const auto saved = save_file_paper(e.root, client, year_end, sent, cash_and_bank_paper);
    EXPECT_EQ(outcome(saved), c.expected);
    // A refused first save must leave no file at all, not an empty or partial one.
    EXPECT_EQ(fs::exists(e.file(cash_and_bank_paper)), c.expected == "saved");
    if (saved) {
      // The answer is the value that was sent, not one read back from the file.
      EXPECT_EQ(*saved, sent);
    }
  }
}

// Schema and kind must both match, and client and year end must equal the engagement's exactly.
TEST(SaveFilePaper, KindIdentityAndEngagement) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  // The first two cases each get one of schema and kind right, which shows that neither is enough
  // alone. A missing year is refused like a wrong one, and an array holding the right words is
  // still no paper.
  const std::vector<Case> cases = {
      {"another kind",
       R"({"schema":"ledvik.cashAndBank.v1","kind":"capital-and-reserves","client":"Acme Trading","yearEnd":"2026-02-28"})",
       "This is not a cash and bank paper."},
      {"another schema",
       R"({"schema":"ledvik.cashAndBank.v2","kind":"cash-and-bank","client":"Acme Trading","yearEnd":"2026-02-28"})",
       "This is not a cash and bank paper."},
      {"not an object", R"(["ledvik.cashAndBank.v1","cash-and-bank"])", "This is not a cash and bank paper."},
      {"client with a trailing space",
       R"({"schema":"ledvik.cashAndBank.v1","kind":"cash-and-bank","client":"Acme Trading ","yearEnd":"2026-02-28"})",
       "This cash and bank paper belongs to a different client or year."},
      {"client in another case",
       R"({"schema":"ledvik.cashAndBank.v1","kind":"cash-and-bank","client":"acme trading","yearEnd":"2026-02-28"})",
       "This cash and bank paper belongs to a different client or year."},
      {"another year",
       R"({"schema":"ledvik.cashAndBank.v1","kind":"cash-and-bank","client":"Acme Trading","yearEnd":"2025-02-28"})",
       "This cash and bank paper belongs to a different client or year."},
      {"no year", R"({"schema":"ledvik.cashAndBank.v1","kind":"cash-and-bank","client":"Acme Trading"})",
       "This cash and bank paper belongs to a different client or year."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engagement e;
    EXPECT_EQ(outcome(save_file_paper(e.root, client, year_end, *json::read_strict_json_value(c.text),
                                      cash_and_bank_paper)),
              c.expected);
    EXPECT_FALSE(fs::exists(e.file(cash_and_bank_paper)));
  }

  // A papers root with no engagement in it at all.
  ScratchHome bare{"workpapers"};
  EXPECT_EQ(outcome(save_file_paper(bare.papers(), client, year_end, paper(""), cash_and_bank_paper)),
            "This client has no engagement yet. Create it in the Engagement Setup first.");
  // The blank client gets the launch message and not the one about a missing engagement, so it is
  // checked before the folder is looked up.
  EXPECT_EQ(outcome(save_file_paper(bare.papers(), " ", year_end, paper(""), cash_and_bank_paper)),
            "Open this paper from the Engagement Setup on a client.");
  // Neither refusal may create folders on its way out.
  EXPECT_FALSE(fs::exists(bare.papers() / "engagements"));
}

// The paper sent is valid each time; what stops the save is the file already on disk.
TEST(SaveFilePaper, ADamagedSavedPaperIsNeverOverwritten) {
  // Three ways to be unreadable: text cut off in the middle, a repeated key, which the strict
  // reader refuses, and sound JSON that belongs to another kind.
  for (const std::string& damaged : {std::string("{\"schema\":"), std::string(R"({"a":1,"a":2})"),
                                    std::string(R"({"schema":"ledvik.analyticalReview.v1","kind":"analytical-review"})")}) {
    SCOPED_TRACE(damaged);
    Engagement e;
    write_text(e.file(cash_and_bank_paper), damaged);
    EXPECT_EQ(outcome(save_file_paper(e.root, client, year_end, paper(""), cash_and_bank_paper)),
              "The saved cash and bank paper could not be read. It was left as it is.");
    EXPECT_EQ(read_text(e.file(cash_and_bank_paper)), damaged);
    // The refusal comes before the copy is made, so the damaged text is not put into a backup
    // either.
    EXPECT_FALSE(fs::exists(e.backup(cash_and_bank_paper)));
  }
}

// A paper whose stored text is exactly `size` bytes: a `pad` text fills it.
json::Value paper_of_size(std::size_t size, const FilePaperKind& kind) {
  json::Value value = paper(R"("pad":"")", kind);
  // The bare size already counts the empty pad and its quotes, and each x adds one byte, so size -
  // bare letters reach the size exactly. A size under the bare one would wrap round, as the type
  // is unsigned.
  const std::size_t bare = json::to_pretty_text(value)->size();
  value = paper("\"pad\":\"" + std::string(size - bare, 'x') + "\"", kind);
  EXPECT_EQ(json::to_pretty_text(value)->size(), size);
  return value;
}

// Follows one file through four saves: a small first, one of exactly 2,000,000 bytes, one a byte
// larger that is refused, and a small last. The backup goes from absent to the first text, stays
// there through the refusal, and then holds the second.
TEST(SaveFilePaper, SizeLimitAndBackup) {
  for (const FilePaperKind& kind : {cash_and_bank_paper, analytical_review_paper}) {
    SCOPED_TRACE(kind.kind);
    Engagement e;
    ASSERT_EQ(outcome(save_file_paper(e.root, client, year_end, paper(R"("round":1)", kind), kind)), "saved");
    EXPECT_FALSE(fs::exists(e.backup(kind))) << "a first save keeps no copy";
    const std::string first = read_text(e.file(kind)).value_or("");

    ASSERT_EQ(outcome(save_file_paper(e.root, client, year_end, paper_of_size(2'000'000, kind), kind)), "saved");
    EXPECT_EQ(read_text(e.backup(kind)), first);
    const std::string second = read_text(e.file(kind)).value_or("");
    EXPECT_EQ(second.size(), 2'000'000u);

    // The review's name in messages has no "paper" at its end, unlike the cash paper's, so the
    // sentence cannot be built from one pattern.
    const std::string too_large = kind == analytical_review_paper ? "The analytical review is too large to save."
                                                                  : "The cash and bank paper is too large to save.";
    EXPECT_EQ(outcome(save_file_paper(e.root, client, year_end, paper_of_size(2'000'001, kind), kind)), too_large);
    EXPECT_EQ(read_text(e.file(kind)), second);
    // The backup must survive a refusal too: copying before the size check would have replaced the
    // first text with the second.
    EXPECT_EQ(read_text(e.backup(kind)), first);

    ASSERT_EQ(outcome(save_file_paper(e.root, client, year_end, paper(R"("round":3)", kind), kind)), "saved");
    // Only one earlier version is kept; the first text is gone now.
    EXPECT_EQ(read_text(e.backup(kind)), second);
  }

  Engagement e;
  // The signature is just "x": any text that is not blank counts as signed, with no check that it
  // is a date.
  EXPECT_EQ(outcome(save_file_paper(e.root, client, year_end,
                                    paper(R"("preparerSignedAt":"x","preparerName":"A","blockers":["b"])",
                                          analytical_review_paper),
                                    analytical_review_paper)),
            "A signed analytical review cannot still list blockers.");
  // This refusal uses the kind's name with its article, which does end in "paper" for the review.
  EXPECT_EQ(outcome(save_file_paper(e.root, client, year_end, paper("", cash_and_bank_paper), analytical_review_paper)),
            "This is not an analytical review paper.");
}

TEST(SaveFilePaper, StoredSortedIndentedWithShortestNumbers) {
  Engagement e;
  // Keys are sent unsorted, also inside the nested object. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, so it would come back as a neighbouring number if integers passed through
  // one.
  const auto sent = json::read_strict_json_value(
      R"({"zeta":{"b":2,"a":[3,1.50,"x"]},"yearEnd":"2026-02-28","kind":"cash-and-bank","client":"Acme Trading",)"
      R"("schema":"ledvik.cashAndBank.v1","big":9007199254740993,"tiny":1e-7})");
  ASSERT_TRUE(sent);
  ASSERT_EQ(outcome(save_file_paper(e.root, client, year_end, *sent, cash_and_bank_paper)), "saved");
  // Keys are sorted at both levels while the array keeps its order, 1.50 is shortened to 1.5, and
  // the text ends at the closing brace without a line break.
  EXPECT_EQ(read_text(e.file(cash_and_bank_paper)),
            "{\n"
            "  \"big\": 9007199254740993,\n"
            "  \"client\": \"Acme Trading\",\n"
            "  \"kind\": \"cash-and-bank\",\n"
            "  \"schema\": \"ledvik.cashAndBank.v1\",\n"
            "  \"tiny\": 1e-7,\n"
            "  \"yearEnd\": \"2026-02-28\",\n"
            "  \"zeta\": {\n"
            "    \"a\": [\n"
            "      3,\n"
            "      1.5,\n"
            "      \"x\"\n"
            "    ],\n"
            "    \"b\": 2\n"
            "  }\n"
            "}");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
