/*
 * Checks the lease result records by reading JSON text, writing it back and comparing the exact
 * bytes, or by comparing the exact refusal with its column. Small builders put the input and
 * expected texts together from shared fragments, so each case spells out just the part it varies.
 * Helpers return either the written form or the refusal as one string, which lets good and bad
 * input share a table. The last test covers the portfolio reporting writers, which have no read
 * step here and are driven by hand on an open JSON object.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/records/lease_result.hpp"
#include "engine/records/portfolio_reporting.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// 89 characters long, and the expected columns below count on it. After the 18 characters of
// `{"classification":` it ends at column 107, so editing it shifts the refusal columns of the
// cases built on it.
constexpr std::string_view kClassification =
    R"({"treatment":"capitalize","frameworkLabel":"IFRS 16","rationale":[],"leaseTermMonths":60})";

// A result holding `members` between its amounts and its lists.
std::string result_text(std::string_view amounts = R"("initialLeaseLiability":150,"initialRouAsset":12.56)",
                        std::string_view more = "", std::string_view amortization = "[]",
                        std::string_view journals = "[]") {
  // Plain concatenation with no JSON checks, so that malformed members can be passed in too. A
  // comma is added after the classification, so `amounts` must not start with one.
  std::string out = R"({"classification":)" + std::string(kClassification) + "," + std::string(amounts);
  // `more` must bring its own leading comma, and the next piece supplies the comma before
  // `amortization`. An empty `more` therefore still leaves valid JSON.
  out += more;
  out += R"(,"amortization":)" + std::string(amortization) + R"(,"journals":)" + std::string(journals);
  // In a raw string `\n` stays a backslash and an n, which is the JSON escape. It reads as a line
  // break and must be written as the same escape again.
  out += R"(,"vatGuidance":"VAT\nline","disclosureNote":"Note","maturityAnalysis":[]})";
  return out;
}

std::string write(const LeaseCalculationResult& result) {
  // Uses the public writer instead of the codec, so the function the rest of the program calls is
  // the one under test.
  r::TextBuffer out;
  auto written = write_lease_calculation_result_json(out, result);
  EXPECT_TRUE(written) << written.error();
  // Taking the bytes needs an rvalue buffer, hence the move; `out` is not used after this.
  return std::move(out).take();
}

// The written form of a read result, or the refusal; a second read and
// write gives the same bytes.
std::string read_and_write(std::string_view text) {
  auto read = read_lease_calculation_result_json(text);
  // A refusal comes back as ordinary text, so the refusal table can use this helper just as the
  // writing table does.
  if (!read) return read.error();
  // `null` input is a successful read holding no result. The marker keeps it apart from both a
  // refusal and written JSON.
  if (!read->has_value()) return "(none)";
  const std::string written = write(**read);
  auto again = read_lease_calculation_result_json(written);
  // An EXPECT does not stop the function, so the same condition is tested again below before the
  // second result is dereferenced.
  EXPECT_TRUE(again && again->has_value()) << written;
  if (again && again->has_value()) {
    // Compares amounts across two spellings: 150 in the first text is written as 150.0 and read
    // again, and both must count as equal.
    EXPECT_EQ(**again, **read);
    EXPECT_EQ(write(**again), written);
  }
  return written;
}

// Ends with a comma, so the amounts follow directly. The classification appears in the same key
// order as in the input, which is also the order of its schema.
constexpr std::string_view kWrittenHead =
    R"({"classification":{"treatment":"capitalize","frameworkLabel":"IFRS 16","rationale":[],"leaseTermMonths":60},)";
constexpr std::string_view kWrittenTail = R"("vatGuidance":"VAT\nline","disclosureNote":"Note","maturityAnalysis":[])";

// Adds the commas between amounts, lists and closing texts itself. A `tail` stands after the last
// fixed member, so it would need its own leading comma.
std::string written_result(std::string_view amounts, std::string_view lists, std::string_view tail = "") {
  return std::string(kWrittenHead) + std::string(amounts) + "," + std::string(lists) + "," +
         std::string(kWrittenTail) + std::string(tail) + "}";
}

// Both lists are required members, so they are written as `[]` even when empty and appear in each
// expected result of the table below.
constexpr std::string_view kEmptyLists = R"("amortization":[],"journals":[])";

// ---- The result ---------------------------------------------------------------------

TEST(LeaseCalculationResultRecord, WritesItsKeysWithTheirPresenceRules) {
  // The texts are owned strings because the builders return temporaries; a view of one would
  // dangle once the table is built. The names are literals and can stay views.
  struct Case {
    std::string_view name;
    std::string text;
    std::string written;
  };
  // Expected texts follow schema order, not input order: `paymentInterval` is given before
  // `periodicRatePercent` but written after it. Whole amounts gain `.0`, so 150 becomes 150.0 and
  // "2.5e2" becomes 250.0. Unknown members such as `futureField` are dropped on reading and so
  // cannot come back.
  const Case cases[] = {
      {"neither allocation nor detail: nine keys, commencement payment 0.0", result_text(),
       written_result(R"("initialLeaseLiability":150.0,"initialRouAsset":12.56,"commencementPayment":0.0)",
                      kEmptyLists)},
      {"null allocation and detail read absent and disappear",
       result_text(R"("initialLeaseLiability":150,"initialRouAsset":12.56)",
                   R"(,"financeChargeAllocation":null,"disclosureDetail":null,"futureField":{"a":1})"),
       written_result(R"("initialLeaseLiability":150.0,"initialRouAsset":12.56,"commencementPayment":0.0)",
                      kEmptyLists)},
      {"amounts as decimal text, plain and with an exponent",
       result_text(R"("initialLeaseLiability":"2.5e2","initialRouAsset":"12.56","commencementPayment":0)"),
       written_result(R"("initialLeaseLiability":250.0,"initialRouAsset":12.56,"commencementPayment":0.0)",
                      kEmptyLists)},
      {"an allocation without annual rate: periodic rate then interval",
       result_text(R"("initialLeaseLiability":150,"initialRouAsset":12.56,"commencementPayment":1000.5)",
                   R"(,"financeChargeAllocation":{"paymentInterval":"quarterly","periodicRatePercent":2.5})"),
       written_result(
           R"("initialLeaseLiability":150.0,"initialRouAsset":12.56,"commencementPayment":1000.5,"financeChargeAllocation":{"periodicRatePercent":2.5,"paymentInterval":"quarterly"})",
           kEmptyLists)},
      {"an allocation with annual rate: three keys",
       result_text(R"("initialLeaseLiability":150,"initialRouAsset":12.56)",
                   R"(,"financeChargeAllocation":{"annualEffectiveRatePercent":10.47,"paymentInterval":"monthly","periodicRatePercent":0.8333})"),
       written_result(
           R"("initialLeaseLiability":150.0,"initialRouAsset":12.56,"commencementPayment":0.0,"financeChargeAllocation":{"periodicRatePercent":0.8333,"annualEffectiveRatePercent":10.47,"paymentInterval":"monthly"})",
           kEmptyLists)},
  };
  for (const Case& c : cases) {
    // Adds the case name to failures inside the loop, including those raised in the helper's own
    // round-trip checks.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_and_write(c.text), c.written);
  }
}

// Looks at the record itself, since the written form would hide how an amount is held: 150 stays
// "150" in the decimal's own text although the JSON writer puts out 150.0.
TEST(LeaseCalculationResultRecord, AmountsKeepTheirExactDecimals) {
  auto read = read_lease_calculation_result_json(result_text());
  // The message asks for the error only when the read failed. The assertion can also fail on a
  // successful read of `null`, where there is no error to show.
  ASSERT_TRUE(read && read->has_value()) << (read ? "" : read.error());
  EXPECT_EQ((*read)->initial_rou_asset.to_text(), "12.56");
  EXPECT_EQ((*read)->initial_lease_liability.to_text(), "150");
  // The default amounts leave out `commencementPayment`, which must read as zero and not be
  // refused as a required amount would be.
  EXPECT_EQ((*read)->commencement_payment, Decimal());
  EXPECT_FALSE((*read)->finance_charge_allocation.has_value());
  EXPECT_FALSE((*read)->disclosure_detail.has_value());
  auto from_exponent = read_lease_calculation_result_json(
      result_text(R"("initialLeaseLiability":"2.5e2","initialRouAsset":12.56)"));
  ASSERT_TRUE(from_exponent && from_exponent->has_value());
  // 2.5e2 is 2.5 times 100. The check is by value, so it does not fix which text form an amount
  // read from an exponent has.
  EXPECT_EQ((*from_exponent)->initial_lease_liability, *Decimal::parse("250"));
  // Null is no result at all, and no allocation.
  auto none = read_lease_calculation_result_json(" null ");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  // The allocation reader accepts a bare `null` too, through the same helper as the whole result.
  // The classification reader below has no such form.
  auto no_allocation = read_finance_charge_allocation_json("null");
  ASSERT_TRUE(no_allocation);
  EXPECT_FALSE(no_allocation->has_value());
  auto allocation = read_finance_charge_allocation_json(R"({"periodicRatePercent":"0.79740","paymentInterval":"annually"})");
  ASSERT_TRUE(allocation && allocation->has_value());
  // The trailing zero must survive: the rate was given as decimal text with five places, and a
  // pass through a binary float would lose it.
  EXPECT_EQ((*allocation)->periodic_rate_percent.to_text(), "0.79740");
  EXPECT_EQ((*allocation)->payment_interval, PaymentInterval::Annually);
  // The literal needs the `x` delimiter because the label ends in `)` followed by a quote, which
  // would close a plain raw string early.
  auto classification = read_classification_result_json(
      R"x({"treatment":"expense","frameworkLabel":"IFRS for SMEs (Section 20)","rationale":["Short-term lease."],"leaseTermMonths":12})x");
  ASSERT_TRUE(classification) << classification.error();
  EXPECT_EQ(classification->treatment, LeaseTreatment::Expense);
  EXPECT_EQ(classification->rationale, std::vector<std::string>{"Short-term lease."});
}

// Pins the exact wording and position of refusals. A changed message, a reordered schema or an
// edit to the shared fragments shows up here.
TEST(LeaseCalculationResultRecord, RefusesInTheReadersWords) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string message;
  };
  // A bad value is reported at its last character: `null` for the commencement payment fills
  // columns 183 to 186, so the refusal says 186. A missing member is noticed at the closing brace
  // of its object, here column 108. A repeated key is refused at the end of its second name,
  // column 157, before its value is read.
  const Case cases[] = {
      {"commencement payment null",
       result_text(R"("initialLeaseLiability":150,"initialRouAsset":12.56,"commencementPayment":null)"),
       "invalid type: null, expected a Decimal type representing a fixed-point number at line 1 column 186"},
      {"treatment with a capital",
       std::string(R"({"classification":{"treatment":"Capitalize"}})"),
       "unknown variant `Capitalize`, expected `capitalize` or `expense` at line 1 column 43"},
      {"interval outside its three",
       result_text(R"("initialLeaseLiability":150,"initialRouAsset":12.56)",
                   R"(,"financeChargeAllocation":{"periodicRatePercent":1,"paymentInterval":"weekly"})"),
       "unknown variant `weekly`, expected one of `monthly`, `quarterly`, `annually` at line 1 column 237"},
      {"a required member missing", R"({"classification":)" + std::string(kClassification) + "}",
       "missing field `initialLeaseLiability` at line 1 column 108"},
      {"a count as text",
       std::string(R"({"classification":{"treatment":"expense","frameworkLabel":"x","rationale":[],"leaseTermMonths":"60"}})"),
       "invalid type: string \"60\", expected u32 at line 1 column 99"},
      {"a decimal text that is no decimal",
       result_text(R"("initialLeaseLiability":"12,5","initialRouAsset":12.56)"),
       "invalid value: string \"12,5\", expected a Decimal type representing a fixed-point number at line 1 "
       "column 138"},
      {"a key twice", result_text(R"("initialLeaseLiability":1,"initialLeaseLiability":2,"initialRouAsset":1)"),
       "duplicate field `initialLeaseLiability` at line 1 column 157"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If a bad text were accepted, the helper would return its written form, so the comparison
    // fails and shows what was read.
    EXPECT_EQ(read_and_write(c.text), c.message);
  }
}

// ---- Rows and journals --------------------------------------------------------------

constexpr std::string_view kRowHead =
    R"("periodLabel":"Mar 2025","openingBalance":10000,"payment":1000,)";
// The figures agree with each other: interest 75.5 plus capital 924.5 is the payment of 1000, and
// 10000 less 924.5 closes at 9075.5. The reader does not need this, as the records check no sums.
constexpr std::string_view kRowAmounts =
    R"("interestExpense":75.5,"capitalRepayment":924.5,"closingBalance":9075.5,"rouDepreciation":200,"rouCarryingAmount":9800)";
// Has `contingentRent` as 0.0 although the input fragments leave it out, so each case using it
// also checks the zero for a missing amount.
constexpr std::string_view kWrittenRow =
    R"("periodLabel":"Mar 2025","openingBalance":10000.0,"payment":1000.0,"contingentRent":0.0,"interestExpense":75.5,"capitalRepayment":924.5,"closingBalance":9075.5,"rouDepreciation":200.0,"rouCarryingAmount":9800.0)";

// The period is passed as text and set in unquoted, which lets cases try -1 and 1.5. The fixed
// part ends without a comma, so `more` has to start with one.
std::string row(std::string_view period, std::string_view more = "") {
  return R"({"period":)" + std::string(period) + "," + std::string(kRowHead) + std::string(kRowAmounts) +
         std::string(more) + "}";
}

// Returns the rewritten rows or the refusal, so one table can hold both kinds of case.
std::string rows_written(std::string_view rows_text) {
  auto rows = read_amortization_rows_json(rows_text);
  if (!rows) return rows.error();
  // The header has a reader for rows alone but no writer, so the text is made from the same list
  // codec that the result's schema uses for `amortization`.
  auto text = r::codec_to_text(r::list(r::record<AmortizationRow>), *rows, json::TextStyle::Compact);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

// Two presence rules meet in one row: a missing note is still written as null, while the other
// optional event fields are left out altogether.
TEST(AmortizationRowRecord, PlainAndEventRowsWriteTheirKeysInTableOrder) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string written;
  };
  // Shared by the first two cases, since event fields given as null must leave the same bytes as
  // event fields not given at all.
  const std::string plain_written = R"([{"period":1,)" + std::string(kWrittenRow) + R"(,"modificationNote":null}])";
  // Event members are appended in a jumbled order to show that output order comes from the schema.
  // The case with contingent rent 12 spells out its whole row because the shared written row holds
  // 0.0. The fixed row ends at column 194 for a one-digit period, so `,"contingentRent":null` ends
  // at 216, the refused column.
  const Case cases[] = {
      {"a plain row: eleven keys, the note null last", "[" + row("1") + "]", plain_written},
      {"a null event type reads absent", "[" + row("1", R"(,"modificationType":null,"remeasurementAdjustment":null)") + "]",
       plain_written},
      {"period 0 reads like any count", "[" + row("0") + "]",
       R"([{"period":0,)" + std::string(kWrittenRow) + R"(,"modificationNote":null}])"},
      {"a scope increase: its type before its amounts, whatever the order read",
       "[" + row("7", R"(,"scopeRecognitionRou":5000,"scopeRecognitionLiability":5100.25,"modificationType":"scopeIncrease","modificationNote":"Scope increase")") + "]",
       R"([{"period":7,)" + std::string(kWrittenRow) +
           R"(,"modificationNote":"Scope increase","modificationType":"scopeIncrease","scopeRecognitionLiability":5100.25,"scopeRecognitionRou":5000.0}])"},
      {"every event field",
       "[" + row("9", R"(,"terminationSettlement":1,"modificationGainLoss":-2.5,"scopeDerecognitionRou":3,"scopeDerecognitionLiability":4,"remeasurementAdjustment":-120.4,"modificationType":"earlyTermination","contingentRent":12)") + "]",
       R"([{"period":9,"periodLabel":"Mar 2025","openingBalance":10000.0,"payment":1000.0,"contingentRent":12.0,"interestExpense":75.5,"capitalRepayment":924.5,"closingBalance":9075.5,"rouDepreciation":200.0,"rouCarryingAmount":9800.0,"modificationNote":null,"remeasurementAdjustment":-120.4,"modificationType":"earlyTermination","scopeDerecognitionLiability":4.0,"scopeDerecognitionRou":3.0,"modificationGainLoss":-2.5,"terminationSettlement":1.0}])"},
      {"contingent rent null refused", "[" + row("1", R"(,"contingentRent":null)") + "]",
       "invalid type: null, expected a Decimal type representing a fixed-point number at line 1 column 216"},
      {"a negative period refused", "[" + row("-1") + "]",
       "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {"a fractional period refused", "[" + row("1.5") + "]",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 14"},
      {"a row without its closing balance",
       R"([{"period":1,"periodLabel":"x","openingBalance":1,"payment":1,"interestExpense":0,"capitalRepayment":1,"rouDepreciation":0,"rouCarryingAmount":0}])",
       "missing field `closingBalance` at line 1 column 145"},
      {"an unknown event type",
       "[" + row("1", R"(,"modificationType":"rentHoliday")") + "]",
       "unknown variant `rentHoliday`, expected one of `floatingRateChange`, `cpiIndexEscalation`, "
       "`structuralModification`, `partialTermination`, `scopeIncrease`, `earlyTermination`, `adHocPayment` at "
       "line 1 column 227"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the refused cases `written` holds the message, which is what the helper returns for
    // them.
    EXPECT_EQ(rows_written(c.text), c.written);
  }
}

// Line order carries meaning and is kept, while the keys inside a line are put back into schema
// order. The label follows the same rule as a row's note: null when there is none.
TEST(JournalEntryRecord, PeriodLabelIsNullWhenNoneAndLinesKeepTheirOrder) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view written;
  };
  // Whole literals are enough here, so views suffice. In the last case the line object closes at
  // column 59, and that is where its missing `narration` is reported.
  const Case cases[] = {
      {"a journal without period, lines in posting order",
       R"([{"title":"Initial recognition","lines":[{"narration":"ROU","credit":0,"debit":10000,"account":"Right-of-use asset"},{"account":"Lease liability","debit":0,"credit":10000,"narration":"Liability"}]}])",
       R"([{"title":"Initial recognition","periodLabel":null,"lines":[{"account":"Right-of-use asset","debit":10000.0,"credit":0.0,"narration":"ROU"},{"account":"Lease liability","debit":0.0,"credit":10000.0,"narration":"Liability"}]}])"},
      {"several journals for one period, an empty line list",
       R"([{"title":"Interest","periodLabel":"Mar 2025","lines":[]},{"title":"Depreciation","periodLabel":"Mar 2025","lines":[{"account":"a","debit":0,"credit":0,"narration":""}]}])",
       R"([{"title":"Interest","periodLabel":"Mar 2025","lines":[]},{"title":"Depreciation","periodLabel":"Mar 2025","lines":[{"account":"a","debit":0.0,"credit":0.0,"narration":""}]}])"},
      {"a journal that does not balance reads as it stands",
       R"([{"title":"t","periodLabel":null,"lines":[{"account":"a","debit":1,"credit":0,"narration":"n"}]}])",
       R"([{"title":"t","periodLabel":null,"lines":[{"account":"a","debit":1.0,"credit":0.0,"narration":"n"}]}])"},
      {"a line without narration", R"([{"title":"t","lines":[{"account":"a","debit":1,"credit":0}]}])",
       "missing field `narration` at line 1 column 59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_journal_entries_json(c.text);
    // A refused case has nothing to write, so its `written` is compared with the error and the
    // loop moves on to the next case.
    if (!read) {
      EXPECT_EQ(read.error(), c.written);
      continue;
    }
    auto text = r::codec_to_text(r::list(r::record<JournalEntry>), *read, json::TextStyle::Compact);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.written);
  }
}

// ---- Disclosure ---------------------------------------------------------------------

TEST(LeaseDisclosureDetailRecord, ReadsAsItStandsAndWritesInTableOrder) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view written;
  };
  // The first case shows what is not checked: 30 February is kept as plain text, and current 20
  // plus non-current 50 gives 70 against a total of 100. Its "0.00" is written as the number 0.0,
  // so the two decimal places are lost in this form.
  const Case cases[] = {
      {"an impossible date, a split that does not add up, keys in another order",
       R"({"maturityAnalysis":[{"leaseLiability":12000,"label":"Within one year"},{"label":"Later","leaseLiability":"0.00"}],"liabilitySplit":{"nonCurrent":50,"total":100,"current":20},"rouMovement":{"atReportingDate":8,"depreciation":2,"additions":0,"atCommencement":10},"reportingDate":"2026-02-30"})",
       R"({"reportingDate":"2026-02-30","rouMovement":{"atCommencement":10.0,"additions":0.0,"depreciation":2.0,"atReportingDate":8.0},"liabilitySplit":{"total":100.0,"current":20.0,"nonCurrent":50.0},"maturityAnalysis":[{"label":"Within one year","leaseLiability":12000.0},{"label":"Later","leaseLiability":0.0}]})"},
      {"an empty maturity list",
       R"({"reportingDate":"2026-02-28","rouMovement":{"atCommencement":1,"additions":0,"depreciation":0,"atReportingDate":1},"liabilitySplit":{"total":0,"current":0,"nonCurrent":0},"maturityAnalysis":[]})",
       R"({"reportingDate":"2026-02-28","rouMovement":{"atCommencement":1.0,"additions":0.0,"depreciation":0.0,"atReportingDate":1.0},"liabilitySplit":{"total":0.0,"current":0.0,"nonCurrent":0.0},"maturityAnalysis":[]})"},
      {"a bucket without its liability",
       R"({"reportingDate":"2026-02-28","rouMovement":{"atCommencement":1,"additions":0,"depreciation":0,"atReportingDate":1},"liabilitySplit":{"total":0,"current":0,"nonCurrent":0},"maturityAnalysis":[{"label":"Within one year"}]})",
       "missing field `leaseLiability` at line 1 column 219"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_lease_disclosure_detail_json(c.text);
    if (!read) {
      EXPECT_EQ(read.error(), c.written);
      continue;
    }
    // No case in the table is a bare `null`, so each successful read must hold a detail; this
    // guards the double dereference below.
    ASSERT_TRUE(read->has_value());
    auto text = r::to_compact_text(**read);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.written);
  }
  // Kept out of the table because an absent detail has no written form to compare.
  auto none = read_lease_disclosure_detail_json("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

// ---- Portfolio reporting records -------------------------------------------------

Decimal d(std::string_view text) { return *Decimal::parse(text); }

// These amounts are written in quotes with the places they were given, unlike the lease result's
// JSON numbers, where 0.00 comes out as 0.0.
TEST(PortfolioReportingRecords, AmountsAreStringsAtTheirOwnScale) {
  // The members are filled by position, in the order of the expected keys: opening, additions,
  // interest, remeasurements, payments, principal, derecognition, closing.
  PortfolioLiabilityMovement zero{d("0.00"), d("0.00"), d("0.00"), d("0.00"),
                                  d("0.00"), d("0.00"), d("0.00"), d("0.00")};
  // A copy with three amounts changed: 100000.00 less 1250.40 closes at 98749.60. The negative
  // sign has to stay inside the quoted text.
  PortfolioLiabilityMovement moved = zero;
  moved.opening = d("100000.00");
  moved.remeasurements = d("-1250.40");
  moved.closing = d("98749.60");
  // Scales are mixed on purpose: "0" must not be padded to "0.00", nor "12.5" to "12.50".
  PortfolioNetLeaseAssetMovement asset{d("0.00"), d("0.00"), d("-1250.40"), d("0"), d("0.00"), d("12.5")};
  PortfolioReportingControls consistent{d("0"), d("0.00"), d("0.00"), d("0.00"), d("0.00"), false, false};
  // The difference and both flags are set by hand, so this case checks how they are written and
  // not how a difference leads to blocking.
  PortfolioReportingControls failing = consistent;
  failing.current_non_current_difference = d("-0.01");
  failing.any_included_lease_blocking = true;
  failing.blocking = true;

  r::TextBuffer out;
  // The writer works on `out`, so the buffer has to outlive it. Each `write_` call adds one named
  // member, which is why an object must be open first.
  r::CompactWriter<r::TextBuffer> w(out);
  w.begin_object();
  write_liability_movement(w, zero);
  write_net_lease_asset_movement(w, asset);
  write_reporting_controls(w, consistent);
  w.end_object();
  // The writer is finished before the bytes are compared, so a failure while writing is reported
  // here and not as a puzzling text difference.
  ASSERT_TRUE(w.finish());
  EXPECT_EQ(out.bytes(),
            R"({"liabilityMovement":{"opening":"0.00","additions":"0.00","interest":"0.00","remeasurements":"0.00","payments":"0.00","principal":"0.00","derecognition":"0.00","closing":"0.00"},)"
            R"("netLeaseAssetMovement":{"opening":"0.00","additions":"0.00","adjustments":"-1250.40","depreciation":"0","derecognition":"0.00","closing":"12.5"},)"
            R"("controls":{"selectedEqualsIncludedPlusExcludedDifference":"0","liabilityDetailEqualsTotalDifference":"0.00","netAssetDetailEqualsTotalDifference":"0.00","currentNonCurrentDifference":"0.00","maturityDetailEqualsTotalDifference":"0.00","anyIncludedLeaseBlocking":false,"blocking":false}})");

  // A new buffer and writer, because the first pair already holds a complete document.
  r::TextBuffer second;
  r::CompactWriter<r::TextBuffer> w2(second);
  w2.begin_object();
  write_liability_movement(w2, moved);
  write_reporting_controls(w2, failing);
  w2.end_object();
  ASSERT_TRUE(w2.finish());
  // The changed amounts and flags must show up while the untouched members keep their text, so a
  // writer with fixed output or swapped members would fail here.
  EXPECT_EQ(second.bytes(),
            R"({"liabilityMovement":{"opening":"100000.00","additions":"0.00","interest":"0.00","remeasurements":"-1250.40","payments":"0.00","principal":"0.00","derecognition":"0.00","closing":"98749.60"},)"
            R"("controls":{"selectedEqualsIncludedPlusExcludedDifference":"0","liabilityDetailEqualsTotalDifference":"0.00","netAssetDetailEqualsTotalDifference":"0.00","currentNonCurrentDifference":"-0.01","maturityDetailEqualsTotalDifference":"0.00","anyIncludedLeaseBlocking":true,"blocking":true}})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
