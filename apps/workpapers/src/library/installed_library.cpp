/*
 * Keeps track of which procedure library is installed for each statement kind. Every kind has its
 * own folder, holding installed.json, which points to the current and the previous library, and
 * the library files named by their SHA-256 digest. Reading starts from the record:
 * read_install_record gives the pointer, and verify_installed_library_file takes one of its
 * entries and returns the validated library, from disk or from the program itself. No state is
 * held in memory, so each call sees the files as they are at that moment.
 */
#include "library/installed_library.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "library/builtin_libraries.hpp"
#include "paper/paper_document.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

// Far above any record the commands write; a larger file is not a record.
constexpr std::uint64_t installed_record_byte_limit = 1U << 20;

// Installed libraries are named by their digest: 64 lower-case hexadecimal digits.
bool is_library_file_stem(std::string_view sha256) {
  // Upper-case digits are refused as well, because the stem is later compared with a lower-case
  // digest. Slashes and dots cannot pass either, so the name stays inside the kind's folder.
  return sha256.size() == 64 &&
         std::ranges::all_of(sha256, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

constexpr std::string_view unreadable = "The record of the installed procedure library cannot be read.";

}  // namespace

fs::path procedure_library_folder(const fs::path& data_folder, const StatementKindDescriptor& kind) {
  return data_folder / "procedure-libraries" / std::string(statement_kind_id(static_cast<StatementKind>(kind.kind_number)));
}

fs::path installed_record_path(const fs::path& data_folder, const StatementKindDescriptor& kind) {
  return procedure_library_folder(data_folder, kind) / "installed.json";
}

fs::path installed_library_path(const fs::path& data_folder, const StatementKindDescriptor& kind,
                                std::string_view sha256) {
  return procedure_library_folder(data_folder, kind) / (std::string(sha256) + ".json");
}

Result<std::optional<ProcedureLibraryPointer>, errors::CommandError> read_install_record(const fs::path& data_folder,
                                                                                  const StatementKindDescriptor& kind) {
  auto bytes = platform::read_regular_file(installed_record_path(data_folder, kind), installed_record_byte_limit);
  if (!bytes) {
    // No record means that nothing has been installed, which is an empty result and not an error.
    // Other read failures are refused, so a damaged or oversized record is not mistaken for a kind
    // without an installed library.
    if (bytes.error().kind == platform::ReadFailure::NotFound) return std::optional<ProcedureLibraryPointer>{};
    return fail(library_refusal(std::string(unreadable)));
  }
  auto pointer = records::read_record_from_text<ProcedureLibraryPointer>(*bytes);
  if (!pointer) return fail(library_refusal(std::string(unreadable)));
  // Looked at only once the record has parsed, so a text that does not parse gets the unreadable
  // sentence whatever its schema says.
  if (pointer->schema != installed_pointer_schema) {
    return fail(library_refusal("The record of the installed procedure library is from a newer version of Ledvik."));
  }
  return std::optional<ProcedureLibraryPointer>(std::move(pointer).value());
}

Result<void, errors::CommandError> write_install_record(const fs::path& data_folder,
                                                        const StatementKindDescriptor& kind,
                                                        const ProcedureLibraryPointer& pointer) {
  json::Object object;
  object.emplace("schema", json::Value(pointer.schema));
  object.emplace("current", install_record_to_value(pointer.current));
  // The key is always written, with null when there is no previous library, so the record has the
  // same three keys each time.
  object.emplace("previous", pointer.previous ? install_record_to_value(*pointer.previous) : json::Value(nullptr));
  // The record is replaced as a whole or not at all. The refusal below depends on this when it
  // says that the earlier library is still in use.
  auto written = files::write_json_atomic(installed_record_path(data_folder, kind), json::Value(std::move(object)));
  if (!written) {
    return fail(library_refusal("The library could not be installed. The previously installed library is still in use."));
  }
  return ok();
}

InstallRecord install_record_from_library(const ValidatedLibrary& library, LibraryOrigin origin,
                                          std::optional<std::string> file_name, std::string installed_on) {
  const ProcedureCatalogue& catalogue = library.catalogue;
  InstallRecord record;
  record.origin = origin;
  record.sha256 = library.sha256;
  record.title = catalogue.title;
  // A format 1 library states no version and is recorded as 1. Having no package either, it leaves
  // the four package fields of the record at their defaults.
  record.schema_version = catalogue.schema_version.value_or(1);
  if (const auto& package = catalogue.package) {
    record.package_id = package->id;
    record.package_version = package->version;
    record.declared_publisher = package->publisher;
    record.declared_status = package->status;
  }
  record.file_name = std::move(file_name);
  record.installed_on = std::move(installed_on);
  return record;
}

InstallRecord builtin_library_summary(const StatementKindDescriptor& kind) {
  auto library = validate_procedure_library(builtin_procedure_library_text(kind), kind);
  if (!library) std::abort();  // every built-in text validates in its own window
  return install_record_from_library(*library, LibraryOrigin::BuiltIn, std::nullopt, "");
}

Result<ValidatedLibrary, errors::CommandError> verify_installed_library_file(const fs::path& data_folder,
                                                                             const StatementKindDescriptor& kind,
                                                                             const InstallRecord& record) {
  // A built-in library has no file, so it is validated from the embedded text, and the digest in
  // the record is not compared.
  if (record.origin == LibraryOrigin::BuiltIn) {
    return validate_procedure_library(builtin_procedure_library_text(kind), kind);
  }
  constexpr std::string_view changed = "The installed procedure library file has changed on disk since it was installed.";
  // A record is read from a file anyone may edit: a digest that cannot name a
  // library file never becomes a path.
  if (!is_library_file_stem(record.sha256)) return fail(library_refusal("The installed procedure library file is missing."));
  auto bytes = platform::read_regular_file(installed_library_path(data_folder, kind, record.sha256),
                                           procedure_library_byte_limit);
  if (!bytes) {
    // Every installed library fitted the limit, so a larger file is another file.
    if (bytes.error().kind == platform::ReadFailure::TooLarge) return fail(library_refusal(std::string(changed)));
    return fail(library_refusal("The installed procedure library file is missing."));
  }
  // The digest is compared before the content is validated, so an edited file is reported as
  // changed even if it is still a valid library.
  auto digest = core::source_sha256_hex(*bytes);
  if (!digest || *digest != record.sha256) return fail(library_refusal(std::string(changed)));
  // Validates the very bytes that were hashed, without reading the file again. The kind is checked
  // here too, so a file with the right digest in another kind's folder is still refused.
  return validate_procedure_library(*bytes, kind);
}

}  // namespace ledvik::workpapers
