// The paper's load and save and its recovery's three commands, each called
// through the dispatcher on a scratch papers root.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_fixtures.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "storage/paper_recovery.hpp"
#include "storage/paper_store.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;
using std::chrono::system_clock;

// The argument text for the commands that take no paper. Client and year end match what
// acme_engagement() sets up, so a refusal with these arguments comes from the state of the folder,
// not from a mismatch.
const std::string acme = client_args("Acme", "2025-02-28");

std::string save_args(std::string_view paper) { return save_paper_args("Acme", "2025-02-28", paper); }

// 2025-03-01 08:09:10.750 UTC, the stamp 20250301T080910Z.
system_clock::time_point fixed_time() {
  // The 750 milliseconds are there to show that times are cut to the whole second. Rounding would
  // give 08:09:11, while the tests expect second 10 both in the file stamps and in savedAt.
  return system_clock::time_point(std::chrono::seconds(1740816550)) + std::chrono::milliseconds(750);
}
constexpr std::string_view fixed_stamp = "20250301T080910Z";

// Calls through the dispatcher with the clock standing still at fixed_time().
struct StillClock {
  // Declared before context because members are initialised in declaration order and the context's
  // initialiser uses this watch.
  papers::LauncherClientWatch watch = fresh_watch();
  CommandContext context{watch, [] { return fixed_time(); }};
  Answer operator()(const std::string& name, const std::string& args) { return dispatch(context, name, args); }
};

