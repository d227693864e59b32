// A sampled journal made into the paper's journal: document numbers, dates,
// the line fall-backs and provenance.
#include "journal_sample/conversion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

// Reads a journal through the same record reader as real input. A text that does not read is a
// non-fatal failure that names it, and the empty journal returned lets the remaining rows of a
// table still run.
SampleJournal journal_of(const std::string& text) {
  auto journal = records::read_record_from_text<SampleJournal>(text);
  EXPECT_TRUE(journal.has_value()) << text;
  return journal ? *journal : SampleJournal{};
}

// Sets only the grammar and the role names; the other fields keep their defaults, so a test adds
// by hand whatever else it relies on.
CheckedReceipt receipt(ReceiptGrammar grammar, std::unordered_set<std::string> roles = {}) {
  CheckedReceipt r;
  r.grammar = grammar;
  r.role_names = std::move(roles);
  return r;
}

// Each row pairs a journal id, itself a JSON array held as text, with a receipt. A label is
// expected only where the receipt can name the parts; otherwise the id must come back unchanged.
TEST(SampleConversion, DocumentNumbers) {
  // The first line carries no register evidence and the second does, so the Source Code label has
  // to be found past the first line.
  const std::string flat_lines =
      R"("lines":[{"debit":1,"credit":0},{"flatRegisterEvidence":{"documentNo":"D1","entryNo":"1",)"
      R"("sourceCode":"GJ","namespaceValues":[{"field":"Source Code","value":"GJ"}]},"debit":0,"credit":1}])";
  CheckedReceipt batch = receipt(ReceiptGrammar::HierarchicalBatchListing);
  // The key is the id's exact JSON text. The id with 7 and 12 finds this entry and is labelled
  // from it, while 7 and 13 finds none and stays as it is.
  batch.entries_by_journal[R"(["7","12"])"] = EntryEvidence{.journal_id = R"(["7","12"])", .batch_number = "7",
                                                            .entry_number = "12", .posting_date = "2024-03-01",
                                                            .document_date = std::nullopt, .status = std::nullopt,
                                                            .eligible = true, .posting_debit_total_cents = 0,
                                                            .posting_credit_total_cents = 0,
                                                            .entry_total = std::nullopt};
  // The roles are an unordered set, so their order here means nothing. The expected text takes the
  // id's parts as book, series, reference, and ids of two or four parts fall back to the raw id.
  const CheckedReceipt book_series =
      receipt(ReceiptGrammar::PairedReferenceListing, {"reference", "series", "book"});
  // With no role to name the first two parts, even a three-part id stays raw.
  const CheckedReceipt no_labels = receipt(ReceiptGrammar::PairedReferenceListing, {"reference"});
  const CheckedReceipt flat = receipt(ReceiptGrammar::FlatDocumentRegister);
  const struct {
    std::string journal;
    // A pointer, so that null can stand for a journal converted without a receipt.
    const CheckedReceipt* receipt;
    // In the second row the book part decodes to B, a quotation mark and a line feed. The label
    // must show both escaped again, which keeps the number on one line.
    std::string expected;
  } cases[] = {
      {R"({"journalId":"[\"B\",\"S\",\"R1\"]"})", &book_series, "Reference R1 \u00B7 Book \"B\" \u00B7 Series \"S\""},
      {R"({"journalId":"[\"B\\\"\\n\",\"S\",\"R1\"]"})", &book_series,
       "Reference R1 \u00B7 Book \"B\\\"\\n\" \u00B7 Series \"S\""},
      {R"({"journalId":"[\"B\",\"R1\"]"})", &book_series, R"(["B","R1"])"},
      {R"({"journalId":"[\"B\",\"S\",\"T\",\"R1\"]"})", &book_series, R"(["B","S","T","R1"])"},
      {R"({"journalId":"R1"})", &book_series, "R1"},
      {R"({"journalId":"[\"B\",\"S\",\"R1\"]"})", &no_labels, R"(["B","S","R1"])"},
      {R"({"journalId":"[\"D1\",\"GJ\"]",)" + flat_lines + "}", &flat, "Document No D1 \u00B7 Source Code \"GJ\""},
      {R"({"journalId":"[\"D1\",\"GJ\"]","lines":[{"debit":1,"credit":0}]})", &flat, R"(["D1","GJ"])"},
      {R"({"journalId":"[\"7\",\"12\"]"})", &batch, "Batch 7 \u00B7 Entry 12"},
      {R"({"journalId":"[\"7\",\"13\"]"})", &batch, R"(["7","13"])"},
      {R"({"journalId":"[\"B\",\"S\",\"R1\"]"})", nullptr, R"(["B","S","R1"])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sample_document_number(journal_of(c.journal), c.receipt), c.expected) << c.journal;
  }
}

