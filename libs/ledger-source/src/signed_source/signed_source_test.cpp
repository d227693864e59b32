/*
 * Exercises the signed source code from small CSV texts, opened through the shared fixtures so
 * that each source carries its real bytes, fingerprint and records. Some tests stop at basis
 * selection, to try headings, currencies and sides cheaply. Others run the full reading and check
 * projections, evidence and messages on both the signed and the review road. Two constant layouts
 * are shared; tests that need a variation copy one and change the copy.
 */
#include "ledvik/ledger_source/signed_source/signed_source.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::open_or_throw;
using testing::to_bytes;
using R = AssignmentRole;

// The ZAR choice is set here so that a successful reading leaves still_needed empty. Without it,
// each full reading would carry the extra request to choose a basis.
LayoutMapping flat(std::initializer_list<ColumnAssignment> columns) {
  LayoutMapping mapping = testing::layout("General Ledger", 1, LayoutKind::flat, columns);
  mapping.amount_basis = AmountBasisChoice::zarAsShown;
  return mapping;
}

// Column numbers start at 0. Currency is left unmapped in both layouts because the code finds it
// by caption. The D/C column is also unmapped in the first, so that layout can serve the review
// tests.
const LayoutMapping kDebitPositive = flat({{0, R::date}, {1, R::accountCode}, {2, R::signedAmount}});
const LayoutMapping kAmountSide = flat({{0, R::date}, {1, R::accountCode}, {2, R::amountMagnitude}, {3, R::sideIndicator}});

// Stops after selection, before any amount is projected. These cases therefore judge layout,
// headings, currency and side, not whether the amount is a usable number.
Result<SingleAmountBasis> select(std::string_view csv, const LayoutMapping& mapping, bool review = false,
                                 std::optional<std::uint32_t> review_column = std::nullopt) {
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  return select_single_amount_basis(source.sheets[0], mapping, review, review_column);
}

TEST(SignedSource, SingleAmountBasisSelection) {
  struct Case {
    std::string name;
    std::string csv;
    const LayoutMapping* mapping;
    bool accepted;
  };
  // Accepted and refused cases stand close together to mark the boundary: capitals pass in the
  // signed caption but a leading space does not, while " Amount " passes with spaces but "amount"
  // fails on case.
  const std::vector<Case> table = {
      {"debit positive", "Date,Account,Net Amount (debit positive),Currency\n2024-01-31,4000,-12.50,ZAR\n",
       &kDebitPositive, true},
      {"header in capitals", "Date,Account,NET AMOUNT (DEBIT POSITIVE),Currency\n2024-01-31,4000,1,ZAR\n",
       &kDebitPositive, true},
      {"header with a leading space", "Date,Account, Net Amount (debit positive),Currency\n2024-01-31,4000,1,ZAR\n",
       &kDebitPositive, false},
      {"Amount with D/C", "Date,Account, Amount ,D/C,Currency\n2024-01-31,4000,5, D , ZAR \n", &kAmountSide, true},
      {"amount in lower case", "Date,Account,amount,D/C,Currency\n2024-01-31,4000,5,D,ZAR\n", &kAmountSide, false},
      {"currency in lower case", "Date,Account,Net Amount (debit positive),Currency\n2024-01-31,4000,1,zar\n",
       &kDebitPositive, false},
      {"side in lower case", "Date,Account,Amount,D/C,Currency\n2024-01-31,4000,5,d,ZAR\n", &kAmountSide, false},
      {"no data rows", "Date,Account,Net Amount (debit positive),Currency\n", &kDebitPositive, false},
      {"two Currency columns", "Date,Account,Net Amount (debit positive),Currency,Currency\n2024-01-31,4000,1,ZAR,ZAR\n",
       &kDebitPositive, false},
      {"a Source currency column",
       "Date,Account,Net Amount (debit positive),Currency,Source currency\n2024-01-31,4000,1,ZAR,ZAR\n",
       &kDebitPositive, false},
      {"a Debit column", "Date,Account,Net Amount (debit positive),Currency,Debit\n2024-01-31,4000,1,ZAR,\n",
       &kDebitPositive, false},
      {"an Amount (ZAR) column", "Date,Account,Net Amount (debit positive),Currency,Amount (ZAR)\n2024-01-31,4000,1,ZAR,\n",
       &kDebitPositive, false},
      {"a DrCr column", "Date,Account,Net Amount (debit positive),Currency,DrCr\n2024-01-31,4000,1,ZAR,D\n",
       &kDebitPositive, false},
      {"a Sign column", "Date,Account,Net Amount (debit positive),Currency,Sign\n2024-01-31,4000,1,ZAR,+\n",
       &kDebitPositive, false},
      {"an Exchange rate column", "Date,Account,Net Amount (debit positive),Currency,Exchange rate\n2024-01-31,4000,1,ZAR,1\n",
       &kDebitPositive, true},
      {"a Direction column beside D/C", "Date,Account,Amount,D/C,Currency,Direction\n2024-01-31,4000,5,D,ZAR,in\n",
       &kAmountSide, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    auto basis = select(c.csv, *c.mapping);
    EXPECT_EQ(basis.has_value(), c.accepted);
    // The Direction case is left out because check_amount_side_columns refuses it with its own
    // message, which is checked separately below.
    if (!basis && c.name != "a Direction column beside D/C") {
      EXPECT_EQ(basis.error(), kSingleAmountRefusal);
    }
  }
  auto side = select("Date,Account,Amount,D/C,Currency,Direction\n2024-01-31,4000,5,D,ZAR,in\n", kAmountSide);
  EXPECT_EQ(side.error(), "Amount/side source has a competing sign, amount or denomination column 6. Nothing is inferred.");
  // Column 3 is the D/C column under review and is exempt, so the refusal comes from "Exchange
  // rate". The table above accepts that same heading when review is off.
  auto rate_in_review = select("Date,Account,Net Amount (debit positive),D/C,Currency,Exchange rate\n2024-01-31,4000,1,D,ZAR,1\n",
                               kDebitPositive, true, 3);
  EXPECT_FALSE(rate_in_review);
}

TEST(SignedSource, LayoutsThatNeverBecomeSigned) {
  const std::string csv = "Date,Account,Net Amount (debit positive),Currency\n2024-01-31,4000,1,ZAR\n";
  std::vector<std::pair<std::string, LayoutMapping>> layouts;
  // The layout is reset from the accepted one before each change, so every case differs from a
  // working layout in one respect and the refusal can be traced to it.
  LayoutMapping m = kDebitPositive;
  m.header_row = 2;
  layouts.emplace_back("header row 2", m);
  m = kDebitPositive;
  m.wraps = true;
  layouts.emplace_back("wrapped", m);
  m = kDebitPositive;
  m.included_sheets.push_back(IncludedSheet{"More", 0, false});
  layouts.emplace_back("continuation sheet", m);
  m = kDebitPositive;
  m.kind = LayoutKind::sectionedByAccount;
  layouts.emplace_back("sectioned", m);
  m = kDebitPositive;
  // Column 3 is really the Currency column. The debit role alone is enough for refusal, whatever
  // the heading says.
  m.columns.push_back(ColumnAssignment{3, R::debit});
  layouts.emplace_back("a debit column", m);
  for (const auto& [name, mapping] : layouts) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(select(csv, mapping));
  }
}

