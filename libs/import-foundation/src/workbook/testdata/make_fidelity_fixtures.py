#!/usr/bin/python3
"""Writes the small workbooks behind the reader's fidelity tests: values that
ordinary spreadsheet programs write and that a reader can get wrong, and
ordinary xls layouts that a reader can refuse by mistake.

Run with Debian's python3 (python3-openpyxl, python3-xlwt). The xlsx files are
written by openpyxl and then given, by editing their XML, the cell forms that
other programs write (`_xHHHH_` escapes, an empty shared-string cell). The xls
files are written by xlwt and their workbook stream is then rebuilt record by
record (an embedded chart substream, a short shared-string table, empty page
header records) into a new compound file written here. The files are
committed; rerun this only to change them. `expected_cells.py` beside it
prints what independent readers (python3-xlrd, python3-openpyxl) read.
"""
import datetime
import io
import os
import struct
import zipfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

# 12345.6789 is 1933-10-18 16:17:36.96: a time shown to the second is 16:17:37.
SERIAL = 12345.6789


# --- xlsx -----------------------------------------------------------------

def values_xlsx(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Values"
    rows = [
        ("0.00E+00", SERIAL),
        ("##0.0E+0", SERIAL),
        ("0.000E+00", 0.000123),
        ("h:mm:ss", SERIAL),
        ("yyyy-mm-dd hh:mm:ss", SERIAL),
        ("[h]:mm:ss", 1.5),
        ("[mm]:ss", 0.0625),
        ("yyyy-mm-dd hh:mm", 45292.99999),
        ('"Ex" 0.00', 7.25),
    ]
    for index, (code, value) in enumerate(rows, start=1):
        ws.cell(row=index, column=1, value=code)
        cell = ws.cell(row=index, column=2, value=value)
        cell.number_format = code
    ws["C1"] = "SHARED_CR"
    ws["C2"] = "SHARED_UNDERSCORE"
    ws["C3"] = "SHARED_SURROGATE"
    buffer = io.BytesIO()
    wb.save(buffer)
    # openpyxl writes inline strings; the three texts go to a shared-string
    # part, as Excel and LibreOffice write them.
    shared = (b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">'
              b'<si><t>line one_x000D_line two</t></si>'
              b'<si><t>_x005F_x000D_ stays and _x005f_ too; _x00_ and _xZZZZ_ are plain</t></si>'
              b'<si><r><t>pair _xD83D_</t></r><r><t>_xDE00_ lone _xD800_</t></r></si></sst>')
    sheet = lambda xml: xml.replace(
        b'<c r="C1" t="inlineStr"><is><t>SHARED_CR</t></is></c>', b'<c r="C1" t="s"><v>0</v></c>').replace(
        b'<c r="C2" t="inlineStr"><is><t>SHARED_UNDERSCORE</t></is></c>', b'<c r="C2" t="s"><v>1</v></c>').replace(
        b'<c r="C3" t="inlineStr"><is><t>SHARED_SURROGATE</t></is></c>', b'<c r="C3" t="s"><v>2</v></c>').replace(
        b"</sheetData>",
        b'<row r="11"><c r="A11" t="s"><v/></c><c r="B11" t="inlineStr"><is><t>in_x0009_line</t></is></c>'
        b'<c r="C11" t="str"><f>"a"&amp;CHAR(13)&amp;"b"</f><v>a_x000D_b</v></c></row>'
        b'<row r="12"><c r="A12" t="s"><v></v></c><c r="B12"><v>5</v></c></row></sheetData>')
    rewrite_zip(buffer.getvalue(), path, {
        "xl/worksheets/sheet1.xml": sheet,
        "xl/_rels/workbook.xml.rels": lambda xml: xml.replace(
            b"</Relationships>",
            b'<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"'
            b' Target="sharedStrings.xml" Id="rId9"/></Relationships>'),
        "[Content_Types].xml": lambda xml: xml.replace(
            b"</Types>",
            b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
            b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>'),
    }, {"xl/sharedStrings.xml": shared})


def rewrite_zip(data, path, edits, added):
    source = zipfile.ZipFile(io.BytesIO(data))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for name, content in added.items():
            out.writestr(name, content)
        for info in source.infolist():
            content = source.read(info.filename)
            if info.filename in edits:
                edited = edits[info.filename](content)
                assert edited != content, info.filename
                content = edited
            out.writestr(info.filename, content)


# --- xls: the workbook stream and its compound file -----------------------

FREE, END, FAT_SECTOR, NO_STREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def workbook_stream(cfb):
    """The Workbook stream of a version-3 compound file."""
    sector = lambda n: cfb[512 + n * 512: 1024 + n * 512]
    fat_count, first_dir = struct.unpack_from("<I", cfb, 0x2C)[0], struct.unpack_from("<I", cfb, 0x30)[0]
    difat = struct.unpack_from("<109I", cfb, 0x4C)[:fat_count]
    fat = []
    for n in difat:
        fat.extend(struct.unpack("<128I", sector(n)))

    def read_chain(start):
        out, n = b"", start
        while n != END:
            out += sector(n)
            n = fat[n]
        return out
    directory = read_chain(first_dir)
    for at in range(0, len(directory), 128):
        entry = directory[at:at + 128]
        length = struct.unpack_from("<H", entry, 64)[0]
        name = entry[:max(length - 2, 0)].decode("utf-16-le")
        if name == "Workbook":
            start, size = struct.unpack_from("<II", entry, 116)
            return read_chain(start)[:size]
    raise ValueError("no Workbook stream")


def compound_file(stream):
    """A version-3 compound file holding one root-level Workbook stream."""
    stream = stream + b"\0" * (-len(stream) % 512)
    if len(stream) < 4096:
        stream += b"\0" * (4096 - len(stream))  # kept out of the mini stream
    stream_sectors = len(stream) // 512
    fat_sectors = 1
    while fat_sectors * 128 < fat_sectors + 1 + stream_sectors:
        fat_sectors += 1
    assert fat_sectors <= 109
    dir_sector = fat_sectors
    first_stream = fat_sectors + 1
    fat = [FAT_SECTOR] * fat_sectors + [END]
    fat += [first_stream + k + 1 for k in range(stream_sectors - 1)] + [END]
    fat += [FREE] * (fat_sectors * 128 - len(fat))
    header = bytearray(512)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 0x28, 0, fat_sectors, dir_sector, 0, 4096, END, 0, END, 0)
    difat = list(range(fat_sectors)) + [FREE] * (109 - fat_sectors)
    struct.pack_into("<109I", header, 0x4C, *difat)

    def entry(name, kind, child, start, size):
        e = bytearray(128)
        encoded = name.encode("utf-16-le") + b"\0\0" if name else b""
        e[:len(encoded)] = encoded
        struct.pack_into("<HBB", e, 64, len(encoded), kind, 1)
        struct.pack_into("<III", e, 68, NO_STREAM, NO_STREAM, child)
        struct.pack_into("<IQ", e, 116, start, size)
        return bytes(e)
    directory = (entry("Root Entry", 5, 1, END, 0) + entry("Workbook", 2, NO_STREAM, first_stream, len(stream))
                 + entry("", 0, NO_STREAM, 0, 0) * 2)
    return bytes(header) + struct.pack("<%dI" % len(fat), *fat) + directory + stream


def records(stream):
    out, pos = [], 0
    while len(stream) - pos >= 4:
        rid, length = struct.unpack_from("<HH", stream, pos)
        out.append([rid, stream[pos + 4:pos + 4 + length]])
        pos += 4 + length
    return out


def substreams(stream):
    """The globals and each sheet, as lists of records (padding dropped)."""
    out, current, depth = [], None, 0
    for rid, data in records(stream):
        if rid == 0x0809 and depth == 0:
            current = []
        if current is None:
            continue
        current.append([rid, data])
        depth += 1 if rid == 0x0809 else -1 if rid == 0x000A else 0
        if depth == 0:
            out.append(current)
            current = None
    return out


def join(parts):
    """The stream of the substreams, with each BOUNDSHEET naming its sheet's offset."""
    sizes = [sum(4 + len(d) for _, d in part) for part in parts]
    offsets = [sum(sizes[:k]) for k in range(len(parts))]
    bound = [r for r in parts[0] if r[0] == 0x0085]
    for k, record in enumerate(bound):
        record[1] = struct.pack("<I", offsets[k + 1]) + record[1][4:]
    return b"".join(struct.pack("<HH", rid, len(d)) + d for part in parts for rid, d in part)


def xlwt_stream(build):
    wb = xlwt.Workbook()
    build(wb)
    buffer = io.BytesIO()
    wb.save(buffer)
    return workbook_stream(buffer.getvalue())


def cell(rid, row, column, xf, rest):
    return [rid, struct.pack("<HHH", row, column, xf) + rest]


def values_xls(path):
    def build(wb):
        ws = wb.add_sheet("Values")
        for row, (code, value) in enumerate([
            ("0.00E+00", SERIAL), ("##0.0E+0", SERIAL), ("h:mm:ss", SERIAL),
            ("yyyy-mm-dd hh:mm:ss", SERIAL), ("[h]:mm:ss", 1.5), ("0.000E+00", 0.000123),
        ]):
            ws.write(row, 0, code)
            ws.write(row, 1, value, xlwt.easyxf(num_format_str=code))
    open(path, "wb").write(compound_file(xlwt_stream(build)))


def chart_xls(path):
    """A sheet holding an embedded chart substream between its cells. The
    chart's cached series values are NUMBER records at coordinates that the
    sheet also uses, before and after the chart."""
    def build(wb):
        ws = wb.add_sheet("Sales")
        ws.write(0, 0, "Month")
        ws.write(0, 1, "Amount")
        for row, (month, amount) in enumerate([("Jan", 100.5), ("Feb", 250.25), ("Mar", 75)], start=1):
            ws.write(row, 0, month)
            ws.write(row, 1, amount)
        ws.write(5, 0, "After the chart")
        ws.write(5, 1, 425.75)
        wb.add_sheet("Second").write(0, 0, "second sheet")
    globals_, sales, second = substreams(xlwt_stream(build))
    chart = [
        [0x0809, struct.pack("<HHHHII", 0x0600, 0x0020, 0x0DBB, 0x07CC, 0, 0x0006)],  # BOF, chart
        [0x1001, struct.pack("<H", 0)],                                             # UNITS
        [0x1002, struct.pack("<IIII", 0, 0, 0x01E00000, 0x01680000)],               # CHART
        [0x1003, struct.pack("<HHHHHH", 1, 1, 3, 3, 1, 0)],                         # SERIES
        cell(0x0203, 0, 0, 0, struct.pack("<d", 100.5)),  # cached values
        cell(0x0203, 1, 0, 0, struct.pack("<d", 250.25)),
        cell(0x0203, 5, 1, 0, struct.pack("<d", 75.0)),   # the sheet's B6, given after the chart
        [0x1033, b""],                                                                # BEGIN
        [0x1034, b""],                                                                # END
        [0x000A, b""],                                                                # EOF
    ]
    # The chart goes after the first rows' cells, before the cell of row 6.
    at = next(k for k, (rid, data) in enumerate(sales)
              if rid in (0x0203, 0x027E, 0x00FD, 0x0204) and struct.unpack_from("<H", data)[0] == 5)
    sales[at:at] = chart
    open(path, "wb").write(compound_file(join([globals_, sales, second])))


def short_sst_xls(path):
    """A shared-string table that declares more strings than it holds."""
    def build(wb):
        ws = wb.add_sheet("Strings")
        for row, text in enumerate(["first", "second", "third"]):
            ws.write(row, 0, text)
    globals_, sheet = substreams(xlwt_stream(build))
    sst = next(r for r in globals_ if r[0] == 0x00FC)
    total, unique = struct.unpack_from("<II", sst[1])
    sst[1] = struct.pack("<II", total + 5, unique + 5) + sst[1][8:]
    open(path, "wb").write(compound_file(join([globals_, sheet])))


def empty_header_xls(path):
    """Page header and footer records of length zero, as some programs write
    them for an empty header."""
    def build(wb):
        ws = wb.add_sheet("Plain")
        ws.write(0, 0, "cell")
        ws.write(1, 0, 12.5)
        ws.header_str = b"&CIgnored"
        ws.footer_str = b"&RIgnored"
    globals_, sheet = substreams(xlwt_stream(build))
    for record in sheet:
        if record[0] in (0x0014, 0x0015):
            record[1] = b""
    open(path, "wb").write(compound_file(join([globals_, sheet])))


if __name__ == "__main__":
    values_xlsx(os.path.join(HERE, "fidelity_values.xlsx"))
    values_xls(os.path.join(HERE, "fidelity_values.xls"))
    chart_xls(os.path.join(HERE, "embedded_chart.xls"))
    short_sst_xls(os.path.join(HERE, "short_shared_strings.xls"))
    empty_header_xls(os.path.join(HERE, "empty_page_header.xls"))
