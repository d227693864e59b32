/*
 * Groups imported ledger rows by account code and gives each code its row counts by side and its
 * exact debit, credit and net sums. One pass keeps a running record per code, in order of first
 * appearance, and the sums become text only at the end. Counting and summing are independent: a
 * text that cannot be added exactly ends the sums of its code, but its rows are still counted.
 */
#include "ledvik/sample_planning/trialbalance/section_movements.hpp"

#include <algorithm>
#include <unordered_map>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Sign : std::uint8_t { None, Negative, Zero, Positive };

// The sign of a trimmed amount text, or None when it is not plain notation.
Sign sign_of(std::string_view text) {
  // Only the side test trims: " -5 " is negative here, while add_text refuses it and leaves the
  // code unsummed.
  const std::string_view value = text::trim_white_space(text);
  if (!plain_decimal_shape(value)) return Sign::None;
  // Without a digit from 1 to 9 the value is zero whatever its sign, so "-0.00" is not negative.
  const bool non_zero = std::any_of(value.begin(), value.end(), [](char c) { return c >= '1' && c <= '9'; });
  if (!non_zero) return Sign::Zero;
  return value.front() == '-' ? Sign::Negative : Sign::Positive;
}

struct Running {
  SectionMovement movement;
  Decimal debits;
  Decimal credits;
  Decimal net;
};

// Adds the text to the sum at the larger of the two scales; false when the
// text is not plain notation or the exact sum cannot be held at that scale.
bool add_text(Decimal& sum, std::string_view text) {
  if (!plain_decimal_shape(text)) return false;
  const auto amount = Decimal::parse(text);
  if (!amount) return false;
  const auto next = sum.checked_add(*amount);
  // A smaller scale means digits were rounded away: 1 plus 50.005 must keep three places.
  if (!next || next->scale() != std::max(sum.scale(), amount->scale())) return false;
  sum = *next;
  return true;
}

}  // namespace

bool plain_decimal_shape(std::string_view text) noexcept {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t whole = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == whole) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  const std::size_t fraction = ++i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i > fraction && i == text.size();
}

std::vector<SectionMovement> section_movements(const std::vector<ImportedRow>& rows) {
  std::vector<Running> codes;
  std::unordered_map<std::string_view, std::size_t> index;
  for (const ImportedRow& row : rows) {
    const NormalizedFields& fields = row.normalized;
    // Rows without a code share one group with rows whose code is empty.
    const std::string_view code = fields.account_code ? std::string_view(*fields.account_code) : std::string_view();
    auto found = index.find(code);
    if (found == index.end()) {
      codes.push_back({});
      codes.back().movement.account_code = std::string(code);
      // The key views the row's own text: the rows outlive the index.
      found = index.emplace(code, codes.size() - 1).first;
    }
    // Taken after the push_back above, which may move the elements.
    Running& running = codes[found->second];
    SectionMovement& m = running.movement;
    if (!fields.amount) {
      m.unreadable_rows += 1;
      continue;
    }
    // The first name that is not blank wins, and a row without an amount never supplies one.
    if (m.account_name.empty() && fields.account_name) {
      m.account_name = std::string(text::trim_white_space(*fields.account_name));
    }
    const NormalizedAmount& amount = *fields.amount;
    const Sign signed_sign = sign_of(amount.signed_amount);
    // The order decides mixed rows: debit -5 with credit 3 is a debit row.
    if (sign_of(amount.debit) == Sign::Negative) {
      m.debit_rows += 1;
    } else if (sign_of(amount.credit) == Sign::Negative) {
      m.credit_rows += 1;
    } else if (signed_sign == Sign::Zero) {
      m.zero_rows += 1;
    } else if (signed_sign == Sign::Negative) {
      m.credit_rows += 1;
    } else {
      m.debit_rows += 1;
    }
    // Once false it stays false. A failure may leave this row in the debits but not in the net, so
    // such partial sums are never written out.
    if (m.summed) {
      m.summed = add_text(running.debits, amount.debit) && add_text(running.credits, amount.credit) &&
                 add_text(running.net, amount.signed_amount);
    }
  }
  std::vector<SectionMovement> out;
  out.reserve(codes.size());
  for (Running& running : codes) {
    SectionMovement& m = running.movement;
    if (m.summed) {
      m.debits = running.debits.to_text();
      m.credits = running.credits.to_text();
      m.net = running.net.to_text();
    }
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace ledvik::sample_planning::trialbalance
