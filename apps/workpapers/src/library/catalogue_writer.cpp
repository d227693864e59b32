/*
 * Turns procedures held in memory into the text of a format 2 library. The data goes one way:
 * procedure_catalogue_text fills a catalogue and prints it, and write_procedure_catalogue_json
 * runs that text through the validator before returning it. A caller that means to save the text
 * should use the second, since the first also returns documents the validator would refuse.
 */
#include "library/catalogue_writer.hpp"

#include <utility>

#include "library/procedure_library.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

std::string catalogue_package_version(std::string_view date) {
  const std::optional<Date> day = parse_calendar_date(date);
  if (!day) return "2026.1.1";
  return std::to_string(day->year()) + "." + std::to_string(day->month()) + "." + std::to_string(day->day());
}

Result<std::string, errors::CommandError> procedure_catalogue_text(
    const std::vector<CatalogueProcedure>& procedures, std::string_view title,
    const std::optional<std::string>& package_id, std::string_view publisher, std::string_view date,
    const StatementKindDescriptor& kind) {
  ProcedureCatalogue catalogue;
  catalogue.schema = std::string(kind.catalogue_schema);
  catalogue.schema_version = 2;
  catalogue.written = std::string(date);
  catalogue.title = std::string(title);
  if (package_id) {
    // The kind id comes from casting kind_number to StatementKind, so the two numberings must stay
    // equal or the package would name another kind.
    LibraryPackage package;
    package.id = *package_id;
    package.version = catalogue_package_version(date);
    package.module = std::string(statement_working_paper_module);
    package.kind = std::string(statement_kind_id(static_cast<StatementKind>(kind.kind_number)));
    package.publisher = std::string(publisher);
    package.status = DeclaredStatus::Local;
    package.published = std::string(date);
    catalogue.package = std::move(package);
  }
  catalogue.procedures = procedures;
  auto text = records::to_pretty_text(catalogue);
  if (!text) return fail(library_refusal("The library could not be built."));
  return std::move(text).value();
}

Result<std::string, errors::CommandError> write_procedure_catalogue_json(
    const std::vector<CatalogueProcedure>& procedures, std::string_view title,
    const std::optional<std::string>& package_id, std::string_view publisher, std::string_view date,
    const StatementKindDescriptor& kind) {
  LEDVIK_TRY(std::string text, procedure_catalogue_text(procedures, title, package_id, publisher, date, kind));
  // A refusal returns from here, so the caller receives either the validator's error or exactly
  // the text that was checked, not one printed a second time.
  LEDVIK_TRY_VOID(validate_procedure_library(text, kind));
  return text;
}

errors::CommandError backup_write_error() {
  return {"BACKUP_WRITE_FAILED", "The backup could not be written. This paper was not wiped."};
}

}  // namespace ledvik::workpapers
