/*
 * Gathers one set of evidence texts from normalized fields, falling back to a second field or a
 * fixed text where the preferred one is absent.
 */
#include "ledvik/sample_planning/import/trust/unit_evidence.hpp"

namespace ledvik::sample_planning {

UnitEvidenceTexts unit_evidence_text(const NormalizedFields& f) {
  UnitEvidenceTexts t;
  t.currency = f.currency ? *f.currency : std::string("Source currency");
  t.account = f.account_code ? f.account_code : f.account_name;
  t.reference = f.document_number ? f.document_number : f.journal_number.to_optional();
  // The list order is the preference: a posting date counts only when no transaction date is held.
  for (DateRole role : {DateRole::Transaction, DateRole::Posting, DateRole::Document}) {
    if (auto at = f.dates.find(role); at != f.dates.end()) {
      t.transaction_date = at->second;
      break;
    }
  }
  t.description = f.description;
  return t;
}

}  // namespace ledvik::sample_planning
