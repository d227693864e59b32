/*
 * Turns the bytes of a saved engagement into the compact JSON text of a sample packet.
 * convert_engagement_backup reads the backup, settles its version, has the receipt checked and
 * holds the journals against it; only then does it trim the settings and let classify sort each
 * journal into the packet's lists. The first step that fails ends the run with its CommandError,
 * so no packet is written from evidence that did not pass. Selection and the evidence records
 * point into the backup, which must stay alive and unchanged meanwhile. Amounts stay in whole
 * cents until they are written out.
 */
#include "journal_sample/engagement_conversion.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "journal_receipt/receipt_check.hpp"
#include "journal_sample/engagement_backup.hpp"
#include "journal_sample/import.hpp"
#include "journal_sample/journal_check.hpp"
#include "journal_sample/packet.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::records_review {

using program_kit::CommandError;

// Returned when the client name or year end is blank after trimming. It shares its code with
// engagement_review_only, so only the message tells the two apart.
CommandError sample_missing_client() {
  return {"SAMPLE_JSON_READ_FAILED", "That sample has no client name or year end. Export again from Journal Picker."};
}

// Returned only for a version 2 engagement with failure evidence and no parsed journals; version 1
// in that state gets the evidence mismatch instead.
CommandError engagement_review_only() {
  return {"SAMPLE_JSON_READ_FAILED",
          "That saved Journal Picker engagement has no Posted journals eligible for sampling. It is a review record "
          "only, so nothing was imported."};
}

// Writes cents as a decimal text, with a fraction only when there is one: 1250 gives 12.50, 1200
// gives 12 and -5 gives -0.05.
std::string cents_to_decimal(std::int64_t amount) {
  // The magnitude as unsigned, so the most negative amount has one too.
  const std::uint64_t magnitude =
      amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string out = amount < 0 ? "-" : "";
  out += std::to_string(magnitude / 100);
  // Both digits are written, zeros included, so 1205 becomes 12.05 and cannot be taken for 12.5.
  if (const std::uint64_t rest = magnitude % 100; rest != 0) {
    out += '.';
    out += static_cast<char>('0' + rest / 10);
    out += static_cast<char>('0' + rest % 10);
  }
  return out;
}

