/*
 * Runs the sample and backup commands on real files in a scratch home, mostly through dispatch, so
 * that the reading of arguments, the error codes and the JSON answers are checked along with what
 * lands on disk. EarlierSample sets up an engagement with a stored pair, and comparing that pair
 * afterwards shows that a refusal or a failed write changed nothing. Save dialogs are answered
 * from a script written before the command runs. The scenes that fork or lower a process limit run
 * in a fresh process, to keep their effects out of the other tests.
 */
#include "commands/sample_commands.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "commands/command_fixtures.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/testing/killed_publication.hpp"

namespace ledvik::journal_picker {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

// The engagement.json of the engagement used here. Its clientName corresponds to the packet's
// entityName, and a save has to be asked for with the same two texts.
constexpr std::string_view acme_document = R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
// A packet as the page writes it: indented, its keys in the page's order.
constexpr std::string_view acme_packet =
    "{\n  \"schema\": \"ledvik.journalSample.v2\",\n  \"engagement\": {\n    \"yearEnd\": \"2025-02-28\",\n"
    "    \"entityName\": \"Acme\"\n  },\n  \"importEvidence\": {\"z\": 1, \"a\": [1, 2.5]}\n}";
// The same packet as the program writes it.
constexpr std::string_view acme_packet_written =
    "{\n  \"engagement\": {\n    \"entityName\": \"Acme\",\n    \"yearEnd\": \"2025-02-28\"\n  },\n"
    "  \"importEvidence\": {\n    \"a\": [\n      1,\n      2.5\n    ],\n    \"z\": 1\n  },\n"
    "  \"schema\": \"ledvik.journalSample.v2\"\n}";

// The packet is JSON text inside JSON: it is quoted once more and reaches the command as one
// string, which the command then parses itself. That is how a broken packet can be sent within
// arguments that are whole.
std::string engagement_save_args(std::string_view workbook, std::string_view packet, std::string_view client,
                                 std::string_view year_end) {
  return R"({"xlsxBytes":)" + byte_list(workbook) + R"(,"json":)" + json_quoted(packet) +
         R"(,"clientName":)" + json_quoted(client) + R"(,"yearEnd":)" + json_quoted(year_end) + "}";
}

std::string copy_args(std::string_view workbook, std::string_view packet, std::string_view suggested) {
  return R"({"xlsxBytes":)" + byte_list(workbook) + R"(,"json":)" + json_quoted(packet) + R"(,"suggestedName":)" +
         json_quoted(suggested) + "}";
}

// The backup has no workbook, and its JSON is likewise sent as a quoted string.
std::string backup_args(std::string_view backup, std::string_view suggested) {
  return R"({"json":)" + json_quoted(backup) + R"(,"suggestedName":)" + json_quoted(suggested) + "}";
}

// The marker stands for a member that is missing or not text, so a comparison fails with something
// readable instead of following a null pointer.
std::string text_member(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member != nullptr && member->as_text() != nullptr ? *member->as_text() : std::string("<none>");
}

// An engagement folder holding an earlier sample, whose two files a refused
// save must leave as they were.
struct EarlierSample {
  fs::path folder;
  // Not a real workbook: the save commands write these bytes without looking inside, so a readable
  // text will do.
  static constexpr std::string_view workbook = "earlier workbook";
  // This has to pass sample_packet_fault, or saves over it would answer SAMPLE_DAMAGED instead of
  // the result under test. It is of version 1 while acme_packet is of version 2, so an earlier
  // packet can be told from a new one.
  static constexpr std::string_view packet =
      "{\n  \"engagement\": {\n    \"entityName\": \"Acme\",\n    \"yearEnd\": \"2025-02-28\"\n  },\n"
      "  \"schema\": \"ledvik.journalSample.v1\"\n}";
  // The folder's name stays the same whatever document is given, which lets a case put an
  // engagement.json in it that disagrees with the name.
  explicit EarlierSample(const ScratchHome& home, std::string_view document = acme_document)
      : folder(home.add_engagement("Acme-2025-02-28", document)) {
    write_text(folder / "journal-sample.xlsx", workbook);
    write_text(folder / "journal-sample.v1.json", packet);
  }
  // Both files are compared, because a save that stopped between the two would leave one of them
  // new.
  void expect_unchanged() const {
    EXPECT_EQ(read_text(folder / "journal-sample.xlsx"), workbook);
    EXPECT_EQ(read_text(folder / "journal-sample.v1.json"), packet);
  }
};

TEST(SaveSampleToEngagement, WritesTheWorkbookAndTheRewrittenPacket) {
  ScratchHome home;
  EarlierSample earlier(home);
  // The explicit length keeps the zero byte, at which a C string would end. The byte 0xff is not
  // valid UTF-8, so a workbook handled as text on its way would not come out the same.
  const std::string workbook("PK\x03\x04\x00\xff workbook", 14);
  Answer answer = dispatch("save_sample_to_engagement", engagement_save_args(workbook, acme_packet, "Acme", "2025-02-28"));
  ASSERT_TRUE(answer.ok) << answer.json;
  const fs::path folder = earlier.folder;
  EXPECT_EQ(answer.json, R"({"xlsxPath":)" + json_quoted((folder / "journal-sample.xlsx").string()) +
                             R"(,"jsonPath":)" + json_quoted((folder / "journal-sample.v1.json").string()) +
                             R"(,"engagementDir":)" + json_quoted(folder.string()) + "}");
  EXPECT_EQ(read_text(folder / "journal-sample.xlsx"), workbook);
  // A packet of schema version 2 keeps the one file name; keys sorted, two spaces.
  EXPECT_EQ(read_text(folder / "journal-sample.v1.json"), acme_packet_written);
  // Nothing else is left in the folder, and the locks are free again.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  // The three are engagement.json, the workbook and the packet; a staged file left behind would be
  // a fourth.
  EXPECT_EQ(entries, 3u);
  EXPECT_TRUE(papers::open_engagement_locks(folder));
}

TEST(SaveSample, AWorkbookSentRawBesideTheOtherArgumentsIsWrittenAsItCame) {
  const std::string workbook("PK\x03\x04\x00\xff\x80 raw workbook", 19);
  {
    SCOPED_TRACE("save_sample_to_engagement");
    ScratchHome home;
    EarlierSample earlier(home);
    const std::string rest =
        R"({"json":)" + json_quoted(acme_packet) + R"(,"clientName":"Acme","yearEnd":"2025-02-28"})";
    // xlsxBytes is absent from the JSON on purpose: the raw bytes are handed over under that name
    // and have to end up on disk like those sent as a list.
    Answer answer = dispatch_with_bytes("save_sample_to_engagement", rest, "xlsxBytes", workbook);
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(read_text(earlier.folder / "journal-sample.xlsx"), workbook);
    EXPECT_EQ(read_text(earlier.folder / "journal-sample.v1.json"), acme_packet_written);
  }
  {
    SCOPED_TRACE("save_sample_copy");
    ScratchHome home;
    const fs::path chosen = home.root() / "copies" / "Acme.xlsx";
    // The script is a JSON list of dialog answers. A path is the file the user chose; null, used
    // further down, is a cancelled dialog.
    home.script_dialogs("[" + json_quoted(chosen.string()) + "]");
    const std::string rest = R"({"json":)" + json_quoted(acme_packet) + R"(,"suggestedName":"Acme.xlsx"})";
    Answer answer = dispatch_with_bytes("save_sample_copy", rest, "xlsxBytes", workbook);
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(read_text(chosen), workbook);
    EXPECT_EQ(read_text(home.root() / "copies" / "Acme.v1.json"), acme_packet_written);
  }
  {
    SCOPED_TRACE("bytes sent for another key");
    ScratchHome home;
    EarlierSample earlier(home);
    const std::string rest =
        R"({"json":)" + json_quoted(acme_packet) + R"(,"clientName":"Acme","yearEnd":"2025-02-28"})";
    // Here the bytes carry a name other than the one the command requires, so the key still counts
    // as missing and the command is refused before it touches the pair.
    Answer answer = dispatch_with_bytes("save_sample_to_engagement", rest, "bytes", workbook);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, json_quoted("command save_sample_to_engagement missing required key xlsxBytes"));
    earlier.expect_unchanged();
  }
}

