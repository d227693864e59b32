// Reading a journal-sample packet: the shapes it accepts, the tag, the
// repeats it refuses and what it tells the receipt check.
#include "journal_sample/packet.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledvik/core/json/writer.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// The row number 12 and the debit 100.5 are checked again in KeptValuesAndDefaults, so change them
// together.
const std::string kLine = R"({"sourceRow":12,"accountCode":"1000","debit":100.5,"credit":0})";
// The schema has no "weekend" field. Each packet built on this journal therefore also shows that
// unknown keys are ignored.
const std::string kJournal =
    R"({"journalId":"J1","date":"2024-03-01","postedBy":"ann","balances":true,"weekend":false,"lines":[)" + kLine +
    "]}";

// A comma is written before `rest`, so it must hold at least one member. The "exportedAt" key is
// another one the schema doesn't name.
std::string packet(const std::string& tag, const std::string& rest) {
  return R"({"schema":")" + tag + R"(","exportedAt":"x",)" + rest + "}";
}
std::string v1(const std::string& rest) { return packet(std::string(kSampleTagV1), rest); }
std::string with_sample(const std::string& sample) { return v1(R"("sample":)" + sample); }
std::string with_journal(const std::string& journal) { return with_sample(R"({"material":[)" + journal + "]}"); }
// The journal around the line is acceptable with its null date and poster, as AcceptedShapesRead
// shows, so a refusal can only come from the line itself.
std::string with_line(const std::string& line) {
  return with_journal(R"({"journalId":"J1","date":null,"postedBy":null,"lines":[)" + line + "]}");
}

bool same_error(const program_kit::CommandError& a, const program_kit::CommandError& b) {
  return a.code == b.code && a.message == b.message;
}

// Comparing the whole error shows that the reader's own words don't leak out, and that a refusal
// by the receipt check is not mistaken for a failed read.
bool not_a_packet(const std::string& text) {
  auto read = read_sample_packet(text);
  return !read && same_error(read.error(), sample_not_a_packet());
}

// Several entries sit just outside a limit: the tags differ by a version, by case or by a trailing
// space, and row 4294967296 is one more than a 32-bit unsigned number can hold. A repeated key
// refuses even when its first value is null or when it lies deep inside a value that is merely
// kept. A line must have its debit key, though null is accepted as its value in the next test.
TEST(SamplePacketRecords, RefusedShapesAreNotAPacket) {
  const std::string refused[] = {
      packet("ledvik.journalSample.v3", R"("sample":{})"),
      packet("ledvik.journalsample.v1", R"("sample":{})"),
      packet("ledvik.journalSample.v1 ", R"("sample":{})"),
      v1(R"("other":1)"),
      v1(R"("sample":null)"),
      with_sample(R"({"material":null})"),
      v1(R"("engagement":{},"sample":{})"),
      v1(R"("sample":{},"excludedRoutine":null)"),
      // Repeats in the packet, a journal, a line and inside kept values.
      v1(R"("sample":{},"sample":{})"),
      v1(R"("source":null,"source":{},"sample":{})"),
      with_journal(R"({"journalId":"J1","journalId":"J2"})"),
      with_journal(R"({"journalId":"J1","date":null,"date":"2024-01-01"})"),
      with_line(R"({"debit":null,"debit":1,"credit":0})"),
      v1(R"("source":{"format":"a","format":"b"},"sample":{})"),
      with_line(R"({"debit":{"a":1,"a":2},"credit":0})"),
      // Amounts under other keys only.
      with_line(R"({"debitCents":100,"creditCents":0})"),
      with_line(R"({"credit":0})"),
      with_line(R"({"sourceRow":"12","debit":1,"credit":0})"),
      with_line(R"({"sourceRow":12.5,"debit":1,"credit":0})"),
      with_line(R"({"sourceRow":-1,"debit":1,"credit":0})"),
      with_line(R"({"sourceRow":4294967296,"debit":1,"credit":0})"),
      with_line(R"({"continuationRows":null,"debit":1,"credit":0})"),
      with_journal(R"({"journalId":"J1","balances":"true"})"),
      with_sample("{}") + "x",
      "\xEF\xBB\xBF" + with_sample("{}"),
      R"([")" + std::string(kSampleTagV1) + R"("])",
      "null",
      "",
  };
  for (const std::string& text : refused) EXPECT_TRUE(not_a_packet(text)) << text;
}

