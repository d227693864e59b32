#pragma once
// The launcher's commands, declared once: dispatch, the permission manifest
// and the page's command types (ui/src/generated/commandTable.ts) all come
// from this table. The launcher answers failures with one plain text.

#include <optional>
#include <span>
#include <string>

#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::launcher {

struct UrlArguments {
  std::string url;
};
constexpr auto record_schema(ledvik::records::For<UrlArguments>) {
  namespace r = ledvik::records;
  return r::schema<UrlArguments>("struct UrlArguments", r::Unknown::Ignore,
                                 r::required("url", &UrlArguments::url, r::text));
}

struct PassphraseArguments {
  std::optional<std::string> passphrase;
};
constexpr auto record_schema(ledvik::records::For<PassphraseArguments>) {
  namespace r = ledvik::records;
  return r::schema<PassphraseArguments>("struct PassphraseArguments", r::Unknown::Ignore,
                                        r::optional("passphrase", &PassphraseArguments::passphrase, r::text, r::Absent::WriteNull));
}

// The backup's path is read with the kit's path kind: a NUL in it is refused
// before anything is opened (the file calls would stop at the NUL and read
// the file named before it).
struct BackupPathArguments {
  std::string path;
  std::optional<std::string> passphrase;
};
constexpr auto record_schema(ledvik::records::For<BackupPathArguments>) {
  namespace r = ledvik::records;
  return r::schema<BackupPathArguments>("struct BackupPathArguments", r::Unknown::Ignore,
                                        r::required("path", &BackupPathArguments::path, ledvik::program_kit::path_text),
                                        r::optional("passphrase", &BackupPathArguments::passphrase, r::text, r::Absent::WriteNull));
}

[[nodiscard]] std::span<const program_kit::CommandEntry> launcher_commands();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_launcher_command(ledvik::platform::CommandCall& call);

}  // namespace ledvik::launcher