// Converts one journal under both values of the flag. False takes the journal's own date and the
// line's own date; true takes the posted-on date for both.
TEST(SampleConversion, PostingDatesByVersion) {
  // The three dates all differ, so each expectation shows which field was used.
  const SampleJournal journal = journal_of(
      R"({"journalId":"J","date":"2024-03-01","postedOn":"2024-03-05","postedBy":"ann",)"
      R"("lines":[{"date":"2024-03-02","reference":"REF","debit":"1.5e3","credit":null}]})");
  auto v1 = convert_sample_journal(journal, false, nullptr);
  ASSERT_TRUE(v1.has_value());
  EXPECT_EQ(v1->posting_date, "2024-03-01");
  EXPECT_EQ(v1->lines[0].posting_date, "2024-03-02");
  // Without a receipt the line takes the journal id as its document number and its own reference
  // as the source code.
  EXPECT_EQ(v1->lines[0].document_no, "J");
  EXPECT_EQ(v1->lines[0].source_code, "REF");
  EXPECT_EQ(v1->lines[0].user_id, "ann");
  // An amount may be text with an exponent, 1.5e3 giving 1500, and a null amount counts as zero.
  EXPECT_EQ(v1->lines[0].debit, Decimal(1500));
  EXPECT_EQ(v1->lines[0].credit, Decimal(0));
  EXPECT_FALSE(v1->source_provenance.has_value());
  auto v2 = convert_sample_journal(journal, true, nullptr);
  ASSERT_TRUE(v2.has_value());
  EXPECT_EQ(v2->posting_date, "2024-03-05");
  EXPECT_EQ(v2->lines[0].posting_date, "2024-03-05");
  // The journal date and the line date are still present here, yet the result must be empty: under
  // the true flag they do not stand in for a missing posted-on date.
  SampleJournal undated = journal;
  undated.posted_on.reset();
  auto empty = convert_sample_journal(undated, true, nullptr);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->posting_date, "");
  EXPECT_EQ(empty->lines[0].posting_date, "");
}

// An empty text counts as missing: an empty account code gives way to the account name, and so
// does an empty description. With nothing to fall back on the result is empty, not an error.
TEST(SampleConversion, LineFallBacksAndProvenance) {
  const struct {
    std::string members;
    std::string account_no;
    std::string description;
  } cases[] = {
      {R"("accountCode":"","accountName":"Sales")", "Sales", "Sales"},
      {R"("accountCode":"4000","accountName":"Sales","description":"")", "4000", "Sales"},
      {R"("accountCode":null,"description":"Rent")", "", "Rent"},
      {R"("accountName":"")", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // The comma is added only when there are members, so the last row still forms valid JSON.
    auto line = records::read_record_from_text<SampleLine>("{" + c.members + (c.members.empty() ? "" : ",") +
                                                           R"("debit":1,"credit":0})");
    ASSERT_TRUE(line.has_value()) << c.members;
    auto converted = convert_sample_line(*line, "J", "", "", false, nullptr);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->account_no, c.account_no) << c.members;
    EXPECT_EQ(converted->description, c.description) << c.members;
  }
  const CheckedReceipt paired = receipt(ReceiptGrammar::PairedReferenceListing);
  auto line = records::read_record_from_text<SampleLine>(
      R"({"sourceRow":4,"continuationRows":[5],"reference":"R","accountName":"Bank","debit":1,"credit":0,)"
      R"("companionEvidence":{"sourceRow":5,"batchId":"B","contraAccount":"C"}})");
  ASSERT_TRUE(line.has_value());
  auto proven = convert_sample_line(*line, "J", "2024-03-01", "ann", false, &paired);
  ASSERT_TRUE(proven.has_value());
  // With a receipt the line's document number and source code stay empty, although an id and a
  // reference were given. The reference is kept in the provenance instead.
  EXPECT_EQ(proven->document_no, "");
  EXPECT_EQ(proven->source_code, "");
  EXPECT_EQ(proven->user_id, "ann");
  ASSERT_TRUE(proven->source_provenance.has_value());
  EXPECT_EQ(proven->source_provenance->source_row, std::optional<std::uint32_t>(4));
  EXPECT_EQ(proven->source_provenance->original_reference, std::optional<std::string>("R"));
  EXPECT_EQ(proven->source_provenance->companion_evidence, line->companion_evidence);
  const SampleJournal bare = journal_of(R"({"journalId":"J"})");
  auto journal = convert_sample_journal(bare, true, &paired);
  ASSERT_TRUE(journal.has_value());
  // Comparing the optional with a default value also proves it is present: under a receipt a bare
  // journal still gets provenance, only with nothing filled in.
  EXPECT_EQ(journal->source_provenance, JournalSourceProvenance{});
}

// These lines read as records and fail only on conversion, so the amount's check belongs to
// convert_sample_line and not to the reader.
TEST(SampleConversion, AnAmountThatIsNoNumberIsNotAPacket) {
  // Each text is pasted into the JSON as it stands, so true is a bare boolean while 1,000 and
  // 1e999 are quoted texts.
  for (const std::string amount : {"true", R"("1,000")", "[]", R"("1e999")"}) {
    auto line = records::read_record_from_text<SampleLine>(R"({"debit":)" + amount + R"(,"credit":0})");
    ASSERT_TRUE(line.has_value());
    auto converted = convert_sample_line(*line, "J", "", "", false, nullptr);
    ASSERT_FALSE(converted.has_value()) << amount;
    EXPECT_EQ(converted.error().message, sample_not_a_packet().message);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
