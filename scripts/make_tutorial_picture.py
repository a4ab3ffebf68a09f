#!/usr/bin/env python3
"""Draws the first level's tutorial picture: a finger tapping a form button, with tap ripples.

Writes content/resources/tutorials/tuto_tap.png (RGBA, transparent background) with the standard
library only: shapes are signed distances, edges smoothed over one pixel.
"""
import math
import os
import struct
import zlib

W = H = 256


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def capsule(px, py, ax, ay, bx, by, r):
    abx, aby = bx - ax, by - ay
    t = clamp(((px - ax) * abx + (py - ay) * aby) / (abx * abx + aby * aby))
    return math.hypot(px - ax - abx * t, py - ay - aby * t) - r


def ring(px, py, cx, cy, radius, width):
    return abs(math.hypot(px - cx, py - cy) - radius) - width


def over(dst, src, coverage):
    """Source-over blending of an RGBA colour with the given coverage."""
    a = src[3] * coverage
    out_a = a + dst[3] * (1 - a)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    rgb = [(src[i] * a + dst[i] * dst[3] * (1 - a)) / out_a for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], out_a)


def cover(distance):
    return clamp(0.5 - distance)


BUTTON_SHADOW = (0.10, 0.35, 0.20, 0.55)
BUTTON = (0.30, 0.78, 0.45, 1.0)
BUTTON_LIGHT = (0.55, 0.90, 0.62, 1.0)
RIPPLE = (1.0, 1.0, 1.0, 0.85)
SKIN = (1.0, 0.82, 0.66, 1.0)
SKIN_EDGE = (0.55, 0.36, 0.25, 1.0)
NAIL = (1.0, 0.93, 0.88, 1.0)
SLEEVE = (0.25, 0.45, 0.85, 1.0)


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    c = (0.0, 0.0, 0.0, 0.0)
    # The button, with its shadow and a lighter top.
    c = over(c, BUTTON_SHADOW, cover(rounded_box(px, py, 110, 168, 78, 40, 22)))
    c = over(c, BUTTON, cover(rounded_box(px, py, 110, 160, 78, 40, 22)))
    c = over(c, BUTTON_LIGHT, cover(rounded_box(px, py, 110, 146, 66, 16, 14)))
    # Tap ripples around the touch point.
    for radius, width in ((22, 2.5), (34, 2.0)):
        c = over(c, RIPPLE, cover(ring(px, py, 110, 150, radius, width)))
    # The hand: sleeve, palm, folded fingers and the pointing finger ending on the button.
    sleeve = capsule(px, py, 200, 250, 235, 290, 30)
    palm = capsule(px, py, 160, 200, 190, 230, 30)
    folded = min(capsule(px, py, 175, 175, 200, 190, 13), capsule(px, py, 182, 198, 207, 212, 12))
    finger = capsule(px, py, 114, 152, 150, 190, 14)
    thumb = capsule(px, py, 145, 218, 128, 236, 12)
    hand = min(palm, folded, finger, thumb)
    c = over(c, SLEEVE, cover(sleeve))
    c = over(c, SKIN_EDGE, cover(hand - 2.5))
    c = over(c, SKIN, cover(hand + 0.5))
    c = over(c, NAIL, cover(capsule(px, py, 117, 155, 124, 162, 5.5)))
    return c


def main():
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            r, g, b, a = pixel(x, y)
            rows += bytes(int(round(clamp(v) * 255)) for v in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "content", "resources", "tutorials", "tuto_tap.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(png)
    print(out)


if __name__ == "__main__":
    main()
