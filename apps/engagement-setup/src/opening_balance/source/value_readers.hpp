#pragma once
// The value readers every check of a source snapshot shares: calendar dates,
// stored amount text in its two modes, worksheet cells read as amounts, the
// shape of one row, the binding text of a source, and the sealed JSON form
// with its canonical text and fingerprint.
//
// Amounts are signed 128-bit counts: of hundredths in the standard mode, of
// 10^-12 in the precise mode (a snapshot with `precisionVersion` 1). Two
// amounts are equal only when their counts are.
//
//   auto units = parse_amount_text("12.3", false);   // 1230 hundredths
//   auto print = cells_fingerprint(row.cells);   // record_fingerprint of their value

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

__extension__ typedef __int128 AmountUnits;

// The precise units in one hundredth.
inline constexpr AmountUnits kPreciseUnitsPerHundredth = 10'000'000'000;

// ---- Dates and amount text ------------------------------------------------------

// Exactly "YYYY-MM-DD", a real calendar date from 1900-01-01 to 2100-12-31.
[[nodiscard]] bool parse_iso_date(std::string_view text);

// Stored amount text: standard "-?digits(.d{1,2})?" as hundredths, precise
// "-?d{1,20}(.d{1,12})?" as 10^-12 units; nothing else, and no overflow.
[[nodiscard]] std::optional<AmountUnits> parse_amount_text(std::string_view text, bool precise);

// ---- Cells read as amounts ------------------------------------------------------

struct CellAmount {
  enum class Kind : std::uint8_t { Blank, Value, Unreadable };
  Kind kind = Kind::Blank;
  AmountUnits hundredths = 0;  // when kind is Value
  friend bool operator==(const CellAmount&, const CellAmount&) = default;
};

// The standard reading of a cell (nullptr: no cell).
[[nodiscard]] CellAmount read_cell_amount(const SourceCell* cell, bool dash_as_zero);

// The exact reading of a cell in precise units (nullptr: no cell).
[[nodiscard]] std::optional<AmountUnits> read_precise_cell_amount(const SourceCell* cell);

// The row's amount in the selection's signed column, in precise units, with
// the selection's blank rules.
[[nodiscard]] std::optional<AmountUnits> read_signed_amount(const SourceRow& row,
                                                            const ImportSelection& selection);

// No cell, or one with no formula, no "b", "d" or "e" type, no raw value (or
// an empty text) and no formatted text.
[[nodiscard]] bool is_blank_cell(const SourceCell* cell);

// The row's cell in the given column, or nullptr.
[[nodiscard]] const SourceCell* cell_in_column(const SourceRow& row, std::uint32_t column);

// The shortest decimal text of a number that reads back as it, in plain
// digits from 10^-6 up to 10^21 and in exponent form outside ("1e+21").
[[nodiscard]] std::string shortest_number_text(double x);

// ---- Rows and sources -----------------------------------------------------------

// Whether one snapshot row has a well-formed shape, its history included.
[[nodiscard]] bool validate_source_row(const SourceRow& row, bool allow_unresolved, bool precise);

// "role:byteFingerprint:selectionFingerprint:sourceRevision".
[[nodiscard]] std::string source_binding(const PriorSource& source);

// ---- Sealed JSON and fingerprints ----------------------------------------------

// Every number becomes {"$number": 16 lower-case hex digits of its binary64
// bits}; both zeros give sixteen zeros. Arrays, objects and the rest keep
// their shape.
[[nodiscard]] json::Value seal_json_value(const json::Value& value);

// No white space, object keys ascending, strings with the short escapes and
// \u00xx for the other control characters; fails only for text that is not
// well-formed UTF-8.
[[nodiscard]] Result<std::string> canonical_json_text(const json::Value& value);

// The lower-case SHA-256 of the canonical text of the sealed value.
[[nodiscard]] Result<std::string> record_fingerprint(const json::Value& value);

// The record fingerprint of a cell list (a row's `cells`, `headerCells`),
// written straight from the cells: equal to `record_fingerprint` of the
// list's written value.
[[nodiscard]] Result<std::string> cells_fingerprint(const std::vector<SourceCell>& cells);

}  // namespace ledvik::engagement_setup::opening_balance
