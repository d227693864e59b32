/*
 * Builds JSON snapshot texts by joining strings: cells go into rows, the selection and a header
 * cell go into a shared head, and `source_text` or `draft_text` adds the revision, the rows and
 * the closing brace. Nothing is escaped, so arguments must already be valid inside JSON.
 */
#pragma once
// Small snapshot texts the record tests, the fuzz target's seeds and the
// benchmark build on.

#include <string>

namespace ledvik::engagement_setup::opening_balance::fixtures {

// Has the length of a SHA-256 digest in hex, but is not computed from the snapshot it stands in.
inline const std::string kFingerprint(64, 'a');

// `raw_member` is pasted right after the closing quote of `formatted`, so it must be empty or
// begin with a comma.
inline std::string cell_text(int row, int column, const std::string& formatted,
                             const std::string& raw_member) {
  // One letter names the column, so `column` must be 1 to 26: row 2, column 3 gives "C2".
  std::string address = std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row);
  return R"({"address":")" + address + R"(","rowNumber":)" + std::to_string(row) +
         R"(,"columnNumber":)" + std::to_string(column) + R"(,"formatted":")" + formatted +
         "\"" + raw_member + R"(,"hasCachedValue":true})";
}

inline std::string selection_text() {
  return R"({"role":"priorAuditedClosing","provider":"caseware","sheetName":"TB",)"
         R"("balanceDate":"2024-02-29","reportDate":null,"headerRow":1,"firstDataRow":2,)"
         R"("codeColumn":1,"descriptionColumn":2,"combinedColumn":null,)"
         R"("signedBalanceColumn":3,"debitColumn":null,"creditColumn":null,)"
         R"("blankAsZero":false,"dashAsZero":true,"confirmed":true})";
}

inline std::string row_text(int row, const std::string& disposition) {
  return R"({"id":")" + kFingerprint + ":TB:" + std::to_string(row) +
         R"(","sourceRowNumber":)" + std::to_string(row) + R"(,"cells":[)" +
         cell_text(row, 1, "1000", R"(,"raw":"1000","cellType":"s")") + "," +
         cell_text(row, 3, "12.50", R"(,"raw":12.5,"cellType":"n")") +
         R"(],"accountCode":"1000","description":"Bank","amount":"12.50","issues":[],)"
         R"("disposition":")" + disposition + R"(","confidence":"high"})";
}

// Leaves the object open for the caller to finish. `revision_member` comes without a comma, as one
// is written before it.
inline std::string snapshot_head(const std::string& revision_member) {
  return R"({"role":"priorAuditedClosing","auditStatus":"audited","basename":"tb.xlsx",)"
         R"("byteFingerprint":")" + kFingerprint + R"(","selectionFingerprint":")" + kFingerprint +
         "\"," + revision_member + R"(,"selection":)" + selection_text() + R"(,"headerCells":[)" +
         cell_text(1, 1, "Account", R"(,"raw":"Account","cellType":"s")") +
         R"(],"scope":"completeLedger","profitRepresentation":"nominalAccounts",)"
         R"("closingBasis":"unclosed")";
}

inline std::string source_text() {
  return snapshot_head(R"("sourceRevision":1)") + R"(,"acceptedTotal":"12.50","rows":[)" +
         row_text(2, "accepted") + "]}";
}

// Has no acceptedTotal, because the draft schema refuses members it does not list.
inline std::string draft_text() {
  return snapshot_head(R"("reviewRevision":0)") + R"(,"rows":[)" + row_text(2, "unresolved") +
         "]}";
}

}  // namespace ledvik::engagement_setup::opening_balance::fixtures