// The entry names in `folder`, sorted.
std::vector<std::string> entries(const fs::path& folder) {
  // directory_iterator gives entries in no specified order, so the names must be sorted before
  // they can be compared with a literal list. A subfolder is listed by its own name and its
  // contents are not walked.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The top-level keys of a stored file, in the order it holds them.
std::vector<std::string> top_keys_in_order(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t at = 0;
  // A newline, exactly two spaces and a quote mark a key of the outermost object, since deeper
  // members are indented by four spaces or more. This works on the pretty stored form; a compact
  // reply has no such lines and would give no keys.
  while ((at = text.find("\n  \"", at)) != std::string::npos) {
    // Steps over the four matched characters to the first letter of the key. For a line holding
    // "title" the substring then runs from t up to the closing quote.
    at += 4;
    keys.push_back(text.substr(at, text.find('"', at) - at));
  }
  return keys;
}

// Journals built from this text all share the id j, so the status test that expects 5 for buckets
// of 3 and 2 also shows that entries are counted, not distinct ids.
constexpr std::string_view journal_object =
    R"({"id":"j","documentNo":"D1","postingDate":"2025-01-31","userId":"u","lines":[],"balanced":true,)"
    R"("ticks":[],"comment":""})";

// Builds a journals member with one bucket per size: {3, 2} gives two buckets holding three and
// two journals, and {0} gives one bucket whose list is empty. The buckets share one name, so a
// count has to add across buckets rather than look one up.
std::string journals_of(std::initializer_list<int> bucket_sizes) {
  std::string buckets;
  for (int size : bucket_sizes) {
    if (!buckets.empty()) buckets += ',';
    buckets += R"({"bucket":"material","journals":[)";
    for (int i = 0; i < size; ++i) buckets += (i == 0 ? "" : ",") + std::string(journal_object);
    buckets += "]}";
  }
  return R"({"buckets":[)" + buckets + R"(],"sourceFileName":"journal-sample.v1.json","importedAt":"2025-03-01",)"
                                      R"("routineCount":0})";
}

// Builds the procedures array with one procedure per response. The responses go through json_quote
// so that tabs and line breaks in them become escapes and the array stays valid JSON.
std::string procedures_with(std::initializer_list<const char*> responses) {
  std::string out = "[";
  for (const char* response : responses) {
    // The opening bracket makes the length 1, so anything longer already holds a procedure and
    // needs a comma before the next.
    if (out.size() > 1) out += ',';
    out += R"({"id":"p","wording":"w","source":"s","scope":"paperLevel","response":)" + platform::json_quote(response) +
           R"(,"custom":false})";
  }
  return out + "]";
}

// ---- load_paper and save_paper --------------------------------------------------

TEST(SavePaper, CountsRevisionsAndKeepsTheReplacedSaveAsTheBackup) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  const fs::path file = folder / "paper.json";

  // Nothing stored: only revision 0 is accepted.
  EXPECT_EQ(failure_code(dispatch("save_paper", save_args(paper_json(3)))), "ENGAGEMENT_REVISION_CONFLICT");
  // The refused save left nothing behind, neither a paper nor a temporary file.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json"}));
  Answer none = dispatch("load_paper", acme);
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");

  Answer first = dispatch("save_paper", save_args(paper_json(0)));
  ASSERT_TRUE(first.ok) << first.json;
  // The closing brace in the searched text pins two things: revision is the last member of the
  // reply, and the number is exactly 1, not the start of 10.
  EXPECT_NE(first.json.find(R"("revision":1})"), std::string::npos) << first.json;
  EXPECT_FALSE(fs::exists(folder / "paper.json.bak"));
  // Kept byte for byte, because the backup made by the next save must equal this text exactly.
  const std::string revision_one = read_text(file).value_or("");

  // Stored keys in byte order at every level, no newline at the end; the
  // reply in declaration order.
  EXPECT_EQ(top_keys_in_order(revision_one),
            (std::vector<std::string>{"assertions", "auditRisk", "journals", "performedOn", "procedures", "reference",
                                      "revision", "system", "title"}));
  // Shows that sorting reaches nested objects: discussedCapacity comes first inside system on
  // disk, while the reply checked below opens the same object with listingStatus.
  EXPECT_NE(revision_one.find("\"system\": {\n    \"discussedCapacity\""), std::string::npos) << revision_one;
  EXPECT_EQ(revision_one.back(), '}');
  // rfind with position 0 can match only at the very start, so this is a starts-with check.
  EXPECT_EQ(first.json.rfind(R"({"reference":"10.70","title":"Records review","auditRisk":"Low",)", 0), 0u);
  EXPECT_NE(first.json.find(R"("system":{"listingStatus":"obtained","posters":[])"), std::string::npos);
  Answer loaded = dispatch("load_paper", acme);
  EXPECT_EQ(loaded.json, first.json);

  // A save presents the revision it was based on, not the one it wants: 1 matches the stored 1,
  // and the store writes 2.
  Answer second = dispatch("save_paper", save_args(paper_json(1)));
  ASSERT_TRUE(second.ok) << second.json;
  EXPECT_NE(second.json.find(R"("revision":2})"), std::string::npos);
  // The backup is the replaced file itself, unchanged, and so still carries revision 1.
  EXPECT_EQ(read_text(folder / "paper.json.bak"), revision_one);
  const std::string revision_two = read_text(file).value_or("");
  EXPECT_NE(revision_two.find("\"revision\": 2"), std::string::npos);

  // A stale revision (another window saved meanwhile) changes nothing.
  EXPECT_EQ(failure_code(dispatch("save_paper", save_args(paper_json(1)))), "ENGAGEMENT_REVISION_CONFLICT");
  // Both files are compared because the revision has to be checked before the backup is replaced.
  // In the other order a refused save would leave revision 2 in both files and lose revision 1.
  EXPECT_EQ(read_text(file), revision_two);
  EXPECT_EQ(read_text(folder / "paper.json.bak"), revision_one);
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json", "paper.json", "paper.json.bak"}));
}

TEST(SavePaper, AStoredRevisionZeroIsSavedAsOneWithoutABackup) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  // Written straight to disk, since a save stores 1 at the lowest. The presented 0 matches the
  // stored 0, so the save is accepted, but a paper at revision 0 is not kept as a backup.
  write_text(folder / "paper.json", paper_json(0));
  Answer saved = dispatch("save_paper", save_args(paper_json(0)));
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_NE(saved.json.find(R"("revision":1})"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "paper.json.bak"));
}

