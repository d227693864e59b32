#pragma once
// Replacing a file in one step with bytes handed over a piece at a time, so
// a long text need never be held whole. The steps, names and failure texts
// are those of `write_file_atomic` (atomic_write.hpp), which writes through
// this: the temporary sibling is created when the writer is opened, each
// piece goes straight into it, and `commit` flushes it to the disk, renames
// it over the target and flushes the folder.
//
//   LEDVIK_TRY(files::AtomicFileWriter file, files::AtomicFileWriter::open(path));
//   LEDVIK_TRY_VOID(file.write(first));
//   LEDVIK_TRY_VOID(file.write(second));
//   LEDVIK_TRY_VOID(std::move(file).commit());
//
// `write_from` takes the bytes from a producer that hands them over a piece
// at a time, each written as it comes, so that a text made as it is written
// goes to the file without being held:
//
//   LEDVIK_TRY_VOID(file.write_from([&](const files::PieceTaker& put) {
//     return json::write_checked_pretty_text(text, put);
//   }));
//
// A writer that fails, or is dropped before `commit`, removes its temporary
// file and leaves the target as it was; after a failed write every further
// call gives the same failure. `rewind` drops what was written so far and
// starts the temporary file again. One thread at a time uses a writer.
//
// Each further `writeback_bytes` written are handed to the disk at once
// (the system starts writing them back without waiting), so that the flush
// of a long file at the commit has little left to wait for.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::files {

// Takes the next piece of a file's bytes; false once it cannot (the piece
// is then not written and no more should be given).
using PieceTaker = std::function<bool(std::string_view)>;
// Hands a file's bytes to the taker a piece at a time; false when it stopped
// before the end (a piece refused, or its own reason).
using BytesProducer = std::function<bool(const PieceTaker&)>;

// A producer handing over `bytes` (which outlive it) in one piece.
[[nodiscard]] inline BytesProducer one_piece(std::string_view bytes) {
  return [bytes](const PieceTaker& put) { return put(bytes); };
}

// The step of a write that failed, for a caller that words each in its own
// texts; `cause` is the operating system's error text (or "too many
// temporary files exist"). FlushFolder: the new content is in place, only
// the folder flush after the rename failed.
enum class AtomicStep { CreateFolder, CreateTemporary, WriteTemporary, FlushTemporary, Replace, FlushFolder };
struct AtomicFailure {
  AtomicStep step = AtomicStep::WriteTemporary;
  std::string cause;
};
// The text write_file_atomic gives for the failure (atomic_write.hpp).
[[nodiscard]] std::string atomic_failure_text(const AtomicFailure& failure);

// How a write names its temporary file. Not given: the "<target>.<pid>-
// <counter>.tmp" siblings above, with stale ones of gone processes removed
// first. Given: `name(attempt)` (attempt 0, 1, ...) names a file in the
// target's folder, created new; a name that exists is followed by the next
// attempt, and after `attempts` of them the create step fails with "too
// many temporary files exist". The caller sweeps its own stale names.
struct TemporaryNaming {
  std::function<std::string(std::uint64_t attempt)> name;
  std::uint64_t attempts = 1;
};

class AtomicFileWriter {
 public:
  static constexpr std::uint64_t writeback_bytes = std::uint64_t{8} << 20U;

  // Makes missing parent folders, removes stale temporaries of `path` and
  // creates the temporary file ("Cannot create directory: {e}", "Cannot
  // write temp file: {e}").
  [[nodiscard]] static Result<AtomicFileWriter> open(const std::filesystem::path& path);
  // The same with the temporary file named by `naming` (atomic_write.hpp);
  // the failed step and its cause.
  [[nodiscard]] static Result<AtomicFileWriter, AtomicFailure> open(const std::filesystem::path& path,
                                                                   const TemporaryNaming& naming);

  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Appends `bytes` to the temporary file ("Cannot write temp file: {e}").
  [[nodiscard]] Result<void> write(std::string_view bytes);
  // Appends every piece `produce` hands over. A producer that stops
  // because a piece could not be written gives that write's failure; one
  // that stops of its own accord, "Cannot write temp file: the bytes were
  // not all given". Either way the writer has failed.
  [[nodiscard]] Result<void> write_from(const BytesProducer& produce);
  // Empties the temporary file ("Cannot write temp file: {e}").
  [[nodiscard]] Result<void> rewind();
  // Flushes, closes and renames the temporary file over the target; the
  // failures of `write_file_atomic` after its writing.
  [[nodiscard]] Result<void> commit() &&;
  // The same, the failed step and its cause; after a failed write, that
  // write's failure.
  [[nodiscard]] Result<void, AtomicFailure> commit_stepped() &&;

  // The temporary file's path while one is open (for tests and diagnostics).
  [[nodiscard]] const std::string& temporary() const noexcept { return temporary_; }

 private:
  AtomicFileWriter(std::filesystem::path target, std::string temporary, int fd) noexcept;
  void abandon() noexcept;
  Result<void> failed(AtomicStep step, int error);

  std::filesystem::path target_;
  std::string temporary_;
  int fd_ = -1;
  std::uint64_t written_ = 0;         // bytes in the temporary file
  std::uint64_t handed_to_disk_ = 0;  // of which the writing back was started
  std::string failure_;  // the first failure; nothing more is written after it
  AtomicStep failed_step_{};
  std::string failed_cause_;
};

}  // namespace ledvik::files
