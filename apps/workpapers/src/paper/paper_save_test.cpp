/*
 * Saves statement papers into a scratch folder and checks both the outcome returned and the files
 * left behind. Each test works through an Engagement, which writes a valid engagement.json, turns
 * results into one comparable text and gives the paths and names in the folder. A paper carries
 * the revision its editor claims to have loaded, so the saves of a test depend on their order: an
 * accepted one raises the revision that the next must carry. Two tests fork, one to hold the locks
 * in another process and one to kill a save part-way, and the parent then examines what the child
 * left.
 */
#include "paper/paper_save.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "paper/expense_groups.hpp"
#include "paper/paper_document.hpp"
#include "ppe_money/ppe_money.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2026-02-28";

// The file's bytes, or a text no file holds when it cannot be read.
std::string text_of(const fs::path& path) {
  return program_kit::test_support::read_text(path).value_or("<unreadable " + path.filename().string() + ">");
}

// These also serve as default arguments in Engagement, so a test that names no kind works on the
// revenue paper.
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor expenses = statement_kind_descriptor(StatementKind::operating_expenses);
const StatementKindDescriptor cost_of_sales = statement_kind_descriptor(StatementKind::cost_of_sales);

// The expected outcomes have the "CODE|message" form that Engagement::save returns, so a change to
// either the code or the message fails the comparison.
const std::string stale =
    "PAPER_REVISION_CONFLICT|This working paper has been changed since you opened it. Please open the latest "
    "version before continuing.";
const std::string unreadable = "PAPER_UNREADABLE|" + std::string(paper_unreadable_message);
const std::string write_failed =
    "ENGAGEMENT_WRITE_FAILED|The engagement could not be saved. Please try saving again, and if it keeps failing, "
    "keep the file you were working from.";
const std::string no_engagement =
    "ENGAGEMENT_DECODE_FAILED|No saved paper was found for this client and year end on this machine. Check the "
    "name and date match the paper you saved.";

// Only the client name varies. Another name gives an engagement that is well formed and has the
// right year end, so a refusal can be put down to the client alone.
std::string engagement_text(std::string_view name = client) {
  return R"({"clientName":")" + std::string(name) + R"(","yearEnd":"2026-02-28","framework":"ifrs",)"
         R"("accountingSystem":"sage","materiality":{"overall":"500000","performance":"375000","clearlyTrivial":)"
         R"("25000","workingPaperRef":"10.60"},"preparer":{"initials":"AB","fullName":"Anna Botha"},)"
         R"("preparedOn":"2026-03-01","revision":3})";
}

// A scratch folder holding one valid engagement and no papers. Members are initialised in the
// order they are declared and each path is built from the one before, so home must stay ahead of
// root and root ahead of folder.
struct Engagement {
  ScratchHome home{"workpapers"};
  fs::path root = home.papers();
  fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  Engagement() { write_text(folder / "engagement.json", engagement_text()); }

  [[nodiscard]] fs::path path(const StatementKindDescriptor& kind = revenue) const { return folder / kind.paper_file; }
  [[nodiscard]] fs::path backup(const StatementKindDescriptor& kind = revenue) const {
    return backup_paper_path(path(kind), kind);
  }

  // "rev N" for a save, else "CODE|message".
  std::string save(Paper paper, const StatementKindDescriptor& kind = revenue) const {
    // The paper came in by value, so moving it on leaves the test's own paper whole, ready to be
    // given another revision and saved again.
    auto saved = save_statement_paper(root, client, year_end, std::move(paper), kind);
    if (!saved) return saved.error().code + "|" + saved.error().message;
    return "rev " + std::to_string(saved->revision);
  }

  // The stored paper's revision as read back, or the reading's outcome.
  std::string stored(const StatementKindDescriptor& kind = revenue) const {
    // A reading has three outcomes: an error, a success that holds no paper ("none"), and a
    // success with a paper. A missing file is therefore not an error.
    auto read = read_stored_paper(path(kind), kind);
    if (!read) return read.error().code + "|" + read.error().message;
    if (!*read) return "none";
    return "rev " + std::to_string((*read)->revision);
  }

  // Every name in the folder, for "nothing touched".
  [[nodiscard]] std::set<std::string> names() const {
    // Directory order is unspecified; a set sorts the names, so two listings can be compared
    // directly.
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
  }
};

