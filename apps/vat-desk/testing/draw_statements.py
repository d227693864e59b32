#!/usr/bin/python3
"""Draws the VATSA statements the statement reader's tests read, at the
table's column places on A4: Helvetica 8, the table's rows in Helvetica 7
(at 8 the longest balance description would run past its column).

    draw_statements.py short OUT      a two-page statement that passes every check
    draw_statements.py complex OUT    the same table over a continuation page
    draw_statements.py scanned OUT    two pages with no text, only a drawn box
    draw_statements.py no-unallocated OUT
                                      the short statement without its
                                      "Unallocated payments excluded" line
    draw_statements.py month-13 OUT   the short statement with its VAT group
                                      closed under tax period 202513
    draw_statements.py misc-adj OUT   the short statement with its second
                                      movement described "MISC ADJ", a word
                                      no description rule knows
"""
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

# Right edges of the amount columns: value, tax, penalty, interest, balance.
AMOUNT_RIGHTS = (310, 370, 430, 490, 552)

ROWS = [
    ("2025/03/10", "V1234001", "RETURN FOR PERIOD", ("1 000.00", "1 000.00", "0.00", "0.00", "1 500.00")),
    (None, None, "202502 AMENDED", None),
    ("2025/03/20", "V1234002", "RETURN FOR PERIOD 202502", ("1 000.00", "1 000.00", "0.00", "0.00", "2 500.00")),
    (None, None, "VAT BALANCE : TAX PERIOD 202502", ("", "2 000.00", "0.00", "0.00", "2 500.00")),
    (None, None, "CUMULATIVE BALANCE", ("", "2 000.00", "0.00", "0.00", "2 500.00")),
]


def header(pdf, page, pages):
    pdf.setFont("Helvetica", 8)
    pdf.drawString(40, 800, "SARS VATSA Statement of Account")
    pdf.drawString(40, 785, "Date : 2025/04/05")
    pdf.drawString(40, 770, "Statement period : 2025/03/01 to 2025/03/31")
    pdf.drawString(40, 755, "VAT registration number : 4123456789")
    pdf.drawString(40, 740, "TRANSACTION YEAR 2025")
    pdf.drawString(480, 40, f"Page {page} of {pages}")


def headings(pdf, y):
    pdf.drawString(40, y, "Transaction details")
    y -= 15
    for x, text in ((15, "Date"), (75, "Reference"), (135, "Description"), (260, "Transaction value"),
                    (345, "Tax"), (400, "Penalty"), (455, "Interest"), (505, "Account balance")):
        pdf.drawString(x, y, text)
    return y


def row(pdf, y, date, reference, description, amounts):
    pdf.setFont("Helvetica", 7)
    if date:
        pdf.drawString(15, y, date)
    if reference:
        pdf.drawString(75, y, reference)
    pdf.drawString(135, y, description)
    for right, text in zip(AMOUNT_RIGHTS, amounts or ()):
        if text:
            pdf.drawRightString(right, y, text)
    pdf.setFont("Helvetica", 8)


def closing_sections(pdf, y, unallocated=True):
    if unallocated:
        pdf.drawString(40, y, "Unallocated payments excluded")
        pdf.drawRightString(552, y, "0.00")
    y -= 30
    pdf.drawString(40, y, "Current 30 days 60 days 90 days 120+ days Total")
    for i, text in enumerate(("0.00", "0.00", "0.00", "0.00", "2 500.00", "2 500.00")):
        pdf.drawRightString(120 + i * 80, y - 12, text)
    pdf.drawString(40, 120, "Transaction allocation information")


def general_information(pdf, page, pages):
    pdf.setFont("Helvetica", 8)
    pdf.drawString(40, 800, "General information about your statement of account")
    pdf.drawString(40, 780, "Payments are allocated to the oldest debt first.")
    pdf.drawString(480, 40, f"Page {page} of {pages}")
    pdf.showPage()


def statement(pdf, split, unallocated=True, rows=ROWS):
    pages = 3 if split else 2
    header(pdf, 1, pages)
    headings(pdf, 700)
    # The wrapped description's second line lies 10 below its first.
    ys = [670, 660, 646, 632, 618]
    first_rows = rows[:2] if split else rows
    for y, r in zip(ys, first_rows):
        row(pdf, y, *r)
    if not split:
        closing_sections(pdf, 588, unallocated)
    else:
        pdf.drawString(40, 120, "Transaction allocation information")
    pdf.showPage()
    if split:
        pdf.setFont("Helvetica", 8)
        y = 780
        for r in rows[2:]:
            row(pdf, y, *r)
            y -= 14
        closing_sections(pdf, y - 16, unallocated)
        pdf.drawString(480, 40, f"Page 2 of {pages}")
        pdf.showPage()
    general_information(pdf, pages, pages)


def scanned(pdf):
    for _ in range(2):
        pdf.rect(40, 400, 500, 400, fill=1)
        pdf.showPage()


def main():
    kind, out = sys.argv[1], sys.argv[2]
    pdf = canvas.Canvas(out, pagesize=A4, invariant=1)
    if kind == "short":
        statement(pdf, split=False)
    elif kind == "complex":
        statement(pdf, split=True)
    elif kind == "no-unallocated":
        statement(pdf, split=False, unallocated=False)
    elif kind == "month-13":
        statement(pdf, split=False, rows=[
            (date, reference, description.replace("TAX PERIOD 202502", "TAX PERIOD 202513"), amounts)
            for date, reference, description, amounts in ROWS])
    elif kind == "misc-adj":
        statement(pdf, split=False, rows=[
            (date, reference, "MISC ADJ" if reference == "V1234002" else description, amounts)
            for date, reference, description, amounts in ROWS])
    elif kind == "scanned":
        scanned(pdf)
    else:
        sys.exit(f"unknown kind {kind}")
    pdf.save()


if __name__ == "__main__":
    main()
