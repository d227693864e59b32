/*
 * Sums what a cleaned general ledger moved on the accounts of one paper and words a single notice
 * about the outcome. The paper's codes are first reduced to a map from folded key to kept code,
 * and an empty map is answered as "missing" before a file is opened. Records are then looked up by
 * the same folded key and added to their code's total. Both public entry points end in that same
 * summing step; the one taking a path first turns a refused read into a "missing" result with its
 * sentence.
 */
#include "paper_ledger/ledger_tie.hpp"

#include <map>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

namespace {

namespace interchange = core::interchange;

// A member's text read as an exact decimal; empty or not a decimal is zero.
Decimal amount_or_zero(const std::optional<std::string>& text) {
  if (!text) return Decimal();
  // Trimming comes before parsing, so " 30 " counts as 30 rather than falling to zero.
  auto value = Decimal::parse(text::trim_white_space(*text));
  return value ? *value : Decimal();
}

// The record's movement: the as-shown pair when either side is given,
// otherwise its signed amount.
Decimal movement(const WireRecord& record) {
  if (record.debit_as_shown || record.credit_as_shown) {
    // An absent side counts as zero, so a credit of "30" alone moves 0 - 30 = -30. Once either
    // side is present the signed amount is ignored, even when both sides read as zero.
    auto difference = amount_or_zero(record.debit_as_shown).checked_sub(amount_or_zero(record.credit_as_shown));
    return difference ? *difference : Decimal();
  }
  return amount_or_zero(record.signed_amount);
}

// The paper's codes and the ledger's must both pass through here, or the lookup between them finds
// nothing.
std::string match_key(std::string_view code) { return text::fold_match_text(code, text::MatchFold::Compact); }

struct KeptCode {
  std::string code;
  // Place in the paper's own order, counted from zero, because the map holding these sorts by key.
  std::size_t order = 0;
};

struct Entry {
  std::string name;
  Decimal total;
};

LedgerTieResult missing(std::string notice) {
  LedgerTieResult result;
  result.notice = std::move(notice);
  result.source = "missing";
  return result;
}

// The paper's codes trimmed, blanks dropped and one per key, first text kept.
std::map<std::string, KeptCode> kept_codes(const std::vector<std::string>& codes) {
  std::map<std::string, KeptCode> kept;
  for (const std::string& given : codes) {
    const std::string_view code = text::trim_white_space(given);
    if (code.empty()) continue;
    // The size is taken before the insertion and a repeated key inserts nothing, so the orders run
    // from 0 without gaps. Given "1000", "4000/01", "400001", "9999", the orders are 0, 1, none
    // (same key as 4000/01) and 2.
    kept.try_emplace(match_key(code), KeptCode{std::string(code), kept.size()});
  }
  return kept;
}

LedgerTieResult tie_kept(const CleanedLedgerFile& ledger, const std::map<std::string, KeptCode>& kept) {
  std::map<std::string, Entry> entries;  // by the kept code's text
  for (const WireRecord& record : ledger.records) {
    const auto found = kept.find(match_key(record.account_code));
    if (found == kept.end()) continue;
    auto [at, fresh] = entries.try_emplace(found->second.code, Entry{record.account_name, Decimal()});
    // The first matching record may have had no name; a later one fills it, and a name once set
    // stays.
    if (!fresh && at->second.name.empty()) at->second.name = record.account_name;
    // Beyond exact decimals the sum stands as it was; no ledger comes near.
    if (auto sum = at->second.total.checked_add(movement(record))) at->second.total = *sum;
  }

  LedgerTieResult result;
  result.source = "cleaned-gl";
  std::vector<const KeptCode*> order(kept.size());
  // The orders are unique and below the size, so no slot is left null. The pointers refer into the
  // map, which the caller keeps alive.
  for (const auto& [key, code] : kept) order[code.order] = &code;
  for (const KeptCode* code : order) {
    const auto entry = entries.find(code->code);
    // A code without records is left out, while one whose records net to zero is still listed.
    if (entry == entries.end()) continue;
    result.accounts.push_back({code->code, entry->second.name, entry->second.total.to_text()});
  }
  if (ledger.summary) {
    // These figures are the file's own summary, not derived from the records summed above.
    result.balanced = ledger.summary->balanced;
    result.debit_total = ledger.summary->debit_total;
    result.credit_total = ledger.summary->credit_total;
  }
  // An unset balance does not equal false, so a ledger without a summary takes the ordinary
  // sentence below.
  if (result.balanced == false) {
    result.notice = "The cleaned general ledger does not balance.";
    if (result.debit_total && result.credit_total) {
      result.notice += " Debits " + *result.debit_total + " against credits " + *result.credit_total + ".";
    }
    result.notice +=
        " Ledger moved is still the cleaned ledger for these accounts, but the source is not balanced — resolve it "
        "in Ledger Tidy before concluding.";
  } else {
    result.notice = "Ledger moved is the cleaned general ledger for these accounts — the same tie the Planner "
                    "already proved.";
  }
  result.notice += check_interchange_amount_basis(ledger);
  return result;
}

}  // namespace

std::string ledger_tie_refusal_notice(LedgerRefusal refusal) {
  switch (refusal) {
    case LedgerRefusal::Missing:
      return "There is no cleaned general ledger in this client's folder. Run Ledger Tidy first so it writes "
             "cleaned-gl.interchange.json here, or import the trial balance as before.";
    case LedgerRefusal::Unreadable: return "The cleaned general ledger in this folder could not be read.";
    case LedgerRefusal::Version:
      // Version 3 is read too; the sentence names the first two as it always has.
      return "That file has an unsupported interchange version. This statement-paper GL lookup supports " +
             std::string(interchange::version_plain) + " or " + std::string(interchange::version_dates) + ".";
    case LedgerRefusal::Signed:
      return "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped "
             "or relabelled.";
    case LedgerRefusal::Qualified:
      return "This Ledger Tidy file is not an explicit ZAR or LCY as-shown pair. Statement-paper lookup does not "
             "convert it or substitute a source-currency amount; saved ledger figures are historical only.";
  }
  // A value that no case names gives an empty notice.
  return {};
}

LedgerTieResult tie_ledger(const CleanedLedgerFile& ledger, const std::vector<std::string>& codes) {
  const auto kept = kept_codes(codes);
  if (kept.empty()) return missing(std::string(no_account_codes_notice));
  return tie_kept(ledger, kept);
}

LedgerTieResult tie_paper_accounts(const std::filesystem::path& path, const std::vector<std::string>& codes) {
  const auto kept = kept_codes(codes);
  if (kept.empty()) return missing(std::string(no_account_codes_notice));
  auto read = read_cleaned_ledger_interchange(path);
  if (!read) return missing(ledger_tie_refusal_notice(read.error()));
  return tie_kept(*read->file, kept);
}

}  // namespace ledvik::workpapers
