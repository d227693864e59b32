/*
 * Decides which currency label the debit and credit amounts of a sheet carry, without converting
 * anything. The label comes from the amount headings themselves or, for plain headings, from a
 * Currency column that reads ZAR on the rows with amounts. suggest_amount_basis proposes a choice
 * from the sheet and stays silent in doubt; establish_amount_basis takes the choice stored in the
 * mapping and returns a basis, a refusal message, or neither when there is nothing to settle. Both
 * go through the same checks for unstated pairs, the Currency column and the metadata cells, so a
 * change to one of those checks moves the suggestion and the verdict together.
 */
#include "ledvik/ledger_source/mapping/amount_basis.hpp"

#include <array>
#include <map>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/signed_source/signed_source.hpp"

namespace ledvik::ledger_source {
namespace {

using core::AmountColumn;
using core::interchange::AmountBasis;

// This message and the five after it are the refusals of denominate_by_currency_column. They come
// back as the string alternative of a Denomination, and establish_amount_basis passes them on word
// for word.
constexpr std::string_view kAnotherPair =
    "Another debit or credit column is present, so a Currency column does not choose the amount pair. Nothing is "
    "converted.";
constexpr std::string_view kQualifiedRunning =
    "A qualified running balance uses a different label from the Currency column. Nothing is converted.";
constexpr std::string_view kSeveralCurrency =
    "More than one Currency column is present, so the amount denomination stays unresolved. Nothing is converted.";
constexpr std::string_view kMetadataConflict =
    "Currency metadata conflicts with ZAR on the Currency column. Nothing is converted and functional currency is "
    "not inferred.";
constexpr std::string_view kSourceCurrency =
    "A Source Currency column does not denominate plain Debit and Credit, and it does not describe a separate "
    "local-currency pair. Nothing is converted.";
constexpr std::string_view kMixedCodes =
    "A Currency column beside plain Debit and Credit is not ZAR on every row that has an amount. Mixed, blank, or "
    "other codes stay unresolved. Nothing is converted.";
constexpr std::string_view kHeadersTooLong =
    "Typed source amount/metadata headers exceed the 256-byte evidence limit; no labels are truncated";
constexpr std::string_view kSelectBoth = "Select both explicitly qualified debit and credit columns";
constexpr std::string_view kOutsideHeader = "Selected amount column is outside the source header";
constexpr std::string_view kUnitsConflict =
    "Supplied source units conflict with selected header units; absence is not a scale.";

// Counted in bytes of the stored text, not in characters, so accented letters use it up faster. A
// heading of exactly 256 bytes still passes.
constexpr std::size_t kMaxHeaderBytes = 256;

// True when the heading is the given amount word and carries no qualifier. A heading that is not
// an amount word gives an empty optional, which equals no word.
bool is_plain(std::string_view heading, AmountWord word) {
  return amount_heading_word(heading) == word && !is_qualified_amount_heading(heading);
}

// Matches on the column number stored in the cell, not on the position in the vector. The pointer
// refers into header and lives only as long as that vector; null means that the mapping names a
// column outside the header row.
const HeaderCell* cell_at(const std::vector<HeaderCell>& header, std::uint32_t column) {
  for (const HeaderCell& cell : header) {
    if (cell.column == column) return &cell;
  }
  return nullptr;
}

// Compares row numbers rather than indexes, so the header row and the titles above it are left
// out. The walk cannot be stopped early, which is why the callbacks below keep a flag and return
// at once when it is set.
template <typename F>
void for_each_row_below(const SourceSheet& sheet, std::uint32_t header_row, F&& f) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() > header_row) f(row);
  }
}

// A zero such as "0.00" is an amount too, so its row must carry a currency code in the check for
// mixed codes.
bool cell_reads_amount(const RowView& row, std::uint32_t column) {
  auto cell = row.at(column);
  return cell && import::parse_money(cell->text).has_value();
}

// Headings and cell values go through the same normalisation, so both can be compared with
// lower-case literals such as "currency" and "zar".
std::string metadata_form(std::string_view text) { return normalise_heading(text); }

