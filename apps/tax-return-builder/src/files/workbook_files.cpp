#include "files/workbook_files.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::tax_return_builder {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view not_a_document_text =
    "Cannot parse workbook JSON: the file holds no tax workbook (its workbook member is not a record)";

TaxWorkbookSummary summary_of(TaxWorkbookFile file) {
  return {std::move(file.id),          std::move(file.entity_name), std::move(file.year_of_assessment),
          std::move(file.schema_version), std::move(file.created_at), std::move(file.updated_at)};
}

// The text a workbook file is written with: never larger than a stored
// workbook is read, for such a file would not open again.
Result<std::string, std::string> workbook_file_text(const json::Value& value) {
  auto text = json::to_pretty_text(value);
  if (!text) return fail("Serialisation error: " + text.error());
  if (text->size() > stored_workbook_limit) return fail(workbook_too_large_text());
  return std::move(*text);
}

// A file exists when its metadata can be read.
bool file_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && status.type() != fs::file_type::not_found;
}

bool is_id_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The summary text of a document member: the trimmed text, or the fallback
// when the member is not a text or is blank.
std::string summary_text(const json::Value& document, std::string_view member, std::string_view fallback) {
  const json::Value* value = document.find(member);
  const std::string* text = value != nullptr ? value->as_text() : nullptr;
  if (text == nullptr) return std::string(fallback);
  const std::string_view trimmed = text::trim_white_space(*text);
  return trimmed.empty() ? std::string(fallback) : std::string(trimmed);
}

// Copies an unreadable main file byte for byte to its `.corrupt` sibling,
// replacing an earlier copy, before anything is written over it.
Result<void, std::string> preserve_damaged(const fs::path& main) {
  const fs::path copy = sibling_path(main, "corrupt");
  auto bytes = platform::read_regular_file(main, stored_workbook_limit);
  if (bytes) {
    auto kept = files::write_file_atomic(copy, *bytes);
    if (!kept) return fail("Cannot preserve the damaged workbook before recovery: " + kept.error());
    return ok();
  }
  // A file refused unread (past the limit) is moved aside whole rather than copied.
  std::error_code error;
  fs::rename(main, copy, error);
  if (error) return fail("Cannot preserve the damaged workbook before recovery: " + error.message());
  return ok();
}

Result<void, std::string> restore_from(const fs::path& main, const TaxWorkbookFile& kept) {
  return write_file_atomically(main, records::record_to_value(kept));
}

}  // namespace

// ---- Paths ---------------------------------------------------------------------------

Result<fs::path, std::string> workbook_directory() {
  const std::optional<fs::path> roaming = platform::roaming_app_data();
  if (!roaming) {
    return fail(std::string(
        "Cannot resolve workbook directory: the roaming application-data folder cannot be named"));
  }
  return *roaming / program_identifier / workbook_folder_name;
}

void remove_abandoned_workbook_temporaries() {
  if (auto folder = workbook_directory()) files::remove_stale_temporaries_in(*folder);
}

Result<fs::path, std::string> workbook_path(const fs::path& folder, std::string_view id) {
  const std::string_view trimmed = text::trim_white_space(id);
  if (trimmed.empty()) return fail(std::string("Workbook id is required."));
  if (!std::all_of(trimmed.begin(), trimmed.end(), is_id_character)) {
    return fail(std::string("Workbook id contains unsupported characters."));
  }
  return folder / (std::string(trimmed) + std::string(workbook_extension));
}

fs::path sibling_path(const fs::path& path, std::string_view extension) {
  std::string name = path.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) name = "workbook";
  return path.parent_path() / (name + "." + std::string(extension));
}

// ---- Reading and writing one file -------------------------------------------------

Result<TaxWorkbookFile, std::string> read_workbook_file(const fs::path& path) {
  auto bytes = platform::read_regular_file(path, stored_workbook_limit);
  if (!bytes) return fail("Cannot read workbook: " + bytes.error().message);
  return parse_workbook_file(*bytes);
}

Result<TaxWorkbookFile, std::string> parse_workbook_file(std::string_view bytes) {
  if (!text::is_valid_utf8(bytes)) {
    return fail(std::string("Cannot parse workbook JSON: stream did not contain valid UTF-8"));
  }
  auto record = records::read_record_from_text<TaxWorkbookFile>(bytes);
  if (!record) return fail("Cannot parse workbook JSON: " + record.error());
  if (!record->workbook.is_object()) return fail(std::string(not_a_document_text));
  return std::move(*record);
}

std::string workbook_too_large_text() {
  return "the workbook file would be larger than " + std::to_string(stored_workbook_limit >> 20) +
         " MiB, the largest workbook file the program reads; nothing was changed.";
}

