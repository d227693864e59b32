// Opening the engagement of the client the set-up program started this
// window for: the planner's own file in the client's engagement folder, or
// a new engagement made from the set-up program's shared client paper, then
// the ledger tidy's cleaned ledger beside it attached once.
// GCC 12 warns, wrongly, that a JSON value moved into a result may be read
// uninitialised; the state must be set before the standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/engagement_bodies.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/program_kit/memory/memory_return.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

namespace ledvik::sample_planner::engagement_bodies {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view shared_paper_name = "engagement.json";
constexpr std::string_view created_notice = "Opened this client from the Ledvik folder.";
// What became of the automatic attachment, when it did not simply find no interchange.
constexpr std::string_view identity_mismatch_notice =
    "The engagement identity does not match this launch folder, so its Ledger Tidy ledger was not attached "
    "automatically.";
constexpr std::string_view changed_while_opening_notice =
    "The engagement or Ledger Tidy files changed while opening. Reopen the engagement before importing the ledger.";
constexpr std::string_view not_regular_notice =
    "The Ledger Tidy interchange beside this engagement is not a regular local file, so it was not imported "
    "automatically.";
constexpr std::string_view unreadable_notice =
    "A Ledger Tidy interchange is beside this engagement but could not be read. Review the General ledger section "
    "before importing it.";
constexpr std::string_view already_linked_notice =
    "The saved Ledger Tidy interchange is already linked to this engagement. The existing accepted import was "
    "retained, not reimported. To reread it explicitly, use Replace GL in General ledger and reconcile affected "
    "unfinished sections again. Finalised evidence remains preserved.";
constexpr std::string_view different_interchange_notice =
    "A different Ledger Tidy interchange is beside this engagement. The existing ledger was kept; review and replace "
    "it from the General ledger section if appropriate.";
constexpr std::string_view invalid_notice =
    "A Ledger Tidy interchange is beside this engagement but could not be validated. Review the General ledger "
    "section before importing it.";
constexpr std::string_view rows_failed_notice =
    "A Ledger Tidy interchange is beside this engagement but its postings could not be imported. Review the General "
    "ledger section before retrying.";
constexpr std::string_view seal_failed_notice =
    "A Ledger Tidy interchange is beside this engagement but could not be sealed. Review the General ledger section "
    "before retrying.";
constexpr std::string_view save_failed_notice =
    "The Ledger Tidy interchange was found, but its sealed ledger could not be saved. Review the General ledger "
    "section and retry.";

records::UtcInstant utc_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return records::UtcInstant{seconds.count(), static_cast<std::uint32_t>(nanos.count())};
}

