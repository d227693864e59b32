/*
 * Checks the CSV reader's fields, spans, refusals and limits on small literal inputs and a few
 * large generated ones. The read helper sends its text through both the table and the sink
 * overload, writes both results as text and compares them, so tests that call it also check that
 * the two agree. Expected spans are listed as record number, start line, end line, start byte and
 * end byte, with the end byte at the line end.
 */
#include "ledvik/import/csv/literal_csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::import {

// GoogleTest finds PrintTo through the argument's namespace, so both overloads must stay in
// ledvik::import and outside the unnamed namespace.
void PrintTo(const CsvRecordSpan& span, std::ostream* out) {
  *out << "{record " << span.record_number << ", lines " << span.start_line << "-" << span.end_line << ", bytes "
       << span.start_byte << "-" << span.end_byte << "}";
}
void PrintTo(const CsvError& error, std::ostream* out) {
  *out << "{kind " << static_cast<int>(error.kind) << ", record " << error.record << ", line " << error.line << "}";
}

namespace {
namespace LEDVIK_UNITY_ID {

// The span points into the string, so the text must outlive its use.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes the record counts as well as the kind and position, so the two roads must also agree on
// how many records a refusal names.
std::string written(const CsvError& error) {
  return "refused " + std::to_string(static_cast<int>(error.kind)) + " " + std::to_string(error.record) + " " +
         std::to_string(error.line) + " " + std::to_string(error.records_held) + "/" + std::to_string(error.records_allowed);
}

// The first record of "a,b\n" is written as "1 1-1 0-3: [a] [b]" and a line feed.
std::string written(const CsvRecordView& record) {
  std::string out = std::to_string(record.span.record_number) + " " + std::to_string(record.span.start_line) + "-" +
                    std::to_string(record.span.end_line) + " " + std::to_string(record.span.start_byte) + "-" +
                    std::to_string(record.span.end_byte) + ":";
  for (const std::string& field : record.fields()) out += " [" + field + "]";
  return out + "\n";
}

// Every record the reader hands over, or its refusal.
struct Streamed final : CsvRecordSink {
  // Turned into text during the call, because the reader clears its buffers as soon as the call
  // returns.
  void record(const CsvRecordView& record) override { seen += written(record); }
  std::string seen;
};

// Reads the text as a table and, as a check on the other road, record by
// record into a sink: both give the same records or the same refusal.
Result<CsvTable, CsvError> read(const std::string& text, const SourceLimits& limits = {}) {
  auto table = read_literal_csv(bytes_of(text), limits);
  std::string from_table;
  if (table) {
    for (std::size_t i = 0; i < table->record_count(); ++i) from_table += written(table->record(i));
  } else {
    from_table = written(table.error());
  }
  Streamed sink;
  auto streamed = read_literal_csv(bytes_of(text), limits, sink);
  // On a refusal only the errors are compared: the sink may already hold records that came before
  // the fault, while the table road returns none.
  EXPECT_EQ(streamed ? sink.seen : written(streamed.error()), from_table);
  return table;
}

std::vector<std::vector<std::string>> all_fields(const CsvTable& table) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t i = 0; i < table.record_count(); ++i) out.push_back(table.record(i).fields());
  return out;
}

TEST(LiteralCsv, ByteOrderMarkThenMixedEndingsGiveTwoRecordsWithByteSpans) {
  // The literal is split after \xBF because a hex escape would otherwise take the following "a" as
  // another digit.
  auto table = read("\xEF\xBB\xBF" "a,b\r\n1,2\n");
  ASSERT_TRUE(table) << csv_error_message(table.error());
  ASSERT_EQ(table->record_count(), 2u);
  EXPECT_EQ(all_fields(*table), (std::vector<std::vector<std::string>>{{"a", "b"}, {"1", "2"}}));
  // The mark fills bytes 0 to 2, so "a,b" covers 3 to 6. CRLF takes bytes 6 and 7, which puts the
  // second record at 8.
  EXPECT_EQ(table->record(0).span, (CsvRecordSpan{1, 1, 1, 3, 6}));
  EXPECT_EQ(table->record(1).span, (CsvRecordSpan{2, 2, 2, 8, 11}));
}

