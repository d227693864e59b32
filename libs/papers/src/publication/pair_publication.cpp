#include "ledvik/papers/publication/pair_publication.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::papers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view packet_name_file = "packet-name";
constexpr std::string_view staging_prefix = ".";
constexpr std::string_view staging_suffix = ".publication";

std::string system_error_text(std::string_view what, int e) {
  return std::string(what) + ": " + std::strerror(e);
}

}  // namespace

bool is_full_disk_failure(std::string_view reason) {
  for (const int e : {ENOSPC, EDQUOT}) {
    if (reason.ends_with(std::string(": ") + std::strerror(e))) return true;
  }
  return false;
}

namespace {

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

// Flushes a file already written (`what` names it in a failure).
Result<void> sync_written(const fs::path& path, std::string_view what) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text("cannot open " + std::string(what), errno));
  const bool synced = ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!synced) return fail(system_error_text("cannot flush " + std::string(what), e));
  return ok();
}

// Copies a file over another (contents and permissions) through the file
// system's copy, then flushes the copy.
Result<void> copy_synced(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  LEDVIK_TRY_VOID(from_error_code("cannot copy " + from.string(), ec));
  return sync_written(to, "the copy");
}

Result<void> sync_folders(const fs::path& a, const fs::path& b) {
  LEDVIK_TRY_VOID(sync_folder(folder_of(a)));
  if (folder_of(a) != folder_of(b)) LEDVIK_TRY_VOID(sync_folder(folder_of(b)));
  return ok();
}

std::string lock_refusal_text(LockRefusal refusal) {
  return refusal == LockRefusal::HeldElsewhere ? "another publication holds the lock"
                                               : "cannot take the publication lock";
}

Result<void> remove_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  return from_error_code("cannot remove " + folder.string(), ec);
}

// Renames `from` over `to`, replacing any file there in one step.
Result<void> move_over(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return fail(system_error_text("cannot move " + from.string() + " to " + to.string(), errno));
  }
  return ok();
}

// Puts a kept copy back at `output` without removing what is there first: a
// fresh copy inside the staging folder, flushed, renamed over the output. The
// kept copy stays, so a restore that dies here can be run again.
Result<void> put_back(const fs::path& kept, const fs::path& scratch, const fs::path& output) {
  LEDVIK_TRY_VOID(copy_synced(kept, scratch));
  return move_over(scratch, output);
}

// The previous output kept aside in the staging folder: a second name for
// the same file (the rename of the new file over the output leaves it
// whole), flushed; a copy where no link can be made (another file system, a
// file system without links, a file not ours to link) or the output is not a
// plain file.
Result<void> keep_previous(const fs::path& output, const fs::path& kept) {
  struct stat st{};
  if (::stat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::linkat(AT_FDCWD, output.c_str(), AT_FDCWD, kept.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return sync_written(kept, "the kept file");
  }
  return copy_synced(output, kept);
}

}  // namespace

// The steps between the lock and the commit. A probe that asks for a crash
// stops the publication with `crashed` set; any other failure undoes it.
struct PairPublication::State {
  fs::path workbook;
  fs::path packet;
  PublicationProbe probe;
  fs::path folder;
  PublicationLock lock;
  bool crashed = false;
  bool ended = false;
  std::optional<std::string> restore_failure;

  Result<void> step(PublicationStep s) {
    if (!probe) return ok();
    switch (probe(s)) {
      case StepOutcome::Continue:
        return ok();
      case StepOutcome::Fail:
        return fail("stopped by the probe");
      case StepOutcome::DiskFull:
        return fail(system_error_text("cannot write (stopped by the probe)", ENOSPC));
      case StepOutcome::Crash:
        crashed = true;
        return fail("crashed by the probe");
    }
    return ok();
  }

  Result<void> ended_already() const {
    if (ended) return fail("the publication has ended");
    return ok();
  }