// Expects text that has already been through metadata_form; a raw heading with capitals would not
// match.
bool is_unit_heading(const std::string& form) {
  return form == "unit" || form == "units" || form == "amount units";
}

// Only these two codes have a choice to offer. Another label gives no suggestion, even if the
// debit and credit headings agree on it.
std::optional<AmountBasisChoice> choice_of(std::string_view currency) {
  if (currency == "ZAR") return AmountBasisChoice::zarAsShown;
  if (currency == "LCY") return AmountBasisChoice::lcyAsShown;
  return std::nullopt;
}

}  // namespace

// Counts decoded characters and cuts on their boundaries, so a quoted cell never ends in half a
// UTF-8 sequence. A count of 1 on "é1" keeps both bytes of the first letter. A text shorter than
// the count comes back whole.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) pos += text::decode_utf8_at(text, pos).length;
  return std::string(text.substr(0, pos));
}

// Copies the text of each cell, blank ones included, and numbers the columns from zero by
// position. The result therefore does not depend on the row view staying alive.
std::vector<HeaderCell> header_cells_of(const RowView& header) {
  std::vector<HeaderCell> cells;
  cells.reserve(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) {
    cells.push_back(HeaderCell{static_cast<std::uint32_t>(c), std::string(header[c].text)});
  }
  return cells;
}

// Returns a message when the header holds two or more debit and credit pairs and at least one
// label is not understood by amount_heading_word. Columns are grouped by the word after the
// caption: "debit", "credit", "debit x" and "credit x" make one pair under the empty label and one
// under "x", two in all.
std::optional<std::string> detect_unstated_amount_pairs(const std::vector<HeaderCell>& header) {
  static constexpr std::array<std::pair<std::string_view, bool>, 8> kCaptions = {{
      {"debit amount", true}, {"credit amount", false}, {"debits", true}, {"credits", false},
      {"debit", true},        {"credit", false},        {"debiet", true}, {"krediet", false},
  }};
  std::map<std::string, std::pair<std::size_t, std::size_t>> counts;
  bool unreadable_label = false;
  for (const HeaderCell& cell : header) {
    const std::string norm = normalise_caption(cell.text);
    std::optional<std::pair<bool, std::string>> side;
    for (const auto& [caption, debit] : kCaptions) {
      if (norm == caption) {
        side = std::pair{debit, std::string()};
        break;
      }
    }
    // Runs only after the whole-caption pass has failed. Otherwise "debit amount" would be read as
    // a "debit" column labelled "amount" and fall into a group of its own.
    if (!side) {
      for (const auto& [caption, debit] : kCaptions) {
        // The length test comes first because it makes the index after it valid, and it asks for
        // at least one character behind the space: "debit x" has 7 characters against 5 + 1 and
        // goes on.
        if (norm.size() <= caption.size() + 1 || !norm.starts_with(caption) || norm[caption.size()] != ' ') continue;
        std::string_view rest = std::string_view(norm).substr(caption.size() + 1);
        bool alnum = !rest.empty();
        // The label must be one word of ASCII letters and digits. A second space or a bracket
        // fails the test, and the loop then tries the next caption.
        for (char c : rest) alnum = alnum && (text::is_ascii_letter(c) || (c >= '0' && c <= '9'));
        if (!alnum) continue;
        side = std::pair{debit, std::string(rest)};
        break;
      }
    }
    if (!side) continue;
    // A label seen for the first time starts at zero on both sides, and plain captions share the
    // empty label.
    auto& [debits, credits] = counts[side->second];
    ++(side->first ? debits : credits);
    if (!side->second.empty() && !amount_heading_word(cell.text)) unreadable_label = true;
  }
  std::size_t pairs = 0;
  // A pair needs both sides, so the smaller count decides: three debits and one credit under one
  // label make one pair.
  for (const auto& [label, count] : counts) pairs += std::min(count.first, count.second);
  if (unreadable_label && pairs >= 2) return std::string(kSeveralPairsMessage);
  return std::nullopt;
}

