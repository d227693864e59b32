#pragma once
// What the commands use of the source reading and the publication: opening a
// source's bytes as a book, the legacy inspection, the per-sheet layout
// suggestion and its helpers, the reading of a population under a layout,
// and the writing of the cleaned ledger.
//
// The commands reach these through one table so that each command body stays
// a thin wrapper and can be exercised with small stand-ins. The program's
// table (`program_source_services`) is wired to the library operations; an
// entry left empty makes the commands that need it answer NOT_AVAILABLE.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_error.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "records/command_records.hpp"
#include "records/layout_records.hpp"
#include "ledvik/ledger_source/suggest/layout_suggestion.hpp"
#include "ledvik/ledger_source/suggest/source_layout.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// What a legacy inspection found, as the commands show and check it.
struct LegacyFacts {
  std::optional<core::AlignmentProof> proof;  // present when the alignment was proved
  std::uint32_t stop_row = 0;                 // where an unproved alignment stopped
  std::string stop_reason;
  std::uint32_t physical_rows = 0;
  std::uint32_t physical_columns = 0;
  std::uint64_t explicit_cells = 0;
  std::uint64_t records = 0;
  bool mapping_confirmed = false;
};

// One population read under a layout and fate overrides.
class PopulationReading {
 public:
  PopulationReading() = default;
  PopulationReading(const PopulationReading&) = delete;
  PopulationReading& operator=(const PopulationReading&) = delete;
  virtual ~PopulationReading() = default;

  // The reading with every list in full (trim_for_preview trims it for
  // the replies); `rows` is left empty.
  [[nodiscard]] virtual LayoutReading reading() const = 0;
  // The reading as the display replies show it: reading() trimmed by
  // trim_for_preview, without copying the rows it would drop.
  [[nodiscard]] virtual LayoutReading preview_reading() const;
  // Every classified row, in population order.
  [[nodiscard]] virtual const std::vector<ClassifiedRow>& rows() const = 0;
  // The reading completed natively, with no review-only amount basis and no
  // message that blocks confirmation.
  [[nodiscard]] virtual bool supports_confirmation() const = 0;
  // Nothing when the population may be published, else the first reason.
  [[nodiscard]] virtual std::optional<std::string> publication_readiness() const = 0;
  // Builds and publishes the cleaned workbook and its interchange file.
  [[nodiscard]] virtual Result<ExportReceipt, CommandError> write_cleaned_ledger(
      std::string_view source_path, std::string_view source_digest,
      const std::filesystem::path& workbook_path) = 0;
};

struct SourceServices {
  using Opener = std::function<Result<OpenedSource, SourceError>(std::span<const std::uint8_t> bytes,
                                                                 std::string_view file_name)>;

  // Bytes to a book: an xlsx or xls workbook, or a CSV file by its extension.
  Opener open_source_book;
  // A raw legacy worksheet stream (bytes beginning 0x09 0x04).
  Opener inspect_legacy_workbook;
  // Records the source path in a freshly opened book (CSV and legacy books keep it).
  std::function<void(OpenedSource& book, const std::string& path)> record_source_path;
  // What the book's legacy inspection found; nothing for a book without one.
  std::function<std::optional<LegacyFacts>(const OpenedSource& book)> legacy_facts;

  std::function<std::shared_ptr<PopulationReading>(const OpenedSource& book, const LayoutMapping& mapping,
                                                   const std::vector<FateOverride>& overrides)>
      read_mapped_population;
  // Whether the layout equals the one the proof implies (client and year end aside).
  std::function<bool(const core::AlignmentProof& proof, const LayoutMapping& mapping)> legacy_layout_matches;

  // The layout suggested for one sheet of the book, steered by the accounting system.
  std::function<LayoutMapping(const OpenedSource& book, const SourceSheet& sheet,
                              const std::optional<std::string>& accounting_system)>
      suggest_layout;
  // One assignment per cell of a header row, "ignore" where no caption is known.
  std::function<std::vector<ColumnAssignment>(const RowView& row)> header_row_roles;
  std::function<std::optional<AmountBasisChoice>(const SourceSheet& sheet, const LayoutMapping& mapping)>
      suggest_amount_basis;
  // The column shift of a continuation sheet, or nothing when it is refused.
  std::function<std::optional<std::uint32_t>(const SourceSheet& main, const LayoutMapping& main_mapping,
                                             const SourceSheet& other)>
      continuation_column_shift;
  std::function<LayoutMapping(const core::AlignmentProof& proof)> legacy_proof_mapping;
};

// The program's table.
[[nodiscard]] const SourceServices& program_source_services();

// ---- Derived from the table ------------------------------------------------------------

// A legacy inspection without a proved alignment: the inspection-only mark
// and no proof.
[[nodiscard]] bool is_unproved_legacy(const SourceServices& services, const OpenedSource& book);

}  // namespace ledvik::ledger_tidy
