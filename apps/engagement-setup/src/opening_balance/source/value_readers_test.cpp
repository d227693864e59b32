/*
 * Checks the value readers against tables of inputs and expected results, one gtest case per group
 * of readers. Small helpers build cells from JSON text and turn 128-bit amounts into decimal
 * strings, with "none" for a missing amount, so a table row can state its result as plain text.
 * The row tests start from one accepted row and change a part of it for each case. The last groups
 * follow a value through sealing, canonical text and SHA-256, and hold the direct cell writer to
 * the same result as the path through a JSON value. The tests share helpers but no state, so they
 * can run in any order.
 */
#include "opening_balance/source/value_readers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

// A failed read marks the test as failed but does not stop it: the caller goes on with a default
// value.
json::Value parse(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// Goes through the record reader, so a table row can leave members out as stored JSON does. Text
// that does not read fails the test and yields an empty cell.
SourceCell cell_of(const std::string& text) {
  auto cell = records::read_record_text<SourceCell>(text);
  EXPECT_TRUE(cell.has_value()) << text;
  return cell ? *cell : SourceCell{};
}

// The members must be empty or start with a comma, since they are appended to an open object. Row
// 2 and column 3 match the rows and selections built below. The formatted text is "x", so a cell
// without a raw value still shows some text.
std::string cell_with(const std::string& members) {
  return R"j({"address":"C2","rowNumber":2,"columnNumber":3,"formatted":"x","hasCachedValue":true)j" +
         members + "}";
}

// Written by hand because std::to_string has no overload for 128-bit integers.
std::string to_text(std::optional<AmountUnits> units) {
  if (!units) return "none";
  AmountUnits v = *units;
  const bool negative = v < 0;
  std::string digits;
  // The body runs once even for zero, which therefore prints as "0" and not as empty text.
  do {
    // The value is never negated as a whole, because the smallest 128-bit count has no positive
    // counterpart. The remainder takes the sign of the value instead: -1205 % 10 is -5, and the
    // digit written is 5.
    const int digit = static_cast<int>(v % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    v /= 10;
  } while (v != 0);
  return (negative ? "-" : "") + digits;
}

TEST(SnapshotValues, IsoDates) {
  // The century years check the full leap rule: 2000 divides by 400 and has a 29 February, 2100
  // does not. The dates 1900-01-01 and 2100-12-31 are the accepted ends of the range, each paired
  // with a refused date just outside.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"2024-02-29", true},  {"1900-01-01", true},  {"2100-12-31", true},
               {"2100-02-29", false}, {"2000-02-29", true},  {"2101-01-01", false},
               {"1899-12-31", false}, {"2025-6-30", false},  {"2025-06-30T00:00", false},
               {"2025-04-31", false}, {"2025-13-01", false}, {"2025-00-10", false},
               {"2025/06/30", false}, {" 2025-06-30", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_iso_date(c.text), c.valid) << c.text;
}

TEST(SnapshotValues, AmountText) {
  // The same text can pass in one mode only: "12.345" has too many decimals for hundredths but
  // gives 12345 * 10^9 precise units. Extra digits are refused, not rounded. The negative limit
  // lies one count further from zero than the positive one, so ".28" is refused without a minus
  // sign and accepted with one.
  const struct {
    const char* text;
    bool precise;
    const char* units;
  } cases[] = {
      {"12.3", false, "1230"},        {"-0", false, "0"},          {"12.345", false, "none"},
      {"+1", false, "none"},          {"1,000", false, "none"},    {" 1", false, "none"},
      {"1.", false, "none"},          {".5", false, "none"},       {"-", false, "none"},
      {"1e2", false, "none"},         {"-12.05", false, "-1205"},  {"", false, "none"},
      {"12.345", true, "12345000000000"},
      {"-0.000000000001", true, "-1"},
      {"99999999999999999999.999999999999", true, "99999999999999999999999999999999"},
      {"100000000000000000000", true, "none"},  // 21 integer digits
      {"1.0000000000001", true, "none"},
      // The largest and smallest counts of hundredths, and one past each.
      {"1701411834604692317316873037158841057.27", false,
       "170141183460469231731687303715884105727"},
      {"1701411834604692317316873037158841057.28", false, "none"},
      {"-1701411834604692317316873037158841057.28", false,
       "-170141183460469231731687303715884105728"},
      {"-1701411834604692317316873037158841057.29", false, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_text(parse_amount_text(c.text, c.precise)), c.units)
        << c.text << (c.precise ? " precise" : " standard");
  }
}

// Keeps the three kinds apart in the expected text, so a blank cell cannot pass for a zero amount.
std::string reading(const CellAmount& a) {
  switch (a.kind) {
    case CellAmount::Kind::Blank: return "blank";
    case CellAmount::Kind::Unreadable: return "unreadable";
    case CellAmount::Kind::Value: return to_text(a.hundredths);
  }
  return "?";
}

TEST(SnapshotValues, CellAmounts) {
  // Each cell is read both ways, and the results may differ. The number 0.30000000000000004 loses
  // its binary noise and gives 30 hundredths, while 12.345 is unreadable as hundredths yet exact
  // in precise units. Parentheses make an amount negative. A lone dash is zero only in the
  // standard reading with the flag set, and a formula that refers to another workbook gives an
  // amount only in the standard reading.
  const struct {
    std::string members;
    bool dash_as_zero;
    std::string standard;
    std::string precise;
  } cases[] = {
      {R"j(,"raw":0.30000000000000004,"cellType":"n")j", false, "30", "300000000000"},
      {R"j(,"raw":5.0,"cellType":"n")j", false, "500", "5000000000000"},
      {R"j(,"raw":5,"cellType":"n")j", false, "500", "5000000000000"},
      {R"j(,"raw":1e21,"cellType":"n")j", false, "unreadable", "none"},
      {R"j(,"raw":12.345,"cellType":"n")j", false, "unreadable", "12345000000000"},
      {R"j(,"raw":0.001,"cellType":"n")j", false, "unreadable", "1000000000"},
      {R"j(,"raw":1e-7,"cellType":"n")j", false, "unreadable", "none"},
      {R"j(,"raw":"(12.50)","cellType":"s")j", false, "-1250", "-12500000000000"},
      {R"j(,"raw":" 7.5 ","cellType":"s")j", false, "750", "7500000000000"},
      {R"j(,"raw":"+7.125","cellType":"s")j", false, "unreadable", "7125000000000"},
      {R"j(,"raw":"( 7.125 )","cellType":"s")j", false, "unreadable", "-7125000000000"},
      {R"j(,"raw":"-","cellType":"s")j", true, "0", "none"},
      {R"j(,"raw":"\u2013","cellType":"s")j", true, "0", "none"},
      {R"j(,"raw":"\u2014","cellType":"s")j", false, "unreadable", "none"},
      {R"j(,"raw":"  ","cellType":"s")j", false, "blank", "none"},
      {R"j(,"cellType":"z")j", false, "blank", "none"},
      {R"j(,"raw":7,"cellType":"e")j", false, "unreadable", "none"},
      {R"j(,"raw":12,"cellType":"n","formula":"SUM(C1)")j", false, "1200", "12000000000000"},
      {R"j(,"raw":12,"cellType":"n","formula":"[Book2]Sheet1!A1")j", false, "1200", "none"},
      {R"j(,"raw":true,"cellType":"b")j", false, "unreadable", "none"},
  };
  for (const auto& c : cases) {
    const SourceCell cell = cell_of(cell_with(c.members));
    EXPECT_EQ(reading(read_cell_amount(&cell, c.dash_as_zero)), c.standard) << c.members;
    EXPECT_EQ(to_text(read_precise_cell_amount(&cell)), c.precise) << c.members;
  }
  // A formula whose value was never saved is no amount, stored value or not.
  for (const std::string& members : {std::string(R"j(,"formula":"SUM(C1)")j"),
                                     std::string(R"j(,"raw":3,"formula":"SUM(C1)")j")}) {
    SourceCell cell = cell_of(cell_with(members));
    // The helper writes hasCachedValue as true, so the flag has to be cleared on the record after
    // reading.
    cell.has_cached_value = false;
    EXPECT_EQ(reading(read_cell_amount(&cell, true)), "unreadable") << members;
    EXPECT_EQ(to_text(read_precise_cell_amount(&cell)), "none") << members;
  }
  // A missing cell is blank in the standard reading, but the precise reading has no blank kind and
  // gives no amount.
  EXPECT_EQ(reading(read_cell_amount(nullptr, false)), "blank");
  EXPECT_EQ(to_text(read_precise_cell_amount(nullptr)), "none");
}

TEST(SnapshotValues, SignedAmountBlankRules) {
  ImportSelection plain;
  // Column 3 is the column the helper gives its cells. The other two selections are copies of this
  // one, so they differ from it only in their blank rule.
  plain.signed_balance_column = 3;
  ImportSelection blank_zero = plain;
  blank_zero.blank_as_zero = true;
  ImportSelection policy = plain;
  policy.recognized_blank_policy = BlankPolicy{};
  // blank_as_zero also covers white space and a cell with formatted text but no raw value. The
  // policy gives zero only for a missing cell or a truly empty one, which is why one case replaces
  // the formatted "x" with empty text. Neither rule turns an error, a boolean or unreadable text
  // into zero.
  const struct {
    std::string cell;  // empty: the row has no cell in the column
    std::string plain, blank_zero, policy;
  } cases[] = {
      {"", "none", "0", "0"},
      {cell_with(R"j(,"raw":"12.50","cellType":"s")j"), "12500000000000", "12500000000000",
       "12500000000000"},
      {cell_with(R"j(,"raw":"  ","cellType":"s")j"), "none", "0", "none"},  // formatted "x"
      {cell_with(R"j(,"raw":"","cellType":"s")j").replace(cell_with("").find("\"x\""), 3, "\"\""),
       "none", "0", "0"},
      {cell_with(R"j(,"cellType":"z")j"), "none", "0", "none"},
      {cell_with(R"j(,"raw":7,"cellType":"e")j"), "none", "none", "none"},
      {cell_with(R"j(,"raw":true,"cellType":"b")j"), "none", "none", "none"},
      {cell_with(R"j(,"raw":"n/a","cellType":"s")j"), "none", "none", "none"},
  };
  for (const auto& c : cases) {
    SourceRow row;
    row.source_row_number = 2;
    if (!c.cell.empty()) row.cells.push_back(cell_of(c.cell));
    EXPECT_EQ(to_text(read_signed_amount(row, plain)), c.plain) << c.cell;
    EXPECT_EQ(to_text(read_signed_amount(row, blank_zero)), c.blank_zero) << c.cell;
    EXPECT_EQ(to_text(read_signed_amount(row, policy)), c.policy) << c.cell;
  }
}

// Valid in standard mode as it stands, so a refused variant points to what was changed. The row
// number agrees with that of its cell.
SourceRow accepted_row() {
  SourceRow row;
  row.id = "f:TB:2";
  row.source_row_number = 2;
  row.cells.push_back(cell_of(cell_with(R"j(,"raw":"1.00","cellType":"s")j")));
  row.account_code = "1000";
  row.description = "Bank";
  row.amount = "1.00";
  row.disposition = "accepted";
  return row;
}

// The reason is fixed and not blank, so cases built with this vary only in the revision and the
// two states.
RowCorrection correction(std::uint64_t revision, RowState before, RowState after) {
  return RowCorrection{revision, "Checked", std::move(before), std::move(after)};
}

TEST(SnapshotValues, RowShape) {
  // The defaults describe a refused row in standard mode. A case that gives only a name and a row
  // therefore expects false.
  struct Case {
    const char* name;
    SourceRow row;
    bool allow_unresolved = false;
    bool precise = false;
    bool valid = false;
  };
  std::vector<Case> cases;
  const SourceRow good = accepted_row();
  // The two states differ only in the disposition, which is enough to tell a linked history from a
  // broken one.
  RowState before = current_state(good);
  before.disposition = "unresolved";
  const RowState now = current_state(good);
  cases.push_back({"accepted", good, false, false, true});
  {
    SourceRow r = good;
    // A history is a chain: each correction starts from the state the previous one left, and the
    // last one ends in the row's present state. Revisions start above zero and must rise, but need
    // not start at 1.
    r.corrections = {correction(3, before, now)};
    cases.push_back({"one correction", r, false, false, true});
    r.corrections = {correction(3, before, before), correction(3, before, now)};
    cases.push_back({"revisions 3 then 3", r, false, false, false});
    r.corrections = {correction(3, before, before), correction(4, before, now)};
    cases.push_back({"revisions 3 then 4", r, false, false, true});
    r.corrections = {correction(3, before, before), correction(4, now, now)};
    cases.push_back({"before unlike previous after", r, false, false, false});
    r.corrections = {correction(3, now, before)};
    cases.push_back({"last after unlike the row", r, false, false, false});
    r.corrections = {correction(0, before, now)};
    cases.push_back({"revision 0", r, false, false, false});
    r.corrections = {RowCorrection{1, "  ", before, now}};
    cases.push_back({"blank reason", r, false, false, false});
  }
  {
    // This disposition passes only in precise mode and with the amount written as "0"; "0.00" is
    // refused although it has the same value.
    SourceRow r = good;
    r.account_code = std::nullopt;
    r.amount = "0";
    r.disposition = "retainedZero";
    r.confidence = "ambiguous";
    r.issues = {"UNCLASSIFIED_ZERO_ROW"};
    cases.push_back({"retainedZero precise", r, false, true, true});
    cases.push_back({"retainedZero standard", r, false, false, false});
    r.amount = "0.00";
    cases.push_back({"retainedZero amount 0.00", r, false, true, false});
  }
  {
    SourceRow r = good;
    r.disposition = "unresolved";
    cases.push_back({"unresolved allowed", r, true, false, true});
    cases.push_back({"unresolved refused", r, false, false, false});
    // Unresolved rows are allowed here, so the refusal comes from the unknown word and not from
    // that flag.
    r.disposition = "pending";
    cases.push_back({"unknown disposition", r, true, false, false});
  }
  {
    SourceRow r = good;
    r.amount = "1.001";
    cases.push_back({"accepted three decimals standard", r, false, false, false});
    cases.push_back({"accepted three decimals precise", r, false, true, true});
    // Starts again from the accepted row, so that changes from one case do not leak into the next.
    r = good;
    r.issues = {"X"};
    cases.push_back({"accepted with issue", r});
    r = good;
    r.description = "";
    cases.push_back({"accepted without description", r});
    r = good;
    r.account_code = "";
    cases.push_back({"accepted with empty code", r});
    r = good;
    r.disposition = "excluded";
    // An excluded row may have no amount at all, but one that is present must still be readable.
    r.amount = "abc";
    cases.push_back({"excluded unreadable amount", r});
    r.amount = std::nullopt;
    cases.push_back({"excluded without amount", r, false, false, true});
  }
  {
    SourceRow r = good;
    r.cells[0].raw = json::Value(json::Array{});
    cases.push_back({"raw an array", r});
    r = good;
    // The row itself keeps number 2, so the cell no longer belongs to it.
    r.cells[0].row_number = 3;
    cases.push_back({"cell on another row", r});
    r = good;
    r.cells[0].column_number = 257;
    cases.push_back({"column 257", r});
    r = good;
    r.confidence = "sure";
    cases.push_back({"unknown confidence", r});
    r = good;
    r.split_candidates = {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}};
    cases.push_back({"five split candidates", r});
    r.split_candidates = {{"1", ""}};
    cases.push_back({"candidate without description", r});
    r = good;
    r.id = "";
    cases.push_back({"empty id", r});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(validate_source_row(c.row, c.allow_unresolved, c.precise), c.valid) << c.name;
  }
}

TEST(SnapshotValues, SealedForm) {
  // The digits are the binary64 bits: 5 is 1.25 * 2^2, so the exponent field is 1023 + 2 = 0x401
  // and the fraction starts with 4, giving 4014 and twelve zeros. Hence 5 and 5.0 seal alike. In
  // the object case the keys come out sorted, and the accented letter stays as raw UTF-8 bytes.
  const struct {
    const char* value;
    const char* canonical;
  } cases[] = {
      {"5", R"j({"$number":"4014000000000000"})j"},
      {"5.0", R"j({"$number":"4014000000000000"})j"},
      {"100.5", R"j({"$number":"4059200000000000"})j"},
      {"-0.0", R"j({"$number":"0000000000000000"})j"},
      {"0", R"j({"$number":"0000000000000000"})j"},
      {"0.1", R"j({"$number":"3fb999999999999a"})j"},
      {"-1", R"j({"$number":"bff0000000000000"})j"},
      {R"j({"b":[1,null,true],"a":"x\u0001\u00e9\n\""})j",
       "{\"a\":\"x\\u0001\xc3\xa9\\n\\\"\",\"b\":[{\"$number\":\"3ff0000000000000\"},null,true]}"},
  };
  for (const auto& c : cases) {
    auto text = canonical_json_text(seal_json_value(parse(c.value)));
    ASSERT_TRUE(text.has_value()) << c.value;
    EXPECT_EQ(*text, c.canonical) << c.value;
  }
}

