/*
 * Reads a returned weekly sheet the user picked, either to hand its bytes back or to store it as
 * evidence named by the SHA-256 of its content. Both paths take the kind from the file name's
 * extension and then hold the leading bytes to that kind's signature. Storing works under the
 * storage lock: it checks the company and folders, copies the source to a temporary name while
 * hashing it, compares the digest with the one the caller expects, and only then hard-links the
 * copy to its digest name. A name already taken is hashed and accepted when it matches, never
 * overwritten. Refusals come back as failed results carrying the text to show.
 */
#include "evidence/evidence_store.hpp"

#include "evidence/photo_size.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/state_files.hpp"
#include "storage/workspace.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {
namespace evidence_parts {

// Shared by reserve_temporary, which writes names with it, and incoming_copy_owner, which parses
// them. The two must agree, or copies left by a stopped process are no longer recognised.
constexpr std::string_view incoming_prefix = ".incoming-";
constexpr std::string_view empty_text = "The selected file is empty.";
constexpr std::string_view too_large_text = "The selected file is larger than the 25 MiB import limit.";
constexpr std::string_view pdf_signature_text = "The selected file does not have a valid PDF signature.";
constexpr std::string_view photo_signature_text = "The selected photo is not a valid JPEG or PNG file.";
constexpr std::string_view heic_advice =
    "This is an HEIC photo, which the app cannot open. On the phone, set Camera > Formats to \"Most Compatible\" "
    "and take the photo again - that saves JPEG, which imports. The phone's document-scan mode also works, and is "
    "the more reliable of the two because it flattens the page.";

std::string os_text(int error) { return std::generic_category().message(error); }

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched and the
// locale plays no part.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The extension of the name's last component, lower-cased; empty when it
// has none or the name is not UTF-8.
std::string extension_of(const fs::path& path) {
  const std::string name = path.filename().string();
  if (!text::is_valid_utf8(name)) return {};
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".pdf" gives nothing, while "week.1.PDF"
  // gives "pdf".
  if (dot == std::string::npos || dot == 0) return {};
  return lower_ascii(std::string_view(name).substr(dot + 1));
}

// The longest signature is PNG's eight bytes, which is why the store keeps the first eight bytes
// of its copy. A longer signature added here needs that count raised too.
std::string_view signature_of(EvidenceKind kind) {
  switch (kind) {
    case EvidenceKind::Pdf: return "%PDF-";
    case EvidenceKind::Jpeg: return "\xFF\xD8\xFF";
    case EvidenceKind::Png: return "\x89PNG\r\n\x1A\n";
    case EvidenceKind::Other: break;
  }
  return {};
}

// One spelling for each kind, so the same photo chosen as "a.jpg" and later as "b.JPEG" ends up
// under one managed name.
std::string_view managed_extension(EvidenceKind kind) {
  switch (kind) {
    case EvidenceKind::Pdf: return "pdf";
    case EvidenceKind::Jpeg: return "jpg";
    case EvidenceKind::Png: return "png";
    case EvidenceKind::Other: break;
  }
  return {};
}

// An empty signature would match any content, so a kind without one is refused outright. Input
// shorter than the signature fails as well.
bool starts_with_signature(std::string_view bytes, EvidenceKind kind) {
  const std::string_view signature = signature_of(kind);
  return !signature.empty() && bytes.size() >= signature.size() && bytes.substr(0, signature.size()) == signature;
}

// The limit itself is allowed; only a size above it is refused.
Result<void> check_size(std::uint64_t size) {
  if (size == 0) return fail(std::string(empty_text));
  if (size > evidence_import_limit) return fail(std::string(too_large_text));
  return ok();
}

// The texts one read of a chosen file speaks in.
struct ReadTexts {
  std::string_view inspect;      // "... : " + reason, when the name cannot be opened
  std::string_view not_regular;  // a folder, FIFO, device or link
  std::string_view read;         // "... : " + reason, when a read fails
};
// Used where only a PDF is accepted; file_read_texts serves the paths that also take photos. The
// texts ending in a colon and a space get the system's reason appended.
constexpr ReadTexts pdf_read_texts{"Cannot inspect the selected PDF: ", "The selected PDF path is not a regular file.",
                                   "Cannot read the selected PDF: "};
constexpr ReadTexts file_read_texts{"Cannot inspect the selected file: ",
                                    "The selected file path is not a regular file.",
                                    "Cannot read the selected file: "};

std::string read_failure_text(const platform::ReadError& error, const ReadTexts& texts) {
  switch (error.kind) {
    case platform::ReadFailure::NotRegular: return std::string(texts.not_regular);
    case platform::ReadFailure::TooLarge: return std::string(too_large_text);
    // A name that leads nowhere fails its inspection; one that cannot be
    // opened or read fails the read.
    case platform::ReadFailure::Unreadable:
    case platform::ReadFailure::Other: return std::string(texts.read) + error.message;
    case platform::ReadFailure::NotFound: break;
  }
  return std::string(texts.inspect) + error.message;
}

// Holds the whole file in memory. The limit goes to the reader, so an oversized file comes back as
// its TooLarge failure, and the size check that follows is what catches an empty file.
Result<std::string> read_chosen_file(const fs::path& source, const ReadTexts& texts) {
  auto bytes = platform::read_user_file(source, evidence_import_limit);
  if (!bytes) return fail(read_failure_text(bytes.error(), texts));
  LEDVIK_TRY_VOID(check_size(bytes->size()));
  return std::move(*bytes);
}

// The kind a chosen returned sheet's name gives, or its refusal.
Result<EvidenceKind> returned_sheet_kind(const fs::path& source) {
  const EvidenceKind kind = evidence_kind_from_extension(source);
  if (kind != EvidenceKind::Other) return kind;
  const std::string extension = extension_of(source);
  // The kind Other covers every unsupported name alike, so the extension is looked at again to
  // give phone photos advice the user can act on.
  if (extension == "heic" || extension == "heif") return fail(std::string(heic_advice));
  return fail(std::string("Choose a PDF, JPEG or PNG file for the returned weekly-sheet import."));
}

// ---- The company and its folders ----------------------------------------------

Result<std::string> check_active_company(const fs::path& data_dir, std::string_view entity_id) {
  // The checked id is returned because the store uses it as a folder name below "entities"; the
  // raw argument must not be used for that.
  LEDVIK_TRY(std::string id, validate_company_id(entity_id));
  const std::string prefix = "Cannot verify the active company before storing evidence: ";
  // The workspace is read from disk inside the lock, so the decision rests on the saved state
  // rather than on what the caller last saw.
  auto value = read_state_json(data_dir / "workspace.json");
  if (!value) return fail(prefix + value.error());
  auto read = records::read_record<DieselWorkspace>(*value);
  if (!read) return fail(prefix + read.error());
  auto checked = validate_workspace(std::move(*read));
  if (!checked) return fail(prefix + checked.error());
  const DieselWorkspace& workspace = checked->workspace;
  bool listed = false;
  for (const WorkspaceEntityMeta& entity : workspace.entities) listed = listed || entity.id == id;
  if (!listed) return fail(std::string("Cannot store returned PDF evidence: that company is not in the current workspace."));
  if (workspace.active_entity_id != id) {
    return fail(std::string("Cannot store returned PDF evidence: that company is not the active company."));
  }
  return id;
}

Result<void> ensure_managed_folder(const fs::path& folder) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link in the folder's place fails the directory test
  // below, even when it points to a real directory.
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT) return fail("Cannot inspect the managed evidence folder: " + os_text(errno));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("Cannot create the managed evidence folder: " + ec.message());
    // The failed first lstat left nothing useful in info, so it is filled again; without this a
    // folder just created would be refused as not a directory.
    if (::lstat(folder.c_str(), &info) != 0) return fail("Cannot inspect the managed evidence folder: " + os_text(errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    return fail(std::string("The managed evidence folder is not a regular directory; no PDF was copied."));
  }
  return ok();
}

