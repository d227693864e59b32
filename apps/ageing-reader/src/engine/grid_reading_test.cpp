/*
 * These tests drive the reader from three ends: in-memory tables of strings go through
 * `parse_grid`, files written to a temporary folder go through `read_report`, and helpers such as
 * `parse_date`, `row_side` and `analyse_age` are called directly. A typical test builds cells with
 * `summary`, turns them into a `Grid` with `grid_of`, reads that with `read`, and then looks up
 * codes in the record's issues or warnings. The lookup helpers turn JSON values into plain
 * strings, so a failed expectation prints readable text. Test tables usually add up, so that a
 * raised code can be traced to the one detail a case changes.
 */
#include "engine/grid_reading.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/report_facts.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Value;
using Cells = std::vector<std::vector<std::string>>;

// An empty string becomes a blank cell and any other string a text cell. Amounts such as "100.00"
// therefore reach the reader as text, as from a CSV, and it has to parse them itself. Rows may
// differ in length: {"Total"} gives a row of one cell, with no blanks added to fill it.
Grid grid_of(const Cells& cells, std::string name = "Sheet1") {
  Grid grid;
  grid.name = std::move(name);
  for (const auto& row : cells) {
    Row out;
    for (const std::string& cell : row) {
      if (cell.empty()) out.emplace_back(std::monostate{});
      else out.emplace_back(cell);
    }
    grid.rows.push_back(std::move(out));
  }
  return grid;
}

// When the value can't be written, the error text is returned in its place, so a failure message
// still says something.
std::string dump(const Value& value) {
  auto text = json::to_compact_text(value);
  return text ? *text : text.error();
}

// A missing member and a member that is no array both read as an empty list, so callers need no
// null check. The reference otherwise points into `value`, which must outlive its use.
const json::Array& array_of(const Value& value, std::string_view name) {
  static const json::Array kEmpty;
  const Value* found = value.find(name);
  const json::Array* items = found == nullptr ? nullptr : found->as_array();
  return items == nullptr ? kEmpty : *items;
}

// An entry without a textual code gives an empty string, which matches none of the codes the tests
// ask for.
std::string code_of(const Value& entry) {
  const Value* code = entry.find("code");
  const std::string* text = code == nullptr ? nullptr : code->as_text();
  return text == nullptr ? std::string() : *text;
}

// Order and repeats are kept, so comparing the result with a literal vector is an exact check.
// Comparing it with an empty vector, as many tests do, makes an unexpected new code fail them.
std::vector<std::string> codes(const Value& record, std::string_view list) {
  std::vector<std::string> out;
  for (const Value& entry : array_of(record, list)) out.push_back(code_of(entry));
  return out;
}

// This asks only for presence; other codes in the same list don't matter to it.
bool has(const Value& record, std::string_view list, std::string_view code) {
  const auto all = codes(record, list);
  return std::find(all.begin(), all.end(), code) != all.end();
}

// The first entry with the code is returned, as a pointer into `record`, or null when there is
// none. Keep the reading in a named variable while the pointer is in use, and check for null
// before dereferencing where absence is possible.
const Value* item(const Value& record, std::string_view list, std::string_view code) {
  for (const Value& entry : array_of(record, list)) {
    if (code_of(entry) == code) return &entry;
  }
  return nullptr;
}

// The two bracketed words keep an absent member apart from one that is present but null, as an
// unknown as-at date is. Text comes back without quotes and anything else as compact JSON, so the
// number 1000 compares equal to "1000" and a true flag to "true". The JSON type itself is
// therefore not checked here.
std::string text(const Value& value, std::string_view name) {
  const Value* found = value.find(name);
  if (found == nullptr) return "(absent)";
  if (found->is_null()) return "(null)";
  if (found->as_text() != nullptr) return *found->as_text();
  return dump(*found);
}

// An index past the end gives a shared null value, so a reading with too few records fails a
// comparison and doesn't read out of bounds.
const Value& record_at(const Value& reading, std::size_t index) {
  static const Value kNull;
  const auto& records = array_of(reading, "records");
  return index < records.size() ? records[index] : kNull;
}

// The buckets are an object keyed by spreadsheet column letter, so with the headings of `summary`
// "B" is Current and "C" is 30 Days.
const Value& bucket_of(const Value& reading, std::string_view letter) {
  static const Value kNull;
  const Value* buckets = reading.find("buckets");
  const Value* bucket = buckets == nullptr ? nullptr : buckets->find(letter);
  return bucket == nullptr ? kNull : *bucket;
}

// A refusal is recorded as a test failure together with its message. The function returns a value,
// which rules out a fatal ASSERT, so it hands back a default value and lets the test run on.
Value read(const Grid& grid, GridOptions options = {}) {
  auto reading = parse_grid(grid, options);
  EXPECT_TRUE(reading.has_value()) << (reading ? "" : reading.error().message);
  return reading ? std::move(*reading) : Value();
}

// A reading that completes gives "(read)", so a refusal that didn't happen shows up as a plain
// mismatch against the expected message.
std::string refusal(const Grid& grid, GridOptions options = {}) {
  auto reading = parse_grid(grid, options);
  return reading ? std::string("(read)") : reading.error().message;
}

// Expected arrays and objects are parsed here and written again by `dump`, so both sides of a
// comparison have gone through the same writer and spacing in the literal doesn't matter.
Value parse_json(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value.has_value());
  return value ? std::move(*value) : Value();
}

