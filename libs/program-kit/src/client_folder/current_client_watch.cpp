#include "ledvik/program_kit/client_folder/current_client_watch.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t current_client_limit = 1024 * 1024;

// {clientName, yearEnd}: both texts, other keys ignored, nothing else accepted.
std::optional<ClientPair> read_pair(const std::string& bytes) {
  if (!platform::is_valid_utf8(bytes)) return std::nullopt;
  auto value = json::read_strict_json_value(bytes);
  if (!value || !value->is_object()) return std::nullopt;
  const json::Value* client = value->find("clientName");
  const json::Value* year = value->find("yearEnd");
  const std::string* client_text = client != nullptr ? client->as_text() : nullptr;
  const std::string* year_text = year != nullptr ? year->as_text() : nullptr;
  if (client_text == nullptr || year_text == nullptr) return std::nullopt;
  return ClientPair{*client_text, *year_text};
}

std::optional<ClientPair> trimmed_launch_client() {
  auto client = core::launch_engagement_client();
  auto year = core::launch_engagement_year_end();
  if (!client || !year) return std::nullopt;
  return ClientPair{core::trim_unicode_whitespace(*client), core::trim_unicode_whitespace(*year)};
}

}  // namespace

LauncherClientWatch::LauncherClientWatch(std::function<std::optional<fs::path>()> papers_root)
    : papers_root_(std::move(papers_root)) {}

std::optional<ClientPair> LauncherClientWatch::changed() {
  std::optional<fs::path> root = papers_root_();
  if (!root) return std::nullopt;
  std::lock_guard guard(mutex_);
  if (!state_) {
    state_ = State{*root / std::string(papers::current_client_file_name), trimmed_launch_client(), std::nullopt,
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
    s.last_stamp.reset();
  } else {
    if (s.last_stamp == stamp) return std::nullopt;
    s.last_stamp = stamp;
  }
  auto bytes = platform::read_regular_file(s.current_client_path, current_client_limit);
  if (!bytes) return std::nullopt;
  std::optional<ClientPair> pair = read_pair(*bytes);
  if (!pair || pair->client_name.empty() || pair->year_end.empty()) return std::nullopt;
  if (s.baseline == pair) {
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

LauncherClientWatch& program_client_watch() {
  static LauncherClientWatch watch([]() -> std::optional<fs::path> {
    auto documents = platform::documents_folder();
    if (!documents) return std::nullopt;
    auto root = papers::resolve_papers_root(*documents, {});
    if (!root) return std::nullopt;
    return std::move(root).value();
  });
  return watch;
}

void adopt_launcher_client(LauncherClientWatch& watch, std::string_view client_name, std::string_view year_end) {
  ClientPair pair{core::trim_unicode_whitespace(client_name), core::trim_unicode_whitespace(year_end)};
  core::set_launch_override(pair);  // the override's lock is released before the watch's is taken
  watch.adopt(pair);
}

std::string client_change_json(const std::optional<ClientPair>& pair) {
  if (!pair) return "null";
  return "{\"clientName\":" + platform::json_quote(pair->client_name) +
         ",\"yearEnd\":" + platform::json_quote(pair->year_end) + "}";
}

}  // namespace ledvik::program_kit
