#pragma once
// The literal cells of a legacy ledger sheet and the refusal of its proof.
//
// A literal cell is exactly what a number or label record of the worksheet
// file holds, with where it stood: nothing is formatted, converted or
// inferred. The reader yields them in record order; the alignment proof
// explains them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace ledvik::import {

struct LiteralCell {
  // A label's decoded text, or a finite number as stored in the file.
  std::variant<std::string, double> value;
  std::uint32_t record_ordinal = 0;  // 0 is the file's first record
  std::size_t record_start = 0;      // offset of the record's type field
  std::size_t record_end = 0;        // offset just past the record's data
  std::uint16_t record_type = 0;
  std::uint32_t row = 0;     // 1-based sheet row
  std::uint32_t column = 0;  // 0-based column
  std::uint16_t xf_index = 0;

  [[nodiscard]] bool is_text() const noexcept { return value.index() == 0; }
  [[nodiscard]] bool is_number() const noexcept { return value.index() == 1; }
  [[nodiscard]] const std::string* text() const noexcept {
    return std::get_if<std::string>(&value);
  }
  [[nodiscard]] const double* number() const noexcept { return std::get_if<double>(&value); }
  // The held text or number; asking for the other kind is a programming mistake.
  [[nodiscard]] const std::string& text_value() const { return std::get<std::string>(value); }
  [[nodiscard]] double number_value() const { return std::get<double>(value); }

  friend bool operator==(const LiteralCell&, const LiteralCell&) = default;
};

// Why a legacy sheet could not be proved, and the sheet row where that arose
// (0 when no single row applies).
struct ProofRefusal {
  std::string reason;
  std::uint32_t row = 0;

  friend bool operator==(const ProofRefusal&, const ProofRefusal&) = default;
};

// "Legacy source proof refused at row {row}: {reason}"
[[nodiscard]] std::string legacy_refusal_message(const ProofRefusal& refusal);

}  // namespace ledvik::import
