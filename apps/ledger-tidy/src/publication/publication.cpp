#include "publication/publication.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "ledvik/core/json/reader.hpp"
#include "publication/publication_lock.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;
namespace {

namespace fs = std::filesystem;

constexpr std::string_view signed_checks_unavailable =
    "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
    "relabelled.";
constexpr std::string_view legacy_checks_unavailable =
    "Legacy alignment evidence cannot be verified in this build. Nothing was written.";

std::string system_error_text(std::string_view what, int e) {
  return std::string(what) + ": " + std::strerror(e);
}

Result<void> from_error_code(std::string_view what, const std::error_code& ec) {
  if (!ec) return ok();
  return fail(std::string(what) + ": " + ec.message());
}

// The folder that holds `path` ("." for a bare name).
fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// A file (or folder) entry that exists, without following a final link.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool is_regular_entry(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Copies a file over another (contents and permissions) through the file
// system's copy, then flushes the copy.
Result<void> copy_synced(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  LEDVIK_TRY_VOID(from_error_code("cannot copy " + from.string(), ec));
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text("cannot open the copy", errno));
  const bool synced = ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!synced) return fail(system_error_text("cannot flush the copy", e));
  return ok();
}

Result<void> sync_folders(const fs::path& a, const fs::path& b) {
  LEDVIK_TRY_VOID(sync_folder(folder_of(a)));
  if (folder_of(a) != folder_of(b)) LEDVIK_TRY_VOID(sync_folder(folder_of(b)));
  return ok();
}

Result<void> remove_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  return from_error_code("cannot remove " + folder.string(), ec);
}

// Resolves a path through the file system to its final form; the file must
// exist and be openable (without blocking on a FIFO).
std::optional<fs::path> resolve_existing(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return resolved;
}

// True when an output names the same file as the resolved source: the same
// resolved path, or the same device and inode (another spelling, a link).
bool output_is_source(const fs::path& output, const fs::path& resolved_source) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(output, ec);
  if (ec) return false;  // an output that does not exist yet cannot conflict
  if (resolved == resolved_source) return true;
  return fs::equivalent(resolved, resolved_source, ec) && !ec;
}

Result<void, CommandError> check_outputs_against_source(const PublicationRequest& request,
                                                       const std::string& source_path,
                                                       std::string_view conflict_message) {
  const auto resolved = resolve_existing(source_path);
  if (!resolved) return fail(source_changed());
  for (const fs::path* output : {&request.workbook_path, &request.packet_path}) {
    if (output_is_source(*output, *resolved)) {
      return fail(CommandError{std::string(source_output_conflict_code), std::string(conflict_message)});
    }
  }
  return ok();
}

Result<void, CommandError> check_before_lock(const PublicationRequest& request, const PublicationChecks& checks) {
  auto value = json::read_strict_json_value(request.packet_bytes);
  if (!value) {
    return fail(CommandError{std::string(export_json_invalid_code),
                            "The interchange JSON could not be inspected safely: " + value.error()});
  }
  if (value->find("legacyAlignmentPopulation") != nullptr) {
    if (!checks.verify_legacy_population) {
      return fail(CommandError{std::string(legacy_source_invalid_code), std::string(legacy_checks_unavailable)});
    }
    if (auto verified = checks.verify_legacy_population(*value); !verified) {
      return fail(CommandError{std::string(legacy_source_invalid_code), verified.error()});
    }
    const json::Value* population = value->find("legacyAlignmentPopulation");
    const json::Value* source = population->is_object() ? population->find("sourcePath") : nullptr;
    const std::string* source_path = source != nullptr ? source->as_text() : nullptr;
    if (source_path == nullptr) return fail(source_changed());
    LEDVIK_TRY_VOID(check_outputs_against_source(
        request, *source_path,
        "Choose a different output: the original legacy workbook is required for evidence and reopening."));
  }

  std::optional<core::SignedPopulation> signed_population;
  if (checks.read_signed_population) {
    auto read = checks.read_signed_population(*value);
    if (!read) return fail(CommandError{std::string(signed_source_unsupported_code), read.error()});
    signed_population = std::move(read).value();
  } else {
    const json::Value* member = value->find("signedSourcePopulation");
    if (member != nullptr && !member->is_null()) {
      return fail(CommandError{std::string(signed_source_unsupported_code), std::string(signed_checks_unavailable)});
    }
  }
  if (!signed_population) return ok();

  LEDVIK_TRY_VOID(check_outputs_against_source(request, signed_population->source_path,
                                               "Choose a different save path: the original signed CSV is "
                                               "required for reopen and cannot be replaced by an output."));
  if (!checks.check_signed_packet) {
    return fail(CommandError{std::string(signed_source_unsupported_code), std::string(signed_checks_unavailable)});
  }
  return checks.check_signed_packet(request.packet_bytes, request.workbook_bytes);
}

