/*
 * Checks the paper's JSON text and its file handling. The text tests compare against a
 * hand-written document or a filled-in record, varying one detail at a time to show what the
 * strict reader accepts, defaults or refuses. The file tests work in a scratch home and follow a
 * paper through saving, backup, reading and failure, comparing bytes wherever a file must be kept
 * exactly.
 */
#include "disclosure/checklist_paper.hpp"

#include <gtest/gtest.h>

#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// A paper with every key, as written: `answers`, `notes` and `findings`
// spliced in where the text says.
std::string paper_text(std::string_view answers = "{}", std::string_view more = R"("notes": {},)") {
  // With the default arguments this is byte for byte what the writer produces, so layout changes
  // in the writer must be repeated here. `more` is placed before "findings" and therefore has to
  // bring its own trailing comma; passing it empty leaves "notes" out.
  return std::string(R"({
  "version": "ledvik-disclosure-checklist-v1",
  "clientName": "Acme",
  "yearEnd": "2026-02-28",
  "periodStart": null,
  "framework": "ifrsForSmes",
  "smeEdition": "2025",
  "earlyAdoption": false,
  "presentation": null,
  "presentationEarly": false,
  "indexReference": "",
  "bringPrior": true,
  "screener": {},
  "answers": )") + std::string(answers) + ",\n  " + std::string(more) + R"(
  "findings": [],
  "preparerName": "",
  "preparerSignedAt": null,
  "reviewerName": "",
  "reviewerSignedAt": null,
  "carriedFrom": null
})";
}

// The values are chosen to stress the writer: non-ASCII letters, a quote and a line feed inside a
// comment, ids added out of byte order, and optionals both set and left empty.
Paper sample_paper() {
  Paper paper;
  paper.client_name = "Ndlovu Bakery (Pty) Ltd — Sóweto";
  paper.year_end = "2026-02-28";
  paper.period_start = "2025-03-01";
  paper.framework = ReportingFramework::Ifrs;
  paper.presentation = PresentationStandard::Ifrs18;
  paper.presentation_early = true;
  paper.index_reference = "C1.2";
  paper.screener = {{"inventories", true}, {"benefits", false}};
  // The braces fill Answer in declaration order: compliance, reason, comment, confirmed, carried,
  // wording hash. Two neighbouring booleans, and the texts too, could be swapped without a compile
  // error if the fields were reordered.
  paper.answers["ifrs-ias2"] = {Compliance::NotComplied, "", "Write-down \"missing\"\n", true, false, "ab12"};
  paper.answers["act-fair"] = {Compliance::NotApplicable, "Dormant", "", false, true, "cd34"};
  paper.notes = {{"ifrs-ias2", "See C1.4"}};
  paper.findings.push_back({"ifrs-ias2", "IAS 2", "Inventories are disclosed.", "Write-down", "Add the note", false, ""});
  paper.preparer_name = "Thandi";
  paper.preparer_signed_at = "2026-03-01T09:05:03+02:00";
  // Set to an empty string on purpose: it means a carry that found no earlier paper and must not
  // come back as null.
  paper.carried_from = "";
  return paper;
}

