/*
 * Starts programs with fork and execve, waits for them, signals them and moves bytes through their
 * pipes. start_child_process serves both public starters: it checks the request and builds
 * arguments, environment and descriptor plan before fork, and the child then only applies them. A
 * close-on-exec pipe brings the outcome back: the parent reads end of file as a started program
 * and a ChildReport as the step that failed. The returned ChildProcess owns the parent's pipe ends
 * and the process descriptor. Its destructor closes these but neither ends nor reaps the child, so
 * callers have to use wait_for.
 */
#include "ledvik/platform/process/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "ledvik/platform/dialogs/dialogs.hpp"

extern char** environ;  // NOLINT: the process environment, declared by POSIX

namespace ledvik::platform {

namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

// Resets the caller's variable to -1, so a second close does nothing and cannot hit a number that
// has been given out again since.
void close_fd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Descriptors owned while a child is being set up; closed unless released.
struct OwnedFds {
  std::vector<int> fds;
  ~OwnedFds() {
    for (int& fd : fds) close_fd(fd);
  }
  int add(int fd) {
    fds.push_back(fd);
    return fd;
  }
  // Sets the entry to -1, which close_fd skips. Needed once a descriptor has been closed elsewhere
  // or has another owner, or the destructor would close it a second time.
  void forget(int fd) {
    for (int& owned : fds) {
      if (owned == fd) owned = -1;
    }
  }
};

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The regular-file test is needed because access with X_OK also succeeds on folders that may be
// searched.
bool is_executable_file(const std::string& candidate) {
  struct stat info {};
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(candidate.c_str(), X_OK) == 0;
}

// The path to execute: the program itself when it names a path, else the
// first executable of that name on this process's PATH.
ledvik::Result<std::string> resolve_program(const std::string& program) {
  // A name with a slash is passed on unchecked; if it cannot run, execve's error comes back
  // through the report pipe. The child changes folder before exec, so a relative path is looked up
  // from the working folder.
  if (program.find('/') != std::string::npos) return program;
  const char* path_variable = std::getenv("PATH");
  const std::string search =
      path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  std::size_t start = 0;
  // The <= lets a trailing empty entry count: "/bin:" has five characters, start is 5 after the
  // colon, and one more round searches the current folder.
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string folder = search.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    if (is_executable_file(candidate)) return candidate;
    // A file that exists but cannot be run changes the final error to "Permission denied"; the
    // search goes on, as a later folder may hold one that can.
    if (::access(candidate.c_str(), F_OK) == 0) error = EACCES;
    start = end + 1;
  }
  return ledvik::fail("Cannot start " + program + ": " + os_error_text(error));
}

// Folds both ways of ending into one number, as shells do: exit 3 gives 3, death by SIGKILL (9)
// gives 137. A program that exits with 137 itself looks the same.
int map_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

// Gives -1 where the system has no process descriptors; wait_for and send_signal then work with
// the process number instead.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);  // close-on-exec by definition
  if (fd >= 0) return static_cast<int>(fd);
#endif
  (void)pid;
  return -1;
}

// What the child reports through the error pipe when it cannot exec.
enum class ChildStage : int { ProcessGroup = 1, Descriptors, WorkingFolder, Exec };
// Crosses the pipe as raw bytes between two copies of the same program. It is far below PIPE_BUF,
// so the pipe takes it in one piece.
struct ChildReport {
  int stage;
  int error;
};

// Has to be called straight after the failed call, while errno is still its own. _exit skips the
// exit handlers and the stdio buffers copied from the parent, which would otherwise run or be
// written twice.
[[noreturn]] void child_fail(int report_fd, ChildStage stage) {
  const ChildReport report{static_cast<int>(stage), errno};
  // A short or failed write still ends the child; the parent then sees a
  // child that ended without exec and reports a generic failure.
  (void)!::write(report_fd, &report, sizeof report);
  ::_exit(127);
}

