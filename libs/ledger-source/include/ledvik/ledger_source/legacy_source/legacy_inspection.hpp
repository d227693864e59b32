#pragma once
// Legacy binary workbooks (bare Excel 4 worksheet streams) are never cleaned
// from a plain grid. `inspect_legacy_workbook` reads one under fixed limits,
// tries the legacy-ledger alignment proof over its cells and returns an
// opened source that is open for inspection only; the population reading
// then reads it from its proof or shows every row blocked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/legacy/literal_cell.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {

inline constexpr std::string_view kLegacySheetName = "Legacy worksheet";
inline constexpr std::string_view kLegacyInspectionText =
    "This legacy workbook is open for inspection only. The physical debit, credit and running-balance columns have "
    "not been confirmed. Cleaning and export remain unavailable; blank amount cells have not been converted to "
    "zeros.";
inline constexpr std::size_t kLegacyMaxInputBytes = 52'428'800;

struct LegacyInspection {
  // The reader's result, shared (read only) by every copy of the inspection.
  std::shared_ptr<const std::vector<import::LiteralCell>> cells =
      std::make_shared<const std::vector<import::LiteralCell>>();
  std::optional<core::AlignmentProof> proof;       // the alignment, when it held
  std::optional<import::ProofRefusal> proof_stop;  // where and why it stopped otherwise
  std::string status_text = std::string(kLegacyInspectionText);
  std::size_t cell_count = 0;
  std::uint32_t row_count = 0;
  std::uint32_t column_count = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // retained, read only
  std::optional<std::string> source_path;                  // recorded by the shell
};

// LEGACY_INSPECTION_ONLY with its message.
[[nodiscard]] SourceError legacy_inspection_only();

[[nodiscard]] Result<OpenedSource, SourceError> inspect_legacy_workbook(std::span<const std::uint8_t> bytes,
                                                                        std::string_view file_name);

// Bytes that begin as a bare legacy worksheet stream (0x09 0x04).
[[nodiscard]] bool is_legacy_worksheet_stream(std::span<const std::uint8_t> bytes) noexcept;

// A source's bytes opened as the ledger tidy opens a picked file: a bare
// legacy worksheet stream inspected, anything else opened by `open_source`.
[[nodiscard]] Result<OpenedSource, SourceError> read_source_bytes(std::span<const std::uint8_t> bytes,
                                                                  std::string_view file_name);

// The same source with the original file's path recorded in its inspection.
[[nodiscard]] OpenedSource with_legacy_source_path(const OpenedSource& source, std::string path);

// The layout of a legacy worksheet before any proof is applied.
[[nodiscard]] LayoutMapping legacy_default_layout(const SourceSheet& sheet, bool search_header);

// The cleaning-session members the legacy reset rewrites.
struct LegacySessionLayout {
  LayoutMapping& mapping;
  std::vector<FateOverride>& fate_overrides;
  bool& population_confirmed;
  std::uint8_t& coordinate_version;
};
void reset_to_legacy_layout(LegacySessionLayout session, const SourceSheet& sheet, bool search_header);

}  // namespace ledvik::ledger_source
