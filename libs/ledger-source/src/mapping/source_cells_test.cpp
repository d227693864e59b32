/*
 * Checks how stored workbook values and free text turn into cell texts, day serials, dates,
 * account codes and amounts, mostly through tables of inputs and expected results. A stored value
 * passes through cell_from_workbook_value and becomes a text with an optional day serial and an
 * optional formula; the text helpers then read dates, codes, captions and amounts out of such
 * text. Several tests hold a quick path against the fuller reading of the same text, so the two
 * have to change together. The last two tests fill a SourceSheet, where begin_row comes before
 * add_cell and attach_formula works on the cell added last. The tests share no state, so they can
 * run in any order.
 */
#include "ledvik/ledger_source/mapping/source_cells.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

// The text is a rounded decimal, not the raw binary expansion: 0.1 + 0.2 reads "0.3", and
// 0.000000001 rounds away to "0". Infinity, NaN and 1e30 have no decimal text and give the marker
// kNumberOutsideDecimalRange instead.
TEST(SourceCells, FloatingPointValuesReadAsExactDecimalText) {
  struct Case {
    double value;
    std::string text;
    // A day serial is expected for a whole number in a plausible range: 45000.0 carries 45000,
    // while 45000.5 has a fraction, 100000.0 is too large and the value that rounds to "0" has
    // none. The upper bound belongs to floating values; the integer kind keeps 250000 in the next
    // table but one.
    std::optional<std::int64_t> serial;
  };
  const std::vector<Case> table = {
      {0.1 + 0.2, "0.3", std::nullopt},
      {1234.5678, "1234.5678", std::nullopt},
      {1500.0, "1500", 1500},
      {0.000000001, "0", std::nullopt},
      {-12.5, "-12.5", std::nullopt},
      {45000.0, "45000", 45000},
      {45000.5, "45000.5", std::nullopt},
      {100000.0, "100000", std::nullopt},
      {1e30, std::string(kNumberOutsideDecimalRange), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::string(kNumberOutsideDecimalRange), std::nullopt},
      {std::nan(""), std::string(kNumberOutsideDecimalRange), std::nullopt},
      {1180591620717411303424.0, "1180591620717411303424", std::nullopt},  // 2^70, every digit exact
      {0.125, "0.125", std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    // The nullopt argument means the cell has no formula, so the result depends on the number
    // alone.
    SourceCell cell = cell_from_workbook_value({.kind = StoredKind::floating, .number = c.value}, std::nullopt);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.excel_serial, c.serial);
  }
}

// A number's text read from its stored digits is number_text of its value,
// whichever way the digits are written; the digits are only a quicker road.
TEST(SourceCells, StoredDigitsGiveTheTextOfTheirValue) {
  // The odd spellings matter as much as the amounts: leading zeros, a bare point, exponents and a
  // plus sign must all give the text of their value, whether or not the quick path takes them.
  // 4503599627370497 is 2^52 + 1, where neighbouring doubles lie a whole unit apart.
  std::vector<std::string> stored = {"0", "-0", "0.0", "-0.00", "0.5", "-0.50", "0.05", "0.01", "7", "10", "99.99",
                                     "1500.50", "45000", "-12.5", "0.1", "123456789012.34", "9999999999999.99",
                                     "-9999999999999.99", "1000000000000", "99999999999999", "12345678901234.5",
                                     "007", "00.5", "+5", "1.", ".5", "1.234", "1.50E+3", "1e3", "5.",
                                     "4503599627370497", "0.125", "2024.001"};
  // Every amount of cents up to a hundred thousand units, and a spread of larger ones.
  for (std::uint64_t cents = 0; cents <= 10'000'000; cents += 7) {
    // Tens and units of the cents are written separately to keep a leading zero: 707 gives "7",
    // then 0, then 7, so "7.07". The step of 7 shares no factor with 100, so all endings from .00
    // to .99 come up.
    stored.push_back(std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10));
  }
  // Tripling and adding 11 gives 1, 14, 53, 170 and so on, thirty values below the bound. The last
  // product stays far below the 64-bit limit, so the loop ends without wrapping round.
  for (std::uint64_t cents = 1; cents < 1'000'000'000'000'000ULL; cents = cents * 3 + 11) {
    stored.push_back("-" + std::to_string(cents / 100) + "." + std::to_string(cents % 100));
    stored.push_back(std::to_string(cents));
  }
  for (const std::string& text : stored) {
    // std::from_chars takes a leading minus but refuses a plus, so the plus is dropped for the
    // reference value. stored_number_text still gets the text with its plus.
    const std::string_view digits = text.starts_with('+') ? std::string_view(text).substr(1) : std::string_view(text);
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed; a partial parse would leave a reference value for different
    // digits and make the comparisons below meaningless. ASSERT stops at the first bad text, where
    // EXPECT could report over a million.
    ASSERT_TRUE(error == std::errc() && end == digits.data() + digits.size()) << text;
    ASSERT_EQ(stored_number_text(text, value), number_text(value)) << text;
    // A plain decimal read from its digits is the very double the full
    // reading gives, bit for bit (the sign of a zero too).
    const std::optional<PlainNumber> plain = read_plain_number(text);
    // read_plain_number and plain_number_text must accept the same texts. This also makes the
    // dereference of plain_number_text below valid.
    ASSERT_EQ(plain.has_value(), plain_number_text(text).has_value()) << text;
    // A text that is not plain has no shortcut value to compare; its text was already checked
    // against number_text above.
    if (!plain) continue;
    ASSERT_EQ(plain->text, *plain_number_text(text)) << text;
    // Comparing with == would let -0.0 pass for 0.0, so the bit patterns are compared.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(plain->value), std::bit_cast<std::uint64_t>(value)) << text;
  }
  // Fixed examples, since the loop only shows that two functions agree: trailing zeros go, and a
  // negative zero loses its sign.
  EXPECT_EQ(stored_number_text("1500.50", 1500.5), "1500.5");
  EXPECT_EQ(stored_number_text("-0.00", -0.0), "0");
}

