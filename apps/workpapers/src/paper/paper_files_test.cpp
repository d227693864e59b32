/*
 * Checks how stored bytes are read, how file names are chosen and when a damaged paper may be
 * moved, using temporary folders and a fixed time. One table of stored texts drives both ways of
 * reading, so the short way from the text and the long way over a document are held to the same
 * papers and refusals. Results are flattened to strings of code and message, which lets successes
 * and failures be compared in one line. The later tests lay out a paper, its backup and an earlier
 * damaged paper on disk, call the recovery functions and then look at the answer or at which files
 * remain.
 */
#include "paper/paper_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "paper/expense_groups.hpp"
#include "paper/paper_document.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::TempFolder;
using platform::testing::write_text;

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor expenses = statement_kind_descriptor(StatementKind::operating_expenses);

// Midnight UTC plus 8:15 and 750 ms. The fraction has to vanish, giving 20250131T081500Z.
const auto fixed_clock = std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + 8h + 15min + 750ms;

std::string compact(const json::Value& value) { return *json::to_compact_text(value); }

// A plain paper's text, with `extra` members put in (in place of those of the same name).
std::string plain_paper(const std::string& extra = {}) {
  json::Value paper = paper_to_value(Paper{});
  json::Object* members = paper.as_object();
  // The extras are written as bare members and parsed inside braces; an empty string becomes {}
  // and changes nothing.
  auto added = json::read_strict_json_value("{" + extra + "}");
  const json::Object* extras = added ? added->as_object() : nullptr;
  EXPECT_TRUE(members != nullptr && extras != nullptr) << extra;
  // EXPECT_TRUE does not end the function, and ASSERT_TRUE cannot be used where a value is
  // returned, so this return keeps the null pointers from being followed.
  if (members == nullptr || extras == nullptr) return {};
  // Assigning replaces a member of the same name, so no repeated key can come from here; the cases
  // for one spell out their JSON.
  for (const auto& [key, value] : *extras) members->insert_or_assign(key, value);
  return compact(paper);
}

// Joined as text, so paper and extra must already be JSON. Schema s, paper {} and extra "note":""
// give {"schema":"s","paper":{},"note":""}: three members, one more than a wrapper may have.
std::string wrapper(std::string_view schema, const std::string& paper, const std::string& extra = {}) {
  return R"({"schema":")" + std::string(schema) + R"(","paper":)" + paper + (extra.empty() ? "" : "," + extra) + "}";
}

CommandError record(std::string_view code, std::string_view message) {
  return {std::string(code), std::string(message)};
}
const CommandError unreadable = record(paper_unreadable_code, paper_unreadable_message);
const CommandError read_failed = record(paper_read_failed_code, paper_read_failed_message);
const CommandError not_damaged = record(paper_not_damaged_code, paper_not_damaged_message);
const CommandError evidence_blocks = record(signed_source_invalid_code, evidence_review_message);

// "CODE: message", or "accepted", so that a failing case shows both records.
std::string describe(const std::optional<CommandError>& refusal) {
  return refusal ? refusal->code + ": " + refusal->message : "accepted";
}
// Drops the value of a success, so results of different types, such as StoredPaper and Paper, can
// be compared with each other.
template <class T>
std::string outcome(const Result<T, CommandError>& result) {
  return describe(result ? std::nullopt : std::optional(result.error()));
}

std::string read_refusal(std::string_view bytes, const StatementKindDescriptor& kind) {
  return outcome(read_statement_paper(bytes, kind));
}

struct ReadingCase {
  std::string name;
  std::string bytes;
  StatementKindDescriptor kind;
  std::optional<CommandError> refusal;
};

