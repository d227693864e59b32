#pragma once
// The VAT workbook on disk: `vat-desk-workbook.json` in the folder
// `com.ledvik.vatdesk` of the roaming application-data folder, its backup
// `.bak` (the last valid document before the latest save), and `.corrupt`,
// the copy of a damaged active file kept just before the backup replaced it
// (a later damage is kept as `.corrupt-2`, `.corrupt-3` ..., so an earlier
// copy is never written over).
//
// The document's own members are the page's; a stored file (or a save) is
// a workbook only when the page's reader takes it as it is: an object of the
// current layout with a list of client records, their periods and those
// periods' items lists of records, each member it reads of the kind it
// reads (a year a whole number, a date text, a list a list), or a
// single-client file of the first layout. A file that parses but is not one
// is damaged, as a cut file is: the wrong member is named, and the file is
// recovered from its backup and kept as `.corrupt`, never saved over. It is read with
// the strict reader (a repeated key makes a file damaged) and written with
// the suite's atomic JSON write, keys in ascending order.
//
//   StorageLock lock;
//   LEDVIK_TRY(LoadReply reply, load_vat_workbook(roaming_folder, lock));
//
// Every failure is the one sentence the page shows; nothing after the
// failing step is done.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/storage_lock.hpp"

namespace ledvik::vat_desk {

// A stored workbook larger than this (64 MiB) is refused from its size,
// unread, as a damaged file is: read whole it would cost the program and its
// page several times its size.
inline constexpr std::uint64_t stored_document_limit = std::uint64_t{64} << 20;

inline constexpr std::string_view data_folder_name = "com.ledvik.vatdesk";
inline constexpr std::string_view active_file_name = "vat-desk-workbook.json";
inline constexpr std::string_view stale_temporary_name = "vat-desk-workbook.tmp";
inline constexpr std::string_view lock_unavailable_message = "VAT Desk storage lock is unavailable.";

// Why a document is not a VAT workbook in the outline above, in words; none
// when it is one.
// A document of a later layout (a newer program's) has no fault here: the
// page names it, and it is never saved over nor set aside unasked.
[[nodiscard]] std::optional<std::string> workbook_shape_fault(const json::Value& document);
// Whether the document names a layout later than this program writes.
[[nodiscard]] bool is_newer_workbook(const json::Value& document);

// The roaming application-data folder, or why it cannot be named.
using RoamingFolder = std::function<Result<std::filesystem::path, std::string>()>;

// The platform's roaming folder.
[[nodiscard]] Result<std::filesystem::path, std::string> roaming_folder();

// The process's own lock around every load and save (see the kit's lock),
// which turns a holder that ended abnormally into "VAT Desk storage lock is
// unavailable."; the lock between processes is the save guard's.
class StorageLock : public program_kit::StorageLock {
 public:
  StorageLock() : program_kit::StorageLock("VAT Desk") {}
};

// The process's lock.
[[nodiscard]] StorageLock& storage_lock();

struct LoadReply {
  std::optional<json::Value> workbook;  // none: a first start
  std::optional<std::string> recovery_notice;
  bool recovered_from_backup = false;
  // The revision of the active file as loaded (see revision_of); none when
  // there is no file.
  std::optional<std::string> revision{};
};

// A file's revision: the SHA-256 of its bytes in hex. A save names the
// revision its window read (none, or the empty text, when the window found
// no file); when the active file is there with another revision, or is there
// at all for a window that found none, another window saved since, and the
// save is refused with stale_save_text() so neither window's work is lost.
[[nodiscard]] std::string revision_of(std::string_view bytes);
[[nodiscard]] std::string stale_save_text();

// The reply as the page receives it: {workbook, recoveryNotice, recoveredFromBackup, revision}.
[[nodiscard]] Result<std::string, std::string> load_reply_json(const LoadReply& reply);

// The active file's path, its folder created with its parents.
[[nodiscard]] Result<std::filesystem::path, std::string> active_workbook_path(const RoamingFolder& roaming);

// As the program starts: deletes the temporary files that writes killed
// before their rename left beside the active file.
void remove_abandoned_temporaries(const RoamingFolder& roaming);

[[nodiscard]] Result<LoadReply, std::string> load_vat_workbook(const RoamingFolder& roaming, StorageLock& lock);
// Answers the saved file's revision. `expected`: the revision the window
// read (none or empty: it found no file). The check, the backup and the
// write are one step under the lock every process saving or loading the
// workbook takes; a stored file that does not read (to its leaves) is never
// written over nor kept as the backup.
[[nodiscard]] Result<std::string, std::string> save_vat_workbook(const RoamingFolder& roaming, StorageLock& lock,
                                                                const json::Value& workbook,
                                                                const std::optional<std::string>& expected = std::nullopt);
// The way on from a load that failed with no readable backup: the files
// that do not read as a workbook (the active file, and a backup that does
// not read either) are renamed `<name>.damaged-<n>` (the first free n),
// byte for byte, so the next load is a first start and nothing the
// program could not read is ever written over. Answers the sentence naming
// where they were kept; refused, with nothing moved, when the active file
// reads.
[[nodiscard]] Result<std::string, std::string> set_aside_vat_workbook(const RoamingFolder& roaming, StorageLock& lock);
// A workbook whose file would be larger than stored_document_limit is not
// saved: the active file and its backup stay as they were.
[[nodiscard]] std::string workbook_too_large_text();

}  // namespace ledvik::vat_desk
