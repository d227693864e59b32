// GCC 12 warns, wrongly, that an optional document moved into a result may
// be read uninitialised; the state must be set before the standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "lib/workbook_file.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::vat_desk {

namespace fs = std::filesystem;

namespace {


fs::path sibling(const fs::path& active, std::string_view suffix) {
  return fs::path(active.string() + "." + std::string(suffix));
}

// The layout number a document names, when it names one as a number.
std::optional<double> layout_number(const json::Value& document) {
  const json::Value* value = document.find("version");
  if (value == nullptr) return std::nullopt;
  if (const auto* u = value->as_unsigned()) return static_cast<double>(*u);
  if (const auto* i = value->as_signed()) return static_cast<double>(*i);
  if (const auto* d = value->as_float()) return *d;
  return std::nullopt;
}

// A member the workbook's reader takes as a list of records: absent, or a
// list holding only records.
std::optional<std::string> list_of_records_fault(const json::Value& holder, std::string_view member,
                                                 const std::string& whose) {
  const json::Value* list = holder.find(member);
  if (list == nullptr) return std::nullopt;
  const json::Array* entries = list->as_array();
  if (entries == nullptr) return "the " + std::string(member) + " of " + whose + " are not a list";
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if (!(*entries)[i].is_object()) {
      return "entry " + std::to_string(i + 1) + " of the " + std::string(member) + " of " + whose + " is not a record";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> workbook_shape_fault(const json::Value& document) {
  if (document.is_null()) return std::string("it holds null in place of a workbook");
  if (document.is_array()) return std::string("it holds a list in place of a workbook");
  if (!document.is_object()) return std::string("it holds a single value in place of a workbook");
  const json::Value* clients = document.find("clients");
  const std::optional<double> layout = layout_number(document);
  if (layout && *layout > 2) return std::nullopt;  // a newer program's: see is_newer_workbook
  if (layout != 2.0) {
    // A single-client file of the first layout, which the page migrates.
    const json::Value* name = document.find("clientName");
    const json::Value* number = document.find("vatNumber");
    if (clients == nullptr && ((name != nullptr && name->is_text()) || (number != nullptr && number->is_text()))) {
      return std::nullopt;
    }
    return std::string("it is not a VAT Desk workbook of a layout this program reads");
  }
  if (clients == nullptr) return std::string("it has no list of clients");
  const json::Array* list = clients->as_array();
  if (list == nullptr) return std::string("its clients are not a list");
  for (std::size_t c = 0; c < list->size(); ++c) {
    const json::Value& client = (*list)[c];
    const std::string whose = "client " + std::to_string(c + 1);
    if (!client.is_object()) return whose + " is not a record";
    if (auto fault = list_of_records_fault(client, "periods", whose)) return fault;
    if (const json::Array* periods = client.find("periods") ? client.find("periods")->as_array() : nullptr) {
      for (std::size_t p = 0; p < periods->size(); ++p) {
        const std::string period = "period " + std::to_string(p + 1) + " of " + whose;
        for (std::string_view member : {"reconItems", "vat201ManualOverrides"}) {
          if (auto fault = list_of_records_fault((*periods)[p], member, period)) return fault;
        }
      }
    }
  }
  return std::nullopt;
}

bool is_newer_workbook(const json::Value& document) {
  const std::optional<double> layout = document.is_object() ? layout_number(document) : std::nullopt;
  return layout && *layout > 2;
}

namespace {

// One file read: its bytes when they could be read (a damaged file's copy
// is made from them), and its value or the sentence saying why not.
struct StoredRead {
  std::optional<std::string> bytes;
  Result<json::Value, std::string> value = fail(std::string());
};

StoredRead read_stored(const fs::path& path) {
  StoredRead out;
  const std::string shown = "'" + path.string() + "'";
  auto bytes = platform::read_regular_file(path, stored_document_limit);
  if (!bytes) {
    out.value = fail("Failed to read VAT Desk state " + shown + ": " + bytes.error().message);
    return out;
  }
  out.bytes = std::move(*bytes);
  if (!text::is_valid_utf8(*out.bytes)) {
    out.value = fail("Failed to read VAT Desk state " + shown + ": stream did not contain valid UTF-8");
    return out;
  }
  auto value = json::read_strict_json_value(*out.bytes);
  if (!value) {
    out.value = fail("VAT Desk state JSON is invalid in " + shown + ": " + value.error());
  } else if (auto fault = workbook_shape_fault(*value)) {
    out.value = fail("VAT Desk state " + shown + " is not a VAT Desk workbook: " + *fault + ".");
  } else {
    out.value = std::move(*value);
  }
  return out;
}

bool is_present(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

Result<void, std::string> remove_stale_temporary(const fs::path& active) {
  const fs::path stale = active.parent_path() / stale_temporary_name;
  if (!is_present(stale)) return ok();
  std::error_code error;
  fs::remove(stale, error);
  if (error) return fail("Cannot remove stale VAT Desk temporary file '" + stale.string() + "': " + error.message());
  return ok();
}

Result<void, std::string> write_value(const fs::path& target, const json::Value& value) {
  auto written = files::write_json_atomic(target, value);
  if (!written) return fail(std::move(written.error()));
  return ok();
}

std::string too_large_clause() {
  return "the workbook would be larger than " + std::to_string(stored_document_limit >> 20) +
         " MiB, the largest VAT Desk file the program reads; nothing was changed.";
}

// The text a workbook is stored as, held to the limit it is read back with.
Result<std::string, std::string> workbook_file_text(const json::Value& workbook) {
  auto text = json::to_pretty_text(workbook);
  if (!text) return fail("Serialisation error: " + text.error());
  if (text->size() > stored_document_limit) return fail(too_large_clause());
  return std::move(*text);
}

// The text a backup is restored with: the text a save writes, held to the
// same limit. A backup within the limit may still be written larger (one
// kept compact is pretty-printed).
Result<std::string, std::string> restored_text(const json::Value& kept) {
  auto text = workbook_file_text(kept);
  if (!text) return fail("VAT Desk could not restore the last valid backup: " + text.error());
  return std::move(*text);
}

Result<void, std::string> write_text(const fs::path& target, const std::string& text) {
  auto written = files::write_file_atomic(target, text);
  if (!written) return fail(std::move(written.error()));
  return ok();
}

// Keeps the damaged active file as `.corrupt` before the backup replaces it.
Result<void, std::string> preserve_corrupt(const fs::path& active, const StoredRead& damaged) {
  const fs::path corrupt = sibling(active, "corrupt");
  if (damaged.bytes) {
    auto kept = files::write_file_atomic(corrupt, *damaged.bytes);
    if (!kept) return fail("Cannot preserve corrupt VAT Desk state before recovery: " + kept.error());
    return ok();
  }
  // A file refused unread (past the limit) is moved aside whole rather than copied.
  std::error_code error;
  fs::rename(active, corrupt, error);
  if (error) return fail("Cannot preserve corrupt VAT Desk state before recovery: " + error.message());
  return ok();
}

Result<LoadReply, std::string> load_under_lock(const fs::path& active) {
  LEDVIK_TRY_VOID(remove_stale_temporary(active));
  const fs::path backup = sibling(active, "bak");
  if (is_present(active)) {
    StoredRead current = read_stored(active);
    if (current.value) {
      return LoadReply{std::move(*current.value), std::nullopt, false, revision_of(current.bytes.value_or(""))};
    }
    const std::string active_error = current.value.error();
    if (!is_present(backup)) {
      return fail("VAT Desk could not open the saved file and no valid backup is available. " + active_error);
    }
    StoredRead kept = read_stored(backup);
    if (!kept.value) {
      return fail("VAT Desk could not open the saved file or its backup. Active error: " + active_error +
                  " Backup error: " + kept.value.error());
    }
    // Checked before anything is touched, as a save is: a restored file
    // larger than is read back would not open again.
    LEDVIK_TRY(std::string restored, restored_text(*kept.value));
    LEDVIK_TRY_VOID(preserve_corrupt(active, current));
    LEDVIK_TRY_VOID(write_text(active, restored));
    return LoadReply{std::move(*kept.value),
                     "The saved VAT Desk file was damaged. Ledvik restored the last valid backup and preserved the "
                     "damaged file as '" +
                         sibling(active, "corrupt").string() + "'.",
                     true, revision_of(restored)};
  }
  if (!is_present(backup)) return LoadReply{};
  StoredRead kept = read_stored(backup);
  if (!kept.value) return fail(std::move(kept.value.error()));
  LEDVIK_TRY(std::string restored, restored_text(*kept.value));
  LEDVIK_TRY_VOID(write_text(active, restored));
  return LoadReply{std::move(*kept.value), "The active VAT Desk file was missing. Ledvik restored the last valid backup.",
                   true, revision_of(restored)};
}

std::string unreadable_file_refusal(const std::string& why) {
  return "Nothing was saved: the saved VAT Desk file could not be read as a workbook, so it was kept as it is "
         "and not replaced. Close and reopen VAT Desk to recover it. " + why;
}

Result<std::string, std::string> save_under_lock(const fs::path& active, const json::Value& workbook,
                                                 const std::optional<std::string>& expected) {
  std::optional<std::string> fault = workbook_shape_fault(workbook);
  if (!fault && is_newer_workbook(workbook)) fault = "it is of a newer layout than this program writes";
  if (fault) {
    return fail("Failed to save VAT Desk state safely: the window sent no VAT Desk workbook (" + *fault +
                "); nothing was changed.");
  }
  // A workbook is never written larger than a stored one is read: it would
  // not open again, and the next start would put the backup in its place.
  auto text = workbook_file_text(workbook);
  if (!text) return fail("Failed to save VAT Desk state safely: " + text.error());
  std::error_code error;
  fs::create_directories(active.parent_path(), error);
  if (error) return fail("Cannot create workbook folder: " + error.message());
  LEDVIK_TRY_VOID(remove_stale_temporary(active));
  // Another window's save shows as a file of another revision. A file that
  // is gone, or cannot be read, is left to the steps below.
  if (expected && is_present(active)) {
    auto bytes = platform::read_regular_file(active, stored_document_limit);
    if (bytes && revision_of(*bytes) != *expected) return fail(stale_save_text());
  }
  if (is_present(active)) {
    // A file that does not read as a workbook is never written over, nor
    // moved into the backup's place: the backup stays the last one that read.
    StoredRead current = read_stored(active);
    if (!current.value) return fail(unreadable_file_refusal(current.value.error()));
    if (is_newer_workbook(*current.value)) {
      return fail("Nothing was saved: the saved VAT Desk file '" + active.string() +
                  "' was made by a newer version of Ledvik, so it was kept as it is and not replaced.");
    }
    auto kept = write_value(sibling(active, "bak"), *current.value);
    if (!kept) return fail("Cannot preserve the prior valid VAT Desk backup: " + kept.error());
  }
  auto saved = files::write_file_atomic(active, *text);
  if (!saved) return fail("Failed to save VAT Desk state safely: " + saved.error());
  return revision_of(*text);
}

// The first free name `<file>.damaged-<n>` beside a file.
fs::path set_aside_name(const fs::path& file) {
  for (int n = 1;; ++n) {
    fs::path candidate = sibling(file, "damaged-" + std::to_string(n));
    if (!is_present(candidate)) return candidate;
  }
}

Result<std::string, std::string> set_aside_under_lock(const fs::path& active) {
  const fs::path backup = sibling(active, "bak");
  std::vector<std::pair<fs::path, fs::path>> moves;
  for (const fs::path& file : {active, backup}) {
    if (!is_present(file)) continue;
    StoredRead read = read_stored(file);
    if (!read.value || is_newer_workbook(*read.value)) moves.emplace_back(file, fs::path());
  }
  if (moves.empty() || (moves.front().first != active && is_present(active))) {
    return fail(std::string("Nothing was set aside: the saved VAT Desk file reads as a workbook. Close and reopen VAT "
                            "Desk to open it."));
  }
  std::string kept;
  for (auto& [from, to] : moves) {
    to = set_aside_name(from);
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
      return fail("Cannot keep the unreadable VAT Desk file '" + from.string() + "' under another name: " +
                  error.message() + (kept.empty() ? " Nothing was moved." : " Already kept: " + kept));
    }
    kept += (kept.empty() ? "'" : ", '") + to.string() + "'";
  }
  return "The unreadable VAT Desk file" + std::string(moves.size() > 1 ? "s were" : " was") + " kept as " + kept +
         ". A new workbook starts in '" + active.string() + "' with the first client you create.";
}

}  // namespace

Result<std::string, std::string> set_aside_vat_workbook(const RoamingFolder& roaming, StorageLock& lock) {
  LEDVIK_TRY(fs::path active, active_workbook_path(roaming));
  return lock.run<std::string>([&] { return set_aside_under_lock(active); });
}

std::string revision_of(std::string_view bytes) { return core::source_sha256_hex(bytes).value_or(std::string()); }

std::string stale_save_text() {
  return "Another VAT Desk window saved this workbook since this window opened it, so nothing was saved here and "
         "the other window's work is kept. Your changes are kept in this window: note them, then close this window "
         "and reopen VAT Desk to see the saved workbook and enter them again.";
}

std::string workbook_too_large_text() {
  return "Failed to save VAT Desk state safely: " + too_large_clause();
}

Result<fs::path, std::string> roaming_folder() {
  std::optional<fs::path> folder = platform::roaming_app_data();
  if (!folder) return fail(std::string("the roaming application-data folder cannot be named"));
  return *folder;
}

StorageLock& storage_lock() {
  static StorageLock lock;
  return lock;
}

Result<fs::path, std::string> active_workbook_path(const RoamingFolder& roaming) {
  auto root = roaming();
  if (!root) return fail("Cannot resolve app data directory: " + root.error());
  const fs::path folder = *root / data_folder_name;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Cannot create app data directory: " + error.message());
  return folder / active_file_name;
}

void remove_abandoned_temporaries(const RoamingFolder& roaming) {
  if (auto active = active_workbook_path(roaming)) files::remove_stale_temporaries_in(active->parent_path());
}

Result<LoadReply, std::string> load_vat_workbook(const RoamingFolder& roaming, StorageLock& lock) {
  LEDVIK_TRY(fs::path active, active_workbook_path(roaming));
  return lock.run<LoadReply>([&] { return load_under_lock(active); });
}

Result<std::string, std::string> save_vat_workbook(const RoamingFolder& roaming, StorageLock& lock,
                                                   const json::Value& workbook,
                                                   const std::optional<std::string>& expected) {
  LEDVIK_TRY(fs::path active, active_workbook_path(roaming));
  return lock.run<std::string>([&] { return save_under_lock(active, workbook, expected); });
}

Result<std::string, std::string> load_reply_json(const LoadReply& reply) {
  std::string workbook = "null";
  if (reply.workbook) {
    auto text = json::to_compact_text(*reply.workbook);
    if (!text) return fail("Serialisation error: " + text.error());
    workbook = std::move(*text);
  }
  const std::string notice = reply.recovery_notice ? platform::json_quote(*reply.recovery_notice) : "null";
  const std::string revision = reply.revision ? platform::json_quote(*reply.revision) : "null";
  return R"({"workbook":)" + workbook + R"(,"recoveryNotice":)" + notice + R"(,"recoveredFromBackup":)" +
         (reply.recovered_from_backup ? "true" : "false") + R"(,"revision":)" + revision + "}";
}

}  // namespace ledvik::vat_desk
