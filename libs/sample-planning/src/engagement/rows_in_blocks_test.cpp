#include "engagement/rows_in_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/framed_digest.hpp"
#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

// The rows list's compact text as one compact writer gives it, or its failure.
Result<std::string> rows_text(const SharedRows& rows) {
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  SharedRowsCodec{}.write(out, rows);
  LEDVIK_TRY_VOID(out.finish());
  return std::move(buffer).take();
}

// `count` rows taken in turn from the example import's, every third one
// carrying a source row identity (so written by the record writer rather
// than straight into bytes), each with its own row number.
SharedRows mixed_rows(std::size_t count) {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  EXPECT_TRUE(import);
  const std::vector<ImportedRow>& base = import->rows.get();
  std::vector<ImportedRow> rows;
  for (std::size_t i = 0; i < count; ++i) {
    ImportedRow row = base[i % base.size()];
    row.identity.original_row_number = static_cast<std::uint32_t>(i + 2);
    if (i % 3 == 1) {
      RowIdentity source = row.identity;
      source.original_row_number = static_cast<std::uint32_t>(i);
      row.normalized.source_row_identity = std::move(source);
    }
    rows.push_back(std::move(row));
  }
  return SharedRows(std::move(rows));
}

// However the rows fall into blocks and rounds (one row a block, blocks of
// a few rows over many rounds, one block), the pieces handed on in order
// are the text a compact writer gives the list, and the count is its length.
TEST(RowsInBlocks, HandOnTheListsTextHoweverTheBlocksFall) {
  for (const std::size_t count : {0U, 1U, 5U, 40U}) {
    const SharedRows rows = mixed_rows(count);
    const std::string expected = *rows_text(rows);
    for (const std::size_t block_rows : {1U, 2U, 3U, 7U, 1024U}) {
      SCOPED_TRACE(std::to_string(count) + " rows, " + std::to_string(block_rows) + " a block");
      std::string handed;
      auto length = write_rows_in_blocks(
          rows.get(), [&](std::string_view piece) { handed.append(piece); }, block_rows);
      ASSERT_TRUE(length) << length.error();
      EXPECT_EQ(handed, expected);
      EXPECT_EQ(*length, expected.size());
    }
  }
}

// A row that cannot be written stops the writing with the record writer's
// text, the first such row's, whichever block or round it falls in.
TEST(RowsInBlocks, TheFirstRowThatCannotBeWrittenGivesTheWritersText) {
  std::vector<ImportedRow> rows = mixed_rows(30).get();
  rows[22].normalized.account_code = std::string("\xff");
  rows[9].normalized.description = std::string("ok \xc3");
  const SharedRows broken(std::move(rows));
  auto expected = rows_text(broken);
  ASSERT_FALSE(expected);
  for (const std::size_t block_rows : {1U, 4U, 1024U}) {
    SCOPED_TRACE(block_rows);
    auto length = write_rows_in_blocks(broken.get(), [](std::string_view) {}, block_rows);
    ASSERT_FALSE(length);
    EXPECT_EQ(length.error(), expected.error());
  }
}

// The digest that writes an import's rows in blocks gives the accepted
// import's fingerprint and the rows' length; the counter that knows that
// length counts what a plain counter counts.
TEST(RowsInBlocks, TheBlockedDigestAndTheKnownLengthAgreeWithTheWholeText) {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  ASSERT_TRUE(import);
  for (const std::size_t count : {0U, 3U, 3100U}) {
    SCOPED_TRACE(count);
    import->rows = mixed_rows(count);
    BlockedRowsDigest digest(import->rows);
    ASSERT_TRUE(write_accepted_import_input(digest, *import));
    EXPECT_EQ(*digest.finish(), *accepted_import_fingerprint(*import));
    ASSERT_TRUE(digest.rows_length());
    EXPECT_EQ(*digest.rows_length(), rows_text(import->rows)->size());

    auto known = framing::count_with_known_rows(*import, import->rows, *digest.rows_length());
    records::LengthCounter plain;
    ASSERT_TRUE(records::write_compact(plain, *import));
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, plain.count());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