  // After a failure at or past the staging folder: undone, unless crashed.
  Result<void> undo_on_failure(Result<void> done) {
    if (done) return done;
    ended = true;
    if (crashed) {
      lock.release();
      return done;
    }
    if (auto restored = restore_publication(workbook, packet, folder); !restored) {
      // The staging folder stays, marker and kept copies included, for the
      // next recovery; so does the lock file.
      restore_failure = restored.error();
      lock.release();
      return done;
    }
    lock.remove_and_release();
    return done;
  }

  Result<void> stage(const char* name, const files::BytesProducer& produce, PublicationStep staged) {
    LEDVIK_TRY_VOID(ended_already());
    Result<void> done = write_synced_file_from(folder / name, produce);
    if (done) done = step(staged);
    return undo_on_failure(std::move(done));
  }

  Result<void> stage_file(const fs::path& written) {
    LEDVIK_TRY_VOID(ended_already());
    Result<void> done = move_over(written, folder / "new-workbook");
    if (done) done = sync_folder(folder);
    if (done) done = sync_folder(folder_of(written));
    if (done) done = step(PublicationStep::NewWorkbookStaged);
    return undo_on_failure(std::move(done));
  }

  Result<void> keep_and_move() {
    std::error_code ec;
    if (fs::exists(fs::status(workbook, ec))) {
      LEDVIK_TRY_VOID(keep_previous(workbook, folder / "old-workbook"));
    }
    LEDVIK_TRY_VOID(step(PublicationStep::PreviousWorkbookKept));
    if (fs::exists(fs::status(packet, ec))) {
      LEDVIK_TRY_VOID(keep_previous(packet, folder / "old-packet"));
    }
    LEDVIK_TRY_VOID(step(PublicationStep::PreviousPacketKept));
    // The staged files and the staging folder itself must survive before the
    // marker says that the previous pair is safe aside.
    LEDVIK_TRY_VOID(sync_folder(folder));
    LEDVIK_TRY_VOID(sync_folder(folder_of(workbook)));
    LEDVIK_TRY_VOID(write_synced_file(folder / "ready", "rollback"));
    LEDVIK_TRY_VOID(sync_folder(folder));
    LEDVIK_TRY_VOID(step(PublicationStep::Marked));

    // Each new file replaces the old one in a single rename, so at every
    // moment both names hold a whole file (old or new) when both existed.
    LEDVIK_TRY_VOID(move_over(folder / "new-workbook", workbook));
    LEDVIK_TRY_VOID(step(PublicationStep::WorkbookMoved));
    LEDVIK_TRY_VOID(move_over(folder / "new-packet", packet));
    LEDVIK_TRY_VOID(step(PublicationStep::PacketMoved));
    // The new pair must be in place for good before the marker goes.
    LEDVIK_TRY_VOID(sync_folders(workbook, packet));
    LEDVIK_TRY_VOID(remove_if_present(folder / "ready"));
    LEDVIK_TRY_VOID(sync_folder(folder));
    LEDVIK_TRY_VOID(step(PublicationStep::Committed));
    LEDVIK_TRY_VOID(remove_folder(folder));
    return sync_folder(folder_of(workbook));
  }

  Result<void> finish() {
    LEDVIK_TRY_VOID(ended_already());
    LEDVIK_TRY_VOID(undo_on_failure(keep_and_move()));
    ended = true;
    lock.remove_and_release();
    return ok();
  }
};

fs::path staging_folder_for(const fs::path& workbook_path) {
  return folder_of(workbook_path) / ("." + workbook_path.filename().string() + ".publication");
}

fs::path lock_path_for(const fs::path& workbook_path) { return papers::publication_lock_path(workbook_path); }

Result<void> write_synced_file(const fs::path& path, std::string_view bytes) {
  return write_synced_file_from(path, files::one_piece(bytes));
}

