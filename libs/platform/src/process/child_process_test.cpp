/*
 * Runs real system programs such as sh, cat, printf and sleep through start_child and
 * start_detached, and checks what reached them by their output, exit status and process state. The
 * helper run covers the plain case of reading standard output and then waiting; other tests hold
 * the ChildProcess themselves to use timeouts, signals or an input pipe. Detached programs offer
 * neither pipe nor status, so their scripts write files, and the tests wait for those with
 * appears.
 */
#include "ledvik/platform/process/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace std::chrono_literals;
using testing::ScopedVariable;
using testing::TempFolder;

// Runs the child to its end and gives {status, stdout}.
std::pair<int, std::string> run(ChildSpec spec) {
  spec.stdout_mode = ChildStdio::Pipe;
  auto child = start_child(spec);
  EXPECT_TRUE(child) << child.error();
  if (!child) return {-1, ""};
  // Read to its end before the wait: a child that fills the pipe blocks until someone reads, so
  // waiting first could hang.
  auto out = read_until_end(child->stdout_fd(), 1 << 20);
  EXPECT_TRUE(out);
  auto status = child->wait_for(std::nullopt);
  EXPECT_TRUE(status && *status);
  // A failed start, a failed wait or a missing status gives -1, which no mapped exit status
  // equals.
  return {status.value_or(std::nullopt).value_or(-1), out.value_or("")};
}

TEST(ChildProcess, ArgumentsArriveLiterallyWithoutAShell) {
  ChildSpec spec;
  spec.program = "/usr/bin/printf";
  // printf repeats its format for each remaining argument, so the five texts come back one per
  // line in brackets and the empty one shows as []. A shell in between would have split, expanded
  // or run them.
  spec.args = {"[%s]\\n", "a b; echo injected", "$HOME", "`id`", "*", ""};
  const auto [status, out] = run(spec);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "[a b; echo injected]\n[$HOME]\n[`id`]\n[*]\n[]\n");
}

TEST(ChildProcess, ExtraEnvironmentIsAddedAndOverrides) {
  ScopedVariable inherited("LEDVIK_PLATFORM_TEST_INHERITED", "from parent");
  ScopedVariable replaced("LEDVIK_PLATFORM_TEST_REPLACED", "old");
  ChildSpec spec;
  spec.program = "env";  // found on PATH
  spec.extra_environment = {{"LEDVIK_ENGAGEMENT_CLIENT", "  Acme; rm -rf /  "},
                            {"LEDVIK_PLATFORM_TEST_REPLACED", "new"}};
  const auto [status, out] = run(spec);
  EXPECT_EQ(status, 0);
  // The newline in front ties the name to the start of a line. It can be asked for because added
  // variables follow the inherited ones.
  EXPECT_NE(out.find("\nLEDVIK_ENGAGEMENT_CLIENT=  Acme; rm -rf /  \n"), std::string::npos) << out;
  EXPECT_NE(out.find("LEDVIK_PLATFORM_TEST_INHERITED=from parent\n"), std::string::npos);
  EXPECT_NE(out.find("LEDVIK_PLATFORM_TEST_REPLACED=new\n"), std::string::npos);
  // An environment can hold the same name twice, so finding the new value is not enough: the old
  // entry has to be gone.
  EXPECT_EQ(out.find("LEDVIK_PLATFORM_TEST_REPLACED=old"), std::string::npos);

  spec.program = "/usr/bin/env";
  spec.inherit_environment = false;
  // Nothing is inherited, so the output is the whole environment, and the second entry for the
  // same name has replaced the first.
  spec.extra_environment = {{"ONLY", "1"}, {"ONLY", "2"}};
  EXPECT_EQ(run(spec).second, "ONLY=2\n");
}

