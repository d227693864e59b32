#pragma once
// A procedure library: one JSON document carrying the audit procedures of one
// statement kind, and its validation. Every road that reads a library (a file
// the user chose, the installed library, the built-in one, the catalogue
// writer's own check) goes through `validate_procedure_library`, which takes
// the bytes and the window's kind and answers the library with its SHA-256,
// or the first refusal met as one sentence ending "Nothing was installed.".
//
//   const StatementKindDescriptor kind = current_paper_kind();
//   LEDVIK_TRY(ValidatedLibrary library, validate_procedure_library(bytes, kind));
//   library.catalogue.procedures.size();  // 1 to 300
//   library.sha256;                       // of every byte, a byte-order mark included
//
// The checks, in order: the bytes (size, UTF-8, blank, nesting depth), the
// JSON value (syntax, schema of the window's kind, format number, the
// package's signature, module, kind and features), the records (every key,
// type and enumeration; a repeated key is refused here too), the format's
// rules, the title and count, then each procedure's id, texts and
// applicability. A record may also come as the array of its values; the
// package checks made before the records are read see only the object form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_kinds.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

// ---- The document --------------------------------------------------------------------

inline constexpr std::size_t procedure_library_byte_limit = 524'288;
inline constexpr std::size_t procedure_library_depth_limit = 6;
inline constexpr std::size_t procedure_library_most_procedures = 300;
inline constexpr std::string_view statement_working_paper_module = "statementWorkingPaper";
inline constexpr std::string_view procedure_applicability_feature = "procedureApplicability/1";
inline constexpr std::string_view effective_dates_feature = "effectiveDates/1";

struct LibraryPackage {
  std::string id;
  std::string version;
  std::string module;
  std::string kind;
  std::string publisher;
  DeclaredStatus status = DeclaredStatus::Local;
  std::string published;
  std::vector<std::string> required_features;  // the key `requires`
  friend bool operator==(const LibraryPackage&, const LibraryPackage&) = default;
};

struct ProcedureCatalogue {
  std::string schema;
  std::optional<std::uint32_t> schema_version;
  std::string written;
  std::string title;
  std::optional<LibraryPackage> package;
  std::vector<CatalogueProcedure> procedures;
  friend bool operator==(const ProcedureCatalogue&, const ProcedureCatalogue&) = default;
};

constexpr auto record_schema(records::For<LibraryPackage>) {
  namespace r = records;
  using P = LibraryPackage;
  return r::positional_schema<P>(
      "struct LibraryPackage", r::Unknown::Refuse, r::required("id", &P::id, r::text),
      r::required("version", &P::version, r::text), r::required("module", &P::module, r::text),
      r::required("kind", &P::kind, r::text), r::required("publisher", &P::publisher, r::text),
      r::required("status", &P::status, declared_status_codec), r::required("published", &P::published, r::text),
      r::defaulted_list("requires", &P::required_features, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<ProcedureCatalogue>) {
  namespace r = records;
  using C = ProcedureCatalogue;
  return r::positional_schema<C>(
      "struct ProcedureCatalogue", r::Unknown::Refuse, r::required("schema", &C::schema, r::text),
      r::optional("schemaVersion", &C::schema_version, r::u32, r::Absent::Omit),
      r::required("written", &C::written, r::text), r::required("title", &C::title, r::text),
      r::optional("package", &C::package, r::record<LibraryPackage>, r::Absent::Omit),
      r::required("procedures", &C::procedures, catalogue_procedure_list));
}

// A library that passed every check.
struct ValidatedLibrary {
  ProcedureCatalogue catalogue;
  std::string sha256;  // 64 lower-case hexadecimal digits
  bool legacy = false;  // format 1
  friend bool operator==(const ValidatedLibrary&, const ValidatedLibrary&) = default;
};

// ---- Validation ----------------------------------------------------------------------

inline constexpr std::string_view procedure_library_refused_code = "PROCEDURE_LIBRARY_REFUSED";

// The refusal of a library operation: code "PROCEDURE_LIBRARY_REFUSED" and the message.
[[nodiscard]] errors::CommandError library_refusal(std::string message);

// Whether `bytes` are a library of the window's kind.
[[nodiscard]] Result<ValidatedLibrary, errors::CommandError> validate_procedure_library(
    std::string_view bytes, const StatementKindDescriptor& kind);

// A text of the library: required texts must not be blank; at most `most`
// characters (Unicode scalar values) untrimmed; no hidden control or
// text-direction characters (tab, line feed and carriage return allowed
// where line breaks are).
[[nodiscard]] Result<void, errors::CommandError> check_library_text(std::string_view label, std::string_view text,
                                                                   bool required, std::size_t most,
                                                                   bool line_breaks_allowed);

// A real day written "YYYY-MM-DD": exactly ten bytes, years 1900 to 2199;
// none otherwise (never trimmed).
[[nodiscard]] std::optional<Date> parse_calendar_date(std::string_view text) noexcept;

// The text when it has at most `limit` characters, else its first `limit`
// characters and "…".
[[nodiscard]] std::string display_excerpt(std::string_view text, std::size_t limit);

// The rules an applicability must keep so that it can ever apply. (Whether
// it applies to a given basis is `evaluate_applicability`, procedure_basis.hpp.)
[[nodiscard]] Result<void, errors::CommandError> check_procedure_applicability(std::string_view id,
                                                                              const Applicability& applicability);

}  // namespace ledvik::workpapers
