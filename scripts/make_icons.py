#!/usr/bin/env python3
"""Makes the plug-in's icon files in resources/icons/ (run from the top of the tree):

- vfplus5.png: the toolbar icon, 24 x 24 pixels: a sheet with four pages on it;
- "icons.pdf": the icon document, four pages drawn with vector paths: the
  toolbar's normal icon, its highlighted icon, the main button's icon and the
  page-size monitor button's icon.

Only the standard library is used, so the files are the same wherever they are made.
"""
import struct
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def toolbar_pixel(x, y):
    # A white sheet with a dark frame holding four blue pages in a 2 x 2 grid.
    if x < 2 or x > 21 or y < 1 or y > 22:
        return (0, 0, 0, 0)
    if x in (2, 21) or y in (1, 22):
        return (40, 40, 40, 255)
    for px, py in ((4, 3), (13, 3), (4, 13), (13, 13)):
        if px <= x < px + 7 and py <= y < py + 7:
            return (40, 90, 200, 255)
    return (255, 255, 255, 255)


def pdf(pages):
    objects = []

    def add(text):
        objects.append(text)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    kids = []
    for content in pages:
        stream = add("<< /Length %d >>\nstream\n%s\nendstream" % (len(content) + 0, content))
        kids.append(add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 32 32] /Contents %d 0 R /Resources << >> >>"
                        % (tree, stream)))
    objects[catalog - 1] = "<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids), len(kids))
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode("ascii")
    xref = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode("ascii")
    for offset in offsets:
        out += ("%010d 00000 n \n" % offset).encode("ascii")
    out += ("trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (len(objects) + 1, catalog, xref)).encode("ascii")
    return out


SHEET = "0.16 g 3 2 26 28 re f 1 g 5 4 22 24 re f "
GRID = "0.16 0.35 0.78 rg 7 17 8 9 re f 17 17 8 9 re f 7 6 8 9 re f 17 6 8 9 re f"
MONITOR = ("0.16 g 3 2 26 28 re f 1 g 5 4 22 24 re f 0.16 0.35 0.78 rg 8 8 16 16 re f "
           "1 g 10 10 12 12 re f 0.16 g 2 w 26 6 m 31 1 l S")

if __name__ == "__main__":
    with open("resources/icons/vfplus5.png", "wb") as f:
        f.write(png(24, 24, toolbar_pixel))
    highlighted = "0.95 0.8 0.2 rg 0 0 32 32 re f " + SHEET + GRID
    with open("resources/icons/icons.pdf", "wb") as f:
        f.write(pdf([SHEET + GRID, highlighted, SHEET + GRID, MONITOR]))