// These are the near neighbours of the refused shapes. White space may follow the packet where an
// "x" may not, a null row number passes where a text one fails, and left-out entries such as 1 or
// null are kept without being read as journals. The array ["J1",null,null] gives id, date and
// poster by position and leaves the other fields at their defaults.
TEST(SamplePacketRecords, AcceptedShapesRead) {
  const struct {
    std::string text;
    std::size_t material;
  } accepted[] = {
      {with_sample("{}"), 0},
      {v1(R"("source":{"importEvidence":null,"fileName":"a.xlsx"},"engagement":null,"sample":{"material":[]})"), 0},
      {with_journal(kJournal), 1},
      {with_journal(R"(["J1",null,null])"), 1},
      {with_line(R"({"sourceRow":null,"debit":null,"credit":"12.00"})"), 1},
      {v1(R"("sample":{"material":[)" + kJournal + "," + kJournal + R"(]},"excludedRoutine":[1,"x",null])"), 2},
      {with_sample("{}") + " \t\r\n", 0},
  };
  for (const auto& c : accepted) {
    auto read = read_sample_packet(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(read->packet.sample.material.size(), c.material) << c.text;
    // All of these are version 1 packets without import evidence, which the receipt check accepts
    // and answers with no receipt.
    EXPECT_FALSE(read->receipt.has_value());
  }
}

TEST(SamplePacketRecords, KeptValuesAndDefaults) {
  auto read = read_sample_packet(
      v1(R"("engagement":{"entityName":"Acme","yearEnd":"2024-02-29","performanceMateriality":null},)"
         R"("sample":{"unusual":[)" +
         kJournal + R"(,{"journalId":"J2"}]},"excludedRoutine":[{"journalId":"R1","lines":"?"}])"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const Packet& p = read->packet;
  ASSERT_TRUE(p.engagement.has_value());
  EXPECT_TRUE(p.engagement->performance_materiality.is_null());
  EXPECT_TRUE(p.engagement->routine_keywords.empty());
  ASSERT_EQ(p.sample.unusual.size(), 2u);
  const SampleJournal& first = p.sample.unusual[0];
  EXPECT_TRUE(first.balances);
  ASSERT_EQ(first.lines.size(), 1u);
  EXPECT_EQ(first.lines[0].source_row, std::optional<std::uint32_t>(12));
  // The debit is held as a JSON value, so it is compared as written and not as a converted amount.
  EXPECT_EQ(json::to_compact_text(first.lines[0].debit).value(), "100.5");
  // The second journal gives only its id, so its balance flag falls back to false and its lines to
  // an empty list.
  EXPECT_FALSE(p.sample.unusual[1].balances);
  EXPECT_TRUE(p.sample.unusual[1].lines.empty());
  ASSERT_EQ(p.excluded_routine.size(), 1u);
  // Its "lines" is a text, which a sample journal could not have, yet the left-out journal comes
  // through whole because nothing reads it as a journal at this stage.
  EXPECT_EQ(json::to_compact_text(p.excluded_routine[0]).value(), R"({"journalId":"R1","lines":"?"})");
}

TEST(SamplePacketRecords, BothTagsReadAlikeButForTheVersion) {
  const std::string rest = R"("sample":{"material":[)" + kJournal + "]}";
  // The records are read directly because read_sample_packet would refuse the version 2 text for
  // its missing receipt before the two could be compared.
  auto one = records::read_record_from_text<Packet>(v1(rest));
  auto two = records::read_record_from_text<Packet>(packet(std::string(kSampleTagV2), rest));
  ASSERT_TRUE(one.has_value() && two.has_value());
  // With the tag made equal, the record comparison covers every other field, so a difference
  // anywhere else would fail.
  Packet relabelled = *two;
  relabelled.schema = std::string(kSampleTagV1);
  EXPECT_EQ(relabelled, *one);
  EXPECT_FALSE(receipt_inputs(*one).version_2);
  EXPECT_TRUE(receipt_inputs(*two).version_2);
  // A version 2 packet without a receipt is the receipt check's refusal, not a read failure.
  auto refused = read_sample_packet(packet(std::string(kSampleTagV2), rest));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(same_error(refused.error(), sample_evidence_mismatch()));
}

// In array form a value's position decides its field, in the order the schema lists them. The
// sample `[[journal]]` is thus an array whose first element is the material list, and the
// engagement's three values leave its keywords at the default. Reordering or inserting schema
// fields would change how such packets read.
TEST(SamplePacketRecords, ArrayFormReadsLikeTheObjectForm) {
  const std::string object = v1(R"("source":null,"engagement":["Acme","2024-02-29",1.5],"sample":{"material":[)" +
                                kJournal + R"(]},"excludedRoutine":[])");
  const std::string array = R"([")" + std::string(kSampleTagV1) + R"(",null,["Acme","2024-02-29",1.5],[[)" +
                            kJournal + R"(]],[]])";
  auto a = records::read_record_from_text<Packet>(object);
  auto b = records::read_record_from_text<Packet>(array);
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(read_sample_packet(array).has_value());
  // `sample` stands third and may not be left off.
  EXPECT_TRUE(not_a_packet(R"([")" + std::string(kSampleTagV1) + R"(",null,null])"));
}

// Evidence in a left-out journal counts by its shape. The line [1] is passed over and the 0 in the
// next line still counts, while a journal wrapped in an array or with an object for its lines
// tells nothing. A source that is a plain text gives no format, even when that text is "format2".
TEST(SamplePacketRecords, WhatTheReceiptCheckIsTold) {
  const std::string hier = R"("hierarchicalEvidence":{"batchNumber":"B","entryNumber":"1","postingDate":"P"})";
  const struct {
    std::string rest;
    std::optional<std::string> format;
    bool evidence;
    bool line_evidence;
  } cases[] = {
      {R"("source":{"format":"format2","importEvidence":{"version":1}},"sample":{})", "format2", true, false},
      {R"("source":{"importEvidence":null},"sample":{})", std::nullopt, false, false},
      {R"("source":"format2","sample":{})", std::nullopt, false, false},
      {R"("source":{"format":2},"sample":{})", std::nullopt, false, false},
      {R"("sample":{"keptFromRoutine":[{"journalId":"J","lines":[{)" + hier + R"(,"debit":1,"credit":0}]}]})",
       std::nullopt, false, true},
      {R"("sample":{},"excludedRoutine":[{"lines":[{"hierarchicalEvidence":null}]}])", std::nullopt, false, false},
      {R"("sample":{},"excludedRoutine":[{"lines":[{"hierarchicalEvidence":{}}]}])", std::nullopt, false, true},
      {R"("sample":{},"excludedRoutine":[{"lines":[[1],{"companionEvidence":0}]}])", std::nullopt, false, true},
      {R"("sample":{},"excludedRoutine":[[{"lines":[{"companionEvidence":0}]}],{"lines":{}}])", std::nullopt, false,
       false},
  };
  for (const auto& c : cases) {
    // Reading the record alone keeps the receipt check's verdict out of the way, so the inputs can
    // be seen even for a packet it might refuse.
    auto read = records::read_record_from_text<Packet>(v1(c.rest));
    ASSERT_TRUE(read.has_value()) << c.rest << ": " << read.error();
    const ReceiptInputs inputs = receipt_inputs(*read);
    EXPECT_EQ(inputs.report_format, c.format) << c.rest;
    EXPECT_EQ(inputs.receipt_evidence.has_value(), c.evidence) << c.rest;
    EXPECT_EQ(inputs.line_evidence, c.line_evidence) << c.rest;
  }
}

TEST(SamplePacketRecords, NestingStopsAt127Levels) {
  const auto nested = [](int depth) {
    // The packet and `source` are two levels; the rest are arrays inside `source`.
    return v1(R"("source":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
              std::string(static_cast<std::size_t>(depth - 1), ']') + R"(,"sample":{})");
  };
  // For 127 there are 126 arrays plus the packet object, which just fits; one more array is
  // refused. As `source` is an array and no object, the receipt check is told nothing of it and
  // the depth alone decides.
  EXPECT_TRUE(read_sample_packet(nested(127)).has_value());
  EXPECT_TRUE(not_a_packet(nested(128)));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
