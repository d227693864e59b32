#include "store/loan_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/papers/publication/damaged_copy.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/program_kit/stored_files/member_kinds.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::loan_book {

namespace fs = std::filesystem;

namespace {


std::string os_error(int error) { return std::generic_category().message(error); }

// A failure of the disk itself, in words: a full disk (or a used-up quota)
// is said to be one, with what to do.
std::string disk_failure(std::string_view step, int error) {
  if (error == ENOSPC || error == EDQUOT) {
    return std::string(step) + ": the disk is full. Free some space on it, then save again. No data was saved.";
  }
  return std::string(step) + ": " + os_error(error) + ". No data was saved.";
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
  // Every copy kept in `corrupt/`: "loans.json.corrupt" and the names after
  // it, as the kit's keeper gives them ("-2", "-3" ...) or as earlier
  // versions did (".1" ... ".19").
  const std::string base = std::string(active_file_name) + ".corrupt";
  std::error_code error;
  fs::directory_iterator entries(folder / corrupt_folder_name, error);
  if (error) return false;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return false;
    const std::string name = entries->path().filename().string();
    if (!name.starts_with(base)) continue;
    std::error_code sized;
    if (!entries->is_regular_file(sized) || entries->file_size(sized) != text.size()) continue;
    LEDVIK_TRY(std::optional<std::string> copy, read_store_file(entries->path()));
    if (copy && *copy == text) return true;
  }
  return false;
}

