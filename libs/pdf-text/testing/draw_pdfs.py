#!/usr/bin/python3
"""Draws the PDFs the text reader's tests, benchmark and fuzz seeds use.

    draw_pdfs.py two-lines OUT        two lines of words on an A4 page
    draw_pdfs.py encrypted OUT        the same, opened only with a password
    draw_pdfs.py return OUT           a one-page VAT201-like return
    draw_pdfs.py return-declared OUT  the same return with its declaration date
                                      and payment reference
    draw_pdfs.py label-last OUT       the same return with every box line drawn
                                      box, amount, "R" and then its label, the
                                      label standing at the left of the page
    draw_pdfs.py label-last-r-left OUT  the same, the box at x 380, the amount
                                      ending at 540, the "R" drawn after the
                                      amount but standing at 400, to its left,
                                      then the label at 40
    draw_pdfs.py pages OUT COUNT      COUNT A4 pages of box lines
    draw_pdfs.py drawn-NAME OUT       a return whose every box line is drawn piece
                                      by piece (box, the amount's digit groups
                                      each at its own place, "R", label), as
                                      exporters write them; NAME is one of
                                      DRAWN_RETURNS below
    draw_pdfs.py sealed OUT           a line of words, encrypted (RC4) with an empty
                                      user password, as files that open without
                                      one but carry an owner's restrictions are
    draw_pdfs.py sealed-bomb OUT      the same, its page's content 200 MB of blanks
                                      deflated and then encrypted
    draw_pdfs.py inline-image OUT     a small grey picture drawn inline, then words
"""
import hashlib
import struct
import sys
import zlib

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


def vat_return(pdf, lines=RETURN_LINES):
    pdf.setFont("Helvetica", 11)
    y = 790
    for line in lines:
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


def label_last(pdf, margin=60, box_at=330, box_right=True, amount_right=460, r_at=466):
    """Each box line drawn box, amount, "R" and then its label at the margin."""
    pdf.setFont("Helvetica", 11)
    pdf.drawString(margin, 790, "VAT201 Declaration")
    pdf.drawString(margin, 770, "Tax Period (CCYYMM) 202506")
    pdf.drawString(margin, 750, "VAT Reg No. 4123456789")
    y = 720
    for box, amount, label in LABEL_LAST_LINES:
        if box_right:
            pdf.drawRightString(box_at, y, box)
        else:
            pdf.drawString(box_at, y, box)
        pdf.drawRightString(amount_right, y, amount)
        pdf.drawString(r_at, y, "R")
        pdf.drawString(margin, y, label)
        y -= 20
    pdf.showPage()


# Returns drawn piece by piece. Each box line stands as "1 115 000.00 R
# Standard rate supplies": the box at 60, the amount ending at 180, "R" at 186
# and the label at 196; what varies is the order the pieces are written in
# and how an amount's digit groups are parted.
#   groups   "left" (written in reading order) or "right" (the last group first)
#   r_first  "R" written before the amount's groups
#   nbsp     each group but the last written with a no-break space after it,
#            not parted by a gap
#   glyphs   each character of an amount written on its own
#   columns  the boxes from 14 on in a second column (its box at 305), written
#            after the whole first column, whose box stands at 30
#   right    boxes written with their groups right to left while the rest
#            are written in reading order
#   shown    boxes whose figure the page itself shows as given, its groups
#            out of their order

def _boxes(*pairs):
    return list(pairs)


THOUSANDS = _boxes(
    ("1", "115 000.00", "Standard rate supplies"), ("1A", "23 000.00", "Capital goods supplied"),
    ("2", "40 000.00", "Zero rated supplies"), ("2A", "60 000.00", "Exported goods"),
    ("3", "10 000.00", "Exempt supplies"), ("4", "15 000.00", "Output tax"),
    ("4A", "3 000.00", "Output tax on capital goods"), ("12", "2 000.00", "Imported services"),
    ("13", "20 000.00", "Total output tax"), ("14", "6 000.00", "Capital goods"),
    ("15", "7 000.00", "Other goods"), ("18", "1 000.00", "Other adjustments"),
    ("19", "14 000.00", "Total input tax"), ("20", "6 000.00", "VAT payable"),
    ("38", "6 000.00", "Total payable"))

LARGE_OUTSIDE = _boxes(
    ("1", "920.00", "Standard rate supplies"), ("2", "980 500.00", "Zero rated supplies"),
    ("2A", "1 250 000.00", "Exported goods"), ("3", "2 400 000.00", "Exempt supplies"),
    ("4", "120.00", "Output tax"), ("13", "120.00", "Total output tax"),
    ("14", "50.00", "Capital goods"), ("15", "30.00", "Other goods"),
    ("19", "80.00", "Total input tax"), ("20", "40.00", "VAT payable"), ("38", "40.00", "Total payable"))

