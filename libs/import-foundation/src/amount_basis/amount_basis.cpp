/*
 * Reads ledger amount headings into a role and a stated currency, then uses those readings to
 * judge a chosen set of amount columns and the cells kept for each posting. The heading functions
 * compare normalised text and feed the basis check; the evidence check takes the basis as given,
 * so a basis has to pass check_amount_basis first for its result to mean anything. Checks run in a
 * fixed order and stop at the first refusal, which decides the message the caller sees. Nothing is
 * remembered between calls: the one value that changes is the budget the caller passes in.
 */
#include "ledvik/import/amount_basis/amount_basis.hpp"

#include <array>
#include <limits>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/import/money/money.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {

namespace {

// The tests compare these refusal texts whole, so a new wording here needs the same change in
// amount_basis_test.cpp.
constexpr std::string_view unsupported_basis =
    "The selected amount basis is unsupported or lacks physical source evidence.";
constexpr std::string_view currency_column_basis =
    "A Currency-column basis must keep plain Debit and Credit headers, ZAR as shown, and the "
    "reason that column was used. Nothing is converted.";
constexpr std::string_view distinct_columns =
    "Selected amount columns must have distinct physical identities and compatible explicit "
    "ZAR/unit qualifiers.";
constexpr std::string_view reason_without_denomination =
    "A selection reason is stored only with the Currency column that denominated plain Debit and "
    "Credit.";
constexpr std::string_view identity_mismatch =
    "Amount evidence does not match the selected physical source identity.";
// The figure is plain text, while the test uses max_amount_heading_bytes; the two have to be
// changed together.
constexpr std::string_view header_too_long =
    "Typed raw source headers exceed the 256-byte evidence limit; no text is truncated.";
constexpr std::string_view units_conflict =
    "Supplied source units conflict with selected header units; absence is not a scale.";
constexpr std::string_view packet_not_plain =
    "Typed packet amounts must be plain unchanged decimals, without currency tokens.";
constexpr std::string_view columns_repeat =
    "Amount evidence repeats or exceeds physical source columns.";
constexpr std::string_view amount_cell_missing = "Selected raw amount cell evidence is missing";
constexpr std::string_view amount_cell_disagrees =
    "Selected raw source amount evidence disagrees with the unchanged packet side.";
constexpr std::string_view cumulative_missing = "Selected cumulative evidence is missing";
constexpr std::string_view cumulative_disagrees =
    "Selected cumulative evidence disagrees with the chosen amount basis.";
constexpr std::string_view currency_cell_missing = "Selected Currency column evidence is missing";
constexpr std::string_view currency_cell_not_zar =
    "The Currency column evidence is not ZAR as shown on this posting. Nothing is converted.";
constexpr std::string_view signed_disagrees =
    "Signed amount does not equal unchanged selected debit less credit.";
constexpr std::string_view size_out_of_bounds = "Typed evidence size exceeds supported bounds";
// The size named here is fixed text, while the comparison uses the limit held in the budget.
constexpr std::string_view budget_exceeded =
    "Typed amount evidence and per-row basis exceed the 128-MiB retained-evidence budget; no "
    "evidence is truncated.";
constexpr std::string_view digest_form =
    "Source digest must be an algorithm-labelled, exact lower-case SHA-256 value.";
constexpr std::string_view fingerprint_form =
    "Native source fingerprint must retain its original unpadded u64 hex representation.";

// Copies the message into an owned string, because the failure carries its text by value.
Failure<std::string> refuse(std::string_view message) { return fail(std::string(message)); }

// The length test comes first: with a shorter text the subtraction would wrap and substr would
// throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// An empty text passes, so callers test the length themselves before they call this.
bool all_lower_hex(std::string_view text) {
  for (char c : text) {
    if (!is_lower_hex(c)) return false;
  }
  return true;
}

// Strips only the space character, and returns a view into the caller's text that lives no longer
// than that text.
std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Compares the whole word, so the caller must already have normalised it and removed any currency
// code, bracket and closing point.
std::optional<AmountHeadingRole> role_of_word(std::string_view word) {
  // The count must equal the number of rows: a larger one would leave value-initialised rows whose
  // word is empty, and an empty heading would then be given a role.
  static constexpr std::array<std::pair<std::string_view, AmountHeadingRole>, 12> words{{
      {"debit", AmountHeadingRole::Debit},
      {"debits", AmountHeadingRole::Debit},
      {"debiet", AmountHeadingRole::Debit},
      {"debit amount", AmountHeadingRole::Debit},
      {"credit", AmountHeadingRole::Credit},
      {"credits", AmountHeadingRole::Credit},
      {"krediet", AmountHeadingRole::Credit},
      {"credit amount", AmountHeadingRole::Credit},
      {"cumulative", AmountHeadingRole::Cumulative},
      {"balance", AmountHeadingRole::Cumulative},
      {"saldo", AmountHeadingRole::Cumulative},
      {"running balance", AmountHeadingRole::Cumulative},
  }};
  for (const auto& [w, role] : words) {
    if (w == word) return role;
  }
  return std::nullopt;
}

// Takes a normalised code and leaves the units unset; amount_heading_qualifier fills them in when
// the heading states them.
std::optional<HeadingQualifier> qualifier_of_code(std::string_view code) {
  if (code == "zar") return HeadingQualifier{"ZAR", std::nullopt};
  if (code == "lcy") return HeadingQualifier{"LCY", std::nullopt};
  return std::nullopt;
}

// A basis column plus the posting's shift, held at the largest u32.
std::uint32_t shifted(std::uint32_t column, std::uint32_t shift) {
  // Added in 64 bits so the sum cannot wrap: column 3 with a shift of 4294967295 would wrap to
  // column 2 and pick up a wrong cell. Held at the largest value it matches no cell, since higher
  // columns than max_amount_column are refused before any lookup.
  const std::uint64_t sum = std::uint64_t{column} + shift;
  return sum > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(sum);
}

// Returns the first match, or null when the row has no cell there. The evidence check has refused
// repeated columns by the time it calls this, so the first match is the only one. The pointer is
// into evidence.cells and lasts as long as that vector is unchanged.
const core::AmountCell* cell_at(const core::AmountEvidence& evidence, std::uint32_t column) {
  for (const core::AmountCell& cell : evidence.cells) {
    if (cell.column == column) return &cell;
  }
  return nullptr;
}

// Plain decimal notation as the exact decimal type reads it: an optional
// sign, digits (digit-group underscores allowed) with at most one point, and
// an optional exponent. No currency marks, spaces, commas or brackets.
bool is_plain_decimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '_') {
      // An underscore does not count as a digit, so a text of underscores alone is still refused
      // below.
      continue;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // Stops at the first character that cannot belong to the digits, a second point included.
      // For "1,000" that is the comma at index 1, which is no exponent mark, so the text is
      // refused.
      break;
    }
  }
  // Refuses texts without a digit before any exponent, such as "", "-", "." and "e5".
  if (!digit) return false;
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The debit or credit side: the cell the basis column names on this row.
Result<void> check_side(const core::AmountEvidence& evidence, const core::AmountColumn& column,
                        std::string_view packet_text) {
  // The basis names columns as they stand in the header row; column_shift moves them to where this
  // row holds them.
  const core::AmountCell* cell = cell_at(evidence, shifted(column.column, evidence.column_shift));
  if (cell == nullptr) return refuse(amount_cell_missing);
  // The header is compared byte for byte, not normalised, so even a change of spacing or case is a
  // disagreement.
  if (cell->header != column.header) return refuse(amount_cell_disagrees);
  // Blankness has to agree before values are compared. Blank text also reads as zero, so without
  // this a blank cell would match a packet that says "0".
  if (text::is_blank(cell->text) != packet_text.empty()) return refuse(amount_cell_disagrees);
  if (starts_with_foreign_currency_mark(cell->text)) return refuse(amount_cell_disagrees);
  const std::optional<Decimal> raw = parse_money_or_zero(cell->text);
  if (!raw) return refuse(amount_cell_disagrees);
  const std::optional<Decimal> packet = parse_money_or_zero(packet_text);
  // Compared as decimals, not as text, so a cell of "R100" agrees with a packet of "100.00".
  if (!packet || *packet != *raw) return refuse(amount_cell_disagrees);
  return ok();
}

}  // namespace

