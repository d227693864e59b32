/*
 * Builds the JSON document of a new workbook from the inside out. Each nested record starts as a
 * set of zero amounts, gets its members that are not zero, and is then moved into the record that
 * holds it, ending with the document itself. The member names have to match those the rule tables
 * in workbook_files.cpp judge, because the document is read back through them.
 */
#include "files/default_document.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace ledvik::tax_return_builder {

namespace {

// Whole numbers are held as the reader holds them (unsigned), so a document
// read back from its file equals the one built.
json::Object zeros(std::initializer_list<const char*> names) {
  json::Object out;
  // The explicit unsigned type matters: a plain 0 is a signed int and would not be held the way
  // the reader holds it.
  for (const char* name : names) out.insert_or_assign(name, json::Value(std::uint64_t{0}));
  return out;
}

}  // namespace

json::Value default_workbook_document(std::string_view entity_name) {
  json::Object loss = zeros({"recognisedAssessedLossAmount", "recognisedDta", "unrecognisedAssessedLossAmount",
                             "unrecognisedDta", "openingRecognisedAssessedLossAmount", "openingRecognisedDta",
                             "openingUnrecognisedAssessedLossAmount", "openingUnrecognisedDta",
                             "reconEffectOfUnrecognisedDta"});
  loss.insert_or_assign("recognitionOption", "review_required");
  loss.insert_or_assign("preparerNote", "");

  json::Object cgt = zeros({"accountingProfitOnDisposal", "accountingLossOnDisposal", "netCapitalGain", "netCapitalLoss"});
  cgt.insert_or_assign("inclusionRate", std::uint64_t{80});

  json::Object farming = zeros({"farmingIncome", "farmingOperatingExpenses",
                                "otherFarmingDeductionsBeforeLimitedCapitalDevelopment",
                                "unlimitedCapitalDevelopmentDeductions", "currentYearLimitedCapitalDevelopmentIncurred",
                                "broughtForwardQualifyingBalance"});
  farming.insert_or_assign("useAllowedDeduction", false);
  json::Object development = zeros({"openingBalance", "currentYearAdditions", "utilisedCurrentYear"});
  development.insert_or_assign("farmingLimit", std::move(farming));

  json::Object current = zeros({"accountingProfit", "assessedLossBroughtForward"});
  // loss, cgt and development are moved from here on, so anything still to be added to them has to
  // be added above.
  current.insert_or_assign("assessedLossDeferredTax", std::move(loss));
  current.insert_or_assign("cgt", std::move(cgt));
  current.insert_or_assign("capitalDevelopment", std::move(development));
  // An empty list still satisfies the rule for a list of records and gives rows_fault no rows to
  // judge.
  current.insert_or_assign("permanentDifferences", json::Array{});
  current.insert_or_assign("temporaryDifferences", json::Array{});
  current.insert_or_assign("taxBalance", zeros({"openingTaxBalance", "interest", "priorYearRefundOrPayment",
                                                "priorYearBalance", "provisional1", "provisional2", "withholdingTax"}));

  json::Object deferred;
  deferred.insert_or_assign("items", json::Array{});

  json::Object document;
  document.insert_or_assign("disclaimerAccepted", true);
  document.insert_or_assign("setupComplete", true);
  // The name is copied, so the document does not depend on the caller's view. It is stored as
  // given; build_workbook_record trims it for the summary, where a blank name becomes Demo.
  document.insert_or_assign("companyName", std::string(entity_name));
  document.insert_or_assign("responsiblePerson", "");
  // A fixed text, not taken from the clock. build_workbook_record also copies it into
  // year_of_assessment.
  document.insert_or_assign("financialYearEnd", "2026-02-28");
  document.insert_or_assign("taxRate", std::uint64_t{27});
  document.insert_or_assign("currentPage", "current");
  document.insert_or_assign("currentTax", std::move(current));
  document.insert_or_assign("deferredTax", std::move(deferred));
  return document;
}

}  // namespace ledvik::tax_return_builder
