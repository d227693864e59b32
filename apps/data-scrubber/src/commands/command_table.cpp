#include "commands/command_table.hpp"

#include <type_traits>
#include <vector>

#include "commands/passphrase_argument.hpp"
#include "files/scrubber_files.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "lib/application.hpp"
#include "vault/vault.hpp"

namespace ledvik::data_scrubber {

namespace {

namespace r = ledvik::records;
namespace fs = std::filesystem;
using program_kit::RunsOn;

// ---- Argument records, one per shape -------------------------------------------

struct WriteTextArgs {
  std::string path, contents;
  bool overwrite = false;
};
constexpr auto record_schema(r::For<WriteTextArgs>) {
  return r::schema<WriteTextArgs>("struct WriteTextArgs", r::Unknown::Ignore,
                                  r::required("path", &WriteTextArgs::path, program_kit::path_text),
                                  r::required("contents", &WriteTextArgs::contents, r::text),
                                  r::required("overwrite", &WriteTextArgs::overwrite, r::boolean));
}
struct WriteB64Args {
  std::string path, data_b64;
  bool overwrite = false;
};
constexpr auto record_schema(r::For<WriteB64Args>) {
  return r::schema<WriteB64Args>("struct WriteB64Args", r::Unknown::Ignore,
                                 r::required("path", &WriteB64Args::path, program_kit::path_text),
                                 r::required("dataB64", &WriteB64Args::data_b64, r::text),
                                 r::required("overwrite", &WriteB64Args::overwrite, r::boolean));
}
struct SealArgs {
  std::string passphrase, plaintext;
};
constexpr auto record_schema(r::For<SealArgs>) {
  return r::schema<SealArgs>("struct SealArgs", r::Unknown::Ignore,
                             r::required("passphrase", &SealArgs::passphrase, passphrase_text),
                             r::required("plaintext", &SealArgs::plaintext, r::text));
}
struct OpenArgs {
  std::string passphrase, vault_json;
};
constexpr auto record_schema(r::For<OpenArgs>) {
  return r::schema<OpenArgs>("struct OpenArgs", r::Unknown::Ignore,
                             r::required("passphrase", &OpenArgs::passphrase, passphrase_text),
                             r::required("vaultJson", &OpenArgs::vault_json, r::text));
}

// ---- Bodies ---------------------------------------------------------------------

using Reply = Result<std::string>;
using program_kit::NoArguments;
using program_kit::PathArguments;

Reply null_reply(Result<void> done) {
  if (!done) return fail(std::move(done.error()));
  return std::string("null");
}
Reply text_reply(Result<std::string> text) {
  if (!text) return fail(std::move(text.error()));
  return platform::json_quote(*text);
}
Reply recovered_reply(Result<RecoveredText> read) {
  if (!read) return fail(std::move(read.error()));
  auto text = r::to_compact_text(*read);
  if (!text) return fail("Operation failed: " + text.error());
  return std::move(*text);
}

Reply list_dir_body(const PathArguments& a) {
  LEDVIK_TRY(std::vector<DirEntryInfo> entries, list_dir(a.path));
  std::string out = "[";
  for (const DirEntryInfo& entry : entries) {
    if (out.size() > 1) out += ',';
    auto one = r::to_compact_text(entry);
    if (!one) return fail("Could not list folder: " + one.error());
    out += *one;
  }
  return out + "]";
}
Reply path_exists_body(const PathArguments& a) { return std::string(path_exists(a.path) ? "true" : "false"); }
Reply read_text_body(const PathArguments& a) { return text_reply(read_text_file(a.path)); }
Reply read_b64_body(const PathArguments& a) { return read_file_b64(a.path); }
Reply write_text_body(const WriteTextArgs& a) { return null_reply(write_text_file(a.path, a.contents, a.overwrite)); }
Reply write_b64_body(const WriteB64Args& a) { return null_reply(write_file_b64(a.path, a.data_b64, a.overwrite)); }
Reply create_dir_body(const PathArguments& a) { return null_reply(create_dir_all(a.path)); }
Reply recoverable_body(const PathArguments& a) { return recovered_reply(read_text_file_recoverable(a.path)); }
Reply restore_body(const PathArguments& a) { return recovered_reply(restore_text_file_from_backup(a.path)); }
Reply show_in_folder_body(const PathArguments& a) { return null_reply(show_in_folder(a.path)); }
Reply app_version_body(const NoArguments&) { return platform::json_quote(program_version); }
Reply seal_body(const SealArgs& a) { return text_reply(vault_seal(a.passphrase, a.plaintext)); }
Reply open_body(const OpenArgs& a) { return text_reply(vault_open(a.passphrase, a.vault_json)); }

template <class Args, auto body>
void answer(std::string_view command, std::string_view args_json, program_kit::Payload payload,
            const platform::Responder& responder) {
  auto args = program_kit::read_arguments<Args>(command, args_json, payload, program_kit::ShellTexts::Wrapped);
  if (!args) return (void)responder.reject_text(args.error().text);
  Reply reply = body(*args);
  if constexpr (std::is_same_v<Args, SealArgs> || std::is_same_v<Args, OpenArgs>) {
    platform::wipe_text(args->passphrase);
  }
  if (!reply) return (void)responder.reject_text(reply.error());
  responder.resolve(std::move(*reply));
}

// A command whose reply is a file's bytes, sent raw (a Uint8Array on the page).
template <class Args, auto body>
void answer_bytes(std::string_view command, std::string_view args_json, program_kit::Payload payload,
                  const platform::Responder& responder) {
  auto args = program_kit::read_arguments<Args>(command, args_json, payload, program_kit::ShellTexts::Wrapped);
  if (!args) return (void)responder.reject_text(args.error().text);
  Reply reply = body(*args);
  if (!reply) return (void)responder.reject_text(reply.error());
  responder.resolve_bytes(std::move(*reply));
}

template <class Args, auto body>
ScrubberCommand scrubber_command(std::string_view name, RunsOn runs, std::string_view reply) {
  return {program_kit::command<Args>(name, runs, reply), &answer<Args, body>};
}

template <class Args, auto body>
ScrubberCommand scrubber_bytes_command(std::string_view name, RunsOn runs) {
  return {program_kit::command<Args>(name, runs, "Uint8Array"), &answer_bytes<Args, body>};
}

constexpr RunsOn pool = RunsOn::BlockingPool;

}  // namespace

std::span<const ScrubberCommand> scrubber_command_table() {
  static const std::vector<ScrubberCommand> table = {
      scrubber_bytes_command<PathArguments, &read_b64_body>("read_file_b64", pool),
      scrubber_command<WriteB64Args, &write_b64_body>("write_file_b64", pool, "null"),
      scrubber_command<PathArguments, &read_text_body>("read_text_file", pool, "string"),
      scrubber_command<PathArguments, &recoverable_body>("read_text_file_recoverable", pool, "RecoveredText"),
      scrubber_command<PathArguments, &restore_body>("restore_text_file_from_backup", pool, "RecoveredText"),
      scrubber_command<WriteTextArgs, &write_text_body>("write_text_file", pool, "null"),
      scrubber_command<PathArguments, &path_exists_body>("path_exists", pool, "boolean"),
      scrubber_command<PathArguments, &create_dir_body>("create_dir_all", pool, "null"),
      scrubber_command<PathArguments, &list_dir_body>("list_dir", pool, "DirEntryInfo[]"),
      scrubber_command<SealArgs, &seal_body>("vault_seal", pool, "string"),
      scrubber_command<OpenArgs, &open_body>("vault_open", pool, "string"),
      scrubber_command<PathArguments, &show_in_folder_body>("show_in_folder", pool, "null"),
      scrubber_command<NoArguments, &app_version_body>("app_version", RunsOn::WindowThread, "string"),
  };
  return table;
}

std::span<const program_kit::CommandEntry> scrubber_commands() {
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const ScrubberCommand& c : scrubber_command_table()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

std::string page_command_table() {
  return program_kit::page_command_module(scrubber_commands(), "ScrubberCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::data_scrubber
