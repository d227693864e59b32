/*
 * Checks the sentences people see, first from explain and plain_file_message on items written as
 * JSON, then through read_ageing and summary. The catalogue test runs each template against one
 * shared sample item, while the table of cases pins exact wording and fallbacks. The ReadAgeing
 * fixture gives each test its own folder, so the file tests go through the real engine without
 * sharing files.
 */
#include "api/reasons.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "api/reading.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Value;

// Sets the path alone and leaves the other request fields at their defaults; a test that needs a
// reviewed context adds it afterwards.
ReportRequest request_for(std::filesystem::path path) {
  ReportRequest request;
  request.path = std::move(path);
  return request;
}

// Text that does not parse gives a default Value instead of stopping the test, so a mistake in a
// literal shows up later, as a wrong sentence or field.
Value parse(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  return value ? *value : Value();
}

// The marker text stands in for a missing field, so a comparison fails with something readable and
// no null pointer is followed.
Value at(const Value& value, std::string_view name) {
  const Value* found = value.find(name);
  return found == nullptr ? Value("(absent)") : *found;
}

// An item carrying every field a template names.
Value sample_item(std::string_view code) {
  const Value fields = parse(R"({"row": 7, "cell": "C7", "columns": "E", "column": "D", "days": 45,
      "cached": "100", "calculated": "110", "computed": "90", "reported": "100", "side": "receivables",
      "account_id": "A001", "cells": ["B4", "B9"], "stored": "42", "text": ["Amounts in R'000"], "factor": 1000,
      "dates": ["2026-03-31", "2026-02-28"], "currencies": ["ZAR", "USD"], "sides": ["receivables", "payables"],
      "factors": [1000, 1000000], "bound": "0.01", "from": "receivables", "to": "payables", "as_of": "2026-03-31",
      "currency": "ZAR", "value": "XYZ", "count": 3, "first displayed code": "00042", "sources": ["title", "footer"],
      "date_order": "DMY", "message": "Its own words."})");
  json::Object item;
  if (const json::Object* all = fields.as_object()) item = *all;
  // The code is set last, on a copy of the shared fields, so the same sample serves each template.
  item.insert_or_assign("code", Value(code));
  return Value(std::move(item));
}

// Guards the table as a whole: no code appears twice, and each sentence can be built from the
// sample.
TEST(ReasonCatalogue, HoldsEveryCodeOnceAndFillsFromASample) {
  const auto catalogue = reason_catalogue();
  std::set<std::string_view> codes;
  std::size_t reviews = 0;
  for (const ReasonTemplate& entry : catalogue) {
    SCOPED_TRACE(std::string(entry.code));
    EXPECT_TRUE(codes.insert(entry.code).second);
    if (entry.kind == ReasonKind::review) ++reviews;
    const std::string sentence = explain(sample_item(entry.code));
    // Code words with a full stop are what explain returns when a known template cannot be filled,
    // so equality here means a field is missing from the sample or misspelt in the template.
    EXPECT_NE(sentence, code_words(entry.code) + ".");
    // A brace left in the sentence would mean a placeholder reached the reader unfilled.
    EXPECT_EQ(sentence.find('{'), std::string::npos) << sentence;
    EXPECT_TRUE(sentence.ends_with(".") || sentence.ends_with(")")) << sentence;
  }
  // Both totals are fixed by hand, so adding or removing a row means changing them along with the
  // size of kCatalogue.
  EXPECT_EQ(catalogue.size(), 70U);
  EXPECT_EQ(reviews, 52U);
}

TEST(Explain, FillsFallsBackAndNeverHides) {
  struct Case {
    const char* item;
    const char* sentence;
  };
  const Case cases[] = {
      {R"({"code": "ROW_TOTAL_MISMATCH", "row": 7, "computed": "90", "reported": "100"})",
       "On row 7 the buckets add to 90 but the total shows 100. Check that row."},
      {R"({"code": "SOME_NEW_CODE"})", "Some new code. Check the file."},
      {R"({"row": 3})", "Unknown. Check the file."},
      {R"({"code": "ROW_TOTAL_MISMATCH"})", "Row total mismatch."},
      {R"({"code": "FORMULA_CACHE_MISSING", "row": 12})",
       "Cell row 12 is a formula with no saved value. Open and save the workbook in Excel, then try again."},
      {R"({"code": "FORMULA_CACHE_MISSING"})",
       "Cell the file is a formula with no saved value. Open and save the workbook in Excel, then try again."},
      {R"({"code": "UNMAPPED_AMOUNT_COLUMN"})",
       "Column one or more columns holds amounts but is not an age bucket or the total. Check what that column is."},
      {R"({"code": "AS_OF_NOT_CORROBORATED"})", "The as-at date could not be confirmed. Check it."},
      {R"({"code": "DATE_ORDER_PROVEN_BY_BUCKETS"})", "Date order proven by buckets."},
      {R"({"code": "AS_OF_CORROBORATED", "as_of": "2026-03-31", "sources": ["title", "footer"]})",
       "The as-at date 2026-03-31 was found away from its label and confirmed by: title, footer."},
      {R"({"code": "SCALE_NOTE_FOUND", "factor": 1000, "text": ["Amounts in R'000", "R'000", "third"]})",
       "The report says amounts are in thousands (Amounts in R'000; R'000). Totals tie at any scale, so the reader "
       "will not multiply on its own. Confirm the scale to have it applied, or re-export in rand."},
      {R"({"code": "SCALE_NOTE_FOUND", "factor": 7, "text": ["x7"]})",
       "The report says amounts are in a scaled unit (x7). Totals tie at any scale, so the reader will not multiply "
       "on its own. Confirm the scale to have it applied, or re-export in rand."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(explain(parse(c.item)), c.sentence);
  }
}

// The first two messages carry text after the known prefix, which the plain wording drops. The
// third has no entry and must come back word for word.
TEST(PlainFileMessage, RewordsKnownStopsOnly) {
  EXPECT_EQ(plain_file_message("No unambiguous ageing header found in sheet Sheet1"),
            "No row of column headings with age buckets (Current, 30 Days, ...) and a Total column was found. Check "
            "that this is an age analysis and that the headings are on one row.");
  EXPECT_EQ(plain_file_message("Requested sheet not found: Debtors"), "The sheet you chose is not in this workbook.");
  EXPECT_EQ(plain_file_message("Tabs in a print file: columns cannot be measured"),
            "Tabs in a print file: columns cannot be measured");
}

// Files written into a fresh folder for one test.
class ReadAgeing : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the six X characters in place, so the pattern must be a
    // writable string, and it holds the folder's path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ageing-api-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the path is returned. Binary mode keeps the line ends exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path folder_;
};

