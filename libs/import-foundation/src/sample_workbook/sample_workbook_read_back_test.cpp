/*
 * Writes real xlsx files with libxlsxwriter, reads them back and checks the outcome. Each builder
 * starts from a ledger fixture, applies at most one edit named by an enum and returns the file's
 * bytes; the table tests then expect either acceptance or one exact message, which shows which
 * check stopped the workbook. Signed workbooks go through the packet read-back, while legacy ones
 * are verified directly against their population. A separate test pins down the cell comparisons
 * that both the builders and the read-back rely on.
 */
#include "ledvik/import/sample_workbook/sample_workbook_read_back.hpp"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "sample_packets/legacy_test_fixture.hpp"
#include "sample_packets/signed_test_fixture.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::Bytes;

// How a test workbook departs from a faithful one.
enum class Edit {
  none,
  evidence_cell_changed,   // one occurrence's raw text edited in the evidence sheet
  evidence_row_missing,    // the last occurrence row deleted
  evidence_path_changed,   // row 3 names another file
  amount_as_formula,       // the selected amount typed as a formula with the right cache
  line_id_blank,           // an underlying line's Line ID left empty
  extra_data_row,          // a row below the last item
  // No overview sheet is written alongside, so the read-back treats the workbook as one-sided and
  // looks for the names without a prefix.
  side_labelled,           // a one-sided workbook using the paired sheet names
};

std::string compact(const json::Value& value) { return json::to_compact_text(value).value(); }

