/*
 * Feeds hand-built BIFF4 byte streams to the literal worksheet reader and checks what comes back,
 * either cells with their byte positions or a refusal. A Biff4Writer appends records to a buffer,
 * and its mark remembers the offset where the next record will start, so a test can demand that
 * the refusal points exactly there. The same bytes also go through prove_raw_biff4_source, which
 * reads the cells and then runs the alignment proof on them. The tables of cases pair refused
 * streams with accepted neighbours, so a bound is often held from both sides.
 */
#include "ledvik/import/legacy/biff4_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/import/testing/legacy_test_sheets.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::biff4_sheet;
using testing::Biff4Writer;
using testing::number_cell;
using testing::sample_ledger_cells;
using testing::text_cell;
using Bytes = std::vector<std::uint8_t>;

// What the proof reports when the reader refuses the bytes, whatever the reader's own kind and
// offset were. Row 0 stands for no particular row, since sheet rows are counted from 1.
const ProofRefusal kUnsupported{"unsupported literal source", 0};

// Reads a little-endian 16-bit value, low byte first, so bytes 04 02 give 0x0204. There is no
// bounds check: both at and at + 1 must lie inside the buffer.
std::uint16_t u16_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Writes the sample cells out as a file, then proves the file. The expected amount columns differ
// by one, printed 3, 4, 5 against physical 4, 5, 6, so the sample covers a ledger whose amounts do
// not sit under their headings.
TEST(Biff4Reader, ProvesTheSampleLedgerFromItsBytes) {
  const auto proof = prove_raw_biff4_source(biff4_sheet(sample_ledger_cells()));
  ASSERT_TRUE(proof.has_value()) << legacy_refusal_message(proof.error());
  EXPECT_EQ(proof->printed_amount_columns, (std::array<std::uint32_t, 3>{3, 4, 5}));
  EXPECT_EQ(proof->physical_amount_columns, (std::array<std::uint32_t, 3>{4, 5, 6}));
  EXPECT_EQ(proof->furniture_rows, (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_EQ(proof->blocks.size(), 1u);
  EXPECT_EQ(proof->blocks[0].displayed_running_orientation, 1);
  // The cells handed to the proof are those of the file, so the proof of the
  // bytes is the proof of the cells.
  const auto direct = prove_legacy_alignment(sample_ledger_cells());
  // Both proofs are dereferenced in the comparison below, so each needs its own ASSERT first.
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(*proof, *direct);
}

// Pins the position arithmetic: ordinals count records from 0, offsets count bytes from the start
// of the stream, and record_end is one past the last byte of the record.
TEST(Biff4Reader, YieldsCellsWithTheirRecordPositions) {
  Biff4Writer w;
  w.prologue();  // 7 records: BOF, CODEPAGE, DATEMODE, DIMENSIONS, FONT, FORMAT, XF
  // The size of the buffer before a write is the offset of the next record's header.
  const std::size_t first_cell = w.bytes().size();
  // The extra XF record gives the label a valid index 1, because the prologue supplies only XF 0.
  // It also shifts the label by 16 bytes, a 4-byte header and 12 bytes of data.
  w.xf().label(4, 2, "Sale", 1).number(4, 3, 12.5, 0).eof();
  const auto cells = read_biff4_literal_cells(w.bytes());
  ASSERT_TRUE(cells.has_value());
  ASSERT_EQ(cells->size(), 2u);

  const LiteralCell& label = (*cells)[0];
  EXPECT_EQ(label.text_value(), "Sale");
  // The prologue takes ordinals 0 to 6 and the added XF takes 7, so the label is 8.
  EXPECT_EQ(label.record_ordinal, 8u);
  EXPECT_EQ(label.record_start, first_cell + 16);  // after the second XF record
  // The label is 4 bytes of header, 8 of row, column, XF index and text length, and 4 for "Sale".
  EXPECT_EQ(label.record_end, first_cell + 16 + 4 + 8 + 4);
  EXPECT_EQ(label.record_type, 0x0204);
  EXPECT_EQ(label.row, 5u);  // the file's row 4, counted from 1
  EXPECT_EQ(label.column, 2u);
  EXPECT_EQ(label.xf_index, 1);

  const LiteralCell& number = (*cells)[1];
  EXPECT_EQ(number.number_value(), 12.5);
  EXPECT_EQ(number.record_ordinal, 9u);
  // Records lie back to back, so one starts where the previous one ends.
  EXPECT_EQ(number.record_start, label.record_end);
  // A NUMBER record is 18 bytes: a 4-byte header, three 16-bit fields and an 8-byte double.
  EXPECT_EQ(number.record_end, number.record_start + 18);
  EXPECT_EQ(number.record_type, 0x0203);
}

// Checks that single file bytes become UTF-8 of differing length: 0xE9 turns into two bytes, and
// 0x80, the euro sign, into three. The bytes from 0x80 to 0x9F matter most, because there code
// page 1252 departs from Latin-1 and a plain widening of the byte would give control characters.
TEST(Biff4Reader, DecodesLabelsFromCodePage1252) {
  Biff4Writer w;
  w.prologue().label(0, 0, "Caf\xE9").label(1, 0, "\x80 500").label(2, 0, "\x82\x8A\x99\x9F").eof();
  const auto cells = read_biff4_literal_cells(w.bytes());
  ASSERT_TRUE(cells.has_value());
  ASSERT_EQ(cells->size(), 3u);
  EXPECT_EQ((*cells)[0].text_value(), "Caf\xC3\xA9");
  EXPECT_EQ((*cells)[1].text_value(), "\xE2\x82\xAC 500");
  EXPECT_EQ((*cells)[2].text_value(), "\xE2\x80\x9A\xC5\xA0\xE2\x84\xA2\xC5\xB8");
}

// Streams that are not a faithful literal worksheet, each refused whole. The
// refusal points at the record marked before it was written, or at the end of
// the bytes when nothing is marked.
TEST(Biff4Reader, RefusesWhatItDoesNotFullyUnderstand) {
  // The lambdas that use these two values capture them by copy, so the stored functions do not
  // depend on the locals.
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const auto inf = std::numeric_limits<double>::infinity();
  using K = Biff4FailureKind;
  // For refusals that belong to no single record, such as a missing EOF, trailing data or a header
  // that is cut short.
  constexpr std::optional<std::uint16_t> kNoRecord;
  struct Case {
    const char* name;
    std::function<void(Biff4Writer&)> write;
    K kind;
    std::optional<std::uint16_t> record;
  };
  // In a marked case the marked spot is the first thing wrong, and what surrounds it is otherwise
  // well formed, so no other refusal can come first. Where the bad record belongs to the metadata
  // itself, the case spells out the opening records instead of calling prologue.
  const std::vector<Case> cases = {
      {"empty file", [](Biff4Writer&) {}, K::Truncated, kNoRecord},
      {"BOF version not zero",
       [](Biff4Writer& w) {
         w.mark().bof(0x0004).code_page().date_mode().dimensions(0, 1, 0, 1).format("G").xf().eof();
       },
       K::UnsupportedDialect, 0x0409},
      {"workbook globals BOF",
       [](Biff4Writer& w) {
         w.mark().bof(0, 0x0005).code_page().date_mode().dimensions(0, 1, 0, 1).format("G").xf().eof();
       },
       K::UnsupportedDialect, 0x0409},
      {"first record not BOF", [](Biff4Writer& w) { w.mark().code_page().eof(); }, K::UnsupportedDialect,
       0x0042},
      {"BOF of 8 bytes",
       [](Biff4Writer& w) {
         // The first two words are those of a worksheet BOF, so only the length is wrong.
         w.mark().record(0x0409, Biff4Writer::words({0, 0x10, 0, 0})).eof();
       },
       K::InvalidRecord, 0x0409},
      {"formula", [](Biff4Writer& w) { w.prologue().mark().record(0x0406, Bytes(22, 0)).eof(); },
       K::FormulaUnsupported, 0x0406},
      {"old formula", [](Biff4Writer& w) { w.prologue().mark().record(0x0006, Bytes(22, 0)).eof(); },
       K::FormulaUnsupported, 0x0006},
      {"BIFF3 formula", [](Biff4Writer& w) { w.prologue().mark().record(0x0206, Bytes(22, 0)).eof(); },
       K::FormulaUnsupported, 0x0206},
      {"formula string", [](Biff4Writer& w) { w.prologue().mark().record(0x0207, Bytes(3, 0)).eof(); },
       K::FormulaUnsupported, 0x0207},
      {"old formula string",
       [](Biff4Writer& w) { w.prologue().mark().record(0x0007, Bytes(3, 0)).eof(); },
       K::FormulaUnsupported, 0x0007},
      {"file protection", [](Biff4Writer& w) { w.prologue().mark().record(0x002F, Bytes(4, 0)).eof(); },
       K::Encrypted, 0x002F},
      {"second BOF", [](Biff4Writer& w) { w.prologue().mark().bof().eof(); }, K::UnsupportedDialect,
       0x0409},
      {"unknown record", [](Biff4Writer& w) { w.prologue().mark().record(0x1234, {}).eof(); },
       K::UnsupportedRecord, 0x1234},
      {"second CODEPAGE", [](Biff4Writer& w) { w.prologue().mark().code_page().eof(); },
       K::DuplicateMetadata, 0x0042},
      {"CODEPAGE 1251",
       [](Biff4Writer& w) {
         // Another code page is a dialect the reader does not support, whereas the DATEMODE value
         // 2 in the next case is an invalid record.
         w.bof().mark().code_page(1251).date_mode().dimensions(0, 1, 0, 1).format("G").xf().eof();
       },
       K::UnsupportedDialect, 0x0042},
      {"DATEMODE 2",
       [](Biff4Writer& w) {
         w.bof().code_page().mark().date_mode(2).dimensions(0, 1, 0, 1).format("G").xf().eof();
       },
       K::InvalidRecord, 0x0022},
      {"WINDOW1 of 9 bytes",
       [](Biff4Writer& w) { w.prologue().mark().record(0x003D, Bytes(9, 0)).eof(); }, K::InvalidRecord,
       0x003D},
      {"HEADER with text",
       [](Biff4Writer& w) {
         // The length byte 1 agrees with the single character, so the record is refused for
         // carrying text at all. An empty HEADER is accepted further down.
         w.prologue().mark().record(0x0014, {1, 'x'}).eof();
       },
       K::InvalidRecord, 0x0014},
      {"SELECTION count disagrees",
       [](Biff4Writer& w) {
         // The count is the 16-bit value at byte 7, and each range takes 6 bytes. A count of 2
         // needs 9 + 12 = 21 bytes, but only 15 are here, enough for one range.
         w.prologue().mark().record(0x001D, {3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}).eof();
       },
       K::InvalidRecord, 0x001D},
      {"SELECTION too short to hold its count",
       [](Biff4Writer& w) { w.prologue().mark().record(0x001D, Bytes(8, 0)).eof(); }, K::InvalidRecord,
       0x001D},
      {"PALETTE count disagrees",
       [](Biff4Writer& w) {
         // One colour takes 4 bytes after the 2-byte count, so the record should hold 6 bytes and
         // holds 4.
         w.prologue().mark().record(0x0092, {1, 0, 0, 0}).eof();
       },
       K::InvalidRecord, 0x0092},
      {"GCW size disagrees",
       [](Biff4Writer& w) {
         // The leading size says 4 bytes follow, but only 2 do.
         w.prologue().mark().record(0x00AB, {4, 0, 1, 2}).eof();
       },
       K::InvalidRecord, 0x00AB},
      {"WRITEACCESS name length 112",
       [](Biff4Writer& w) {
         // The data is always 112 bytes and the first of them is the name's length, so 111 is the
         // longest name that fits. That length is accepted below.
         Bytes data(112, ' ');
         data[0] = 112;
         w.prologue().mark().record(0x005C, data).eof();
       },
       K::InvalidRecord, 0x005C},
      {"DIMENSIONS beyond column 255",
       [](Biff4Writer& w) {
         // The last column is stored as one past the end, so 257 means column 256 is in use, while
         // 256 is still allowed.
         w.bof().code_page().date_mode().mark().dimensions(0, 1, 0, 257).format("G").xf().eof();
       },
       K::ResourceLimit, 0x0200},
      {"DIMENSIONS last row before first",
       [](Biff4Writer& w) {
         // The first row is 5 and the end is 4, so the range would run backwards.
         w.bof().code_page().date_mode().mark().dimensions(5, 4, 0, 1).format("G").xf().eof();
       },
       K::InvalidRecord, 0x0200},
      {"FONT name length disagrees",
       [](Biff4Writer& w) {
         // Byte 6 announces a name of 3 characters and only 2 follow.
         w.prologue().mark().record(0x0231, {0, 0, 0, 0, 0, 0, 3, 'a', 'b'}).eof();
       },
       K::InvalidRecord, 0x0231},
      {"FONT name unassigned byte", [](Biff4Writer& w) { w.prologue().mark().font("A\x8D").eof(); },
       K::InvalidEncoding, 0x0231},
      {"FORMAT string length disagrees",
       [](Biff4Writer& w) {
         w.prologue().mark().record(0x041E, {0, 0, 2, 'x'}).eof();
       },
       K::InvalidRecord, 0x041E},
      {"FORMAT of 2 bytes",
       [](Biff4Writer& w) {
         // Too short to hold even the string length, which sits at byte 2, so the reader must
         // check the size before it reads that byte.
         w.prologue().mark().record(0x041E, {0, 0}).eof();
       },
       K::InvalidRecord, 0x041E},
      {"XF of 11 bytes", [](Biff4Writer& w) { w.prologue().mark().record(0x0443, Bytes(11, 0)).eof(); },
       K::InvalidRecord, 0x0443},
      {"STYLE naming a later XF",
       [](Biff4Writer& w) {
         // The first word is 0x8001. Without its top bit it names XF 1, and the prologue defines
         // only XF 0.
         w.prologue().mark().record(0x0293, {0x01, 0x80, 0, 0}).eof();
       },
       K::InvalidStyle, 0x0293},
      {"cell before CODEPAGE",
       [](Biff4Writer& w) {
         // In this group the required record does come, but after the cell. The refusal must
         // therefore fall on the cell itself and not wait for the end of the stream, as it does
         // when the record never appears.
         w.bof()
             .date_mode()
             .dimensions(0, 1, 0, 1)
             .format("G")
             .xf()
             .mark()
             .label(0, 0, "x")
             .code_page()
             .eof();
       },
       K::MissingMetadata, 0x0204},
      {"cell before DATEMODE",
       [](Biff4Writer& w) {
         w.bof()
             .code_page()
             .dimensions(0, 1, 0, 1)
             .format("G")
             .xf()
             .mark()
             .label(0, 0, "x")
             .date_mode()
             .eof();
       },
       K::MissingMetadata, 0x0204},
      {"cell before DIMENSIONS",
       [](Biff4Writer& w) {
         w.bof()
             .code_page()
             .date_mode()
             .format("G")
             .xf()
             .mark()
             .label(0, 0, "x")
             .dimensions(0, 1, 0, 1)
             .eof();
       },
       K::MissingMetadata, 0x0204},
      {"cell before XF",
       [](Biff4Writer& w) {
         w.bof()
             .code_page()
             .date_mode()
             .dimensions(0, 1, 0, 1)
             .format("G")
             .mark()
             .label(0, 0, "x")
             .xf()
             .eof();
       },
       K::MissingMetadata, 0x0204},
      {"cell before FORMAT",
       [](Biff4Writer& w) {
         // The XF names a format while none has been read, yet the result is MissingMetadata at
         // the cell and not InvalidStyle at the XF.
         w.bof()
             .code_page()
             .date_mode()
             .dimensions(0, 1, 0, 1)
             .xf()
             .mark()
             .label(0, 0, "x")
             .format("G")
             .eof();
       },
       K::MissingMetadata, 0x0204},
      {"number after WINDOW2",
       [](Biff4Writer& w) {
         // WINDOW2 closes the run of cells, so a cell record after it is out of order.
         w.prologue().label(0, 0, "x").record(0x023E, Bytes(10, 0)).mark().number(1, 0, 1).eof();
       },
       K::InvalidRecord, 0x0203},
      {"label between two WINDOW1",
       [](Biff4Writer& w) {
         // The repeat is reported as a duplicate, although the table and settings records after
         // cells in the next two cases are reported as InvalidRecord.
         w.prologue()
             .record(0x003D, Bytes(10, 0))
             .label(0, 0, "x")
             .mark()
             .record(0x003D, Bytes(10, 0))
             .eof();
       },
       K::DuplicateMetadata, 0x003D},
      {"table record after the cells",
       [](Biff4Writer& w) { w.prologue().label(0, 0, "x").mark().xf().eof(); }, K::InvalidRecord,
       0x0443},
      {"settings record after the cells",
       [](Biff4Writer& w) {
         w.prologue().label(0, 0, "x").mark().record(0x0040, {0, 0}).eof();
       },
       K::InvalidRecord, 0x0040},
      {"unknown record after the cells",
       [](Biff4Writer& w) { w.prologue().label(0, 0, "x").mark().record(0x1234, {}).eof(); },
       K::UnsupportedRecord, 0x1234},
      {"two cells at one position, same value",
       [](Biff4Writer& w) { w.prologue().number(3, 2, 7).mark().number(3, 2, 7).eof(); },
       K::DuplicateCell, 0x0203},
      {"column 256", [](Biff4Writer& w) { w.prologue().mark().label(0, 256, "x").eof(); },
       K::ResourceLimit, 0x0204},
      {"XF index beyond the XF records",
       [](Biff4Writer& w) { w.prologue().mark().label(0, 0, "x", 1).eof(); }, K::InvalidStyle, 0x0204},
      {"NUMBER of 13 bytes",
       [](Biff4Writer& w) { w.prologue().mark().record(0x0203, Bytes(13, 0)).eof(); },
       K::InvalidRecord, 0x0203},
      {"NUMBER not a number", [nan](Biff4Writer& w) { w.prologue().mark().number(0, 0, nan).eof(); },
       K::NonFiniteNumber, 0x0203},
      {"NUMBER infinite", [inf](Biff4Writer& w) { w.prologue().mark().number(0, 0, -inf).eof(); },
       K::NonFiniteNumber, 0x0203},
      {"LABEL of 7 bytes", [](Biff4Writer& w) { w.prologue().mark().record(0x0204, Bytes(7, 0)).eof(); },
       K::InvalidRecord, 0x0204},
      {"LABEL length disagrees",
       [](Biff4Writer& w) {
         // The text length at byte 6 is 5, but only 2 characters follow.
         w.prologue().mark().record(0x0204, {0, 0, 0, 0, 0, 0, 5, 0, 'a', 'b'}).eof();
       },
       K::InvalidRecord, 0x0204},
      {"LABEL with byte 0x81", [](Biff4Writer& w) { w.prologue().mark().label(0, 0, "a\x81").eof(); },
       K::InvalidEncoding, 0x0204},
      {"LABEL with NUL",
       [](Biff4Writer& w) { w.prologue().mark().label(0, 0, std::string_view("a\0b", 3)).eof(); },
       K::InvalidEncoding, 0x0204},
      {"XF font index 4",
       [](Biff4Writer& w) {
         // BIFF leaves font index 4 unused, so five fonts answer to 0, 1, 2, 3 and 5. The good XF
         // that follows checks that the refusal points back at the bad one. Index 5 with the same
         // five fonts is accepted below.
         w.prologue().font("B").font("C").font("D").font("E").mark().xf(4, 0).xf().eof();
       },
       K::InvalidStyle, 0x0443},
      {"XF font index past the fonts", [](Biff4Writer& w) { w.prologue().mark().xf(2, 0).eof(); },
       K::InvalidStyle, 0x0443},
      {"XF font index without fonts",
       [](Biff4Writer& w) {
         // With no FONT records index 1 is refused, while index 0 is accepted in the test of known
         // records.
         w.bof().code_page().date_mode().dimensions(0, 1, 0, 1).format("G").mark().xf(1, 0).eof();
       },
       K::InvalidStyle, 0x0443},
      {"XF format index past the formats", [](Biff4Writer& w) { w.prologue().mark().xf(0, 1).eof(); },
       K::InvalidStyle, 0x0443},
      {"no EOF", [](Biff4Writer& w) { w.prologue().label(0, 0, "x"); }, K::MissingEof, kNoRecord},
      {"EOF before the last record", [](Biff4Writer& w) { w.prologue().eof().mark().label(0, 0, "x"); },
       K::TrailingData, kNoRecord},
      {"one byte after EOF", [](Biff4Writer& w) { w.prologue().eof().mark().raw({0}); }, K::TrailingData,
       kNoRecord},
      {"EOF with data", [](Biff4Writer& w) { w.prologue().mark().record(0x000A, {0}); }, K::InvalidRecord,
       0x000A},
      {"record header cut short",
       [](Biff4Writer& w) {
         // Three bytes cannot hold the 4-byte header, so the refusal names no record even though
         // the type could be read.
         w.prologue().mark().raw({0x0A, 0x00, 0x00});
       },
       K::Truncated, kNoRecord},
      {"record length past the end",
       [](Biff4Writer& w) {
         // The header is whole and announces 32 bytes of data, but 2 are left. This time the
         // refusal does name the record type.
         w.prologue().mark().raw({0x04, 0x02, 0x20, 0x00, 0, 0});
       },
       K::Truncated, 0x0204},
      {"no CODEPAGE at all",
       [](Biff4Writer& w) { w.bof().date_mode().dimensions(0, 1, 0, 1).format("G").xf().eof(); },
       K::MissingMetadata, kNoRecord},
      {"no FORMAT at all",
       [](Biff4Writer& w) { w.bof().code_page().date_mode().dimensions(0, 1, 0, 1).xf().eof(); },
       K::MissingMetadata, kNoRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Biff4Writer w;
    c.write(w);
    const auto cells = read_biff4_literal_cells(w.bytes());
    // The checks below read error(), which exists only on a refusal.
    ASSERT_FALSE(cells.has_value());
    // Comparing names instead of enum values makes a mismatch readable in the test output.
    EXPECT_EQ(biff4_failure_kind_name(cells.error().kind), biff4_failure_kind_name(c.kind));
    // Unmarked cases expect the end of the bytes, which is offset 0 for the empty file.
    EXPECT_EQ(cells.error().offset, w.marked().value_or(w.bytes().size()));
    EXPECT_EQ(cells.error().record, c.record);
    const auto proof = prove_raw_biff4_source(w.bytes());
    ASSERT_FALSE(proof.has_value());
    // The proof drops the reader's kind and offset, so these cases all end in the same refusal.
    EXPECT_EQ(proof.error(), kUnsupported);
    EXPECT_EQ(legacy_refusal_message(proof.error()),
              "Legacy source proof refused at row 0: unsupported literal source");
  }
}

TEST(Biff4Reader, NamesEveryFailureKind) {
  using K = Biff4FailureKind;
  // The list is kept by hand, so a new kind needs a new row here to have its name checked.
  const std::vector<std::pair<K, const char*>> names = {
      {K::ResourceLimit, "ResourceLimit"},
      {K::Truncated, "Truncated"},
      {K::InvalidRecord, "InvalidRecord"},
      {K::UnsupportedRecord, "UnsupportedRecord"},
      {K::UnsupportedDialect, "UnsupportedDialect"},
      {K::MissingMetadata, "MissingMetadata"},
      {K::DuplicateMetadata, "DuplicateMetadata"},
      {K::DuplicateCell, "DuplicateCell"},
      {K::InvalidStyle, "InvalidStyle"},
      {K::InvalidEncoding, "InvalidEncoding"},
      {K::NonFiniteNumber, "NonFiniteNumber"},
      {K::FormulaUnsupported, "FormulaUnsupported"},
      {K::Encrypted, "Encrypted"},
      {K::MissingEof, "MissingEof"},
      {K::TrailingData, "TrailingData"},
  };
  for (const auto& [kind, name] : names) EXPECT_EQ(biff4_failure_kind_name(kind), name);
}

// The counterpart of the refusals: streams at the edge of what is allowed must still be read.
TEST(Biff4Reader, AcceptsTheRecordsItKnows) {
  struct Case {
    const char* name;
    std::function<void(Biff4Writer&)> write;
  };
  const std::vector<Case> cases = {
      {"cells followed by WINDOW2, SELECTION and EOF",
       [](Biff4Writer& w) {
         w.prologue().label(0, 0, "x").record(0x023E, Bytes(10, 0));
         w.record(0x001D, {3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}).eof();
       }},
      {"five fonts and an XF font index of 5",
       [](Biff4Writer& w) { w.prologue().font("B").font("C").font("D").font("E").xf(5, 0).eof(); }},
      {"no fonts and XF font index 0",
       [](Biff4Writer& w) {
         w.bof().code_page().date_mode().dimensions(0, 1, 0, 1).format("G").xf().eof();
       }},
      {"every settings record once",
       [](Biff4Writer& w) {
         w.bof();
         // These settings records hold exactly one 16-bit value. They are written before CODEPAGE,
         // which shows that the metadata need not follow BOF directly.
         for (std::uint16_t t :
              {0x000C, 0x000D, 0x000E, 0x000F, 0x0011, 0x0019, 0x002A, 0x002B, 0x0040, 0x0055,
               0x0056, 0x005F, 0x0081, 0x0082, 0x0083, 0x0084, 0x008D}) {
           w.record(t, {0, 0});
         }
         for (std::uint16_t t : {0x0010, 0x0026, 0x0027, 0x0028, 0x0029, 0x0080})
           w.record(t, Bytes(8, 0));
         w.record(0x0014, {})
             .record(0x0015, {})
             .record(0x008C, Bytes(4, 0))
             .record(0x0225, Bytes(4, 0));
         // The palette has a count of 1 and one 4-byte colour, 6 bytes in all.
         w.record(0x0092, {1, 0, 1, 2, 3, 4}).record(0x00A1, Bytes(34, 0));
         Bytes access(112, ' ');
         access[0] = 111;
         w.record(0x005C, access);
         // An end column of 256 is the widest sheet allowed, and the label below uses its last
         // column, 255.
         w.code_page().date_mode(1).dimensions(0, 1, 0, 256).font("Arial").format("0.00").xf();
         // STYLE comes after the XF record because it may only name an XF that already exists,
         // here index 0.
         w.record(0x0293, {0x00, 0x80, 0, 0})
             .record(0x003D, Bytes(10, 0))
             .record(0x00AB, {2, 0, 0, 0});
         w.label(0, 255, "last column").record(0x023E, Bytes(10, 0)).eof();
       }},
      {"a cell in the last file row",
       [](Biff4Writer& w) { w.prologue().number(65535, 0, -0.0).eof(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Biff4Writer w;
    c.write(w);
    const auto cells = read_biff4_literal_cells(w.bytes());
    // EXPECT is enough here because the cells are not read, so the remaining cases still run after
    // a failure.
    EXPECT_TRUE(cells.has_value());
  }
}

// The caps on records, table records, sheet extent and decoded text, each at
// its limit and one past it.
TEST(Biff4Reader, HoldsItsLimitsExactly) {
  struct Case {
    const char* name;
    // One function writes both streams, so the accepted and the refused one differ only in the
    // step over the limit.
    std::function<void(Biff4Writer&, bool past)> write;
  };
  const std::vector<Case> cases = {
      {"1,000,000 records",
       [](Biff4Writer& w, bool past) {
         w.prologue();  // 7 records, and EOF makes 8
         // The count is 7 + 999,992 + 1 = 1,000,000 records. With one more STYLE, the EOF becomes
         // record 1,000,001 and is the one refused. STYLE serves as filler because it may repeat.
         for (int i = 0; i < 1'000'000 - 8 + (past ? 1 : 0); ++i) w.record(0x0293, {0, 0x80, 0, 0});
         w.mark().eof();  // the record one past the cap
       }},
      {"4,096 FONT records",
       [](Biff4Writer& w, bool past) {
         w.prologue();  // holds one font
         // Marking on each pass leaves the mark on the last font. With the prologue's font that is
         // number 4,096, or 4,097 when past the limit. The FORMAT and XF cases work the same way.
         for (int i = 0; i < 4095 + (past ? 1 : 0); ++i) w.mark().font("F");
         w.eof();
       }},
      {"4,096 FORMAT records",
       [](Biff4Writer& w, bool past) {
         w.prologue();
         for (int i = 0; i < 4095 + (past ? 1 : 0); ++i) w.mark().format("0");
         w.eof();
       }},
      {"4,096 XF records",
       [](Biff4Writer& w, bool past) {
         w.prologue();
         for (int i = 0; i < 4095 + (past ? 1 : 0); ++i) w.mark().xf();
         w.eof();
       }},
      {"an extent of 8,000,000 cells",
       [](Biff4Writer& w, bool past) {
         // 31,250 rows of 256 columns; the row and the column come from two cells.
         w.prologue().number(past ? 31250 : 31249, 0, 1).mark().number(0, 255, 1).eof();
       }},
      {"32 MiB of decoded text",
       [](Biff4Writer& w, bool past) {
         w.prologue();                        // "Arial" and "General": 12 bytes
         // Record data is at most 65,535 bytes here, and a label spends 8 of them before its text.
         const std::string full(65527, 'x');  // the longest label a record holds
         std::uint64_t left = 33'554'432 - 12 + (past ? 1 : 0);
         // The loop writes 512 full labels and a last one of 4,596 characters, or 4,597 when past
         // the limit, so the 16-bit row stays far from wrapping.
         for (std::uint16_t row = 0; left > 0; ++row) {
           const std::size_t n = left < full.size() ? static_cast<std::size_t>(left) : full.size();
           // The mark ends on the final label, which is the one whose last character crosses the
           // limit.
           w.mark().label(row, 0, std::string_view(full).substr(0, n));
           left -= n;
         }
         w.eof();
       }},
      {"32 MiB of text decoded to three bytes a character",
       [](Biff4Writer& w, bool past) {
         w.prologue();
         // 11,184,806 euro signs give 33,554,418 bytes, plus 12: at the limit with two bytes to
         // spare.
         const std::string euros(65527, '\x80');
         // In the file these characters take about 11 million bytes, so this case fails if the
         // reader counts file bytes instead of decoded ones.
         std::uint64_t left = 11'184'806;
         for (std::uint16_t row = 0; left > 0; ++row) {
           const std::size_t n =
               left < euros.size() ? static_cast<std::size_t>(left) : euros.size();
           w.label(row, 0, std::string_view(euros).substr(0, n));
           left -= n;
         }
         // Row 60000 lies clear of the 171 rows filled above, so the label cannot be refused as a
         // duplicate cell.
         w.mark().label(60000, 0, past ? "abc" : "ab").eof();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool past : {false, true}) {
      SCOPED_TRACE(past ? "one past the limit" : "at the limit");
      Biff4Writer w;
      c.write(w, past);
      const auto cells = read_biff4_literal_cells(w.bytes());
      ASSERT_EQ(cells.has_value(), !past);
      // At the limit there is no error to look at.
      if (!past) continue;
      EXPECT_EQ(biff4_failure_kind_name(cells.error().kind), "ResourceLimit");
      ASSERT_TRUE(w.marked());
      EXPECT_EQ(cells.error().offset, *w.marked());
      // The expected type is taken from the marked header itself, so the cases need not state it.
      EXPECT_EQ(cells.error().record, u16_at(w.bytes(), *w.marked()));
    }
  }
}

// A stream that reads but does not prove: the proof's own refusal comes back.
TEST(Biff4Reader, PassesOnTheProofsRefusal) {
  auto cells = sample_ledger_cells();
  // The stray text makes a valid record, so the reader accepts it and the refusal comes from the
  // proof, which names row 8 in the same count from 1 that the cells use.
  cells.push_back(text_cell(8, 0, "unexplained"));
  const auto proof = prove_raw_biff4_source(biff4_sheet(cells));
  ASSERT_FALSE(proof.has_value());
  EXPECT_EQ(legacy_refusal_message(proof.error()),
            "Legacy source proof refused at row 8: unexplained source row");

  // One number is a readable sheet without a header. The row is 0 here as well, so only the reason
  // tells this refusal from the reader's.
  const auto none = prove_raw_biff4_source(biff4_sheet({number_cell(1, 0, 1)}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), (ProofRefusal{"no ordered header", 0}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