// Stored texts in each form, and their refusals.
std::vector<ReadingCase> reading_cases() {
  const std::string groups_paper = [] {
    Paper paper;
    ExpensePaperGroup group;
    group.group_id = "donations";
    group.name = "Donations";
    group.account_codes = {"6000"};
    paper.expense_groups.push_back(group);
    return compact(paper_to_value(paper));
  }();
  // Null is enough to make the paper legacy, since the wrapper check asks only whether the member
  // is there.
  const std::string legacy_paper = plain_paper(R"("legacyAlignmentPopulation":null)");
  // The expected sentence is taken from the check itself, so the case proves that it is passed on,
  // not how it is worded. The dereference relies on the check refusing a plain paper.
  const std::string signed_message = *import::check_signed_source_retention(*json::read_strict_json_value(plain_paper()));
  // In the repeated-key case column 10, counted from 1, is the closing quote of the second "a" in
  // {"a":1,"a":2}. The cases without a paper name their member papers: the count of two is then
  // right and only the name is wrong, which ends as PAPER_UNREADABLE for the expense wrapper and
  // PAPER_READ_FAILED for the signed one. A third member splits the same way.
  return std::vector<ReadingCase>{
      {"zero bytes", "", revenue, record(paper_json_invalid_code, "EOF while parsing a value at line 1 column 0")},
      {"a repeated key", R"({"a":1,"a":2})", revenue,
       record(paper_json_invalid_code, "Duplicate JSON object key is not supported at line 1 column 10")},
      {"a plain paper", plain_paper(), revenue, std::nullopt},
      {"the expense wrapper", wrapper(expense_groups_schema, groups_paper), expenses, std::nullopt},
      {"the expense wrapper in a revenue window", wrapper(expense_groups_schema, groups_paper), revenue, unreadable},
      {"the expense wrapper with a third member", wrapper(expense_groups_schema, groups_paper, R"("note":"")"),
       expenses, unreadable},
      {"the expense wrapper without its paper", R"({"schema":"ledvik.expensePaper.v2-groups","papers":{}})", expenses,
       unreadable},
      {"the expense wrapper with inconsistent groups",
       wrapper(expense_groups_schema, compact(paper_to_value([] {
                 // Without account codes the paper still decodes, so the refusal comes from the
                 // group check with its own code and not as PAPER_UNREADABLE.
                 Paper paper;
                 ExpensePaperGroup group;
                 group.group_id = "donations";
                 group.name = "Donations";  // no account codes
                 paper.expense_groups.push_back(group);
                 return paper;
               }()))),
       expenses, record(expense_groups_invalid_code, expense_groups_invalid_message)},
      {"a signed wrapper with a third member", wrapper(signed_source_schema, plain_paper(), R"("note":"")"), revenue,
       read_failed},
      {"a signed wrapper without paper", R"({"schema":"ledvik.statementPaper.v2-signed-source","papers":{}})", revenue,
       read_failed},
      {"a signed wrapper whose paper is legacy", wrapper(signed_source_schema, legacy_paper), revenue, read_failed},
      {"a legacy wrapper whose paper is not", wrapper(legacy_alignment_schema, plain_paper()), revenue, read_failed},
      {"a signed wrapper whose paper lost its population", wrapper(signed_source_schema, plain_paper()), revenue,
       record(signed_source_invalid_code, signed_message)},
      {"a legacy occurrence deep in a plain paper",
       plain_paper(R"("debits":[{"id":"d1","sourceLegacyOccurrence":{"row":1}}])"), revenue,
       record(legacy_source_invalid_code, core::legacy_artifacts_message)},
      {"a signed key in a plain paper", plain_paper(R"("signedSourcePopulation":{})"), revenue,
       record(signed_source_unsupported_code, core::signed_artifacts_message)},
      {"a legacy and a signed key: legacy first",
       plain_paper(R"("signedSourcePopulation":{},"legacyAlignmentAccountScope":[])"), revenue,
       record(legacy_source_invalid_code, core::legacy_artifacts_message)},
      {"a paper that does not decode", plain_paper(R"("title":5)"), revenue, unreadable},
      {"an array", "[1,2]", revenue, unreadable},
      {"another schema taken as a plain paper", plain_paper(R"("schema":"ledvik.somethingElse.v1")"), revenue,
       std::nullopt},
  };
}

TEST(ReadStatementPaper, EachFormAndItsRefusals) {
  for (const ReadingCase& c : reading_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_refusal(c.bytes, c.kind), describe(c.refusal));
  }
}

