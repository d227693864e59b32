/*
 * Checks that an interchange packet still agrees with the source population it carries. The
 * packet's version and evidence choose the path: legacy records are matched to proved postings by
 * position, signed records to occurrences by source row number. Both paths recompute the totals
 * with overflow-checked decimals and compare them with the summary. A signed packet gives its
 * verified population back to the caller, while other accepted packets give an empty result. The
 * legacy amount parser and row identity check defined here also serve the stored-import checks.
 */
#include <map>
#include <set>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "retention/retention_support.hpp"

namespace ledvik::import {

using namespace retention;

namespace {

constexpr std::string_view legacy_observation = "Legacy posting differs from its proved original observation.";
constexpr std::string_view signed_ownership =
    "Signed record changed occurrence ownership/projection or invented original paired evidence.";
constexpr std::string_view typed_summary =
    "The typed packet summary disagrees with the exact retained posting population.";

// Walks blocks and their postings in order beside the records, so a reordered packet fails as
// surely as an altered one. The totals are summed on the way and compared with the summary at the
// end.
Result<void> check_legacy_interchange(const json::Value& interchange, const json::Value& population_value) {
  LEDVIK_TRY(const core::LegacyPopulation population, read_legacy_population_evidence(population_value));
  const json::Array* records = array_of(interchange.find("records"));
  if (records == nullptr) return refuse("Legacy packet lacks records.");
  std::size_t postings = 0;
  for (const core::BlockProof& block : population.proof.blocks) postings += block.postings.size();
  // Equal counts also keep the index `i` within the records in the loop below.
  if (records->size() != postings) return refuse("Legacy packet changed complete source coverage.");

  Decimal debit_total(0);
  Decimal credit_total(0);
  std::size_t i = 0;
  for (const core::BlockProof& block : population.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      const json::Value& record = (*records)[i++];
      const json::Value* identity = record.find("sourceRowIdentity");
      const json::Value* synthesised = record.find("accountCodeSynthesised");
      // `accountCodeSynthesised` must be present and false; leaving it out is refused. Source
      // type, date role and amount evidence may be missing or null but may not hold a value. The
      // shown debit and credit are compared as text, with an empty text for a side the posting
      // lacks.
      if (!text_equals(record.find("accountCode"), block.account_code) ||
          !text_equals(record.find("accountName"), block.account_name) || synthesised == nullptr ||
          synthesised->as_bool() == nullptr || *synthesised->as_bool() ||
          !text_equals(record.find("date"), posting.date) ||
          !text_equals(record.find("reference"), posting.reference) ||
          !text_equals(record.find("description"), posting.description) ||
          !absent_or_null(record.find("sourceType")) || !absent_or_null(record.find("dateRole")) ||
          !absent_or_null(record.find("amountEvidence")) ||
          !text_equals(record.find("debitAsShown"), posting.debit.value_or("")) ||
          !text_equals(record.find("creditAsShown"), posting.credit.value_or("")) || identity == nullptr ||
          !check_legacy_row_identity(*identity, population, posting.row)) {
        return refuse(legacy_observation);
      }
      LEDVIK_TRY(const Decimal signed_amount, parse_proved_legacy_amount(record.find("signedAmount")));
      LEDVIK_TRY(const Decimal debit, parse_proved_legacy_amount(posting.debit));
      LEDVIK_TRY(const Decimal credit, parse_proved_legacy_amount(posting.credit));
      // The signed amount is debit minus credit, and a missing side counts as zero: a posting with
      // only a credit of 60 needs -60.
      const auto difference = debit.checked_sub(credit);
      if (!difference) return refuse("Legacy posting amount exceeds exact decimal range.");
      if (signed_amount != *difference) return refuse("Legacy packet changed the exact posting amount.");
      auto debits = debit_total.checked_add(debit);
      if (!debits) return refuse("Legacy debit total exceeds exact decimal range.");
      debit_total = *debits;
      auto credits = credit_total.checked_add(credit);
      if (!credits) return refuse("Legacy credit total exceeds exact decimal range.");
      credit_total = *credits;
    }
  }

