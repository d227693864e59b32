#include "storage/workspace.hpp"

#include <algorithm>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "storage/register.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

// The workspace as its file is read: the reply form's four members, with the
// defaults of a file that leaves some out, and also as an array of the four.
struct StoredWorkspace {
  std::uint32_t schema_version = 1;
  std::string active_company_id;
  std::vector<CompanyProfile> companies;
  std::vector<AuditEvent> audit_log;
};

constexpr auto record_schema(records::For<StoredWorkspace>) {
  namespace r = ledvik::records;
  using W = StoredWorkspace;
  return r::positional_schema<W>(
      "struct WorkspaceState", r::Unknown::Refuse,
      r::defaulted_written("schemaVersion", &W::schema_version, r::u32, std::uint32_t{1}),
      r::required("activeCompanyId", &W::active_company_id, r::text),
      r::defaulted_list("companies", &W::companies, r::record<CompanyProfile>, r::Absent::WriteNull),
      r::defaulted_list("auditLog", &W::audit_log, r::record<AuditEvent>, r::Absent::WriteNull));
}

// The workspace file that could not be read at start, with the reader's
// text: written over by no save until a new workspace is started beside it.
struct UnreadableWorkspace {
  fs::path path;
  std::string reason;
};
std::mutex unreadable_mutex;
std::optional<UnreadableWorkspace> unreadable;

std::optional<UnreadableWorkspace> unreadable_now() {
  const std::lock_guard hold(unreadable_mutex);
  return unreadable;
}

void mark_unreadable(std::optional<UnreadableWorkspace> mark) {
  const std::lock_guard hold(unreadable_mutex);
  unreadable = std::move(mark);
}

std::string sentence(std::string text) {
  if (!text.ends_with('.')) text += '.';
  return text;
}

// ---- One workspace file, several windows ----------------------------------------
// Each copy of the program holds the workspace in memory; the file is the
// one every copy saves to. The workspace as this process last read or wrote
// it is its revision: a save finds the file at that revision, or at a later
// one another copy wrote. Then the save's changes (measured from the
// revision it started from) are put onto the file as it now stands: events
// appended, entities added, changed or removed, the active entity chosen;
// an entity both changed is refused. The saves of all copies are one after
// the other under the workspace lock file beside it.

struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto ns = [](const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
  };
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

struct KnownWorkspace {
  fs::path path;
  std::string bytes;                    // the file's, as read or written
  std::optional<FileIdentity> identity;  // as it stood then
  WorkspaceState workspace;
  std::uint64_t generation = 0;         // counts every read and write
};
std::mutex known_mutex;
std::optional<KnownWorkspace> known;
std::uint64_t generations = 0;

std::optional<KnownWorkspace> known_at(const fs::path& path) {
  const std::lock_guard hold(known_mutex);
  if (known && known->path == path) return known;
  return std::nullopt;
}

void know(const fs::path& path, std::string bytes, WorkspaceState workspace) {
  std::optional<FileIdentity> identity = identity_of(path);
  const std::lock_guard hold(known_mutex);
  known = KnownWorkspace{path, std::move(bytes), identity, std::move(workspace), ++generations};
}

const CompanyProfile* company_in(const std::vector<CompanyProfile>& companies, std::string_view id) {
  for (const CompanyProfile& company : companies) {
    if (company.id == id) return &company;
  }
  return nullptr;
}

std::string changed_elsewhere_text(std::string_view name) {
  return "Another window changed the entity " + std::string(name) +
         " after this window read it, so this change was not saved. Reload to see that window's change; your "
         "changes are kept here.";
}