// The paper alone is read without a document only from text whose decoded
// names and texts can hold no marker: escapes that spell a marker or the
// wrapper schema still reach the document's checks.
TEST(ReadStatementPaper, ThePaperAloneAgreesWithTheWholeReading) {
  std::vector<ReadingCase> cases = reading_cases();
  const std::string plain = plain_paper();
  const auto with_member = [&](const std::string& member) { return "{" + member + "," + plain.substr(1); };
  const std::vector<ReadingCase> escaped = {
      {"a signed key spelt with an escape", with_member(R"("\u0073ignedSourcePopulation":{})"), revenue,
       record(signed_source_unsupported_code, core::signed_artifacts_message)},
      {"a legacy key spelt with an escape", with_member(R"("sourceLeg\u0061cyOccurrence":1)"), revenue,
       record(legacy_source_invalid_code, core::legacy_artifacts_message)},
      {"a signed schema spelt with an escape", with_member(R"("schema":"ledvik.auditSample.v2-sign\u0065d-x")"),
       revenue, record(signed_source_unsupported_code, core::signed_artifacts_message)},
      {"the expense schema spelt with an escape beside a whole paper",
       with_member(R"("schema":"ledvik.expensePaper.v2-group\u0073")"), expenses, unreadable},
      {"the expense schema beside a whole paper", with_member(R"("schema":"ledvik.expensePaper.v2-groups")"),
       expenses, unreadable},
      {"a title with a control escape", plain_paper(R"("title":"Sales\u0007")"), revenue, std::nullopt},
      {"a title with a quote and a line break", plain_paper(R"("title":"\"Sales\"\n")"), revenue, std::nullopt},
      {"assigned and legacy words in a title", plain_paper(R"("title":"assigned legacy sales")"), revenue,
       std::nullopt},
  };
  cases.insert(cases.end(), escaped.begin(), escaped.end());
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = read_statement_paper(c.bytes, c.kind);
    auto alone = read_statement_paper_alone(c.bytes, c.kind);
    EXPECT_EQ(outcome(alone), describe(c.refusal));
    // The line above holds the short way to the expected outcome; this one holds the long way to
    // the same.
    EXPECT_EQ(outcome(alone), outcome(whole));
    if (!c.refusal) {
      ASSERT_TRUE(alone && whole);
      EXPECT_TRUE(*alone == whole->paper);
    }
  }
}

TEST(ReadStatementPaper, GivesThePaperAndTheDocumentAsParsed) {
  Paper paper;
  paper.title = "Occurrence";
  // One group makes paper_document_value write the expense wrapper; the schema found at the end
  // confirms it.
  paper.expense_groups.push_back({std::nullopt, "g", "Group", {"6000"}, Paper{}});
  const std::string bytes = compact(paper_document_value(paper));
  auto read = read_statement_paper(bytes, expenses);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->paper, paper);
  EXPECT_EQ(read->document, *json::read_strict_json_value(bytes));
  EXPECT_TRUE(read->document.find("schema") != nullptr);
}

TEST(PaperFiles, NamesBesideThePaper) {
  const fs::path paper = fs::path("/papers/engagements/Acme-2025-02-28") / "revenue-paper.json";
  EXPECT_EQ(backup_paper_path(paper, revenue), "/papers/engagements/Acme-2025-02-28/revenue-paper.json.bak");
  EXPECT_EQ(corrupt_paper_path(paper, revenue), "/papers/engagements/Acme-2025-02-28/revenue-paper.json.corrupt");
  // The path names the revenue paper, but the kind decides: only the folder of the path is used.
  EXPECT_EQ(backup_paper_path(paper, expenses).filename(), "operating-expenses-paper.json.bak");
}

TEST(PaperFiles, SetAsideNamesAreStampedAndCounted) {
  TempFolder folder;
  const fs::path paper = folder / "revenue-paper.json";
  const std::string stem = "revenue-paper.json.corrupt";
  EXPECT_EQ(set_aside_stamp(fixed_clock), "20250131T081500Z");
  // One hour before 1970 is a negative count and is raised to 0, the same stamp as the epoch
  // itself.
  EXPECT_EQ(set_aside_stamp(std::chrono::sys_days{std::chrono::year{1969} / 12 / 31} + 23h), "19700101T000000Z");
  EXPECT_EQ(set_aside_stamp(std::chrono::system_clock::time_point{}), "19700101T000000Z");

  // Choosing a name creates nothing. The lines between the checks take the last name with a file,
  // a folder and a link, which pushes the counter to -2, -3 and -4.
  EXPECT_EQ(set_aside_damaged_paper(paper, stem, fixed_clock), folder / "revenue-paper.json.corrupt-20250131T081500Z");
  write_text(folder / "revenue-paper.json.corrupt-20250131T081500Z", "x");
  EXPECT_EQ(set_aside_damaged_paper(paper, stem, fixed_clock), folder / "revenue-paper.json.corrupt-20250131T081500Z-2");
  fs::create_directory(folder / "revenue-paper.json.corrupt-20250131T081500Z-2");  // a folder takes the name too
  EXPECT_EQ(set_aside_damaged_paper(paper, stem, fixed_clock), folder / "revenue-paper.json.corrupt-20250131T081500Z-3");
  // The link's target does not exist, so a test that followed links would call the name free;
  // symlink_status sees the link itself.
  fs::create_symlink(folder / "nowhere", folder / "revenue-paper.json.corrupt-20250131T081500Z-3");
  EXPECT_EQ(set_aside_damaged_paper(paper, stem, fixed_clock), folder / "revenue-paper.json.corrupt-20250131T081500Z-4");
}