  const json::Value* summary = interchange.find("summary");
  const auto transactions = non_negative_integer(find(summary, "transactions"));
  const json::Value* balanced = find(summary, "balanced");
  // Turns each parse failure into one refusal text. A missing total reads as zero, so it agrees
  // only when the computed sum is zero.
  const auto parse_total = [&](std::string_view key) -> Result<Decimal> {
    const json::Value* total = find(summary, key);
    auto value = parse_proved_legacy_amount(total);
    if (!value) return refuse("Invalid exact legacy amount.");
    return value;
  };
  LEDVIK_TRY(const Decimal stated_debits, parse_total("debitTotal"));
  LEDVIK_TRY(const Decimal stated_credits, parse_total("creditTotal"));
  // The flag must tell the truth, but the packet need not balance. Two postings, debit 100 and
  // credit 60, need 2 transactions, totals 100 and 60, and `balanced` false.
  if (!transactions || *transactions != records->size() || stated_debits != debit_total ||
      stated_credits != credit_total || balanced == nullptr || balanced->as_bool() == nullptr ||
      *balanced->as_bool() != (debit_total == credit_total)) {
    return refuse("Legacy summary differs from complete exact postings.");
  }
  return ok();
}

// Compares one record with the occurrence found for its row number, so that number is not tested
// again here. The identity needs an empty continuation list and exactly the one CSV record of the
// occurrence. `debitAsShown` and `creditAsShown` must be absent, because the source gave a signed
// amount and not a pair. Amount evidence may be missing, but must match if present.
bool record_keeps_occurrence(const json::Value& record, const json::Value& identity,
                             const core::SignedOccurrence& occurrence) {
  const core::SignedSourceOccurrence& source = occurrence.source;
  const std::string row_id =
      source.source_fingerprint.hex + ":" + source.source_sheet + ":" + std::to_string(source.source_row);
  const json::Value* csv_records = identity.find("csvRecords");
  const json::Value* continuation = identity.find("continuationRows");
  const json::Value* amount_evidence = record.find("amountEvidence");
  json::Array expected_records{core::csv_record_source_to_value(source.csv_record)};
  return text_equals(identity.find("workbookFingerprint"), source.source_fingerprint.hex) &&
         text_equals(identity.find("sheetName"), source.source_sheet) &&
         text_equals(identity.find("normalizedRowId"), row_id) && continuation != nullptr &&
         records::same_json(*continuation, json::Value(json::Array{})) && csv_records != nullptr &&
         records::same_json(*csv_records, json::Value(std::move(expected_records))) &&
         text_equals(record.find("signedAmount"), occurrence.projected.signed_value) &&
         record.find("debitAsShown") == nullptr && record.find("creditAsShown") == nullptr &&
         (amount_evidence == nullptr ||
          records::same_json(*amount_evidence, core::amount_evidence_to_value(source.amount_evidence)));
}

// Summary values as the packet states them. The two totals are views into the packet's own text,
// so the packet must outlive this struct.
struct StatedSummary {
  std::uint64_t transactions = 0;
  std::string_view debit_total;
  std::string_view credit_total;
  bool balanced = false;
};

// Recomputes the summary from the population, not from the records, so the stated totals are tied
// directly to the evidence.
Result<void> check_typed_interchange_summary(const core::SignedPopulation& population, const StatedSummary& summary) {
  Decimal debits(0);
  Decimal credits(0);
  for (const core::SignedOccurrence& occurrence : population.occurrences) {
    const std::string& debit_text = occurrence.projected.debit;
    // An empty side counts as zero. Two occurrences with debits "25" and "" and credits "" and
    // "25" give totals of 25 each, so the summary must state 2 transactions and `balanced` true.
    auto debit = Decimal::parse(debit_text.empty() ? std::string_view("0") : std::string_view(debit_text));
    if (!debit) return refuse("Invalid typed debit");
    auto debit_sum = debits.checked_add(*debit);
    if (!debit_sum) return refuse("Typed debit total exceeds decimal bounds");
    debits = *debit_sum;
    const std::string& credit_text = occurrence.projected.credit;
    auto credit = Decimal::parse(credit_text.empty() ? std::string_view("0") : std::string_view(credit_text));
    if (!credit) return refuse("Invalid typed credit");
    auto credit_sum = credits.checked_add(*credit);
    if (!credit_sum) return refuse("Typed credit total exceeds decimal bounds");
    credits = *credit_sum;
  }
  const auto debit_total = Decimal::parse(summary.debit_total);
  const auto credit_total = Decimal::parse(summary.credit_total);
  if (summary.transactions != population.occurrences.size() || !debit_total || *debit_total != debits ||
      !credit_total || *credit_total != credits || summary.balanced != (debits == credits)) {
    return refuse(typed_summary);
  }
  return ok();
}

// Proves that records and occurrences match one to one, then checks the summary, then looks for
// signed markers elsewhere in the packet. The population is returned so that the caller can use it
// without reading it again.
Result<core::SignedPopulation> check_signed_interchange(const json::Value& interchange) {
  const json::Value* population_value = interchange.find("signedSourcePopulation");
  if (population_value == nullptr) return refuse("Signed packet lacks its complete source population.");
  LEDVIK_TRY(core::SignedPopulation population, read_signed_population(*population_value));
  const json::Array* records = array_of(interchange.find("records"));
  if (records == nullptr) return refuse("Signed packet lacks records.");
  if (records->size() != population.occurrences.size() || interchange.find("amountBasis") != nullptr) {
    return refuse("Signed packet cannot omit source occurrences or claim an original debit/credit pair.");
  }
  // Lets records come in any order. The pointers refer to elements of `population.occurrences`, so
  // that vector must not change while the map is in use.
  std::map<std::uint32_t, const core::SignedOccurrence*> by_row;
  for (const core::SignedOccurrence& occurrence : population.occurrences) {
    by_row.emplace(occurrence.source.source_row, &occurrence);
  }
  std::set<std::uint64_t> claimed;
  for (const json::Value& record : *records) {
    const json::Value* identity = record.find("sourceRowIdentity");
    if (!record.is_object() || identity == nullptr) return refuse("Signed record lacks source identity.");
    const auto row = non_negative_integer(identity->find("originalRowNumber"));
    if (!identity->is_object() || !row) return refuse("Signed record lacks source row.");
    // The bound is tested before narrowing to 32 bits. Without it, row 4294967303 would wrap to 7
    // and find the occurrence of row 7.
    const auto found = *row > UINT32_MAX ? by_row.end() : by_row.find(static_cast<std::uint32_t>(*row));
    if (found == by_row.end()) return refuse("Signed record has no source occurrence.");
    // No row may be claimed twice. As there are as many records as occurrences, distinct claims
    // also mean that no occurrence is left out.
    if (!claimed.insert(*row).second || !record_keeps_occurrence(record, *identity, *found->second)) {
      return refuse(signed_ownership);
    }
  }

  const json::Value* summary = interchange.find("summary");
  if (summary == nullptr) return refuse("Signed packet lacks summary.");
  // The packet's own version was matched before this function was called, so this makes packet and
  // summary name the same one.
  if (!summary->is_object() || !text_equals(summary->find("interchangeVersion"), signed_interchange_version)) {
    return refuse("Signed packet and summary versions disagree.");
  }
  const auto transactions = non_negative_integer(summary->find("transactions"));
  if (!transactions) return refuse("Signed transaction count missing.");
  const json::Value* debit_value = summary->find("debitTotal");
  const std::string* debit_total = debit_value == nullptr ? nullptr : debit_value->as_text();
  if (debit_total == nullptr) return refuse("Signed debit total missing.");
  const json::Value* credit_value = summary->find("creditTotal");
  const std::string* credit_total = credit_value == nullptr ? nullptr : credit_value->as_text();
  if (credit_total == nullptr) return refuse("Signed credit total missing.");
  const json::Value* balanced_value = summary->find("balanced");
  const bool* balanced = balanced_value == nullptr ? nullptr : balanced_value->as_bool();
  if (balanced == nullptr) return refuse("Signed balance flag missing.");
  LEDVIK_TRY_VOID(check_typed_interchange_summary(
      population, StatedSummary{*transactions, *debit_total, *credit_total, *balanced}));

  std::uint64_t zero_count = 0;
  for (const core::SignedOccurrence& occurrence : population.occurrences) {
    // Counted by text, so the projected value must be spelled exactly "0".
    if (occurrence.projected.signed_value == "0") ++zero_count;
  }
  const auto zeros = non_negative_integer(summary->find("zeroAmountTransactions"));
  if (!zeros || *zeros != zero_count) return refuse("Signed zero occurrence count changed.");

  // Everything but the population and the versions that name it carries no
  // signed evidence; walked in place, the packet is never copied.
  const json::Object* envelope = interchange.as_object();
  if (envelope == nullptr) return refuse("Signed envelope is not an object.");
  const json::Object* summary_members = summary->as_object();
  if (summary_members == nullptr) return refuse("Signed summary is not an object.");
  for (const auto& [key, value] : *envelope) {
    // The summary is skipped here because the next loop walks its members one by one, leaving out
    // only its version.
    if (key == "signedSourcePopulation" || key == "version" || key == "summary") continue;
    LEDVIK_TRY_VOID(core::refuse_signed_source_member(key, value));
  }
  for (const auto& [key, value] : *summary_members) {
    if (key == "interchangeVersion") continue;
    LEDVIK_TRY_VOID(core::refuse_signed_source_member(key, value));
  }
  return population;
}

}  // namespace