// `mine`'s changes since `base` put onto `theirs`, the file as it now stands.
Result<WorkspaceState> merged_workspace(const WorkspaceState& base, const WorkspaceState& mine,
                                        const WorkspaceState& theirs) {
  WorkspaceState out = theirs;
  out.schema_version = std::max(mine.schema_version, theirs.schema_version);
  for (const CompanyProfile& before : base.companies) {
    if (company_in(mine.companies, before.id) != nullptr) continue;
    // Removed here: removed there too, unless that window changed it.
    const CompanyProfile* there = company_in(theirs.companies, before.id);
    if (there == nullptr) continue;
    if (!(*there == before)) return fail(changed_elsewhere_text(there->name));
    std::erase_if(out.companies, [&](const CompanyProfile& company) { return company.id == before.id; });
  }
  for (const CompanyProfile& now : mine.companies) {
    const CompanyProfile* before = company_in(base.companies, now.id);
    if (before != nullptr && *before == now) continue;  // not changed here
    auto there = std::find_if(out.companies.begin(), out.companies.end(),
                              [&](const CompanyProfile& company) { return company.id == now.id; });
    if (there == out.companies.end()) {
      if (before != nullptr) return fail(changed_elsewhere_text(now.name));  // removed there, changed here
      out.companies.push_back(now);
      continue;
    }
    if (*there == now) continue;
    if (before == nullptr || !(*there == *before)) return fail(changed_elsewhere_text(there->name));
    *there = now;
  }
  if (mine.active_company_id != base.active_company_id) out.active_company_id = mine.active_company_id;
  if (company_in(out.companies, out.active_company_id) == nullptr) {
    out.active_company_id = out.companies.empty() ? std::string() : out.companies.front().id;
  }
  // The log only grows: the events added here since `base`, after theirs.
  const std::size_t common = std::min(base.audit_log.size(), mine.audit_log.size());
  for (std::size_t i = common; i < mine.audit_log.size(); ++i) {
    const AuditEvent& event = mine.audit_log[i];
    const bool there = std::find(out.audit_log.begin() + static_cast<std::ptrdiff_t>(std::min(common, out.audit_log.size())),
                                 out.audit_log.end(), event) != out.audit_log.end();
    if (!there) out.audit_log.push_back(event);
  }
  return out;
}

// The workspace lock, waited for. A folder where the lock file cannot be
// made takes no file at all: the save goes on to the writer, whose refusal
// says why.
// The workspace file as the save guard knows it: read back as a workspace,
// no larger than a stored file is read; it keeps no backup.
program_kit::OwnFile workspace_own_file(const fs::path& path) {
  return program_kit::OwnFile{path, stored_file_limit, [](std::string_view bytes) -> std::optional<std::string> {
                                if (!text::is_valid_utf8(bytes)) return std::string("not UTF-8 text");
                                auto read = read_workspace_state(bytes);
                                if (!read) return std::move(read).error();
                                return std::nullopt;
                              }};
}

std::string workspace_save_failure_text(const fs::path& path, const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  switch (failure.kind) {
    case SaveRefusal::StoredDamaged:
      return "Nothing was saved: the workspace file " + path.string() +
             " was changed outside this window and can no longer be read (" + failure.reason + "). It is kept as it is.";
    case SaveRefusal::Stale:
      return "Nothing was saved: other windows kept saving the workspace while this one saved. Try saving again; your "
             "changes are kept here.";
    case SaveRefusal::DiskFull:
      return "Nothing was saved: the disk is full. Free some space on it, then save again; your changes are kept here.";
    case SaveRefusal::TooLarge:
      return "Serialisation error: the workspace would be larger than " + std::to_string(stored_file_limit >> 20) +
             " MiB, the largest workspace file the program reads; nothing was written.";
    case SaveRefusal::WouldNotRead:
      return "Serialisation error: the workspace would not read back (" + failure.reason + "); nothing was written.";
    case SaveRefusal::Composing:
    case SaveRefusal::Failed:
      break;
  }
  return failure.reason;
}

Result<fs::path> data_file(std::string_view name) {
  LEDVIK_TRY(fs::path folder, resolve_app_data_dir());
  return folder / name;
}

