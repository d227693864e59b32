#include "engagement/rows_in_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "engagement/framed_digest.hpp"
#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

// A list's compact text as one compact writer gives it (element after
// element, by the record writer for units), or its failure.
Result<std::string> rows_text(const SharedRows& rows) {
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  SharedRowsCodec{}.write(out, rows);
  LEDVIK_TRY_VOID(out.finish());
  return std::move(buffer).take();
}
Result<std::string> units_text(const SharedUnits& units) {
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  units_codec.write(out, units);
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

// However the rows or units fall into blocks and rounds (one a block,
// blocks of a few over many rounds, one block), the pieces handed on in
// order are the text a compact writer gives the list, and the count is its
// length.
TEST(ListsInBlocks, HandOnTheListsTextHoweverTheBlocksFall) {
  const auto check = [](const auto& elements, const std::string& expected) {
    for (const std::size_t block : {1U, 2U, 3U, 7U, 512U, 1024U}) {
      SCOPED_TRACE(std::to_string(block) + " a block");
      std::string handed;
      auto length = write_list_in_blocks(
          elements, [&](std::string_view piece) { handed.append(piece); }, block);
      ASSERT_TRUE(length) << length.error();
      EXPECT_EQ(handed, expected);
      EXPECT_EQ(*length, expected.size());
    }
  };
  for (const std::uint32_t count : {0U, 1U, 5U, 40U}) {
    SCOPED_TRACE(std::to_string(count) + " elements");
    const SharedRows rows = mixed_rows(count);
    check(rows.get(), *rows_text(rows));
    const SharedUnits units(testing::units_with_lines(count));
    check(units.get(), *units_text(units));
  }
}

// An element that cannot be written stops the writing with the record
// writer's text, the first such element's, whichever block or round it
// falls in.
TEST(ListsInBlocks, TheFirstElementThatCannotBeWrittenGivesTheWritersText) {
  std::vector<ImportedRow> rows = mixed_rows(30).get();
  rows[22].normalized.account_code = std::string("\xff");
  rows[9].normalized.description = std::string("ok \xc3");
  const SharedRows broken_rows(std::move(rows));
  std::vector<PopulationUnit> units = testing::units_with_lines(30);
  units[22].group_key = std::string("\xff");
  units[9].underlying_lines.back().normalized.edit().description = std::string("ok \xc3");
  const SharedUnits broken_units(std::move(units));
  const auto check = [](const auto& elements, const Result<std::string>& expected) {
    ASSERT_FALSE(expected);
    for (const std::size_t block : {1U, 4U, 1024U}) {
      SCOPED_TRACE(block);
      auto length = write_list_in_blocks(elements, [](std::string_view) {}, block);
      ASSERT_FALSE(length);
      EXPECT_EQ(length.error(), expected.error());
    }
  };
  check(broken_rows.get(), rows_text(broken_rows));
  check(broken_units.get(), units_text(broken_units));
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