TEST(SavePaper, TheLastRevisionACountHoldsIsNotFollowedAndNothingIsWritten) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  // 4294967295 is the largest value of an unsigned 32-bit count; one more would wrap to 0 and make
  // the paper look unsaved. The presented revision equals the stored one, so the refusal is a
  // failed write and not a conflict.
  write_text(folder / "paper.json", paper_json(4294967295u));
  EXPECT_EQ(failure_code(dispatch("save_paper", save_args(paper_json(4294967295u)))), "ENGAGEMENT_WRITE_FAILED");
  EXPECT_EQ(read_text(folder / "paper.json"), paper_json(4294967295u));
  EXPECT_FALSE(fs::exists(folder / "paper.json.bak"));
}

TEST(SavePaper, AnEngagementThatIsMissingOrAnotherIsDecodeFailedAndNothingIsWritten) {
  struct Case {
    const char* name;
    // No value means that the file is not written at all, which is a different case from a file
    // with unusable content.
    std::optional<std::string> engagement;  // engagement.json in Acme's folder
  };
  const Case cases[] = {
      {"no engagement.json", std::nullopt},
      {"another client", engagement_json("Beta", "2025-02-28")},
      {"another year end", engagement_json("Acme", "2025-03-31")},
      {"the client with spaces around", engagement_json(" Acme", "2025-02-28")},
      {"not JSON", std::string("{\"clientName\":")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    // The folder is set up by hand here because acme_engagement() would supply a matching
    // engagement.json. The folder name is Acme's in every case, so the refusal has to come from
    // the contents of the file.
    home.use_papers_variable();
    const fs::path folder = home.folder("Acme-2025-02-28");
    fs::create_directories(folder);
    if (c.engagement) write_text(folder / "engagement.json", *c.engagement);
    Answer refused = dispatch("save_paper", save_args(paper_json(0)));
    EXPECT_EQ(failure_code(refused), "ENGAGEMENT_DECODE_FAILED");
    EXPECT_EQ(failure_message(refused), no_saved_paper().message);
    // The recovery commands check the same, before they look at the paper.
    write_text(folder / "paper.json.corrupt", "{damaged");
    // A damaged copy with no paper.json beside it would normally let these commands act. The
    // engagement's error code therefore shows that the engagement is checked first.
    for (const char* command : {"restore_paper_from_backup", "start_new_paper_after_damage"}) {
      SCOPED_TRACE(command);
      EXPECT_EQ(failure_code(dispatch(command, acme)), "ENGAGEMENT_DECODE_FAILED");
    }
    // Neither command acted before refusing: no paper was put in place and the damaged copy kept
    // its name and bytes.
    EXPECT_FALSE(fs::exists(folder / "paper.json"));
    EXPECT_EQ(read_text(folder / "paper.json.corrupt"), "{damaged");
  }
}

TEST(LoadPaper, ADamagedPaperIsSetAsideAndBlocksLoadsAndSavesUntilRecovered) {
  std::string without_revision = paper_json(1);
  // The erased text, from the comma to the digit 1, is 13 characters long. What remains is valid
  // JSON that lacks one required member, so the case tests the paper's shape and not its syntax.
  without_revision.erase(without_revision.find(R"(,"revision":1)"), 13);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"invalid JSON", R"({"reference":"10.70",)"},
      {"no revision", without_revision},
      {"a byte-order mark", "\xEF\xBB\xBF" + paper_json(1)},
      {"a key repeated inside the receipt",
       paper_json(1, R"({"buckets":[],"sourceFileName":"s","importedAt":"2025-03-01","routineCount":0,)"
                     R"("sourceReceipt":{"version":1,"version":2}})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    const fs::path folder = home.acme_engagement();
    const fs::path file = folder / "paper.json";
    // Written directly to disk so that the content reaches the load exactly as given, byte-order
    // mark and repeated key included.
    write_text(file, c.content);

    // The status only looks: the damaged file is still where it was.
    Answer before = dispatch("paper_recovery_status", acme);
    ASSERT_TRUE(before.ok) << before.json;
    EXPECT_NE(before.json.find(R"("damagedFile":"paper.json",)"), std::string::npos) << before.json;
    EXPECT_EQ(read_text(file), c.content);

    // The load is refused and still changes the folder: it renames the damaged file to
    // paper.json.corrupt with its bytes intact, so the content stays available to whoever recovers
    // it.
    Answer load = dispatch("load_paper", acme);
    EXPECT_EQ(failure_code(load), "PAPER_UNREADABLE");
    EXPECT_EQ(failure_message(load), paper_unreadable().message);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_text(folder / "paper.json.corrupt"), c.content);

    // Still damaged: a load (of either form) and a save are refused, and nothing is written.
    EXPECT_EQ(failure_code(dispatch("load_paper", acme)), "PAPER_UNREADABLE");
    EXPECT_EQ(failure_code(dispatch("load_paper_text", acme)), "PAPER_UNREADABLE");
    // Revision 0 is the case that matters most. With paper.json moved away the folder resembles
    // one that was never saved, and a first save would go through if the set-aside copy did not
    // block it.
    EXPECT_EQ(failure_code(dispatch("save_paper", save_args(paper_json(0)))), "PAPER_UNREADABLE");
    EXPECT_EQ(failure_code(dispatch("save_paper", save_args(paper_json(1)))), "PAPER_UNREADABLE");
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json", "paper.json.corrupt"}));
    Answer after = dispatch("paper_recovery_status", acme);
    EXPECT_NE(after.json.find(R"("damagedFile":"paper.json.corrupt",)"), std::string::npos) << after.json;
  }
}

