// The grammar check of a general-ledger batch listing: batches, entries,
// the entries left out, control totals and the row map agree, and every
// entry is entered under its journal identity.
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "journal_receipt/receipt_check.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::records_review {
namespace {

using program_kit::CommandError;

// U+FEFF in UTF-8. It is removed as a unit of three bytes, so no part of a character is left
// behind.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Result<void, CommandError> refuse() { return fail(sample_evidence_mismatch()); }

// The status without white space and U+FEFF at either end.
std::string_view trim_status(std::string_view status) {
  // One pass is not enough, since a mark can hide white space and the reverse. With a space, a
  // mark, a space and then Posted, the first pass drops the space and the mark, the second the
  // other space, and the third changes nothing and returns.
  for (;;) {
    const std::size_t before = status.size();
    status = text::trim_white_space(status);
    while (status.starts_with(kByteOrderMark)) status.remove_prefix(kByteOrderMark.size());
    while (status.ends_with(kByteOrderMark)) status.remove_suffix(kByteOrderMark.size());
    if (status.size() == before) return status;
  }
}

// An absent date is valid; a present one must be a calendar date, so empty text is not a way to
// leave it out.
bool is_valid_optional_date(const std::optional<std::string>& date) { return !date || is_calendar_date(*date); }

struct Sums {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
};

// Returns false when the sum leaves the range add_safe_cents accepts, with the total unchanged.
// Callers refuse the receipt then, so a wrapped total is not compared.
bool add_to(std::int64_t& total, std::int64_t amount) {
  auto sum = add_safe_cents(total, amount);
  if (!sum) return false;
  total = *sum;
  return true;
}

// A control-total row: in range, of the given kind, claimed once, showing a
// total and showing the right ones.
bool control_holds(const ControlEvidence& control, const ReceiptV2& r, std::string_view kind, RowSet& used,
                   const Sums& sums) {
  // Rows count from 1 and row n lies at index n - 1. The range check must come first, as it guards
  // the lookup on the next line.
  if (control.source_row < 1 || control.source_row > r.row_dispositions.size()) return false;
  if (r.row_dispositions[control.source_row - 1].disposition != kind) return false;
  // A true result means the row was already taken. The set is shared by entry and batch totals, so
  // one row cannot serve as both.
  if (claim_source_row(used, control.source_row)) return false;
  // One side is enough: a row showing just a debit of 125000 cents is held to the debit sum, and
  // its credit is not compared.
  if (!control.debit_cents && !control.credit_cents) return false;
  if (control.debit_cents && *control.debit_cents != sums.debit) return false;
  return !control.credit_cents || *control.credit_cents == sums.credit;
}

// The excluded journal of an entry that is not eligible: it repeats the
// entry and its batch, gives the reason, and its lines are the entry's
// posting rows with the entry's totals.
bool excluded_holds(const ExcludedJournal& x, const EntryEvidence& entry, const BatchEvidence& batch,
                    const RowSet& posting_rows, RowSet& used_line_rows) {
  if (x.batch_number != entry.batch_number || x.entry_number != entry.entry_number ||
      x.posting_date != entry.posting_date || x.document_date != entry.document_date ||
      x.entry_status != entry.status || x.batch_status != batch.status || x.creation_date != batch.creation_date) {
    return false;
  }
  // An exact text comparison, so the status inside the reason must be repeated with its own case
  // and spacing.
  if (x.exclusion_reason != exclusion_reason_text(batch.status, entry.status)) return false;
  if (x.lines.empty()) return false;
  Sums sums;
  RowSet rows;
  for (const ExcludedLine& line : x.lines) {
    if (!line.hierarchical_evidence || line.companion_evidence || line.flat_register_evidence) return false;
    if (!line.account_code || text::is_blank(*line.account_code)) return false;
    if (line.date != entry.posting_date) return false;
    const HierarchicalLineEvidence& h = *line.hierarchical_evidence;
    if (h.batch_number != entry.batch_number || h.entry_number != entry.entry_number ||
        h.posting_date != entry.posting_date || !is_valid_optional_date(h.document_date)) {
      return false;
    }
    // Looser than the posting date: a line may leave the document date out, and the two are
    // compared just when both are present.
    if (h.document_date && entry.document_date && *h.document_date != *entry.document_date) return false;
    if (!is_safe_cents(line.debit_cents) || !is_safe_cents(line.credit_cents)) return false;
    if (!add_to(sums.debit, line.debit_cents) || !add_to(sums.credit, line.credit_cents)) return false;
    // Two sets with different scopes: rows covers this journal and is matched with its posting
    // rows below, while used_line_rows spans the whole listing and stops two excluded journals
    // from sharing a row.
    if (claim_source_row(rows, line.source_row) || claim_source_row(used_line_rows, line.source_row)) return false;
  }
  return same_row_set(rows, posting_rows) && sums.debit == entry.posting_debit_total_cents &&
         sums.credit == entry.posting_credit_total_cents;
}

}  // namespace

