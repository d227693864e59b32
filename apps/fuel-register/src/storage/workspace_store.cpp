/*
 * Keeps workspace.json and the company documents below the entities folder in step on disk while
 * several windows may be open. The workspace and document commands do their disk work under the
 * storage lock, and a save compares revisions inside it, so a window with an older copy is refused
 * before anything is replaced. The lower helpers, such as save_workspace_file, take no lock
 * themselves and rely on their caller to hold it. Both document saves go through one shared step
 * that reads workspace.json first, so a workspace load has to have created that file before a
 * document can be saved.
 */
#include "storage/workspace_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "storage/claim_document_check.hpp"
#include "storage/company_folders.hpp"
#include "storage/document_changes.hpp"
#include "storage/removal.hpp"
#include "storage/state_files.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

// A company's files live in entities/{id} under the data folder, so changing this name would cut
// the register off from documents already stored.
constexpr std::string_view entities_folder_name = "entities";

// lstat does not follow links, so a symbolic link whose target is gone still counts as an entry. A
// failed lstat reads as absent, whatever the cause.
bool entry_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Now, in UTC with milliseconds: "2027-01-02T00:40:05.123Z".
std::string now_with_milliseconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // Only whole seconds are formatted here; the milliseconds are put in just before the last
  // character, the Z. With ms = 1005 the text 1970-01-01T00:00:01Z takes in .005 and becomes
  // 1970-01-01T00:00:01.005Z; without the zero padding it would read .5, half a second.
  std::string whole = records::format_rfc3339({ms / 1000, 0});
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms % 1000));
  whole.insert(whole.size() - 1, fraction);
  return whole;
}

// The id is the clock's nanoseconds since the epoch behind "ent-". Nothing is compared with
// existing ids; the one caller is the first start, where the workspace lists no other company.
std::string new_company_id() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return "ent-" + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// The removal staging folder, not created; none when missing.
Result<std::optional<fs::path>> staging_folder(const fs::path& data_dir) { return resolve_staging_root(data_dir, false); }

