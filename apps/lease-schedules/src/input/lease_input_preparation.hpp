#pragma once
// What every lease command does to the page's input before the engine
// computes anything: the input's number checks, then trimming and clamping
// (normalise_lease_input); the entity-prime changes inside a lease's term;
// and the text of a workbook cell for the lease import. No state; every
// failure is one message text for the page.
//
//   LEDVIK_TRY(LeaseInput prepared, normalise_lease_input(input));
//   auto compiled = compile_lease_input(prepared, company.financial_year_end_month);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/company_records.hpp"
#include "engine/records/lease_input.hpp"
#include "engine/records/lease_register.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::size_t lease_number_characters = 100;
inline constexpr std::size_t provider_characters = 300;
inline constexpr std::size_t modification_description_characters = 300;

// 999999999999.99: the largest amount a prepared money field holds.
[[nodiscard]] const Decimal& money_bound();

// The first `limit` characters (code points) of valid UTF-8 text.
[[nodiscard]] std::string leading_characters(std::string_view text, std::size_t limit);

// Below 0 becomes 0, above the bound the bound; any other value kept.
[[nodiscard]] Decimal clamp_money_amount(const Decimal& amount);

// The input's field checks (the first failure's text), then: lease number
// and provider trimmed and cut to 100 and 300 characters; a finite asset
// value clamped to 0 .. the bound; the payment amount and the four
// commencement amounts clamped; a negative borrowing rate and negative
// SME-test percentages 0.
[[nodiscard]] Result<LeaseInput> normalise_lease_input(LeaseInput input);

// One dated change of entity prime, as the history holds it.
struct EntityPrimeChangeInTerm {
  std::string effective_date;
  double percent = 0;
  friend bool operator==(const EntityPrimeChangeInTerm&, const EntityPrimeChangeInTerm&) = default;
};

// The entity's prime changes after the lease's start date and on or before
// its contract end date, in history order; with no history, the as-at rate
// under the same rule. Dates that do not read fail the call with the date
// reader's text.
[[nodiscard]] Result<std::vector<EntityPrimeChangeInTerm>> entity_prime_changes_in_term(
    const CompanyProfile& company, const LeaseRecord& lease);

// A workbook cell as the lease import reads it.
struct LeaseCell {
  enum class Kind : std::uint8_t { Integer, Float, Boolean, DateTime, Text, Empty };
  Kind kind = Kind::Empty;
  std::int64_t integer = 0;
  double number = 0;  // Float, and DateTime's serial number
  bool boolean = false;
  std::string text;   // Text; DateTime's own text; Float's stored decimal text, when the file holds one
};

// Whether a number cell in the serial-date range reads as a date (the date
// columns) or as the number itself (the amount and rate columns).
enum class SerialNumbers : std::uint8_t { AsDates, AsNumbers };

// The day `x` days after 1899-12-30 when the floor of a finite x lies from
// 10000 to 99999 ("YYYY-MM-DD"); nothing otherwise.
[[nodiscard]] std::optional<std::string> excel_serial_date_text(double x);

// A date for a serial in the date range (integers and floats only with
// AsDates); an integer in decimal; a float as its exact decimal (its stored
// text when given, else its shortest form) at two places (half to even)
// without trailing zeros, a non-finite one empty; "true"/"false"; text
// trimmed; empty for the rest.
[[nodiscard]] std::string cell_text(const LeaseCell& cell, SerialNumbers numbers = SerialNumbers::AsDates);

}  // namespace ledvik::lease
