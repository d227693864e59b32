#!/usr/bin/python3
"""Writes the small workbooks the reader's tests read.

Run with Debian's python3 (python3-openpyxl, python3-xlwt). When LibreOffice
is installed, the same ledger is also saved by LibreOffice as xlsx and xls
(with the formula results it computes). The files are committed; rerun this
only to change them.
"""
import datetime
import os
import shutil
import subprocess
import tempfile

import openpyxl
import xlwt
from openpyxl.styles import Font
from openpyxl.utils.datetime import CALENDAR_MAC_1904

HERE = os.path.dirname(os.path.abspath(__file__))


def ledger_xlsx(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Ledger"
    ws.append(["Date", "Account", "Amount", "Note", "Flag"])
    for cell in ws[1]:
        cell.font = Font(bold=True)
    ws.append([datetime.date(2024, 3, 31), "4000 Sales", 1234.56, "R&D <test>", True])
    ws.append([datetime.datetime(2024, 1, 1, 13, 30), "5000 Cost", 0.1 + 0.2, "", False])
    ws.append([datetime.date(1900, 2, 28), "6000 Rent", -250000, "long text " * 3, None])
    ws["C5"] = "=SUM(C2:C4)"
    ws["D5"] = "=C2*2+C3/4-1"
    ws["A6"] = "Merged heading"
    ws.merge_cells("A6:C6")
    ws["A7"] = "hidden row"
    ws.row_dimensions[7].hidden = True
    ws["E8"] = 1e-7
    ws.column_dimensions["E"].hidden = True
    ws["B9"] = 45000
    ws["B9"].number_format = "#,##0.00"
    ws["C9"] = 1.5
    ws["C9"].number_format = "[h]:mm:ss"
    ws.oddHeader.center.text = "Client ledger"
    ws.oddFooter.right.text = "Page &P of &N"
    notes = wb.create_sheet("Notes")
    notes["A1"] = "hidden sheet"
    notes.sheet_state = "hidden"
    secret = wb.create_sheet("Secret")
    secret["B2"] = 7
    secret.sheet_state = "veryHidden"
    wb.save(path)


def dates_1904_xlsx(path):
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Mac"
    ws["A1"] = datetime.date(2024, 3, 31)
    ws["A2"] = datetime.date(1904, 1, 1)
    wb.save(path)


def ledger_xls(path):
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Ledger")
    other = wb.add_sheet("Other")
    bold = xlwt.easyxf("font: bold on")
    date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for col, heading in enumerate(["Date", "Account", "Amount", "Note"]):
        ws.write(0, col, heading, bold)
    ws.write(1, 0, datetime.date(2024, 3, 31), date)
    ws.write(1, 1, "4000 Sales")
    ws.write(1, 2, 1234.56)
    ws.write(1, 3, True)
    ws.write(2, 0, datetime.date(2024, 1, 1), date)
    ws.write(2, 1, "5000 Cost")
    ws.write(2, 2, 250000)
    ws.write(2, 3, "R&D")
    ws.write(3, 2, xlwt.Formula("SUM(C2:C3)"))
    ws.write(4, 2, xlwt.Formula("SUBTOTAL(9,C2:C3)"))
    ws.write(5, 2, xlwt.Formula("C2*2+C3/4-1"))
    ws.write(6, 2, xlwt.Formula("Other!A1+$C$2"))
    ws.write_merge(7, 7, 0, 2, "Merged heading")
    ws.write(8, 0, "hidden row")
    ws.row(8).hidden = True
    ws.col(4).hidden = True
    ws.write(9, 4, -0.5)
    ws.header_str = b"&CClient ledger"
    ws.footer_str = b"&RPage &P"
    other.write(0, 0, 10)
    other.visibility = 1
    wb.save(path)


def libreoffice_copies(source_xlsx):
    soffice = shutil.which("soffice")
    if not soffice:
        print("LibreOffice not found; its fixtures are left as they are")
        return
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        for target, name in (("xlsx", "libreoffice_ledger.xlsx"), ("xls", "libreoffice_ledger.xls")):
            subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", target,
                            "--outdir", work, source_xlsx], check=True, capture_output=True)
            produced = os.path.join(work, os.path.splitext(os.path.basename(source_xlsx))[0] + "." + target)
            shutil.copyfile(produced, os.path.join(HERE, name))


if __name__ == "__main__":
    ledger_xlsx(os.path.join(HERE, "openpyxl_ledger.xlsx"))
    dates_1904_xlsx(os.path.join(HERE, "openpyxl_1904.xlsx"))
    ledger_xls(os.path.join(HERE, "xlwt_ledger.xls"))
    libreoffice_copies(os.path.join(HERE, "openpyxl_ledger.xlsx"))
