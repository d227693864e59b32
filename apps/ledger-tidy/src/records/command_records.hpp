/*
 * Holds the data that command replies are built from, and tables that tie JSON keys to the
 * members. A command fills a struct, cuts it down with trim_for_preview where a display reply is
 * wanted, and hands it to the matching writer, which returns the text. An outer table reaches an
 * inner one through r::record<T>, so a change to the PreviewRow table also shows in sheet
 * previews, source windows and source row pages. Tables stand below the ones they nest, since a
 * function with a deduced return type must be defined before it is used. The structs enforce no
 * rule between members; the filling code keeps them consistent.
 */
#pragma once
// The replies of the ledger-tidy commands, record-toolkit tables written as
// compact JSON text with their members in table order.
//
//   OpenedWorkbook reply = ...;
//   call.responder.resolve(opened_workbook_json(reply));
//
// A member written only under a condition leaves its key out otherwise; a
// member that may be null is always written. Lists are written in the order
// held. None of the writers can fail for texts that are well-formed UTF-8,
// which every text taken from a reader or a parsed argument is.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/population_summary.hpp"
#include "ledvik/ledger_source/mapping/row_records.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// ---- Rows and windows -------------------------------------------------------------

struct PreviewRow {
  // A row carries its own number, so its place in the list does not have to match it: the test
  // preview holds row number 2 at position 0.
  std::uint32_t number = 0;
  std::vector<SourceCell> cells;
  friend bool operator==(const PreviewRow&, const PreviewRow&) = default;
};

// The column count is stored apart from the rows and is not derived from them. The test preview
// has a columnCount of 3 while its one row holds two cells, so code that walks a row has to go by
// cells.size().
struct SheetPreview {
  std::string name;
  std::uint32_t column_count = 0;
  std::vector<PreviewRow> rows;
  friend bool operator==(const SheetPreview&, const SheetPreview&) = default;
};

// The reply of preview_source_window.
struct SourceWindow {
  std::string source_digest;
  std::uint64_t generation = 0;
  // Plain integers start at 0 in these structs, so a reply that was only partly filled still
  // writes definite numbers instead of indeterminate ones.
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  SheetPreview preview;
};

// ---- Opening --------------------------------------------------------------------------

struct SheetCandidate {
  std::string name;
  SourceSheetVisibility visibility = SourceSheetVisibility::visible;
  // The row bounds and the column count below stay 0 until they are set, and the table requires
  // all of them, so a candidate without content still writes every key.
  bool has_content = false;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  std::uint32_t column_count = 0;
  LayoutMapping proposal;
};

struct LegacyAlignmentSummary {
  // The length of three is part of the type and is repeated as fixed_list<3> in the table, so both
  // have to change together. The braces set all three elements to 0; without them a
  // default-constructed summary would hold indeterminate numbers.
  std::array<std::uint32_t, 3> printed_amount_columns{};
  std::array<std::uint32_t, 3> physical_amount_columns{};
  std::uint64_t accounts = 0;
  std::uint64_t postings = 0;
  std::uint64_t continuity_rows = 0;
};

struct LegacyInspectionSummary {
  std::uint32_t physical_rows = 0;
  std::uint32_t physical_columns = 0;
  std::uint64_t explicit_cells = 0;
  std::uint64_t records = 0;
  // Starts as false, so a summary counts as unconfirmed until code sets it. The flag and the
  // question are both written in either case, an unset question as an empty text.
  bool mapping_confirmed = false;
  std::string question;
};

// The reply of pick_source_workbook and open_source_workbook.
struct OpenedWorkbook {
  // Whether the optional holds a value decides if the key appears, not whether its numbers are
  // zero. A reply with neither legacy part starts at "path"; one with a default-made inspection
  // starts at "legacyInspection".
  std::optional<LegacyAlignmentSummary> legacy_alignment;
  std::optional<LegacyInspectionSummary> legacy_inspection;
  std::string path;
  std::string file_name;
  std::vector<std::string> sheet_names;
  std::vector<SheetCandidate> sheet_candidates;
  std::string source_fingerprint;
  std::string source_digest;
  SheetPreview preview;
  LayoutMapping mapping;
};

// ---- Layout readings ---------------------------------------------------------------

struct SplitCodeName {
  std::string name;
  std::uint64_t postings = 0;
  friend bool operator==(const SplitCodeName&, const SplitCodeName&) = default;
};