// A summary ageing: title rows, headings, customers and a grand total.
Cells summary(const Cells& preamble, const Cells& body = {{"Acme", "100.00", "50.00", "150.00"},
                                                          {"Bolt", "20.00", "30.00", "50.00"},
                                                          {"Total", "120.00", "80.00", "200.00"}}) {
  // The headings put the name in column A, Current in B, 30 Days in C and the total in D, and
  // their row number is the preamble's length plus one. The default body adds up both ways: 100.00
  // + 20.00 = 120.00, 50.00 + 30.00 = 80.00, and 120.00 + 80.00 = 200.00.
  Cells out = preamble;
  out.push_back({"Customer", "Current", "30 Days", "Total"});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// ---- The as-at date and the dates ---------------------------------------------------

TEST(AsAtDate, ComesFromItsLabelOrTheOnlyPlainDate) {
  struct Case {
    const char* name;
    Cells preamble;
    std::string as_of;
    std::vector<std::string> issues;    // expected among the issues
    std::vector<std::string> warnings;  // expected among the warnings
    std::vector<std::string> absent;    // codes raised nowhere
  };
  // The two cases with blanks between label and date show why the title month matters. The same
  // date is read both times, but a title saying March 2026 turns the doubt into a warning, while
  // without it the date stands as an issue. A print date gives no as-at date at all, and
  // 10/10/2026 gives the same day in either order, so it raises no question of order.
  const std::vector<Case> cases = {
      {"label and date side by side", {{"Debtors age analysis"}, {"As at", "31/03/2026"}}, "2026-03-31", {}, {},
       {"AS_OF_DATE_UNKNOWN", "AMBIGUOUS_DATE_ORDER"}},
      {"across two blanks with a title month",
       {{"Debtors age analysis March 2026"}, {"As at:", "", "", "31/03/2026"}}, "2026-03-31", {},
       {"AS_OF_CORROBORATED"}, {"AS_OF_NOT_CORROBORATED"}},
      {"across two blanks alone", {{"Debtors age analysis"}, {"As at:", "", "", "31/03/2026"}}, "2026-03-31",
       {"AS_OF_NOT_CORROBORATED"}, {}, {"AS_OF_CORROBORATED"}},
      {"a print date is never the as-at date", {{"Debtors age analysis"}, {"Printed on 05/04/2026"}}, "(null)",
       {"AS_OF_DATE_UNKNOWN"}, {}, {}},
      {"a date beside Printed:", {{"Debtors age analysis"}, {"Printed:", "05/04/2026"}}, "(null)",
       {"AS_OF_DATE_UNKNOWN"}, {}, {}},
      {"two labelled dates", {{"Debtors age analysis as at 31 March 2026"}, {"Period ending 30 April 2026"}},
       "(null)", {"CONFLICTING_AS_OF_DATES"}, {}, {}},
      {"an Afrikaans month end", {{"Ouderdomsanalise"}, {"Datum: einde van Junie 2026"}}, "2026-06-30", {}, {},
       {"AS_OF_DATE_UNKNOWN"}},
      {"a time of day", {{"Debtors age analysis"}, {"As at 2026-03-31T17:30"}}, "2026-03-31", {},
       {"AS_OF_TIME_IGNORED"}, {}},
      {"an equal pair needs no order", {{"Debtors age analysis"}, {"As at", "10/10/2026"}}, "2026-10-10", {}, {},
       {"AMBIGUOUS_DATE_ORDER", "CONFLICTING_DATE_ORDER", "DATE_ORDER_INFERRED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The default customers tie out, so the preamble is all that differs between the cases.
    const Value reading = read(grid_of(summary(c.preamble)));
    EXPECT_EQ(text(reading, "as_of"), c.as_of);
    for (const std::string& code : c.issues) EXPECT_TRUE(has(reading, "issues", code)) << code << dump(reading);
    for (const std::string& code : c.warnings) EXPECT_TRUE(has(reading, "warnings", code)) << code;
    for (const std::string& code : c.absent) {
      // An absent code is looked for in both lists, because a doubt that merely moved from issue
      // to warning would still be wrong for these cases.
      EXPECT_FALSE(has(reading, "issues", code) || has(reading, "warnings", code)) << code;
    }
  }
  // With two labelled dates neither is chosen; the issue lists both in ISO form so that a person
  // can decide.
  const Value conflicting = read(grid_of(summary({{"Debtors age analysis as at 31 March 2026"},
                                                  {"Period ending 30 April 2026"}})));
  EXPECT_EQ(text(*item(conflicting, "issues", "CONFLICTING_AS_OF_DATES"), "dates"),
            dump(parse_json(R"(["2026-03-31","2026-04-30"])")));
}

TEST(AsAtDate, AnAmbiguousOrderIsNeverSettledByTheCaller) {
  // Only 01/02/2026 and 03/04/2026: either order reads them.
  const Value ambiguous = read(grid_of(summary({{"Debtors age analysis"}, {"As at", "01/02/2026"}, {"Run 03/04/2026"}})));
  // No part of either date is above 12: 01/02/2026 is 1 February or 2 January, and 03/04/2026 is 3
  // April or 4 March. The file therefore holds no evidence of its order.
  EXPECT_TRUE(has(ambiguous, "issues", "AMBIGUOUS_DATE_ORDER"));
  EXPECT_EQ(text(ambiguous, "date_order"), "strict");
  // The caller's DMY does not settle 01/10/2026.
  GridOptions dmy;
  dmy.date_order = "DMY";
  const Value caller = read(grid_of(summary({{"Debtors age analysis"}, {"As at", "01/10/2026"}})), dmy);
  EXPECT_TRUE(has(caller, "issues", "AMBIGUOUS_DATE_ORDER"));
  // The date stays null, because 1 October and 10 January would give quite different ages.
  EXPECT_EQ(text(caller, "as_of"), "(null)");
  // A file with no numeric date uses the caller's order.
  GridOptions mdy;
  mdy.date_order = "MDY";
  // The title spells its month in words, so it reads without an order and says nothing about one.
  // That leaves the caller's choice to stand.
  EXPECT_EQ(text(read(grid_of(summary({{"Debtors age analysis as at 31 March 2026"}})), mdy), "date_order"), "MDY");
  mdy.date_order = "YMD";
  EXPECT_EQ(refusal(grid_of(summary({{"Debtors"}})), mdy), "Unsupported date order");
}

// A detailed ageing by due date whose invoices sit in their buckets only
// month-first: 01/05/2026 is 5 January (176 days at 30 June), 03/04/2026 is
// 4 March (118 days).
Cells detailed_by_due_date(const std::string& first_due, const std::string& second_due) {
  // The title spells its month, so the two due dates are the only dates whose order is open. Both
  // amounts sit under Over 90, which makes the buckets a test of how the dates are read.
  return {{"Aged debtors by due date as at 30 June 2026"},
          {"Customer", "Invoice", "Due Date", "Current", "1-30 Days", "31-60 Days", "61-90 Days", "Over 90", "Total"},
          {"Acme", "INV1", first_due, "", "", "", "", "100.00", "100.00"},
          {"Bolt", "INV2", second_due, "", "", "", "", "40.00", "40.00"},
          {"Total", "", "", "", "", "", "", "140.00", "140.00"}};
}

TEST(AsAtDate, TheBucketsProveTheDayMonthOrder) {
  // Read day-first, the dates would be 1 May and 3 April, 60 and 88 days before 30 June, and both
  // rows would contradict their Over 90 column. Month-first gives 176 and 118 days, which fit, so
  // two rows speak for the same order.
  const Value proven = read(grid_of(detailed_by_due_date("01/05/2026", "03/04/2026")));
  EXPECT_EQ(text(proven, "date_order"), "MDY") << dump(proven);
  // The proof removes the ambiguity from the issues and leaves a warning in its place, which
  // doesn't stop a reading from being reconciled.
  EXPECT_EQ(text(proven, "status"), "reconciled") << dump(proven);
  const Value* warning = item(proven, "warnings", "DATE_ORDER_PROVEN_BY_BUCKETS");
  // This has to be fatal, since the next lines dereference the pointer.
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(text(*warning, "date_order"), "MDY");
  EXPECT_EQ(text(*warning, "checked_rows"), "2");
  EXPECT_EQ(text(record_at(proven, 0), "due_date"), "2026-01-05");
  // One discriminating row proves nothing: 01/02/2026 is over 90 either way.
  const Value unproven = read(grid_of(detailed_by_due_date("01/05/2026", "01/02/2026")));
  // 1 February is 149 days before 30 June and 2 January is 179, both over 90. Only the first row
  // tells the orders apart, and the ambiguity stays an issue.
  EXPECT_TRUE(has(unproven, "issues", "AMBIGUOUS_DATE_ORDER"));
  EXPECT_FALSE(has(unproven, "warnings", "DATE_ORDER_PROVEN_BY_BUCKETS"));
}

TEST(DateParser, ReadsTheFormsItKnows) {
  const Date epoch = kDefaultEpoch;
  struct Case {
    std::string text;
    DateOrder order;
    std::string expected;
  };
  // Edge cases sit among the plain forms. Two-digit years split between 68 and 69, giving 2068 and
  // 1969. An end-of-month phrase finds the leap day in February 2028, 30 February is rejected and
  // not rolled into March, and a month without a day gives no date unless words mark its end.
  const std::vector<Case> cases = {
      {"31/03/2026", DateOrder::dmy, "2026-03-31"},  {"03/31/2026", DateOrder::mdy, "2026-03-31"},
      {"01/10/2026", DateOrder::strict, "(none)"},   {"10/10/2026", DateOrder::strict, "2026-10-10"},
      {"31.03.26", DateOrder::dmy, "2026-03-31"},    {"31 Mar 2026", DateOrder::dmy, "2026-03-31"},
      {"Sept. 5, 2026", DateOrder::dmy, "2026-09-05"}, {"[2026-03-31 10:15]", DateOrder::dmy, "2026-03-31"},
      {"31 Maart 2026 om 10:00", DateOrder::dmy, "2026-03-31"}, {"einde van Junie 2026", DateOrder::dmy, "2026-06-30"},
      {"End of Feb 2028", DateOrder::dmy, "2028-02-29"}, {"30/02/2026", DateOrder::dmy, "(none)"},
      {"01/01/69", DateOrder::dmy, "1969-01-01"},     {"01/01/68", DateOrder::dmy, "2068-01-01"},
      {"Mrt 2026", DateOrder::dmy, "(none)"},
  };
  for (const Case& c : cases) {
    const auto date = parse_date(CellValue{c.text}, epoch, c.order);
    EXPECT_EQ(date ? date->to_iso() : std::string("(none)"), c.expected) << c.text;
  }
  // A number is read as a spreadsheet day serial counted from the epoch. The whole part 46112 is
  // 31 March 2026, and the fraction .75 is a time of 18:00 that the date drops.
  EXPECT_EQ(parse_date(CellValue{46112.75}, epoch)->to_iso(), "2026-03-31");
  // A number this large is refused as a date, which keeps an ordinary amount of that size from
  // being taken for a day.
  EXPECT_FALSE(parse_date(CellValue{150000.0}, epoch));
  EXPECT_TRUE(has_nonzero_time(CellValue{46112.75}));
  // A written midnight counts as no time, so an export that adds 00:00:00 to its dates doesn't
  // look as if a time had been ignored.
  EXPECT_FALSE(has_nonzero_time(CellValue{std::string("2026-03-31 00:00:00")}));
  EXPECT_EQ(asof_label_kind("Period ending"), "period");
  EXPECT_EQ(asof_label_kind("Date"), "date");
  // A due date belongs to a document, so its label must not be taken for the report's own date.
  EXPECT_EQ(asof_label_kind("Due date"), std::nullopt);
  // Text before the colon may come first, but the label words must then follow directly; "see as
  // at" in the next check is a mention and not a label.
  EXPECT_EQ(asof_label_kind("Note: as at 31 March"), "asof");
  EXPECT_EQ(asof_label_kind("Note: see as at"), std::nullopt);
}

// ---- Side, currency and scale --------------------------------------------------------

TEST(ReportFacts, SideComesFromHeadingsTitlesAndTheTab) {
  // The title names no side here, so the Customer heading alone makes this receivables.
  const Value headings = read(grid_of(summary({{"Age analysis as at 31 March 2026"}})));
  EXPECT_EQ(text(headings, "side"), "receivables");
  EXPECT_FALSE(has(headings, "issues", "SIDE_FROM_SHEET_TAB"));

  // With Name in place of Customer, neither title nor headings say which side this is, and the
  // sheet's tab is the one clue left. It is used, but as an issue, so such a reading can't be
  // reconciled without a confirmation.
  Cells by_name = {{"Age analysis as at 31 March 2026"}, {"Name", "Current", "30 Days", "Total"},
                   {"Acme", "100.00", "50.00", "150.00"}, {"Total", "100.00", "50.00", "150.00"}};
  const Value tab = read(grid_of(by_name, "Creditors"));
  EXPECT_EQ(text(tab, "side"), "payables");
  EXPECT_TRUE(has(tab, "issues", "SIDE_FROM_SHEET_TAB"));
  EXPECT_EQ(text(*item(tab, "issues", "SIDE_FROM_SHEET_TAB"), "sheet"), "Creditors");

  // The R in A/R must name the side without also being read as the rand sign, so the currency has
  // to stay unknown.
  const Value ar = read(grid_of(summary({{"A/R ageing as at 31 March 2026"}}, {{"Acme", "1", "2", "3"}, {"Total", "1", "2", "3"}})));
  EXPECT_EQ(text(ar, "side"), "receivables");
  EXPECT_EQ(text(ar, "currency"), "unknown");
  EXPECT_EQ(row_side("Krediteure ouderdom"), "payables");
  EXPECT_EQ(row_side("Debtors and creditors"), std::nullopt);
}

// Every side word, in a title of its own, names its side; a title with a
// word of each side names none.
TEST(ReportFacts, EachSideWordNamesItsSide) {
  // Amounts payable in 30 days describes a payment term, so it must not name a side although the
  // word payable does so alone.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Payables", "payables"},        {"Payable", "payables"},          {"Amounts payable in 30 days", std::nullopt},
      {"Supplier", "payables"},        {"Suppliers", "payables"},        {"Creditor", "payables"},
      {"Creditors", "payables"},       {"Vendor", "payables"},           {"Vendors", "payables"},
      {"Krediteur", "payables"},       {"Krediteure", "payables"},       {"Crediteure", "payables"},
      {"Verskaffer", "payables"},      {"Verskaffers", "payables"},      {"Leweransier", "payables"},
      {"Leweransiers", "payables"},    {"A/P", "payables"},              {"Receivable", "receivables"},
      {"Receivables", "receivables"},  {"Customer", "receivables"},      {"Customers", "receivables"},
      {"Debtor", "receivables"},       {"Debtors", "receivables"},       {"Debiteure", "receivables"},
      {"Debiteur", "receivables"},     {"Klante", "receivables"},        {"Kli\u00ebnt", "receivables"},
      {"Kli\u00ebnte", "receivables"}, {"Klient", "receivables"},        {"Kliente", "receivables"},
      {"A/R", "receivables"},          {"Crediteure en debiteure", std::nullopt},
  };
  for (const auto& [word, side] : cases) {
    SCOPED_TRACE(word);
    // The word added after each entry names no side itself, as the entries expecting none show, so
    // the result comes from the entry.
    EXPECT_EQ(row_side(word + " ouderdomsanalise"), side);
  }
  // Neither the heading Naam nor the tab Blad1 names a side, so the Afrikaans title has to decide
  // it alone and no issue about the tab may appear.
  Cells crediteure = {{"Crediteure ouderdomsanalise soos op 31 Maart 2026"}, {"Naam", "Huidig", "30 Dae", "Totaal"},
                      {"Acme", "100.00", "50.00", "150.00"}, {"Totaal", "100.00", "50.00", "150.00"}};
  const Value headed = read(grid_of(crediteure, "Blad1"));
  EXPECT_EQ(text(headed, "side"), "payables");
  EXPECT_FALSE(has(headed, "issues", "SIDE_FROM_SHEET_TAB"));
}

TEST(ReportFacts, CurrencyComesFromEvidenceOnly) {
  // A bare dollar sign is shared by several currencies, so it is no evidence for any of them: the
  // currency stays unknown, and with nothing else to contradict it there is no conflict either.
  const Cells dollars = {{"Acme", "$1,200.00", "", "$1,200.00"}, {"Total", "$1,200.00", "", "$1,200.00"}};
  const Value bare = read(grid_of(summary({{"Age analysis as at 31 March 2026"}}, dollars)));
  EXPECT_EQ(text(bare, "currency"), "unknown");
  EXPECT_FALSE(has(bare, "issues", "CONFLICTING_CURRENCY"));
  EXPECT_FALSE(has(bare, "issues", "MIXED_CURRENCIES"));

  // The same amounts under a title that says ZAR do conflict, since a dollar sign can't stand for
  // rand. The title doesn't win; the currency goes back to unknown.
  const Value titled = read(grid_of(summary({{"Age analysis as at 31 March 2026 (ZAR)"}}, dollars)));
  EXPECT_EQ(text(titled, "currency"), "unknown");
  EXPECT_TRUE(has(titled, "issues", "CONFLICTING_CURRENCY"));
  EXPECT_TRUE(has(titled, "issues", "MIXED_CURRENCIES"));

  // Bolt's currency cell is blank. The report as a whole still gets ZAR from the other row, but
  // Bolt's own record stays unknown and the gap is raised, so the currency isn't silently spread
  // to rows that don't state it.
  const Cells column = {{"Age analysis as at 31 March 2026"},
                        {"Customer", "Currency", "Current", "30 Days", "Total"},
                        {"Acme", "ZAR", "100.00", "50.00", "150.00"},
                        {"Bolt", "", "20.00", "30.00", "50.00"},
                        {"Total", "", "120.00", "80.00", "200.00"}};
  const Value partly = read(grid_of(column));
  EXPECT_EQ(text(partly, "currency"), "ZAR");
  EXPECT_TRUE(has(partly, "issues", "PARTIALLY_UNKNOWN_CURRENCY")) << dump(partly);
  EXPECT_EQ(text(record_at(partly, 0), "currency"), "ZAR");
  EXPECT_EQ(text(record_at(partly, 1), "currency"), "unknown");

  // A code in front of an ordinary word is no statement of currency.
  EXPECT_EQ(currencies_from_text("CAD drawings").codes.size(), 0u);
  EXPECT_EQ(currencies_from_text("Figures in rand").codes, (std::set<std::string>{"ZAR"}));
  EXPECT_EQ(currencies_from_text("A/R and A/P").codes.size(), 0u);
  // The locale inside the brackets decides what the dollar sign means: with -409 it gives USD,
  // with -1C09 it remains a bare dollar and names no currency.
  EXPECT_EQ(currencies_from_number_format("[$$-409]#,##0.00").codes, (std::set<std::string>{"USD"}));
  EXPECT_TRUE(currencies_from_number_format("[$$-1C09]#,##0.00").bare_dollar);
  EXPECT_EQ(normalize_currency_token(CellValue{std::string("S.A. Rand")}), "ZAR");
  EXPECT_EQ(normalize_currency_token(CellValue{std::string("dollars")}), std::nullopt);
  // In a number format a comma after the last digit placeholder divides the shown value by a
  // thousand, and two divide it by a million. The comma inside #,##0.00 merely groups digits, so
  // that format doesn't scale.
  EXPECT_TRUE(number_format_scales("#,##0,"));
  EXPECT_TRUE(number_format_scales("0.0,,;(0.0,,)"));
  EXPECT_FALSE(number_format_scales("#,##0.00"));
}

TEST(ReportFacts, APrintedScaleIsAppliedOnlyWhenConfirmed) {
  // A printed note is reported with its factor but not acted on: the total stays 150.00 as the
  // cell shows it, and the issue keeps the reading open until someone confirms the scale.
  const Cells title = {{"Age analysis as at 31 March 2026"}, {"Amounts in R'000"}};
  const Value noted = read(grid_of(summary(title)));
  const Value* note = item(noted, "issues", "SCALE_NOTE_FOUND");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(text(*note, "factor"), "1000");
  EXPECT_EQ(text(record_at(noted, 0), "total"), "150.00");

  GridOptions confirmed;
  // Confirming the printed factor multiplies the amounts exactly, 150.00 becoming 150000.00 with
  // its two decimals kept, and replaces the issue with a warning so that the reading can be
  // reconciled.
  confirmed.reviewed_context = parse_json(R"({"scale": 1000})");
  const Value scaled = read(grid_of(summary(title)), confirmed);
  EXPECT_EQ(text(record_at(scaled, 0), "total"), "150000.00");
  EXPECT_TRUE(has(scaled, "warnings", "SCALE_APPLIED_BY_REVIEWER"));
  EXPECT_EQ(text(scaled, "status"), "reconciled") << dump(scaled);

  // The marker stands on the Total heading alone. Multiplying that column would break 100.00 +
  // 50.00 = 150.00, and multiplying the buckets too would change figures the file doesn't mark, so
  // a confirmed scale is refused.
  Cells total_only = {{"Age analysis as at 31 March 2026"}, {"Customer", "Current", "30 Days", "Total (R'000)"},
                      {"Acme", "100.00", "50.00", "150.00"}, {"Total", "100.00", "50.00", "150.00"}};
  const Value partial = read(grid_of(total_only));
  EXPECT_TRUE(has(partial, "issues", "SCALE_NOTE_FOUND"));
  EXPECT_TRUE(has(partial, "issues", "SCALE_NOT_ON_EVERY_COLUMN"));
  EXPECT_EQ(refusal(grid_of(total_only), confirmed),
            "The reviewed scale does not match the scale printed in the file, or the scale is not printed on every "
            "amount column");

  // The word Thousand in a customer's name is no scale note. Reading it as one would block a
  // report that is otherwise in order.
  const Value name = read(grid_of(summary({{"Age analysis as at 31 March 2026"}},
                                          {{"Thousand Hills Trading", "100.00", "50.00", "150.00"},
                                           {"Total", "100.00", "50.00", "150.00"}})));
  EXPECT_FALSE(has(name, "issues", "SCALE_NOTE_FOUND"));
  EXPECT_EQ(text(name, "status"), "reconciled") << dump(name);
  // A confirmation can only agree with something the file prints; it can't introduce a scale.
  EXPECT_EQ(refusal(grid_of(summary({{"Age analysis as at 31 March 2026"}})), confirmed),
            "The file prints no scale marker, so a reviewed scale cannot be applied");

  // A credit limit is not part of the ageing, so its marker says nothing about the bucket amounts
  // and is passed on as a warning.
  Cells limit = {{"Age analysis as at 31 March 2026"}, {"Customer", "Credit Limit (R'000)", "Current", "30 Days", "Total"},
                 {"Acme", "500", "100.00", "50.00", "150.00"}, {"Total", "", "100.00", "50.00", "150.00"}};
  const Value other = read(grid_of(limit));
  EXPECT_TRUE(has(other, "warnings", "SCALE_NOTE_OTHER_COLUMN")) << dump(other);
  EXPECT_FALSE(has(other, "issues", "SCALE_NOTE_FOUND"));
  EXPECT_EQ(heading_scale("Balance (Rm)"), 1000000);
  // A heading that is just the word gives no factor, unlike a marker in brackets after a name.
  EXPECT_EQ(heading_scale("Thousands"), std::nullopt);
}

// ---- Rows and controls ---------------------------------------------------------------

const Cells kTitle = {{"Age analysis as at 31 March 2026"}};

TEST(RowReading, APrintedTotalProvesTheRowsItCovers) {
  const Value tied = read(grid_of(summary(kTitle)));
  // The one Total row becomes one control of kind report, checked against the sums of the customer
  // rows.
  ASSERT_EQ(array_of(tied, "controls").size(), 1u);
  EXPECT_EQ(text(array_of(tied, "controls").front(), "kind"), "report");
  EXPECT_EQ(codes(tied, "issues"), std::vector<std::string>{}) << dump(tied);

  // One cent is enough: B prints 120.01 against 100.00 + 20.00. The differences are keyed by
  // column letter and leave out C and D, which agree.
  const Value off = read(grid_of(summary(kTitle, {{"Acme", "100.00", "50.00", "150.00"},
                                                  {"Bolt", "20.00", "30.00", "50.00"},
                                                  {"Total", "120.01", "80.00", "200.00"}})));
  const Value* mismatch = item(off, "issues", "CONTROL_MISMATCH");
  ASSERT_NE(mismatch, nullptr);
  EXPECT_EQ(text(*mismatch, "differences"), dump(parse_json(R"({"B":{"computed":"120.00","reported":"120.01"}})")));

  // The label stands alone and its amounts follow on a row without a label. The two rows must join
  // into one control, or the amounts would look like a record without a party.
  const Value next_row = read(grid_of(summary(kTitle, {{"Acme", "100.00", "50.00", "150.00"},
                                                       {"Total"},
                                                       {"", "100.00", "50.00", "150.00"}})));
  EXPECT_EQ(array_of(next_row, "controls").size(), 1u);
  EXPECT_EQ(codes(next_row, "issues"), std::vector<std::string>{}) << dump(next_row);

  // Some reports print the total before the customers, so the check has to wait until the rows
  // below have been read.
  const Value above = read(grid_of(summary(kTitle, {{"Total", "120.00", "80.00", "200.00"},
                                                    {"Acme", "100.00", "50.00", "150.00"},
                                                    {"Bolt", "20.00", "30.00", "50.00"}})));
  EXPECT_EQ(codes(above, "issues"), std::vector<std::string>{}) << dump(above);
  EXPECT_EQ(array_of(above, "controls").size(), 1u);
  // The same layout with 201.00 in place of 200.00 shows that a total printed above is really
  // checked and not just accepted.
  const Value above_off = read(grid_of(summary(kTitle, {{"Total", "120.00", "80.00", "201.00"},
                                                        {"Acme", "100.00", "50.00", "150.00"},
                                                        {"Bolt", "20.00", "30.00", "50.00"}})));
  EXPECT_TRUE(has(above_off, "issues", "CONTROL_MISMATCH"));

  // Without any printed total there is nothing to prove the sum against, and that alone is an
  // issue.
  const Value none = read(grid_of(summary(kTitle, {{"Acme", "100.00", "50.00", "150.00"}})));
  EXPECT_TRUE(has(none, "issues", "NO_REPORT_CONTROL"));
}

TEST(RowReading, RegionsPagesAndRepeatedHeadings) {
  // A region total covers the rows since its region heading, while the grand total covers both
  // regions: 100.00 + 20.00 = 120.00 in column B. Counting the region totals as records would
  // double every sum.
  const Value region = read(grid_of(summary(kTitle, {{"Region: Gauteng"},
                                                     {"Acme", "100.00", "50.00", "150.00"},
                                                     {"Region Total", "100.00", "50.00", "150.00"},
                                                     {"Region: Natal"},
                                                     {"Bolt", "20.00", "30.00", "50.00"},
                                                     {"Region Total", "20.00", "30.00", "50.00"},
                                                     {"Grand Total", "120.00", "80.00", "200.00"}})));
  EXPECT_EQ(codes(region, "issues"), std::vector<std::string>{}) << dump(region);
  // Two region totals and the grand total are all kept as controls.
  EXPECT_EQ(array_of(region, "controls").size(), 3u);
  EXPECT_EQ(text(record_at(region, 1), "group"), "Region: Natal");

  // The page line and the repeated headings must neither become records nor end the table, so Bolt
  // on the next page still counts towards the grand total.
  const Value paged = read(grid_of(summary(kTitle, {{"Acme", "100.00", "50.00", "150.00"},
                                                    {"", "Page 1 of 3"},
                                                    {"Customer", "Current", "30 Days", "Total"},
                                                    {"Bolt", "20.00", "30.00", "50.00"},
                                                    {"Total", "120.00", "80.00", "200.00"}})));
  EXPECT_EQ(codes(paged, "issues"), std::vector<std::string>{}) << dump(paged);
  EXPECT_EQ(text(paged, "record_count"), "2");

  // The fourth column changes from Older to 120 Days, so amounts below the new headings can't be
  // put in the old buckets. Bolt is left out as part of a second table, and the total matches Acme
  // alone.
  Cells changed = {{"Age analysis as at 31 March 2026"}, {"Customer", "Current", "30 Days", "Older", "Total"},
                   {"Acme", "100.00", "50.00", "", "150.00"},
                   {"Customer", "Current", "30 Days", "120 Days", "Total"},
                   {"Bolt", "20.00", "30.00", "", "50.00"},
                   {"Total", "100.00", "50.00", "", "150.00"}};
  const Value second = read(grid_of(changed));
  EXPECT_TRUE(has(second, "issues", "REPEATED_HEADER_CHANGED"));
  EXPECT_TRUE(has(second, "issues", "SECOND_TABLE_ON_SHEET"));
  EXPECT_EQ(text(second, "record_count"), "1");
}

TEST(RowReading, CountsNamesPercentagesAndLateDetail) {
  Cells eleven;
  ExactDecimal sum;
  for (int i = 0; i < 11; ++i) eleven.push_back({"Customer " + std::to_string(i + 1), "10.00", "", "10.00"});
  // Eleven rows of 10.00 make 110.00, so the amounts tie while the label claims twelve customers.
  // The wrong count is a warning here, because the money is proven, and the row must still be
  // recognised as a total despite its longer label.
  eleven.push_back({"Total (12 customers)", "110.00", "", "110.00"});
  const Value counted = read(grid_of(summary(kTitle, eleven)));
  const Value* label = item(counted, "warnings", "PARTY_COUNT_LABEL");
  ASSERT_NE(label, nullptr) << dump(counted);
  EXPECT_EQ(text(*label, "reported"), "12");
  EXPECT_EQ(text(*label, "computed"), "11");
  EXPECT_EQ(array_of(counted, "controls").size(), 1u);
  EXPECT_EQ(text(counted, "status"), "reconciled");

  // A text-only row directly below a customer is taken as the rest of a wrapped name. Compare the
  // note starting with an asterisk in the test of doubtful rows, which is not joined but raised.
  const Value wrapped = read(grid_of(summary(kTitle, {{"Acme Holdings", "100.00", "50.00", "150.00"},
                                                      {"(Pty) Ltd"},
                                                      {"Total", "100.00", "50.00", "150.00"}})));
  EXPECT_EQ(text(record_at(wrapped, 0), "name"), "Acme Holdings (Pty) Ltd");
  EXPECT_EQ(codes(wrapped, "issues"), std::vector<std::string>{}) << dump(wrapped);

  // The shares are checked against the grand total of 300.00: 100 / 300 is 33.33% and 200 / 300 is
  // 66.67%, rounded to two decimals. The row must not be read as a customer or as a second total.
  const Cells shares = {{"Acme", "100.00", "", "100.00"}, {"Bolt", "", "200.00", "200.00"},
                        {"Total", "100.00", "200.00", "300.00"}, {"% of total", "33.33%", "66.67%", "100.00%"}};
  const Value percent = read(grid_of(summary(kTitle, shares)));
  EXPECT_EQ(codes(percent, "issues"), std::vector<std::string>{}) << dump(percent);
  Cells wrong_share = shares;
  // A share that is off by 0.01 already counts as wrong, so the rounding has to match what the
  // report prints.
  wrong_share.back()[1] = "33.34%";
  const Value wrong = read(grid_of(summary(kTitle, wrong_share)));
  const Value* share = item(wrong, "issues", "PERCENTAGE_MISMATCH");
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(text(*share, "computed"), "33.33");

  // A customer below the grand total was not covered by it, so the printed proof no longer reaches
  // every row.
  const Value late = read(grid_of(summary(kTitle, {{"Acme", "100.00", "50.00", "150.00"},
                                                   {"Total", "100.00", "50.00", "150.00"},
                                                   {"Bolt", "20.00", "30.00", "50.00"}})));
  EXPECT_TRUE(has(late, "issues", "DETAIL_AFTER_REPORT_TOTAL"));

  // The row prints 151.00 while its buckets make 100.00 + 50.00 = 150.00. The Total row repeats
  // 151.00, so adding down the columns agrees and the fault shows only when adding across.
  const Value row_off = read(grid_of(summary(kTitle, {{"Acme", "100.00", "50.00", "151.00"},
                                                      {"Total", "100.00", "50.00", "151.00"}})));
  const Value* row_total = item(row_off, "issues", "ROW_TOTAL_MISMATCH");
  ASSERT_NE(row_total, nullptr);
  EXPECT_EQ(text(*row_total, "computed"), "150.00");
}

TEST(RowReading, EachDoubtfulRowRaisesItsReason) {
  struct Case {
    const char* name;
    Cells preamble;
    std::vector<std::string> headings;
    Cells body;
    std::string code;
  };
  const std::vector<std::string> plain = {"Customer", "Current", "30 Days", "Total"};
  // The code column lets a case tell a repeated account from a repeated name, and leave the party
  // out while keeping the amounts.
  const std::vector<std::string> coded = {"Code", "Customer", "Current", "30 Days", "Total"};
  const std::vector<std::string> with_currency = {"Customer", "Currency", "Current", "30 Days", "Total"};
  // Each case is a small sheet with one doubtful feature: a row naming the other side, a total
  // label with no amounts after it, a percentage where an amount belongs, or a cell whose currency
  // differs from the row's own. The last two stand below the total, because a printed count or a
  // sum of money in a footer can still contradict the rows above.
  const std::vector<Case> cases = {
      {"a side change", kTitle, plain,
       {{"Acme", "1.00", "", "1.00"}, {"Suppliers"}, {"Bolt", "2.00", "", "2.00"}, {"Total", "1.00", "", "1.00"}},
       "SIDE_CHANGE_ON_SHEET"},
      {"a total whose amounts never come", kTitle, plain, {{"Acme", "1.00", "", "1.00"}, {"Total"}},
       "MISSING_CONTROL_VALUES"},
      {"a code seen twice", kTitle, coded,
       {{"C1", "Acme", "1.00", "", "1.00"}, {"C1", "Acme again", "2.00", "", "2.00"}, {"Total", "", "3.00", "", "3.00"}},
       "REPEATED_SUMMARY_ACCOUNT"},
      {"an unreadable amount", kTitle, plain,
       {{"Acme", "1.00", "12%", "1.00"}, {"Total", "1.00", "", "1.00"}}, "INVALID_AMOUNT"},
      {"buckets without a total", kTitle, plain,
       {{"Acme", "1.00", "", ""}, {"Total", "1.00", "", ""}}, "MISSING_ROW_TOTAL"},
      {"a note between the rows", kTitle, plain,
       {{"Acme", "1.00", "", "1.00"}, {"* account on hold"}, {"Total", "1.00", "", "1.00"}}, "AMBIGUOUS_TEXT_ROW"},
      {"amounts without a party", kTitle, coded,
       {{"", "", "1.00", "", "1.00"}, {"Total", "", "1.00", "", "2.00"}}, "MISSING_PARTY"},
      {"an unknown currency on a row", kTitle, with_currency,
       {{"Acme", "Pesos", "1.00", "", "1.00"}, {"Total", "", "1.00", "", "1.00"}}, "UNRECOGNISED_ROW_CURRENCY"},
      {"two currencies on a row", kTitle, with_currency,
       {{"Acme", "USD", "ZAR 1.00", "", "1.00"}, {"Total", "", "1.00", "", "1.00"}}, "CONFLICTING_ROW_CURRENCIES"},
      {"a currency line that differs", {{"Age analysis as at 31 March 2026 (ZAR)"}}, plain,
       {{"USD"}, {"Acme", "1.00", "", "1.00"}, {"Total", "1.00", "", "1.00"}}, "MIXED_CURRENCIES"},
      {"a printed party count", kTitle, coded,
       {{"C1", "Acme", "1.00", "", "1.00"}, {"Total", "", "1.00", "", "1.00"}, {"2 customers printed"}},
       "PARTY_COUNT_MISMATCH"},
      {"a footer with an amount", kTitle, plain,
       {{"Acme", "1.00", "", "1.00"}, {"Total", "1.00", "", "1.00"}, {"Overdue interest R 12.50"}},
       "FOOTER_CONTAINS_AMOUNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cells cells = c.preamble;
    cells.push_back(c.headings);
    cells.insert(cells.end(), c.body.begin(), c.body.end());
    const Value reading = read(grid_of(cells));
    // Other codes may come with the expected one, so the case asks for presence and not for an
    // exact list.
    EXPECT_TRUE(has(reading, "issues", c.code)) << dump(reading);
    // These doubts are all issues, so any one of them must keep the reading from being reconciled.
    EXPECT_EQ(text(reading, "status"), "review_required");
  }
}

TEST(RowReading, RelatedPartiesAndPartyHeadings) {
  // The total named after the group closes it. Sister Co gets a related-party status that asks for
  // review, while Acme, printed after that total, must not inherit the group and stays unknown.
  // The grand total covers both: 10.00 + 5.00 = 15.00.
  const Value grouped = read(grid_of(summary(kTitle, {{"Inter-group accounts"},
                                                      {"Sister Co", "10.00", "", "10.00"},
                                                      {"Total Inter-group accounts", "10.00", "", "10.00"},
                                                      {"Acme", "5.00", "", "5.00"},
                                                      {"Grand Total", "15.00", "", "15.00"}})));
  EXPECT_EQ(codes(grouped, "issues"), std::vector<std::string>{}) << dump(grouped);
  EXPECT_EQ(text(*record_at(grouped, 0).find("related_party"), "status"), "source_group_requires_review");
  EXPECT_EQ(text(*record_at(grouped, 1).find("related_party"), "status"), "unknown");
  EXPECT_EQ(text(grouped.find("analysis_summary") ? *grouped.find("analysis_summary") : Value(),
                 "source_labelled_related_party_candidates"),
            "1");

  // A print-style detailed report: party headings, then one line per document
  // with its transaction type.
  const Cells detail = {{"Aged creditors by invoice date as at 31 March 2026"},
                        {"Type", "Reference", "Doc Date", "Due Date", "Current", "30 Days", "60 Days", "Total"},
                        {"Vendor No.: V001", "Vendor Name: Paper Mill"},
                        {"IN", "P-100", "2026-03-10", "2026-04-10", "50.00", "", "", "50.00"},
                        {"CR", "P-101", "2026-01-10", "2026-02-10", "", "", "-5.00", "-5.00"},
                        {"Vendor Total", "", "", "", "50.00", "", "-5.00", "45.00"},
                        {"Grand Total", "", "", "", "50.00", "", "-5.00", "45.00"}};
  // The vendor line gives the account and the name, which are carried down to each document below
  // until the vendor total. The credit note is negative, so both totals print 50.00 - 5.00 =
  // 45.00.
  const Value lines = read(grid_of(detail));
  EXPECT_EQ(text(lines, "layout"), "detail");
  EXPECT_EQ(text(lines, "side"), "payables");
  EXPECT_EQ(codes(lines, "issues"), std::vector<std::string>{}) << dump(lines);
  EXPECT_EQ(text(record_at(lines, 1), "account_id"), "V001");
  EXPECT_EQ(text(record_at(lines, 1), "name"), "Paper Mill");
  EXPECT_EQ(text(record_at(lines, 1), "document_type"), "CR");
  EXPECT_EQ(text(record_at(lines, 1), "document_id"), "P-101");
  // The title says the ageing is by invoice date, so the count runs from the document date: 10
  // January to 31 March is 80 days. Counting from the due date of 10 February would give 49.
  EXPECT_EQ(text(*record_at(lines, 1).find("age_analysis"), "exact_days"), "80");
  EXPECT_EQ(array_of(lines, "controls").size(), 2u);
}

// ---- The record and the ageing --------------------------------------------------------

TEST(ReadingRecord, StatusAndConfirmations) {
  // This is the plainest good report, and its warnings are compared exactly. Its title says
  // neither due date nor invoice date, hence the one warning about the basis, which doesn't affect
  // the status.
  const Value one_warning = read(grid_of(summary(kTitle)));
  EXPECT_EQ(codes(one_warning, "warnings"), std::vector<std::string>{"AGE_BASIS_UNKNOWN"});
  EXPECT_EQ(text(one_warning, "status"), "reconciled");
  EXPECT_EQ(text(one_warning, "net_total"), "200.00");
  // Rows are numbered from 1 as in a spreadsheet: the title is row 1 and the headings are row 2.
  EXPECT_EQ(text(one_warning, "header_row"), "2");

  GridOptions zar;
  // A confirmation fills in what the file leaves open but can't overrule what it prints. The same
  // ZAR is refused beside a note in USD and accepted where no currency is stated, and the record
  // then repeats the confirmed context.
  zar.reviewed_context = parse_json(R"({"currency": "ZAR"})");
  EXPECT_EQ(refusal(grid_of(summary({{"Age analysis as at 31 March 2026"}, {"Amounts in USD"}})), zar),
            "Reviewed context conflicts with source currency");
  const Value set = read(grid_of(summary(kTitle)), zar);
  EXPECT_EQ(text(set, "currency"), "ZAR");
  EXPECT_EQ(text(set, "reviewed_context"), dump(parse_json(R"({"currency":"ZAR"})")));

  GridOptions as_of;
  // The confirmed date equals one of the two printed dates and is still refused, because picking a
  // side would hide the conflict. Where the file gives no date the same confirmation is accepted
  // and clears the issue, as the next two checks show.
  as_of.reviewed_context = parse_json(R"({"as_of": "2026-03-31"})");
  EXPECT_EQ(refusal(grid_of(summary({{"Age analysis as at 31 March 2026"}, {"Period ending 30 April 2026"}})), as_of),
            "Resolve conflicting source dates rather than overriding them");
  const Value dated = read(grid_of(summary({{"Debtors age analysis"}})), as_of);
  EXPECT_EQ(text(dated, "as_of"), "2026-03-31");
  EXPECT_FALSE(has(dated, "issues", "AS_OF_DATE_UNKNOWN"));
  EXPECT_TRUE(has(read(grid_of(summary({{"Debtors age analysis"}}))), "issues", "AS_OF_DATE_UNKNOWN"));

  struct Refused {
    const char* context;
    const char* message;
  };
  // Most entries fail on form alone, such as a boolean for the scale or a currency in lower case.
  // The side payables is well formed, but the Customer heading already says receivables, so it
  // fails as a conflict.
  for (const Refused& r : std::vector<Refused>{
           {R"({"colour": "red"})", "Unsupported reviewed report context"},
           {R"({"scale": true})", "Reviewed scale must be 1, 1000 or 1000000"},
           {R"({"as_of": "31/03/2026"})", "Reviewed as-of date must be ISO YYYY-MM-DD"},
           {R"({"currency": "zar"})", "Reviewed currency must be a three-letter uppercase code"},
           {R"({"side": "both"})", "Invalid reviewed report side"},
           {R"({"side": "payables"})", "Reviewed context conflicts with source side"},
           {R"({"ageing_basis": "age"})", "Invalid reviewed ageing basis"}}) {
    GridOptions options;
    options.reviewed_context = parse_json(r.context);
    EXPECT_EQ(refusal(grid_of(summary(kTitle)), options), r.message) << r.context;
  }

  struct Override {
    const char* bounds;
    const char* message;
  };
  // In this sheet B and C are buckets, while A holds the names and D the totals, so bounds for A
  // or D have no bucket to describe. The entries for C have a valid target and fail on their
  // contents: an unknown property, part of a day, no bound at all, or a minimum above the maximum.
  for (const Override& o : std::vector<Override>{
           {R"(["B"])", "Bucket overrides must be a column mapping"},
           {R"({"A": {"min_days": 1}})", "Override must target a detected bucket column"},
           {R"({"D": {"min_days": 1}})", "Override must target a detected bucket column"},
           {R"({"C": {"days": 1}})", "Unsupported bucket override property"},
           {R"({"C": {"min_days": 1.5}})", "Bucket bounds must be whole days or null"},
           {R"({"C": {"min_days": null}})", "Override needs at least one bound"},
           {R"({"C": {"min_days": 60, "max_days": 30}})", "Reversed bucket bounds"}}) {
    GridOptions options;
    options.bucket_overrides = parse_json(o.bounds);
    EXPECT_EQ(refusal(grid_of(summary(kTitle)), options), o.message) << o.bounds;
  }
  GridOptions bounds;
  // Accepted bounds replace those taken from the heading, and the bucket records that they came
  // from the caller, so a reader of the result can tell them from bounds the file states.
  bounds.bucket_overrides = parse_json(R"({"C": {"min_days": 30, "max_days": 59}})");
  const Value reviewed = read(grid_of(summary(kTitle)), bounds);
  EXPECT_EQ(text(bucket_of(reviewed, "C"), "kind"), "reviewed_bounds");
  EXPECT_EQ(text(bucket_of(reviewed, "C"), "provenance"), "explicit_caller_override");
  GridOptions negative;
  // The threshold is checked even though the sheet itself is fine; zero is the smallest value the
  // message allows.
  negative.threshold_days = -1;
  EXPECT_EQ(refusal(grid_of(summary(kTitle)), negative), "Threshold must be nonnegative");
}

TEST(Ageing, ExactDaysAndPublishedBuckets) {
  // The map is keyed by column number, and the same numbers key the amounts in `AgeInput`; that is
  // how an amount finds its definition.
  const std::map<std::size_t, BucketDefinition> buckets = {
      {1, *bucket_definition(CellValue{std::string("Current")})},
      {2, *bucket_definition(CellValue{std::string("90 Days")})},
      {3, *bucket_definition(CellValue{std::string("Apr 2026")})},
  };
  const Date as_of = *Date::from_ymd(2026, 6, 30);
  const auto hundred = ExactDecimal::parse("100.00");
  const auto credit = ExactDecimal::parse("-40.00");

  // With a due date the age is exact: 31 March to 30 June is 30 + 31 + 30 = 91 days, past the
  // threshold of 90. No bucket amounts are given, so the total alone is classed by the date.
  AgeInput due{{}, hundred, Date::from_ymd(2026, 3, 31), std::nullopt};
  const Value dated = Value(analyse_age(due, buckets, as_of, "due_date", 90));
  EXPECT_EQ(text(dated, "exact_days"), "91");
  EXPECT_EQ(text(dated, "threshold_met"), "true");
  EXPECT_EQ(text(dated, "known_long_amount"), "100.00");
  EXPECT_EQ(text(dated, "known_long_positive"), "100.00");
  // A credit of the same age is reported separately, so that it doesn't quietly reduce the
  // long-outstanding debts it is listed beside.
  AgeInput credited{{}, credit, Date::from_ymd(2026, 3, 31), std::nullopt};
  const Value credit_age = Value(analyse_age(credited, buckets, as_of, "due_date", 90));
  EXPECT_EQ(text(credit_age, "known_long_credit"), "-40.00");
  EXPECT_EQ(text(credit_age, "credit_balance"), "true");

  struct Case {
    const char* name;
    std::size_t column;
    std::string threshold_met;
    std::string uncertain;
  };
  // Without dates the bucket is the only evidence. A heading of 90 Days leaves open on which side
  // of the threshold the amount falls, so the answer is null and the whole 100.00 is uncertain.
  // April runs from 90 days (the 1st) to 61 days (the 30th) before 30 June and is answered
  // definitely, as Current is.
  for (const Case& c : std::vector<Case>{{"a published 90 Days", 2, "(null)", "100.00"},
                                         {"only Current", 1, "false", "0"},
                                         {"April at 30 June is 61 to 90 days", 3, "false", "0"}}) {
    AgeInput row{{{c.column, hundred}}, hundred, std::nullopt, std::nullopt};
    const Value age = Value(analyse_age(row, buckets, as_of, "unknown", 90));
    EXPECT_EQ(text(age, "threshold_met"), c.threshold_met) << c.name;
    EXPECT_EQ(text(age, "uncertain_amount"), c.uncertain) << c.name;
    EXPECT_EQ(text(age, "basis"), "published_buckets_only");
  }
  AgeInput may{{{3, hundred}}, hundred, std::nullopt, std::nullopt};
  // The same April amount gives the opposite answer once the threshold drops to 61, the age of the
  // month's last day.
  EXPECT_EQ(text(Value(analyse_age(may, buckets, as_of, "unknown", 61)), "threshold_met"), "true");

  // A pinned value guards the hashed text. A change to the order of source, sheet and row, or to
  // their separator, would give every record a new id and break links to earlier readings.
  EXPECT_EQ(record_id(std::string(64, 'a'), "Sheet1", 5),
            "fb851ce1b833d54d3572cf1c9ae48b34041f4b254b6587ffde79f0d770329338");
}

// ---- Whole files ---------------------------------------------------------------------

namespace fx = ledvik::import::testing;

// An inline string keeps its text inside the cell, so the fixture needs no shared-strings part.
// The value goes into the XML unescaped and must not contain markup characters such as & or <.
std::string inline_cell(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}
std::string number_cell(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}
// The formula is written without a saved value, as in a workbook that no spreadsheet program has
// calculated yet.
std::string formula_cell(const std::string& ref, const std::string& formula) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f></c>";
}
// The row number must agree with the references in the cells, since both are written into the XML
// separately.
std::string sheet_row(int r, const std::vector<std::string>& cells) {
  return "<row r=\"" + std::to_string(r) + "\">" + [&] {
    std::string out;
    for (const std::string& cell : cells) out += cell;
    return out;
  }() + "</row>";
}

// Each test gets a folder of its own, so files with the same name in different tests can't meet,
// and the folder goes away with its contents after the test.
class ReadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ageing-read-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Binary mode keeps the bytes as given, which matters for the CRLF line ends of the print files
  // and for the zip container. The stream is closed on return, so the file is complete before it
  // is read.
  std::filesystem::path write(const std::string& name, std::string_view bytes) {
    const auto path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Only the path is set, so these readings run with the request's defaults.
  Value read_file(const std::filesystem::path& path) {
    ReportRequest request;
    request.path = path;
    auto reading = read_report(request);
    EXPECT_TRUE(reading.has_value()) << (reading ? "" : reading.error().message);
    return reading ? std::move(*reading) : Value();
  }
  std::filesystem::path folder_;
};

// A workbook of one sheet: a title, headings, two customers and a grand total;
// `total_cells` are the total column's cells of rows 3 to 5.
std::vector<std::uint8_t> workbook(const std::vector<std::string>& total_cells) {
  // `total_cells` must hold three cells, for D3, D4 and D5. The fixed amounts call for 100.5 + 50
  // = 150.5, 20 + 30 = 50, and 120.5 + 80 = 200.5, so the caller can supply those as numbers or
  // leave them to formulas.
  const std::string data =
      sheet_row(1, {inline_cell("A1", "Debtors age analysis as at 31 March 2026")}) +
      sheet_row(2, {inline_cell("A2", "Customer"), inline_cell("B2", "Current"), inline_cell("C2", "30 Days"),
                    inline_cell("D2", "Total")}) +
      sheet_row(3, {inline_cell("A3", "Acme"), number_cell("B3", "100.5"), number_cell("C3", "50"), total_cells[0]}) +
      sheet_row(4, {inline_cell("A4", "Bolt"), number_cell("B4", "20"), number_cell("C4", "30"), total_cells[1]}) +
      sheet_row(5, {inline_cell("A5", "Total"), number_cell("B5", "120.5"), number_cell("C5", "80"), total_cells[2]});
  return fx::build_zip(fx::xlsx_entries({fx::worksheet_xml(data)}));
}

TEST_F(ReadFile, SummaryAndDetailedAgeingsReadReconciled) {
  // The quoted amounts carry thousands separators that are also the field separator, so both the
  // CSV quoting and the number parsing must work for 1,300.00 + 50.00 + 25.50 to make 1,375.50.
  const std::string csv =
      "Debtors age analysis as at 31 March 2026\n"
      "Code,Customer,Current,30 Days,60 Days,Total\n"
      "C001,Acme Stores,100.00,50.00,,150.00\n"
      "C002,Bolt Hardware,\"1,200.00\",,25.50,\"1,225.50\"\n"
      "Total,,\"1,300.00\",50.00,25.50,\"1,375.50\"\n";
  // The columns agree with the due dates at 31 March: 15 April is not yet due, 20 March is 11 days
  // late, and 15 January is 75 days late, which belongs under Over 60.
  const std::string detailed =
      "Aged debtors by due date as at 31 March 2026\n"
      "Customer,Invoice,Doc Date,Due Date,Current,1-30 Days,31-60 Days,Over 60,Total\n"
      "Acme,INV-1,2026-03-01,2026-04-15,80.00,,,,80.00\n"
      "Acme,INV-2,2026-02-01,2026-03-20,,40.00,,,40.00\n"
      "Bolt,INV-3,2025-12-01,2026-01-15,,,,75.00,75.00\n"
      "Total,,,,80.00,40.00,,75.00,195.00\n";
  // Columns here are set by position, with a line of dashes below the headings showing their
  // widths. The Total label stands in the name column, not the first.
  const std::string prn =
      "Creditors age analysis as at 31 March 2026\r\n"
      "Code  Name                    Current    30 Days      Total\r\n"
      "----  --------------------  ---------  ---------  ---------\r\n"
      "S001  Supplies Ltd             100.00      50.00     150.00\r\n"
      "S002  Tools Trading             20.00      30.00      50.00\r\n"
      "      Total                    120.00      80.00     200.00\r\n";
  struct Case {
    std::string file;
    std::string bytes;
    std::string layout;
    std::string side;
    std::string net;
    std::size_t records;
  };
  const auto book = workbook({number_cell("D3", "150.5"), number_cell("D4", "50"), number_cell("D5", "200.5")});
  // The net total keeps the decimals of its source: the text files give 200.00, while the
  // workbook's numbers give 200.5.
  for (const Case& c : std::vector<Case>{
           {"summary.csv", csv, "summary", "receivables", "1375.50", 2},
           {"detailed.csv", detailed, "detail", "receivables", "195.00", 3},
           {"ruled.prn", prn, "summary", "payables", "200.00", 2},
           {"book.xlsx", std::string(book.begin(), book.end()), "summary", "receivables", "200.5", 2}}) {
    SCOPED_TRACE(c.file);
    const Value reading = read_file(write(c.file, c.bytes));
    EXPECT_EQ(text(reading, "status"), "reconciled") << dump(reading);
    EXPECT_EQ(text(reading, "layout"), c.layout);
    EXPECT_EQ(text(reading, "side"), c.side);
    EXPECT_EQ(text(reading, "as_of"), "2026-03-31");
    EXPECT_EQ(text(reading, "net_total"), c.net);
    EXPECT_EQ(array_of(reading, "records").size(), c.records);
    EXPECT_EQ(text(reading, "source_file"), c.file);
    EXPECT_EQ(text(reading, "source_sha256").size(), 64u);
    // The id is worked out again from the source hash, sheet and row that the reading itself
    // reports, so those three must be the very values that were hashed.
    EXPECT_EQ(text(record_at(reading, 0), "id"), record_id(text(reading, "source_sha256"), text(reading, "sheet"),
                                                            std::stoul(text(record_at(reading, 0), "row"))));
  }
  const Value dated = read_file(write("dated.csv", detailed));
  EXPECT_EQ(text(dated, "ageing_basis"), "due_date");
  EXPECT_EQ(text(record_at(dated, 2), "due_date"), "2026-01-15");
  // 15 January to 31 March is 16 + 28 + 31 = 75 days, counted from the due date because the title
  // names that basis.
  EXPECT_EQ(text(record_at(dated, 2).find("age_analysis") ? *record_at(dated, 2).find("age_analysis") : Value(),
                 "exact_days"),
            "75");
  EXPECT_EQ(text(record_at(dated, 0), "document_id"), "INV-1");
}

TEST_F(ReadFile, EachKindOfFileFailsWithItsReason) {
  // The 30 Days column prints 50.01 where the one customer has 50.00.
  const std::string csv =
      "Debtors age analysis as at 31 March 2026\n"
      "Customer,Current,30 Days,Total\n"
      "Acme,100.00,50.00,150.00\n"
      "Total,100.00,50.01,150.00\n";
  // The due date is 75 days before the as-at date, yet the amount stands under Current. The totals
  // tie, so only the comparison of date and bucket can find it.
  const std::string detailed =
      "Aged debtors by due date as at 31 March 2026\n"
      "Customer,Invoice,Doc Date,Due Date,Current,1-30 Days,31-60 Days,Over 60,Total\n"
      "Acme,INV-1,2026-03-01,2026-01-15,80.00,,,,80.00\n"
      "Total,,,,80.00,,,,80.00\n";
  const std::string prn =
      "Creditors age analysis as at 31 March 2026\r\n"
      "Code  Name                    Current    30 Days      Total\r\n"
      "----  --------------------  ---------  ---------  ---------\r\n"
      "S001  Supplies Ltd             100.00      50.00     150.00\r\n";
  // Even the grand total is an unsaved formula, so the file holds no typed figure against which
  // values computed from the other cells could be proven.
  const auto book = workbook({formula_cell("D3", "B3+C3"), formula_cell("D4", "B4+C4"), formula_cell("D5", "D3+D4")});
  struct Case {
    std::string file;
    std::string bytes;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{{"off.csv", csv, "CONTROL_MISMATCH"},
                                         {"late.csv", detailed, "DATE_BUCKET_MISMATCH"},
                                         {"untotalled.prn", prn, "NO_REPORT_CONTROL"},
                                         {"unsaved.xlsx", std::string(book.begin(), book.end()), "FORMULA_CACHE_MISSING"}}) {
    SCOPED_TRACE(c.file);
    const Value reading = read_file(write(c.file, c.bytes));
    // These files are all read to the end; the doubt is reported inside the record and not as a
    // refusal.
    EXPECT_EQ(text(reading, "status"), "review_required");
    EXPECT_TRUE(has(reading, "issues", c.reason)) << dump(reading);
  }
}

TEST_F(ReadFile, ATypedGrandTotalProvesFormulaTotalsWithoutSavedValues) {
  // The typed grand total is what makes the difference from the unsaved workbook above. The row
  // formulas compute to 150.5 and 50, their sum meets the printed 200.5, and the missing saved
  // values drop from an issue to a warning.
  const auto book = workbook({formula_cell("D3", "B3+C3"), formula_cell("D4", "B4+C4"), number_cell("D5", "200.5")});
  const Value reading = read_file(write("computed.xlsx", book));
  // The reading says openly that it contains computed figures, so they can't be mistaken for
  // values saved in the file.
  EXPECT_EQ(text(reading, "computed"), "true");
  EXPECT_FALSE(has(reading, "issues", "FORMULA_CACHE_MISSING"));
  EXPECT_TRUE(has(reading, "warnings", "FORMULA_CACHE_MISSING")) << dump(reading);
  EXPECT_EQ(text(reading, "status"), "reconciled") << dump(reading);
  EXPECT_EQ(text(record_at(reading, 0), "total"), "150.5");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