// Lists every entry, whatever its type, and leaves the judging of names and types to the caller.
// Sorting makes the order of work and of the notices independent of the order the file system
// returns.
Result<std::vector<std::string>> staged_names(const fs::path& staging) {
  std::error_code ec;
  fs::directory_iterator it(staging, ec);
  if (ec) return fail("Cannot read the company-removal staging folder: " + ec.message());
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail("Cannot read a company-removal staging entry: " + ec.message());
    names.push_back(it->path().filename().string());
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops without
  // reaching the check inside it. Without this check a half-read folder would pass for a complete
  // list.
  if (ec) return fail("Cannot read a company-removal staging entry: " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

// Settles each staged folder by what the workspace says: a company still listed gets its folder
// moved back, one no longer listed has its staged data deleted. If a live folder exists as well,
// both are left alone. The workspace passed in must be the checked one from disk, because its list
// decides between restoring and deleting. The notices come back in name order, empty when there
// was nothing to settle.
Result<std::vector<std::string>> reconcile_unfinished_removals(const fs::path& data_dir,
                                                               const DieselWorkspace& workspace) {
  LEDVIK_TRY(std::optional<fs::path> staging, staging_folder(data_dir));
  std::vector<std::string> notices;
  if (!staging) return notices;
  const fs::path entities = data_dir / entities_folder_name;
  // A missing entities folder is accepted, as the restore below creates it. Anything else in its
  // place, such as a file, stops the work before a rename can go through it.
  if (entry_exists(entities) && !is_regular_directory(entities)) {
    return fail(std::string("The Diesel entities folder is not a regular directory; no company data was changed."));
  }
  LEDVIK_TRY(std::vector<std::string> names, staged_names(*staging));
  for (const std::string& name : names) {
    if (!text::decode_utf8(name)) {
      return fail(std::string("An unfinished company-removal folder has a non-UTF-8 name; no staged data was changed."));
    }
    auto canonical = validate_company_id(name);
    if (!canonical) {
      return fail(
          std::string("An unfinished company-removal folder has an invalid company id; no staged data was changed."));
    }
    // The raw name is used below both as a path and to look the company up. A folder named "ent-1"
    // with a trailing space would trim to a valid id yet match no listed company, and so would
    // fall into the branch that deletes.
    if (*canonical != name) {
      return fail(std::string(
          "An unfinished company-removal folder has a non-canonical company id; no staged data was changed."));
    }
    const fs::path staged = *staging / name;
    if (!is_regular_directory(staged)) {
      return fail(
          std::string("An unfinished company-removal entry is not a regular directory; no staged data was changed."));
    }
    const fs::path live = entities / name;
    // This has to come before the rename, since a POSIX rename silently replaces an empty target
    // directory. The loop goes on, so one doubtful company does not hold up the others.
    if (entry_exists(live)) {
      notices.push_back("Ledvik found both the live and protected staged folders for company '" + name +
                        "'. Neither folder was changed; review the local data before removing this company again.");
      continue;
    }
    const bool listed = std::any_of(workspace.entities.begin(), workspace.entities.end(),
                                    [&](const WorkspaceEntityMeta& e) { return e.id == name; });
    std::error_code ec;
    if (listed) {
      fs::create_directories(entities, ec);
      if (!ec) fs::rename(staged, live, ec);
      // A failed restore ends the load, because the workspace would otherwise open with a listed
      // company whose data is still in staging.
      if (ec) return fail("Cannot restore company '" + name + "' after an interrupted removal: " + ec.message());
      notices.push_back("Ledvik restored company '" + name + "' after an interrupted removal. No company data was deleted.");
    } else {
      fs::remove_all(staged, ec);
      // A failed deletion is only a notice: the workspace no longer lists this company, so it can
      // open without it. Whatever is left in staging is met again at the next load.
      if (ec) {
        notices.push_back("Company '" + name + "' remains in a protected cleanup folder because local cleanup could not finish: " +
                          ec.message());
      } else {
        notices.push_back("Ledvik completed protected cleanup for company '" + name +
                          "', which was already removed after backup.");
      }
    }
  }
  return notices;
}

std::optional<std::string> joined(const std::vector<std::string>& notices) {
  if (notices.empty()) return std::nullopt;
  std::string out;
  // The space goes in only once there is text before it, so "A." and "B." give "A. B." and a
  // single notice stays unchanged.
  for (const std::string& n : notices) out += (out.empty() ? "" : " ") + n;
  return out;
}

// The first start: one new client, or the older single-company document
// moved into it.
Result<WorkspaceLoadResult> first_start(const fs::path& data_dir, const fs::path& workspace_file) {
  LEDVIK_TRY(std::optional<fs::path> staging, staging_folder(data_dir));
  if (staging) {
    LEDVIK_TRY(std::vector<std::string> names, staged_names(*staging));
    // Without a workspace there is no list to tell an interrupted removal from a finished one, so
    // staged data can be neither restored nor deleted. An empty staging folder does not block the
    // start.
    if (!names.empty()) {
      return fail(std::string(
          "Ledvik found unfinished company-removal data but no durable workspace to reconcile it against. No staged "
          "data was changed."));
    }
  }
  const std::string stamp = now_with_milliseconds();
  WorkspaceEntityMeta company{new_company_id(), "", stamp, stamp, WorkspaceEntityKind::Client};
  WorkspaceLoadResult out;
  out.data_dir = path_text(data_dir);
  const fs::path legacy = data_dir / "document.json";
  // The backup alone is enough to start the move, since the recovering load can work from it when
  // document.json itself is gone.
  if (entry_exists(legacy) || entry_exists(state_sibling_path(legacy, "bak"))) {
    LEDVIK_TRY(StateLoad loaded, load_state_with_recovery(legacy, claim_document_fault, claim_document_words));
    const json::Value document = loaded.value ? *loaded.value : json::Value();
    // The company takes its name from business.name when that is text, trimmed of white space. In
    // other cases the name stays empty and the move still goes on.
    if (const json::Value* business = document.find("business")) {
      if (const json::Value* name = business->find("name"); name != nullptr && name->as_text() != nullptr) {
        company.name = std::string(text::trim_white_space(*name->as_text()));
      }
    }
    // The copy is written before the old file is renamed, so a failed save returns with the old
    // document still under its own name.
    LEDVIK_TRY_VOID(save_state_with_backup(data_dir / entities_folder_name / company.id / "document.json", document));
    // When the move started from the backup there may be no main file to rename, and a rename of a
    // missing file would fail the whole start.
    if (entry_exists(legacy)) {
      std::error_code ec;
      fs::rename(legacy, state_sibling_path(legacy, "migrated"), ec);
      if (ec) return fail("Cannot archive legacy document.json: " + ec.message());
    }
    std::string notice = "Ledvik moved your existing diesel records into the multi-company workspace.";
    if (loaded.notice) notice += " " + *loaded.notice;
    out.recovery_notice = std::move(notice);
    out.migrated_legacy = true;
  }
  out.workspace = DieselWorkspace{2, 0, company.id, {company}, std::nullopt};
  // Passing no read revision lets the write succeed only while there is still no workspace file.
  // The new workspace begins at revision 0.
  LEDVIK_TRY_VOID(save_workspace_file(workspace_file, out.workspace, std::nullopt));
  return out;
}

}  // namespace

// Builds the reply by hand, in a fixed key order. A missing notice is written as null instead of
// being left out, so the page finds the same five keys in every reply.
Result<std::string> document_load_json(const DocumentLoadResult& result) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("document");
  out.value(result.document);
  out.key("recoveryNotice");
  if (result.recovery_notice) out.text(*result.recovery_notice);
  else out.null();
  out.key("recoveredFromBackup");
  out.boolean(result.recovered_from_backup);
  out.key("dataDir");
  out.text(result.data_dir);
  out.key("revision");
  out.text(result.revision);
  out.end_object();
  auto text = std::move(out).finish();
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

Result<DieselWorkspace> load_durable_workspace(const fs::path& path, std::string_view action) {
  return load_checked_workspace(path, "Cannot verify the workspace before " + std::string(action) + ": ");
}

// Gives the normalised workspace but drops the flag that says normalising changed it, and writes
// nothing back. The file on disk may therefore still hold the older form after this call.
Result<DieselWorkspace> load_checked_workspace(const fs::path& path, const std::string& prefix) {
  auto value = read_state_json(path);
  if (!value) return fail(prefix + value.error());
  auto workspace = records::read_record<DieselWorkspace>(*value);
  if (!workspace) return fail(prefix + workspace.error());
  // A failed check passes on its own message; the prefix is added only to read and shape failures.
  LEDVIK_TRY(CheckedWorkspace checked, validate_workspace(std::move(*workspace)));
  return std::move(checked.workspace);
}

namespace {

// The workspace file's record read from its bytes and checked.
Result<CheckedWorkspace> workspace_of_bytes(std::string_view bytes) {
  auto value = json::read_strict_json_value(bytes);
  // Worded to follow "workspace.json is invalid: " in the save's message for a damaged file.
  if (!value) return fail("it is not readable JSON (" + value.error() + ")");
  auto workspace = records::read_record<DieselWorkspace>(*value);
  if (!workspace) return fail(std::move(workspace).error());
  return validate_workspace(std::move(*workspace));
}

// The workspace file as the save guard knows it: its revision is its
// `revision` member, and it keeps no backup.
program_kit::OwnFile workspace_own_file(const fs::path& path) {
  // The callback answers with nothing when the bytes read as a valid workspace, and with the
  // reason when they do not.
  return program_kit::OwnFile{path, state_file_limit, [](std::string_view bytes) -> std::optional<std::string> {
                                auto read = workspace_of_bytes(bytes);
                                if (!read) return std::move(read).error();
                                return std::nullopt;
                              }};
}

// An absent or unreadable file gives the empty string, which differs from "0", the revision of a
// workspace just created. The number is written with to_string, the same way save_workspace_file
// writes the revision it expects, so the two can be compared as text.
std::string workspace_revision_of(const program_kit::StoredBytes& stored) {
  if (stored.empty() || !stored.front()) return {};
  auto read = workspace_of_bytes(*stored.front());
  return read ? std::to_string(read->workspace.revision) : std::string();
}

}  // namespace

// Writes the workspace exactly as given: the revision inside it is the new one, set by the caller,
// while `read_at` is the one expected on disk. The text is made before the guard is called, so a
// failure to serialise touches no workspace file.
Result<void> save_workspace_file(const fs::path& path, const DieselWorkspace& workspace,
                                 std::optional<std::uint64_t> read_at) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail("Cannot create workspace folder: " + ec.message());
  auto text = state_file_text(records::record_to_value(workspace));
  if (!text) return fail("Failed to save workspace safely: " + text.error());
  std::optional<std::string> read_revision;
  if (read_at) read_revision = std::to_string(*read_at);
  // The last argument supplies the new content. It ignores what is stored, because the whole file
  // is replaced and never merged.
  auto saved = program_kit::save_own_file(
      workspace_own_file(path), workspace_revision_of, read_revision,
      [&](const std::optional<std::string>&) -> Result<std::string, std::string> { return *text; });
  if (!saved) {
    const program_kit::SaveFailure& failure = saved.error();
    switch (failure.kind) {
      case program_kit::SaveRefusal::Stale:
        return fail(std::string(stale_workspace_message));
      case program_kit::SaveRefusal::StoredDamaged:
        return fail("Cannot verify the workspace before saving: workspace.json is invalid: " + failure.reason +
                    ". It was kept as it is and nothing was saved over it.");
      case program_kit::SaveRefusal::WouldNotRead:
        return fail("Failed to save workspace safely: the workspace would not open again (" + failure.reason +
                    "), so nothing was written.");
      default:
        return fail("Failed to save workspace safely: " + state_save_failure_text(path, failure));
    }
  }
  return ok();
}

