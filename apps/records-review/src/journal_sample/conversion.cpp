/*
 * Turns a sampled journal into the paper's journal, line by line, and builds the document number
 * that the paper shows. `convert_sample_journal` settles the posting date and user first, hands
 * them to `convert_sample_line` for each line, and adds the document number last. A checked
 * receipt changes the result in two ways: its grammar selects how the number is composed, and the
 * packet's own values are kept as provenance. Number texts fall back to the journal id when the
 * evidence cannot supply one, whereas an unreadable amount fails the whole conversion.
 */
#include "journal_sample/conversion.hpp"

#include <utility>
#include <vector>

#include "journal_receipt/value_rules.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::records_review {
namespace {

using program_kit::CommandError;

// `text` as a JSON string: quoted, with the writer's escapes.
std::string quoted(std::string_view text) {
  std::string out;
  // Texts of a packet are well-formed UTF-8: the strict reader saw to that.
  (void)json::append_quoted_text(out, text);
  return out;
}

// Takes only labels from `present_namespace_labels`, so whatever is neither book nor series is the
// fiscal year.
std::string_view label_display_name(std::string_view label) {
  if (label == "book") return "Book";
  if (label == "series") return "Series";
  return "Fiscal Year";
}

// The journal id is a key holding one value per present label, in label order, and then the
// reference. With the roles book and fiscal year, `["A","2024","0007"]` becomes: Reference 0007 ·
// Book "A" · Fiscal Year "2024".
std::string paired_document_number(const SampleJournal& journal, const CheckedReceipt& receipt) {
  const std::vector<std::string> labels = present_namespace_labels(receipt.role_names);
  if (labels.empty()) return journal.journal_id;
  auto key = parse_journal_key(journal.journal_id);
  // The exact size makes `back()` and the indexing below valid, and keeps values from being shown
  // under the wrong label.
  if (!key || key->size() != labels.size() + 1) return journal.journal_id;
  std::string out = "Reference " + key->back();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    out += " \u00B7 ";
    out += label_display_name(labels[i]);
    out += ' ';
    out += quoted((*key)[i]);
  }
  return out;
}

std::string flat_document_number(const SampleJournal& journal) {
  // The first line that carries register evidence decides the number for the whole journal; later
  // lines are not compared with it.
  for (const SampleLine& line : journal.lines) {
    if (!line.flat_register_evidence) continue;
    const FlatRegisterLineEvidence& e = *line.flat_register_evidence;
    std::string out = "Document No " + e.document_no;
    for (const FlatNamespaceValue& v : e.namespace_values) {
      out += " \u00B7 ";
      out += v.field;
      out += ' ';
      out += quoted(v.value);
    }
    return out;
  }
  return journal.journal_id;
}

std::string batch_document_number(const SampleJournal& journal, const CheckedReceipt& receipt) {
  const auto found = receipt.entries_by_journal.find(journal.journal_id);
  if (found == receipt.entries_by_journal.end()) return journal.journal_id;
  return "Batch " + found->second.batch_number + " \u00B7 Entry " + found->second.entry_number;
}

}  // namespace

Result<Decimal, CommandError> sample_amount(const json::Value& amount) {
  if (amount.is_null()) return Decimal();
  if (!amount.is_number() && !amount.is_text()) return fail(sample_not_a_packet());
  // The toolkit's decimal reads an integer as it is, a float by its shortest
  // round-trip digits and a text in plain or exponent notation.
  auto value = records::decimal.read(amount);
  if (!value) return fail(sample_not_a_packet());
  return *value;
}

// Reads the value itself instead of calling `sample_amount`, which gives one error for every
// failure, because here the kind of failure selects the refusal.
Result<std::int64_t, CommandError> sample_amount_cents(const json::Value& value) {
  if (value.is_null()) return std::int64_t{0};
  if (!value.is_number() && !value.is_text()) return fail(sample_not_a_packet());
  auto amount = records::decimal.read(value);
  if (!amount) {
    // A text of no decimal shape is no amount; a figure past the decimal's
    // range or precision is one the evidence cannot hold.
    const std::string* text = value.as_text();
    // The text is parsed again only to learn why it failed: `abc` is no amount, whereas a decimal
    // with too many digits is a mismatch.
    if (text != nullptr && Decimal::parse_with_exponent(*text).error() == DecimalError::InvalidText) {
      return fail(sample_not_a_packet());
    }
    return fail(sample_evidence_mismatch());
  }
  auto whole = amount->to_cents_exact();
  // Nothing is rounded: 12.34 gives 1234, and 12.345 is refused.
  if (!whole || !is_safe_cents(*whole)) return fail(sample_evidence_mismatch());
  return *whole;
}

