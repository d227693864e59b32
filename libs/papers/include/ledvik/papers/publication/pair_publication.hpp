#pragma once
// Publication: a program's workbook and its interchange packet put on disk
// as one pair, under a lock, with the previous pair restored on failure.
//
//   if (!publish_file_pair({workbook_path, packet_path, xlsx, packet})) ... // nothing changed
//
// Beside the workbook W (file name F) a publication uses:
//   W + ".lock"               an empty file holding the exclusive lock; deleted at the end
//   "." + F + ".publication"  the staging folder:
//       new-workbook, new-packet   the new bytes, flushed
//       old-workbook, old-packet   the previous outputs (when they existed), flushed: a second
//                                  name for the same file where the file system allows one,
//                                  otherwise a copy
//       packet-name                the packet's file name when it is beside the workbook, flushed
//                                  before "ready", so that a folder's recovery knows the pair
//       ready                      "rollback", flushed: from here on the outputs may be half replaced
//       restoring-workbook, restoring-packet
//                                  while a roll-back runs: fresh copies of the kept files, renamed
//                                  over the outputs
//
// What a staging folder found on disk means: without "ready" the outputs were
// never touched and the folder is rubbish; with "ready" the previous pair was
// copied aside completely and is put back. Every publication first finishes
// what an earlier one to the same path left behind. The new files, and the
// previous ones when put back, are each renamed over the file they replace,
// never after deleting it, so a file of the pair is never missing while the
// pair existed before. The commit is the deletion of "ready". Every file and folder entry a later step relies on is
// flushed to stable storage first, so a crash at any point leaves either the
// previous pair or the new pair readable.
//
// Whoever reads a published pair reads it through `read_published_pair`
// (published_pair.hpp): under the pair's lock, after the publication's
// recovery, so nobody ever reads a pair a killed publication left half
// swapped (`recover_publication`, or `recover_publications_in` for every
// pair in a folder, finish one outside a read).
//
// The lock never waits: a second publication to the same workbook path fails
// at once. After locking, the lock is checked to be on the
// file the lock path still names (a finishing publication deletes it), so
// two publications can never both proceed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/publication/publication_lock.hpp"

namespace ledvik::papers {

struct PublicationRequest {
  std::filesystem::path workbook_path;
  std::filesystem::path packet_path;
  std::string_view workbook_bytes;
  std::string_view packet_bytes;
};

// The points a test may stop a publication at (in the order they are passed).
enum class PublicationStep : std::uint8_t {
  Locked,
  Recovered,
  StagingCreated,
  NewWorkbookStaged,
  NewPacketStaged,
  PreviousWorkbookKept,
  PreviousPacketKept,
  Marked,
  WorkbookMoved,
  PacketMoved,
  Committed,
};
// Continue; Fail: take the failure path as a file-system error would;
// DiskFull: the same, as a disk with no space left would; Crash: stop dead,
// leaving the disk as it is (the lock released, as a dying process would).
enum class StepOutcome : std::uint8_t { Continue, Fail, DiskFull, Crash };
using PublicationProbe = std::function<StepOutcome(PublicationStep)>;

// Whether a publication's failure reason is a disk (or a quota) with no space left.
[[nodiscard]] bool is_full_disk_failure(std::string_view reason);

// Publishes the pair, or fails (with the reason, for a log) leaving the
// previous pair in place. Both paths must name a file. The two new files are
// written and flushed side by side.
[[nodiscard]] Result<void> publish_file_pair(const PublicationRequest& request,
                                             const PublicationProbe& probe = {});

// The same publication taken in steps, so that a file can be staged as soon
// as its bytes exist (the packet while the workbook is still being built):
//
//   auto begun = PairPublication::begin(workbook_path, packet_path);   // locked, staging made
//   begun->stage_packet(packet);  ...  begun->stage_workbook(xlsx);  begun->finish();
//
// Each step may run on another thread than the last, one at a time. Until
// `finish` marks the staging folder the outputs are untouched; a publication
// dropped or failed before its end is undone as `publish_file_pair` undoes
// one (staging removed or the previous pair put back, the lock file
// deleted), except after a probe's crash, which leaves the disk as it is.
class PairPublication {
 public:
  [[nodiscard]] static Result<PairPublication> begin(const std::filesystem::path& workbook_path,
                                                     const std::filesystem::path& packet_path,
                                                     const PublicationProbe& probe = {});
  PairPublication(PairPublication&&) noexcept;
  PairPublication& operator=(PairPublication&&) noexcept;
  PairPublication(const PairPublication&) = delete;
  PairPublication& operator=(const PairPublication&) = delete;
  ~PairPublication();