// A date-time drops its time of day, so 45291.75 reads as the date of day 45291, while ISO date
// text is kept whole. The 1900 system counts a 29 February 1900 as day 60, so real dates line up
// from day 61. A duration gives an empty text.
TEST(SourceCells, OtherStoredKindsAndFormulas) {
  struct Case {
    std::string name;
    StoredValue value;
    // A formula without a stored value gets the marker text, but a stored 0 or an empty text
    // counts as calculated and is kept. An empty formula text counts as no formula.
    std::optional<std::string_view> formula;
    // Filled in the order text, day serial, formula. The stored 0 expects no serial, and neither
    // do the date-times, whose text is already a date.
    SourceCell expected;
  };
  const std::vector<Case> table = {
      {"integer", {.kind = StoredKind::integer, .integer = 250000}, std::nullopt, {"250000", 250000, std::nullopt}},
      {"negative integer", {.kind = StoredKind::integer, .integer = -7}, std::nullopt, {"-7", std::nullopt, std::nullopt}},
      {"text is trimmed", {.kind = StoredKind::text, .text = "\u00a0 Sales \t"}, std::nullopt, {"Sales", {}, {}}},
      {"boolean", {.kind = StoredKind::boolean, .boolean = false}, std::nullopt, {"FALSE", {}, {}}},
      {"date-time", {.kind = StoredKind::date_time, .number = 45291.75}, std::nullopt, {"2023-12-31", {}, {}}},
      {"day 60 of 1900", {.kind = StoredKind::date_time, .number = 60}, std::nullopt, {"1900-02-29", {}, {}}},
      {"day 61 of 1900", {.kind = StoredKind::date_time, .number = 61}, std::nullopt, {"1900-03-01", {}, {}}},
      {"day 1 of 1900", {.kind = StoredKind::date_time, .number = 1}, std::nullopt, {"1900-01-01", {}, {}}},
      {"day 0 of 1904", {.kind = StoredKind::date_time, .number = 0, .date_1904 = true}, std::nullopt,
       {"1904-01-01", {}, {}}},
      {"ISO date text", {.kind = StoredKind::iso_date_time, .text = "2024-02-29T10:00:00"}, std::nullopt,
       {"2024-02-29T10:00:00", {}, {}}},
      {"duration", {.kind = StoredKind::duration, .number = 1.5}, std::nullopt, {"", {}, {}}},
      {"error", {.kind = StoredKind::error, .text = "#DIV/0!"}, std::nullopt, {"#DIV/0!", {}, {}}},
      {"formula never calculated", {.kind = StoredKind::empty}, "SUM(E2:E9)",
       {std::string(kFormulaWithoutCachedValue), {}, "SUM(E2:E9)"}},
      {"formula with a stored 0", {.kind = StoredKind::floating, .number = 0}, "E2-F2", {"0", {}, "E2-F2"}},
      {"formula with an empty text", {.kind = StoredKind::text, .text = ""}, "A1&\"\"", {"", {}, "A1&\"\""}},
      {"empty formula text", {.kind = StoredKind::empty}, "", {"", {}, {}}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cell_from_workbook_value(c.value, c.formula), c.expected);
  }
}

