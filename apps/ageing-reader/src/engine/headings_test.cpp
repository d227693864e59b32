/*
 * Checks how heading texts become ageing buckets and how a grid's header row, bucket columns and
 * total column are found. Cells are built by two small helpers, then passed to `bucket_definition`
 * on their own or to `detect_headers` as a whole grid. Where detection succeeds, the header result
 * feeds the later checks: its buckets and total column go into `apply_older_guard`, and the
 * buckets go into `older_bucket_warnings`. Rows and columns count from 0 throughout, and buckets
 * are looked up by column index, so the first bucket after a customer column sits at 1.
 */
#include "engine/headings.hpp"

#include <gtest/gtest.h>

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

CellValue t(const char* text) { return CellValue{std::string(text)}; }

// Builds a grid from literals. An empty literal becomes an empty cell rather than an empty text,
// so a blank amount such as Acme's 60 Days reaches the detector as a cell with no value.
Rows grid(std::initializer_list<std::initializer_list<const char*>> rows) {
  Rows out;
  for (const auto& row : rows) {
    Row cells;
    for (const char* cell : row) {
      if (*cell == '\0') {
        cells.emplace_back(std::monostate{});
      } else {
        cells.emplace_back(std::string(cell));
      }
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// Each row gives a heading and the kind and day bounds it must produce. Both bounds are inclusive:
// "90 Days+" starts at 90 while "Over 90" starts at 91, and "31-60" keeps 31 and 60. A reversed
// range such as "60-30" gives no bucket at all.
TEST(BucketDefinition, ReadsEachHeadingForm) {
  struct Case {
    const char* heading;
    const char* kind;  // "" for no bucket
    // An absent bound means open on that side, or no day range at all, as for "30 Days", which is
    // kept as a published label without bounds.
    std::optional<std::int64_t> min_days;
    std::optional<std::int64_t> max_days;
  };
  const std::vector<Case> cases = {
      {"Current", "current", std::nullopt, 0},
      {"Huidig", "current", std::nullopt, 0},
      {"30 Days", "published_label", std::nullopt, std::nullopt},
      {"60 Days", "published_label", std::nullopt, std::nullopt},
      {"30", "published_label", std::nullopt, std::nullopt},
      {"90 Days+", "days", 90, std::nullopt},
      {"Over 90", "days", 91, std::nullopt},
      {"90+", "days", 90, std::nullopt},
      {"120 Days & Older", "days", 120, std::nullopt},
      {"31-60", "days", 31, 60},
      {"31 \u2013 60 days", "days", 31, 60},
      {"Days 1 to 30 overdue", "days", 1, 30},
      {"60-30", "", std::nullopt, std::nullopt},
      {"Older", "older_month", std::nullopt, std::nullopt},
      {"Over", "older_month", std::nullopt, std::nullopt},
      {"Older than Apr 2026", "older_month", std::nullopt, std::nullopt},
      {"Period 2", "published_label", std::nullopt, std::nullopt},
      {"< 1 month", "published_label", std::nullopt, std::nullopt},
      {"Unallocated", "other", std::nullopt, std::nullopt},
      {"Current (R'000)", "current", std::nullopt, 0},
      {"Mrt 2026", "", std::nullopt, std::nullopt},
      {"Customer", "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the heading in any failure, since the cases share the same assertions.
    SCOPED_TRACE(c.heading);
    const auto definition = bucket_definition(t(c.heading));
    if (*c.kind == '\0') {
      EXPECT_FALSE(definition.has_value());
      continue;
    }
    // Stops the test here when there is no bucket, because the lines below dereference the
    // optional.
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ(definition->kind, c.kind);
    EXPECT_EQ(definition->min_days, c.min_days);
    EXPECT_EQ(definition->max_days, c.max_days);
    // The label keeps the heading as written, so "Current (R'000)" is not shortened even though
    // its kind is plain "current".
    EXPECT_EQ(definition->label, c.heading);
  }
  // Only the type of the cell differs from the "30" case above: as text it is a published label,
  // as a number it is no heading.
  EXPECT_FALSE(bucket_definition(CellValue{WholeNumber{ExactDecimal::from_integer(30)}}).has_value());
}

// A month heading covers the first to the last day of that month, with short and long names giving
// the same dates.
TEST(BucketDefinition, ReadsEnglishMonthsAsTheirCalendarMonth) {
  for (const char* heading : {"Mar 2026", "March 2026"}) {
    SCOPED_TRACE(heading);
    const auto month = bucket_definition(t(heading));
    ASSERT_TRUE(month.has_value());
    EXPECT_EQ(month->kind, "month");
    EXPECT_EQ(month->start, Date::from_ymd(2026, 3, 1));
    EXPECT_EQ(month->end, Date::from_ymd(2026, 3, 31));
  }
  // A leap year, so the end must be worked out from the year: 29 February, not 28.
  const auto february = bucket_definition(t("Feb 2024"));
  ASSERT_TRUE(february.has_value());
  EXPECT_EQ(february->end, Date::from_ymd(2024, 2, 29));
}

TEST(DetectHeaders, FindsBucketsAndTotalOfASummary) {
  const Rows rows = grid({{"Aged debtors at 30 June 2026"},
                          {"Customer", "Current", "30 Days", "60 Days", "90 Days+", "Total"},
                          {"Acme", "10", "20", "", "5", "35"}});
  auto headers = detect_headers(rows);
  ASSERT_TRUE(headers.has_value()) << headers.error().message;
  // The title in row 0 is passed over, and with a one-row heading the first and last header rows
  // are the same.
  EXPECT_EQ(headers->header_row, 1u);
  EXPECT_EQ(headers->last_header_row, 1u);
  // Index 5, the sixth column. The total is held apart from the four buckets in columns 1 to 4.
  EXPECT_EQ(column_letters(headers->total_column), "F");
  EXPECT_FALSE(headers->detailed);
  ASSERT_EQ(headers->buckets.size(), 4u);
  EXPECT_EQ(headers->buckets.at(1).kind, "current");
  EXPECT_EQ(headers->buckets.at(2).kind, "published_label");
  EXPECT_EQ(headers->buckets.at(3).kind, "published_label");
  EXPECT_EQ(headers->buckets.at(4).kind, "days");
  EXPECT_EQ(headers->buckets.at(4).min_days, 90);
  EXPECT_EQ(headers->labels.at(0), "Customer");
}

TEST(DetectHeaders, ReadsAHeadingSplitOverTwoRows) {
  // '30' over "Days": the upper row carries the buckets.
  const Rows rows = grid({{"Customer", "Current", "30", "60", "Total"},
                          {"", "", "Days", "Days", ""},
                          {"Acme", "10", "20", "5", "35"}});
  auto headers = detect_headers(rows);
  ASSERT_TRUE(headers.has_value()) << headers.error().message;
  EXPECT_EQ(headers->header_row, 0u);
  // Current, 30 and 60 count once each; the "Days" cells underneath add no buckets of their own.
  EXPECT_EQ(headers->buckets.size(), 3u);
  EXPECT_EQ(headers->buckets.at(2).kind, "published_label");
  EXPECT_EQ(headers->total_column, 4u);
}

TEST(DetectHeaders, TellsADetailedLayoutFromItsDocumentDates) {
  const Rows detailed = grid({{"Customer", "Invoice", "Doc Date", "Due Date", "Current", "30 Days", "Total"},
                              {"Acme", "INV1", "2026-05-01", "2026-05-31", "10", "", "10"}});
  auto headers = detect_headers(detailed);
  ASSERT_TRUE(headers.has_value()) << headers.error().message;
  EXPECT_TRUE(headers->detailed);
  // No data rows here, and a due date without a document date, so the headings alone must be
  // enough to mark the layout as detailed.
  const Rows by_due_date = grid({{"Customer", "Invoice", "Due Date", "Current", "30 Days", "Total"}});
  auto due = detect_headers(by_due_date);
  ASSERT_TRUE(due.has_value());
  EXPECT_TRUE(due->detailed);
}

// With two candidate totals, the rows decide. Acme's buckets give 10 + 20 = 30, which matches
// Balance and not Total at 31; Bester agrees with both and so settles nothing.
TEST(DetectHeaders, KeepsOnlyTheTotalThatCasts) {
  // Balance equals the buckets on every row; Total does not.
  const Rows one = grid({{"Customer", "Current", "30 Days", "Balance", "Total"},
                         {"Acme", "10", "20", "30", "31"},
                         {"Bester", "1,000.00", "", "1,000.00", "1,000.00"}});
  auto headers = detect_headers(one);
  ASSERT_TRUE(headers.has_value()) << headers.error().message;
  EXPECT_EQ(column_letters(headers->total_column), "D");
  // The rejected Total must not turn up as a third bucket.
  EXPECT_EQ(headers->buckets.size(), 2u);

  // Three ways the rows fail to single out one total: both columns match 30, neither does, or
  // there are no rows to compare. All must be refused with the same message.
  const Rows both = grid({{"Customer", "Current", "30 Days", "Balance", "Total"}, {"Acme", "10", "20", "30", "30"}});
  const Rows neither = grid({{"Customer", "Current", "30 Days", "Balance", "Total"}, {"Acme", "10", "20", "3", "4"}});
  const Rows none_compared = grid({{"Customer", "Current", "30 Days", "Balance", "Total"}});
  for (const Rows* rows : {&both, &neither, &none_compared}) {
    auto refused = detect_headers(*rows);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Multiple total columns require explicit resolution");
  }
}

TEST(DetectHeaders, RefusesAGridWithoutAnAgeingHeading) {
  // In turn: no ageing headings, a single bucket, two buckets without a total, and an empty grid.
  for (const Rows& rows : {grid({{"Customer", "Amount"}, {"Acme", "10"}}),
                           grid({{"Customer", "Current", "Total"}}),  // one bucket only
                           grid({{"Customer", "Current", "30 Days"}}), Rows{}}) {
    auto refused = detect_headers(rows);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "No unambiguous ageing header found");
  }
}

// "Older" has a meaning only relative to the dated buckets before it, so it keeps its kind only as
// the last bucket, left of the total.
TEST(OlderGuard, KeepsOlderOnlyWhereItIsTheLastBucket) {
  const Rows last = grid({{"Customer", "Apr 2026", "Mar 2026", "Older", "Total"}});
  auto headers = detect_headers(last);
  ASSERT_TRUE(headers.has_value()) << headers.error().message;
  // A copy, because the guard changes the buckets it is given; the detected ones are needed
  // unchanged further down.
  auto buckets = headers->buckets;
  EXPECT_TRUE(apply_older_guard(buckets, headers->total_column).empty());
  EXPECT_EQ(buckets.at(3).kind, "older_month");

  const Rows middle = grid({{"Customer", "Apr 2026", "Older", "Mar 2026", "Total"}});
  auto middle_headers = detect_headers(middle);
  ASSERT_TRUE(middle_headers.has_value());
  auto middle_buckets = middle_headers->buckets;
  // The guard returns the letters of the demoted columns, here C for index 2, and rewrites that
  // bucket as a published label without day bounds.
  EXPECT_EQ(apply_older_guard(middle_buckets, middle_headers->total_column), std::vector<std::string>{"C"});
  EXPECT_EQ(middle_buckets.at(2).kind, "published_label");
  EXPECT_FALSE(middle_buckets.at(2).min_days.has_value());
  // Takes the detected buckets, not the guarded copy, together with the demoted columns.
  const auto warnings = older_bucket_warnings(middle_headers->buckets, {"C"});
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], (Issue{"OLDER_BUCKET_NOT_LAST", {{"columns", "C"}}}));
  EXPECT_EQ(warnings[1], (Issue{"OLDER_BUCKET_NOT_LAST", {{"columns", "C"}}}));
  EXPECT_TRUE(older_bucket_warnings(headers->buckets, {}).empty());

  // Older right of the total, or with nothing dated before it, is demoted too.
  for (const Rows& rows : {grid({{"Customer", "Current", "30 Days", "Total", "Older"}}),
                           grid({{"Customer", "Current", "Older", "Total"}})}) {
    auto found = detect_headers(rows);
    ASSERT_TRUE(found.has_value()) << found.error().message;
    auto demoted = found->buckets;
    EXPECT_EQ(apply_older_guard(demoted, found->total_column).size(), 1u);
  }
}

// Headings are compared by this key, so spacing, case, unit suffixes, stray marks and full-width
// letters must not make two equal headings differ.
TEST(HeadingKey, DropsUnitsMarksAndCase) {
  EXPECT_EQ(heading_key(t("  TOTAL  (R) ")), "total");
  EXPECT_EQ(heading_key(t("Balance*.")), "balance");
  EXPECT_EQ(heading_key(t("Amount Due R'000")), "amount due");
  EXPECT_EQ(heading_key(t("\uFF34otal")), "total");  // full-width letter
  EXPECT_EQ(column_letters(0), "A");
  // Z to AA is where the letters go from one to two.
  EXPECT_EQ(column_letters(25), "Z");
  EXPECT_EQ(column_letters(26), "AA");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