namespace {

using Check = Result<void, CommandError>;

// Only an absent text becomes null; an empty one stays an empty text.
json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

template <class Evidence>
json::Value evidence_or_null(const std::optional<Evidence>& evidence) {
  return evidence ? records::record_to_value(*evidence) : json::Value(nullptr);
}

// Asks only whether the saved failure carries evidence, not what it says. A failure that is not an
// object, or whose evidence is missing or null, counts as none.
bool has_failure_evidence(const EngagementBackup& backup) {
  if (!backup.source_failure || !backup.source_failure->is_object()) return false;
  const json::Value* evidence = backup.source_failure->find("importEvidence");
  return evidence != nullptr && !evidence->is_null();
}

// Builds a view of the journal for the receipt check. Its pointers lead into the journal, which
// must outlive the record and not move. An absent date is a pointer to an empty optional, whereas
// absent evidence is a null pointer.
JournalEvidenceRecord evidence_record(const BackupJournal& journal) {
  JournalEvidenceRecord record;
  record.journal_key = journal.journal_id;
  record.date = &journal.date;
  record.posted_on = &journal.posted_on;
  record.lines.reserve(journal.lines.size());
  for (const BackupLine& line : journal.lines) {
    record.lines.push_back(LineEvidenceRecord{
        .source_row = line.source_row,
        .continuation_rows = &line.continuation_rows,
        .companion_evidence = line.companion_evidence ? &*line.companion_evidence : nullptr,
        .flat_register_evidence = line.flat_register_evidence ? &*line.flat_register_evidence : nullptr,
        .hierarchical_evidence = line.hierarchical_evidence ? &*line.hierarchical_evidence : nullptr,
        .date = &line.date,
        .account_code = &line.account_code,
        .reference = &line.reference,
        .debit_cents = line.debit_cents,
        .credit_cents = line.credit_cents,
    });
  }
  return record;
}

// The ids the receipt stands behind: a batch listing's eligible entries,
// otherwise every journal it has posting rows for. (A batch listing's
// posting rows also cover the entries it excluded, which the picker never
// offered for sampling.)
std::set<std::string_view> admitted_ids(const CheckedReceipt& receipt) {
  // The views refer to the receipt's own map keys, so the set must not outlive the receipt.
  std::set<std::string_view> ids;
  if (receipt.grammar == ReceiptGrammar::HierarchicalBatchListing) {
    for (const auto& [id, entry] : receipt.entries_by_journal) {
      if (entry.eligible) ids.insert(id);
    }
  } else {
    for (const auto& [id, rows] : receipt.posting_rows_by_journal) ids.insert(id);
  }
  return ids;
}

// A flat register grouped by Source Code (among its grouping fields, which
// always begin with Document No): the lines per source code must be the
// receipt's own tally.
Check check_source_code_tally(const std::vector<BackupJournal>& journals, const CheckedReceipt& receipt) {
  const ReceiptV2& v2 = receipt.receipt;
  // Any other grammar, or a register not grouped by Source Code, has no tally to meet and passes
  // here.
  if (receipt.grammar != ReceiptGrammar::FlatDocumentRegister || !v2.grouping_fields ||
      std::ranges::find(*v2.grouping_fields, std::string_view("Source Code")) == v2.grouping_fields->end()) {
    return ok();
  }
  std::map<std::optional<std::string>, std::uint64_t> counted;
  for (const BackupJournal& journal : journals) {
    for (const BackupLine& line : journal.lines) {
      // An absent source code fails the check, whereas an empty one is a valid value, counted
      // below under the key for no code.
      if (!line.flat_register_evidence || !line.flat_register_evidence->source_code) {
        return fail(sample_evidence_mismatch());
      }
      const std::string& code = *line.flat_register_evidence->source_code;
      ++counted[code.empty() ? std::nullopt : std::optional<std::string>(code)];
    }
  }
  std::map<std::optional<std::string>, std::uint64_t> declared;
  if (v2.source_code_counts) {
    for (const SourceCodeCount& count : *v2.source_code_counts) {
      // A code declared twice cannot match one tally.
      if (!declared.emplace(count.value, count.row_count).second) return fail(sample_evidence_mismatch());
    }
  }
  // The maps must agree entry for entry: three lines declared for GJ against two counted fails. So
  // does a code declared with no lines, since the count only has entries for codes it met.
  if (counted != declared) return fail(sample_evidence_mismatch());
  return ok();
}

// Checks both ways: each journal must be one the receipt admits, and together they must be all it
// admits. The records are built first and kept to the end, because the set of seen ids holds
// views.
Check check_against_receipt(const std::vector<BackupJournal>& journals, const CheckedReceipt& receipt) {
  if (journals.empty()) return fail(sample_evidence_mismatch());
  std::vector<JournalEvidenceRecord> records;
  records.reserve(journals.size());
  for (const BackupJournal& journal : journals) records.push_back(evidence_record(journal));

  std::set<std::string_view> seen;
  // One set serves all the journals, so the journal check can carry source rows from one journal
  // to the next; a fresh set for each would lose that.
  RowSet used_source_rows;
  for (const JournalEvidenceRecord& record : records) {
    // An id that appears twice is refused before its lines are looked at.
    if (!seen.insert(record.journal_key).second) return fail(sample_evidence_mismatch());
    if (!receipt_admits_journal(receipt, record.journal_key)) return fail(sample_evidence_mismatch());
    if (auto checked = check_journal_evidence(receipt, record, used_source_rows); !checked) return checked;
  }
  // Catches what the loop cannot, a journal left out: with J1 and J2 admitted and only J1 saved,
  // J1 passes above and the sets differ here.
  if (seen != admitted_ids(receipt)) return fail(sample_evidence_mismatch());
  return check_source_code_tally(journals, receipt);
}

// The settings and choices the selection runs under.
struct Selection {
  std::string entity_name;
  // Trimmed, then compared with the journal dates as plain text.
  std::string year_end;
  // In cents; a line exactly at the threshold counts as material.
  std::int64_t threshold = 0;
  std::vector<std::string> routine_keywords;  // trimmed, lower-cased, blank ones gone
  // These views look into the backup's own lists, as do the ticked ones.
  std::unordered_set<std::string_view> kept;
  std::unordered_set<std::string_view> ticked;
  // Must be set before the first classify call, since unexplained_missing_date uses it without a
  // null test.
  const std::map<std::string, std::string>* reasons = nullptr;
};

void add_piece(std::string& text, bool& first, const std::optional<std::string>& piece) {
  if (!piece || piece->empty()) return;
  // The line feed goes before a piece, never after, so skipped pieces leave no gaps. It also keeps
  // neighbours apart: Pay and roll in two fields do not match the keyword payroll.
  if (!first) text += '\n';
  text += *piece;
  first = false;
}

// The journal picker's own search text: the id, description, source and
// poster, then each line's account name, account code, description and
// reference, empty ones skipped, one line feed between them, lower-cased.
std::string search_text(const BackupJournal& journal) {
  std::string text;
  bool first = true;
  add_piece(text, first, journal.journal_id);
  add_piece(text, first, journal.description);
  add_piece(text, first, journal.source);
  add_piece(text, first, journal.posted_by);
  for (const BackupLine& line : journal.lines) {
    add_piece(text, first, line.account_name);
    add_piece(text, first, line.account_code);
    add_piece(text, first, line.description);
    add_piece(text, first, line.reference);
  }
  // Keywords are folded with the same function, which is what makes the plain search in
  // routine_match ignore case.
  return text::lower_case_in_context(text);
}

// Matches anywhere in the text, not by whole words, so the keyword rent also finds current.
bool routine_match(const BackupJournal& journal, const Selection& selection) {
  if (selection.routine_keywords.empty()) return false;
  const std::string text = search_text(journal);
  for (const std::string& keyword : selection.routine_keywords) {
    if (text.find(keyword) != std::string::npos) return true;
  }
  return false;
}

// Compares characters, which gives date order only when both are written year first with padded
// parts, as in 2025-03-01 after 2025-02-28. An absent date is never later.
bool later_than(const std::optional<std::string>& date, const std::string& year_end) {
  return date.has_value() && *date > year_end;
}

// A blank date counts as missing and a blank reason as no reason, so a reason of spaces does not
// explain the gap.
bool unexplained_missing_date(const BackupJournal& journal, const Selection& selection) {
  if (journal.date && !text::is_blank(*journal.date)) return false;
  const auto reason = selection.reasons->find(journal.journal_id);
  return reason == selection.reasons->end() || text::is_blank(reason->second);
}

json::Value line_value(const BackupLine& line) {
  json::Array rows;
  rows.reserve(line.continuation_rows.size());
  for (std::uint32_t row : line.continuation_rows) rows.emplace_back(row);
  json::Object out;
  // Every key is written even when its value is absent, so all lines in the packet have the same
  // shape.
  out.emplace("sourceRow", line.source_row ? json::Value(*line.source_row) : json::Value(nullptr));
  out.emplace("continuationRows", std::move(rows));
  out.emplace("companionEvidence", evidence_or_null(line.companion_evidence));
  out.emplace("flatRegisterEvidence", evidence_or_null(line.flat_register_evidence));
  out.emplace("hierarchicalEvidence", evidence_or_null(line.hierarchical_evidence));
  out.emplace("date", text_or_null(line.date));
  out.emplace("accountCode", text_or_null(line.account_code));
  out.emplace("accountName", text_or_null(line.account_name));
  out.emplace("description", text_or_null(line.description));
  out.emplace("reference", text_or_null(line.reference));
  // Amounts leave as decimal texts rather than JSON numbers, 1250 cents as 12.50.
  out.emplace("debit", cents_to_decimal(line.debit_cents));
  out.emplace("credit", cents_to_decimal(line.credit_cents));
  return out;
}

// Sums with add_safe_cents, so a total out of range gives false and not a wrapped number. A
// journal without lines balances, zero against zero.
bool lines_balance(const BackupJournal& journal) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const BackupLine& line : journal.lines) {
    auto d = add_safe_cents(debit, line.debit_cents);
    auto c = add_safe_cents(credit, line.credit_cents);
    // The journal check has already bounded both totals.
    if (!d || !c) return false;
    debit = *d;
    credit = *c;
  }
  return debit == credit;
}