// One account code together with the names it carries, each with its own posting count. In the
// tests code 1000 has the name Bank with 3 postings and Bank account with 1, giving two entries
// under one code.
struct SplitCode {
  std::string account_code;
  std::vector<SplitCodeName> names;
  friend bool operator==(const SplitCode&, const SplitCode&) = default;
};

// The reply of preview_layout and apply_layout.
struct LayoutReading {
  // Trimming leaves these counts alone, so they still describe the whole reading. With 55 blocked
  // rows the list below is cut to 40 while summary.blocked remains 55; take totals from here and
  // not from the list sizes.
  core::interchange::LedgerImportSummary summary;
  std::vector<std::string> still_needed;
  std::vector<ClassifiedRow> sample_keeps;
  // Must be in population order before trimming, because the first and last four are picked by
  // position in this list.
  std::vector<ClassifiedRow> keeps_for_review;
  std::vector<ClassifiedRow> blocked;
  // Emptied for display, yet the key stays in the reply as an empty list, because the table
  // requires it.
  std::vector<ClassifiedRow> rows;
  std::optional<core::interchange::AmountBasis> amount_basis;
  std::optional<core::SignedAmountBasis> signed_amount_basis;
  std::optional<AmountBasisChoice> implied_amount_basis;
  // False and a missing key mean the same to a reader of the reply, since the table falls back to
  // false.
  bool amount_basis_stale = false;
  // An empty list drops the key here, unlike the row lists above, which are written as [] when
  // empty.
  std::vector<SplitCode> split_codes;
  // The accounts whose codes the reading made from a heading or name, and
  // the kept accounts the source prints no control for.
  std::vector<SynthesisedAccount> synthesised_accounts;
  // Written even when it is 0, so a reader need not tell a missing count from a zero one.
  std::uint64_t accounts_without_controls = 0;
};

// Trims a reading for the display replies: `rows` emptied, `blocked` cut to
// its first 40, and more than 8 `keepsForReview` reduced to the first 4, the
// negative ones and the last 4 (taken from the end backwards), each row once
// by its normalized row id, sorted by original row number.
void trim_for_preview(LayoutReading& reading);
// How many blocked rows the display replies show.
inline constexpr std::size_t kBlockedShown = 40;
// The keeps for review a display reply shows, chosen as above from the
// keeps in population order (eight or fewer are shown as they stand).
[[nodiscard]] std::vector<ClassifiedRow> review_keeps_shown(std::span<const ClassifiedRow* const> keeps);

// ---- Row review ------------------------------------------------------------------------

struct SourceRowEntry {
  ClassifiedRow row;  // the display copy of the owning row
  PreviewRow source_row;
  std::uint64_t continuation_count = 0;
  // Holds a value only for a row that has a CSV record to point at; otherwise the key is absent
  // rather than null.
  std::optional<core::CsvRecordSource> source_csv_record;
};

// Nothing here ties total to rows.size(), so whoever fills the page has to set offset and total to
// fit the rows it puts in.
struct SourceRowPage {
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  std::vector<SourceRowEntry> rows;
};

// ---- Export ----------------------------------------------------------------------------

struct ExportReceipt {
  std::string template_path;
  std::string interchange_path;
  // The same summary type that LayoutReading carries, written through the same table, so the
  // counts have the same keys in both replies.
  core::interchange::LedgerImportSummary summary;
};

// ---- Tables ----------------------------------------------------------------------------

namespace r = ledvik::records;

// The unnamed tag parameter carries nothing but the type: overload resolution uses it to find the
// table, so no PreviewRow object is needed.
constexpr auto record_schema(r::For<PreviewRow>) {
  // The order of the entries is the order of the keys in the text, and the tests compare whole
  // texts, so moving an entry changes the reply. Unknown::Ignore matters for reading only: a key
  // not listed here is skipped.
  return r::schema<PreviewRow>("struct PreviewRow", r::Unknown::Ignore,
                               r::required("number", &PreviewRow::number, r::u32),
                               r::required("cells", &PreviewRow::cells, r::list(r::record<SourceCell>)));
}

constexpr auto record_schema(r::For<SheetPreview>) {
  using P = SheetPreview;
  // The key is a text of its own and does not follow the member name. Renaming column_count leaves
  // the reply as it is, while editing "columnCount" changes it for every reader.
  return r::schema<P>("struct SheetPreview", r::Unknown::Ignore, r::required("name", &P::name, r::text),
                      r::required("columnCount", &P::column_count, r::u32),
                      r::required("rows", &P::rows, r::list(r::record<PreviewRow>)));
}

