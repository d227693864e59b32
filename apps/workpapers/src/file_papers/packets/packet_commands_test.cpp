/*
 * Drives the packet commands through dispatch_command, as JSON text in and JSON text out, and
 * checks both the answers and the files they leave. LaunchedPapers builds a temporary papers root
 * with one engagement and points the launch environment variables at it, so it must exist before
 * the first call. The call helper turns the asynchronous answer into a return value. Because the
 * environment belongs to the whole process, Environment restores it when a test ends.
 */
#include "file_papers/packets/packet_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::BridgeAnswer;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Sets the variables for the test's life and puts back what was there.
class Environment {
 public:
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // An empty optional marks a variable that was unset, so that it is removed again and not left
    // as empty text.
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    // Undone newest first, so a name set twice ends with the value it had before the first set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first, it->second->c_str(), 1);
      else ::unsetenv(it->first);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

BridgeAnswer call(std::string name, std::string args) {
  // The responder shares ownership of the promise, so an answer that arrives after the wait below
  // has given up still has a live promise to fill.
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall c{std::move(name), std::move(args),
                          platform::Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(c));
  // The answer may come from another thread. The limit makes a lost answer a test failure instead
  // of a hang.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return future.get();
}

struct LaunchedPapers {
  TempFolder temp;
  // Initialised from temp, so temp must stay declared above it. The environment is declared later
  // still and is therefore restored before the folder goes.
  fs::path root = fs::canonical(temp.path());
  fs::path folder;
  Environment env;
  LaunchedPapers(const std::string& year_end = "2025-02-28") {
    env.set("LEDVIK_PAPERS_ROOT", root.string());
    env.set("LEDVIK_ENGAGEMENT_CLIENT", "Acme (Pty) Ltd");
    env.set("LEDVIK_ENGAGEMENT_YEAR_END", year_end);
    // Uses the fixed year end and not the parameter, so a test can launch with a blank year end
    // while the engagement on disk stays valid.
    folder = papers::engagement_folder(root, "Acme (Pty) Ltd", "2025-02-28").value();
    fs::create_directories(folder);
    write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
  }
};

TEST(PacketCommands, StoreAndOpenForTheLaunchEngagement) {
  LaunchedPapers papers;
  const std::string tb =
      R"({"packet":{"schema":"ledvik.trialBalance.v1","lines":[{"accountCode":"4000","accountName":null,"balance":"1"}]}})";
  BridgeAnswer stored = call("file_paper_store_trial_balance", tb);
  EXPECT_TRUE(stored.ok) << stored.json;
  EXPECT_EQ(stored.json, "null");
  EXPECT_NE(read_text(papers.folder / "trial-balance.v1.json").find("\"4000\""), std::string::npos);

  BridgeAnswer v2 = call("file_paper_store_trial_balance",
                         R"({"packet":{"schema":"ledvik.trialBalance.v2","lines":[]}})");
  EXPECT_FALSE(v2.ok);
  EXPECT_EQ(v2.json, "\"The trial-balance packet must use schema ledvik.trialBalance.v1.\"");

  BridgeAnswer recon = call("file_paper_store_bank_recon",
                            R"({"packet":{"schema":"ledvik.bankRecon.v1","cashbookBalance":"1","statementBalance":"1",)"
                            R"("difference":"0","items":[{"id":"a","date":"d","reference":"r","description":"x","amount":"1"}]}})");
  EXPECT_TRUE(recon.ok) << recon.json;
  // The item was sent without kind; the empty text on disk shows that the record's defaults are
  // written, not the raw argument.
  EXPECT_NE(read_text(papers.folder / "bank-recon.v1.json").find("\"kind\": \"\""), std::string::npos);

  BridgeAnswer activity = call("file_paper_store_bank_activity",
                               R"({"packet":{"schema":"ledvik.bankActivity.v1","lines":[{"id":"1","date":"d","accountCode":"8400","reference":"r"}]}})");
  EXPECT_FALSE(activity.ok);
  EXPECT_EQ(activity.json.rfind("\"The bank activity could not be written: ", 0), 0u) << activity.json;
  EXPECT_FALSE(fs::exists(papers.folder / "bank-activity.v1.json"));

  BridgeAnswer none = call("borrowings_handoff_open", "{}");
  EXPECT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");
  const std::string handoff =
      R"({"schema":"ledvik.borrowingsDisclosureHandoff.v1","client":"Acme (Pty) Ltd","yearEnd":"2025-02-28","loans":[]})";
  BridgeAnswer saved = call("borrowings_handoff_save", R"({"packet":)" + handoff + "}");
  EXPECT_TRUE(saved.ok) << saved.json;
  BridgeAnswer opened = call("borrowings_handoff_open", "{}");
  EXPECT_TRUE(opened.ok) << opened.json;
  // The keys went in as schema, client, yearEnd, loans and come back in ascending order on one
  // line.
  EXPECT_EQ(opened.json, R"({"client":"Acme (Pty) Ltd","loans":[],"schema":"ledvik.borrowingsDisclosureHandoff.v1","yearEnd":"2025-02-28"})");
}

TEST(PacketCommands, ALaunchYearEndOfSpacesIsRefusedBeforeAnyFolder) {
  LaunchedPapers papers("   ");
  // The fixture has already made this folder. Removing it lets the last check prove that the
  // refused store did not create it again.
  fs::remove_all(papers.root / "engagements");
  BridgeAnswer stored = call("file_paper_store_trial_balance",
                             R"({"packet":{"schema":"ledvik.trialBalance.v1","lines":[]}})");
  EXPECT_FALSE(stored.ok);
  EXPECT_EQ(stored.json, "\"The trial balance has no client and year end, so it cannot go into a Ledvik folder.\"");
  EXPECT_FALSE(fs::exists(papers.root / "engagements"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