// An earlier version gave new entities a bare 10.5 with no date and no
// history; such an entity gets the built-in prime.
bool carries_bare_default_prime(const CompanyProfile& company) {
  return company.entity_prime_percent.has_value() && *company.entity_prime_percent == 10.5 &&
         (!company.entity_prime_as_at.has_value() || text::trim_white_space(*company.entity_prime_as_at).empty()) &&
         company.entity_prime_history.empty();
}

}  // namespace

// ---- The data folder and its files ---------------------------------------------

Result<fs::path> resolve_app_data_dir() {
  const std::optional<fs::path> local = platform::local_app_data();
  if (!local) {
    return fail(std::string("Cannot resolve app data directory: the local application-data folder cannot be named"));
  }
  fs::path folder = *local / lease_data_folder_name;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create app data directory: " + error.message());
  // An existing name that is not a folder (a file, a link to one) is no data folder.
  if (!fs::is_directory(folder, error)) {
    return fail("Cannot create app data directory: " + std::make_error_code(std::errc::not_a_directory).message());
  }
  return folder;
}

Result<fs::path> workspace_file_path() { return data_file(workspace_file_name); }
Result<fs::path> lease_register_path() { return data_file(lease_register_file_name); }
Result<fs::path> app_config_path() { return data_file(app_config_file_name); }

Result<void> write_json_atomically(const fs::path& path, const json::Value& value) {
  return files::write_json_atomic(path, value);
}

// ---- The workspace -------------------------------------------------------------

Result<WorkspaceState> read_workspace_state(std::string_view text) {
  auto stored = records::read_record_from_text<StoredWorkspace>(text);
  if (!stored) return fail(std::move(stored).error());
  WorkspaceState workspace;
  workspace.schema_version = stored->schema_version;
  workspace.active_company_id = std::move(stored->active_company_id);
  workspace.companies = std::move(stored->companies);
  workspace.audit_log = std::move(stored->audit_log);
  return workspace;
}

Result<std::string> workspace_state_text(const WorkspaceState& workspace) {
  // The reply form's table writes the four members in the file's order; a
  // JSON value would put its keys in byte order.
  return records::to_pretty_text(workspace);
}

namespace {

// The window's own active company kept over a workspace read from the file
// (another window's save): each window works on its own company, and the
// file's is only the one a new window opens on.
void keep_window_active_company(WorkspaceState& from_file, const std::string& window_active) {
  if (!window_active.empty() && company_in(from_file.companies, window_active) != nullptr) {
    from_file.active_company_id = window_active;
  }
}

Result<void> save_workspace_as(const WorkspaceState& window, bool chooses_active);

}  // namespace

Result<void> save_workspace_state(const WorkspaceState& workspace) { return save_workspace_as(workspace, false); }

Result<void> save_workspace_choosing_active(const WorkspaceState& workspace) {
  return save_workspace_as(workspace, true);
}

namespace {

Result<void> save_workspace_as(const WorkspaceState& window, bool chooses_active) {
  WorkspaceState workspace = window;
  LEDVIK_TRY(fs::path path, workspace_file_path());
  const std::optional<KnownWorkspace> known_before = known_at(path);
  // A save that does not choose the active company leaves the file's as it
  // was: the one a new window opens on, whatever this window works on.
  if (!chooses_active && known_before &&
      company_in(workspace.companies, known_before->workspace.active_company_id) != nullptr) {
    workspace.active_company_id = known_before->workspace.active_company_id;
  }
  auto text = workspace_state_text(workspace);
  if (!text) return fail("Serialisation error: " + text.error());
  if (const auto damaged = unreadable_now(); damaged && damaged->path.parent_path() == path.parent_path()) {
    return fail("Nothing was saved: the workspace file " + damaged->path.string() +
                " could not be read when the program started, and the program writes nothing over it. "
                "Close the program and deal with that file first, as the notice at start says.");
  }
  // Through the save guard: its lock, the stored file read as a workspace,
  // and the write in one step. The changes are put onto the file as the
  // guard read it; a window saving between the reading of its revision and
  // the save is met by reading it again.
  const program_kit::OwnFile file = workspace_own_file(path);
  const std::optional<KnownWorkspace> base = known_at(path);
  WorkspaceState written = workspace;
  std::optional<program_kit::SaveFailure> refused;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto stored = program_kit::load_own_file(file, program_kit::revision_by_digest);
    if (!stored) {
      refused = std::move(stored).error();
      break;
    }
    auto saved = program_kit::save_own_file(
        file, program_kit::revision_by_digest, stored->revision,
        [&](const std::optional<std::string>& bytes) -> Result<std::string, std::string> {
          written = workspace;
          // Saved since this process last read or wrote it: by another window.
          if (bytes && base && *bytes != base->bytes) {
            LEDVIK_TRY(WorkspaceState theirs, read_workspace_state(*bytes));
            LEDVIK_TRY(written, merged_workspace(base->workspace, workspace, theirs));
            LEDVIK_TRY(*text, workspace_state_text(written));
          }
          return *text;
        });
    if (saved) {
      refused.reset();
      break;
    }
    refused = std::move(saved).error();
    if (refused->kind != program_kit::SaveRefusal::Stale) break;
  }
  if (refused) return fail(workspace_save_failure_text(path, *refused));
  know(path, std::move(*text), std::move(written));
  return ok();
}

}  // namespace

