#pragma once
// Noticing that the engagement set-up program recorded another current
// client in `current-client.json`, for a window that may follow it.
//
//   LauncherClientWatch watch(resolve_root, decode);   // one per process
//   if (auto client = watch.changed()) offer_switch(*client);
//   watch.adopt(client);                               // after the user switched
//
// The first poll fixes the watched file (`current-client.json` in the papers
// root of that moment) and takes the launch client, trimmed, as the
// baseline. Each poll reads only the file's size and last-write time and
// reads the file again only when either changed (a file that vanished and
// came back is read again). A decoded client with both texts non-empty is
// reported once: a client equal to the baseline settles the announcement,
// another one is announced until the file names yet another. Every failure
// (no root, a file that cannot be inspected, read or decoded) is no report.
// Polls and adoptions take one lock, held from the stamp to the reply.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::papers {

using ClientPair = core::LaunchPair;

// The papers root, or nothing when it cannot be resolved.
using PapersRootSource = std::function<std::optional<std::filesystem::path>()>;
// A client from the file's bytes, or nothing when they do not decode; the
// texts are used exactly as decoded.
using CurrentClientDecoder = std::function<std::optional<ClientPair>(std::string_view bytes)>;

class LauncherClientWatch {
 public:
  LauncherClientWatch(PapersRootSource papers_root, CurrentClientDecoder decode);

  // The new current client to report, or nothing.
  [[nodiscard]] std::optional<ClientPair> changed();
  // Sets the baseline (once a poll has fixed the watch) and clears the last
  // announcement; before the first poll the watch stays empty, so that poll
  // takes the adopted launch client as its baseline.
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
    std::optional<Stamp> last_stamp;  // none: missing, or not looked at yet
  };

  PapersRootSource papers_root_;
  CurrentClientDecoder decode_;
  std::mutex mutex_;
  std::optional<State> state_;
};

// The decoder of read_current_client: an object with both texts, or an
// array of exactly two texts.
[[nodiscard]] std::optional<ClientPair> decode_current_client(std::string_view bytes);

}  // namespace ledvik::papers
