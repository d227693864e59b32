// Fuzzes the procedure-library validator in every window: whatever the bytes,
// it answers a library or one refusal sentence; a library it accepts has the
// digest of the bytes, and its procedures written by the catalogue writer
// validate again as the same procedures (unless the written text outgrows
// the size limit).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "library/catalogue_writer.hpp"
#include "library/procedure_library.hpp"
#include "routing/paper_kinds.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace w = ledvik::workpapers;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const w::StatementKindRow& row : w::statement_kinds()) {
    const w::StatementKindDescriptor kind = w::statement_kind_descriptor(row.kind);
    auto library = w::validate_procedure_library(bytes, kind);
    if (!library) {
      const std::string& message = library.error().message;
      if (library.error().code != "PROCEDURE_LIBRARY_REFUSED") __builtin_trap();
      if (!message.ends_with("Nothing was installed.") && !message.ends_with("so nothing was installed.")) {
        __builtin_trap();
      }
      continue;
    }
    if (library->sha256 != ledvik::core::source_sha256_hex(bytes).value()) __builtin_trap();
    auto text = w::write_procedure_catalogue_json(library->catalogue.procedures, "Exported list",
                                                  std::string("local-export-fuzz"), "Local export (not published)",
                                                  "2026-11-30", kind);
    if (!text) {
      // Written pretty, an accepted list may outgrow the size limit; nothing else may stop it.
      if (!text.error().message.starts_with("That file is larger than 512 KB")) __builtin_trap();
      continue;
    }
    auto again = w::validate_procedure_library(*text, kind);
    if (!again || again->catalogue.procedures != library->catalogue.procedures) __builtin_trap();
  }
  return 0;
}