TEST(LoadPaperText, AnswersTheLoadsReplyTextAsRawBytesOrNullWhenNothingIsStored) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  Answer none = dispatch("load_paper_text", acme);
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");
  // The json member is null both here and when a paper is stored, so a caller tells the two apart
  // by whether bytes and runs are empty.
  EXPECT_TRUE(none.bytes.empty());
  EXPECT_TRUE(none.runs.empty());

  // Stored with its keys in byte order and pretty; answered in the reply's
  // own compact form, a receipt's numbers and a text past ASCII as they are.
  const std::string journals =
      R"({"buckets":[{"bucket":"material","journals":[)" + std::string(journal_object) +
      R"(]}],"sourceFileName":"Jänner.json","importedAt":"2025-03-01","routineCount":2,)"
      R"("sourceReceipt":{"z":[1.5,-2,null,1.0],"a":"ß"}})";
  // The receipt holds 1.0 and a z before an a, details that re-encoding could alter. The text form
  // must match the load's reply byte for byte below.
  ASSERT_TRUE(dispatch("save_paper", save_args(paper_json(0, journals))).ok);
  // Confirms that the disk holds the pretty, sorted form, so the compact text compared below
  // cannot be the file's bytes passed straight through.
  ASSERT_NE(read_text(folder / "paper.json").value_or("").find("\n  \"assertions\""), std::string::npos);
  Answer value = dispatch("load_paper", acme);
  ASSERT_TRUE(value.ok) << value.json;
  Answer text = dispatch("load_paper_text", acme);
  ASSERT_TRUE(text.ok) << text.json;
  EXPECT_EQ(text.json, "null");
  // A single run covers the whole text. Its length counts bytes, not letters, which matters here
  // because ä and ß take two bytes each in UTF-8.
  EXPECT_EQ(text.runs, (std::vector<platform::ByteRun>{{"[]", value.json.size()}}));
  EXPECT_EQ(text.bytes, value.json);
  EXPECT_NE(text.bytes.find(R"("sourceFileName":"Jänner.json")"), std::string::npos) << text.bytes;
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json", "paper.json"}));
}

