#pragma once
// Starting child programs, waiting for them with a time limit and ending them.
//
// A child is started from an argument vector, never through a shell, so an
// argument with spaces or `;` reaches the child as one literal argument.
// Every descriptor the suite opens is close-on-exec: a child receives only
// its three standard streams and the descriptors named in `extra_fds`, so it
// never inherits a file lock or another child's pipe.
//
//   ledvik::platform::ChildSpec spec;
//   spec.program = "ledvik_workpapers";
//   spec.extra_environment = {{"LEDVIK_STATEMENT_KIND", "revenue"}};
//   LEDVIK_TRY(auto child, ledvik::platform::start_child(spec));
//   LEDVIK_TRY(auto status, child.wait_for(std::chrono::seconds(30)));
//   if (!status) LEDVIK_TRY_VOID(child.kill());

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

// `File`: the stream is a file this process opened, given by its descriptor
// in the `ChildSpec` (`stdin_file` and so on); the child gets its own copy of it and
// the caller keeps and closes its descriptor.
enum class ChildStdio { Null, Inherit, Pipe, File };

struct ChildSpec {
  std::string program;              // absolute path, or a bare name looked up on PATH
  std::vector<std::string> args;    // argv[1..]; never passed through a shell
  bool inherit_environment = true;  // copy this process's environment...
  std::vector<std::pair<std::string, std::string>> extra_environment;  // ...plus/overriding these
  std::vector<std::string> removed_environment;  // ...minus these names (inherited ones only)
  std::optional<std::string> working_directory;
  ChildStdio stdin_mode = ChildStdio::Null, stdout_mode = ChildStdio::Null,
             stderr_mode = ChildStdio::Null;
  int stdin_file = -1, stdout_file = -1, stderr_file = -1;  // the descriptors of File streams
  std::vector<std::pair<int, int>> extra_fds;  // {fd number in the child, parent's fd to dup there}
  bool new_process_group = false;
};

class ChildProcess;
struct ChildSpec;
namespace detail {
ledvik::Result<ChildProcess> start_child_process(const ChildSpec& spec, bool detached);
}

// A started child. Movable, not copyable. The destructor closes this side's
// pipe ends but neither kills nor waits for the child: whoever starts a child
// that may outlive its handle reaps it (see open_with_desktop.hpp).
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  [[nodiscard]] int pid() const { return pid_; }
  // This side of each piped stream; -1 when that stream is not piped (or closed).
  [[nodiscard]] int stdin_fd() const { return stdin_fd_; }
  [[nodiscard]] int stdout_fd() const { return stdout_fd_; }
  [[nodiscard]] int stderr_fd() const { return stderr_fd_; }
  // Closes this side of the stdin pipe so that the child reads end of file.
  void close_stdin();

  // Waits up to `timeout` (nullopt: forever) for the child to end. Gives its
  // exit status (0 to 255; a child ended by signal N gives 128 + N), or
  // nullopt when the time ran out first. Once the child has been reaped every
  // later call gives the same status at once.
  ledvik::Result<std::optional<int>> wait_for(std::optional<std::chrono::milliseconds> timeout);
  // The status if the child has already ended, without waiting.
  ledvik::Result<std::optional<int>> try_wait() { return wait_for(std::chrono::milliseconds(0)); }

  ledvik::Result<void> kill();       // SIGKILL (the whole group when new_process_group)
  ledvik::Result<void> terminate();  // SIGTERM (likewise)

  [[nodiscard]] bool has_exited() const { return exit_status_.has_value(); }

 private:
  friend ledvik::Result<ChildProcess> detail::start_child_process(const ChildSpec&, bool);
  ledvik::Result<void> send_signal(int signal_number);
  void close_all() noexcept;

  int pid_ = -1;
  int pidfd_ = -1;  // -1 where the kernel offers no process descriptors
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  bool group_ = false;
  std::optional<int> exit_status_;
};

// Starts the child. The error text says what failed, with the operating
// system's reason, e.g. "Cannot start ledvik_workpapers: No such file or directory".
ledvik::Result<ChildProcess> start_child(const ChildSpec& spec);

// Starts the child on its own, for a program the caller hands over to the
// user (a tool the launcher opens): it runs in a session of its own
// (setsid), is reparented at once so it never lingers as a zombie of this
// process, and outlives it. Nothing is kept of it; a failure to start it
// (the program missing, not executable, of the wrong format) is still
// reported, as for start_child. Its streams may only be Null or Inherit.
// When this process answers its dialogs from a test's script, the program
// inheriting its environment gets a script of its own (child_dialog_script
// in dialogs.hpp) unless the ChildSpec sets or removes that variable itself.
ledvik::Result<void> start_detached(const ChildSpec& spec);

// Reads a descriptor (usually a child's stdout or stderr pipe) to its end,
// refusing more than `limit` bytes ("Output is larger than {limit} bytes").
ledvik::Result<std::string> read_until_end(int fd, std::uint64_t limit);
// Writes all of `bytes` to a descriptor (usually a child's stdin pipe).
ledvik::Result<void> write_all(int fd, std::string_view bytes);

}  // namespace ledvik::platform
