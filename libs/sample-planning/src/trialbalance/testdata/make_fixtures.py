#!/usr/bin/python3
"""Writes the client trial balances the trial-balance reading tests read.

Run with Debian's python3 (python3-openpyxl) and LibreOffice (soffice). The
files are committed; rerun this only to change them.
"""
import os
import shutil
import subprocess
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

FX_PROVIDER = "XE.com"  # the rate provider named in the footer sentence
FX_SENTENCE = ("[FX] Exchange rates used to convert foreign currency into ZAR are shown below. "
               "Rates are provided by " + FX_PROVIDER + " unless otherwise stated.")
assert len(FX_SENTENCE.encode()) == 132


def openpyxl_debit_credit(path):
    """A final trial balance in debit and credit columns: a dormant account
    without amounts, a net profit line and the balanced grand total."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "TB"
    ws.append(["Ledvik Traders (Pty) Ltd"])
    ws.append(["Trial balance"])
    ws.append([])
    ws.append(["Code", "Account name", "Closing debit 28 Feb 2025", "Closing credit 28 Feb 2025"])
    ws.append(["1000", "Bank", 12500.55, None])
    ws.append(["1100", "Trade debtors", 4300, None])
    ws.append(["1200", "Dormant account", None, None])
    ws.append(["2000", "Trade creditors", None, 3100.25])
    ws.append(["4000", "Sales", None, 48000])
    ws.append(["5000", "Cost of sales", 29000, None])
    ws.append(["6000", "Bank charges", 299.70, None])
    ws.append([None, "Net profit for the year", 5000, None])
    ws.append([None, None, 51100.25, 51100.25])
    ws.column_dimensions["B"].width = 30
    wb.save(path)


def libreoffice_with_footer(path):
    """A trial balance with a comparative, its total and an FX footer, typed
    as CSV and saved as xlsx by LibreOffice (quoted fields kept as text)."""
    rows = [
        ['"Trial balance as at 28 February 2025"'],
        ['"Code"', '"Account name"', '"Closing 28 Feb 2025"', '"Closing 29 Feb 2024"'],
        ['"1000"', '"Bank USD"', "18234.50", "15000"],
        ['"2000"', '"Loan"', "-8234.5", "-5000"],
        ['"3000"', '"Capital"', "-10000", "-10000"],
        ['"Total"', "", "0", "0"],
        ['"' + FX_SENTENCE + '"'],
        ['"28 Feb 2025"'],
        ['"18.2345 USD (United States Dollar)"'],
    ]
    work = tempfile.mkdtemp()
    try:
        csv = os.path.join(work, "libreoffice_tb.csv")
        with open(csv, "w", encoding="utf-8") as out:
            for row in rows:
                out.write(",".join(row) + "\n")
        subprocess.run(["soffice", "--headless", "--infilter=CSV:44,34,76,1,,1033,true,false",
                        "--convert-to", "xlsx", "--outdir", work, csv],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=work))
        shutil.copy(os.path.join(work, "libreoffice_tb.xlsx"), path)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    openpyxl_debit_credit(os.path.join(HERE, "openpyxl_tb.xlsx"))
    libreoffice_with_footer(os.path.join(HERE, "libreoffice_tb.xlsx"))