void follow_workspace_file(WorkspaceState& memory, std::uint64_t& generation) {
  if (unreadable_now()) return;
  auto path = workspace_file_path();
  if (!path) return;
  std::optional<KnownWorkspace> base = known_at(*path);
  if (!base) return;
  if (base->identity != identity_of(*path)) {
    // Written since: by this process's own save, or another window's.
    auto bytes = platform::read_regular_file(*path, stored_file_limit);
    if (!bytes || !text::is_valid_utf8(*bytes)) return;
    if (*bytes == base->bytes) {
      const std::lock_guard hold(known_mutex);
      if (known && known->path == *path) known->identity = identity_of(*path);
    } else {
      auto theirs = read_workspace_state(*bytes);
      if (!theirs) return;  // kept in memory; the next save says why it cannot
      know(*path, std::move(*bytes), std::move(*theirs));
    }
    base = known_at(*path);
    if (!base) return;
  }
  if (generation != base->generation) {
    const std::string window_active = memory.active_company_id;
    memory = std::move(base->workspace);
    keep_window_active_company(memory, window_active);
    generation = base->generation;
  }
}

std::optional<std::string> unreadable_workspace_notice() {
  const auto damaged = unreadable_now();
  if (!damaged) return std::nullopt;
  return "The workspace, which holds the reporting entities and the audit trail, could not be read, so no entity "
         "is shown and nothing can be saved: " +
         sentence(damaged->reason) + " The file " + damaged->path.string() +
         " is kept exactly as it is; the program writes nothing over it. To go on, close the program and either put "
         "back a copy of that file you trust, or rename it (for example to " +
         (damaged->path.stem().string() + ".damaged.json") +
         "): the next start then makes a new workspace, with the damaged file kept beside it, and lists again "
         "each entity whose leases the lease register holds. The lease register is not touched either way.";
}

namespace {
// The file read, and when `remember`, known as this process's revision of it.
Result<std::optional<WorkspaceState>> read_workspace_file_as(const fs::path& path, bool remember) {
  auto bytes = platform::read_regular_file(path, stored_file_limit);
  if (!bytes) {
    // Only a file that is not there is a missing workspace: one that cannot
    // be read must not be taken for a first start and written over.
    if (bytes.error().kind == platform::ReadFailure::NotFound) return std::optional<WorkspaceState>();
    return fail("Cannot read company profiles: " + bytes.error().message);
  }
  if (!text::is_valid_utf8(*bytes)) return fail(std::string("Cannot read company profiles: stream did not contain valid UTF-8"));
  auto workspace = read_workspace_state(*bytes);
  if (!workspace) return fail("Company profiles contain invalid JSON: " + workspace.error());
  if (remember) know(path, *bytes, *workspace);
  return std::optional<WorkspaceState>(std::move(*workspace));
}

}  // namespace

