#include "store/loan_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::loan_book {

namespace fs = std::filesystem;

namespace {

constexpr int corrupt_copies = 20;

std::string os_error(int error) { return std::generic_category().message(error); }

// A failure of the disk itself, in words: a full disk (or a used-up quota)
// is said to be one, with what to do.
std::string disk_failure(std::string_view step, int error) {
  if (error == ENOSPC || error == EDQUOT) {
    return std::string(step) + ": the disk is full. Free some space on it, then save again. No data was saved.";
  }
  return std::string(step) + ": " + os_error(error) + ". No data was saved.";
}

std::string corrupt_name(int index) {
  std::string name = std::string(active_file_name) + ".corrupt";
  if (index > 0) name += "." + std::to_string(index);
  return name;
}

// The reading rule: nothing when the file or its folder is not there.
Result<std::optional<std::string>, std::string> read_store_file(const fs::path& path) {
  auto text = platform::read_regular_file(path, store_file_limit);
  if (text) return std::optional<std::string>(std::move(*text));
  if (text.error().kind == platform::ReadFailure::NotFound) return std::optional<std::string>();
  return fail("Cannot read " + path.string() + ": " + text.error().message + ". No data was changed.");
}

Result<void, std::string> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(disk_failure("Cannot write the Loan Book document", errno));
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return ok();
}

void flush_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Whether `text` is kept byte for byte in one of the corrupt copies.
Result<bool, std::string> preserved_copy_exists(const fs::path& folder, std::string_view text) {
  for (int i = 0; i < corrupt_copies; ++i) {
    LEDVIK_TRY(std::optional<std::string> copy,
               read_store_file(folder / corrupt_folder_name / corrupt_name(i)));
    if (copy && *copy == text) return true;
  }
  return false;
}

// The stored text's top-level revision when it is an unsigned whole number.
// The strict scan judges the whole text once without building it (a
// repeated key is refused as the reader refuses it); then the top-level
// members are walked only up to `revision`, which the scan has made sure is
// there at most once, and only its own text is read.
Result<std::optional<std::uint64_t>, std::string> stored_revision(std::string_view stored) {
  if (auto checked = json::scan_strict_json(stored); !checked) return fail(std::move(checked.error()));
  json::Lexer lexer(stored);
  lexer.skip_white_space();
  if (lexer.at_end() || lexer.peek() != '{') return std::optional<std::uint64_t>();
  lexer.advance();
  for (;;) {
    lexer.skip_white_space();
    std::string name;
    if (lexer.at_end() || lexer.peek() != '"' || !lexer.read_text(name)) return std::optional<std::uint64_t>();
    lexer.skip_white_space();
    if (lexer.at_end() || lexer.peek() != ':') return std::optional<std::uint64_t>();
    lexer.advance();
    lexer.skip_white_space();
    const char* start = lexer.cursor();
    if (!json::scan_value_at(lexer, 1, json::ReadOptions{}, name)) return std::optional<std::uint64_t>();
    if (name == "revision") {
      auto value = json::read_strict_json_value(
          std::string_view(start, static_cast<std::size_t>(lexer.cursor() - start)));
      const std::uint64_t* number = value ? value->as_unsigned() : nullptr;
      return number ? std::optional<std::uint64_t>(*number) : std::optional<std::uint64_t>();
    }
    lexer.skip_white_space();
    if (lexer.at_end() || lexer.peek() != ',') return std::optional<std::uint64_t>();
    lexer.advance();
  }
}

// Step 7's check of the stored text: ok to replace, or the refusal.
Result<void, std::string> check_stored(const fs::path& folder, const std::string& stored, std::uint64_t expected) {
  auto revision = stored_revision(stored);
  if (!revision || !*revision) {
    LEDVIK_TRY(bool preserved, preserved_copy_exists(folder, stored));
    if (preserved) return ok();
    if (!revision) return fail("The stored Loan Book document is not readable JSON: " + revision.error());
    return fail(std::string("The stored Loan Book document has no revision."));
  }
  if (**revision != expected) return fail(std::string(revision_conflict));
  return ok();
}

std::mutex& store_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

Result<fs::path, std::string> roaming_folder() {
  std::optional<fs::path> folder = platform::roaming_app_data();
  if (!folder) return fail(std::string("the roaming application-data folder cannot be named"));
  return *folder;
}

