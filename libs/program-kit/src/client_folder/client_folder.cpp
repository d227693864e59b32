/*
 * Finds a client's folder under the papers root, checks that its engagement document still names
 * the expected client and year end, and takes its locks. The root is resolved first, the client
 * folder is built from it, and the document is then read strictly and compared. Causes from the
 * lower layers are replaced by fixed errors, so callers do not see the original reason. The rest
 * reports the root's status and stores a newly chosen root.
 */
#include "ledvik/program_kit/client_folder/client_folder.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::program_kit {

namespace {

// An engagement document is small; anything larger is not one.
constexpr std::uint64_t engagement_document_limit = 16 * 1024 * 1024;

}  // namespace

// Gives a client only when both name and year end are present; a name without a year end counts as
// no client.
std::optional<LaunchClient> known_launch_client() {
  std::optional<std::string> client = core::launch_engagement_client();
  std::optional<std::string> year_end = core::launch_engagement_year_end();
  if (!client || !year_end) return std::nullopt;
  return LaunchClient{std::move(*client), std::move(*year_end)};
}

CommandError engagement_unavailable() {
  return {"ENGAGEMENT_UNAVAILABLE",
          "This client's folder is missing or its details no longer match this window. Reopen the client "
          "from the Engagement Setup before saving."};
}

CommandError papers_root_unavailable() {
  return {"PAPERS_ROOT_UNAVAILABLE",
          "The saved Ledvik folder setting cannot be read. Choose the existing Ledvik folder again in "
          "Ledvik Audit before continuing."};
}

Result<std::filesystem::path, CommandError> resolve_client_papers_root(
    const std::filesystem::path& documents_folder, std::span<const std::string_view> home_variables) {
  auto root = papers::resolve_papers_root(documents_folder, home_variables);
  if (!root) return fail(papers_root_unavailable());
  return std::move(root).value();
}

Result<std::filesystem::path, CommandError> resolve_client_folder(const std::filesystem::path& documents_folder,
                                                                  std::string_view client_name,
                                                                  std::string_view year_end,
                                                                  std::span<const std::string_view> home_variables) {
  LEDVIK_TRY(std::filesystem::path root, resolve_client_papers_root(documents_folder, home_variables));
  // A name that would lead outside `engagements` names no client folder.
  auto folder = papers::engagement_folder(root, client_name, year_end);
  if (!folder) return fail(engagement_unavailable());
  return std::move(folder).value();
}

// The read is given a limit of 16,777,216 bytes. An unreadable file and one that is not strict
// JSON give the same error.
Result<json::Value, CommandError> read_engagement_document(const std::filesystem::path& engagement_folder) {
  auto bytes = platform::read_regular_file(engagement_folder / papers::engagement_document_name,
                                           engagement_document_limit);
  if (!bytes) return fail(engagement_unavailable());
  auto value = json::read_strict_json_value(*bytes);
  if (!value) return fail(engagement_unavailable());
  return std::move(value).value();
}