// The steps between the lock and the commit; the first failure is returned.
// A probe that asks for a crash stops here with `crashed` set.
struct Staging {
  const PublicationRequest& request;
  const PublicationProbe& probe;
  fs::path folder;
  bool crashed = false;

  Result<void> step(PublicationStep s) {
    if (!probe) return ok();
    switch (probe(s)) {
      case StepOutcome::Continue:
        return ok();
      case StepOutcome::Fail:
        return fail("stopped by the probe");
      case StepOutcome::Crash:
        crashed = true;
        return fail("crashed by the probe");
    }
    return ok();
  }

  Result<void> run() {
    const fs::path& workbook = request.workbook_path;
    const fs::path& packet = request.packet_path;
    std::error_code ec;
    if (!fs::create_directory(folder, ec) || ec) {
      return fail("cannot create the staging folder" + (ec ? ": " + ec.message() : std::string()));
    }
    LEDVIK_TRY_VOID(step(PublicationStep::StagingCreated));
    LEDVIK_TRY_VOID(write_synced_file(folder / "new-workbook", request.workbook_bytes));
    LEDVIK_TRY_VOID(step(PublicationStep::NewWorkbookStaged));
    LEDVIK_TRY_VOID(write_synced_file(folder / "new-packet", request.packet_bytes));
    LEDVIK_TRY_VOID(step(PublicationStep::NewPacketStaged));
    if (fs::exists(fs::status(workbook, ec))) {
      LEDVIK_TRY_VOID(copy_synced(workbook, folder / "old-workbook"));
    }
    LEDVIK_TRY_VOID(step(PublicationStep::PreviousWorkbookKept));
    if (fs::exists(fs::status(packet, ec))) {
      LEDVIK_TRY_VOID(copy_synced(packet, folder / "old-packet"));
    }
    LEDVIK_TRY_VOID(step(PublicationStep::PreviousPacketKept));
    // The staged files and the staging folder itself must survive before the
    // marker says that the previous pair is safe aside.
    LEDVIK_TRY_VOID(sync_folder(folder));
    LEDVIK_TRY_VOID(sync_folder(folder_of(workbook)));
    LEDVIK_TRY_VOID(write_synced_file(folder / "ready", "rollback"));
    LEDVIK_TRY_VOID(sync_folder(folder));
    LEDVIK_TRY_VOID(step(PublicationStep::Marked));

    LEDVIK_TRY_VOID(remove_if_present(packet));
    LEDVIK_TRY_VOID(step(PublicationStep::PacketRemoved));
    LEDVIK_TRY_VOID(remove_if_present(workbook));
    LEDVIK_TRY_VOID(step(PublicationStep::WorkbookRemoved));
    fs::rename(folder / "new-workbook", workbook, ec);
    LEDVIK_TRY_VOID(from_error_code("cannot move the new workbook", ec));
    LEDVIK_TRY_VOID(step(PublicationStep::WorkbookMoved));
    fs::rename(folder / "new-packet", packet, ec);
    LEDVIK_TRY_VOID(from_error_code("cannot move the new packet", ec));
    LEDVIK_TRY_VOID(step(PublicationStep::PacketMoved));
    // The new pair must be in place for good before the marker goes.
    LEDVIK_TRY_VOID(sync_folders(workbook, packet));
    LEDVIK_TRY_VOID(remove_if_present(folder / "ready"));
    LEDVIK_TRY_VOID(sync_folder(folder));
    LEDVIK_TRY_VOID(step(PublicationStep::Committed));
    LEDVIK_TRY_VOID(remove_folder(folder));
    return sync_folder(folder_of(workbook));
  }
};

}  // namespace

