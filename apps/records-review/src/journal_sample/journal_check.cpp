/*
 * Decides whether one journal agrees with the receipt of its report, giving success or a single
 * refusal that does not say which rule failed. The shared rules run first: they claim source rows,
 * test amounts and build the totals. The receipt's grammar then picks one of three stricter
 * checks, which rely on the first having proved at least one line and amounts in the safe range.
 * The caller's set of used rows outlives the call and ties the journals of an import together.
 */
#include "journal_sample/journal_check.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::records_review {
namespace {

using Check = Result<void, program_kit::CommandError>;

Check refuse() { return fail(sample_evidence_mismatch()); }

// Callers keep the result by reference, so a null pointer has to yield an object that outlives the
// call; a missing field and an empty one then read alike.
const std::optional<std::string>& text_of(const std::optional<std::string>* text) {
  static const std::optional<std::string> none;
  return text != nullptr ? *text : none;
}

bool present_and_blank_free(const std::optional<std::string>& text) { return text && !text::is_blank(*text); }

bool date_ok(const std::optional<std::string>& date) { return !date || is_calendar_date(*date); }

// The common check wants a count of one and each grammar check wants its own kind, so together
// they rule out evidence from another grammar.
std::size_t evidence_count(const LineEvidenceRecord& line) {
  return (line.companion_evidence != nullptr ? 1U : 0U) + (line.flat_register_evidence != nullptr ? 1U : 0U) +
         (line.hierarchical_evidence != nullptr ? 1U : 0U);
}

struct Totals {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
};

// Proves the rules shared by all grammars and fills the totals. Rows claimed before a later
// refusal stay in used.
Check check_common(const CheckedReceipt& checked, const JournalEvidenceRecord& journal, RowSet& used,
                   Totals& totals) {
  if (text::is_blank(journal.journal_key) || journal.lines.empty()) return refuse();
  if (!date_ok(text_of(journal.date)) || !date_ok(text_of(journal.posted_on))) return refuse();
  const auto expected = checked.posting_rows_by_journal.find(std::string(journal.journal_key));
  if (expected == checked.posting_rows_by_journal.end()) return refuse();
  const auto& dispositions = checked.receipt.row_dispositions;
  RowSet seen;
  for (const LineEvidenceRecord& line : journal.lines) {
    if (!line.source_row) return refuse();
    const std::uint32_t row = *line.source_row;
    // Rows count from 1 and the vector from 0, so row 3 reads dispositions[2]; the range test must
    // come before the index.
    if (row < 1 || row > dispositions.size()) return refuse();
    const RowDisposition& d = dispositions[row - 1];
    if (d.disposition != "posting" || !d.journal_id || *d.journal_id != journal.journal_key) return refuse();
    // A true result means the row was already in the set: seen catches a repeat within this
    // journal, used a row taken by an earlier journal of the import.
    if (claim_source_row(seen, row) || claim_source_row(used, row)) return refuse();
    if (!present_and_blank_free(text_of(line.account_code))) return refuse();
    if (!date_ok(text_of(line.date))) return refuse();
    // Testing each amount is not enough, since two amounts within the limit can pass it together;
    // the running sums are tested as well.
    if (!is_safe_cents(line.debit_cents) || !is_safe_cents(line.credit_cents)) return refuse();
    auto debit = add_safe_cents(totals.debit, line.debit_cents);
    if (!debit) return refuse();
    totals.debit = *debit;
    auto credit = add_safe_cents(totals.credit, line.credit_cents);
    if (!credit) return refuse();
    totals.credit = *credit;
    if (evidence_count(line) != 1) return refuse();
  }
  // The loop proves that each line has a posting row of this journal; this proves the reverse,
  // that no such row was left out.
  if (!same_row_set(seen, expected->second)) return refuse();
  return ok();
}

Check check_paired(const CheckedReceipt& checked, const JournalEvidenceRecord& journal) {
  std::string reference_key(journal.journal_key);
  // With namespace labels among the roles the key is a list whose last part is the reference:
  // ["Book A","2024","R1"] gives R1. Otherwise the whole key is the reference.
  if (!present_namespace_labels(checked.role_names).empty()) {
    auto key = parse_journal_key(journal.journal_key);
    if (!key || key->empty()) return refuse();
    reference_key = key->back();
  }
  const PairedLineEvidence* first = nullptr;
  for (const LineEvidenceRecord& line : journal.lines) {
    const PairedLineEvidence* companion = line.companion_evidence;
    if (companion == nullptr || !line.source_row) return refuse();
    // Widened before adding, so the largest 32-bit row cannot wrap to 0.
    const std::uint64_t next = std::uint64_t{*line.source_row} + 1;
    // The detail must sit in the one row right after the line: a line on row 5 needs continuation
    // rows of exactly 6 and a companion from row 6.
    if (line.continuation_rows == nullptr || line.continuation_rows->size() != 1 ||
        line.continuation_rows->front() != next) {
      return refuse();
    }
    if (companion->source_row != next) return refuse();
    if (companion->batch_id.empty() || companion->contra_account.empty()) return refuse();
    const auto& reference = text_of(line.reference);
    if (!reference || *reference != reference_key) return refuse();
    // Two absent dates compare equal, so an undated journal passes if its lines are undated too.
    if (text_of(line.date) != text_of(journal.date)) return refuse();
    if (first == nullptr) first = companion;
    if (companion->batch_id != first->batch_id) return refuse();
  }
  return ok();
}

bool has_role(const CheckedReceipt& checked, std::string_view role) {
  return checked.role_names.contains(std::string(role));
}

Check check_flat(const CheckedReceipt& checked, const JournalEvidenceRecord& journal) {
  static const std::vector<std::string> no_fields;
  const std::vector<std::string>& grouping = checked.receipt.grouping_fields.value_or(no_fields);
  const bool source_code_role = has_role(checked, "sourceCode");
  const bool document_type_role = has_role(checked, "documentType");
  const bool signed_role = has_role(checked, "signedAmount");
  const bool debit_role = has_role(checked, "debit");
  auto key = parse_journal_key(journal.journal_key);
  const FlatRegisterLineEvidence* previous = nullptr;
  for (const LineEvidenceRecord& line : journal.lines) {
    const FlatRegisterLineEvidence* e = line.flat_register_evidence;
    if (e == nullptr || text::is_blank(e->document_no) || text::is_blank(e->entry_no)) return refuse();
    const auto& values = e->namespace_values;
    // The first grouping field stands for the document number and has no namespace value, so
    // values line up with grouping[1] onwards: two fields mean one value.
    if (values.size() != (grouping.empty() ? 0 : grouping.size() - 1)) return refuse();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i].field != grouping[i + 1]) return refuse();
      if (values[i].field != "Source Code" && text::is_blank(values[i].value)) return refuse();
    }
    // The key must be the document number followed by the namespace values in order, such as
    // ["D1","GJ"]. A key that did not parse is refused here on the first line.
    if (!key || key->size() != values.size() + 1 || key->front() != e->document_no) return refuse();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if ((*key)[i + 1] != values[i].value) return refuse();
    }
    const auto source_code_value =
        std::ranges::find_if(values, [](const FlatNamespaceValue& v) { return v.field == "Source Code"; });
    // With the role, evidence and namespace value must both hold the code and agree; without it,
    // neither may be present.
    if (source_code_role) {
      if (!e->source_code || source_code_value == values.end() || source_code_value->value != *e->source_code) {
        return refuse();
      }
    } else if (source_code_value != values.end() || e->source_code) {
      return refuse();
    }
    if (e->document_type.has_value() != document_type_role) return refuse();
    if (previous != nullptr && e->document_type != previous->document_type) return refuse();
    if (e->signed_amount_cents.has_value() != signed_role) return refuse();
    if (debit_role) {
      if (!e->reported_debit_cents && !e->reported_credit_cents) return refuse();
      if (line.debit_cents != e->reported_debit_cents.value_or(0) ||
          line.credit_cents != e->reported_credit_cents.value_or(0)) {
        return refuse();
      }
    } else {
      // Without a debit role the signed amount sets both sides: 250 means debit 250 and credit 0,
      // -250 means debit 0 and credit 250.
      if (!e->signed_amount_cents || e->reported_debit_cents || e->reported_credit_cents) return refuse();
      const std::int64_t signed_amount = *e->signed_amount_cents;
      // The smallest 64-bit value has no positive counterpart, so negating it below would
      // overflow.
      if (signed_amount == std::numeric_limits<std::int64_t>::min()) return refuse();
      const std::int64_t debit = signed_amount > 0 ? signed_amount : 0;
      const std::int64_t credit = signed_amount < 0 ? -signed_amount : 0;
      if (line.debit_cents != debit || line.credit_cents != credit) return refuse();
    }
    // This matters on the debit route when a report has both forms: debit 500 and credit 200 need
    // a signed amount of 300.
    if (e->signed_amount_cents) {
      // Both amounts are within the safe range here, so the difference cannot overflow.
      if (*e->signed_amount_cents != line.debit_cents - line.credit_cents) return refuse();
    }
    const auto& line_date = text_of(line.date);
    const auto& journal_date = text_of(journal.date);
    const auto& posted_on = text_of(journal.posted_on);
    // Unlike the paired check, this one needs all three dates present and equal.
    if (!line_date || !journal_date || *line_date != *journal_date || !posted_on || *posted_on != *journal_date) {
      return refuse();
    }
    previous = e;
  }
  return ok();
}

