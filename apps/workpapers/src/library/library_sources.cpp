#include "library/library_sources.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"
#include "library/catalogue_writer.hpp"
#include "library/library_status.hpp"
#include "library/procedure_basis.hpp"
#include "library/procedure_catalogue.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

Result<LibrarySourceBytes, errors::CommandError> refuse(std::string_view message) {
  return fail(library_refusal(std::string(message)));
}

Result<LibrarySourceBytes, errors::CommandError> read_file_source(const LibraryFileSource& source) {
  // One open of the name, never following a link there: the kind and size
  // are those of the opened file, checked before a byte is read.
  auto bytes = platform::read_user_file(fs::path(source.path), library_source_file_limit);
  if (!bytes) {
    switch (bytes.error().kind) {
      case platform::ReadFailure::NotRegular: return refuse("That is not a file. Nothing was installed.");
      case platform::ReadFailure::TooLarge:
        return refuse(
            "That file is larger than 512 KB, which is far more than a procedure library needs. Nothing was "
            "installed.");
      case platform::ReadFailure::Unreadable: return refuse("That file could not be read. Nothing was installed.");
      case platform::ReadFailure::NotFound:
      case platform::ReadFailure::Other: break;
    }
    return refuse("That file could not be opened. Nothing was installed.");
  }
  LibrarySourceBytes out;
  out.bytes = std::move(bytes).value();
  const std::string name = fs::path(source.path).filename().string();
  if (!name.empty()) out.file_name = display_excerpt(text::with_broken_utf8_replaced(name), library_file_name_limit);
  out.origin = LibraryOrigin::File;
  return out;
}

Result<LibrarySourceBytes, errors::CommandError> read_earlier_default_source(const fs::path& data_folder,
                                                                             const StatementKindDescriptor& kind) {
  auto bytes = earlier_firm_default_bytes(data_folder, kind);
  if (!bytes) return refuse("No earlier firm default was found.");
  return LibrarySourceBytes{std::move(bytes).value(), std::nullopt, LibraryOrigin::EarlierFirmDefault};
}

// A procedure a clerk added on the paper goes into the library under a
// library id of its own: "custom-1" becomes "firm-1", with "-2", "-3", ...
// after it when the paper or the library already holds that id. The ids of
// "custom-" stay kept for a paper, so a file installed from outside that
// carries one is still refused.
constexpr std::string_view clerk_prefix = "custom-";

std::string library_id_base(std::string_view clerk_id) {
  return "firm-" + std::string(clerk_id.substr(clerk_prefix.size()));
}

void give_library_ids(std::vector<CatalogueProcedure>& procedures) {
  std::unordered_set<std::string> used;
  for (const CatalogueProcedure& procedure : procedures) used.insert(procedure.id);
  for (CatalogueProcedure& procedure : procedures) {
    if (!procedure.id.starts_with(clerk_prefix)) continue;
    const std::string base = library_id_base(procedure.id);
    std::string id = base;
    for (int n = 2; used.contains(id); ++n) id = base + "-" + std::to_string(n);
    used.insert(id);
    procedure.id = std::move(id);
  }
}

// The paper's procedures, unchanged and first (a clerk's own under a library
// id), then the library's procedures
// that do not apply to the paper's basis (or cannot be decided yet), for
// papers on another basis. A library procedure that applies but is not on
// the paper was taken off it, and stays off.
Result<LibrarySourceBytes, errors::CommandError> read_paper_source(const fs::path& data_folder,
                                                                   const StatementKindDescriptor& kind,
                                                                   const LibraryPaperSource& source) {
  LEDVIK_TRY_VOID(validate_procedure_basis(source.basis));
  const ActiveProcedureLibrary in_use = active_procedure_library(data_folder, kind);
  const std::vector<CatalogueProcedure>& library = in_use.library.catalogue.procedures;
  const BasisSelection chosen = select_procedures_for_basis(library, source.basis);
  std::unordered_set<std::string_view> applicable;
  for (const CatalogueProcedure& procedure : chosen.procedures) applicable.insert(procedure.id);

  std::vector<CatalogueProcedure> procedures = source.procedures;
  for (const CatalogueProcedure& procedure : library) {
    if (applicable.contains(procedure.id)) continue;
    const bool listed = std::ranges::any_of(procedures, [&](const CatalogueProcedure& p) { return p.id == procedure.id; });
    if (!listed) procedures.push_back(procedure);
  }
  give_library_ids(procedures);

  const std::string kind_id = text::ascii_lower(statement_kind_id(static_cast<StatementKind>(kind.kind_number)));
  LEDVIK_TRY(std::string text,
             write_procedure_catalogue_json(procedures, "Firm default \u2014 " + std::string(kind.work_programme),
                                            "firm-default-" + kind_id, "This firm (saved from a paper)",
                                            today_utc_date(), kind));
  return LibrarySourceBytes{std::move(text), std::nullopt, LibraryOrigin::Paper};
}

}  // namespace

Result<LibrarySourceBytes, errors::CommandError> read_library_source(const fs::path& data_folder,
                                                                     const StatementKindDescriptor& kind,
                                                                     const LibrarySource& source) {
  if (const auto* file = std::get_if<LibraryFileSource>(&source)) return read_file_source(*file);
  if (const auto* paper = std::get_if<LibraryPaperSource>(&source)) return read_paper_source(data_folder, kind, *paper);
  return read_earlier_default_source(data_folder, kind);
}

Result<std::string, platform::ReadError> earlier_firm_default_bytes(const fs::path& data_folder,
                                                                    const StatementKindDescriptor& kind) {
  // Opened as a regular file (never a FIFO or device, a link at the name
  // refused), then read up to the limit without asking for more.
  LEDVIK_TRY(platform::OpenUserFile file, platform::open_user_file(data_folder / std::string(kind.firm_library_file)));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(file.size(), earlier_firm_default_read_limit)));
  char buffer[64 * 1024];
  while (bytes.size() < earlier_firm_default_read_limit) {
    const std::size_t room = std::min<std::size_t>(sizeof buffer, earlier_firm_default_read_limit - bytes.size());
    const ssize_t got = ::read(file.descriptor(), buffer, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(platform::ReadError{platform::ReadFailure::Unreadable, std::generic_category().message(errno)});
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool library_id_given_to(std::string_view clerk_id, std::string_view library_id) {
  if (!clerk_id.starts_with(clerk_prefix)) return false;
  const std::string base = library_id_base(clerk_id);
  if (library_id == base) return true;
  if (!library_id.starts_with(base + "-")) return false;
  const std::string_view n = library_id.substr(base.size() + 1);
  return !n.empty() && n.front() != '0' && std::ranges::all_of(n, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace ledvik::workpapers
