#pragma once
// The record tables of a classified row, its source identity, a source cell
// and a synthesised account, beside the records, where lookup finds them.
// Programs write them inside their replies:
//   a cell:      {"text", "excelSerial" (null when none), "formula" (only when present)}
//   an identity: {"workbookFingerprint", "sheetName", "originalRowNumber",
//                 "continuationRows", "normalizedRowId", "csvRecords" (only when any)}
//   a row:       its identity, fate and account, then the texts it may hold:
//                "blockReason", "date", "reference" and "description" written
//                as null when absent; "dateRole", "sourceType" and the control
//                and posting details left out when absent.

#include <cstdint>
#include <string_view>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_records.hpp"
#include "ledvik/ledger_source/mapping/population_summary.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

namespace record_members {

// A cell's date serial: a signed 64-bit integer.
inline constexpr records::IntegerCodec<std::int64_t> serial_codec{"i64"};
inline constexpr auto date_role_codec = records::text_enum<DateRole>("enum DateRole", "document", "posting");
inline constexpr auto visibility_codec = records::text_enum<SourceSheetVisibility>(
    "enum SourceSheetVisibility", "visible", "hidden", "veryHidden", "unknown");

}  // namespace record_members

constexpr auto record_schema(records::For<SourceCell>) {
  using C = SourceCell;
  namespace r = records;
  return r::schema<C>("struct SourceCell", r::Unknown::Ignore, r::required("text", &C::text, r::text),
                      r::optional("excelSerial", &C::excel_serial, record_members::serial_codec,
                                  r::Absent::WriteNull),
                      r::optional("formula", &C::formula, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<SourceIdentity>) {
  using I = SourceIdentity;
  namespace r = records;
  return r::schema<I>("struct SourceIdentity", r::Unknown::Ignore,
                      r::required("workbookFingerprint", &I::workbook_fingerprint, r::text),
                      r::required("sheetName", &I::sheet_name, r::text),
                      r::required("originalRowNumber", &I::original_row_number, r::u32),
                      r::required("continuationRows", &I::continuation_rows, r::list(r::u32)),
                      r::required("normalizedRowId", &I::normalized_row_id, r::text),
                      r::defaulted_list("csvRecords", &I::csv_records, r::record<core::CsvRecordSource>,
                                        r::Absent::Omit));
}

constexpr auto record_schema(records::For<ClassifiedRow>) {
  using R = ClassifiedRow;
  namespace r = records;
  constexpr auto kNull = r::Absent::WriteNull;
  constexpr auto kOmit = r::Absent::Omit;
  return r::schema<R>("struct ClassifiedRow", r::Unknown::Ignore,
                      r::required("identity", &R::identity, r::record<SourceIdentity>),
                      r::required("fate", &R::fate, record_members::fate_codec),
                      r::optional("blockReason", &R::block_reason, r::text, kNull),
                      r::required("accountCode", &R::account_code, r::text),
                      r::required("accountName", &R::account_name, r::text),
                      r::required("accountCodeSynthesised", &R::account_code_synthesised, r::boolean),
                      r::optional("date", &R::date, r::text, kNull),
                      r::optional("dateRole", &R::date_role, record_members::date_role_codec, kOmit),
                      r::optional("reference", &R::reference, r::text, kNull),
                      r::optional("description", &R::description, r::text, kNull),
                      r::optional("sourceType", &R::source_type, r::text, kOmit),
                      r::required("debit", &R::debit, r::text), r::required("credit", &R::credit, r::text),
                      r::optional("controlFormula", &R::control_formula, r::text, kOmit),
                      r::optional("controlScope", &R::control_scope, r::text, kOmit),
                      r::optional("controlNote", &R::control_note, r::text, kOmit),
                      r::optional("contraAccount", &R::contra_account, r::text, kOmit),
                      r::optional("transactionNumber", &R::transaction_number, r::text, kOmit),
                      r::optional("enteredBy", &R::entered_by, r::text, kOmit));
}

constexpr auto record_schema(records::For<SynthesisedAccount>) {
  using S = SynthesisedAccount;
  namespace r = records;
  return r::schema<S>("struct SynthesisedAccount", r::Unknown::Ignore,
                      r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text),
                      r::required("postings", &S::postings, r::u64));
}

}  // namespace ledvik::ledger_source