Result<void, std::string> write_file_atomically(const fs::path& path, const json::Value& value) {
  LEDVIK_TRY(std::string text, workbook_file_text(value));
  auto written = files::write_file_atomic(path, text);
  if (!written) return fail(std::move(written.error()));
  return ok();
}

TaxWorkbookFile build_workbook_record(std::optional<std::string> id, std::optional<std::string> created_at,
                                      json::Value document) {
  TaxWorkbookFile record;
  record.id = id ? std::move(*id) : new_workbook_id();
  const std::string now = timestamp_now();
  record.entity_name = summary_text(document, "companyName", "Demo");
  record.year_of_assessment = summary_text(document, "financialYearEnd", "Not set");
  record.schema_version = std::string(schema_version);
  record.created_at = created_at ? std::move(*created_at) : now;
  record.updated_at = now;
  record.workbook = std::move(document);
  return record;
}

Result<void, std::string> write_workbook_with_backup(const fs::path& folder, const TaxWorkbookFile& record) {
  LEDVIK_TRY(fs::path main, workbook_path(folder, record.id));
  if (!record.workbook.is_object()) {
    return fail("Cannot save workbook: the window sent no tax workbook (it is not a record); nothing was changed.");
  }
  // The new file's text first: one that cannot be kept leaves both files as they are.
  auto text = workbook_file_text(records::record_to_value(record));
  if (!text) return fail("Cannot serialise workbook: " + text.error());
  if (file_exists(main)) {
    if (auto prior = read_workbook_file(main)) {
      auto kept = write_file_atomically(sibling_path(main, "bak"), records::record_to_value(*prior));
      if (!kept) return fail("Cannot preserve the prior valid workbook backup: " + kept.error());
    } else {
      // An unreadable main file is never lost: its bytes are kept before the
      // new record replaces it, and the backup stays as it is.
      LEDVIK_TRY_VOID(preserve_damaged(main));
    }
  }
  auto written = files::write_file_atomic(main, *text);
  if (!written) return fail(std::move(written.error()));
  return ok();
}

// ---- The five operations ------------------------------------------------------------

Result<WorkbookList, std::string> list_workbooks(const fs::path& folder) {
  WorkbookList out;
  if (!file_exists(folder)) return out;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return fail("Cannot list tax workbooks: " + error.message());
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return fail("Cannot inspect tax workbook: " + error.message());
    const fs::path path = entries->path();
    const std::string name = path.filename().string();
    if (!text::is_valid_utf8(name) || !name.ends_with(workbook_extension)) continue;
    auto file = read_workbook_file(path);
    if (!file) {
      ++out.skipped_count;
      std::fprintf(stderr, "Skipping unreadable tax workbook '%s': %s\n", path.c_str(), file.error().c_str());
      DamagedWorkbook damaged{name.substr(0, name.size() - workbook_extension.size()), path.string(), file.error(), {}};
      const fs::path backup = sibling_path(path, "bak");
      if (file_exists(backup)) {
        if (auto kept = read_workbook_file(backup)) damaged.backup = summary_of(std::move(*kept));
      }
      out.damaged.push_back(std::move(damaged));
      continue;
    }
    out.workbooks.push_back(summary_of(std::move(*file)));
  }
  if (error) return fail("Cannot inspect tax workbook: " + error.message());
  std::stable_sort(out.workbooks.begin(), out.workbooks.end(),
                   [](const TaxWorkbookSummary& a, const TaxWorkbookSummary& b) { return a.updated_at > b.updated_at; });
  return out;
}

Result<TaxWorkbookFile, std::string> create_workbook(const fs::path& folder, json::Value document) {
  TaxWorkbookFile record = build_workbook_record(std::nullopt, std::nullopt, std::move(document));
  LEDVIK_TRY_VOID(write_workbook_with_backup(folder, record));
  return record;
}

Result<TaxWorkbookFile, std::string> load_workbook(const fs::path& folder, std::string_view id) {
  LEDVIK_TRY(fs::path main, workbook_path(folder, id));
  const fs::path backup = sibling_path(main, "bak");
  const std::string shown(id);
  if (file_exists(main)) {
    auto current = read_workbook_file(main);
    if (current) return std::move(*current);
    const std::string active_error = current.error();
    if (!file_exists(backup)) {
      return fail("Tax workbook '" + shown + "' could not be opened and no valid backup is available. " +
                  active_error);
    }
    auto kept = read_workbook_file(backup);
    if (!kept) {
      return fail("Tax workbook '" + shown + "' could not be opened and its backup is also unreadable. Active error: " +
                  active_error + " Backup error: " + kept.error());
    }
    LEDVIK_TRY_VOID(preserve_damaged(main));
    LEDVIK_TRY_VOID(restore_from(main, *kept));
    std::fprintf(stderr,
                 "Tax workbook '%s' was damaged; restored the last valid backup and preserved the damaged file as "
                 "'%s'.\n",
                 shown.c_str(), sibling_path(main, "corrupt").c_str());
    return std::move(*kept);
  }
  if (!file_exists(backup)) return fail("Tax workbook '" + shown + "' was not found.");
  LEDVIK_TRY(TaxWorkbookFile kept, read_workbook_file(backup));
  LEDVIK_TRY_VOID(restore_from(main, kept));
  std::fprintf(stderr, "Tax workbook '%s' was missing; restored the last valid backup from '%s'.\n", shown.c_str(),
               backup.c_str());
  return kept;
}