Result<fs::path, std::string> loan_store_folder(const RoamingFolder& roaming) {
  auto root = roaming();
  if (!root) return fail("Cannot resolve the Loan Book data directory: " + root.error());
  const fs::path folder = *root / data_folder_name;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create the Loan Book data directory: " + error.message());
  return folder;
}

Result<LoanStoreTexts, std::string> read_loan_store(const fs::path& folder) {
  LoanStoreTexts texts;
  LEDVIK_TRY(texts.active, read_store_file(folder / active_file_name));
  LEDVIK_TRY(texts.backup, read_store_file(folder / backup_file_name));
  return texts;
}

std::string store_too_large_text() {
  return "The Loan Book document would be larger than " + std::to_string(store_file_limit >> 20) +
         " MiB, the largest Loan Book file the program reads. No data was saved.";
}

fs::path temporary_sibling(const fs::path& target) {
  const std::string name = target.filename().string();
  const auto dot = name.rfind('.');
  const std::string temporary = (dot == std::string::npos || dot == 0) ? name + ".tmp" : name.substr(0, dot) + ".tmp";
  return target.parent_path() / temporary;
}

Result<void, std::string> write_store_text_atomically(const fs::path& target, std::string_view text,
                                                      const FlushFile& flush) {
  // Nothing is written larger than a store file is read: it would not open again.
  if (text.size() > store_file_limit) return fail(store_too_large_text());
  const fs::path folder = target.parent_path();
  if (folder.empty()) return fail(std::string("Cannot resolve the Loan Book folder."));
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create " + folder.string() + ": " + error.message() + ". No data was saved.");

  const fs::path temporary = temporary_sibling(target);
  int fd = -1;
  do {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail("Cannot open a temporary file to save into: " + os_error(errno) + ". No data was saved.");

  // A refused write or flush leaves no temporary file behind.
  if (auto wrote = write_all(fd, text); !wrote) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return wrote;
  }
  const int flushed = flush ? flush(fd) : (::fsync(fd) == 0 ? 0 : errno);
  if (flushed != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(disk_failure("Cannot flush the Loan Book document to disk", flushed));
  }
  ::close(fd);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renamed = errno;
    ::unlink(temporary.c_str());
    return fail("Cannot replace the Loan Book document: " + os_error(renamed) + ". No data was saved.");
  }
  // The rename itself survives a power cut only once the folder is flushed.
  flush_folder(folder);
  return ok();
}

Result<void, std::string> write_loan_store_if_revision(const fs::path& folder, std::uint64_t expected,
                                                       std::string_view raw) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create the Loan Book folder for locking: " + error.message());

  // A std::mutex is never left broken by a failed holder: the guard always
  // releases it, so the "lock unavailable" case cannot arise here. The lock
  // file is unlocked and closed, then the process lock released, as the two
  // guards end, on success and on every failure.
  std::lock_guard process_lock(store_mutex());
  auto lock = platform::wait_for_exclusive_lock(folder / lock_file_name);
  if (!lock) return fail("Cannot acquire the Loan Book cross-process lock: " + lock.error().message);

  const fs::path active = folder / active_file_name;
  LEDVIK_TRY(std::optional<std::string> stored, read_store_file(active));
  if (stored) LEDVIK_TRY_VOID(check_stored(folder, *stored, expected));
  return write_store_text_atomically(active, raw);
}

Result<void, std::string> write_loan_store_backup(const fs::path& folder, std::string_view raw) {
  return write_store_text_atomically(folder / backup_file_name, raw);
}

Result<std::string, std::string> preserve_corrupt_loan_store(const fs::path& folder, std::string_view raw) {
  const fs::path evidence = folder / corrupt_folder_name;
  std::error_code error;
  fs::create_directories(evidence, error);
  if (error) return fail("Cannot create the Loan Book evidence folder: " + error.message());
  std::string chosen = corrupt_name(corrupt_copies - 1);
  for (int i = 0; i < corrupt_copies; ++i) {
    std::error_code probe;
    if (!fs::exists(fs::symlink_status(evidence / corrupt_name(i), probe))) {
      chosen = corrupt_name(i);
      break;
    }
  }
  LEDVIK_TRY_VOID(write_store_text_atomically(evidence / chosen, raw));
  return chosen;
}

}  // namespace ledvik::loan_book
