/*
 * Holds the scan's shortcut for common cell shapes to the general scan, which serves as the
 * reference. A table of small worksheets goes through record_scan with the shortcut off and then
 * on at several chunk sizes, and the recorded events and refusals must match. A second test hands
 * single elements straight to take_common_cell, and a third sends one large sheet through both
 * scans. Since record_scan also repeats each scan without a sink and with a deferred one, and adds
 * any difference to the refusal text, every refusal comparison here covers those runs too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sniff/common_cell.hpp"
#include "sniff/worksheet_scan_check.hpp"

namespace ledvik::import::sniff {
namespace {
namespace LEDVIK_UNITY_ID {

// Wraps the given rows in a complete part. The extra namespaces are pasted directly after the
// default xmlns attribute, so the argument must begin with a space, as " xmlns:x=..." does.
std::string worksheet(std::string_view sheet_data, std::string_view namespaces = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"" + std::string(namespaces) +
         "><dimension ref=\"A1:C3\"/><sheetData>" + std::string(sheet_data) + "</sheetData></worksheet>";
}

// One worksheet part with the outcome both scans must give.
struct ScanCase {
  const char* name;
  std::string part;
  std::string refusal;   // expected refusal message, or "" when accepted
  const char* contains;  // what the recording must hold ("" for a refusal)
  // Checked in both directions, so a shape left to the general scan must show no fast cell at any
  // chunk size. It may be true for a refused part, as with the repeated cell, because cells before
  // the refusal can already have been taken.
  bool taken_fast;       // whether the fast path must take some of its cells
};

// One row of the given width in which every third cell is an inline string and the others are
// styled numbers, so cell 498 holds "text 498".
std::string many_cells(std::uint32_t columns) {
  std::string row = "<row r=\"1\">";
  for (std::uint32_t c = 1; c <= columns; ++c) {
    std::string ref;
    // Column letters count from 1 with no zero digit, hence the n - 1 in both places. For column
    // 28, 27 % 26 gives B and n becomes 1, which gives A in front: AB.
    for (std::uint32_t n = c; n > 0; n = (n - 1) / 26) ref.insert(ref.begin(), static_cast<char>('A' + (n - 1) % 26));
    row += c % 3 == 0 ? "<c r=\"" + ref + "1\" t=\"inlineStr\"><is><t>text " + std::to_string(c) + "</t></is></c>"
                      : "<c r=\"" + ref + "1\" s=\"1\"><v>" + std::to_string(c) + ".25</v></c>";
  }
  return row + "</row>";
}

// The same text record_scan stores for a refusal, so the two can be compared as strings.
std::string refused(WorkbookRefusal refusal) { return std::string(workbook_refusal_message(refusal)); }

std::vector<ScanCase> cases() {
  const std::string malformed = refused(WorkbookRefusal::malformed);
  const std::string limit = refused(WorkbookRefusal::resource_limit);
  const std::string duplicate = refused(WorkbookRefusal::duplicate_cell);
  // The enclosing row is always row 1, which is what makes a cell marked A2 or A0 inside it a
  // mismatch.
  auto row = [](std::string cells) { return "<row r=\"1\" spans=\"1:3\">" + cells + "</row>"; };
  // Expected cells are written as row:column, both from 1. A cell without r follows the one before
  // it: after B1 come columns 3 and 4, hence "cell 1:4". Where a part mixes shapes, one common
  // cell is enough for the fast flag: in the case with white space between children, A1 is left to
  // the general scan and B1 is taken.
  std::vector<ScanCase> out = {
      {"numbers and styles", worksheet(row("<c r=\"A1\" s=\"3\"><v>12.50</v></c><c r=\"B1\"><v>-1E-3</v></c>")), "",
       "cell 1:1 t= s=3 v=[12.50]", true},
      {"shared string", worksheet(row("<c r=\"A1\" t=\"s\"><v>7</v></c>")), "", "cell 1:1 t=s s= v=[7]", true},
      {"inline string with entities",
       worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>Smith &amp; Co &lt;&#65;&#x42;&gt; &quot;&apos;</t></is></c>")),
       "", "cell 1:1 t=inlineStr s= is=[Smith & Co <AB> \"']", true},
      {"inline string kept with its spaces",
       worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  lead and trail  </t></is></c>")), "",
       "is=[  lead and trail  ]", true},
      {"text beyond ASCII", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>Caf\xC3\xA9 \xE2\x82\xAC</t></is></c>")), "",
       "is=[Caf\xC3\xA9 \xE2\x82\xAC]", true},
      {"empty cells", worksheet(row("<c r=\"A1\" s=\"2\"/><c r=\"B1\"></c><c r=\"C1\"><v/></c><c r=\"D1\"><v></v></c>")),
       "", "cell 1:3 t= s= v=[]", true},
      {"booleans and errors", worksheet(row("<c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c>")),
       "", "cell 1:2 t=e s= v=[#DIV/0!]", true},
      {"missing r takes the next column", worksheet(row("<c r=\"B1\"><v>1</v></c><c><v>2</v></c><c t=\"n\"/>")), "",
       "cell 1:4 t=n s=", true},
      {"other attributes are ignored", worksheet(row("<c r=\"A1\" cm=\"1\" vm=\"2\" ph=\"1\" s=\"4\"><v>5</v></c>")), "",
       "cell 1:1 t= s=4 v=[5]", true},
      {"attribute spacing", worksheet(row("<c  r=\"A1\"   s=\"1\" ><v>5</v></c><c r=\"B1\" />")), "", "cell 1:2 t= s=",
       true},
      {"CDATA value", worksheet(row("<c r=\"A1\"><v><![CDATA[42]]></v></c>")), "", "v=[42]", false},
      {"namespace prefixes",
       worksheet("<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>3</x:v></x:c></x:row>", " xmlns:x=\"urn:x\""), "",
       "cell 1:1 t=s s= v=[3]", false},
      {"white space between children", worksheet(row("<c r=\"A1\">\n  <v>1</v>\n</c>\n<c r=\"B1\"><v>2</v></c>\n")), "",
       "cell 1:1 t= s= v=[1]", true},
      {"rich text runs",
       worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>Ac</t></r><r><t>me</t></r>"
                     "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></is></c>")),
       "", "is=[Acme]", false},
      {"formulas", worksheet(row("<c r=\"A1\"><f>SUM(B1:C1)</f><v>3</v></c><c r=\"B1\"><f t=\"shared\" si=\"0\" ref=\"B1:B2\">A1</f><v>3</v></c>")),
       "", "f=[SUM(B1:C1)]", false},
      {"two values, the last kept", worksheet(row("<c r=\"A1\"><v>1</v><v>2</v></c>")), "", "v=[2]", false},
      {"single-quoted attributes", worksheet(row("<c r='A1' s='1'><v>1</v></c>")), "", "cell 1:1 t= s=1 v=[1]", false},
      {"a carriage return in text", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c>")), "",
       "is=[a\nb\nc]", false},
      {"a reference in an attribute", worksheet(row("<c r=\"A&#49;\"><v>1</v></c>")), malformed, "", false},
      {"row, columns, merge and header",
       "<worksheet xmlns=\"urn:m\"><cols><col min=\"2\" max=\"3\" hidden=\"1\"/></cols><sheetData>"
       "<row r=\"2\" hidden=\"true\"><c r=\"A2\"><v>1</v></c></row></sheetData><mergeCells><mergeCell ref=\"A2:B2\"/>"
       "</mergeCells><headerFooter><oddHeader>&amp;CPage <c/></oddHeader></headerFooter></worksheet>",
       "", "merge A2:B2", true},
      {"a huge row", worksheet(many_cells(500)), "", "is=[text 498]", true},
      {"a row past the column limit", worksheet(many_cells(513)), limit, "", true},
      {"a repeated cell", worksheet(row("<c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c>")), duplicate, "",
       true},
      {"a cell of another row", worksheet(row("<c r=\"A2\"><v>1</v></c>")), malformed, "", false},
      {"a row zero", worksheet(row("<c r=\"A0\"><v>1</v></c>")), malformed, "", false},
      {"a cell outside any row", worksheet("<c><v>1</v></c>"), malformed, "", false},
      {"a repeated attribute", worksheet(row("<c r=\"A1\" r=\"A1\"><v>1</v></c>")), malformed, "", false},
      {"a tab in the reference", worksheet(row("<c r=\"A1\t\"><v>1</v></c>")), malformed, "", false},
      {"brackets in text", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>[note] a]b</t></is></c>")), "",
       "is=[[note] a]b]", false},
      {"a tab and a line feed in text", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>a\tb\nc</t></is></c>")), "",
       "is=[a\tb\nc]", true},
      {"a CDATA end in text", worksheet(row("<c r=\"A1\"><v>1]]>2</v></c>")), malformed, "", false},
      {"an unknown entity", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c>")), malformed,
       "", false},
      {"a bare ampersand", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>a & b</t></is></c>")), malformed, "",
       false},
      {"broken UTF-8", worksheet(row("<c r=\"A1\" t=\"inlineStr\"><is><t>\xC3(</t></is></c>")), malformed, "",
       false},
      {"a control character", worksheet(row("<c r=\"A1\"><v>1\x01</v></c>")), malformed, "", false},
      {"an unmatched end tag", worksheet(row("<c r=\"A1\"><v>1</w></c>")), malformed, "", false},
      {"a cell cut short", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>", malformed, "", false},
      {"names that begin with c", worksheet(row("<cx r=\"A1\"><v>1</v></cx><c r=\"A1\"><v>2</v></c>")), "",
       "cell 1:1 t= s= v=[2]", true},
  };
  return out;
}

// The general scan is checked against the table first, and the fast scan is then checked against
// the general one, so a failure shows which of the two moved.
TEST(WorksheetFastPath, AgreesWithTheGeneralScanCellByCell) {
  for (const ScanCase& c : cases()) {
    SCOPED_TRACE(c.name);
    ScanRecord general = record_scan(c.part, false, 1 << 18);
    // Shows that the flag really turns the shortcut off; otherwise the comparison below would set
    // the fast path against itself.
    EXPECT_EQ(general.fast_cells, 0U);
    EXPECT_EQ(general.refusal, c.refusal) << general.events;
    // An empty string is found at position 0, so refused cases pass here whatever was recorded.
    EXPECT_NE(general.events.find(c.contains), std::string::npos) << general.events;
    // Gathered over the chunk sizes, because a cell that does not fit whole in a 64-byte buffer
    // may be taken only at a larger one.
    bool any_fast = false;
    // Small chunks cut elements at every place the buffer can end.
    for (std::size_t chunk : {std::size_t{64}, std::size_t{97}, std::size_t{1} << 18}) {
      SCOPED_TRACE(chunk);
      ScanRecord fast = record_scan(c.part, true, chunk);
      EXPECT_EQ(fast.refusal, general.refusal);
      // Compared for refused parts as well: the events reported before the refusal must be the
      // same, not just the refusal.
      EXPECT_EQ(fast.events, general.events);
      any_fast = any_fast || fast.fast_cells > 0;
    }
    EXPECT_EQ(any_fast, c.taken_fast);
  }
}

// Calls take_common_cell without a scan around it, so a rejected shape is seen directly and not
// hidden by the general scan reading the cell instead.
TEST(WorksheetFastPath, TakesOnlyWholeCellsOfTheCommonShapes) {
  struct Shape {
    const char* bytes;
    bool taken;
    std::size_t length;  // of the element when taken
  };
  // The length stops at the end of the cell: the first shape is 10 bytes of start tag, 8 of value
  // and 4 of end tag, making 22, and the "<c" after it is not counted.
  const Shape shapes[] = {
      {"<c r=\"A1\"><v>1</v></c><c", true, 22},
      {"<c r=\"A1\"/>", true, 11},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>", true, 45},
      {"<c r=\"A1\"><v>1</v></c", false, 0},      // cut short
      {"<c r=\"A1\"><v>1</v>", false, 0},         // end tag not yet read
      {"<c r=\"A1\"><f>A2</f><v>1</v></c>", false, 0},
      {"<c r=\"A1\"><is><t/></is></c>", false, 0},
      {"<col min=\"1\"/>", false, 0},
      {"<c r=\"\xC3\xA9\"/>", false, 0},
      {"<c r=\"A1\"><v>1</v> </c>", false, 0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.bytes);
    CommonCell cell;
    bool taken = take_common_cell(shape.bytes, cell);
    EXPECT_EQ(taken, shape.taken);
    // The length is read only when the cell was taken, so nothing is assumed about what a rejected
    // call leaves in the cell.
    EXPECT_EQ(taken ? cell.length : 0, shape.length);
  }
}

// Every kind of event, many times over and with texts longer than a batch,
// reaches a sink fed beside the scan as it reaches one fed by the scan.
TEST(WorksheetFastPath, ASinkBesideTheScanSeesEveryEventOfALargeSheet) {
  std::string data = "<cols><col min=\"2\" max=\"3\" hidden=\"1\"/></cols><sheetData>";
  for (int r = 1; r <= 5'000; ++r) {
    std::string n = std::to_string(r);
    // Each row gives a number, an inline string with an entity and a formula, with every seventh
    // row hidden. Row 1 defines shared formula 0 over C1:C5000 and the later rows only refer to it
    // by index.
    data += "<row r=\"" + n + "\"" + (r % 7 == 0 ? " hidden=\"1\"" : "") + "><c r=\"A" + n + "\"><v>" + n +
            "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>text &amp; " + n + "</t></is></c><c r=\"C" + n +
            "\"><f" + (r == 1 ? " t=\"shared\" si=\"0\" ref=\"C1:C5000\">A1*2</f>" : " t=\"shared\" si=\"0\"/>") +
            "<v>" + std::to_string(2 * r) + "</v></c>";
    // One value of 200,000 characters in the middle of the sheet, with ordinary rows before and
    // after it, so that an event out of order around it would show.
    if (r == 2'500) data += "<c r=\"D" + n + "\" t=\"str\"><v>" + std::string(200'000, 'x') + "</v></c>";
    data += "</row>";
  }
  data += "</sheetData><mergeCells>";
  // The step of two keeps the merged ranges apart: E1:F2, E3:F4 and so on to E1999:F2000, which is
  // the last one looked for below.
  for (int r = 1; r <= 2'000; r += 2) {
    data += "<mergeCell ref=\"E" + std::to_string(r) + ":F" + std::to_string(r + 1) + "\"/>";
  }
  data += "</mergeCells><headerFooter><oddHeader>&amp;CLedger</oddHeader><oddFooter>Page &amp;P</oddFooter></headerFooter>";
  const std::string part = "<worksheet><dimension ref=\"A1:F5000\"/>" + data + "</worksheet>";
  for (bool fast : {false, true}) {
    ScanRecord record = record_scan(part, fast, 1 << 18);
    // This is the check on the sink beside the scan: record_scan adds " | deferred sink differs"
    // to the refusal when the two recordings are not equal, so an empty text means they agree.
    EXPECT_EQ(record.refusal, "");
    EXPECT_NE(record.events.find("merge E1999:F2000\n"), std::string::npos);
    EXPECT_NE(record.events.find("oddFooter [Page &P]\n"), std::string::npos);
    // Row 5000 holds 2 * 5000 = 10000, and its formula text and ref are empty because only row 1
    // carries them.
    EXPECT_NE(record.events.find("cell 5000:3 t= s= v=[10000] f=[] ft=shared si=0 ref=\n"), std::string::npos);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import::sniff