// Binary mode and stream buffer iterators keep the bytes exact; text mode could translate line
// endings, and formatted input would skip whitespace.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The workbook the sample planner would build for the credits packet of the
// ledger, written by a real xlsx writer.
Bytes signed_workbook(const testing::SignedLedger& ledger, Edit edit) {
  // The name is fixed, so each call for the same ledger overwrites the last file. That works
  // because the bytes are read into memory before returning.
  const fs::path path = ledger.folder.path() / "sample.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  const std::string prefix = edit == Edit::side_labelled ? "CR \u2014 " : "";

  json::Value packet = ledger.packet();
  const json::Value& selected = testing::at_path(packet, {"sides", "0", "workbook", "selectedItems", "0"});
  const json::Value& line = testing::at_path(packet, {"sides", "0", "workbook", "underlyingLines", "0"});
  // Takes expected texts through the same two functions the read-back uses, so an unedited cell
  // agrees by construction.
  const auto text = [](const json::Value& item, std::string_view key_path) {
    return expected_cell_text(follow_json_path(item, key_path));
  };

  lxw_worksheet* items = workbook_add_worksheet(book, (prefix + "Selected Items").c_str());
  // The title pushes the header down to row 2, so the read-back has to search for it.
  worksheet_write_string(items, 0, 0, "Sample of credits", nullptr);
  // "Tested by" has no counterpart in the packet. It shifts the other columns by one, which proves
  // they are found by heading and not by position.
  const char* selected_headings[] = {"Tested by", "Selected item ID", "Population item ID", "Amount", "Source worksheet",
                                     "Source row", "Source row ID", "Underlying line count"};
  for (lxw_col_t c = 0; c < 8; ++c) worksheet_write_string(items, 2, c, selected_headings[c], nullptr);
  worksheet_write_string(items, 3, 0, "AB", nullptr);
  worksheet_write_string(items, 3, 1, text(selected, "selectedItemId").c_str(), nullptr);
  worksheet_write_string(items, 3, 2, text(selected, "populationItemId").c_str(), nullptr);
  if (edit == Edit::amount_as_formula) {
    // The cached 120.5 equals the packet's amount, so the cell comparison passes and the formula
    // check has to be what refuses the sheet.
    worksheet_write_formula_num(items, 3, 3, "=120.5", nullptr, 120.5);
  } else {
    worksheet_write_number(items, 3, 3, 120.5, nullptr);  // the packet says "120.50"
  }
  worksheet_write_string(items, 3, 4, text(selected, "source.worksheetName").c_str(), nullptr);
  worksheet_write_number(items, 3, 5, 2, nullptr);
  worksheet_write_string(items, 3, 6, text(selected, "source.sourceRowId").c_str(), nullptr);
  worksheet_write_number(items, 3, 7, 1, nullptr);
  // A single cell is enough to make a fifth row. With the header at row 2 that leaves 5 - 2 - 1 =
  // 2 rows for one item.
  if (edit == Edit::extra_data_row) worksheet_write_string(items, 4, 1, "S9", nullptr);

  lxw_worksheet* lines = workbook_add_worksheet(book, (prefix + "Underlying Lines").c_str());
  const char* line_headings[] = {"Selected item ID", "Population item ID", "Line ID", "Amount", "Source worksheet",
                                 "Source row", "Source row ID", "Original workbook fingerprint",
                                 "CSV record line/byte spans"};
  // This sheet has no title, so its header is row 0 and the single line is row 1.
  for (lxw_col_t c = 0; c < 9; ++c) worksheet_write_string(lines, 0, c, line_headings[c], nullptr);
  worksheet_write_string(lines, 1, 0, text(line, "selectedItemId").c_str(), nullptr);
  worksheet_write_string(lines, 1, 1, text(line, "populationItemId").c_str(), nullptr);
  // The cell is left out, but later cells in the row are still written. The row stays wide enough,
  // so the refusal is about a cell without a literal value, not about a lost one.
  if (edit != Edit::line_id_blank) worksheet_write_string(lines, 1, 2, text(line, "lineId").c_str(), nullptr);
  // Here the amount is a text cell, while the selected item's is a number; both are parsed as
  // decimals.
  worksheet_write_string(lines, 1, 3, "-120.50", nullptr);
  worksheet_write_string(lines, 1, 4, text(line, "source.worksheetName").c_str(), nullptr);
  // The source row is text here and a number on the other sheet, which covers both cell kinds the
  // signed check accepts.
  worksheet_write_string(lines, 1, 5, "2", nullptr);
  worksheet_write_string(lines, 1, 6, text(line, "source.sourceRowId").c_str(), nullptr);
  worksheet_write_string(lines, 1, 7, text(line, "source.workbookFingerprint").c_str(), nullptr);
  worksheet_write_string(lines, 1, 8, text(line, "source.csvRecords").c_str(), nullptr);

  // The sheet name and the schema below are spelled out rather than taken from the library's
  // constants, so changing a constant alone makes the faithful workbook fail.
  lxw_worksheet* evidence = workbook_add_worksheet(book, "_ledvik_signed_source");
  const core::SignedPopulation& population = ledger.population;
  // These four rows come before the occurrences, and the read-back relies on that number. The
  // fourth is a note that has to be present but is not compared.
  std::vector<std::string> rows = {"ledvik.auditSample.v2-signed-source",
                                   compact(core::signed_amount_basis_to_value(population.signed_amount_basis)),
                                   edit == Edit::evidence_path_changed ? "/elsewhere/ledger.csv" : population.source_path,
                                   "Complete signed source population; one occurrence per row."};
  for (const core::SignedOccurrence& occurrence : population.occurrences) {
    rows.push_back(compact(core::signed_occurrence_to_value(occurrence)));
  }
  if (edit == Edit::evidence_cell_changed) {
    // Row 5 is the second occurrence, after four leading rows. The fixture must contain "80" in
    // quotes there: otherwise find returns npos and replace throws. The new text has the same
    // length and leaves the JSON readable, so the refusal comes from the values disagreeing with
    // each other.
    const std::size_t at = rows[5].find("\"80\"");
    rows[5].replace(at, 4, "\"81\"");
  }
  // Leaves one row fewer than the occurrences plus four, so the row count fails before an
  // occurrence is parsed.
  if (edit == Edit::evidence_row_missing) rows.pop_back();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    worksheet_write_string(evidence, static_cast<lxw_row_t>(r), 0, rows[r].c_str(), nullptr);
  }
  // The evidence sheet is hidden in the faithful workbook too, so the read-back must find hidden
  // sheets by name.
  worksheet_hide(evidence);
  // Closing is what writes the file, so it must come before the read. EXPECT is used because
  // ASSERT cannot appear in a function that returns a value.
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  return read_file(path);
}

