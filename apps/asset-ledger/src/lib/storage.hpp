#pragma once
// The asset ledger's folders and its configuration file.
//
// The application-data folder is the local application-data folder joined
// with the program's identifier; it holds `app_config.json` and, until the
// user moves it, the storage root. The storage root holds "clients" (the
// register files) and "backups" (one automatic backup per register file).
//
//   LEDVIK_TRY(std::filesystem::path clients, clients_folder());
//
// Every failure is the one sentence the page shows. Other programs of the
// suite read `app_config.json` for its `storageDirectory`, so its place and
// that key do not change.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/arguments.hpp"
#include "ledvik/program_kit/stored_files/asset_register_limit.hpp"

namespace ledvik::asset_ledger {

inline constexpr std::string_view program_identifier = "com.ledvik.assetledger";
inline constexpr std::string_view config_file_name = "app_config.json";

inline constexpr std::string_view default_currency_code = "ZAR";

using Answer = Result<std::string, std::string>;
template <class T>
using Outcome = Result<T, std::string>;

struct AppConfig {
  std::optional<std::string> storage_directory;
  std::string theme = "system";
  // Absent in a file reads as default_currency_code (see read_app_config).
  std::optional<std::string> default_currency = std::string(default_currency_code);
  std::uint32_t total_registers_created = 0;
  bool eula_accepted = false;
  std::optional<std::string> eula_version_accepted;
  friend bool operator==(const AppConfig&, const AppConfig&) = default;
};
constexpr auto record_schema(records::For<AppConfig>) {
  namespace r = records;
  return r::schema<AppConfig>(
      "struct AppConfig", r::Unknown::Ignore,
      r::optional("storageDirectory", &AppConfig::storage_directory, program_kit::path_text, r::Absent::WriteNull),
      r::required("theme", &AppConfig::theme, r::text),
      r::optional("defaultCurrency", &AppConfig::default_currency, r::text, r::Absent::Omit),
      r::required("totalRegistersCreated", &AppConfig::total_registers_created, r::u32),
      r::defaulted_written("eulaAccepted", &AppConfig::eula_accepted, r::boolean, false),
      r::optional("eulaVersionAccepted", &AppConfig::eula_version_accepted, r::text, r::Absent::WriteNull));
}

// A configuration read strictly from a value or from text (a repeated key
// refused), with the defaults of keys it may leave out filled in.
[[nodiscard]] Outcome<AppConfig> read_app_config(const json::Value& value);
[[nodiscard]] Outcome<AppConfig> read_app_config_text(std::string_view text);

// As the program starts: deletes the temporary files that writes killed
// before their rename left in the application-data folder and in the
// storage root's clients and backups folders.
void remove_abandoned_temporaries();

// The application-data folder, created with its missing parents.
[[nodiscard]] Outcome<std::filesystem::path> app_data_folder();

// The configuration: the default one when the file does not exist.
[[nodiscard]] Outcome<AppConfig> load_app_config();
[[nodiscard]] Result<void, std::string> save_app_config(const AppConfig& config);

// `storageDirectory` when set, else the application-data folder.
[[nodiscard]] Outcome<std::filesystem::path> storage_root();
// The storage root's "clients" and "backups" folders, created when missing.
[[nodiscard]] Outcome<std::filesystem::path> clients_folder();
[[nodiscard]] Outcome<std::filesystem::path> backups_folder();

// Moves the storage root to `path` (trimmed); the new clients folder.
[[nodiscard]] Outcome<std::filesystem::path> set_storage_directory(std::string_view path);

// A stored file's text; the failure is the reason alone, for the caller's
// own sentence. Files above `stored_file_limit` bytes (128 MiB) are refused
// from their size, unread: read whole, one would cost the program and its
// page several times its size. A register of 20,000 fully described assets
// with a few changes each is about 48 MiB.
inline constexpr std::uint64_t stored_file_limit = program_kit::asset_register_file_limit;
[[nodiscard]] Outcome<std::string> read_text(const std::filesystem::path& file);

// A path as the page receives it.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

}  // namespace ledvik::asset_ledger