TEST(LoadPaper, LaterDamagedPapersGetTimeStampedNamesCountedWithinOneSecond) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  StillClock call;
  // The first damaged file takes the plain name, and the stamp is used once that name is taken.
  // Within one second a counter follows, starting at 2: plain, stamped, stamped-2, stamped-3.
  const std::string stamped = "paper.json.corrupt-" + std::string(fixed_stamp);
  // Each load moves paper.json away, which frees the name for the next round. The older copies do
  // not stop a newly damaged paper.json from being set aside as well, and none of them is
  // overwritten.
  for (const char* damaged : {"{first", "{second", "{third", "{fourth"}) {
    write_text(folder / "paper.json", damaged);
    EXPECT_EQ(failure_code(call("load_paper", acme)), "PAPER_UNREADABLE");
  }
  EXPECT_EQ(read_text(folder / "paper.json.corrupt"), "{first");
  EXPECT_EQ(read_text(folder / stamped), "{second");
  EXPECT_EQ(read_text(folder / (stamped + "-2")), "{third");
  EXPECT_EQ(read_text(folder / (stamped + "-3")), "{fourth");
  EXPECT_FALSE(fs::exists(folder / "paper.json"));
}

TEST(LoadPaper, AFolderAtThePapersNameIsReadFailedAndNothingMoves) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  // A folder under the paper's name cannot be read as a file, but that is not damage: it must not
  // be renamed to a corrupt name as unreadable content would be.
  fs::create_directories(folder / "paper.json" / "inside");
  for (const std::string& command : {std::string("load_paper"), std::string("load_paper_text"), std::string("save_paper")}) {
    SCOPED_TRACE(command);
    // save_paper needs a paper in its arguments. Revision 0 is what a first save would present, so
    // the refusal comes from the read and not from a revision conflict.
    Answer refused = dispatch(command, command == "save_paper" ? save_args(paper_json(0)) : acme);
    EXPECT_EQ(failure_code(refused), "PAPER_READ_FAILED");
    EXPECT_EQ(failure_message(refused), paper_read_failed().message);
  }
  EXPECT_EQ(failure_code(dispatch("restore_paper_from_backup", acme)), "PAPER_READ_FAILED");
  EXPECT_TRUE(fs::is_directory(folder / "paper.json" / "inside"));
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json", "paper.json"}));
}

TEST(PaperCommands, AYearEndThatCannotNameAFolderIsRefusedBeforeAnythingIsRead) {
  ScratchHome home;
  home.use_papers_variable();
  // What a slash would reach, were it followed: left alone.
  const fs::path reached = home.papers() / "engagements" / "Acme-2025" / "02" / "28";
  // This engagement matches the requested client and year end exactly. If the slashes were
  // followed, the engagement check would pass and the commands would go on to the damaged paper,
  // so only the refusal of the path protects these files.
  write_text(reached / "engagement.json", engagement_json("Acme", "2025/02/28"));
  write_text(reached / "paper.json", "{damaged");
  write_text(reached / "paper.json.corrupt", "{older");
  const std::string args = client_args("Acme", "2025/02/28");
  for (const char* command :
       {"load_paper", "load_paper_text", "paper_recovery_status", "restore_paper_from_backup",
        "start_new_paper_after_damage"}) {
    SCOPED_TRACE(command);
    Answer refused = dispatch(command, args);
    EXPECT_EQ(failure_code(refused), "PATH_NOT_PERMITTED");
    EXPECT_EQ(failure_message(refused), path_not_permitted().message);
  }
  EXPECT_EQ(failure_code(dispatch("save_paper", save_paper_args("Acme", "2025/02/28", paper_json(0)))),
            "PATH_NOT_PERMITTED");
  // A followed load would have renamed this file, so finding it in place shows that the folder was
  // not touched.
  EXPECT_EQ(read_text(reached / "paper.json"), "{damaged");
  EXPECT_EQ(entries(reached), (std::vector<std::string>{"engagement.json", "paper.json", "paper.json.corrupt"}));
}

// ---- paper_recovery_status -----------------------------------------------------------