// The baseline for the refusals below: if the unedited workbook were refused, their messages might
// come from the builder and not from the edit.
TEST(SampleWorkbookReadBack, ReadsBackAWorkbookThatShowsThePacket) {
  testing::SignedLedger ledger;
  const Bytes bytes = signed_workbook(ledger, Edit::none);
  const auto result = read_back_sample_workbook(bytes, ledger.packet());
  EXPECT_TRUE(result.has_value()) << result.error();
}

// Compares the whole message, not just the fact of a refusal, so an edit caught by the wrong check
// also fails the test.
TEST(SampleWorkbookReadBack, RefusesAWorkbookThatNoLongerShowsThePacket) {
  testing::SignedLedger ledger;
  struct Case {
    const char* name;
    Edit edit;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"an edited evidence sheet", Edit::evidence_cell_changed,
       "Signed derived values disagree with this occurrence's original amount and convention."},
      {"an evidence row deleted", Edit::evidence_row_missing,
       "Signed sample workbook lost its complete versioned source binding."},
      {"another source path", Edit::evidence_path_changed,
       "Signed sample workbook lost its complete versioned source binding."},
      {"a formula with the right cached value", Edit::amount_as_formula,
       "Signed sample selection cannot use formula caches as evidence."},
      {"an empty Line ID cell", Edit::line_id_blank, "Signed sample workbook source cells are not literal values."},
      {"an extra data row", Edit::extra_data_row, "Signed sample workbook has missing or extra selected occurrences."},
      {"paired sheet names in a one-sided workbook", Edit::side_labelled,
       "Signed sample workbook lost its selection sheets."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = read_back_sample_workbook(signed_workbook(ledger, c.edit), ledger.packet());
    // Reading the error makes sense only after a refusal. ASSERT leaves the whole test, so the
    // remaining cases do not run once one workbook is wrongly accepted.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}

// The bytes are plain text that could not be opened as a workbook, so success shows that a packet
// without signed or legacy evidence returns before reaching them.
TEST(SampleWorkbookReadBack, PlainPacketsAreNotReadBack) {
  const json::Value plain(json::Object{{"schema", "ledvik.auditSample.v1"}, {"sides", json::Array{}}});
  const Bytes not_a_workbook = testing::bytes_of("hello");
  EXPECT_TRUE(read_back_sample_workbook(not_a_workbook, plain).has_value());
}

// Writes one row of five cells and checks the comparison helpers on them directly, without a
// packet.
TEST(SampleWorkbookCells, MatchAsTheReadBackComparesThem) {
  testing::ScratchFolder folder;
  const fs::path path = folder.path() / "cells.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Cells");
  lxw_format* date = workbook_add_format(book);
  // An xlsx date is a number with a date format, so without this format the first two cells would
  // read as plain numbers.
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_datetime midnight = {2024, 3, 1, 0, 0, 0};
  // Same day as midnight but with half a day added to the stored number, so a comparison that
  // dropped the time would wrongly match.
  lxw_datetime noon = {2024, 3, 1, 12, 0, 0};
  worksheet_write_datetime(sheet, 0, 0, &midnight, date);
  worksheet_write_datetime(sheet, 0, 1, &noon, date);
  worksheet_write_number(sheet, 0, 2, 1500, nullptr);
  // The apostrophe is part of the stored text, and the comparison below must still match it with
  // "-40".
  worksheet_write_string(sheet, 0, 3, "'-40", nullptr);
  worksheet_write_number(sheet, 0, 4, 7, nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  const auto read = workbook::read_workbook(read_file(path), SourceLimits{});
  ASSERT_TRUE(read.has_value()) << read.error().description;
  const workbook::Sheet& cells = read->sheets()[0];
  const auto cell = [&](std::uint32_t column) {
    const auto found = cells.find(0, column);
    // Aborts because an ASSERT cannot be used in a lambda that returns a value, and dereferencing
    // an empty result would be undefined.
    if (!found) std::abort();
    return *found;
  };
  EXPECT_TRUE(date_cell_matches(cell(0), json::Value("2024-03-01")));
  EXPECT_FALSE(date_cell_matches(cell(1), json::Value("2024-03-01"))) << "noon is not a date";
  // The pair shows what the last argument does: with true, 1500 equals "1500.00" as an amount;
  // with false the texts differ and the match fails.
  EXPECT_TRUE(value_cell_matches(cell(2), json::Value("1500.00"), true));
  EXPECT_FALSE(value_cell_matches(cell(2), json::Value("1500.00"), false));
  EXPECT_TRUE(value_cell_matches(cell(3), json::Value("-40"), false));
  // The expected value may be a JSON number as well as text.
  EXPECT_TRUE(value_cell_matches(cell(4), json::Value(7), false));
  // Letter case is ignored, but the word must be complete and without surrounding spaces.
  EXPECT_TRUE(is_credit_side("CREDITS"));
  EXPECT_FALSE(is_credit_side("credit"));
  EXPECT_FALSE(is_credit_side("credits "));
  // Column numbers start at zero: 0 gives A, 25 gives Z and 26 rolls over to AA, which joined
  // together read "AZAA".
  EXPECT_EQ(column_letters(0) + column_letters(25) + column_letters(26), "AZAA");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// split_elsewhere is not a fault: it stores the same evidence in pieces of another length and must
// be accepted. The four values after it each have to be refused.
enum class LegacyEdit { none, split_elsewhere, piece_as_number, posting_changed, absent_debit_blank, extra_posting_row };

// Writes the population twice, once as JSON text cut into rows of a source sheet and once as a
// readable table with a title, four labelled facts, a header and one row per posting. There are no
// selection sheets, because the verification under test takes the population and not a packet.
Bytes legacy_workbook(const testing::LegacyLedger& ledger, LegacyEdit edit) {
  const fs::path path = ledger.folder.path() / "legacy-sample.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* evidence = workbook_add_worksheet(book, "_ledvik_legacy_source");
  worksheet_write_string(evidence, 0, 0, "ledvik.auditSample.v3-legacy-alignment", nullptr);
  const std::string text = json::to_compact_text(ledger.population_value()).value();
  // A text of 450 bytes becomes pieces of 200, 200 and 50, or with 97 four full pieces and one of
  // 62. The reader must join them without counting on a fixed length.
  const std::size_t piece = edit == LegacyEdit::split_elsewhere ? 97 : 200;
  lxw_row_t row = 1;
  for (std::size_t at = 0; at < text.size(); at += piece, ++row) {
    worksheet_write_string(evidence, row, 0, text.substr(at, piece).c_str(), nullptr);
  }
  // After the loop, row is the first one below the text, so the number is an additional piece and
  // the real text stays whole.
  if (edit == LegacyEdit::piece_as_number) worksheet_write_number(evidence, row, 0, 7, nullptr);

  lxw_worksheet* readable = workbook_add_worksheet(book, "Legacy Source Evidence");
  const core::LegacyPopulation& p = ledger.population;
  worksheet_write_string(readable, 0, 0, "Complete original source evidence; absent sides remain absent.", nullptr);
  // Turns three column numbers into letters, for example 3, 4 and 5 into "D / E / F".
  const auto letters = [](const std::array<std::uint32_t, 3>& c) {
    return column_letters(c[0]) + " / " + column_letters(c[1]) + " / " + column_letters(c[2]);
  };
  const std::string labels[4][2] = {{"Original source", p.source_path},
                                    {"SHA-256", p.source_identity.source_digest.hex},
                                    {"Printed debit / credit / running columns", letters(p.proof.printed_amount_columns)},
                                    {"Physical debit / credit / running columns", letters(p.proof.physical_amount_columns)}};
  for (lxw_row_t r = 0; r < 4; ++r) {
    worksheet_write_string(readable, r + 1, 0, labels[r][0].c_str(), nullptr);
    worksheet_write_string(readable, r + 1, 1, labels[r][1].c_str(), nullptr);
  }
  const char* headings[] = {"Source row", "Account code", "Account name", "Date", "Reference", "Description",
                            "Original debit", "Original credit", "Displayed running", "Running orientation",
                            "Both sides absent", "Opening row", "Closing row"};
  for (lxw_col_t c = 0; c < 13; ++c) worksheet_write_string(readable, 5, c, headings[c], nullptr);
  // Postings start right under the header in row 5. The counter runs on across blocks, so the
  // table has no gaps, and each row repeats its block's account, orientation and opening and
  // closing rows.
  row = 6;
  for (const core::BlockProof& block : p.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      worksheet_write_number(readable, row, 0, posting.row, nullptr);
      worksheet_write_string(readable, row, 1, block.account_code.c_str(), nullptr);
      worksheet_write_string(readable, row, 2, block.account_name.c_str(), nullptr);
      worksheet_write_string(readable, row, 3, posting.date.c_str(), nullptr);
      worksheet_write_string(readable, row, 4, posting.reference.c_str(), nullptr);
      // The edit replaces the description of each posting, not of a single one.
      const std::string description = edit == LegacyEdit::posting_changed ? "Changed" : posting.description;
      worksheet_write_string(readable, row, 5, description.c_str(), nullptr);
      const std::string debit =
          edit == LegacyEdit::absent_debit_blank && !posting.debit ? "" : posting.debit.value_or("(absent)");
      // An empty text means no cell is written, which leaves a true gap in the row.
      if (!debit.empty()) worksheet_write_string(readable, row, 6, debit.c_str(), nullptr);
      worksheet_write_string(readable, row, 7, posting.credit.value_or("(absent)").c_str(), nullptr);
      worksheet_write_string(readable, row, 8, posting.displayed_running.c_str(), nullptr);
      worksheet_write_number(readable, row, 9, block.displayed_running_orientation, nullptr);
      worksheet_write_string(readable, row, 10, posting.unchanged_running_continuity ? "Yes" : "No", nullptr);
      worksheet_write_number(readable, row, 11, block.opening_row, nullptr);
      worksheet_write_number(readable, row, 12, block.closing_row, nullptr);
      ++row;
    }
  }
  // One text cell below the last posting is enough to add a row that no posting accounts for.
  if (edit == LegacyEdit::extra_posting_row) worksheet_write_string(readable, row, 0, "99", nullptr);
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  return read_file(path);
}

// Runs the legacy builder through each edit. An empty message stands for acceptance, which covers
// the faithful export and the one with different piece lengths.
TEST(LegacySampleWorkbook, BothEvidenceSheetsMustReproduceThePopulation) {
  testing::LegacyLedger ledger;
  struct Case {
    const char* name;
    LegacyEdit edit;
    std::string message;  // empty when accepted
  };
  const std::vector<Case> cases = {
      {"as exported", LegacyEdit::none, ""},
      {"the JSON text split at other places", LegacyEdit::split_elsewhere, ""},
      {"a piece stored as a number", LegacyEdit::piece_as_number, "Legacy Excel evidence must retain literal text."},
      {"a changed posting description", LegacyEdit::posting_changed,
       "Readable legacy evidence changed an original posting, absence or control."},
      {"an absent debit left blank", LegacyEdit::absent_debit_blank,
       "Readable legacy evidence changed an original posting, absence or control."},
      {"one posting row too many", LegacyEdit::extra_posting_row,
       "Readable legacy evidence lost complete source coverage or identity."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The workbook is checked against the same population it was built from, so a refusal can only
    // stem from the edit or from the builder.
    const auto result = verify_legacy_sample_workbook(legacy_workbook(ledger, c.edit), ledger.population);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
