/*
 * Describes what the page may send with a command and ties each command to its body. Every
 * argument record here has a `record_schema` overload beside it, which gives the member names used
 * in the JSON and the reader for each member; a body receives the filled record only after that
 * reading has succeeded. The rows of the table join such a record's entry to a CommandBody, and
 * the entries alone also feed the page's generated types.
 */
#pragma once
// The asset ledger's fifteen commands, declared once: dispatch and the
// permission manifest come from this table. The register's twelve run on the
// window's thread, one at a time, read what they need from disk and keep
// nothing; the import's three (choosing and reading an import file) run on
// the blocking pool. Every failure is one plain text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/storage.hpp"

namespace ledvik::asset_ledger {

// ---- Argument records ------------------------------------------------------------

struct SaveConfigArguments {
  AppConfig config;
};
// Found by overload on records::For. Members the schema does not name are ignored, while a missing
// required one fails the reading.
constexpr auto record_schema(records::For<SaveConfigArguments>) {
  namespace r = records;
  return r::schema<SaveConfigArguments>("struct SaveConfigArguments", r::Unknown::Ignore,
                                        r::required("config", &SaveConfigArguments::config, r::record<AppConfig>));
}

struct StoragePathArguments {
  std::string path;
};
constexpr auto record_schema(records::For<StoragePathArguments>) {
  namespace r = records;
  return r::schema<StoragePathArguments>("struct StoragePathArguments", r::Unknown::Ignore,
                                         r::required("path", &StoragePathArguments::path, program_kit::path_text));
}

struct SaveRegisterArguments {
  std::string path;
  // Kept as a JSON value rather than a typed record, so members this program does not know survive
  // the save.
  json::Value data;
  // The revision the window last read or saved. A save whose number is behind the file's is
  // refused, which keeps one window from overwriting another's work.
  std::uint64_t revision = 0;
};
constexpr auto record_schema(records::For<SaveRegisterArguments>) {
  namespace r = records;
  return r::schema<SaveRegisterArguments>(
      "struct SaveRegisterArguments", r::Unknown::Ignore,
      r::required("path", &SaveRegisterArguments::path, program_kit::path_text),
      r::required("data", &SaveRegisterArguments::data, program_kit::json_value),
      r::required("revision", &SaveRegisterArguments::revision, r::u64));
}

struct CreateRegisterArguments {
  std::string company_name;
};
constexpr auto record_schema(records::For<CreateRegisterArguments>) {
  namespace r = records;
  // The page writes companyName; the field's own spelling differs, so the schema is where the two
  // are matched.
  return r::schema<CreateRegisterArguments>(
      "struct CreateRegisterArguments", r::Unknown::Ignore,
      r::required("companyName", &CreateRegisterArguments::company_name, r::text));
}

struct BackupArguments {
  // One plain file name, not a path, hence read as text; the backup command itself refuses
  // separators and "..".
  std::string filename;
  json::Value data;
};
constexpr auto record_schema(records::For<BackupArguments>) {
  namespace r = records;
  return r::schema<BackupArguments>("struct BackupArguments", r::Unknown::Ignore,
                                    r::required("filename", &BackupArguments::filename, r::text),
                                    r::required("data", &BackupArguments::data, program_kit::json_value));
}

struct RestoreArguments {
  std::string register_path;
};
constexpr auto record_schema(records::For<RestoreArguments>) {
  namespace r = records;
  // The register's path, not the backup's: the backup is found from it.
  return r::schema<RestoreArguments>(
      "struct RestoreArguments", r::Unknown::Ignore,
      r::required("registerPath", &RestoreArguments::register_path, program_kit::path_text));
}

struct BinaryFileArguments {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(records::For<BinaryFileArguments>) {
  namespace r = records;
  // The bytes arrive as a JSON list of numbers from 0 to 255, such as [80,75,0,255].
  return r::schema<BinaryFileArguments>("struct BinaryFileArguments", r::Unknown::Ignore,
                                        r::required("path", &BinaryFileArguments::path, program_kit::path_text),
                                        r::required("bytes", &BinaryFileArguments::bytes, r::list(r::u8)));
}

// ---- The table ------------------------------------------------------------------------

using CommandBody = void (*)(platform::CommandCall&);

// One row of the table. The dispatcher calls `body` without a null check, so a row must always
// supply one.
struct AssetLedgerCommand {
  program_kit::CommandEntry entry;
  CommandBody body = nullptr;
};

[[nodiscard]] std::span<const AssetLedgerCommand> asset_ledger_commands();
[[nodiscard]] std::span<const program_kit::CommandEntry> asset_ledger_command_entries();
// The page's typed command table (ui/src/generated/commandTable.ts), made from this table.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::asset_ledger
