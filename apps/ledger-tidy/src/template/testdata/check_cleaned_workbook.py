"""Reads a cleaned-ledger workbook with openpyxl, as a spreadsheet program
would, and checks the settings a person sees. Prints "ok" or the first
difference; the exit status is 0 only for "ok"."""
import sys

import openpyxl


def area(sheet):
    """The print area without its sheet name, whichever form openpyxl gives."""
    value = sheet.print_area
    if isinstance(value, (list, tuple)):
        value = ",".join(value)
    return value.split("!")[-1]


def main(path, postings):
    postings = int(postings)
    book = openpyxl.load_workbook(path)
    expected_sheets = sys.argv[3].split("|")
    assert book.sheetnames == expected_sheets, book.sheetnames
    assert book.active.title == "Cover", book.active.title

    gl = book["GL"]
    last = postings + 1
    assert gl.freeze_panes == "D2", gl.freeze_panes
    assert gl.auto_filter.ref == f"A1:G{last}", gl.auto_filter.ref
    assert area(gl) == f"$A$1:$G${last}", area(gl)
    assert gl.print_title_rows == "$1:$1", gl.print_title_rows
    assert gl.page_setup.orientation == "landscape", gl.page_setup.orientation
    assert str(gl.page_setup.paperSize) == "9", gl.page_setup.paperSize
    assert gl.sheet_properties.pageSetUpPr.fitToPage, "GL fit to page"
    assert gl.page_setup.fitToWidth in (1, None), gl.page_setup.fitToWidth
    assert gl.page_setup.fitToHeight == 0, gl.page_setup.fitToHeight
    assert gl.oddFooter.left.text == "Ledvik GL", gl.oddFooter.left.text
    assert gl.oddFooter.right.text == "Page &P of &N", gl.oddFooter.right.text
    assert not gl.sheet_view.showGridLines, "GL gridlines"
    assert not gl.sheet_view.tabSelected, "GL selected"
    assert gl.row_dimensions[1].height == 27, gl.row_dimensions[1].height
    widths = [gl.column_dimensions[c].width for c in "ABCDEFG"]
    # Stored widths carry the writer's cell padding; the character width is the whole part.
    assert [int(w) for w in widths] == [13, 16, 32, 52, 22, 20, 20], widths
    heading = [gl.cell(1, c).value for c in range(1, 8)]
    assert heading == ["Date", "Account code", "Account name", "Description", "Reference", "Debit", "Credit"], heading
    header = gl["A1"]
    assert header.font.name == "Aptos" and header.font.b and header.font.color.rgb.endswith("FFFFFF"), header.font
    assert header.fill.fill_type == "solid" and header.fill.fgColor.rgb.endswith("10243E"), header.fill
    assert header.border.bottom.style == "medium" and header.border.bottom.color.rgb.endswith("0F766E")
    assert header.alignment.vertical == "center"
    for row in range(2, last + 1):
        banded = row % 2 == 1
        for col in range(1, 8):
            cell = gl.cell(row, col)
            assert cell.font.name == "Aptos" and cell.font.color.rgb.endswith("10243E"), (row, col)
            if banded:
                assert cell.fill.fill_type == "solid" and cell.fill.fgColor.rgb.endswith("F2F7F7"), (row, col)
            else:
                assert cell.fill.fill_type is None, (row, col, cell.fill.fill_type)
            assert cell.alignment.vertical == "top", (row, col)
            if col >= 6:
                assert cell.number_format == "#,##0.00;(#,##0.00)", (row, col, cell.number_format)
                assert not cell.alignment.wrap_text
            else:
                assert cell.alignment.wrap_text, (row, col)

    cover = book["Cover"]
    assert cover.sheet_view.tabSelected, "Cover selected"
    assert cover.freeze_panes == "A2", cover.freeze_panes
    assert "A1:B1" in [str(r) for r in cover.merged_cells.ranges], cover.merged_cells.ranges
    assert area(cover) == "$A$1:$B$9", area(cover)
    assert cover.print_title_rows == "$1:$1", cover.print_title_rows
    assert cover.page_setup.orientation == "portrait", cover.page_setup.orientation
    assert cover.page_setup.fitToHeight in (1, None) and cover.page_setup.fitToWidth in (1, None)
    assert cover.oddFooter.left.text == "Ledvik cleaned general ledger", cover.oddFooter.left.text
    assert cover.row_dimensions[1].height == 24
    assert [int(cover.column_dimensions[c].width) for c in "AB"] == [28, 78]
    assert cover["A1"].font.sz == 16 and cover["A1"].font.b
    assert not cover.sheet_view.showGridLines

    for sheet in book.worksheets:
        assert sheet.sheet_state == "visible", sheet.title
        for row in sheet.iter_rows():
            for cell in row:
                assert cell.data_type != "f", (sheet.title, cell.coordinate)
    assert not book.defined_names or all(
        name.startswith("_xlnm.") for name in getattr(book.defined_names, "keys", lambda: [])()
    ), "user-defined names"
    print("ok")


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except AssertionError as failure:
        print("difference:", failure)
        sys.exit(1)
