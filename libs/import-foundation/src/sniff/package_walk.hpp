#pragma once
// The container walks behind the workbook check, shared with the workbook
// reader so that a package is inflated and its worksheets scanned only once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::import::sniff {

// One `c` element of a worksheet as the scan saw it. Views are valid only
// during the call that receives it.
struct XmlCell {
  std::uint32_t row = 0;     // 1-based
  std::uint32_t column = 0;  // 1-based
  std::string_view type;     // the `t` attribute, empty when absent
  std::string_view style;    // the `s` attribute, empty when absent
  bool has_value = false;    // a `v` element or an inline string was present
  bool inline_string = false;
  std::string_view value;    // decoded text of `v`, or of the inline string
  bool has_formula = false;
  std::string_view formula;  // decoded text of `f`
  std::string_view formula_type;
  std::string_view formula_shared_index;
  std::string_view formula_ref;
};

// Receives what a worksheet holds besides its coordinates.
class WorksheetSink {
 public:
  virtual ~WorksheetSink() = default;
  virtual void cell(const XmlCell& cell) = 0;
  virtual void row(std::uint32_t row, std::string_view hidden) = 0;
  virtual void column_span(std::string_view min, std::string_view max, std::string_view hidden) = 0;
  virtual void merge(std::string_view ref) = 0;
  virtual void header_footer(std::string_view element, std::string_view text) = 0;
  // The `ref` of a `dimension` element, as written.
  virtual void dimension(std::string_view ref) { (void)ref; }
};

// Chooses what the walk keeps of a package besides the checks.
class PackageVisitor {
 public:
  virtual ~PackageVisitor() = default;
  // Whether the entry's whole bytes should be handed over (small parts).
  virtual bool keep(std::string_view name) = 0;
  virtual void kept(std::string_view name, std::string&& bytes) = 0;
  // A sink for this worksheet entry, or nullptr to check it only.
  virtual WorksheetSink* worksheet(std::string_view name) = 0;
  // Whether a kept entry is worth reading ahead of its turn, beside the walk
  // (one that the worksheets need, lying after them). At most one is.
  virtual bool wants_early(std::string_view name) {
    (void)name;
    return false;
  }
  // The whole bytes of the entry read ahead, on the walk's second thread,
  // while the walk goes on. Nothing is judged by it: the entry is checked in
  // its turn as any other, and only when it passes is it kept, by
  // `kept_as_early` with these same bytes (or by `kept` when the bytes read
  // ahead were not the entry's whole bytes).
  virtual void early(std::string_view name, const std::string& bytes) {
    (void)name;
    (void)bytes;
  }
  virtual void kept_as_early(std::string_view name, std::string&& bytes) { kept(name, std::move(bytes)); }
};

// The zip package check; the visitor (may be null) sees the entries. With a
// resource-limit refusal, `met` (may be null) learns which limit it was.
[[nodiscard]] Result<void, WorkbookRefusal> walk_zip_package(std::span<const std::uint8_t> bytes,
                                                             const SourceLimits& limits, PackageVisitor* visitor,
                                                             LimitReached* met = nullptr);

// The compound-file check; on acceptance `stream` (may be null) receives the
// workbook stream that was walked. `met` as for the zip package check.
[[nodiscard]] Result<void, WorkbookRefusal> check_compound_file(std::span<const std::uint8_t> bytes,
                                                                const SourceLimits& limits,
                                                                std::vector<std::uint8_t>* stream,
                                                                LimitReached* met = nullptr);

// One worksheet part scanned as the package walk scans it, from memory in
// chunks of `chunk_size` bytes. Without `fast_path` every cell goes through
// the general scan; the two must agree on every input.
struct WorksheetScanResult {
  std::optional<WorkbookRefusal> refusal;
  std::uint64_t fast_cells = 0;  // cells the fast path took
};
[[nodiscard]] WorksheetScanResult scan_worksheet(std::string_view part, const SourceLimits& limits,
                                                 WorksheetSink* sink, bool fast_path, std::size_t chunk_size);

// Reads A1-style references and row numbers as the check does.
[[nodiscard]] bool parse_row_number(std::string_view text, std::uint32_t& row) noexcept;
[[nodiscard]] bool parse_cell_reference(std::string_view text, std::uint32_t& row, std::uint32_t& column) noexcept;

}  // namespace ledvik::import::sniff
