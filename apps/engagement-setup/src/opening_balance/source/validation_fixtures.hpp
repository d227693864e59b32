/*
 * Builds complete snapshot records in memory that agree with themselves, the accepted total with
 * the rows and the rows with their cells. The client source is the base; the CaseWare source
 * overwrites parts of it, and a draft is copied from either. Tests take a fresh object and change
 * it, so a value altered here moves the starting point of the cases built on it.
 */
#pragma once
// Confirmed sources that pass the whole-snapshot validation, for the tests of
// the validation itself and of the setup paper that holds them: a client
// comparative of two accounts and a CaseWare working trial balance, both at
// 2024-02-29.

#include <string>

#include "opening_balance/caseware_source/caseware_fixtures.hpp"
#include "opening_balance/source/layout_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance::fixtures {

// Tests edit this text by searching for fragments such as "headerRow":1, so spacing and spelling
// must stay exactly as written.
inline const std::string kClientSelection = R"({"role":"clientOpeningComparative","provider":"client",
  "sheetName":"TB","balanceDate":"2024-02-29","reportDate":null,"headerRow":1,"firstDataRow":2,
  "codeColumn":1,"descriptionColumn":2,"combinedColumn":null,"signedBalanceColumn":3,
  "debitColumn":null,"creditColumn":null,"blankAsZero":false,"dashAsZero":false,"confirmed":true})";

inline std::string client_account(int n, const std::string& code, const std::string& name, const std::string& amount,
                           const std::string& disposition = "accepted", const std::string& more = "") {
  const std::string r = std::to_string(n);
  return row(n, {text("A" + r, code), text("B" + r, name), number("C" + r, amount, amount)}, code, name,
                amount, disposition, "[]", more);
}

// 100.5 less 50.5 gives the total of 50, and the amount cells hold the same values as the rows,
// which the precise layout rules compare.
inline PriorSource client_source() {
  PriorSource s;
  s.role = "clientOpeningComparative";
  s.audit_status = "unaudited";
  s.basename = "Client TB.xlsx";
  s.byte_fingerprint = std::string(64, 'a');
  s.selection_fingerprint = std::string(64, 'B');
  s.source_revision = 1;
  s.selection = selection(kClientSelection);
  s.header_cells = cells({text("A1", "Account"), text("B1", "Description"), text("C1", "Balance")});
  s.scope = "completeLedger";
  s.profit_representation = "nominalAccounts";
  s.closing_basis = "unclosed";
  s.accepted_total = "50";
  s.rows = rows({client_account(2, "1000", "Bank", "100.5"), client_account(3, "2000", "Creditors", "-50.5")});
  return s;
}

// Scope, fingerprints, revision and closing basis stay those of the client source, so a change
// there reaches this one too.
inline PriorSource caseware_source() {
  PriorSource s = client_source();
  s.role = "priorAuditedClosing";
  s.audit_status = "audited";
  s.basename = "WTB.xlsx";
  s.selection = selection(kCasewareSelection);
  s.header_cells = caseware_header();
  s.rows = Caseware().read();
  s.accepted_total = "270";
  s.precision_version = 1;
  s.caseware_precision_context = caseware_context();
  return s;
}

// Leaves out the accepted total and the source revision; the draft's own revision comes from the
// caller and bounds the revisions of its corrections.
inline PriorReviewDraft draft_of(const PriorSource& s, std::uint64_t review_revision = 1) {
  PriorReviewDraft d;
  d.caseware_precision_context = s.caseware_precision_context;
  d.precision_version = s.precision_version;
  d.role = s.role;
  d.audit_status = s.audit_status;
  d.basename = s.basename;
  d.byte_fingerprint = s.byte_fingerprint;
  d.selection_fingerprint = s.selection_fingerprint;
  d.review_revision = review_revision;
  d.selection = s.selection;
  d.header_cells = s.header_cells;
  d.scope = s.scope;
  d.profit_representation = s.profit_representation;
  d.closing_basis = s.closing_basis;
  d.rows = s.rows;
  return d;
}

}  // namespace ledvik::engagement_setup::opening_balance::fixtures
