/*
 * Turns the receipt's JSON object into plain structs. Each struct has a record_schema beside it
 * that ties its fields to JSON keys and says which may be absent; read_receipt starts from
 * ReceiptV2, whose schema names those of the nested lists. Only keys and value types are settled
 * here, and unlisted keys are ignored. Whether rows, columns, totals and statuses agree is left to
 * the checks, so a field that a grammar needs may still be optional for the reader.
 */
#pragma once
// The journal picker's receipt of how it read a client's journal report, as
// version 2 writes it: the grammar it recognised, the heading rows and
// columns it used in which role, what every physical row of the sheet was,
// and for a batch listing every batch and entry with the entries it left
// out. Read from the receipt's value as it came in a sample; the receipt
// check decides whether it holds together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "model/provenance.hpp"

namespace ledvik::records_review {

// One role given to one selected column. Columns count from 1, and a role name may appear once in
// a receipt; two roles may share a column only in a paired listing.
struct ColumnRole {
  std::string role;
  std::uint64_t column = 0;
};
// Picked by overload on the records::For tag, so a field added to the struct has to be added here
// too, or it keeps its default value after reading.
constexpr auto record_schema(records::For<ColumnRole>) {
  namespace r = records;
  using C = ColumnRole;
  return r::positional_schema<C>("struct ColumnRole", r::Unknown::Ignore, r::required("role", &C::role, r::text),
                                 r::required("column", &C::column, r::u64));
}

// What one physical row of the sheet was. The list has an element for every row in sheet order, so
// element i holds row i + 1 and lookups by row number subtract one.
struct RowDisposition {
  std::uint64_t row = 0;
  std::string disposition;
  // In a paired listing a posting row and its continuation row point at each other: posting row 8
  // holds 9 here, and row 9 holds 8.
  std::optional<std::uint64_t> related_row;
  // Optional because blank or heading rows have none, yet a posting row without it is refused.
  std::optional<std::string> journal_id;
  std::optional<std::string> batch_number;
  // Needed, and not blank, on a preamble row.
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> observations;
};
// An absent optional is written by leaving its key out, while the evidence structs below write
// null for it.
constexpr auto record_schema(records::For<RowDisposition>) {
  namespace r = records;
  using D = RowDisposition;
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<D>(
      "struct RowDisposition", r::Unknown::Ignore, r::required("row", &D::row, r::u64),
      r::required("disposition", &D::disposition, r::text), r::optional("relatedRow", &D::related_row, r::u64, omit),
      r::optional("journalId", &D::journal_id, r::text, omit),
      r::optional("batchNumber", &D::batch_number, r::text, omit),
      r::optional("description", &D::description, r::text, omit),
      r::optional("observations", &D::observations, r::list(r::text), omit));
}

// Posting rows per Source Code value; no value stands for a blank Source Code cell.
struct SourceCodeCount {
  // Absent is a value of its own, apart from every text. An empty Source Code part in a journal's
  // key is counted under it.
  std::optional<std::string> value;
  std::uint64_t row_count = 0;
};
// A blank Source Code is written as a null value, so its count keeps a value key like the others.
constexpr auto record_schema(records::For<SourceCodeCount>) {
  namespace r = records;
  using S = SourceCodeCount;
  return r::positional_schema<S>("struct SourceCodeCount", r::Unknown::Ignore,
                                 r::optional("value", &S::value, r::text, r::Absent::WriteNull),
                                 r::required("rowCount", &S::row_count, r::u64));
}

// A control-total row and the totals it shows.
struct ControlEvidence {
  // Number of the sheet row that shows the total, counted from 1 as in RowDisposition.
  std::uint64_t source_row = 0;
  // No value means the row shows no debit, which is not the same as a shown debit of 0. A batch
  // listing's total may lack one side but not both.
  std::optional<std::int64_t> debit_cents;
  std::optional<std::int64_t> credit_cents;
};
constexpr auto record_schema(records::For<ControlEvidence>) {
  namespace r = records;
  using C = ControlEvidence;
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<C>("struct ControlEvidence", r::Unknown::Ignore,
                                 r::required("sourceRow", &C::source_row, r::u64),
                                 r::optional("debitCents", &C::debit_cents, cents, null),
                                 r::optional("creditCents", &C::credit_cents, cents, null));
}

// Only the number is required in reading; it has to be filled and unique within the receipt. A
// batch without a status can be read, and its entries then count as excluded with "Batch Status is
// missing."
struct BatchEvidence {
  std::string batch_number;
  std::optional<std::string> creation_date;
  std::optional<std::string> status;
  std::optional<ControlEvidence> batch_total;
};
constexpr auto record_schema(records::For<BatchEvidence>) {
  namespace r = records;
  using B = BatchEvidence;
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<B>("struct BatchEvidence", r::Unknown::Ignore,
                                 r::required("batchNumber", &B::batch_number, r::text),
                                 r::optional("creationDate", &B::creation_date, r::text, null),
                                 r::optional("status", &B::status, r::text, null),
                                 r::optional("batchTotal", &B::batch_total, r::record<ControlEvidence>, null));
}

// One entry of a batch, whether kept or left out. The posting totals are the sums of its lines,
// while entry_total is what a control row of the sheet shows, so the two can be compared.
struct EntryEvidence {
  // JSON text of an array holding batch number and entry number, such as ["1","2"] for entry 2 of
  // batch 1. It is matched as text, so ["1","0001"] does not stand for entry 1.
  std::string journal_id;
  std::string batch_number;
  std::string entry_number;
  std::string posting_date;
  std::optional<std::string> document_date;
  std::optional<std::string> status;
  // The receipt's own claim; it must agree with the statuses, and an entry with false here needs
  // an ExcludedJournal.
  bool eligible = false;
  // Signed, since a total may be negative; its size is limited to 2^53 - 1 on either side of zero.
  std::int64_t posting_debit_total_cents = 0;
  std::int64_t posting_credit_total_cents = 0;
  std::optional<ControlEvidence> entry_total;
};
constexpr auto record_schema(records::For<EntryEvidence>) {
  namespace r = records;
  using E = EntryEvidence;
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<E>(
      "struct EntryEvidence", r::Unknown::Ignore, r::required("journalId", &E::journal_id, r::text),
      r::required("batchNumber", &E::batch_number, r::text), r::required("entryNumber", &E::entry_number, r::text),
      r::required("postingDate", &E::posting_date, r::text),
      r::optional("documentDate", &E::document_date, r::text, null),
      r::optional("status", &E::status, r::text, null), r::required("eligible", &E::eligible, r::boolean),
      r::required("postingDebitTotalCents", &E::posting_debit_total_cents, cents),
      r::required("postingCreditTotalCents", &E::posting_credit_total_cents, cents),
      r::optional("entryTotal", &E::entry_total, r::record<ControlEvidence>, null));
}

// A posting line of an entry left out of the population.
struct ExcludedLine {
  // Must be a posting row that the map links to the same journal, and may appear only once among
  // all excluded lines.
  std::uint64_t source_row = 0;
  std::optional<std::string> date;
  std::optional<std::string> account_code;
  // Both sides are required, so a line without a debit says 0 and not null as a control total may.
  std::int64_t debit_cents = 0;
  std::int64_t credit_cents = 0;
  // Optional in reading only: a batch listing's excluded line that lacks it is refused by the
  // check.
  std::optional<HierarchicalLineEvidence> hierarchical_evidence;
  // Kept as they came; a batch listing's excluded line has neither.
  std::optional<json::Value> companion_evidence;
  // A null counts as having none, but another value, even the number 0, counts as present.
  std::optional<json::Value> flat_register_evidence;
};
constexpr auto record_schema(records::For<ExcludedLine>) {
  namespace r = records;
  using L = ExcludedLine;
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<L>(
      "struct ExcludedLine", r::Unknown::Ignore, r::required("sourceRow", &L::source_row, r::u64),
      r::optional("date", &L::date, r::text, null), r::optional("accountCode", &L::account_code, r::text, null),
      r::required("debitCents", &L::debit_cents, cents), r::required("creditCents", &L::credit_cents, cents),
      r::optional("hierarchicalEvidence", &L::hierarchical_evidence, r::record<HierarchicalLineEvidence>, null),
      r::optional("companionEvidence", &L::companion_evidence, program_kit::json_value, null),
      r::optional("flatRegisterEvidence", &L::flat_register_evidence, program_kit::json_value, null));
}

// An entry left out of the population because of its status, with its lines.
struct ExcludedJournal {
  // Repeats the identity, dates and statuses of its batch and entry, so a change to one of those
  // must be made here as well for the receipt to hold.
  std::string journal_id;
  std::string batch_number;
  std::optional<std::string> creation_date;
  std::optional<std::string> batch_status;
  std::string entry_number;
  std::string posting_date;
  std::optional<std::string> document_date;
  std::optional<std::string> entry_status;
  // Must match the wording that exclusion_reason_text gives for the two statuses, such as "Entry
  // Status is Draft."
  std::string exclusion_reason;
  std::vector<ExcludedLine> lines;
};
// An empty list of lines satisfies this schema; it is the batch listing's check that refuses it.
constexpr auto record_schema(records::For<ExcludedJournal>) {
  namespace r = records;
  using X = ExcludedJournal;
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<X>(
      "struct ExcludedJournal", r::Unknown::Ignore, r::required("journalId", &X::journal_id, r::text),
      r::required("batchNumber", &X::batch_number, r::text),
      r::optional("creationDate", &X::creation_date, r::text, null),
      r::optional("batchStatus", &X::batch_status, r::text, null),
      r::required("entryNumber", &X::entry_number, r::text), r::required("postingDate", &X::posting_date, r::text),
      r::optional("documentDate", &X::document_date, r::text, null),
      r::optional("entryStatus", &X::entry_status, r::text, null),
      r::required("exclusionReason", &X::exclusion_reason, r::text),
      r::required("lines", &X::lines, r::list(r::record<ExcludedLine>)));
}

// The whole receipt. The fields up to row_dispositions are needed in every grammar; the optional
// lists after them belong to one grammar or another, so the reader cannot demand them.
struct ReceiptV2 {
  std::uint64_t version = 0;
  std::string grammar;
  std::string source_fingerprint;
  std::string grouping;
  // Must equal the first of header_rows and be the first heading row in the row map.
  std::uint64_t header_row = 0;
  std::vector<std::uint64_t> header_rows;
  // Column numbers from 1 to 256 without repeats, each with at least one role in
  // selected_column_roles.
  std::vector<std::uint64_t> selected_columns;
  std::vector<ColumnRole> selected_column_roles;
  bool scope_confirmed = false;
  std::vector<RowDisposition> row_dispositions;
  // Used by the flat register, in a fixed order; an absent list is treated there as an empty one
  // and so refused.
  std::optional<std::vector<std::string>> grouping_fields;
  std::optional<std::vector<SourceCodeCount>> source_code_counts;
  std::optional<std::vector<BatchEvidence>> batches;
  std::optional<std::vector<EntryEvidence>> entries;
  std::optional<std::vector<ExcludedJournal>> excluded_source_journals;
};
// For these lists absent and empty differ: a flat register must give sourceCodeCounts even when it
// does not group by Source Code, and then as an empty list.
constexpr auto record_schema(records::For<ReceiptV2>) {
  namespace r = records;
  using R = ReceiptV2;
  constexpr auto omit = r::Absent::Omit;
  return r::schema<R>(
      "struct ReceiptV2", r::Unknown::Ignore, r::required("version", &R::version, r::u64),
      r::required("grammar", &R::grammar, r::text),
      r::required("sourceFingerprint", &R::source_fingerprint, r::text),
      r::required("grouping", &R::grouping, r::text), r::required("headerRow", &R::header_row, r::u64),
      r::required("headerRows", &R::header_rows, r::list(r::u64)),
      r::required("selectedColumns", &R::selected_columns, r::list(r::u64)),
      r::required("selectedColumnRoles", &R::selected_column_roles, r::list(r::record<ColumnRole>)),
      r::required("scopeConfirmed", &R::scope_confirmed, r::boolean),
      r::required("rowDispositions", &R::row_dispositions, r::list(r::record<RowDisposition>)),
      r::optional("groupingFields", &R::grouping_fields, r::list(r::text), omit),
      r::optional("sourceCodeCounts", &R::source_code_counts, r::list(r::record<SourceCodeCount>), omit),
      r::optional("batches", &R::batches, r::list(r::record<BatchEvidence>), omit),
      r::optional("entries", &R::entries, r::list(r::record<EntryEvidence>), omit),
      r::optional("excludedSourceJournals", &R::excluded_source_journals, r::list(r::record<ExcludedJournal>),
                  omit));
}

// The receipt from its value (an object); the reader's error says what failed.
[[nodiscard]] inline Result<ReceiptV2> read_receipt(const json::Value& value) {
  // Success means only that the required keys are there with values of the right type; a caller
  // must not rely on the numbers or links before the check has run.
  return records::read_record_from_value<ReceiptV2>(value);
}

}  // namespace ledvik::records_review