TEST(SaveSampleToEngagement, RefusesAnotherEngagementOrABadPacketAndWritesNothing) {
  struct Case {
    const char* label;
    std::string_view document;  // engagement.json; empty: none
    std::string client;
    std::string year_end;
    std::string packet;
    const char* code;
  };
  const std::string packet(acme_packet);
  // A packet without a schema is enough for these cases, because a save compares only the entity
  // name and year end of the packet it is given.
  const auto packet_for = [](std::string_view entity, std::string_view year) {
    return R"({"engagement":{"entityName":)" + json_quoted(entity) + R"(,"yearEnd":)" + json_quoted(year) + "}}";
  };
  // The codes follow the order of the checks. Names, folder and engagement.json are judged before
  // the packet is parsed, and a packet that parses but names something else is ENGAGEMENT_CHANGED
  // too. Only a packet that does not read strictly gives EXPORT_FAILED, so those two cases need
  // names that are otherwise right.
  const Case cases[] = {
      {"packet entity without the client's trailing space", R"({"clientName":"Acme ","yearEnd":"2025-02-28"})",
       "Acme ", "2025-02-28", packet, "ENGAGEMENT_CHANGED"},
      {"engagement.json gone", "", "Acme", "2025-02-28", packet, "ENGAGEMENT_CHANGED"},
      {"engagement.json of another year end", R"({"clientName":"Acme","yearEnd":"2024-02-29"})", "Acme",
       "2025-02-28", packet, "ENGAGEMENT_CHANGED"},
      {"engagement.json not JSON", "{", "Acme", "2025-02-28", packet, "ENGAGEMENT_CHANGED"},
      {"packet of another year end", acme_document, "Acme", "2025-02-28", packet_for("Acme", "2024-02-29"),
       "ENGAGEMENT_CHANGED"},
      {"packet without its engagement", acme_document, "Acme", "2025-02-28", R"({"schema":"x"})",
       "ENGAGEMENT_CHANGED"},
      {"year end not a date", acme_document, "Acme", "2025-2-28", packet, "ENGAGEMENT_CHANGED"},
      {"year end leading elsewhere", acme_document, "Acme", "../../x", packet, "ENGAGEMENT_CHANGED"},
      {"blank client", acme_document, "  ", "2025-02-28", packet, "ENGAGEMENT_CHANGED"},
      {"packet not JSON", acme_document, "Acme", "2025-02-28", "{\"engagement\":", "EXPORT_FAILED"},
      {"packet repeating a key", acme_document, "Acme", "2025-02-28",
       R"({"engagement":{"entityName":"Acme","yearEnd":"2025-02-28","yearEnd":"2025-02-28"}})", "EXPORT_FAILED"},
      // Names that are refused: no lock file or folder is made for them.
      {"a client with no engagement", acme_document, "Nobody", "2025-02-28", packet_for("Nobody", "2025-02-28"),
       "ENGAGEMENT_CHANGED"},
      {"a client that begins with dots", acme_document, "..Acme", "2025-02-28", packet_for("..Acme", "2025-02-28"),
       "ENGAGEMENT_CHANGED"},
      {"a NUL in the client", acme_document, std::string("Acme\0x", 6), "2025-02-28", packet, "ENGAGEMENT_CHANGED"},
      {"a client of 300 characters", acme_document, std::string(300, 'A'), "2025-02-28",
       packet_for(std::string(300, 'A'), "2025-02-28"), "ENGAGEMENT_CHANGED"},
      {"a year end of 300 characters", acme_document, "Acme", std::string(300, '9'),
       packet_for("Acme", std::string(300, '9')), "ENGAGEMENT_CHANGED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchHome home;
    EarlierSample earlier(home, c.document.empty() ? acme_document : c.document);
    // The fixture writes an engagement.json in any case, so the case without one takes it away
    // again.
    if (c.document.empty()) fs::remove(earlier.folder / "engagement.json");
    Answer answer = dispatch("save_sample_to_engagement", engagement_save_args("new", c.packet, c.client, c.year_end));
    // The workbook argument is the text "new", which differs from the earlier one, so a save that
    // got through would show in the comparison that follows.
    EXPECT_EQ(failure_code(answer), c.code);
    earlier.expect_unchanged();
    // A lock file is only ever made for the engagement that is there.
    std::vector<std::string> locks;
    std::error_code error;
    // With an error code a missing .locks folder gives no entries rather than an exception. That
    // is a valid outcome, since a refusal may come before any lock file is made.
    for (fs::directory_iterator it(earlier.folder.parent_path() / ".locks", error), end; !error && it != end; ++it) {
      locks.push_back(it->path().filename().string());
    }
    EXPECT_TRUE(locks.empty() || locks == std::vector<std::string>{"Acme-2025-02-28.lock"});
  }
}

// A stored sample that does not read is named when the engagement opens,
// kept byte for byte with a copy beside it, and never saved over without
// the user's say.
TEST(EngagementSample, ADamagedSampleIsNamedKeptAndNotSavedOverWithoutTheUsersSay) {
  // Between them the entries reach each sentence that sample_packet_fault can answer. A repeated
  // key gives the same one as a text cut short, because the strict reader refuses both. In the
  // wrong shape the schema is right and the engagement is a list, so only the last check stops it.
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"cut short", "{\n  \"engagement\": {\n    \"entityName\": \"Ac",
       "It is not whole JSON text: it may have been cut short or written over."},
      {"a repeated key", R"({"schema":"ledvik.journalSample.v1","schema":"ledvik.journalSample.v1"})",
       "It is not whole JSON text: it may have been cut short or written over."},
      {"null", "null", "It holds null rather than a journal sample."},
      {"a list", R"([{"schema":"ledvik.journalSample.v1"}])", "It holds a list rather than a journal sample."},
      {"a number", "42", "It holds a single value rather than a journal sample."},
      {"the wrong shape", R"({"schema":"ledvik.journalSample.v1","engagement":["Acme","2025-02-28"]})",
       "Its engagement does not give the entity name and year end as a journal sample does."},
      {"no schema", R"({"engagement":{"entityName":"Acme","yearEnd":"2025-02-28"}})",
       "It does not say it is a journal sample (it has no schema)."},
      {"another program's file", R"({"schema":"ledvik.recordsReview.paper.v1","engagement":{}})",
       "It is another kind of file (its schema is \"ledvik.recordsReview.paper.v1\"), not a journal sample."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchHome home;
    EarlierSample earlier(home);
    const fs::path packet = earlier.folder / "journal-sample.v1.json";
    // Only the packet is damaged; the workbook beside it stays as the fixture wrote it, so that
    // the refused save below can be shown to have left it alone.
    write_text(packet, c.bytes);
    const std::string args = R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
    const fs::path copy = earlier.folder / "journal-sample.v1.json.corrupt";

    // Read on opening: named with why, a copy kept, the file as it was.
    Answer opened = dispatch("read_engagement_sample", args);
    ASSERT_TRUE(opened.ok) << opened.json;
    // The reason is compared in full, because it is the sentence the user gets to read.
    EXPECT_EQ(opened.json, R"({"file":)" + json_quoted(packet.string()) + R"(,"damaged":true,"reason":)" +
                               json_quoted(c.reason) + R"(,"keptAs":)" + json_quoted(copy.string()) + "}");
    EXPECT_EQ(read_text(packet), c.bytes);
    EXPECT_EQ(read_text(copy), c.bytes);
    // Opened again, the same copy serves.
    ASSERT_TRUE(dispatch("read_engagement_sample", args).ok);
    // A numbered second copy would mean that each opening of a damaged engagement adds another
    // file.
    EXPECT_FALSE(fs::exists(earlier.folder / "journal-sample.v1.json.corrupt-2"));

    // A save without the user's say writes nothing and says why.
    Answer refused = dispatch("save_sample_to_engagement", engagement_save_args("new", acme_packet, "Acme", "2025-02-28"));
    EXPECT_EQ(failure_code(refused), "SAMPLE_DAMAGED");
    // The message has to name both the damaged file and its copy, so that the user can find them
    // before deciding whether to replace.
    EXPECT_NE(refused.json.find(packet.string()), std::string::npos) << refused.json;
    EXPECT_NE(refused.json.find(copy.string()), std::string::npos) << refused.json;
    EXPECT_EQ(read_text(packet), c.bytes);
    EXPECT_EQ(read_text(earlier.folder / "journal-sample.xlsx"), EarlierSample::workbook);

    // With it, the new sample goes in and the copy stays.
    std::string replacing = engagement_save_args("new", acme_packet, "Acme", "2025-02-28");
    // Put in just before the closing brace, so that the member joins the same JSON object.
    replacing.insert(replacing.size() - 1, R"(,"replaceDamaged":true)");
    Answer replaced = dispatch("save_sample_to_engagement", replacing);
    ASSERT_TRUE(replaced.ok) << replaced.json;
    EXPECT_EQ(read_text(packet), acme_packet_written);
    EXPECT_EQ(read_text(copy), c.bytes);
  }
}