// The limit itself can be stored but not passed: 9007199254740990 gives 9007199254740991, and the
// next call fails. The check comes before the addition, so the sum cannot overflow.
Result<std::uint64_t> next_workspace_revision(std::uint64_t revision) {
  if (revision >= max_workspace_revision) {
    return fail(std::string("The Diesel workspace revision limit was reached. No data was changed."));
  }
  return revision + 1;
}

Result<WorkspaceLoadResult> load_diesel_workspace(const fs::path& data_dir) {
  const fs::path file = data_dir / "workspace.json";
  return with_storage_lock<WorkspaceLoadResult>(data_dir, [&]() -> Result<WorkspaceLoadResult> {
    if (!entry_exists(file)) return first_start(data_dir, file);
    LEDVIK_TRY(json::Value value, read_state_json(file));
    auto read = records::read_record<DieselWorkspace>(value);
    if (!read) return fail("workspace.json is invalid: " + read.error());
    // Copied now because the next line moves the record away; the rewrite below needs the revision
    // that was on disk.
    const std::uint64_t stored_revision = read->revision;
    LEDVIK_TRY(CheckedWorkspace checked, validate_workspace(std::move(*read)));
    // Runs on the normalised list and before the rewrite, so if a staged folder cannot be settled
    // the load fails with workspace.json untouched.
    LEDVIK_TRY(std::vector<std::string> notices, reconcile_unfinished_removals(data_dir, checked.workspace));
    if (checked.changed) LEDVIK_TRY_VOID(save_workspace_file(file, checked.workspace, stored_revision));
    return WorkspaceLoadResult{std::move(checked.workspace), joined(notices), path_text(data_dir), false};
  });
}

