#pragma once
// The import result of one worksheet and its acceptance.
//
//   ImportResult   {legacyAlignmentAccountScope?, signedSourceAccountScope?,
//                   signedSourcePopulation?, legacyAlignmentPopulation?,
//                   importVersion, fileName, workbookFingerprint, sheetName,
//                   headerRow, mapping, conventions, headerValues,
//                   mappingFingerprint, mappedFields, requirements, decisions,
//                   rows, summary, dateDistributionByMonth}
//   AcceptedImport {acceptedImportVersion, acceptedAt, acceptedBy,
//                   fullImportFingerprint, import}
//   ImportSummary  {sourceRows, ready, review, blocked, structuralExcluded,
//                   userExcluded}
//   SignedSourceAccountScope {accountCodes, completeRows}: refuses other keys
//
// The four optional members lead and are left out when absent, so a plain
// import's text begins {"importVersion":. The rows and a scope's complete
// rows are one shared, immutable list: copying an import copies no row.
// `acceptedAt` is read as any RFC 3339 time, kept in UTC and written with Z.
//
//   LEDVIK_TRY(ImportResult import, read_import_result_from_text(text));
//   LEDVIK_TRY(std::string compact, ledvik::records::to_compact_text(import));

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/member_kinds.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {

inline constexpr std::string_view import_version_preflight = "audit-import-preflight-v3";
inline constexpr std::string_view import_version_legacy_alignment =
    "ledvik-import-preflight-v5-legacy-alignment";
inline constexpr std::string_view accepted_import_version_tag = "audit-accepted-import-v2";

// A list of rows shared by every copy; equal when the rows are equal.
class SharedRows {
 public:
  SharedRows() : rows_(empty()) {}
  explicit SharedRows(std::vector<ImportedRow> rows);
  [[nodiscard]] const std::vector<ImportedRow>& get() const noexcept { return *rows_; }
  // The rows to change: moved out when nothing else holds them, otherwise a
  // copy. This holder is left with no rows.
  [[nodiscard]] std::vector<ImportedRow> take() &&;
  [[nodiscard]] const std::vector<ImportedRow>* operator->() const noexcept { return rows_.get(); }
  [[nodiscard]] bool shares_with(const SharedRows& other) const noexcept {
    return rows_ == other.rows_;
  }
  // A part of one of its rows, shared: the pointer keeps the rows alive
  // without counting among the list's holders. `part` lies inside a row of
  // this list.
  template <class M>
  [[nodiscard]] std::shared_ptr<const M> share_part(const M& part) const {
    return std::shared_ptr<const M>(storage(), &part);
  }
  // The list's identity while it is held.
  [[nodiscard]] const void* handle() const noexcept { return rows_.get(); }
  // How many copies hold the list now (as records::SharedList::holders).
  [[nodiscard]] long holders() const noexcept { return rows_.use_count(); }
  friend bool operator==(const SharedRows& a, const SharedRows& b) {
    return a.rows_ == b.rows_ || *a.rows_ == *b.rows_;
  }

 private:
  static std::shared_ptr<const std::vector<ImportedRow>> empty();
  // The rows themselves, held by the list and by every part shared from them.
  [[nodiscard]] std::shared_ptr<const std::vector<ImportedRow>> storage() const;
  // Counts the list's holders only; it keeps the rows' storage.
  std::shared_ptr<const std::vector<ImportedRow>> rows_;
};

struct SharedRowsCodec {
  using type = SharedRows;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<SharedRows> read(const json::Value& v) const;
  // Read straight from text, row by row.
  bool read_text(records::TextSource& in, SharedRows& out) const {
    std::vector<ImportedRow> rows;
    if (!records::read_from_text(in, records::list(records::record<ImportedRow>), rows)) return false;
    out = SharedRows(std::move(rows));
    return true;
  }
  template <class Out>
  void write(Out& out, const SharedRows& rows) const {
    records::write_shared_list<SharedRowsCodec>(out, rows.handle(), [&](auto& w) {
      if constexpr (is_compact_writer<std::remove_cvref_t<decltype(w)>>) {
        write_rows_compact(w, rows.get());
      } else {
        w.begin_array();
        for (const ImportedRow& row : rows.get()) records::write_record(w, row);
        w.end_array();
      }
    });
  }
  [[nodiscard]] json::Value to_value(const SharedRows& rows) const;
};
inline constexpr SharedRowsCodec shared_rows{};

struct ImportSummary {
  std::uint64_t source_rows = 0;
  std::uint64_t ready = 0;
  std::uint64_t review = 0;
  std::uint64_t blocked = 0;
  std::uint64_t structural_excluded = 0;
  std::uint64_t user_excluded = 0;
  friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

struct SignedSourceAccountScope {
  std::set<std::string> account_codes;
  SharedRows complete_rows;
  friend bool operator==(const SignedSourceAccountScope&,
                         const SignedSourceAccountScope&) = default;
};

struct ImportResult {
  std::optional<SignedSourceAccountScope> legacy_alignment_account_scope;
  std::optional<SignedSourceAccountScope> signed_source_account_scope;
  std::optional<core::SignedPopulation> signed_source_population;
  std::optional<core::LegacyPopulation> legacy_alignment_population;
  std::string import_version = std::string(import_version_preflight);
  std::string file_name;
  std::string workbook_fingerprint;
  std::string sheet_name;
  std::uint32_t header_row = 0;
  ColumnMapping mapping;
  ImportConventions conventions;
  std::vector<SourceValueSnapshot> header_values;
  std::string mapping_fingerprint;
  MappedFieldSet mapped_fields;
  ImportRequirements requirements;
  ImportDecisionLedger decisions;
  SharedRows rows;
  ImportSummary summary;
  std::map<std::string, std::uint64_t> date_distribution_by_month;
  friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

struct AcceptedImport {
  std::string accepted_import_version = std::string(accepted_import_version_tag);
  records::UtcInstant accepted_at;
  std::string accepted_by;
  std::string full_import_fingerprint;
  ImportResult import;
  friend bool operator==(const AcceptedImport&, const AcceptedImport&) = default;
};

// ---- Schemas --------------------------------------------------------------------------

constexpr auto record_schema(records::For<ImportSummary>) {
  using S = ImportSummary;
  namespace r = records;
  return r::positional_schema<S>("struct ImportSummary", r::Unknown::Ignore,
                      r::required("sourceRows", &S::source_rows, r::u64),
                      r::required("ready", &S::ready, r::u64),
                      r::required("review", &S::review, r::u64),
                      r::required("blocked", &S::blocked, r::u64),
                      r::required("structuralExcluded", &S::structural_excluded, r::u64),
                      r::required("userExcluded", &S::user_excluded, r::u64));
}

constexpr auto record_schema(records::For<SignedSourceAccountScope>) {
  using S = SignedSourceAccountScope;
  namespace r = records;
  return r::positional_schema<S>("struct SignedSourceAccountScope", r::Unknown::Refuse,
                      r::required("accountCodes", &S::account_codes, records::set(records::text)),
                      r::required("completeRows", &S::complete_rows, shared_rows));
}

constexpr auto record_schema(records::For<ImportResult>) {
  using I = ImportResult;
  namespace r = records;
  return r::positional_schema<I>(
      "struct ImportResult", r::Unknown::Ignore,
      r::optional("legacyAlignmentAccountScope", &I::legacy_alignment_account_scope,
                  r::record<SignedSourceAccountScope>, r::Absent::Omit),
      r::optional("signedSourceAccountScope", &I::signed_source_account_scope,
                  r::record<SignedSourceAccountScope>, r::Absent::Omit),
      r::optional("signedSourcePopulation", &I::signed_source_population,
                  r::record<core::SignedPopulation>, r::Absent::Omit),
      r::optional("legacyAlignmentPopulation", &I::legacy_alignment_population,
                  r::record<core::LegacyPopulation>, r::Absent::Omit),
      r::required("importVersion", &I::import_version, r::text),
      r::required("fileName", &I::file_name, r::text),
      r::required("workbookFingerprint", &I::workbook_fingerprint, r::text),
      r::required("sheetName", &I::sheet_name, r::text),
      r::required("headerRow", &I::header_row, r::u32),
      r::required("mapping", &I::mapping, r::record<ColumnMapping>),
      r::required("conventions", &I::conventions, r::record<ImportConventions>),
      r::required("headerValues", &I::header_values, r::list(r::record<SourceValueSnapshot>)),
      r::required("mappingFingerprint", &I::mapping_fingerprint, r::text),
      r::required("mappedFields", &I::mapped_fields, mapped_field_set),
      r::required("requirements", &I::requirements, r::record<ImportRequirements>),
      r::required("decisions", &I::decisions, r::record<ImportDecisionLedger>),
      r::required("rows", &I::rows, shared_rows),
      r::required("summary", &I::summary, r::record<ImportSummary>),
      r::required("dateDistributionByMonth", &I::date_distribution_by_month,
                  records::text_map(records::u64)));
}

constexpr auto record_schema(records::For<AcceptedImport>) {
  using A = AcceptedImport;
  namespace r = records;
  return r::positional_schema<A>(
      "struct AcceptedImport", r::Unknown::Ignore,
      r::required("acceptedImportVersion", &A::accepted_import_version, r::text),
      r::required("acceptedAt", &A::accepted_at, records::instant),
      r::required("acceptedBy", &A::accepted_by, r::text),
      r::required("fullImportFingerprint", &A::full_import_fingerprint, r::text),
      r::required("import", &A::import, r::record<ImportResult>));
}

// ---- Readers and converters -------------------------------------------------------------

// From JSON text (strictly parsed: a repeated key anywhere is refused).
[[nodiscard]] Result<ImportResult> read_import_result_from_text(std::string_view text);
[[nodiscard]] Result<AcceptedImport> read_accepted_import_from_text(std::string_view text);
// From a parsed value, also a command argument's value read in place.
[[nodiscard]] Result<ImportResult> read_import_result(const json::Value& value);
[[nodiscard]] Result<AcceptedImport> read_accepted_import(const json::Value& value);

[[nodiscard]] json::Value import_result_to_value(const ImportResult& import);
[[nodiscard]] json::Value accepted_import_to_value(const AcceptedImport& accepted);

// ---- Probes over parsed documents ----------------------------------------------------------

// True when an object anywhere has `legacyAlignmentPopulation` or
// `legacyAlignmentAccountScope` (any value, null included) or the legacy
// `importVersion`.
[[nodiscard]] bool holds_legacy_alignment_evidence(const json::Value& document);

// Fingerprint to the number of places that hold an accepted import without its
// rows (`import` with `rowCount` and no `rows` array) or a population without
// its units (`unitCount` and no `units` array).
[[nodiscard]] std::map<std::string, std::uint64_t> count_compacted_evidence_references(
    const json::Value& document);

// The fingerprint under which an object refers to rows held in an evidence
// store: a non-empty `fullImportFingerprint` beside an object `import` with
// `rowCount` and no `rows` array; nullptr otherwise.
[[nodiscard]] const std::string* stored_rows_reference(const json::Value& object);
// The same for units: a non-empty `populationFingerprint` beside `unitCount`
// and no `units` array.
[[nodiscard]] const std::string* stored_units_reference(const json::Value& object);

}  // namespace ledvik::sample_planning

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::AcceptedImport);