TEST(EngagementSample, ASampleThatReadsOrNoneIsNotFlaggedAndNothingIsWritten) {
  ScratchHome home;
  EarlierSample earlier(home);
  const std::string args = R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
  Answer readable = dispatch("read_engagement_sample", args);
  ASSERT_TRUE(readable.ok) << readable.json;
  // A sample that reads is still answered with its path, and the members that do not apply are
  // null. Only an engagement without a packet is answered with null as a whole.
  EXPECT_EQ(readable.json, R"({"file":)" + json_quoted((earlier.folder / "journal-sample.v1.json").string()) +
                               R"(,"damaged":false,"reason":null,"keptAs":null})");
  earlier.expect_unchanged();
  EXPECT_FALSE(fs::exists(earlier.folder / "journal-sample.v1.json.corrupt"));
  // The workbook stays where it is: the packet alone decides whether there is a sample.
  fs::remove(earlier.folder / "journal-sample.v1.json");
  Answer none = dispatch("read_engagement_sample", args);
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");
  // A client that is not there has no sample, and no lock is made for it.
  Answer nobody = dispatch("read_engagement_sample", R"({"clientName":"Nobody","yearEnd":"2025-02-28"})");
  ASSERT_TRUE(nobody.ok) << nobody.json;
  EXPECT_EQ(nobody.json, "null");
  EXPECT_FALSE(fs::exists(earlier.folder.parent_path() / ".locks" / "Nobody-2025-02-28.lock"));
}

