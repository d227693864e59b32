#pragma once
// Writing procedures held in memory as a format 2 procedure library: the
// firm default saved from a paper and the exported procedure list both come
// through here. The text is checked by the library validator before it is
// handed back, so whatever is written can be installed again.
//
//   LEDVIK_TRY(std::string text, write_procedure_catalogue_json(procedures, title, "local-export-revenue",
//                                                             "Local export (not published)", today_utc_date(), kind));
//
// The document: schema, schemaVersion 2, written (the date), title, the
// package when an id is given (version from the date, status "local"), then
// the procedures in the order given; pretty-printed by the core writer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_kinds.hpp"

namespace ledvik::workpapers {

// The package version a date gives: "2026.9.1" for 2026-09-01, "2026.1.1" for
// a text that is not a real date.
[[nodiscard]] std::string catalogue_package_version(std::string_view date);

// The document as text, not yet checked ("The library could not be built."
// when a text is not UTF-8).
[[nodiscard]] Result<std::string, errors::CommandError> procedure_catalogue_text(
    const std::vector<CatalogueProcedure>& procedures, std::string_view title,
    const std::optional<std::string>& package_id, std::string_view publisher, std::string_view date,
    const StatementKindDescriptor& kind);

// The document once the validator accepts it, else the validator's refusal.
// Without a package id the document is a format 2 library without a package,
// which the validator refuses: both callers name their package.
[[nodiscard]] Result<std::string, errors::CommandError> write_procedure_catalogue_json(
    const std::vector<CatalogueProcedure>& procedures, std::string_view title,
    const std::optional<std::string>& package_id, std::string_view publisher, std::string_view date,
    const StatementKindDescriptor& kind);

// The failure of a backup or an exported list that cannot be saved.
[[nodiscard]] errors::CommandError backup_write_error();

}  // namespace ledvik::workpapers