TEST(LiteralCsv, RecordsFieldsAndSpansOfAcceptedFiles) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<CsvRecordSpan> spans;
  };
  const std::vector<Case> cases = {
      {"one record", "a,b\n", {{"a", "b"}}, {{1, 1, 1, 0, 3}}},
      {"blank line is a record of one empty field", "a,b\n\n", {{"a", "b"}, {""}}, {{1, 1, 1, 0, 3}, {2, 2, 2, 4, 4}}},
      {"last record without terminator ends at the file length", "a,b", {{"a", "b"}}, {{1, 1, 1, 0, 3}}},
      {"quoted CRLF stays in the text and spans two lines", "\"x\r\ny\",b\nc,d\n",
       {{"x\r\ny", "b"}, {"c", "d"}}, {{1, 1, 2, 0, 8}, {2, 3, 3, 9, 12}}},
      {"doubled quotes become one", "\"say \"\"hi\"\"\",\"\"\n", {{"say \"hi\"", ""}}, {{1, 1, 1, 0, 15}}},
      {"semicolon after a multi-field record is a field", "a,b\n;\n", {{"a", "b"}, {";"}},
       {{1, 1, 1, 0, 3}, {2, 2, 2, 4, 5}}},
      {"ragged records are kept as they are", "a,b,c\nd\n", {{"a", "b", "c"}, {"d"}},
       {{1, 1, 1, 0, 5}, {2, 2, 2, 6, 7}}},
      {"nothing is trimmed", " a , b \n", {{" a ", " b "}}, {{1, 1, 1, 0, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = read(c.text);
    ASSERT_TRUE(table) << csv_error_message(table.error());
    EXPECT_EQ(all_fields(*table), c.fields);
    std::vector<CsvRecordSpan> spans(table->spans().begin(), table->spans().end());
    // Checked through spans() too, so the list as a whole must match in length and order.
    EXPECT_EQ(spans, c.spans);
  }
}

TEST(LiteralCsv, RefusalsNameTheirKindAndPosition) {
  struct Case {
    std::string name;
    std::string text;
    CsvError error;
  };
  const std::vector<Case> cases = {
      {"empty file", "", {CsvErrorKind::malformed, 1, 1}},
      {"byte-order mark alone", "\xEF\xBB\xBF", {CsvErrorKind::malformed, 1, 1}},
      {"lone carriage return", "a,b\nc\rd,e\n", {CsvErrorKind::malformed, 2, 2}},
      {"carriage return at the very end", "a,b\r", {CsvErrorKind::malformed, 1, 1}},
      {"quote inside an unquoted field", "a,b\nx\"y,z\n", {CsvErrorKind::malformed, 2, 2}},
      {"text after a closing quote", "\"a\"b,c\n", {CsvErrorKind::malformed, 1, 1}},
      {"unclosed quote at the end", "a,b\n\"c,d\n\n", {CsvErrorKind::malformed, 2, 4}},
      {"lone carriage return inside quotes", "\"a\rb\",c\n", {CsvErrorKind::malformed, 1, 1}},
      {"semicolons", "a;b\nc;d\n", {CsvErrorKind::delimiter}},
      {"tab in a first single field", "a\tb\n", {CsvErrorKind::delimiter}},
      {"no record has two fields", "a\nb\n", {CsvErrorKind::delimiter}},
      {"UTF-16 text", std::string("\xFF\xFE" "a\0,\0b\0", 8), {CsvErrorKind::encoding}},
      {"one NUL byte", std::string("a,b\n1,\0\n", 8), {CsvErrorKind::encoding}},
      {"invalid UTF-8", "a,\xC3\x28\n", {CsvErrorKind::encoding}},
      {"surrogate encoded in UTF-8", "a,\xED\xA0\x80\n", {CsvErrorKind::encoding}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = read(c.text);
    // Must stop the test here, since error() is only meaningful on a refusal.
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error(), c.error);
  }
}

TEST(LiteralCsv, SemicolonFileGivesTheDelimiterSentence) {
  auto table = read("a;b\nc;d\n");
  ASSERT_FALSE(table);
  EXPECT_EQ(csv_error_message(table.error()),
            "This stage supports comma-separated CSV with more than one field. Tab, semicolon and single-column text "
            "remain unsupported; no delimiter was guessed.");
  // Built by hand rather than read from text, to show that the record and line land in the right
  // places of the sentence.
  EXPECT_EQ(csv_error_message({CsvErrorKind::malformed, 3, 7}),
            "CSV quoting or record endings are malformed at record 3, physical line 7. Use literal comma CSV with LF "
            "or CRLF endings; no text was repaired.");
}

TEST(LiteralCsv, LimitsAreCheckedAsFieldsAndRecordsComplete) {
  // row_of(3) gives "x,x,x" and a line feed.
  auto row_of = [](std::size_t fields) {
    std::string line;
    for (std::size_t i = 0; i < fields; ++i) line += i == 0 ? "x" : ",x";
    return line + "\n";
  };
  // 513 fields are one too many and 512 just fit, which pins the default column limit from both
  // sides.
  std::string wide = row_of(513);
  EXPECT_EQ(read(wide).error().kind, CsvErrorKind::limits);
  EXPECT_TRUE(read(row_of(512)));

  std::string many;
  // One record past the default row limit of 300,000.
  for (int i = 0; i < 300'001; ++i) many += "a,b\n";
  EXPECT_EQ(read(many).error().kind, CsvErrorKind::limits);
  EXPECT_EQ(csv_error_message(read(many).error()),
            "The CSV holds 300,001 records; at most 300,000 can be read. No records were imported or truncated.");
  // Drops one four-byte "a,b\n", leaving exactly 300,000 records, which must still be read.
  many.resize(many.size() - 4);
  EXPECT_TRUE(read(many));

  std::string cells;  // 300,000 records of 27 fields: 8,100,000 cells
  std::string line = row_of(27);
  for (int i = 0; i < 300'000; ++i) cells += line;
  // 27 columns and 300,000 rows each stay within the limits tested above, so neither of those
  // checks can cause this refusal.
  EXPECT_EQ(read(cells).error().kind, CsvErrorKind::limits);

  SourceLimits small;
  // Eight bytes against a limit of five: refused on size before any record is read.
  small.max_source_bytes = 5;
  EXPECT_EQ(read("a,b\n1,2\n", small).error().kind, CsvErrorKind::limits);
}

TEST(LiteralCsv, ARecordsRefusalCountsEveryRecordTheFileHolds) {
  SourceLimits two;
  two.max_rows = 2;
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t held;
  };
  // In the quoted case the third record is refused at its CRLF. The rest holds one line feed
  // inside quotes, one outside and a last record without a line end, so two more are counted and
  // the total is 5. In the last case the first empty line is already the third record.
  const Case cases[] = {
      {"one past, ending in a line feed", "a,b\n1,2\n3,4\n", 3},
      {"one past, no last line end", "a,b\n1,2\n3,4", 3},
      {"line ends inside quotes and doubled quotes", "a,b\n1,2\n\"x\ny\",3\r\n\"say \"\"hi\"\"\nthere\",4\nlast,5", 5},
      {"empty lines are records", "a,b\n1,2\n\n\nend,6\n", 5},
  };
  for (const auto& c : cases) {
    auto table = read(c.text, two);
    ASSERT_FALSE(table) << c.name;
    EXPECT_EQ(table.error().kind, CsvErrorKind::limits) << c.name;
    EXPECT_EQ(table.error().records_held, c.held) << c.name;
    // These counts are below a thousand, so plain to_string matches the grouped form in the
    // message.
    EXPECT_EQ(csv_error_message(table.error()), "The CSV holds " + std::to_string(c.held) +
                                                    " records; at most 2 can be read. No records were imported or truncated.")
        << c.name;
  }
  // The other limits keep their sentence: they name no record count.
  SourceLimits small;
  small.max_source_bytes = 5;
  EXPECT_EQ(csv_error_message(read("a,b\n1,2\n", small).error()),
            "CSV exceeds the existing source byte, record, column or rectangular grid-cell limits. No records were "
            "imported or truncated.");
}

TEST(LiteralCsv, EveryLineFeedStartsAPhysicalLine) {
  auto table = read("h1,h2\n\"multi\nline\ntext\",x\nlast,y");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->record_count(), 3u);
  EXPECT_EQ(table->record(1).span, (CsvRecordSpan{2, 2, 4, 6, 25}));
  EXPECT_EQ(table->record(2).span, (CsvRecordSpan{3, 5, 5, 26, 32}));
  EXPECT_EQ(table->record(1).field(0), "multi\nline\ntext");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
