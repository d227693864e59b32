/*
 * Finds the asset ledger's register files and takes a few fields from one of them, reading without
 * writing. Listing goes from the local data folder to the ledger's folder, through its
 * configuration to the folder holding "clients", and returns the JSON files there sorted by name.
 * Reading parses one register and keeps the assets that have a code. Problems with the files end
 * in a status text; a failed result is left for the case where the local data folder is unknown.
 */
#include "ledger_link/ledger_link.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

// The asset ledger writes a configuration of a few hundred bytes; a larger
// file is no configuration of its.
constexpr std::uint64_t max_config_bytes = 1U << 20;

bool is_json_extension(const fs::path& file) {
  const std::string extension = file.extension().string();
  // ".json" has five characters, so other lengths are dismissed before any lowering.
  if (extension.size() != 5) return false;
  std::string lowered;
  for (char c : extension) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lowered == ".json";
}

// The folder that holds `clients`: the configuration's text `storageDirectory`,
// else the asset ledger's data folder itself.
fs::path storage_folder(const fs::path& ledger_folder) {
  // A configuration that is missing, too large, not strict JSON or without a text entry leads to
  // the same fallback, the ledger's own folder.
  auto bytes = platform::read_regular_file(ledger_folder / "app_config.json", max_config_bytes);
  if (!bytes) return ledger_folder;
  auto config = json::read_strict_json_value(*bytes);
  if (!config || !config->is_object()) return ledger_folder;
  const json::Value* storage = config->find("storageDirectory");
  if (storage == nullptr || storage->as_text() == nullptr) return ledger_folder;
  return fs::path(*storage->as_text());
}

// Missing and non-text values become empty text, so callers need not tell them apart from blanks.
std::string trimmed_text(const json::Value* value) {
  if (value == nullptr || value->as_text() == nullptr) return {};
  return std::string(text::trim_white_space(*value->as_text()));
}

LdgRegisterRead unreadable() { return {"unreadable", {}}; }

}  // namespace

LdgRegisterList list_ldg_registers_in(const fs::path& local_app_data) {
  const fs::path ledger_folder = local_app_data / asset_ledger_identifier;
  std::error_code ec;
  if (!fs::is_directory(ledger_folder, ec)) return {"ldgNotFound", {}};
  const fs::path clients = storage_folder(ledger_folder) / "clients";

  std::vector<std::pair<std::string, LdgRegister>> keyed;
  // With an error code the iterator does not throw; a "clients" folder that is missing or cannot
  // be opened means there are no registers.
  fs::directory_iterator it(clients, ec);
  if (ec) return {"noRegisters", {}};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& file = it->path();
    std::error_code kind_ec;
    // An entry whose kind cannot be read is passed over like a folder or another file type, and
    // the listing goes on.
    if (!fs::is_regular_file(file, kind_ec) || !is_json_extension(file)) continue;
    LdgRegister entry{text::with_broken_utf8_replaced(file.stem().string()),
                      text::with_broken_utf8_replaced(file.string())};
    // std::move only casts here; the entry is moved from inside emplace_back, after the key has
    // been computed from its name.
    keyed.emplace_back(text::lower_case_in_context(entry.name), std::move(entry));
  }
  if (keyed.empty()) return {"noRegisters", {}};
  // Stable, so names that differ only in case, such as "abc" and "ABC", stay in the order the
  // folder gave them.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  LdgRegisterList out{"ok", {}};
  for (auto& [key, entry] : keyed) out.registers.push_back(std::move(entry));
  return out;
}

Result<LdgRegisterList> list_ldg_registers() {
  std::optional<fs::path> local = platform::local_app_data();
  if (!local) {
    return fail(std::string("Cannot resolve local data directory: the local application-data folder cannot be named"));
  }
  return list_ldg_registers_in(*local);
}

LdgRegisterRead read_ldg_register(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, max_register_bytes);
  if (!bytes) return unreadable();
  auto document = json::read_strict_json_value(*bytes);
  if (!document || !document->is_object()) return unreadable();
  const json::Value* assets = document->find("assets");
  const json::Array* list = assets == nullptr ? nullptr : assets->as_array();
  if (list == nullptr) return unreadable();
  LdgRegisterRead out{"ok", {}};
  for (std::size_t i = 0, n = list->size(); i < n; ++i) {
    const json::Value& asset = (*list)[i];
    // A bad entry costs only itself: it is skipped, and the register still reads as "ok".
    if (!asset.is_object()) continue;
    std::string code = trimmed_text(asset.find("code"));
    if (code.empty()) continue;
    const json::Value* disposed = asset.find("disposed");
    const bool* flag = disposed == nullptr ? nullptr : disposed->as_bool();
    // Disposed needs a JSON true; a missing value or a text such as "yes" counts as false.
    out.assets.push_back({std::move(code), trimmed_text(asset.find("name")), trimmed_text(asset.find("assetClass")),
                          flag != nullptr && *flag});
  }
  return out;
}

}  // namespace ledvik::fuel_register
