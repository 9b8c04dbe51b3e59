#!/usr/bin/env python3
# Writes the five crop-mark style previews Crop1.dat .. Crop5.dat: content
# streams that draw a grey sample page (trim box 100 140 297 399 on a
# 397 x 539 point area) with the marks of each style; and the same drawings
# as SVG pictures, ../pictures/Crop1.svg .. Crop5.svg, which the style picker
# shows where no PDF preview is drawn. Run it in this folder.
L, B, R, T = 100.0, 140.0, 297.0, 399.0
d, l = 10.0, 24.0   # distance from the trim, mark length


def corners(out):
    for (x, y, sx, sy) in [(L, T, -1, 1), (R, T, 1, 1), (L, B, -1, -1), (R, B, 1, -1)]:
        out.append(f"{x+sx*d:.1f} {y:.1f} m {x+sx*(d+l):.1f} {y:.1f} l S")
        out.append(f"{x:.1f} {y+sy*d:.1f} m {x:.1f} {y+sy*(d+l):.1f} l S")


def japanese(out, bleed=9.0):
    corners(out)
    for (x, y, sx, sy) in [(L, T, -1, 1), (R, T, 1, 1), (L, B, -1, -1), (R, B, 1, -1)]:
        bx, by = x + sx * bleed, y + sy * bleed
        out.append(f"{bx+sx*d:.1f} {y:.1f} m {bx+sx*d:.1f} {y+sy*(d+l):.1f} l S")
        out.append(f"{x:.1f} {by+sy*d:.1f} m {x+sx*(d+l):.1f} {by+sy*d:.1f} l S")


def mids(out, bars=False, circles=False):
    cx, cy = (L + R) / 2, (B + T) / 2
    for (x0, y0, x1, y1) in [(cx, T+d, cx, T+d+l), (cx, B-d, cx, B-d-l), (L-d, cy, L-d-l, cy), (R+d, cy, R+d+l, cy)]:
        out.append(f"{x0:.1f} {y0:.1f} m {x1:.1f} {y1:.1f} l S")
        mx, my = (x0 + x1) / 2, (y0 + y1) / 2
        if bars:
            if x0 == x1:
                out.append(f"{mx-8:.1f} {my:.1f} m {mx+8:.1f} {my:.1f} l S")
            else:
                out.append(f"{mx:.1f} {my-8:.1f} m {mx:.1f} {my+8:.1f} l S")
        if circles:
            r, k = 5.0, 5.0 * 0.5523
            out.append(f"{mx+r:.2f} {my:.2f} m {mx+r:.2f} {my+k:.2f} {mx+k:.2f} {my+r:.2f} {mx:.2f} {my+r:.2f} c "
                       f"{mx-k:.2f} {my+r:.2f} {mx-r:.2f} {my+k:.2f} {mx-r:.2f} {my:.2f} c "
                       f"{mx-r:.2f} {my-k:.2f} {mx-k:.2f} {my-r:.2f} {mx:.2f} {my-r:.2f} c "
                       f"{mx+k:.2f} {my-r:.2f} {mx+r:.2f} {my-k:.2f} {mx+r:.2f} {my:.2f} c S")


STYLES = {1: lambda o: corners(o),
          2: lambda o: japanese(o),
          3: lambda o: (corners(o), mids(o)),
          4: lambda o: (japanese(o), mids(o, bars=True)),
          5: lambda o: (corners(o), mids(o, bars=True, circles=True))}

W, H = 397.0, 539.0


def svg(ops):
    """The SVG of the content lines: the filled page, then the stroked marks."""
    paths = []
    for line in ops:
        t = line.split()
        if not t or t[-1] != "S":
            continue
        d, nums = [], []
        for tok in t[:-1]:
            if tok in ("m", "l", "c"):
                pts = [f"{float(nums[i]):g} {H - float(nums[i + 1]):g}" for i in range(0, len(nums), 2)]
                d.append({"m": "M", "l": "L", "c": "C"}[tok] + " ".join(pts))
                nums = []
            else:
                nums.append(tok)
        paths.append("".join(d))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {W:g} {H:g}" width="{W:g}" height="{H:g}">\n'
            f'  <rect width="{W:g}" height="{H:g}" fill="#ffffff"/>\n'
            f'  <rect x="{L:g}" y="{H - T:g}" width="{R - L:g}" height="{T - B:g}" fill="#d9d9d9"/>\n'
            f'  <path d="{" ".join(paths)}" fill="none" stroke="#000000" stroke-width="1.2"/>\n'
            "</svg>\n")


for n, draw in STYLES.items():
    out = [f"% Crop-mark style {n}: a sample page with its marks", "q", "0.85 g",
           f"{L:.1f} {B:.1f} {R-L:.1f} {T-B:.1f} re f", "0 G 0.6 w 0 J"]
    draw(out)
    out.append("Q")
    with open(f"Crop{n}.dat", "w") as f:
        f.write("\n".join(out) + "\n")
    with open(f"../pictures/Crop{n}.svg", "w") as f:
        f.write(svg(out))
