#include "storage/session_storage.hpp"

#include <limits>
#include <system_error>

#include "client_folder/client_folder.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/stored_files/damaged_file.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"
#include "publication/export_errors.hpp"
#include "publication/source_access.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {

namespace fs = std::filesystem;

// A session holds a layout and row decisions; far below this.
constexpr std::uint64_t session_file_limit = 64 * 1024 * 1024;

std::span<const std::uint8_t> as_bytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

bool begins_raw_legacy(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x09 &&
         static_cast<unsigned char>(bytes[1]) == 0x04;
}

// The final component of the path as text, or WORKBOOK_READ_FAILED.
Result<std::string, CommandError> source_file_name(std::string_view source_path) {
  std::string name = fs::path(std::string(source_path)).filename().string();
  if (name.empty() || !platform::is_valid_utf8(name)) return fail(workbook_read_failed());
  return name;
}

std::optional<std::string> session_fault(std::string_view bytes) {
  auto read = read_session_text(bytes);
  if (read) return std::nullopt;
  return std::move(read).error();
}

program_kit::OwnFile own_session_file(const fs::path& folder) {
  const fs::path file = folder / std::string(session_file_name);
  return program_kit::OwnFile{file, session_file_limit, session_fault, program_kit::backup_path_for(file)};
}

// The session file could not be read as a session: where it is now, and
// whether the session saved before it was put back in its place.
CommandError damaged_session(const fs::path& file, const std::optional<fs::path>& aside, bool restored) {
  std::string message = "The cleaning session could not be read: " + file.string() + ".";
  if (!aside) {
    message += " It has been left where it is and nothing will be saved over it. Move it out of that folder to start a new session.";
  } else if (restored) {
    message += " It is kept as " + aside->string() +
               ", and the session saved before it has been put back. Close Ledger Tidy and open it again to go on "
               "from that session.";
  } else {
    message += " It is kept as " + aside->string() + ". No earlier session could be read, so a new one begins.";
  }
  return CommandError{std::string(session_decode_failed_code), std::move(message)};
}

// A refusal of the save guard in the words the page shows.
CommandError save_refusal_error(const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  switch (failure.kind) {
    case SaveRefusal::Stale:
      return session_revision_conflict();
    case SaveRefusal::DiskFull:
      return session_disk_full();
    case SaveRefusal::Failed:
      if (program_kit::is_disk_full_reason(failure.reason)) return session_disk_full();
      break;
    case SaveRefusal::StoredDamaged:
    case SaveRefusal::WouldNotRead:
    case SaveRefusal::TooLarge:
    case SaveRefusal::Composing:
      break;
  }
  return session_write_failed();
}

// Moves a damaged session file out of its place, under the lock every save
// and load of it takes, kept beside it under the kit's damaged-copy names
// (`.corrupt`, `.corrupt-2` ...; an earlier damaged copy is never replaced).
// Gives the name it is kept under; none when it could not be kept, or when
// the file there by now reads as a session (another window put one there),
// which is then left alone.
std::optional<fs::path> set_aside_as_corrupt(const program_kit::OwnFile& own) {
  std::optional<fs::path> aside;
  auto done = program_kit::with_own_files_locked({own}, [&]() -> Result<void, program_kit::SaveFailure> {
    auto bytes = platform::read_regular_file(own.path, session_file_limit);
    if (bytes && !session_fault(*bytes)) return ok();
    if (!bytes && bytes.error().kind == platform::ReadFailure::NotFound) return ok();
    auto kept = program_kit::keep_damaged_file(own.path, session_file_limit, program_kit::DamagedFile::Move);
    if (kept && *kept) aside = **kept;
    return ok();
  });
  if (!done) return std::nullopt;
  return aside;
}

// Puts the session kept as the backup back in the place of a damaged one
// just set aside, through the guard as a first save there; the revision of
// the restored file, or none when the backup does not read (or another
// window saved a session there meanwhile).
std::optional<std::string> restore_backup(const program_kit::OwnFile& own) {
  auto restored = program_kit::save_own_file(
      own, program_kit::revision_by_digest, std::nullopt,
      [&](const std::optional<std::string>&) -> Result<std::string, std::string> {
        auto backup = platform::read_regular_file(*own.backup, session_file_limit);
        if (!backup || session_fault(*backup)) return fail(std::string("no backup that reads"));
        return std::move(backup).value();
      });
  if (!restored) return std::nullopt;
  return std::move(restored).value();
}

