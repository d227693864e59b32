#pragma once
// Source identity and amount evidence: where an amount the audit relies on
// was read, down to the file, the CSV record and the raw cells.
//
//   SourceDigest            {algorithm: "sha256", hex}
//   SourceIdentity          {nativeFingerprint, sourceDigest}
//   CsvRecordSource         {recordNumber, startLine, endLine, startByte, endByte}
//   AmountCell              {column, header, text}
//   AmountEvidence          {sourceRow, cells, sourceSheet?, columnShift?}
//   SignedProjection        {debit, credit, signed}
//   SignedSourceOccurrence  {sourceFingerprint, sourceDigest, sourceSheet,
//                            sourceRow, csvRecord, amountEvidence}
//   SignedOccurrence        {source, projected}
//
// Keys are listed in written order. Every member is required and not null,
// except the two of AmountEvidence: `sourceSheet` (missing or null is absent,
// written only when present) and `columnShift` (missing is 0, null refused,
// written only when not 0). Every record refuses a member it does not know,
// except CsvRecordSource, which drops it. Every record also reads from an
// array of its values in written order (never written so): AmountEvidence
// from two to four elements, every other record from exactly as many as it
// has members. `algorithm` reads as "sha256" or {"sha256": null}. Integers
// are records::u32, the byte offsets
// u64. Columns count from 0, rows and records from 1. The values are carried
// as read; their form (hex digits, decimal texts, spans) is checked by the
// evidence rules of the import foundation.
//
//   auto occurrence = read_signed_occurrence_exact(value);
//   if (!occurrence) return fail(occurrence.error());
//
// Stored evidence is read with read_signed_occurrence_exact: it also refuses a
// value that the writer would not give back unchanged (a dropped member, a
// null sheet, a columnShift written as 0).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

// ---- Records ----------------------------------------------------------------

enum class DigestAlgorithm : std::uint8_t { Sha256 };

struct SourceDigest {
  DigestAlgorithm algorithm = DigestAlgorithm::Sha256;
  std::string hex;
  friend bool operator==(const SourceDigest&, const SourceDigest&) = default;
};

