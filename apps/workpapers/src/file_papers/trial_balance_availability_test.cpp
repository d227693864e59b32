/*
 * Runs the two file-paper commands by name against a scratch engagement folder and compares their
 * JSON replies. Launched prepares the folder and the environment the commands run under; a test
 * then writes packets or workbooks and calls, so a file must be in place before the call that
 * should see it. The raw answer serves for error sentences and exact texts, while reply parses a
 * success and small readers pick out single members. For account types, reading_packet and
 * write_workbook work as a pair: the packet names the workbook and says where its headings and
 * codes stand.
 */
#include "file_papers/trial_balance_availability.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"  // the small xlsx workbooks

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::Answer;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;
using sample_planning::ledger_reading::testing::TestSheet;
using sample_planning::ledger_reading::testing::xlsx_workbook;
using Rows = std::vector<std::vector<std::string>>;

// A client at work in a scratch home. home must be declared before folder, which is built from it.
// The folder name is fixed to the default client and year end, so passing another client does not
// move it.
struct Launched {
  ScratchHome home{"workpapers"};
  fs::path folder = home.papers() / "engagements" / "Acme-Trading-2026-02-28";
  explicit Launched(std::string_view route = "cash-and-bank", std::string_view client = "Acme Trading") {
    fs::create_directories(folder);
    // Environment variables belong to the whole process, so the latest Launched decides what the
    // commands read, even while an earlier one is still alive.
    set_env("LEDVIK_PAPERS_ROOT", home.papers().string());
    set_env("LEDVIK_ENGAGEMENT_CLIENT", std::string(client));
    set_env("LEDVIK_ENGAGEMENT_YEAR_END", "2026-02-28");
    set_env("LEDVIK_STATEMENT_KIND", std::string(route));
  }
  // Clears the route so that later code in the same process does not inherit this window.
  ~Launched() { ::unsetenv("LEDVIK_STATEMENT_KIND"); }
  void put(std::string_view name, std::string_view text) const { write_text(folder / name, text); }
};

// The command gets an empty argument object; client, year end and route reach it through the
// environment that Launched set.
Answer call(const std::string& name) {
  return program_kit::test_support::call_and_wait([](platform::CommandCall& c) { return dispatch_command(c); }, name,
                                                  "{}");
}

// A failed answer is recorded but does not stop the test; text that does not parse gives a default
// Value, so later checks still have something to look at.
json::Value reply(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  return value ? *value : json::Value();
}

std::string text_of(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member != nullptr && member->is_text() ? *member->as_text() : "<none>";
}

// The member as compact JSON, "<none>" when it is missing.
std::string member_json(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  if (member == nullptr) return "<none>";
  auto text = json::to_compact_text(*member);
  return text ? *text : "<unwritable>";
}

std::size_t count_of(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  const json::Array* list = member != nullptr ? member->as_array() : nullptr;
  // A missing member or one that is not an array fails the test here, so the 0 returned below
  // cannot pass for an empty list unnoticed.
  EXPECT_NE(list, nullptr) << key;
  return list != nullptr ? list->size() : 0;
}

// A verified version 3 reading of `source` sheet "TB", the headings on row 2,
// codes in column 1; `lines` is the reading's inner lines text.
std::string reading_packet(const fs::path& source, const std::string& lines, bool combined = false) {
  // In the combined layout one cell holds both code and name, so there is no name column and the
  // evidence carries version 2; the separate layout names column 2 and carries version 1. The two
  // choices must change together.
  const std::string identity = combined ? R"("nameColumn":null,"identityLayout":"combined",)" : R"("nameColumn":2,)";
  const std::string reading =
      R"({"version":3,"valueSemantics":"selectedSourceValues","clientName":"Acme Trading","yearEnd":"2026-02-28",)"
      R"("sourcePath":")" + source.string() + R"(","sheetName":"TB","skippedRows":[],"lines":[)" + lines + R"(],)"
      R"("measureEvidence":{"version":)" + (combined ? "2" : "1") + R"(,"selection":{"sourceFingerprint":")" +
      std::string(64, 'a') +
      R"(","sheetName":"TB","currentMeasureId":"v1:TB:2:3",)"
      R"("currentRole":"closing","currentDate":"2026-02-28","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},)"
      R"("headerRow":2,"codeColumn":1,)" + identity +
      R"("current":{"id":"v1:TB:2:3","columns":[3],"representation":"signed","role":"closing",)"
      R"("asOf":"2026-02-28","interval":null,"relativePrior":false,"headings":[{"row":2,"column":3,"text":"Closing","nativeDate":null}],)"
      R"("inferredParentScope":false,"conflicts":[]},"prior":null},)"
      R"("origin":{"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":[],)"
      R"("acceptedImportFingerprint":")" + std::string(64, 'b') + R"(","actor":"AB","recordedAt":"2026-03-10T09:00:00Z"}})";
  auto read = core::read_trial_balance_reading_from_text(reading);
  EXPECT_TRUE(read) << read.error();
  if (!read) return {};
  // The packet comes from the real builder because a reading is accepted only while its identity
  // matches its content; one test relies on this by editing the finished text.
  auto packet = import::build_trial_balance_packet(*read);
  EXPECT_TRUE(packet) << import::fault_message(packet.error());
  std::string text;
  if (packet) {
    EXPECT_TRUE(core::write_trial_balance_packet_json(*packet, text));
  }
  return text;
}