// The revision is the one the save expects to find stored, not the one it will write: paper_at(0)
// is a first save and is stored as revision 1.
Paper paper_at(std::uint32_t revision) {
  Paper paper;
  paper.reference = "700";
  paper.title = "Revenue";
  paper.revision = revision;
  return paper;
}

// Reads the revision from either stored form: a wrapped document keeps the paper under "paper", a
// bare one has its keys at the top. ASSERT macros need a function returning void, so a missing
// number is recorded with EXPECT and 0 is returned.
std::uint32_t revision_in(const std::string& bytes) {
  auto value = json::read_strict_json_value(bytes);
  EXPECT_TRUE(value);
  const json::Value* paper = value->find("paper");
  const json::Value& bare = paper != nullptr ? *paper : *value;
  const json::Value* revision = bare.find("revision");
  const std::uint64_t* number = revision != nullptr ? revision->as_unsigned() : nullptr;
  EXPECT_NE(number, nullptr) << bytes;
  return number != nullptr ? static_cast<std::uint32_t>(*number) : 0;
}

TEST(SaveStatementPaper, RevisionsRiseAndThePreviousSaveIsTheBackup) {
  Engagement e;
  EXPECT_EQ(e.save(paper_at(0)), "rev 1");
  EXPECT_FALSE(fs::exists(e.backup())) << "a first save keeps no backup";
  const std::string first = text_of(e.path());
  EXPECT_EQ(revision_in(first), 1u);
  EXPECT_EQ(json::read_strict_json_value(first)->find("schema"), nullptr) << "a plain paper is stored bare";
  // Reading the stored text and writing it again must give the same bytes, so the file is already
  // in the writer's own form and loses nothing on the way through.
  EXPECT_EQ(first, *json::to_pretty_text(paper_document_value(*paper_from_text(first))))
      << "pretty, keys in byte order";

  EXPECT_EQ(e.save(paper_at(1)), "rev 2");
  EXPECT_EQ(text_of(e.backup()), first);
  EXPECT_EQ(e.stored(), "rev 2");
  EXPECT_EQ(e.save(paper_at(2)), "rev 3");
  EXPECT_EQ(e.save(paper_at(3)), "rev 4");

  // A paper loaded at 3 after another save stored 4.
  const std::string fourth = text_of(e.path());
  const std::string third = text_of(e.backup());
  // The stored revision is 4, so 3 is behind and 5 is ahead, and both are refused: the check is
  // for equality, not for being older. Both files are compared afterwards because a refused save
  // must not replace the backup either.
  EXPECT_EQ(e.save(paper_at(3)), stale);
  EXPECT_EQ(e.save(paper_at(5)), stale);
  EXPECT_EQ(text_of(e.path()), fourth);
  EXPECT_EQ(text_of(e.backup()), third);

  // No stored paper expects revision 0.
  EXPECT_EQ(e.save(paper_at(5), cost_of_sales), stale);
  EXPECT_FALSE(fs::exists(e.path(cost_of_sales)));
  EXPECT_EQ(e.stored(cost_of_sales), "none");
}

TEST(SaveStatementPaper, TheEngagementMustBeThisOne) {
  struct Case {
    std::string name;
    std::string engagement;  // empty: no engagement.json
  };
  const std::vector<Case> cases = {
      {"no engagement file", ""},
      {"an engagement of another client", engagement_text("Other Trading")},
      {"an engagement that is not JSON", "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engagement e;
    // The fixture has already written a valid engagement, which has to go first or the case
    // without a file would save normally.
    fs::remove(e.folder / "engagement.json");
    if (!c.engagement.empty()) write_text(e.folder / "engagement.json", c.engagement);
    EXPECT_EQ(e.save(paper_at(0)), no_engagement);
    EXPECT_FALSE(fs::exists(e.path()));
  }
  Engagement e;
  // The slashes would act as folder separators in a path. Such a year end gets the same outcome as
  // a missing engagement, not an error of its own.
  auto unsafe = save_statement_paper(e.root, client, "2026/02/28", paper_at(0), revenue);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().code + "|" + unsafe.error().message, no_engagement);
}

