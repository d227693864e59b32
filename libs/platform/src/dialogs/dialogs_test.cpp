/*
 * Tests the zenity argument lists as plain data, and the dialogs themselves through scripted
 * answers, so that no window opens. The fixture points the environment variable at a script in a
 * folder of its own, and the tests then compare both the results and the log written beside the
 * script. Order matters within a test, since calls take the answers one after another. Some calls
 * go through the JSON bridge and others straight to the dialog functions, and both draw on the
 * same script.
 */
#include "ledvik/platform/dialogs/dialogs.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

TEST(ZenityArguments, CarryEveryOptionAsOneArgument) {
  OpenDialogOptions open;
  // Holds shell characters and text that looks like an option; all of it must stay inside the one
  // title argument.
  open.title = "Open; rm -rf ~ --save";
  open.filters = {{"Workbooks", {"xlsx", "csv"}}};
  open.default_path = "/no/such/start.xlsx";
  open.multiple = true;
  EXPECT_EQ(zenity_open_arguments(open),
            (std::vector<std::string>{"--file-selection", "--title=Open; rm -rf ~ --save",
                                      "--multiple", "--separator=\n",
                                      "--filename=/no/such/start.xlsx",
                                      "--file-filter=Workbooks | *.xlsx *.XLSX *.csv *.CSV"}));

  // The directory form: index 0 is --file-selection and 1 the title, so the folder options start
  // at 2. A size of 4 shows that the filter was dropped.
  OpenDialogOptions folder;
  folder.title = "Pick a folder";
  folder.directory = true;
  folder.default_path = fs::temp_directory_path();  // an existing folder gets a trailing slash
  folder.filters = {{"ignored", {"x"}}};
  auto folder_args = zenity_open_arguments(folder);
  EXPECT_EQ(folder_args.at(2), "--directory");
  EXPECT_EQ(folder_args.at(3), "--filename=" + fs::temp_directory_path().string() + "/");
  EXPECT_EQ(folder_args.size(), 4u);

  SaveDialogOptions save;
  save.title = "Save";
  save.default_path = "/out/cleaned-gl.xlsx";
  EXPECT_EQ(zenity_save_arguments(save),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                      "--title=Save", "--filename=/out/cleaned-gl.xlsx"}));

  // The markup must reach zenity unchanged, with --no-markup telling it to show the tags as text.
  MessageDialogOptions message{"Note", "<b>not markup</b>", MessageKind::Warning};
  EXPECT_EQ(zenity_message_arguments(message),
            (std::vector<std::string>{"--warning", "--no-markup", "--title=Note",
                                      "--text=<b>not markup</b>"}));
}