// The sheet must be called TB, as the packet says. Writing to an existing path replaces the
// workbook, which lets a test change the rows under an unchanged packet.
void write_workbook(const fs::path& path, const Rows& rows) {
  const auto bytes = xlsx_workbook({TestSheet{"TB", "", rows, std::nullopt}});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The shared-state note is worded differently from the reason file_paper_trial_balance gives,
// which ends in "then come back".
constexpr std::string_view no_trial_balance_note =
    "No trial balance is on this client yet. Import one in Sample Planner or Opening Balance, or replace it here.";

// The second folder gains files step by step, so the order matters: no packet, a packet without
// lines, an opening-balance file beside it, then a packet that is not JSON.
TEST(FilePaperTrialBalance, WithoutLinesItSaysWhy) {
  {
    // Three spaces count as no client. The trial-balance command still succeeds and gives a
    // reason, while the shared-state command fails with its sentence as a JSON string.
    Launched papers("cash-and-bank", "   ");
    Answer blank = call("file_paper_trial_balance");
    EXPECT_EQ(blank.json,
              R"({"available":false,"lines":[],"source":"",)"
              R"("reason":"Open this paper on a client to use the trial balance already on the file."})");
    Answer state = call("file_paper_shared_state");
    EXPECT_FALSE(state.ok);
    EXPECT_EQ(state.json, R"("Open this paper from the Engagement Setup on a client.")");
  }
  Launched papers;
  EXPECT_EQ(text_of(reply(call("file_paper_trial_balance")), "reason"),
            "No trial balance is on this client yet. Import one in Sample Planner or Opening Balance, then come back.");
  json::Value none = reply(call("file_paper_shared_state"));
  EXPECT_EQ(text_of(none, "note"), no_trial_balance_note);
  EXPECT_EQ(text_of(none, "modifiedOn"), "");

  papers.put("trial-balance.v1.json", R"({"schema":"ledvik.trialBalance.v1","lines":[]})");
  EXPECT_EQ(text_of(reply(call("file_paper_trial_balance")), "reason"), "The trial balance on this client has no lines.");
  json::Value empty = reply(call("file_paper_shared_state"));
  EXPECT_EQ(member_json(empty, "trialBalanceAvailable"), "false");
  EXPECT_EQ(member_json(empty, "lineCount"), "0");
  // The file was written a moment ago, so its date cannot be fixed here; only the ten characters
  // of "YYYY-MM-DD" are checked. The next test sets an exact date.
  EXPECT_EQ(text_of(empty, "modifiedOn").size(), 10u) << "the file's date even without lines";
  EXPECT_EQ(text_of(empty, "note"), no_trial_balance_note) << "no date in the note";

  // The packet without lines is still in place, so this shows that an opening-balance file changes
  // the note even then.
  papers.put("opening-balance.v1.json", "{}");
  EXPECT_EQ(text_of(reply(call("file_paper_shared_state")), "note"),
            "Opening Balance has a file on this client. It is not yet the shared trial balance. Replace the trial "
            "balance to write it.");

  papers.put("trial-balance.v1.json", "{");
  Answer broken = call("file_paper_trial_balance");
  EXPECT_FALSE(broken.ok);
  // rfind from position 0 is a prefix test. The parser's own detail follows the colon and is left
  // open.
  EXPECT_EQ(broken.json.rfind("\"The trial-balance packet could not be read: ", 0), 0u) << broken.json;
  EXPECT_FALSE(call("file_paper_shared_state").ok);
}

// A null name and a missing prior balance both come back as empty text. Because the reply is
// compared whole, it also proves that reason and accountTypes are left out, not written as null or
// empty.
TEST(FilePaperTrialBalance, AVersionOnePacketGivesItsLinesAndNoTypes) {
  Launched papers;
  papers.put("trial-balance.v1.json",
             R"({"schema":"ledvik.trialBalance.v1","sourcePath":"","sheetName":"TB","lines":[)"
             R"({"accountCode":"8400","accountName":"Bank","balance":"1500.00","priorBalance":"900"},)"
             R"({"accountCode":"8410","accountName":null,"balance":"-2"}]})");
  EXPECT_EQ(call("file_paper_trial_balance").json,
            R"({"available":true,"lines":[)"
            R"({"accountCode":"8400","accountName":"Bank","current":"1500.00","prior":"900","comment":"","significant":false},)"
            R"({"accountCode":"8410","accountName":"","current":"-2","prior":"","comment":"","significant":false}],)"
            R"("source":"engagementTrialBalance"})");
  // Changed at noon UTC on 3 January 2027: the field keeps the stored date,
  // the note shows it as the screens show dates.
  using namespace std::chrono;
  // Noon leaves twelve hours on either side, so a small clock offset cannot change the date. Day 3
  // and month 1 differ, so a swapped order in the note would show as 01/03/2027.
  fs::last_write_time(papers.folder / "trial-balance.v1.json",
                      file_clock::from_sys(sys_seconds{sys_days{year{2027} / January / 3} + hours{12}}));
  json::Value state = reply(call("file_paper_shared_state"));
  EXPECT_EQ(text_of(state, "modifiedOn"), "2027-01-03");
  EXPECT_EQ(text_of(state, "note"),
            "Trial balance read from the saved trial balance sheet TB. The date 03/01/2027 is the file modified time.");
  EXPECT_EQ(member_json(state, "lineCount"), "2");
}

TEST(FilePaperTrialBalance, TypesComeFromTheVerifiedReadingsWorkbook) {
  Launched papers;
  const fs::path book = papers.home.root() / "tb.xlsx";
  // The headings stand on row 2, where the packet's evidence says they are. The type heading is
  // found despite its capitals, underscore and spaces, and the type " Bank " comes back trimmed.
  // The row for 9100 states no type, and the last row has a type but no code, so neither adds an
  // entry.
  write_workbook(book, {{"Trial balance"},
                        {"Code", "Account name", "Closing", " ACCOUNT_TYPE "},
                        {"abc1", "Bank", "n:10", " Bank "},
                        {"8400", "Petty cash", "n:5", "Asset"},
                        {"8400", "Petty cash", "n:5", "asset"},
                        {"9000", "Loan", "n:5", "Liability"},
                        {"9100", "Sundry", "n:5", ""},
                        {"", "Untyped", "n:5", "Expense"}});
  // 7000 has no row in the workbook. It keeps its place among the four lines and simply gets no
  // type.
  const std::string lines =
      R"({"accountCode":"ABC-1","accountName":"Bank","balance":"10"},{"accountCode":"8400","accountName":"Petty cash","balance":"5"},)"
      R"({"accountCode":"9100","accountName":"Sundry","balance":"5"},{"accountCode":"7000","accountName":"Other","balance":"5"})";
  papers.put("trial-balance.v1.json", reading_packet(book, lines));
  json::Value answer = reply(call("file_paper_trial_balance"));
  EXPECT_EQ(member_json(answer, "accountTypes"), R"({"ABC-1":"Bank"})")
      << "ABC-1 and abc1 are one account; Asset and asset conflict; 9000 is not on the trial balance";
  EXPECT_EQ(count_of(answer, "lines"), 4u);

  struct Case {
    const char* name;
    Rows rows;
  };
  // The first case renames the heading. The second puts the right heading on row 1 while the
  // packet still points at row 2, so row 2 is read as the headings and none of its cells matches.
  const std::vector<Case> without = {
      {"no type heading", {{"x"}, {"Code", "Account name", "Closing", "Kind"}, {"abc1", "Bank", "n:10", "Bank"}}},
      {"the heading on another row", {{"Code", "Account name", "Closing", "Account type"}, {"abc1", "Bank", "n:10", "Bank"}}},
  };
  // Only the workbook changes between rounds; the packet stays as it was, so a lost type can come
  // only from the headings.
  for (const Case& c : without) {
    SCOPED_TRACE(c.name);
    write_workbook(book, c.rows);
    EXPECT_EQ(member_json(reply(call("file_paper_trial_balance")), "accountTypes"), "<none>");
  }
  fs::remove(book);
  json::Value missing = reply(call("file_paper_trial_balance"));
  EXPECT_EQ(member_json(missing, "available"), "true") << "a missing workbook only loses the types";
  EXPECT_EQ(member_json(missing, "accountTypes"), "<none>");

  // A reading whose identity no longer matches its content is refused whole.
  write_workbook(book, {{"x"}, {"Code", "Name", "Closing", "Account type"}, {"abc1", "Bank", "n:10", "Bank"}});
  std::string tampered = reading_packet(book, lines);
  // Both texts are four characters long with their quotes, so the JSON stays well formed and only
  // the balance changes, from 10 to 11. The workbook was restored just before, which leaves the
  // edit as the one reason for refusal.
  tampered.replace(tampered.find("\"10\""), 4, "\"11\"");
  papers.put("trial-balance.v1.json", tampered);
  Answer refused = call("file_paper_trial_balance");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.json.find("could not be read"), std::string::npos) << refused.json;
}

