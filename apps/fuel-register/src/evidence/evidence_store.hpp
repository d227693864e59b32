#pragma once
// Returned weekly sheets as evidence: reading the file a user chose (a PDF
// or a photo) for the page to check and recognise, and, once the import is
// accepted, keeping an append-only managed copy of it in the company's
// `evidence` folder, named by its SHA-256.
//
//   LEDVIK_TRY(std::string bytes, read_returned_sheet_pdf(source));
//   ... the page hashes and reviews the bytes ...
//   LEDVIK_TRY(StoredEvidence kept, store_returned_sheet_pdf(data_dir, "ent-1", source, reviewed_sha256));
//
// Sources are read as regular files only (never a FIFO, device or folder,
// and never through a link at the chosen name), at most the import limit
// plus one byte. A managed copy is written to a `.incoming-` temporary file,
// flushed, checked against the digest the page reviewed and published by a
// hard link, which never replaces a file: a second store of the same bytes
// meets the first copy and is verified against it. The stores hold the
// storage lock for their whole work; the reads take no lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

// 25 MiB: the largest returned sheet read or stored.
inline constexpr std::uint64_t evidence_import_limit = 26'214'400;
inline constexpr std::string_view evidence_folder_name = "evidence";
inline constexpr std::string_view managed_evidence_prefix = "returned-weekly-sheet-";

enum class EvidenceKind : std::uint8_t { Pdf, Jpeg, Png, Other };

// The process id in the name of a store's temporary copy
// (".incoming-<pid>-<stamp>-<attempt>.tmp"), or nothing when `entry_name` is
// not one. Such a file exists only while a store runs; one whose process is
// gone was left by a store that was stopped.
[[nodiscard]] std::optional<std::uint64_t> incoming_copy_owner(std::string_view entry_name);

// The kind the file name's extension names, ignoring ASCII case: pdf; jpg or
// jpeg; png; anything else (no extension, a name that is not UTF-8) Other.
[[nodiscard]] EvidenceKind evidence_kind_from_extension(const std::filesystem::path& path);

struct StoredEvidence {
  std::string original_filename;
  std::string managed_path;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  bool already_existed = false;
  friend bool operator==(const StoredEvidence&, const StoredEvidence&) = default;
};
constexpr auto record_schema(records::For<StoredEvidence>) {
  namespace r = records;
  return r::schema<StoredEvidence>("struct StoredEvidenceFile", r::Unknown::Ignore,
                                   r::required("originalFilename", &StoredEvidence::original_filename, r::text),
                                   r::required("managedPath", &StoredEvidence::managed_path, r::text),
                                   r::required("sha256", &StoredEvidence::sha256, r::text),
                                   r::required("sizeBytes", &StoredEvidence::size_bytes, r::u64),
                                   r::required("alreadyExisted", &StoredEvidence::already_existed, r::boolean));
}

// What a test puts between the inspection of the source and its copy (an
// edit, a growth), to see the store notice it; and between the flushed copy
// and its publication (a stop of the program).
struct EvidenceStoreHooks {
  std::function<void()> before_copy;
  std::function<void()> before_publish;
};

// The chosen PDF's bytes.
[[nodiscard]] Result<std::string> read_returned_sheet_pdf(const std::filesystem::path& source);
// The chosen photo's (or PDF's) bytes, checked against the kind its name gives.
[[nodiscard]] Result<std::string> read_returned_sheet_image(const std::filesystem::path& source);

// The managed copy of `source` for the active company `entity_id`, whose
// bytes must hash to `expected_sha256` (64 hex digits, either case, blanks
// around allowed). The PDF store takes only PDF names; the image store only
// JPEG and PNG names, and refuses any other before taking the lock.
[[nodiscard]] Result<StoredEvidence> store_returned_sheet_pdf(const std::filesystem::path& data_dir,
                                                              std::string_view entity_id,
                                                              const std::filesystem::path& source,
                                                              std::string_view expected_sha256,
                                                              const EvidenceStoreHooks& hooks = {});
[[nodiscard]] Result<StoredEvidence> store_returned_sheet_image(const std::filesystem::path& data_dir,
                                                                std::string_view entity_id,
                                                                const std::filesystem::path& source,
                                                                std::string_view expected_sha256,
                                                                const EvidenceStoreHooks& hooks = {});

}  // namespace ledvik::fuel_register
