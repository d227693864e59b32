#pragma once
// The first sheet of a journal report workbook (legacy xls or xlsx) as rows
// of text, for the page to turn into cells. The container is checked against
// the journal picker's limits before any reader opens it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/command_errors.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::journal_picker {

// Largest file, expanded size, cells, rows and columns of a report workbook.
inline constexpr import::SourceLimits report_workbook_limits{52'428'800, 314'572'800, 5'000'000, 250'000, 256};

// The first sheet's name and its rows from A1, every row as wide as the widest.
struct JournalReportGrid {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

// A refusal of the container check answers its own code and sentence; a
// workbook that cannot be read, has no sheet or holds too many cells answers
// WORKBOOK_READ_FAILED.
[[nodiscard]] Result<JournalReportGrid, CommandError> read_report_grid(std::span<const std::uint8_t> bytes);

// `read` (the reader above unless a test gives another) run on the blocking
// pool; a worker that stops without a result answers BACKGROUND_WORKER_FAILED.
using ReportGridReader = Result<JournalReportGrid, CommandError> (*)(std::span<const std::uint8_t>);
[[nodiscard]] Result<JournalReportGrid, CommandError> read_report_grid_in_background(
    std::span<const std::uint8_t> bytes, ReportGridReader read = read_report_grid);

// The grid as the command's JSON answer, {name, rows}.
[[nodiscard]] std::string report_grid_json(const JournalReportGrid& grid);

// The text of a number as the file stores it: two decimals where the stored
// value is a binary neighbour of them (0.30000000000000004 gives 0.3), else
// the exact decimal.
[[nodiscard]] std::string report_number_text(std::string_view stored, double value);

}  // namespace ledvik::journal_picker