NIL_OUTPUT = _boxes(
    ("1", "0.00", "Standard rate supplies"), ("2", "350 000.00", "Zero rated supplies"),
    ("2A", "1 250 000.00", "Exported goods"), ("3", "96 000.00", "Exempt supplies"),
    ("4", "0.00", "Output tax"), ("13", "0.00", "Total output tax"),
    ("14", "0.00", "Capital goods"), ("15", "600.00", "Other goods"), ("17", "150.00", "Bad debts"),
    ("19", "750.00", "Total input tax"), ("20", "-750.00", "VAT refundable"), ("38", "-750.00", "Total refundable"))

BOX_38 = _boxes(
    ("1", "690 000.00", "Standard rate supplies"), ("4", "90 000.00", "Output tax"),
    ("13", "90 000.00", "Total output tax"), ("14", "3 816.87", "Capital goods"),
    ("15", "5 000.00", "Other goods"), ("19", "8 816.87", "Total input tax"),
    ("20", "81 183.13", "VAT payable"), ("38", "81 183.13", "Total payable"))

DRAWN_RETURNS = {
    "right-to-left": dict(boxes=THOUSANDS, groups="right"),
    "r-first": dict(boxes=THOUSANDS, groups="right", r_first=True),
    "nbsp": dict(boxes=THOUSANDS, groups="right", nbsp=True),
    "nbsp-r-first": dict(boxes=THOUSANDS, groups="right", nbsp=True, r_first=True),
    "glyphs": dict(boxes=THOUSANDS, groups="right", glyphs=True),
    "large-outside": dict(boxes=LARGE_OUTSIDE, groups="right"),
    "nil-output": dict(boxes=NIL_OUTPUT, groups="right"),
    "box-38": dict(boxes=BOX_38, right={"38"}),
    "two-columns": dict(boxes=THOUSANDS, groups="right", columns=True),
    "two-columns-in-order": dict(boxes=THOUSANDS, columns=True),
    "in-order": dict(boxes=THOUSANDS),
    "box-2a-shown": dict(boxes=LARGE_OUTSIDE, shown={"2A": "250 000.00 1"}),
    "box-38-shown": dict(boxes=BOX_38, shown={"38": "183.13 81"}),
}


def drawn_return(pdf, boxes, groups="left", r_first=False, nbsp=False, glyphs=False, columns=False, right=(), shown=None):
    size = 11
    pdf.setFont("Helvetica", size)
    pdf.drawString(60, 790, "VAT201 Declaration")
    pdf.drawString(60, 770, "Tax Period (CCYYMM) 202506")
    pdf.drawString(60, 750, "VAT Reg No. 4123456789")
    first = [b for b in boxes if not columns or not b[0].startswith(("14", "15", "16", "17", "18", "19", "20", "38"))]
    second = [b for b in boxes if b not in first]
    for column, lines in ((0, first), (1, second)):
        y = 720
        left = (30 + column * 275) if columns else 60
        for box, amount, label in lines:
            printed = (shown or {}).get(box, amount)
            width = lambda text: pdf.stringWidth(text, "Helvetica", size)
            end = left + 120
            parts = printed.split(" ")
            pieces = []  # (x, text) in reading order
            at = end - width(printed)
            for i, part in enumerate(parts):
                last = i == len(parts) - 1
                text = part + ("" if last or not nbsp else "\u00a0")
                if glyphs:
                    pieces += [(at + width(text[:n]), c) for n, c in enumerate(text)]
                else:
                    pieces.append((at, text))
                at += width(part + ("" if last else " "))
            if groups == "right" or box in right:
                pieces.reverse()
            pdf.drawString(left, y, box)
            if r_first:
                pdf.drawString(end + 6, y, "R")
            for x, text in pieces:
                pdf.drawString(x, y, text)
            if not r_first:
                pdf.drawString(end + 6, y, "R")
            pdf.drawString(end + 16, y, label)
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


# ---- Files written by hand: encryption and inline pictures ------------------

PASSWORD_PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")
FILE_ID = bytes(range(16))


def rc4(key, data):
    box = list(range(256))
    j = 0
    for i in range(256):
        j = (j + box[i] + key[i % len(key)]) % 256
        box[i], box[j] = box[j], box[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) % 256
        j = (j + box[i]) % 256
        box[i], box[j] = box[j], box[i]
        out[n] = byte ^ box[(box[i] + box[j]) % 256]
    return bytes(out)


