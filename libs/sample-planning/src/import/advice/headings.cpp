/*
 * Maps column headings, in English or Afrikaans, to canonical field names, and compares account
 * codes. canonical_heading_field first rules out headings that cannot match, then folds the rest
 * with heading_key and looks the result up in a fixed table. The table's keys must be in the form
 * heading_key produces, or they can never match.
 */
#include "ledvik/sample_planning/import/advice/headings.hpp"

#include <array>
#include <utility>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning {

namespace {

using Synonym = std::pair<std::string_view, std::string_view>;

// Keys hold lower-case ASCII letters and digits only. Several keys may share a field, but a key
// should appear once, since the lookup stops at the first match.
constexpr std::array<Synonym, 70> synonyms{{
    {"date", "date"}, {"datum", "date"}, {"postingdate", "date"}, {"documentdate", "date"},
    {"transactiondate", "date"}, {"transaksiedatum", "date"},
    {"dr", "debit"}, {"debit", "debit"}, {"debiet", "debit"}, {"debitamount", "debit"},
    {"cr", "credit"}, {"credit", "credit"}, {"krediet", "credit"}, {"creditamount", "credit"},
    {"value", "amount"}, {"amount", "amount"}, {"bedrag", "amount"}, {"signedamount", "amount"},
    {"dc", "debit_credit_indicator"}, {"indicator", "debit_credit_indicator"},
    {"debitcredit", "debit_credit_indicator"},
    {"saldo", "running_balance"}, {"balance", "running_balance"}, {"cumulative", "running_balance"},
    {"lopendesaldo", "running_balance"}, {"runningbalance", "running_balance"},
    {"cumulativebalance", "running_balance"},
    {"journal", "journal_number"}, {"joernaal", "journal_number"}, {"journalno", "journal_number"},
    {"journalnumber", "journal_number"},
    {"invoice", "document_number"}, {"document", "document_number"}, {"dokument", "document_number"},
    {"documentno", "document_number"}, {"invoicenumber", "document_number"},
    {"documentnumber", "document_number"},
    {"lot", "batch_number"}, {"batch", "batch_number"}, {"batchno", "batch_number"},
    {"batchnumber", "batch_number"},
    {"details", "description"}, {"narrative", "description"}, {"beskrywing", "description"},
    {"omskrywing", "description"}, {"description", "description"},
    {"account", "account_code"}, {"rekening", "account_code"}, {"glaccount", "account_code"},
    {"accountcode", "account_code"},
    {"accountname", "account_name"}, {"accountdesc", "account_name"}, {"rekeningnaam", "account_name"},
    {"accountdescription", "account_name"},
    {"reference", "reference"}, {"verwysing", "reference"}, {"referencenumber", "reference"},
    {"type", "source_type"}, {"tipe", "source_type"}, {"entrytype", "source_type"},
    {"sourcetype", "source_type"}, {"transactiontype", "source_type"},
    {"contra", "counterparty"}, {"contraacc", "counterparty"}, {"counterparty", "counterparty"},
    {"contraaccount", "counterparty"},
    {"cc", "cost_centre"}, {"costcentre", "cost_centre"}, {"costcenter", "cost_centre"},
    {"kostesentrum", "cost_centre"},
}};

}  // namespace

// Drops a closing bracketed remark, then everything but ASCII letters and digits: "Amount (ZAR)"
// becomes "amount" and "D/C" becomes "dc". Accented letters are dropped, not converted.
std::string heading_key(std::string_view heading) {
  std::string_view t = text::trim_white_space(heading);
  if (t.find('(') != std::string_view::npos && !t.empty() && t.back() == ')') {
    const std::size_t open = t.rfind('(');
    // A heading that is nothing but a bracketed remark, such as "(ZAR)", has no key.
    if (open == 0) return {};
    t = t.substr(0, open);
  }
  std::string key;
  for (char c : t) {
    const char lower = text::ascii_lower(c);
    if (text::is_ascii_digit(lower) || (lower >= 'a' && lower <= 'z')) key.push_back(lower);
  }
  return key;
}

namespace {
// The longest folded key of the table: a heading that folds to more can name
// no field, so its folding stops there.
constexpr std::size_t longest_key = 18;
}  // namespace

std::optional<std::string_view> canonical_heading_field(std::string_view heading) {
  // The shortcut is limited to headings without "(", because heading_key may cut a bracketed part
  // away, and its characters must not count towards the length.
  if (heading.find('(') == std::string_view::npos) {
    std::size_t letters = 0;
    bool any_letter = false;
    for (char c : heading) {
      if (text::is_ascii_alphanumeric(c) && ++letters > longest_key) return std::nullopt;
      any_letter = any_letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    // Every key of the table holds letters: a number or a date names no field.
    if (!any_letter) return std::nullopt;
  }
  const std::string key = heading_key(heading);
  if (key.empty()) return std::nullopt;
  for (const auto& [k, field] : synonyms) {
    // The returned view points into the static table, so it stays valid after the heading is gone.
    if (k == key) return field;
  }
  return std::nullopt;
}

// Counts keys, not distinct fields.
std::size_t heading_synonym_count() noexcept { return synonyms.size(); }

// Only entry_code is folded here; folded_code must already have been folded with the same
// literal_identity setting. An entry without a code matches nothing, not even an empty
// folded_code.
bool account_code_matches(bool literal_identity, std::string_view folded_code,
                          const std::optional<std::string>& entry_code) {
  if (!entry_code) return false;
  return text::fold_match_text(*entry_code, literal_identity) == folded_code;
}

}  // namespace ledvik::sample_planning
