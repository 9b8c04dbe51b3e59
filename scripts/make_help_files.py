#!/usr/bin/env python3
"""Makes the plug-in's help files in resources/help/ (run from the top of the tree):

- "VelmarFolidorPlus5 gs en.pdf" and "VelmarFolidorPlus5 gd en.pdf": the short English
  manuals (getting started, guide), which the build puts beside the plug-in bundle,
  where the help centre looks for them;
- logo.png and "logo classic.png": the 250 x 152 pictures of the help centre and the
  about box, which the build puts among the bundle's resources.

Only the standard library is used, so the files are the same wherever they are made.
"""
import struct
import zlib

GETTING_STARTED = [
    ("Getting started", 20),
    ("Open a PDF document, then choose Extensions > Velmar Folidor Diri 5.", 11),
    ("The Control panel item opens a window with a button for every command.", 11),
    ("Booklet makes a saddle-stitched booklet: pages in printing order, two to a sheet.", 11),
    ("N-up puts several pages on each sheet; Step and repeat fills a sheet with one page.", 11),
    ("Each command remembers its settings. Hold Shift when you click its button to run", 11),
    ("it again with those settings, without its dialog.", 11),
    ("Undo takes back the last command the document remembers.", 11),
    ("The page-size monitor always shows the sizes of the front document's pages.", 11),
]

GUIDE = [
    ("Guide", 20),
    ("Menus", 14),
    ("Extensions > Velmar Folidor Diri 5 holds the control panel, sequences, undo,", 11),
    ("remember and play back, the page-size monitor and the command groups.", 11),
    ("Control panel", 14),
    ("Buttons are enabled when their command can run; a disabled button's tooltip says why.", 11),
    ("The tabs on top switch between the control panel and the other main dialogs.", 11),
    ("Page-size monitor", 14),
    ("The monitor follows the front document and lists its page sizes in runs of equal", 11),
    ("pages. Right-click it for its options: units, accuracy, file path, annotations.", 11),
    ("Sequences", 14),
    ("Remember the last command as a sequence and play it back on other documents.", 11),
]


def pdf(lines):
    y = 760
    ops = []
    for text, size in lines:
        esc = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        y -= size + 10
        ops.append("BT /F1 %d Tf 56 %d Td (%s) Tj ET" % (size, y, esc))
    content = "\n".join(ops).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def logo_pixel(paper, ink):
    # A sheet seen from above, folded into a booklet: two pages side by side with
    # four page frames on each, on a soft background.
    def pixel(x, y):
        if 40 <= y <= 128 and 30 <= x <= 220:
            page = 0 if x < 125 else 1
            left = 30 + page * 95
            if x in (left, left + 94) or y in (40, 128):
                return ink + (255,)
            cx, cy = (x - left - 8) % 42, (y - 48) % 40
            if x < left + 92 and y < 126 and (cx in (0, 36) or cy in (0, 34)) and cx <= 36 and cy <= 34:
                return ink + (255,)
            return paper + (255,)
        return (236, 240, 246, 255)
    return pixel


def main():
    with open("resources/help/VelmarFolidorPlus5 gs en.pdf", "wb") as f:
        f.write(pdf(GETTING_STARTED))
    with open("resources/help/VelmarFolidorPlus5 gd en.pdf", "wb") as f:
        f.write(pdf(GUIDE))
    with open("resources/help/logo.png", "wb") as f:
        f.write(png(250, 152, logo_pixel((255, 255, 255), (40, 80, 160))))
    with open("resources/help/logo classic.png", "wb") as f:
        f.write(png(250, 152, logo_pixel((250, 246, 230), (90, 90, 90))))


if __name__ == "__main__":
    main()
