#pragma once
// Opening a workbook held in memory.
//
// The container is recognised from the bytes (a zip package is read as xlsx,
// a compound file as xls) and checked exactly as `sniff_workbook_container`
// checks it, in the same single pass that reads it, so a refusal here is the
// refusal the check gives. Past the check, a workbook that cannot be read
// fails with the reader's own description of the fault.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import::workbook {

struct WorkbookReadFailure {
  std::optional<WorkbookRefusal> refusal;  // set when the container check refused
  std::string description;                 // the refusal's message, or what the reader could not read
  LimitReached limit;                      // with a resource-limit refusal, the limit it met
};

[[nodiscard]] Result<Workbook, WorkbookReadFailure> read_workbook(std::span<const std::uint8_t> bytes,
                                                                  const SourceLimits& limits);

// What the parts of a zip package say they inflate to, added up; nothing when
// the bytes are not a zip package whose directory can be read. For a package
// this program wrote itself, that is the size of what it wrote.
[[nodiscard]] std::optional<std::uint64_t> declared_package_size(std::span<const std::uint8_t> bytes);

}  // namespace ledvik::import::workbook