// Upper-case digits are accepted and lowered because the store compares digests as text. The
// length test comes first, so empty input is refused although the loop has nothing to look at.
Result<std::string> normalise_expected_digest(std::string_view expected) {
  const std::string_view trimmed = text::trim_white_space(expected);
  bool hex = trimmed.size() == 64;
  for (const char c : trimmed) {
    hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  }
  if (!hex) return fail(std::string("Expected PDF SHA-256 must contain exactly 64 hexadecimal characters."));
  return lower_ascii(trimmed);
}

// ---- The temporary copy -------------------------------------------------------

// A file descriptor closed when dropped, and a name removed when dropped.
class TemporaryCopy {
 public:
  TemporaryCopy(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  // The source gives up its descriptor and holds -1 instead, so its destructor cannot close a
  // number that by then may belong to another file.
  TemporaryCopy(TemporaryCopy&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
  TemporaryCopy& operator=(TemporaryCopy&&) = delete;
  // Runs on each early return of the store as well as on success. After a successful link it
  // removes only the temporary name; the managed name still holds the same data.
  ~TemporaryCopy() {
    close();
    if (!path_.empty()) (void)::unlink(path_.c_str());
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const fs::path& path() const { return path_; }
  // May be called twice: the store closes the copy before publishing it, and the destructor then
  // finds -1 and does nothing.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  fs::path path_;
};

// A clock set before 1970 counts as 0, since a minus sign would break the digits-only name that
// incoming_copy_owner expects.
std::uint64_t nanoseconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// Creates a new file named by process id, time and attempt, such as
// ".incoming-4321-1700000000000000000-0.tmp", and returns its owner. The caller must hold the
// storage lock.
Result<TemporaryCopy> reserve_temporary(const fs::path& folder) {
  // What a stopped store left goes first (the storage lock is held, so no
  // store of another process is running on this folder's names).
  files::remove_files_of_gone_processes(folder, incoming_copy_owner);
  const std::string stem =
      std::string(incoming_prefix) + std::to_string(::getpid()) + "-" + std::to_string(nanoseconds_since_epoch());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = folder / (stem + "-" + std::to_string(attempt) + ".tmp");
    int fd = -1;
    do {
      // O_EXCL makes the open fail on a name that exists instead of reusing its file. An
      // interrupted open repeats the same name and does not use up an attempt.
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return TemporaryCopy(fd, std::move(candidate));
    // Only a taken name is worth another attempt; a full disk or missing permission would fail the
    // same way for the next number.
    if (errno != EEXIST) return fail("Cannot create a temporary managed-evidence file: " + os_text(errno));
  }
  return fail(std::string("Cannot reserve a unique temporary managed-evidence file."));
}

// One write may take fewer bytes than offered. If 4 of 10 are taken, the next round offers the
// remaining 6; an interrupted write is simply repeated.
Result<void> write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail("Cannot write managed evidence: " + os_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return ok();
}

struct Copied {
  std::string sha256;
  std::uint64_t size = 0;
};

// The existing managed file's digest and size, read as evidence is.
Result<Copied> verify_existing(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail("Cannot inspect managed PDF evidence: " + os_text(errno));
  if (!S_ISREG(info.st_mode)) {
    return fail(std::string("Existing managed PDF evidence is not a regular file; nothing was overwritten."));
  }
  core::Sha256Stream digest;
  std::uint64_t size = 0;
  // Links are refused here too, as the name could change after the lstat above. The size is
  // counted from the pieces, so that it and the digest describe the same bytes.
  auto read = platform::read_regular_file_in_pieces(path, evidence_import_limit, platform::FollowLinks::No,
                                                    [&](std::string_view piece) {
                                                      digest.update(piece);
                                                      size += piece.size();
                                                    });
  if (!read) {
    switch (read.error().kind) {
      case platform::ReadFailure::TooLarge:
        return fail(std::string("Managed PDF evidence exceeds the supported size limit."));
      case platform::ReadFailure::NotRegular:
        return fail(std::string("Existing managed PDF evidence is not a regular file; nothing was overwritten."));
      default: return fail("Cannot read managed PDF evidence: " + read.error().message);
    }
  }
  LEDVIK_TRY(std::string hex, digest.finish());
  return Copied{std::move(hex), size};
}

// Shared by the PDF and photo stores. An expected_kind fixes the one format allowed; without it,
// any kind the name gives is accepted. Nothing appears under a managed name until all checks on
// the copy have passed.
Result<StoredEvidence> store_returned_sheet(const fs::path& data_dir, std::string_view entity_id,
                                            const fs::path& source, std::string_view expected_sha256,
                                            std::optional<EvidenceKind> expected_kind,
                                            const EvidenceStoreHooks& hooks) {
  return with_storage_lock<StoredEvidence>(data_dir, [&]() -> Result<StoredEvidence> {
    LEDVIK_TRY(std::string id, check_active_company(data_dir, entity_id));
    const fs::path entities = data_dir / "entities";
    const fs::path company = entities / id;
    const fs::path evidence = company / evidence_folder_name;
    // Parents come first: creating the deepest folder at once would pass through a linked parent
    // without its ever being checked.
    LEDVIK_TRY_VOID(ensure_managed_folder(entities));
    LEDVIK_TRY_VOID(ensure_managed_folder(company));
    LEDVIK_TRY_VOID(ensure_managed_folder(evidence));
    LEDVIK_TRY(std::string expected, normalise_expected_digest(expected_sha256));
    if (!source.has_filename()) return fail(std::string("Cannot determine the selected filename."));
    const std::string original_filename = path_text(source.filename());
    LEDVIK_TRY_VOID(ensure_managed_folder(evidence));

    // The source as it is now: its kind by name, and by what opens there.
    LEDVIK_TRY(EvidenceKind kind, returned_sheet_kind(source));
    std::uint64_t inspected_size = 0;
    {
      // The inner scope drops this opened file before the copy opens the name again; only the size
      // is kept, to be compared with what the copy receives.
      auto opened = platform::open_user_file(source);
      if (!opened) return fail(read_failure_text(opened.error(), file_read_texts));
      inspected_size = opened->size();
    }
    LEDVIK_TRY_VOID(check_size(inspected_size));
    // With no expected kind, value_or yields the kind itself and the test cannot fail.
    if (kind != expected_kind.value_or(kind)) {
      return fail(std::string("The selected file's format does not match the expected evidence format."));
    }
    // Runs between inspection and copy, the window in which a changed source must be noticed by
    // the checks after the copy.
    if (hooks.before_copy) hooks.before_copy();

    LEDVIK_TRY(TemporaryCopy copy, reserve_temporary(evidence));
    core::Sha256Stream digest;
    std::uint64_t total = 0;
    std::string first_bytes;
    std::optional<std::string> write_failure;
    auto read = platform::read_user_file_in_pieces(source, evidence_import_limit, [&](std::string_view piece) {
      // The callback has no way to return a failure, so the first write error is kept and later
      // pieces are ignored until the read ends.
      if (write_failure) return;
      total += piece.size();
      // Pieces may be short: with 3 bytes and then 10, this takes 3 and then 5, so the signature
      // test does not depend on how the reader splits the file.
      if (first_bytes.size() < 8) first_bytes.append(piece.substr(0, 8 - first_bytes.size()));
      digest.update(piece);
      auto wrote = write_whole(copy.fd(), piece);
      if (!wrote) write_failure = wrote.error();
    });
    if (!read) return fail(read_failure_text(read.error(), file_read_texts));
    if (write_failure) return fail(std::move(*write_failure));
    LEDVIK_TRY_VOID(check_size(total));
    if (!starts_with_signature(first_bytes, kind)) {
      return fail(std::string(
          "The selected file does not match its extension \u2014 a weekly-sheet PDF, JPEG or PNG is required."));
    }
    // Catches a source that grew or shrank since it was inspected. A change that keeps the length
    // is left to the digest comparison below.
    if (total != inspected_size) {
      return fail(std::string("The selected file changed while it was being copied. Select it again."));
    }
    // The bytes must be flushed before the link gives them their lasting name, or a crash could
    // leave a managed name over incomplete content.
    if (::fsync(copy.fd()) != 0) return fail("Cannot flush managed evidence safely: " + os_text(errno));
    LEDVIK_TRY(std::string sha256, digest.finish());
    copy.close();
    // The digest was taken from the very pieces written to the copy, so a match covers what is
    // stored, not a separate read of the source.
    if (sha256 != expected) {
      return fail(std::string("The selected file changed after review. Select it again before importing."));
    }

    // The name depends on content and kind alone, so importing the same sheet again leads to the
    // same path. The user's own file name survives only in the returned record.
    const fs::path managed =
        evidence / (std::string(managed_evidence_prefix) + sha256 + "." + std::string(managed_extension(kind)));
    StoredEvidence stored{original_filename, path_text(managed), sha256, total, false};
    if (hooks.before_publish) hooks.before_publish();
    // Unlike a rename, link fails with EEXIST when the name is taken, so existing evidence cannot
    // be replaced. It needs both names on one filesystem, which is why the copy is made in the
    // evidence folder itself.
    if (::link(copy.path().c_str(), managed.c_str()) == 0) return stored;
    if (errno != EEXIST) return fail("Cannot finalize managed evidence safely: " + os_text(errno));
    LEDVIK_TRY(Copied existing, verify_existing(managed));
    // A file named by this digest but with other content has been altered or damaged. It is left
    // as it is and the import is refused.
    if (existing.sha256 != sha256 || existing.size != total) {
      return fail(std::string("Existing managed evidence failed its integrity check; nothing was overwritten."));
    }
    stored.already_existed = true;
    return stored;
  });
}

}  // namespace evidence_parts
}  // namespace


// Reads the process id out of a temporary copy's name: ".incoming-4321-170-0.tmp" leaves
// "4321-170-0" and gives 4321. Any name that departs from the pattern gives no owner, managed
// evidence included. Changes to the stem in reserve_temporary must be matched here.
std::optional<std::uint64_t> incoming_copy_owner(std::string_view entry_name) {
  constexpr std::string_view suffix = ".tmp";
  if (!entry_name.starts_with(evidence_parts::incoming_prefix) || !entry_name.ends_with(suffix)) return std::nullopt;
  std::string_view rest = entry_name.substr(evidence_parts::incoming_prefix.size());
  // The prefix ends in a dash, which the suffix does not contain, so the two cannot overlap and
  // the rest is always long enough to cut.
  rest.remove_suffix(suffix.size());
  // <pid>-<stamp>-<attempt>, each one or more digits.
  std::uint64_t pid = 0;
  int numbers = 0;
  std::size_t digits = 0;
  // Goes one step past the end, so the last number is closed by the same branch as those followed
  // by a dash.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '-') {
      // Nineteen digits fit in 64 bits whatever their value, so an accepted id has not overflowed.
      // Zero digits means a doubled, leading or trailing dash, or an empty rest.
      if (digits == 0 || digits > 19) return std::nullopt;
      ++numbers;
      digits = 0;
      continue;
    }
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    if (numbers == 0) pid = pid * 10 + static_cast<std::uint64_t>(rest[i] - '0');
    ++digits;
  }
  // Both "12-34" and "12-34-0-1" are refused: the first closes two numbers, the second four.
  if (numbers != 3) return std::nullopt;
  return pid;
}