// The balance is passed in because the caller may have worked it out from the lines, in which case
// the journal's own flag must not be used.
json::Value journal_value(const BackupJournal& journal, bool balances) {
  json::Array lines;
  lines.reserve(journal.lines.size());
  for (const BackupLine& line : journal.lines) lines.push_back(line_value(line));
  json::Object out;
  out.emplace("journalId", journal.journal_id);
  out.emplace("date", text_or_null(journal.date));
  out.emplace("postedBy", text_or_null(journal.posted_by));
  out.emplace("postedOn", text_or_null(journal.posted_on));
  out.emplace("source", text_or_null(journal.source));
  out.emplace("description", text_or_null(journal.description));
  out.emplace("balances", balances);
  out.emplace("lines", std::move(lines));
  return out;
}

// A journal can be in both material and year_end, but otherwise lands in one list at most. The
// excluded list holds only ids, not whole journals.
struct Buckets {
  json::Array material;
  json::Array year_end;
  json::Array unusual;
  json::Array kept_from_routine;
  json::Array excluded_routine;
};

void classify(const BackupJournal& journal, const Selection& selection, bool checked, Buckets& buckets) {
  const bool missing_date = unexplained_missing_date(journal, selection);
  const bool kept = selection.kept.contains(journal.journal_id);
  // This comes before the threshold and date tests, so a routine journal is left out even when it
  // is large or falls on the year end. Being kept, or having an unexplained missing date, lets it
  // go on.
  if (routine_match(journal, selection) && !kept && !missing_date) {
    json::Object trace;
    trace.emplace("journalId", journal.journal_id);
    buckets.excluded_routine.emplace_back(std::move(trace));
    return;
  }
  bool material = false;
  for (const BackupLine& line : journal.lines) {
    // Judged line by line, not on the total: with a threshold of 1500000, two debits of 1000000
    // are not material but a single one of 1500000 is. The comparison is signed, so a large
    // negative amount does not count.
    if (line.debit_cents >= selection.threshold || line.credit_cents >= selection.threshold) material = true;
  }
  const bool on_year_end = journal.date.has_value() && *journal.date == selection.year_end;
  const bool after_year_end =
      later_than(journal.posted_on, selection.year_end) || later_than(journal.date, selection.year_end);
  // A journal dated on the year end is not unusual merely for being posted later; a tick still
  // makes it so.
  const bool unusual =
      missing_date || (after_year_end && !on_year_end) || selection.ticked.contains(journal.journal_id);
  // A journal that meets no test is dropped here and, unlike a routine one, leaves no entry in the
  // packet.
  if (!material && !on_year_end && !kept && !unusual) return;

  // With a checked receipt the balance is worked out from the lines; without one the saved flag is
  // passed on.
  const bool balances = checked ? lines_balance(journal) : journal.balances;
  json::Value value = journal_value(journal, balances);
  // Copied rather than moved, as the same value may be needed for the year-end list too.
  if (material) buckets.material.push_back(value);
  if (on_year_end) buckets.year_end.push_back(value);
  if (material || on_year_end) return;
  // Reached only by journals in neither list above. Kept wins over unusual, so a journal that is
  // both appears once.
  if (kept) buckets.kept_from_routine.push_back(std::move(value));
  else buckets.unusual.push_back(std::move(value));
}