Result<std::optional<WorkspaceState>> read_workspace_file(const fs::path& path) {
  return read_workspace_file_as(path, false);
}

namespace {

std::mutex relisted_mutex;
std::optional<std::string> relisted_notice;

// A new workspace beside a register that holds leases of entities it does
// not list (the workspace before it set aside, or lost): each such entity is
// listed again, under a name that says so, so that no lease stays hidden.
// The register is only read.
void list_entities_of_unlisted_leases(WorkspaceState& fresh) {
  auto portfolio = load_lease_register();
  if (!portfolio) return;  // the register's own notice says why
  std::vector<CompanyProfile> relisted;
  std::vector<std::size_t> counts;
  for (const LeaseRecord& lease : portfolio->leases) {
    if (!lease.company_id || lease.company_id->empty()) continue;
    if (company_in(fresh.companies, *lease.company_id) != nullptr) continue;
    auto seen = std::find_if(relisted.begin(), relisted.end(),
                             [&](const CompanyProfile& company) { return company.id == *lease.company_id; });
    if (seen != relisted.end()) {
      ++counts[static_cast<std::size_t>(seen - relisted.begin())];
      continue;
    }
    CompanyProfile company;
    company.id = *lease.company_id;
    company.name = "Recovered entity " + std::to_string(relisted.size() + 1);
    company.accounting_framework = lease.input.framework;
    company.financial_year_end_month = 12;
    give_default_entity_prime(company);
    relisted.push_back(std::move(company));
    counts.push_back(1);
  }
  if (relisted.empty()) return;
  std::size_t leases = 0;
  std::string named;
  for (std::size_t i = 0; i < relisted.size(); ++i) {
    leases += counts[i];
    named += (i == 0 ? "" : "; ") + relisted[i].name + " (" + std::to_string(counts[i]) +
             (counts[i] == 1 ? " lease" : " leases") + ", id " + relisted[i].id + ")";
  }
  // The default entity gives way to the entities the leases belong to.
  fresh.companies = std::move(relisted);
  fresh.active_company_id = fresh.companies.front().id;
  for (const CompanyProfile& company : fresh.companies) {
    append_audit_event(fresh, AuditActionType::CreateEntity, company.id,
                       "Listed again entity " + company.name + " for its leases in the lease register");
  }
  const std::lock_guard hold(relisted_mutex);
  relisted_notice = "A new workspace was started, and the lease register holds " + std::to_string(leases) +
                    (leases == 1 ? " lease" : " leases") +
                    " of entities it did not list. So that none is hidden, each entity is listed again: " + named +
                    ". Give each its name, financial year end and prime under the entity's settings; the leases "
                    "are as they were saved.";
}

}  // namespace

std::optional<std::string> relisted_entities_notice() {
  const std::lock_guard hold(relisted_mutex);
  return relisted_notice;
}

Result<WorkspaceState> load_workspace_at_startup() {
  mark_unreadable(std::nullopt);
  {
    const std::lock_guard hold(relisted_mutex);
    relisted_notice.reset();
  }
  LEDVIK_TRY(fs::path path, workspace_file_path());
  // A file that cannot be read is kept as it is and named to the user; the
  // program starts with no entity and saves nothing over it.
  const auto damaged = [&](const fs::path& file, std::string reason) {
    mark_unreadable(UnreadableWorkspace{file, std::move(reason)});
    WorkspaceState none;
    none.schema_version = 1;
    return none;
  };
  auto read = read_workspace_file_as(path, true);
  if (!read) return damaged(path, std::move(read).error());
  std::optional<WorkspaceState> current = std::move(*read);
  bool save = false;
  if (!current) {
    LEDVIK_TRY(fs::path folder, resolve_app_data_dir());
    auto legacy = read_workspace_file_as(folder / legacy_workspace_file_name, true);
    if (!legacy) return damaged(folder / legacy_workspace_file_name, std::move(legacy).error());
    current = std::move(*legacy);
    if (!current) {
      WorkspaceState fresh = default_workspace_state();
      list_entities_of_unlisted_leases(fresh);
      LEDVIK_TRY_VOID(save_workspace_state(fresh));
      return fresh;
    }
    save = true;  // taken over from the legacy name
  }
  for (CompanyProfile& company : current->companies) {
    if (!carries_bare_default_prime(company)) continue;
    give_default_entity_prime(company);
    save = true;
  }
  if (save) LEDVIK_TRY_VOID(save_workspace_state(*current));
  return std::move(*current);
}