std::string_view amount_heading_role_name(AmountHeadingRole role) noexcept {
  switch (role) {
    case AmountHeadingRole::Debit: return "debit";
    case AmountHeadingRole::Credit: return "credit";
    case AmountHeadingRole::Cumulative: return "cumulative";
  }
  // Reached only when the value is none of the cases above.
  return "debit";
}

// Reads only what stands before the first bracket, so an unknown qualifier does not hide the role:
// "Debit (USD)" is still a debit. One trailing currency code and then any closing points are
// dropped, which turns "Debit ZAR" and "DEBITS." into listed words.
std::optional<AmountHeadingRole> amount_heading_role(std::string_view heading) {
  std::string word = normalise_amount_heading(heading.substr(0, heading.find('(')));
  if (word.size() >= 4 && (ends_with(word, " zar") || ends_with(word, " lcy"))) {
    word.resize(word.size() - 4);
  }
  while (!word.empty() && word.back() == '.') word.pop_back();
  return role_of_word(word);
}

// A qualifier comes either from a bracket that closes the heading or, when there is no bracket,
// from a trailing code. An unrecognised qualifier gives the same empty result as none at all, so
// callers that need a plain heading must also look for a bracket.
std::optional<HeadingQualifier> amount_heading_qualifier(std::string_view heading) {
  const std::size_t open = heading.find('(');
  if (open == std::string_view::npos) {
    // Without a bracket the code counts only after a known amount word, so "Currency ZAR" states
    // nothing; "(ZAR)" in brackets needs no role.
    if (!amount_heading_role(heading)) return std::nullopt;
    const std::string normalised = normalise_amount_heading(heading);
    if (ends_with(normalised, " zar")) return HeadingQualifier{"ZAR", std::nullopt};
    if (ends_with(normalised, " lcy")) return HeadingQualifier{"LCY", std::nullopt};
    return std::nullopt;
  }
  // The bracket must be the last character. Calling back() is valid here because a "(" was found,
  // so the heading is not empty.
  if (heading.back() != ')' || heading.size() - 1 <= open) return std::nullopt;
  // For "Balance (LCY, units)" the bracket opens at 8 and the size is 20, so the 10 characters
  // from 9 on are taken: "LCY, units".
  const std::string_view inside = heading.substr(open + 1, heading.size() - open - 2);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = inside.find(',', start);
    // On the last piece comma is npos, and substr cuts the oversized length down to the end of the
    // text.
    pieces.push_back(normalise_amount_heading(inside.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (pieces.size() == 1) return qualifier_of_code(pieces[0]);
  // The order is fixed: "(ZAR, units)" is read, "(units, ZAR)" is not.
  if (pieces.size() == 2 && pieces[1] == "units") {
    auto qualifier = qualifier_of_code(pieces[0]);
    if (qualifier) qualifier->units = "units";
    return qualifier;
  }
  return std::nullopt;
}

// The note "(if avail)" is the one bracket a plain heading may carry. It is erased wherever it
// occurs and the rest is read again: "Debit (if avail)" becomes "debit", while "Debit (note 3)"
// keeps its bracket and fails.
bool is_plain_amount_heading(std::string_view heading, AmountHeadingRole role) {
  if (amount_heading_role(heading) != role) return false;
  if (amount_heading_qualifier(heading)) return false;
  std::string normalised = normalise_amount_heading(heading);
  constexpr std::string_view if_avail = "(if avail)";
  for (std::size_t at = normalised.find(if_avail); at != std::string::npos;
       at = normalised.find(if_avail, at)) {
    normalised.erase(at, if_avail.size());
  }
  const std::string_view rest = trim_spaces(normalised);
  // The bracket test also refuses "Debit (USD)", which has a role and yields no qualifier above.
  return amount_heading_role(rest).has_value() && rest.find('(') == std::string_view::npos;
}

bool is_currency_heading(std::string_view heading) {
  return normalise_amount_heading(heading) == "currency";
}

// Wider than the list step 2 of check_amount_evidence compares: "currency" and "source currency"
// are metadata here but are not compared there.
bool is_amount_metadata_heading(std::string_view heading) {
  const std::string normalised = normalise_amount_heading(heading);
  for (std::string_view known : {"unit", "units", "currency", "amount units", "amount currency",
                                 "source currency", "functional currency"}) {
    if (normalised == known) return true;
  }
  return false;
}

// Accepts two kinds of basis. Either a Currency column gives the denomination and the headings are
// plain, or every chosen heading states the same currency and units itself.
Result<void> check_amount_basis(const AmountBasis& basis) {
  const std::size_t fingerprint_bytes = basis.source_fingerprint.hex.size();
  // Only the fingerprint's length is bounded here; its hex form is the business of
  // check_source_identity_form.
  if (basis.version != amount_basis_version ||
      (basis.currency != "ZAR" && basis.currency != "LCY") || fingerprint_bytes < 1 ||
      fingerprint_bytes > max_basis_fingerprint_bytes ||
      basis.source_sheet.size() > max_basis_sheet_bytes || text::is_blank(basis.source_sheet) ||
      basis.header_row < 1 || basis.header_row > max_source_row) {
    return refuse(unsupported_basis);
  }

  std::vector<std::uint32_t> used;
  // Records the column as well as testing it, so it must be called once per column: a second call
  // for the same one would report a repeat.
  auto distinct = [&](const core::AmountColumn& column) {
    if (column.header.size() > max_amount_heading_bytes || column.column > max_amount_column) {
      return false;
    }
    for (std::uint32_t earlier : used) {
      if (earlier == column.column) return false;
    }
    used.push_back(column.column);
    return true;
  };

  if (basis.denomination) {
    // Units and a running balance must be absent, as a Currency column speaks only for plain debit
    // and credit.
    if (basis.selection_reason != currency_column_selection_reason || basis.currency != "ZAR" ||
        basis.units || basis.cumulative ||
        !is_plain_amount_heading(basis.debit.header, AmountHeadingRole::Debit) ||
        !is_plain_amount_heading(basis.credit.header, AmountHeadingRole::Credit) ||
        !is_currency_heading(basis.denomination->header)) {
      return refuse(currency_column_basis);
    }
    for (const core::AmountColumn* column : {&basis.debit, &basis.credit, &*basis.denomination}) {
      if (!distinct(*column)) return refuse(distinct_columns);
    }
    return ok();
  }

  if (basis.selection_reason) return refuse(reason_without_denomination);
  // Compared as a whole, units included, so "Debit (ZAR, units)" fails when the basis has no
  // units, and "Debit (ZAR)" fails when it has them.
  const HeadingQualifier stated{basis.currency, basis.units};
  auto qualified = [&](const core::AmountColumn& column, AmountHeadingRole role) {
    return distinct(column) && amount_heading_role(column.header) == role &&
           amount_heading_qualifier(column.header) == stated;
  };
  if (!qualified(basis.debit, AmountHeadingRole::Debit) ||
      !qualified(basis.credit, AmountHeadingRole::Credit) ||
      (basis.cumulative && !qualified(*basis.cumulative, AmountHeadingRole::Cumulative))) {
    return refuse(distinct_columns);
  }
  return ok();
}

Result<void> check_amount_evidence(const core::AmountEvidence& evidence, const AmountBasis& basis,
                                   const PostingSource& source, const PacketAmounts& amounts) {
  // 1. The posting's source identity.
  const bool names_sheet = evidence.source_sheet.has_value();
  // Evidence that names its own sheet must name the posting's sheet. In return, that sheet may
  // differ from the basis's and the row may be at or above header_row, a limit that applies only
  // to evidence naming no sheet. The cell count is bounded here, before the pairwise comparison in
  // step 4.
  if (source.fingerprint != basis.source_fingerprint ||
      (source.sheet != basis.source_sheet && !names_sheet) ||
      (names_sheet && *evidence.source_sheet != source.sheet) ||
      source.row != evidence.source_row || source.row > max_source_row ||
      (source.row <= basis.header_row && !names_sheet) ||
      evidence.cells.size() > max_evidence_cells) {
    return refuse(identity_mismatch);
  }

  // 2. Units and currency stated in cells of their own.
  for (const core::AmountCell& cell : evidence.cells) {
    // Tested before blank cells are skipped, so an overlong header is refused even when its cell
    // is empty.
    if (cell.header.size() > max_amount_heading_bytes) return refuse(header_too_long);
    // A blank cell states nothing and so cannot conflict.
    if (text::is_blank(cell.text)) continue;
    const std::string header = normalise_amount_heading(cell.header);
    const std::string value = normalise_amount_heading(cell.text);
    if (header == "unit" || header == "units" || header == "amount units") {
      // A stated unit conflicts also when the basis has no units: silence in the headings is not
      // taken as agreement.
      if (value != "units" || basis.units != std::optional<std::string>("units")) {
        return refuse(units_conflict);
      }
    } else if (header == "amount currency" || header == "functional currency") {
      if (value != text::ascii_lower(basis.currency)) {
        // Built at run time because it names the currency of the basis.
        return fail("Supplied currency metadata conflicts with the selected " + basis.currency +
                    " headers or remains unresolved; no functional currency is inferred and "
                    "nothing is converted.");
      }
    }
  }

  // 3. The packet's own texts.
  for (const std::string* amount : {&amounts.debit, &amounts.credit, &amounts.signed_amount}) {
    // An empty text is allowed and stands for a side without an amount; step 5 holds it against
    // the cell.
    if (!amount->empty() && !is_plain_decimal(*amount)) return refuse(packet_not_plain);
  }

  // 4. One cell per physical column.
  for (std::size_t i = 0; i < evidence.cells.size(); ++i) {
    const std::uint32_t column = evidence.cells[i].column;
    if (column > max_amount_column) return refuse(columns_repeat);
    for (std::size_t j = 0; j < i; ++j) {
      if (evidence.cells[j].column == column) return refuse(columns_repeat);
    }
  }

  // 5. The raw debit and credit cells give the packet's sides.
  LEDVIK_TRY_VOID(check_side(evidence, basis.debit, amounts.debit));
  LEDVIK_TRY_VOID(check_side(evidence, basis.credit, amounts.credit));

  // 6. The running balance, when chosen.
  if (basis.cumulative) {
    const core::AmountCell* cell =
        cell_at(evidence, shifted(basis.cumulative->column, evidence.column_shift));
    // The balance only has to be present and readable. Its value is not compared with anything,
    // and a blank cell passes.
    if (cell == nullptr) return refuse(cumulative_missing);
    if (cell->header != basis.cumulative->header || starts_with_foreign_currency_mark(cell->text) ||
        !parse_money_or_zero(cell->text)) {
      return refuse(cumulative_disagrees);
    }
  }

  // 7. The Currency column, when it denominates the amounts.
  if (basis.denomination) {
    const core::AmountCell* cell =
        cell_at(evidence, shifted(basis.denomination->column, evidence.column_shift));
    if (cell == nullptr) return refuse(currency_cell_missing);
    // A blank cell is refused here, because it does not say ZAR.
    if (cell->header != basis.denomination->header ||
        normalise_amount_heading(cell->text) != "zar") {
      return refuse(currency_cell_not_zar);
    }
  }

  // 8. Signed is debit less credit, exactly.
  const std::optional<Decimal> debit = parse_money_or_zero(amounts.debit);
  const std::optional<Decimal> credit = parse_money_or_zero(amounts.credit);
  // Stays empty when a side cannot be read or checked_sub gives no result.
  std::optional<Decimal> expected;
  if (debit && credit) {
    auto difference = debit->checked_sub(*credit);
    if (difference) expected = *difference;
  }
  const std::optional<Decimal> stated = parse_money_or_zero(amounts.signed_amount);
  // An empty signed text reads as zero: a debit of 100 with no signed amount compares 100 with 0
  // and is refused. A credit of -25.50 alone expects 0 - (-25.50), which "25.5" satisfies.
  if (expected.has_value() != stated.has_value() || (expected && *expected != *stated)) {
    return refuse(signed_disagrees);
  }
  return ok();
}

// Charges the fixed cost per posting plus this posting's own bytes, or leaves the budget untouched
// when it refuses.
Result<void> reserve_evidence_budget(EvidenceBudget& budget, std::uint64_t posting_bytes) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Written as subtractions so that no step wraps; the first test makes the second subtraction
  // valid. With 5 bytes left below the maximum, a basis of 3 leaves 2, and a posting of 3 is
  // refused.
  if (budget.per_posting > max - budget.used ||
      posting_bytes > max - budget.used - budget.per_posting) {
    return refuse(size_out_of_bounds);
  }
  const std::uint64_t total = budget.used + budget.per_posting + posting_bytes;
  // A total equal to the limit is still accepted.
  if (total > budget.limit) return refuse(budget_exceeded);
  budget.used = total;
  return ok();
}

Result<void> check_source_identity_form(const core::SourceIdentity& identity) {
  const std::string& digest = identity.source_digest.hex;
  // A SHA-256 value is 32 bytes, so 64 hex digits. The length test also rules out the empty text
  // that all_lower_hex would pass.
  if (digest.size() != 64 || !all_lower_hex(digest)) return refuse(digest_form);
  const std::string& fingerprint = identity.native_fingerprint.hex;
  // A u64 needs at most 16 hex digits. A leading zero is padding unless it is the only digit, so
  // "0" passes while "00" and "0af" do not.
  if (fingerprint.empty() || fingerprint.size() > 16 || !all_lower_hex(fingerprint) ||
      (fingerprint.size() > 1 && fingerprint.front() == '0')) {
    return refuse(fingerprint_form);
  }
  return ok();
}

}  // namespace ledvik::import
