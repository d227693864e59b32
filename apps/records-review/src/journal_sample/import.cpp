/*
 * Makes named buckets of journals from a packet's text. `import_sample_packet` reads the packet
 * and, if a checked receipt came with it, has `check_against_receipt` prove the whole sample
 * before `bucket_of` converts a single journal. The proof works on evidence records that point
 * into the packet and the parsed excluded journals, so both must stay in place while it runs.
 * Without a receipt only the reading and the conversion can refuse. The first failure ends the
 * import and no buckets are returned.
 */
#include "journal_sample/import.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "journal_sample/conversion.hpp"
#include "journal_sample/journal_check.hpp"
#include "journal_sample/packet.hpp"

namespace ledvik::records_review {
namespace {

using program_kit::CommandError;
using Check = Result<void, CommandError>;

// A journal's evidence view with its line amounts in cents.
Result<JournalEvidenceRecord, CommandError> evidence_record(const SampleJournal& journal) {
  // The record holds pointers to the journal's dates, codes and evidence, so the journal must
  // neither move nor be destroyed while the record is in use.
  JournalEvidenceRecord record;
  record.journal_key = journal.journal_id;
  record.date = &journal.date;
  record.posted_on = &journal.posted_on;
  record.lines.reserve(journal.lines.size());
  for (const SampleLine& line : journal.lines) {
    // An unreadable amount keeps the error given by `sample_amount_cents`, which may differ from
    // the evidence mismatch used for failed proofs.
    auto debit = sample_amount_cents(line.debit);
    if (!debit) return fail(std::move(debit).error());
    auto credit = sample_amount_cents(line.credit);
    if (!credit) return fail(std::move(credit).error());
    record.lines.push_back(LineEvidenceRecord{
        .source_row = line.source_row,
        .continuation_rows = &line.continuation_rows,
        .companion_evidence = line.companion_evidence ? &*line.companion_evidence : nullptr,
        .flat_register_evidence = line.flat_register_evidence ? &*line.flat_register_evidence : nullptr,
        .hierarchical_evidence = line.hierarchical_evidence ? &*line.hierarchical_evidence : nullptr,
        .date = &line.date,
        .account_code = &line.account_code,
        .reference = &line.reference,
        .debit_cents = *debit,
        .credit_cents = *credit,
    });
  }
  return record;
}

bool totals_balance(const JournalEvidenceRecord& record) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const LineEvidenceRecord& line : record.lines) {
    auto d = add_safe_cents(debit, line.debit_cents);
    auto c = add_safe_cents(credit, line.credit_cents);
    // The journal check has already bounded both totals.
    if (!d || !c) return false;
    debit = *d;
    credit = *c;
  }
  // Whole cents compare exactly: debits of 0.10 and 0.20 against a credit of 0.30 are 10 + 20 ==
  // 30. A record without lines balances as 0 == 0.
  return debit == credit;
}

// Every sampled journal once and every kept excluded journal, admitted and
// proved against the receipt, with its balance flag confirmed.
Check check_against_receipt(const Packet& packet, const CheckedReceipt& receipt) {
  // The keys are views of the ids inside the packet, which outlives this call.
  std::unordered_map<std::string_view, const SampleJournal*> index;
  std::vector<const SampleJournal*> journals;
  for (const auto* list : {&packet.sample.material, &packet.sample.year_end, &packet.sample.unusual,
                           &packet.sample.kept_from_routine}) {
    for (const SampleJournal& journal : *list) {
      // A journal may stand in several lists, but only its first occurrence is queued for proof; a
      // second pass would claim the same source rows again. Repeats of an id must equal the first
      // in every compared field.
      const auto [seen, inserted] = index.try_emplace(journal.journal_id, &journal);
      if (inserted) {
        journals.push_back(&journal);
      } else if (!(*seen->second == journal)) {
        return fail(sample_evidence_mismatch());
      }
    }
  }

  std::vector<SampleJournal> excluded;
  // The reserve is needed for correctness. `journals` keeps pointers to these elements and
  // `excluded_ids` keeps views of their ids, and growth during the loop would leave both dangling.
  excluded.reserve(packet.excluded_routine.size());
  std::unordered_set<std::string_view> excluded_ids;
  for (const json::Value& value : packet.excluded_routine) {
    auto journal = records::read_from_value(records::record<SampleJournal>, value);
    if (!journal) return fail(sample_evidence_mismatch());
    excluded.push_back(std::move(journal).value());
    const SampleJournal& read = excluded.back();
    // An excluded id may be neither sampled nor listed twice among the excluded.
    if (index.contains(read.journal_id) || !excluded_ids.insert(read.journal_id).second) {
      return fail(sample_evidence_mismatch());
    }
    // Without lines there is nothing to prove row by row, so admission by the receipt is enough
    // and the balance flag is not compared.
    if (read.lines.empty()) {
      if (!receipt_admits_journal(receipt, read.journal_id)) return fail(sample_evidence_mismatch());
    } else {
      journals.push_back(&read);
    }
  }

  // Every amount is read before any journal is checked.
  std::vector<JournalEvidenceRecord> records;
  // Built in the order of `journals`, so that index i names the same journal in both when the
  // flags are compared below.
  records.reserve(journals.size());
  for (const SampleJournal* journal : journals) {
    auto record = evidence_record(*journal);
    if (!record) return fail(std::move(record).error());
    records.push_back(std::move(record).value());
  }
  // One set serves all the journals, so a source row claimed by one cannot be claimed again by
  // another.
  RowSet used_source_rows;
  for (const JournalEvidenceRecord& record : records) {
    if (!receipt_admits_journal(receipt, record.journal_key)) return fail(sample_evidence_mismatch());
    if (auto checked = check_journal_evidence(receipt, record, used_source_rows); !checked) return checked;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Reached only once every journal's evidence has passed. A flag that disagrees in either
    // direction is refused.
    if (journals[i]->balances != totals_balance(records[i])) return fail(sample_evidence_mismatch());
  }
  return ok();
}

