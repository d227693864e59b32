/*
 * Pairs each record struct with a constexpr record_schema overload, picked by its records::For
 * tag, that ties a JSON key to a member and a codec for both reading and writing. The schemas
 * nest: the import holds buckets, a bucket journals, a journal lines, and a line its provenance
 * from model/provenance.hpp. The order of the entries in a schema is also the order of values in
 * the array form and of keys in the reply, so moving an entry changes both. Optional members stand
 * last, which lets a shorter array leave them out.
 */
#pragma once
// The journal sample a paper carries: its groups, every journal with its
// lines, the ticks and audit note set on each journal, and the receipt that
// came with the sample. The paper keeps, reads and writes them; it never
// balances, groups or checks them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "model/provenance.hpp"

namespace ledvik::records_review {

using program_kit::json_value;

// How the source report showed the journal; all four may be none at once.
struct JournalSourceProvenance {
  std::optional<std::string> original_date;
  std::optional<std::string> original_posted_on;
  std::optional<std::string> source;
  std::optional<std::string> description;
  friend bool operator==(const JournalSourceProvenance&, const JournalSourceProvenance&) = default;
};
constexpr auto record_schema(records::For<JournalSourceProvenance>) {
  namespace r = records;
  using P = JournalSourceProvenance;
  // A member without a value leaves no key, so a provenance with none of the four is written as {}
  // and still differs from a journal that has no provenance.
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<P>("struct JournalSourceProvenance", r::Unknown::Ignore,
                                 r::optional("originalDate", &P::original_date, r::text, omit),
                                 r::optional("originalPostedOn", &P::original_posted_on, r::text, omit),
                                 r::optional("source", &P::source, r::text, omit),
                                 r::optional("description", &P::description, r::text, omit));
}

struct JournalLine {
  std::string posting_date;
  std::string source_code;
  std::string document_no;
  std::string account_no;
  std::string description;
  std::string user_id;
  // Held as a decimal, so the scale of the text survives: "12.50" is written back as "12.50",
  // while "1e3" comes back as "1000".
  Decimal debit;
  Decimal credit;
  std::optional<JournalLineSourceProvenance> source_provenance;
  friend bool operator==(const JournalLine&, const JournalLine&) = default;
};
constexpr auto record_schema(records::For<JournalLine>) {
  namespace r = records;
  using L = JournalLine;
  // Eight required values and one optional: an array of eight is a line without provenance. The
  // two amounts must be JSON strings; the number 12.5 is refused.
  return r::positional_schema<L>(
      "struct JournalLine", r::Unknown::Ignore, r::required("postingDate", &L::posting_date, r::text),
      r::required("sourceCode", &L::source_code, r::text), r::required("documentNo", &L::document_no, r::text),
      r::required("accountNo", &L::account_no, r::text), r::required("description", &L::description, r::text),
      r::required("userId", &L::user_id, r::text), r::required("debit", &L::debit, r::decimal_text),
      r::required("credit", &L::credit, r::decimal_text),
      r::optional("sourceProvenance", &L::source_provenance, r::record<JournalLineSourceProvenance>, r::Absent::Omit));
}

struct Journal {
  std::string id;
  std::string document_no;
  std::string posting_date;
  std::string user_id;
  std::vector<JournalLine> lines;
  // Taken from the input as given, so it can disagree with the sums of the lines.
  bool balanced = false;
  std::vector<std::string> ticks;
  std::string comment;
  std::optional<JournalSourceProvenance> source_provenance;
  friend bool operator==(const Journal&, const Journal&) = default;
};
constexpr auto record_schema(records::For<Journal>) {
  namespace r = records;
  using J = Journal;
  // An array needs at least the eight required values, so seven are refused, and a tenth is one
  // too many.
  return r::positional_schema<J>(
      "struct Journal", r::Unknown::Ignore, r::required("id", &J::id, r::text),
      r::required("documentNo", &J::document_no, r::text), r::required("postingDate", &J::posting_date, r::text),
      r::required("userId", &J::user_id, r::text), r::required("lines", &J::lines, r::list(r::record<JournalLine>)),
      r::required("balanced", &J::balanced, r::boolean), r::required("ticks", &J::ticks, r::list(r::text)),
      r::required("comment", &J::comment, r::text),
      r::optional("sourceProvenance", &J::source_provenance, r::record<JournalSourceProvenance>, r::Absent::Omit));
}

// One group of selected journals; any name is kept as it is.
struct JournalBucket {
  std::string bucket;
  std::vector<Journal> journals;
  friend bool operator==(const JournalBucket&, const JournalBucket&) = default;
};
constexpr auto record_schema(records::For<JournalBucket>) {
  namespace r = records;
  using B = JournalBucket;
  return r::positional_schema<B>("struct JournalBucket", r::Unknown::Ignore,
                                 r::required("bucket", &B::bucket, r::text),
                                 r::required("journals", &B::journals, r::list(r::record<Journal>)));
}

struct JournalsImport {
  std::vector<JournalBucket> buckets;
  std::string source_file_name;
  std::string imported_at;
  // Read as a u32, so -1, 4294967296 and 2.0 are refused rather than wrapped or rounded.
  std::uint32_t routine_count = 0;
  // Kept as a raw value with no schema, so keys unknown to this code survive here, unlike in the
  // records around it. Object keys come back sorted, and a null receipt counts as none.
  std::optional<json::Value> source_receipt;
  friend bool operator==(const JournalsImport&, const JournalsImport&) = default;
};
constexpr auto record_schema(records::For<JournalsImport>) {
  namespace r = records;
  using I = JournalsImport;
  return r::positional_schema<I>(
      "struct JournalsImport", r::Unknown::Ignore,
      r::required("buckets", &I::buckets, r::list(r::record<JournalBucket>)),
      r::required("sourceFileName", &I::source_file_name, r::text),
      r::required("importedAt", &I::imported_at, r::text), r::required("routineCount", &I::routine_count, r::u32),
      r::optional("sourceReceipt", &I::source_receipt, json_value, r::Absent::Omit));
}

}  // namespace ledvik::records_review