Check check_batch(const CheckedReceipt& checked, const JournalEvidenceRecord& journal, const Totals& totals) {
  const auto found = checked.entries_by_journal.find(std::string(journal.journal_key));
  if (found == checked.entries_by_journal.end() || !found->second.eligible) return refuse();
  const EntryEvidence& entry = found->second;
  const auto& journal_date = text_of(journal.date);
  const auto& posted_on = text_of(journal.posted_on);
  if (!journal_date || *journal_date != entry.posting_date || !posted_on || *posted_on != *journal_date) {
    return refuse();
  }
  for (const LineEvidenceRecord& line : journal.lines) {
    const HierarchicalLineEvidence* e = line.hierarchical_evidence;
    if (e == nullptr) return refuse();
    if (e->batch_number != entry.batch_number || e->entry_number != entry.entry_number) return refuse();
    const auto& line_date = text_of(line.date);
    if (e->posting_date != entry.posting_date || !line_date || *line_date != e->posting_date) return refuse();
    if (e->document_date) {
      if (!is_calendar_date(*e->document_date)) return refuse();
      // The entry's document date binds a line only when both have one.
      if (entry.document_date && *entry.document_date != *e->document_date) return refuse();
    }
  }
  if (totals.debit != entry.posting_debit_total_cents || totals.credit != entry.posting_credit_total_cents) {
    return refuse();
  }
  return ok();
}

}  // namespace

Check check_journal_evidence(const CheckedReceipt& receipt, const JournalEvidenceRecord& journal,
                             RowSet& used_source_rows) {
  Totals totals;
  if (auto common = check_common(receipt, journal, used_source_rows, totals); !common) return common;
  switch (receipt.grammar) {
    case ReceiptGrammar::PairedReferenceListing:
      return check_paired(receipt, journal);
    case ReceiptGrammar::FlatDocumentRegister:
      return check_flat(receipt, journal);
    case ReceiptGrammar::HierarchicalBatchListing:
      return check_batch(receipt, journal, totals);
  }
  // Reached if the grammar holds a value outside the three cases. Leaving out a default label lets
  // a compiler warn when a new grammar has no case.
  return refuse();
}

}  // namespace ledvik::records_review