Result<void> write_synced_file_from(const fs::path& path, const files::BytesProducer& produce) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(system_error_text("cannot create " + path.string(), errno));
  int failure = 0;
  const files::PieceTaker put = [fd, &failure](std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure = n < 0 ? errno : EIO;  // a write that takes nothing cannot make progress
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  };
  if (!produce(put)) {
    ::close(fd);
    if (failure != 0) return fail(system_error_text("cannot write " + path.string(), failure));
    return fail("cannot write " + path.string() + ": the bytes were not all given");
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
    // An output that had no previous file had none before the publication.
    if (is_regular_entry(staging / "old-packet")) {
      LEDVIK_TRY_VOID(put_back(staging / "old-packet", staging / "restoring-packet", packet_path));
    } else {
      LEDVIK_TRY_VOID(remove_if_present(packet_path));
    }
    if (is_regular_entry(staging / "old-workbook")) {
      LEDVIK_TRY_VOID(put_back(staging / "old-workbook", staging / "restoring-workbook", workbook_path));
    } else {
      LEDVIK_TRY_VOID(remove_if_present(workbook_path));
    }
    // The restored pair must survive before the marker that restores it goes,
    // and the marker goes before the kept copies it points at.
    LEDVIK_TRY_VOID(sync_folders(workbook_path, packet_path));
    LEDVIK_TRY_VOID(remove_if_present(staging / "ready"));
    LEDVIK_TRY_VOID(sync_folder(staging));
  }
  LEDVIK_TRY_VOID(remove_folder(staging));
  return sync_folder(folder_of(staging));
}

Result<void> recover_publication(const fs::path& workbook_path, const fs::path& packet_path) {
  const fs::path staging = staging_folder_for(workbook_path);
  if (!entry_exists(staging) && !entry_exists(lock_path_for(workbook_path))) return ok();
  auto locked = lock_publication(lock_path_for(workbook_path));
  if (!locked) {
    return fail(lock_refusal_text(locked.error()));
  }
  PublicationLock lock = std::move(locked).value();
  if (auto restored = restore_publication(workbook_path, packet_path, staging); !restored) {
    lock.release();  // the lock file stays for the next publication
    return restored;
  }
  lock.remove_and_release();
  return ok();
}

namespace {

// The packet a staging folder recorded: a plain file name in the folder.
std::optional<fs::path> recorded_packet(const fs::path& folder, const fs::path& staging) {
  auto name = platform::read_regular_file(staging / std::string(packet_name_file), 255, platform::FollowLinks::No);
  if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
      name->find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return folder / *name;
}

}  // namespace

Result<void> recover_publications_in(const fs::path& folder,
                                     const std::function<fs::path(const fs::path&)>& packet_for) {
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) {
    // No folder, no publication in it.
    if (ec == std::errc::no_such_file_or_directory) return ok();
    return from_error_code("cannot list " + folder.string(), ec);
  }
  std::vector<fs::path> stagings;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= staging_prefix.size() + staging_suffix.size() || !name.starts_with(staging_prefix) ||
        !name.ends_with(staging_suffix)) {
      continue;
    }
    std::error_code kind;
    if (!entry.is_directory(kind) || entry.is_symlink(kind)) continue;
    stagings.push_back(entry.path());
  }
  Result<void> first = ok();
  for (const fs::path& staging : stagings) {
    const std::string name = staging.filename().string();
    const fs::path workbook =
        folder / name.substr(staging_prefix.size(), name.size() - staging_prefix.size() - staging_suffix.size());
    const fs::path packet = recorded_packet(folder, staging).value_or(packet_for(workbook));
    if (auto recovered = recover_publication(workbook, packet); !recovered && first) first = std::move(recovered);
  }
  return first;
}