// Gives each test its own script file. Script positions are kept per path for the whole process,
// so a shared path would make a later test start in the middle of its answers.
class ScriptedDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep folders apart, both between parallel runs and within
    // one.
    folder_ = fs::temp_directory_path() /
              ("ledvik-dialogs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    script_ = folder_ / "answers.json";
    ::setenv("LEDVIK_DIALOG_SCRIPT", script_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("LEDVIK_DIALOG_SCRIPT");
    fs::remove_all(folder_);
  }
  void write_script(const std::string& text) { std::ofstream(script_) << text; }
  // A log that does not exist gives an empty list, which is how a test shows that no request was
  // made.
  std::vector<std::string> log_lines() {
    std::ifstream in(script_.string() + ".log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path folder_, script_;
};

// One process takes scripted answers in order across calls, so this fixture's
// cases run in a single test.
TEST_F(ScriptedDialogs, AnswersInOrderAndRecordsEachRequest) {
  // Five answers: one path, a cancel, a list, a save path, and a number that no path dialog
  // accepts.
  write_script(R"(["/data/a.xlsx", null, ["/x/1.csv", "/x/2.csv"], "/out/c.xlsx", 42])");
  OpenDialogOptions open;
  open.title = "Open a ledger";
  open.filters = {{"Workbooks", {"xlsx"}}};
  auto first = open_dialog(open);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(first->value(), (std::vector<fs::path>{"/data/a.xlsx"}));

  auto cancelled = open_dialog(open);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());

  // A message takes no answer; it is only recorded.
  EXPECT_TRUE(message_dialog({"Note", "Saved.", MessageKind::Info}));

  // The next answer is a list of two, which is accepted only with multiple set.
  open.multiple = true;
  auto many = open_dialog(open);
  ASSERT_TRUE(many && many->has_value());
  EXPECT_EQ(many->value().size(), 2u);

  auto saved = run_dialog_command("plugin:dialog|save", R"({"title":"Save","defaultPath":"/out/c.xlsx"})");
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, R"("/out/c.xlsx")");

  // 42 is no path; then nothing is left.
  EXPECT_FALSE(save_dialog({"Save", {}, std::nullopt}));
  // The refused 42 was used up by the call before, so this one finds the script at its end.
  auto exhausted = save_dialog({"Save", {}, std::nullopt});
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error(), "The dialog script has no answer left.");

  auto lines = log_lines();
  // Seven requests against five answers: the message takes none, and the last save is logged
  // although nothing is left for it.
  ASSERT_EQ(lines.size(), 7u);
  // The keys come out in alphabetical order, not in the order in which the code lists them.
  EXPECT_EQ(lines[0],
            R"({"defaultPath":null,"directory":false,"filters":[{"extensions":["xlsx"],"name":"Workbooks"}],"kind":"open","multiple":false,"title":"Open a ledger"})");
  EXPECT_EQ(lines[2], R"({"kind":"message","level":"info","message":"Saved.","title":"Note"})");
  EXPECT_EQ(lines[4], R"({"defaultPath":"/out/c.xlsx","filters":[],"kind":"save","title":"Save"})");
}

TEST_F(ScriptedDialogs, BridgeArgumentsAreCheckedBeforeAnyDialog) {
  write_script(R"(["/never/used"])");
  // In turn: wrong types for title, multiple and filters, a filter without extensions, an
  // extension that is no text, and arguments that are no object.
  const char* bad[] = {
      R"({"title": 5})",
      R"({"multiple": "yes"})",
      R"({"filters": {"name": "x"}})",
      R"({"filters": [{"name": "x"}]})",
      R"({"filters": [{"name": "x", "extensions": [1]}]})",
      R"([1, 2])",
  };
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    EXPECT_FALSE(run_dialog_command("plugin:dialog|open", args));
  }
  EXPECT_FALSE(run_dialog_command("plugin:dialog|message", R"({"kind":"shout"})"));
  // Requests are logged before they are answered, so an empty log proves that the refused calls
  // stopped before any dialog.
  EXPECT_TRUE(log_lines().empty());
  // The first answer is still there, so the refused calls used none. Empty arguments are enough to
  // open a dialog.
  auto answer = run_dialog_command("plugin:dialog|open", "{}");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"("/never/used")");
}

TEST_F(ScriptedDialogs, SingleChoiceRefusesSeveralScriptedPaths) {
  // The outer list holds the answers; its one element is itself a list of two paths, and multiple
  // is off by default.
  write_script(R"([["/a", "/b"]])");
  EXPECT_FALSE(open_dialog(OpenDialogOptions{}));
}

// A question answers true or false from the script; anything else is no answer.
TEST_F(ScriptedDialogs, ConfirmAnswersTheScriptedChoice) {
  // The last answer is text, not a boolean, and must be refused although it reads like consent.
  write_script(R"([true, false, "yes"])");
  auto yes = run_dialog_command("plugin:dialog|confirm", R"({"title":"Delete","message":"Delete the lease?"})");
  ASSERT_TRUE(yes) << yes.error();
  EXPECT_EQ(*yes, "true");
  auto no = run_dialog_command("plugin:dialog|confirm", R"({"message":"Again?"})");
  ASSERT_TRUE(no) << no.error();
  EXPECT_EQ(*no, "false");
  auto bad = confirm_dialog({"T", "M"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "A scripted answer to a question must be true or false.");
  auto lines = log_lines();
  // The refused third answer was logged as well.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"({"kind":"confirm","message":"Delete the lease?","title":"Delete"})");
}


}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
