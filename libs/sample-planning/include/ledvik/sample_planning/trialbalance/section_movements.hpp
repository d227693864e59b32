#pragma once
// The section's movements per account code, as the page's movement table
// adds them up: each code of the accepted import in the order it first
// appears, with its rows counted by side and its amount texts summed exactly.
//
//   auto codes = section_movements(project.accepted_import->import.rows.get());
//   (*codes)[0].debit_rows;   // rows whose amount falls on the debit side
//   (*codes)[0].debits;       // "1250.50": the sum at the largest scale given
//
// A row is counted, in this order: on the debit side when its debit text is
// a negative non-zero amount; on the credit side when its credit text is; as
// a zero row when its signed amount is zero; on the credit side when the
// signed amount is negative; on the debit side otherwise. A row without an
// amount is an unreadable row and adds nothing. The three sums are left out
// (`summed` false) when a text is not plain decimal notation ("-12.50",
// "3"; no sign "+", no white space) or a sum leaves the exact decimal range;
// every count is kept. Codes are taken as written (no account code is "").

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning::trialbalance {

struct SectionMovement {
  std::string account_code;
  std::string account_name;  // the first non-blank name of a row with an amount, trimmed
  std::uint64_t debit_rows = 0;
  std::uint64_t credit_rows = 0;
  std::uint64_t zero_rows = 0;
  std::uint64_t unreadable_rows = 0;
  bool summed = true;
  std::string debits = "0";
  std::string credits = "0";
  std::string net = "0";
  friend bool operator==(const SectionMovement&, const SectionMovement&) = default;
};

[[nodiscard]] std::vector<SectionMovement> section_movements(const std::vector<ImportedRow>& rows);

// Plain decimal notation as the page reads it: an optional "-", digits, and
// optionally "." and digits.
[[nodiscard]] bool plain_decimal_shape(std::string_view text) noexcept;

constexpr auto record_schema(records::For<SectionMovement>) {
  namespace r = records;
  using S = SectionMovement;
  return r::schema<S>("struct SectionMovement", r::Unknown::Ignore,
                      r::required("accountCode", &S::account_code, r::text),
                      r::required("accountName", &S::account_name, r::text),
                      r::required("debitRows", &S::debit_rows, r::u64),
                      r::required("creditRows", &S::credit_rows, r::u64),
                      r::required("zeroRows", &S::zero_rows, r::u64),
                      r::required("unreadableRows", &S::unreadable_rows, r::u64),
                      r::required("summed", &S::summed, r::boolean),
                      r::required("debits", &S::debits, r::text),
                      r::required("credits", &S::credits, r::text),
                      r::required("net", &S::net, r::text));
}

inline constexpr auto section_movements_codec = records::list(records::record<SectionMovement>);

}  // namespace ledvik::sample_planning::trialbalance