Result<PairPublication> PairPublication::begin(const fs::path& workbook_path, const fs::path& packet_path,
                                               const PublicationProbe& probe) {
  if (!workbook_path.has_filename() || !packet_path.has_filename()) {
    return fail("the workbook and the packet must each name a file");
  }
  auto locked = lock_publication(lock_path_for(workbook_path));
  if (!locked) {
    return fail(lock_refusal_text(locked.error()));
  }
  auto state = std::make_unique<State>();
  state->workbook = workbook_path;
  state->packet = packet_path;
  state->probe = probe;
  state->folder = staging_folder_for(workbook_path);
  state->lock = std::move(locked).value();
  State& s = *state;
  if (auto stopped = s.step(PublicationStep::Locked); !stopped) {
    if (!s.crashed) s.lock.remove_and_release();
    return fail(stopped.error());
  }
  if (auto recovered = restore_publication(s.workbook, s.packet, s.folder); !recovered) {
    s.lock.release();  // the lock file stays for the next publication
    return fail(recovered.error());
  }
  if (auto stopped = s.step(PublicationStep::Recovered); !stopped) {
    if (!s.crashed) s.lock.remove_and_release();
    return fail(stopped.error());
  }
  std::error_code ec;
  Result<void> made = ok();
  if (!fs::create_directory(s.folder, ec) || ec) {
    made = fail("cannot create the staging folder" + (ec ? ": " + ec.message() : std::string()));
  }
  // The packet's name, for a recovery that finds the staging folder alone.
  if (made && folder_of(s.packet) == folder_of(s.workbook)) {
    made = write_synced_file(s.folder / std::string(packet_name_file), s.packet.filename().string());
  }
  if (made) made = s.step(PublicationStep::StagingCreated);
  if (auto undone = s.undo_on_failure(std::move(made)); !undone) return fail(undone.error());
  return PairPublication(std::move(state));
}

PairPublication::PairPublication(std::unique_ptr<State> state) : state_(std::move(state)) {}
PairPublication::PairPublication(PairPublication&&) noexcept = default;
PairPublication& PairPublication::operator=(PairPublication&& other) noexcept {
  if (this != &other) {
    abandon();
    state_ = std::move(other.state_);
  }
  return *this;
}
PairPublication::~PairPublication() { abandon(); }

Result<void> PairPublication::stage_workbook(std::string_view bytes) {
  if (!state_) return fail("the publication has moved");
  return state_->stage("new-workbook", files::one_piece(bytes),
                       PublicationStep::NewWorkbookStaged);
}

Result<void> PairPublication::stage_packet(std::string_view bytes) {
  return stage_packet_from(files::one_piece(bytes));
}

Result<void> PairPublication::stage_packet_from(const files::BytesProducer& produce) {
  if (!state_) return fail("the publication has moved");
  return state_->stage("new-packet", produce, PublicationStep::NewPacketStaged);
}

Result<void> PairPublication::stage_workbook_file(const fs::path& written) {
  if (!state_) return fail("the publication has moved");
  return state_->stage_file(written);
}

const std::optional<std::string>& PairPublication::restore_failure() const noexcept {
  static const std::optional<std::string> none;
  return state_ ? state_->restore_failure : none;
}

Result<void> PairPublication::finish() {
  if (!state_) return fail("the publication has moved");
  return state_->finish();
}

void PairPublication::abandon() noexcept {
  if (!state_ || state_->ended) return;
  (void)state_->undo_on_failure(fail("the publication was given up"));
}

Result<void> publish_file_pair(const PublicationRequest& request, const PublicationProbe& probe) {
  LEDVIK_TRY(PairPublication publication,
             PairPublication::begin(request.workbook_path, request.packet_path, probe));
  PairPublication::State& s = *publication.state_;
  // The two files are written and flushed side by side; the probe then sees
  // them staged in the order it always has.
  Result<void> workbook = ok();
  Result<void> packet = ok();
  core::run_beside([&] { packet = write_synced_file(s.folder / "new-packet", request.packet_bytes); },
                   [&] { workbook = write_synced_file(s.folder / "new-workbook", request.workbook_bytes); });
  Result<void> staged = std::move(workbook);
  if (staged) staged = s.step(PublicationStep::NewWorkbookStaged);
  if (staged) staged = std::move(packet);
  if (staged) staged = s.step(PublicationStep::NewPacketStaged);
  LEDVIK_TRY_VOID(s.undo_on_failure(std::move(staged)));
  return publication.finish();
}

}  // namespace ledvik::papers
