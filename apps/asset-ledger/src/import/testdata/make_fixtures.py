#!/usr/bin/python3
"""Writes the small workbooks the import commands' tests read.

Run with Debian's python3 (python3-openpyxl). The files are committed; rerun
this only to change them.
"""
import datetime
import os
import shutil
import zipfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))


def asset_tabs(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Computer Equipment"
    ws.append(["Reference/Code", "Description", "Purchase Date (YYYY-MM-DD)", "Cost"])
    ws.append(["C-1", "Laptop", datetime.datetime(2024, 3, 31, 14, 45), 1500])
    ws.append(["C-2", "Server", datetime.date(2023, 7, 1), 2500.5])
    ws["A5"] = "Total"
    ws.merge_cells("A5:C5")
    notes = wb.create_sheet("Instructions")
    notes["A1"] = "Guidance only"
    notes.sheet_state = "hidden"
    wb.save(path)
    # Spreadsheet programs may store a number in exponent form; openpyxl
    # writes 1500 plainly, so the stored text is put back as such a program
    # would write it.
    stored_as_exponent(path, "xl/worksheets/sheet1.xml", "<v>1500</v>", "<v>1.50E+3</v>")


def stored_as_exponent(path, entry, plain, written):
    scratch = path + ".tmp"
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(scratch, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == entry:
                assert plain.encode() in data
                data = data.replace(plain.encode(), written.encode())
            out.writestr(item, data)
    shutil.move(scratch, path)


asset_tabs(os.path.join(HERE, "asset_tabs.xlsx"))