TEST(ChildProcess, WorkingFolderAndPassedDescriptors) {
  TempFolder folder;
  int report[2];
  // Both ends are close-on-exec, so the shell can get the write end only as descriptor 5 through
  // extra_fds.
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "pwd; echo passed >&5"};
  spec.working_directory = folder.path().string();
  spec.extra_fds = {{5, report[1]}};
  const auto [status, out] = run(spec);
  ::close(report[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, folder.path().string() + "\n");
  // This read comes to an end only because the write end here has been closed and the shell, which
  // held the other copy, has exited.
  EXPECT_EQ(read_until_end(report[0], 100).value(), "passed\n");
  ::close(report[0]);
}

TEST(ChildProcess, FileStreamsAndRemovedVariables) {
  TempFolder folder;
  const auto in_path = folder.path() / "in.txt";
  const auto out_path = folder.path() / "out.txt";
  { std::ofstream(in_path) << "from the file\n"; }
  const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  ScopedVariable kept("LEDVIK_PLATFORM_TEST_KEPT", "kept");
  ScopedVariable dropped("LEDVIK_PLATFORM_TEST_DROPPED", "dropped");
  ChildSpec spec;
  spec.program = "/bin/sh";
  // The form with -unset gives that word only for a variable that does not exist; one that is
  // merely empty would show as [].
  spec.args = {"-c", "cat; echo \"[$LEDVIK_PLATFORM_TEST_KEPT][${LEDVIK_PLATFORM_TEST_DROPPED-unset}]\""};
  spec.removed_environment = {"LEDVIK_PLATFORM_TEST_DROPPED"};
  spec.stdin_mode = ChildStdio::File;
  spec.stdin_file = in;
  spec.stdout_mode = ChildStdio::File;
  spec.stdout_file = out;
  auto child = start_child(spec);
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->wait_for(std::nullopt).value(), std::optional<int>(0));
  ::close(in);
  ::close(out);
  std::stringstream written;
  written << std::ifstream(out_path).rdbuf();
  // cat and the shell write through the same open file and share its position, so the echoed line
  // follows the copied one.
  EXPECT_EQ(written.str(), "from the file\n[kept][unset]\n");

  // Streams are checked in the order input, output, error, so the start already fails on this one,
  // before any fork.
  spec.stdin_file = -1;  // a File stream needs an open descriptor
  auto refused = start_child(spec);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("is not open"), std::string::npos) << refused.error();
}

TEST(ChildProcess, StandardInputPipeEndsWhenClosed) {
  ChildSpec spec;
  spec.program = "cat";
  spec.stdin_mode = ChildStdio::Pipe;
  spec.stdout_mode = ChildStdio::Pipe;
  auto child = start_child(spec);
  ASSERT_TRUE(child) << child.error();
  ASSERT_TRUE(write_all(child->stdin_fd(), "{\"request\": 1}"));
  // cat stops only at end of file, so without this close the read below would wait for ever.
  child->close_stdin();
  EXPECT_EQ(child->stdin_fd(), -1);
  EXPECT_EQ(read_until_end(child->stdout_fd(), 100).value(), "{\"request\": 1}");
  EXPECT_EQ(child->wait_for(std::nullopt).value(), std::optional(0));
}

TEST(ChildProcess, WritingToAChildThatStoppedReadingFailsWithoutEndingThisProcess) {
  ChildSpec spec;
  spec.program = "true";
  spec.stdin_mode = ChildStdio::Pipe;
  auto child = start_child(spec);
  ASSERT_TRUE(child);
  // Waiting first makes sure that no reader is left, so the write meets a broken pipe instead of a
  // child that might still take some bytes.
  ASSERT_EQ(child->wait_for(std::nullopt).value(), std::optional(0));
  auto written = write_all(child->stdin_fd(), std::string(1 << 20, 'x'));
  ASSERT_FALSE(written);
  // Reaching this line is half of the test: an unblocked SIGPIPE with its default action would
  // have ended the test program.
  EXPECT_EQ(written.error(), "Cannot write input: Broken pipe");
}

TEST(ChildProcess, ReadingRefusesOutputOverTheLimit) {
  ChildSpec spec;
  spec.program = "/usr/bin/printf";
  spec.args = {"0123456789"};
  spec.stdout_mode = ChildStdio::Pipe;
  auto child = start_child(spec);
  ASSERT_TRUE(child);
  // printf writes ten bytes, one more than the limit.
  auto out = read_until_end(child->stdout_fd(), 9);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "Output is larger than 9 bytes");
  (void)child->wait_for(std::nullopt);
}

