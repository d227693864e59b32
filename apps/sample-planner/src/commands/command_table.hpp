#pragma once
// The planner's 55 commands, declared once: name, where the body runs, the
// arguments in decoding order with their kinds, and what the call answers
// when the body's worker stops without a result. The dispatcher, the
// permission manifest and the capability come from this table; the page's
// command API names the same commands.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::sample_planner {

// Where a body runs: at once on the thread that delivered the call, as a task
// on the runtime, or as a task that hands its work to the blocking pool.
enum class Runs { Window, Task, TaskAndWorker };

// The kinds of argument value.
enum class ArgKind {
  Text,               // a string
  OptionalText,       // a string; missing or null: not given
  Path,               // a string naming a file or folder; one holding a NUL is refused
  OptionalPath,       // the same; missing or null: not given
  TextList,           // an array of strings
  OptionalTextList,   // the same; missing or null: not given
  Bytes,              // an array of integers 0 to 255
  OptionalBytes,      // the same; missing or null: not given
  OptionalBoolean,    // true or false; missing or null: not given
  Answers,            // an object whose member values are strings
  AppendMode,         // "continuation_sheets" or "consecutive_periods"
  Record,             // a named document record
  OptionalRecord,     // the same; missing or null: not given
  RecordList,         // an array of named records
  OptionalRecordList, // the same; missing or null: not given
};

struct ArgumentSpec {
  std::string_view key;
  ArgKind kind;
  std::string_view record = {};  // the record's name, for the record kinds
};

// How a stopped worker is answered.
enum class WorkerStop {
  None,         // the body has no worker
  Labelled,     // code; text + " worker failed: " + how it stopped
  Fixed,        // code; text as it stands
  AnswersNull,  // the call succeeds with null
};

struct WorkerFailure {
  WorkerStop form = WorkerStop::None;
  std::string_view code = {};
  std::string_view text = {};  // the label, or the fixed message
};

struct PlannerCommand {
  std::string_view name;
  Runs runs;
  std::span<const ArgumentSpec> arguments;
  WorkerFailure worker = {};
  WorkerFailure second_worker = {};  // accept_audit_import's acceptance step
  bool raw_frame = false;            // the payload is a byte frame, not named arguments
  std::string_view reply = "unknown";  // the page's type of the reply
  // A call may instead carry its named arguments as a byte frame: the other
  // arguments' JSON text, then its lists of bytes as they are.
  bool arguments_frame = false;
};

inline constexpr std::size_t planner_command_count = 57;

// The commands in the order of the program's command list.
[[nodiscard]] std::span<const PlannerCommand, planner_command_count> planner_commands();

// The command with exactly this name (no trimming, no case folding), or null.
[[nodiscard]] const PlannerCommand* find_planner_command(std::string_view name);

// The command named `name`; the name must be in the table.
[[nodiscard]] const PlannerCommand& planner_command(std::string_view name);

// The table as the program kit's entries, for the manifest.
[[nodiscard]] std::span<const program_kit::CommandEntry, planner_command_count> planner_entries();

// The page's TypeScript module of the table (ui/src/generated/commandTable.ts).
[[nodiscard]] std::string page_command_table();

// The commands of the permission set sample-planner-app-commands: all but
// configure_audit_expense_groups, in the set's order.
[[nodiscard]] std::span<const std::string_view> app_command_set();

}  // namespace ledvik::sample_planner
