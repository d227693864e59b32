/*
 * Turns a procedure list into library text, and writes such a text to the place the user picks.
 * The two functions share no state: the caller carries the text from the first to the second. A
 * list that is refused therefore fails before anything is shown or written.
 */
#include "library/library_export.hpp"

#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "library/catalogue_writer.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

Result<std::string, errors::CommandError> exported_library_text(const std::vector<CatalogueProcedure>& procedures,
                                                                const StatementKindDescriptor& kind,
                                                                const std::string& today) {
  // The id costOfSales, for example, gives the package local-export-costofsales.
  const std::string kind_id = text::ascii_lower(statement_kind_id(static_cast<StatementKind>(kind.kind_number)));
  return write_procedure_catalogue_json(procedures, "Exported list \u2014 " + std::string(kind.work_programme),
                                        "local-export-" + kind_id, exported_library_publisher, today, kind);
}

Result<std::optional<fs::path>, errors::CommandError> save_exported_library(std::string_view text,
                                                                           const StatementKindDescriptor& kind) {
  platform::SaveDialogOptions options;
  options.filters = {{"Procedure library", {"json"}}};
  options.default_path = fs::path(std::string(kind.catalogue_export_name));
  auto chosen = platform::save_dialog(options);
  if (!chosen || !*chosen) {
    // A dialog that could not be shown saves nothing, as a cancel does not.
    if (!chosen) return fail(backup_write_error());
    return std::optional<fs::path>();
  }
  const fs::path path = **chosen;
  // A relative path would depend on the program's working folder, so it is refused before anything
  // is written.
  if (!path.is_absolute()) return fail(backup_write_error());
  // The lambda borrows `path` and `text` by reference, so both must stay alive until the worker
  // has finished; the call hands back its result here.
  auto written = program_kit::on_blocking_pool<void>(
      [&]() -> Result<void, errors::CommandError> {
        if (!files::write_file_atomic(path, text)) return fail(backup_write_error());
        return ok();
      },
      program_kit::background_worker_failed());
  if (!written) return fail(std::move(written).error());
  return std::optional<fs::path>(path);
}

}  // namespace ledvik::workpapers
