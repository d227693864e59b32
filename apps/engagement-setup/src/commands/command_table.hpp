/*
 * Gives every command's call a typed shape and ties the command's name to the function that runs
 * it. Each argument struct is paired with a record_schema that maps the page's camelCase keys to
 * its fields, and the call's task reads the arguments through that schema before the body sees
 * them. A SetupCommand row then joins an entry, found by its exact name, to a body that receives
 * the call and the ProgramFolder function. The records are plain values that share no state. A
 * changed key or a new required one changes what the page must send.
 */
#pragma once
// The engagement set-up program's 39 commands, declared once: dispatch, the
// permission manifest and the page's command types
// (ui/src/generated/commandTable.ts) all come from this table. Failures are
// one plain text.
//
// Each entry names the command, its argument record, the page type of its
// reply and the body that runs it. The launch commands, the availability
// list and the papers-folder and engagement commands are built; so are the
// opening-balance workbook, setup and working-paper export commands.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "opening_balance/storage/setup_paper.hpp"

namespace ledvik::engagement_setup {

// ---- Argument records ------------------------------------------------------------

// A launch's client and year end: optional, missing or null meaning empty.
struct LaunchArguments {
  // start_launch turns a missing value into an empty string, so absent, null and "" all meet the
  // same client check, which refuses them with its own sentence.
  std::optional<std::string> client_name;
  std::optional<std::string> year_end;
};
constexpr auto record_schema(records::For<LaunchArguments>) {
  namespace r = records;
  using A = LaunchArguments;
  return r::schema<A>("struct LaunchArguments", r::Unknown::Ignore,
                      r::optional("clientName", &A::client_name, r::text, r::Absent::WriteNull),
                      r::optional("yearEnd", &A::year_end, r::text, r::Absent::WriteNull));
}

// The path is read with program_kit::path_text rather than as plain text, so one that holds a NUL
// character is refused before the body runs.
struct PapersFolderArguments {
  std::string path;
};
constexpr auto record_schema(records::For<PapersFolderArguments>) {
  namespace r = records;
  return r::schema<PapersFolderArguments>("struct PapersFolderArguments", r::Unknown::Ignore,
                                          r::required("path", &PapersFolderArguments::path, program_kit::path_text));
}

// Names one engagement by its client and year end. Setting the current client, previewing a
// deletion and deleting all take this pair, and both keys must be present.
struct ClientArguments {
  std::string client_name;
  std::string year_end;
};
constexpr auto record_schema(records::For<ClientArguments>) {
  namespace r = records;
  return r::schema<ClientArguments>("struct ClientArguments", r::Unknown::Ignore,
                                    r::required("clientName", &ClientArguments::client_name, r::text),
                                    r::required("yearEnd", &ClientArguments::year_end, r::text));
}

struct PreparerArguments {
  // A nested record: the page sends {"preparer":{"initials":"AB","fullName":"Anna Botha"}}, not
  // the two names at the top level.
  papers::Preparer preparer;
};
constexpr auto record_schema(records::For<PreparerArguments>) {
  namespace r = records;
  return r::schema<PreparerArguments>("struct PreparerArguments", r::Unknown::Ignore,
                                      r::required("preparer", &PreparerArguments::preparer, r::record<papers::Preparer>));
}

// Reading checks only that the keys are there and have the right JSON type. What the texts say,
// such as an empty client name, is left to create_engagement, which receives the whole record.
struct CreateEngagementArguments {
  std::string client_name;
  std::string year_end;
  // The three amounts travel as text ("100", "75", "5"), so a JSON number in their place is
  // refused as the wrong type.
  std::string overall;
  std::string performance;
  std::string clearly_trivial;
  std::string framework;
  std::string accounting_system;
  // Three states reach create_engagement: true, false and not given. The text "yes" is refused as
  // not a boolean.
  std::optional<bool> year_end_confirmed;
  std::optional<std::string> year_end_note;
};
constexpr auto record_schema(records::For<CreateEngagementArguments>) {
  namespace r = records;
  using A = CreateEngagementArguments;
  return r::schema<A>("struct CreateEngagementArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("overall", &A::overall, r::text),
                      r::required("performance", &A::performance, r::text),
                      r::required("clearlyTrivial", &A::clearly_trivial, r::text),
                      r::required("framework", &A::framework, r::text),
                      r::required("accountingSystem", &A::accounting_system, r::text),
                      r::optional("yearEndConfirmed", &A::year_end_confirmed, r::boolean, r::Absent::WriteNull),
                      r::optional("yearEndNote", &A::year_end_note, r::text, r::Absent::WriteNull));
}

// Shared by picking a workbook, loading the setup and describing its damage. The page sends the
// papers root it is working in with each call, so a call made for a root that is no longer the
// current one can be refused with SETUP_ROOT_CHANGED.
struct SetupArguments {
  std::string root;
  std::string client_name;
  std::string year_end;
};
constexpr auto record_schema(records::For<SetupArguments>) {
  namespace r = records;
  using A = SetupArguments;
  return r::schema<A>("struct SetupArguments", r::Unknown::Ignore,
                      r::required("root", &A::root, program_kit::path_text),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text));
}