// ---- Entities, their prime and the audit log ---------------------------------

EntityPrime default_entity_prime_history() {
  static constexpr struct {
    std::string_view date;
    double percent;
  } rows[] = {
      {"2006-06-08", 11.0},  {"2006-08-03", 11.5},  {"2006-10-13", 12.0},  {"2006-12-08", 12.5},
      {"2007-06-08", 13.0},  {"2007-08-17", 13.5},  {"2007-10-12", 14.0},  {"2007-12-07", 14.5},
      {"2008-04-11", 15.0},  {"2008-06-13", 15.5},  {"2008-12-12", 15.0},  {"2009-02-06", 14.0},
      {"2009-03-25", 13.0},  {"2009-05-04", 12.0},  {"2009-05-29", 11.0},  {"2009-08-14", 10.5},
      {"2010-03-26", 10.0},  {"2010-09-10", 9.5},   {"2010-11-19", 9.0},   {"2012-07-20", 8.5},
      {"2014-01-30", 9.0},   {"2014-07-18", 9.25},  {"2015-07-24", 9.5},   {"2015-11-20", 9.75},
      {"2016-01-29", 10.25}, {"2016-03-18", 10.5},  {"2017-07-21", 10.25}, {"2018-03-29", 10.0},
      {"2018-11-23", 10.25}, {"2019-07-19", 10.0},  {"2020-01-17", 9.75},  {"2020-03-20", 8.75},
      {"2020-04-15", 7.75},  {"2020-05-22", 7.25},  {"2020-07-24", 7.0},   {"2021-11-19", 7.25},
      {"2022-01-28", 7.5},   {"2022-03-25", 7.75},  {"2022-05-20", 8.25},  {"2022-07-22", 9.0},
      {"2022-09-23", 9.75},  {"2022-11-25", 10.5},  {"2023-01-27", 10.75}, {"2023-03-31", 11.25},
      {"2023-05-26", 11.75}, {"2024-09-20", 11.5},  {"2024-11-22", 11.25}, {"2025-01-30", 11.0},
      {"2025-05-30", 10.75}, {"2025-08-01", 10.5},  {"2025-11-20", 10.25}, {"2026-05-29", 10.5},
  };
  EntityPrime prime{10.5, "2026-05-29", {}};
  prime.history.reserve(std::size(rows));
  for (const auto& row : rows) prime.history.push_back({std::string(row.date), row.percent});
  return prime;
}

void give_default_entity_prime(CompanyProfile& company) {
  EntityPrime prime = default_entity_prime_history();
  company.entity_prime_percent = prime.percent;
  company.entity_prime_as_at = std::move(prime.as_at);
  company.entity_prime_history = std::move(prime.history);
}

std::string new_company_id() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return "company-" + std::to_string(milliseconds < 0 ? 0 : milliseconds);
}

WorkspaceState default_workspace_state() {
  CompanyProfile entity;
  entity.id = new_company_id();
  entity.name = "Default Entity";
  entity.accounting_framework = AccountingFramework::FullIfrs;
  entity.financial_year_end_month = 12;
  give_default_entity_prime(entity);
  WorkspaceState workspace;
  workspace.schema_version = 1;
  workspace.active_company_id = entity.id;
  workspace.companies.push_back(std::move(entity));
  return workspace;
}

std::string rfc3339_timestamp(const records::UtcInstant& instant) {
  return records::format_rfc3339_with_offset(instant, 0);
}