TEST(ChildProcess, ExitStatusAndSignalMapping) {
  struct Case {
    const char* script;
    int status;
  };
  // $$ is the shell's own number, so in the last three cases the shell itself dies by the signal;
  // SIGTERM (15) for example gives 143.
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -SEGV $$", 128 + SIGSEGV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ChildSpec spec;
    spec.program = "/bin/sh";
    spec.args = {"-c", c.script};
    auto child = start_child(spec);
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(child->wait_for(std::nullopt).value(), std::optional(c.status));
    EXPECT_EQ(child->wait_for(0ms).value(), std::optional(c.status)) << "the status is kept";
    // The child has no group of its own, so once its status is kept, send_signal reports success
    // without signalling anyone.
    EXPECT_TRUE(child->kill()) << "signalling a reaped child is harmless";
  }
}

TEST(ChildProcess, TimedWaitRunsOutThenKillOrTerminateEndsTheChild) {
  for (const bool terminate : {false, true}) {
    SCOPED_TRACE(terminate ? "terminate" : "kill");
    ChildSpec spec;
    spec.program = "sleep";
    spec.args = {"60"};
    auto child = start_child(spec);
    ASSERT_TRUE(child) << child.error();
    // The child sleeps far longer than this wait, so the empty result can only come from the
    // timeout.
    EXPECT_EQ(child->wait_for(50ms).value(), std::nullopt);
    EXPECT_EQ(child->try_wait().value(), std::nullopt);
    EXPECT_FALSE(child->has_exited());
    ASSERT_TRUE(terminate ? child->terminate() : child->kill());
    // The wait returns as soon as the child has ended; twenty seconds only bound a run in which
    // the signal did not work.
    EXPECT_EQ(child->wait_for(20s).value(), std::optional(128 + (terminate ? SIGTERM : SIGKILL)));
  }
}

bool process_gone(int pid) {
  // Gone, or a zombie left for whoever adopted it.
  const std::string stat = testing::read_text("/proc/" + std::to_string(pid) + "/stat");
  // The state letter stands two characters after the bracket that closes the program name: "12
  // (sh) Z" gives Z. The name may hold brackets itself, so the last one is searched for.
  const auto close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
}

TEST(ChildProcess, KillingAProcessGroupEndsTheGrandchildrenToo) {
  ChildSpec spec;
  spec.program = "/bin/sh";
  // $! is the number of the sleep in the background. The shell prints it and stays in wait, so
  // both processes are alive when the signal comes.
  spec.args = {"-c", "sleep 60 & echo $!; wait"};
  spec.new_process_group = true;
  spec.stdout_mode = ChildStdio::Pipe;
  auto child = start_child(spec);
  ASSERT_TRUE(child) << child.error();
  // Reads only up to the newline: the shell and the sleep both hold the pipe open, so reading to
  // its end would take the full sixty seconds.
  std::string line;
  char c = 0;
  while (::read(child->stdout_fd(), &c, 1) == 1 && c != '\n') line.push_back(c);
  const int grandchild = std::stoi(line);
  EXPECT_EQ(::getpgid(child->pid()), child->pid());
  EXPECT_EQ(::getpgid(grandchild), child->pid());
  ASSERT_TRUE(child->kill());
  EXPECT_EQ(child->wait_for(20s).value(), std::optional(128 + SIGKILL));
  // The grandchild is not ours to wait for, and its end may come a little after the shell's, so
  // its state is polled.
  EXPECT_TRUE(testing::eventually([&] { return process_gone(grandchild); }));
}

