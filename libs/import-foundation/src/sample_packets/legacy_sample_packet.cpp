/*
 * Checks that a sample packet drawn from a legacy ledger still agrees with the original source
 * file. The population is parsed, compared with its own rewritten form and proved again from the
 * file's bytes; its postings are then indexed by row, and each sampled item is resolved against
 * that index. Evidence that has been verified is removed from a working copy, and whatever legacy
 * evidence remains in the copy at the end causes a refusal. A packet with no legacy evidence
 * passes with an empty optional.
 */
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"

#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"
#include "ledvik/import/sample_packets/original_source.hpp"

namespace ledvik::import {

namespace {

constexpr std::string_view changed_item =
    "Legacy selected item changed source identity, scope, side or exact amount.";
constexpr std::string_view changed_occurrence = "Legacy selection changed its original occurrence.";

Failure<std::string> refuse(std::string_view message) { return fail(std::string(message)); }

// Accepts either integer storage. The sign test comes first so that a negative number cannot wrap
// round to the expected value.
bool is_non_negative_integer(const json::Value* value, std::uint64_t expected) {
  if (value == nullptr) return false;
  if (const auto* u = value->as_unsigned()) return *u == expected;
  if (const auto* i = value->as_signed()) return *i >= 0 && static_cast<std::uint64_t>(*i) == expected;
  return false;
}

const json::Array* array_of(const json::Value* value) {
  return value == nullptr ? nullptr : value->as_array();
}

json::Array* array_of(json::Value* value) { return value == nullptr ? nullptr : value->as_array(); }

// A missing member passes, but one that is present must be an empty array, so an explicit null
// fails.
bool is_empty_array_if_present(const json::Value* value) {
  const json::Array* array = array_of(value);
  return value == nullptr || (array != nullptr && array->empty());
}

bool text_equals(const json::Value* value, std::string_view expected) {
  return value != nullptr && value->as_text() != nullptr && *value->as_text() == expected;
}

// The pointer refers to text inside the given value and lasts only as long as that value does.
const std::string* non_empty_text(const json::Value* value) {
  if (value == nullptr) return nullptr;
  const std::string* t = value->as_text();
  return t == nullptr || t->empty() ? nullptr : t;
}

json::Value* member(json::Value& value, std::string_view key) {
  json::Object* object = value.as_object();
  if (object == nullptr) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

void erase_member(json::Value* value, std::string_view key) {
  if (value == nullptr) return;
  if (json::Object* object = value->as_object()) {
    const auto it = object->find(key);
    if (it != object->end()) object->erase(it);
  }
}

using Triple = std::tuple<std::string, std::string, std::uint32_t>;

}  // namespace

// The index stores pointers into the proof, so the proof must outlive it and keep its blocks and
// postings in place. If two postings share a row, the later one replaces the earlier.
PostingIndex index_postings(const core::AlignmentProof& proof) {
  PostingIndex index;
  for (const core::BlockProof& block : proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      index.insert_or_assign(posting.row, std::make_pair(&block, &posting));
    }
  }
  return index;
}

// Absent text counts as zero, while text that is present must parse as a decimal.
Result<Decimal> parse_legacy_amount(const std::optional<std::string>& text) {
  if (!text) return Decimal(0);
  auto value = Decimal::parse(*text);
  if (!value) return refuse("Legacy selection amount is not exact.");
  return *value;
}

// The signed amount is debit minus credit, and the exposure is the sum of both absolute values. A
// credit of 30 alone gives -30 and 30; a debit of 50 with a credit of 30 gives 20 and 80. Overflow
// in either step is refused.
Result<LegacyAmounts> legacy_occurrence_amounts(const core::LegacyOccurrence& occurrence) {
  LEDVIK_TRY(const Decimal debit, parse_legacy_amount(occurrence.posting.debit));
  LEDVIK_TRY(const Decimal credit, parse_legacy_amount(occurrence.posting.credit));
  auto signed_amount = debit.checked_sub(credit);
  if (!signed_amount) return refuse("Legacy signed amount exceeds decimal range.");
  auto exposure = debit.abs().checked_add(credit.abs());
  if (!exposure) return refuse("Legacy exposure exceeds decimal range.");
  return LegacyAmounts{*signed_amount, *exposure};
}

// The source row id must equal fingerprint, sheet name and row joined with colons, in addition to
// the three separate members. Continuation rows and CSV records may be missing or empty, but not
// filled.
bool legacy_item_source_matches(const json::Value& source, const core::LegacyOccurrence& occurrence) {
  if (!source.is_object()) return false;
  const std::string& fingerprint = occurrence.source_fingerprint.hex;
  const std::uint32_t row = occurrence.posting.row;
  return text_equals(source.find("workbookFingerprint"), fingerprint) &&
         text_equals(source.find("worksheetName"), legacy_worksheet_name) &&
         is_non_negative_integer(source.find("rowNumber"), row) &&
         text_equals(source.find("sourceRowId"),
                     fingerprint + ":" + std::string(legacy_worksheet_name) + ":" + std::to_string(row)) &&
         is_empty_array_if_present(source.find("continuationRows")) &&
         is_empty_array_if_present(source.find("csvRecords"));
}

// Reads the file at the path recorded in the population on every call, so a source that has been
// moved or removed makes the check fail even when the packet itself is unchanged.
Result<void> read_legacy_original_source(const core::LegacyPopulation& population) {
  auto bytes = read_original_source_file(population.source_path);
  if (!bytes) {
    switch (bytes.error()) {
      case OriginalSourceFailure::not_absolute:
        return refuse("Legacy evidence needs its absolute original source location.");
      case OriginalSourceFailure::unavailable: return refuse("Legacy original source is unavailable.");
      case OriginalSourceFailure::not_bounded_regular:
        return refuse("Legacy source is not a bounded regular file.");
      case OriginalSourceFailure::unreadable: return refuse("Legacy original source could not be read.");
    }
  }
  if (bytes->size() > max_original_source_bytes) return refuse("Legacy source exceeds the read limit.");
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  // The span only views the bytes read above, which stay alive until the proof returns.
  return reprove_legacy_population(population, std::span<const std::uint8_t>(data, bytes->size()));
}

Result<core::LegacyPopulation> read_legacy_population_evidence(const json::Value& value) {
  auto population = core::read_legacy_population_from_value(value);
  if (!population) return refuse("Invalid legacy alignment evidence.");
  // Writing the parsed population back and comparing it with the input exposes fields that the
  // reader ignored or changed. This happens before the source file is opened.
  if (!(core::legacy_population_to_value(*population) == value)) {
    return refuse("Unsupported legacy alignment fields.");
  }
  LEDVIK_TRY_VOID(read_legacy_original_source(*population));
  return std::move(population).value();
}

// Finds the proved posting by row number and then requires the occurrence to repeat it in full,
// together with the account, the opening and closing rows and the orientation of its block. The
// row alone is only a key and proves nothing about the rest.
Result<core::LegacyOccurrence> resolve_legacy_occurrence(const json::Value& value,
                                                         const core::NativeFingerprint& population_fingerprint,
                                                         const PostingIndex& postings) {
  LEDVIK_TRY(core::LegacyOccurrence occurrence, core::read_legacy_occurrence_from_value(value));
  const auto it = postings.find(occurrence.posting.row);
  if (it == postings.end()) return refuse("Legacy selection is outside the complete original source.");
  const core::BlockProof& block = *it->second.first;
  const core::PostingProof& posting = *it->second.second;
  if (occurrence.version != 1 || occurrence.source_fingerprint != population_fingerprint ||
      occurrence.account_code != block.account_code || occurrence.account_name != block.account_name ||
      occurrence.opening_row != block.opening_row || occurrence.closing_row != block.closing_row ||
      occurrence.displayed_running_orientation != block.displayed_running_orientation ||
      !(occurrence.posting == posting)) {
    return refuse(changed_occurrence);
  }
  // The field comparison covers only what the reader understood; this comparison also catches
  // extra members in the input.
  if (!(core::legacy_occurrence_to_value(occurrence) == value)) return refuse(changed_occurrence);
  return occurrence;
}

Result<std::optional<core::LegacyPopulation>> check_legacy_sample_packet(const json::Value& packet) {
  return check_legacy_sample_packet(packet, core::find_evidence_members(packet));
}

// The findings must come from a scan of this same packet, since they decide whether a packet
// without a population may pass.
Result<std::optional<core::LegacyPopulation>> check_legacy_sample_packet(const json::Value& packet,
                                                                         const core::EvidenceMembers& found) {
  using Found = std::optional<core::LegacyPopulation>;
  const json::Value* population_value = packet.find("legacyAlignmentPopulation");
  if (population_value == nullptr) {
    // Legacy markers without the population mean that evidence was lost, so they are refused;
    // without any markers the packet is simply not a legacy one.
    if (found.legacy_found) return refuse(core::legacy_artifacts_message);
    return Found();
  }
  if (!text_equals(packet.find("schema"), legacy_sample_schema)) {
    return refuse("Legacy selections require the dedicated Revenue sample contract.");
  }
  if (found.signed_found) return refuse(core::signed_artifacts_message);
  LEDVIK_TRY(core::LegacyPopulation population, read_legacy_population_evidence(*population_value));
  const PostingIndex postings = index_postings(population.proof);

  const json::Array* scope = array_of(packet.find("accountCodes"));
  if (scope == nullptr) return refuse("Legacy sample lacks its explicit account scope.");
  // An empty scope array is allowed and places no limit on accounts, but a missing array is
  // refused.
  std::set<std::string> scope_codes;
  for (const json::Value& code : *scope) {
    const std::string* text = non_empty_text(&code);
    if (text == nullptr) return refuse("Invalid legacy sample account scope.");
    if (!scope_codes.insert(*text).second) return refuse("Repeated legacy sample account scope.");
  }

  const json::Array* sides = array_of(packet.find("sides"));
  if (sides == nullptr || sides->empty() || sides->size() > 2) {
    return refuse("Legacy sample requires one or two sides.");
  }

  // The packet stays untouched while the copy is stripped. That also keeps the pointer to the
  // packet's population valid after the same member is erased from the copy.
  json::Value copy = packet;
  erase_member(&copy, "schema");
  erase_member(&copy, "legacyAlignmentPopulation");
  std::set<std::string> sides_seen;
  json::Array* copy_sides = array_of(member(copy, "sides"));
  if (copy_sides == nullptr) return refuse("Legacy sample requires one or two sides.");
  for (json::Value& side : *copy_sides) {
    const json::Value* side_name = side.find("side");
    // Case is ignored, so "Debits" and "debits" count as the same side and cannot both appear. A
    // name that is not text becomes empty and is refused.
    const std::string lowered =
        side_name != nullptr && side_name->is_text() ? text::ascii_lower(*side_name->as_text()) : "";
    if ((lowered != "debits" && lowered != "credits") || !sides_seen.insert(lowered).second) {
      return refuse("Legacy sample has an unsupported or repeated side.");
    }
    const bool credits = lowered == "credits";
    json::Value* workbook = member(side, "workbook");
    const json::Value* side_population =
        workbook == nullptr ? nullptr : workbook->find("legacyAlignmentPopulation");
    if (side_population == nullptr || !records::same_json(*side_population, *population_value)) {
      return refuse("Legacy sample side lost its complete original source proof.");
    }

    std::set<std::uint32_t> selected_rows;
    // Holds the selected items that have not yet met their underlying line. It starts empty for
    // each side, so the lines of one side cannot settle the items of another.
    std::set<Triple> pending;
    // The order matters: selected items fill the pending set and underlying lines empty it. With
    // the lists reversed, the first underlying line would find nothing to match.
    for (const std::string_view list_key : {"selectedItems", "underlyingLines"}) {
      const bool selected = list_key == "selectedItems";
      json::Array* list = array_of(member(*workbook, list_key));
      if (list == nullptr) return refuse("Legacy sample lost selected or underlying rows.");
      for (json::Value& item : *list) {
        const json::Value* occurrence_value = item.find("sourceLegacyOccurrence");
        // A missing occurrence is passed on as JSON null, so it is judged by the same reader as a
        // malformed one.
        const json::Value missing;
        LEDVIK_TRY(const core::LegacyOccurrence occurrence,
                   resolve_legacy_occurrence(occurrence_value != nullptr ? *occurrence_value : missing,
                                             population.source_identity.native_fingerprint, postings));
        LEDVIK_TRY(const LegacyAmounts amounts, legacy_occurrence_amounts(occurrence));

        const json::Value* source = item.find("source");
        const core::PostingProof& posting = occurrence.posting;
        const int sign = amounts.signed_amount.signum();
        // Debits need a positive signed amount and credits a negative one; a zero amount agrees
        // with either side.
        const bool side_agrees = sign == 0 || (credits ? sign < 0 : sign > 0);
        if (source == nullptr || !legacy_item_source_matches(*source, occurrence) ||
            !text_equals(item.find("account"), occurrence.account_code) ||
            !text_equals(item.find("transactionDate"), posting.date) ||
            !text_equals(item.find("reference"), posting.reference) ||
            !text_equals(item.find("description"), posting.description) ||
            (!scope_codes.empty() && !scope_codes.contains(occurrence.account_code)) || !side_agrees) {
          return refuse(changed_item);
        }
        const json::Value* amount_value = item.find("amount");
        if (amount_value == nullptr || !amount_value->is_text()) {
          return refuse("Legacy selected amount is missing.");
        }
        LEDVIK_TRY(const Decimal amount, parse_legacy_amount(*amount_value->as_text()));
        // A selected item carries its exposure and an underlying line its signed amount. For a
        // credit of 30 the first must be 30 and the second -30.
        if (amount != (selected ? amounts.exposure : amounts.signed_amount)) return refuse(changed_item);

        const std::string* selected_id = non_empty_text(item.find("selectedItemId"));
        if (selected_id == nullptr) return refuse("Legacy selected item lacks identity.");
        const std::string* population_id = non_empty_text(item.find("populationItemId"));
        if (population_id == nullptr) return refuse("Legacy selected item lacks population identity.");

        Triple triple{*selected_id, *population_id, posting.row};
        if (!selected) {
          // Each match is used up, so a second copy of a line erases nothing and is refused, as is
          // a line whose ids or row differ from the selected item.
          if (pending.erase(triple) == 0) {
            return refuse("Legacy sample has extra, changed or duplicate underlying lines.");
          }
        } else {
          const json::Value* count = item.find("underlyingLineCount");
          // One selected item stands for one physical row: the line count must be 1, and a row may
          // be selected only once per side, even under different ids.
          if (!is_non_negative_integer(count, 1) || !selected_rows.insert(posting.row).second ||
              !pending.insert(std::move(triple)).second) {
            return refuse("Legacy samples require distinct physical line units.");
          }
        }
        // Erased only after all checks on the item, because the pointer to the occurrence refers
        // to this member.
        erase_member(&item, "sourceLegacyOccurrence");
      }
    }
    // What is left here was selected without an underlying line.
    if (!pending.empty()) return refuse("Legacy sample lost underlying source evidence.");
    erase_member(workbook, "legacyAlignmentPopulation");
  }
  // The verified evidence has been removed by now, so legacy evidence found in the copy lies
  // somewhere the checks above did not cover.
  LEDVIK_TRY_VOID(core::refuse_legacy_alignment_artifacts(copy));
  // The posting index points into this population, so the move has to follow its last use.
  return Found(std::move(population));
}

}  // namespace ledvik::import
