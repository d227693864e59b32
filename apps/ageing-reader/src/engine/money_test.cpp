/*
 * Checks how cell values are read as exact amounts, how the form of an amount text is named, and
 * how the forms met in a column settle which separators a file uses. The amount tables run through
 * check, which compares either the decimal text or the refusal message word for word. The tests on
 * whole columns build a small grid with column: a heading row first, then names in the first
 * column and amounts in the second.
 */
#include "engine/money.hpp"

#include <gtest/gtest.h>

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

// With both pointers null the reading must succeed and hold no amount, which is how blank cells
// are expected to read.
struct Expect {
  const char* amount = nullptr;   // the amount read, as plain text
  const char* refusal = nullptr;  // or the refusal
};

// A failed ASSERT returns from this function alone, so the calling test goes on to its next case.
// The text streamed after a macro is evaluated just when it fails, so *read and read.error() are
// touched only when they exist.
void check(const Reading<std::optional<ExactDecimal>>& read, const Expect& e) {
  if (e.refusal != nullptr) {
    ASSERT_FALSE(read.has_value()) << "read " << amount(*read).value_or("none");
    EXPECT_EQ(read.error().message, e.refusal);
    return;
  }
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // Comparing text instead of value also checks the number of decimals: "ZAR1,000.00" must come
  // back as "1000.00", not "1000".
  EXPECT_EQ(amount(*read).value_or("none"), e.amount != nullptr ? e.amount : "none");
}