std::string now_rfc3339() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  constexpr std::int64_t per_second = 1'000'000'000;
  std::int64_t seconds = nanoseconds / per_second;
  std::int64_t rest = nanoseconds % per_second;
  if (rest < 0) {
    rest += per_second;
    --seconds;
  }
  return rfc3339_timestamp({seconds, static_cast<std::uint32_t>(rest)});
}

void append_audit_event(WorkspaceState& workspace, AuditActionType action_type, std::string target_id,
                        std::string description) {
  workspace.audit_log.push_back({now_rfc3339(), action_type, std::move(target_id), std::move(description)});
}

Result<CompanyProfile> find_active_company(const WorkspaceState& workspace) {
  if (workspace.companies.empty()) {
    return fail(std::string("No reporting entity exists yet — create one to continue."));
  }
  for (const CompanyProfile& company : workspace.companies) {
    if (company.id == workspace.active_company_id) return company;
  }
  return fail(std::string("Active company profile not found."));
}

Result<void> remove_company_from_state(WorkspaceState& workspace, std::string_view id) {
  auto& companies = workspace.companies;
  const auto found = std::find_if(companies.begin(), companies.end(),
                                  [&](const CompanyProfile& company) { return company.id == id; });
  if (found == companies.end()) return fail("Company '" + std::string(id) + "' not found.");
  companies.erase(found);
  if (workspace.active_company_id == id) {
    workspace.active_company_id = companies.empty() ? std::string() : companies.front().id;
  }
  return ok();
}

std::optional<fs::path> list_register_backups(fs::directory_iterator& listing) {
  constexpr std::string_view prefix = "register_backup_";
  constexpr std::string_view suffix = ".json";
  std::error_code error;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (error) return std::nullopt;
    const fs::directory_entry& entry = *listing;
    const std::string name = entry.path().filename().string();
    std::error_code kind_error;
    if (!entry.is_regular_file(kind_error) || kind_error) continue;
    if (!text::is_valid_utf8(name) || name.size() < prefix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
      continue;
    }
    fs::path found = entry.path();
    listing.increment(error);
    if (error) listing = fs::directory_iterator();
    return found;
  }
  return std::nullopt;
}

// ---- Changing the company state --------------------------------------------------

Result<void> change_workspace_and_save(CompanyState& state,
                                       const std::function<Result<void>(WorkspaceState&)>& change) {
  Result<void> outcome = ok();
  auto held = state.with([&](WorkspaceState& workspace) {
    WorkspaceState copy = workspace;
    if (auto changed = change(copy); !changed) {
      outcome = fail(std::move(changed).error());
      return;
    }
    // Choosing another company makes it the one a new window opens on.
    const bool chooses = copy.active_company_id != workspace.active_company_id;
    if (auto saved = chooses ? save_workspace_choosing_active(copy) : save_workspace_state(copy); !saved) {
      outcome = fail(std::move(saved).error());
      return;
    }
    workspace = std::move(copy);
    // With another window's saves put in as well, on this window's company.
    if (auto path = workspace_file_path()) {
      if (auto written = known_at(*path)) {
        const std::string window_active = workspace.active_company_id;
        workspace = std::move(written->workspace);
        keep_window_active_company(workspace, window_active);
      }
    }
  });
  if (!held) return fail(std::move(held).error());
  return outcome;
}

Result<void> append_audit_event_and_save(CompanyState& state, AuditActionType action_type, std::string target_id,
                                         std::string description,
                                         const std::function<Result<void>(const WorkspaceState&)>& check) {
  WorkspaceState copy;
  Result<void> refused = ok();
  auto held = state.with([&](WorkspaceState& workspace) {
    if (check) {
      if (auto checked = check(workspace); !checked) {
        refused = fail(std::move(checked).error());
        return;
      }
    }
    append_audit_event(workspace, action_type, std::move(target_id), std::move(description));
    copy = workspace;
  });
  if (!held) return fail(std::move(held).error());
  if (!refused) return refused;
  return save_workspace_state(copy);
}

}  // namespace ledvik::lease
