/*
 * Lists a company's stored files, reads one of them and deletes stored evidence. Each entry point
 * checks the id first, then works in a single callback under the storage lock, starting from the
 * workspace on disk rather than from anything the caller says about the company. The list gives
 * out relative paths and the reader takes one back, but it checks that path from scratch. A
 * failure inside the callback becomes the result of the whole call.
 */
#include "storage/retention.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/state_files.hpp"
#include "storage/workspace.hpp"
#include "storage/workspace_store.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view invalid_path_text = "The retained company-file path is invalid.";
// The count is tested after a component is added and reaching it already fails, so the deepest
// accepted path has nine components.
constexpr std::size_t max_path_components = 10;

// The pointer leads into `workspace` and is good only while that object lives unchanged; an
// unknown id gives null.
const WorkspaceEntityMeta* find_entry(const DieselWorkspace& workspace, std::string_view id) {
  for (const WorkspaceEntityMeta& entry : workspace.entities) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The company's folder once the durable workspace shows client data open and
// the company a client of it.
Result<fs::path> retention_company_folder(const fs::path& data_dir, const std::string& id) {
  LEDVIK_TRY(DieselWorkspace workspace,
             load_checked_workspace(data_dir / "workspace.json", "Cannot verify the company before retention export: "));
  // The active id may name no entry, which is refused like an open demo. A demo session still
  // recorded also refuses, even when the active entry is a client.
  const WorkspaceEntityMeta* active = find_entry(workspace, workspace.active_entity_id);
  if (active == nullptr || active->kind != WorkspaceEntityKind::Client || workspace.demo_session) {
    return fail(std::string("Return fully to client data before creating a company-removal backup."));
  }
  const WorkspaceEntityMeta* company = find_entry(workspace, id);
  if (company == nullptr || company->kind != WorkspaceEntityKind::Client) {
    return fail(std::string("That client company is not in the durable workspace."));
  }
  return resolve_company_folder(data_dir, id);
}

// The "/"-separated components of a path the inventory gave, or the invalid
// text.
Result<std::vector<std::string>> path_components(std::string_view path) {
  // A NUL would end the name where the system reads it, naming another file.
  if (path.empty() || path.front() == '/' || path.back() == '/' ||
      path.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos || path == "document.json") {
    return fail(std::string(invalid_path_text));
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // Without a further slash the length is npos, which takes the rest of the path:
    // "evidence/w01.pdf" gives "evidence", then "w01.pdf". A double slash as in "a//b" gives an
    // empty part and is refused below.
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return fail(std::string(invalid_path_text));
    out.emplace_back(part);
    if (out.size() >= max_path_components) return fail(std::string(invalid_path_text));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

Result<fs::path> checked_retained_file(const fs::path& company, std::string_view relative_path) {
  LEDVIK_TRY(std::vector<std::string> components, path_components(relative_path));
  fs::path at = company;
  for (std::size_t i = 0; i < components.size(); ++i) {
    at /= components[i];
    // lstat describes a link itself instead of its target, so a link at any step below the company
    // folder is seen before the walk goes through it.
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      return fail("Cannot inspect the retained company file: " + std::generic_category().message(errno));
    }
    if (S_ISLNK(info.st_mode)) return fail(std::string("The retained company-file path contains a symbolic link."));
    const bool last = i + 1 == components.size();
    // Every component but the last must be a directory, and the last must not be one.
    if (last ? S_ISDIR(info.st_mode) : !S_ISDIR(info.st_mode)) {
      return fail(std::string("The retained company-file path does not resolve to a regular file."));
    }
  }
  std::error_code ec;
  // Both sides are resolved before they are compared, so a link above the company folder changes
  // them alike and does not cause a refusal.
  const fs::path folder = fs::canonical(company, ec);
  if (ec) return fail("Cannot verify the company folder: " + ec.message());
  const fs::path file = fs::canonical(at, ec);
  if (ec) return fail("Cannot verify the retained company-file path: " + ec.message());
  if (file == folder || !lies_within(file, folder)) {
    return fail(std::string("The retained company-file path escaped its company folder."));
  }
  // Gives back the path as walked, not its resolved form.
  return at;
}

}  // namespace

Result<std::vector<RetainedFile>> list_retention_files(const fs::path& data_dir, std::string_view entity_id) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  return with_storage_lock<std::vector<RetainedFile>>(data_dir, [&]() -> Result<std::vector<RetainedFile>> {
    LEDVIK_TRY(fs::path company, retention_company_folder(data_dir, id));
    return collect_retained_files(company);
  });
}

Result<std::string> read_retention_file(const fs::path& data_dir, std::string_view entity_id,
                                        std::string_view relative_path) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  return with_storage_lock<std::string>(data_dir, [&]() -> Result<std::string> {
    LEDVIK_TRY(fs::path company, retention_company_folder(data_dir, id));
    LEDVIK_TRY(fs::path file, checked_retained_file(company, relative_path));
    // The hash comes first and the read second; comparing the two shows whether the file changed
    // in between.
    LEDVIK_TRY(RetainedHash hash, hash_retained_file(file));
    if (retention_read_hook()) retention_read_hook()(file);
    auto bytes = platform::read_regular_file(file, max_retained_bytes, platform::FollowLinks::No);
    if (!bytes) return fail("Cannot read the retained company file: " + bytes.error().message);
    const std::string changed = "A retained company file changed while the Excel backup was being created.";
    // A different size settles it without computing a digest; a replacement of equal length is
    // caught by the digest below.
    if (bytes->size() != hash.size) return fail(changed);
    LEDVIK_TRY(std::string digest, core::source_sha256_hex(std::string_view(*bytes)));
    if (digest != hash.sha256) return fail(changed);
    // The bytes sit inside the read result, so without the explicit move they would be copied.
    return std::move(*bytes);
  });
}

Result<StoredFileCleanupSummary> delete_stored_evidence(const fs::path& data_dir, std::string_view entity_id) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  return with_storage_lock<StoredFileCleanupSummary>(data_dir, [&]() -> Result<StoredFileCleanupSummary> {
    LEDVIK_TRY(DieselWorkspace workspace,
               load_durable_workspace(data_dir / "workspace.json", "deleting stored files"));
    // Only this company's own entry matters here. Unlike the backup reads, this works for an
    // inactive client and while a demo session is open.
    const WorkspaceEntityMeta* company = find_entry(workspace, id);
    if (company == nullptr) return fail(std::string("That company is not in the durable workspace."));
    if (company->kind == WorkspaceEntityKind::SampleDemo) {
      return fail(std::string("The sample demo's stored files are not deleted this way."));
    }
    LEDVIK_TRY(fs::path folder, resolve_company_folder(data_dir, id));
    return strip_stored_files(folder);
  });
}

}  // namespace ledvik::fuel_register