// A child process holds the engagement locks while the parent tries to save. Two pipes fix the
// order: the child's byte on ready says the locks are held, and the parent closing release lets
// the child end. The refused save reports the stale outcome and writes no paper.
TEST(SaveStatementPaper, ALockHeldByAnotherProcessRefusesAtOnce) {
  Engagement e;
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    // The child leaves through _exit, which runs no destructors, so its copy of the fixture does
    // no clean-up in the folder the parent is still using, and the locks end with the process
    // itself.
    auto locks = papers::open_engagement_locks(e.folder);
    // A failure to lock is sent as '0', so the parent stops at an assertion and does not go on to
    // test a lock that nobody holds.
    const char flag = locks ? '1' : '0';
    (void)!::write(ready[1], &flag, 1);
    char ignored;
    (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char flag = 0;
  // Blocks until the child has reported. The parent has closed its own writing end, so if the
  // child dies first the read returns 0 and the assertion fails, where it would otherwise wait for
  // ever.
  ASSERT_EQ(::read(ready[0], &flag, 1), 1);
  ASSERT_EQ(flag, '1');
  EXPECT_EQ(e.save(paper_at(0)), stale);
  EXPECT_FALSE(fs::exists(e.path()));
  ::close(release[1]);
  // Closing release only lets the child go; it must also be waited for, or the next save could
  // meet locks that are still held.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  EXPECT_EQ(e.save(paper_at(0)), "rev 1") << "the lock went with the other process";
}

TEST(SaveStatementPaper, TheRevisionNeverWrapsAround) {
  Engagement e;
  // The paper is written straight to disk at 4294967295, the largest revision the type holds. One
  // more would wrap to 0, the revision that stands for no stored paper, so the save is refused. No
  // backup and no other new name appear, so the refusal leaves the folder as it was.
  const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  write_text(e.path(), *json::to_pretty_text(paper_document_value(paper_at(last))));
  const std::string bytes = text_of(e.path());
  EXPECT_EQ(e.stored(), "rev 4294967295");
  EXPECT_EQ(e.save(paper_at(last)), write_failed);
  EXPECT_EQ(text_of(e.path()), bytes);
  EXPECT_FALSE(fs::exists(e.backup()));
  EXPECT_EQ(e.names(), (std::set<std::string>{"engagement.json", "revenue-paper.json"}));
}

TEST(SaveStatementPaper, ABackupThatCannotBeKeptRefusesTheSave) {
  Engagement e;
  ASSERT_EQ(e.save(paper_at(0)), "rev 1");
  const std::string first = text_of(e.path());
  // A file cannot be renamed over a folder, and the entry inside keeps this one from being removed
  // as if it were empty.
  fs::create_directories(e.backup() / "inside");  // a folder where the backup goes
  EXPECT_EQ(e.save(paper_at(1)), write_failed);
  // The paper must still be the first save's, which means the backup has to succeed before the new
  // paper takes the old one's place.
  EXPECT_EQ(text_of(e.path()), first);
  EXPECT_TRUE(fs::is_directory(e.backup() / "inside"));
  EXPECT_EQ(e.names(), (std::set<std::string>{"engagement.json", "revenue-paper.json", "revenue-paper.json.bak"}))
      << "no temporary name left";
}

// ---- Incoming checks -----------------------------------------------------------

SampleTransaction row(std::string id, std::string account) {
  SampleTransaction line;
  line.id = std::move(id);
  line.side = "credits";
  line.account = std::move(account);
  line.amount = "100.00";
  return line;
}

ExpensePaperGroup group(std::string id, std::string code) {
  ExpensePaperGroup g;
  g.group_id = std::move(id);
  // The name is built from group_id because id has already been moved from at this point.
  g.name = "Group " + g.group_id;
  g.account_codes = {std::move(code)};
  return g;
}

// Each paper breaks one rule and is saved as a first save into a fresh engagement, so neither a
// stale revision nor an earlier case can account for the refusal. The code and message of the
// failed check must come through unchanged.
TEST(SaveStatementPaper, IncomingRefusalsPassThroughAndTouchNothing) {
  Paper bad_difference = paper_at(0);
  bad_difference.credits.push_back(row("c1", "4000"));
  // A decimal comma is not accepted in an amount. The row's own amount is well formed, so the
  // difference is what gets refused.
  bad_difference.credits.back().difference = "12,5";

  Paper revenue_programme = paper_at(0);
  revenue_programme.expense_program = ExpenseProgram{};
  revenue_programme.expense_program->template_id = "general";
  revenue_programme.expense_program->applied_templates = {"general"};
  revenue_programme.expense_program->section18a = "no";

  Paper repeated_group = paper_at(0);
  // The two groups have different account codes; sharing the id is enough to refuse them.
  repeated_group.expense_groups = {group("g1", "6000"), group("g1", "6100")};

  Paper stray_legacy = paper_at(0);
  stray_legacy.credits.push_back(row("c1", "4000"));
  // The occurrence is default-constructed: its presence without a population is what counts, not
  // its contents.
  stray_legacy.credits.back().source_legacy_occurrence = core::LegacyOccurrence{};

  Paper stray_signed = paper_at(0);
  stray_signed.debits.push_back(row("d1", "4000"));
  stray_signed.debits.back().source_signed_occurrence = core::SignedOccurrence{};

  // Evidence is also looked for inside reconciliation JSON handed over from elsewhere. Here the
  // marker is an object key; in the legacy paper below it is a version value, one level further
  // down in an array.
  Paper signed_handover = paper_at(0);
  signed_handover.planner_reconciliation = {json::Value(json::Object{{"signedAmountBasis", json::Value(1)}})};
  Paper legacy_handover = paper_at(0);
  legacy_handover.planner_reconciliation = {
      json::Value(json::Array{json::Value(json::Object{{"version", json::Value("v2-legacy-alignment")}})})};

  struct Case {
    std::string name;
    Paper paper;
    StatementKindDescriptor kind;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"a sample difference that is no amount", bad_difference, revenue,
       std::string(sample_amount_invalid_code) + "|" + std::string(sample_amount_invalid_message)},
      {"an expense programme on revenue", revenue_programme, revenue,
       std::string(expense_program_unsupported_code) + "|" + std::string(expense_program_unsupported_message)},
      {"a repeated group id", repeated_group, expenses,
       std::string(expense_groups_invalid_code) + "|" + std::string(expense_groups_invalid_message)},
      {"legacy evidence without its population", stray_legacy, revenue,
       "SIGNED_SOURCE_INVALID|" + std::string(core::legacy_artifacts_message)},
      {"signed evidence without its population", stray_signed, revenue,
       "SIGNED_SOURCE_INVALID|" + std::string(core::signed_artifacts_message)},
      {"a signed key in a handed-over reconciliation", signed_handover, revenue,
       "SIGNED_SOURCE_INVALID|" + std::string(core::signed_artifacts_message)},
      {"a legacy schema in a handed-over reconciliation", legacy_handover, revenue,
       "SIGNED_SOURCE_INVALID|" + std::string(core::legacy_artifacts_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engagement e;
    EXPECT_EQ(e.save(c.paper, c.kind), c.outcome);
    EXPECT_EQ(e.names(), std::set<std::string>{"engagement.json"});
  }
}

// Marker words inside texts are no evidence: the paper saves, and what is
// stored is its document written pretty, bare or wrapped.
TEST(SaveStatementPaper, MarkerWordsInTextsAreStoredAsTheyAre) {
  Paper worded = paper_at(0);
  worded.title = "legacy-alignment of signedSourcePopulation";
  worded.credits.push_back(row("c1", "4000"));
  // The quotes and the line break need escaping in JSON, so this text also has to survive writing
  // and reading, not just the search for markers.
  worded.credits.back().description = "ledvik.auditSample.v2-signed-x \"quoted\"\n";
  Paper grouped = paper_at(0);
  grouped.expense_groups = {group("g1", "6000")};
  grouped.planner_reconciliation = {json::Value(json::Object{{"note", json::Value("sourceLegacyOccurrence")}})};
  for (const auto& [paper, kind] : {std::pair{worded, revenue}, std::pair{grouped, expenses}}) {
    SCOPED_TRACE(paper.title);
    Engagement e;
    EXPECT_EQ(e.save(paper, kind), "rev 1");
    Paper next = paper;
    next.revision = 1;
    EXPECT_EQ(e.save(next, kind), "rev 2");
    // The expected document is the submitted paper with nothing but its revision changed, so the
    // comparison would show any other alteration made by the save.
    next.revision = 2;
    EXPECT_EQ(text_of(e.path(kind)), *json::to_pretty_text(paper_document_value(next)));
  }
}

TEST(SaveStatementPaper, RemovedGroupsMustMoveToHistory) {
  Engagement e;
  Paper paper = paper_at(0);
  paper.expense_groups = {group("g1", "6000"), group("g2", "6100")};
  EXPECT_EQ(e.save(paper, expenses), "rev 1");
  auto stored = json::read_strict_json_value(text_of(e.path(expenses)));
  EXPECT_EQ(*stored->find("schema")->as_text(), expense_groups_schema);

  // g2 is now in neither the live nor the retired list, so its saved work would vanish. The
  // revision is right, which leaves the missing group as the reason for refusal.
  Paper dropped = paper_at(1);
  dropped.expense_groups = {group("g1", "6000")};
  EXPECT_EQ(e.save(dropped, expenses),
            "EXPENSE_GROUP_HISTORY_REQUIRED|Removed expense groups must retain their saved work in history.");
  EXPECT_EQ(e.stored(expenses), "rev 1");

  // This still carries revision 1: the refused save stored nothing, so 1 remains the revision to
  // match.
  Paper retired = dropped;
  retired.retired_expense_groups = {group("g2", "6100")};
  EXPECT_EQ(e.save(retired, expenses), "rev 2");

  // The retired group alone still keeps the grouped schema; an id may move back.
  Paper only_retired = paper_at(2);
  only_retired.retired_expense_groups = {group("g1", "6000"), group("g2", "6100")};
  EXPECT_EQ(e.save(only_retired, expenses), "rev 3");
  stored = json::read_strict_json_value(text_of(e.path(expenses)));
  EXPECT_EQ(*stored->find("schema")->as_text(), expense_groups_schema);
  // g2 returns from the retired list to the live one while g1 stays retired. Both ids are still
  // present somewhere in the paper, which is what the history rule asks for.
  Paper back = paper_at(3);
  back.expense_groups = {group("g2", "6100")};
  back.retired_expense_groups = {group("g1", "6000")};
  EXPECT_EQ(e.save(back, expenses), "rev 4");
}

// ---- Legacy source proof ---------------------------------------------------------

using LegacyLedger = import::testing::LegacyLedgerFile;

TEST(SaveStatementPaper, ALegacyProofIsRevenueOnlyAndNeverReplaced) {
  Engagement e;
  const LegacyLedger ledger(e.root / "ledgers" / "ledger.xls");
  const LegacyLedger copy(e.root / "ledgers" / "copy.xls");  // the same bytes elsewhere

  // Nothing is stored for this kind, so 0 would be accepted and 7 would be stale. Both get the
  // same refusal, so the kind is checked ahead of the revision.
  for (const std::uint32_t revision : {0u, 7u}) {
    Paper other_kind = paper_at(revision);
    other_kind.legacy_alignment_population = ledger.population;
    EXPECT_EQ(e.save(other_kind, cost_of_sales),
              "LEGACY_SOURCE_UNSUPPORTED|Legacy source proof is currently supported by Revenue only.");
  }
  EXPECT_FALSE(fs::exists(e.path(cost_of_sales)));

  Paper legacy_only = paper_at(0);
  legacy_only.legacy_alignment_population = ledger.population;
  EXPECT_EQ(e.save(legacy_only), "rev 1");
  auto stored = json::read_strict_json_value(text_of(e.path()));
  EXPECT_EQ(*stored->find("schema")->as_text(), legacy_alignment_schema);

  const std::string replaced =
      "LEGACY_SOURCE_INVALID|A legacy paper cannot discard or replace its complete original source proof.";
  // The revision matches the stored one in this case and in the next, so the refusal comes from
  // the proof: first swapped for another, then left out altogether.
  Paper changed = legacy_only;
  changed.revision = 1;
  changed.legacy_alignment_population = copy.population;  // differs in its source path alone
  EXPECT_EQ(e.save(changed), replaced);
  Paper discarded = paper_at(1);
  EXPECT_EQ(e.save(discarded), replaced);
  EXPECT_EQ(e.stored(), "rev 1");

  // An unchanged proof may be saved again; the rule forbids replacing or dropping it, not further
  // work on the paper.
  Paper same = legacy_only;
  same.revision = 1;
  EXPECT_EQ(e.save(same), "rev 2");
  EXPECT_EQ(revision_in(text_of(e.backup())), 1u);
}

// ---- Damaged stored papers ---------------------------------------------------------

TEST(SaveStatementPaper, ADamagedStoredPaperIsSetAsideOnce) {
  Engagement e;
  write_text(e.path(), "{\"reference\":");
  EXPECT_EQ(e.save(paper_at(0)), unreadable);
  EXPECT_EQ(text_of(corrupt_paper_path(e.path(), revenue)), "{\"reference\":");
  EXPECT_FALSE(fs::exists(e.path()));
  const auto after_first = e.names();
  EXPECT_EQ(after_first, (std::set<std::string>{"engagement.json", "revenue-paper.json.corrupt"}));

  // The paper's own path is empty by now, which would normally allow a first save at revision 0.
  // The .corrupt file beside it keeps every one of these saves and the reading refused, so a new
  // paper cannot quietly take the damaged one's place.
  EXPECT_EQ(e.save(paper_at(0)), unreadable);
  EXPECT_EQ(e.save(paper_at(1)), unreadable);
  EXPECT_EQ(e.stored(), unreadable);
  EXPECT_EQ(e.names(), after_first);
}

TEST(SaveStatementPaper, DamageWithEvidenceStaysInPlaceForReview) {
  Engagement e;
  // Cut off like any damaged file, but it names a legacy population. That is enough for the file
  // to be left where it is, not moved to .corrupt.
  const std::string damaged = R"({"legacyAlignmentPopulation": )";
  write_text(e.path(), damaged);
  auto refused = save_statement_paper(e.root, client, year_end, paper_at(0), revenue);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, paper_json_invalid_code);
  auto direct = read_statement_paper(damaged, revenue);
  ASSERT_FALSE(direct);
  EXPECT_EQ(refused.error().message, direct.error().message) << "the reader's own error";
  EXPECT_EQ(text_of(e.path()), damaged);
  EXPECT_EQ(e.names(), (std::set<std::string>{"engagement.json", "revenue-paper.json"}));

  fs::remove(e.path());
  fs::create_directory(e.path());  // a folder in the paper's place cannot be read
  EXPECT_EQ(e.stored(), "PAPER_READ_FAILED|" + std::string(paper_read_failed_message));
  EXPECT_EQ(e.save(paper_at(0)), "PAPER_READ_FAILED|" + std::string(paper_read_failed_message));
}

TEST(SaveStatementPaper, AStoredPaperFailingTheAmountCheckIsCopiedAsideNotBackedUp) {
  Engagement e;
  // The difference "12." is stored in well-formed JSON, so the paper can be read and its revision
  // 3 still counts, though its amount fails the check. The save goes ahead as revision 4, and the
  // old bytes go under a name of their own so that the backup never holds a paper that fails the
  // checks.
  Paper bad = paper_at(3);
  bad.credits.push_back(row("c1", "4000"));
  bad.credits.back().difference = "12.";
  write_text(e.path(), *json::to_pretty_text(paper_document_value(bad)));
  const std::string old_bytes = text_of(e.path());

  EXPECT_EQ(e.save(paper_at(3)), "rev 4");
  EXPECT_FALSE(fs::exists(e.backup()));
  std::vector<std::string> aside;
  // The name ends in the time of the save, which the test cannot know, so the file is found by its
  // prefix and only the length of the 16-character stamp is compared.
  for (const auto& name : e.names()) {
    if (name.starts_with("revenue-paper.json.corrupt-")) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(text_of(e.folder / aside[0]), old_bytes);
  EXPECT_EQ(aside[0].size(), std::string("revenue-paper.json.corrupt-20260228T000000Z").size()) << aside[0];
  EXPECT_EQ(e.stored(), "rev 4");
}

// ---- A save killed part-way --------------------------------------------------------

// The size of the paper's temporary that `child` is writing, or none while it has none.
std::optional<std::uintmax_t> temporary_size(const fs::path& paper, pid_t child) {
  // For process 4242 this is "revenue-paper.json.4242-". The process id keeps out temporaries left
  // behind by children killed in earlier attempts.
  const std::string prefix = paper.filename().string() + "." + std::to_string(child) + "-";
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(paper.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    // The child may rename the file between the listing and this call. The error code then leaves
    // the entry out, where the throwing form would end the test.
    const std::uintmax_t size = fs::file_size(entry.path(), ec);
    if (!ec) return size;
  }
  return std::nullopt;
}

// Waits until `reached` holds or the child ends by itself (then true, with
// its status). The test's own bound: a save that neither reaches the point
// nor ends in two minutes is a failure, not a wait without end.
bool reach_or_end(pid_t child, int& status, const std::function<bool()>& reached) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    // Asked first, so a finished child is noticed even when the point was never seen. True means
    // the child has been reaped and its process id must not be killed or waited for again; false
    // leaves both to the caller.
    if (::waitpid(child, &status, WNOHANG) == child) return true;
    if (reached()) return false;
    if (std::chrono::steady_clock::now() > bound) {
      ADD_FAILURE() << "the save neither reached its kill point nor ended";
      return false;
    }
    ::usleep(200);
  }
}