fs::path staging_folder_for(const fs::path& workbook_path) {
  return folder_of(workbook_path) / ("." + workbook_path.filename().string() + ".publication");
}

fs::path lock_path_for(const fs::path& workbook_path) {
  fs::path lock = workbook_path;
  lock += ".lock";
  return lock;
}

Result<void> write_synced_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(system_error_text("cannot create " + path.string(), errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return fail(system_error_text("cannot write " + path.string(), e));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(system_error_text("cannot flush " + path.string(), e));
  }
  if (::close(fd) != 0) return fail(system_error_text("cannot close " + path.string(), errno));
  return ok();
}

Result<void> sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text("cannot open the folder " + folder.string(), errno));
  const bool synced = ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!synced) return fail(system_error_text("cannot flush the folder " + folder.string(), e));
  return ok();
}

Result<void> remove_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return ok();
  return fail(system_error_text("cannot delete " + path.string(), errno));
}

Result<void> restore_publication(const fs::path& workbook_path, const fs::path& packet_path,
                                 const fs::path& staging) {
  if (!entry_exists(staging)) return ok();
  if (is_regular_entry(staging / "ready")) {
    LEDVIK_TRY_VOID(remove_if_present(packet_path));
    if (is_regular_entry(staging / "old-workbook")) {
      LEDVIK_TRY_VOID(copy_synced(staging / "old-workbook", workbook_path));
    } else {
      LEDVIK_TRY_VOID(remove_if_present(workbook_path));
    }
    if (is_regular_entry(staging / "old-packet")) {
      LEDVIK_TRY_VOID(copy_synced(staging / "old-packet", packet_path));
    }
    // The restored pair must survive before the marker that restores it goes.
    LEDVIK_TRY_VOID(sync_folders(workbook_path, packet_path));
  }
  LEDVIK_TRY_VOID(remove_folder(staging));
  return sync_folder(folder_of(staging));
}

Result<void, CommandError> publish_cleaned_ledger(const PublicationRequest& request,
                                                 const PublicationChecks& checks,
                                                 const PublicationProbe& probe) {
  if (!request.workbook_path.has_filename() || !request.packet_path.has_filename()) return fail(export_failed());
  LEDVIK_TRY_VOID(check_before_lock(request, checks));

  auto locked = lock_publication(lock_path_for(request.workbook_path));
  if (!locked) return fail(export_failed());
  PublicationLock lock = std::move(locked).value();

  Staging staging{request, probe, staging_folder_for(request.workbook_path)};
  if (!staging.step(PublicationStep::Locked)) {
    if (staging.crashed) return fail(export_failed());
    lock.remove_and_release();
    return fail(export_failed());
  }
  if (!restore_publication(request.workbook_path, request.packet_path, staging.folder)) {
    lock.release();  // the lock file stays for the next publication
    return fail(export_failed());
  }
  if (!staging.step(PublicationStep::Recovered)) {
    if (staging.crashed) return fail(export_failed());
    lock.remove_and_release();
    return fail(export_failed());
  }
  if (auto done = staging.run(); !done) {
    if (staging.crashed) return fail(export_failed());
    (void)restore_publication(request.workbook_path, request.packet_path, staging.folder);
    lock.remove_and_release();
    return fail(export_failed());
  }
  lock.remove_and_release();
  return ok();
}

}  // namespace ledvik::ledger_tidy