TEST(FilePaperTrialBalance, CombinedCodeCellsAreSplitForTheirCode) {
  Launched papers;
  const fs::path book = papers.home.root() / "tb.xlsx";
  // The second column is empty so that Closing stays in column 3, where the evidence points. "8400
  // Bank current" must yield the code 8400; 9000 has a type but is not among the packet's lines.
  write_workbook(book, {{"x"},
                        {"Account", "", "Closing", "Account type"},
                        {"8400 Bank current", "", "n:10", "Bank"},
                        {"9000 Loan", "", "n:5", "Liability"},
                        {"9100 Sundry", "", "n:5", ""}});
  papers.put("trial-balance.v1.json",
             reading_packet(book, R"({"accountCode":"8400","accountName":"Bank current","balance":"10"})", true));
  EXPECT_EQ(member_json(reply(call("file_paper_trial_balance")), "accountTypes"),
            R"({"8400":"Bank"})");
}

// The text is not valid JSON until sample_with replaces ACCOUNTS. " 8400 " and "84-00" are two
// spellings of one account, so three items give two codes.
constexpr std::string_view cash_sample =
    R"({"accountCodes":ACCOUNTS,"sides":[{"side":"Debits","workbook":{"selectedItems":[)"
    R"({"populationItemId":"P1","transactionDate":"2026-01-31","reference":"R1","description":"Rent","amount":"1500.00","account":" 8400 ","selectionMethod":"material"},)"
    R"({"populationItemId":"P2","amount":"2","account":"84-00"},)"
    R"({"populationItemId":"P3","amount":"3","account":"8410"}]}}]})";

