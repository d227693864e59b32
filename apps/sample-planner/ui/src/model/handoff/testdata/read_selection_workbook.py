"""Reads a selection working paper with openpyxl, as a spreadsheet program
would, and prints what it holds as one JSON object: per sheet its panes,
filter, print set-up, footer, tab colour, formula cells and every value."""

import datetime
import json
import sys

import openpyxl


def plain(value):
    if isinstance(value, (datetime.datetime, datetime.date)):
        return value.isoformat()
    return value


def footer(sheet):
    parts = []
    for part in (sheet.oddFooter.left, sheet.oddFooter.center, sheet.oddFooter.right):
        if part.text:
            parts.append(part.text)
    return " ".join(parts)


def area(sheet):
    found = sheet.print_area
    if isinstance(found, (list, tuple)):
        return ",".join(found)
    return found


def tab(sheet):
    colour = sheet.sheet_properties.tabColor
    return None if colour is None else colour.rgb


def described(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        formats = {}
        formulas = []
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                if cell.data_type == "f":
                    formulas.append(cell.coordinate)
                cells[cell.coordinate] = plain(cell.value)
                formats[cell.coordinate] = cell.number_format
        setup = sheet.page_setup
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "printRows": sheet.print_title_rows,
            "printCols": sheet.print_title_cols,
            "printArea": area(sheet),
            "orientation": setup.orientation,
            "paper": setup.paperSize,
            "fitWidth": setup.fitToWidth,
            "footer": footer(sheet),
            "tab": tab(sheet),
            "gridLines": sheet.sheet_view.showGridLines,
            "merged": sorted(str(r) for r in sheet.merged_cells.ranges),
            "formulas": formulas,
            "cells": cells,
            "formats": formats,
        })
    props = book.properties
    return {
        "sheets": sheets,
        "creator": props.creator,
        "title": props.title,
        "subject": props.subject,
        "description": props.description,
    }


if __name__ == "__main__":
    print(json.dumps(described(sys.argv[1])))
