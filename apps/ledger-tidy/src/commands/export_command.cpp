/*
 * Chooses where the cleaned ledger goes, checks that it still matches what was reviewed, and
 * writes it with its interchange file. export_cleaned checks the mapping, source and review first,
 * then obtains the population, then the path, from default_export_path or else ask_export_path,
 * and last takes the folder locks and writes. The dialog and the locks can take long, so the
 * review is checked again after them and once more under the cache's lock. An empty optional in a
 * successful result means that no path was chosen, not that something failed.
 * recover_interrupted_export stands apart and repairs pairs that an earlier run left unfinished.
 */
#include "commands/export_command.hpp"

#include <system_error>

#include "client_folder/client_folder.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "publication/export_errors.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

}  // namespace

bool names_an_interchange_file(const fs::path& path) {
  constexpr std::string_view suffix = ".interchange.json";
  const std::string name = path.filename().string();
  // Without this test the subtraction below would wrap around for a name shorter than the suffix.
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = std::string_view(name).substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // Folds ASCII capitals by hand, so the locale plays no part. For "gl.Interchange.JSON", 19
    // characters, the tail starts at 2 and matches all 17 of the suffix.
    const char c = tail[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

void recover_interrupted_export(const ShellFolders& folders) {
  std::optional<fs::path> documents = folders.documents ? folders.documents() : std::nullopt;
  if (!documents) return;
  // The same rule gives the packet path here and in names_the_source, so recovery looks for the
  // pair under the names the export guards.
  const auto packet_for = [](const fs::path& workbook) {
    return fs::path(core::interchange::packet_path_for_workbook(workbook.string()));
  };
  // Every client folder under the papers root, whether or not the program was
  // started for a client: a pair there may have been left half swapped by
  // any earlier export (or another program's publication) killed mid-way.
  if (auto root = resolve_client_papers_root(*documents)) {
    // A missing or unreadable folder sets ec and the loop is skipped; the throwing form would
    // raise an exception out of the recovery instead.
    std::error_code ec;
    for (fs::directory_iterator clients(*root / std::string(papers::engagements_folder_name), ec), end;
         !ec && clients != end; clients.increment(ec)) {
      // An error code of its own keeps one unreadable entry from ending the whole loop.
      // is_directory follows links, so the second test is needed to keep recovery inside the
      // papers root.
      std::error_code kind;
      if (clients->is_directory(kind) && !clients->is_symlink(kind)) {
        (void)program_kit::recover_publications_in(clients->path(), packet_for);
      }
    }
  }
  auto workbook = default_export_path(*documents);
  // The outer test is for a root that could not be resolved, the inner for no launch client. Both
  // end quietly, as there is no pair to look for.
  if (!workbook || !*workbook) return;
  (void)program_kit::recover_publication(**workbook, packet_for(**workbook));
}

bool names_the_source(const fs::path& workbook, const fs::path& source) {
  const fs::path packet = core::interchange::packet_path_for_workbook(workbook.string());
  // Both files are compared because an export replaces both: the source may be the packet beside
  // the workbook and not the workbook itself.
  for (const fs::path* output : {&workbook, &packet}) {
    std::error_code error;
    // An output that does not exist yet cannot be the source; equivalent then yields false and the
    // next output is tried.
    if (fs::equivalent(*output, source, error) && !error) return true;
  }
  return false;
}

Result<std::optional<fs::path>, CommandError> default_export_path(const fs::path& documents_folder) {
  std::optional<LaunchClient> client = known_launch_client();
  // A client without a name or a year end counts as no client, which sends export_cleaned to the
  // dialog. A folder that cannot be resolved is an error and stops the export.
  if (!client || client->client_name.empty() || client->year_end.empty()) return std::optional<fs::path>();
  LEDVIK_TRY(fs::path folder, resolve_client_folder(documents_folder, client->client_name, client->year_end));
  return std::optional<fs::path>(folder / std::string(default_export_name));
}

Result<std::optional<fs::path>, CommandError> ask_export_path(const ShellFolders& folders) {
  platform::SaveDialogOptions options;
  options.title = "Save cleaned general ledger";
  options.filters = {{"Excel workbook", {"xlsx"}}};
  std::optional<fs::path> documents = folders.documents ? folders.documents() : std::nullopt;
  std::optional<fs::path> start;
  if (documents) {
    LEDVIK_TRY(fs::path root, resolve_client_papers_root(*documents));
    std::optional<LaunchClient> client = known_launch_client();
    if (client) {
      auto folder = papers::engagement_folder(root, client->client_name, client->year_end);
      if (folder) start = *folder;
    }
    // The starting folder falls back in steps: the client's engagement folder, then the folder
    // that holds them all, and with no documents folder just the bare file name.
    if (!start) start = root / std::string(papers::engagements_folder_name);
    std::error_code ignored;
    // Created so that the dialog has a folder to open in; it stays even if the user cancels. A
    // failure is ignored, since this is only a suggestion.
    fs::create_directories(*start, ignored);
  }
  options.default_path = start ? *start / std::string(default_export_name) : fs::path(std::string(default_export_name));
  auto answer = platform::save_dialog(options);
  if (!answer) return fail(export_failed());
  if (!*answer) return std::optional<fs::path>();
  // A relative path would depend on the process's working directory, so it is refused.
  if (!(*answer)->is_absolute()) return fail(export_failed());
  return std::optional<fs::path>(**answer);
}

Result<std::optional<ExportReceipt>, CommandError> export_cleaned(CommandContext& context, const std::string& path,
                                                                  const LayoutMapping& mapping,
                                                                  const std::vector<FateOverride>& overrides,
                                                                  const std::optional<std::string>& source_digest) {
  const std::optional<std::string> client = core::launch_engagement_client();
  const std::optional<std::string> year_end = core::launch_engagement_year_end();
  // Compared only when both launch values are present. A mapping for another client or year would
  // otherwise end up in this client's folder.
  if (client && year_end && (mapping.client_name != *client || mapping.year_end != *year_end)) {
    return fail(engagement_unavailable());
  }
  if (std::vector<std::string> missing = list_still_needed_roles(mapping); !missing.empty()) {
    return fail(mapping_incomplete(joined(missing)));
  }
  LEDVIK_TRY_VOID(context.cache.check_cached_source(path, source_digest));
  LEDVIK_TRY(std::shared_ptr<const OpenedSource> book, confirm_source_unchanged(context.cache, path));
  // This copy stands for the review being exported; the later checks compare the cache with it.
  LEDVIK_TRY(ReviewRecord copy, context.cache.cached_review_matches(path, mapping, overrides));
  if (!context.services.read_mapped_population) return fail(not_available_error());

  // The population the review's apply_layout read, else read again.
  std::shared_ptr<PopulationReading> population = context.cache.take_population(copy);
  if (!population) {
    // A failure in the pool gives the same null pointer as a failed reading, so the one test below
    // covers both.
    population = program_kit::on_blocking_pool_or(
        [&] { return context.services.read_mapped_population(*book, mapping, overrides); },
        std::shared_ptr<PopulationReading>());
  }
  if (!population) return fail(export_failed());
  if (std::optional<std::string> reason = population->publication_readiness()) {
    return fail(not_ready_to_save(*reason));
  }

  std::optional<fs::path> output;
  if (std::optional<fs::path> documents = context.folders.documents ? context.folders.documents() : std::nullopt) {
    LEDVIK_TRY(output, default_export_path(*documents));
  }
  if (!output) {
    LEDVIK_TRY(output, ask_export_path(context.folders));
  }
  if (!output) return std::optional<ExportReceipt>();
  // These refusals apply to the default path as well as to one picked in the dialog.
  if (names_an_interchange_file(*output)) return fail(path_not_permitted());
  if (names_the_source(*output, copy.path)) return fail(path_not_permitted());

  // The client folder's locks stay held until the command ends.
  LEDVIK_TRY(std::optional<papers::HeldLocks> held, hold_client_folder(*output, client, year_end));
  // Found out here, a stale review ends the command before the write is queued and the cache
  // locked; the check under the lock is the one that decides.
  LEDVIK_TRY_VOID(context.cache.review_record_still_current(copy));

  auto written = program_kit::on_blocking_pool(
      [&]() -> Result<ExportReceipt, CommandError> {
        // One hold of the lock spans the check and the write, which is why the calls inside are
        // the _locked ones.
        auto guard = context.cache.lock();
        LEDVIK_TRY_VOID(context.cache.review_still_current_locked(copy));
        auto receipt = population->write_cleaned_ledger(copy.path, copy.digest, *output);
        // Only a changed source drops the review, so that no later export can rest on it. After
        // other failures, such as a full disk, the review stays and the user can try again.
        if (!receipt && receipt.error().code == source_changed_code) context.cache.drop_review_locked();
        return receipt;
      },
      export_failed());
  if (!written) return fail(std::move(written).error());
  return std::optional<ExportReceipt>(std::move(written).value());
}

}  // namespace ledvik::ledger_tidy
