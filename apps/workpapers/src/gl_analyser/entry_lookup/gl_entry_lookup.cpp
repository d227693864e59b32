/*
 * Finds the legs by scanning the file's own records, and takes the other side and the reversal
 * from the analysed ledger. analyse_gl_entry_at trims the reference, reads and analyses the file,
 * then hands both forms to analyse_gl_entry_in. Each early exit still returns a GlEntryAnalysis
 * with a notice.
 */
#include "gl_analyser/entry_lookup/gl_entry_lookup.hpp"

#include <set>

#include "gl_analyser/posting_view/posting_view.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers {

std::string entry_lookup_refusal_notice(LedgerRefusal refusal) {
  if (refusal == LedgerRefusal::Qualified) {
    return "This Ledger Tidy file is not an explicit ZAR or LCY as-shown pair. Statement-paper lookup does not "
           "convert it or substitute a source-currency amount; keep the original JSON.";
  }
  return ledger_refusal_message(refusal);
}

GlEntryAnalysis analyse_gl_entry_in(const CleanedLedgerFile& file, const AnalysedLedger& ledger,
                                    std::string_view reference) {
  GlEntryAnalysis out;
  out.reference = std::string(reference);
  std::set<std::string> date_roles;
  for (const WireRecord& record : file.records) {
    // Only the record's side is trimmed here, so a padded `reference` would match nothing. A
    // record's " INV-7 " matches "INV-7".
    if (!record.reference || text::trim_white_space(*record.reference) != reference) continue;
    auto [debit, credit] = derive_posting_sides(record);
    out.legs.push_back(GlEntryLeg{record.account_code, record.account_name, record.date.value_or(""),
                                  record.description.value_or(""), std::move(debit), std::move(credit)});
    if (record.date_role) date_roles.insert(*record.date_role);
  }
  if (out.legs.empty()) out.notice = "No posting in the cleaned general ledger uses reference " + out.reference + ".";
  else if (out.legs.size() == 1) out.notice = "Only this posting uses that reference, so there is no other leg.";
  else out.notice = "These postings share reference " + out.reference + ".";
  // Records without a role are not counted: two "posting" legs and one with none still give the
  // sentence, while "posting" with "document" gives no sentence.
  if (date_roles.size() == 1) {
    out.notice += " Dates shown are " + *date_roles.begin() + " dates, as mapped in Ledger Tidy.";
  }
  out.notice += check_interchange_amount_basis(file);
  if (out.legs.empty()) return out;
  // A record can match without the ledger holding a group for its reference; the answer then has
  // legs only. The emptiness check guards front().
  const auto group = ledger.reference_groups.find(out.reference);
  if (group == ledger.reference_groups.end() || group->second.empty()) return out;
  if (auto view = build_posting_view(ledger, ledger.postings[group->second.front()].posting_id)) {
    out.contra = std::move(view->contra);
    out.reversal = std::move(view->reversal);
  }
  return out;
}

GlEntryAnalysis analyse_gl_entry_at(const std::filesystem::path& path, std::string_view reference) {
  const std::string_view trimmed = text::trim_white_space(reference);
  // Answered before the file is read, so a blank reference gets this notice even where no ledger
  // exists.
  if (trimmed.empty()) return GlEntryAnalysis{std::string(no_reference_notice), "", {}, {}, {}};
  auto read = read_cleaned_ledger_interchange(path);
  if (!read) return GlEntryAnalysis{entry_lookup_refusal_notice(read.error()), std::string(trimmed), {}, {}, {}};
  const std::shared_ptr<const AnalysedLedger> ledger = analyse_interchange(path, *read);
  return analyse_gl_entry_in(*read->file, *ledger, trimmed);
}

}  // namespace ledvik::workpapers
