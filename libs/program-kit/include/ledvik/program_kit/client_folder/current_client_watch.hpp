#pragma once
// The programs' side of the current-client watch
// (papers/client/launcher_client_watch.hpp): the ledger tidy's own watch,
// which reads `current-client.json` as an object only; the one watch of the
// planner, the journal picker, records review and the workpapers, which
// reads it as an object or a two-text array; and the two commands' shared
// parts.
//
// adopt_launcher_client makes a client the launch client of the process and
// the watch's baseline; client_change_json writes a poll's reply.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/papers/client/launcher_client_watch.hpp"

namespace ledvik::program_kit {

using ClientPair = core::LaunchPair;

// {clientName, yearEnd}: both texts, other keys ignored, nothing else accepted.
[[nodiscard]] std::optional<ClientPair> decode_current_client_object(std::string_view bytes);

// The watch with the object-only reader.
class LauncherClientWatch : public papers::LauncherClientWatch {
 public:
  explicit LauncherClientWatch(papers::PapersRootSource papers_root)
      : papers::LauncherClientWatch(std::move(papers_root), decode_current_client_object) {}
};

// The papers root as the audit programs resolve it for the watch, without
// legacy home names; nothing without a Documents folder or a root.
[[nodiscard]] std::optional<std::filesystem::path> watched_papers_root();

// The process's watch with the object-only reader.
[[nodiscard]] LauncherClientWatch& program_client_watch();

// The process's watch with the two-form reader (papers::decode_current_client):
// the papers root without legacy home names.
[[nodiscard]] papers::LauncherClientWatch& two_form_client_watch();

// adopt_launcher_client: trims both values, sets the launch override, then the watch.
void adopt_launcher_client(papers::LauncherClientWatch& watch, std::string_view client_name,
                           std::string_view year_end);

// {"clientName":...,"yearEnd":...} or null.
[[nodiscard]] std::string client_change_json(const std::optional<ClientPair>& pair);

}  // namespace ledvik::program_kit