bool is_status_blank(std::string_view status) { return trim_status(status).empty(); }

bool is_posted_status(const std::optional<std::string>& status) {
  return status && text::ascii_lower(trim_status(*status)) == "posted";
}

// Meant for an entry that is not eligible. The batch is looked at first, so an unposted batch
// hides whatever the entry says. Statuses are tested trimmed but quoted as stored: batch status
// Open gives "Batch Status is Open."
std::string exclusion_reason_text(const std::optional<std::string>& batch_status,
                                  const std::optional<std::string>& entry_status) {
  if (!batch_status || is_status_blank(*batch_status)) return "Batch Status is missing.";
  if (is_posted_status(batch_status)) {
    if (entry_status && !is_status_blank(*entry_status)) return "Entry Status is " + *entry_status + ".";
    return "Entry Status is missing.";
  }
  return "Batch Status is " + *batch_status + ".";
}

// Expects role_names and posting_rows_by_journal to be filled already. It indexes batches and
// excluded journals, checks the entries while summing them by batch, then checks the batches, and
// last goes back over the rows for leftovers. The maps point into the receipt, which must not
// change meanwhile. entries_by_journal is set only on success.
Result<void, CommandError> check_batch_listing(CheckedReceipt& checked) {
  const ReceiptV2& r = checked.receipt;
  if (r.grouping != "batchEntry") return refuse();
  if (!checked.role_names.contains("account") || !checked.role_names.contains("name") ||
      !checked.role_names.contains("debit") || !checked.role_names.contains("credit")) {
    return refuse();
  }
  std::vector<std::uint64_t> posting_headers;
  for (const RowDisposition& d : r.row_dispositions) {
    if (d.disposition == "postingHeader") posting_headers.push_back(d.row);
  }
  // Compares order as well as content: header rows 3 and 9 must be listed as 3, 9.
  if (posting_headers != r.header_rows) return refuse();
  if (!r.batches || !r.entries || !r.excluded_source_journals) return refuse();

  std::unordered_map<std::string, const BatchEvidence*> batches;
  for (const BatchEvidence& batch : *r.batches) {
    if (batch.batch_number.empty() || !is_valid_optional_date(batch.creation_date)) return refuse();
    if (!batches.emplace(batch.batch_number, &batch).second) return refuse();
  }
  std::unordered_map<std::string, const ExcludedJournal*> excluded;
  for (const ExcludedJournal& x : *r.excluded_source_journals) {
    if (!excluded.emplace(x.journal_id, &x).second) return refuse();
  }

  std::unordered_map<std::string, Sums> batch_sums;
  RowSet used_control_rows;
  RowSet used_line_rows;
  std::size_t eligible_count = 0;
  std::unordered_map<std::string, EntryEvidence> entries;
  for (const EntryEvidence& entry : *r.entries) {
    const auto batch_it = batches.find(entry.batch_number);
    if (batch_it == batches.end()) return refuse();
    const BatchEvidence& batch = *batch_it->second;
    const auto key = parse_journal_key(entry.journal_id);
    if (!key || key->size() != 2 || (*key)[0] != entry.batch_number || (*key)[1] != entry.entry_number) {
      return refuse();
    }
    if (text::is_blank(entry.entry_number) || !is_calendar_date(entry.posting_date)) return refuse();
    if (!is_valid_optional_date(entry.document_date)) return refuse();
    if (!is_safe_cents(entry.posting_debit_total_cents) || !is_safe_cents(entry.posting_credit_total_cents)) {
      return refuse();
    }
    // A missing entry status counts as posted when its batch is, but a blank one does not: that
    // entry is excluded with "Entry Status is missing."
    const bool expected_eligible = is_posted_status(batch.status) && (!entry.status || is_posted_status(entry.status));
    if (entry.eligible != expected_eligible) return refuse();
    const auto posting_rows = checked.posting_rows_by_journal.find(entry.journal_id);
    if (posting_rows == checked.posting_rows_by_journal.end()) return refuse();
    const auto x = excluded.find(entry.journal_id);
    if (entry.eligible) {
      if (x != excluded.end()) return refuse();
      ++eligible_count;
    } else if (x == excluded.end() || !excluded_holds(*x->second, entry, batch, posting_rows->second, used_line_rows)) {
      return refuse();
    }
    const Sums entry_sums{entry.posting_debit_total_cents, entry.posting_credit_total_cents};
    if (entry.entry_total) {
      const RowDisposition* row = entry.entry_total->source_row >= 1 &&
                                          entry.entry_total->source_row <= r.row_dispositions.size()
                                      ? &r.row_dispositions[entry.entry_total->source_row - 1]
                                      : nullptr;
      if (row == nullptr || row->journal_id != entry.journal_id) return refuse();
      if (!control_holds(*entry.entry_total, r, "entryTotal", used_control_rows, entry_sums)) return refuse();
    }
    // Excluded entries are added too, since a batch total covers the whole batch.
    Sums& sums = batch_sums[entry.batch_number];
    if (!add_to(sums.debit, entry_sums.debit) || !add_to(sums.credit, entry_sums.credit)) return refuse();
    if (!entries.emplace(entry.journal_id, entry).second) return refuse();
  }
  // Each ineligible entry has found its own excluded journal by now, so equal counts rule out one
  // without an entry: 5 entries with 3 eligible need exactly 2.
  if (r.excluded_source_journals->size() != r.entries->size() - eligible_count) return refuse();

  Sums all;
  for (const BatchEvidence& batch : *r.batches) {
    const auto sums = batch_sums.find(batch.batch_number);
    // A batch without entries has no sums and is refused.
    if (sums == batch_sums.end()) return refuse();
    if (batch.batch_total) {
      const std::uint64_t row = batch.batch_total->source_row;
      if (row < 1 || row > r.row_dispositions.size() ||
          r.row_dispositions[row - 1].batch_number != batch.batch_number) {
        return refuse();
      }
      if (!control_holds(*batch.batch_total, r, "batchTotal", used_control_rows, sums->second)) return refuse();
    }
    if (!add_to(all.debit, sums->second.debit) || !add_to(all.credit, sums->second.credit)) return refuse();
  }

  // The reverse check: a row marked as a total must have been claimed by an entry or batch above,
  // or it would be a total nobody compared.
  for (const RowDisposition& d : r.row_dispositions) {
    if ((d.disposition == "entryTotal" || d.disposition == "batchTotal") && !used_control_rows.contains(d.row)) {
      return refuse();
    }
    if (d.batch_number && !batches.contains(*d.batch_number)) return refuse();
    if (d.journal_id) {
      const auto entry = entries.find(*d.journal_id);
      // A row that names a journal but no batch fails here too, since an absent number differs
      // from the entry's.
      if (entry == entries.end() || d.batch_number != entry->second.batch_number) return refuse();
    }
  }
  // Entries were shown to have posting rows; this shows that posting rows have an entry.
  for (const auto& [identity, rows] : checked.posting_rows_by_journal) {
    if (!entries.contains(identity)) return refuse();
  }
  checked.entries_by_journal = std::move(entries);
  return ok();
}

}  // namespace ledvik::records_review
