/*
 * Checks that JSON becomes lease records and goes back to text byte for byte, and that bad input
 * is refused in exact words. Fixtures are glued together from constant parts, read both as text
 * and as a parsed value, written, then read and written again. Stored records are checked first,
 * then the conversion of decimals to doubles, then the requests that commands decode from their
 * arguments. Text refusals carry a line and column while value refusals carry none, so many
 * expectations depend on the exact length of the shared fixture parts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_modification.hpp"
#include "engine/records/lease_requests.hpp"
#include "engine/records/payment_schedule.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// The five required contract keys and nothing optional. Its length of 118 characters is part of
// many expected columns further down: a longer provider name here would shift every position
// reported after the contract.
constexpr std::string_view kContract =
    R"({"leaseNumber":"L-1","provider":"Acme Leasing","startDate":"2025-03-01","contractEndDate":"2030-02-28","assetValue":0})";
// The four required financial keys, 105 characters long. The missing `paymentSchedule` and the
// bare integers are deliberate material for the written form, where the schedule appears as level
// and 10 becomes 10.0.
constexpr std::string_view kFinancial =
    R"({"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":1000})";

// A lease input from its parts; `more` adds top-level members after them.
std::string input_text(std::string_view contract = kContract, std::string_view financial = kFinancial,
                       std::string_view more = R"(,"modifications":[])") {
  // These 35 characters put the contract at column 36. With the default parts the contract ends at
  // column 153, the financial object starts at 167 and ends at 271, and `more` continues from
  // column 272.
  std::string out = R"({"framework":"fullIfrs","contract":)";
  out += contract;
  out += R"(,"financial":)";
  out += financial;
  // No comma is added here, so a non-empty `more` has to start with its own. It also has to bring
  // `modifications`, which is a required key: passing an empty text is how the refusal for the
  // missing field is provoked.
  out += more;
  out += '}';
  return out;
}

// The written form of the parts above when nothing else was given.
constexpr std::string_view kWrittenContract =
    R"({"leaseNumber":"L-1","provider":"Acme Leasing","startDate":"2025-03-01","contractEndDate":"2030-02-28","assetValue":0.0})";
// The closing brace at the end belongs to the financial object that written_input opens.
// `firstPaymentDate` is absent on purpose: it is left out when missing, while the other optional
// financial terms are written as null.
constexpr std::string_view kWrittenFinancialNulls =
    R"("rateSource":null,"cashPriceOfAsset":null,"balloonPayment":null,"guaranteedResidual":null,"unguaranteedResidual":null,"deferredPeriodMonths":null,"ibrJustification":null})";
// Missing adjustments are zero amounts rather than absent ones, so all four keys appear in every
// written input. A case with other amounts cannot use this part and spells out its expected text
// instead.
constexpr std::string_view kWrittenAdjustments =
    R"("prepaymentsAtCommencement":0.0,"initialDirectCosts":0.0,"leaseIncentiveReceived":0.0,"restorationCostEstimate":0.0)";

// Builds the expected text in table order. `middle` holds the exemptions, the classification
// answers and, where it is written, the expense basis; it starts with a comma because the
// financial object before it ends without one. The rate, timing and interval are fixed, so a case
// that changes them needs a full text of its own.
std::string written_input(std::string_view contract, std::string_view financial_head, std::string_view middle,
                          std::string_view modifications = "[]", std::string_view tail = "") {
  std::string out = R"({"framework":"fullIfrs","contract":)";
  out += contract;
  out += R"(,"financial":{"borrowingRatePercent":10.0,"paymentFrequency":"advance","paymentInterval":"monthly",)";
  out += financial_head;
  // Closes the financial object opened above. The head therefore has to end with a comma and must
  // not add a brace.
  out += kWrittenFinancialNulls;
  out += middle;
  out += R"(,"modifications":)";
  out += modifications;
  out += ',';
  out += kWrittenAdjustments;
  out += tail;
  out += '}';
  return out;
}

// The amount 1000 comes back as 1000.0, and the schedule that the input never mentioned is written
// as level. The trailing comma leads into the null terms that follow in written_input.
constexpr std::string_view kLevelHead = R"("paymentAmount":1000.0,"paymentSchedule":{"kind":"level"},)";

// EXPECT is used rather than ASSERT because a fatal assertion returns without a value, which a
// function returning a string cannot do. The streamed error() is evaluated only when the check
// fails.
std::string write(const LeaseInput& input) {
  r::TextBuffer out;
  auto written = write_lease_input_json(out, input);
  EXPECT_TRUE(written) << written.error();
  return std::move(out).take();
}

// Reads the text both ways and checks they agree; the written form, or the
// refusal read from text.
std::string read_and_write(std::string_view text) {
  // The two readers must agree on acceptance and on the record itself. A text refusal is returned
  // to the caller with its position, so one comparison in the calling test covers both outcomes.
  auto from_text = read_lease_input_json(text);
  auto value = json::read_strict_json_value(text);
  // A fixture that is not valid JSON yields a text that matches no expected form or refusal, so a
  // slip in a test's own literal fails the comparison instead of passing as a record refusal.
  if (!value) return "(not JSON) " + value.error();
  auto from_value = read_lease_input_from_value(*value);
  EXPECT_EQ(bool(from_text), bool(from_value));
  if (!from_text) return from_text.error();
  // A disagreement has already been reported above and does not end the function, so the value
  // result still has to be checked before it is dereferenced.
  if (from_value) {
    EXPECT_EQ(*from_value, *from_text);
  }
  const std::string written = write(*from_text);
  // The first write may change the bytes, as when an `assetValue` of 0 becomes 0.0 or a short key
  // becomes the long one. From then on nothing may move: reading the written text and writing it
  // again has to reproduce it exactly.
  auto again = read_lease_input_json(written);
  EXPECT_TRUE(again) << again.error();
  if (again) {
    EXPECT_EQ(write(*again), written);
  }
  return written;
}

// ---- Lease input ------------------------------------------------------------------

TEST(LeaseInputRecord, WritesItsKeysInOrderWithTheirPresenceRules) {
  // Every row goes through read_and_write, so besides its expected bytes it also proves that the
  // value reader agrees and that a second write is stable.
  struct Case {
    std::string_view name;
    // Owned strings rather than views, because input_text and written_input return temporaries
    // that a view would outlive.
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"defaults, nulls and a five-key contract", input_text(),
       written_input(kWrittenContract, kLevelHead, R"(,"ifrs16Exemptions":null,"smeTest":null)")},
      {"the inflation basis is written after smeTest",
       input_text(kContract, kFinancial, R"(,"smeOperatingLeaseExpenseBasis":"asIncurredExpectedInflation","modifications":[])"),
       written_input(kWrittenContract, kLevelHead,
                     R"(,"ifrs16Exemptions":null,"smeTest":null,"smeOperatingLeaseExpenseBasis":"asIncurredExpectedInflation")")},
      {"the straight-line basis is not written",
       input_text(kContract, kFinancial, R"(,"smeOperatingLeaseExpenseBasis":"straightLine","modifications":[])"),
       written_input(kWrittenContract, kLevelHead, R"(,"ifrs16Exemptions":null,"smeTest":null)")},
      {"short exemption keys are written long",
       input_text(kContract, kFinancial, R"(,"ifrs16Exemptions":{"lowValue":false,"shortTerm":true},"modifications":[])"),
       written_input(kWrittenContract, kLevelHead,
                     R"(,"ifrs16Exemptions":{"shortTermExemption":true,"lowValueExemption":false},"smeTest":null)")},
      {"classification answers, adjustments and migration",
       input_text(kContract, kFinancial,
                  R"(,"smeTest":{"pvPercentOfFairValue":92.5,"leaseTermPercentOfLife":80,"bargainPurchaseOption":false,"transfersOwnership":true},"modifications":[],"initialDirectCosts":"1500.50","migration":{"importDate":"2025-07-01","liabilityAtImport":50000,"rouAtImport":"48000.00"},"restorationCostEstimate":2e3,"framework2":1)"),
       R"({"framework":"fullIfrs","contract":)" + std::string(kWrittenContract) +
           R"(,"financial":{"borrowingRatePercent":10.0,"paymentFrequency":"advance","paymentInterval":"monthly",)" +
           std::string(kLevelHead) + std::string(kWrittenFinancialNulls) +
           R"(,"ifrs16Exemptions":null,"smeTest":{"transfersOwnership":true,"bargainPurchaseOption":false,"leaseTermPercentOfLife":80.0,"pvPercentOfFairValue":92.5},"modifications":[],"prepaymentsAtCommencement":0.0,"initialDirectCosts":1500.5,"leaseIncentiveReceived":0.0,"restorationCostEstimate":2000.0,"migration":{"importDate":"2025-07-01","liabilityAtImport":50000.0,"rouAtImport":48000.0}})"},
      {"a contract with its optional keys, a day-first date and a note",
       input_text(
           R"({"notes":"call the lessor","usefulLifeMonths":0,"underlyingAssetKind":"movable","ownershipTransfer":true,"leaseNumber":"L-1","provider":"Acme Leasing","startDate":"01/03/2025","contractEndDate":"2030-02-28","assetValue":125000.5})"),
       written_input(
           R"({"leaseNumber":"L-1","provider":"Acme Leasing","startDate":"01/03/2025","contractEndDate":"2030-02-28","assetValue":125000.5,"usefulLifeMonths":0,"ownershipTransfer":true,"underlyingAssetKind":"movable"})",
           kLevelHead, R"(,"ifrs16Exemptions":null,"smeTest":null)")},
      {"financial terms with every value",
       input_text(
           kContract,
           R"({"ibrJustification":"Bank quote","firstPaymentDate":"2025-04-01","deferredPeriodMonths":1,"unguaranteedResidual":0,"guaranteedResidual":"5000","balloonPayment":10000.25,"cashPriceOfAsset":"250000.00","rateSource":"implicitCalculated","paymentSchedule":{"kind":"fixedAnnualEscalation","annualPercent":8},"borrowingRatePercent":10,"paymentFrequency":"arrears","paymentInterval":"quarterly","paymentAmount":"12.50"})"),
       R"({"framework":"fullIfrs","contract":)" + std::string(kWrittenContract) +
           R"(,"financial":{"borrowingRatePercent":10.0,"paymentFrequency":"arrears","paymentInterval":"quarterly","paymentAmount":12.5,"paymentSchedule":{"kind":"fixedAnnualEscalation","annualPercent":8.0},"rateSource":"implicitCalculated","cashPriceOfAsset":250000.0,"balloonPayment":10000.25,"guaranteedResidual":5000.0,"unguaranteedResidual":0.0,"deferredPeriodMonths":1,"firstPaymentDate":"2025-04-01","ibrJustification":"Bank quote"},"ifrs16Exemptions":null,"smeTest":null,"modifications":[],)" +
           std::string(kWrittenAdjustments) + "}"},
      {"texts keep non-ASCII bytes and escape control characters",
       input_text(R"({"leaseNumber":"L\u00e9-1\t\"A\"\u0001","provider":"Acme","startDate":"","contractEndDate":"","assetValue":1e21})"),
       written_input("{\"leaseNumber\":\"L\xc3\xa9-1\\t\\\"A\\\"\\u0001\",\"provider\":\"Acme\",\"startDate\":\"\",\"contractEndDate\":\"\",\"assetValue\":1e21}",
                     kLevelHead, R"(,"ifrs16Exemptions":null,"smeTest":null)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_and_write(c.text), c.written);
  }
}

// Each row is refused twice. The text reader must give the message followed by the position, the
// value reader the bare message, so the wording is shared and only the place differs.
TEST(LeaseInputRecord, RefusesInTheReadersWordsWithThePlaceInText) {
  struct Case {
    std::string text;
    std::string_view message;  // read from a value: no position
    std::string_view position;  // read from text
  };
  // Columns count from 1 and point at the last character of the refused value, at the closing
  // quote of a repeated key, or at the brace that ends an object lacking a field. For the lease
  // number 7, 35 characters precede the contract and 15 more precede the digit, giving column 51.
  // Reading stops at the first refusal, so the one-key objects report their bad value and not the
  // fields they lack. A short exemption key and its long form count as the same field, and
  // together they are a duplicate.
  const Case cases[] = {
      {"{}", "missing field `framework`", " at line 1 column 2"},
      {input_text(kContract, kFinancial, ""), "missing field `modifications`", " at line 1 column 272"},
      {R"({"framework":"FullIfrs"})", "unknown variant `FullIfrs`, expected `fullIfrs` or `ifrsSme`", " at line 1 column 23"},
      {R"({"framework":null})", "invalid type: null, expected enum AccountingFramework", " at line 1 column 17"},
      {input_text(kContract, kFinancial, R"(,"smeOperatingLeaseExpenseBasis":null,"modifications":[])"),
       "invalid type: null, expected enum SmeOperatingLeaseExpenseBasis", " at line 1 column 308"},
      {input_text(kContract, kFinancial, R"(,"ifrs16Exemptions":{"shortTerm":true},"modifications":[])"),
       "missing field `lowValueExemption`", " at line 1 column 309"},
      {input_text(kContract, kFinancial, R"(,"ifrs16Exemptions":{"shortTerm":true,"shortTermExemption":false,"lowValue":true},"modifications":[])"),
       "duplicate field `shortTermExemption`", " at line 1 column 329"},
      {input_text(kContract, kFinancial, R"(,"modifications":[],"prepaymentsAtCommencement":null)"),
       "invalid type: null, expected a Decimal type representing a fixed-point number", " at line 1 column 323"},
      {input_text(kContract, kFinancial, R"(,"modifications":{})"), "invalid type: map, expected a sequence",
       " at line 1 column 290"},
      {input_text("[]"), "invalid type: sequence, expected struct ContractDetails", " at line 1 column 37"},
      {input_text(R"({"leaseNumber":7})"), "invalid type: integer `7`, expected a string", " at line 1 column 51"},
      {input_text(R"({"leaseNumber":"L","provider":"P","startDate":"s","contractEndDate":"e"})"),
       "missing field `assetValue`", " at line 1 column 107"},
      {input_text(R"({"leaseNumber":"L","provider":"P","startDate":"s","contractEndDate":"e","assetValue":0,"usefulLifeMonths":12.5})"),
       "invalid type: floating point `12.5`, expected u32", " at line 1 column 145"},
      {input_text(R"({"leaseNumber":"L","provider":"P","startDate":"s","contractEndDate":"e","assetValue":0,"usefulLifeMonths":-1})"),
       "invalid value: integer `-1`, expected u32", " at line 1 column 143"},
      {input_text(R"({"leaseNumber":"L","provider":"P","startDate":"s","contractEndDate":"e","assetValue":0,"usefulLifeMonths":4294967296})"),
       "invalid value: integer `4294967296`, expected u32", " at line 1 column 151"},
      {input_text(R"({"leaseNumber":"L","provider":"P","startDate":"s","contractEndDate":"e","assetValue":0,"underlyingAssetKind":"land"})"),
       "unknown variant `land`, expected `immovable` or `movable`", " at line 1 column 150"},
      {input_text(kContract, R"({"borrowingRatePercent":"8.5"})"), "invalid type: string \"8.5\", expected f64",
       " at line 1 column 195"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"Advance"})"),
       "unknown variant `Advance`, expected `advance` or `arrears`", " at line 1 column 222"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"advance","paymentInterval":"weekly"})"),
       "unknown variant `weekly`, expected one of `monthly`, `quarterly`, `annually`", " at line 1 column 249"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":true})"),
       "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number", " at line 1 column 271"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":{}})"),
       "invalid type: map, expected a Decimal type representing a fixed-point number", " at line 1 column 269"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":"12,50"})"),
       "invalid value: string \"12,50\", expected a Decimal type representing a fixed-point number", " at line 1 column 274"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":1,"paymentSchedule":null})"),
       "invalid type: null, expected internally tagged enum PaymentSchedule", " at line 1 column 291"},
      {input_text(kContract, R"({"borrowingRatePercent":8.5,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":1,"rateSource":"ibr"})"),
       "unknown variant `ibr`, expected one of `implicitCalculated`, `implicitContract`, `incrementalBorrowing`",
       " at line 1 column 287"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto from_text = read_lease_input_json(c.text);
    // Fatal, so that error() is asked for only once the refusal is certain.
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error(), std::string(c.message) + std::string(c.position));
    auto value = json::read_strict_json_value(c.text);
    // The text must parse as strict JSON on its own. That shows the refusal comes from the
    // record's shape and not from broken syntax.
    ASSERT_TRUE(value);
    auto from_value = read_lease_input_from_value(*value);
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error(), c.message);
  }
  // On another line the place says so.
  auto pretty = read_lease_input_json("{\n  \"framework\": \"fullIfrs\",\n  \"contract\": []\n}");
  ASSERT_FALSE(pretty);
  // The column restarts after each newline. On the third line two spaces, the quoted key, the
  // colon and a space take 14 characters, so the brackets stand at columns 15 and 16, and the
  // closing one is reported.
  EXPECT_EQ(pretty.error(), "invalid type: sequence, expected struct ContractDetails at line 3 column 16");
  // A repeated key is refused wherever it stands.
  auto repeated = read_lease_input_json(input_text(kContract, kFinancial, R"(,"modifications":[],"modifications":[])"));
  ASSERT_FALSE(repeated);
  // The first list ends at column 290. A comma and the 15 characters of the quoted key bring the
  // closing quote of the second `modifications` to column 306. The refusal comes at the key,
  // before its value is looked at.
  EXPECT_EQ(repeated.error(), "duplicate field `modifications` at line 1 column 306");
}

// The generic value form holds the same keys, every object's in byte order.
TEST(LeaseInputRecord, GenericValueFormRunsItsKeysInByteOrder) {
  // The input mixes nested objects, a list inside the schedule and a modification without a type
  // or description, so the ordering can be checked at every depth together with the defaults.
  auto input = read_lease_input_json(input_text(
      kContract,
      R"({"borrowingRatePercent":9.75,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":"450.00","paymentSchedule":{"kind":"custom","entries":[{"period":1,"amount":"12.50","paymentDate":"2025-03-01"}]}})",
      R"(,"smeOperatingLeaseExpenseBasis":"asIncurredExpectedInflation","modifications":[{"effectiveFromPeriod":3,"newPaymentAmount":900}])"));
  ASSERT_TRUE(input) << input.error();
  auto text = json::to_compact_text(lease_input_to_value(*input));
  ASSERT_TRUE(text);
  // Sorting is by byte, which puts `smeOperatingLeaseExpenseBasis` before `smeTest` because a
  // capital O comes before a capital T. Inside the schedule `entries` now precedes `kind`, the
  // reverse of the written text. Missing values follow the same presence rules as in the compact
  // form: `migration` and `firstPaymentDate` are left out, `rateSource` is null.
  EXPECT_EQ(*text,
            R"({"contract":{"assetValue":0.0,"contractEndDate":"2030-02-28","leaseNumber":"L-1","provider":"Acme Leasing","startDate":"2025-03-01"},)"
            R"("financial":{"balloonPayment":null,"borrowingRatePercent":9.75,"cashPriceOfAsset":null,"deferredPeriodMonths":null,"guaranteedResidual":null,"ibrJustification":null,"paymentAmount":450.0,"paymentFrequency":"advance","paymentInterval":"monthly","paymentSchedule":{"entries":[{"amount":12.5,"paymentDate":"2025-03-01","period":1}],"kind":"custom"},"rateSource":null,"unguaranteedResidual":null},)"
            R"("framework":"fullIfrs","ifrs16Exemptions":null,"initialDirectCosts":0.0,"leaseIncentiveReceived":0.0,)"
            R"("modifications":[{"description":"","effectiveFromPeriod":3,"modificationType":"floatingRateChange","newPaymentAmount":900.0}],)"
            R"("prepaymentsAtCommencement":0.0,"restorationCostEstimate":0.0,"smeOperatingLeaseExpenseBasis":"asIncurredExpectedInflation","smeTest":null})");
  // Key order carries no meaning for the reader, so the reordered form still gives an equal
  // record. That holds for `kind` as well, although it now comes after the field it governs.
  auto back = read_lease_input_from_value(lease_input_to_value(*input));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, *input);
}

// ---- The decimal form -----------------------------------------------------------

// The stored form's conversion as the register format describes it: the
// integer part and the fraction added as doubles, then rounded back to the
// scale's places (halves away from zero). The writer uses the nearest double
// instead, which is the same for every amount of at most 15 significant
// digits and lets a written amount read back and write the same bytes.
double split_and_rounded(const Decimal& d) {
  using Magnitude = Decimal::Magnitude;
  if (d.scale() == 0) return d.is_negative() ? -static_cast<double>(d.magnitude()) : static_cast<double>(d.magnitude());
  // The power is built in integers, so the split below is exact whatever the scale. A magnitude of
  // 1234 with scale 2 gives a power of 100, a whole part of 12 and a fraction of 34.
  Magnitude power = 1;
  for (unsigned i = 0; i < d.scale(); ++i) power *= 10;
  const Magnitude whole = d.magnitude() / power;
  const Magnitude fraction = d.magnitude() % power;
  double v = static_cast<double>(whole);
  // A zero fraction skips the rounding as well as the addition. Magnitude 100000 with scale 2 has
  // a whole part of 1000 and nothing left over, so the result is plainly 1000.0.
  if (fraction != 0) {
    // For 1234 at scale 2 this adds 0.34 to 12. The sum can be off by a last bit, which the next
    // step removes by scaling to about 1234, rounding to the integer and dividing by 100 again.
    v += static_cast<double>(fraction) / static_cast<double>(power);
    v = std::round(v * static_cast<double>(power)) / static_cast<double>(power);
  }
  // The sign is put back last, because the magnitude carries none. A negative amount is therefore
  // the mirror image of its positive twin, halves included.
  return d.is_negative() ? -v : v;
}

// Every amount in cents up to the largest the lease screens take reads back
// exactly after a write, written as the format's own conversion gives it;
// 17 significant digits do not survive.
TEST(LeaseDecimalForm, CentsAmountsSurviveAWriteAndARead) {
  // The fixed seed and the plain modulo below make the amounts the same on every run and with
  // every standard library, since the engine's sequence is laid down by the standard. A failing
  // amount can be reproduced.
  std::mt19937_64 random(20250301);
  constexpr std::int64_t kLargest = 99'999'999'999'999;  // 999,999,999,999.99
  // The edges are listed by hand: zero, single cents, a round unit and the two largest values. The
  // last entry is an integer division that yields 45,035,996,273,704 cents, or 450,359,962,737.04,
  // which lies inside the range.
  std::vector<std::int64_t> cents = {0, 1, 5, 10, 99, 100, 12'345, kLargest, kLargest - 1, 4'503'599'627'370'496 / 100};
  // The modulus is one more than the largest amount, so the largest itself can be drawn. The
  // engine's numbers are unsigned, which keeps every remainder between 0 and that amount.
  for (int i = 0; i < 200'000; ++i) cents.push_back(static_cast<std::int64_t>(random() % (kLargest + 1)));
  for (std::int64_t n : cents) {
    const Decimal amount = Decimal::from_cents(n);
    auto text = r::to_compact_text_with(r::decimal_number, amount);
    // Fatal checks end the test at the first bad amount. Otherwise one broken conversion could
    // report a failure for each of the 200,000 draws.
    ASSERT_TRUE(text);
    auto back = r::read_from_text(r::decimal_number, *text);
    ASSERT_TRUE(back) << *text;
    // Equality of value is what is asked for, not identical(), because the number of decimal
    // places does not survive the trip: ten cents are written as 0.1.
    ASSERT_EQ(*back, amount) << *text;
    // Compares the printed text of both conversions, so for amounts of this size the writer's
    // nearest double and the stored form's split and rounding must be indistinguishable in a file.
    ASSERT_EQ(json::to_compact_text(json::Value(split_and_rounded(amount))).value(), *text);
  }
  // Other shapes than cents, all with at most 15 significant digits: a tiny fraction, a negative
  // amount, a whole number with no scale, and one with well over twenty decimal places, whose
  // power of ten would not fit in 64 bits.
  for (std::string_view small : {"0.0000001", "-12.345678901234", "999999999999999", "0.000000000000000000000000001"}) {
    const Decimal d = *Decimal::parse(small);
    EXPECT_EQ(r::to_compact_text_with(r::decimal_number, d).value(),
              json::to_compact_text(json::Value(split_and_rounded(d))).value())
        << small;
  }
  // Past 15 digits the split conversion can miss the nearest double by more
  // than the last digit: 140638404156043.67 would be stored as ...043.69 and
  // read back two cents off. The nearest double keeps it.
  const Decimal wide = *Decimal::parse("140638404156043.67");
  // Doubles of this size lie 1/64 apart, so the sum becomes ...043.671875. Times 100 it passes
  // 2^53, where only even integers exist, and lands on ...04368. Dividing by 100 gives
  // ...043.6875, whose shortest text ends in .69.
  EXPECT_EQ(json::to_compact_text(json::Value(split_and_rounded(wide))).value(), "140638404156043.69");
  EXPECT_EQ(r::to_compact_text_with(r::decimal_number, wide).value(), "140638404156043.67");
  // Stricter than equality: the amount read back has to keep its two decimal places as well as its
  // value.
  EXPECT_TRUE(r::read_from_text(r::decimal_number, "140638404156043.67")->identical(wide));
  auto long_amount = r::read_from_text(r::decimal_number, R"("733627270041752.04")");
  ASSERT_TRUE(long_amount);
  auto written = r::to_compact_text_with(r::decimal_number, *long_amount);
  // Here neighbouring doubles are 0.125 apart, so the four cents fall to the whole number below.
  // This is the documented limit of 17 significant digits, pinned so that a change in it is
  // noticed.
  EXPECT_EQ(written.value(), "733627270041752.0");
  // The .0 that the writer adds to a whole double does not come back as a decimal place, so the
  // amount has scale 0 after the trip.
  EXPECT_EQ(r::read_from_text(r::decimal_number, *written)->to_text(), "733627270041752");
}

// ---- Payment schedule -----------------------------------------------------------

TEST(PaymentScheduleRecord, ReadsEachVariantAndWritesItsKindFirst) {
  // Rows run against the schedule codec alone, outside a lease input, so columns count from the
  // start of the short text shown.
  struct Case {
    std::string_view text;
    std::string_view written;  // empty: refused with `refusal`
    std::string_view refusal;
  };
  // Fields that do not belong to the chosen variant are ignored, so a level schedule drops its
  // percentage. The snake_case spellings are read but written in camel case, and both spellings
  // together are a duplicate. Custom entries keep the order given, 3 before 2, and period 0 is
  // accepted, since neither order nor range is checked here. A period of 1.0 is refused although
  // it is whole: the decimal point makes it a floating point number.
  const Case cases[] = {
      {R"({"annualPercent":3,"kind":"level"})", R"({"kind":"level"})", ""},
      {R"({"kind":"fixedAnnualEscalation","annual_percent":4})", R"({"kind":"fixedAnnualEscalation","annualPercent":4.0})", ""},
      {R"({"annualIncreasePercents":[0,5.5,6],"kind":"knownIndexSchedule"})",
       R"({"kind":"knownIndexSchedule","annualIncreasePercents":[0.0,5.5,6.0]})", ""},
      {R"({"kind":"knownIndexSchedule","annual_increase_percents":[]})", R"({"kind":"knownIndexSchedule","annualIncreasePercents":[]})", ""},
      {R"({"kind":"custom","entries":[]})", R"({"kind":"custom","entries":[]})", ""},
      {R"({"kind":"custom","entries":[{"amount":150,"period":3,"paymentDate":null,"note":"x"},{"period":2,"amount":"12.50"}]})",
       R"({"kind":"custom","entries":[{"period":3,"amount":150.0},{"period":2,"amount":12.5}]})", ""},
      {R"({"kind":"levelWithExceptions","exceptions":[{"period":0,"amount":0,"paymentDate":"2025-12-01"}]})",
       R"({"kind":"levelWithExceptions","exceptions":[{"period":0,"amount":0.0,"paymentDate":"2025-12-01"}]})", ""},
      {R"({"kind":"Level"})", "",
       "unknown variant `Level`, expected one of `level`, `levelWithExceptions`, `fixedAnnualEscalation`, `knownIndexSchedule`, `custom` at line 1 column 15"},
      {R"({"annualPercent":3})", "", "missing field `kind` at line 1 column 19"},
      {R"({"kind":"level","kind":"custom"})", "", "duplicate field `kind` at line 1 column 22"},
      {R"(["level"])", "", "invalid type: sequence, expected internally tagged enum PaymentSchedule at line 1 column 9"},
      {R"({"kind":"fixedAnnualEscalation"})", "", "missing field `annualPercent` at line 1 column 32"},
      {R"({"kind":"fixedAnnualEscalation","annualPercent":4,"annual_percent":4})", "",
       "duplicate field `annualPercent` at line 1 column 66"},
      {R"({"kind":"fixedAnnualEscalation","annualPercent":"4"})", "", "invalid type: string \"4\", expected f64 at line 1 column 51"},
      {R"({"kind":"knownIndexSchedule","annualIncreasePercents":[0,null]})", "",
       "invalid type: null, expected f64 at line 1 column 61"},
      {R"({"kind":"levelWithExceptions"})", "", "missing field `exceptions` at line 1 column 30"},
      {R"({"kind":"custom","entries":[{"period":1.0,"amount":1}]})", "",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 41"},
      {R"({"kind":"custom","entries":[{"period":-1,"amount":1}]})", "",
       "invalid value: integer `-1`, expected u32 at line 1 column 40"},
      {R"({"kind":"custom","entries":[{"amount":1}]})", "", "missing field `period` at line 1 column 40"},
      {R"({"kind":"custom","entries":[{"period":1,"period":2,"amount":1}]})", "", "duplicate field `period` at line 1 column 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto schedule = r::read_from_text(lease_codecs::payment_schedule, c.text);
    // An empty expected text marks a refusal. That is unambiguous because even the smallest
    // accepted schedule writes at least its kind.
    if (c.written.empty()) {
      ASSERT_FALSE(schedule);
      EXPECT_EQ(schedule.error(), c.refusal);
      continue;
    }
    ASSERT_TRUE(schedule) << schedule.error();
    EXPECT_EQ(r::to_compact_text_with(lease_codecs::payment_schedule, *schedule).value(), c.written);
  }
  // The generic form puts the variant's field before `kind`.
  auto escalation = r::read_from_text(lease_codecs::payment_schedule, R"({"kind":"fixedAnnualEscalation","annualPercent":8})");
  ASSERT_TRUE(escalation);
  EXPECT_EQ(json::to_compact_text(lease_codecs::payment_schedule.to_value(*escalation)).value(),
            R"({"annualPercent":8.0,"kind":"fixedAnnualEscalation"})");
  // std::get throws when another alternative is held, so this line checks the variant chosen as
  // well as its percentage.
  EXPECT_EQ(std::get<FixedAnnualEscalationSchedule>(*escalation).annual_percent, 8.0);
}

// ---- Modifications ----------------------------------------------------------------

TEST(LeaseModificationRecord, StoredEventsReadWithDefaultsAndWriteOnlyWhatTheyHold) {
  // The modification is only a fragment here. The test wraps it in a complete lease input, and a
  // fault in it therefore refuses the whole input.
  struct Case {
    std::string_view modification;
    std::string_view written;  // empty: the whole input refused with `refusal`
    std::string_view refusal;
  };
  // A missing type reads as a floating rate change and is written out, and the description is
  // written even when empty. Optional fields given as null vanish, but null is refused for the
  // type and the description, which may only be missing. The ad hoc payment row also carries a
  // scope increase and is accepted, because the reader does not check which fields suit which
  // type.
  const Case cases[] = {
      {R"({"effectiveFromPeriod":3,"newPaymentAmount":900})",
       R"({"modificationType":"floatingRateChange","effectiveFromPeriod":3,"newPaymentAmount":900.0,"description":""})", ""},
      {R"({"description":"Prime up 25 basis points","newBorrowingRatePercent":11.25,"newPaymentAmount":"1050.00","effectiveFromPeriod":7,"effectiveDate":"2025-09-01","modificationType":"floatingRateChange"})",
       R"({"modificationType":"floatingRateChange","effectiveDate":"2025-09-01","effectiveFromPeriod":7,"newPaymentAmount":1050.0,"newBorrowingRatePercent":11.25,"description":"Prime up 25 basis points"})", ""},
      {R"({"modificationType":"structuralModification","effectiveFromPeriod":14,"newPaymentAmount":1200,"newBorrowingRatePercent":null,"newContractEndDate":"2032-02-29","settlementAmount":null,"remainingPayments":[{"period":14,"amount":1200},{"period":15,"amount":1300}]})",
       R"({"modificationType":"structuralModification","effectiveFromPeriod":14,"newPaymentAmount":1200.0,"newContractEndDate":"2032-02-29","remainingPayments":[{"period":14,"amount":1200.0},{"period":15,"amount":1300.0}],"description":""})", ""},
      {R"({"modificationType":"partialTermination","effectiveFromPeriod":5,"newPaymentAmount":600,"newBorrowingRatePercent":9,"scopeDecreasePercent":40,"scopeIncreasePercent":null})",
       R"({"modificationType":"partialTermination","effectiveFromPeriod":5,"newPaymentAmount":600.0,"newBorrowingRatePercent":9.0,"scopeDecreasePercent":40.0,"description":""})", ""},
      {R"({"modificationType":"earlyTermination","effectiveFromPeriod":9,"newPaymentAmount":0,"settlementAmount":-250.5})",
       R"({"modificationType":"earlyTermination","effectiveFromPeriod":9,"newPaymentAmount":0.0,"settlementAmount":-250.5,"description":""})", ""},
      {R"({"modificationType":"adHocPayment","effectiveFromPeriod":4,"newPaymentAmount":1000,"adHocPaymentAmount":"20000.00","scopeIncreasePercent":12.5})",
       R"({"modificationType":"adHocPayment","effectiveFromPeriod":4,"newPaymentAmount":1000.0,"scopeIncreasePercent":12.5,"adHocPaymentAmount":20000.0,"description":""})", ""},
      {R"({"effectiveDate":"2025-09-01","newPaymentAmount":900})", "", "missing field `effectiveFromPeriod` at line 1 column 342"},
      {R"({"effectiveFromPeriod":3})", "", "missing field `newPaymentAmount` at line 1 column 314"},
      {R"({"modificationType":"rateChange","effectiveFromPeriod":3,"newPaymentAmount":900})", "",
       "unknown variant `rateChange`, expected one of `floatingRateChange`, `cpiIndexEscalation`, `structuralModification`, `partialTermination`, `scopeIncrease`, `earlyTermination`, `adHocPayment` at line 1 column 321"},
      {R"({"modificationType":null,"effectiveFromPeriod":3,"newPaymentAmount":900})", "",
       "invalid type: null, expected enum ModificationType at line 1 column 313"},
      {R"({"effectiveFromPeriod":3,"newPaymentAmount":900,"description":null})", "",
       "invalid type: null, expected a string at line 1 column 355"},
      {R"({"effectiveFromPeriod":"3","newPaymentAmount":900})", "",
       "invalid type: string \"3\", expected u32 at line 1 column 315"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modification);
    // The fragment begins at column 290, after 289 characters of lease input. The row without
    // `effectiveFromPeriod` is 53 characters long, so its closing brace, where the missing field
    // is reported, stands at column 342.
    const std::string text = input_text(kContract, kFinancial, R"(,"modifications":[)" + std::string(c.modification) + "]");
    const std::string got = read_and_write(text);
    if (c.written.empty()) {
      // For a refused row read_and_write returns the text reader's message, hence the positions in
      // the expected refusals. It has checked by then that the value reader refuses the fragment
      // too.
      EXPECT_EQ(got, c.refusal);
      continue;
    }
    EXPECT_EQ(got, written_input(kWrittenContract, kLevelHead, R"(,"ifrs16Exemptions":null,"smeTest":null)",
                                 "[" + std::string(c.written) + "]"));
  }
  // The generic form runs the keys in byte order.
  auto record = r::read_record_from_text<LeaseModification>(
      R"({"modificationType":"scopeIncrease","effectiveDate":"2026-01-01","effectiveFromPeriod":11,"newPaymentAmount":1100,"newBorrowingRatePercent":10.5,"newContractEndDate":"2030-02-28","scopeDecreasePercent":1,"scopeIncreasePercent":20,"settlementAmount":0,"remainingPayments":[],"adHocPaymentAmount":1,"description":"More floor space"})");
  ASSERT_TRUE(record) << record.error();
  // With every field filled in, none can be left out. A settlement of 0 and an empty list of
  // remaining payments are written, since both are present values and differ from missing ones.
  EXPECT_EQ(json::to_compact_text(r::record_to_value(*record)).value(),
            R"({"adHocPaymentAmount":1.0,"description":"More floor space","effectiveDate":"2026-01-01","effectiveFromPeriod":11,"modificationType":"scopeIncrease","newBorrowingRatePercent":10.5,"newContractEndDate":"2030-02-28","newPaymentAmount":1100.0,"remainingPayments":[],"scopeDecreasePercent":1.0,"scopeIncreasePercent":20.0,"settlementAmount":0.0})");
}

// The payload comes from outside before the effective period is known, so unlike a stored event it
// has no default type and cannot leave out its date.
TEST(LeaseModificationRecord, PayloadNeedsItsTypeAndDateAndIgnoresAPeriod) {
  struct Case {
    std::string_view text;
    std::string_view refusal;  // empty: reads
  };
  // The first row gives `effectiveFromPeriod` a text instead of a number. It still reads, because
  // the payload's table does not list that key and unknown keys are skipped without looking at
  // their type.
  const Case cases[] = {
      {R"({"modificationType":"earlyTermination","effectiveDate":"2026-05-31","newPaymentAmount":500,"effectiveFromPeriod":"ignored"})", ""},
      {R"({"modificationType":"floatingRateChange","newPaymentAmount":900})", "missing field `effectiveDate`"},
      {R"({"modificationType":"floatingRateChange","effectiveDate":null,"newPaymentAmount":900})",
       "invalid type: null, expected a string"},
      {R"({"effectiveDate":"2025-09-01","newPaymentAmount":900})", "missing field `modificationType`"},
      {R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2025-09-01"})", "missing field `newPaymentAmount`"},
      {R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2025-09-01","newPaymentAmount":900,"description":null})",
       "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = json::read_strict_json_value(c.text);
    ASSERT_TRUE(value);
    // Read from a parsed value, so none of the expected refusals carries a line or column.
    auto payload = r::read_record_from_value<LeaseModificationPayload>(*value);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(payload);
      EXPECT_EQ(payload.error(), c.refusal);
      continue;
    }
    ASSERT_TRUE(payload) << payload.error();
    // The values below belong to the first row, the single one with an empty refusal. Another
    // accepted row would be held to the same figures, so it would need expectations of its own.
    EXPECT_EQ(payload->modification_type, ModificationType::EarlyTermination);
    EXPECT_EQ(payload->effective_date, "2026-05-31");
    EXPECT_EQ(payload->new_payment_amount, Decimal(500));
    EXPECT_EQ(payload->description, "");
    EXPECT_FALSE(payload->settlement_amount);
  }
}

// ---- Command requests ---------------------------------------------------------------

template <class Request>
struct RequestArgs {
  // Commands receive their data under one key, `request`. This wrapper supplies that outer object,
  // so any request type can be decoded on its own without the command that takes it.
  Request request;
};
template <class Request>
constexpr auto record_schema(r::For<RequestArgs<Request>>) {
  // The key is required, and its codec is chosen from the request type. One template thus serves
  // all the commands tested below.
  return r::schema<RequestArgs<Request>>("struct RequestArgs", r::Unknown::Ignore,
                                         r::required("request", &RequestArgs<Request>::request,
                                                     lease_codecs::argument<Request>));
}

// Runs a command's JSON through the program's own argument reader and unwraps the request. The
// command name and the request type are independent, so each call has to pair them correctly
// itself; the name shows up in the refusals.
template <class Request>
Result<Request> decode(std::string_view command, const std::string& args) {
  auto read = program_kit::read_arguments<RequestArgs<Request>>(command, args, program_kit::Payload::Json,
                                                                program_kit::ShellTexts::Wrapped);
  // The argument reader's error is more than a string. Only its text is passed on, so the tests
  // can compare plain messages.
  if (!read) return fail(read.error().text);
  return std::move(read).value().request;
}

TEST(LeaseCommandRequests, DecodeWithTheirDefaults) {
  // A null id stands for a lease without one yet. The prime settings are not mentioned in the text
  // at all, and the whole lease input sits inside the request as an ordinary nested object.
  auto save = decode<SaveLeaseRequest>(
      "save_lease", R"({"request":{"id":null,"activeCompanyId":"company-1","input":)" + input_text() + "}}");
  ASSERT_TRUE(save) << save.error();
  EXPECT_FALSE(save->id);
  EXPECT_EQ(save->active_company_id, "company-1");
  EXPECT_FALSE(save->follow_entity_prime);
  EXPECT_FALSE(save->prime_spread_percent);
  EXPECT_EQ(save->input.financial.payment_amount, Decimal(1000));

  // The same request with every setting given. The spread is negative and written as an integer,
  // and it has to arrive as -1.0.
  auto kept = decode<SaveLeaseRequest>(
      "save_lease", R"({"request":{"id":"lease-17","activeCompanyId":"company-1","followEntityPrime":true,"primeSpreadPercent":-1,"input":)" +
                        input_text() + "}}");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->id, "lease-17");
  EXPECT_EQ(kept->follow_entity_prime, true);
  EXPECT_EQ(kept->prime_spread_percent, -1.0);

  // `paymentOverrides` is not given and reads as an empty list. Only leaving it out has that
  // effect, since null is refused in the next test.
  auto preview = decode<PreviewEntityPrimeRequest>(
      "preview_entity_prime", R"({"request":{"changes":[{"effectiveDate":"2025-05-30","percent":10.75}]}})");
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview->changes, (std::vector<EntityPrimeChange>{{"2025-05-30", 10.75}}));
  EXPECT_TRUE(preview->payment_overrides.empty());

  // An empty list of changes is accepted at this stage. The two overrides differ in key order and
  // in how the amount is given, once as text and once as a number, and neither difference may
  // matter.
  auto apply = decode<ApplyEntityPrimeRequest>(
      "apply_entity_prime",
      R"({"request":{"activeCompanyId":"company-1","changes":[],"paymentOverrides":[{"leaseId":"lease-1","newPaymentAmount":"1234.56"},{"newPaymentAmount":980,"leaseId":"lease-2"}]}})");
  ASSERT_TRUE(apply) << apply.error();
  EXPECT_TRUE(apply->included_lease_ids.empty());
  // Fatal, because the lines below index both elements.
  ASSERT_EQ(apply->payment_overrides.size(), 2u);
  // Text is read exactly, never through a float.
  EXPECT_TRUE(apply->payment_overrides[0].new_payment_amount.identical(*Decimal::parse("1234.56")));
  // A bare JSON number is accepted for an amount just as text is, and gives an equal decimal.
  EXPECT_EQ(apply->payment_overrides[1].new_payment_amount, Decimal(980));

  // The modification is the dialog's payload and not a stored event: it names a date and gives no
  // effective period, which a stored event would require.
  auto modify = decode<ModifyLeaseRequest>(
      "modify_lease",
      R"({"request":{"leaseId":"lease-1","activeCompanyId":"company-1","modification":{"modificationType":"floatingRateChange","effectiveDate":"2025-09-01","newPaymentAmount":1050,"newBorrowingRatePercent":11.25}}})");
  ASSERT_TRUE(modify) << modify.error();
  EXPECT_EQ(modify->modification.new_borrowing_rate_percent, 11.25);

  auto remove = decode<DeleteLeaseRequest>("delete_lease", R"({"request":{"id":"lease-1","activeCompanyId":"c"}})");
  ASSERT_TRUE(remove) << remove.error();
  auto excel = decode<ExportLeaseToExcelRequest>(
      "export_lease_to_excel", R"({"request":{"companyId":"c","leaseId":"lease-1","reportingDate":"2026-02-28"}})");
  ASSERT_TRUE(excel) << excel.error();
  EXPECT_EQ(excel->reporting_date, "2026-02-28");
  // Command name and request type do not resemble each other here, so the pair cannot be derived
  // from either. Only the decoding is checked.
  auto reporting = decode<GeneratePortfolioReportingRequest>(
      "generate_consolidated_disclosure", R"({"request":{"companyId":"c","reportingDate":"2026-02-28"}})");
  ASSERT_TRUE(reporting) << reporting.error();

  // This reader takes the bare list, without a request object around it.
  auto overrides = json::read_strict_json_value(R"([{"leaseId":"lease-3","newPaymentAmount":"0.10"}])");
  ASSERT_TRUE(overrides);
  auto read = read_payment_overrides(*overrides);
  ASSERT_TRUE(read) << read.error();
  // An amount given as text keeps its trailing zero, so 0.10 does not shrink to 0.1 on reading.
  // The scale is lost only once it is written as a number.
  EXPECT_EQ(read->at(0).new_payment_amount.to_text(), "0.10");
  auto not_a_list = read_payment_overrides(*json::read_strict_json_value("{}"));
  ASSERT_FALSE(not_a_list);
  // Without the argument reader in the way, the message names neither an argument nor a command.
  EXPECT_EQ(not_a_list.error(), "invalid type: map, expected a sequence");
}

// A refusal starts with the argument and the command, followed by the same message the record
// reader gives. Arguments carry no line or column, even when the fault lies deep inside the
// request.
TEST(LeaseCommandRequests, RefusalsNameTheArgumentAndCommandWithoutAPlace) {
  struct Case {
    std::string_view command;
    std::string args;
    std::string_view refusal;
  };
  // The prefix names `request` and not the nested object at fault: a lease input without
  // `modifications` inside save_lease reports just that field's name. A list that may be left out,
  // such as `paymentOverrides`, is still refused as null.
  const Case cases[] = {
      {"preview_entity_prime", R"({"request":{}})",
       "invalid args `request` for command `preview_entity_prime`: missing field `changes`"},
      {"preview_entity_prime", R"({"request":{"changes":[{"effectiveDate":"2025-05-30","percent":"10.5"}]}})",
       "invalid args `request` for command `preview_entity_prime`: invalid type: string \"10.5\", expected f64"},
      {"preview_entity_prime", R"({"request":{"changes":[],"paymentOverrides":null}})",
       "invalid args `request` for command `preview_entity_prime`: invalid type: null, expected a sequence"},
      {"preview_entity_prime", R"({"request":{"changes":[],"paymentOverrides":[{"leaseId":"l","newPaymentAmount":true}]}})",
       "invalid args `request` for command `preview_entity_prime`: invalid type: boolean `true`, expected a Decimal type representing a fixed-point number"},
      {"apply_entity_prime", R"({"request":{"changes":[]}})",
       "invalid args `request` for command `apply_entity_prime`: missing field `activeCompanyId`"},
      {"save_lease", R"({"request":{"activeCompanyId":"c","input":)" + input_text(kContract, kFinancial, "") + "}}",
       "invalid args `request` for command `save_lease`: missing field `modifications`"},
      {"save_lease", R"({"request":{"activeCompanyId":"c","input":)" + input_text() + R"(,"primeSpreadPercent":"0.5"}})",
       "invalid args `request` for command `save_lease`: invalid type: string \"0.5\", expected f64"},
      {"modify_lease", R"({"request":{"leaseId":"l","activeCompanyId":"c","modification":{"modificationType":"scopeIncrease","newPaymentAmount":1}}})",
       "invalid args `request` for command `modify_lease`: missing field `effectiveDate`"},
      {"delete_lease", R"({"request":{"activeCompanyId":"c"}})",
       "invalid args `request` for command `delete_lease`: missing field `id`"},
      {"export_lease_to_excel", R"({"request":{"companyId":"c","leaseId":"l"}})",
       "invalid args `request` for command `export_lease_to_excel`: missing field `reportingDate`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string refusal;
    // The request type has to be fixed at compile time while the command is a value in the table,
    // so each command has its own line. A row for a command without one leaves the refusal empty
    // and fails the comparison below.
    if (c.command == "preview_entity_prime") refusal = decode<PreviewEntityPrimeRequest>(c.command, c.args).error();
    if (c.command == "apply_entity_prime") refusal = decode<ApplyEntityPrimeRequest>(c.command, c.args).error();
    if (c.command == "save_lease") refusal = decode<SaveLeaseRequest>(c.command, c.args).error();
    if (c.command == "modify_lease") refusal = decode<ModifyLeaseRequest>(c.command, c.args).error();
    if (c.command == "delete_lease") refusal = decode<DeleteLeaseRequest>(c.command, c.args).error();
    if (c.command == "export_lease_to_excel") refusal = decode<ExportLeaseToExcelRequest>(c.command, c.args).error();
    EXPECT_EQ(refusal, c.refusal);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