Result<JournalBucket, CommandError> bucket_of(std::string name, const std::vector<SampleJournal>& list,
                                              bool posted_on, const CheckedReceipt* receipt) {
  JournalBucket bucket{std::move(name), {}};
  bucket.journals.reserve(list.size());
  for (const SampleJournal& journal : list) {
    auto converted = convert_sample_journal(journal, posted_on, receipt);
    if (!converted) return fail(std::move(converted).error());
    bucket.journals.push_back(std::move(converted).value());
  }
  return bucket;
}

}  // namespace

bool receipt_admits_journal(const CheckedReceipt& receipt, std::string_view journal_id) {
  const std::string key(journal_id);
  if (receipt.grammar == ReceiptGrammar::HierarchicalBatchListing) {
    // An entry that is listed but not eligible is refused just like one that is not listed.
    const auto found = receipt.entries_by_journal.find(key);
    return found != receipt.entries_by_journal.end() && found->second.eligible;
  }
  return receipt.posting_rows_by_journal.contains(key);
}

Result<PacketImportResult, CommandError> import_sample_packet(std::string_view text) {
  auto read = read_sample_packet(text);
  if (!read) return fail(std::move(read).error());
  // `packet` and `receipt` refer into `read`, which therefore has to stay alive to the end of the
  // function.
  const Packet& packet = read->packet;
  const CheckedReceipt* receipt = read->receipt ? &*read->receipt : nullptr;
  const bool posted_on = packet.schema == kSampleTagV2;

  PacketImportResult result;
  if (packet.source && packet.source->is_object()) {
    if (const json::Value* evidence = packet.source->find("importEvidence"); evidence != nullptr && !evidence->is_null()) {
      result.source_receipt = *evidence;
    }
  }
  if (receipt != nullptr) {
    if (auto checked = check_against_receipt(packet, *receipt); !checked) return fail(std::move(checked).error());
  }

  const Sample& s = packet.sample;
  const std::pair<const char*, const std::vector<SampleJournal>*> lists[] = {
      {"material", &s.material}, {"yearEnd", &s.year_end}, {"unusual", &s.unusual},
      {"keptFromRoutine", &s.kept_from_routine}};
  for (const auto& [name, list] : lists) {
    // The first three buckets are returned even when empty, so their positions are fixed; only
    // this last one is left out. The list is recognised by its address.
    if (list == &s.kept_from_routine && list->empty()) continue;
    auto bucket = bucket_of(name, *list, posted_on, receipt);
    if (!bucket) return fail(std::move(bucket).error());
    result.buckets.push_back(std::move(bucket).value());
  }
  // Counts the raw entries, whether or not they were parsed as journals. Without the cap,
  // 4,294,967,296 entries would wrap to 0.
  result.routine_count = static_cast<std::uint32_t>(
      std::min<std::size_t>(packet.excluded_routine.size(), std::numeric_limits<std::uint32_t>::max()));
  return result;
}

}  // namespace ledvik::records_review
