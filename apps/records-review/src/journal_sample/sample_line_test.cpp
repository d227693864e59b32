// A sample line and its evidence records: what each reads from a value and
// from text, and what the evidence writers give back.
#include "journal_sample/sample_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// A text that does not parse fails the test but still gives null, so the caller goes on without
// touching an absent value.
json::Value parse(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value(nullptr);
}

// The line read from its value and straight from its text, which must agree.
Result<SampleLine> read_line(const std::string& text) {
  // Every test that goes through here checks both readers at once: they must agree on whether the
  // line reads and, if it does, on the line itself. The error texts are not compared.
  auto from_value = records::read_record<SampleLine>(parse(text));
  auto from_text = records::read_record_from_text<SampleLine>(text);
  EXPECT_EQ(from_value.has_value(), from_text.has_value()) << text;
  if (from_value && from_text) {
    EXPECT_EQ(*from_value, *from_text) << text;
  }
  // The value reader's result goes back, so the messages the tests look at are that reader's.
  return from_value;
}

std::string written(const json::Value& value) {
  auto text = json::to_compact_text(value);
  EXPECT_TRUE(text.has_value());
  return text ? *text : std::string();
}

// T appears in no parameter, so each caller names the record type. The text is read into the
// record and written again, which shows both what was kept and how absent members are written.
template <class T>
std::string written_record(const std::string& text) {
  auto record = records::read_record<T>(parse(text));
  EXPECT_TRUE(record.has_value()) << text << ": " << (record ? "" : record.error());
  if (!record) return {};
  return written(records::record_to_value(*record));
}

// Has no braces, so a test can join it to other members within one object. A line without these
// two is refused whatever else it holds.
const std::string kAmounts = R"("debit":1,"credit":0)";

// Only the amounts are required. The expected line is a default SampleLine with the two set, so a
// member that read as anything but absent or empty would break the equality.
TEST(SampleLineRecord, AmountsAloneLeaveEverythingElseAbsent) {
  auto line = read_line("{" + kAmounts + "}");
  ASSERT_TRUE(line.has_value()) << line.error();
  SampleLine expected;
  expected.debit = json::Value(std::uint64_t{1});
  expected.credit = json::Value(std::uint64_t{0});
  EXPECT_EQ(*line, expected);
  EXPECT_FALSE(line->has_line_evidence());
}

// The second text lacks both amounts, and the error names debit because it stands before credit in
// the schema.
TEST(SampleLineRecord, MissingAmountsNameTheFirstMissing) {
  for (const auto& [text, field] : {std::pair<std::string, std::string>{R"({"debit":1})", "credit"},
                                    {R"({"sourceRow":3})", "debit"}}) {
    auto line = read_line(text);
    ASSERT_FALSE(line.has_value()) << text;
    EXPECT_NE(line.error().find("missing field `" + field + "`"), std::string::npos) << line.error();
  }
}

// A required amount must be present but may be of any JSON kind, null included, since turning it
// into cents is left to the import. The quoted case keeps its trailing zero: "1234.50" comes back
// as written, not as 1234.5.
TEST(SampleLineRecord, AmountsAreKeptAsTheValuesWritten) {
  for (const std::string debit : {R"("1234.50")", "1234.5", "null", "true", R"({"a":1})"}) {
    auto line = read_line(R"({"debit":)" + debit + R"(,"credit":null})");
    ASSERT_TRUE(line.has_value()) << debit << ": " << line.error();
    EXPECT_EQ(written(line->debit), debit);
    EXPECT_TRUE(line->credit.is_null());
  }
}

