/*
 * Judges amount texts by peeling them from the outside in: spaces and minus signs are normalised,
 * then currency letter, sign or brackets, decimals and thousands groups are checked in turn. The
 * paper check runs this over its text fields and returns the first failure as a coded error.
 * Sample differences pass through a second, stricter gate, the decimal parser. Nothing is
 * converted or stored, so the paper stays as typed.
 */
#include "ppe_money/ppe_money.hpp"

#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {

// An empty text passes, so callers rule out emptiness or fix the length themselves before relying
// on this.
bool all_ascii_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// No-break spaces as spaces and minus signs (U+2212) as hyphen-minus.
std::string plain_spaces_and_signs(std::string_view text) {
  constexpr std::string_view no_break_space = "\u00A0";
  constexpr std::string_view minus_sign = "\u2212";
  std::string plain;
  plain.reserve(text.size());
  while (!text.empty()) {
    if (text.starts_with(no_break_space)) {
      plain += ' ';
      text.remove_prefix(no_break_space.size());
    } else if (text.starts_with(minus_sign)) {
      plain += '-';
      text.remove_prefix(minus_sign.size());
    } else {
      plain += text.front();
      text.remove_prefix(1);
    }
  }
  return plain;
}

std::string_view drop_currency_letter(std::string_view text) {
  if (!text.empty() && (text.front() == 'R' || text.front() == 'r')) text.remove_prefix(1);
  return text::trim_white_space(text);
}

// Empty pieces are kept and the result has at least one piece: "12." gives "12" and "", which lets
// the caller refuse a full stop with no decimals.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.push_back(text);
  return pieces;
}

bool integer_part_is_valid(std::string_view integer) {
  if (all_ascii_digits(integer)) return true;
  // One separator serves the whole number, a comma winning over a space. "1,000 000" therefore
  // splits into "1" and "000 000", and the second group fails on its length of seven.
  const char separator = integer.find(',') != std::string_view::npos ? ',' : ' ';
  const std::vector<std::string_view> groups = split(integer, separator);
  // A single piece here means no separator was found and the text was not all digits, as in "abc".
  if (groups.size() < 2) return false;
  if (groups.front().empty() || groups.front().size() > 3 || !all_ascii_digits(groups.front())) return false;
  for (std::size_t i = 1; i < groups.size(); ++i) {
    if (groups[i].size() != 3 || !all_ascii_digits(groups[i])) return false;
  }
  return true;
}

program_kit::CommandError sample_amount_invalid() {
  return {std::string(sample_amount_invalid_code), std::string(sample_amount_invalid_message)};
}

bool difference_is_valid(const SampleTransaction& line) {
  const std::string_view trimmed = text::trim_white_space(line.difference);
  if (trimmed.empty()) return true;
  // Both tests are needed: "1,000.00" is a well-formed typed amount but not a plain decimal, while
  // the first test limits the decimals to two.
  return amount_text_is_valid(trimmed) && Decimal::parse(trimmed).has_value();
}

}  // namespace

bool amount_text_is_valid(std::string_view typed) {
  // The string views below point into this local string, so it must outlive them.
  const std::string normalised = plain_spaces_and_signs(text::trim_white_space(typed));
  std::string_view rest = normalised;
  if (rest.empty()) return true;
  // The letter is tried here and again after the sign, so both orders work: "R-100" loses R and
  // then "-", "-R100" loses "-" and then R.
  rest = drop_currency_letter(rest);
  if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')') {
    rest = text::trim_white_space(rest.substr(1, rest.size() - 2));
  } else if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    rest = text::trim_white_space(rest.substr(1));
  }
  // One sign or one pair of brackets has been removed by now; what is left over, as in "--5",
  // "5-", "(5" or "(-5)", is refused.
  if (rest.find_first_of("()+-") != std::string_view::npos) return false;
  rest = drop_currency_letter(rest);
  const std::vector<std::string_view> pieces = split(rest, '.');
  if (pieces.size() > 2) return false;
  if (pieces.size() == 2) {
    const std::string_view decimals = pieces[1];
    if (decimals.empty() || decimals.size() > 2 || !all_ascii_digits(decimals)) return false;
  }
  // Refuses ".5" and also a lone "R", which was not empty at the first test but has no digits
  // left.
  if (pieces[0].empty()) return false;
  return integer_part_is_valid(pieces[0]);
}

Result<void, program_kit::CommandError> validate_ppe_sample_amounts(const Paper& paper,
                                                                    const StatementKindDescriptor& kind) {
  for (const ExpensePaperGroup& group : paper.expense_groups) {
    // The recursion passes the same kind down, so a group's paper gets the same checks as its
    // parent, before the parent's own lines.
    LEDVIK_TRY_VOID(validate_ppe_sample_amounts(group.paper, kind));
  }
  for (const auto* side : {&paper.credits, &paper.debits, &paper.cutoff}) {
    for (const SampleTransaction& line : *side) {
      if (!difference_is_valid(line)) return fail(sample_amount_invalid());
    }
  }
  if (kind.kind_number != static_cast<std::uint8_t>(StatementKind::ppe)) return Ok{};
  bool valid = amount_text_is_valid(paper.recon.lead_sheet_total);
  // A paper without the PPE block is accepted on its lead sheet total alone.
  if (paper.ppe) {
    const PpePaperWork& ppe = *paper.ppe;
    valid = valid && amount_text_is_valid(ppe.ldg_carrying_amount) && amount_text_is_valid(ppe.tb_depreciation) &&
            amount_text_is_valid(ppe.recalculated_depreciation);
    for (const PpeAmountLine& item : ppe.reconciling_items) valid = valid && amount_text_is_valid(item.amount);
  }
  if (!valid) return fail(program_kit::CommandError{std::string(ppe_amount_invalid_code),
                                                    std::string(ppe_amount_invalid_message)});
  return Ok{};
}

}  // namespace ledvik::workpapers
