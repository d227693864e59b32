/*
 * Exercises saving an audit sample into its engagement folder, from the bytes that arrive to the
 * packet and workbook on disk. The first tests cover reading the request in its frame, array and
 * older record forms. The SampleSave tests then call the bridge command, save_sample_in_documents
 * or write_sample_files directly, and compare the folder's listing before and after refusals,
 * failed renames, held locks and killed processes. FinalisedSampleSave adds a stored engagement
 * with a finalised project, so the whole command can prove a sample before it writes. The rule
 * running through them is that packet and workbook change as a pair or not at all.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/handoff_commands.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/testing/handoff_fixtures.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "testing/planner_calls.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;

void put_u32(std::string& out, std::uint32_t n) {
  // Shifts out the lowest byte first, so the result does not depend on the machine. A length of
  // 257 becomes 01 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFFu));
}

// The page's transfer frame.
std::string frame(std::string_view destination, std::string_view packet, std::string_view workbook) {
  // Builds a 12-byte header of magic and two lengths, then the three parts end to end. The
  // workbook has no length of its own and runs to the end of the body. Nothing is checked here,
  // which lets the tests build frames that must be refused.
  std::string out = "LSP1";
  put_u32(out, static_cast<std::uint32_t>(destination.size()));
  put_u32(out, static_cast<std::uint32_t>(packet.size()));
  out.append(destination).append(packet).append(workbook);
  return out;
}

std::string as_byte_array(std::string_view bytes) {
  std::string out = "[";
  // Reads each byte as unsigned, so a value above 127 is written as 128 to 255 and not as a
  // negative number. The size check keeps a comma from following the opening bracket.
  for (unsigned char c : bytes) out += (out.size() > 1 ? "," : "") + std::to_string(c);
  return out + "]";
}

// The smallest packet these tests save: one side with a client and a year end, which together name
// the engagement folder. Its keys are deliberately not in sorted order for the test of the written
// file, and several tests replace 4000 to tell one packet from another.
const std::string plain_packet =
    R"({"schema":"ledvik.auditSample.v1","exportedAt":"2025-04-02T08:00:00Z","pairId":null,"skippedSides":[],)"
    R"("sides":[{"side":"Debits","workbook":{"project":{"entityName":"Acme","financialYearEnd":"2025-02-28"}}}],)"
    R"("accountCodes":["4000"]})";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Makes the parts directly, without a frame. Tests of write_sample_files can thus pass values that
// the frame reader refuses, such as an empty workbook.
SampleTransferParts transfer(std::string destination, std::string_view packet = plain_packet,
                             std::string_view workbook = "PK\x03\x04 workbook") {
  return sample_transfer_parts(std::move(destination), bytes_of(packet), bytes_of(workbook));
}

TEST(SampleSaveRequest, RefusesABodyItCannotRead) {
  const std::string packet = plain_packet;
  struct Case {
    const char* what;
    // When raw is set it is sent as the request's body, as a frame is; when it is not, the JSON
    // text is the request.
    std::optional<std::string> raw;
    std::string json;
    std::string message;
  };
  // The first length field then holds 257, which the reader refuses although the frame really does
  // contain that many bytes.
  std::string long_destination = frame(std::string(257, 'r'), packet, "PK");
  // The eleven-byte case is one short of the 12-byte header and gives its length explicitly,
  // because it contains zero bytes. With no workbook byte, the two lengths use up the whole body
  // and nothing is left. The array cases show that each element has to be a number that fits in a
  // byte, so 256 is refused.
  const Case cases[] = {
      {"eleven bytes", std::string("LSP1\x01\0\0\0\x01\0\0", 11), "{}", "Unsupported sample transfer."},
      {"another magic", frame("revenue", packet, "PK").replace(0, 4, "LSP2"), "{}", "Unsupported sample transfer."},
      {"a 257-byte destination", long_destination, "{}", "Empty or invalid sample transfer."},
      {"an empty packet", frame("revenue", "", "PK"), "{}", "Empty or invalid sample transfer."},
      {"no workbook byte", frame("revenue", packet, ""), "{}", "Truncated sample transfer."},
      {"a destination that is not UTF-8", frame("\xff", packet, "PK"), "{}", "Invalid sample destination encoding."},
      {"an array holding 256", std::nullopt, "[76,83,80,256]", "Invalid sample transfer bytes."},
      {"an array holding text", std::nullopt, R"([76,"S"])", "Invalid sample transfer bytes."},
      {"a legacy record without its workbook", std::nullopt, R"({"destination":"revenue","jsonBytes":[123]})",
       "Invalid legacy sample transfer."},
      {"a legacy record with a text destination missing", std::nullopt, R"({"jsonBytes":[1],"xlsxBytes":[1]})",
       "Invalid legacy sample transfer."},
      {"a string", std::nullopt, R"("LSP1")", "Invalid legacy sample transfer."},
      {"null", std::nullopt, "null", "Invalid legacy sample transfer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = testing::call_planner("save_audit_sample_to_ledvik_folder", c.json, c.raw);
    EXPECT_FALSE(answer.ok);
    // The code is the same for all these faults, so the message is what tells them apart.
    EXPECT_EQ(answer.json, testing::error_json("AUDIT_SAMPLE_TRANSFER_INVALID", c.message));
  }
}

TEST(SampleSaveRequest, TheThreeFormsCarryTheSameSample) {
  const std::string raw = frame("ppe", plain_packet, "PK");
  const std::vector<std::uint8_t> raw_bytes(raw.begin(), raw.end());
  auto from_frame = read_sample_request(raw_bytes);
  auto from_array = read_sample_request(as_byte_array(raw));
  // The older record has an extra member, which is ignored. Its workbook bytes 80 and 75 are the
  // letters PK, the same as in the other two forms.
  auto from_legacy = read_sample_request(R"({"destination":"ppe","jsonBytes":)" + as_byte_array(plain_packet) +
                                         R"(,"xlsxBytes":[80,75],"extra":true})");
  for (const auto* read : {&from_frame, &from_array, &from_legacy}) {
    ASSERT_TRUE(*read) << read->error().message;
    EXPECT_EQ((*read)->destination, "ppe");
    // The parts are compared by copying their ranges into vectors, as they may point into a buffer
    // that belongs to something else.
    EXPECT_EQ(std::vector<std::uint8_t>((*read)->packet.begin(), (*read)->packet.end()), bytes_of(plain_packet));
    EXPECT_EQ(std::vector<std::uint8_t>((*read)->workbook.begin(), (*read)->workbook.end()), bytes_of("PK"));
  }
  // The window's own buffer: the parts are read where they stand in it, and
  // the parts keep it once the window lets it go.
  auto buffer = std::make_shared<const std::string>(raw);
  // The start address is taken before the buffer is handed over, so the pointers in the result can
  // be compared with it later.
  const auto* start = reinterpret_cast<const std::uint8_t*>(buffer->data());
  auto from_window = read_sample_request(FrameBytes{buffer, {start, buffer->size()}});
  // Drops the test's own reference. From here the bytes stay alive only through what the result
  // holds, so the comparisons below also check ownership.
  buffer.reset();
  ASSERT_TRUE(from_window) << from_window.error().message;
  EXPECT_EQ(from_window->destination, "ppe");
  EXPECT_EQ(std::vector<std::uint8_t>(from_window->packet.begin(), from_window->packet.end()), bytes_of(plain_packet));
  EXPECT_EQ(std::vector<std::uint8_t>(from_window->workbook.begin(), from_window->workbook.end()), bytes_of("PK"));
  // The workbook is the last two bytes and the packet comes just before it. Counted from the front
  // that is byte 15: 12 of header and 3 for "ppe". An equal address proves that the part points
  // into the window's buffer.
  EXPECT_EQ(from_window->packet.data(), start + raw.size() - plain_packet.size() - 2) << "the packet is not copied";
  EXPECT_EQ(from_window->workbook.data(), start + raw.size() - 2) << "the workbook is not copied";
  // The older record is not held to the frame's lengths.
  auto empty_workbook = read_sample_request(R"({"destination":"","jsonBytes":[],"xlsxBytes":[]})");
  // Reading accepts the empty workbook in this form. It is write_sample_files that refuses it
  // later, as RefusesADestinationOrPacketItCannotFile shows.
  ASSERT_TRUE(empty_workbook);
  EXPECT_TRUE(empty_workbook->workbook.empty());
}

// A papers root holding the engagement Acme / 2025-02-28.
class SampleSave : public ::testing::Test {
 protected:
  // Has to stay the first member, because the members below use its path in their initialisers and
  // are built in the order of declaration.
  TempFolder temp;
  ScopedVariable profile{"USERPROFILE", (temp.path() / "profile").string()};
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", (temp.path() / "papers").string()};
  fs::path root = temp.path() / "papers";
  fs::path engagement = root / "engagements" / "Acme-2025-02-28";

  // Writes the file that makes the folder an engagement.
  // TheStoredPacketIsJudgedBeforeTheWorkbookIsStaged also calls this by hand to rebuild the folder
  // between its cases.
  void SetUp() override {
    write_text(engagement / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  }

  // Lists the direct entries, folders included, so leftover staging files or folders show up. The
  // names are sorted because a directory gives them in no fixed order.
  [[nodiscard]] std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(engagement)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SampleSave, WithoutADocumentsFolderNothingIsLookedUp) {
  // Hides the fixture's own value for this test. The path ends in a byte that is not valid UTF-8,
  // so no documents folder can be named from it, and the save is refused even though the papers
  // root is set.
  ScopedVariable unnamed("USERPROFILE", "/home/\xff");
  const auto answer = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", frame("revenue", plain_packet, "PK"));
  EXPECT_EQ(answer.json, testing::error_json("AUDIT_LEDVIK_FOLDER_UNAVAILABLE", "The Ledvik folder could not be found."));
}

TEST_F(SampleSave, APacketWithoutItsOriginIsRefusedBeforeTheEngagementIsTouched) {
  // Beta's folder does not exist beforehand. If it appeared during the test, a refused packet
  // would have created something.
  const fs::path other = root / "engagements" / "Beta-2025-02-28";
  struct Case {
    std::string packet;
    std::string message;
  };
  // Each packet gets a little further than the one before: not JSON, no workbook, no project, a
  // blank client, no year end. The last one has its full identity and is refused for the
  // signed-amount evidence it contains. A client of two spaces counts as missing.
  const Case cases[] = {
      {"{", "The sample JSON is invalid."},
      {R"({"sides":[]})", "The native directed sample identity is missing."},
      {R"({"sides":[{"side":"Debits"}]})", "The native directed sample identity is missing."},
      {R"({"sides":[{"workbook":{"plainSummary":{}}}]})", "The originating native project identity is missing."},
      {R"({"sides":[{"workbook":{"project":{"entityName":"  ","financialYearEnd":"2025-02-28"}}}]})",
       "The originating client identity is missing."},
      {R"({"sides":[{"workbook":{"project":{"entityName":"Beta"}}}]})", "The originating reporting year is missing."},
      {R"({"sides":[{"workbook":{"project":{"entityName":"Beta","financialYearEnd":"2025-02-28"},)"
       R"("selectedItems":[{"note":"signedAmountBasis","source":{"sourceSignedOccurrence":{}}}]}}]})",
       std::string(core::signed_artifacts_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    const auto answer = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", frame("revenue", c.packet, "PK"));
    EXPECT_EQ(answer.json, testing::error_json("AUDIT_SHARED_READING_CONTEXT_INVALID", c.message));
  }
  EXPECT_FALSE(fs::exists(other));
  // No lock folder either, which shows that these packets are refused before the engagement's
  // locks are opened.
  EXPECT_FALSE(fs::exists(root / "engagements" / ".locks"));
}

TEST_F(SampleSave, AHeldEngagementPastTheWaitLimitIsBusy) {
  // The test holds the locks itself until it ends, so the save cannot obtain them however long it
  // waits.
  auto held = papers::open_engagement_locks(engagement);
  ASSERT_TRUE(held) << held.error();
  // The limit is cut to 300 milliseconds to keep the test short. WaitsForAnotherWindowsSaveToEnd
  // covers the usual limit, which is long enough to outlast a five-second hold.
  auto busy = save_sample_in_documents(temp.path() / "profile" / "Documents", transfer("revenue"),
                                       SampleSaveLimits{std::chrono::milliseconds(300), {}});
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().code, "AUDIT_SHARED_READING_CONTEXT_INVALID");
  EXPECT_EQ(busy.error().message, "The saved Planner context is busy.");
}

TEST_F(SampleSave, AnEngagementThatIsNotThereIsRefusedUnderItsOwnMessage) {
  // The folder stays and only its record is removed, so a folder of the right name is not enough
  // to be accepted as the engagement.
  fs::remove(engagement / "engagement.json");
  auto missing = save_sample_in_documents(temp.path() / "profile" / "Documents", transfer("revenue"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "AUDIT_SHARED_READING_CONTEXT_INVALID");
  EXPECT_FALSE(fs::exists(engagement / "audit-sample.v1.json"));
}

TEST_F(SampleSave, WritesThePacketWithSortedKeysAndTheWorkbookBesideIt) {
  // The spaces around the destination are dropped before the file names are chosen, so " ppe "
  // gives the same names as "ppe".
  auto saved = write_sample_files(root, transfer(" ppe "));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, (engagement / "audit-sample.ppe.v1.json").string());
  EXPECT_EQ(read_text(engagement / "audit-sample.ppe.v1.xlsx"), "PK\x03\x04 workbook");
  auto parsed = json::read_strict_json_value(plain_packet);
  ASSERT_TRUE(parsed);
  // The file holds the pretty text of the parsed packet, not the bytes that were sent. The
  // workbook, by contrast, is written byte for byte.
  EXPECT_EQ(read_text(engagement / "audit-sample.ppe.v1.json"), json::to_pretty_text(*parsed).value());
  // Position 4 is right after the opening brace, a line break and two spaces, so accountCodes is
  // the first key. In plain_packet it is the last one, which proves the sorting.
  EXPECT_EQ(read_text(engagement / "audit-sample.ppe.v1.json").find("\"accountCodes\""), 4u);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"audit-sample.ppe.v1.json", "audit-sample.ppe.v1.xlsx", "engagement.json"}));

  // The revenue paper has no name of its own in the file name, unlike the ppe one. The two samples
  // can therefore stand side by side in one folder.
  auto revenue = write_sample_files(root, transfer("revenue"));
  ASSERT_TRUE(revenue) << revenue.error().message;
  EXPECT_EQ(*revenue, (engagement / "audit-sample.v1.json").string());
}

TEST_F(SampleSave, RefusesADestinationOrPacketItCannotFile) {
  const std::string refused_paper =
      "That sample cannot go to PPE yet. Choose the Revenue, Other income, Investment income, Operating gains, Finance "
      "cost, Cost of sales or Property, plant and equipment working paper, or Cash and bank.";
  struct Case {
    SampleTransferParts sample;
    std::string code;
    std::string message;
  };
  // "PPE" is refused although "ppe" is accepted, so the destination has to match in letter case. A
  // missing year end has a code of its own, while the other refusals share the general write
  // failure. The last packet holds both a signed-amount basis and a legacy import version, and the
  // legacy message is the one given.
  const Case cases[] = {
      {transfer("PPE"), "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED", refused_paper},
      {transfer("   "), "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED", "Choose which working paper this sample is for."},
      {transfer("revenue", R"({"schema":"ledvik.auditSample.v2","sides":[]})"), "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED",
       "The sample JSON packet must use schema ledvik.auditSample.v1."},
      {transfer("revenue", R"({"sides":[]})"), "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED",
       "The sample JSON packet must use schema ledvik.auditSample.v1."},
      {transfer("revenue", R"({"schema":"ledvik.auditSample.v1","sides":[{"workbook":{"project":{"entityName":"Acme"}}}]})"),
       "AUDIT_LEDVIK_SAMPLE_IDENTITY_MISSING",
       "This sample has no client and year end, so it cannot go into a Ledvik folder."},
      {transfer("revenue", plain_packet, ""), "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED", "The sample Excel workbook is empty."},
      {transfer("revenue", R"({"schema":"ledvik.auditSample.v1","sides":[{"workbook":{"project":{"entityName":"Acme",)"
                           R"("financialYearEnd":"2025-02-28"},"rows":[{"signed_amount_basis":{}}]}}]})"),
       "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED", std::string(core::signed_artifacts_message)},
      {transfer("revenue", R"({"schema":"ledvik.auditSample.v1","sides":[{"workbook":{"project":{"entityName":"Acme",)"
                           R"("financialYearEnd":"2025-02-28"},"rows":[{"signedAmountBasis":{}},)"
                           R"({"importVersion":"x-legacy-alignment"}]}}]})"),
       "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED", std::string(core::legacy_artifacts_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Called directly and not through the command, so these refusals come from the writer's own
    // checks.
    auto refused = write_sample_files(root, c.sample);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.code);
    EXPECT_EQ(refused.error().message, c.message);
  }
  // One listing after all the cases is enough: a file left by any of them would appear here.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"engagement.json"});
}

// The workbooks' issue lists are checked, not read into the value the checks
// see: the file still holds them as the whole reading's pretty text, and a
// fault inside one refuses the packet with the strict reader's words.
TEST_F(SampleSave, WritesTheIssueListsWholeAndRefusesOneThatIsBroken) {
  std::string packet = plain_packet;
  // Replacing zero characters is an insertion, so the list lands in the workbook just before its
  // project. It holds the forms that a plain copy of the text could get wrong: 1.50, an escaped
  // letter, escaped quotes, a nested null and -0.
  packet.replace(packet.find(R"("project")"), 0,
                 R"("mappingAndImportIssues":[{"row":7,"amount":1.50,"note":"caf\u00e9 \"x\"","tags":["a",{"z":null,"b":-0}]},)"
                 R"({"issue":"Unmapped"}],)");
  auto saved = write_sample_files(root, transfer("revenue", packet));
  ASSERT_TRUE(saved) << saved.error().message;
  auto whole = json::read_strict_json_value(packet);
  ASSERT_TRUE(whole) << whole.error();
  // The expected text comes from reading the entire packet strictly, so the issue list has to come
  // out the same as if it had been read along with the rest.
  EXPECT_EQ(read_text(engagement / "audit-sample.v1.json"), json::to_pretty_text(*whole).value());
  EXPECT_NE(read_text(engagement / "audit-sample.v1.json").find("\"Unmapped\""), std::string::npos);

  // Each pair replaces one fragment by a broken one: a repeated key, a trailing comma, a number
  // with a leading zero, and a missing colon. All four are inside the issue list, and the rest of
  // the packet stays correct.
  const std::vector<std::pair<std::string, std::string>> breaks = {
      {R"({"issue":"Unmapped"})", R"({"issue":"Unmapped","issue":"again"})"},
      {R"({"issue":"Unmapped"})", R"({"issue":"Unmapped",})"},
      {R"("row":7)", R"("row":07)"},
      {R"({"issue":"Unmapped"})", R"({"issue" "Unmapped"})"},
  };
  for (const auto& [from, to] : breaks) {
    SCOPED_TRACE(to);
    std::string broken = packet;
    // Makes sure the fragment is there before it is replaced, since replacing at a position that
    // was not found would throw.
    ASSERT_NE(broken.find(from), std::string::npos);
    broken.replace(broken.find(from), from.size(), to);
    const auto strict = json::read_strict_json_value(broken);
    ASSERT_FALSE(strict);
    // Sent to the ppe paper, whose files do not exist yet. The listing after the loop then shows
    // that no broken packet was written, which a second save to revenue could hide.
    auto refused = write_sample_files(root, transfer("ppe", broken));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED");
    EXPECT_EQ(refused.error().message, "The sample JSON packet could not be read: " + strict.error());
  }
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"audit-sample.v1.json", "audit-sample.v1.xlsx", "engagement.json"}));
}

TEST_F(SampleSave, AWorkbookThatCannotBePutInPlaceLeavesTheFolderAsItWas) {
  // A folder where the workbook goes makes the final rename fail.
  write_text(engagement / "audit-sample.v1.xlsx" / "keep", "x");
  auto first = write_sample_files(root, transfer("revenue"));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code, "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED");
  // Searching backwards from position 0 can match at the start only, so this tests the beginning
  // of the message. What follows it is the system's own reason, which can vary.
  EXPECT_EQ(first.error().message.rfind("The sample Excel workbook could not be written, so nothing was saved: ", 0), 0u)
      << first.error().message;
  // No packet stands here, so the failed workbook did not leave the new packet alone in the
  // folder.
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"audit-sample.v1.xlsx", "engagement.json"}));

  fs::remove_all(engagement / "audit-sample.v1.xlsx");
  // The second half repeats the failure with a packet already stored. The pair is saved first,
  // then its workbook is swapped for a folder.
  ASSERT_TRUE(write_sample_files(root, transfer("revenue")));
  const std::string saved = read_text(engagement / "audit-sample.v1.json");
  fs::remove(engagement / "audit-sample.v1.xlsx");
  write_text(engagement / "audit-sample.v1.xlsx" / "keep", "x");
  std::string second_packet = plain_packet;
  // A different account code makes the new packet's text differ from the stored one. Without it
  // the comparison below would pass even if the packet had been overwritten.
  second_packet.replace(second_packet.find("4000"), 4, "4100");
  auto second = write_sample_files(root, transfer("revenue", second_packet));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message.rfind("The sample Excel workbook could not be written, so nothing was saved: ", 0), 0u);
  EXPECT_EQ(read_text(engagement / "audit-sample.v1.json"), saved);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"audit-sample.v1.json", "audit-sample.v1.xlsx", "engagement.json"}));
}

// The packet a save replaces is judged before anything of the new pair is
// written: a stored packet that may not be replaced refuses with its own
// words, also when the workbook could not be staged either, and leaves the
// folder as it was; a workbook that cannot be staged refuses with the
// writer's words and leaves the stored packet as it was.
TEST_F(SampleSave, TheStoredPacketIsJudgedBeforeTheWorkbookIsStaged) {
  // The repeated key means the strict reader cannot read this stored packet, so a save may not
  // replace it.
  const std::string unreplaceable = R"({"schema":"a","schema":"b"})";
  // The same text that a save of plain_packet writes, so one value serves both as the packet
  // stored beforehand and as the result expected afterwards.
  const std::string stored_plain = json::to_pretty_text(json::read_strict_json_value(plain_packet).value()).value();
  struct Case {
    const char* label;
    const std::string* stored;  // the packet in the folder before the save, if any
    bool staging_blocked;       // a folder stands where the workbook is staged
    const char* refused_with;   // the refusal's start, or nothing for a save
  };
  // The first case sets the order: both faults are present, and the words about the stored packet
  // are the ones that come back. The next two cases show each fault by itself, and the last two
  // show that a save goes through with or without an earlier packet.
  const std::vector<Case> cases = {
      {"unreplaceable, staging blocked", &unreplaceable, true, "Duplicate JSON object key"},
      {"unreplaceable", &unreplaceable, false, "Duplicate JSON object key"},
      {"replaceable, staging blocked", &stored_plain, true, "The sample Excel workbook could not be written: "},
      {"replaceable", &stored_plain, false, nullptr},
      {"nothing stored", nullptr, false, nullptr},
  };
  const fs::path packet_path = engagement / "audit-sample.v1.json";
  // The staging name is the workbook's name, the id of the saving process and "staged". The save
  // runs in this same process, so the test can work out the name beforehand and block it with a
  // folder.
  const fs::path staged = engagement / ("audit-sample.v1.xlsx." + std::to_string(::getpid()) + ".staged");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts every case from a folder that holds only engagement.json, so that files from one case
    // cannot affect the next.
    fs::remove_all(engagement);
    SetUp();
    if (c.stored != nullptr) write_text(packet_path, *c.stored);
    if (c.staging_blocked) write_text(staged / "keep", "x");
    // Taken after the case's own files are in place, the blocking folder included, so an equal
    // listing later means that the save neither added nor removed an entry.
    std::vector<std::string> before = folder_entries();

    auto saved = write_sample_files(root, transfer("revenue"));
    if (c.refused_with == nullptr) {
      ASSERT_TRUE(saved) << saved.error().message;
      EXPECT_EQ(read_text(packet_path), stored_plain);
      EXPECT_EQ(read_text(engagement / "audit-sample.v1.xlsx"), "PK\x03\x04 workbook");
      continue;
    }
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED");
    EXPECT_NE(saved.error().message.find(c.refused_with), std::string::npos) << saved.error().message;
    // Each refused case has a stored packet, so the pointer is set here.
    EXPECT_EQ(read_text(packet_path), *c.stored);
    EXPECT_EQ(folder_entries(), before);
  }
}

// A save killed at each step of publishing its pair, then the next save:
// it finds the previous pair or the new one (never the new packet beside the
// old workbook), puts that back whole when its own swap fails, and leaves no
// staged workbook, staging folder or lock behind.
TEST_F(SampleSave, ASaveKilledAtAnyStepLeavesAWholePairForTheNextSave) {
  // The account code marks which save a packet came from: 4100 for the old pair, 4200 for the
  // killed save and 4300 for the next one.
  const auto with_account = [](std::string_view code) {
    std::string packet = plain_packet;
    packet.replace(packet.find("4000"), 4, code);
    return packet;
  };
  const auto pretty = [](const std::string& packet) { return json::to_pretty_text(*json::read_strict_json_value(packet)).value(); };
  const fs::path packet_path = engagement / "audit-sample.v1.json";
  const fs::path workbook_path = engagement / "audit-sample.v1.xlsx";
  const std::vector<std::string> whole{"audit-sample.v1.json", "audit-sample.v1.xlsx", "engagement.json"};
  const auto last = static_cast<int>(program_kit::PublicationStep::Committed);
  // Walks the steps by their numeric values from Locked to Committed, so a step added between
  // those two is covered without changing the test.
  for (int at = static_cast<int>(program_kit::PublicationStep::Locked); at <= last; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    // Each round begins with a complete old pair, which is what the killed save tries to replace.
    ASSERT_TRUE(write_sample_files(root, transfer("revenue", with_account("4100"), "OLD-WORKBOOK")));
    // The save to be killed runs in a child process, so that it can die halfway while the test
    // carries on with the folder it leaves.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SampleSaveLimits limits;
      limits.publication_probe = [at](program_kit::PublicationStep s) {
        // SIGKILL cannot be caught and no destructors run, so the child leaves its locks and
        // staged files just as a real crash would.
        if (static_cast<int>(s) == at) ::kill(::getpid(), SIGKILL);
        return program_kit::StepOutcome::Continue;
      };
      (void)write_sample_files(root, transfer("revenue", with_account("4200"), "NEW-WORKBOOK"), limits);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Confirms that the child died by the signal. A child that passed the chosen step without
    // being killed would end through _exit, and the rest of the round would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The next save, failing at its own swap, puts back the pair it found.
    SampleSaveLimits failing;
    // Makes the next save fail once its workbook has been moved. It must first settle what the
    // killed save left and then undo its own swap, so the pair in the folder afterwards is the
    // recovered one.
    failing.publication_probe = [](program_kit::PublicationStep s) {
      return s == program_kit::PublicationStep::WorkbookMoved ? program_kit::StepOutcome::Fail
                                                              : program_kit::StepOutcome::Continue;
    };
    auto refused = write_sample_files(root, transfer("revenue", with_account("4300"), "THIRD-WORKBOOK"), failing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message.rfind("The sample Excel workbook could not be written, so nothing was saved: ", 0), 0u)
        << refused.error().message;
    // The killed save counts only if it reached the last step. Killed at any earlier step, it
    // leaves the old workbook and the packet with 4100; killed at Committed, it leaves the new
    // workbook and the packet with 4200.
    const bool new_pair = at == last;
    EXPECT_EQ(read_text(workbook_path), new_pair ? "NEW-WORKBOOK" : "OLD-WORKBOOK");
    EXPECT_EQ(read_text(packet_path), pretty(with_account(new_pair ? "4200" : "4100")));
    EXPECT_EQ(folder_entries(), whole);

    // The same save without the forced failure goes through, so neither the killed save nor the
    // failed one blocks later work on this engagement.
    ASSERT_TRUE(write_sample_files(root, transfer("revenue", with_account("4300"), "THIRD-WORKBOOK")));
    EXPECT_EQ(read_text(workbook_path), "THIRD-WORKBOOK");
    EXPECT_EQ(read_text(packet_path), pretty(with_account("4300")));
    EXPECT_EQ(folder_entries(), whole);
  }
}

// Staged workbooks (and the writer's temporary files of them) that killed
// saves left are removed by the next save; a live process's are kept.
TEST_F(SampleSave, TheNextSaveRemovesStagedWorkbooksOfSavesThatDied) {
  // Obtains the id of a process that has ended: the child exits at once, and waiting for it
  // removes it from the process table. The parent's id, used further down, stands for a process
  // that is still running.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string live = std::to_string(::getppid());
  write_text(engagement / ("audit-sample.v1.xlsx." + dead + ".staged"), "left");
  // The temporary file that the workbook writer leaves on its way to the staged file. It carries
  // the dead id as well and has to go too.
  write_text(engagement / ("audit-sample.v1.xlsx." + dead + ".staged." + dead + "-0.tmp"), "left");
  write_text(engagement / ("audit-sample.v1.xlsx." + live + ".staged"), "live");
  // This one also belongs to a dead process, but to the ppe paper. The revenue save leaves it
  // alone, as the listing below shows.
  write_text(engagement / ("audit-sample.ppe.v1.xlsx." + dead + ".staged"), "another paper's");
  ASSERT_TRUE(write_sample_files(root, transfer("revenue")));
  EXPECT_EQ(folder_entries(),
            (std::vector<std::string>{"audit-sample.ppe.v1.xlsx." + dead + ".staged", "audit-sample.v1.json",
                                      "audit-sample.v1.xlsx", "audit-sample.v1.xlsx." + live + ".staged",
                                      "engagement.json"}));
}

TEST_F(SampleSave, WaitsForAnotherWindowsSaveToEnd) {
  // The locks are taken before the save starts, so the save is certain to meet them held.
  auto held = papers::open_engagement_locks(engagement);
  ASSERT_TRUE(held) << held.error();
  // Releases the locks after five seconds from another thread while this one waits inside the
  // save. It uses held by reference, so it has to be joined before held goes out of scope.
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    papers::release_file_locks(*held);
  });
  const auto started = std::chrono::steady_clock::now();
  auto saved = write_sample_files(root, transfer("revenue"));
  const auto waited = std::chrono::steady_clock::now() - started;
  // Joined ahead of the assertions, because a failed one returns from the test, and destroying a
  // thread that has not been joined ends the program.
  other.join();
  ASSERT_TRUE(saved) << saved.error().message;
  // Asks for four seconds and not the full five, since the clock starts a little after the other
  // thread does.
  EXPECT_GE(waited, std::chrono::seconds(4));
  EXPECT_TRUE(fs::exists(engagement / "audit-sample.v1.xlsx"));
}

// An engagement whose revenue account holds a project finalised by the
// planning library's lifecycle, saved where the papers root expects it.
class FinalisedSampleSave : public ::testing::Test {
 protected:
  // Declared first for the same reason as in SampleSave: the paths below are built from it.
  TempFolder temp;
  ScopedVariable profile{"USERPROFILE", (temp.path() / "profile").string()};
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", (temp.path() / "papers").string()};
  fs::path root = temp.path() / "papers";
  sample_planning::project::AuditProject project = sample_planning::project::lifecycle_fixture::finalised();
  fs::path folder;
  std::string packet;
  std::string workbook;

  // Stores the engagement first, then derives the packet and the workbook from the same finalised
  // project. All three have to agree for the first test to save, and the second test breaks one of
  // them at a time.
  void SetUp() override {
    const auto& details = project.engagement.details;
    const std::string client = details.entity_name;
    const std::string year_end = details.financial_year_end.to_iso();
    folder = papers::engagement_folder(root, client, year_end).value();
    // The client name goes into the JSON as it stands, so the fixture's name must not contain
    // characters that need escaping there.
    write_text(folder / "engagement.json", R"({"clientName":")" + client + R"(","yearEnd":")" + year_end + R"("})");
    sample_planning::engagement::Engagement engagement;
    engagement.engagement_id = project.engagement.engagement_id;
    engagement.revision = project.engagement.engagement_revision;
    engagement.details = details;
    sample_planning::engagement::EngagementAccount account;
    account.account_id = project.engagement.account_id;
    account.account_name = project.engagement.account_name;
    account.audit_objective = "Occurrence of revenue";
    account.sampling_unit_description = "One invoice line";
    account.project = project;
    engagement.accounts.push_back(std::move(account));
    // The account has to be added before this point, because the fingerprint is taken over the
    // engagement as it is now.
    ASSERT_TRUE(sample_planning::engagement::seal_engagement_fingerprint(engagement));
    auto stored = sample_planning::storage::store_engagement_document(
        folder / "audit-engagement.json", engagement,
        [](const sample_planning::project::AuditProject& p) { return sample_planning::project::validate_project_document(p); });
    ASSERT_TRUE(stored) << stored.error().message;
    // The packet names only the newest run. RefusesASampleTheEngagementDoesNotHold later swaps
    // this identity for another.
    packet = json::to_compact_text(sample_planning::shared_reading_verification::testing::packet_for(
                                       project, {project.finalised_snapshots.back().sample_run.run_id}))
                 .value();
    auto evidence = sample_planning::shared_reading_verification::intended_selection_evidence(project);
    ASSERT_TRUE(evidence) << evidence.error().message;
    // The workbook is written from what the project's evidence leads the check to expect, so its
    // contents match the run that the packet names.
    const auto bytes = sample_planning::selection_workbook::testing::write_paper(
        sample_planning::selection_workbook::testing::paper_for(
            sample_planning::shared_reading_verification::export_expectation(*evidence)));
    workbook.assign(bytes.begin(), bytes.end());
  }
};

TEST_F(FinalisedSampleSave, ProvesTheSampleAgainstTheEngagementAndSavesIt) {
  // Takes the whole path through the command, with spaces around the destination to show that they
  // are dropped here as well.
  const auto answer = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", frame(" revenue ", packet, workbook));
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, R"({"path":")" + (folder / "audit-sample.v1.json").string() + R"("})");
  // The workbook is kept byte for byte, while the packet is written out again as pretty text.
  EXPECT_EQ(read_text(folder / "audit-sample.v1.xlsx"), workbook);
  auto parsed = json::read_strict_json_value(packet);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(read_text(folder / "audit-sample.v1.json"), json::to_pretty_text(*parsed).value());
}

TEST_F(FinalisedSampleSave, RefusesASampleTheEngagementDoesNotHold) {
  std::string changed = packet;
  const std::string run_id = project.finalised_snapshots.back().sample_run.run_id;
  // Matches the identity together with its quotes, hence the length plus 2, so a longer string
  // that merely contains the identity is left alone. Only the first occurrence is replaced.
  changed.replace(changed.find("\"" + run_id + "\""), run_id.size() + 2, "\"another-run\"");
  // Cutting the file in half loses its end, where a ZIP archive such as an XLSX keeps its
  // directory, so it can no longer be opened.
  const std::string half_workbook = workbook.substr(0, workbook.size() / 2);
  constexpr std::string_view another_run = "The intended native frozen run is missing or ambiguous.";
  struct Case {
    const char* what;
    std::string frame;
    std::string_view message;
  };
  // The third case has both faults and expects the message about the run. It would fail if the
  // workbook were opened before the run had been looked up.
  const Case cases[] = {
      {"another run", frame("revenue", changed, workbook), another_run},
      {"a workbook that is not the run's", frame("revenue", packet, half_workbook),
       "The supplied bytes are not a readable XLSX workbook: The workbook structure is damaged or incomplete."},
      // The workbook is judged only once the packet's run is: its refusal never stands for the run's.
      {"another run beside a workbook that does not open", frame("revenue", changed, half_workbook), another_run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = testing::call_planner("save_audit_sample_to_ledvik_folder", "{}", c.frame);
    EXPECT_FALSE(answer.ok);
    // Looks for the code and the message separately inside the answer, so the test does not depend
    // on the rest of its text.
    EXPECT_NE(answer.json.find(R"("code":"AUDIT_SHARED_READING_CONTEXT_INVALID")"), std::string::npos) << answer.json;
    EXPECT_NE(answer.json.find(c.message), std::string::npos) << answer.json;
  }
  // Checked once after the loop, as no case may leave either half of the pair behind.
  EXPECT_FALSE(fs::exists(folder / "audit-sample.v1.json"));
  EXPECT_FALSE(fs::exists(folder / "audit-sample.v1.xlsx"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
