/*
 * Appends string pieces in the order the stored paper nests them: the heading, one bucket of
 * journals, then the receipt and the revision. Ids, row numbers and amounts come from the loop
 * counters, so repeated calls give the same text. The keys have to match the record schemas, since
 * a missing required key makes the paper reader refuse the text.
 */
#pragma once
// For the benchmarks: the text of a large stored paper, 2,000 journals of
// 10 lines each with their line evidence and a receipt of 250,000 rows, at
// revision 3.

#include <string>

namespace ledvik::records_review {

inline std::string bench_paper_text() {
  std::string text =
      R"({"reference":"10.70","title":"Journals","auditRisk":"Override","assertions":"Occurrence",)"
      R"("performedOn":"2025-03-01","system":{"listingStatus":"obtained","posters":[],"discussedWith":"",)"
      R"("discussedCapacity":"","routineTypes":[],"documentedPolicy":true,"narrativeOverride":""},)"
      R"("procedures":[],"journals":{"buckets":[{"bucket":"material","journals":[)";
  // 2,000 journals of 10 lines each.
  for (int j = 0; j < 2000; ++j) {
    if (j != 0) text += ',';
    const std::string id = std::to_string(j);
    text += R"({"id":"J)" + id + R"(","documentNo":"D)" + id + R"(","postingDate":"2025-02-28","userId":"clerk","lines":[)";
    for (int l = 0; l < 10; ++l) {
      if (l != 0) text += ',';
      text += R"({"postingDate":"2025-02-28","sourceCode":"GJ","documentNo":"D)" + id +
              R"(","accountNo":"4000/)" + std::to_string(l) + R"(","description":"Month-end accrual",)"
              R"("userId":"clerk","debit":")" + std::to_string(l * 1000 + j) + R"(.50","credit":"0.00",)"
              R"("sourceProvenance":{"sourceRow":)" + std::to_string(j * 10 + l + 2) +
              R"(,"flatRegisterEvidence":{"documentNo":"D)" + id + R"(","entryNo":")" + std::to_string(l) +
              R"(","signedAmountCents":)" + std::to_string(l * 100000 + j * 100 + 50) +
              R"(,"namespaceValues":[{"field":"Book","value":"GL"}]}}})";
    }
    text += R"(],"balanced":true,"ticks":["agreed"],"comment":""})";
  }
  text += R"(]}],"sourceFileName":"sample.json","importedAt":"2025-03-01","routineCount":12,"sourceReceipt":{"rows":[)";
  for (int r = 0; r < 250000; ++r) {
    if (r != 0) text += ',';
    text += R"({"row":)" + std::to_string(r + 2) + R"(,"account":"4000","amountCents":)" + std::to_string(r * 7) +
            R"(,"text":"posting row"})";
  }
  text += R"(]}},"revision":3})";
  return text;
}

}  // namespace ledvik::records_review
