/*
 * Connects the page's commands to the functions that do the work. A call enters through the
 * handler stored in its table row; the handler has decoded_reply read the JSON and raw bytes into
 * the argument record, run the body and wipe secrets, then answers the responder once, with a
 * rejection or a result. The row's template arguments fix the record and the body, and the kind of
 * row fixes how the result travels: as JSON text, as raw bytes, or as a record with its text sent
 * beside it. A body's return value must therefore suit its row, since JSON replies are passed on
 * without further quoting.
 */
#include "commands/command_table.hpp"

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/passphrase_argument.hpp"
#include "files/scrubber_files.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "lib/application.hpp"
#include "project/project_files.hpp"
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
// A key the schema does not name is ignored, while a missing required key fails the read, so the
// body runs only with a complete record. The overwrite choice is required too: the false in the
// struct is no default for a page that leaves it out.
constexpr auto record_schema(r::For<WriteTextArgs>) {
  return r::schema<WriteTextArgs>("struct WriteTextArgs", r::Unknown::Ignore,
                                  r::required("path", &WriteTextArgs::path, program_kit::path_text),
                                  r::required("contents", &WriteTextArgs::contents, r::text),
                                  r::required("overwrite", &WriteTextArgs::overwrite, r::boolean));
}
// A file's bytes come raw beside the other arguments (the page's
// bytesArguments), never as text to decode.
struct WriteBytesArgs {
  std::string path;
  std::vector<std::uint8_t> bytes;
  bool overwrite = false;
};
// The bytes are declared as a list of numbers, the shape they have as JSON; the raw argument
// handed to decoded_reply is what lets them arrive without being spelled out.
constexpr auto record_schema(r::For<WriteBytesArgs>) {
  return r::schema<WriteBytesArgs>("struct WriteBytesArgs", r::Unknown::Ignore,
                                   r::required("path", &WriteBytesArgs::path, program_kit::path_text),
                                   r::required("bytes", &WriteBytesArgs::bytes, r::list(r::u8)),
                                   r::required("overwrite", &WriteBytesArgs::overwrite, r::boolean));
}
// The text to seal comes raw too (UTF-8, in pieces from the page), so that a
// large vault is never one giant text on either side of the bridge.
struct SealArgs {
  std::string passphrase;
  std::vector<std::uint8_t> plaintext;
};
// The passphrase has its own field reader, shared by the records that carry one, so its rules are
// the same for sealing, opening and saving.
constexpr auto record_schema(r::For<SealArgs>) {
  return r::schema<SealArgs>("struct SealArgs", r::Unknown::Ignore,
                             r::required("passphrase", &SealArgs::passphrase, passphrase_text),
                             r::required("plaintext", &SealArgs::plaintext, r::list(r::u8)));
}
// Sealing straight into a file: the text to seal crosses once, and the
// sealed file is written where it belongs as `write_file_b64` writes, never
// sent back to the page to be sent again.
struct SealToFileArgs {
  std::string passphrase;
  std::string path;
  bool overwrite = false;
  std::vector<std::uint8_t> plaintext;
};
constexpr auto record_schema(r::For<SealToFileArgs>) {
  return r::schema<SealToFileArgs>("struct SealToFileArgs", r::Unknown::Ignore,
                                   r::required("passphrase", &SealToFileArgs::passphrase, passphrase_text),
                                   r::required("path", &SealToFileArgs::path, program_kit::path_text),
                                   r::required("overwrite", &SealToFileArgs::overwrite, r::boolean),
                                   r::required("plaintext", &SealToFileArgs::plaintext, r::list(r::u8)));
}
// A project saved as one: the vault's text raw (sealed here), the project
// file's text, and the revision the window read (null: it read no project).
struct SaveProjectArgs {
  std::string passphrase;
  std::string folder;
  std::string project;
  // Optional, so that having read no project stays distinct from having read revision 0.
  std::optional<std::uint64_t> read_revision;
  std::vector<std::uint8_t> plaintext;
};
constexpr auto record_schema(r::For<SaveProjectArgs>) {
  return r::schema<SaveProjectArgs>(
      "struct SaveProjectArgs", r::Unknown::Ignore,
      r::required("passphrase", &SaveProjectArgs::passphrase, passphrase_text),
      r::required("folder", &SaveProjectArgs::folder, program_kit::path_text),
      r::required("project", &SaveProjectArgs::project, r::text),
      r::optional("readRevision", &SaveProjectArgs::read_revision, r::u64, r::Absent::Omit),
      r::required("plaintext", &SaveProjectArgs::plaintext, r::list(r::u8)));
}
// The sealed file comes raw and its text goes back raw: a large vault is
// never one giant text on the page.
struct OpenArgs {
  std::string passphrase;
  // Still sealed, so unlike the plaintext of the other records it is not wiped after use.
  std::vector<std::uint8_t> vault_json;
};
constexpr auto record_schema(r::For<OpenArgs>) {
  return r::schema<OpenArgs>("struct OpenArgs", r::Unknown::Ignore,
                             r::required("passphrase", &OpenArgs::passphrase, passphrase_text),
                             r::required("vaultJson", &OpenArgs::vault_json, r::list(r::u8)));
}

