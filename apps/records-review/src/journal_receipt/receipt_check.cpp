/*
 * Decides whether a journal receipt is present where one is needed and whether its parts agree.
 * check_receipt_evidence sorts out the version first: a version 1 receipt gets a short check of
 * its few keys, a version 2 receipt goes to check_version_2. That reads it into a CheckedReceipt,
 * applies the rules common to the grammars while collecting role names and posting rows per
 * journal, and then hands it to the check of its grammar, which relies on both. Refusals all carry
 * the same error, without saying which rule failed.
 */
#include "journal_receipt/receipt_check.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::records_review {
namespace {

using program_kit::CommandError;

// Bounds both the row numbers of headings and the length of the row map.
constexpr std::uint64_t kMaxRows = 250'000;
constexpr std::uint64_t kMaxColumns = 256;

// What a grammar's name stands for: its enum value, the one report format it goes with and the
// words its row map may use. The span only points at one of the arrays below, which live as long
// as the program.
struct GrammarRules {
  std::string_view name;
  ReceiptGrammar grammar;
  std::string_view report_format;
  std::span<const std::string_view> dispositions;
};

// The number in the type must fit the list. A larger one would fill up with empty names, and a row
// with an empty disposition would then be accepted.
constexpr std::array<std::string_view, 6> kPairedDispositions{
    "blank", "preamble", "heading", "structuralSeparator", "posting", "continuationMetadata"};
constexpr std::array<std::string_view, 4> kFlatDispositions{"blank", "preamble", "heading", "posting"};
// Headings are called postingHeader here and heading in the other two grammars, so the common
// check for the first heading looks for both.
constexpr std::array<std::string_view, 8> kBatchDispositions{
    "blank", "preamble", "title", "metadata", "postingHeader", "posting", "entryTotal", "batchTotal"};

// A further grammar needs a row here and a case in the switch of check_version_2; without the case
// it would be refused there.
const std::array<GrammarRules, 3> kGrammars{{
    {"pairedReferenceListing", ReceiptGrammar::PairedReferenceListing, "format2", kPairedDispositions},
    {"flatDocumentRegister", ReceiptGrammar::FlatDocumentRegister, "format5", kFlatDispositions},
    {"hierarchicalBatchListing", ReceiptGrammar::HierarchicalBatchListing, "format6", kBatchDispositions},
}};

Result<void, CommandError> refuse_receipt() { return fail(sample_evidence_mismatch()); }

// Exactly 64 hexadecimal digits, in either letter case. The length is tested first, so an empty
// text, for which all_of would hold, fails.
bool is_fingerprint(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return text::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// A JSON integer of the unsigned 64-bit range (no fraction, no exponent, not negative).
std::optional<std::uint64_t> whole_number(const json::Value* value) {
  // Takes the null that find gives for a missing key, so callers can pass a lookup straight in.
  if (value == nullptr) return std::nullopt;
  if (const std::uint64_t* u = value->as_unsigned()) return *u;
  // The integer may be held as signed, so both forms are tried: a signed 7 gives 7, a signed -1
  // gives nothing.
  if (const std::int64_t* i = value->as_signed(); i != nullptr && *i >= 0) return static_cast<std::uint64_t>(*i);
  return std::nullopt;
}

// The set is keyed by std::string, so each name is copied into one for the lookup.
bool has_all(const std::unordered_set<std::string>& roles, std::initializer_list<std::string_view> wanted) {
  return std::ranges::all_of(wanted, [&](std::string_view role) { return roles.contains(std::string(role)); });
}

bool has(const std::unordered_set<std::string>& roles, std::string_view role) {
  return roles.contains(std::string(role));
}

// A version 1 receipt: its few keys only.
bool version_1_holds(const json::Value& evidence) {
  const json::Value* fingerprint = evidence.find("sourceFingerprint");
  // The order matters: the key must exist and be text before its contents are read.
  if (fingerprint == nullptr || fingerprint->as_text() == nullptr || !is_fingerprint(*fingerprint->as_text())) {
    return false;
  }
  const auto header_row = whole_number(evidence.find("headerRow"));
  if (!header_row || *header_row < 1) return false;
  const json::Value* columns = evidence.find("selectedColumns");
  const json::Array* column_list = columns == nullptr ? nullptr : columns->as_array();
  if (column_list == nullptr || column_list->empty()) return false;
  for (const json::Value& column : *column_list) {
    const auto number = whole_number(&column);
    if (!number || *number < 1) return false;
  }
  const json::Value* grouping = evidence.find("grouping");
  const std::string* grouping_text = grouping == nullptr ? nullptr : grouping->as_text();
  if (grouping_text == nullptr) return false;
  // Grouping by journalId is enough by itself. The two weaker groupings also need scopeConfirmed
  // to be the boolean true; if the key is missing or holds a text, the receipt is refused.
  if (*grouping_text == "journalId") return true;
  if (*grouping_text != "transactionNumber" && *grouping_text != "reference") return false;
  const json::Value* scope = evidence.find("scopeConfirmed");
  return scope != nullptr && scope->as_bool() != nullptr && *scope->as_bool();
}

// Runs from the cheap common rules to the row map and last to the grammar, each step leaning on
// those before it. The dereferences and row lookups in the grammar checks depend on this order.
ReceiptCheck check_version_2(const std::optional<std::string>& report_format, const json::Value& evidence) {
  auto read = read_receipt(evidence);
  if (!read) return fail(sample_evidence_mismatch());  // the reader's own words are not shown
  CheckedReceipt checked;
  checked.receipt = std::move(read).value();
  // Refers into checked, so the receipt has to be moved there first, and checked may be moved on
  // only when r is no longer used.
  const ReceiptV2& r = checked.receipt;

  const auto rules = std::ranges::find(kGrammars, std::string_view(r.grammar), &GrammarRules::name);
  if (rules == kGrammars.end()) return fail(sample_evidence_mismatch());
  checked.grammar = rules->grammar;
  const auto refused = [] { return ReceiptCheck(fail(sample_evidence_mismatch())); };

  if (r.version != 2) return refused();
  if (!is_fingerprint(r.source_fingerprint)) return refused();
  if (!r.scope_confirmed || text::is_blank(r.grouping)) return refused();
  if (r.header_row < 1 || r.header_row > kMaxRows) return refused();
  if (r.header_rows.empty() || r.header_rows.front() != r.header_row) return refused();
  // Strictly ascending also rules out repeats: 7, 12, 17 holds, 7, 12, 12 does not.
  for (std::size_t i = 1; i < r.header_rows.size(); ++i) {
    if (r.header_rows[i] <= r.header_rows[i - 1] || r.header_rows[i] > kMaxRows) return refused();
  }
  if (r.selected_columns.empty() || r.selected_columns.size() > kMaxColumns) return refused();
  std::unordered_set<std::uint64_t> selected;
  for (std::uint64_t column : r.selected_columns) {
    if (column < 1 || column > kMaxColumns) return refused();
  }
  for (std::uint64_t column : r.selected_columns) {
    if (!selected.insert(column).second) return refused();
  }
  if (r.selected_column_roles.empty()) return refused();
  std::unordered_set<std::uint64_t> role_columns;
  // Every role must sit on a selected column and have a name of its own. The names are kept in
  // checked for the grammar checks; the columns are collected to see below whether each selected
  // column got a role.
  for (const ColumnRole& role : r.selected_column_roles) {
    if (text::is_blank(role.role) || !selected.contains(role.column)) return refused();
    if (!checked.role_names.insert(role.role).second) return refused();
    role_columns.insert(role.column);
  }
  if (!std::ranges::all_of(r.selected_columns, [&](std::uint64_t c) { return role_columns.contains(c); })) {
    return refused();
  }
  // Fewer distinct columns than roles means two roles share one, such as seven roles on six
  // columns. Only the paired listing allows that.
  if (checked.grammar != ReceiptGrammar::PairedReferenceListing &&
      role_columns.size() != r.selected_column_roles.size()) {
    return refused();
  }
  const std::size_t rows = r.row_dispositions.size();
  if (rows < 1 || rows > kMaxRows) return refused();
  // The headings were held only against the general limit so far; now they must lie within this
  // sheet.
  if (std::ranges::any_of(r.header_rows, [&](std::uint64_t h) { return h > rows; })) return refused();
  for (std::size_t i = 0; i < rows; ++i) {
    const RowDisposition& d = r.row_dispositions[i];
    // Ties row numbers to positions without gaps or repeats. This is what lets the grammar checks
    // find row n at index n - 1.
    if (d.row != i + 1) return refused();
    if (std::ranges::find(rules->dispositions, std::string_view(d.disposition)) == rules->dispositions.end()) {
      return refused();
    }
    if (d.disposition == "preamble" && (!d.description || text::is_blank(*d.description))) return refused();
    if (d.disposition == "posting") {
      // After this every posting row has a filled journal id, which check_paired_listing
      // dereferences without asking again.
      if (!d.journal_id || text::is_blank(*d.journal_id)) return refused();
      checked.posting_rows_by_journal[*d.journal_id].insert(d.row);
    }
  }
  if (checked.posting_rows_by_journal.empty()) return refused();
  // Preamble, title or metadata rows may come before it, but the first heading in the map must be
  // the receipt's headerRow.
  const auto first_heading = std::ranges::find_if(r.row_dispositions, [](const RowDisposition& d) {
    return d.disposition == "heading" || d.disposition == "postingHeader";
  });
  if (first_heading == r.row_dispositions.end() || first_heading->row != r.header_row) return refused();

  // Called on the spot so that the switch yields one result. The return after the switch covers a
  // grammar value that none of the cases handles.
  Result<void, CommandError> grammar_check = [&] {
    switch (checked.grammar) {
      case ReceiptGrammar::PairedReferenceListing: return check_paired_listing(checked);
      case ReceiptGrammar::FlatDocumentRegister: return check_flat_register(checked);
      case ReceiptGrammar::HierarchicalBatchListing: return check_batch_listing(checked);
    }
    return refuse_receipt();
  }();
  if (!grammar_check) return fail(std::move(grammar_check).error());
  // Compared only when a format was given: a flatDocumentRegister receipt under format6 is
  // refused, one without a format is not.
  if (report_format && *report_format != rules->report_format) return refused();
  return std::optional<CheckedReceipt>(std::move(checked));
}

// Two absent texts are equal, but an absent one differs from an empty one.
bool same_optional_text(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

}  // namespace

// A success with a filled optional carries a checked version 2 receipt. A success with an empty
// one means there is none to use, either because no receipt was needed or because a version 1
// receipt held, so callers must tell the two apart.
ReceiptCheck check_receipt_evidence(bool version_2_envelope, const std::optional<std::string>& report_format,
                                    const std::optional<json::Value>& receipt_evidence, bool line_evidence) {
  // Null stands for no receipt at all. A receipt that is there but is no object, such as a JSON
  // null, keeps a pointer and has no known version, so it is refused and not taken as absent.
  const json::Value* evidence = receipt_evidence ? &*receipt_evidence : nullptr;
  const bool is_object = evidence != nullptr && evidence->is_object();
  const std::optional<std::uint64_t> read_version = is_object ? whole_number(evidence->find("version")) : std::nullopt;
  const bool version_known = read_version.has_value();
  const std::uint64_t version = read_version.value_or(0);
  // Two of the report formats, either of two version 2 keys, or line evidence each call for
  // version 2. A receipt marked version 1 that has a grammar key is thus refused and not let
  // through by the shorter check.
  const bool demands_version_2 =
      (report_format && (*report_format == "format5" || *report_format == "format6")) ||
      (is_object && (evidence->find("grammar") != nullptr || evidence->find("rowDispositions") != nullptr)) ||
      line_evidence;
  const auto refused = [] { return ReceiptCheck(fail(sample_evidence_mismatch())); };

  if (demands_version_2) {
    // A known version implies that evidence is an object, so the dereference never meets a null.
    if (version_2_envelope && version_known && version == 2) return check_version_2(report_format, *evidence);
    return refused();
  }
  if (evidence != nullptr && !version_known) return refused();
  if (evidence == nullptr) {
    // A version 2 envelope must bring a receipt; an older one may come without.
    if (version_2_envelope) return refused();
    return std::optional<CheckedReceipt>();
  }
  if (version == 1) {
    if (!version_1_holds(*evidence)) return refused();
    return std::optional<CheckedReceipt>();
  }
  if (version == 2 && version_2_envelope) return check_version_2(report_format, *evidence);
  return refused();
}

// Expects the common rules to have run: rows are numbered without gaps, posting rows have a
// journal id and the role names are collected.
Result<void, CommandError> check_paired_listing(CheckedReceipt& checked) {
  const ReceiptV2& r = checked.receipt;
  if (r.grouping != "reference") return refuse_receipt();
  if (r.header_rows.size() != 2 && r.header_rows.size() != 3) return refuse_receipt();
  if (!has_all(checked.role_names, {"reference", "account", "exclusive", "tax", "contraAccount", "batchId"})) {
    return refuse_receipt();
  }
  // Gathers only as many headings as headerRows lists. With headerRows 5 and 6, the headings 5, 6
  // and 40 hold, since a later repeat is not compared, while 5, 7 and 40 do not.
  std::vector<std::uint64_t> headings;
  for (const RowDisposition& d : r.row_dispositions) {
    if (headings.size() == r.header_rows.size()) break;
    if (d.disposition == "heading") headings.push_back(d.row);
  }
  if (headings != r.header_rows) return refuse_receipt();
  // Number of namespace labels among the roles; each adds one part to the journal key.
  const std::size_t n = present_namespace_labels(checked.role_names).size();

  const auto& rows = r.row_dispositions;
  for (const RowDisposition& d : rows) {
    if (d.disposition == "continuationMetadata") {
      // On row 1, d.row - 1 is 0, so a relatedRow of 0 would match and the lookup below would run
      // before the start of the list; hence the separate test for 0.
      if (!d.related_row || *d.related_row == 0 || *d.related_row != d.row - 1) return refuse_receipt();
      const RowDisposition& posting = rows[*d.related_row - 1];
      if (posting.disposition != "posting" || posting.related_row != d.row ||
          !same_optional_text(posting.journal_id, d.journal_id)) {
        return refuse_receipt();
      }
    } else if (d.disposition == "posting") {
      // The bound is tested before the lookup, so a posting on the last row, which has no row
      // after it, is refused. Testing the link from both sides makes the pairs exact, with no row
      // shared or left over.
      if (!d.related_row || *d.related_row != d.row + 1 || *d.related_row > rows.size()) return refuse_receipt();
      const RowDisposition& continuation = rows[*d.related_row - 1];
      if (continuation.disposition != "continuationMetadata" || continuation.related_row != d.row ||
          !same_optional_text(continuation.journal_id, d.journal_id)) {
        return refuse_receipt();
      }
      // With n labels the id must parse into n + 1 filled parts, so two labels need three. Without
      // labels it stays unparsed.
      if (n > 0) {
        const auto key = parse_journal_key(*d.journal_id);
        if (!key || key->size() != n + 1) return refuse_receipt();
        if (std::ranges::any_of(*key, [](const std::string& part) { return text::is_blank(part); })) return refuse_receipt();
      }
    }
  }
  return ok();
}

Result<void, CommandError> check_flat_register(CheckedReceipt& checked) {
  const ReceiptV2& r = checked.receipt;
  const auto& roles = checked.role_names;
  if (r.grouping != "documentNumber" || r.header_rows.size() != 1) return refuse_receipt();
  if (r.header_row > r.row_dispositions.size() || r.row_dispositions[r.header_row - 1].disposition != "heading") {
    return refuse_receipt();
  }
  if (!has_all(roles, {"documentNo", "entryNo", "accountNo", "postingDate"})) return refuse_receipt();
  // Amounts come from signedAmount or from debit and credit together. The line after refuses a
  // lone debit or credit even beside signedAmount.
  if (!has(roles, "signedAmount") && !has_all(roles, {"debit", "credit"})) return refuse_receipt();
  if (has(roles, "debit") != has(roles, "credit")) return refuse_receipt();

  // The order is binding: groupingFields and the parts of each journal key must follow it.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFields{{{"documentNo", "Document No"},
                                                                                  {"sourceCode", "Source Code"},
                                                                                  {"book", "Book"},
                                                                                  {"series", "Series"},
                                                                                  {"fiscalYear", "Fiscal Year"}}};
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    // Document No is always expected, the others only if their role was used. Roles for sourceCode
    // and fiscalYear give Document No, Source Code, Fiscal Year.
    if (i == 0 || has(roles, kFields[i].first)) expected.emplace_back(kFields[i].second);
  }
  const std::vector<std::string> fields = r.grouping_fields.value_or(std::vector<std::string>{});
  if (fields != expected) return refuse_receipt();
  if (!r.source_code_counts) return refuse_receipt();

  // An absent value (a blank Source Code cell) is a key of its own, apart from every text.
  std::map<std::optional<std::string>, std::uint64_t> declared;
  for (const SourceCodeCount& count : *r.source_code_counts) {
    // A count of 0 is refused, and so is a second count for the same value.
    if (count.row_count < 1 || !declared.emplace(count.value, count.row_count).second) return refuse_receipt();
  }
  const auto source_code = std::ranges::find(fields, std::string_view("Source Code"));
  const bool grouped_by_source_code = source_code != fields.end();
  // Equals fields.size() when Source Code is not among the fields, so it may serve as an index
  // only if grouped_by_source_code is true.
  const auto s = static_cast<std::size_t>(source_code - fields.begin());
  std::map<std::optional<std::string>, std::uint64_t> computed;
  for (const auto& [identity, posting_rows] : checked.posting_rows_by_journal) {
    const auto key = parse_journal_key(identity);
    // As fields holds at least Document No, equal sizes mean the key is not empty and front() has
    // an element.
    if (!key || key->size() != fields.size() || text::is_blank(key->front())) return refuse_receipt();
    for (std::size_t i = 0; i < key->size(); ++i) {
      if (fields[i] != "Source Code" && text::is_blank((*key)[i])) return refuse_receipt();
    }
    if (grouped_by_source_code) {
      const std::string& value = (*key)[s];
      // An empty part counts as the absent value; a part of blanks stays a text of its own. Rows
      // add up over journals: two with 3 and 2 posting rows under one code give 5.
      computed[value.empty() ? std::nullopt : std::optional<std::string>(value)] += posting_rows.size();
    }
  }
  // Whole maps are compared, so a code missing on either side or a differing count is refused.
  // Without grouping by Source Code no counts may be declared at all.
  if (grouped_by_source_code ? declared != computed : !declared.empty()) return refuse_receipt();
  return ok();
}

}  // namespace ledvik::records_review
