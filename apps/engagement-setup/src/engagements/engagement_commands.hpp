#pragma once
// The home screen's work on the papers root and its engagements: finding and
// adopting the Ledvik folder, recording the current client, creating an
// engagement with its `engagement.json`, and listing then deleting one.
//
//   LEDVIK_TRY(papers::PapersHome home, papers_home_status());
//   std::string reply = engagement_list_json(home);   // the command's answer
//
// Every step is blocking file-system work; every failure is the sentence the
// user reads. The root, the probe, the saved setting, the current-client and
// preparer files, the engagement list and the engagement locks are the
// papers layer's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"

namespace ledvik::engagement_setup {

inline constexpr std::string_view folder_unusable_message = "That folder could not be used.";
inline constexpr std::string_view folder_picker_title = "Choose the Ledvik folder";

// ---- The engagement list reply ----------------------------------------------------

// The reply as one compact JSON object: root, suggestedDefault, engagements,
// and currentClient only when there is one.
[[nodiscard]] std::string engagement_list_json(const papers::PapersHome& home);

// ---- The papers folder and the current client --------------------------------------

// Resolves the papers root for the documents folder (creating and saving the
// default on first use), proves it writable and reports it.
[[nodiscard]] Result<papers::PapersHome> papers_home_status();

// The folder picker's answer as the command gives it: nullopt when cancelled,
// the path text when it is one absolute path that is valid text, otherwise
// folder_unusable_message (never a path with lost characters).
[[nodiscard]] Result<std::optional<std::string>> picked_folder_text(
    const std::optional<std::vector<std::filesystem::path>>& answer);

// Shows the folder picker and gives its answer as above.
[[nodiscard]] Result<std::optional<std::string>> pick_papers_folder();

// Adopts the folder: checks its form (and a test session's own folder),
// probes it, saves it unless a home variable names the root, clears its
// current client and reports it.
[[nodiscard]] Result<papers::PapersHome> set_papers_root(std::string_view path);

// Records the pair as the current client (both empty: none), once it is an
// engagement still listed in the papers root.
[[nodiscard]] Result<void> set_current_client(std::string_view client_name, std::string_view year_end);

// ---- Creating ------------------------------------------------------------------------

// Checks what the user entered, creates the engagement folder and writes its
// `engagement.json` under the engagement's locks; never replaces one.
// `prepared_on` is the day written as `preparedOn`.
[[nodiscard]] Result<papers::PapersHome> create_engagement(const CreateEngagementArguments& args,
                                                           std::string_view prepared_on);

// The same for today's local date.
[[nodiscard]] Result<papers::PapersHome> create_engagement(const CreateEngagementArguments& args);

// ---- Deleting ------------------------------------------------------------------------

struct DeletionPreviewFile {
  std::string name;  // relative to the engagement folder, "/" between names
  std::uint64_t bytes = 0;
  friend bool operator==(const DeletionPreviewFile&, const DeletionPreviewFile&) = default;
};

constexpr auto record_schema(records::For<DeletionPreviewFile>) {
  namespace r = records;
  return r::schema<DeletionPreviewFile>("struct DeletionPreviewFile", r::Unknown::Refuse,
                                        r::required("name", &DeletionPreviewFile::name, r::text),
                                        r::required("bytes", &DeletionPreviewFile::bytes, r::u64));
}

struct DeletionPreview {
  std::string client_name;
  std::string year_end;
  std::string folder;
  std::vector<DeletionPreviewFile> files;  // largest first, then by name
  std::uint64_t file_count = 0;
  std::uint64_t total_bytes = 0;
  friend bool operator==(const DeletionPreview&, const DeletionPreview&) = default;
};

constexpr auto record_schema(records::For<DeletionPreview>) {
  namespace r = records;
  using P = DeletionPreview;
  return r::schema<P>("struct DeletionPreview", r::Unknown::Refuse,
                      r::required("clientName", &P::client_name, r::text),
                      r::required("yearEnd", &P::year_end, r::text), r::required("folder", &P::folder, r::text),
                      r::required("files", &P::files, r::list(r::record<DeletionPreviewFile>)),
                      r::required("fileCount", &P::file_count, r::u64),
                      r::required("totalBytes", &P::total_bytes, r::u64));
}

// Every file under the folder (links listed, not followed), largest first;
// "That client's folder could not be read: {e}" for a folder that cannot be
// listed at any depth.
[[nodiscard]] Result<std::vector<DeletionPreviewFile>> list_folder_files(const std::filesystem::path& folder);

// What deleting the engagement would remove. Takes no lock, writes nothing.
[[nodiscard]] Result<DeletionPreview> preview_engagement_deletion(std::string_view client_name,
                                                                  std::string_view year_end);

// Removes the engagement's folder under its locks and reports the root.
[[nodiscard]] Result<papers::PapersHome> delete_engagement(std::string_view client_name, std::string_view year_end);

}  // namespace ledvik::engagement_setup
