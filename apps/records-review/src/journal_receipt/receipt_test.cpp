// Reading a receipt into its records: the shapes each record accepts.
#include "journal_receipt/receipt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// A minimal receipt around `members` (text of further members, or replacements).
Result<ReceiptV2> read(const std::string& members) {
  // The text breaks off after a comma and holds neither `selectedColumnRoles` nor
  // `rowDispositions`, so `members` must supply both and end without a comma of its own.
  const std::string base =
      R"({"version":2,"grammar":"g","sourceFingerprint":"f","grouping":"x","headerRow":1,"headerRows":[1],)"
      R"("selectedColumns":[1],"scopeConfirmed":true,)";
  auto value = json::read_strict_json_value(base + members + "}");
  // Text that is not JSON comes back as a failure too, marked by this prefix. Shapes looks only at
  // success or failure, so a row expected to be refused has to be well-formed JSON to exercise
  // `read_receipt`.
  if (!value) return fail(std::string("bad test text: ") + value.error());
  return read_receipt(*value);
}

// Ends in a comma, so another member must follow; `kRows` has none, which is why optional members
// appended after it start with one.
const std::string kRoles = R"("selectedColumnRoles":[{"role":"a","column":1}],)";
const std::string kRows = R"("rowDispositions":[{"row":1,"disposition":"heading"}])";

TEST(ReceiptRecords, OptionalListsAbsentOrNullReadAlike) {
  auto absent = read(kRoles + kRows);
  ASSERT_TRUE(absent.has_value()) << absent.error();
  auto nulls = read(kRoles + kRows +
                    R"(,"groupingFields":null,"sourceCodeCounts":null,"batches":null,"entries":null,)"
                    R"("excludedSourceJournals":null)");
  ASSERT_TRUE(nulls.has_value()) << nulls.error();
  // Pointers let one loop look at both receipts in place; the assertions above make the
  // dereferences valid.
  for (const ReceiptV2* r : {&*absent, &*nulls}) {
    EXPECT_FALSE(r->grouping_fields || r->source_code_counts || r->batches || r->entries ||
                 r->excluded_source_journals);
  }
  // An empty list is a third case: it stays present with no elements and is not folded into
  // absent.
  auto empty = read(kRoles + kRows + R"(,"groupingFields":[])");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->grouping_fields && empty->grouping_fields->empty());
}

TEST(ReceiptRecords, Shapes) {
  const auto reads = [](const std::string& members) { return read(members).has_value(); };
  // Opens a journal and its `lines` array and leaves both open, so a row using it must close them
  // with `]}]` after its lines, if it has some.
  const std::string line_head = R"(,"excludedSourceJournals":[{"journalId":"j","batchNumber":"1","entryNumber":"1",)"
                                R"("postingDate":"d","exclusionReason":"r","lines":[)";
  struct Shape {
    std::string members;
    bool reads;
  };
  // Records may be objects or positional arrays. An array needs its exact length, with null
  // holding an empty place: `[null,2]` reads as a source code count and `[2]` does not, while the
  // object form may leave the code out. Row and column numbers must be written as non-negative
  // integers, so 1.0 and 1e0 are refused, whereas cents may be negative but not fractional.
  // Unknown members are ignored.
  const Shape shapes[] = {
      {R"("selectedColumnRoles":null,)" + kRows, false},
      {R"("selectedColumnRoles":[],"rowDispositions":[])", true},
      {kRoles + R"("rowDispositions":null)", false},
      {R"("selectedColumnRoles":[["a",1]],)" + kRows, true},
      {R"("selectedColumnRoles":[["a"]],)" + kRows, false},
      {R"("selectedColumnRoles":[["a",1,2]],)" + kRows, false},
      {R"("selectedColumnRoles":[{"role":"a","column":"1"}],)" + kRows, false},
      {R"("selectedColumnRoles":[{"role":"a","column":-1}],)" + kRows, false},
      {R"("selectedColumnRoles":[{"role":"a","column":1.0}],)" + kRows, false},
      {R"("selectedColumnRoles":[{"role":"a","column":1e0}],)" + kRows, false},
      {kRoles + R"("rowDispositions":[[1,"heading"]])", true},
      {kRoles + R"("rowDispositions":[[1]])", false},
      {kRoles + R"("rowDispositions":[{"row":1,"disposition":"h","surprise":{"deep":[1]}}])", true},
      {kRoles + kRows + R"(,"sourceCodeCounts":[[null,2]])", true},
      {kRoles + kRows + R"(,"sourceCodeCounts":[[2]])", false},
      {kRoles + kRows + R"(,"sourceCodeCounts":[{"rowCount":2}])", true},
      {kRoles + kRows + R"(,"batches":[["1",null,null]])", false},
      {kRoles + kRows + R"(,"batches":[["1",null,null,null]])", true},
      {kRoles + kRows + line_head + R"({"sourceRow":1,"debitCents":-5,"creditCents":0}]}])", true},
      {kRoles + kRows + line_head + R"({"sourceRow":1,"debitCents":0.5,"creditCents":0}]}])", false},
      {kRoles + kRows + line_head +
           R"({"sourceRow":1,"debitCents":0,"creditCents":0,"flatRegisterEvidence":7,"companionEvidence":"x"}]}])",
       true},
      {kRoles + kRows + line_head +
           R"({"sourceRow":1,"debitCents":0,"creditCents":0,"hierarchicalEvidence":{"batchNumber":"1"}}]}])",
       false},
      {kRoles + kRows + line_head + "]}]", true},
      {kRoles + kRows +
           R"(,"excludedSourceJournals":[{"journalId":"j","batchNumber":"1","entryNumber":"1","postingDate":"d",)"
           R"("exclusionReason":"r"}])",
       false},
  };
  for (const Shape& s : shapes) EXPECT_EQ(reads(s.members), s.reads) << s.members;
  // Written out in full because `read` already fixes `scopeConfirmed` to true.
  auto not_boolean = json::read_strict_json_value(
      R"({"version":2,"grammar":"g","sourceFingerprint":"f","grouping":"x","headerRow":1,"headerRows":[1],)"
      R"("selectedColumns":[1],"scopeConfirmed":"true","selectedColumnRoles":[],"rowDispositions":[]})");
  // Shows that the text itself parses, so the refusal below comes from the record's shape.
  ASSERT_TRUE(not_boolean.has_value());
  EXPECT_FALSE(read_receipt(*not_boolean).has_value());
  // The positional form belongs to the inner records; the receipt itself must be an object.
  EXPECT_FALSE(read_receipt(json::Value(json::Array{})).has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