std::string stale_save_text() {
  return "Another Tax Return Builder window saved this workbook since this window opened it, so nothing was saved "
         "here and the other window's work is kept. Your changes are kept in this window: note them, then open the "
         "workbook again from the saved list and enter them there.";
}

std::string workbook_revision(const fs::path& folder, std::string_view id) {
  auto main = workbook_path(folder, id);
  if (!main || !file_exists(*main)) return std::string();
  auto bytes = platform::read_regular_file(*main, stored_workbook_limit);
  if (!bytes) return std::string();
  return core::source_sha256_hex(*bytes).value_or(std::string());
}

Result<TaxWorkbookFile, std::string> save_workbook(const fs::path& folder, std::optional<std::string> id,
                                                   json::Value document, const std::optional<std::string>& expected) {
  std::optional<std::string> created_at;
  // A file that is gone, or cannot be read, is left to the write below.
  if (id && expected) {
    const std::string found = workbook_revision(folder, *id);
    if (!found.empty() && found != *expected) return fail(stale_save_text());
  }
  if (id) {
    // A workbook that cannot be loaded (none yet, a bad identifier, damage
    // without a usable backup) is saved as new; the write says why it cannot be.
    if (auto loaded = load_workbook(folder, *id)) created_at = std::move(loaded->created_at);
  }
  TaxWorkbookFile record = build_workbook_record(std::move(id), std::move(created_at), std::move(document));
  LEDVIK_TRY_VOID(write_workbook_with_backup(folder, record));
  return record;
}

Result<void, std::string> delete_workbook(const fs::path& folder, std::string_view id) {
  LEDVIK_TRY(fs::path main, workbook_path(folder, id));
  if (!file_exists(main)) return fail("Tax workbook '" + std::string(id) + "' was not found.");
  std::error_code error;
  fs::remove(main, error);
  if (error) return fail("Cannot delete tax workbook: " + error.message());
  const fs::path backup = sibling_path(main, "bak");
  if (file_exists(backup)) {
    fs::remove(backup, error);
    if (error) return fail("Cannot delete tax workbook backup: " + error.message());
  }
  return ok();
}

// ---- Replies ----------------------------------------------------------------------

Answer workbook_file_json(const TaxWorkbookFile& file, std::string_view revision) {
  auto text = records::to_compact_text(file);
  if (!text) return fail("Serialisation error: " + text.error());
  if (text->empty() || text->back() != '}') return fail(std::string("Serialisation error: not a record"));
  text->pop_back();
  return *text + R"(,"revision":)" + platform::json_quote(revision) + "}";
}

Answer workbook_list_json(const WorkbookList& list) {
  std::string out = R"({"workbooks":[)";
  for (std::size_t i = 0; i < list.workbooks.size(); ++i) {
    auto text = records::to_compact_text(list.workbooks[i]);
    if (!text) return fail("Serialisation error: " + text.error());
    if (i != 0) out += ',';
    out += *text;
  }
  out += R"(],"skippedCount":)" + std::to_string(list.skipped_count) + R"(,"damaged":[)";
  for (std::size_t i = 0; i < list.damaged.size(); ++i) {
    const DamagedWorkbook& d = list.damaged[i];
    std::string backup = "null";
    if (d.backup) {
      auto text = records::to_compact_text(*d.backup);
      if (!text) return fail("Serialisation error: " + text.error());
      backup = std::move(*text);
    }
    if (i != 0) out += ',';
    out += R"({"id":)" + platform::json_quote(d.id) + R"(,"file":)" + platform::json_quote(d.file) +
           R"(,"reason":)" + platform::json_quote(d.reason) + R"(,"backup":)" + backup + "}";
  }
  out += "]}";
  return out;
}

// ---- Clock --------------------------------------------------------------------------

std::string timestamp_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return records::format_rfc3339({std::max<std::int64_t>(seconds, 0), 0});
}

std::string new_workbook_id() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return "tax-" + std::to_string(std::max<std::int64_t>(ms, 0));
}

}  // namespace ledvik::tax_return_builder