// Judges by name alone and opens nothing, so callers still have to check the signature. A missing
// extension or a name that is not UTF-8 gives Other.
EvidenceKind evidence_kind_from_extension(const fs::path& path) {
  const std::string extension = evidence_parts::extension_of(path);
  if (extension == "pdf") return EvidenceKind::Pdf;
  if (extension == "jpg" || extension == "jpeg") return EvidenceKind::Jpeg;
  if (extension == "png") return EvidenceKind::Png;
  return EvidenceKind::Other;
}

Result<std::string> read_returned_sheet_pdf(const fs::path& source) {
  if (evidence_kind_from_extension(source) != EvidenceKind::Pdf) {
    return fail(std::string("Choose a PDF file for the returned weekly-sheet import."));
  }
  LEDVIK_TRY(std::string bytes, evidence_parts::read_chosen_file(source, evidence_parts::pdf_read_texts));
  if (!evidence_parts::starts_with_signature(bytes, EvidenceKind::Pdf)) return fail(std::string(evidence_parts::pdf_signature_text));
  return bytes;
}

// Takes a PDF as well as a photo, despite its name; a PDF skips the pixel check below.
Result<std::string> read_returned_sheet_image(const fs::path& source) {
  LEDVIK_TRY(EvidenceKind kind, evidence_parts::returned_sheet_kind(source));
  LEDVIK_TRY(std::string bytes, evidence_parts::read_chosen_file(source, evidence_parts::file_read_texts));
  if (!evidence_parts::starts_with_signature(bytes, kind)) {
    return fail(std::string(kind == EvidenceKind::Pdf ? evidence_parts::pdf_signature_text : evidence_parts::photo_signature_text));
  }
  // The page decodes the photo: one that declares more pixels than it may
  // draw never reaches it.
  if (kind != EvidenceKind::Pdf) {
    LEDVIK_TRY_VOID(check_photo_size(bytes, kind, text::with_broken_utf8_replaced(source.filename().string())));
  }
  return bytes;
}

