#!/usr/bin/python3
"""Writes printed_ledger.xls, the legacy OLE (BIFF8) workbook the mapped
population tests read.

Run with Debian's python3 and python3-xlwt. The file is committed; rerun
this only to change it.

Sheets:
  GL         an account-sectioned report as accounting systems print it:
             title lines, an account heading per section with opening and
             closing balances, a wrapped description, a literal account
             total, a page break that repeats the column header, real date
             cells, numbers stored as numbers, and one unreadable amount.
  Ambiguous  a flat ledger whose text dates read either day-first or
             month-first.
  Dated      the same ledger with one date that only reads day-first.
"""
import datetime
import os

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

BOLD = xlwt.easyxf("font: bold on")
DATE = xlwt.easyxf(num_format_str="yyyy-mm-dd")
MONEY = xlwt.easyxf(num_format_str="#,##0.00")


def write_row(ws, row, values, style=None):
    for col, value in enumerate(values):
        if value is None:
            continue
        if isinstance(value, datetime.date):
            ws.write(row, col, value, DATE)
        elif isinstance(value, float):
            ws.write(row, col, value, MONEY)
        elif style is not None:
            ws.write(row, col, value, style)
        else:
            ws.write(row, col, value)


def sectioned(ws):
    header = ["Date", "Reference", "Description", "Debit", "Credit"]
    rows = [
        ["Acme Trading (Pty) Ltd"],
        ["General Ledger for the period 1 March 2024 to 28 February 2025"],
        [],
        header,
        ["1000 - Bank"],
        [None, None, "Opening balance", 1000.0],
        [datetime.date(2024, 3, 5), "INV1", "Sale to customer", 250.1],
        [None, None, "for the March invoices"],
        [datetime.date(2024, 3, 20), "PAY1", "Supplier payment", None, 100.2],
        [None, None, "Account total", 250.1, 100.2],
        [None, None, "Closing balance", 1149.9],
        ["Page 1 of 2"],
        header,
        ["4000 - Sales"],
        [None, None, "Opening balance", None, 500.0],
        [datetime.date(2024, 3, 5), "INV1", "Sale to customer", None, 250.1],
        [None, None, "Closing balance", None, 750.1],
        [datetime.date(2024, 3, 31), "ADJ", "Adjustment", "twelve"],
    ]
    for number, values in enumerate(rows):
        write_row(ws, number, values, BOLD if values is header else None)


def flat(ws, extra):
    rows = [
        ["Date", "Account code", "Account name", "Description", "Reference", "Debit", "Credit"],
        ["03/04/2025", 1000, "Bank", "Deposit", "R1", 100.0],
        ["03/04/2025", 4000, "Sales", "Deposit", "R1", None, 100.0],
    ] + extra
    for number, values in enumerate(rows):
        write_row(ws, number, values)


def main():
    wb = xlwt.Workbook()
    sectioned(wb.add_sheet("GL"))
    flat(wb.add_sheet("Ambiguous"), [])
    flat(wb.add_sheet("Dated"), [
        ["25/04/2025", 6000, "Bank charges", "Fee", "R2", 5.5],
        ["25/04/2025", 1000, "Bank", "Fee", "R2", None, 5.5],
    ])
    wb.save(os.path.join(HERE, "printed_ledger.xls"))


if __name__ == "__main__":
    main()