std::string sample_document_number(const SampleJournal& journal, const CheckedReceipt* receipt) {
  if (receipt == nullptr) return journal.journal_id;
  switch (receipt->grammar) {
    case ReceiptGrammar::PairedReferenceListing:
      return paired_document_number(journal, *receipt);
    case ReceiptGrammar::FlatDocumentRegister:
      return flat_document_number(journal);
    case ReceiptGrammar::HierarchicalBatchListing:
      return batch_document_number(journal, *receipt);
  }
  return journal.journal_id;
}

Result<JournalLine, CommandError> convert_sample_line(const SampleLine& line, std::string_view journal_id,
                                                      std::string_view posting_date, std::string_view user_id,
                                                      bool posted_on, const CheckedReceipt* receipt) {
  JournalLine out;
  // With `posted_on` set, the line's own date is not used, even when the journal's posting date is
  // empty.
  out.posting_date = posted_on ? std::string(posting_date) : line.date.value_or("");
  // An empty code counts as missing, and the account name then stands in its place; the
  // description below follows the same rule.
  if (line.account_code && !line.account_code->empty()) {
    out.account_no = *line.account_code;
  } else {
    out.account_no = line.account_name.value_or("");
  }
  if (line.description && !line.description->empty()) {
    out.description = *line.description;
  } else {
    out.description = line.account_name.value_or("");
  }
  // Register evidence on the line comes first, and its user replaces the journal's even when
  // absent. With a receipt but no such evidence, source code and document number keep their
  // defaults. Only without a receipt does the line's reference serve as source code.
  if (line.flat_register_evidence) {
    out.source_code = line.flat_register_evidence->source_code.value_or("");
    out.document_no = line.flat_register_evidence->document_no;
    out.user_id = line.flat_register_evidence->user_id.value_or("");
  } else if (receipt != nullptr) {
    out.user_id = std::string(user_id);
  } else {
    out.source_code = line.reference.value_or("");
    out.document_no = std::string(journal_id);
    out.user_id = std::string(user_id);
  }
  auto debit = sample_amount(line.debit);
  if (!debit) return fail(std::move(debit).error());
  auto credit = sample_amount(line.credit);
  if (!credit) return fail(std::move(credit).error());
  out.debit = *debit;
  out.credit = *credit;
  // Holds the values as the packet gave them, so a name used above in place of a code or
  // description can still be told apart.
  if (receipt != nullptr) {
    out.source_provenance = JournalLineSourceProvenance{
        .source_row = line.source_row,
        .continuation_rows = line.continuation_rows,
        .original_date = line.date,
        .original_account_name = line.account_name,
        .original_description = line.description,
        .original_reference = line.reference,
        .companion_evidence = line.companion_evidence,
        .flat_register_evidence = line.flat_register_evidence,
        .hierarchical_evidence = line.hierarchical_evidence,
    };
  }
  return out;
}

Result<Journal, CommandError> convert_sample_journal(const SampleJournal& journal, bool posted_on,
                                                     const CheckedReceipt* receipt) {
  Journal out;
  out.id = journal.journal_id;
  // A missing `posted_on` leaves the date empty; it does not fall back to `date`. Date and user
  // must be set before the loop, which passes them to every line.
  out.posting_date = (posted_on ? journal.posted_on : journal.date).value_or("");
  out.user_id = journal.posted_by.value_or("");
  out.lines.reserve(journal.lines.size());
  for (const SampleLine& line : journal.lines) {
    auto converted = convert_sample_line(line, journal.journal_id, out.posting_date, out.user_id, posted_on, receipt);
    // The first line that fails ends the conversion, so no partial journal is returned.
    if (!converted) return fail(std::move(converted).error());
    out.lines.push_back(std::move(converted).value());
  }
  out.document_no = sample_document_number(journal, receipt);
  // Carried over from the packet, not worked out from the converted lines.
  out.balanced = journal.balances;
  if (receipt != nullptr) {
    out.source_provenance = JournalSourceProvenance{.original_date = journal.date,
                                                    .original_posted_on = journal.posted_on,
                                                    .source = journal.source,
                                                    .description = journal.description};
  }
  return out;
}

}  // namespace ledvik::records_review
