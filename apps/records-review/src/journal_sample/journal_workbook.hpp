#pragma once
// A journal listing kept in an Excel workbook, made into the paper's
// journal buckets. The buckets are named by sheet names ("material",
// "unusual", "year end") or, when no sheet is, by heading rows on the first
// sheet. Under each, the row that names "posting date" and "document no"
// (or "document number") starts the lines; columns are taken by position: posting date, source
// code, document number, account, description, user, debit, credit.
// Consecutive lines of one date and document number are one journal.
//
// Amounts are exact: a number cell is its stored decimal text, a text cell
// its decimal number; a debit or credit text that is no number refuses the
// workbook rather than count as nothing, naming its cell and sheet
// (JOURNAL_AMOUNT_UNREAD).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/workbook.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "model/journals.hpp"

namespace ledvik::records_review {

// WORKBOOK_READ_FAILED with the one message every workbook fault shows.
[[nodiscard]] program_kit::CommandError journal_workbook_read_failed();
inline constexpr std::string_view journal_amount_unread_code = "JOURNAL_AMOUNT_UNREAD";

// One row of a sheet's used area, a cell (or none) per column from the area's first.
using WorkbookRow = std::vector<std::optional<import::workbook::Cell>>;

// "material", "unusual" or "yearEnd" when the name holds its word, tried in that order.
[[nodiscard]] std::optional<std::string> classify_sheet_name(std::string_view name);

[[nodiscard]] bool is_journal_header_row(const WorkbookRow& row);

// The row's line, none when it is no journal row, or the refusal of a
// journal row whose amount text is no number.
[[nodiscard]] Result<std::optional<JournalLine>, program_kit::CommandError> read_journal_row(
    const WorkbookRow& row, std::string_view sheet = {});

// The lines grouped into journals numbered from 1 within the bucket;
// refused when a journal's totals leave the decimal range.
[[nodiscard]] Result<std::vector<Journal>, program_kit::CommandError> group_journal_lines(
    std::vector<JournalLine> lines);

[[nodiscard]] Result<std::vector<JournalBucket>, program_kit::CommandError> import_journal_workbook(
    std::span<const std::uint8_t> bytes);

}  // namespace ledvik::records_review