constexpr auto record_schema(r::For<SourceWindow>) {
  using W = SourceWindow;
  return r::schema<W>("struct SourceWindow", r::Unknown::Ignore,
                      r::required("sourceDigest", &W::source_digest, r::text),
                      r::required("generation", &W::generation, r::u64),
                      r::required("firstRow", &W::first_row, r::u32), r::required("lastRow", &W::last_row, r::u32),
                      r::required("preview", &W::preview, r::record<SheetPreview>));
}

// Visibility goes out as a word, for example "veryHidden", through the codec shared with the
// ledger source records; the proposal uses the same LayoutMapping table as the stored session
// does.
constexpr auto record_schema(r::For<SheetCandidate>) {
  using C = SheetCandidate;
  return r::schema<C>("struct SheetCandidate", r::Unknown::Ignore, r::required("name", &C::name, r::text),
                      r::required("visibility", &C::visibility, record_members::visibility_codec),
                      r::required("hasContent", &C::has_content, r::boolean),
                      r::required("firstRow", &C::first_row, r::u32), r::required("lastRow", &C::last_row, r::u32),
                      r::required("columnCount", &C::column_count, r::u32),
                      r::required("proposal", &C::proposal, r::record<LayoutMapping>));
}

// The fixed lists tie the JSON arrays to three numbers each, matching the std::array members.
constexpr auto record_schema(r::For<LegacyAlignmentSummary>) {
  using A = LegacyAlignmentSummary;
  return r::schema<A>("struct LegacyAlignmentSummary", r::Unknown::Ignore,
                      r::required("printedAmountColumns", &A::printed_amount_columns, r::fixed_list<3>(r::u32)),
                      r::required("physicalAmountColumns", &A::physical_amount_columns, r::fixed_list<3>(r::u32)),
                      r::required("accounts", &A::accounts, r::u64), r::required("postings", &A::postings, r::u64),
                      r::required("continuityRows", &A::continuity_rows, r::u64));
}

constexpr auto record_schema(r::For<LegacyInspectionSummary>) {
  using I = LegacyInspectionSummary;
  return r::schema<I>("struct LegacyInspectionSummary", r::Unknown::Ignore,
                      r::required("physicalRows", &I::physical_rows, r::u32),
                      r::required("physicalColumns", &I::physical_columns, r::u32),
                      r::required("explicitCells", &I::explicit_cells, r::u64),
                      r::required("records", &I::records, r::u64),
                      r::required("mappingConfirmed", &I::mapping_confirmed, r::boolean),
                      r::required("question", &I::question, r::text));
}

constexpr auto record_schema(r::For<OpenedWorkbook>) {
  using O = OpenedWorkbook;
  // The two legacy entries stand first, so their presence changes how the reply begins.
  // Absent::Omit leaves the key out; Absent::WriteNull, which the stored session reply uses, would
  // write null instead.
  return r::schema<O>(
      "struct OpenedWorkbook", r::Unknown::Ignore,
      r::optional("legacyAlignment", &O::legacy_alignment, r::record<LegacyAlignmentSummary>, r::Absent::Omit),
      r::optional("legacyInspection", &O::legacy_inspection, r::record<LegacyInspectionSummary>, r::Absent::Omit),
      r::required("path", &O::path, r::text), r::required("fileName", &O::file_name, r::text),
      r::required("sheetNames", &O::sheet_names, r::list(r::text)),
      r::required("sheetCandidates", &O::sheet_candidates, r::list(r::record<SheetCandidate>)),
      r::required("sourceFingerprint", &O::source_fingerprint, r::text),
      r::required("sourceDigest", &O::source_digest, r::text),
      r::required("preview", &O::preview, r::record<SheetPreview>),
      r::required("mapping", &O::mapping, r::record<LayoutMapping>));
}

constexpr auto record_schema(r::For<SplitCodeName>) {
  return r::schema<SplitCodeName>("struct SplitCodeName", r::Unknown::Ignore,
                                  r::required("name", &SplitCodeName::name, r::text),
                                  r::required("postings", &SplitCodeName::postings, r::u64));
}