// A save killed at each step of publishing its pair: the pair a reader
// then reads is the earlier one or the new one (never the new workbook
// beside the earlier packet), and the next save leaves the new pair alone
// in the folder, nothing staged beside it.
TEST(SaveSampleToEngagement, ASaveKilledAtAnyStepLeavesTheEarlierPairOrTheNewAndTheNextSaveLeavesNoStagedFile) {
  const std::string newer_packet(acme_packet);
  // It differs from acme_packet in one number, z being 3 instead of 1, so finding that number on
  // disk shows that the last save's packet is the one there.
  std::string third_packet(acme_packet);
  third_packet.replace(third_packet.find("\"z\": 1"), 6, "\"z\": 3");
  // Each step starts from a fresh home and an earlier pair, so what one kill leaves behind cannot
  // help or hinder the next.
  for (papers::PublicationStep at : papers::testing::every_publication_step) {
    SCOPED_TRACE("killed at " + papers::testing::step_name(at));
    ScratchHome home;
    EarlierSample earlier(home);
    const papers::PublishedPair pair = papers::journal_sample_pair(earlier.folder);
    // The function is called directly, since the save arguments dispatch takes here have no place
    // for a probe. Its result is not looked at: what counts is the state of the disk.
    ASSERT_TRUE(papers::testing::killed_at(at, [&](const papers::PublicationProbe& probe) {
      (void)save_sample_to_engagement(home.papers(), "NEW-XLSX", newer_packet, "Acme", "2025-02-28", probe);
    }));
    // Which pair must be seen is fixed for each step, so the test fails on the wrong whole pair as
    // well as on a mixture.
    const bool new_pair = papers::testing::leaves_new_pair(at);
    // Both files are read inside one callback, and so under one hold of the pair, after a
    // publication that was cut off has been finished. Reading them straight from the folder could
    // show it half done.
    const auto seen = papers::read_published_pair(
        pair, [&] { return std::optional(std::pair(read_text(pair.workbook), read_text(pair.packet))); },
        [](const papers::PairHoldFailure&) {
          return std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>>();
        });
    ASSERT_TRUE(seen.has_value());
    // Workbook and packet are tested against the same flag, which is what makes them a pair: both
    // new or both earlier.
    EXPECT_EQ(seen->first, new_pair ? std::string("NEW-XLSX") : std::string(EarlierSample::workbook));
    EXPECT_EQ(seen->second, new_pair ? std::string(acme_packet_written) : std::string(EarlierSample::packet));

    // A killed save is finished by the next one whether or not a reader came first.
    ASSERT_TRUE(papers::testing::killed_at(at, [&](const papers::PublicationProbe& probe) {
      (void)save_sample_to_engagement(home.papers(), "NEW-XLSX", newer_packet, "Acme", "2025-02-28", probe);
    }));
    // No reader has run since the second kill, so this save itself has to deal with what that one
    // left behind.
    Answer answer =
        dispatch("save_sample_to_engagement", engagement_save_args("THIRD-XLSX", third_packet, "Acme", "2025-02-28"));
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(read_text(pair.workbook), "THIRD-XLSX");
    EXPECT_NE(read_text(pair.packet).value_or("").find("\"z\": 3"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(earlier.folder)) left.push_back(entry.path().filename().string());
    // The order of directory entries is not specified, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"engagement.json", "journal-sample.v1.json", "journal-sample.xlsx"}));
  }
}

TEST(SaveSampleToEngagement, APapersRootSettingDamagedBeyondItsBackupIsPapersRootUnavailable) {
  ScratchHome home(false);
  // A lone bracket is not whole JSON, so the setting cannot be read. The save then has no papers
  // root to look in, and this has its own code so that it is not taken for a changed engagement or
  // a failed write.
  write_text(home.settings_file(), "[");
  EXPECT_EQ(failure_code(dispatch("save_sample_to_engagement",
                                  engagement_save_args("new", acme_packet, "Acme", "2025-02-28"))),
            "PAPERS_ROOT_UNAVAILABLE");
}

void refuses_while_another_process_saves() {
  ScratchHome home;
  EarlierSample earlier(home);
  // The other window: a process that holds this engagement's lock until told to let go.
  int held[2];
  int release[2];
  // The first pipe carries the child's word that it has tried for the lock, the second the
  // parent's word to let go. With both, the scene does not depend on which process happens to run
  // first.
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The lock object lives until _exit, so the lock stays held while the child waits in the read
    // below and goes when the process ends.
    auto lock = papers::acquire_document_lock(home.papers() / "engagements" / ".locks" / "Acme-2025-02-28",
                                              platform::LockMode::Exclusive);
    // A failure is reported too: the parent then stops at its check for 'y' instead of going on as
    // if the lock were held.
    const char mark = lock ? 'y' : 'n';
    (void)!::write(held[1], &mark, 1);
    char ignored;
    (void)!::read(release[0], &ignored, 1);
    ::_exit(0);
  }
  char mark = 0;
  ASSERT_EQ(::read(held[0], &mark, 1), 1);
  ASSERT_EQ(mark, 'y');
  // The clock starts only after the child has confirmed the lock, so the time measured is the
  // command's own.
  const auto started = std::chrono::steady_clock::now();
  Answer answer = dispatch("save_sample_to_engagement", engagement_save_args("new", acme_packet, "Acme", "2025-02-28"));
  EXPECT_EQ(failure_code(answer), "ENGAGEMENT_CHANGED");
  // At once: the lock is never waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  earlier.expect_unchanged();
  // Once the other window is done the save goes through.
  (void)!::write(release[1], "x", 1);
  // The parent waits for the child to end, not merely for the byte to be sent; otherwise the next
  // save could still meet the lock.
  int status = 0;
  ::waitpid(other, &status, 0);
  EXPECT_TRUE(dispatch("save_sample_to_engagement", engagement_save_args("new", acme_packet, "Acme", "2025-02-28")).ok);
  EXPECT_EQ(read_text(earlier.folder / "journal-sample.xlsx"), "new");
}