std::string sample_with(std::string_view accounts) {
  std::string text(cash_sample);
  // 8 is the length of "ACCOUNTS". The replacement goes in as it stands, so it must be JSON
  // itself, such as [] or ["8400","x"].
  text.replace(text.find("ACCOUNTS"), 8, accounts);
  return text;
}

TEST(FilePaperSharedState, TheCashSampleOnlyForTheCashWindow) {
  struct Case {
    const char* name;
    std::string route;
    std::string accounts;
    std::string expected_codes;
  };
  // The sample's own list is given unchanged, even with "x", which no item uses. One number in the
  // list discards all of it, so 8410 appears from the items instead of 8400 standing alone.
  const std::vector<Case> cases = {
      {"its own list", "cash-and-bank", R"(["8400","x"])", R"(["8400","x"])"},
      {"an empty list falls back to the items", "cash-and-bank", "[]", R"(["8400","8410"])"},
      {"a list with a number falls back too", "cash-and-bank", R"(["8400",1])", R"(["8400","8410"])"},
      {"the capital window", "capital-and-reserves", "[]", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launched papers(c.route);
    // The sample is written for the capital window too, so its empty reply comes from the route
    // and not from a missing file.
    papers.put("audit-sample.cash-and-bank.v1.json", sample_with(c.accounts));
    Answer answer = call("file_paper_shared_state");
    json::Value state = reply(answer);
    EXPECT_EQ(member_json(state, "sampleAccountCodes"), c.expected_codes);
    if (c.route == "cash-and-bank") {
      EXPECT_EQ(count_of(state, "sampleItems"), 3u);
      // The item keeps its account as written, spaces included, although the code list shows 8400.
      // Its population id also serves as its id.
      EXPECT_NE(answer.json.find(
                    R"("sampleItems":[{"id":"P1","populationItemId":"P1","date":"2026-01-31","reference":"R1","description":"Rent",)"
                R"("amount":"1500.00","account":" 8400 ","fileName":"audit-sample.cash-and-bank.v1.json",)"
                R"("selectionMethod":"material","side":"Debits"},)"),
                std::string::npos)
          << answer.json;
      EXPECT_EQ(member_json(state, "sampleFiles"), R"(["audit-sample.cash-and-bank.v1.json"])");
    } else {
      EXPECT_EQ(member_json(state, "sampleItems"), "[]");
      EXPECT_EQ(member_json(state, "sampleFiles"), "[]");
    }
  }
  // A sample that cannot be parsed is still named in sampleFiles but gives no items, and the
  // command succeeds. Bank packets are stricter, as the next test shows.
  Launched unreadable;
  unreadable.put("audit-sample.cash-and-bank.v1.json", "{");
  json::Value state = reply(call("file_paper_shared_state"));
  EXPECT_EQ(member_json(state, "sampleFiles"), R"(["audit-sample.cash-and-bank.v1.json"])");
  EXPECT_EQ(member_json(state, "sampleItems"), "[]");
  EXPECT_EQ(member_json(state, "sampleAccountCodes"), "[]");
}

TEST(FilePaperSharedState, BankPacketsAreGivenOrFailTheCommand) {
  Launched papers;
  json::Value none = reply(call("file_paper_shared_state"));
  EXPECT_EQ(member_json(none, "bankRecon"), "null");
  EXPECT_EQ(member_json(none, "bankActivity"), "null");

  papers.put("bank-recon.v1.json",
             R"({"schema":"ledvik.bankRecon.v1","cashbookBalance":"100","statementBalance":"100","difference":"0"})");
  papers.put("bank-activity.v1.json",
             R"({"schema":"ledvik.bankActivity.v1","lines":[]})");
  Answer answer = call("file_paper_shared_state");
  json::Value both = reply(answer);
  EXPECT_NE(member_json(both, "bankRecon").find(R"("cashbookBalance":"100")"), std::string::npos);
  // The packet states neither path nor sheet, and both come back as empty text.
  EXPECT_NE(answer.json.find(R"("bankActivity":{"schema":"ledvik.bankActivity.v1","sourcePath":"","sheetName":"","lines":[]})"),
            std::string::npos)
      << answer.json;

  struct Case {
    const char* name;
    const char* file;
    std::string text;
    std::string message;
  };
  // A wrong schema and a value that is not an object share one sentence. The last case has the
  // right schema but no lines, so it gets past the schema check and fails as a record.
  const std::vector<Case> cases = {
      {"a foreign recon schema", "bank-recon.v1.json", R"({"schema":"ledvik.bankRecon.v2"})",
       "The packet must use schema ledvik.bankRecon.v1."},
      {"not an object", "bank-activity.v1.json", "[]", "The packet must use schema ledvik.bankActivity.v1."},
      {"not JSON", "bank-recon.v1.json", "{", "The packet could not be read: "},
      {"not the record", "bank-activity.v1.json", R"({"schema":"ledvik.bankActivity.v1"})",
       "The packet could not be read: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps one bad packet from hiding another. It also takes over the
    // environment from the outer folder, which is not used again.
    Launched broken;
    broken.put(c.file, c.text);
    Answer failed = call("file_paper_shared_state");
    EXPECT_FALSE(failed.ok);
    // The extra character is the opening quote of the JSON string. Only the start is compared,
    // since parser detail may follow.
    EXPECT_EQ(failed.json.substr(0, c.message.size() + 1), "\"" + c.message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