TEST(SampleLineRecord, MembersOfTheWrongShapeAreRefused) {
  // Each member text beside the amounts, and whether the line reads.
  const struct {
    std::string member;
    bool reads;
  } cases[] = {
      {R"("continuationRows":[])", true},
      {R"("continuationRows":[0,4294967295])", true},
      {R"("continuationRows":null)", false},
      {R"("continuationRows":[-1])", false},
      {R"("continuationRows":[4294967296])", false},
      {R"("continuationRows":["3"])", false},
      {R"("sourceRow":null)", true},
      {R"("sourceRow":0)", true},
      {R"("sourceRow":"7")", false},
      {R"("sourceRow":7.0)", false},
      {R"("sourceRow":7e0)", false},
      {R"("accountCode":"")", true},
      {R"("accountCode":1010)", false},
      {R"("companionEvidence":null)", true},
      {R"("companionEvidence":{})", false},
      {R"("flatRegisterEvidence":{"documentNo":"D","entryNo":"1"})", false},
      {R"("flatRegisterEvidence":{"documentNo":"D","entryNo":"1","namespaceValues":[{"field":"f","value":2}]})",
       false},
      {R"("flatRegisterEvidence":{"documentNo":"D","entryNo":"1","namespaceValues":[],"signedAmountCents":-2.5})",
       false},
      {R"("flatRegisterEvidence":{"documentNo":"D","entryNo":"1","namespaceValues":[],"signedAmountCents":"-250"})",
       false},
      {R"("flatRegisterEvidence":{"documentNo":"D","entryNo":"1","namespaceValues":[],)"
       R"("signedAmountCents":9223372036854775808})",
       false},
      {R"("SourceRow":"anything","sourceRow":2)", true},
  };
  for (const auto& c : cases) {
    auto line = read_line("{" + c.member + "," + kAmounts + "}");
    EXPECT_EQ(line.has_value(), c.reads) << c.member << (line ? "" : ": " + line.error());
  }
  // An empty text stays a present value and is not turned into an absent one.
  auto empty_code = read_line(R"({"accountCode":"",)" + kAmounts + "}");
  ASSERT_TRUE(empty_code.has_value());
  EXPECT_EQ(empty_code->account_code, std::optional<std::string>(""));
  // sourceRow is optional on the line itself, so this message can only come from the evidence
  // record inside it.
  auto companion = read_line(R"({"companionEvidence":{},)" + kAmounts + "}");
  ASSERT_FALSE(companion.has_value());
  EXPECT_NE(companion.error().find("missing field `sourceRow`"), std::string::npos) << companion.error();
}

// The reader does not choose between kinds of evidence: a line that carries two keeps both.
TEST(SampleLineRecord, EveryEvidenceKeyIsKept) {
  auto line = read_line(
      R"({"flatRegisterEvidence":{"documentNo":"D","entryNo":"1","namespaceValues":[]},)"
      R"("hierarchicalEvidence":{"batchNumber":"B","entryNumber":"1","postingDate":"2024-03-01"},)" +
      kAmounts + "}");
  ASSERT_TRUE(line.has_value()) << line.error();
  EXPECT_TRUE(line->flat_register_evidence.has_value());
  EXPECT_TRUE(line->hierarchical_evidence.has_value());
  EXPECT_FALSE(line->companion_evidence.has_value());
}

TEST(SampleLineRecord, PositionalFormNeedsAllTwelveElements) {
  // The elements follow the schema's order: the source row, the continuation rows, three kinds of
  // evidence, five texts, then debit and credit. A null in the last place still counts as a credit
  // given.
  const std::string twelve = R"([4,[5],null,null,null,null,null,null,null,null,"1.00",null])";
  auto line = read_line(twelve);
  ASSERT_TRUE(line.has_value()) << line.error();
  EXPECT_EQ(line->source_row, std::optional<std::uint32_t>(4));
  EXPECT_EQ(line->continuation_rows, std::vector<std::uint32_t>{5});
  EXPECT_FALSE(line->date || line->account_code || line->account_name || line->description || line->reference);
  EXPECT_EQ(written(line->debit), R"("1.00")");
  // Five elements stop before the date and thirteen are one too many; both are refused.
  EXPECT_FALSE(read_line(R"([4,[],null,null,null])").has_value());
  EXPECT_FALSE(read_line(R"([4,[],null,null,null,null,null,null,null,null,1,0,null])").has_value());
}

TEST(SampleLineRecord, ListReaderTakesAnArrayOfLines) {
  // One array may mix the two forms. The second line has its date in the sixth place, and "d"
  // reads because the record takes any text there.
  auto lines = read_sample_lines(parse("[{" + kAmounts + R"(},[null,[],null,null,null,"d",null,null,null,null,1,2]])"));
  ASSERT_TRUE(lines.has_value()) << lines.error();
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ(lines->at(1).date, std::optional<std::string>("d"));
  // A null is not a line, and an object is not a list even when it is empty.
  EXPECT_FALSE(read_sample_lines(parse("[null]")).has_value());
  EXPECT_FALSE(read_sample_lines(parse("{}")).has_value());
}