TEST(SaveStatementPaper, ASaveKilledAtAnyPointLeavesAWholePaper) {
  Engagement e;
  constexpr std::size_t lines = 5000;
  Paper big = paper_at(0);
  for (std::size_t i = 0; i < lines; ++i) big.credits.push_back(row("c" + std::to_string(i), "4000"));
  ASSERT_EQ(e.save(big), "rev 1");
  // Later saves differ from this one only in the revision, a digit or so, so this size serves as
  // the full size of each temporary.
  const std::uintmax_t whole = fs::file_size(e.path());

  // Each save is killed at a point it reaches, not at a time: at once, as
  // its temporary appears, with a quarter, a half or three quarters of the
  // paper written into it; or it is let run to its end.
  enum class Kill { at_once, temporary, quarter, half, three_quarters, never };
  constexpr Kill points[] = {Kill::at_once, Kill::temporary, Kill::quarter, Kill::half, Kill::three_quarters, Kill::never};
  constexpr int attempts = 30;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // Thirty attempts over six points give each point five turns; attempt 7 takes 7 % 6 = 1, the
    // moment the temporary appears.
    const Kill point = points[attempt % std::size(points)];
    auto before = read_stored_paper(e.path(), revenue);
    ASSERT_TRUE(before && *before) << attempt;
    // Read afresh each time, because a killed save may or may not have stored its paper, so the
    // next revision cannot be worked out from the attempt number.
    const std::uint32_t revision = (*before)->revision;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Paper next = big;
      next.revision = revision;
      auto saved = save_statement_paper(e.root, client, year_end, std::move(next), revenue);
      ::_exit(saved ? 0 : 1);
    }
    // Builds the condition for a number of quarters. With a whole of 1,000,000 bytes, written(2)
    // holds from 500,000, as 500,000 * 4 >= 1,000,000 * 2; written(0) holds as soon as the
    // temporary exists, even empty. The number is captured by value because the returned function
    // outlives this call.
    const auto written = [&](std::uintmax_t part_of_four) {
      return [&, part_of_four] {
        const auto size = temporary_size(e.path(), child);
        return size && *size * 4 >= whole * part_of_four;
      };
    };
    int status = 0;
    bool ended = false;
    switch (point) {
      case Kill::at_once: break;
      case Kill::temporary: ended = reach_or_end(child, status, written(0)); break;
      case Kill::quarter: ended = reach_or_end(child, status, written(1)); break;
      case Kill::half: ended = reach_or_end(child, status, written(2)); break;
      case Kill::three_quarters: ended = reach_or_end(child, status, written(3)); break;
      case Kill::never: ended = reach_or_end(child, status, [] { return false; }); break;
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    // A child sent the signal may already have finished, so an ordinary exit is possible at any
    // point. It must then be a successful one, since nothing else is saving to this paper.
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << attempt;
    }
    if (point == Kill::never) {
      EXPECT_TRUE(ended && WIFEXITED(status)) << attempt << ": a save let run ends by itself";
    }

    auto after = read_stored_paper(e.path(), revenue);
    ASSERT_TRUE(after && *after) << attempt;
    if (point == Kill::never) {
      EXPECT_EQ((*after)->revision, revision + 1) << attempt << ": a save let run completes";
    } else {
      // Either the old paper or the new one may be in place, depending on whether the kill came
      // before the replacement; a third state is not allowed.
      EXPECT_TRUE((*after)->revision == revision || (*after)->revision == revision + 1) << attempt;
    }
    // All 5,000 lines are compared, as a right revision alone would not show that the rest of the
    // paper is whole.
    EXPECT_EQ((*after)->credits, big.credits) << attempt;
  }
  // An unreadable paper would have been moved to this name by a later save, so its absence covers
  // all thirty attempts together.
  EXPECT_FALSE(fs::exists(corrupt_paper_path(e.path(), revenue)));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