TEST(PaperRecoveryStatus, ReportsTheFolderTheDamageAndTheLastGoodSave) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  // Quoted as JSON because a path can hold characters that need escaping, such as the backslashes
  // of a Windows path.
  const std::string folder_text = platform::json_quote(papers::path_text(folder));

  // Saved once: no backup.
  ASSERT_TRUE(dispatch("save_paper", save_args(paper_json(0))).ok);
  Answer once = dispatch("paper_recovery_status", acme);
  ASSERT_TRUE(once.ok) << once.json;
  // The whole reply is compared, which fixes the order of its members and requires null, not a
  // missing member, for no damage and no backup.
  EXPECT_EQ(once.json, R"({"folder":)" + folder_text + R"(,"paperFile":"paper.json","damagedFile":null,"backup":null})");

  // Saved twice: the backup is revision 1, last written at a known time.
  ASSERT_TRUE(dispatch("save_paper", save_args(paper_json(1))).ok);
  // savedAt comes from the backup's last write time on disk, so the test sets that time itself.
  // file_clock is the clock of last_write_time, hence the conversion from system time.
  fs::last_write_time(folder / "paper.json.bak", std::chrono::file_clock::from_sys(fixed_time()));
  const std::string backup_summary =
      R"({"file":"paper.json.bak","revision":1,"savedAt":"2025-03-01T08:09:10Z","journals":0,"answeredProcedures":0})";
  Answer twice = dispatch("paper_recovery_status", acme);
  EXPECT_EQ(twice.json, R"({"folder":)" + folder_text +
                            R"(,"paperFile":"paper.json","damagedFile":null,"backup":)" + backup_summary + "}");

  // A damaged paper beside it.
  write_text(folder / "paper.json", "not json");
  Answer damaged = dispatch("paper_recovery_status", acme);
  EXPECT_EQ(damaged.json, R"({"folder":)" + folder_text +
                              R"(,"paperFile":"paper.json","damagedFile":"paper.json","backup":)" + backup_summary +
                              "}");

  // A backup that is not JSON, or JSON that is no paper, is no backup.
  for (const char* backup : {"{\"revision\":", R"({"revision":1})"}) {
    SCOPED_TRACE(backup);
    // The second text parses as JSON but lacks the paper's other members. A backup that a restore
    // could not use is reported as null, so it is not offered.
    write_text(folder / "paper.json.bak", backup);
    Answer unreadable = dispatch("paper_recovery_status", acme);
    EXPECT_NE(unreadable.json.find(R"("damagedFile":"paper.json","backup":null})"), std::string::npos)
        << unreadable.json;
  }
}