// A missing or non-text value counts as zero, because a legacy posting may lack one of its sides.
// Text that does not parse is an error and is not turned into zero.
Result<Decimal> parse_proved_legacy_amount(const json::Value* value) {
  if (value == nullptr || !value->is_text()) return Decimal(0);
  auto parsed = Decimal::parse(*value->as_text());
  if (!parsed) return refuse("Invalid exact legacy amount.");
  return *parsed;
}

// Wraps the text in a JSON value so that proved and stated amounts go through the same parsing
// rules.
Result<Decimal> parse_proved_legacy_amount(const std::optional<std::string>& text) {
  if (!text) return Decimal(0);
  const json::Value value(*text);
  return parse_proved_legacy_amount(&value);
}

// Shared by the packet and stored-import checks, so both accept the same identity. The row id must
// be fingerprint, worksheet name and row joined by colons. Continuation rows and CSV records may
// be missing, but if present they must be empty, unlike signed rows, which need one CSV record.
bool check_legacy_row_identity(const json::Value& identity, const core::LegacyPopulation& population,
                               std::uint32_t row) {
  if (!identity.is_object()) return false;
  const std::string& fingerprint = population.source_identity.native_fingerprint.hex;
  const auto stated_row = non_negative_integer(identity.find("originalRowNumber"));
  const json::Value* continuation = identity.find("continuationRows");
  const json::Value* csv_records = identity.find("csvRecords");
  return text_equals(identity.find("workbookFingerprint"), fingerprint) &&
         text_equals(identity.find("sheetName"), legacy_worksheet_name) && stated_row && *stated_row == row &&
         text_equals(identity.find("normalizedRowId"),
                     fingerprint + ":" + std::string(legacy_worksheet_name) + ":" + std::to_string(row)) &&
         (continuation == nullptr || is_empty_array(continuation)) &&
         (csv_records == nullptr || is_empty_array(csv_records));
}