TEST(SaveSampleToEngagement, ALockHeldByAnotherProcessIsEngagementChangedAtOnce) {
  // The scene forks, and a fork carries over only the calling thread, so it runs in a process of
  // its own and not in the test runner.
  in_fresh_process(refuses_while_another_process_saves);
}

TEST(SaveSampleCopy, WritesTheWorkbookWhereChosenAndThePacketBesideIt) {
  struct Case {
    const char* chosen;  // under the scratch folder
    const char* packet;
  };
  // Only the last extension is dropped to make the packet's name, as the second case shows, and a
  // name without one is used whole, as in the third. The last case names folders that the test
  // does not make, so the save has to cope with their absence.
  const Case cases[] = {
      {"copies/Acme-2025.xlsx", "copies/Acme-2025.v1.json"},
      {"copies/Sample.final.xlsx", "copies/Sample.final.v1.json"},
      {"copies/Sample", "copies/Sample.v1.json"},
      {"new/folder/journal-sample.xlsx", "new/folder/journal-sample.v1.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    ScratchHome home;
    const fs::path chosen = home.root() / c.chosen;
    const fs::path packet = home.root() / c.packet;
    home.script_dialogs("[" + json_quoted(chosen.string()) + "]");
    Answer answer = dispatch("save_sample_copy", copy_args("workbook", acme_packet, "Acme.xlsx"));
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, R"({"xlsxPath":)" + json_quoted(chosen.string()) + R"(,"jsonPath":)" +
                               json_quoted(packet.string()) + R"(,"engagementDir":)" +
                               json_quoted(chosen.parent_path().string()) + "}");
    EXPECT_EQ(read_text(chosen), "workbook");
    EXPECT_EQ(read_text(packet), acme_packet_written);
  }
}