// Answers in three ways: NotApplicable when the pair is not plain or no Currency column exists, a
// message when there is one but it cannot be relied on or other columns make the pair ambiguous,
// and the Currency column itself when it denominates the pair. The header checks come before the
// row walks, so a refusal about the headings wins over one about the cells.
Denomination denominate_by_currency_column(const std::vector<HeaderCell>& header, std::uint32_t debit_column,
                                           std::uint32_t credit_column, const SourceSheet& sheet,
                                           std::uint32_t header_row) {
  const HeaderCell* debit = cell_at(header, debit_column);
  const HeaderCell* credit = cell_at(header, credit_column);
  if (!debit || !credit) return NotApplicable{};
  if (!is_plain(debit->text, AmountWord::debit) || !is_plain(credit->text, AmountWord::credit)) return NotApplicable{};
  // Any further debit or credit column refuses, qualified or not, because the Currency column
  // could then belong to either pair. This comes before the search for that column, so it refuses
  // even when there is none.
  for (const HeaderCell& cell : header) {
    if (cell.column == debit_column || cell.column == credit_column) continue;
    auto word = amount_heading_word(cell.text);
    if (word == AmountWord::debit || word == AmountWord::credit) return std::string(kAnotherPair);
  }
  for (const HeaderCell& cell : header) {
    if (amount_heading_word(cell.text) == AmountWord::cumulative && is_qualified_amount_heading(cell.text)) {
      return std::string(kQualifiedRunning);
    }
  }
  const HeaderCell* currency = nullptr;
  for (const HeaderCell& cell : header) {
    // Only the exact heading counts; "source currency" and "amount currency" are judged in the
    // loop further down. A second match refuses instead of letting the first one win.
    if (metadata_form(cell.text) != "currency") continue;
    if (currency) return std::string(kSeveralCurrency);
    currency = &cell;
  }
  if (!currency) return NotApplicable{};
  // Other metadata columns matter only where a cell below the header is filled, so one that is
  // blank throughout changes nothing.
  for (const HeaderCell& cell : header) {
    const std::string form = metadata_form(cell.text);
    const bool units = is_unit_heading(form);
    const bool declared = form == "amount currency" || form == "functional currency";
    const bool source = form == "source currency";
    if (!units && !declared && !source) continue;
    std::optional<std::string_view> refusal;
    for_each_row_below(sheet, header_row, [&](const RowView& row) {
      if (refusal) return;
      auto value = row.at(cell.column);
      if (!value || trimmed(value->text).empty()) return;
      // A filled unit cell refuses whatever it says, since a Currency column states no scale. A
      // declared currency may stand as long as it reads ZAR.
      if (units || (declared && metadata_form(value->text) != "zar")) refusal = kMetadataConflict;
      if (source) refusal = kSourceCurrency;
    });
    if (refusal) return std::string(*refusal);
  }
  bool mixed = false;
  for_each_row_below(sheet, header_row, [&](const RowView& row) {
    if (mixed) return;
    // Rows without a readable amount on either side, such as headings and spacers, may leave the
    // code blank. A row with an amount may not: one blank or other code there makes the whole
    // column mixed.
    if (!cell_reads_amount(row, debit_column) && !cell_reads_amount(row, credit_column)) return;
    auto code = row.at(currency->column);
    if (!code || metadata_form(code->text) != "zar") mixed = true;
  });
  if (mixed) return std::string(kMixedCodes);
  return AmountColumn{currency->column, currency->text};
}

// Returns a message for a conflict and nullopt when the cell may stand. Blank cells and headings
// that are neither a unit nor a declared currency pass, so "currency" and "source currency"
// columns are not judged here.
std::optional<std::string> check_amount_metadata_cell(std::string_view heading, std::string_view cell,
                                                      std::string_view currency,
                                                      const std::optional<std::string>& units) {
  if (trimmed(cell).empty()) return std::nullopt;
  const std::string form = metadata_form(heading);
  if (is_unit_heading(form)) {
    // Both must say "units": the cell and the label of the chosen headings. A cell reading "units"
    // still conflicts when the headings state no units, because a missing unit is not taken to
    // mean a scale of one.
    if (metadata_form(cell) != "units" || units != std::optional<std::string>("units")) {
      return std::string(kUnitsConflict);
    }
    return std::nullopt;
  }
  if (form == "amount currency" || form == "functional currency") {
    // The code is lowered to meet the normalised cell, so "ZAR" in the cell and in the basis
    // compare as "zar" with "zar".
    if (metadata_form(cell) != text::ascii_lower(currency)) {
      return "Supplied currency metadata conflicts with the selected " + std::string(currency) +
             " headers or remains unresolved; no functional currency is inferred and nothing is converted.";
    }
  }
  return std::nullopt;
}

