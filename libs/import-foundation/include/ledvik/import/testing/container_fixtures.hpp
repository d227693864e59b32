/*
 * Packs zip packages, xlsx workbooks, compound files and BIFF record streams into memory for
 * tests. Little-endian writers append fields to a caller's buffer, and the larger builders lay
 * those fields out as complete files. For xlsx, text passes through worksheet_xml and xlsx_entries
 * to build_zip; for xls, records pass through biff into one stream that build_compound wraps. The
 * functions share no mutable state, and the builders hardly check their input, so contradictory
 * sizes, names or flags reach the output as given.
 */
#pragma once
// Small containers made by the tests: zip packages and compound files built
// byte by byte, so that hostile forms (wrong sizes, repeated names, encrypted
// entries, broken chains) can be made on purpose.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ledvik::import::testing {

using Bytes = std::vector<std::uint8_t>;

// The span points into the caller's text and copies nothing, so the text must outlive it. to_bytes
// below makes an owned copy instead.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Appends the low 16 bits, low byte first, and drops the rest. The wide parameter lets callers
// pass sizes and halves of 32-bit values without a cast, but a length over 65,535 would lose its
// upper bits.
inline void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so the whole value is little-endian: 0x04034B50 comes out as 50 4B 03
// 04.
inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// Overwrites four bytes in place, low byte first, and never grows the buffer, so at + 4 must not
// exceed its size. It serves to fill in an offset known only later, or to damage a finished file.
inline void set32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One package entry and the lies told about it. With the defaults the entry is consistent and
// deflated; each override changes only its own part of the output, so a test can carry a single
// fault.
struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  // Negative means unset, because 0 is itself a size a test may want to declare. The data and its
  // checksum stay as they are.
  std::int64_t declared_size = -1;  // overrides the uncompressed size when set
  // Sets the flag bit in both headers; the bytes themselves are not encrypted.
  bool encrypted_flag = false;
  // 0xFFFF means no override. Another value changes only the method number in the headers, while
  // the deflate field still decides how the bytes are packed.
  std::uint16_t method_override = 0xFFFF;
  bool wrong_crc = false;
  // The compressed-size fields follow the cut, so the package layout stays sound and it is the
  // entry's own data that ends early. The checksum and the uncompressed size still describe the
  // full data.
  std::int64_t stored_limit = -1;  // cuts the stored (compressed) bytes to this many when set
};

inline std::string deflate_raw(std::string_view data) {
  z_stream stream{};
  // Negative window bits make zlib write a bare deflate stream without its header and trailer,
  // which is the form a zip entry holds.
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The room must cover the worst case, because deflate is called once with Z_FINISH and there is
  // no loop to supply more output space. The string is then cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
  // zlib's input pointer may be declared non-const, hence the cast; deflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Writes each entry's local header and data to out while collecting the matching central record in
// directory, then appends the directory and the end record. Repeated names are kept as separate
// entries.
inline Bytes build_zip(const std::vector<ZipEntry>& entries) {
  Bytes out;
  Bytes directory;
  for (const ZipEntry& entry : entries) {
    // Taken over the uncompressed data, before any packing or cutting, as the zip format defines
    // it.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    // XOR with a nonzero constant changes the value whatever it was, so the checksum is sure to be
    // wrong.
    if (entry.wrong_crc) crc ^= 0x1234;
    std::string stored = entry.deflate ? deflate_raw(entry.data) : entry.data;
    if (entry.stored_limit >= 0 && static_cast<std::size_t>(entry.stored_limit) < stored.size()) {
      stored.resize(static_cast<std::size_t>(entry.stored_limit));
    }
    std::uint16_t method = entry.method_override != 0xFFFF ? entry.method_override : (entry.deflate ? 8 : 0);
    std::uint32_t size = entry.declared_size >= 0 ? static_cast<std::uint32_t>(entry.declared_size)
                                                  : static_cast<std::uint32_t>(entry.data.size());
    std::uint16_t flags = entry.encrypted_flag ? 1 : 0;
    // Must be read before the local header is written: the central record points at the header's
    // first byte.
    auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, flags);
    put16(out, method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    // This is the length after any cut, so a reader stepping over the data lands exactly on the
    // next header.
    put32(out, static_cast<std::uint32_t>(stored.size()));
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(entry.name.size()));
    put16(out, 0);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), stored.begin(), stored.end());
    // The central record repeats the flags, method, checksum and sizes of the local header, so an
    // override shows the same value in both places.
    put32(directory, 0x02014B50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, flags);
    put16(directory, method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(stored.size()));
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory.insert(directory.end(), entry.name.begin(), entry.name.end());
  }
  // The directory starts where the last entry's data ends. This has to be taken before the
  // directory is appended, as the end record stores it.
  auto directory_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