CommandError refusal_error(import::WorkbookRefusal refusal, const import::LimitReached& reached) {
  std::string_view code = "WORKBOOK_MALFORMED";
  switch (refusal) {
    case import::WorkbookRefusal::malformed: code = "WORKBOOK_MALFORMED"; break;
    case import::WorkbookRefusal::unsupported: code = "WORKBOOK_UNSUPPORTED"; break;
    case import::WorkbookRefusal::raw_legacy_biff: code = "RAW_LEGACY_BIFF_UNSUPPORTED"; break;
    case import::WorkbookRefusal::resource_limit: code = "WORKBOOK_RESOURCE_LIMIT"; break;
    case import::WorkbookRefusal::duplicate_cell: code = "WORKBOOK_DUPLICATE_CELL"; break;
    case import::WorkbookRefusal::encrypted: code = "WORKBOOK_ENCRYPTED"; break;
  }
  return {std::string(code), import::workbook_refusal_message(refusal, reached)};
}

// The session back to the legacy worksheet's default layout, its header row
// searched for on the book's one sheet.
void return_to_legacy_layout(CleaningSession& session, const OpenedSource& book) {
  static const SourceSheet no_sheet;
  reset_to_legacy_layout({session.mapping, session.fate_overrides, session.population_confirmed,
                          session.coordinate_version},
                         book.sheets.empty() ? no_sheet : book.sheets.front(), true);
}

// A fresh reading proves the confirmation; without a reader it cannot be.
bool reading_confirms(const SourceServices& services, const OpenedSource& book, const CleaningSession& session) {
  if (!services.read_mapped_population) return false;
  auto reading = services.read_mapped_population(book, session.mapping, session.fate_overrides);
  return reading && reading->supports_confirmation();
}

struct Identity {
  std::string fingerprint;
  std::string digest;
};

Result<Identity, CommandError> identity_of(const std::string& bytes) {
  auto digest = core::source_sha256_hex(bytes);
  if (!digest) return fail(source_changed());
  return Identity{core::native_source_fingerprint(bytes).hex, std::move(digest).value()};
}

Result<CleaningSession, CommandError> reconcile_legacy(const SourceServices& services, CleaningSession session,
                                                       const std::string& bytes) {
  LEDVIK_TRY(std::string name, source_file_name(session.source_path));
  if (!services.inspect_legacy_workbook) return fail(not_available_error());
  LEDVIK_TRY(OpenedSource book, services.inspect_legacy_workbook(as_bytes(bytes), name));
  std::optional<LegacyFacts> facts = services.legacy_facts ? services.legacy_facts(book) : std::nullopt;
  if (!facts || !facts->proof) {
    return_to_legacy_layout(session, book);
    return session;
  }
  LEDVIK_TRY(Identity identity, identity_of(bytes));
  const bool unchanged = session.coordinate_version == 2 &&
                         session.source_fingerprint == book.native_fingerprint &&
                         session.source_digest == identity.digest && session.fate_overrides.empty() &&
                         services.legacy_layout_matches &&
                         services.legacy_layout_matches(*facts->proof, session.mapping);
  if (unchanged) return session;
  if (session.source_digest && *session.source_digest != identity.digest) return fail(source_changed());
  return_to_legacy_layout(session, book);
  return session;
}

Result<CleaningSession, CommandError> reconcile_current(const SourceServices& services, CleaningSession session,
                                                        const std::string& bytes) {
  LEDVIK_TRY(Identity identity, identity_of(bytes));
  if (session.source_fingerprint != identity.fingerprint || session.source_digest != identity.digest) {
    session.population_confirmed = false;
    session.fate_overrides.clear();
    return session;
  }
  if (!session.population_confirmed) return session;
  LEDVIK_TRY(std::string name, source_file_name(session.source_path));
  LEDVIK_TRY(OpenedSource book, services.open_source_book(as_bytes(bytes), name));
  if (needs_native_confirmation(book, session.mapping) && !reading_confirms(services, book, session)) {
    session.population_confirmed = false;
  }
  return session;
}

Result<CleaningSession, CommandError> convert_older(CleaningSession session, const std::string& bytes) {
  const import::SourceLimits limits{};
  import::LimitReached reached;
  auto verdict = import::sniff_workbook_container(as_bytes(bytes), limits, &reached);
  if (!verdict) return fail(refusal_error(verdict.error(), reached));
  LEDVIK_TRY(Identity identity, identity_of(bytes));
  auto workbook = import::workbook::read_workbook(as_bytes(bytes), limits);
  if (!workbook) return fail(workbook_read_failed());
  const import::workbook::Sheet* sheet = workbook->find_sheet(session.mapping.sheet_name);
  if (sheet == nullptr) return fail(workbook_read_failed());
  std::uint64_t row_shift = 0;
  std::uint64_t column_shift = 0;
  if (auto range = sheet->used_range()) {
    row_shift = range->first_row;
    column_shift = range->first_column;
  }
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  if (session.mapping.header_row + row_shift > max) return fail(session_decode_failed());
  session.mapping.header_row = static_cast<std::uint32_t>(session.mapping.header_row + row_shift);
  for (ColumnAssignment& assignment : session.mapping.columns) {
    if (assignment.column + column_shift > max) return fail(session_decode_failed());
    assignment.column = static_cast<std::uint32_t>(assignment.column + column_shift);
  }
  session.fate_overrides.clear();
  session.population_confirmed = false;
  session.source_fingerprint = identity.fingerprint;
  session.source_digest = identity.digest;
  session.coordinate_version = 2;
  return session;
}

}  // namespace