// Text that starts with a four-digit year and hyphens reads the same under the four orders.
// Otherwise the order decides, and iso refuses the text.
TEST(SourceCells, DateTextUnderEachOrder) {
  using O = DateOrder;
  struct Case {
    std::string text;
    // Under source, a day and month that could be swapped give no date unless both readings agree:
    // "05/03/2024" is refused, "05/05/2024" is accepted. In "13/05/24" 13 cannot be a month, so
    // even month-first order yields 13 May. Two year digits mean 2024 there, but "+024" is taken
    // as the year 24.
    std::optional<std::string> source, day_month, month_day, iso;
  };
  const std::optional<std::string> none;
  const std::vector<Case> table = {
      {"2024-03-05T10:00", "2024-03-05", "2024-03-05", "2024-03-05", "2024-03-05"},
      {"2024-13-05", "2024-05-13", "2024-05-13", "2024-05-13", "2024-05-13"},
      {"05/03/2024", none, "2024-03-05", "2024-05-03", none},
      {"13/05/24", "2024-05-13", "2024-05-13", "2024-05-13", none},
      {"05/05/2024", "2024-05-05", "2024-05-05", "2024-05-05", none},
      {"2024/01/31", none, none, none, none},
      {"31/02/2024", none, none, none, none},
      {"  29-02-2024 ", "2024-02-29", "2024-02-29", "2024-02-29", none},  // month 29 turns round
      {"29/02/2023", none, none, none, none},
      {"1/2/+024", none, "0024-02-01", "0024-01-02", none},
      {"Total", none, none, none, none},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_date_text(c.text, O::source), c.source);
    EXPECT_EQ(read_date_text(c.text, O::dayMonthYear), c.day_month);
    EXPECT_EQ(read_date_text(c.text, O::monthDayYear), c.month_day);
    EXPECT_EQ(read_date_text(c.text, O::iso), c.iso);
  }
  // Both readings are returned, leaving the choice to the caller, where read_date_text under
  // source would give nothing for such a text.
  DateAlternatives alt = read_date_alternatives("03/04/2024");
  EXPECT_EQ(alt.day_first, "2024-04-03");
  EXPECT_EQ(alt.month_first, "2024-03-04");
  // format_iso_date follows the real calendar and refuses this day, so the "1900-02-29" expected
  // for day 60 above cannot come from it.
  EXPECT_EQ(format_iso_date(1900, 2, 29), std::nullopt);
  EXPECT_EQ(format_iso_date(2000, 2, 29), "2000-02-29");
  EXPECT_EQ(format_iso_date(24, 1, 1), "0024-01-01");
}