TEST(SignedSource, SignedRoadKeepsEveryOccurrence) {
  // The last two rows are identical on purpose. They have different row numbers, so both must
  // survive as separate postings.
  const std::string csv =
      "Date,Account,Net Amount (debit positive),Currency\n2024-01-31,4000,-12.50,ZAR\n2024-01-31,4000,0,ZAR\n"
      "2024-02-01,1000,100.50,ZAR\n2024-02-01,1000,100.50,ZAR\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  SignedSourceReading reading = read_signed_source(source, kDebitPositive);
  ASSERT_TRUE(reading.basis) << (reading.still_needed.empty() ? "" : reading.still_needed[0]);
  EXPECT_TRUE(reading.still_needed.empty());
  EXPECT_FALSE(reading.review_only);
  EXPECT_EQ(reading.basis->version, kDebitPositiveVersion);
  EXPECT_EQ(reading.basis->selection_reason, kDebitPositiveReason);
  EXPECT_EQ(reading.basis->source_fingerprint.hex, source.native_fingerprint);
  EXPECT_EQ(reading.basis->source_digest.hex.size(), 64u);
  ASSERT_EQ(reading.occurrences.size(), 4u);
  const core::SignedOccurrence& first = reading.occurrences[0];
  // The three values are debit, credit and signed amount. The text "-12.50" becomes a credit of
  // "12.5" and a signed "-12.5", without the trailing zero.
  EXPECT_EQ(first.projected, (core::SignedProjection{"0", "12.5", "-12.5"}));
  // Record 0 is the header, so the first occurrence owns record 1. The cells below keep the
  // original text "-12.50", next to the shortened projected value.
  EXPECT_EQ(first.source.csv_record, source.csv_records[1]);
  EXPECT_EQ(first.source.amount_evidence.cells,
            (std::vector<core::AmountCell>{{2, "Net Amount (debit positive)", "-12.50"}, {3, "Currency", "ZAR"}}));
  EXPECT_EQ(reading.occurrences[1].projected, (core::SignedProjection{"0", "0", "0"}));
  EXPECT_EQ(reading.occurrences[2].projected, (core::SignedProjection{"100.5", "0", "100.5"}));
  EXPECT_EQ(reading.index.size(), 4u);
  // The index is keyed by source row, not by position. With the header on row 1, four postings
  // occupy rows 2 to 5, and key 5 is the last of them.
  EXPECT_EQ(reading.index.at(5).source.source_row, 5u);

  // The evidence is unchanged and still supports a basis, so the unsuitable amount choice must be
  // the only thing listed as needed.
  LayoutMapping lcy = kDebitPositive;
  lcy.amount_basis = AmountBasisChoice::lcyAsShown;
  EXPECT_EQ(read_signed_source(source, lcy).still_needed,
            (std::vector<std::string>{"Choose the evidenced single-amount ZAR basis as shown; no currency or side "
                                      "convention is inferred"}));
}

