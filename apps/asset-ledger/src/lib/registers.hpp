#pragma once
// The register files: one JSON document per client company in the clients
// folder, one automatic backup of each in the backups folder, and the binary
// files (Excel workbooks) the page builds.
//
//   LEDVIK_TRY(std::vector<RegisterSummary> list, list_registers());
//
// A register is read with the strict reader (a repeated key makes the file
// damaged) and written through the suite's atomic JSON write. Saving,
// deleting and restoring touch only files inside the clients folder, the two
// compared as canonical paths component by component; loading reads any path.
// Every failure is the one sentence the page shows; nothing is written when a
// check fails.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "lib/storage.hpp"

namespace ledvik::asset_ledger {

struct RegisterSummary {
  std::string path;
  std::string filename;
  std::string company_name;
  std::string display_name;
  std::uint64_t asset_count = 0;
  std::optional<std::uint64_t> fy_end_month;
  std::string last_modified;
};
constexpr auto record_schema(records::For<RegisterSummary>) {
  namespace r = records;
  return r::schema<RegisterSummary>(
      "struct RegisterSummary", r::Unknown::Ignore, r::required("path", &RegisterSummary::path, r::text),
      r::required("filename", &RegisterSummary::filename, r::text),
      r::required("companyName", &RegisterSummary::company_name, r::text),
      r::required("displayName", &RegisterSummary::display_name, r::text),
      r::required("assetCount", &RegisterSummary::asset_count, r::u64),
      r::optional("fyEndMonth", &RegisterSummary::fy_end_month, r::u64, r::Absent::WriteNull),
      r::required("lastModified", &RegisterSummary::last_modified, r::text));
}

// The answer of a load: the document, or "corrupted" with what a backup offers.
struct LoadResponse {
  std::string status;
  std::optional<json::Value> data;
  bool backup_available = false;
  std::optional<std::string> backup_path;
  // Why a corrupted file does not read as a register, in words after "it":
  // "its assets are a record, not a list".
  std::optional<std::string> reason;
};

// The clients folder as the picker shows it: the registers, sorted for
// showing, the file names of the register files that could not be read
// (unreadable, blank, not JSON or not of a register's shape), which the list
// leaves out, and those of them that have a valid backup, both in byte order.
struct RegisterFolder {
  std::vector<RegisterSummary> registers;
  std::vector<std::string> unreadable;
  std::vector<std::string> restorable;
};
constexpr auto record_schema(records::For<RegisterFolder>) {
  namespace r = records;
  return r::schema<RegisterFolder>(
      "struct RegisterFolder", r::Unknown::Ignore,
      r::required("registers", &RegisterFolder::registers, r::list(r::record<RegisterSummary>)),
      r::required("unreadable", &RegisterFolder::unreadable, r::list(r::text)),
      r::required("restorable", &RegisterFolder::restorable, r::list(r::text)));
}
[[nodiscard]] Outcome<RegisterFolder> list_register_folder();
// The list of registers, sorted for showing.
[[nodiscard]] Outcome<std::vector<RegisterSummary>> list_registers();
[[nodiscard]] Outcome<LoadResponse> load_register(const std::filesystem::path& path);
// Every register file carries its top-level `revision`, a whole number one
// past the revision it was saved over (absent counts as 0). A save names the
// revision its window read; when the file holds another, another window has
// saved since and the save is refused with stale_register_text(). A file
// that does not read as a register is never saved over: the refusal is
// damaged_register_text(). Saves, loads and restores go through the save
// guard (its lock beside the register file), so the check and the write are
// one step across processes. The answer is the revision written.
inline constexpr std::string_view revision_member = "revision";
// The register file as the save guard knows it: read back as a register,
// no larger than stored_file_limit; its backups are the page's own.
[[nodiscard]] program_kit::OwnFile register_own_file(const std::filesystem::path& path);
[[nodiscard]] Outcome<std::uint64_t> save_register(const std::filesystem::path& path, const json::Value& data,
                                                   std::uint64_t read_at);
[[nodiscard]] std::string stale_register_text();
[[nodiscard]] std::string damaged_register_text(const std::filesystem::path& path, std::string_view reason);
// The revision a register document holds (0 when it has none).
[[nodiscard]] std::uint64_t stored_revision(const json::Value& doc);
// Why a parsed document is not an asset register, in words that follow "it"
// ("its assets are a record, not a list"), or nothing when it is one: a
// record with register settings (a record) and a list of asset records,
// whose audit log, year history and reversed assets are lists when present
// and whose revision is a whole number. Another program's file, `null`, `[]`
// and a register whose members were renamed or changed in kind all fail it.
[[nodiscard]] std::optional<std::string> register_shape_problem(const json::Value& doc);
// A register or backup whose file would be larger than a stored file is read
// (stored_file_limit) is not written by the save, the backup or the restore;
// their failure is this text and the file keeps its content.
[[nodiscard]] std::string stored_document_too_large_text();
// The path of the new register file.
[[nodiscard]] Outcome<std::filesystem::path> create_register(std::string_view company_name);
[[nodiscard]] Result<void, std::string> delete_register(const std::filesystem::path& path);
[[nodiscard]] Result<void, std::string> backup_active_register(std::string_view filename, const json::Value& data);
// The restored document. The file it replaces is kept beside it first, as
// "<name>.corrupt" (".replaced" when it still read as a register), numbered
// when that name is taken.
[[nodiscard]] Outcome<json::Value> restore_register_from_backup(const std::filesystem::path& register_path);
[[nodiscard]] Result<void, std::string> write_binary_file(const std::filesystem::path& path,
                                                          std::span<const std::uint8_t> bytes);

// The checks a saved register must pass: the first refusal, or none.
[[nodiscard]] std::optional<std::string> register_refusal(const json::Value& data, const Date& today);

// The file name stem a company name gives ("Acme (Pty) Ltd": "acme_pty_ltd"),
// cut to its first register_stem_limit bytes (whole characters) so that the
// file name, a number told after it and the writer's temporary name beside it
// stay within the 255 bytes a file name may have.
inline constexpr std::size_t register_stem_limit = 180;
[[nodiscard]] std::string register_stem(std::string_view company_name);

// The document a new register starts as.
[[nodiscard]] json::Value default_register_document(std::string_view company_name);

// The replies as the page receives them.
[[nodiscard]] Answer summaries_json(const std::vector<RegisterSummary>& list);
// {"registers": [summaries], "unreadable": [file names]}
[[nodiscard]] Answer register_folder_json(const RegisterFolder& folder);
[[nodiscard]] Answer load_response_json(const LoadResponse& response);

}  // namespace ledvik::asset_ledger