ShellFolders desktop_shell_folders() {
  return {[]() -> std::optional<fs::path> {
            auto roaming = platform::roaming_app_data();
            if (!roaming) return std::nullopt;
            return *roaming / std::string(program_identifier);
          },
          [] { return platform::documents_folder(); }};
}

fs::path program_session_home(const fs::path& program_data_folder) {
  // Taken literally when set; an empty value names no folder.
  if (auto home = platform::env_text("LEDVIK_LT_HOME"); home && !home->empty()) return fs::path(*home);
  return program_data_folder;
}

Result<fs::path, CommandError> session_home(const fs::path& program_data_folder, const fs::path& documents_folder,
                                            const std::optional<std::string>& client_name,
                                            const std::optional<std::string>& year_end) {
  if (!client_name || !year_end) return program_session_home(program_data_folder);
  LEDVIK_TRY(fs::path folder, resolve_client_folder(documents_folder, *client_name, *year_end));
  return folder / std::string(session_folder_name);
}

Result<StoredSession, CommandError> read_session_file(const fs::path& folder) {
  // A load makes nothing: the folder (and the guard's lock file in it) is
  // made by the first save.
  std::error_code error;
  if (fs::status(folder, error).type() == fs::file_type::not_found) return StoredSession{};
  const program_kit::OwnFile own = own_session_file(folder);
  auto loaded = program_kit::load_own_file(own, program_kit::revision_by_digest);
  if (!loaded) return fail(session_decode_failed());
  const std::optional<std::string>& bytes = loaded->bytes.front();
  if (!bytes && !loaded->faults.front()) return StoredSession{};  // (a file past the limit has no bytes)
  if (!loaded->faults.front()) {
    auto session = read_session_text(*bytes);
    if (!session) return fail(session_decode_failed());
    return StoredSession{std::move(session).value(), loaded->revision, std::nullopt};
  }
  // Damaged, too large or of another kind: kept beside, and the last valid
  // session put back when its backup reads.
  const std::optional<fs::path> aside = set_aside_as_corrupt(own);
  if (!aside) {
    // Put right by another window meanwhile, or not to be moved.
    auto again = program_kit::load_own_file(own, program_kit::revision_by_digest);
    if (again && again->bytes.front() && !again->faults.front()) {
      if (auto session = read_session_text(*again->bytes.front())) {
        return StoredSession{std::move(session).value(), again->revision, std::nullopt};
      }
    }
    return fail(damaged_session(own.path, std::nullopt, false));
  }
  std::optional<std::string> restored = restore_backup(own);
  if (!restored) return fail(damaged_session(own.path, aside, false));
  // The window has read the file now in place: its saves may replace it.
  return StoredSession{std::nullopt, std::move(restored), damaged_session(own.path, aside, true)};
}

Result<std::string, CommandError> write_session_file(const fs::path& folder, const CleaningSession& session,
                                                     const std::optional<std::string>& read_revision,
                                                     const program_kit::SaveProbe& probe) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(session_write_failed());
  auto text = json::to_pretty_text(session_value(session));
  if (!text) return fail(session_write_failed());
  const program_kit::OwnFile own = own_session_file(folder);
  const auto compose = [&](const std::optional<std::string>&) -> Result<std::string, std::string> { return *text; };
  auto saved = program_kit::save_own_file(own, program_kit::revision_by_digest, read_revision, compose, probe);
  if (!saved && saved.error().kind == program_kit::SaveRefusal::StoredDamaged) {
    // A file that is not a session is never written over: it is kept
    // beside, and the session takes its place as a first save there.
    // (When it reads by now, another window saved there: the guard judges
    // the window's revision again.)
    const bool kept = set_aside_as_corrupt(own).has_value();
    saved = program_kit::save_own_file(own, program_kit::revision_by_digest, kept ? std::nullopt : read_revision,
                                       compose, probe);
  }
  if (!saved) return fail(save_refusal_error(saved.error()));
  return std::move(saved).value();
}