TEST(ChildProcess, StartFailuresSayWhatFailed) {
  TempFolder folder;
  testing::write_text(folder / "not-executable", "#!/bin/sh\n");
  struct Case {
    const char* name;
    ChildSpec spec;
    std::string message;
  };
  ChildSpec missing_path;
  missing_path.program = (folder / "missing").string();
  ChildSpec missing_name;
  missing_name.program = "ledvik-no-such-program";
  ChildSpec not_executable;
  not_executable.program = (folder / "not-executable").string();
  ChildSpec bad_folder;
  bad_folder.program = "/bin/true";
  bad_folder.working_directory = (folder / "gone").string();
  ChildSpec bad_variable;
  bad_variable.program = "/bin/true";
  bad_variable.extra_environment = {{"A=B", "x"}};
  ChildSpec bad_descriptor;
  bad_descriptor.program = "/bin/true";
  bad_descriptor.extra_fds = {{3, 987654}};
  // The cases fail on both sides of the fork. The name missing on PATH, the variable and the
  // descriptor are refused before it; the missing path, the file without execute rights and the
  // missing folder fail in the child and come back through the report pipe.
  const Case cases[] = {
      {"missing path", missing_path,
       "Cannot start " + missing_path.program + ": No such file or directory"},
      {"missing on PATH", missing_name,
       "Cannot start ledvik-no-such-program: No such file or directory"},
      {"not executable", not_executable,
       "Cannot start " + not_executable.program + ": Permission denied"},
      {"missing working folder", bad_folder,
       "Cannot start /bin/true: cannot enter the working folder " + *bad_folder.working_directory +
           ": No such file or directory"},
      {"variable name with =", bad_variable,
       "Cannot start /bin/true: the environment variable name \"A=B\" is not valid"},
      {"closed descriptor", bad_descriptor,
       "Cannot start /bin/true: descriptor 987654 cannot be passed as 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = start_child(c.spec);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), c.message);
  }
}

TEST(ChildProcess, SignalsIgnoredHereAreDefaultInTheChild) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across execve, unlike a handled one. Without the reset in the
  // child, the shell would survive its own SIGPIPE and exit normally.
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "kill -PIPE $$"};
  auto child = start_child(spec);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->wait_for(std::nullopt).value(), std::optional(128 + SIGPIPE));
}

// ---- Detached children --------------------------------------------------------

std::string read_text(const std::filesystem::path& path) {
  // A file that cannot be read gives an empty text, so the comparison in the test fails with a
  // message.
  return read_regular_file(path, 1 << 16).value_or("");
}