// Gives a choice only where the sheet itself settles it, and never a reason for silence. It tries
// the labels in the headings first and the Currency column second; establish_amount_basis must
// still check the choice once it is in the mapping.
std::optional<AmountBasisChoice> suggest_amount_basis(const SourceSheet& sheet, const LayoutMapping& mapping) {
  const auto& columns = mapping.columns;
  // A mapping on the signed road is settled here and does not reach the pair checks. A usable
  // selection on that road suggests ZAR, anything else suggests nothing.
  if (takes_signed_road(mapping)) {
    if (select_single_amount_basis(sheet, mapping, false, std::nullopt)) return AmountBasisChoice::zarAsShown;
    return std::nullopt;
  }
  auto header_row = row_by_number(sheet, mapping.header_row);
  if (!header_row) return std::nullopt;
  const std::vector<HeaderCell> header = header_cells_of(*header_row);

  // A pair labelled by its own headings.
  if (count_role(columns, AssignmentRole::debit) == 1 && count_role(columns, AssignmentRole::credit) == 1) {
    const std::uint32_t debit_column = *first_column_with(columns, AssignmentRole::debit);
    const std::uint32_t credit_column = *first_column_with(columns, AssignmentRole::credit);
    const HeaderCell* debit = cell_at(header, debit_column);
    const HeaderCell* credit = cell_at(header, credit_column);
    if (debit && credit) {
      auto dq = parse_amount_qualifier(debit->text);
      auto cq = parse_amount_qualifier(credit->text);
      // Currency and units must both agree between the two headings; a shared currency with
      // different units is not one label.
      bool labelled = dq && cq && *dq == *cq;
      if (labelled && count_role(columns, AssignmentRole::cumulative) == 1) {
        const HeaderCell* running = cell_at(header, *first_column_with(columns, AssignmentRole::cumulative));
        if (running) {
          // Only a running balance with a different label spoils the pair. One without a readable
          // qualifier leaves it standing.
          if (auto rq = parse_amount_qualifier(running->text); rq && *rq != *dq) labelled = false;
        }
      }
      if (labelled) {
        std::size_t debits = 0;
        std::size_t credits = 0;
        for (const HeaderCell& cell : header) {
          auto q = parse_amount_qualifier(cell.text);
          // Looks at the whole header, not just the mapped columns, and compares the currency
          // alone. A second ZAR debit column with other units therefore brings debits to 2, and
          // nothing is suggested from the labels.
          if (!q || q->currency != dq->currency) continue;
          auto word = amount_heading_word(cell.text);
          if (word == AmountWord::debit) ++debits;
          if (word == AmountWord::credit) ++credits;
        }
        labelled = debits == 1 && credits == 1;
      }
      if (labelled) {
        for (const HeaderCell& cell : header) {
          if (!is_currency_or_unit_heading(cell.text)) continue;
          for_each_row_below(sheet, mapping.header_row, [&](const RowView& row) {
            if (!labelled) return;
            auto value = row.at(cell.column);
            // One conflicting cell is enough to withdraw the label; the message itself is dropped
            // here, as a suggestion carries no explanation.
            if (value && check_amount_metadata_cell(cell.text, value->text, dq->currency, dq->units)) labelled = false;
          });
        }
      }
      if (labelled) {
        if (auto choice = choice_of(dq->currency)) return choice;
      }
    }
  }
  // Comes after the labelled pair on purpose: headings that name their own currency have already
  // returned, even when other pairs are present.
  if (detect_unstated_amount_pairs(header)) return std::nullopt;
  if (count_role(columns, AssignmentRole::debit) != 1 || count_role(columns, AssignmentRole::credit) != 1) {
    return std::nullopt;
  }
  Denomination d = denominate_by_currency_column(header, *first_column_with(columns, AssignmentRole::debit),
                                                 *first_column_with(columns, AssignmentRole::credit), sheet,
                                                 mapping.header_row);
  // The Currency column is accepted only when it reads ZAR on the amount rows, so no other choice
  // can follow from it.
  if (std::holds_alternative<AmountColumn>(d)) return AmountBasisChoice::zarAsShown;
  return std::nullopt;
}