// Marks descriptors first..last (last -1: all above first) close-on-exec.
void mark_close_on_exec(int first, int last, int descriptor_limit) {
  const unsigned int high = last < 0 ? ~0u : static_cast<unsigned int>(last);
  // One call covers the whole range where the system supports it. Otherwise the loop below tries
  // each number up to the limit, and numbers that are not open fail F_GETFD and are passed over.
  if (::close_range(static_cast<unsigned int>(first), high, CLOSE_RANGE_CLOEXEC) == 0) return;
  const int end = last < 0 ? descriptor_limit - 1 : std::min(last, descriptor_limit - 1);
  for (int fd = first; fd <= end; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// execve puts handled signals back to default but keeps ignored ones ignored, so a SIGPIPE ignored
// here would stay ignored in the program. The system refuses changes to SIGKILL and SIGSTOP, and
// those errors are dropped.
void reset_signals_in_child() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    (void)::sigaction(signal_number, &defaults, nullptr);
  }
}

}  // namespace

// ---- ChildProcess --------------------------------------------------------

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      group_(other.group_),
      exit_status_(std::exchange(other.exit_status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Descriptors held so far are closed before the new ones come in, or they would leak. A child
    // held before is neither ended nor reaped.
    close_all();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    stdin_fd_ = std::exchange(other.stdin_fd_, -1);
    stdout_fd_ = std::exchange(other.stdout_fd_, -1);
    stderr_fd_ = std::exchange(other.stderr_fd_, -1);
    group_ = other.group_;
    exit_status_ = std::exchange(other.exit_status_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() { close_all(); }

void ChildProcess::close_all() noexcept {
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
  close_fd(pidfd_);
}

void ChildProcess::close_stdin() { close_fd(stdin_fd_); }

// Reaps the child once and keeps its status in exit_status_, so later calls answer without a
// system call. No timeout waits for the end, a zero timeout checks once, and an empty optional in
// the result means that the child still runs.
ledvik::Result<std::optional<int>> ChildProcess::wait_for(
    std::optional<std::chrono::milliseconds> timeout) {
  if (exit_status_) return exit_status_;
  if (pid_ <= 0) return ledvik::fail("No child process to wait for.");
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;

  // WNOHANG makes this check return at once; the waiting is left to the loop below, which can keep
  // to the deadline.
  const auto reap = [this]() -> ledvik::Result<bool> {
    int status = 0;
    pid_t got = -1;
    do {
      got = ::waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      return ledvik::fail("Cannot wait for child " + std::to_string(pid_) + ": " +
                          os_error_text(errno));
    }
    if (got == 0) return false;
    // The status has to be stored here: the system hands it out once, and after that the process
    // number may go to another process.
    exit_status_ = map_wait_status(status);
    close_fd(pidfd_);
    return true;
  };
  // Gives the timeout in poll's terms: -1 waits without end and a deadline that has passed gives
  // 0. Whole milliseconds are counted, so 0.6 ms left is already 0 and ends the wait.
  const auto remaining_ms = [&]() -> int {
    if (!deadline) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
  };

  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    // Checked before the deadline, so a child that has already ended gives its status even with a
    // zero timeout.
    LEDVIK_TRY(bool done, reap());
    if (done) return exit_status_;
    const int left = remaining_ms();
    if (left == 0) return std::optional<int>();
    if (pidfd_ >= 0) {
      struct pollfd ready {
        pidfd_, POLLIN, 0
      };
      // The process descriptor becomes readable when the child ends. After that, a timeout or an
      // interrupting signal, the loop goes round, reaps again and reads the clock anew.
      const int rc = ::poll(&ready, 1, left);
      if (rc < 0 && errno != EINTR) {
        return ledvik::fail("Cannot wait for child " + std::to_string(pid_) + ": " +
                            os_error_text(errno));
      }
    } else {
      // No process descriptors: poll the child's state with growing pauses.
      auto step = pause;
      if (left >= 0) step = std::min(step, std::chrono::milliseconds(left));
      std::this_thread::sleep_for(step);
      // The pauses run 1, 2, 4, 8, 16 and then 20 ms, so a short-lived child is noticed quickly
      // and a long one costs at most about 50 checks a second.
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
}

ledvik::Result<void> ChildProcess::send_signal(int signal_number) {
  if (pid_ <= 0) return ledvik::fail("No child process to signal.");
  int rc = 0;
  if (group_) {
    // The negative number addresses the whole group. This comes before the reaped check, so
    // processes the child left behind in its group can still be signalled after it has ended.
    rc = ::kill(-pid_, signal_number);
  } else if (exit_status_) {
    return ledvik::ok();  // reaped: its number may already belong to another process
  } else {
#ifdef SYS_pidfd_send_signal
    if (pidfd_ >= 0) {
      // The descriptor keeps naming this child, so the signal cannot reach another process that
      // was given the same number.
      rc = static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd_, signal_number, nullptr, 0));
    } else {
      rc = ::kill(pid_, signal_number);
    }
#else
    rc = ::kill(pid_, signal_number);
#endif
  }
  // ESRCH means that nothing is left to signal, which counts as success.
  if (rc != 0 && errno != ESRCH) {
    return ledvik::fail("Cannot signal child " + std::to_string(pid_) + ": " +
                        os_error_text(errno));
  }
  return ledvik::ok();
}

ledvik::Result<void> ChildProcess::kill() { return send_signal(SIGKILL); }
ledvik::Result<void> ChildProcess::terminate() { return send_signal(SIGTERM); }

// ---- start_child ---------------------------------------------------------

ledvik::Result<ChildProcess> start_child(const ChildSpec& spec) {
  return detail::start_child_process(spec, false);
}

ledvik::Result<void> start_detached(const ChildSpec& spec) {
  // The parent's pipe ends would belong to the intermediate ChildProcess, which is gone when this
  // function returns, so nobody could use them.
  if (spec.stdin_mode == ChildStdio::Pipe || spec.stdout_mode == ChildStdio::Pipe ||
      spec.stderr_mode == ChildStdio::Pipe) {
    return ledvik::fail("Cannot start " + spec.program + " on its own with piped streams");
  }
  // A scripted test's program gives the program it hands over a dialog
  // script of its own (no script: nothing is added).
  ChildSpec own = spec;
  const auto names_script = [&](std::string_view name) {
    return std::any_of(spec.extra_environment.begin(), spec.extra_environment.end(),
                       [&](const auto& entry) { return entry.first == name; }) ||
           std::find(spec.removed_environment.begin(), spec.removed_environment.end(), name) !=
               spec.removed_environment.end();
  };
  if (spec.inherit_environment) {
    // The caller's choice wins: a variable the spec sets or removes is left as it is. A child that
    // does not inherit the environment gets no script either.
    if (auto script = child_dialog_script(spec.program); script && !names_script(script->first)) {
      own.extra_environment.push_back(std::move(*script));
    }
  }
  LEDVIK_TRY(ChildProcess intermediate, detail::start_child_process(own, true));
  // The intermediate process ended as soon as it had forked the program.
  LEDVIK_TRY_VOID(intermediate.wait_for(std::nullopt));
  return ledvik::ok();
}

namespace detail {

// Returns only when the report pipe has given its answer, so errors from both sides of the fork
// arrive here. With detached set, the result stands for the intermediate process and not for the
// program.
ledvik::Result<ChildProcess> start_child_process(const ChildSpec& spec, bool detached) {
  const std::string what = "Cannot start " + spec.program + ": ";
  if (spec.program.empty()) return ledvik::fail("Cannot start a program without a name.");
  // execve takes C strings, so a NUL would silently cut the name short; the same holds for
  // arguments, variables and the folder below.
  if (has_nul(spec.program)) return ledvik::fail(what + "the name holds a NUL character");
  for (const auto& arg : spec.args) {
    if (has_nul(arg)) return ledvik::fail(what + "an argument holds a NUL character");
  }
  for (const auto& [name, value] : spec.extra_environment) {
    if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || has_nul(value)) {
      return ledvik::fail(what + "the environment variable name \"" + name + "\" is not valid");
    }
  }
  if (spec.working_directory && has_nul(*spec.working_directory)) {
    return ledvik::fail(what + "the working folder holds a NUL character");
  }
  for (const auto& [child_fd, parent_fd] : spec.extra_fds) {
    if (child_fd < 0 || ::fcntl(parent_fd, F_GETFD) < 0) {
      return ledvik::fail(what + "descriptor " + std::to_string(parent_fd) +
                          " cannot be passed as " + std::to_string(child_fd));
    }
  }
  LEDVIK_TRY(const std::string executable, resolve_program(spec.program));

  // Everything the child needs is built here: between fork and exec the
  // child may only make async-signal-safe calls.
  std::vector<std::string> argument_texts;
  argument_texts.reserve(spec.args.size() + 1);
  // The program sees the name as the spec gives it, not the path found for it.
  argument_texts.push_back(spec.program);
  argument_texts.insert(argument_texts.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  // Pointers are taken only after the last text is in place: if the vector grew later, short
  // strings that keep their bytes inside the object would move and leave the pointers dangling.
  // The same order holds for envp below.
  for (auto& text : argument_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment_texts;
  if (spec.inherit_environment && environ != nullptr) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      const auto name = text.substr(0, text.find('='));
      const bool overridden =
          std::any_of(spec.extra_environment.begin(), spec.extra_environment.end(),
                      [&](const auto& extra) { return extra.first == name; });
      const bool removed = std::find(spec.removed_environment.begin(), spec.removed_environment.end(),
                                     name) != spec.removed_environment.end();
      if (!overridden && !removed) environment_texts.emplace_back(text);
    }
  }
  // Removal filters inherited entries only, so a name that is both removed and set here reaches
  // the child with the value set here.
  for (const auto& extra : spec.extra_environment) {
    const std::string& name = extra.first;
    const std::string& value = extra.second;
    // A later entry for the same name overrides an earlier one.
    std::erase_if(environment_texts, [&name](const std::string& entry) {
      // Testing for '=' right after the name keeps longer names apart: for A, "A=1" goes and
      // "AB=1" stays.
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    environment_texts.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& text : environment_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  // Stands before the first descriptor is opened, so each early return below closes what has been
  // opened by then.
  OwnedFds owned;
  ChildProcess child;
  std::vector<std::pair<int, int>> mapping;  // {target in the child, source here}
  int null_fd = -1;
  // Plans one standard stream: it adds target and source to mapping and, for a pipe, hands this
  // process's end back through parent_end. Inherit adds nothing, so the child keeps the stream it
  // got from fork.
  const auto stream = [&](int target, ChildStdio mode, bool child_reads, int& parent_end,
                          int file) -> ledvik::Result<void> {
    if (mode == ChildStdio::Inherit) return ledvik::ok();
    if (mode == ChildStdio::File) {
      if (file < 0 || ::fcntl(file, F_GETFD) < 0) {
        return ledvik::fail(what + "the file for stream " + std::to_string(target) + " is not open");
      }
      // The file stays the caller's and is not put into owned, so it remains open here after the
      // start.
      mapping.emplace_back(target, file);
      return ledvik::ok();
    }
    if (mode == ChildStdio::Null) {
      // Streams in Null mode share one descriptor, opened for reading and writing so that it fits
      // both directions.
      if (null_fd < 0) {
        null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null_fd < 0) return ledvik::fail(what + "/dev/null: " + os_error_text(errno));
        owned.add(null_fd);
      }
      mapping.emplace_back(target, null_fd);
      return ledvik::ok();
    }
    int ends[2] = {-1, -1};
    // Close-on-exec is set at creation, so a program started by another thread meanwhile cannot
    // carry the ends away. A stray copy of a write end would hold back end of file.
    if (::pipe2(ends, O_CLOEXEC) != 0) return ledvik::fail(what + os_error_text(errno));
    owned.add(ends[0]);
    owned.add(ends[1]);
    const int child_end = child_reads ? ends[0] : ends[1];
    parent_end = child_reads ? ends[1] : ends[0];
    mapping.emplace_back(target, child_end);
    return ledvik::ok();
  };
  int stdin_end = -1, stdout_end = -1, stderr_end = -1;
  LEDVIK_TRY_VOID(stream(0, spec.stdin_mode, true, stdin_end, spec.stdin_file));
  LEDVIK_TRY_VOID(stream(1, spec.stdout_mode, false, stdout_end, spec.stdout_file));
  LEDVIK_TRY_VOID(stream(2, spec.stderr_mode, false, stderr_end, spec.stderr_file));
  // Extra descriptors come last and dup2 follows this order, so one that names a standard stream
  // replaces what the mode chose for it.
  mapping.insert(mapping.end(), spec.extra_fds.begin(), spec.extra_fds.end());
  int spare_base = 3;
  // Targets 1 and 5 give 6, so the copies made in the child begin above both.
  for (const auto& entry : mapping) spare_base = std::max(spare_base, entry.first + 1);
  std::vector<int> spares(mapping.size(), -1);
  // Descriptors this process inherited without close-on-exec (from whoever
  // started it) must not pass on either: the child marks every descriptor
  // above 2 that is not a target close-on-exec, gap by gap.
  std::vector<int> kept_targets;
  for (const auto& entry : mapping) {
    if (entry.first > 2) kept_targets.push_back(entry.first);
  }
  std::sort(kept_targets.begin(), kept_targets.end());
  kept_targets.erase(std::unique(kept_targets.begin(), kept_targets.end()), kept_targets.end());
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  // Bounds the fallback loop in mark_close_on_exec: an unknown limit counts as 1024 and a huge one
  // is cut to 1048576.
  const int descriptor_limit =
      static_cast<int>(std::clamp<long>(open_max < 0 ? 1024 : open_max, 1024, 1 << 20));

  int report_ends[2] = {-1, -1};
  if (::pipe2(report_ends, O_CLOEXEC) != 0) return ledvik::fail(what + os_error_text(errno));
  owned.add(report_ends[0]);
  owned.add(report_ends[1]);

  const char* working_folder = spec.working_directory ? spec.working_directory->c_str() : nullptr;
  const bool new_group = spec.new_process_group;
  const int report_fd = report_ends[1];

  // Block every signal across fork so no handler of this process runs in
  // the child before the child has reset them.
  sigset_t all_signals, previous;
  sigfillset(&all_signals);
  pthread_sigmask(SIG_SETMASK, &all_signals, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (detached) {
      // A session of its own, then a grandchild that init adopts: the
      // program never becomes a zombie here. The report pipe stays open in
      // the grandchild until its exec, so failures still come back.
      if (::setsid() < 0) child_fail(report_fd, ChildStage::ProcessGroup);
      const pid_t grandchild = ::fork();
      if (grandchild < 0) child_fail(report_fd, ChildStage::Exec);
      if (grandchild > 0) ::_exit(0);
    }
    // Both sides set the group: the child needs it before its program starts others, the parent
    // before it can signal -pid. The parent's call below may be refused once the child has run
    // exec, but by then the child has set it.
    if (new_group && !detached && ::setpgid(0, 0) != 0) child_fail(report_fd, ChildStage::ProcessGroup);
    reset_signals_in_child();
    // Move every source above every target first, so that one mapping
    // cannot overwrite the source of another; dup2 then clears close-on-exec.
    for (std::size_t i = 0; i < mapping.size(); ++i) {
      spares[i] = ::fcntl(mapping[i].second, F_DUPFD_CLOEXEC, spare_base);
      if (spares[i] < 0) child_fail(report_fd, ChildStage::Descriptors);
    }
    for (std::size_t i = 0; i < mapping.size(); ++i) {
      // Source and target always differ here, as the spares lie above every target. With equal
      // numbers dup2 would do nothing and leave close-on-exec set.
      if (::dup2(spares[i], mapping[i].first) < 0) child_fail(report_fd, ChildStage::Descriptors);
    }
    // Targets 5 and 8 give the gaps 3 to 4, 6 to 7 and 9 upwards. A target of 3 gives the empty
    // gap 3 to 2, which is skipped.
    int gap_start = 3;
    for (std::size_t i = 0; i <= kept_targets.size(); ++i) {
      const int gap_end = i < kept_targets.size() ? kept_targets[i] - 1 : -1;  // -1: to the end
      if (gap_end < 0 || gap_end >= gap_start)
        mark_close_on_exec(gap_start, gap_end, descriptor_limit);
      if (i < kept_targets.size()) gap_start = kept_targets[i] + 1;
    }
    if (working_folder != nullptr && ::chdir(working_folder) != 0) {
      child_fail(report_fd, ChildStage::WorkingFolder);
    }
    // The signal mask survives execve, so without this the program would start with every signal
    // blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(executable.c_str(), argv.data(), envp.data());
    child_fail(report_fd, ChildStage::Exec);
  }
  // Saved before any other call can overwrite errno.
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return ledvik::fail(what + os_error_text(fork_error));
  if (new_group && !detached) (void)::setpgid(pid, pid);  // either side may win this race

  child.pid_ = pid;
  child.group_ = new_group;
  child.pidfd_ = open_pidfd(pid);
  // This copy of the write end must go before the read below, which would otherwise never see end
  // of file.
  close_fd(report_ends[1]);
  // close_fd has set report_ends[1] to -1, so the entry is found by the number saved in report_fd.
  owned.forget(report_fd);

  ChildReport report{0, 0};
  ssize_t got = -1;
  do {
    got = ::read(report_ends[0], &report, sizeof report);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    (void)child.kill();
    (void)child.wait_for(std::nullopt);
    return ledvik::fail(what + os_error_text(error));
  }
  // Bytes in the pipe mean that a step before or at exec failed. The caller gets no ChildProcess
  // then, so the child is reaped here.
  if (got != 0) {
    (void)child.wait_for(std::nullopt);  // it has failed and is ending
    if (got != static_cast<ssize_t>(sizeof report)) {
      return ledvik::fail(what + "the child ended before it could start the program");
    }
    std::string reason = os_error_text(report.error);
    switch (static_cast<ChildStage>(report.stage)) {
      case ChildStage::WorkingFolder:
        return ledvik::fail(what + "cannot enter the working folder " + *spec.working_directory +
                            ": " + reason);
      case ChildStage::ProcessGroup:
        return ledvik::fail(what + "cannot make a process group: " + reason);
      case ChildStage::Descriptors:
        return ledvik::fail(what + "cannot pass its descriptors: " + reason);
      case ChildStage::Exec:
        break;
    }
    return ledvik::fail(what + reason);
  }

  // The parent's ends change owner only now; on each failure above, owned closes them. A stream
  // without a pipe has -1, for which forget changes nothing. The child's ends stay in owned and
  // close on return, or reading the child's output would never end.
  child.stdin_fd_ = stdin_end;
  child.stdout_fd_ = stdout_end;
  child.stderr_fd_ = stderr_end;
  owned.forget(stdin_end);
  owned.forget(stdout_end);
  owned.forget(stderr_end);
  return child;
}

}  // namespace detail

// ---- pipe helpers --------------------------------------------------------

ledvik::Result<std::string> read_until_end(int fd, std::uint64_t limit) {
  std::string out;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ledvik::fail("Cannot read output: " + os_error_text(errno));
    }
    // End of file comes only when every copy of the write end is closed, so a grandchild that kept
    // the pipe holds this back even after the child has ended.
    if (got == 0) return out;
    // The limit is for the total: with a limit of 9, nine bytes pass and a tenth fails the call,
    // which drops what was read.
    if (out.size() + static_cast<std::size_t>(got) > limit) {
      return ledvik::fail("Output is larger than " + std::to_string(limit) + " bytes");
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

ledvik::Result<void> write_all(int fd, std::string_view bytes) {
  // A reader that has gone away must give EPIPE here, not a SIGPIPE that
  // ends this whole process: block it on this thread for the write and
  // consume the one the write raised.
  sigset_t pipe_signal, previous, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigemptyset(&pending);
  sigpending(&pending);
  // A SIGPIPE pending before the write is not ours to consume, so it is noted here and left in
  // place below.
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // Without progress the loop would never end, so a write of nothing counts as an error.
    if (put == 0) {
      error = EIO;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (error == EPIPE && !already_pending) {
    const struct timespec no_wait { 0, 0 };
    (void)::sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  // Comes after the raised SIGPIPE has been consumed; unblocked earlier, it would be delivered and
  // could end the process.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (error != 0) return ledvik::fail("Cannot write input: " + os_error_text(error));
  return ledvik::ok();
}

}  // namespace ledvik::platform