TEST(SnapshotValues, RecordFingerprints) {
  // The number format, formula and bold members stay unset, and the expected text below shows that
  // they are left out, not written as null.
  SourceCell cell;
  cell.address = "A1";
  cell.row_number = 1;
  cell.column_number = 1;
  cell.formatted = "Account";
  cell.raw = json::Value("Account");
  cell.cell_type = "s";
  cell.has_cached_value = true;
  const json::Value cells = cell_list.to_value({cell});
  auto text = canonical_json_text(seal_json_value(cells));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"j([{"address":"A1","cellType":"s","columnNumber":{"$number":"3ff0000000000000"},"formatted":"Account","hasCachedValue":true,"raw":"Account","rowNumber":{"$number":"3ff0000000000000"}}])j");
  // A fixed digest catches a change of the canonical form even when both ways of computing the
  // fingerprint change together.
  EXPECT_EQ(record_fingerprint(cells).value(),
            "1d9d486af4545630228e71bde85dc5dd57e59d0a4874fd691b660ab1b81b982a");
  EXPECT_EQ(record_fingerprint(cell_list.to_value({})).value(),
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");
  // The members the writer leaves out or writes as null are part of the print.
  ImportSelection selection;
  auto selection_text = canonical_json_text(seal_json_value(records::record_to_value(selection)));
  ASSERT_TRUE(selection_text.has_value());
  // The search text has no space after the colon, as in the canonical form.
  EXPECT_NE(selection_text->find(R"j("headerRow":null)j"), std::string::npos);
  EXPECT_EQ(selection_text->find("measureEvidence"), std::string::npos);
  EXPECT_EQ(cells_fingerprint({cell}).value(),
            "1d9d486af4545630228e71bde85dc5dd57e59d0a4874fd691b660ab1b81b982a");
  EXPECT_EQ(cells_fingerprint({}).value(),
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");
  // Text that is not UTF-8 has no fingerprint.
  EXPECT_FALSE(record_fingerprint(json::Value(std::string("\xff"))).has_value());
}

// The cell writer and the value path print every member form alike, and the
// streamed canonical text is the sealed value's compact text.
TEST(SnapshotValues, CellFingerprintsMatchTheValuePath) {
  // The cells cover negative zero, a false flag beside an absent one, a nested raw object with
  // unsorted keys, control characters and non-ASCII text. The integer 18446744073709551615 has no
  // exact binary64 form and rounds to 2^64, so both paths must round it alike.
  const std::string lists[] = {
      "[" + cell_with("") + "]",
      "[" + cell_with(R"j(,"raw":-0.0,"numberFormat":"0.00","cellType":"n","formula":"A1","bold":false)j") + "," +
          cell_with(R"j(,"raw":{"b":[1,2.5,"\u0007"],"a":null},"bold":true)j") + "]",
      "[" + cell_with(R"j(,"raw":18446744073709551615,"cellType":"n")j") + "," +
          cell_with(R"j(,"raw":"tab\there é","cellType":"s")j") + "]",
  };
  for (const std::string& list : lists) {
    auto cells = records::read_from_text(cell_list, list);
    ASSERT_TRUE(cells.has_value()) << list;
    const json::Value value = cell_list.to_value(*cells);
    const auto canonical = canonical_json_text(seal_json_value(value));
    ASSERT_TRUE(canonical.has_value());
    // Hashing the whole canonical text separately ties the fingerprint to that text, before the
    // cell writer is compared with it.
    EXPECT_EQ(record_fingerprint(value).value(), core::source_sha256_hex(*canonical).value()) << list;
    EXPECT_EQ(cells_fingerprint(*cells).value(), record_fingerprint(value).value()) << list;
  }
  SourceCell bad;
  // The first byte of a two-byte UTF-8 sequence with nothing after it, so the direct writer must
  // fail too.
  bad.formatted = "\xc3";
  EXPECT_FALSE(cells_fingerprint({bad}).has_value());
}

TEST(SnapshotValues, SourceBinding) {
  PriorSource source;
  source.role = "priorAuditedClosing";
  source.byte_fingerprint = "ab";
  source.selection_fingerprint = "cd";
  // The largest 64-bit unsigned value: printing it through a signed type or a double would change
  // its digits.
  source.source_revision = 18446744073709551615ULL;
  EXPECT_EQ(source_binding(source), "priorAuditedClosing:ab:cd:18446744073709551615");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