// ---- Bodies ---------------------------------------------------------------------

using Reply = Result<std::string>;
using program_kit::NoArguments;
using program_kit::PathArguments;

// Views the bytes without copying them, so the vector must outlive the view and stay unchanged.
// Nothing is checked here: bodies that need UTF-8 test it themselves. An empty vector gives an
// empty view.
std::string_view as_text_view(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Turns a result without a value into the JSON text null, so that the page's call resolves with
// something it can parse.
Reply null_reply(Result<void> done) {
  if (!done) return fail(std::move(done.error()));
  return std::string("null");
}
Reply text_reply(Result<std::string> text) {
  if (!text) return fail(std::move(text.error()));
  // Quoting makes the text one JSON string; unquoted, a file holding {"a":1} would reach the page
  // as an object instead of as its text.
  return platform::json_quote(*text);
}
// A project file as read: its text goes raw beside the record, at `contents`.
struct RecoveredAnswer {
  // json is the record with null at contents, and bytes is the text that belongs there;
  // answer_recovered sends the two together.
  std::string json, bytes;
};
Result<RecoveredAnswer> recovered_reply(Result<RecoveredText> read) {
  if (!read) return fail(std::move(read.error()));
  // The text is moved out before the record is serialized, so a large project file is neither
  // copied nor escaped into JSON.
  RecoveredAnswer out{{}, std::move(read->contents)};
  // A moved-from string may hold anything, so it is cleared explicitly; the prefix test below
  // relies on the member being written as "".
  read->contents.clear();
  auto text = r::to_compact_text(*read);
  if (!text) return fail("Operation failed: " + text.error());
  // The record's text member stands empty; the page finds the bytes there.
  constexpr std::string_view empty_contents = R"({"contents":"",)";
  // The swap works on the text's start, so contents must be the record's first member and another
  // must follow it, as the prefix ends in a comma. A changed member order is reported here rather
  // than sent to the page in a wrong shape.
  if (!text->starts_with(empty_contents)) return fail(std::string("Operation failed: the record has no contents"));
  // For example, {"contents":"","n":1} becomes {"contents":null,"n":1}: everything after the
  // prefix is kept as it was.
  out.json = R"({"contents":null,)" + text->substr(empty_contents.size());
  return out;
}

Reply list_dir_body(const PathArguments& a) {
  LEDVIK_TRY(std::vector<DirEntryInfo> entries, list_dir(a.path));
  std::string out = "[";
  for (const DirEntryInfo& entry : entries) {
    // Only the opening bracket is present before the first entry, so a size above 1 means an entry
    // precedes and a comma is due. No entries give "[]".
    if (out.size() > 1) out += ',';
    auto one = r::to_compact_text(entry);
    // One entry that cannot be written fails the whole listing, so the page never takes a partial
    // list for the full folder.
    if (!one) return fail("Could not list folder: " + one.error());
    out += *one;
  }
  return out + "]";
}
// A plain true or false is already valid JSON. The answer has no failure case of its own.
Reply path_exists_body(const PathArguments& a) { return std::string(path_exists(a.path) ? "true" : "false"); }
Reply read_text_body(const PathArguments& a) { return text_reply(read_text_file(a.path)); }
// The result is returned unquoted because its row uses answer_bytes, which sends it raw; under a
// JSON row it would not parse.
Reply read_b64_body(const PathArguments& a) { return read_file_b64(a.path); }
Reply write_text_body(const WriteTextArgs& a) { return null_reply(write_text_file(a.path, a.contents, a.overwrite)); }
Reply write_bytes_body(const WriteBytesArgs& a) {
  // The bytes may be anything, so no UTF-8 check is made, and the view lasts for the whole call
  // because the argument record owns the vector.
  return null_reply(write_file_b64(a.path, as_text_view(a.bytes), a.overwrite));
}
Reply create_dir_body(const PathArguments& a) { return null_reply(create_dir_all(a.path)); }
Result<RecoveredAnswer> recoverable_body(const PathArguments& a) {
  return recovered_reply(read_text_file_recoverable(a.path));
}
Result<RecoveredAnswer> restore_body(const PathArguments& a) {
  return recovered_reply(restore_text_file_from_backup(a.path));
}
Reply show_in_folder_body(const PathArguments& a) { return null_reply(show_in_folder(a.path)); }
Reply app_version_body(const NoArguments&) { return platform::json_quote(program_version); }
// The sealed file's text goes back as raw bytes, for the page to write as they are.
Reply seal_body(const SealArgs& a) {
  const std::string_view plaintext = as_text_view(a.plaintext);
  // Checked before sealing, so bytes that are not text are refused now instead of being locked
  // into a vault.
  if (!text::is_valid_utf8(plaintext)) return fail(std::string(plaintext_not_utf8_message));
  return vault_seal(a.passphrase, plaintext);
}
Reply seal_to_file_body(const SealToFileArgs& a) {
  const std::string_view plaintext = as_text_view(a.plaintext);
  if (!text::is_valid_utf8(plaintext)) return fail(std::string(plaintext_not_utf8_message));
  // Refused before the key is derived: a write that cannot land costs no sealing.
  if (!is_allowed_write_target(a.path)) return fail(std::string(outside_folders_message));
  // Project pair files are refused on this path whatever the overwrite flag says;
  // save_project_body takes the vault's text and the project's text in one call.
  if (is_project_pair_file(a.path)) return fail(std::string(project_pair_write_message));
  // Only the sealed text goes on to the write. A failure to seal returns here, before the target
  // file is touched.
  LEDVIK_TRY(std::string sealed, vault_seal(a.passphrase, plaintext));
  return null_reply(write_file_b64(a.path, sealed, a.overwrite));
}
Reply save_project_body(const SaveProjectArgs& a) {
  const std::string_view plaintext = as_text_view(a.plaintext);
  if (!text::is_valid_utf8(plaintext)) return fail(std::string(plaintext_not_utf8_message));
  // The revision the window read goes along with both texts, so the save is told which state the
  // page started from.
  LEDVIK_TRY(std::uint64_t revision, save_project_files(a.folder, a.passphrase, plaintext, a.project, a.read_revision));
  // Sent as a bare JSON number: revision 8 is answered as 8, without quotes.
  return std::to_string(revision);
}
Reply open_body(const OpenArgs& a) { return vault_open(a.passphrase, as_text_view(a.vault_json)); }

// Decodes the call's arguments and runs the body; the vault's passphrase and
// the text it seals are wiped once used.
template <class Args, auto body>
auto decoded_reply(std::string_view command, std::string_view args_json, program_kit::Payload payload,
                    const program_kit::RawBytesArgument* raw) {
  using Answer = decltype(body(std::declval<const Args&>()));
  // Fills the record from the JSON, the payload and the raw argument together. A failed read
  // answers with its own text and the body never runs. The record is not const, because its
  // secrets are overwritten below.
  auto args = program_kit::read_arguments<Args>(command, args_json, payload, program_kit::ShellTexts::Wrapped, raw);
  if (!args) return Answer(fail(std::move(args.error().text)));
  // The reply must own its data: the wipes below overwrite the arguments, so a reply that only
  // viewed them would change before it was sent.
  Answer reply = body(*args);
  // Decided at compile time, because the other records have no passphrase member and a plain if
  // would not compile for them. A new record with a passphrase must be added to this list, or its
  // passphrase stays in memory unwiped.
  if constexpr (std::is_same_v<Args, SealArgs> || std::is_same_v<Args, SealToFileArgs> || std::is_same_v<Args, OpenArgs> ||
                std::is_same_v<Args, SaveProjectArgs>) {
    platform::wipe_text(args->passphrase);
  }
  // A separate list, since OpenArgs has a passphrase but no plaintext. Both wipes also run when
  // the body has answered with a failure.
  if constexpr (std::is_same_v<Args, SealArgs> || std::is_same_v<Args, SealToFileArgs> ||
                std::is_same_v<Args, SaveProjectArgs>) {
    platform::wipe_bytes(args->plaintext);
  }
  return reply;
}

template <class Args, auto body>
void answer(std::string_view command, std::string_view args_json, program_kit::Payload payload,
            const program_kit::RawBytesArgument* raw, const platform::Responder& responder) {
  Reply reply = decoded_reply<Args, body>(command, args_json, payload, raw);
  // The return is what keeps a rejected call from also being resolved; the cast lets it stand in a
  // function that returns nothing.
  if (!reply) return (void)responder.reject_text(reply.error());
  // The text is handed over as it is, so the body must already have produced valid JSON.
  responder.resolve(std::move(*reply));
}

// A command whose reply is a project file as read, its text raw at `contents`.
template <class Args, auto body>
void answer_recovered(std::string_view command, std::string_view args_json, program_kit::Payload payload,
                      const program_kit::RawBytesArgument* raw, const platform::Responder& responder) {
  Result<RecoveredAnswer> reply = decoded_reply<Args, body>(command, args_json, payload, raw);
  if (!reply) return (void)responder.reject_text(reply.error());
  // Taken before the bytes are moved on the next line; read inside that call, the length could
  // come from a string already emptied.
  const std::size_t length = reply->bytes.size();
  // The path is a JSON array of member names, here the top-level contents, and the length says how
  // many of the bytes belong there. With a single text, that is all of them.
  responder.resolve_with_bytes(std::move(reply->json), std::move(reply->bytes), {{R"(["contents"])", length}});
}

// A command whose reply is a file's bytes, sent raw (a Uint8Array on the page).
template <class Args, auto body>
void answer_bytes(std::string_view command, std::string_view args_json, program_kit::Payload payload,
                  const program_kit::RawBytesArgument* raw, const platform::Responder& responder) {
  Reply reply = decoded_reply<Args, body>(command, args_json, payload, raw);
  if (!reply) return (void)responder.reject_text(reply.error());
  // No JSON is built here, so the body's string may hold any bytes, including zeros.
  responder.resolve_bytes(std::move(*reply));
}

// Joins what is declared about a command to the handler made for the same record and body, so the
// two cannot name different arguments. The reply text is the type the page is told; nothing here
// compares it with what the body returns.
template <class Args, auto body>
ScrubberCommand scrubber_command(std::string_view name, RunsOn runs, std::string_view reply) {
  return {program_kit::command<Args>(name, runs, reply), &answer<Args, body>};
}

// The page type is fixed here, because answer_bytes can send nothing else.
template <class Args, auto body>
ScrubberCommand scrubber_bytes_command(std::string_view name, RunsOn runs) {
  return {program_kit::command<Args>(name, runs, "Uint8Array"), &answer_bytes<Args, body>};
}

// Only for bodies that return a RecoveredAnswer; one that returns a plain Reply does not compile
// with answer_recovered.
template <class Args, auto body>
ScrubberCommand scrubber_recovered_command(std::string_view name, RunsOn runs) {
  return {program_kit::command<Args>(name, runs, "RecoveredText"), &answer_recovered<Args, body>};
}

// Used by the rows that reach files or the vault, so that slow work does not hold up the window;
// app_version alone runs on the window's thread, as it only quotes a constant.
constexpr RunsOn pool = RunsOn::BlockingPool;

}  // namespace