  // Writes and flushes the new file into the staging folder.
  [[nodiscard]] Result<void> stage_workbook(std::string_view bytes);
  [[nodiscard]] Result<void> stage_packet(std::string_view bytes);
  // The same with the packet's bytes handed over a piece at a time by
  // `produce`, each written into the staging folder as it comes (a long
  // packet's text need never be held whole); a producer that stops fails
  // the publication as a write that fails does.
  [[nodiscard]] Result<void> stage_packet_from(const files::BytesProducer& produce);
  // Moves a workbook the caller has already written and flushed, in the
  // workbook's folder, into the staging folder as the new workbook.
  [[nodiscard]] Result<void> stage_workbook_file(const std::filesystem::path& written);
  // Both files staged: keeps the previous pair aside, moves the new one in
  // and commits. Any failure leaves the previous pair.
  [[nodiscard]] Result<void> finish();
  // Gives the publication up: the outputs stay as they were.
  void abandon() noexcept;
  // After a failure: why putting the previous pair back failed, when it did
  // (the staging folder then stays for the next recovery).
  [[nodiscard]] const std::optional<std::string>& restore_failure() const noexcept;

  struct State;

 private:
  friend Result<void> publish_file_pair(const PublicationRequest&, const PublicationProbe&);
  explicit PairPublication(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// "." + the workbook's file name + ".publication", beside the workbook.
[[nodiscard]] std::filesystem::path staging_folder_for(const std::filesystem::path& workbook_path);
[[nodiscard]] std::filesystem::path lock_path_for(const std::filesystem::path& workbook_path);

// Finishes an earlier publication (a reader that holds the pair's lock calls
// it with `staging_folder_for`): with "ready", puts the previous pair back
// (or their absence) by renames over the outputs and flushes it, then deletes
// "ready"; then removes the staging folder. Without
// a staging folder nothing is done. The first file-system error is returned.
[[nodiscard]] Result<void> restore_publication(const std::filesystem::path& workbook_path,
                                               const std::filesystem::path& packet_path,
                                               const std::filesystem::path& staging);

// Finishes an interrupted publication to the workbook path outside any new
// one, as a program does when it starts: without a staging folder or a lock
// file nothing is touched; otherwise under the publication lock the staging
// folder (if any) is restored and removed, then the lock file is deleted. A
// lock held elsewhere (a publication under way) is refused and nothing is
// touched; after a failed restore the lock file stays, as after a failed
// recovery inside a publication.
[[nodiscard]] Result<void> recover_publication(const std::filesystem::path& workbook_path,
                                               const std::filesystem::path& packet_path);

// Every interrupted publication in `folder` finished as `recover_publication`
// finishes one: each staging folder "." + F + ".publication" there stands
// for the workbook F, whose packet is the one its "packet-name" names, or
// `packet_for(workbook)` for a staging folder without that file. Goes on past
// a pair that cannot be recovered now (its lock held, a restore failing) and
// returns the first such failure.
[[nodiscard]] Result<void> recover_publications_in(
    const std::filesystem::path& folder,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& packet_for);

// Creates or truncates the file, writes every byte, flushes it to stable
// storage and closes it.
[[nodiscard]] Result<void> write_synced_file(const std::filesystem::path& path, std::string_view bytes);
// The same with the bytes `produce` hands over, each piece written as it
// comes. A piece that cannot be written is refused (and the write's failure
// given); a producer that stops of its own accord gives "cannot write
// {path}: the bytes were not all given". The file is then left as far as
// it was written.
[[nodiscard]] Result<void> write_synced_file_from(const std::filesystem::path& path,
                                                  const files::BytesProducer& produce);

// Flushes a folder's entries to stable storage.
[[nodiscard]] Result<void> sync_folder(const std::filesystem::path& folder);

// Deletes the file; one that is not there counts as deleted.
[[nodiscard]] Result<void> remove_if_present(const std::filesystem::path& path);

}  // namespace ledvik::papers
