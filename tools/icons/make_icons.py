#!/usr/bin/env python3
"""Draws the status-row icons and the application logo as PNG files (no dependencies).

Run from the repository root: python3 tools/icons/make_icons.py resources/images resources/icons
Each icon is a disc in the status's colour with a small white mark, drawn with 4x4 supersampling.
The logo is also written as the desktop's application icon, in the hicolor sizes and as SVG.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SS = 4  # supersampling per axis


def png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(size, shade):
    """shade(x, y) -> (r, g, b, a) or None, in unit coordinates (0..1); returns RGBA bytes."""
    out = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / size
                    y = (py + (sy + 0.5) / SS) / size
                    c = shade(x, y)
                    if c:
                        a = c[3] / 255.0
                        for i in range(3):
                            acc[i] += c[i] * a
                        acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                out += [round(acc[i] / acc[3]) for i in range(3)] + [round(alpha * 255)]
            else:
                out += [0, 0, 0, 0]
    return out


def disc(colour, mark=None, ring_only=False):
    def shade(x, y):
        d = math.hypot(x - 0.5, y - 0.5)
        if d > 0.44:
            return None
        if ring_only and d < 0.30:
            return None
        if mark and mark(x, y):
            return (255, 255, 255, 255)
        return colour + (255,)
    return shade


def bar(x, y):  # do not disturb: a white bar
    return 0.25 <= x <= 0.75 and 0.43 <= y <= 0.57


def check(x, y):  # available: a tick
    def near(ax, ay, bx, by, w=0.06):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) <= w
    return near(0.30, 0.52, 0.44, 0.66) or near(0.44, 0.66, 0.70, 0.36)


def clock(x, y):  # away: clock hands
    return (0.46 <= x <= 0.54 and 0.24 <= y <= 0.54) or (0.46 <= y <= 0.54 and 0.46 <= x <= 0.72)


def dot(x, y):  # busy: a white dot
    return math.hypot(x - 0.5, y - 0.5) <= 0.12


def handset(x, y):  # a call: a handset, two ear pieces joined by a handle
    left = math.hypot(x - 0.33, y - 0.62) <= 0.09
    right = math.hypot(x - 0.67, y - 0.62) <= 0.09
    handle = 0.30 <= x <= 0.70 and 0.40 <= y <= 0.50
    return left or right or handle


def rings(x, y):  # incoming call: a handset under sound waves
    d = math.hypot(x - 0.5, y - 0.75)
    wave = y < 0.5 and (0.28 <= d <= 0.33 or 0.38 <= d <= 0.43) and abs(x - 0.5) < 0.22
    return handset(x, y + 0.05) or wave


def people(x, y):  # meeting: two heads
    return math.hypot(x - 0.37, y - 0.42) <= 0.09 or math.hypot(x - 0.63, y - 0.42) <= 0.09 or (
        0.25 <= x <= 0.75 and 0.56 <= y <= 0.66)


ICONS = {
    "Activity_Available": disc((46, 160, 67), check),
    "Activity_Away": disc((230, 170, 30), clock),
    "Activity_Busy": disc((200, 40, 40), dot),
    "Activity_DoNoDisturb": disc((200, 40, 40), bar),
    "Activity_OnCall": disc((200, 40, 40), handset),
    "Activity_IncomingCall": disc((40, 110, 200), rings),
    "Activity_Meeting": disc((130, 70, 170), people),
    "Activity_Offline": disc((140, 140, 140), ring_only=True),
}


def logo(x, y):
    """A status light: a green lens in a dark ring."""
    d = math.hypot(x - 0.5, y - 0.5)
    if d > 0.46:
        return None
    if d > 0.38:
        return (50, 50, 55, 255)
    glow = max(0.0, 1.0 - d / 0.38)
    return (int(20 + 60 * glow), int(140 + 90 * glow), int(50 + 60 * glow), 255)


HICOLOR_SIZES = (48, 64, 128, 256)

# The same logo as vectors: the ring, and the lens whose glow falls off linearly to its edge.
LOGO_SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 1 1">
  <defs>
    <radialGradient id="glow" cx="0.5" cy="0.5" r="0.38" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#50e66e"/>
      <stop offset="1" stop-color="#148c32"/>
    </radialGradient>
  </defs>
  <circle cx="0.5" cy="0.5" r="0.46" fill="#323237"/>
  <circle cx="0.5" cy="0.5" r="0.38" fill="url(#glow)"/>
</svg>
"""


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    icons = Path(sys.argv[2] if len(sys.argv) > 2 else "resources/icons")
    folder.mkdir(parents=True, exist_ok=True)
    icons.mkdir(parents=True, exist_ok=True)
    for name, shade in ICONS.items():
        png(folder / f"{name}.png", 32, render(32, shade))
    png(folder / "tessarologo.png", 128, render(128, logo))
    for size in HICOLOR_SIZES:
        png(icons / f"signalcast-{size}.png", size, render(size, logo))
    (icons / "signalcast.svg").write_text(LOGO_SVG)


if __name__ == "__main__":
    main()
