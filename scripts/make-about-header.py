#!/usr/bin/env python3
"""Draws the About box's 619 x 131 RGB header picture into data/about/about-header.png.

Standard library only. The picture is the program's default shader (the
output a new project shows) at t = 1.2 s, dimmed towards the left, where the
header's white text lies over it."""
import math
import sys

from qvpng import write_png

WIDTH, HEIGHT = 619, 131
T = 1.2


def pixel(x, y):
    # The default shader's colour at (ux, uy) in -1..1, uy pointing up; the
    # picture shows a wide band of it.
    ux = -1.0 + 2.0 * (x + 0.5) / WIDTH
    uy = (1.0 - 2.0 * (y + 0.5) / HEIGHT) * HEIGHT / WIDTH * 2.0
    r = abs(math.sin(math.cos(T + 3.0 * uy) * 2.0 * ux + T))
    g = abs(math.cos(math.sin(T + 2.0 * ux) * 3.0 * uy + T))
    dim = 0.25 + 0.45 * (x / (WIDTH - 1)) ** 2
    return (int(255 * r * dim), int(255 * g * dim), int(255 * 0.08))


def main(path):
    write_png(path, WIDTH, HEIGHT, 3, pixel)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/about/about-header.png")