// Only the Total heading carries the scale marker, while the figures tie as printed: 100.00 +
// 50.00 = 150.00 on the row, and the Total line repeats it. The confirmed scale is thus the one
// thing left to refuse.
constexpr const char* kScaledTotalOnly =
    "Age analysis as at 31 March 2026\n"
    "Customer,Current,30 Days,Total (R'000)\n"
    "Acme,100.00,50.00,150.00\n"
    "Total,100.00,50.00,150.00\n";

// Follows a refused confirmation through the prefix check in read_ageing, so it also fails if the
// engine's wording drifts away from kReviewedPrefixes.
TEST_F(ReadAgeing, AWrongReviewedScaleIsOneInvalidReviewedReason) {
  ReportRequest request = request_for(write("scaled.csv", kScaledTotalOnly));
  request.reviewed_context = parse(R"({"scale": 1000})");
  const AgeingResult result = read_ageing(request);
  EXPECT_EQ(result.status, "review_required");
  ASSERT_EQ(result.reasons.size(), 1U);
  EXPECT_EQ(result.reasons[0].code, "INVALID_REVIEWED");
  EXPECT_TRUE(result.reasons[0].message.starts_with(
      "The reviewed confirmation is not valid: The reviewed scale does not match"))
      << result.reasons[0].message;
  // Would fail on a doubled full stop, which is what without_trailing_stops prevents.
  EXPECT_TRUE(result.reasons[0].message.ends_with("amount column."));
  EXPECT_TRUE(result.records.empty());
  EXPECT_EQ(at(result.raw, "status"), Value("review_required"));
}

// The print file's message has no plain wording, so the reason, its detail and the raw record must
// all hold the same text. The absent file stops earlier, at the open probe, and shows the system's
// own description.
TEST_F(ReadAgeing, FileStopsKeepOrRewordTheEngineMessage) {
  const AgeingResult print = read_ageing(request_for(write("aged.prn",
                                                        "Code  Name        Current   30 Days     Total\n"
                                                        "A001  Acme           1.00      2.00      3.00\n")));
  ASSERT_EQ(print.reasons.size(), 1U);
  EXPECT_EQ(print.reasons[0].code, "FILE_NOT_READABLE");
  EXPECT_EQ(Value(print.reasons[0].message), at(print.reasons[0].detail, "engine_message"));
  EXPECT_EQ(Value(print.reasons[0].message), at(print.raw, "message"));

  const AgeingResult missing = read_ageing(request_for(folder_ / "absent.csv"));
  ASSERT_EQ(missing.reasons.size(), 1U);
  EXPECT_EQ(missing.reasons[0].message, "The file could not be opened: No such file or directory.");
  EXPECT_EQ(missing.source_file, "absent.csv");
}

// Builds results by hand, so only summary is under test. The repeated sentence gives one bullet,
// and order of first sight is kept.
TEST_F(ReadAgeing, SummaryListsEachReviewMessageOnce) {
  AgeingResult result;
  result.status = "review_required";
  result.source_file = "aged.csv";
  result.reasons = {{"MISSING_PARTY", "Row 3 is odd.", {}}, {"MISSING_PARTY", "Row 3 is odd.", {}},
                    {"NO_RECORDS", "None.", {}}};
  EXPECT_EQ(summary(result), "aged.csv: needs review \u2014\n  \u2022 Row 3 is odd.\n  \u2022 None.");

  AgeingResult reconciled;
  reconciled.status = "reconciled";
  reconciled.source_file = "plain.csv";
  // Only the number of records matters to summary, so two blank ones are enough for "2". The side
  // is left unset on purpose to reach "unknown-side".
  reconciled.records = json::Array(2);
  reconciled.net_total = ExactDecimal::parse("150.00");
  reconciled.as_of = "2026-03-31";
  reconciled.currency = "ZAR";
  EXPECT_EQ(summary(reconciled),
            "plain.csv: reconciled \u2014 2 unknown-side rows, net 150.00, as at 2026-03-31, currency ZAR.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