// Keys come out sorted whatever order they were read in, and unknown keys such as Extra are
// dropped. Most absent members are written as null, but postingUserId has three states: left out
// when it was absent, null when it was null, and otherwise its text. In the positional form of the
// paired evidence it comes last and may be left off, so four elements are enough.
TEST(LineEvidenceWriters, WriteEveryKeyInByteOrder) {
  const struct {
    std::string written;
    std::string expected;
  } cases[] = {
      {written_record<PairedLineEvidence>(R"({"sourceRow":3,"batchId":"B","contraAccount":"C"})"),
       R"({"batchId":"B","contraAccount":"C","sourceRow":3,"userId":null})"},
      {written_record<PairedLineEvidence>(R"({"sourceRow":3,"batchId":"","contraAccount":"C","postingUserId":null})"),
       R"({"batchId":"","contraAccount":"C","postingUserId":null,"sourceRow":3,"userId":null})"},
      {written_record<PairedLineEvidence>(
           R"({"sourceRow":0,"batchId":"B","contraAccount":"C","userId":"u","postingUserId":"p"})"),
       R"({"batchId":"B","contraAccount":"C","postingUserId":"p","sourceRow":0,"userId":"u"})"},
      {written_record<PairedLineEvidence>(R"([3,"B","u","C"])"),
       R"({"batchId":"B","contraAccount":"C","sourceRow":3,"userId":"u"})"},
      {written_record<FlatRegisterLineEvidence>(
           R"({"documentNo":"D","entryNo":"1","namespaceValues":[],"signedAmountCents":-250,"Extra":1})"),
       R"({"documentNo":"D","documentType":null,"entryNo":"1","namespaceValues":[],"reportedCreditCents":null,)"
       R"("reportedDebitCents":null,"signedAmountCents":-250,"sourceCode":null,"userId":null})"},
      {written_record<FlatRegisterLineEvidence>(
           R"({"documentNo":"D","entryNo":"1","namespaceValues":[{"value":"v","field":"f"}]})"),
       R"({"documentNo":"D","documentType":null,"entryNo":"1","namespaceValues":[{"field":"f","value":"v"}],)"
       R"("reportedCreditCents":null,"reportedDebitCents":null,"signedAmountCents":null,"sourceCode":null,)"
       R"("userId":null})"},
      {written_record<HierarchicalLineEvidence>(R"({"batchNumber":"B","entryNumber":"1","postingDate":"P"})"),
       R"({"batchNumber":"B","documentDate":null,"entryNumber":"1","postingDate":"P"})"},
      {written_record<HierarchicalLineEvidence>(R"(["B","1","P","D"])"),
       R"({"batchNumber":"B","documentDate":"D","entryNumber":"1","postingDate":"P"})"},
      {written_record<HierarchicalLineEvidence>(R"(["B","1","P",null])"),
       R"({"batchNumber":"B","documentDate":null,"entryNumber":"1","postingDate":"P"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
  // The object form may leave documentDate out, but the positional form needs its fourth element,
  // even if that is only null.
  EXPECT_FALSE(records::read_record<HierarchicalLineEvidence>(parse(R"(["B","1","P"])")).has_value());
  // An empty list of namespace values reads, as the cases above show; null in its place does not.
  EXPECT_FALSE(records::read_record<FlatRegisterLineEvidence>(
                   parse(R"({"documentNo":"D","entryNo":"1","namespaceValues":null})"))
                   .has_value());
}

TEST(LineEvidenceWriters, WrittenEvidenceReadsBackEqual) {
  // The null postingUserId is the member most easily lost on the way: if it were written as
  // absent, the second record would differ from the first.
  const std::string paired = R"({"sourceRow":3,"batchId":"B","contraAccount":"C","postingUserId":null})";
  auto first = records::read_record<PairedLineEvidence>(parse(paired));
  ASSERT_TRUE(first.has_value());
  auto again = records::read_record<PairedLineEvidence>(records::record_to_value(*first));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);
  // The outer optional says the key was there, the inner one that it held no text.
  ASSERT_TRUE(again->posting_user_id.has_value());
  EXPECT_FALSE(again->posting_user_id->has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