constexpr auto record_schema(r::For<SplitCode>) {
  return r::schema<SplitCode>("struct SplitCode", r::Unknown::Ignore,
                              r::required("accountCode", &SplitCode::account_code, r::text),
                              r::required("names", &SplitCode::names, r::list(r::record<SplitCodeName>)));
}

constexpr auto record_schema(r::For<LayoutReading>) {
  using L = LayoutReading;
  // One codec serves four lists, so a classified row has the same form in each of them.
  constexpr auto rows = r::list(r::record<ClassifiedRow>);
  // Three kinds of entry meet here. Required lists are written even when empty, optional members
  // only when they hold a value, and defaulted ones only when they differ from their default. A
  // fresh reading therefore ends with "blocked":[],"rows":[],"accountsWithoutControls":0.
  return r::schema<L>(
      "struct LayoutReading", r::Unknown::Ignore,
      r::required("summary", &L::summary, r::record<core::interchange::LedgerImportSummary>),
      r::required("stillNeeded", &L::still_needed, r::list(r::text)),
      r::required("sampleKeeps", &L::sample_keeps, rows),
      r::required("keepsForReview", &L::keeps_for_review, rows), r::required("blocked", &L::blocked, rows),
      r::required("rows", &L::rows, rows),
      r::optional("amountBasis", &L::amount_basis, r::record<core::interchange::AmountBasis>, r::Absent::Omit),
      r::optional("signedAmountBasis", &L::signed_amount_basis, r::record<core::SignedAmountBasis>,
                  r::Absent::Omit),
      r::optional("impliedAmountBasis", &L::implied_amount_basis, record_members::amount_basis_codec,
                  r::Absent::Omit),
      // Written only when true.
      r::defaulted("amountBasisStale", &L::amount_basis_stale, r::boolean, false),
      r::defaulted_list("splitCodes", &L::split_codes, r::record<SplitCode>, r::Absent::Omit),
      r::defaulted_list("synthesisedAccounts", &L::synthesised_accounts, r::record<SynthesisedAccount>,
                        r::Absent::Omit),
      r::required("accountsWithoutControls", &L::accounts_without_controls, r::u64));
}

// The classified row and the source row are nested under separate keys, "row" and "sourceRow", so
// their members cannot collide.
constexpr auto record_schema(r::For<SourceRowEntry>) {
  using E = SourceRowEntry;
  return r::schema<E>("struct SourceRowEntry", r::Unknown::Ignore,
                      r::required("row", &E::row, r::record<ClassifiedRow>),
                      r::required("sourceRow", &E::source_row, r::record<PreviewRow>),
                      r::required("continuationCount", &E::continuation_count, r::u64),
                      r::optional("sourceCsvRecord", &E::source_csv_record, r::record<core::CsvRecordSource>,
                                  r::Absent::Omit));
}

constexpr auto record_schema(r::For<SourceRowPage>) {
  using P = SourceRowPage;
  return r::schema<P>("struct SourceRowPage", r::Unknown::Ignore, r::required("offset", &P::offset, r::u64),
                      r::required("total", &P::total, r::u64),
                      r::required("rows", &P::rows, r::list(r::record<SourceRowEntry>)));
}

constexpr auto record_schema(r::For<ExportReceipt>) {
  using X = ExportReceipt;
  return r::schema<X>("struct ExportReceipt", r::Unknown::Ignore,
                      r::required("templatePath", &X::template_path, r::text),
                      r::required("interchangePath", &X::interchange_path, r::text),
                      r::required("summary", &X::summary, r::record<core::interchange::LedgerImportSummary>));
}

// ---- Writers ---------------------------------------------------------------------------

[[nodiscard]] std::string classified_row_json(const ClassifiedRow& row);
// Within a cell an unset serial is written as null while an unset formula leaves its key out:
// {"text":"a","excelSerial":null}.
[[nodiscard]] std::string sheet_preview_json(const SheetPreview& preview);
[[nodiscard]] std::string source_window_json(const SourceWindow& window);
[[nodiscard]] std::string opened_workbook_json(const OpenedWorkbook& reply);
// trim_for_preview changes the reading itself, so call it before this when a display reply is
// wanted, and keep a copy if the full rows are needed later.
[[nodiscard]] std::string layout_reading_json(const LayoutReading& reading);
[[nodiscard]] std::string source_row_page_json(const SourceRowPage& page);
[[nodiscard]] std::string export_receipt_json(const ExportReceipt& receipt);

}  // namespace ledvik::ledger_tidy
