#pragma once
// Legacy populations: a printed legacy ledger (a BIFF4 worksheet) kept with the
// proof that every one of its rows was explained.
//
//   LegacyPopulation  {version, sourcePath, sourceIdentity, proof}
//   AlignmentProof    {version, dayFirst, headerRows, dateColumn,
//                      referenceColumn, descriptionColumn, printedAmountColumns,
//                      physicalAmountColumns, blocks, furnitureRows}
//   BlockProof        {openingRow, closingRow, accountLabel, accountCode,
//                      accountName, displayedRunningOrientation, postings}
//   PostingProof      {row, date, reference, description, debit, credit,
//                      displayedRunning, unchangedRunningContinuity}
//   LegacyOccurrence  {version, sourceFingerprint, accountCode, accountName,
//                      openingRow, closingRow, displayedRunningOrientation, posting}
//
// Keys in written order. Every member is required except `debit` and `credit`
// of a posting (missing or null is absent, always written, as null when
// absent); unknown members are refused. Each record also reads from an array
// of exactly its values in written order (a posting's sides as text or null).
// Rows count from 1, columns from 0,
// both u32, as are the versions; the orientation is i8. The two amount-column
// lists hold exactly three columns. Amounts are decimal text and dates
// "YYYY-MM-DD", carried as read: the readers check types only, and the
// re-proof against the source decides whether a population still holds.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

// ---- Records ----------------------------------------------------------------

struct PostingProof {
  std::uint32_t row = 0;
  std::string date;       // "YYYY-MM-DD"
  std::string reference;  // the Reference cell as displayed
  std::string description;
  std::optional<std::string> debit;   // absent when the debit cell is blank
  std::optional<std::string> credit;  // absent when the credit cell is blank
  std::string displayed_running;
  bool unchanged_running_continuity = false;
  friend bool operator==(const PostingProof&, const PostingProof&) = default;
};

struct BlockProof {
  std::uint32_t opening_row = 0;
  std::uint32_t closing_row = 0;
  std::string account_label;                      // "1000 (Bank)"
  std::string account_code;                       // "1000"
  std::string account_name;                       // "Bank"
  std::int8_t displayed_running_orientation = 1;  // 1 debit-positive, -1 credit-positive
  std::vector<PostingProof> postings;
  friend bool operator==(const BlockProof&, const BlockProof&) = default;
};

struct AlignmentProof {
  std::uint32_t version = 1;
  bool day_first = true;
  std::vector<std::uint32_t> header_rows;
  std::uint32_t date_column = 0;
  std::uint32_t reference_column = 0;
  std::uint32_t description_column = 0;
  std::array<std::uint32_t, 3> printed_amount_columns{};   // Debit, Credit, Balance headings
  std::array<std::uint32_t, 3> physical_amount_columns{};  // where those numbers stand
  std::vector<BlockProof> blocks;
  std::vector<std::uint32_t> furniture_rows;
  friend bool operator==(const AlignmentProof&, const AlignmentProof&) = default;
};

struct LegacyPopulation {
  std::uint32_t version = 1;
  std::string source_path;
  SourceIdentity source_identity;
  AlignmentProof proof;
  friend bool operator==(const LegacyPopulation&, const LegacyPopulation&) = default;
};

struct LegacyOccurrence {
  std::uint32_t version = 1;
  NativeFingerprint source_fingerprint;
  std::string account_code;
  std::string account_name;
  std::uint32_t opening_row = 0;
  std::uint32_t closing_row = 0;
  std::int8_t displayed_running_orientation = 1;
  PostingProof posting;
  friend bool operator==(const LegacyOccurrence&, const LegacyOccurrence&) = default;
};

// ---- Schemas ------------------------------------------------------------------

constexpr auto record_schema(records::For<PostingProof>) {
  using P = PostingProof;
  return records::positional_schema<P>(
      "struct PostingProof", records::Unknown::Refuse,
      records::required("row", &P::row, records::u32),
      records::required("date", &P::date, records::text),
      records::required("reference", &P::reference, records::text),
      records::required("description", &P::description, records::text),
      records::optional("debit", &P::debit, records::text, records::Absent::WriteNull),
      records::optional("credit", &P::credit, records::text, records::Absent::WriteNull),
      records::required("displayedRunning", &P::displayed_running, records::text),
      records::required("unchangedRunningContinuity", &P::unchanged_running_continuity,
                        records::boolean));
}