// Waits up to five seconds for a file the child writes last.
bool appears(const std::filesystem::path& path) {
  for (int i = 0; i < 500; ++i) {
    // Existence is enough only because each script creates the awaited file last or renames it
    // into place when it is complete.
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(DetachedChild, RunsInItsOwnSessionAndIsNeverOurs) {
  TempFolder folder;
  const auto script = folder / "tool.sh";
  const auto report = folder / "report";
  const auto done = folder / "done";
  {
    std::ofstream out(script);
    // The script writes its process number, session, parent and folder into one line, and creates
    // the done file only after that line is written.
    out << "#!/bin/sh\n"
        << "sleep 0.3\n"  // long enough for the parent to have moved on
        << "echo \"$$ $(ps -o sid= -p $$) $(ps -o ppid= -p $$) $PWD\" > '" << report.string() << "'\n"
        << ": > '" << done.string() << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ChildSpec spec;
  spec.program = script.string();
  spec.working_directory = folder.path().string();
  ASSERT_TRUE(start_detached(spec));
  // No child of ours is left to reap, not even a zombie.
  int status = 0;
  // The -1 asks for any child of this process, so this also relies on earlier tests having reaped
  // theirs.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(appears(done));
  std::istringstream fields(read_text(report));
  long pid = 0, sid = 0, ppid = 0;
  std::string where;
  fields >> pid >> sid >> ppid >> where;
  EXPECT_NE(pid, sid) << "a session of its own that it does not lead, so it never takes a terminal";
  // The intermediate process has ended, so another process has adopted the program and shows as
  // its parent.
  EXPECT_NE(ppid, static_cast<long>(::getpid()));
  EXPECT_NE(sid, static_cast<long>(::getsid(0)));
  EXPECT_EQ(where, folder.path().string());
}

// Under a test's dialog script each program handed over answers from a
// script of its own; a ChildSpec that sets or removes the variable keeps it, and
// without a script nothing is added.
TEST(DetachedChild, AScriptedProgramGivesTheProgramItStartsAScriptOfItsOwn) {
  TempFolder folder;
  const auto tool = folder / "ledvik_tool";
  const auto report = folder / "report";
  {
    std::ofstream out(tool);
    // The line goes to a temporary name and is then renamed, so the report never exists
    // half-written.
    out << "#!/bin/sh\n"
        << "printf '%s|%s\\n' \"${LEDVIK_DIALOG_SCRIPT-unset}\" \"$1\" > '" << report.string() << ".tmp'\n"
        << "mv '" << report.string() << ".tmp' '" << report.string() << "'\n";
  }
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  const std::string script = (folder / "dialogs.json").string();
  struct Case {
    const char* name;
    std::optional<std::string> script;  // this process's
    std::vector<std::pair<std::string, std::string>> extra;
    std::vector<std::string> removed;
    std::string seen;  // by the child
  };
  // The script handed on is named after the program: dialogs.json and ledvik_tool give
  // dialogs.json.ledvik_tool.
  const Case cases[] = {
      {"scripted", script, {}, {}, script + ".ledvik_tool"},
      {"set by the caller", script, {{"LEDVIK_DIALOG_SCRIPT", "/elsewhere"}}, {}, "/elsewhere"},
      {"removed by the caller", script, {}, {"LEDVIK_DIALOG_SCRIPT"}, "unset"},
      {"not scripted", std::nullopt, {}, {}, "unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The report of the case before would let appears return at once and the test read old text.
    std::filesystem::remove(report);
    ScopedVariable variable("LEDVIK_DIALOG_SCRIPT", c.script);
    ChildSpec spec;
    spec.program = tool.string();
    spec.args = {c.name};
    spec.extra_environment = c.extra;
    spec.removed_environment = c.removed;
    ASSERT_TRUE(start_detached(spec));
    ASSERT_TRUE(appears(report));
    // The case name was passed as the argument, so finding it here shows that the report comes
    // from this run.
    EXPECT_EQ(read_text(report), c.seen + "|" + c.name + "\n");
  }
  ScopedVariable variable("LEDVIK_DIALOG_SCRIPT", script);
  // Only the last part of the program's path goes into the script's name.
  EXPECT_EQ(child_dialog_script("/opt/suite/ledvik_workpapers"),
            (std::pair<std::string, std::string>{"LEDVIK_DIALOG_SCRIPT", script + ".ledvik_workpapers"}));
}

TEST(DetachedChild, StartFailuresAreStillReported) {
  TempFolder folder;
  const auto not_a_program = folder / "tool";
  { std::ofstream(not_a_program) << "plain text, no interpreter line\x01\x02"; }
  std::filesystem::permissions(not_a_program, std::filesystem::perms::owner_all);
  struct Case {
    std::string program;
    std::string ends_with;
  };
  // Both fail in the grandchild's execve, after the intermediate process has split off, and still
  // reach the caller through the report pipe. The first file may be executed, but its content is
  // no format the system can run.
  const Case cases[] = {
      {not_a_program.string(), ": Exec format error"},
      {(folder / "missing").string(), ": No such file or directory"},
  };
  for (const auto& c : cases) {
    ChildSpec spec;
    spec.program = c.program;
    auto started = start_detached(spec);
    ASSERT_FALSE(started) << c.program;
    EXPECT_TRUE(started.error().ends_with(c.ends_with)) << started.error();
  }
  int status = 0;
  // A failed start has to reap its intermediate process as well, so no child is left here either.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

TEST(DetachedChild, PipedStreamsAreRefused) {
  ChildSpec spec;
  spec.program = "/bin/true";
  spec.stdout_mode = ChildStdio::Pipe;
  // The refusal comes before any fork, so no process is left to clean up.
  EXPECT_FALSE(start_detached(spec));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