TEST(SaveSampleCopy, APacketThatDoesNotReadKeepsTheWorkbookAndWritesNoPacket) {
  // One text is not JSON at all and the other repeats a key; both are refused only after the
  // workbook has been written.
  for (const char* packet : {"not json", R"({"engagement":{},"engagement":{}})"}) {
    SCOPED_TRACE(packet);
    ScratchHome home;
    const fs::path chosen = home.root() / "Acme-2025.xlsx";
    home.script_dialogs("[" + json_quoted(chosen.string()) + "]");
    EXPECT_EQ(failure_code(dispatch("save_sample_copy", copy_args("workbook", packet, "Acme-2025.xlsx"))),
              "EXPORT_FAILED");
    EXPECT_EQ(read_text(chosen), "workbook");
    EXPECT_FALSE(fs::exists(home.root() / "Acme-2025.v1.json"));
  }
}

TEST(SaveEngagementBackup, WritesTheRewrittenBackupWhereChosen) {
  ScratchHome home;
  const fs::path chosen = home.root() / "backups" / "Acme.journal-picker.json";
  // A file is already at the chosen path, so the test also shows that the backup replaces it.
  write_text(chosen, "earlier backup");
  home.script_dialogs("[" + json_quoted(chosen.string()) + "]");
  Answer answer = dispatch("save_engagement_backup", backup_args(R"({"kind":"k","a":[true,null]})", "Acme.journal-picker.json"));
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, json_quoted(chosen.string()));
  // The page sent kind before a; the file has them in ascending order, because it is written from
  // the parsed value and not from the page's text.
  EXPECT_EQ(read_text(chosen), "{\n  \"a\": [\n    true,\n    null\n  ],\n  \"kind\": \"k\"\n}");
}