// Reads one text member of the launch client's document. No launch client, no folder, an
// unreadable document, or a member that is missing, not text or only whitespace gives nothing
// rather than an error.
std::optional<std::string> launch_engagement_text(const std::filesystem::path& papers_root,
                                                  std::string_view member) {
  std::optional<LaunchClient> client = known_launch_client();
  if (!client) return std::nullopt;
  auto folder = papers::engagement_folder(papers_root, client->client_name, client->year_end);
  if (!folder) return std::nullopt;
  auto value = read_engagement_document(*folder);
  if (!value) return std::nullopt;
  const json::Value* found = value->find(member);
  const std::string* text = found != nullptr ? found->as_text() : nullptr;
  if (text == nullptr) return std::nullopt;
  std::string trimmed = core::trim_unicode_whitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Both members must be texts equal to the given values, with no trimming: a stored "Acme " does
// not match "Acme". A year end stored as a number is refused like a missing one.
Result<void, CommandError> verify_client_engagement(const std::filesystem::path& engagement_folder,
                                                    std::string_view client_name, std::string_view year_end) {
  LEDVIK_TRY(json::Value value, read_engagement_document(engagement_folder));
  const json::Value* client = value.find("clientName");
  const json::Value* year = value.find("yearEnd");
  const std::string* client_text = client != nullptr ? client->as_text() : nullptr;
  const std::string* year_text = year != nullptr ? year->as_text() : nullptr;
  if (client_text == nullptr || year_text == nullptr || *client_text != client_name || *year_text != year_end) {
    return fail(engagement_unavailable());
  }
  return ok();
}

// An empty optional is a success: without a client name or a year end there is nothing to check
// and no lock is taken. Otherwise the caller owns the returned locks and must keep them while the
// folder is to stay held.
Result<std::optional<papers::HeldLocks>, CommandError> hold_client_folder(
    const std::filesystem::path& inner_folder, const std::optional<std::string>& client_name,
    const std::optional<std::string>& year_end) {
  if (!client_name || !year_end) return std::optional<papers::HeldLocks>();
  std::filesystem::path engagement = inner_folder.parent_path();
  // The engagement folder is the parent of the inner one. A bare "paper" has an empty parent and
  // "/" is its own parent, so neither has an engagement folder to lock.
  if (engagement.empty() || engagement == inner_folder) return fail(engagement_unavailable());
  // Locking comes before the check, so the details are compared while the locks are held.
  auto locks = papers::open_engagement_locks(engagement);
  if (!locks) return fail(engagement_unavailable());
  // On a refusal the locks just taken go with `locks`.
  LEDVIK_TRY_VOID(verify_client_engagement(engagement, *client_name, *year_end));
  return std::optional<papers::HeldLocks>(std::move(locks).value());
}

// Stops at the first real folder inside; a missing or unreadable parent gives false, as do plain
// files alone.
bool holds_engagement_folders(const std::filesystem::path& legacy_folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(legacy_folder / papers::engagements_folder_name, error);
  if (error) return false;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return false;
    // A separate error code lets an entry whose status cannot be read be skipped without ending
    // the scan.
    std::error_code status_error;
    // The entry itself, not what a link points at.
    if (std::filesystem::is_directory(it->symlink_status(status_error)) && !status_error) return true;
  }
  return false;
}

// Fails only when the root cannot be resolved. The launch name and year end are copied separately,
// so one may be present without the other, unlike in known_launch_client.
Result<PapersRootStatus, CommandError> build_papers_root_status(const std::filesystem::path& documents_folder,
                                                                const std::filesystem::path& legacy_folder,
                                                                std::span<const std::string_view> home_variables) {
  PapersRootStatus status;
  status.suggested_default = documents_folder / "Ledvik";
  LEDVIK_TRY(status.root, resolve_client_papers_root(documents_folder, home_variables));
  status.legacy_root = legacy_folder;
  status.legacy_has_papers = holds_engagement_folders(legacy_folder);
  status.launch_client = core::launch_engagement_client();
  status.launch_year_end = core::launch_engagement_year_end();
  return status;
}

PapersRootStatusReply papers_root_status_reply(PapersRootStatus status) {
  PapersRootStatusReply reply;
  reply.root = papers::path_text(status.root);
  reply.suggested_default = papers::path_text(status.suggested_default);
  reply.legacy_root = papers::path_text(status.legacy_root);
  reply.legacy_has_papers = status.legacy_has_papers;
  reply.launch_client = std::move(status.launch_client);
  reply.launch_year_end = std::move(status.launch_year_end);
  return reply;
}

// Every refusal gives the caller's own error. Saving comes last, so a folder that fails a check is
// never stored as the preference.
Result<void, CommandError> choose_papers_root(std::string_view path, const CommandError& refused) {
  const std::filesystem::path chosen{std::string(path)};
  auto session = core::test_session_root();
  if (!session) return fail(refused);
  // The session has two levels: a failed lookup was refused above, while an empty one skips this
  // check.
  if (*session && !papers::require_test_papers_root(**session, chosen)) return fail(refused);
  if (!papers::validate_papers_folder(chosen)) return fail(refused);
  if (!papers::probe_folder_writable(chosen)) return fail(refused);
  // A home variable decides the root: the choice is not saved.
  if (!papers::first_set_env(papers::legacy_home_variables)) {
    if (!papers::save_papers_root_preference(chosen)) return fail(refused);
  }
  return ok();
}

}  // namespace ledvik::program_kit