Result<CleaningSession, CommandError> reconcile_loaded_session(const SourceServices& services,
                                                               CleaningSession session) {
  if (session.coordinate_version > 2) return fail(session_decode_failed());
  LEDVIK_TRY(std::string bytes, read_permitted_source(session.source_path));
  if (begins_raw_legacy(bytes)) return reconcile_legacy(services, std::move(session), bytes);
  if (session.coordinate_version == 2) return reconcile_current(services, std::move(session), bytes);
  return convert_older(std::move(session), bytes);
}

Result<StoredSession, CommandError> load_session(const ShellFolders& folders, const SourceServices& services) {
  std::optional<fs::path> program_data = folders.program_data();
  if (!program_data) return fail(session_decode_failed());
  std::optional<fs::path> documents = folders.documents();
  if (!documents) return fail(session_decode_failed());
  const std::optional<std::string> client = core::launch_engagement_client();
  const std::optional<std::string> year_end = core::launch_engagement_year_end();
  LEDVIK_TRY(fs::path home, session_home(*program_data, *documents, client, year_end));

  StoredSession stored;
  {
    LEDVIK_TRY(std::optional<papers::HeldLocks> held, hold_client_folder(home, client, year_end));
    const fs::path program_home = program_session_home(*program_data);
    LEDVIK_TRY(stored, read_session_file(home));
    if (!stored.session && !stored.revision && home != program_home) {
      LEDVIK_TRY(StoredSession earlier, read_session_file(program_home));
      if (earlier.problem) return StoredSession{std::nullopt, std::nullopt, std::move(earlier.problem)};
      if (earlier.session && client && year_end && earlier.session->mapping.client_name == *client &&
          earlier.session->mapping.year_end == *year_end) {
        LEDVIK_TRY(std::string revision, write_session_file(home, *earlier.session, std::nullopt));
        stored = StoredSession{std::move(earlier.session), std::move(revision), std::nullopt};
      }
    }
  }  // the engagement locks are released here, before the source is read again
  if (!stored.session) return stored;
  auto reconciled = program_kit::on_blocking_pool(
      [&services, s = std::move(*stored.session)]() mutable { return reconcile_loaded_session(services, std::move(s)); },
      session_decode_failed());
  // A session that cannot be brought up to date is not offered; the window
  // still read the file, so its saves may replace it.
  if (!reconciled) return StoredSession{std::nullopt, std::move(stored.revision), std::move(reconciled).error()};
  return StoredSession{std::move(reconciled).value(), std::move(stored.revision), std::nullopt};
}

Result<std::string, CommandError> save_session(const ShellFolders& folders, const SourceServices& services,
                                               BookCache& cache, CleaningSession session,
                                               const std::optional<std::string>& read_revision) {
  std::optional<fs::path> program_data = folders.program_data();
  if (!program_data) return fail(session_write_failed());
  std::optional<fs::path> documents = folders.documents();
  if (!documents) return fail(session_write_failed());
  const std::optional<std::string> client = core::launch_engagement_client();
  const std::optional<std::string> year_end = core::launch_engagement_year_end();
  LEDVIK_TRY(fs::path home, session_home(*program_data, *documents, client, year_end));
  LEDVIK_TRY(std::optional<papers::HeldLocks> held, hold_client_folder(home, client, year_end));
  if (client && year_end && (session.mapping.client_name != *client || session.mapping.year_end != *year_end)) {
    return fail(engagement_unavailable());
  }
  session.coordinate_version = 2;

  std::optional<OpenSourceEntry> entry = cache.cached_source_book(session.source_path);
  bool write_now = false;
  if (entry && is_unproved_legacy(services, *entry->book)) {
    return_to_legacy_layout(session, *entry->book);
    write_now = true;
  } else {
    bool decisions_stand = entry && session.source_fingerprint == entry->book->native_fingerprint &&
                           session.source_digest == entry->digest;
    if (decisions_stand && session.population_confirmed) {
      decisions_stand = program_kit::on_blocking_pool_or(
          [&] { return static_cast<bool>(verify_source_digest(session.source_path, *session.source_digest)); },
          false);
    }
    if (!decisions_stand) {
      session.population_confirmed = false;
      session.fate_overrides.clear();
    }
  }
  if (!write_now) {
    if (!cache.cached_review_matches(session.source_path, session.mapping, session.fate_overrides)) {
      session.population_confirmed = false;
    }
    if (session.population_confirmed && entry && needs_native_confirmation(*entry->book, session.mapping)) {
      const bool confirms = program_kit::on_blocking_pool_or(
          [&] { return reading_confirms(services, *entry->book, session); }, false);
      if (!confirms) session.population_confirmed = false;
    }
  }
  return write_session_file(home, session, read_revision);
}

}  // namespace ledvik::ledger_tidy