TEST(PaperRecoveryStatus, CountsTheBackupsJournalsAndAnsweredProcedures) {
  struct Case {
    const char* name;
    std::string journals;
    std::string procedures;
    const char* counts;
  };
  // Responses count as answered once something other than white space is left: empty, blank and
  // Agreed give 1, and a padded Seen still gives 1.
  const Case cases[] = {
      {"buckets of 3 and 2", journals_of({3, 2}), "[]", R"("journals":5,"answeredProcedures":0)"},
      {"no journals", "null", "[]", R"("journals":0,"answeredProcedures":0)"},
      {"an empty bucket", journals_of({0}), "[]", R"("journals":0,"answeredProcedures":0)"},
      {"responses empty, blank and a word", "null", procedures_with({"", "  \n", "Agreed"}),
       R"("journals":0,"answeredProcedures":1)"},
      {"a response padded with white space", "null", procedures_with({"\t Seen \r\n"}),
       R"("journals":0,"answeredProcedures":1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    const fs::path folder = home.acme_engagement();
    // The paper is at revision 3 and the backup at 2, so the revision 2 expected below can only
    // have been read from the backup.
    write_text(folder / "paper.json", paper_json(3));
    write_text(folder / "paper.json.bak", paper_json(2, c.journals, c.procedures));
    Answer status = dispatch("paper_recovery_status", acme);
    ASSERT_TRUE(status.ok) << status.json;
    // The two braces close the backup and then the reply, so the count is matched to its last
    // digit and 1 cannot pass for the start of 10.
    EXPECT_NE(status.json.find(std::string(c.counts) + "}}"), std::string::npos) << status.json;
    EXPECT_NE(status.json.find(R"("revision":2,)"), std::string::npos) << status.json;
  }
}

// ---- restore_paper_from_backup and start_new_paper_after_damage --------------------

TEST(PaperRecovery, AReadablePaperOrNoneIsNotDamagedAndNothingMoves) {
  struct Case {
    const char* name;
    std::optional<std::string> paper;
    bool leftover_corrupt;
  };
  // The last case separates a leftover from real damage: a paper.json.corrupt file counts as
  // damage when paper.json is missing, but not beside a paper that can be read.
  const Case cases[] = {
      {"a readable paper", paper_json(2), false},
      {"nothing stored", std::nullopt, false},
      {"a readable paper beside a leftover damaged copy", paper_json(2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    const fs::path folder = home.acme_engagement();
    if (c.paper) write_text(folder / "paper.json", *c.paper);
    write_text(folder / "paper.json.bak", paper_json(1));
    if (c.leftover_corrupt) write_text(folder / "paper.json.corrupt", "{leftover");
    // Taken after the setup and compared after both commands, so a file that was renamed, added or
    // removed shows up as a difference.
    const std::vector<std::string> before = entries(folder);
    for (const char* command : {"restore_paper_from_backup", "start_new_paper_after_damage"}) {
      SCOPED_TRACE(command);
      Answer refused = dispatch(command, acme);
      EXPECT_EQ(failure_code(refused), "PAPER_NOT_DAMAGED");
      EXPECT_EQ(failure_message(refused), paper_not_damaged().message);
    }
    EXPECT_EQ(entries(folder), before);
    if (c.paper) {
      EXPECT_EQ(read_text(folder / "paper.json"), *c.paper);
      // It loads, saves and reports as any readable paper.
      EXPECT_NE(dispatch("paper_recovery_status", acme).json.find(R"("damagedFile":null,)"), std::string::npos);
      EXPECT_TRUE(dispatch("load_paper", acme).ok);
      EXPECT_TRUE(dispatch("save_paper", save_args(paper_json(2))).ok);
    }
  }
}

TEST(PaperRecovery, ARestoreWithoutABackupIsUnavailableWithTheDamagedFileSetAside) {
  for (const char* backup : {"", "{\"revision\":"}) {
    SCOPED_TRACE(backup);
    ScratchHome home;
    const fs::path folder = home.acme_engagement();
    write_text(folder / "paper.json", "{damaged");
    // An empty text stands for having no backup file, so nothing is written for it. The other text
    // is a backup cut short, and both must end in the same refusal.
    if (*backup != '\0') write_text(folder / "paper.json.bak", backup);
    Answer refused = dispatch("restore_paper_from_backup", acme);
    EXPECT_EQ(failure_code(refused), "PAPER_BACKUP_UNAVAILABLE");
    EXPECT_EQ(failure_message(refused), paper_backup_unavailable().message);
    // The refused restore still moves the damaged paper aside, under the plain name. A restore
    // that succeeds leaves it under a stamped name instead.
    EXPECT_FALSE(fs::exists(folder / "paper.json"));
    EXPECT_EQ(read_text(folder / "paper.json.corrupt"), "{damaged");
    if (*backup != '\0') {
      EXPECT_EQ(read_text(folder / "paper.json.bak"), backup);
    }
  }
}

TEST(PaperRecovery, ARestorePutsTheBackupsWholeTreeBackAtItsOwnRevision) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  // The extra member is one the paper type does not know. The restore must keep it on disk
  // although the reply leaves it out, so the file cannot be written from the parsed paper alone.
  const std::string backup = paper_json(4, "null", "[]", R"(,"laterMember":{"z":1,"a":[true]})");
  write_text(folder / "paper.json.bak", backup);
  write_text(folder / "paper.json", "{damaged");
  StillClock call;

  Answer restored = call("restore_paper_from_backup", acme);
  ASSERT_TRUE(restored.ok) << restored.json;
  // The reply is the paper as this program knows it.
  auto expected = parse_records_paper_json(backup);
  // The expected reply is made by parsing and re-encoding the backup, a route that drops unknown
  // members.
  ASSERT_TRUE(expected);
  EXPECT_EQ(restored.json, paper_reply_text(*expected).value_or(""));
  EXPECT_EQ(restored.json.find("laterMember"), std::string::npos);
  // On disk every member the backup holds, keys in byte order, revision 4.
  const std::string stored = read_text(folder / "paper.json").value_or("");
  EXPECT_NE(stored.find("\"laterMember\": {\n    \"a\": [\n      true\n    ],\n    \"z\": 1\n  },"), std::string::npos)
      << stored;
  // The restored paper keeps the backup's revision and is not counted up, as a save would do. The
  // backup file also stays where it is, unlike when a new paper is started.
  EXPECT_NE(stored.find("\"revision\": 4,"), std::string::npos);
  EXPECT_EQ(read_text(folder / "paper.json.bak"), backup);
  EXPECT_EQ(read_text(folder / ("paper.json.corrupt-" + std::string(fixed_stamp))), "{damaged");
  EXPECT_EQ(entries(folder),
            (std::vector<std::string>{"engagement.json", "paper.json", "paper.json.bak",
                                      "paper.json.corrupt-" + std::string(fixed_stamp)}));

  // The next save presents 4 and stores 5.
  EXPECT_EQ(failure_code(dispatch("save_paper", save_args(paper_json(5)))), "ENGAGEMENT_REVISION_CONFLICT");
  // Presenting 5 was refused just before because the stored revision is 4; presenting 4 matches
  // and the count goes on from there.
  Answer saved = dispatch("save_paper", save_args(paper_json(4)));
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_NE(saved.json.find(R"("revision":5})"), std::string::npos);
}

TEST(PaperRecovery, StartingAnewRetiresTheBackupAndTheDamagedCopyUnderOneStamp) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  StillClock call;
  // The damaged paper has not been loaded yet, so the command itself has to take it from
  // paper.json and not from an earlier set-aside copy.
  write_text(folder / "paper.json.bak", paper_json(3));
  write_text(folder / "paper.json", "{first damage");

  Answer started = call("start_new_paper_after_damage", acme);
  ASSERT_TRUE(started.ok) << started.json;
  EXPECT_EQ(started.json, "null");
  const std::string stamp(fixed_stamp);
  // Both files are renamed, not deleted, and share one stamp so that they can be seen to belong
  // together. No plain corrupt name may remain, as it would go on blocking loads and saves.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json", "paper.json.bak-" + stamp,
                                                       "paper.json.corrupt-" + stamp}));
  EXPECT_EQ(read_text(folder / ("paper.json.bak-" + stamp)), paper_json(3));
  EXPECT_EQ(read_text(folder / ("paper.json.corrupt-" + stamp)), "{first damage");
  EXPECT_EQ(call("load_paper", acme).json, "null");
  // With the old files retired the folder counts as never saved, so revision 0 is accepted again.
  ASSERT_TRUE(call("save_paper", save_args(paper_json(0))).ok);

  // A second damaged paper started anew within the same second.
  write_text(folder / "paper.json", "{second damage");
  // The paper had been saved just once since the fresh start, so there is no new backup to retire
  // and only the damaged file is renamed. Its stamped name is taken within this second, which
  // gives it the ending -2.
  ASSERT_TRUE(call("start_new_paper_after_damage", acme).ok);
  EXPECT_EQ(read_text(folder / ("paper.json.corrupt-" + stamp + "-2")), "{second damage");
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"engagement.json", "paper.json.bak-" + stamp,
                                                       "paper.json.corrupt-" + stamp,
                                                       "paper.json.corrupt-" + stamp + "-2"}));
  EXPECT_EQ(call("load_paper", acme).json, "null");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
