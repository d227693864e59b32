/*
 * Answers the papers root status and folder choice by asking the shared program kit and adding one
 * value of its own, the performance materiality. Folders are resolved first and passed in, so the
 * status builder takes its locations from the caller. set_papers_root ends in
 * build_journal_picker_status, so its reply shows the root in force after the choice rather than
 * echoing the path. Failures in naming folders or choosing a root become command errors, while a
 * missing materiality only leaves its field empty.
 */
#include "commands/papers_root_commands.hpp"

#include <charconv>
#include <cmath>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "lib/application_config.hpp"

namespace ledvik::journal_picker {

namespace fs = std::filesystem;

namespace {

// The shortest text that reads back as `value`, in plain notation.
std::string plain_number_text(double value) {
  // Fixed notation of a double can need over 300 characters: the largest has 309 digits, and the
  // smallest needs some 324 decimal places. A shorter buffer would turn such values into the empty
  // text that the caller drops.
  char buffer[400];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (written.ec != std::errc()) return {};
  return std::string(buffer, written.ptr);
}

// Integers beyond 2^53 may round to the nearest double here.
std::optional<double> number_of(const json::Value& value) {
  if (const double* f = value.as_float()) return *f;
  if (const std::uint64_t* u = value.as_unsigned()) return static_cast<double>(*u);
  if (const std::int64_t* i = value.as_signed()) return static_cast<double>(*i);
  return std::nullopt;
}

}  // namespace

Result<fs::path, CommandError> resolve_documents_folder() {
  auto documents = platform::documents_folder();
  if (!documents) return fail(export_failed());
  return std::move(*documents);
}

Result<ProgramFolders, CommandError> resolve_program_folders() {
  auto roaming = platform::roaming_app_data();
  if (!roaming) return fail(export_failed());
  LEDVIK_TRY(fs::path documents, resolve_documents_folder());
  return ProgramFolders{std::move(documents), *roaming / std::string(program_identifier)};
}

Result<fs::path, CommandError> journal_picker_papers_root(const fs::path& documents) {
  return program_kit::resolve_client_papers_root(documents, journal_picker_home_variables);
}

// Each missing step ends in nothing rather than an error, so a client without a usable engagement
// document still gets a full status.
std::optional<std::string> launch_performance_text(const fs::path& papers_root) {
  auto client = program_kit::known_launch_client();
  if (!client) return std::nullopt;
  auto folder = papers::engagement_folder(papers_root, client->client_name, client->year_end);
  if (!folder) return std::nullopt;
  auto document = program_kit::read_engagement_document(*folder);
  if (!document) return std::nullopt;
  const json::Value* materiality = document->find("materiality");
  const json::Value* performance = materiality != nullptr ? materiality->find("performance") : nullptr;
  if (performance == nullptr) return std::nullopt;
  // A JSON number is settled here and does not fall through to the text case: 12500.0 gives
  // "12500" and 1e2 gives "100".
  if (std::optional<double> number = number_of(*performance)) {
    if (!std::isfinite(*number) || *number <= 0) return std::nullopt;
    std::string text = plain_number_text(*number);
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (const std::string* text = performance->as_text()) {
    std::string trimmed = core::trim_unicode_whitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  }
  return std::nullopt;
}

Result<PapersRootStatusReply, CommandError> build_journal_picker_status(const ProgramFolders& folders) {
  LEDVIK_TRY(program_kit::PapersRootStatus status,
             program_kit::build_papers_root_status(folders.documents, folders.legacy, journal_picker_home_variables));
  // Copied before status is moved into the reply, as its root is needed afterwards.
  const fs::path root = status.root;
  PapersRootStatusReply reply{program_kit::papers_root_status_reply(std::move(status)), std::nullopt};
  // The engagement folder is found by client and year end together, so a client alone leaves the
  // performance empty.
  if (reply.launch_client && reply.launch_year_end) reply.launch_performance = launch_performance_text(root);
  return reply;
}

Result<PapersRootStatusReply, CommandError> set_papers_root(const ProgramFolders& folders, std::string_view path) {
  LEDVIK_TRY_VOID(program_kit::choose_papers_root(path, export_failed()));
  return build_journal_picker_status(folders);
}

}  // namespace ledvik::journal_picker
