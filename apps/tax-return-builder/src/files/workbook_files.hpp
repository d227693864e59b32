#pragma once
// The tax workbooks on disk: one `<id>.taxworkbook.json` per workbook in the
// folder `Workbooks` of the program's data folder (the roaming
// application-data folder's `com.ledvik.taxreturnbuilder`), with `.bak`, the
// last readable version a save replaced, and `.corrupt`, a byte-for-byte copy
// of an unreadable main file kept before it is restored or written over (a
// later damage is kept as `.corrupt-2`, `.corrupt-3` ..., so an earlier copy
// is never written over).
//
//   LEDVIK_TRY(std::filesystem::path folder, workbook_directory());
//   LEDVIK_TRY(TaxWorkbookFile file, load_workbook(folder, "tax-1767225600000"));
//
// A file is read with the strict reader (a member given twice anywhere makes
// it unreadable) and written through the core's atomic write as pretty JSON,
// every object's members in ascending order. Every failure is the one
// sentence the page shows; lines about skipped or recovered files go to the
// standard error stream.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::tax_return_builder {

inline constexpr std::string_view program_identifier = "com.ledvik.taxreturnbuilder";
inline constexpr std::string_view workbook_folder_name = "Workbooks";
inline constexpr std::string_view workbook_extension = ".taxworkbook.json";
inline constexpr std::string_view schema_version = "v0.1.1";

using Answer = Result<std::string, std::string>;

// ---- The stored record ------------------------------------------------------------

struct TaxWorkbookFile {
  std::string id;
  std::string entity_name;
  std::string year_of_assessment;
  std::string schema_version;
  std::string created_at;
  std::string updated_at;
  json::Value workbook;
};
// Declared in the reply's order; the file is written from its value, whose
// members stand in ascending order.
constexpr auto record_schema(records::For<TaxWorkbookFile>) {
  namespace r = records;
  return r::schema<TaxWorkbookFile>(
      "struct TaxWorkbookFile", r::Unknown::Ignore, r::required("id", &TaxWorkbookFile::id, r::text),
      r::required("entityName", &TaxWorkbookFile::entity_name, r::text),
      r::required("yearOfAssessment", &TaxWorkbookFile::year_of_assessment, r::text),
      r::required("schemaVersion", &TaxWorkbookFile::schema_version, r::text),
      r::required("createdAt", &TaxWorkbookFile::created_at, r::text),
      r::required("updatedAt", &TaxWorkbookFile::updated_at, r::text),
      r::required("workbook", &TaxWorkbookFile::workbook, program_kit::json_value));
}

struct TaxWorkbookSummary {
  std::string id;
  std::string entity_name;
  std::string year_of_assessment;
  std::string schema_version;
  std::string created_at;
  std::string updated_at;
};
constexpr auto record_schema(records::For<TaxWorkbookSummary>) {
  namespace r = records;
  return r::schema<TaxWorkbookSummary>(
      "struct TaxWorkbookSummary", r::Unknown::Ignore, r::required("id", &TaxWorkbookSummary::id, r::text),
      r::required("entityName", &TaxWorkbookSummary::entity_name, r::text),
      r::required("yearOfAssessment", &TaxWorkbookSummary::year_of_assessment, r::text),
      r::required("schemaVersion", &TaxWorkbookSummary::schema_version, r::text),
      r::required("createdAt", &TaxWorkbookSummary::created_at, r::text),
      r::required("updatedAt", &TaxWorkbookSummary::updated_at, r::text));
}

// A main file the list could not read: its identifier (the file's name
// without the extension), its path, why, and the summary of its backup
// when the backup reads (opening the identifier then restores it, keeping
// the damaged file as `.corrupt`).
struct DamagedWorkbook {
  std::string id;
  std::string file;
  std::string reason;
  std::optional<TaxWorkbookSummary> backup;
};

struct WorkbookList {
  std::vector<TaxWorkbookSummary> workbooks;
  std::size_t skipped_count = 0;
  std::vector<DamagedWorkbook> damaged;
};

// ---- Paths ---------------------------------------------------------------------------

// The folder `Workbooks` of the program's data folder; nothing is created.
[[nodiscard]] Result<std::filesystem::path, std::string> workbook_directory();

// As the program starts: deletes the temporary files that writes killed
// before their rename left in the workbook folder (when there is one).
void remove_abandoned_workbook_temporaries();