json::Array texts(const std::vector<std::string>& list) {
  json::Array out;
  out.reserve(list.size());
  for (const std::string& text : list) out.emplace_back(text);
  return out;
}

}  // namespace

Result<std::string, CommandError> convert_engagement_backup(std::string_view bytes) {
  auto read = read_engagement_backup(bytes);
  if (!read) return fail(sample_not_a_packet());
  const EngagementBackup& backup = *read;

  bool version_2 = false;
  if (backup.kind == kEngagementKindV1) {
    // The first kind may leave its version out, but a version that is given must be 1.
    if (backup.version && *backup.version != 1) return fail(sample_evidence_mismatch());
  } else if (backup.kind == kEngagementKindV2) {
    // The second kind must state version 2; an empty optional compares unequal, so a missing
    // version is refused.
    if (backup.version != std::optional<std::uint64_t>(2)) return fail(sample_evidence_mismatch());
    version_2 = true;
  } else {
    return fail(sample_not_a_packet());
  }

  const bool failure_evidence = has_failure_evidence(backup);
  // Lets the pointer refer to a real list even when nothing was parsed, so the loops below need no
  // null test.
  static const std::vector<BackupJournal> no_journals;
  const std::vector<BackupJournal>* journals = &no_journals;
  std::optional<json::Value> receipt_value;
  std::optional<std::string> format;
  if (!backup.parsed) {
    // Without failure evidence an unparsed backup goes on with no journals.
    if (failure_evidence) return fail(version_2 ? engagement_review_only() : sample_evidence_mismatch());
  } else {
    journals = &backup.parsed->journals;
    receipt_value = backup.parsed->import_evidence;
    format = backup.parsed->format;
  }

  // Failure evidence already settles the flag, so the lines are then not searched. The flag also
  // ends the outer loop, since the break leaves only the inner one.
  bool line_evidence = failure_evidence;
  for (std::size_t j = 0; !line_evidence && j < journals->size(); ++j) {
    for (const BackupLine& line : (*journals)[j].lines) {
      if (line.has_line_evidence()) {
        line_evidence = true;
        break;
      }
    }
  }
  auto checked = check_receipt_evidence(version_2, format, receipt_value, line_evidence);
  if (!checked) return fail(std::move(checked).error());
  const std::optional<CheckedReceipt>& receipt = *checked;
  // Success can also mean that there is no receipt, and then there is nothing to hold the journals
  // against.
  if (receipt) LEDVIK_TRY_VOID(check_against_receipt(*journals, *receipt));

  Selection selection;
  selection.entity_name = std::string(text::trim_white_space(backup.settings.entity_name));
  selection.year_end = std::string(text::trim_white_space(backup.settings.year_end));
  // Tested after trimming, so a name made only of spaces is refused as well.
  if (selection.entity_name.empty() || selection.year_end.empty()) return fail(sample_missing_client());
  selection.threshold = backup.settings.performance_materiality_cents;
  for (const std::string& keyword : backup.settings.routine_keywords) {
    std::string folded = text::lower_case_in_context(text::trim_white_space(keyword));
    // Blank keywords must go: an empty text is found in every other text and would make every
    // journal routine.
    if (!folded.empty()) selection.routine_keywords.push_back(std::move(folded));
  }
  for (const std::string& id : backup.kept_from_routine) selection.kept.insert(id);
  for (const std::string& id : backup.unusual_ticks) selection.ticked.insert(id);
  selection.reasons = &backup.no_date_reasons;

  Buckets buckets;
  // Journals are taken in saved order, and each list in the packet keeps it.
  for (const BackupJournal& journal : *journals) classify(journal, selection, receipt.has_value(), buckets);

  json::Object source;
  // The evidence is passed on as it was read, or as null; the format key is added only when there
  // is a receipt.
  source.emplace("importEvidence", receipt_value ? *receipt_value : json::Value(nullptr));
  if (receipt) source.emplace("format", text_or_null(format));
  json::Object engagement;
  engagement.emplace("entityName", selection.entity_name);
  engagement.emplace("yearEnd", selection.year_end);
  engagement.emplace("performanceMateriality", cents_to_decimal(selection.threshold));
  engagement.emplace("unusualKeywords", texts(backup.settings.unusual_keywords));
  // The keywords are written as saved, not in the trimmed and folded form used for matching.
  engagement.emplace("routineKeywords", texts(backup.settings.routine_keywords));
  json::Object sample;
  sample.emplace("material", std::move(buckets.material));
  sample.emplace("yearEnd", std::move(buckets.year_end));
  sample.emplace("unusual", std::move(buckets.unusual));
  sample.emplace("keptFromRoutine", std::move(buckets.kept_from_routine));
  json::Object packet;
  packet.emplace("schema", std::string(version_2 ? kSampleTagV2 : kSampleTagV1));
  packet.emplace("source", std::move(source));
  packet.emplace("engagement", std::move(engagement));
  packet.emplace("sample", std::move(sample));
  packet.emplace("excludedRoutine", std::move(buckets.excluded_routine));

  auto text = json::to_compact_text(json::Value(std::move(packet)));
  // A failure to write the text is reported with the same error as an unreadable file.
  if (!text) return fail(sample_not_a_packet());
  return std::move(text).value();
}

}  // namespace ledvik::records_review