bool regular_file_at(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> read_document(const fs::path& path, platform::FollowLinks follow) {
  auto bytes = platform::read_regular_file(path, sp::project::stored_document_limit, follow);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// The planner's file holds a misplaced shared client paper: a regular file,
// not a link, whose bytes are one.
bool holds_shared_client_paper(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return sp::storage::file_is_shared_client_paper(path, platform::FollowLinks::No) && regular_file_at(path);
}

// Letter case of ASCII letters aside, byte for byte.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct LaunchClient {
  std::string client_name;
  std::string year_end;
};

// The Ledger Tidy ledger beside the engagement, attached once: the notice
// of what stopped it, nothing when there is no interchange, or the import's
// counts. The adoption holds its locks from the preparation to the end.
std::optional<std::string> adopt_ledger_tidy_ledger(OpenedFile& opened, const fs::path& folder) {
  auto prepared = sp::storage::prepare_ledger_adoption(opened.result.path, opened.engagement,
                                                       folder / std::string(sp::storage::tidy_workbook_name),
                                                       project_validator());
  if (!prepared) return std::string(changed_while_opening_notice);
  sp::storage::LedgerAdoption& adoption = *prepared;
  const fs::path interchange = folder / std::string(sp::storage::tidy_interchange_name);
  const auto not_read = [](const sp::storage::AdoptionError& error) -> std::optional<std::string> {
    if (error.code == "AUDIT_TIDY_PACKET_MISSING") return std::nullopt;
    if (error.code == "AUDIT_TIDY_PACKET_SYMLINK_REJECTED") return std::string(not_regular_notice);
    return std::string(unreadable_notice);
  };
  if (adoption.engagement.ledger) {
    // Only whether it is the linked ledger: its digest, which this process
    // keeps for the file while it stands as it was hashed.
    auto digest = sp::storage::tidy_interchange_digest(adoption, interchange);
    if (!digest) return not_read(digest.error());
    return std::string(adoption.engagement.ledger->workbook_fingerprint == *digest ? already_linked_notice
                                                                                  : different_interchange_notice);
  }
  auto bytes = sp::storage::read_tidy_interchange(adoption, interchange);
  if (!bytes) return not_read(bytes.error());
  auto digest = core::source_sha256_hex(*bytes);
  if (!digest) return std::string(unreadable_notice);
  std::optional<sp::ImportResult> import;
  std::vector<std::string> disclosure;
  {
    // The text goes once parsed, the parsed value once the packet is read
    // from it, and the packet once the rows are made from it.
    auto packet = sp::interchange_import::read_checked_interchange(std::move(*bytes));
    if (!packet) return std::string(invalid_notice);
    // The allocator keeps the parsed value's pages for reuse, most of them
    // of sizes the rows do not take: they go back before the rows are made,
    // the point where the adoption holds the most.
    program_kit::give_memory_back();
    auto rows = sp::storage::ledger_rows_from_interchange(*packet, sp::storage::tidy_interchange_name, *digest);
    if (!rows) return std::string(rows_failed_notice);
    import = std::move(rows).value();
    disclosure = sp::storage::interchange_read_disclosure(*packet);
  }
  auto accounts = sp::trialbalance::ordered_account_movements(import->rows.get());
  if (!accounts) return std::string(rows_failed_notice);
  auto ledger = sp::storage::build_engagement_ledger(adoption.engagement.engagement_id, *import, std::move(disclosure),
                                                     adoption.engagement.details.preparer, utc_now());
  if (!ledger) return std::string(seal_failed_notice);
  auto sealed = sp::storage::seal_and_attach_ledger(adoption, *ledger, project_validator());
  if (!sealed) return std::string(save_failed_notice);
  auto value = engagement_value(adoption.engagement);
  if (!value) return std::string(save_failed_notice);
  opened.engagement = adoption.engagement;
  opened.result.engagement = std::move(value).value();
  return "Ledger Tidy interchange automatically imported: " + std::to_string(import->summary.source_rows) +
         " postings across " + std::to_string(accounts->size()) + " accounts.";
}

// Only the launch client's own engagement takes the ledger beside it:
// letter case of ASCII letters in the name aside, the year end exact.
void attach_ledger_tidy_ledger(OpenedFile& opened, const fs::path& folder, const LaunchClient& launch) {
  const auto& details = opened.engagement.details;
  std::optional<std::string> notice;
  if (!same_ignoring_ascii_case(text::trim_white_space(details.entity_name), launch.client_name) ||
      details.financial_year_end.to_iso() != launch.year_end) {
    notice = std::string(identity_mismatch_notice);
  } else {
    notice = adopt_ledger_tidy_ledger(opened, folder);
  }
  if (notice) sp::working_paper::add_recovery_notice(opened.result, *notice);
}

// A new engagement from the shared client paper at `source`, written as `planner_file`.
Result<OpenedFile, CommandError> create_from_shared_paper(const fs::path& folder, const fs::path& planner_file,
                                                          const fs::path& shared_paper, const fs::path& source,
                                                          bool planner_file_holds_paper) {
  auto bytes = platform::read_regular_file(source, sp::project::stored_document_limit);
  if (!bytes) {
    return fail(audit_error("AUDIT_ENGAGEMENT_SHARED_READ_FAILED",
                            "The shared client paper could not be read: " + bytes.error().message));
  }
  LEDVIK_TRY(Engagement engagement, sp::storage::engagement_from_shared_client_paper(*bytes));
  if (planner_file_holds_paper) {
    LEDVIK_TRY_VOID(sp::storage::set_aside_shared_client_paper(planner_file, shared_paper));
  }
  std::error_code created;
  fs::create_directories(folder, created);
  LEDVIK_TRY_VOID(sp::storage::create_engagement_folder(created));
  LEDVIK_TRY(sp::storage::SaveResult saved, save_engagement_file(planner_file, engagement));
  (void)saved;
  LEDVIK_TRY(json::Value value, engagement_value(engagement));
  EngagementOpenResult result{papers::path_text(planner_file), std::move(value), std::string(created_notice), false,
                              std::nullopt};
  return OpenedFile{std::move(result), std::move(engagement)};
}

// Nothing to open, or the opened engagement.
Result<std::optional<OpenedFile>, CommandError> open_launch_client(const fs::path& documents) {
  auto root = papers::resolve_papers_root(documents, {});
  if (!root) return fail(audit_error("AUDIT_LEDVIK_FOLDER_UNAVAILABLE", std::move(root).error()));
  const std::optional<std::string> client = core::launch_engagement_client();
  const std::optional<std::string> year_end = core::launch_engagement_year_end();
  if (!client || !year_end) return std::optional<OpenedFile>();
  auto folder = papers::engagement_folder(*root, *client, *year_end);
  if (!folder) return fail(audit_error("AUDIT_LEDVIK_FOLDER_UNAVAILABLE", std::move(folder).error()));
  const fs::path planner_file = *folder / std::string(engagement_file_name);
  const fs::path shared_paper = *folder / std::string(shared_paper_name);

  const bool planner_file_holds_paper = holds_shared_client_paper(planner_file);
  std::optional<OpenedFile> opened;
  if (!planner_file_holds_paper && regular_file_at(planner_file)) {
    LEDVIK_TRY(OpenedFile file, open_engagement_file(planner_file));
    opened = std::move(file);
  } else if (!planner_file_holds_paper && !regular_file_at(shared_paper)) {
    return std::optional<OpenedFile>();
  } else {
    const fs::path source = regular_file_at(shared_paper) ? shared_paper : planner_file;
    const std::string bytes = read_document(source, platform::FollowLinks::Yes).value_or(std::string());
    if (!sp::storage::is_shared_client_paper(bytes)) {
      LEDVIK_TRY(OpenedFile file, open_engagement_file(source));
      opened = std::move(file);
    } else {
      LEDVIK_TRY(OpenedFile file,
                 create_from_shared_paper(*folder, planner_file, shared_paper, source, planner_file_holds_paper));
      opened = std::move(file);
    }
  }
  attach_ledger_tidy_ledger(*opened, *folder, LaunchClient{*client, *year_end});
  return opened;
}

}  // namespace

CommandAnswer open_launch_engagement(const PlannerCommand& command) {
  const std::optional<fs::path> documents = platform::documents_folder();
  if (!documents) return std::string("null");
  auto outcome = run_worker([&] { return open_launch_client(*documents); });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  if (!*outcome) return fail(std::move(*outcome).error());
  if (!**outcome) return std::string("null");
  return opened_reply((**outcome)->result);
}

}  // namespace ledvik::sample_planner::engagement_bodies