// The main file of the identifier: the trimmed identifier and
// ".taxworkbook.json", refused unless it is ASCII letters, digits, "-" and "_".
[[nodiscard]] Result<std::filesystem::path, std::string> workbook_path(const std::filesystem::path& folder,
                                                                        std::string_view id);

// The path with "." and the extension added to its file name.
[[nodiscard]] std::filesystem::path sibling_path(const std::filesystem::path& path, std::string_view extension);

// ---- Reading and writing one file -------------------------------------------------

[[nodiscard]] Result<TaxWorkbookFile, std::string> read_workbook_file(const std::filesystem::path& path);
// The record a file's bytes hold, or "Cannot parse workbook JSON: ..." when
// they are not one (a member given twice anywhere, a missing member, a value
// of the wrong type, a workbook that is not a record, anything after the record).
[[nodiscard]] Result<TaxWorkbookFile, std::string> parse_workbook_file(std::string_view bytes);

// A stored workbook larger than this (64 MiB) is refused from its size rather
// than read: read whole it would cost the program and its page several
// times its size. No workbook file is written larger: the write fails with
// workbook_too_large_text() and the file stays as it was.
inline constexpr std::uint64_t stored_workbook_limit = std::uint64_t{64} << 20;
[[nodiscard]] std::string workbook_too_large_text();

// Replaces the file with the value as pretty JSON, members in ascending order.
[[nodiscard]] Result<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                              const json::Value& value);

// The record for a write now: the identifier given or a new one, the
// creation time given or now, the summary fields from the document.
[[nodiscard]] TaxWorkbookFile build_workbook_record(std::optional<std::string> id,
                                                    std::optional<std::string> created_at, json::Value document);

// Writes the record over its main file through the save guard, when the
// stored file's revision is `read_revision` (none or empty: there is no
// file), keeping the stored file as the backup; answers the new revision.
// A stored file that does not read is neither written over nor kept.
[[nodiscard]] Result<std::string, std::string> write_workbook_with_backup(
    const std::filesystem::path& folder, const TaxWorkbookFile& record,
    const std::optional<std::string>& read_revision);

// ---- The five operations ------------------------------------------------------------

[[nodiscard]] Result<WorkbookList, std::string> list_workbooks(const std::filesystem::path& folder);
// Each of create, load and save reads and writes under the save guard's
// lock of the workbook's files, and gives the revision of the file as it
// left it in `revision` (when given).
[[nodiscard]] Result<TaxWorkbookFile, std::string> create_workbook(const std::filesystem::path& folder,
                                                                   json::Value document,
                                                                   std::string* revision = nullptr);
[[nodiscard]] Result<TaxWorkbookFile, std::string> load_workbook(const std::filesystem::path& folder,
                                                                 std::string_view id, std::string* revision = nullptr);
// `expected`: the revision the window opened or last saved (none or empty:
// it opened no file). A main file of another revision, or a file at all for
// a window that opened none, is another window's save since: refused with
// stale_save_text() and nothing written, so neither window's work is lost.
// A main file that does not read is kept byte for byte as `.corrupt` before
// the workbook starts it afresh; its backup stays as it is.
[[nodiscard]] Result<TaxWorkbookFile, std::string> save_workbook(const std::filesystem::path& folder,
                                                                 std::optional<std::string> id, json::Value document,
                                                                 const std::optional<std::string>& expected,
                                                                 std::string* revision = nullptr);
[[nodiscard]] std::string stale_save_text();

[[nodiscard]] Result<void, std::string> delete_workbook(const std::filesystem::path& folder, std::string_view id);

// ---- Replies ----------------------------------------------------------------------

// {id, entityName, yearOfAssessment, schemaVersion, createdAt, updatedAt, workbook, revision}, compact.
[[nodiscard]] Answer workbook_file_json(const TaxWorkbookFile& file, std::string_view revision);
// {workbooks: [...], skippedCount, damaged: [{id, file, reason, backup}]}, compact.
[[nodiscard]] Answer workbook_list_json(const WorkbookList& list);

// ---- Clock --------------------------------------------------------------------------

// The UTC time in whole seconds as "YYYY-MM-DDTHH:MM:SSZ" (1970 for an earlier clock).
[[nodiscard]] std::string timestamp_now();
// "tax-" and the milliseconds since 1970 (0 for an earlier clock).
[[nodiscard]] std::string new_workbook_id();

}  // namespace ledvik::tax_return_builder