// Passing Pdf as the expected kind makes a name like "sheet.png" fail with the format mismatch
// text before anything is copied.
Result<StoredEvidence> store_returned_sheet_pdf(const fs::path& data_dir, std::string_view entity_id,
                                                const fs::path& source, std::string_view expected_sha256,
                                                const EvidenceStoreHooks& hooks) {
  return evidence_parts::store_returned_sheet(data_dir, entity_id, source, expected_sha256, EvidenceKind::Pdf, hooks);
}

// Refuses PDFs and unsupported names before taking the lock. No expected kind is passed on, since
// JPEG and PNG are both welcome and the store works out which from the same name.
Result<StoredEvidence> store_returned_sheet_image(const fs::path& data_dir, std::string_view entity_id,
                                                  const fs::path& source, std::string_view expected_sha256,
                                                  const EvidenceStoreHooks& hooks) {
  const EvidenceKind kind = evidence_kind_from_extension(source);
  if (kind == EvidenceKind::Pdf) return fail(std::string("Use the PDF evidence store for PDF files."));
  if (kind != EvidenceKind::Jpeg && kind != EvidenceKind::Png) {
    return fail(std::string("Choose a JPEG or PNG photo for this weekly-sheet evidence store."));
  }
  return evidence_parts::store_returned_sheet(data_dir, entity_id, source, expected_sha256, std::nullopt, hooks);
}

}  // namespace ledvik::fuel_register