// A date's two readings, day first and month first, by the shape of its text.
TEST(SourceCells, DateAlternativesByShape) {
  // Unlike read_date_text, an impossible reading stays empty and is not swapped: "13/04/2025" has
  // no month-first date. A year-first text has no alternatives unless its first number could be a
  // day or month. "0031-01-02" reads as 31 January 2002, "0012-01-02" also as 1 December 2002, and
  // "0032-01-02" as neither.
  struct Case {
    std::string text;
    std::optional<std::string> day_first;
    std::optional<std::string> month_first;
  };
  const std::vector<Case> table = {
      {"03/04/2025", "2025-04-03", "2025-03-04"},
      {"13/04/2025", "2025-04-13", std::nullopt},
      {"04/13/25", std::nullopt, "2025-04-13"},
      {"2024-02-02", std::nullopt, std::nullopt},
      {"2025/04/03", std::nullopt, std::nullopt},
      {"0032-01-02", std::nullopt, std::nullopt},
      {"0031-01-02", "2002-01-31", std::nullopt},
      {"0012-01-02", "2002-01-12", "2002-12-01"},
      {"0100-01-02", std::nullopt, std::nullopt},
      {"1999-1-2", std::nullopt, std::nullopt},
      {"2024-02", std::nullopt, std::nullopt},
      {"12-03-2024-1", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    const DateAlternatives alt = read_date_alternatives(c.text);
    EXPECT_EQ(alt.day_first, c.day_first);
    EXPECT_EQ(alt.month_first, c.month_first);
  }
}

TEST(SourceCells, DateShapesAndMonthNames) {
  EXPECT_TRUE(is_iso_date_text("2024-02-29"));
  EXPECT_FALSE(is_iso_date_text("2024/02/29"));
  EXPECT_TRUE(is_two_digit_first_date_text("29/02/2024"));
  // The two separators must be the same character.
  EXPECT_FALSE(is_two_digit_first_date_text("29/02-2024"));
  EXPECT_TRUE(is_day_month_name_year_text("29 feb. 2024"));
  // Month names are matched in lower case, so mixed-case text has to be lowered before this check
  // and month_from_name.
  EXPECT_FALSE(is_day_month_name_year_text("29 Feb 2024"));
  EXPECT_FALSE(is_day_month_name_year_text("29 feburary 2024"));
  EXPECT_EQ(month_from_name("sept"), 9u);
  EXPECT_EQ(month_from_name("dec."), 12u);
  EXPECT_EQ(month_from_name("Dec"), std::nullopt);  // lower case only
}

// A token is stricter than a form: it has to be the code alone, so "4000 Sales" and "AB 12" have
// the form but are no tokens. Outer spaces are ignored, sixteen characters still pass, seventeen
// do not, and a decimal point rules a text out.
TEST(SourceCells, AccountCodeForms) {
  struct Case {
    std::string text;
    bool form;
    bool token;
  };
  const std::vector<Case> table = {
      {"4000/010", true, true},     {"AB 12", true, false},          {"A1", false, false},
      {"4000.10", false, false},    {"12345678901234567", false, false}, {"1234567890123456", true, true},
      {"", false, false},           {" 10-200 ", true, true},        {"4000 Sales", true, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(has_account_code_form(c.text), c.form);
    EXPECT_EQ(is_account_code_token(c.text), c.token);
  }
}

TEST(SourceCells, SplittingCodesFromNames) {
  EXPECT_EQ(split_code_and_name("4000 Sales Revenue"), (CodeAndName{"4000", "Sales Revenue"}));
  EXPECT_EQ(split_code_and_name("10-200 Bank charges"), (CodeAndName{"10-200", "Bank charges"}));
  // What follows the code must look like a name; digits alone do not, so nothing is split.
  EXPECT_EQ(split_code_and_name("10-200 2024"), std::nullopt);
  EXPECT_EQ(split_code_and_name("Sales 4000"), std::nullopt);
  // The label form needs a dash or colon between code and name, and the separator and the spaces
  // around it belong to neither part. The slash inside the code is left alone.
  EXPECT_EQ(split_account_label("4000/000 - Sales"), (CodeAndName{"4000/000", "Sales"}));
  EXPECT_EQ(split_account_label(" 1000: Bank "), (CodeAndName{"1000", "Bank"}));
  // A separator is not enough: the left part must be a code, and in the next case the name must
  // not be empty.
  EXPECT_EQ(split_account_label("Sales - North"), std::nullopt);
  EXPECT_EQ(split_account_label("1000:"), std::nullopt);
}

TEST(SourceCells, AmountLimitAndErrorLiterals) {
  // An empty amount counts as within the limit, whereas text that cannot be read as money, such as
  // "n/a" below, does not.
  EXPECT_TRUE(is_amount_within_limit(""));
  EXPECT_TRUE(is_amount_within_limit("9,000,000,000,000"));
  // Brackets mark a negative amount, and the limit of 9,000,000,000,000 is inclusive on that side
  // too; one cent more fails.
  EXPECT_TRUE(is_amount_within_limit("(9000000000000.00)"));
  EXPECT_FALSE(is_amount_within_limit("9,000,000,000,000.01"));
  EXPECT_FALSE(is_amount_within_limit("n/a"));
  EXPECT_TRUE(is_spreadsheet_error_text("#VALUE!"));
  // The marker for a formula without a cached value counts as an error text, so such a cell is
  // treated like one holding "#VALUE!".
  EXPECT_TRUE(is_spreadsheet_error_text(kFormulaWithoutCachedValue));
  EXPECT_FALSE(is_spreadsheet_error_text("#value!"));
}

// The plain-amount shortcut must agree with the full money reading: every
// text it takes reads back as itself and lies within the limit.
TEST(SourceCells, PlainAmountTextsReadBackAsThemselves) {
  struct Case {
    std::string text;
    // Plain means at most twelve whole digits and fifteen decimals, with no sign, grouping, spaces
    // or spare leading zero. Twelve digits stay below 10^12, well under the limit of 9 * 10^12, so
    // the shortcut needs no comparison.
    bool plain;
  };
  const std::vector<Case> table = {
      {"0", true},           {"7", true},          {"1500.50", true},        {"0.05", true},
      {"10.00", true},       {"999999999999", true}, {"999999999999.999999999999999", true},
      {"1000000000000", false},  // thirteen digits: left to the full reading
      {"007.50", false},     {"00", false},        {"5.", false},            {".5", false},
      {"-5", false},         {"+5", false},        {"1,000.00", false},      {" 5", false},
      {"5.0000000000000000", false},  // sixteen places
      {"R5", false},         {"5e3", false},       {"", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_plain_amount_text(c.text), c.plain);
    // A refused text is not necessarily a bad amount: "1000000000000" is merely left to the full
    // reading, so nothing more is claimed about it here.
    if (!c.plain) continue;
    auto value = import::parse_money(c.text);
    ASSERT_TRUE(value);
    // Trailing zeros must survive, so "10.00" comes back as "10.00" and not "10".
    EXPECT_EQ(value->to_text(), c.text);
    EXPECT_TRUE(is_amount_within_limit(c.text));
  }
  // Thirteen-digit amounts, which the shortcut refuses, still get the right answer on both sides
  // of the limit, with outer spaces ignored.
  EXPECT_TRUE(is_amount_within_limit(" 8999999999999.99 "));
  EXPECT_FALSE(is_amount_within_limit("9000000000000.01"));
}

// ASCII texts take quick paths; texts with other characters must read the
// same as the Unicode helpers read them.
TEST(SourceCells, TrimmingJoiningAndLowerCasing) {
  struct Case {
    std::string text;
    // trimmed leaves inner runs of white space alone, joined also shrinks them to one space, and
    // lower keeps all white space.
    std::string trimmed, joined, lower;
  };
  const std::vector<Case> table = {
      {"Sales", "Sales", "Sales", "sales"},
      {" \t Trade  Debtors\r\n", "Trade  Debtors", "Trade Debtors", " \t trade  debtors\r\n"},
      {"\u00a0Bank\u2003", "Bank", "Bank", "\u00a0bank\u2003"},
      {" \u3000 Bank \u00a0 ", "Bank", "Bank", " \u3000 bank \u00a0 "},
      {"Caf\u00c9 \u00a0Noir", "Caf\u00c9 \u00a0Noir", "Caf\u00c9 Noir", "caf\u00e9 \u00a0noir"},
      {"\u212a", "\u212a", "\u212a", "k"},
      {"\u0130X", "\u0130X", "\u0130X", "i\u0307x"},
      {"a\x85" "b", "a\x85" "b", "a\x85" "b", "a\x85" "b"},  // a stray byte is kept as it is
      {" \xe2\x80", "\xe2\x80", "\xe2\x80", " \xe2\x80"},  // so is a cut-off sequence
      {"   ", "", "", "   "},
      {"", "", "", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimmed(c.text), c.trimmed);
    // The expected column fixes the result; this second check ties the quick path to the Unicode
    // helper, so a change to either one alone shows up.
    EXPECT_EQ(trimmed(c.text), text::trim_white_space(c.text));
    EXPECT_EQ(join_words(c.text), c.joined);
    EXPECT_EQ(lower_case_text(c.text), c.lower);
    EXPECT_EQ(lower_case_text(c.text), text::lower_case(c.text));
  }
}

TEST(SourceCells, IsoDatesAndTheirYears) {
  struct Case {
    std::string text;
    std::optional<std::string> date;
  };
  // A swap of month and day is tried but must give a real date: "2024-31-12" becomes 31 December,
  // while "2024-04-31" would need a month 31 and is refused. Year zero is accepted.
  const std::optional<std::string> none;
  const std::vector<Case> table = {
      {"2024-02-29", "2024-02-29"}, {"2023-02-29", none},         {"2024-00-10", none},
      {"2024-04-31", none},         {"2024-31-12", "2024-12-31"}, {"0000-01-01", "0000-01-01"},
      {" 2024-01-05\t", "2024-01-05"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    for (DateOrder order : {DateOrder::source, DateOrder::dayMonthYear, DateOrder::iso}) {
      EXPECT_EQ(read_date_text(c.text, order), c.date);
    }
  }
  // The year is padded to four digits after its sign, and longer years are written in full.
  EXPECT_EQ(format_iso_date(-44, 3, 15), "-0044-03-15");
  EXPECT_EQ(format_iso_date(123456, 12, 31), "123456-12-31");
  EXPECT_EQ(format_iso_date(2024, 13, 1), std::nullopt);
}

// The caption checks differ in how forgiving they are, so swapping one for another changes which
// headings match. Report titles ignore case and outer spaces and may go on with a bracket or
// colon, but not with more letters.
TEST(SourceCells, Captions) {
  EXPECT_TRUE(is_report_title_text("General Ledger (detailed)"));
  EXPECT_TRUE(is_report_title_text("Journal report: March"));
  EXPECT_TRUE(is_report_title_text("  GENERAL LEDGER  "));
  EXPECT_FALSE(is_report_title_text("General ledgers"));
  EXPECT_TRUE(is_account_total_caption("ACCOUNT TOTAL"));
  // The account total and signed amount captions ignore case but not outer spaces; the D/C caption
  // is the reverse.
  EXPECT_FALSE(is_account_total_caption(" Account total"));
  EXPECT_TRUE(is_dc_caption(" D/C "));
  EXPECT_FALSE(is_dc_caption("d/c"));
  EXPECT_TRUE(is_signed_amount_caption("NET AMOUNT (DEBIT POSITIVE)"));
  EXPECT_FALSE(is_signed_amount_caption(" Net Amount (debit positive)"));
  EXPECT_TRUE(matches_normalised_caption("  Trade   Debtors ", "trade debtors"));
  // A blank caption matches nothing, not even an empty pattern, so empty cells are not taken for a
  // heading.
  EXPECT_FALSE(matches_normalised_caption("   ", ""));
  EXPECT_TRUE(is_money_heading("Debit Amount (LCY)"));
  EXPECT_TRUE(is_money_heading("Source currency"));
  EXPECT_TRUE(is_money_heading("Value (thousands)"));
  EXPECT_TRUE(is_money_heading("Balance (ZAR, units)"));
  // A currency code counts when bracketed, as in "Balance (ZAR, units)", but not when it merely
  // trails the word. Brackets alone are not enough either, as "(if available)" shows.
  EXPECT_FALSE(is_money_heading("Amount USD"));
  EXPECT_FALSE(is_money_heading("Description (if available)"));
  EXPECT_FALSE(is_money_heading("Description"));
}

TEST(SourceCells, SheetsCompareCellByCell) {
  // Builds sheets that differ in the formula of the second cell and nothing else, so an unequal
  // result can come only from that formula.
  auto build = [](std::optional<std::string_view> formula) {
    SourceSheet sheet{"GL", SourceSheetVisibility::visible};
    sheet.begin_row(3);
    sheet.add_cell("Total", std::nullopt, std::nullopt);
    sheet.add_cell("150", 150, formula);
    return sheet;
  };
  EXPECT_TRUE(build("SUM(B1:B2)") == build("SUM(B1:B2)"));
  EXPECT_FALSE(build("SUM(B1:B2)") == build(std::nullopt));
  SourceSheet sheet = build("SUM(B1:B2)");
  // Rows are indexed from zero by position, while number() returns the number given to begin_row,
  // here 3.
  EXPECT_EQ(sheet.row(0).number(), 3u);
  EXPECT_EQ(sheet.row(0)[1].excel_serial, 150);
  // at() answers nullopt past the last cell of the row, so short rows can be probed without
  // checking their size.
  EXPECT_EQ(sheet.row(0).at(2), std::nullopt);
  EXPECT_EQ(sheet.width(), 2u);
}

// A cell's day serial and formula come back as given, whichever of them it
// has, after a formula is attached to it or its serial is cleared.
TEST(SourceCells, CellsKeepTheirSerialsAndFormulas) {
  struct Case {
    const char* name;
    // Each step is a function on a sheet so that the same step can run on a fresh sheet and on one
    // that already holds cells.
    std::function<void(SourceSheet&)> add;
    std::string text;
    std::optional<std::int64_t> serial;
    std::optional<std::string> formula;
  };
  // A serial of 0 is dropped, while an empty formula is kept as present but empty;
  // cell_from_workbook_value, by contrast, turns an empty formula into none.
  const std::vector<Case> cases = {
      {"text alone", [](SourceSheet& s) { s.add_cell("Bank"); }, "Bank", std::nullopt, std::nullopt},
      {"a serial", [](SourceSheet& s) { s.add_cell("45352", 45352); }, "45352", 45352, std::nullopt},
      {"no serial below one", [](SourceSheet& s) { s.add_cell("0", 0); }, "0", std::nullopt, std::nullopt},
      {"a formula", [](SourceSheet& s) { s.add_cell("7", std::nullopt, "B1+B2"); }, "7", std::nullopt, "B1+B2"},
      {"an empty formula", [](SourceSheet& s) { s.add_cell("7", std::nullopt, ""); }, "7", std::nullopt, ""},
      {"a serial and a formula", [](SourceSheet& s) { s.add_cell("45352", 45352, "TODAY()"); }, "45352", 45352,
       "TODAY()"},
      {"a formula attached to a serial",
       [](SourceSheet& s) {
         s.add_cell("45352", 45352);
         s.attach_formula("DATE(2024,3,1)", false);
       },
       "45352", 45352, "DATE(2024,3,1)"},
      {"a formula attached without its cached value",
       [](SourceSheet& s) {
         s.add_cell("45352", 45352);
         // With true, the cached value is given up: the text becomes the marker and the serial
         // goes, since 45352 no longer stands for a known result.
         s.attach_formula("DATE(2024,3,1)", true);
       },
       std::string(kFormulaWithoutCachedValue), std::nullopt, "DATE(2024,3,1)"},
      {"a formula attached to a formula",
       [](SourceSheet& s) {
         s.add_cell("3", 3, "A1");
         // The new formula replaces the first one, and the text and serial stay.
         s.attach_formula("A2", false);
       },
       "3", 3, "A2"},
      {"a serial cleared",
       [](SourceSheet& s) {
         s.add_cell("45352", 45352);
         // The index counts cells across the sheet, so the last cell is cell_count() - 1: 0 in the
         // fresh sheet, 9 in the shared one, where this is the tenth case.
         s.clear_excel_serial(s.cell_count() - 1);
       },
       "45352", std::nullopt, std::nullopt},
      {"a formula's serial cleared",
       [](SourceSheet& s) {
         s.add_cell("45352", 45352, "TODAY()");
         s.clear_excel_serial(s.cell_count() - 1);
       },
       "45352", std::nullopt, "TODAY()"},
  };
  // Each case once alone and once after every other, so that the cells
  // before it hold their own serials and formulas.
  SourceSheet all{"GL", SourceSheetVisibility::visible};
  all.begin_row(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceSheet alone{"GL", SourceSheetVisibility::visible};
    alone.begin_row(1);
    c.add(alone);
    c.add(all);
    // Cells are looked up again after each addition, and the newest one in the shared sheet must
    // match the one standing alone.
    for (const CellView cell : {alone.row(0)[0], all.row(0)[all.row(0).size() - 1]}) {
      EXPECT_EQ(cell.text, c.text);
      EXPECT_EQ(cell.excel_serial, c.serial);
      EXPECT_EQ(cell.formula, c.formula);
    }
  }
  ASSERT_EQ(all.row(0).size(), cases.size());
  // A second pass once the shared sheet is full: attaching or clearing on a later cell must not
  // have disturbed the serial or formula of an earlier one.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const CellView cell = all.row(0)[i];
    EXPECT_EQ(cell.text, cases[i].text);
    EXPECT_EQ(cell.excel_serial, cases[i].serial);
    EXPECT_EQ(cell.formula, cases[i].formula);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