// A minimal xlsx package around worksheet XML texts (sheet1.xml, sheet2.xml ...).
inline std::vector<ZipEntry> xlsx_entries(const std::vector<std::string>& worksheets,
                                          std::string_view shared_strings = {}, std::string_view styles = {},
                                          std::string_view workbook_extra = {}) {
  // An optional part is left out when its text is empty. The same test guards its content-type
  // override, its relationship and its entry, and the three have to stay in step or the package
  // would name a part it lacks.
  std::vector<ZipEntry> entries;
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  for (std::size_t i = 0; i < worksheets.size(); ++i) {
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  if (!shared_strings.empty()) {
    types += "<Override PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  if (!styles.empty()) {
    types += "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  }
  types += "</Types>";
  entries.push_back({"[Content_Types].xml", types});
  entries.push_back({"_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"xl/workbook.xml\"/></Relationships>"});
  std::string sheets;
  std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < worksheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    // Sheet numbers start at 1, and the same number ties together the sheet name, the sheetId, the
    // relationship id and the part name: the second worksheet is Sheet2, rId2 and
    // worksheets/sheet2.xml.
    sheets += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    relationships += "<Relationship Id=\"rId" + n +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  if (!shared_strings.empty()) {
    // The ids rIdS and rIdT end in letters, so they cannot clash with the numbered worksheet ids
    // however many sheets there are.
    relationships += "<Relationship Id=\"rIdS\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                     "Target=\"sharedStrings.xml\"/>";
  }
  if (!styles.empty()) {
    relationships += "<Relationship Id=\"rIdT\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                     "Target=\"styles.xml\"/>";
  }
  relationships += "</Relationships>";
  // workbook_extra lands before the sheets element, unescaped.
  entries.push_back({"xl/workbook.xml",
                     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                         std::string(workbook_extra) + "<sheets>" + sheets + "</sheets></workbook>"});
  entries.push_back({"xl/_rels/workbook.xml.rels", relationships});
  if (!shared_strings.empty()) entries.push_back({"xl/sharedStrings.xml", std::string(shared_strings)});
  if (!styles.empty()) entries.push_back({"xl/styles.xml", std::string(styles)});
  // Worksheets come last, so entries.back() is the last worksheet whenever there is one. The cases
  // in hostile_fixtures.hpp rely on this order to damage a worksheet entry.
  for (std::size_t i = 0; i < worksheets.size(); ++i) {
    entries.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", worksheets[i]});
  }
  return entries;
}

// Both texts go in unescaped, so a test can pass broken markup. The second one follows sheetData,
// where elements such as mergeCells belong.
inline std::string worksheet_xml(std::string_view sheet_data, std::string_view after = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         std::string(sheet_data) + "</sheetData>" + std::string(after) + "</worksheet>";
}

// The name is widened byte by byte to 16-bit units and has to fit a 64-byte field with its
// terminator, so it may have at most 31 characters.
struct CompoundStream {
  std::string name;
  Bytes data;
};

// A version 3 compound file (512-byte sectors) holding root-level streams;
// streams under 4,096 bytes go into the mini stream.
inline Bytes build_compound(const std::vector<CompoundStream>& streams) {
  constexpr std::uint32_t kEnd = 0xFFFFFFFE;
  constexpr std::uint32_t kFree = 0xFFFFFFFF;
  Bytes mini_data;
  std::vector<std::uint32_t> mini_fat;
  // An empty stream keeps this end marker as its start and takes no sector of either kind.
  std::vector<std::uint32_t> starts(streams.size(), kEnd);
  std::vector<const CompoundStream*> large;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const Bytes& data = streams[i].data;
    if (data.size() >= 4096 || data.empty()) continue;
    // Mini sectors are 64 bytes. A 130-byte stream takes three: with first = 0 the mini FAT gets
    // 1, 2 and the end marker, and the data is padded to 192 bytes.
    auto first = static_cast<std::uint32_t>(mini_data.size() / 64);
    std::size_t count = (data.size() + 63) / 64;
    starts[i] = first;
    for (std::size_t k = 0; k < count; ++k) {
      mini_fat.push_back(k + 1 < count ? first + static_cast<std::uint32_t>(k) + 1 : kEnd);
    }
    mini_data.insert(mini_data.end(), data.begin(), data.end());
    // The outer remainder keeps a stream that already fills its last mini sector from gaining
    // another 64 bytes.
    mini_data.resize(mini_data.size() + (64 - mini_data.size() % 64) % 64, 0);
  }
  auto sectors_of = [](std::size_t bytes) { return (bytes + 511) / 512; };
  std::size_t directory_sectors = sectors_of((streams.size() + 1) * 128);
  std::size_t mini_fat_sectors = sectors_of(mini_fat.size() * 4);
  std::size_t mini_stream_sectors = sectors_of(mini_data.size());
  std::size_t data_sectors = directory_sectors + mini_fat_sectors + mini_stream_sectors;
  for (const auto& s : streams) {
    if (s.data.size() >= 4096) data_sectors += sectors_of(s.data.size());
  }
  // The FAT must also describe its own sectors, so its size is found by growing it until it fits.
  // One FAT sector holds 128 entries: 127 data sectors plus itself still fit, while 128 need a
  // second.
  std::size_t fat_sectors = 1;
  while (fat_sectors * 128 < data_sectors + fat_sectors) ++fat_sectors;
  std::vector<std::uint32_t> fat(fat_sectors * 128, kFree);
  // The FAT takes the first sectors of the file, and its own entries carry a special mark instead
  // of a chain.
  for (std::size_t i = 0; i < fat_sectors; ++i) fat[i] = 0xFFFFFFFD;
  auto next = static_cast<std::uint32_t>(fat_sectors);
  // Reserves the next run of count sectors, links them in order and returns the first, or the end
  // marker for an empty run.
  auto place = [&](std::size_t count) {
    std::uint32_t first = count == 0 ? kEnd : next;
    for (std::size_t k = 0; k < count; ++k) {
      fat[next] = k + 1 < count ? next + 1 : kEnd;
      ++next;
    }
    return first;
  };
  // The calls to place must follow the order in which the parts are written below: directory, mini
  // FAT, mini stream, then large streams. Sector n lies at byte 512 * (n + 1), so changing one
  // order alone would make the chains point at the wrong data.
  std::uint32_t directory_start = place(directory_sectors);
  std::uint32_t mini_fat_start = place(mini_fat_sectors);
  std::uint32_t mini_stream_start = place(mini_stream_sectors);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (streams[i].data.size() >= 4096) starts[i] = place(sectors_of(streams[i].data.size()));
  }
  Bytes out(24, 0);
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), kSignature, 8);
  put16(out, 0x3E);
  put16(out, 3);
  put16(out, 0xFFFE);
  put16(out, 9);
  put16(out, 6);
  out.resize(40, 0);
  // The header fields from byte 40 on have fixed places. Byte 44 holds the FAT sector count, which
  // container_cases overwrites, as it does the major version at byte 26.
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(fat_sectors));
  put32(out, directory_start);
  put32(out, 0);
  put32(out, 4096);
  put32(out, mini_fat_sectors > 0 ? mini_fat_start : kEnd);
  put32(out, static_cast<std::uint32_t>(mini_fat_sectors));
  put32(out, kEnd);
  put32(out, 0);
  // The header ends with 109 slots for FAT sector numbers, which bring it to exactly 512 bytes;
  // unused slots are marked free.
  for (std::size_t i = 0; i < 109; ++i) put32(out, i < fat_sectors ? static_cast<std::uint32_t>(i) : kFree);
  for (std::uint32_t v : fat) put32(out, v);
  Bytes directory;
  // Appends one 128-byte directory entry. Within it the start sector is at byte 116 and the size
  // at byte 120, an offset container_cases uses to forge sizes.
  auto entry = [&](std::string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t right,
                   std::uint32_t start, std::uint32_t size) {
    std::size_t base = directory.size();
    for (char c : name) put16(directory, static_cast<std::uint8_t>(c));
    directory.resize(base + 64, 0);
    // The name length is in bytes and counts the terminating zero: "Workbook" gives 18.
    put16(directory, static_cast<std::uint32_t>((name.size() + 1) * 2));
    directory.push_back(type);
    directory.push_back(1);
    put32(directory, kFree);
    put32(directory, right);
    put32(directory, child);
    directory.resize(base + 116, 0);
    put32(directory, start);
    put32(directory, size);
    put32(directory, 0);
  };
  // The root entry's start and size describe the mini stream as a whole. Its child is entry 1, the
  // first stream.
  entry("Root Entry", 5, streams.empty() ? kFree : 1, kFree, mini_data.empty() ? kEnd : mini_stream_start,
        static_cast<std::uint32_t>(mini_data.size()));
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Stream i is directory entry i + 1, and its right sibling is entry i + 2, so the streams form
    // a simple chain in the order given.
    entry(streams[i].name, 2, kFree, i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree, starts[i],
          static_cast<std::uint32_t>(streams[i].data.size()));
  }
  directory.resize(directory_sectors * 512, 0);
  out.insert(out.end(), directory.begin(), directory.end());
  Bytes mini_fat_bytes;
  for (std::uint32_t v : mini_fat) put32(mini_fat_bytes, v);
  // Padding with 0xFF makes each unused mini FAT entry read as free; zeros would read as links to
  // mini sector 0.
  mini_fat_bytes.resize(mini_fat_sectors * 512, 0xFF);
  out.insert(out.end(), mini_fat_bytes.begin(), mini_fat_bytes.end());
  Bytes padded_mini = mini_data;
  padded_mini.resize(mini_stream_sectors * 512, 0);
  out.insert(out.end(), padded_mini.begin(), padded_mini.end());
  for (const auto& s : streams) {
    // Small streams are already in the mini stream, and the same 4,096 limit decided that above.
    if (s.data.size() < 4096) continue;
    Bytes data = s.data;
    data.resize(sectors_of(data.size()) * 512, 0);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// One BIFF record: id, length, data.
inline void biff(Bytes& out, std::uint16_t id, const Bytes& data) {
  put16(out, id);
  put16(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

inline Bytes biff_bof(std::uint16_t version = 0x0600, std::uint16_t kind = 0x0010) {
  Bytes data;
  put16(data, version);
  put16(data, kind);
  data.resize(16, 0);
  return data;
}

// A cell record's data: row, column, style, then the rest.
inline Bytes biff_cell(std::uint16_t row, std::uint16_t column, Bytes rest = {}) {
  Bytes data;
  put16(data, row);
  put16(data, column);
  // Style index 15 is the last of the sixteen cell formats that stream_with_sheet writes.
  put16(data, 0x0F);
  data.insert(data.end(), rest.begin(), rest.end());
  return data;
}

// An OLE xls whose workbook stream holds the globals (with any extra records)
// and one sheet "Sheet" of the given records.
inline Bytes stream_with_sheet(const std::vector<std::pair<std::uint16_t, Bytes>>& sheet_records,
                        const std::vector<std::pair<std::uint16_t, Bytes>>& globals_extra = {}) {
  Bytes globals;
  biff(globals, 0x0809, biff_bof(0x0600, 0x0005));
  for (const auto& [id, data] : globals_extra) biff(globals, id, data);
  for (int i = 0; i < 16; ++i) biff(globals, 0x00E0, Bytes(20, 0));  // the cell formats
  Bytes bound;
  // The sheet's position in the stream, unknown until the globals are finished.
  put32(bound, 0);  // patched below
  bound.push_back(0);
  bound.push_back(0);
  // The length of the name "Sheet" written below; the two must change together.
  bound.push_back(5);
  bound.push_back(0);
  for (char ch : std::string("Sheet")) bound.push_back(static_cast<std::uint8_t>(ch));
  // Skips the record's id and length, four bytes, to reach the position field. Without extra
  // records this is 404 + 4 = 408.
  std::size_t bound_at = globals.size() + 4;
  biff(globals, 0x0085, bound);
  biff(globals, 0x000A, {});
  // Has to run after the globals' end record and before the sheet's BOF is added, since the size
  // at this moment is where that BOF will start: 425 without extra records.
  set32(globals, bound_at, static_cast<std::uint32_t>(globals.size()));
  biff(globals, 0x0809, biff_bof());
  for (const auto& [id, data] : sheet_records) biff(globals, id, data);
  biff(globals, 0x000A, {});
  return build_compound({{"Workbook", globals}});
}

// Workbooks whose few cells lie far apart on a sheet of the largest extent a
// spreadsheet allows (1,048,576 rows by 16,384 columns, XFD the last column).
// Their one cell style beyond the default is the empty cells' style.
inline const std::string kSpreadStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
    "<xf numFmtId=\"0\" fillId=\"0\" applyFill=\"1\"/></cellXfs></styleSheet>";

// A1 holds "x" and XFD1048576 is an empty styled cell: two cells at the
// opposite corners of the sheet.
inline Bytes far_apart_xlsx() {
  return build_zip(xlsx_entries({worksheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                                               "<row r=\"1048576\"><c r=\"XFD1048576\" s=\"1\"/></row>")},
                                {}, kSpreadStyles));
}

// A short table in rows 1 to 11 (a text and a number in each) and the last
// three rows of the sheet formatted across every column: 49,174 cells, of
// which 49,152 are empty styled cells in rows 1,048,574 to 1,048,576.
inline Bytes trailing_styled_rows_xlsx() {
  std::string data;
  for (int row = 1; row <= 11; ++row) {
    const std::string n = std::to_string(row);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Item " + n + "</t></is></c><c r=\"B" +
            n + "\"><v>" + n + "</v></c></row>";
  }
  for (int row = 1'048'574; row <= 1'048'576; ++row) {
    data += "<row r=\"" + std::to_string(row) + "\">";
    // The cells carry no reference, so their columns follow from their order, and each column from
    // the first to the last must be written.
    for (int column = 1; column <= 16'384; ++column) data += "<c s=\"1\"/>";
    data += "</row>";
  }
  return build_zip(xlsx_entries({worksheet_xml(data)}, {}, kSpreadStyles));
}

}  // namespace ledvik::import::testing