std::span<const ScrubberCommand> scrubber_command_table() {
  // Built on the first call and kept until the program ends, so the span returned stays valid. A
  // new command needs its row here: the entries and the page's module are both derived from this
  // table.
  static const std::vector<ScrubberCommand> table = {
      scrubber_bytes_command<PathArguments, &read_b64_body>("read_file_b64", pool),
      scrubber_command<WriteBytesArgs, &write_bytes_body>("write_file_b64", pool, "null"),
      scrubber_command<PathArguments, &read_text_body>("read_text_file", pool, "string"),
      scrubber_recovered_command<PathArguments, &recoverable_body>("read_text_file_recoverable", pool),
      scrubber_recovered_command<PathArguments, &restore_body>("restore_text_file_from_backup", pool),
      scrubber_command<WriteTextArgs, &write_text_body>("write_text_file", pool, "null"),
      scrubber_command<PathArguments, &path_exists_body>("path_exists", pool, "boolean"),
      scrubber_command<PathArguments, &create_dir_body>("create_dir_all", pool, "null"),
      scrubber_command<PathArguments, &list_dir_body>("list_dir", pool, "DirEntryInfo[]"),
      scrubber_bytes_command<SealArgs, &seal_body>("vault_seal", pool),
      scrubber_command<SealToFileArgs, &seal_to_file_body>("vault_seal_to_file", pool, "null"),
      scrubber_bytes_command<OpenArgs, &open_body>("vault_open", pool),
      scrubber_command<SaveProjectArgs, &save_project_body>("save_project_files", pool, "number"),
      scrubber_command<PathArguments, &show_in_folder_body>("show_in_folder", pool, "null"),
      scrubber_command<NoArguments, &app_version_body>("app_version", RunsOn::WindowThread, "string"),
  };
  return table;
}

std::span<const program_kit::CommandEntry> scrubber_commands() {
  // A second list, because the entries lie inside larger rows and a span needs them side by side.
  // It is copied once, in table order, and is also static so that its span stays valid.
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const ScrubberCommand& c : scrubber_command_table()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

// Generates the page's side from the same entries, so names and reply types come from one place;
// after a change to the table the page's module must be generated again.
std::string page_command_table() {
  return program_kit::page_command_module(scrubber_commands(), "ScrubberCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::data_scrubber
