#pragma once
// Native open, save and message dialogs.
//
// The dialogs are the desktop's own (zenity, started by argument vector).
// Cancelling gives nullopt. For automated tests, LEDVIK_DIALOG_SCRIPT names a
// JSON array of answers that are used in order instead of showing anything;
// each request is then appended as one JSON line to "<that file>.log".
// Without the variable a real dialog is always shown. A program that such a
// scripted program starts on its own (start_detached: a tool handed to the
// user) answers from a script of its own, named by child_dialog_script, so a
// test scripts each program of a road apart.
//
//   OpenDialogOptions options;
//   options.title = "Open a general ledger";
//   options.filters = {{"Workbooks", {"xlsx", "xls", "csv"}}};
//   LEDVIK_TRY(auto chosen, ledvik::platform::open_dialog(options));
//   if (!chosen) return cancelled();

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

struct DialogFilter {
  std::string name;                     // e.g. "Workbooks"
  std::vector<std::string> extensions;  // without the dot, e.g. {"xlsx", "csv"}
};

struct OpenDialogOptions {
  std::string title;
  std::vector<DialogFilter> filters;
  std::optional<std::filesystem::path> default_path;  // start folder, or a file in it
  bool multiple = false;
  bool directory = false;  // choose folders instead of files
};

struct SaveDialogOptions {
  std::string title;
  std::vector<DialogFilter> filters;
  std::optional<std::filesystem::path> default_path;  // start folder, or folder plus proposed name
};

enum class MessageKind { Info, Warning, Error };

struct MessageDialogOptions {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
};

// The chosen files or folders (one unless `multiple`), or nullopt on cancel.
ledvik::Result<std::optional<std::vector<std::filesystem::path>>> open_dialog(
    const OpenDialogOptions& options);
// The chosen path, or nullopt on cancel.
ledvik::Result<std::optional<std::filesystem::path>> save_dialog(const SaveDialogOptions& options);
// Shows the message until the user closes it.
ledvik::Result<void> message_dialog(const MessageDialogOptions& options);

struct ConfirmDialogOptions {
  std::string title;
  std::string message;
};
// Asks the question: true for the user's yes, false for no or a closed box.
// A scripted answer is true or false.
ledvik::Result<bool> confirm_dialog(const ConfirmDialogOptions& options);

// The variable to give a program this process starts on its own: the
// script "<this process's script>.<the program's file name>" (for example
// "dialogs.json.ledvik_workpapers"), whose log is that name plus ".log".
// nullopt when this process has no script, as in every run but a test's.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> child_dialog_script(
    std::string_view program);

// ---- Behind the functions above --------------------------------------------

// The zenity argument vectors (argv[1..]) for each kind of request.
[[nodiscard]] std::vector<std::string> zenity_open_arguments(const OpenDialogOptions& options);
[[nodiscard]] std::vector<std::string> zenity_save_arguments(const SaveDialogOptions& options);
[[nodiscard]] std::vector<std::string> zenity_message_arguments(const MessageDialogOptions& options);

// A request as the JSON line the scripted source logs, e.g.
// {"defaultPath":null,"directory":false,"filters":[...],"kind":"open",...}.
[[nodiscard]] std::string dialog_request_json(const OpenDialogOptions& options);
[[nodiscard]] std::string dialog_request_json(const SaveDialogOptions& options);
[[nodiscard]] std::string dialog_request_json(const MessageDialogOptions& options);

// The bridge's dialog commands: `args_json` is the page's argument object
// ({title, filters, defaultPath, multiple, directory} for open; {title,
// filters, defaultPath} for save; {title, message, kind} for message).
// Gives the answer as JSON text (null on cancel, a path, or a list of paths)
// or a refusal sentence.
ledvik::Result<std::string> run_dialog_command(std::string_view command, std::string_view args_json);

}  // namespace ledvik::platform
