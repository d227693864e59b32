/*
 * Hands a request to a separate program and turns what it writes into either a JSON object or a
 * refusal's sentence. Request and result are two files in a fresh private folder, given to the
 * child as its standard input and output, so there is no pipe to feed or drain and a simple
 * polling loop can watch the child. The result is opened only after the child has ended, then
 * passes the size cap, strict JSON, the build fingerprint and the reader's own refusal, in that
 * order. Destructors clear the descriptors and the folder on each way out.
 */
#include "trade/ageing_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::generated {
std::string_view ageing_reader_build_digest();  // the generated fingerprint source
}

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

// The variables by which the loader would take the reader's code from
// another folder.
const std::vector<std::string> loader_variables = {"LD_PRELOAD", "LD_LIBRARY_PATH"};

// A descriptor closed when it goes.
struct OwnedFd {
  // Below zero means nothing to close; 0 is a real descriptor, so the destructor tests for `>= 0`.
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int descriptor) : fd(descriptor) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool exists_as_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// O_EXCL refuses a path that already exists. The refusals here may be empty because the caller
// puts its own sentence in their place.
Result<void> write_new_file(const fs::path& path, std::string_view bytes) {
  OwnedFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.fd < 0) return fail("");
  LEDVIK_TRY_VOID(platform::write_all(file.fd, bytes));
  // A write error can first show at close, so its result counts. The exchange leaves -1 behind,
  // which keeps the destructor from closing the same number twice.
  if (::close(std::exchange(file.fd, -1)) != 0) return fail("");
  return ok();
}

}  // namespace

std::string_view ageing_reader_fingerprint() { return generated::ageing_reader_build_digest(); }

Result<fs::path> program_folder() {
  auto folder = platform::current_exe_dir();
  if (!folder) return fail("Cannot locate this application.");
  // A path such as "/" has nothing after its root, so it is refused as well as an empty one.
  if (folder->empty() || !folder->has_relative_path()) return fail("Cannot locate the packaged reader.");
  return *folder;
}

Result<fs::path> locate_ageing_reader(const fs::path& folder) {
  const fs::path beside = folder / ageing_reader_file_name;
  if (exists_as_file(beside)) return beside;
  // A folder written with a trailing slash has an empty filename: "/b/debug/" becomes "/b/debug"
  // here, and the sibling tried is "/b/release".
  const fs::path trimmed = folder.filename().empty() ? folder.parent_path() : folder;
  if (trimmed.filename() == "debug") {
    const fs::path release = trimmed.parent_path() / "release" / ageing_reader_file_name;
    if (exists_as_file(release)) return release;
  }
  return fail(std::string(reader_missing_message));
}

// ---- The private folder ----------------------------------------------------------

Result<PrivateFolder> PrivateFolder::create() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return fail(std::string(local_reader_unprepared_message));
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable string; afterwards
  // it holds the folder's real path.
  std::string pattern = (base / ".tmpXXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail(std::string(local_reader_unprepared_message));
  // mkdtemp makes it 0700 already; say so whatever the umask.
  if (::chmod(pattern.c_str(), 0700) != 0) {
    fs::remove_all(pattern, error);
    return fail(std::string(local_reader_unprepared_message));
  }
  return PrivateFolder(fs::path(pattern));
}

// A moved-from path has no promised value. Leaving it explicitly empty stops the old handle from
// deleting the folder the new one owns.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, fs::path())) {}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code error;
  fs::remove_all(path_, error);
}

// ---- One run --------------------------------------------------------------------

Result<json::Value> run_ageing_reader(const json::Value& request, const fs::path& reader,
                                      const ReaderRunLimits& limits) {
  auto text = json::to_compact_text(request);
  if (!text) return fail("Invalid reader request.");
  return run_ageing_reader_text(*text, reader, limits);
}

Result<json::Value> run_ageing_reader_text(std::string_view request, const fs::path& reader,
                                           const ReaderRunLimits& limits) {
  if (request.size() > limits.request_bytes) return fail("Comparison request is too large.");
  // Declared before the descriptors and the child, so it is destroyed after them.
  LEDVIK_TRY(PrivateFolder folder, PrivateFolder::create());
  const fs::path request_path = folder.path() / "request.json";
  const fs::path result_path = folder.path() / "result.json";
  if (!write_new_file(request_path, request)) return fail("Could not retain reader request.");
  OwnedFd output(::open(result_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (output.fd < 0) return fail("Could not prepare reader output.");
  OwnedFd input(::open(request_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.fd < 0) return fail("Reader input unavailable.");

  platform::ChildSpec spec;
  spec.program = reader.string();
  spec.removed_environment = loader_variables;
  spec.stdin_mode = platform::ChildStdio::File;
  spec.stdin_file = input.fd;
  spec.stdout_mode = platform::ChildStdio::File;
  spec.stdout_file = output.fd;
  spec.stderr_mode = platform::ChildStdio::Null;
  auto child = platform::start_child(spec);
  if (!child) return fail(std::string(reader_not_started_message));
  const auto started = std::chrono::steady_clock::now();
  ::close(std::exchange(input.fd, -1));
  ::close(std::exchange(output.fd, -1));

  for (;;) {
    // Asked before the clock is looked at, so a reader that finished during the last sleep is
    // accepted even if the limit has passed meanwhile.
    auto ended = child->try_wait();
    if (!ended) {
      (void)child->kill();
      (void)child->wait_for(std::nullopt);
      return fail("Reader process failed.");
    }
    if (*ended) break;  // the exit status itself is not judged
    if (std::chrono::steady_clock::now() - started > limits.time_limit) {
      (void)child->kill();
      // Waiting after the kill reaps the child, so none is left behind when the private folder is
      // removed.
      if (!child->wait_for(std::nullopt)) return fail("Reader process failed.");
      return fail(std::string(reader_timed_out_message));
    }
    std::this_thread::sleep_for(limits.poll_interval);
  }

  LEDVIK_TRY(std::string bytes, read_file_capped(result_path, reader_result_limit));
  auto result = json::read_strict_json_value(bytes);
  if (!result) return fail(std::string(reader_invalid_output_message));
  const json::Value* build = result->is_object() ? result->find("reader_build") : nullptr;
  const std::string* build_text = build != nullptr ? build->as_text() : nullptr;
  // Checked before `error` is looked at, so the words of a reader from another build do not reach
  // the user. A result that is no object has no build text and ends here too, which makes the
  // `find` below valid.
  if (build_text == nullptr || *build_text != ageing_reader_fingerprint()) {
    return fail(std::string(reader_build_mismatch_message));
  }
  if (const json::Value* error = result->find("error"); error != nullptr && error->is_text()) {
    return fail(*error->as_text());
  }
  return std::move(result).value();
}

}  // namespace ledvik::workpapers