TEST(SaveDialogs, OfferTheSuggestedNameMadeSafeOrTheDefault) {
  struct Case {
    const char* command;
    const char* suggested;
    const char* title;
    const char* filter;
    const char* offered;
  };
  // "  Acme: 2025?  " is offered as "Acme- 2025": the colon has become a dash, the question mark
  // and the outer spaces are gone, and no extension is added. The second name consists of nothing
  // usable, so the dialog falls back to its default name, as it does for the empty one.
  const Case cases[] = {
      {"save_sample_copy", "  Acme: 2025?  ", "Save a copy of the journal sample",
       R"([{"extensions":["xlsx"],"name":"Excel workbook"}])", "Acme- 2025"},
      {"save_sample_copy", " ?*:/<>|\\\" - ", "Save a copy of the journal sample",
       R"([{"extensions":["xlsx"],"name":"Excel workbook"}])", "journal-sample.xlsx"},
      {"save_engagement_backup", "Acme.journal-picker.json", "Save the engagement",
       R"([{"extensions":["json"],"name":"Journal Picker engagement"}])", "Acme.journal-picker.json"},
      {"save_engagement_backup", "", "Save the engagement",
       R"([{"extensions":["json"],"name":"Journal Picker engagement"}])", "engagement.journal-picker.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.suggested);
    ScratchHome home;
    // The dialog is cancelled, which lets the test look at what was offered without a file being
    // chosen.
    home.script_dialogs("[null]");
    const std::string command = c.command;
    // The JSON text plays no part here: both commands ask for the file first and stop at the
    // cancel before they parse it.
    Answer answer = dispatch(command, command == "save_sample_copy" ? copy_args("workbook", "{}", c.suggested)
                                                                     : backup_args("{}", c.suggested));
    // Cancelled: null, and nothing written.
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "null");
    std::vector<json::Value> requests = home.dialog_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(text_member(requests[0], "kind"), "save");
    EXPECT_EQ(text_member(requests[0], "title"), c.title);
    EXPECT_EQ(text_member(requests[0], "defaultPath"), c.offered);
    // Compared as parsed values, so that spacing in the recorded request makes no difference.
    EXPECT_EQ(json::read_strict_json_value(c.filter).value(), *requests[0].find("filters"));
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
      // Files whose names begin with dialogs.json belong to the dialog script and not to the
      // command, so they are left out of the count.
      entries += entry.path().filename().string().starts_with("dialogs.json") ? 0 : 1;
    }
    // Only the scratch home's own folders.
    EXPECT_EQ(entries, 3u);
  }
}

