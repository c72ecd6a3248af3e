#!/usr/bin/env python3
"""Draws the program's 80 x 80 RGBA window icon into data/icon.png.

Standard library only, so it runs anywhere the build does. The icon is a
rounded dark square holding a gradient ring with a short tail."""
import math
import sys

from qvpng import write_png

SIZE = 80


def pixel(x, y):
    cx = cy = (SIZE - 1) / 2.0
    # Rounded square with a one-pixel soft edge.
    r = 16.0
    dx = max(abs(x - cx) - (cx - r), 0.0)
    dy = max(abs(y - cy) - (cy - r), 0.0)
    edge = r - math.hypot(dx, dy)
    alpha = max(0.0, min(1.0, edge + 0.5))
    if alpha <= 0.0:
        return (0, 0, 0, 0)
    col = [24, 22, 38]
    d = math.hypot(x - cx, y - cy)
    ring = 1.0 - min(1.0, abs(d - 22.0) / 5.0)
    # The tail: a short stroke down and to the right.
    t = ((x - cx) + (y - cy)) / math.sqrt(2.0)
    n = ((x - cx) - (y - cy)) / math.sqrt(2.0)
    tail = 1.0 - min(1.0, abs(n) / 4.0) if 14.0 < t < 34.0 else 0.0
    k = max(ring, tail)
    angle = (math.atan2(y - cy, x - cx) + math.pi) / (2.0 * math.pi)
    accent = (255 * (0.9 - 0.3 * angle), 90 + 120 * angle, 60 + 180 * angle)
    col = [c * (1.0 - k) + a * k for c, a in zip(col, accent)]
    return (int(col[0]), int(col[1]), int(col[2]), int(255 * alpha))


def main(path):
    write_png(path, SIZE, SIZE, 4, pixel)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/icon.png")