// With a side column the amount stays a magnitude and the letter decides: 5.10 with D gives a
// debit of 5.1, and 7 with C gives a credit of 7 and a signed -7.
TEST(SignedSource, AmountWithSideProjections) {
  const std::string csv = "Date,Account,Amount,D/C,Currency\n2024-01-31,4000,5.10,D,ZAR\n2024-01-31,4000,7,C,ZAR\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  SignedSourceReading reading = read_signed_source(source, kAmountSide);
  ASSERT_TRUE(reading.basis) << (reading.still_needed.empty() ? "" : reading.still_needed[0]);
  EXPECT_EQ(reading.basis->version, kAmountSideVersion);
  EXPECT_EQ(reading.occurrences[0].projected, (core::SignedProjection{"5.1", "0", "5.1"}));
  EXPECT_EQ(reading.occurrences[1].projected, (core::SignedProjection{"0", "7", "-7"}));
  EXPECT_EQ(reading.occurrences[1].source.amount_evidence.cells.size(), 3u);

  // Even "-0" is refused, since a minus sign beside D/C would state the side twice. Review cannot
  // take over because this layout maps no signed column, so the signed road's own message is the
  // one reported.
  const std::string negative = "Date,Account,Amount,D/C,Currency\n2024-01-31,4000,-0,D,ZAR\n";
  SignedSourceReading refused = read_signed_source(open_or_throw(to_bytes(negative), "gl.csv"), kAmountSide);
  EXPECT_FALSE(refused.basis);
  EXPECT_EQ(refused.still_needed.at(0),
            "A magnitude with D/C cannot carry a negative sign, including negative zero; the original convention "
            "remains unresolved.");
}

TEST(SignedSource, EvidenceMustBeTheNativeCsvRead) {
  const std::string csv = "Date,Account,Net Amount (debit positive),Currency\n2024-01-31,4000,1,ZAR\n";
  OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  // The grid itself matches its bytes here. The wrong name is the only cause, and it is tested
  // after that comparison.
  EXPECT_EQ(check_signed_csv_evidence(source, "Other").error(), kChooseOriginalSignedSheet);

  // The replacement bytes differ in one amount, 2 instead of 1, while the grid and stored
  // fingerprint stay as they were. Opening the bytes again exposes the mismatch.
  OpenedSource changed = source;
  changed.native_csv_read = std::make_shared<const std::vector<std::uint8_t>>(
      to_bytes("Date,Account,Net Amount (debit positive),Currency\n2024-01-31,4000,2,ZAR\n"));
  EXPECT_EQ(check_signed_csv_evidence(changed, "General Ledger").error(),
            "The native signed grid no longer exactly matches its original CSV cells and coordinates.");

  OpenedSource restored = source;
  // Without the original bytes both roads stop at the same evidence check. The message must still
  // appear once, not once for each road.
  restored.native_csv_read.reset();
  SignedSourceReading reading = read_signed_source(restored, kDebitPositive);
  EXPECT_FALSE(reading.basis);
  EXPECT_EQ(reading.still_needed,
            (std::vector<std::string>{
                "Signed evidence requires the complete native literal CSV read, not a deserialized or preview grid."}));
}

TEST(SignedSource, ReviewRoadExplainsDisagreeingSides) {
  // The extra D/C heading makes the signed road refuse and sends the source to review. The rows
  // cover agreement on D, a conflict, zero, and agreement on C with a negative amount.
  const std::string csv =
      "Date,Account,Net Amount (debit positive),D/C,Currency\n"
      "2024-01-31,4000,10,D,ZAR\n"
      "2024-01-31,4000,10,C,ZAR\n"
      "2024-01-31,4000,0,C,ZAR\n"
      "2024-01-31,4000,-4,C,ZAR\n";
  const OpenedSource source = open_or_throw(to_bytes(csv), "gl.csv");
  SignedSourceReading reading = read_signed_source(source, kDebitPositive);
  EXPECT_FALSE(reading.basis);
  EXPECT_TRUE(reading.review_only);
  EXPECT_EQ(reading.still_needed,
            (std::vector<std::string>{"The original signed amount with a separate D/C indicator is review only; a "
                                      "supported evidence-backed resolution is required before confirmation or "
                                      "publication."}));
  ASSERT_TRUE(reading.review_map);
  const SignedReviewMap& map = *reading.review_map;
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(std::get<core::SignedProjection>(map.at(2)).debit, "10");
  // Amount 10 projects to a debit, so C contradicts it. Column indexes 2 and 3 on row 3 appear as
  // C3 and D3, and the row gets an explanation instead of values.
  EXPECT_EQ(std::get<std::string>(map.at(3)),
            "Original signed amount / D/C sign conflict at C3 (\"10\") and D3 (\"C\"). No side is chosen.");
  // Zero has no side to contradict, so the C on row 4 is accepted and the entry holds a
  // projection.
  EXPECT_EQ(std::get<core::SignedProjection>(map.at(4)).credit, "0");
  EXPECT_EQ(std::get<core::SignedProjection>(map.at(5)).credit, "4");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
