#pragma once
// The replies of the ledger-tidy commands, written as JSON text with their
// members in declaration order.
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
#include <string>
#include <vector>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/population_summary.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// ---- Rows and windows -------------------------------------------------------------

struct PreviewRow {
  std::uint32_t number = 0;
  std::vector<SourceCell> cells;
  friend bool operator==(const PreviewRow&, const PreviewRow&) = default;
};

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
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  SheetPreview preview;
};

// ---- Opening --------------------------------------------------------------------------

struct SheetCandidate {
  std::string name;
  SourceSheetVisibility visibility = SourceSheetVisibility::visible;
  bool has_content = false;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  std::uint32_t column_count = 0;
  LayoutMapping proposal;
};

struct LegacyAlignmentSummary {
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
  bool mapping_confirmed = false;
  std::string question;
};

// The reply of pick_source_workbook and open_source_workbook.
struct OpenedWorkbook {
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

struct SplitCode {
  std::string account_code;
  std::vector<SplitCodeName> names;
  friend bool operator==(const SplitCode&, const SplitCode&) = default;
};

// The reply of preview_layout and apply_layout.
struct LayoutReading {
  core::interchange::LedgerImportSummary summary;
  std::vector<std::string> still_needed;
  std::vector<ClassifiedRow> sample_keeps;
  std::vector<ClassifiedRow> keeps_for_review;
  std::vector<ClassifiedRow> blocked;
  std::vector<ClassifiedRow> rows;
  std::optional<core::interchange::AmountBasis> amount_basis;
  std::optional<core::SignedAmountBasis> signed_amount_basis;
  std::optional<AmountBasisChoice> implied_amount_basis;
  bool amount_basis_stale = false;
  std::vector<SplitCode> split_codes;
  // The accounts whose codes the reading made from a heading or name, and
  // the kept accounts the source prints no control for.
  std::vector<SynthesisedAccount> synthesised_accounts;
  std::uint64_t accounts_without_controls = 0;
};

// Trims a reading for the display replies: `rows` emptied, `blocked` cut to
// its first 40, and more than 8 `keepsForReview` reduced to the first 4, the
// negative ones and the last 4 (taken from the end backwards), each row once
// by its normalized row id, sorted by original row number.
void trim_for_preview(LayoutReading& reading);

// ---- Row review ------------------------------------------------------------------------

struct SourceRowEntry {
  ClassifiedRow row;  // the display copy of the owning row
  PreviewRow source_row;
  std::uint64_t continuation_count = 0;
  std::optional<core::CsvRecordSource> source_csv_record;
};

struct SourceRowPage {
  std::uint64_t offset = 0;
  std::uint64_t total = 0;
  std::vector<SourceRowEntry> rows;
};

// ---- Export ----------------------------------------------------------------------------

struct ExportReceipt {
  std::string template_path;
  std::string interchange_path;
  core::interchange::LedgerImportSummary summary;
};

// ---- Writers ---------------------------------------------------------------------------

void write_classified_row(json::TextWriter& out, const ClassifiedRow& row);
void write_sheet_preview(json::TextWriter& out, const SheetPreview& preview);

[[nodiscard]] std::string classified_row_json(const ClassifiedRow& row);
[[nodiscard]] std::string sheet_preview_json(const SheetPreview& preview);
[[nodiscard]] std::string source_window_json(const SourceWindow& window);
[[nodiscard]] std::string opened_workbook_json(const OpenedWorkbook& reply);
[[nodiscard]] std::string layout_reading_json(const LayoutReading& reading);
[[nodiscard]] std::string source_row_page_json(const SourceRowPage& page);
[[nodiscard]] std::string export_receipt_json(const ExportReceipt& receipt);

}  // namespace ledvik::ledger_tidy