struct RecoverSetupArguments {
  std::string root;
  std::string client_name;
  std::string year_end;
  // The default only gives a new record a defined value. The schema requires fromBackup, so a call
  // that leaves it out is refused instead of being taken as false.
  bool from_backup = false;
};
constexpr auto record_schema(records::For<RecoverSetupArguments>) {
  namespace r = records;
  using A = RecoverSetupArguments;
  return r::schema<A>("struct RecoverSetupArguments", r::Unknown::Ignore,
                      r::required("root", &A::root, program_kit::path_text),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("fromBackup", &A::from_backup, r::boolean));
}

struct ReadWorkbookArguments {
  std::string root;
  std::string client_name;
  std::string year_end;
  // Handed on as plain text; the reader of the workbook decides whether it knows the token.
  std::string token;
};
constexpr auto record_schema(records::For<ReadWorkbookArguments>) {
  namespace r = records;
  using A = ReadWorkbookArguments;
  return r::schema<A>("struct ReadWorkbookArguments", r::Unknown::Ignore,
                      r::required("root", &A::root, program_kit::path_text),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("token", &A::token, r::text));
}

// Discarding needs the token alone, with no root or client, so it does not depend on which papers
// root is current.
struct TokenArguments {
  std::string token;
};
constexpr auto record_schema(records::For<TokenArguments>) {
  namespace r = records;
  return r::schema<TokenArguments>("struct TokenArguments", r::Unknown::Ignore,
                                   r::required("token", &TokenArguments::token, r::text));
}

// The setup paper as the page sends it, read whole by its own record: an
// unknown or missing member fails the call before any work.
struct SetupPaperCodec {
  using type = opening_balance::SetupPaper;
  // This is the name an error shows when the page sends something other than an object: "paper":[]
  // gives "invalid type: sequence, expected struct SetupPaper".
  [[nodiscard]] constexpr std::string_view expected() const { return "struct SetupPaper"; }
  // Reads through SetupPaper's own schema, so the rules for its members live with the paper and
  // not in this table.
  [[nodiscard]] Result<type> read(const json::Value& v) const { return records::read_record<type>(v); }
  void write(json::TextWriter& out, const type& v) const { records::record<type>.write(out, v); }
  [[nodiscard]] json::Value to_value(const type& v) const { return records::record_to_value(v); }
};
inline constexpr SetupPaperCodec setup_paper{};
// Overloaded on the codec's type so that the page's type for this argument is the named
// SetupPaper; a codec without such a name could not be pointed at it.
[[nodiscard]] inline std::string page_type(const SetupPaperCodec&) { return "SetupPaper"; }

struct SaveSetupArguments {
  std::string root;
  std::string client_name;
  std::string year_end;
  // Fully read before the body starts: {} fails on the missing schemaVersion and
  // save_opening_balance_setup is not reached.
  opening_balance::SetupPaper paper;
};
constexpr auto record_schema(records::For<SaveSetupArguments>) {
  namespace r = records;
  using A = SaveSetupArguments;
  return r::schema<A>("struct SaveSetupArguments", r::Unknown::Ignore,
                      r::required("root", &A::root, program_kit::path_text),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text), r::required("paper", &A::paper, setup_paper));
}

struct ExportWorkingPaperArguments {
  std::string root;
  std::string client_name;
  std::string year_end;
  // Unsigned, so -1 is refused while the arguments are read and does not wrap round to a very
  // large revision.
  std::uint64_t frozen_revision = 0;
  // Arrives as a JSON list of numbers from 0 to 255, such as [80,75], unlike the workbook reply,
  // which goes to the page as raw bytes.
  std::vector<std::uint8_t> bytes;
  std::string suggested_name;
};
constexpr auto record_schema(records::For<ExportWorkingPaperArguments>) {
  namespace r = records;
  using A = ExportWorkingPaperArguments;
  return r::schema<A>("struct ExportWorkingPaperArguments", r::Unknown::Ignore,
                      r::required("root", &A::root, program_kit::path_text),
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("frozenRevision", &A::frozen_revision, r::u64),
                      r::required("bytes", &A::bytes, r::list(r::u8)),
                      r::required("suggestedName", &A::suggested_name, r::text));
}

// ---- The table ------------------------------------------------------------------------

// This program's folder, where the audit programs are installed: the running
// file's folder in the program, a chosen folder in tests.
using ProgramFolder = std::function<Result<std::filesystem::path, std::string>()>;

// Starts one call whose name is the entry's: reads its arguments and answers it.
using CommandBody = void (*)(platform::CommandCall&, const ProgramFolder&);

// The dispatcher calls body without testing it for null, so each row in the table must set one. It
// also stops at the first matching name, so names must be unique.
struct SetupCommand {
  program_kit::CommandEntry entry;
  CommandBody body = nullptr;
};

[[nodiscard]] std::span<const SetupCommand> setup_commands();
// The same commands without their bodies, for code that needs the names and arguments but runs
// nothing.
[[nodiscard]] std::span<const program_kit::CommandEntry> setup_command_entries();

// The page's module of the table, as ui/src/generated/commandTable.ts holds it.
[[nodiscard]] std::string page_command_table();

}  // namespace ledvik::engagement_setup
