#!/usr/bin/python3
"""Writes, for each fidelity workbook, the cells that an independent reader
reads from it (python3-xlrd for xls, python3-openpyxl for xlsx) into
`<workbook>.cells`, one cell a line:

    sheet <TAB> row <TAB> column <TAB> kind <TAB> value

rows and columns from 0; kind one of text, number, date_time, boolean, error;
a number or date-time value as the shortest text of its double (a date-time
as its serial day number). The reader's tests compare their cells with these
files. A workbook an independent reader cannot open gets no file and is named
on standard error.
"""
import datetime
import os
import sys

import openpyxl
import xlrd
from openpyxl.utils.datetime import to_excel

HERE = os.path.dirname(os.path.abspath(__file__))
XLS = ["fidelity_values.xls", "embedded_chart.xls", "empty_page_header.xls", "short_shared_strings.xls"]
XLSX = ["fidelity_values.xlsx"]


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def xls_cells(path):
    book = xlrd.open_workbook(path)
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                kind = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date_time",
                        xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error"}.get(cell.ctype)
                if kind is None:
                    continue
                value = cell.value
                if kind in ("number", "date_time"):
                    value = repr(float(value))
                elif kind == "boolean":
                    value = "TRUE" if value else "FALSE"
                elif kind == "error":
                    value = xlrd.error_text_from_code[value]
                yield sheet.name, r, c, kind, value


def serial(value):
    if isinstance(value, datetime.datetime):
        return to_excel(value)
    if isinstance(value, datetime.time):
        return (value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6) / 86400
    if isinstance(value, datetime.timedelta):
        return value.total_seconds() / 86400
    return to_excel(value)


def xlsx_cells(path):
    book = openpyxl.load_workbook(path, data_only=True)
    for sheet in book.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                value = cell.value
                if value is None:
                    continue
                if isinstance(value, bool):
                    kind, value = "boolean", "TRUE" if value else "FALSE"
                elif isinstance(value, (int, float)):
                    kind, value = "number", repr(float(value))
                elif isinstance(value, (datetime.date, datetime.time, datetime.timedelta)):
                    kind, value = "date_time", repr(float(serial(value)))
                elif cell.data_type == "e":
                    kind = "error"
                else:
                    kind = "text"
                yield sheet.title, cell.row - 1, cell.column - 1, kind, value


if __name__ == "__main__":
    for names, read in ((XLS, xls_cells), (XLSX, xlsx_cells)):
        for name in names:
            try:
                lines = ["\t".join([escape(s), str(r), str(c), k, escape(str(v))]) for s, r, c, k, v in
                         read(os.path.join(HERE, name))]
            except Exception as error:  # the reader refuses the file
                print(f"{name}: {type(error).__name__}: {error}", file=sys.stderr)
                continue
            with open(os.path.join(HERE, name + ".cells"), "w", encoding="utf-8") as out:
                out.write("".join(line + "\n" for line in lines))
