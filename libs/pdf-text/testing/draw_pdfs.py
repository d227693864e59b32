#!/usr/bin/python3
"""Draws the PDFs the text reader's tests, benchmark and fuzz seeds use.

    draw_pdfs.py two-lines OUT        two lines of words on an A4 page
    draw_pdfs.py encrypted OUT        the same, opened only with a password
    draw_pdfs.py return OUT           a one-page VAT201-like return
    draw_pdfs.py label-last OUT       the same return with every box line drawn
                                      box, amount, "R" and then its label, the
                                      label standing at the left of the page
    draw_pdfs.py pages OUT COUNT      COUNT A4 pages of box lines
"""
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.pdfencrypt import StandardEncryption
from reportlab.pdfgen import canvas


def two_lines(pdf):
    pdf.setFont("Helvetica", 12)
    pdf.drawString(72, 760, "VAT201 Tax Period")
    pdf.drawString(72, 700, "Box 13 1234.56 R")
    pdf.showPage()


RETURN_LINES = [
    "VAT201 Declaration",
    "Tax Period (CCYYMM) 202506",
    "VAT Reg No. 4123456789",
    "1 11 500.00 R Standard rate supplies",
    "4 1 500.00 R Output tax",
    "13 1 500.00 R Total output tax",
    "14 200.00 R Capital goods",
    "15 300.00 R Other goods",
    "19 500.00 R Total input tax",
    "20 1 000.00 R Payable",
    "38 1 000.00 R Total payable",
]


def vat_return(pdf):
    pdf.setFont("Helvetica", 11)
    y = 790
    for line in RETURN_LINES:
        pdf.drawString(60, y, line)
        y -= 20
    pdf.showPage()


LABEL_LAST_LINES = [
    ("1", "1 587 000.00", "Standard rate (excluding capital goods)"),
    ("4", "207 000.00", "Output tax"),
    ("13", "207 000.00", "Total output tax"),
    ("14", "42 000.00", "Capital goods"),
    ("15", "98 000.00", "Other goods and services"),
    ("19", "140 000.00", "Total input tax"),
    ("20", "67 000.00", "VAT payable"),
    ("38", "67 000.00", "Total amount payable"),
]


def label_last(pdf):
    pdf.setFont("Helvetica", 11)
    pdf.drawString(60, 790, "VAT201 Declaration")
    pdf.drawString(60, 770, "Tax Period (CCYYMM) 202506")
    pdf.drawString(60, 750, "VAT Reg No. 4123456789")
    y = 720
    for box, amount, label in LABEL_LAST_LINES:
        pdf.drawRightString(330, y, box)
        pdf.drawRightString(460, y, amount)
        pdf.drawString(466, y, "R")
        pdf.drawString(60, y, label)
        y -= 20
    pdf.showPage()


def pages(pdf, count):
    for number in range(count):
        pdf.setFont("Helvetica", 10)
        y = 800
        for line in range(45):
            pdf.drawString(50, y, f"Page {number + 1} line {line + 1} 19 {line * 37 + number}.{line % 100:02d} R Input tax")
            y -= 16
        pdf.showPage()


def main():
    kind, out = sys.argv[1], sys.argv[2]
    encrypt = StandardEncryption("secret", ownerPassword="owner") if kind == "encrypted" else None
    pdf = canvas.Canvas(out, pagesize=A4, encrypt=encrypt, invariant=1)
    if kind in ("two-lines", "encrypted"):
        two_lines(pdf)
    elif kind == "return":
        vat_return(pdf)
    elif kind == "label-last":
        label_last(pdf)
    elif kind == "pages":
        pages(pdf, int(sys.argv[3]))
    else:
        sys.exit(f"unknown kind {kind}")
    pdf.save()


if __name__ == "__main__":
    main()
