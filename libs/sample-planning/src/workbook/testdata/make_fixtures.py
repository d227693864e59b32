#!/usr/bin/python3
"""Writes the small source workbooks the planner's workbook tests read.

Run with Debian's python3 (python3-openpyxl, python3-xlwt). The files are
committed; rerun this only to change them.
"""
import datetime
import os
import shutil
import tempfile
import zipfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def cells_xlsx(path):
    """Values only in C5:D9, a formula (no stored result) in F20, and sheets
    of every visibility."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Ledger"
    ws["C5"] = "Account"
    ws["D5"] = "Amount"
    ws["C6"] = "4000 Sales"
    ws["D6"] = 0.1 + 0.2
    ws["C7"] = datetime.date(2024, 1, 1)
    ws["D7"] = 4.35 * 100
    ws["C8"] = True
    ws["D8"] = "#N/A"
    ws["C9"] = -42
    ws["D9"] = 1 / 3
    ws["F20"] = "=SUM(D6:D9)"
    notes = wb.create_sheet("Notes")
    notes["A1"] = "hidden"
    notes.sheet_state = "hidden"
    secret = wb.create_sheet("Secret")
    secret["B2"] = 7
    secret.sheet_state = "veryHidden"
    wb.save(path)


def sheets_xlsx(path, names, hidden=()):
    wb = openpyxl.Workbook()
    first = True
    for name in names:
        ws = wb.active if first else wb.create_sheet(name)
        ws.title = name
        ws["A1"] = "Date"
        if name in hidden:
            ws.sheet_state = "hidden"
        first = False
    wb.save(path)


def numeric_heading_xlsx(path):
    """A Debit heading whose cell is typed as a number."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "GL"
    ws["A1"] = "Date"
    ws["B1"] = "DEBITHEADING"
    ws["C1"] = "Credit"
    ws["B2"] = 10
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.xlsx")
        wb.save(plain)
        with zipfile.ZipFile(plain) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
            sheet = src.read("xl/worksheets/sheet1.xml").decode()
            sheet = sheet.replace('<c r="B1" t="inlineStr"><is><t>DEBITHEADING</t></is></c>',
                                  '<c r="B1" t="n"><v>Debit</v></c>')
            assert "<v>Debit</v>" in sheet, sheet
            for item in src.infolist():
                data = src.read(item.filename)
                if item.filename == "xl/worksheets/sheet1.xml":
                    data = sheet.encode()
                dst.writestr(item, data)


def tb_xls(path):
    wb = xlwt.Workbook()
    ws = wb.add_sheet("TB")
    ws.write(0, 0, "Account")
    ws.write(0, 1, "Balance")
    ws.write(1, 0, "1000 Bank")
    ws.write(1, 1, 1500.5)
    ws.write(2, 0, "2000 Loan")
    ws.write(2, 1, -250)
    ws.write(3, 0, "Date")
    ws.write(3, 1, datetime.date(2024, 3, 31), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    wb.save(path)


def main():
    cells_xlsx(os.path.join(HERE, "cells.xlsx"))
    sheets_xlsx(os.path.join(HERE, "reserved_all.xlsx"),
                ["GL", "Source amount basis", "Source date basis", "_ledvik_signed_source"],
                hidden=("_ledvik_signed_source",))
    sheets_xlsx(os.path.join(HERE, "reserved_date_first.xlsx"), ["GL", "Source date basis", "Source amount basis"])
    sheets_xlsx(os.path.join(HERE, "near_reserved.xlsx"), ["GL", "source amount basis", "Source amount basis "])
    numeric_heading_xlsx(os.path.join(HERE, "numeric_heading.xlsx"))
    tb_xls(os.path.join(HERE, "tb.xls"))


if __name__ == "__main__":
    main()
