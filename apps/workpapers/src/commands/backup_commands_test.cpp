/*
 * Checks the backup through scripted save dialogs and the folder opening through a small shell
 * script used as the opener. ScratchHome supplies the documents folder, the dialog answers and the
 * dialog log, and results are read back from the files. The dialog answers are used up in order,
 * so the calls in the first test must keep their sequence.
 */
#include "commands/backup_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// The opener runs on its own: its record, once it holds `expected` or after some seconds.
std::string opened(const fs::path& log, const std::string& expected) {
  // Up to 500 reads with 10 ms between them, about 5 seconds; on a mismatch the caller still gets
  // the last text, so its comparison shows what was there.
  for (int i = 0; i < 500; ++i) {
    if (read_text(log).value_or("") == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_text(log).value_or("");
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(BackupWorkingPaper, DialogFirstThenTheDocumentOrTheFailure) {
  ScratchHome home{"workpapers"};
  const fs::path out = home.documents() / "backup.json";
  // Four answers for four calls: the bad text and the good one both get backup.json, null cancels
  // the third, and the fourth gets a relative path.
  home.script_dialogs("[" + quoted(out) + "," + quoted(out) + ",null,\"relative.json\"]");

  auto bad = backup_working_paper(json::Value(std::string("{not json")), "revenue.json");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "BACKUP_WRITE_FAILED");
  EXPECT_EQ(bad.error().message, "The backup could not be written. This paper was not wiped.");
  EXPECT_FALSE(fs::exists(out));
  // The dialog was shown although the text was bad, with a filter built from the current paper
  // kind.
  EXPECT_NE(home.dialog_log().find("Revenue working paper"), std::string::npos) << home.dialog_log();

  auto written = backup_working_paper(json::Value(std::string(R"({"b":1,"a":[true]})")), "revenue.json");
  ASSERT_TRUE(written && written->has_value());
  EXPECT_EQ(**written, out);
  EXPECT_NE(read_text(out).value_or("").find("\"a\""), std::string::npos);

  auto cancelled = backup_working_paper(json::Value(std::string("{}")), "revenue.json");
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());

  auto relative = backup_working_paper(json::Value(std::string("{}")), "revenue.json");
  ASSERT_FALSE(relative) << "not a local file path";
  EXPECT_EQ(relative.error().code, "BACKUP_WRITE_FAILED");
}

TEST(RevealInFolder, OpensTheContainingFolder) {
  ScratchHome home{"workpapers"};
  const fs::path log = home.documents() / "opened.txt";
  const fs::path opener = home.documents() / "opener.sh";
  // The script stores its first argument without a newline, so the log can equal the folder path
  // exactly.
  write_text(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + log.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  const platform::DesktopHandler handler{opener.string()};

  const fs::path folder = home.documents() / "exports";
  write_text(folder / "paper.xlsx", "x");
  ASSERT_TRUE(reveal_in_folder(folder / "paper.xlsx", handler));
  EXPECT_EQ(opened(log, folder.string()), folder.string());
  // The log still holds the exports path here, so opened waits until the second run replaces it.
  ASSERT_TRUE(reveal_in_folder(folder, handler));
  EXPECT_EQ(opened(log, home.documents().string()), home.documents().string()) << "a folder opens its parent";

  auto gone = reveal_in_folder(folder / "missing.xlsx", handler);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "That file is not on this computer anymore.");
  // The file exists, so this call gets past the missing-file check and fails at starting the
  // opener.
  auto not_started = reveal_in_folder(folder / "paper.xlsx", platform::DesktopHandler{"/no/such/opener"});
  ASSERT_FALSE(not_started);
  EXPECT_EQ(not_started.error(), "The folder could not be opened on this computer.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
