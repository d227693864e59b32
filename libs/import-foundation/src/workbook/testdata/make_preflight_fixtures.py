#!/usr/bin/python3
"""Writes the small registers the page grid's facts tests read.

Run with Debian's python3 (python3-openpyxl, python3-xlwt). The files are
committed; rerun this only to change them.
"""
import datetime
import os
import shutil
import subprocess
import tempfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["Asset code", "Description", "Purchase date", "Cost", "Acc dep"]


def register_rows(count):
    return [["FA%03d" % n, "Asset number %d" % n, datetime.date(2020, 1 + n % 12, 1 + n % 28), 1000 * n + 250, 10 * n]
            for n in range(1, count + 1)]


def gapped_register_xlsx(path):
    """A register in rows 1 to 40, a stray block at rows 2,045 to 2,050, a
    hidden notes sheet and a sheet holding only a stated extent."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Register"
    ws.append(HEADER)
    for row in register_rows(39):
        ws.append(row)
    for r in range(2045, 2051):
        ws.cell(row=r, column=1, value="stray %d" % r)
        ws.cell(row=r, column=4, value=r)
    notes = wb.create_sheet("Notes")
    notes["A1"] = "Read me first"
    notes.sheet_state = "hidden"
    wb.create_sheet("Blank")
    wb.save(path)


def register_pair(xlsx_path, xls_path):
    """One register as xlsx and as xls, 60 rows, and a second sheet."""
    rows = [HEADER] + register_rows(59)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Computers"
    for row in rows:
        ws.append(row)
    for cell in ws["C"][1:]:
        cell.number_format = "yyyy-mm-dd"
    other = wb.create_sheet("Summary")
    other["A1"] = "Total"
    other["B1"] = 12345
    wb.save(xlsx_path)

    book = xlwt.Workbook()
    sheet = book.add_sheet("Computers")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if isinstance(value, datetime.date):
                sheet.write(r, c, value, date_style)
            else:
                sheet.write(r, c, value)
    summary = book.add_sheet("Summary")
    summary.write(0, 0, "Total")
    summary.write(0, 1, 12345)
    book.save(xls_path)


def libreoffice_copy(source_xlsx, name):
    """The same workbook saved by LibreOffice, which keeps texts as shared strings."""
    soffice = shutil.which("soffice")
    if not soffice:
        print("LibreOffice not found; its fixture is left as it is")
        return
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "xlsx",
                        "--outdir", work, source_xlsx], check=True, capture_output=True)
        shutil.copyfile(os.path.join(work, os.path.basename(source_xlsx)), os.path.join(HERE, name))


if __name__ == "__main__":
    gapped_register_xlsx(os.path.join(HERE, "preflight_gapped.xlsx"))
    register_pair(os.path.join(HERE, "preflight_register.xlsx"), os.path.join(HERE, "preflight_register.xls"))
    libreoffice_copy(os.path.join(HERE, "preflight_gapped.xlsx"), "preflight_gapped_libreoffice.xlsx")