class Rc4Lock:
    """The standard security handler, revision 2 (40-bit RC4), empty user password."""

    def __init__(self):
        self.permissions = -4
        self.owner = rc4(hashlib.md5(b"owner" + PASSWORD_PAD[:27]).digest()[:5], PASSWORD_PAD)
        self.key = hashlib.md5(PASSWORD_PAD + self.owner + struct.pack("<i", self.permissions) + FILE_ID).digest()[:5]
        self.user = rc4(self.key, PASSWORD_PAD)

    def seal(self, number, data):
        object_key = hashlib.md5(self.key + number.to_bytes(3, "little") + (0).to_bytes(2, "little")).digest()[:10]
        return rc4(object_key, data)

    def dictionary(self):
        return b"<< /Filter /Standard /V 1 /R 2 /O <" + self.owner.hex().encode() + b"> /U <" + \
            self.user.hex().encode() + b"> /P " + str(self.permissions).encode() + b" >>"


def deflated_chunks(chunks):
    packer = zlib.compressobj(9)
    out = b"".join(packer.compress(chunk) for chunk in chunks)
    return out + packer.flush()


def hand_written(out, content, deflate, lock=None):
    """One A4 page whose content is `content` (bytes or an iterable of them)."""
    chunks = [content] if isinstance(content, bytes) else content
    data = deflated_chunks(chunks) if deflate else b"".join(chunks)
    if lock:
        data = lock.seal(4, data)
    filters = b"/Filter /FlateDecode " if deflate else b""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        b"/Resources << /Font << /F1 6 0 R >> >> >>",
        b"<< " + filters + b"/Length " + str(len(data)).encode() + b" >>\nstream\n" + data + b"\nendstream",
        lock.dictionary() if lock else b"<< >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    pdf = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(pdf))
        pdf += str(number).encode() + b" 0 obj\n" + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 " + str(len(objects) + 1).encode() + b"\n0000000000 65535 f \n"
    for offset in offsets:
        pdf += b"%010d 00000 n \n" % offset
    encrypt = b"/Encrypt 5 0 R " if lock else b""
    pdf += b"trailer\n<< /Size " + str(len(objects) + 1).encode() + b" /Root 1 0 R " + encrypt + \
        b"/ID [<" + FILE_ID.hex().encode() + b"> <" + FILE_ID.hex().encode() + b">] >>\n"
    pdf += b"startxref\n" + str(xref).encode() + b"\n%%EOF\n"
    with open(out, "wb") as f:
        f.write(pdf)


WORDS = b"BT /F1 12 Tf 72 700 Td (Sealed weekly sheet) Tj ET\n"


def hand_written_kind(kind, out):
    if kind == "sealed":
        hand_written(out, WORDS, True, Rc4Lock())
    elif kind == "sealed-bomb":
        blanks = b" " * (1 << 20)
        hand_written(out, [WORDS] + [blanks] * 200, True, Rc4Lock())
    elif kind == "inline-image":
        picture = b"q 20 0 0 20 72 740 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x40\x80\xff EI Q\n"
        hand_written(out, picture + b"BT /F1 12 Tf 72 700 Td (After the picture) Tj ET\n", False)
    else:
        return False
    return True


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if hand_written_kind(kind, out):
        return
    encrypt = StandardEncryption("secret", ownerPassword="owner") if kind == "encrypted" else None
    pdf = canvas.Canvas(out, pagesize=A4, encrypt=encrypt, invariant=1)
    if kind in ("two-lines", "encrypted"):
        two_lines(pdf)
    elif kind == "return":
        vat_return(pdf)
    elif kind == "return-declared":
        # The same return with its declaration's date and payment reference.
        vat_return(pdf, RETURN_LINES + ["Date (CCYYMMDD) 20251124", "Payment Reference No. 4123456789VC0625001"])
    elif kind == "label-last":
        label_last(pdf)
    elif kind == "label-last-r-left":
        label_last(pdf, margin=40, box_at=380, box_right=False, amount_right=540, r_at=400)
    elif kind.startswith("drawn-") and kind[len("drawn-"):] in DRAWN_RETURNS:
        drawn_return(pdf, **DRAWN_RETURNS[kind[len("drawn-"):]])
    elif kind == "pages":
        pages(pdf, int(sys.argv[3]))
    else:
        sys.exit(f"unknown kind {kind}")
    pdf.save()


if __name__ == "__main__":
    main()
