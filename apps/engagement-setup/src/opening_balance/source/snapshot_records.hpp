/*
 * Plain structs hold the snapshot in memory, and one `record_schema` overload for each struct,
 * picked by its `For<T>` tag, ties the members to their JSON names, types and treatment when
 * absent. A snapshot holds its selection, header cells and rows; a row holds cells and
 * corrections, and a correction holds two row states. Schemas of nested records stand above those
 * that use them, as a function with a deduced return type cannot be called before its body is
 * seen. `cell_list` turns cells into the value that generic fingerprints are taken from, so a
 * change to the cell schema can change those fingerprints.
 */
#pragma once
// The records of an opening-balance source snapshot: the confirmed source
// (`PriorSource`), the review draft (`PriorReviewDraft`), their rows and
// cells, the import selection and the evidence records inside it.
//
// Every record is read strictly: unknown members are refused, a repeated
// member never gets past the strict JSON reader, and each record is also read
// from the positional form (an array of its values in declaration order).
// Writing keeps declaration order; the file writer sorts members itself.
//
//   auto source = records::read_record<PriorSource>(value);   // Result<PriorSource>
//   json::Value written = records::record_to_value(*source);
//   std::string reply = records::to_compact_text(*source).value();

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::engagement_setup::opening_balance {

// A cell's stored value as the workbook reader gave it: any JSON value (null
// reads as no value), written back exactly, a number keeping its kind.
inline constexpr program_kit::JsonValueCodec raw_value{};

// ---- Rows and cells -------------------------------------------------------------

struct SourceCell {
  // The benchmark and fixtures derive the address from the two numbers, so column 3 of row 2 is
  // "C2". The struct does not tie them together: code that moves a cell has to change all three.
  std::string address;
  std::uint32_t row_number = 0;
  std::uint32_t column_number = 0;
  // The displayed text is kept beside the stored value because the two can differ: a fixture cell
  // shows "12.50" while `raw` is the number 12.5.
  std::string formatted;
  // Since null reads as no value, a cell with a null `raw` and a cell without the member become
  // equal records, and both are written without it.
  std::optional<json::Value> raw;
  std::optional<std::string> number_format;
  std::optional<std::string> cell_type;
  std::optional<std::string> formula;
  // Required in the text, so the default of false serves only cells built in code and never stands
  // in for a missing member.
  bool has_cached_value = false;
  std::optional<bool> bold;
  // Compares member by member, down through nested records, so a new field joins the comparison by
  // itself. Reading and writing go by the schema, so the field needs a line there as well.
  friend bool operator==(const SourceCell&, const SourceCell&) = default;
};

// One possible split into a code and a description; a row can hold several of them.
struct CombinedCandidate {
  std::string account_code;
  std::string description;
  friend bool operator==(const CombinedCandidate&, const CombinedCandidate&) = default;
};

// The reviewable part of a row before or after one review decision.
struct RowState {
  // `current_state` fills these members by position. `account_code` and `amount` have the same
  // type, as do `description` and `disposition`, so swapping either pair would still compile and
  // put values in the wrong place.
  std::optional<std::string> account_code;
  std::string description;
  // Text rather than a number, so "12.50" keeps its trailing zero when read and written; an absent
  // amount is distinct from "0".
  std::optional<std::string> amount;
  std::vector<std::string> issues;
  std::string disposition;
  std::optional<std::string> confidence;
  friend bool operator==(const RowState&, const RowState&) = default;
};

// Holds both complete states rather than a list of changes, so either side can be read without
// replaying other corrections. `RowState` has no corrections of its own, which keeps the history
// flat.
struct RowCorrection {
  std::uint64_t revision = 0;
  std::string reason;
  RowState before;
  RowState after;
  friend bool operator==(const RowCorrection&, const RowCorrection&) = default;
};

// The row keeps its source cells next to the values read from them. A correction records only the
// six fields of `RowState`, so changes to the cells, the id or the split candidates would not show
// in it.
struct SourceRow {
  std::string id;
  // The row's number in the sheet, not its index in the list: the benchmark's first row has number
  // 2.
  std::uint32_t source_row_number = 0;
  std::vector<SourceCell> cells;
  std::optional<std::string> account_code;
  std::string description;
  std::optional<std::string> amount;
  std::vector<std::string> issues;
  std::string disposition;
  // Has no absent state of its own: a missing member and an empty list both become an empty
  // vector. The same holds for `corrections`.
  std::vector<CombinedCandidate> split_candidates;
  std::optional<std::string> confidence;
  std::vector<RowCorrection> corrections;
  friend bool operator==(const SourceRow&, const SourceRow&) = default;
};

// The row's current reviewable state, as a correction records it.
[[nodiscard]] RowState current_state(const SourceRow& row);

// ---- Selection evidence ---------------------------------------------------------

struct MeasureHeadingEvidence {
  // Address and text are always stored; the raw date and the merge range are optional and
  // independent of each other.
  std::string address;
  std::string text;
  std::optional<std::string> raw_date;
  std::optional<std::string> merge_range;
  friend bool operator==(const MeasureHeadingEvidence&, const MeasureHeadingEvidence&) = default;
};

// One decision for a set of columns, with the headings that support it. Nothing in the record
// pairs `columns` with `headings`, so their lengths may differ.
struct MeasureSelectionEvidence {
  // The default 0 is just the in-memory start value, since the schema requires the member. The
  // `u8` type limits it to 255, while the version numbers in `CasewarePrecisionContext` are 32
  // bits wide.
  std::uint8_t version = 0;
  std::string measure_id;
  std::string source_fingerprint;
  std::vector<std::uint32_t> columns;
  std::string role;
  std::string as_of;
  std::string decision;
  std::vector<MeasureHeadingEvidence> headings;
  friend bool operator==(const MeasureSelectionEvidence&, const MeasureSelectionEvidence&) = default;
};

// Kept apart from `report_date` in the selection, so a date can be present without evidence of
// where it came from.
struct ReportDateEvidence {
  std::string address;
  std::string text;
  friend bool operator==(const ReportDateEvidence&, const ReportDateEvidence&) = default;
};

// Holds full copies of the heading cells, raw values included, rather than addresses, so later
// edits to the snapshot's header cells do not reach this record.
struct BlankPolicy {
  std::uint8_t version = 0;
  std::string seal_encoding;
  std::string recognition;
  std::string source_fingerprint;
  std::vector<SourceCell> heading_cells;
  std::vector<std::string> merges;
  std::vector<std::uint32_t> row_numbers;
  friend bool operator==(const BlankPolicy&, const BlankPolicy&) = default;
};

// Ties a generated code to the name and sheet row it belongs to, so the name as read stays
// available beside the code.
struct NameRow {
  std::uint32_t source_row_number = 0;
  std::string raw_name;
  std::string generated_code;
  friend bool operator==(const NameRow&, const NameRow&) = default;
};

// The rows are a separate list inside the selection and refer to snapshot rows by number, not by
// pointer or index, so reordering the snapshot's rows does not break the link.
struct NameIdentity {
  std::uint8_t version = 0;
  std::string origin;
  std::string rule;
  std::string source_fingerprint;
  std::vector<NameRow> rows;
  friend bool operator==(const NameIdentity&, const NameIdentity&) = default;
};

// Says how the sheet is to be read: which rows and columns matter and how blanks and dashes count.
// Column numbers start at 1, as in the cells: the fixture's `code_column` of 1 matches its cell
// "A2".
struct ImportSelection {
  std::optional<BlankPolicy> recognized_blank_policy;
  std::optional<NameIdentity> name_only_identity;
  std::optional<MeasureSelectionEvidence> measure_evidence;
  std::string role;
  std::string provider;
  std::string sheet_name;
  std::string balance_date;
  std::optional<std::string> report_date;
  std::optional<ReportDateEvidence> report_date_evidence;
  // Optional because a sheet may have no chosen header row, whereas the first data row must be
  // given.
  std::optional<std::uint32_t> header_row;
  std::uint32_t first_data_row = 0;
  std::optional<std::uint32_t> code_column;
  std::optional<std::uint32_t> description_column;
  std::optional<std::uint32_t> combined_column;
  // This column and the debit and credit columns are each optional by themselves, and the schema
  // sets no rule across them. The fixture uses column 3 as a signed balance and leaves the other
  // two null.
  std::optional<std::uint32_t> signed_balance_column;
  std::optional<std::uint32_t> debit_column;
  std::optional<std::uint32_t> credit_column;
  bool blank_as_zero = false;
  // Passed to `read_cell_amount` by the fuzz check, so this setting takes part in how a cell's
  // amount is read.
  bool dash_as_zero = false;
  bool confirmed = false;
  friend bool operator==(const ImportSelection&, const ImportSelection&) = default;
};

// Identifies a row by id and sheet number and stores a fingerprint for its cells as text. The
// record does not recompute it, so a change to the cells leaves the old value in place.
struct RowEvidence {
  std::string id;
  std::uint32_t source_row_number = 0;
  std::string cells_fingerprint;
  friend bool operator==(const RowEvidence&, const RowEvidence&) = default;
};

// The header has one fingerprint for the whole, while the rows are listed one by one, so evidence
// may cover a part of the snapshot's rows.
struct RetainedZeroEvidence {
  std::string header_fingerprint;
  std::vector<RowEvidence> rows;
  friend bool operator==(const RetainedZeroEvidence&, const RetainedZeroEvidence&) = default;
};

// The version and the evidence for retained zeros are separate optionals, so one can be present
// without the other; code must test each before use. The two subtotal versions are required
// numbers and have no absent state.
struct CasewarePrecisionContext {
  std::optional<std::uint32_t> retained_zero_version;
  std::optional<RetainedZeroEvidence> retained_zero_evidence;
  std::uint32_t display_subtotal_version = 0;
  std::uint32_t nested_display_subtotal_version = 0;
  std::vector<std::uint32_t> reporting_columns;
  friend bool operator==(const CasewarePrecisionContext&, const CasewarePrecisionContext&) = default;
};

// ---- Snapshots ------------------------------------------------------------------

struct PriorSource {
  // Absent in snapshots without this context, so callers test it before use, as the fuzz check
  // does before it runs the two verifiers.
  std::optional<CasewarePrecisionContext> caseware_precision_context;
  // The fuzz check treats the value 1 as precise and an absent version as not precise. Absent is
  // therefore a state of its own and is written back as no member, not as 0.
  std::optional<std::uint32_t> precision_version;
  std::string role;
  std::string audit_status;
  std::string basename;
  std::string byte_fingerprint;
  std::string selection_fingerprint;
  // 64 bits wide, like `revision` in a correction, while row and column numbers are 32 bits.
  std::uint64_t source_revision = 0;
  ImportSelection selection;
  std::vector<SourceCell> header_cells;
  std::string scope;
  std::string profit_representation;
  std::string closing_basis;
  // Stored as text beside the rows, not worked out from them on reading. In the fixture it is
  // "12.50", the amount of its one row, so code that changes amounts must update it too.
  std::string accepted_total;
  std::vector<SourceRow> rows;
  friend bool operator==(const PriorSource&, const PriorSource&) = default;
};

// Shares its member names with `PriorSource`, which lets one template handle both. It differs in
// having `review_revision` instead of `source_revision` and no accepted total, so it has 14
// members against 15.
struct PriorReviewDraft {
  std::optional<CasewarePrecisionContext> caseware_precision_context;
  std::optional<std::uint32_t> precision_version;
  std::string role;
  std::string audit_status;
  std::string basename;
  std::string byte_fingerprint;
  std::string selection_fingerprint;
  // May be 0, as in the fixture draft; the schema requires it to be written even then.
  std::uint64_t review_revision = 0;
  ImportSelection selection;
  std::vector<SourceCell> header_cells;
  std::string scope;
  std::string profit_representation;
  std::string closing_basis;
  std::vector<SourceRow> rows;
  friend bool operator==(const PriorReviewDraft&, const PriorReviewDraft&) = default;
};

// ---- Tables ---------------------------------------------------------------------

constexpr auto record_schema(records::For<SourceCell>) {
  namespace r = ledvik::records;
  using C = SourceCell;
  // The order of these lines fixes both the written order and the positions in the array form. A
  // line put in the middle shifts those after it, so texts in array form would then read
  // differently. Optional members use Omit, so a cell without a formula has no formula member.
  return r::positional_schema<C>(
      "struct SourceCell", r::Unknown::Refuse,
      r::required("address", &C::address, r::text),
      r::required("rowNumber", &C::row_number, r::u32),
      r::required("columnNumber", &C::column_number, r::u32),
      r::required("formatted", &C::formatted, r::text),
      r::optional("raw", &C::raw, raw_value, r::Absent::Omit),
      r::optional("numberFormat", &C::number_format, r::text, r::Absent::Omit),
      r::optional("cellType", &C::cell_type, r::text, r::Absent::Omit),
      r::optional("formula", &C::formula, r::text, r::Absent::Omit),
      r::required("hasCachedValue", &C::has_cached_value, r::boolean),
      r::optional("bold", &C::bold, r::boolean, r::Absent::Omit));
}

constexpr auto record_schema(records::For<CombinedCandidate>) {
  namespace r = ledvik::records;
  using C = CombinedCandidate;
  // In array form ["1000","Bank"] gives code "1000" and description "Bank". Both are text, so
  // swapping the two lines would not be refused but would exchange the values.
  return r::positional_schema<C>("struct CombinedCandidate", r::Unknown::Refuse,
                                 r::required("accountCode", &C::account_code, r::text),
                                 r::required("description", &C::description, r::text));
}

constexpr auto record_schema(records::For<RowState>) {
  namespace r = ledvik::records;
  using S = RowState;
  // The six members have the same names and the same treatment when absent as in `SourceRow`: the
  // code and amount are written as null, the confidence is left out. Change both schemas together,
  // or a state will look different from its row.
  return r::positional_schema<S>(
      "struct RowState", r::Unknown::Refuse,
      r::optional("accountCode", &S::account_code, r::text, r::Absent::WriteNull),
      r::required("description", &S::description, r::text),
      r::optional("amount", &S::amount, r::text, r::Absent::WriteNull),
      r::required("issues", &S::issues, r::list(r::text)),
      r::required("disposition", &S::disposition, r::text),
      r::optional("confidence", &S::confidence, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<RowCorrection>) {
  namespace r = ledvik::records;
  using K = RowCorrection;
  // `before` and `after` have the same type, so in array form only their position tells them
  // apart; their order must stay as it is.
  return r::positional_schema<K>("struct RowCorrection", r::Unknown::Refuse,
                                 r::required("revision", &K::revision, r::u64),
                                 r::required("reason", &K::reason, r::text),
                                 r::required("before", &K::before, r::record<RowState>),
                                 r::required("after", &K::after, r::record<RowState>));
}

constexpr auto record_schema(records::For<SourceRow>) {
  namespace r = ledvik::records;
  using R = SourceRow;
  // Code and amount show as null when absent, so a reader of the text sees that they are undecided
  // or missing. The two defaulted lists may be missing, as in the fixture rows, while `cells` and
  // `issues` must be present even when empty.
  return r::positional_schema<R>(
      "struct SourceRow", r::Unknown::Refuse,
      r::required("id", &R::id, r::text),
      r::required("sourceRowNumber", &R::source_row_number, r::u32),
      r::required("cells", &R::cells, r::list(r::record<SourceCell>)),
      r::optional("accountCode", &R::account_code, r::text, r::Absent::WriteNull),
      r::required("description", &R::description, r::text),
      r::optional("amount", &R::amount, r::text, r::Absent::WriteNull),
      r::required("issues", &R::issues, r::list(r::text)),
      r::required("disposition", &R::disposition, r::text),
      r::defaulted_list("splitCandidates", &R::split_candidates, r::record<CombinedCandidate>,
                        r::Absent::Omit),
      r::optional("confidence", &R::confidence, r::text, r::Absent::Omit),
      r::defaulted_list("corrections", &R::corrections, r::record<RowCorrection>,
                        r::Absent::Omit));
}

constexpr auto record_schema(records::For<MeasureHeadingEvidence>) {
  namespace r = ledvik::records;
  using H = MeasureHeadingEvidence;
  // An absent date or range is left out of the object instead of being written as null.
  return r::positional_schema<H>(
      "struct MeasureHeadingEvidence", r::Unknown::Refuse,
      r::required("address", &H::address, r::text), r::required("text", &H::text, r::text),
      r::optional("rawDate", &H::raw_date, r::text, r::Absent::Omit),
      r::optional("mergeRange", &H::merge_range, r::text, r::Absent::Omit));
}

constexpr auto record_schema(records::For<MeasureSelectionEvidence>) {
  namespace r = ledvik::records;
  using M = MeasureSelectionEvidence;
  // Every member is required, so an empty list of columns or headings must still be written as [].
  return r::positional_schema<M>(
      "struct MeasureSelectionEvidence", r::Unknown::Refuse,
      r::required("version", &M::version, r::u8),
      r::required("measureId", &M::measure_id, r::text),
      r::required("sourceFingerprint", &M::source_fingerprint, r::text),
      r::required("columns", &M::columns, r::list(r::u32)),
      r::required("role", &M::role, r::text), r::required("asOf", &M::as_of, r::text),
      r::required("decision", &M::decision, r::text),
      r::required("headings", &M::headings, r::list(r::record<MeasureHeadingEvidence>)));
}

constexpr auto record_schema(records::For<ReportDateEvidence>) {
  namespace r = ledvik::records;
  using E = ReportDateEvidence;
  // Two text members, so in array form the address has to come first: ["B1","2024-02-29"].
  return r::positional_schema<E>("struct ReportDateEvidence", r::Unknown::Refuse,
                                 r::required("address", &E::address, r::text),
                                 r::required("text", &E::text, r::text));
}

constexpr auto record_schema(records::For<BlankPolicy>) {
  namespace r = ledvik::records;
  using B = BlankPolicy;
  // Heading cells go through the `SourceCell` schema, so a change there alters this record's text
  // too.
  return r::positional_schema<B>(
      "struct BlankPolicy", r::Unknown::Refuse, r::required("version", &B::version, r::u8),
      r::required("sealEncoding", &B::seal_encoding, r::text),
      r::required("recognition", &B::recognition, r::text),
      r::required("sourceFingerprint", &B::source_fingerprint, r::text),
      r::required("headingCells", &B::heading_cells, r::list(r::record<SourceCell>)),
      r::required("merges", &B::merges, r::list(r::text)),
      r::required("rowNumbers", &B::row_numbers, r::list(r::u32)));
}

constexpr auto record_schema(records::For<NameRow>) {
  namespace r = ledvik::records;
  using N = NameRow;
  // In array form [2,"Bank","1000"] is row 2, the raw name and then the generated code; the last
  // two are both text and depend on their order.
  return r::positional_schema<N>("struct NameRow", r::Unknown::Refuse,
                                 r::required("sourceRowNumber", &N::source_row_number, r::u32),
                                 r::required("rawName", &N::raw_name, r::text),
                                 r::required("generatedCode", &N::generated_code, r::text));
}

constexpr auto record_schema(records::For<NameIdentity>) {
  namespace r = ledvik::records;
  using N = NameIdentity;
  // Required only once the identity itself is present; the selection may leave the whole record
  // out.
  return r::positional_schema<N>(
      "struct NameIdentity", r::Unknown::Refuse, r::required("version", &N::version, r::u8),
      r::required("origin", &N::origin, r::text), r::required("rule", &N::rule, r::text),
      r::required("sourceFingerprint", &N::source_fingerprint, r::text),
      r::required("rows", &N::rows, r::list(r::record<NameRow>)));
}

constexpr auto record_schema(records::For<ImportSelection>) {
  namespace r = ledvik::records;
  using S = ImportSelection;
  // `kNull` is for plain settings, which stay visible without a value: the fixture writes
  // "combinedColumn":null. `kOmit` is for the evidence records, which leave no trace in the text
  // when absent.
  constexpr auto kNull = r::Absent::WriteNull;
  constexpr auto kOmit = r::Absent::Omit;
  // The fixture selection has none of the members marked `may_be_left_off(false)`, and the
  // benchmark aborts if that text is not read, so the mark does not make them mandatory in object
  // form.
  return r::positional_schema<S>(
      "struct ImportSelection", r::Unknown::Refuse,
      r::optional("recognizedBlankPolicy", &S::recognized_blank_policy, r::record<BlankPolicy>,
                  kOmit)
          .may_be_left_off(false),
      r::optional("nameOnlyIdentity", &S::name_only_identity, r::record<NameIdentity>, kOmit)
          .may_be_left_off(false),
      r::optional("measureEvidence", &S::measure_evidence, r::record<MeasureSelectionEvidence>,
                  kOmit)
          .may_be_left_off(false),
      r::required("role", &S::role, r::text), r::required("provider", &S::provider, r::text),
      r::required("sheetName", &S::sheet_name, r::text),
      r::required("balanceDate", &S::balance_date, r::text),
      r::optional("reportDate", &S::report_date, r::text, kNull),
      r::optional("reportDateEvidence", &S::report_date_evidence, r::record<ReportDateEvidence>,
                  kOmit)
          .may_be_left_off(false),
      r::optional("headerRow", &S::header_row, r::u32, kNull),
      r::required("firstDataRow", &S::first_data_row, r::u32),
      r::optional("codeColumn", &S::code_column, r::u32, kNull),
      r::optional("descriptionColumn", &S::description_column, r::u32, kNull),
      r::optional("combinedColumn", &S::combined_column, r::u32, kNull),
      r::optional("signedBalanceColumn", &S::signed_balance_column, r::u32, kNull),
      r::optional("debitColumn", &S::debit_column, r::u32, kNull),
      r::optional("creditColumn", &S::credit_column, r::u32, kNull),
      r::required("blankAsZero", &S::blank_as_zero, r::boolean),
      r::required("dashAsZero", &S::dash_as_zero, r::boolean),
      r::required("confirmed", &S::confirmed, r::boolean));
}

constexpr auto record_schema(records::For<RowEvidence>) {
  namespace r = ledvik::records;
  using E = RowEvidence;
  // The fingerprint is read as plain text: its length and characters are not checked by this
  // schema.
  return r::positional_schema<E>("struct RowEvidence", r::Unknown::Refuse,
                                 r::required("id", &E::id, r::text),
                                 r::required("sourceRowNumber", &E::source_row_number, r::u32),
                                 r::required("cellsFingerprint", &E::cells_fingerprint, r::text));
}

constexpr auto record_schema(records::For<RetainedZeroEvidence>) {
  namespace r = ledvik::records;
  using E = RetainedZeroEvidence;
  // The row list must be present once the evidence is, though it may be empty.
  return r::positional_schema<E>("struct RetainedZeroEvidence", r::Unknown::Refuse,
                                 r::required("headerFingerprint", &E::header_fingerprint, r::text),
                                 r::required("rows", &E::rows, r::list(r::record<RowEvidence>)));
}

constexpr auto record_schema(records::For<CasewarePrecisionContext>) {
  namespace r = ledvik::records;
  using C = CasewarePrecisionContext;
  // The reporting columns are a defaulted list: a missing member reads as no columns, and an empty
  // list is left out again on writing.
  return r::positional_schema<C>(
      "struct CasewarePrecisionContext", r::Unknown::Refuse,
      r::optional("retainedZeroVersion", &C::retained_zero_version, r::u32, r::Absent::Omit)
          .may_be_left_off(false),
      r::optional("retainedZeroEvidence", &C::retained_zero_evidence,
                  r::record<RetainedZeroEvidence>, r::Absent::Omit)
          .may_be_left_off(false),
      r::required("displaySubtotalVersion", &C::display_subtotal_version, r::u32),
      r::required("nestedDisplaySubtotalVersion", &C::nested_display_subtotal_version, r::u32),
      r::defaulted_list("reportingColumns", &C::reporting_columns, r::u32, r::Absent::Omit));
}

constexpr auto record_schema(records::For<PriorSource>) {
  namespace r = ledvik::records;
  using P = PriorSource;
  // Keep this in step with the draft schema: the members the two share have the same names, types
  // and order in both. The accepted total stands just before the rows and has no counterpart in
  // the draft.
  return r::positional_schema<P>(
      "struct PriorSource", r::Unknown::Refuse,
      r::optional("casewarePrecisionContext", &P::caseware_precision_context,
                  r::record<CasewarePrecisionContext>, r::Absent::Omit)
          .may_be_left_off(false),
      r::optional("precisionVersion", &P::precision_version, r::u32, r::Absent::Omit)
          .may_be_left_off(false),
      r::required("role", &P::role, r::text), r::required("auditStatus", &P::audit_status, r::text),
      r::required("basename", &P::basename, r::text),
      r::required("byteFingerprint", &P::byte_fingerprint, r::text),
      r::required("selectionFingerprint", &P::selection_fingerprint, r::text),
      r::required("sourceRevision", &P::source_revision, r::u64),
      r::required("selection", &P::selection, r::record<ImportSelection>),
      r::required("headerCells", &P::header_cells, r::list(r::record<SourceCell>)),
      r::required("scope", &P::scope, r::text),
      r::required("profitRepresentation", &P::profit_representation, r::text),
      r::required("closingBasis", &P::closing_basis, r::text),
      r::required("acceptedTotal", &P::accepted_total, r::text),
      r::required("rows", &P::rows, r::list(r::record<SourceRow>)));
}

constexpr auto record_schema(records::For<PriorReviewDraft>) {
  namespace r = ledvik::records;
  using D = PriorReviewDraft;
  // The draft has `reviewRevision` where the source has `sourceRevision`, and unknown members are
  // refused, so a draft object cannot be read as a confirmed source by mistake. Turning one into
  // the other takes a new revision and an accepted total.
  return r::positional_schema<D>(
      "struct PriorReviewDraft", r::Unknown::Refuse,
      r::optional("casewarePrecisionContext", &D::caseware_precision_context,
                  r::record<CasewarePrecisionContext>, r::Absent::Omit)
          .may_be_left_off(false),
      r::optional("precisionVersion", &D::precision_version, r::u32, r::Absent::Omit)
          .may_be_left_off(false),
      r::required("role", &D::role, r::text), r::required("auditStatus", &D::audit_status, r::text),
      r::required("basename", &D::basename, r::text),
      r::required("byteFingerprint", &D::byte_fingerprint, r::text),
      r::required("selectionFingerprint", &D::selection_fingerprint, r::text),
      r::required("reviewRevision", &D::review_revision, r::u64),
      r::required("selection", &D::selection, r::record<ImportSelection>),
      r::required("headerCells", &D::header_cells, r::list(r::record<SourceCell>)),
      r::required("scope", &D::scope, r::text),
      r::required("profitRepresentation", &D::profit_representation, r::text),
      r::required("closingBasis", &D::closing_basis, r::text),
      r::required("rows", &D::rows, r::list(r::record<SourceRow>)));
}

// A list of cells as the snapshot stores it (header cells, a row's cells).
inline constexpr auto cell_list = records::list(records::record<SourceCell>);

}  // namespace ledvik::engagement_setup::opening_balance