struct SourceIdentity {
  NativeFingerprint native_fingerprint;
  SourceDigest source_digest;
  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

struct CsvRecordSource {
  std::uint32_t record_number = 0;
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;  // inclusive
  std::uint64_t start_byte = 0;
  // Exclusive: the offset of the record's line terminator, or the file's
  // length for a last record without one.
  std::uint64_t end_byte = 0;
  friend bool operator==(const CsvRecordSource&, const CsvRecordSource&) = default;
};

struct AmountCell {
  std::uint32_t column = 0;
  std::string header;
  std::string text;
  friend bool operator==(const AmountCell&, const AmountCell&) = default;
};

struct AmountEvidence {
  std::uint32_t source_row = 0;
  std::vector<AmountCell> cells;
  std::optional<std::string> source_sheet;
  std::uint32_t column_shift = 0;
  friend bool operator==(const AmountEvidence&, const AmountEvidence&) = default;
};

struct SignedProjection {
  std::string debit;
  std::string credit;
  std::string signed_value;  // key `signed`
  friend bool operator==(const SignedProjection&, const SignedProjection&) = default;
};

struct SignedSourceOccurrence {
  NativeFingerprint source_fingerprint;
  SourceDigest source_digest;
  std::string source_sheet;
  std::uint32_t source_row = 0;
  CsvRecordSource csv_record;
  AmountEvidence amount_evidence;
  friend bool operator==(const SignedSourceOccurrence&, const SignedSourceOccurrence&) = default;
};

struct SignedOccurrence {
  SignedSourceOccurrence source;
  SignedProjection projected;
  friend bool operator==(const SignedOccurrence&, const SignedOccurrence&) = default;
};

// ---- Schemas ------------------------------------------------------------------

inline constexpr auto digest_algorithm_codec =
    records::enumeration<DigestAlgorithm>("enum DigestAlgorithm", "sha256");

constexpr auto record_schema(records::For<SourceDigest>) {
  return records::positional_schema<SourceDigest>(
      "struct SourceDigest", records::Unknown::Refuse,
      records::required("algorithm", &SourceDigest::algorithm, digest_algorithm_codec),
      records::required("hex", &SourceDigest::hex, records::text));
}

constexpr auto record_schema(records::For<SourceIdentity>) {
  return records::positional_schema<SourceIdentity>(
      "struct SourceIdentity", records::Unknown::Refuse,
      records::required("nativeFingerprint", &SourceIdentity::native_fingerprint,
                        records::hex_text<NativeFingerprint>),
      records::required("sourceDigest", &SourceIdentity::source_digest,
                        records::record<SourceDigest>));
}

constexpr auto record_schema(records::For<CsvRecordSource>) {
  return records::positional_schema<CsvRecordSource>(
      "struct CsvRecordSource", records::Unknown::Ignore,
      records::required("recordNumber", &CsvRecordSource::record_number, records::u32),
      records::required("startLine", &CsvRecordSource::start_line, records::u32),
      records::required("endLine", &CsvRecordSource::end_line, records::u32),
      records::required("startByte", &CsvRecordSource::start_byte, records::u64),
      records::required("endByte", &CsvRecordSource::end_byte, records::u64));
}

constexpr auto record_schema(records::For<AmountCell>) {
  return records::positional_schema<AmountCell>(
      "struct AmountCell", records::Unknown::Refuse,
      records::required("column", &AmountCell::column, records::u32),
      records::required("header", &AmountCell::header, records::text),
      records::required("text", &AmountCell::text, records::text));
}

constexpr auto record_schema(records::For<AmountEvidence>) {
  return records::positional_schema<AmountEvidence>(
      "struct AmountEvidence", records::Unknown::Refuse,
      records::required("sourceRow", &AmountEvidence::source_row, records::u32),
      records::required("cells", &AmountEvidence::cells,
                        records::list(records::record<AmountCell>)),
      records::optional("sourceSheet", &AmountEvidence::source_sheet, records::text,
                        records::Absent::Omit),
      records::defaulted("columnShift", &AmountEvidence::column_shift, records::u32,
                         std::uint32_t{0}));
}

constexpr auto record_schema(records::For<SignedProjection>) {
  return records::positional_schema<SignedProjection>(
      "struct SignedProjection", records::Unknown::Refuse,
      records::required("debit", &SignedProjection::debit, records::text),
      records::required("credit", &SignedProjection::credit, records::text),
      records::required("signed", &SignedProjection::signed_value, records::text));
}

constexpr auto record_schema(records::For<SignedSourceOccurrence>) {
  using S = SignedSourceOccurrence;
  return records::positional_schema<S>(
      "struct SignedSourceOccurrence", records::Unknown::Refuse,
      records::required("sourceFingerprint", &S::source_fingerprint,
                        records::hex_text<NativeFingerprint>),
      records::required("sourceDigest", &S::source_digest, records::record<SourceDigest>),
      records::required("sourceSheet", &S::source_sheet, records::text),
      records::required("sourceRow", &S::source_row, records::u32),
      records::required("csvRecord", &S::csv_record, records::record<CsvRecordSource>),
      records::required("amountEvidence", &S::amount_evidence, records::record<AmountEvidence>));
}

constexpr auto record_schema(records::For<SignedOccurrence>) {
  return records::positional_schema<SignedOccurrence>(
      "struct SignedOccurrence", records::Unknown::Refuse,
      records::required("source", &SignedOccurrence::source,
                        records::record<SignedSourceOccurrence>),
      records::required("projected", &SignedOccurrence::projected,
                        records::record<SignedProjection>));
}

// ---- Operations ---------------------------------------------------------------

// Field rules only (an unknown member of csvRecord is dropped, a null sheet is absent).
[[nodiscard]] Result<SignedOccurrence> signed_occurrence_from_value(const json::Value& value);

// The field rules, then the written value must equal the given one (member
// order aside); otherwise "Signed occurrence contains unsupported literal evidence."
[[nodiscard]] Result<SignedOccurrence> read_signed_occurrence_exact(const json::Value& value);

// One occurrence per row, as JSON text in the row's first cell (its displayed
// records::text), after `skip` leading rows; the complete list or the first failure.
[[nodiscard]] Result<std::vector<SignedOccurrence>> read_signed_occurrences_from_rows(
    std::span<const std::vector<std::string>> rows, std::size_t skip);

// Building a value cannot fail for these records.
[[nodiscard]] json::Value signed_occurrence_to_value(const SignedOccurrence& occurrence);
[[nodiscard]] json::Value amount_evidence_to_value(const AmountEvidence& evidence);
[[nodiscard]] json::Value csv_record_source_to_value(const CsvRecordSource& record);
[[nodiscard]] json::Value source_identity_to_value(const SourceIdentity& identity);

// True when both lists have the same length and every pair has the same
// column, header and text.
[[nodiscard]] bool amount_cells_equal(std::span<const AmountCell> a, std::span<const AmountCell> b);

}  // namespace ledvik::core