// Entry point for a packet. An empty optional means the packet was accepted without signed
// evidence; a refusal comes back as a failed result, so callers must tell the two apart.
Result<std::optional<core::SignedPopulation>> check_gl_interchange_retention(const json::Value& interchange) {
  using Retained = std::optional<core::SignedPopulation>;
  const json::Value* version = interchange.find("version");
  const json::Value* legacy_population = interchange.find("legacyAlignmentPopulation");
  if (legacy_population == nullptr) {
    // The version alone is enough to demand evidence, so a legacy packet that lost its population
    // cannot pass as a plain one.
    if (text_equals(version, legacy_interchange_version)) return refuse("Legacy packet lacks original evidence.");
  } else {
    // Packet and summary must both name the legacy version, and neither a signed population nor an
    // amount basis may stand beside the legacy evidence. An explicit null counts as absent for
    // those two.
    if (!text_equals(version, legacy_interchange_version) ||
        !text_equals(find(interchange.find("summary"), "interchangeVersion"), legacy_interchange_version) ||
        !absent_or_null(interchange.find("signedSourcePopulation")) ||
        !absent_or_null(interchange.find("amountBasis"))) {
      return refuse("Legacy evidence requires its dedicated packet version.");
    }
    LEDVIK_TRY_VOID(check_legacy_interchange(interchange, *legacy_population));
  }
  if (text_equals(version, signed_interchange_version)) {
    LEDVIK_TRY(core::SignedPopulation population, check_signed_interchange(interchange));
    return Retained(std::move(population));
  }
  // Packets without the signed version end here, legacy ones included. A signed marker in one of
  // them is refused, so signed evidence cannot travel under another version.
  LEDVIK_TRY_VOID(core::refuse_signed_source_artifacts(interchange));
  return Retained();
}

}  // namespace ledvik::import
