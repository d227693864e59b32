/*
 * Pins the edges of the shared value rules, mostly by pairing the last accepted value with the
 * first refused one. The cases call the functions directly, without a receipt or a packet. Refused
 * sums are also checked for their error code, because callers pass that refusal on.
 */
#include "journal_receipt/value_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(EvidenceValueRules, CalendarDates) {
  for (const char* yes : {"2024-02-29", "2000-02-29", "0001-01-01", "9999-12-31", "2023-04-30"}) {
    EXPECT_TRUE(is_calendar_date(yes)) << yes;
  }
  // `+024-01-01` has the right length and separators, so only the digit check refuses it. 1900 is
  // no leap year, while 2000 above is.
  for (const char* no : {"2023-02-29", "2024-2-09", "0000-01-01", "2024-13-01", "2024-01-00", "1900-02-29",
                         "2024-01-01T00:00", "2024-04-31", "2024/01/01", "+024-01-01", " 2024-01-1", ""}) {
    EXPECT_FALSE(is_calendar_date(no)) << no;
  }
}

TEST(EvidenceValueRules, JournalKeys) {
  EXPECT_EQ(parse_journal_key(R"(["1","0001"])"), (std::vector<std::string>{"1", "0001"}));
  // Escapes are decoded, an empty part is kept, and white space around the array is accepted.
  EXPECT_EQ(parse_journal_key(" [\"a\\u0041\", \"\"]\n"), (std::vector<std::string>{"aA", ""}));
  // An empty array is a key of no parts, distinct from no key at all.
  EXPECT_EQ(parse_journal_key("[]"), std::vector<std::string>{});
  for (const char* no : {"", "  ", R"("R1")", "R1", R"({"a":"b"})", R"(["a",1])", R"(["a"] x)", R"(["a"],)",
                         R"([["a"]])", R"(["a",null])"}) {
    EXPECT_FALSE(parse_journal_key(no).has_value()) << no;
  }
}

TEST(EvidenceValueRules, NamespaceLabels) {
  EXPECT_EQ(present_namespace_labels({"fiscal year", "reference", "book"}),
            (std::vector<std::string>{"book", "fiscal year"}));
  // Labels match by exact spelling, including the space and the lower case.
  EXPECT_TRUE(present_namespace_labels({"fiscalYear"}).empty());
  EXPECT_EQ(present_namespace_labels({"series", "Book"}), (std::vector<std::string>{"series"}));
}

TEST(EvidenceValueRules, SafeCentSums) {
  EXPECT_EQ(add_safe_cents(9'007'199'254'740'990, 1).value(), 9'007'199'254'740'991);
  EXPECT_EQ(add_safe_cents(-9'007'199'254'740'991, 0).value(), -9'007'199'254'740'991);
  const auto refused = [](std::int64_t a, std::int64_t b) {
    const auto sum = add_safe_cents(a, b);
    return !sum.has_value() && sum.error().code == "SAMPLE_JSON_READ_FAILED";
  };
  EXPECT_TRUE(refused(9'007'199'254'740'991, 1));
  EXPECT_TRUE(refused(-9'007'199'254'740'991, -1));
  EXPECT_TRUE(refused(INT64_MAX, 1));  // overflow, not a wrapped sum
  EXPECT_TRUE(refused(INT64_MIN, -1));
  EXPECT_TRUE(refused(0, INT64_MAX));
}

TEST(EvidenceValueRules, SourceRowClaimsAndSets) {
  RowSet rows;
  EXPECT_FALSE(claim_source_row(rows, 14));
  // The second claim reports the duplicate and leaves the set as it was.
  EXPECT_TRUE(claim_source_row(rows, 14));
  EXPECT_EQ(rows, RowSet{14});
  EXPECT_TRUE(same_row_set(RowSet{14, 15}, RowSet{15, 14}));
  EXPECT_FALSE(same_row_set(RowSet{14, 15}, RowSet{14, 15, 16}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