// An outcome carries a basis, a refusal, or neither. Neither means that the header row was not
// found, or that no choice was made and nothing in the sheet asks for one. The basis is stored
// only at the very end, so a refused outcome never holds a half-filled one.
AmountBasisOutcome establish_amount_basis(const OpenedSource& source, const SourceSheet& sheet,
                                          const LayoutMapping& mapping) {
  AmountBasisOutcome out;
  // Returns a copy of the outcome, so each use must be returned at once for the refusal to end the
  // method.
  auto refuse = [&](std::string message) {
    out.refusal = std::move(message);
    return out;
  };
  const auto& columns = mapping.columns;
  auto header_row = row_by_number(sheet, mapping.header_row);
  if (!header_row) return out;
  const std::vector<HeaderCell> header = header_cells_of(*header_row);
  auto first_debit = first_column_with(columns, AssignmentRole::debit);
  auto first_credit = first_column_with(columns, AssignmentRole::credit);

  // Several pairs can be accepted only when a choice was made and both mapped headings carry a
  // readable qualifier, because then the mapping says which pair is meant.
  if (auto several = detect_unstated_amount_pairs(header)) {
    if (!mapping.amount_basis) return refuse(*several);
    const HeaderCell* d = first_debit ? cell_at(header, *first_debit) : nullptr;
    const HeaderCell* c = first_credit ? cell_at(header, *first_credit) : nullptr;
    const bool qualified = d && c && parse_amount_qualifier(d->text) && parse_amount_qualifier(c->text);
    if (!qualified) return refuse(*several);
  }
  // Without a choice, a qualified amount heading or a filled currency or unit cell asks for one. A
  // currency column that is blank below the header does not, and the sheet goes on without a
  // basis.
  if (!mapping.amount_basis) {
    for (const HeaderCell& cell : header) {
      if (amount_heading_word(cell.text) && is_qualified_amount_heading(cell.text)) {
        return refuse(std::string(kChooseSupportedBasis));
      }
    }
    for (const HeaderCell& cell : header) {
      if (!is_currency_or_unit_heading(cell.text)) continue;
      bool filled = false;
      for_each_row_below(sheet, mapping.header_row, [&](const RowView& row) {
        auto value = row.at(cell.column);
        if (value && !trimmed(value->text).empty()) filled = true;
      });
      if (filled) return refuse(std::string(kChooseSupportedBasis));
    }
    return out;
  }
  const std::string code = *mapping.amount_basis == AmountBasisChoice::zarAsShown ? "ZAR" : "LCY";
  // Checks every amount and metadata heading, not just the selected ones, before any of them is
  // copied into the basis. An overlong label is refused rather than shortened, since the basis
  // must quote headings as printed.
  for (const HeaderCell& cell : header) {
    if ((amount_heading_word(cell.text) || is_currency_or_unit_heading(cell.text)) &&
        cell.text.size() > kMaxHeaderBytes) {
      return refuse(std::string(kHeadersTooLong));
    }
  }
  if (!first_debit || !first_credit) return refuse(std::string(kSelectBoth));
  const HeaderCell* debit = cell_at(header, *first_debit);
  const HeaderCell* credit = cell_at(header, *first_credit);
  if (!debit || !credit) return refuse(std::string(kOutsideHeader));

  AmountBasis basis;
  // Fingerprint, sheet name and header row tie the basis to one place in one source, so the column
  // numbers and heading texts that follow can be traced back to it.
  basis.source_fingerprint = core::NativeFingerprint{source.native_fingerprint};
  basis.source_sheet = sheet.name();
  basis.header_row = mapping.header_row;
  basis.debit = AmountColumn{debit->column, debit->text};
  basis.credit = AmountColumn{credit->column, credit->text};
  auto dq = parse_amount_qualifier(debit->text);
  auto cq = parse_amount_qualifier(credit->text);
  // The labels count only if both headings have one. If just one does, the pair goes to the
  // Currency column below, which accepts plain headings only.
  if (dq && cq) {
    if (!(*dq == *cq)) {
      return refuse("Debit header \"" + debit->text + "\" and credit header \"" + credit->text +
                    "\" do not share one source label. Choose one pair; nothing is converted.");
    }
    if (dq->currency != code) {
      return refuse("The selected basis is " + code + ", but the amount headers are labelled " + dq->currency +
                    ". Nothing is converted and functional currency is not inferred.");
    }
    basis.currency = dq->currency;
    basis.units = dq->units;
  } else {
    Denomination d = denominate_by_currency_column(header, debit->column, credit->column, sheet, mapping.header_row);
    // What is merely no suggestion in suggest_amount_basis is a refusal here, because a choice was
    // made and nothing in the sheet supports it.
    if (std::holds_alternative<NotApplicable>(d)) {
      return refuse("Only explicitly source-labelled ZAR or LCY amounts as shown are supported. Debit header \"" +
                    debit->text + "\" is not one of those labels; nothing is converted.");
    }
    if (auto* message = std::get_if<std::string>(&d)) return refuse(*message);
    // Reaching this point means that the column reads ZAR, so a choice of LCY contradicts it.
    if (code == "LCY") {
      return refuse("The Currency column reads ZAR on the amount rows, and the selected basis is " + code +
                    ". Nothing is converted and functional currency is not inferred.");
    }
    // Units stay unset on this road, as a Currency column says nothing about them. The column is
    // recorded as the denomination, so the basis shows where its currency came from.
    basis.currency = "ZAR";
    basis.denomination = std::get<AmountColumn>(d);
    basis.selection_reason = std::string(kCurrencyColumnReason);
  }
  if (auto running_column = first_column_with(columns, AssignmentRole::cumulative)) {
    const HeaderCell* running = cell_at(header, *running_column);
    if (!running) return refuse(std::string(kOutsideHeader));
    auto rq = parse_amount_qualifier(running->text);
    // A running balance joins the basis only with the same currency and the same units. A plain
    // one is neither recorded nor refused, and a qualifier that differs or cannot be read refuses
    // the whole basis.
    if (rq && rq->currency == basis.currency && rq->units == basis.units) {
      basis.cumulative = AmountColumn{running->column, running->text};
    } else if (rq || is_qualified_amount_heading(running->text)) {
      return refuse("Cumulative header \"" + running->text + "\" uses a different source label from the selected " +
                    basis.currency + " amounts. It stays unresolved; nothing is converted.");
    }
  }
  // Runs once the columns and label are complete and before the walk over the cells, so a basis
  // that fails by itself is reported ahead of a conflicting cell.
  if (auto checked = import::check_amount_basis(basis); !checked) return refuse(checked.error());
  for (const HeaderCell& cell : header) {
    if (!is_currency_or_unit_heading(cell.text)) continue;
    std::optional<std::string> conflict;
    for_each_row_below(sheet, mapping.header_row, [&](const RowView& row) {
      if (conflict) return;
      auto value = row.at(cell.column);
      if (!value) return;
      // The first conflict in a column is kept and names its cell by column letters and row
      // number, in the manner of D12. The quoted value is trimmed and cut to 64 characters so that
      // a long cell cannot swamp the message.
      if (auto message = check_amount_metadata_cell(cell.text, value->text, basis.currency, basis.units)) {
        conflict = *message + " The conflicting cell is " + column_letters(cell.column) +
                   std::to_string(row.number()) + " and reads \"" + first_characters(trimmed(value->text), 64) +
                   "\". No conversion is performed.";
      }
    });
    if (conflict) return refuse(*conflict);
  }
  out.basis = std::move(basis);
  return out;
}

}  // namespace ledvik::ledger_source
