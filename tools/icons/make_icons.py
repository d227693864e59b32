#!/usr/bin/env python3
"""Draws the audit programs' shared icon set (apps/engagement-setup/icons).

A plain picture: a dark teal rounded square with a white ledger sheet whose
ruled lines carry a green tick. Pure Python (zlib), so it runs anywhere.

    python3 tools/icons/make_icons.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'apps', 'engagement-setup', 'icons')
TEAL = (14, 84, 92, 255)
PAPER = (250, 250, 246, 255)
RULE = (150, 170, 175, 255)
TICK = (46, 160, 90, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y, n):
    """Colour at the centre of pixel (x, y) of an n x n icon (coordinates 0..1)."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    r = 0.18
    cx, cy = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return CLEAR
    if 0.24 <= u <= 0.76 and 0.16 <= v <= 0.84:
        # A tick across the lower right of the sheet.
        if abs((v - 0.66) - (-(u - 0.5) * 1.0)) < 0.035 and 0.5 <= u <= 0.7:
            return TICK
        if abs((v - 0.66) - ((u - 0.5) * 0.8)) < 0.035 and 0.4 <= u <= 0.5:
            return TICK
        for line in (0.30, 0.40, 0.50):
            if abs(v - line) < 0.012 and 0.30 <= u <= 0.70:
                return RULE
        return PAPER
    return TEAL


def png(n):
    rows = b''.join(b'\x00' + b''.join(bytes(pixel(x, y, n)) for x in range(n)) for y in range(n))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')


def ico(images):
    """An .ico file holding PNG images (allowed since Windows Vista)."""
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for n, data in images:
        entries += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return head + entries + blobs


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {'icon-1024.png': 1024, '32x32.png': 32, '128x128.png': 128, '128x128@2x.png': 256}
    for name, n in files.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(png(n))
    sizes = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]
    hicolor = os.path.join(OUT, 'hicolor')
    for n in sizes:
        folder = os.path.join(hicolor, f'{n}x{n}', 'apps')
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 'ledvik-audit.png'), 'wb') as f:
            f.write(png(n))
    with open(os.path.join(OUT, 'icon.ico'), 'wb') as f:
        f.write(ico([(n, png(n)) for n in sizes]))


if __name__ == '__main__':
    main()
