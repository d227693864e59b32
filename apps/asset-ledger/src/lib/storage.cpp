/*
 * Finds and creates the program's folders and reads and writes its configuration file. The folder
 * functions build on one another: the application-data folder gives the configuration, the
 * configuration gives the storage root, and the root gives the clients and backups folders. No
 * answer is cached, so each call reads the configuration again and a moved root counts from the
 * next call. The application-data folder must never be looked up through storage_root, which
 * itself needs the configuration kept there. A configuration that does not read stops every step
 * that depends on it, except a save, which sets the file aside first.
 */
#include "lib/storage.hpp"

#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::asset_ledger {

namespace fs = std::filesystem;

namespace {

// A folder that already exists is no error, so this may be called before every use. The failure
// text brings its own colon and space, since the system's reason is appended directly.
Result<void, std::string> ensure_folder(const fs::path& folder, std::string_view failure) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(std::string(failure) + ec.message());
  return ok();
}

Outcome<fs::path> ensure_subfolder(std::string_view name, std::string_view failure) {
  LEDVIK_TRY(fs::path root, storage_root());
  fs::path folder = root / name;
  LEDVIK_TRY_VOID(ensure_folder(folder, failure));
  return folder;
}

}  // namespace

// The UTF-8 check runs on the whole file before any caller parses it, so a wrong encoding is
// reported as such and not as broken JSON.
Outcome<std::string> read_text(const fs::path& file) {
  auto bytes = platform::read_regular_file(file, stored_file_limit);
  if (!bytes) return fail(std::move(bytes.error().message));
  if (!text::is_valid_utf8(*bytes)) return fail(std::string("stream did not contain valid UTF-8"));
  return std::move(*bytes);
}

std::string path_text(const fs::path& path) { return path.string(); }

namespace {
// Fills only an absent currency; one that is set stays as it is, even when empty.
AppConfig with_defaults(AppConfig config) {
  if (!config.default_currency) config.default_currency = std::string(default_currency_code);
  return config;
}
}  // namespace

Outcome<AppConfig> read_app_config(const json::Value& value) {
  LEDVIK_TRY(AppConfig config, records::read_record<AppConfig>(value));
  return with_defaults(std::move(config));
}

Outcome<AppConfig> read_app_config_text(std::string_view text) {
  LEDVIK_TRY(AppConfig config, records::read_record_from_parsed_text<AppConfig>(text));
  return with_defaults(std::move(config));
}

Outcome<fs::path> app_data_folder() {
  std::optional<fs::path> local = platform::local_app_data();
  if (!local) {
    return fail(std::string("Cannot resolve app data directory: the local application-data folder cannot be named"));
  }
  fs::path folder = *local / program_identifier;
  LEDVIK_TRY_VOID(ensure_folder(folder, "Cannot create app data directory: "));
  return folder;
}

namespace {

// What follows the reason a configuration file could not be read: where it
// is, that it is kept, and the way on.
std::string kept_config_text(const fs::path& file) {
  return ". The settings file " + path_text(file) +
         " is kept as it is; saving App settings starts a new one and keeps this file beside it as " +
         std::string(config_file_name) + ".corrupt.";
}

// The configuration at `file`, or why it cannot be read; nothing when absent.
Outcome<std::optional<AppConfig>> read_config_file(const fs::path& file) {
  std::error_code ec;
  // The link itself is examined, not its target: a link that leads nowhere counts as present and
  // fails in read_text, instead of passing for a first start with default settings.
  if (!fs::exists(fs::symlink_status(file, ec))) return std::optional<AppConfig>();
  auto text = read_text(file);
  if (!text) return fail("Cannot read app config: " + text.error() + kept_config_text(file));
  auto config = read_app_config_text(*text);
  if (!config) return fail("App config contains invalid JSON: " + config.error() + kept_config_text(file));
  return std::optional<AppConfig>(std::move(*config));
}

}  // namespace

Outcome<AppConfig> load_app_config() {
  LEDVIK_TRY(fs::path folder, app_data_folder());
  LEDVIK_TRY(std::optional<AppConfig> config, read_config_file(folder / config_file_name));
  // Only an absent file gives the defaults; a damaged one has already returned its error above.
  return config ? std::move(*config) : AppConfig{};
}

Result<void, std::string> save_app_config(const AppConfig& config) {
  LEDVIK_TRY(fs::path folder, app_data_folder());
  const fs::path file = folder / config_file_name;
  // A file that does not read as the configuration is never written over:
  // it is kept beside the new one first.
  if (!read_config_file(file)) {
    std::error_code ec;
    fs::path kept = folder / (std::string(config_file_name) + ".corrupt");
    // Looks for a free name, because a rename may replace an existing file. With ".corrupt" and
    // ".corrupt.2" taken, the loop tries both and stops at ".corrupt.3".
    for (unsigned n = 2; fs::exists(fs::symlink_status(kept, ec)); ++n) {
      kept = folder / (std::string(config_file_name) + ".corrupt." + std::to_string(n));
    }
    fs::rename(file, kept, ec);
    // Returning here leaves the damaged file at its own name, as the write below has not begun.
    if (ec) return fail("Cannot keep the damaged settings file aside: " + ec.message() + ". Nothing was saved.");
  }
  // The defaults are filled in before writing, so the currency key, which is omitted when absent,
  // always reaches the file.
  return files::write_json_atomic(file, records::record_to_value(with_defaults(config)));
}

Outcome<fs::path> storage_root() {
  LEDVIK_TRY(AppConfig config, load_app_config());
  if (config.storage_directory) return fs::path(*config.storage_directory);
  return app_data_folder();
}

// The two lookups are independent and their failures are passed over, so a damaged configuration
// still lets the application-data folder be tidied. The subfolders are named directly, not through
// clients_folder, so they are not created here.
void remove_abandoned_temporaries() {
  if (auto data = app_data_folder()) files::remove_stale_temporaries_in(*data);
  if (auto root = storage_root()) {
    files::remove_stale_temporaries_in(*root / "clients");
    files::remove_stale_temporaries_in(*root / "backups");
  }
}

Outcome<fs::path> clients_folder() { return ensure_subfolder("clients", "Cannot create clients directory: "); }
Outcome<fs::path> backups_folder() { return ensure_subfolder("backups", "Cannot create backups directory: "); }

Outcome<fs::path> set_storage_directory(std::string_view path) {
  const std::string trimmed(text::trim_white_space(path));
  if (trimmed.empty()) return fail(std::string("Storage directory path cannot be empty."));
  const fs::path root(trimmed);
  LEDVIK_TRY_VOID(ensure_folder(root, "Cannot create storage directory: "));
  LEDVIK_TRY_VOID(ensure_folder(root / "clients", "Cannot create clients directory: "));
  LEDVIK_TRY_VOID(ensure_folder(root / "backups", "Cannot create backups directory: "));
  // The configuration is changed last: if a folder cannot be created, the old root stays in force.
  // The other settings are loaded first so that the save carries them over. Registers under the
  // old root are not moved.
  LEDVIK_TRY(AppConfig config, load_app_config());
  config.storage_directory = trimmed;
  LEDVIK_TRY_VOID(save_app_config(config));
  return root / "clients";
}

}  // namespace ledvik::asset_ledger
