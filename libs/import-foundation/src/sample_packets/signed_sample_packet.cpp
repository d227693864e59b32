/*
 * Checks that a signed sample packet still agrees with the source file it was drawn from, and
 * decides whether a new packet may replace a stored one. A packet's population is read strictly,
 * verified against the original source's bytes, and then used as the reference for the sides and
 * items of the sample. Replacement first scans the stored file for evidence markers and parses it
 * only when some are found. It then runs the same packet check on the stored and the new packet
 * and demands equal populations. Problems come back as failed results with a message.
 */
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"

#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_packets/original_source.hpp"
#include "ledvik/import/signed_evidence/signed_source.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::import {

namespace {

constexpr std::string_view changed_ownership =
    "Signed selected/underlying item changed ownership, side or derived amount.";

Failure<std::string> signed_refuse(std::string_view message) { return fail(std::string(message)); }

// Takes null so that it can wrap a lookup directly: a missing member and a member that is not an
// array both come out as null, and one test at the caller covers both.
const json::Array* signed_array_of(const json::Value* value) {
  return value == nullptr ? nullptr : value->as_array();
}
json::Array* signed_array_of(json::Value* value) { return value == nullptr ? nullptr : value->as_array(); }

// The pointer leads into the given value, so edits through it change that tree. Null means either
// that the value is not an object or that the key is absent.
json::Value* signed_member(json::Value& value, std::string_view key) {
  json::Object* object = value.as_object();
  if (object == nullptr) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

// A null value, a value that is not an object and an absent key are all left as they are, so
// callers need not test first.
void signed_erase_member(json::Value* value, std::string_view key) {
  if (value == nullptr) return;
  if (json::Object* object = value->as_object()) {
    const auto it = object->find(key);
    if (it != object->end()) object->erase(it);
  }
}

bool signed_text_equals(const json::Value* value, std::string_view expected) {
  return value != nullptr && value->as_text() != nullptr && *value->as_text() == expected;
}

// The number may be held as unsigned or as signed, so both forms are tried. The sign is tested
// before the cast, since -1 would otherwise turn into a huge unsigned number. Text, or a number
// held in neither form, does not match.
bool signed_is_non_negative_integer(const json::Value* value, std::uint64_t expected) {
  if (value == nullptr) return false;
  if (const auto* u = value->as_unsigned()) return *u == expected;
  if (const auto* i = value->as_signed()) return *i >= 0 && static_cast<std::uint64_t>(*i) == expected;
  return false;
}

// Compares an item's readable source description with its exact occurrence. The row identity is
// rebuilt as fingerprint:sheet:row, so an item for row 2 must end in ":2". An item stands on a
// single CSV record, hence exactly one entry in csvRecords and a continuationRows that is present
// but empty.
bool source_agrees(const json::Value* source, const core::SignedSourceOccurrence& occurrence) {
  if (source == nullptr || !source->is_object()) return false;
  const std::string row_id = occurrence.source_fingerprint.hex + ":" + occurrence.source_sheet + ":" +
                             std::to_string(occurrence.source_row);
  const json::Array* csv_records = signed_array_of(source->find("csvRecords"));
  const json::Array* continuation = signed_array_of(source->find("continuationRows"));
  return signed_is_non_negative_integer(source->find("rowNumber"), occurrence.source_row) &&
         signed_text_equals(source->find("worksheetName"), occurrence.source_sheet) &&
         signed_text_equals(source->find("workbookFingerprint"), occurrence.source_fingerprint.hex) &&
         signed_text_equals(source->find("sourceRowId"), row_id) && csv_records != nullptr &&
         csv_records->size() == 1 &&
         records::same_json((*csv_records)[0], core::csv_record_source_to_value(occurrence.csv_record)) &&
         continuation != nullptr && continuation->empty();
}

// The populations of a stored and a new packet, each read by `check`: the
// stored one given what the scan of its text found, the new one walked.
template <class Check, class Population>
Result<void> same_binding(const json::Value& existing, const core::EvidenceMembers& stored, const json::Value& packet,
                          Check check, std::string_view unsupported, std::string_view discards,
                          std::string_view changed, Population*) {
  // The stored packet is checked first, and a failure there refuses the replacement before the new
  // packet is looked at. For signed evidence the check reads the original source again, so a
  // stored packet whose source has gone cannot be replaced. The unnamed last parameter is not
  // read; callers pass a typed null pointer to tell the template which population type to use.
  LEDVIK_TRY(const std::optional<Population> old_population, check(existing, stored));
  // An empty result means the check found no population of this kind, although the scan had
  // reported evidence for it.
  if (!old_population) return signed_refuse(unsupported);
  LEDVIK_TRY(const std::optional<Population> new_population, check(packet, core::find_evidence_members(packet)));
  if (!new_population) return signed_refuse(discards);
  // The populations are compared whole, so a new packet may change its selection from the same
  // source but not the source binding itself.
  if (!(*old_population == *new_population)) return signed_refuse(changed);
  return ok();
}

// The stored file's bytes, not yet known to be text: the strict scan that
// follows refuses any that are not well-formed UTF-8 (inside a string or
// out of one), so they are looked at for UTF-8 alone where it refuses.
std::optional<std::string> read_stored_bytes(const std::filesystem::path& path) {
  // The largest possible limit means a stored packet is not turned away for its size. Any read
  // failure becomes nullopt, which the caller takes as no stored text to compare.
  auto bytes = platform::read_regular_file(path, std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// The scan's watch for evidence markers, letting the stored file's pages go
// behind the scan as it passes them (a stretch at a time).
class LettingGoWatch final : public json::ScanWatch {
 public:
  // Remembers the lexer's cursor as the start of the text, so it must be built before the scan
  // moves the lexer. It holds references, so the markers, the lexer and the file must outlive it.
  LettingGoWatch(core::MarkerScanWatch& markers, const json::Lexer& lexer, platform::MappedFile& file)
      : markers_(markers), lexer_(lexer), file_(file), start_(lexer.cursor()) {}
  // The markers see the name before pass runs, because pass may let go of the pages that the name
  // was read from. The two methods below keep the same order.
  void member_name(std::string_view name) override {
    markers_.member_name(name);
    pass();
  }
  void text_value(std::string_view text) override {
    markers_.text_value(text);
    pass();
  }
  void other_value() override {
    markers_.other_value();
    pass();
  }

 private:
  // 8 shifted left by 20 is 8,388,608 bytes, or 8 MiB.
  static constexpr std::size_t stretch = std::size_t{8} << 20;
  void pass() {
    const auto at = static_cast<std::size_t>(lexer_.cursor() - start_);
    if (at < next_) return;
    file_.let_go_before(lexer_.cursor());
    // Counted from the real position and not from the old mark: if one long string carries the
    // cursor from 7 MiB to 20 MiB, the pages go once and the next mark is 28 MiB.
    next_ = at + stretch;
  }
  core::MarkerScanWatch& markers_;
  const json::Lexer& lexer_;
  platform::MappedFile& file_;
  const char* start_;
  std::size_t next_ = stretch;  // how far into the text the next stretch ends
};

// Whether the stored packet is shown to be one strict JSON value that carries
// neither legacy nor signed evidence (what the scan below would find in its
// bytes, with the same grammar), by one pass over the file seen in place whose
// pages go as the pass leaves them: a stored packet of hundreds of megabytes
// is not held for it. False whenever that is not shown, the file read the
// ordinary way then.
bool stored_packet_is_plain(const std::filesystem::path& path) {
  // A file that cannot be mapped is not shown to be plain, so the caller falls back to reading it
  // whole.
  auto mapped = platform::MappedFile::open(path);
  if (!mapped) return false;
  json::Lexer lexer(mapped->text());
  core::MarkerScanWatch markers;
  LettingGoWatch watch(markers, lexer, *mapped);
  if (!json::scan_value_at(lexer, 0, json::ReadOptions{}, {}, watch)) return false;
  // The scan stops after one value. Without this test a file such as "{} {}" would pass on its
  // first object, and evidence after it would go unseen.
  lexer.skip_white_space();
  if (!lexer.at_end()) return false;
  const core::EvidenceMembers found = markers.members();
  return !found.legacy_found && !found.signed_found;
}

// A stored text that is not one strict JSON value, refused with `error` when
// it names legacy or signed evidence anywhere, or repeats a member name.
Result<void> check_unreadable_replacement(std::string_view text, const std::string& error) {
  // A repeated name is recognised by the wording of the reader's error, so that message and this
  // string must change together. Text that fails to parse for another reason and names no evidence
  // may be replaced.
  if (core::has_legacy_alignment_markers(text) || core::read_signed_source_boundary(text) ||
      error.find("Duplicate JSON object key") != std::string::npos) {
    return fail(error);
  }
  return ok();
}

}  // namespace

// Reads a population in three steps: parse it, prove that nothing was lost in parsing, then verify
// it against the original file. The file is opened only after the first two have passed.
Result<core::SignedPopulation> read_signed_population(const json::Value& value) {
  auto population = core::signed_population_from_value(value);
  if (!population) return fail("Signed population could not be read: " + population.error());
  // Writing the parsed population back must give the same value. This catches fields the parser
  // passed over and values it brought into another form.
  if (!(core::signed_population_to_value(*population) == value)) {
    return signed_refuse("Signed population has unsupported fields or changed literal evidence.");
  }
  auto bytes = read_original_source_file(population->source_path);
  if (!bytes) {
    switch (bytes.error()) {
      case OriginalSourceFailure::not_absolute:
        return signed_refuse("Signed evidence needs its absolute original source location.");
      case OriginalSourceFailure::unavailable: return signed_refuse("Signed original source is unavailable.");
      case OriginalSourceFailure::not_bounded_regular:
        return signed_refuse("Signed original source is not a bounded regular file.");
      case OriginalSourceFailure::unreadable: return signed_refuse("Signed original source could not be read.");
    }
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  // The occurrences are checked against the bytes just read from the source path, so a population
  // that merely agrees with itself is not enough.
  LEDVIK_TRY_VOID(verify_signed_population_source(population->signed_amount_basis,
                                                  population->occurrences,
                                                  std::span<const std::uint8_t>(data, bytes->size())));
  return std::move(population).value();
}

Result<std::optional<core::SignedPopulation>> check_signed_sample_packet(const json::Value& packet) {
  return check_signed_sample_packet(packet, core::find_evidence_members(packet));
}

// Gives the verified population for a signed packet, and an empty optional for a packet that has
// neither the signed schema nor signed evidence. Signed evidence under another schema is refused
// and not ignored. The members must come from this same packet.
Result<std::optional<core::SignedPopulation>> check_signed_sample_packet(const json::Value& packet,
                                                                         const core::EvidenceMembers& members) {
  using Found = std::optional<core::SignedPopulation>;
  LEDVIK_TRY_VOID(check_legacy_sample_packet(packet, members));
  if (!packet.is_object() || !signed_text_equals(packet.find("schema"), signed_sample_schema)) {
    if (members.signed_found) return signed_refuse(core::signed_artifacts_message);
    return Found();
  }
  const json::Value* population_value = packet.find("signedSourcePopulation");
  if (population_value == nullptr) return signed_refuse("Signed sample lacks its complete source population.");
  LEDVIK_TRY(core::SignedPopulation population, read_signed_population(*population_value));
  // The canonical form, which the copy of the population inside each side's workbook has to match.
  const json::Value written = core::signed_population_to_value(population);
  // The pointers lead into population.occurrences, so the vector must not change while the map is
  // in use. The population is moved out only at the final return.
  std::map<std::uint32_t, const core::SignedOccurrence*> by_row;
  for (const core::SignedOccurrence& occurrence : population.occurrences) {
    by_row.emplace(occurrence.source.source_row, &occurrence);
  }

  // Signed evidence is taken out of this copy as it is verified, leaving the caller's packet
  // untouched. Whatever signed evidence remains at the end was not accounted for.
  json::Value copy = packet;
  signed_erase_member(&copy, "schema");
  signed_erase_member(&copy, "signedSourcePopulation");
  json::Array* sides = signed_array_of(signed_member(copy, "sides"));
  if (sides == nullptr || sides->empty() || sides->size() > 2) {
    return signed_refuse("Signed sample needs one or two supported sides.");
  }
  std::set<std::string> sides_seen;
  for (json::Value& side : *sides) {
    const json::Value* side_name = side.find("side");
    if (side_name == nullptr || !side_name->is_text()) return signed_refuse("Signed sample lacks a side.");
    // Lowered before it is stored, so "Debits" and "debits" in one packet count as a repeat.
    const std::string lowered = text::lower_case(*side_name->as_text());
    if ((lowered != "debits" && lowered != "credits") || !sides_seen.insert(lowered).second) {
      return signed_refuse("Signed sample has unsupported or repeated sides.");
    }
    const bool credits = lowered == "credits";
    json::Value* workbook = signed_member(side, "workbook");
    if (workbook == nullptr) return signed_refuse("Signed sample lacks workbook evidence.");
    const json::Value* side_population = workbook->find("signedSourcePopulation");
    if (side_population == nullptr || !records::same_json(*side_population, written)) {
      return signed_refuse("Sample side lost or changed its complete signed source population.");
    }
    signed_erase_member(workbook, "signedSourcePopulation");

    // Both sets start afresh for each side. pending holds the identity and row of selected items
    // still waiting for their underlying line.
    std::set<std::uint32_t> selected_rows;
    std::set<std::pair<std::string, std::uint32_t>> pending;
    // The order matters: selectedItems fills pending and underlyingLines empties it. The other way
    // round, the first underlying line would be refused as extra.
    for (const std::string_view list_key : {"selectedItems", "underlyingLines"}) {
      const bool selected = list_key == "selectedItems";
      json::Array* list = signed_array_of(signed_member(*workbook, list_key));
      if (list == nullptr) return signed_refuse("Signed sample lacks selected or underlying lines.");
      for (json::Value& item : *list) {
        const json::Value* occurrence_value = item.find("sourceSignedOccurrence");
        if (!item.is_object() || occurrence_value == nullptr) {
          return signed_refuse("Signed sample item lost its exact source occurrence.");
        }
        LEDVIK_TRY(const core::SignedOccurrence occurrence,
                   core::read_signed_occurrence_exact(*occurrence_value));
        // The row number only finds the candidate. Source, literal cells and projection must then
        // all equal the population's own, so an item cannot borrow a real row number for altered
        // evidence.
        const auto found = by_row.find(occurrence.source.source_row);
        if (found == by_row.end() || !(found->second->source == occurrence.source) ||
            !core::amount_cells_equal(found->second->source.amount_evidence.cells,
                                      occurrence.source.amount_evidence.cells) ||
            !(found->second->projected == occurrence.projected)) {
          return signed_refuse("Selected signed evidence is missing, changed or outside the complete source population.");
        }
        const json::Value* amount_value = item.find("amount");
        if (amount_value == nullptr || !amount_value->is_text()) return signed_refuse("Signed item lacks exact amount.");
        auto amount = Decimal::parse(*amount_value->as_text());
        if (!amount) return signed_refuse("Signed item amount is invalid.");
        auto projected = Decimal::parse(occurrence.projected.signed_value);
        if (!projected) return signed_refuse("Signed source projection is invalid.");

        const int sign = projected->signum();
        // Debits are positive and credits negative; a zero posting has no sign and may stand on
        // either side.
        const bool side_agrees = sign == 0 || (credits ? sign < 0 : sign > 0);
        // A selected item shows the magnitude and an underlying line keeps the sign. The -120.50
        // posting on the credits side therefore needs 120.50 in selectedItems and -120.50 in
        // underlyingLines.
        const Decimal expected = selected ? projected->abs() : *projected;
        if (!source_agrees(item.find("source"), occurrence.source) || !side_agrees || *amount != expected) {
          return signed_refuse(changed_ownership);
        }
        const json::Value* id_value = item.find("selectedItemId");
        if (id_value == nullptr || !id_value->is_text() || id_value->as_text()->empty()) {
          return signed_refuse("Signed selected item lacks identity.");
        }
        std::pair<std::string, std::uint32_t> unit{*id_value->as_text(), occurrence.source.source_row};
        if (selected) {
          // A row may be selected once per side, even under another identity: after S1 on row 2,
          // S2 on row 2 is refused. The row is read from unit before unit is moved into pending.
          if (!signed_is_non_negative_integer(item.find("underlyingLineCount"), 1) ||
              !selected_rows.insert(unit.second).second || !pending.insert(std::move(unit)).second) {
            return signed_refuse("Signed backend currently supports distinct line units only.");
          }
        } else if (pending.erase(unit) == 0) {
          // Erasing finds nothing when the identity or row was not selected, or when the same line
          // was already matched once, so a second (S1, 2) fails here.
          return signed_refuse("Signed underlying evidence is extra, changed or duplicated.");
        }
        // Verified above, so it leaves the copy before the final search for stray evidence.
        signed_erase_member(&item, "sourceSignedOccurrence");
      }
    }
    // What is left here was selected but has no underlying line.
    if (!pending.empty()) return signed_refuse("Signed sample lost underlying source evidence.");
  }
  // With the verified parts gone from the copy, signed evidence found now sits somewhere the
  // checks above did not cover, and the packet is refused.
  LEDVIK_TRY_VOID(core::refuse_signed_source_artifacts(copy));
  return Found(std::move(population));
}

// Success means the new packet may be written, either because the stored file holds no evidence to
// keep or because the evidence matches. A stored packet with both kinds must pass the legacy stage
// and then the signed one.
Result<void> check_sample_replacement(const std::filesystem::path& stored_packet, const json::Value& packet) {
  // The common stored packet, plain and sound, needs no more than its scan
  // over the file in place. Any other is read whole, once for both stages:
  // the caller holds the folder's lock, so a second read would find the same
  // bytes. It is first only scanned; it is read into a value only when it
  // carries legacy or signed evidence, which both stages then compare with
  // the new packet's.
  if (stored_packet_is_plain(stored_packet)) return ok();
  const std::optional<std::string> text = read_stored_bytes(stored_packet);
  if (!text) return ok();
  core::MarkerScanWatch markers;
  // The scan gathers markers while it checks the grammar, so text without evidence is not built
  // into a value.
  if (auto scanned = json::scan_strict_json(*text, json::ReadOptions{}, markers); !scanned) {
    // Bytes that are not UTF-8 are no stored text to keep.
    if (!text::is_valid_utf8(*text)) return ok();
    return check_unreadable_replacement(*text, scanned.error());
  }
  // Neither stage has evidence to keep.
  const core::EvidenceMembers stored = markers.members();
  if (!stored.legacy_found && !stored.signed_found) return ok();
  auto existing = json::read_strict_json_value(*text);
  if (!existing) return check_unreadable_replacement(*text, existing.error());

  // The legacy stage.
  if (stored.legacy_found) {
    const auto legacy = [](const json::Value& value, const core::EvidenceMembers& members) {
      return check_legacy_sample_packet(value, members);
    };
    // Success here does not end the check, since the stored packet may carry signed evidence as
    // well.
    LEDVIK_TRY_VOID(same_binding(*existing, stored, packet, legacy, "Existing legacy sample is unsupported.",
                                 "A legacy sample cannot discard its source proof.",
                                 "Legacy sample replacement changed its complete original source binding.",
                                 static_cast<core::LegacyPopulation*>(nullptr)));
  }
  // The signed stage.
  if (!stored.signed_found) return ok();
  // The lambda names one overload; check_signed_sample_packet has two, and its bare name could not
  // be deduced as the template's Check.
  const auto signed_check = [](const json::Value& value, const core::EvidenceMembers& members) {
    return check_signed_sample_packet(value, members);
  };
  return same_binding(*existing, stored, packet, signed_check, "Existing signed sample is unsupported.",
                      "A signed sample cannot discard its complete source population.",
                      "A signed sample cannot replace its original source binding at this backend checkpoint.",
                      static_cast<core::SignedPopulation*>(nullptr));
}

}  // namespace ledvik::import
