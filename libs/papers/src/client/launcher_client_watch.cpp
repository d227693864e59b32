/*
 * Notices when the current-client file comes to name another client than the one being worked
 * with. A call to changed() compares the file's size and write time with those last seen, decodes
 * the file if they differ, and reports a new pair once; adopt() then makes a pair the baseline.
 * One mutex guards this state, which is created by the first changed() that gets a root, so an
 * earlier adopt() has no effect.
 */
#include "ledvik/papers/client/launcher_client_watch.hpp"

#include <utility>

#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::papers {

namespace {

namespace fs = std::filesystem;

// The file is a few lines; the limit only keeps a stray huge file from being read whole.
constexpr std::uint64_t current_client_limit = 1024 * 1024;

std::optional<ClientPair> trimmed_launch_client() {
  auto client = core::launch_engagement_client();
  auto year = core::launch_engagement_year_end();
  if (!client || !year) return std::nullopt;
  return ClientPair{core::trim_unicode_whitespace(*client), core::trim_unicode_whitespace(*year)};
}

}  // namespace

LauncherClientWatch::LauncherClientWatch(PapersRootSource papers_root, CurrentClientDecoder decode)
    : papers_root_(std::move(papers_root)), decode_(std::move(decode)) {}

std::optional<ClientPair> LauncherClientWatch::changed() {
  std::optional<fs::path> root = papers_root_();
  if (!root) return std::nullopt;
  std::lock_guard guard(mutex_);
  if (!state_) {
    // The file's path is fixed here; a root that changes later does not move the watch.
    state_ = State{*root / std::string(current_client_file_name), trimmed_launch_client(), std::nullopt,
                   std::nullopt};
  }
  State& s = *state_;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(s.current_client_path, error);
  std::optional<Stamp> stamp;
  if (!error) {
    const fs::file_time_type written = fs::last_write_time(s.current_client_path, error);
    if (!error) stamp = Stamp{size, written};
  }
  if (!stamp) {
    if (!s.last_stamp) return std::nullopt;
    // Forgetting the stamp makes a file that comes back count as changed, even with the same size
    // and time.
    s.last_stamp.reset();
  } else {
    if (s.last_stamp == stamp) return std::nullopt;
    s.last_stamp = stamp;
  }
  auto bytes = platform::read_regular_file(s.current_client_path, current_client_limit);
  if (!bytes) return std::nullopt;
  std::optional<ClientPair> pair = decode_ ? decode_(*bytes) : std::nullopt;
  if (!pair || pair->client_name.empty() || pair->year_end.empty()) return std::nullopt;
  if (s.baseline == pair) {
    // Going back to the baseline clears the last report. With baseline A, the sequence B, A, B
    // therefore reports B twice.
    s.last_announced.reset();
    return std::nullopt;
  }
  if (s.last_announced == pair) return std::nullopt;
  s.last_announced = pair;
  return pair;
}

void LauncherClientWatch::adopt(const ClientPair& pair) {
  std::lock_guard guard(mutex_);
  if (!state_) return;
  state_->baseline = pair;
  state_->last_announced.reset();
}

std::optional<ClientPair> decode_current_client(std::string_view bytes) {
  auto client = read_current_client(bytes);
  if (!client) return std::nullopt;
  return ClientPair{std::move(client->client_name), std::move(client->year_end)};
}

}  // namespace ledvik::papers
