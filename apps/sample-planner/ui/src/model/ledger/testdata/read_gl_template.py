"""Reads a GL template workbook with openpyxl, as a spreadsheet program
would, and prints what a user would see of it as one JSON object."""

import json
import sys

import openpyxl


def colour(value):
    return None if value is None else value.rgb


def widths(sheet):
    """Columns A to G; a dimension may stand for a run of equal columns."""
    found = {}
    for dimension in sheet.column_dimensions.values():
        for index in range(dimension.min or 0, (dimension.max or 0) + 1):
            found[index] = dimension.width
    return [found.get(index) for index in range(1, 8)]


def described(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    headings = []
    for cell in sheet[1]:
        headings.append({
            "value": cell.value,
            "bold": bool(cell.font.b),
            "font": colour(cell.font.color),
            "fill": cell.fill.fill_type,
            "fillColour": colour(cell.fill.fgColor),
            "border": cell.border.bottom.style,
            "borderColour": colour(cell.border.bottom.color),
        })
    note = sheet["A2"]
    pale = []
    for row in sheet.iter_rows(min_row=3, max_row=13, max_col=7):
        pale.append([colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None for c in row])
    formulas = [c.coordinate for row in sheet.iter_rows() for c in row if c.data_type == "f"]
    return {
        "sheets": book.sheetnames,
        "creator": book.properties.creator,
        "headings": headings,
        "note": {"value": note.value, "italic": bool(note.font.i), "size": note.font.sz},
        "merged": [str(r) for r in sheet.merged_cells.ranges],
        "widths": widths(sheet),
        "formats": {ref: sheet[ref].number_format for ref in ("A3", "F3", "G12")},
        "pale": pale,
        "formulas": formulas,
    }


if __name__ == "__main__":
    print(json.dumps(described(sys.argv[1])))
