/*
 * Decodes the launcher's current client, holds the two process-wide watches on it and turns a
 * change into JSON. Each watch finds the papers root through the same function, which passes no
 * home variables. Adopting a client updates the launch override first and then the given watch,
 * with the same trimmed pair.
 */
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

namespace fs = std::filesystem;

// Other members are ignored, but both texts must be present; empty ones are accepted here.
std::optional<ClientPair> decode_current_client_object(std::string_view bytes) {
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

std::optional<fs::path> watched_papers_root() {
  auto documents = platform::documents_folder();
  if (!documents) return std::nullopt;
  auto root = papers::resolve_papers_root(*documents, {});
  if (!root) return std::nullopt;
  return std::move(root).value();
}

// Built on first use and then shared, so each caller gets the same watch.
LauncherClientWatch& program_client_watch() {
  static LauncherClientWatch watch(watched_papers_root);
  return watch;
}

papers::LauncherClientWatch& two_form_client_watch() {
  static papers::LauncherClientWatch watch(watched_papers_root, papers::decode_current_client);
  return watch;
}

void adopt_launcher_client(papers::LauncherClientWatch& watch, std::string_view client_name,
                           std::string_view year_end) {
  ClientPair pair{core::trim_unicode_whitespace(client_name), core::trim_unicode_whitespace(year_end)};
  core::set_launch_override(pair);  // the override's lock is released before the watch's is taken
  watch.adopt(pair);
}

// No pair becomes the JSON null, and both texts are quoted, so a quote mark in a name cannot break
// the object.
std::string client_change_json(const std::optional<ClientPair>& pair) {
  if (!pair) return "null";
  return "{\"clientName\":" + platform::json_quote(pair->client_name) +
         ",\"yearEnd\":" + platform::json_quote(pair->year_end) + "}";
}

}  // namespace ledvik::program_kit