constexpr auto record_schema(records::For<BlockProof>) {
  using B = BlockProof;
  return records::positional_schema<B>(
      "struct BlockProof", records::Unknown::Refuse,
      records::required("openingRow", &B::opening_row, records::u32),
      records::required("closingRow", &B::closing_row, records::u32),
      records::required("accountLabel", &B::account_label, records::text),
      records::required("accountCode", &B::account_code, records::text),
      records::required("accountName", &B::account_name, records::text),
      records::required("displayedRunningOrientation", &B::displayed_running_orientation,
                        records::i8),
      records::required("postings", &B::postings, records::list(records::record<PostingProof>)));
}

constexpr auto record_schema(records::For<AlignmentProof>) {
  using A = AlignmentProof;
  return records::positional_schema<A>(
      "struct AlignmentProof", records::Unknown::Refuse,
      records::required("version", &A::version, records::u32),
      records::required("dayFirst", &A::day_first, records::boolean),
      records::required("headerRows", &A::header_rows, records::list(records::u32)),
      records::required("dateColumn", &A::date_column, records::u32),
      records::required("referenceColumn", &A::reference_column, records::u32),
      records::required("descriptionColumn", &A::description_column, records::u32),
      records::required("printedAmountColumns", &A::printed_amount_columns,
                        records::fixed_list<3>(records::u32)),
      records::required("physicalAmountColumns", &A::physical_amount_columns,
                        records::fixed_list<3>(records::u32)),
      records::required("blocks", &A::blocks, records::list(records::record<BlockProof>)),
      records::required("furnitureRows", &A::furniture_rows, records::list(records::u32)));
}

constexpr auto record_schema(records::For<LegacyPopulation>) {
  using L = LegacyPopulation;
  return records::positional_schema<L>(
      "struct LegacyPopulation", records::Unknown::Refuse,
      records::required("version", &L::version, records::u32),
      records::required("sourcePath", &L::source_path, records::text),
      records::required("sourceIdentity", &L::source_identity, records::record<SourceIdentity>),
      records::required("proof", &L::proof, records::record<AlignmentProof>));
}

constexpr auto record_schema(records::For<LegacyOccurrence>) {
  using O = LegacyOccurrence;
  return records::positional_schema<O>(
      "struct LegacyOccurrence", records::Unknown::Refuse,
      records::required("version", &O::version, records::u32),
      records::required("sourceFingerprint", &O::source_fingerprint,
                        records::hex_text<NativeFingerprint>),
      records::required("accountCode", &O::account_code, records::text),
      records::required("accountName", &O::account_name, records::text),
      records::required("openingRow", &O::opening_row, records::u32),
      records::required("closingRow", &O::closing_row, records::u32),
      records::required("displayedRunningOrientation", &O::displayed_running_orientation,
                        records::i8),
      records::required("posting", &O::posting, records::record<PostingProof>));
}

// ---- Operations ---------------------------------------------------------------

[[nodiscard]] Result<LegacyPopulation> read_legacy_population_from_value(const json::Value& value);
[[nodiscard]] Result<AlignmentProof> read_alignment_proof_from_value(const json::Value& value);
[[nodiscard]] Result<std::vector<BlockProof>> read_block_proofs_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::vector<PostingProof>> read_posting_proofs_from_value(
    const json::Value& value);
[[nodiscard]] Result<PostingProof> read_posting_proof_from_value(const json::Value& value);
[[nodiscard]] Result<LegacyOccurrence> read_legacy_occurrence_from_value(const json::Value& value);

[[nodiscard]] json::Value legacy_population_to_value(const LegacyPopulation& population);
[[nodiscard]] json::Value legacy_occurrence_to_value(const LegacyOccurrence& occurrence);

}  // namespace ledvik::core
