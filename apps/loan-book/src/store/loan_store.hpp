#pragma once
// The loan store on disk: `loans.json`, its backup `loans.json.bak`, the
// lock file `.ledvik-loans.lock` and the preserved damaged copies in
// `corrupt/`, all in the data folder `com.ledvik.loanbook`.
//
// The page owns the document: these operations read it only as far as
// telling a loan store a save wrote from one that does not read (its
// `revision`, its schema version and the kinds of its top-level members). Every failure is the sentence the page shows,
// and leaves every file as it was (a failed write or flush may leave its
// temporary file behind, never a half-written target).
//
//   LEDVIK_TRY(fs::path folder, loan_store_folder(roaming));
//   LEDVIK_TRY_VOID(write_loan_store_if_revision(folder, 5, text));  // "LOAN_STORE_REVISION_CONFLICT" when not 5

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::loan_book {

inline constexpr std::string_view data_folder_name = "com.ledvik.loanbook";
inline constexpr std::string_view active_file_name = "loans.json";
inline constexpr std::string_view backup_file_name = "loans.json.bak";
inline constexpr std::string_view lock_file_name = ".ledvik-loans.lock";
inline constexpr std::string_view corrupt_folder_name = "corrupt";
inline constexpr std::string_view revision_conflict = "LOAN_STORE_REVISION_CONFLICT";

// Far above any loan book (64 MiB); a store file larger than this is refused
// from its size, not read: read whole it would cost the program and its page
// several times its size. No store file is written larger: the write fails
// with store_too_large_text() before it touches anything.
inline constexpr std::uint64_t store_file_limit = std::uint64_t{64} << 20;
[[nodiscard]] std::string store_too_large_text();

// The roaming application-data folder, or why it cannot be named.
using RoamingFolder = std::function<Result<std::filesystem::path, std::string>()>;

// The platform's roaming folder.
[[nodiscard]] Result<std::filesystem::path, std::string> roaming_folder();

// The data folder under the roaming one, created with its parents.
[[nodiscard]] Result<std::filesystem::path, std::string> loan_store_folder(const RoamingFolder& roaming);

struct LoanStoreTexts {
  std::optional<std::string> active;
  std::optional<std::string> backup;
};

[[nodiscard]] Result<LoanStoreTexts, std::string> read_loan_store(const std::filesystem::path& folder);

// Replaces `loans.json` with `raw` when its stored revision is `expected`
// (0: the window read none, which holds only while no store is stored),
// through the program kit's save guard: the check, keeping the stored text
// as `loans.json.bak` and the write are one step under the lock every
// process saving or reading the store takes (and `.ledvik-loans.lock`, the
// launcher's sign of a loan book saving, is held around it). A stored text
// that does not read as a loan store (no revision a save wrote, not JSON, a
// member of the wrong kind) is never kept as the backup: it is replaced
// only when a byte-identical copy of it lies in `corrupt/` (the page
// preserves a damaged text before it restores the backup over it);
// otherwise the write is refused. A `raw` that would not read is refused.
[[nodiscard]] Result<void, std::string> write_loan_store_if_revision(const std::filesystem::path& folder,
                                                                    std::uint64_t expected, std::string_view raw);

// Writes `raw` as the backup under the same locks; refused, writing nothing,
// when it does not read as a loan store. (The save keeps the backup itself;
// this is the plain browser's way, kept for a page that asks.)
[[nodiscard]] Result<void, std::string> write_loan_store_backup(const std::filesystem::path& folder,
                                                               std::string_view raw);

// Keeps `raw` in corrupt/ as loans.json.corrupt or, while that holds other
// text, the first free of loans.json.corrupt-2, -3 ...: a copy kept before is
// never replaced, and a copy already holding the same text is the answer
// itself. Under the store's lock. Gives the name chosen.
[[nodiscard]] Result<std::string, std::string> preserve_corrupt_loan_store(const std::filesystem::path& folder,
                                                                          std::string_view raw);

// ---- Behind the operations --------------------------------------------------

// The temporary file beside a target: its last extension replaced by `tmp`
// (`loans.tmp`, `loans.json.tmp` for the backup), `.tmp` appended to a name
// without one or with a leading dot only.
[[nodiscard]] std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Flushes an open file to the disk: 0, or the system's error number.
using FlushFile = std::function<int(int fd)>;

// The store's atomic write of `text` to `target`: temporary file, all bytes,
// flush, rename over the target, flush of the folder. `flush` stands in for
// the system's in tests.
[[nodiscard]] Result<void, std::string> write_store_text_atomically(const std::filesystem::path& target,
                                                                   std::string_view text,
                                                                   const FlushFile& flush = {});

}  // namespace ledvik::loan_book
