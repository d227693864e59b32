/*
 * Proves that the items selected on a paper still match the original source, and compares workbook
 * cells with saved values. Both retention checks take the same path: refuse markers of the other
 * kind, read the population again, then match each item under credits and debits to a source row
 * that no other item has used. A matched item's occurrence is erased from a working copy, and a
 * last scan of that copy refuses evidence left elsewhere. An empty result means the paper passes,
 * and text is the refusal. The first refusal ends the check, so the order of steps decides which
 * message is returned.
 */
#include "ledvik/import/paper_retention/paper_retention.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"

namespace ledvik::import {

namespace {

// The tests spell these messages out again and compare them in full, so a change of wording here
// must be made there too.
constexpr std::string_view signed_lost_population = "Signed paper lost its complete source population.";
constexpr std::string_view signed_lost_items = "Signed paper lost selected items.";
constexpr std::string_view signed_lost_evidence = "Signed paper item lost source evidence.";
constexpr std::string_view signed_lacks_amount = "Signed paper lacks amount.";
constexpr std::string_view signed_amount_invalid = "Signed paper amount invalid.";
constexpr std::string_view signed_projection_invalid = "Signed projection invalid.";
constexpr std::string_view signed_changed =
    "Signed paper changed its selected source occurrence, side or amount.";
constexpr std::string_view legacy_lost_proof = "Legacy paper lost original source proof.";
constexpr std::string_view legacy_lost_rows = "Legacy paper lost selected rows.";
constexpr std::string_view legacy_amount_missing = "Legacy selected amount is missing.";
constexpr std::string_view legacy_changed =
    "Legacy paper changed a selected original occurrence, side or exact amount.";

// The item lists in the order they are checked, credits first.
constexpr std::array<std::string_view, 2> item_lists{"credits", "debits"};

// std::string does not convert implicitly from string_view, so the constants are turned into
// results here.
std::optional<std::string> message(std::string_view text) { return std::string(text); }

// Turns the sense of a scan around: its success becomes an empty result, its error the refusal
// text.
std::optional<std::string> refusal_of(const Result<void>& scan) {
  if (scan) return std::nullopt;
  return scan.error();
}

// The paper's members without the population (which is never copied).
json::Value without_member(const json::Value& paper, std::string_view key) {
  // A paper that is not an object gives an empty object.
  json::Object copy;
  if (const json::Object* object = paper.as_object()) {
    for (const auto& [name, member] : *object) {
      // Members arrive in the source object's own order, so the end is the fitting hint for each
      // insertion.
      if (name != key) copy.emplace_hint(copy.end(), name, member);
    }
  }
  return json::Value(std::move(copy));
}

void erase_paper_member(json::Value& value, std::string_view key) {
  if (json::Object* object = value.as_object()) {
    const auto it = object->find(key);
    if (it != object->end()) object->erase(it);
  }
}

// The pointer leads into the paper itself, so edits made through it change the working copy. A
// missing member and one that is not a list both give null.
json::Array* list_in(json::Value& paper, std::string_view key) {
  json::Object* object = paper.as_object();
  if (object == nullptr) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : it->second.as_array();
}

// A missing member and one that is not text both count as unequal, so callers can pass the result
// of find unchecked.
bool paper_text_equals(const json::Value* value, std::string_view expected) {
  return value != nullptr && value->as_text() != nullptr && *value->as_text() == expected;
}

// A non-zero signed amount must fit its list: negative under credits, not
// negative under debits.
bool sign_fits(int sign, bool credits) { return sign == 0 || (credits ? sign < 0 : sign > 0); }

}  // namespace

std::optional<std::string> check_signed_source_retention(const json::Value& paper) {
  if (!paper.is_object()) {
    // For a non-object, a legacy marker found inside it is reported ahead of the missing
    // population.
    if (auto refused = refusal_of(core::refuse_legacy_alignment_artifacts(paper))) return refused;
    return message(signed_lost_population);
  }
  // The member's presence decides, whatever its value. The legacy check never calls back here and
  // refuses signed markers itself, so a paper carrying both populations is refused there.
  if (paper.find("legacyAlignmentPopulation") != nullptr) return check_legacy_paper_retention(paper);
  if (auto refused = refusal_of(core::refuse_legacy_alignment_artifacts(paper))) return refused;
  const json::Value* population_value = paper.find("signedSourcePopulation");
  if (population_value == nullptr) return message(signed_lost_population);
  auto population = read_signed_population(*population_value);
  if (!population) return population.error();

  // Points into population->occurrences, which must stay unchanged while the map is in use. If two
  // occurrences shared a row, emplace would keep the first.
  std::map<std::uint32_t, const core::SignedOccurrence*> by_row;
  for (const core::SignedOccurrence& occurrence : population->occurrences) {
    by_row.emplace(occurrence.source.source_row, &occurrence);
  }
  // Shared by both lists, so a row used under credits cannot be used again under debits.
  std::set<std::uint32_t> used;

  // The population is left out because its own evidence would trip the last scan, and copying it
  // would be costly.
  json::Value copy = without_member(paper, "signedSourcePopulation");
  for (const std::string_view list_key : item_lists) {
    const bool credits = list_key == "credits";
    json::Array* items = list_in(copy, list_key);
    if (items == nullptr) return message(signed_lost_items);
    for (json::Value& item : *items) {
      const json::Value* occurrence_value = item.is_object() ? item.find("sourceSignedOccurrence") : nullptr;
      if (occurrence_value == nullptr) return message(signed_lost_evidence);
      auto occurrence = core::read_signed_occurrence_exact(*occurrence_value);
      if (!occurrence) return occurrence.error();

      // The amount must be text; a JSON number such as 80 is refused, even when its value is
      // right.
      const json::Value* amount_value = item.find("amount");
      if (amount_value == nullptr || !amount_value->is_text()) return message(signed_lacks_amount);
      const auto amount = Decimal::parse(*amount_value->as_text());
      if (!amount) return message(signed_amount_invalid);
      const auto projected = Decimal::parse(occurrence->projected.signed_value);
      if (!projected) return message(signed_projection_invalid);

      const std::uint32_t row = occurrence->source.source_row;
      const auto found = by_row.find(row);
      // The row number only finds the candidate. The item's source, amount cells and projection
      // must all equal those read again from the population.
      const bool in_population =
          found != by_row.end() && found->second->source == occurrence->source &&
          core::amount_cells_equal(found->second->source.amount_evidence.cells,
                                   occurrence->source.amount_evidence.cells) &&
          found->second->projected == occurrence->projected;
      // The row is marked as used only once the occurrence has matched, and insert reports a
      // second use. The saved amount has no sign: a projection of -120.50 needs "120.50" under
      // credits. Decimals compare by value, so "80.00" matches 80.
      if (!in_population || !used.insert(row).second || *amount != projected->abs() ||
          !sign_fits(projected->signum(), credits)) {
        return message(signed_changed);
      }
      // Erased only after every test on the item has passed, so whatever the last scan still finds
      // was not proven.
      erase_paper_member(item, "sourceSignedOccurrence");
    }
  }
  // Catches evidence placed outside the two lists, for example an item copied under "notes".
  return refusal_of(core::refuse_signed_source_artifacts(copy));
}

// Can be called directly as well as through the signed check, so it handles non-objects and signed
// markers itself.
std::optional<std::string> check_legacy_paper_retention(const json::Value& paper) {
  if (auto refused = refusal_of(core::refuse_signed_source_artifacts(paper))) return refused;
  const json::Value* population_value = paper.is_object() ? paper.find("legacyAlignmentPopulation") : nullptr;
  if (population_value == nullptr) return message(legacy_lost_proof);
  auto population = read_legacy_population_evidence(*population_value);
  if (!population) return population.error();
  const PostingIndex postings = index_postings(population->proof);
  std::set<std::uint32_t> used;

  json::Value copy = without_member(paper, "legacyAlignmentPopulation");
  // Stands in for an absent occurrence, so that the resolver words that refusal too.
  const json::Value missing;
  for (const std::string_view list_key : item_lists) {
    const bool credits = list_key == "credits";
    json::Array* items = list_in(copy, list_key);
    if (items == nullptr) return message(legacy_lost_rows);
    for (json::Value& item : *items) {
      const json::Value* occurrence_value = item.is_object() ? item.find("sourceLegacyOccurrence") : nullptr;
      auto occurrence = resolve_legacy_occurrence(occurrence_value != nullptr ? *occurrence_value : missing,
                                                  population->source_identity.native_fingerprint, postings);
      if (!occurrence) return occurrence.error();
      const core::PostingProof& posting = occurrence->posting;
      // The side must be the list's own name, letter for letter: "credit" and "Credits" both fail
      // under credits. The other fields must repeat the resolved posting's text exactly.
      if (!used.insert(posting.row).second || !paper_text_equals(item.find("side"), list_key) ||
          !paper_text_equals(item.find("account"), occurrence->account_code) ||
          !paper_text_equals(item.find("date"), posting.date) ||
          !paper_text_equals(item.find("reference"), posting.reference) ||
          !paper_text_equals(item.find("description"), posting.description)) {
        return message(legacy_changed);
      }
      const json::Value* amount_value = item.find("amount");
      if (amount_value == nullptr || !amount_value->is_text()) return message(legacy_amount_missing);
      auto amount = parse_legacy_amount(*amount_value->as_text());
      if (!amount) return amount.error();
      auto amounts = legacy_occurrence_amounts(*occurrence);
      if (!amounts) return amounts.error();
      // The exposure is compared with the unsigned saved amount, so a credit of 30 is saved as
      // "30" and "-30" fails. The sign test then catches a debit that was relabelled and moved
      // under credits.
      if (*amount != amounts->exposure || !sign_fits(amounts->signed_amount.signum(), credits)) {
        return message(legacy_changed);
      }
      erase_paper_member(item, "sourceLegacyOccurrence");
    }
  }
  return refusal_of(core::refuse_legacy_alignment_artifacts(copy));
}

// ---- Workbook read-back -------------------------------------------------------------

std::optional<std::size_t> find_selection_method_row(const SheetRows& rows) {
  return rows.find_row("Selection method");
}

// A cell outside the range and an empty cell give the same answer: no text.
std::optional<std::string> read_back_cell_text(const std::optional<workbook::Cell>& cell) {
  if (!cell || cell->kind() == workbook::CellKind::empty) return std::nullopt;
  return cell->display_text();
}

// A missing cell differs from any saved value, even from empty text.
bool cell_differs(const std::optional<workbook::Cell>& cell, std::string_view heading, const json::Value& saved) {
  if (!cell) return true;
  if (heading == "Date") return !date_cell_matches(*cell, saved);
  // Only the "Amount" heading sets the flag: a numeric cell of 1500 matches a saved "1500.00"
  // there, but under another heading it matches only "1500".
  return !value_cell_matches(*cell, saved, heading == "Amount");
}

}  // namespace ledvik::import