// The top-level revision of a text the strict scan accepted (so `revision`
// stands there at most once), when it is an unsigned whole number: the
// top-level members are walked only up to it, and only its own text is read.
std::optional<std::uint64_t> top_level_revision(std::string_view stored) {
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

// The members of a loan store each of the kind the page reads (the page's
// reader goes further still: it judges every loan and event).
constexpr program_kit::MemberRule store_rules[] = {
    {"updatedAt", program_kit::Leaf::Text},
    {"activeEntityId", program_kit::Leaf::TextOrNull},
    {"entities", program_kit::Leaf::ListOfRecords},
    {"counterparties", program_kit::Leaf::ListOfRecords},
    {"loans", program_kit::Leaf::ListOfRecords},
    {"auditEvents", program_kit::Leaf::ListOfRecords},
};

// Why a store text is not a loan store a save wrote, as the end of a
// sentence about it ("has no revision"); none when it is one.
std::optional<std::string> store_text_fault(std::string_view text) {
  // Judged from the text, building no value: a store is read whole only by the page.
  auto parts = json::scan_object_parts(text);
  if (!parts) return "is not readable JSON: " + parts.error();
  const auto member = [&](std::string_view name) -> std::optional<json::Value> {
    for (const json::MemberText& m : parts->members) {
      if (m.name == name) {
        auto value = json::read_strict_json_value(m.value);
        if (value) return std::move(*value);
      }
    }
    return std::nullopt;
  };
  const std::optional<json::Value> revision = parts->is_object ? member("revision") : std::nullopt;
  const std::uint64_t* counted = revision ? revision->as_unsigned() : nullptr;
  if (counted == nullptr || *counted == 0) return std::string("has no revision");
  const std::optional<json::Value> schema = member("schemaVersion");
  const std::uint64_t* version = schema ? schema->as_unsigned() : nullptr;
  if (version == nullptr || *version != 1) return std::string("is not a version 1 loan store");
  if (auto fault = program_kit::member_text_kind_fault(parts->members, store_rules, "the loan store")) {
    return "is not a loan store: " + *fault;
  }
  return std::nullopt;
}

program_kit::OwnFile own_store_file(const fs::path& folder) {
  return program_kit::OwnFile{folder / active_file_name, store_file_limit, store_text_fault,
                              folder / backup_file_name};
}

// The stored revision as the guard compares it: the number's digits.
// (Called only for stored texts the guard found to read.)
std::string revision_of_stored(const program_kit::StoredBytes& stored) {
  if (stored.empty() || !stored.front()) return {};
  const std::optional<std::uint64_t> revision = top_level_revision(*stored.front());
  return revision ? std::to_string(*revision) : std::string();
}

std::string save_failure_words(const fs::path& folder, const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  switch (failure.kind) {
    case SaveRefusal::Stale:
      return std::string(revision_conflict);
    case SaveRefusal::StoredDamaged:
      return "The stored Loan Book document " + failure.reason + ".";
    case SaveRefusal::WouldNotRead:
      return "The Loan Book document to save " + failure.reason + ". No data was saved.";
    case SaveRefusal::TooLarge:
      return store_too_large_text();
    case SaveRefusal::Composing:
      return failure.reason;
    case SaveRefusal::DiskFull:
      return "Cannot write the Loan Book document: the disk is full. Free some space on it, then save again. No data "
             "was saved.";
    case SaveRefusal::Failed:
      break;
  }
  if (failure.file && *failure.file == folder / backup_file_name) {
    return "Cannot keep the Loan Book backup: " + failure.reason + ". No data was saved.";
  }
  return "Cannot save the Loan Book document: " + failure.reason + ". No data was saved.";
}

// Runs a step of the store's own under the lock every save and read of it takes.
template <class T, class Step>
Result<T, std::string> under_guard_lock(const fs::path& folder, Step step) {
  return program_kit::answer_with_own_files_locked<T>(
      {own_store_file(folder)}, step,
      [&](const program_kit::SaveFailure& failure) { return save_failure_words(folder, failure); });
}

// The page's restore of its backup over a damaged text it has preserved
// byte for byte in `corrupt/`: the damaged text is not kept as the backup,
// and the restored text must read.
Result<bool, std::string> restore_over_preserved(const fs::path& folder, std::string_view raw) {
  return under_guard_lock<bool>(folder, [&]() -> Result<bool, std::string> {
    const fs::path active = folder / active_file_name;
    LEDVIK_TRY(std::optional<std::string> stored, read_store_file(active));
    if (!stored || !store_text_fault(*stored)) return false;  // changed since: the guard judges again
    LEDVIK_TRY(bool preserved, preserved_copy_exists(folder, *stored));
    if (!preserved) return false;
    if (raw.size() > store_file_limit) return fail(store_too_large_text());
    if (auto fault = store_text_fault(raw)) {
      return fail("The Loan Book document to save " + *fault + ". No data was saved.");
    }
    LEDVIK_TRY_VOID(write_store_text_atomically(active, raw));
    return true;
  });
}

// The launcher's sign that a loan book is saving: `.ledvik-loans.lock`,
// held around every write beside the guard's own lock.
Result<platform::FileLock, std::string> take_store_lock(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create the Loan Book folder for locking: " + error.message());
  auto lock = platform::wait_for_exclusive_lock(folder / lock_file_name);
  if (!lock) return fail("Cannot acquire the Loan Book cross-process lock: " + lock.error().message);
  return std::move(*lock);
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
  // Both texts as one save left them: read under the lock every save takes.
  return under_guard_lock<LoanStoreTexts>(folder, [&]() -> Result<LoanStoreTexts, std::string> {
    LoanStoreTexts texts;
    LEDVIK_TRY(texts.active, read_store_file(folder / active_file_name));
    LEDVIK_TRY(texts.backup, read_store_file(folder / backup_file_name));
    return texts;
  });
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
  // Nothing is written larger than a store file is read: it would not open again.
  if (raw.size() > store_file_limit) return fail(store_too_large_text());
  LEDVIK_TRY(platform::FileLock held, take_store_lock(folder));
  // Revision 0: the window read no store, which holds only while none is stored.
  const std::optional<std::string> read =
      expected == 0 ? std::optional<std::string>() : std::optional<std::string>(std::to_string(expected));
  auto saved = program_kit::save_own_file(own_store_file(folder), revision_of_stored, read,
                                          [&](const std::optional<std::string>&) -> Result<std::string, std::string> {
                                            return std::string(raw);
                                          });
  if (saved) return ok();
  if (saved.error().kind == program_kit::SaveRefusal::StoredDamaged) {
    LEDVIK_TRY(bool restored, restore_over_preserved(folder, raw));
    if (restored) return ok();
  }
  return fail(save_failure_words(folder, saved.error()));
}

Result<void, std::string> write_loan_store_backup(const fs::path& folder, std::string_view raw) {
  if (raw.size() > store_file_limit) return fail(store_too_large_text());
  // Only a text that reads is ever kept as the backup.
  if (auto fault = store_text_fault(raw)) {
    return fail("The Loan Book backup was not written: the document " + *fault + ". No data was changed.");
  }
  LEDVIK_TRY(platform::FileLock held, take_store_lock(folder));
  auto written = under_guard_lock<bool>(folder, [&]() -> Result<bool, std::string> {
    LEDVIK_TRY_VOID(write_store_text_atomically(folder / backup_file_name, raw));
    return true;
  });
  if (!written) return fail(std::move(written.error()));
  return ok();
}

Result<std::string, std::string> preserve_corrupt_loan_store(const fs::path& folder, std::string_view raw) {
  if (raw.size() > store_file_limit) return fail(store_too_large_text());
  const fs::path evidence = folder / corrupt_folder_name;
  std::error_code error;
  fs::create_directories(evidence, error);
  if (error) return fail("Cannot create the Loan Book evidence folder: " + error.message());
  // The free name is found and written under the lock, so two windows
  // preserving at once never write one copy over the other.
  return under_guard_lock<std::string>(folder, [&]() -> Result<std::string, std::string> {
    auto kept = papers::keep_damaged_copy(evidence / std::string(active_file_name), raw);
    if (!kept) {
      if (program_kit::is_disk_full_reason(kept.error())) {
        return fail(std::string("Cannot preserve the damaged Loan Book document: the disk is full. Free some space "
                                "on it, then try again. No data was changed."));
      }
      return fail("Cannot preserve the damaged Loan Book document: " + kept.error() + ". No data was changed.");
    }
    return kept->filename().string();
  });
}

}  // namespace ledvik::loan_book
