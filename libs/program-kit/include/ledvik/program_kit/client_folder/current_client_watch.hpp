#pragma once
// Noticing that the engagement set-up program recorded another current
// client, and moving this window over to it.
//
// launcher_client_changed compares `current-client.json` in the papers root
// with the client this window works for (its baseline) and reports each new
// client once; adopt_launcher_client makes a client the launch client of the
// process and the watch's baseline. The file is read again only when its
// size or last-write time changed.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::program_kit {

using ClientPair = core::LaunchPair;

class LauncherClientWatch {
 public:
  // `papers_root` resolves the root, or nothing when it cannot be resolved.
  explicit LauncherClientWatch(std::function<std::optional<std::filesystem::path>()> papers_root);

  // The new current client to report, or nothing.
  [[nodiscard]] std::optional<ClientPair> changed();
  // Sets the watch's baseline (when the watch exists) and clears the last announcement.
  void adopt(const ClientPair& pair);

 private:
  struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type last_write;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct State {
    std::filesystem::path current_client_path;
    std::optional<ClientPair> baseline;
    std::optional<ClientPair> last_announced;
    std::optional<Stamp> last_stamp;
  };

  std::function<std::optional<std::filesystem::path>()> papers_root_;
  std::mutex mutex_;
  std::optional<State> state_;
};

// The process's watch, resolving the papers root without legacy home names.
[[nodiscard]] LauncherClientWatch& program_client_watch();

// adopt_launcher_client: trims both values, sets the launch override, then the watch.
void adopt_launcher_client(LauncherClientWatch& watch, std::string_view client_name, std::string_view year_end);

// {"clientName":...,"yearEnd":...} or null.
[[nodiscard]] std::string client_change_json(const std::optional<ClientPair>& pair);

}  // namespace ledvik::program_kit