TEST(PaperFiles, DamagedPapersMoveAsideWithoutReplacingEarlierOnes) {
  TempFolder folder;
  const fs::path paper = folder / "revenue-paper.json";
  const fs::path corrupt = folder / "revenue-paper.json.corrupt";
  // The same time is used for each move, so the third paper collides with the stamp of the second
  // and needs -2.
  for (const std::string content : {"first", "second", "third"}) {
    write_text(paper, content);
    move_damaged_paper_aside(paper, revenue, fixed_clock);
    EXPECT_FALSE(fs::exists(paper));
  }
  EXPECT_EQ(platform::testing::read_text(corrupt), "first");
  EXPECT_EQ(platform::testing::read_text(folder / "revenue-paper.json.corrupt-20250131T081500Z"), "second");
  EXPECT_EQ(platform::testing::read_text(folder / "revenue-paper.json.corrupt-20250131T081500Z-2"), "third");
  move_damaged_paper_aside(paper, revenue, fixed_clock);  // no paper: nothing happens, nothing reported
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

TEST(EvidenceNeedingReview, MarkersOfThePaperAndItsBackup) {
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::string> backup;  // none: no backup
    bool needs_review;
  };
  // Several texts are cut off on purpose: markers are searched in the raw bytes, so they count
  // even where parsing fails. A lone { is damage without evidence. schemaVersion 9 counts and 90
  // does not, so a leading 9 is not enough. A repeated key in the backup does not count, since
  // only the paper's own bytes are parsed for one.
  const std::vector<Case> cases = {
      {"the paper's legacy marker", R"({"legacyAlignmentPopulation": )", std::nullopt, true},
      {"the backup's legacy marker", "{", R"({"x": "legacy-alignment"})", true},
      {"schemaVersion 9", R"({"schemaVersion": 9, )", std::nullopt, true},
      {"schemaVersion 90", R"({"schemaVersion": 90, )", std::nullopt, false},
      {"a duplicate key", R"({"title":"a","title":"b"})", std::nullopt, true},
      {"the backup's signed marker", "{", R"({"signedAmountBasis": {}})", true},
      {"a clean backup", "{", plain_paper(), false},
      {"zero bytes, no backup", "", std::nullopt, false},
      {"a backup that is itself damaged JSON", "{", R"({"a":1,"a":2})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path paper = folder / "revenue-paper.json";
    if (c.backup) write_text(folder / "revenue-paper.json.bak", *c.backup);
    EXPECT_EQ(has_evidence_needing_review(c.bytes, paper, revenue), c.needs_review);
  }
  TempFolder folder;  // a backup that cannot be read is skipped
  // A folder under the backup's name is no regular file, so the read fails and the backup counts
  // as absent.
  fs::create_directory(folder / "revenue-paper.json.bak");
  EXPECT_FALSE(has_evidence_needing_review("{", folder / "revenue-paper.json", revenue));
}

TEST(RecoveryEvidence, StatesOfAPapersFiles) {
  const std::string bad_difference_paper = [] {
    Paper paper;
    SampleTransaction line;
    line.id = "c1";
    // The paper decodes, but this difference fails the amount check, so paper_is_readable is false
    // and a recovery may go on.
    line.difference = "1,000.00";
    paper.credits.push_back(line);
    return compact(paper_to_value(paper));
  }();
  struct Case {
    std::string name;
    std::optional<std::string> paper;
    std::optional<std::string> corrupt;
    std::optional<std::string> backup;
    std::optional<CommandError> refusal;
  };
  // The readable paper is refused for having nothing to restore. A damaged one is blocked by a
  // marker in its backup alone. The signed key sits in valid JSON: reading refuses it, so it
  // passes as damaged, and the evidence check then stops the recovery.
  const std::vector<Case> cases = {
      {"missing, nothing moved aside", std::nullopt, std::nullopt, std::nullopt, not_damaged},
      {"missing, moved aside", std::nullopt, "{", std::nullopt, std::nullopt},
      {"readable", plain_paper(), std::nullopt, std::nullopt, not_damaged},
      {"readable with an invalid sample difference", bad_difference_paper, std::nullopt, std::nullopt, std::nullopt},
      {"damaged", "{", std::nullopt, plain_paper(), std::nullopt},
      {"damaged with a legacy backup", "{", std::nullopt, plain_paper(R"("legacyAlignmentPopulation":null)"),
       evidence_blocks},
      {"damaged by a repeated key", R"({"title":"a","title":"b"})", std::nullopt, std::nullopt, evidence_blocks},
      {"a plain paper with a signed key", plain_paper(R"("signedSourcePopulation":{})"), std::nullopt, std::nullopt,
       evidence_blocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path paper = folder / "revenue-paper.json";
    if (c.paper) write_text(paper, *c.paper);
    if (c.corrupt) write_text(folder / "revenue-paper.json.corrupt", *c.corrupt);
    if (c.backup) write_text(folder / "revenue-paper.json.bak", *c.backup);
    EXPECT_EQ(outcome(check_recovery_evidence(paper, revenue)), describe(c.refusal));
  }
  TempFolder folder;  // a paper that is there but cannot be read
  // The name exists but is no regular file, so the failure is not NotFound and the answer is a
  // read failure, not PAPER_NOT_DAMAGED.
  fs::create_directory(folder / "revenue-paper.json");
  EXPECT_EQ(outcome(check_recovery_evidence(folder / "revenue-paper.json", revenue)), describe(read_failed));
}

TEST(InspectPaperFiles, MovesTheDamagedPaperAsideOnlyWhenRecoveryMayProceed) {
  {
    TempFolder folder;
    const fs::path paper = folder / "revenue-paper.json";
    write_text(paper, "{");
    ASSERT_TRUE(inspect_paper_files(paper, revenue, fixed_clock));
    EXPECT_FALSE(fs::exists(paper));
    EXPECT_EQ(platform::testing::read_text(folder / "revenue-paper.json.corrupt"), "{");
  }
  {
    TempFolder folder;  // an earlier damaged paper keeps its name; this one gets a dated one
    const fs::path paper = folder / "revenue-paper.json";
    write_text(paper, "damaged again");
    write_text(folder / "revenue-paper.json.corrupt", "damaged first");
    // Passing fixed_clock makes the stamped name known in advance; the overload without a time
    // would use the current second.
    ASSERT_TRUE(inspect_paper_files(paper, revenue, fixed_clock));
    EXPECT_FALSE(fs::exists(paper));
    EXPECT_EQ(platform::testing::read_text(folder / "revenue-paper.json.corrupt"), "damaged first");
    EXPECT_EQ(platform::testing::read_text(folder / "revenue-paper.json.corrupt-20250131T081500Z"), "damaged again");
  }
  {
    TempFolder folder;  // evidence stays where it is
    const fs::path paper = folder / "revenue-paper.json";
    write_text(paper, R"({"title":"a","title":"b"})");
    // The evidence check refuses before any rename, so the paper stays and no .corrupt file
    // appears.
    auto inspected = inspect_paper_files(paper, revenue, fixed_clock);
    ASSERT_FALSE(inspected);
    EXPECT_EQ(inspected.error(), evidence_blocks);
    EXPECT_TRUE(fs::exists(paper));
    EXPECT_FALSE(fs::exists(folder / "revenue-paper.json.corrupt"));
  }
  {
    TempFolder folder;  // already moved aside
    write_text(folder / "revenue-paper.json.corrupt", "{");
    // With no paper, the .corrupt file counts as an earlier move, so inspecting again succeeds
    // without a rename.
    EXPECT_TRUE(inspect_paper_files(folder / "revenue-paper.json", revenue, fixed_clock));
  }
}

TEST(PaperFiles, SharedErrorRecords) {
  // The sentences are written out again, so a change of wording in either place fails here.
  EXPECT_EQ(stale_paper_error(),
            record("PAPER_REVISION_CONFLICT",
                   "This working paper has been changed since you opened it. Please open the latest version before "
                   "continuing."));
  EXPECT_EQ(no_saved_paper_error(),
            record("ENGAGEMENT_DECODE_FAILED",
                   "No saved paper was found for this client and year end on this machine. Check the name and date "
                   "match the paper you saved."));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
