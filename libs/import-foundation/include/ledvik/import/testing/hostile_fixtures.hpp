/*
 * Builds a table of named workbook files, each with the refusal the container check is expected to
 * give, or none. The small helpers turn sheet XML or BIFF records into whole files, and
 * container_cases collects the results in one vector. Many cases start from a sound file and then
 * change one field, either in the entry list before packing or at a fixed byte offset afterwards.
 * Those offsets depend on the layout build_compound produces, so a change there has to be carried
 * over here.
 */
#pragma once
// Workbook files that the container check must refuse (or accept), each small
// enough to show the one fault it carries.

#include <string>
#include <vector>

#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"

namespace ledvik::import::testing {

// The name says what is special about the file. An empty refusal is an expectation too: the file
// must be accepted.
struct ContainerCase {
  std::string name;
  Bytes bytes;
  std::optional<WorkbookRefusal> refusal;  // nothing: accepted
};

// An xlsx with a single worksheet and neither shared strings nor styles. The second text follows
// sheetData.
inline Bytes one_sheet(const std::string& sheet_data, const std::string& after = {}) {
  return build_zip(xlsx_entries({worksheet_xml(sheet_data, after)}));
}

// Joins the records as given and adds no BOF or end record, so a case decides for itself whether
// substreams are opened and closed.
inline Bytes workbook_stream(const std::vector<std::pair<std::uint16_t, Bytes>>& records) {
  Bytes stream;
  for (const auto& [id, data] : records) biff(stream, id, data);
  return stream;
}

// The eight-byte value of a NUMBER record; all zero bits are the floating-point number 0.
inline Bytes number_data() {
  Bytes value(8, 0);
  return value;
}

// Blank cells in one row from first to last, both included, with one style each. mulblank(2, 1, 4)
// covers columns 1 to 4 with four styles.
inline Bytes mulblank(std::uint16_t row, std::uint16_t first, std::uint16_t last) {
  Bytes data;
  put16(data, row);
  put16(data, first);
  for (std::uint16_t c = first; c <= last; ++c) put16(data, 0x0F);
  put16(data, last);
  return data;
}

inline std::vector<ContainerCase> container_cases() {
  using R = WorkbookRefusal;
  std::vector<ContainerCase> cases;
  cases.push_back({"empty file", {}, R::unsupported});
  cases.push_back({"one byte", to_bytes("P"), R::unsupported});
  cases.push_back({"raw legacy stream", to_bytes("\x09\x04"), R::raw_legacy_biff});
  cases.push_back({"three unknown bytes", to_bytes("PK\x03"), R::unsupported});
  cases.push_back({"plain text", to_bytes("Date,Amount\n"), R::unsupported});
  {
    // The limit is 50 MiB, 52,428,800 bytes. The zip signature at the front makes the file look
    // like a package, so the size has to be what refuses it.
    Bytes big(52'428'801, 0);
    big[0] = 0x50;
    big[1] = 0x4B;
    big[2] = 0x03;
    big[3] = 0x04;
    cases.push_back({"one byte over the source limit", std::move(big), R::resource_limit});
  }
  // A complete empty zip: the 4-byte signature and 18 zero bytes make up the 22-byte end record.
  cases.push_back({"empty archive starting with its end record", to_bytes(std::string("PK\x05\x06", 4) + std::string(18, '\0')),
                   R::unsupported});
  {
    Bytes zip = one_sheet("");
    // The last 30 bytes are the 22-byte end record and the final 8 bytes of the directory.
    zip.resize(zip.size() - 30);  // the directory is cut off
    cases.push_back({"zip without its directory", std::move(zip), R::malformed});
  }
  // The second cell has no reference and so takes the column after A1.
  cases.push_back({"plain accepted package", one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c><v>2</v></c></row>"),
                   std::nullopt});
  {
    auto entries = xlsx_entries({worksheet_xml(""), worksheet_xml("")});
    // The last entry is sheet2.xml; its new name differs from sheet1.xml only in the capital S.
    entries[entries.size() - 1].name = "xl/worksheets/Sheet1.xml";
    cases.push_back({"two worksheets differing only in letter case", build_zip(entries), R::malformed});
  }
  {
    auto entries = xlsx_entries({worksheet_xml("")});
    // The entry's presence under this name is the point, since its content is just the word
    // "macro".
    entries.push_back({"xl/vbaProject.bin", "macro"});
    cases.push_back({"macro part", build_zip(entries), R::unsupported});
  }
  {
    auto entries = xlsx_entries({});
    cases.push_back({"no worksheet", build_zip(entries), R::unsupported});
  }
  {
    // The two cases sit on either side of the limit: 256 worksheets pass and one more is refused.
    std::vector<std::string> sheets(257, worksheet_xml(""));
    cases.push_back({"257 worksheets", build_zip(xlsx_entries(sheets)), R::resource_limit});
    sheets.pop_back();
    cases.push_back({"256 worksheets", build_zip(xlsx_entries(sheets)), std::nullopt});
  }
  {
    auto entries = xlsx_entries({worksheet_xml("")});
    // The expected answer is malformed, not encrypted; in this table the latter is kept for
    // compound files.
    entries.back().encrypted_flag = true;
    cases.push_back({"encrypted entry", build_zip(entries), R::malformed});
  }
  {
    auto entries = xlsx_entries({worksheet_xml("")});
    entries.back().wrong_crc = true;
    cases.push_back({"entry with a wrong checksum", build_zip(entries), R::malformed});
  }
  {
    auto entries = xlsx_entries({worksheet_xml("")});
    entries.back().method_override = 12;
    cases.push_back({"entry compressed with another method", build_zip(entries), R::malformed});
  }
  {
    auto entries = xlsx_entries({worksheet_xml("")});
    // Only the declared size is huge. The real data is a few hundred bytes at most, so the refusal
    // has to come from the headers, without unpacking that much.
    entries.back().declared_size = 400'000'000;
    cases.push_back({"declared size over the expansion limit", build_zip(entries), R::resource_limit});
  }
  cases.push_back({"repeated cell coordinate",
                   one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>"),
                   R::duplicate_cell});
  // The second row element is again row 1, and its two bare cells run from column A to B, so the
  // second one meets the earlier B1.
  cases.push_back({"repeated coordinate by running column",
                   one_sheet("<row r=\"1\"><c r=\"B1\"/></row><row r=\"1\"><c/><c/></row>"), R::duplicate_cell});
  cases.push_back({"cell outside its row", one_sheet("<row r=\"2\"><c r=\"A1\"/></row>"), R::malformed});
  cases.push_back({"cell before any row", one_sheet("<c/>"), R::malformed});
  cases.push_back({"lower-case reference", one_sheet("<row r=\"1\"><c r=\"a1\"/></row>"), R::malformed});
  cases.push_back({"absolute reference", one_sheet("<row r=\"1\"><c r=\"$A$1\"/></row>"), R::malformed});
  cases.push_back({"row zero", one_sheet("<row r=\"0\"/>"), R::malformed});
  cases.push_back({"row with spaces", one_sheet("<row r=\" 1\"/>"), R::malformed});
  cases.push_back({"repeated attribute on a cell", one_sheet("<row r=\"1\"><c r=\"A1\" r=\"B1\"/></row>"), R::malformed});
  // SR is column 19 * 26 + 18 = 512, the last one allowed; SS is 513.
  cases.push_back({"column SR", one_sheet("<row r=\"1\"><c r=\"SR1\"/></row>"), std::nullopt});
  cases.push_back({"column SS", one_sheet("<row r=\"1\"><c r=\"SS1\"/></row>"), R::resource_limit});
  // The row number alone breaks the limit, though the row holds no cell.
  cases.push_back({"empty row 300,001", one_sheet("<row r=\"300001\"/>"), R::resource_limit});
  // The extent counts, not the cells present: 300,000 rows by 26 columns is 7,800,000 and passes,
  // while column AA makes it 8,100,000.
  cases.push_back({"row 300,000 to column Z", one_sheet("<row r=\"300000\"><c r=\"Z300000\"/></row>"), std::nullopt});
  cases.push_back({"row 300,000 to column AA (8,100,000 cells)",
                   one_sheet("<row r=\"300000\"><c r=\"AA300000\"/></row>"), R::resource_limit});
  cases.push_back({"document type declaration",
                   build_zip(xlsx_entries({"<!DOCTYPE worksheet [<!ENTITY a \"b\">]><worksheet/>"})), R::unsupported});
  cases.push_back({"ends inside a tag", build_zip(xlsx_entries({"<worksheet><sheetData><row r=\"1\""})),
                   R::malformed});
  cases.push_back({"closing tag names another element", build_zip(xlsx_entries({"<worksheet><sheetData></row></worksheet>"})),
                   R::malformed});
  cases.push_back({"undefined entity", one_sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&bomb;</v></c></row>"),
                   R::malformed});
  {
    std::string merges = "<mergeCells>";
    // The same range is repeated throughout, yet the expected refusal is for the count.
    for (int i = 0; i < 400'001; ++i) merges += "<mergeCell ref=\"A1:A2\"/>";
    merges += "</mergeCells>";
    cases.push_back({"400,001 merged ranges", one_sheet("", merges), R::resource_limit});
  }

  // Compound files.
  auto workbook_with = [](std::vector<std::pair<std::uint16_t, Bytes>> records) {
    return build_compound({{"Workbook", workbook_stream(records)}});
  };
  // A bare sheet substream without globals is enough to be accepted.
  cases.push_back({"compound file with an accepted workbook stream",
                   workbook_with({{0x0809, biff_bof()}, {0x0203, biff_cell(0, 0, number_data())}, {0x000A, {}}}),
                   std::nullopt});
  // The second stream decides the outcome, even though a workbook stream is there beside it.
  cases.push_back({"encrypted package beside a workbook stream",
                   build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})},
                                   {"EncryptedPackage", Bytes(100, 1)}}),
                   R::encrypted});
  cases.push_back({"compound file without a workbook stream", build_compound({{"Other", Bytes(10, 0)}}),
                   R::unsupported});
  cases.push_back({"old BIFF version", workbook_with({{0x0809, biff_bof(0x0500)}}), R::unsupported});
  cases.push_back({"FILEPASS record", workbook_with({{0x0809, biff_bof()}, {0x002F, Bytes(6, 0)}}), R::encrypted});
  // MULBLANK covers columns 1 to 4 of row 2, which includes the NUMBER cell at column 3.
  cases.push_back({"NUMBER then MULBLANK over the same cell",
                   workbook_with({{0x0809, biff_bof()}, {0x0203, biff_cell(2, 3, number_data())},
                                  {0x00BE, mulblank(2, 1, 4)}}),
                   R::duplicate_cell});
  // The second BOF starts a new set of coordinates, so the same position may occur again.
  cases.push_back({"same cell in two sheets",
                   workbook_with({{0x0809, biff_bof()}, {0x0203, biff_cell(2, 3, number_data())},
                                  {0x0809, biff_bof()}, {0x0203, biff_cell(2, 3, number_data())}}),
                   std::nullopt});
  // Coordinates count per substream in both directions: the chart may reuse the sheet's (2, 3),
  // and once the chart has ended the sheet may use (5, 5), which only the chart had used.
  cases.push_back({"chart substream inside a sheet giving the sheet's coordinates",
                   workbook_with({{0x0809, biff_bof()}, {0x0203, biff_cell(2, 3, number_data())},
                                  {0x0809, biff_bof(0x0600, 0x0020)}, {0x0203, biff_cell(2, 3, number_data())},
                                  {0x0203, biff_cell(5, 5, number_data())}, {0x000A, {}},
                                  {0x0203, biff_cell(5, 5, number_data())}, {0x000A, {}}}),
                   std::nullopt});
  // An embedded substream is held to the same rule within itself.
  cases.push_back({"cell repeated inside an embedded substream",
                   workbook_with({{0x0809, biff_bof()}, {0x0809, biff_bof(0x0600, 0x0020)},
                                  {0x0203, biff_cell(1, 1, number_data())}, {0x0203, biff_cell(1, 1, number_data())},
                                  {0x000A, {}}, {0x000A, {}}}),
                   R::duplicate_cell});
  // The sheet's coordinates must be remembered across the embedded substream; a check that started
  // afresh after it would miss this repeat.
  cases.push_back({"sheet cell repeated after an embedded substream",
                   workbook_with({{0x0809, biff_bof()}, {0x0203, biff_cell(2, 3, number_data())},
                                  {0x0809, biff_bof(0x0600, 0x0020)}, {0x000A, {}},
                                  {0x0203, biff_cell(2, 3, number_data())}, {0x000A, {}}}),
                   R::duplicate_cell});
  {
    std::vector<std::pair<std::uint16_t, Bytes>> nested;
    // Each BOF opens a level and none is closed, so the depth reaches 17.
    for (int i = 0; i < 17; ++i) nested.push_back({0x0809, biff_bof()});
    cases.push_back({"substreams nested seventeen deep", workbook_with(nested), R::malformed});
  }
  // Written by hand because mulblank would add no style when first is greater than last. Here one
  // style stands between first column 5 and last column 4.
  cases.push_back({"MULBLANK ending before it begins", workbook_with({{0x0809, biff_bof()}, {0x00BE, [] {
                                                                       Bytes d;
                                                                       put16(d, 0);
                                                                       put16(d, 5);
                                                                       put16(d, 0x0F);
                                                                       put16(d, 4);
                                                                       return d;
                                                                     }()}}),
                   R::malformed});
  {
    Bytes stream = workbook_stream({{0x0809, biff_bof()}});
    put16(stream, 0x0203);
    // The record claims 50 bytes of data, but only 10 follow.
    put16(stream, 50);  // runs past the end
    stream.resize(stream.size() + 10, 0);
    cases.push_back({"record running past the stream", build_compound({{"Workbook", stream}}), R::malformed});
  }
  {
    Bytes dimensions;
    put32(dimensions, 0);
    // The declared extent is refused by itself; the stream has no cell records.
    put32(dimensions, 300'001);
    put16(dimensions, 0);
    put16(dimensions, 1);
    put16(dimensions, 0);
    cases.push_back({"DIMENSIONS over the row limit", workbook_with({{0x0809, biff_bof()}, {0x0200, dimensions}}),
                     R::resource_limit});
  }
  // Three bytes are too few for even a four-byte record header, and this is expected to pass,
  // unlike the record above whose header is complete.
  cases.push_back({"workbook stream of three bytes", build_compound({{"Workbook", to_bytes("\x01\x02\x03")}}), std::nullopt});
  {
    Bytes file = build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})}});
    // The FAT is sector 0 and begins at byte 512. Its entry 1 belongs to the directory, which this
    // file keeps in sector 1.
    set32(file, 512 + 4 * 1, 1);  // the directory's chain points at itself
    cases.push_back({"directory chain that loops", std::move(file), R::malformed});
  }
  {
    Bytes file = build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})}});
    set32(file, 44, 7);  // more FAT sectors than the file holds
    cases.push_back({"FAT count beyond the file", std::move(file), R::malformed});
  }
  {
    Bytes file = build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})}});
    // This leaves the 512-byte header and 88 bytes of the FAT sector; the directory is gone.
    file.resize(600);
    cases.push_back({"compound file cut short", std::move(file), R::malformed});
  }
  {
    Bytes file = build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})}});
    file[26] = 5;  // major version 5
    cases.push_back({"unknown compound-file version", std::move(file), R::malformed});
  }
  {
    // A workbook stream large enough for the regular sectors (not the mini stream).
    Bytes stream = workbook_stream({{0x0809, biff_bof()}});
    // Each record is 18 bytes, so with the 20-byte BOF the stream is 7,220 bytes, over the 4,096
    // that build_compound puts in the mini stream.
    for (std::uint16_t row = 0; row < 400; ++row) biff(stream, 0x0203, biff_cell(row, 0, number_data()));
    cases.push_back({"workbook stream in regular sectors", build_compound({{"Workbook", stream}}), std::nullopt});
    Bytes duplicated = stream;
    // Repeats the last of the 400 rows.
    biff(duplicated, 0x0203, biff_cell(399, 0, number_data()));
    cases.push_back({"repeated cell in a regular-sector stream", build_compound({{"Workbook", duplicated}}),
                     R::duplicate_cell});
    Bytes longer = build_compound({{"Workbook", stream}});
    // The stream's directory entry claims more sectors than its chain holds.
    set32(longer, 512 * 2 + 128 + 120, static_cast<std::uint32_t>(stream.size() + 2048));
    cases.push_back({"stream size beyond its chain", std::move(longer), R::malformed});
  }
  {
    Bytes file = build_compound({{"Workbook", workbook_stream({{0x0809, biff_bof()}})}});
    // The 20-byte stream owns one 64-byte mini sector, and 200 bytes would need four. The forged
    // size stays under 4,096, so the stream still counts as a mini stream.
    set32(file, 512 * 2 + 128 + 120, 200);  // a mini stream larger than the mini stream holds
    cases.push_back({"mini stream chain shorter than its size", std::move(file), R::malformed});
  }
  return cases;
}

}  // namespace ledvik::import::testing