Result<DieselWorkspace> save_diesel_workspace(const fs::path& data_dir, std::uint64_t expected_revision,
                                              DieselWorkspace workspace) {
  LEDVIK_TRY(CheckedWorkspace checked, validate_workspace(std::move(workspace)));
  // Normalising is left to the load. A window that sends a workspace needing it is refused, as it
  // would otherwise hold something different from what was stored.
  if (checked.changed) return fail(std::string("The next workspace must use the current schema."));
  // Only checks that the caller agrees with itself; the comparison with the file happens in the
  // save below, under the lock.
  if (expected_revision != checked.workspace.revision) return fail(std::string(stale_workspace_message));
  const fs::path file = data_dir / "workspace.json";
  return with_storage_lock<DieselWorkspace>(data_dir, [&]() -> Result<DieselWorkspace> {
    LEDVIK_TRY(std::uint64_t next, next_workspace_revision(expected_revision));
    // A window that read revision 7 sends 7, the file is written as 8, and the returned workspace
    // carries 8, which the window must use for its next save.
    checked.workspace.revision = next;
    // Saved only over the revision this window read (the guard's check).
    LEDVIK_TRY_VOID(save_workspace_file(file, checked.workspace, expected_revision));
    return checked.workspace;
  });
}

// Does not consult workspace.json, so an id it does not list is not refused here. When there is no
// stored value the document is null.
Result<DocumentLoadResult> load_diesel_document(const fs::path& data_dir, std::string_view entity_id) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  const fs::path file = data_dir / entities_folder_name / id / "document.json";
  return with_storage_lock<DocumentLoadResult>(data_dir, [&]() -> Result<DocumentLoadResult> {
    LEDVIK_TRY(StateLoad loaded, load_state_with_recovery(file, claim_document_fault, claim_document_words));
    return DocumentLoadResult{loaded.value ? std::move(*loaded.value) : json::Value(), std::move(loaded.notice),
                              loaded.recovered_from_backup, path_text(data_dir), std::move(loaded.revision)};
  });
}

