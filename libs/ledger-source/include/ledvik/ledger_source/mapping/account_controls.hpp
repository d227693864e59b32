#pragma once
// The literal controls a detailed ledger prints about itself, measured
// against the postings being kept: each "Account total" line against the
// kept postings of its complete account section, and each account's opening
// balance plus its kept movement against its closing balance. Nothing here
// changes a fate; the post-walk checks write the findings into the notes.

#include <cstddef>
#include <map>
#include <span>
#include <string>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"

namespace ledvik::ledger_source {

// An account's opening and closing lines and what lies between them.
struct BalancePairCheck {
  std::size_t opening = 0;  // positions in the population
  std::size_t closing = 0;
  Decimal difference;       // opening + kept movement - closing
  bool complete = false;    // no blocked row of the account or between its lines
};

// A literal account total against the kept postings of its section.
struct SectionTotalCheck {
  Decimal debit_difference;   // source control minus kept postings
  Decimal credit_difference;
};

struct AccountControls {
  std::map<std::string, BalancePairCheck> balance_pairs;    // by account code
  std::map<std::size_t, SectionTotalCheck> section_totals;  // by position of the total row
};

[[nodiscard]] AccountControls prove_account_controls(std::span<const ClassifiedRow> rows);

// The exact decimal of an amount text; blank or unreadable texts read as zero.
[[nodiscard]] Decimal amount_or_zero(std::string_view text);

}  // namespace ledvik::ledger_source
