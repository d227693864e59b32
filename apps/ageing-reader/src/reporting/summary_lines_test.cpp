/*
 * Feeds one JSON report through `summary_lines` and compares the whole output, so wording, order
 * and fallbacks are all pinned; a second call with a limit of 1 checks the cut.
 */
#include "reporting/summary_lines.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(SummaryLines, DescribesTheReadingTheLongestBalancesAndTheComparison) {
  // The records are chosen for their order and gaps: A1 with 100.00 comes before an uncoded
  // -200.00, so sorting by magnitude must swap them, and C1 must drop out because its threshold is
  // not met. Nulls in `document_id`, `exact_days` and `movement` exercise the fallback words, and
  // the second issue has no row.
  auto report = json::read_strict_json_value(R"({"source_file": "aged.csv", "status": "review_required",
      "record_count": 3, "net_total": "600.00", "currency": "ZAR", "as_of": "2026-03-31", "ageing_basis": "due_date",
      "analysis_summary": {"threshold_days": 90, "qualifying_records": 2, "uncertain_records": 1,
        "positive_amount": "300.00", "credit_amount": "-5.00", "source_labelled_related_party_candidates": 0},
      "records": [
        {"account_id": "A1", "name": "Acme", "document_id": null, "sheet": "S", "row": 4,
         "age_analysis": {"threshold_met": true, "known_long_amount": "100.00", "exact_days": null}},
        {"account_id": null, "name": "Beta", "document_id": "INV9", "sheet": "S", "row": 5,
         "age_analysis": {"threshold_met": true, "known_long_amount": "-200.00", "exact_days": 120}},
        {"account_id": "C1", "name": "Cee", "document_id": null, "sheet": "S", "row": 6,
         "age_analysis": {"threshold_met": false, "known_long_amount": "0", "exact_days": null}}],
      "warnings": [{"code": "AGE_BASIS_UNKNOWN"}], "issues": [{"code": "MISSING_PARTY", "row": 7}, {"code": "NO_REPORT_CONTROL"}],
      "comparison": {"status": "comparison_prepared", "prior_as_of": "2025-03-31",
        "accounts": [{"account_id": "A1", "match_status": "exact_code_match", "movement": "-700", "flags": ["balance_direction_changed"]},
                     {"account_id": "B1", "match_status": "new_to_current_report", "movement": null, "flags": []}]}})");
  ASSERT_TRUE(report) << report.error();
  const std::vector<std::string> expected = {
      "aged.csv: review_required",
      "Records: 3, signed net 600.00 ZAR",
      "As at 2026-03-31, ageing basis due_date",
      "At least 90 days on the stated basis: 2 records",
      "Known older positive amount 300.00, older credits -5.00",
      "Threshold unresolved: 1 records; related-party source-group candidates: 0",
      "[no code] | Beta | INV9 | -200.00 | 120 days | S row 5",
      "A1 | Acme | summary | 100.00 | reported bucket bounds | S row 4",
      "Warning: AGE_BASIS_UNKNOWN",
      "Review: MISSING_PARTY at row 7",
      "Review: NO_REPORT_CONTROL",
      "Comparison: comparison_prepared, prior as at 2025-03-31",
      "A1 | exact_code_match | -700 | balance_direction_changed",
      "B1 | new_to_current_report | no movement | no flags",
      "Comparison matches exact account codes; new/absent refers only to the supplied reports.",
  };
  // The default limit of 10 is above the two matching records and two accounts, so nothing is cut
  // here.
  EXPECT_EQ(summary_lines(*report), expected);
  const auto short_lines = summary_lines(*report, 1);
  // Six heading lines fill indexes 0 to 5, so index 6 is the largest record. With a limit of 1 the
  // A1 line goes, and the first warning moves up from index 8 to 7.
  EXPECT_EQ(short_lines[6], expected[6]);
  EXPECT_EQ(short_lines[7], "Warning: AGE_BASIS_UNKNOWN");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