namespace {

// Makes sure the folder is a regular directory, creating it when missing.
Result<void> ensure_regular_folder(const fs::path& folder, std::string_view label) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    // Only a missing entry may be created. Another error, such as a denied permission, says
    // nothing about whether the folder exists, so it is reported.
    if (errno != ENOENT) {
      return fail("Cannot inspect the " + std::string(label) + " folder: " + std::generic_category().message(errno));
    }
    std::error_code ec;
    // Creates a single level, so the parent must exist already; callers make the entities folder
    // before the company's own.
    fs::create_directory(folder, ec);
    if (ec) return fail("Cannot create the " + std::string(label) + " folder: " + ec.message());
    return ok();
  }
  if (!is_regular_directory(folder)) {
    return fail("The " + std::string(label) + " folder is not a regular directory; no company data was changed.");
  }
  return ok();
}

}  // namespace

namespace {

// Under the storage lock: the company's document file once the durable
// workspace is at the revision the window read and lists the company (or the
// window may save a company it does not list yet), its folders made.
Result<fs::path> document_file_to_save(const fs::path& data_dir, const std::string& id,
                                       std::uint64_t expected_workspace_revision, bool allow_unregistered_entity) {
  LEDVIK_TRY(DieselWorkspace durable, load_durable_workspace(data_dir / "workspace.json", "saving the company document"));
  // Compared before membership, so a window with an outdated list is told to reload and not that
  // its company is gone.
  if (durable.revision != expected_workspace_revision) return fail(std::string(stale_workspace_message));
  const bool listed = std::any_of(durable.entities.begin(), durable.entities.end(),
                                  [&](const WorkspaceEntityMeta& e) { return e.id == id; });
  // The flag lets a window store a new company's document before it saves the workspace that lists
  // it.
  if (!listed && !allow_unregistered_entity) {
    return fail(std::string("That company is no longer in the durable workspace. No stale company data was saved."));
  }
  LEDVIK_TRY_VOID(ensure_regular_folder(data_dir / entities_folder_name, "Diesel entities"));
  LEDVIK_TRY_VOID(ensure_regular_folder(data_dir / entities_folder_name / id, "company"));
  LEDVIK_TRY(fs::path folder, resolve_company_folder(data_dir, id));
  return folder / "document.json";
}

}  // namespace

Result<std::string> save_diesel_document(const fs::path& data_dir, std::string_view entity_id,
                                         std::uint64_t expected_workspace_revision, bool allow_unregistered_entity,
                                         const json::Value& document, std::string_view expected_document_revision) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  // The checks and the write share one lock, so the workspace cannot change between them through
  // another command that takes it.
  return with_storage_lock<std::string>(data_dir, [&]() -> Result<std::string> {
    LEDVIK_TRY(fs::path file, document_file_to_save(data_dir, id, expected_workspace_revision, allow_unregistered_entity));
    return save_state_with_backup(file, document, claim_document_fault, claim_document_words, expected_document_revision);
  });
}

// Differs from the full save only in where the new content comes from: the callback applies the
// changes to the document that save_state_change hands it. The workspace checks, the document
// check and the expected revision are the same.
Result<std::string> save_diesel_document_changes(const fs::path& data_dir, std::string_view entity_id,
                                                 std::uint64_t expected_workspace_revision,
                                                 bool allow_unregistered_entity, const json::Value& changes,
                                                 std::string_view expected_document_revision) {
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  return with_storage_lock<std::string>(data_dir, [&]() -> Result<std::string> {
    LEDVIK_TRY(fs::path file, document_file_to_save(data_dir, id, expected_workspace_revision, allow_unregistered_entity));
    return save_state_change(
        file, [&](json::Value& document) { return apply_document_changes(document, changes); },
        changes_do_not_fit_message, claim_document_fault, claim_document_words, expected_document_revision);
  });
}

}  // namespace ledvik::fuel_register