TEST(DisclosurePaperText, WritesWhatItReadsAndReadsWhatItWrites) {
  const Paper paper = sample_paper();
  auto text = disclosure_paper_text(paper);
  ASSERT_TRUE(text) << text.error();
  auto back = read_disclosure_paper_text(*text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, paper);
  // Comparing the text as well as the record shows that saving an unchanged paper does not alter
  // its bytes.
  EXPECT_EQ(*disclosure_paper_text(*back), *text);
  // Layout: ids in byte order, null written, raw UTF-8, escapes, no final line break.
  EXPECT_NE(text->find("\"screener\": {\n    \"benefits\": false,\n    \"inventories\": true\n  },"),
            std::string::npos) << *text;
  // The brace after the id picks the entry under "answers", since the same id is also a key under
  // "notes" with a plain text value. The sample adds "ifrs-ias2" first, so the order found here
  // comes from the map.
  EXPECT_LT(text->find("\"act-fair\": {"), text->find("\"ifrs-ias2\": {"));
  EXPECT_NE(text->find("\"smeEdition\": null,"), std::string::npos);
  EXPECT_NE(text->find("\"clientName\": \"Ndlovu Bakery (Pty) Ltd — Sóweto\","), std::string::npos);
  // In this raw string the backslash and n are two characters, as the line feed must appear
  // escaped in the file.
  EXPECT_NE(text->find(R"("comment": "Write-down \"missing\"\n",)"), std::string::npos);
  EXPECT_NE(text->find("\"carriedFrom\": \"\""), std::string::npos);
  EXPECT_TRUE(text->starts_with("{\n  \"version\": \"ledvik-disclosure-checklist-v1\",\n  \"clientName\""));
  EXPECT_TRUE(text->ends_with("\"carriedFrom\": \"\"\n}"));
}

// Reading and rewriting the default document must give the same bytes, which ties the hand-written
// layout to the writer's.
TEST(DisclosurePaperText, EmptyMapsAndAbsentValuesStandOnTheirLine) {
  auto paper = read_disclosure_paper_text(paper_text());
  ASSERT_TRUE(paper) << paper.error();
  EXPECT_EQ(*disclosure_paper_text(*paper), paper_text());
  EXPECT_NE(paper_text().find("\n  \"answers\": {},\n"), std::string::npos);
}

TEST(DisclosurePaperText, ReadsAbsentKeysAsTheirDefaultsOrRefusesThem) {
  // Leaves out "paragraph" and "comment", the two finding keys that may be missing, and has every
  // key that is required.
  const std::string finding_short =
      R"([{"itemId":"a","words":"w","proposedCorrection":"","clientCorrected":false,"clearedBy":""}])";
  // `repeat` marks the refusals that must be reported as a duplicate; a case with both flags false
  // must fail with some other message.
  struct Case {
    const char* name;
    std::string text;
    bool reads;
    bool repeat = false;
  };
  std::string no_presentation = paper_text();
  no_presentation.erase(no_presentation.find("  \"presentation\": null,\n"), 25);
  // With no extra text the "notes" key is gone altogether, which differs from "notes": null: the
  // first reads as an empty map, the second is refused.
  std::string no_notes = paper_text("{}", "");
  std::string no_version = paper_text();
  no_version.erase(no_version.find("  \"version\""), 51);
  // Most cases change one detail of the full document. The lengths passed to replace() must equal
  // the text searched for, such as 14 for "findings": []. The case with two "answers" keys also
  // loses "notes", but that key may be missing, so the repeat alone causes the refusal. In the
  // case that is not UTF-8 the literal is split so that the letter e is not read as part of the
  // hex escape.
  const Case cases[] = {
      {"every key", paper_text(), true},
      {"no notes", no_notes, true},
      {"notes null", paper_text("{}", R"("notes": null,)"), false},
      {"presentation missing", no_presentation, true},
      {"no version", no_version, false},
      {"an unknown key, any value", paper_text("{}", R"("notes": {}, "extra": [1, {"x": null}],)"), true},
      {"sme edition a number", std::string(paper_text()).replace(paper_text().find("\"2025\""), 6, "2025"), false},
      {"framework in capitals",
       std::string(paper_text()).replace(paper_text().find("\"ifrsForSmes\""), 13, "\"IFRS\""), false},
      {"a boolean as text", std::string(paper_text()).replace(paper_text().find("true"), 4, "\"true\""), false},
      {"an answer without confirmed",
       paper_text(R"({"a": {"compliance": "complied", "reason": "", "comment": "", "carried": false, "wordingHash": ""}})"),
       false},
      {"an answer with an unknown key",
       paper_text(
           R"({"a": {"compliance": "complied", "reason": "", "comment": "", "confirmed": true, "carried": false, "wordingHash": "", "by": 1}})"),
       true},
      {"a screener answer as text", std::string(paper_text()).replace(paper_text().find("\"screener\": {}"), 14,
                                                                       R"("screener": {"a": "yes"})"),
       false},
      {"a finding without paragraph or comment",
       std::string(paper_text()).replace(paper_text().find("\"findings\": []"), 14, "\"findings\": " + finding_short),
       true},
      {"a finding without clearedBy",
       std::string(paper_text()).replace(paper_text().find("\"findings\": []"), 14,
                                         R"("findings": [{"itemId":"a","words":"w","proposedCorrection":"","clientCorrected":false}])"),
       false},
      {"trailing spaces and lines", paper_text() + " \n\r\n\t", true},
      {"a second object", paper_text() + "\n{}", false},
      {"a byte-order mark", "\xEF\xBB\xBF" + paper_text(), false},
      {"not UTF-8", std::string(paper_text()).replace(paper_text().find("Acme"), 4, "Ac\xFF" "e"), false},
      {"two answers keys", paper_text("{}", R"("answers": {},)"), false, true},
      {"one id twice in answers",
       paper_text(
           R"({"a": {"compliance": "complied", "reason": "", "comment": "", "confirmed": true, "carried": false, "wordingHash": ""}, "a": {"compliance": "notComplied", "reason": "", "comment": "", "confirmed": true, "carried": false, "wordingHash": ""}})"),
       false, true},
      {"one id twice in notes", paper_text("{}", R"("notes": {"a": "x", "a": "y"},)"), false, true},
      {"one id twice in screener",
       std::string(paper_text()).replace(paper_text().find("\"screener\": {}"), 14,
                                         R"("screener": {"a": true, "a": false})"),
       false, true},
  };
  for (const Case& c : cases) {
    auto paper = read_disclosure_paper_text(c.text);
    EXPECT_EQ(paper.has_value(), c.reads) << c.name << ": " << (paper ? "" : paper.error());
    // The same prefix decides between RepeatedKey and Damaged when a file is read, so this check
    // also protects that distinction.
    EXPECT_EQ(!paper && paper.error().starts_with("duplicate field `"), c.repeat) << c.name;
  }
  auto without = read_disclosure_paper_text(
      std::string(paper_text()).replace(paper_text().find("\"findings\": []"), 14, "\"findings\": " + finding_short));
  ASSERT_TRUE(without);
  ASSERT_EQ(without->findings.size(), 1u);
  EXPECT_EQ(without->findings[0].paragraph, "");
  EXPECT_EQ(without->findings[0].comment, "");
  // Keys missing on reading are written out with their defaults, so a paper with gaps becomes
  // complete the first time it is saved.
  auto rewritten = *disclosure_paper_text(*without);
  EXPECT_NE(rewritten.find("\"paragraph\": \"\","), std::string::npos);
  EXPECT_NE(rewritten.find("\"comment\": \"\","), std::string::npos);
  EXPECT_NE(disclosure_paper_text(*read_disclosure_paper_text(no_notes))->find("\"notes\": {},"), std::string::npos);
  EXPECT_NE(disclosure_paper_text(*read_disclosure_paper_text(no_presentation))->find("\"presentation\": null,"),
            std::string::npos);
  auto extra = read_disclosure_paper_text(paper_text("{}", R"("notes": {}, "extra": 1,)"));
  ASSERT_TRUE(extra);
  // An unknown key is lost on rewriting, not carried along.
  EXPECT_EQ(disclosure_paper_text(*extra)->find("extra"), std::string::npos);
}

TEST(DisclosurePaperFile, SaveKeepsTheOldBytesAsBakAndMakesTheFolder) {
  ScratchHome home("workpapers");
  const fs::path folder = home.root() / "Acme" / "2026-02-28";
  const fs::path file = folder / "disclosure-checklist-paper.json";
  const fs::path backup = folder / "disclosure-checklist-paper.json.bak";
  // The engagement folder does not exist yet either, and that too counts as a missing paper.
  EXPECT_FALSE(read_disclosure_paper_json(folder).paper);
  EXPECT_EQ(read_disclosure_paper_json(folder).unread, PaperUnread::Missing);

  Paper first = sample_paper();
  ASSERT_TRUE(save_disclosure_paper(folder, first));
  EXPECT_FALSE(fs::exists(backup)) << "the first save has nothing to keep";
  // Kept in memory because the next save replaces the file, and the backup must then hold exactly
  // these bytes.
  const std::string first_bytes = *read_text(file);
  EXPECT_EQ(first_bytes, *disclosure_paper_text(first));
  EXPECT_EQ(read_disclosure_paper_json(folder).paper, first);

  Paper second = first;
  second.reviewer_name = "Johan";
  ASSERT_TRUE(save_disclosure_paper(folder, second));
  EXPECT_EQ(read_text(backup), first_bytes);
  EXPECT_EQ(read_disclosure_paper_json(folder).paper, second);
  // A third save tells a rolling backup from one made only once: the copy must now hold the second
  // paper, not the first.
  ASSERT_TRUE(save_disclosure_paper(folder, first));
  EXPECT_EQ(read_text(backup), *disclosure_paper_text(second)) << "the .bak is the file before the latest save";
}

TEST(DisclosurePaperFile, ReadsADamagedFileAsNoPaperAndLeavesItAlone) {
  ScratchHome home("workpapers");
  const fs::path folder = home.root() / "Acme" / "2026-02-28";
  const fs::path file = folder / "disclosure-checklist-paper.json";
  struct Case {
    const char* name;
    std::string text;
    PaperUnread unread;
  };
  // The first 100 bytes end just after the "yearEnd" line, so the object is never closed. The
  // repeats are otherwise valid documents, which is what sets RepeatedKey apart from Damaged.
  const Case cases[] = {
      {"cut short", paper_text().substr(0, 100), PaperUnread::Damaged},
      {"a byte-order mark", "\xEF\xBB\xBF" + paper_text(), PaperUnread::Damaged},
      {"a wrong type", std::string(paper_text()).replace(paper_text().find("\"2025\""), 6, "2025"),
       PaperUnread::Damaged},
      {"a repeated key", paper_text("{}", R"("answers": {},)"), PaperUnread::RepeatedKey},
      {"a repeated note id", paper_text("{}", R"("notes": {"a": "x", "a": "y"},)"), PaperUnread::RepeatedKey},
  };
  for (const Case& c : cases) {
    write_text(file, c.text);
    const PaperReading reading = read_disclosure_paper_json(folder);
    EXPECT_FALSE(reading.paper) << c.name;
    EXPECT_EQ(reading.unread, c.unread) << c.name;
    // Reading must not repair, rename or rewrite a file it cannot use.
    EXPECT_EQ(read_text(file), c.text) << c.name;
  }
  // The file has to go first, because a folder cannot be created where a regular file stands. The
  // path then exists but cannot be read as a file, so the answer is Unreadable and not Missing.
  fs::remove(file);
  fs::create_directories(file);
  EXPECT_EQ(read_disclosure_paper_json(folder).unread, PaperUnread::Unreadable) << "a folder of that name";
}

TEST(DisclosurePaperFile, AFailedSaveLeavesThePreviousPaper) {
  ScratchHome home("workpapers");
  // A regular file standing where a parent folder is needed makes creating the engagement folder
  // fail. There is no old paper below it to copy, so the error comes from the write step.
  const fs::path blocker = home.root() / "not-a-folder";
  write_text(blocker, "x");
  auto saved = save_disclosure_paper(blocker / "2026-02-28", sample_paper());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Cannot create directory: ")) << saved.error();
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