TEST(Money, ReadsTextsWithTheirMarkersOrRefusesThem) {
  struct Case {
    const char* text;
    Expect expect;
  };
  // Two negative markers are refused, not cancelled out, and DR is accepted on a positive amount
  // but clashes with a negative one. "1.234" is refused because it could mean 1234 or 1.234. The
  // limits are tested from both sides: 30 decimals and 10^30 pass, one digit more is refused.
  // Literals such as "\xC2\xA0" "234.50" are split because a hex escape would otherwise take in
  // the digits after it.
  const Case cases[] = {
      {"(1 234.50)", {"-1234.50"}},
      {"1 234.50 CR", {"-1234.50"}},
      {"1 234.50cr", {"-1234.50"}},
      {"500 KT", {"-500"}},
      {"(1 234.50) CR", {nullptr, "Duplicate negative markers"}},
      {"-500 DR", {nullptr, "Conflicting debit marker"}},
      {"(500) DR", {nullptr, "Conflicting debit marker"}},
      {"500 DR", {"500"}},
      {"500-", {"-500"}},
      {"-500-", {nullptr, "Conflicting negative markers"}},
      {"(-500)", {nullptr, "Conflicting negative markers"}},
      {"-500 CR", {nullptr, "Conflicting negative markers"}},
      {"R -250", {"-250"}},
      {"-R250", {"-250"}},
      {"ZAR1,000.00", {"1000.00"}},
      {"zar 1,000.00", {"1000.00"}},
      {"\xE2\x82\xAC" "12.5", {"12.5"}},
      {"\xE2\x80\x93", {"0"}},           // en dash alone
      {"-", {"0"}},
      {"", {}},
      {"   ", {}},
      {"\xE2\x88\x92" "12", {"-12"}},     // minus sign
      {"\xEF\xBC\x91\xEF\xBC\x92", {"12"}},  // full-width digits
      {"1\xC2\xA0" "234.50", {"1234.50"}},  // no-break space grouping
      {"12%", {nullptr, "Percentage is not a balance"}},
      {"1,234,567.89", {"1234567.89"}},
      {"1234.5", {"1234.5"}},
      {"1.234", {nullptr, "Ambiguous decimal/grouping separator"}},
      {"12,50", {nullptr,
                 "Ambiguous decimal/grouping separator; if this file uses comma decimals, pass "
                 "--decimal-separator ,"}},
      {"12 34", {nullptr, "Unrecognized amount"}},
      {"abc", {nullptr, "Unrecognized amount"}},
      {"1.2.3", {nullptr, "Unrecognized amount"}},
      {"0.000000000000000000000000000001", {"0.000000000000000000000000000001"}},  // 30 places
      {"0.0000000000000000000000000000001", {nullptr, "Amount outside supported magnitude or precision"}},
      {"1000000000000000000000000000000", {"1000000000000000000000000000000"}},  // 10^30
      {"10000000000000000000000000000000", {nullptr, "Amount outside supported magnitude or precision"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    check(money(CellValue{std::string(c.text)}), c.expect);
  }
}

TEST(Money, FollowsTheFilesSeparators) {
  struct Case {
    const char* text;
    const char* decimal;
    const char* grouping;  // nullptr: none known
    Expect expect;
  };
  // The same text changes meaning with the separators: "1.234" is 1.234 when "," is known to
  // group, but is refused when no grouping is known. "12.3456" fails under "." grouping because
  // four digits do not form a group. An unsupported decimal separator is refused even for "5",
  // which contains none.
  const Case cases[] = {
      {"1.234,56", ",", ".", {"1234.56"}},
      {"1 234,56", ",", ".", {"1234.56"}},
      {"1234,5", ",", ".", {"1234.5"}},
      {"12.3456", ",", ".", {nullptr, "Ambiguous decimal/grouping separator"}},
      {"1,2,3", ",", ".", {nullptr, "Multiple decimal separators"}},
      {"1.234,56", ",", nullptr, {"1234.56"}},
      {"12.5", ",", nullptr,
       {nullptr, "Ambiguous decimal/grouping separator; if this file uses comma decimals, pass --decimal-separator ,"}},
      {"1.234", ".", ",", {"1.234"}},
      {"1.234", ".", nullptr, {nullptr, "Ambiguous decimal/grouping separator"}},
      {"1,234", ".", ",", {"1234"}},
      {"5", ";", nullptr, {nullptr, "Unsupported decimal separator"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " decimal " + c.decimal);
    std::optional<std::string_view> grouping;
    // The optional stays empty for a null pointer, since building a string_view from null is
    // undefined.
    if (c.grouping != nullptr) grouping = c.grouping;
    check(money(CellValue{std::string(c.text)}, c.decimal, grouping), c.expect);
  }
}

// A stored double reads as its short decimal, so 0.1 gives "0.1" and not its long binary
// expansion. The magnitude limit holds for doubles as it does for text.
TEST(Money, ReadsStoredValuesByTheirKind) {
  check(money(CellValue{}), {});
  check(money(CellValue{true}), {nullptr, "Boolean is not an amount"});
  check(money(CellValue{*Date::from_ymd(2026, 6, 30)}), {nullptr, "Date in amount column"});
  check(money(CellValue{0.1}), {"0.1"});
  check(money(CellValue{0.0}), {"0"});
  check(money(CellValue{1e31}), {nullptr, "Amount outside supported magnitude or precision"});
  check(money(CellValue{std::numeric_limits<double>::infinity()}), {nullptr, "Non-finite amount"});
  check(money(CellValue{WholeNumber{*ExactDecimal::parse("1200")}}), {"1200"});
  check(money(CellValue{*ExactDecimal::parse("-0.50")}), {"-0.50"});
}

TEST(SeparatorKinds, NameTheFormOfEachAmountText) {
  struct Case {
    const char* text;
    const char* kind;  // nullptr: none
  };
  // Exactly three digits after a single separator leave its role open, hence dot3 and comma3;
  // "1234.567" counts as dot3 too. Other lengths mark a decimal, a repeated separator marks
  // grouping, and a space wins over the comma in "1 234,56".
  const Case cases[] = {
      {"1.234,56", "eu"},     {"1,234.56", "us"},       {"1 234", "space"},     {"1 234,56", "space"},
      {"1234.567", "dot3"},   {"(1.234) CR", "dot3"},   {"1,234", "comma3"},    {"12.50", "dot_dec"},
      {"12.5", "dot_dec"},    {"1.2345", "dot_dec"},    {"12,5", "comma_dec"},  {"1.234.567", "dotgroup"},
      {"1,234,567", "commagroup"}, {"R 1,234.00", "us"}, {"1234", nullptr},     {"abc", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto kind = separator_kind(c.text);
    if (c.kind == nullptr) {
      EXPECT_FALSE(kind.has_value()) << *kind;
    } else {
      EXPECT_EQ(kind.value_or("none"), c.kind);
    }
  }
}

TEST(SeparatorKinds, SettleTheFilesSeparatorsOnlyWithAWitness) {
  struct Case {
    std::set<std::string> kinds;
    const char* given;
    AmountSeparators expect;
  };
  // A dot3 text needs a witness: us or commagroup make the point decimal, while dotgroup or
  // comma_dec make the comma decimal. A dot_dec or space text settles nothing, so the result stays
  // ambiguous. With "," given, comma3 beside comma_dec is no longer ambiguous.
  const Case cases[] = {
      {{}, ".", {".", std::nullopt, false}},
      {{"eu"}, ".", {",", ".", false}},
      {{"dot3", "us"}, ".", {".", ",", false}},
      {{"dot3", "commagroup"}, ".", {".", ",", false}},
      {{"dot3", "dotgroup"}, ".", {",", ".", false}},
      {{"dot3", "comma_dec"}, ".", {",", ".", false}},
      {{"dot3", "dot_dec"}, ".", {".", std::nullopt, true}},
      {{"dot3"}, ".", {".", std::nullopt, true}},
      {{"dot3", "space"}, ".", {".", std::nullopt, true}},
      {{"comma3", "comma_dec"}, ".", {".", std::nullopt, true}},
      {{"comma3", "comma_dec"}, ",", {",", std::nullopt, false}},
      {{"dot3", "us", "comma3"}, ".", {".", std::nullopt, false}},
      {{"dot_dec", "us"}, ".", {".", std::nullopt, false}},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& k : c.kinds) trace += k + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(separators_from_kinds(c.kinds, c.given), c.expect);
  }
}

Rows column(std::initializer_list<CellValue> cells) {
  Rows rows = {{CellValue{std::string("Name")}, CellValue{std::string("Total")}}};
  for (const auto& cell : cells) rows.push_back({CellValue{std::string("x")}, cell});
  return rows;
}

TEST(SeparatorKinds, AreReadFromTheAmountColumnsBelowTheHeadings) {
  using S = std::string;
  // 1.250 alone is ambiguous; a 1,234.56 elsewhere in the column settles it.
  EXPECT_TRUE(infer_amount_separators(column({S("1.250")}), {1}, 1, ".").ambiguous);
  EXPECT_EQ(infer_amount_separators(column({S("1.250"), S("1,234.56")}), {1}, 1, "."),
            (AmountSeparators{".", ",", false}));
  // Stored numbers have no kind; the name column is not looked at.
  EXPECT_TRUE(infer_amount_separators(column({CellValue{1.25}, S("1.250")}), {1}, 1, ".").ambiguous);
  // With no ambiguous text to settle, the given separator stands and no grouping is reported.
  EXPECT_EQ(infer_amount_separators(column({S("1,234.56")}), {1}, 1, "."),
            (AmountSeparators{".", std::nullopt, false}));
  Rows named = column({S("1.250")});
  named[1][0] = S("1,234.56");
  EXPECT_TRUE(infer_amount_separators(named, {1}, 1, ".").ambiguous);
}

TEST(CommaDecimals, NeedTwoCommaTextsAndNoPointText) {
  using S = std::string;
  EXPECT_TRUE(looks_comma_decimal(column({S("12,50"), S("12,50")})));
  EXPECT_TRUE(looks_comma_decimal(column({S("R 1.234,56"), S("(12,50) CR")})));
  EXPECT_FALSE(looks_comma_decimal(column({S("12,50")})));
  // Two comma texts would be enough, but one point text overrules them.
  EXPECT_FALSE(looks_comma_decimal(column({S("12,50"), S("12,50"), S("12.50")})));
  // Stored doubles carry no separator, so they are no evidence for comma decimals.
  EXPECT_FALSE(looks_comma_decimal(column({CellValue{12.5}, CellValue{12.5}})));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