TEST(SaveDialogs, AnAnswerThatIsNotAnAbsolutePathIsExportFailed) {
  for (const char* command : {"save_sample_copy", "save_engagement_backup"}) {
    SCOPED_TRACE(command);
    ScratchHome home;
    // The relative path is given as the user's choice, and both commands must refuse it although
    // it is otherwise a good file name.
    home.script_dialogs(R"(["relative/Acme.xlsx"])");
    const std::string name = command;
    EXPECT_EQ(failure_code(dispatch(name, name == "save_sample_copy" ? copy_args("workbook", "{}", "Acme")
                                                                     : backup_args("{}", "Acme"))),
              "EXPORT_FAILED");
    // A relative path would be resolved against the test's working directory and not the scratch
    // home, so that is where a stray folder would show up.
    EXPECT_FALSE(fs::exists("relative"));
  }
}

// Both sample saves replace their workbook in one step: a write that fails
// part-way (here: the file-size limit of a full disk) leaves the earlier one.
void a_failed_workbook_write_keeps_the_earlier_one() {
  ScratchHome home;
  EarlierSample earlier(home);
  const fs::path copy = home.root() / "Acme-2025.xlsx";
  // The place chosen for the copy holds an earlier workbook too, so that both commands have
  // something to lose.
  write_text(copy, EarlierSample::workbook);
  home.script_dialogs("[" + json_quoted(copy.string()) + "]");
  // Four times the 64 KiB allowed below, so the write can begin and then fails on the way rather
  // than at its first byte.
  const std::string large(256 * 1024, 'w');
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process,
  // and the commands get to handle it as they would a full disk.
  const rlimit limit{64 * 1024, 64 * 1024};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_EQ(failure_code(dispatch("save_sample_to_engagement",
                                  engagement_save_args(large, acme_packet, "Acme", "2025-02-28"))),
            "EXPORT_FAILED");
  // The failure comes while the pair is being published, after all checks have passed, so this
  // tests the publication and not a refusal.
  earlier.expect_unchanged();
  EXPECT_EQ(failure_code(dispatch("save_sample_copy", copy_args(large, acme_packet, "Acme-2025.xlsx"))),
            "EXPORT_FAILED");
  EXPECT_EQ(read_text(copy), EarlierSample::workbook);
  // The workbook is written first and has failed, so the packet must not have been tried.
  EXPECT_FALSE(fs::exists(home.root() / "Acme-2025.v1.json"));
  // No temporary file is left behind either.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(earlier.folder)) ++entries;
  EXPECT_EQ(entries, 3u);
}

TEST(SaveSample, AWorkbookWriteFailingPartWayLeavesTheEarlierWorkbook) {
  // The lowered limit and the ignored signal hold for the whole process, and without privileges a
  // hard limit cannot be raised again, so later tests in the same process would suffer from them.
  in_fresh_process(a_failed_workbook_write_keeps_the_earlier_one);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::journal_picker
