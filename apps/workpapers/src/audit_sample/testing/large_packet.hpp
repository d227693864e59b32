/*
 * Builds the JSON text of a revenue sample packet in memory by joining raw string pieces, with no
 * JSON writer and so no escaping. large_packet_text writes the shared head and calls
 * large_packet_side for each side, giving the second side item numbers that follow on from the
 * first side's.
 */
#pragma once
// The benchmarks' large audit-sample packet: a plain two-sided revenue
// packet of Acme (Pty) Ltd, 2025-02-28, with `items_per_side` selected items
// a side, account evidence and run provenance on each side.

#include <string>

namespace ledvik::workpapers::testing {

// `name` goes into the text unescaped, so it must hold no quote or backslash. `first` only numbers
// the items; the account totals stay the same however many items are asked for.
inline std::string large_packet_side(const std::string& name, int first, int items) {
  std::string text = R"({"side":")" + name + R"(","workbook":{"project":{"projectId":"revenue-project",)"
                     R"("entityName":"Acme (Pty) Ltd","financialYearEnd":"2025-02-28","reviewer":"CD"},)"
                     R"("selectionMemo":{"runId":"run-)" + name + R"(","seed":"0f1e2d3c","method":"mus",)"
                     R"("musDerivation":{"samplingInterval":"2500.00"},"materiality":"50000",)"
                     R"("performanceMateriality":"37500"},"plainSummary":{"preparer":"AB"},)"
                     R"("completeness":{"accounts":[{"accountCode":"4000","materialDebits":"0",)"
                     R"("materialCredits":"1250000.00","nonMaterialDebits":"0","nonMaterialCredits":"0",)"
                     R"("trialBalance":"-1250000.00","outcome":"agrees"}],"recon":{"agrees":true}},)"
                     R"("selectedItems":[)";
  for (int i = 0; i < items; ++i) {
    if (i != 0) text += ',';
    // With first 3 and i 2 the item is S5, P5 and INV5, and its amount is 1002.50.
    const std::string n = std::to_string(first + i);
    text += R"({"selectedItemId":"S)" + n + R"(","populationItemId":"P)" + n +
            R"(","selectionMethod":"monetary_unit","amount":")" + std::to_string(1000 + i) +
            R"(.50","transactionDate":"2025-02-14","account":"4000","reference":"INV)" + n +
            R"(","description":"Invoice )" + n + R"( to customer"})";
  }
  return text + "]}}";
}

// With items_per_side 3, Debits takes numbers 0 to 2 and Credits 3 to 5, so no item id occurs
// twice.
inline std::string large_packet_text(int items_per_side) {
  return R"({"schema":"ledvik.auditSample.v1","destination":"revenue","accountCodes":["4000"],)"
         R"("sides":[)" + large_packet_side("Debits", 0, items_per_side) + "," +
         large_packet_side("Credits", items_per_side, items_per_side) + "]}";
}

}  // namespace ledvik::workpapers::testing
