#!/usr/bin/python3
"""Writes data/fonts/icons.ttf, the application's icon font: one glyph per
symbol that the glyph buttons, file rows and dialog titles show, each drawn
here from rectangles, circles, polygons, thick lines and arcs.

Run by hand when a glyph changes; the result is committed and embedded in the
program. Needs python3-fonttools (the Debian interpreter is named because
fontTools is installed for it). The output does not depend on the date or the
machine, so running this again reproduces the committed file byte for byte.
Usage: tools/make_icon_font.py [output path]
"""
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Quorvane Icons"
UNITS_PER_EM = 1000
ASCENT = 850
DESCENT = -150
ADVANCE = 1000

# Every glyph is designed on a 100 x 100 canvas with y down, mapped onto the
# em square between the descender and the ascender with a margin of 5 units
# of the em on the left and right.
SCALE = 9.0
LEFT = 50.0
TOP = 800.0


def to_font(p):
    return (LEFT + p[0] * SCALE, TOP - p[1] * SCALE)


def signed_area(points):
    """Twice the signed area in canvas space (y down): positive when the
    points turn clockwise on the screen."""
    a = 0.0
    for i, p in enumerate(points):
        q = points[(i + 1) % len(points)]
        a += p[0] * q[1] - q[0] * p[1]
    return a


class Glyph:
    """A glyph built from closed polygons. Filled shapes are kept clockwise on
    the screen, which is clockwise in the font too once y flips and TrueType
    takes for an outer contour; holes run the other way, so the non-zero
    fill rule unions the shapes and cuts the holes."""

    def __init__(self):
        self.contours = []

    def polygon(self, points, hole=False):
        pts = list(points)
        clockwise = signed_area(pts) > 0
        if clockwise == hole:
            pts.reverse()
        self.contours.append(pts)

    def rect(self, x, y, w, h, hole=False):
        self.polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], hole)

    def frame(self, x, y, w, h, t):
        """The outline of a rectangle, t thick, inside it."""
        self.rect(x, y, w, h)
        self.rect(x + t, y + t, w - 2 * t, h - 2 * t, hole=True)

    def circle(self, cx, cy, r, hole=False, n=48):
        self.polygon([(cx + r * math.cos(2 * math.pi * i / n),
                       cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)], hole)

    def ring(self, cx, cy, r, t):
        """A circle outline, t thick, inside radius r."""
        self.circle(cx, cy, r)
        self.circle(cx, cy, r - t, hole=True)

    def line(self, a, b, t, round_caps=False):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * t / 2, dx / length * t / 2
        self.polygon([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny),
                      (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)])
        if round_caps:
            self.circle(a[0], a[1], t / 2)
            self.circle(b[0], b[1], t / 2)

    def arc(self, cx, cy, r, t, start, sweep, round_caps=True, n=32):
        """A band between radius r - t/2 and r + t/2; angles in degrees from
        +x, growing clockwise on the screen."""
        outer, inner = [], []
        for i in range(n + 1):
            a = math.radians(start + sweep * i / n)
            c, s = math.cos(a), math.sin(a)
            outer.append((cx + (r + t / 2) * c, cy + (r + t / 2) * s))
            inner.append((cx + (r - t / 2) * c, cy + (r - t / 2) * s))
        self.polygon(outer + inner[::-1])
        if round_caps:
            for a in (start, start + sweep):
                a = math.radians(a)
                self.circle(cx + r * math.cos(a), cy + r * math.sin(a), t / 2)

    def draw(self):
        pen = TTGlyphPen(None)
        for contour in self.contours:
            pen.moveTo(to_font(contour[0]))
            for p in contour[1:]:
                pen.lineTo(to_font(p))
            pen.closePath()
        return pen.glyph()


# --- the glyphs ------------------------------------------------------------------


def comments():
    g = Glyph()
    g.rect(8, 14, 84, 56)
    g.polygon([(24, 66), (46, 66), (22, 90)])
    for x in (30, 50, 70):
        g.circle(x, 42, 6, hole=True)
    return g


def document():
    g = Glyph()
    t = 7
    # The page, its top-right corner folded down: the outline as a band of
    # thickness t, the fold a filled triangle.
    g.polygon([(18, 4), (60, 4), (60, 4 + t), (18 + t, 4 + t), (18 + t, 96 - t), (82 - t, 96 - t),
               (82 - t, 26), (82, 26), (82, 96), (18, 96)])
    g.polygon([(60, 4), (82, 26), (60, 26)])
    g.line((60, 4), (82, 26), t)
    return g


def image():
    g = Glyph()
    g.frame(4, 14, 92, 72, 7)
    g.polygon([(15, 78), (38, 42), (58, 78)])
    g.polygon([(44, 78), (64, 52), (85, 78)])
    g.circle(68, 35, 8)
    return g


def copy():
    g = Glyph()
    t = 7
    # The sheet behind shows only where the front sheet does not cover it,
    # with a gap of t around the front sheet.
    g.rect(8, 6, 54, t)          # top edge
    g.rect(8, 6, t, 62)          # left edge
    g.rect(62 - t, 6, t, 20 - 6)  # right edge, down to the gap
    g.rect(8, 68 - t, 26 - 8, t)  # bottom edge, up to the gap
    g.frame(34, 32, 58, 62, t)
    return g


def folder():
    g = Glyph()
    g.polygon([(4, 16), (38, 16), (46, 26), (96, 26), (96, 86), (4, 86)])
    return g


def audio_settings():
    g = Glyph()
    for x, knob in ((20, 64), (50, 30), (80, 52)):
        g.rect(x - 3, 6, 6, 88)
        g.rect(x - 11, knob - 7, 22, 14)
    return g


def presets():
    g = Glyph()
    for y in (12, 42, 72):
        g.rect(6, y, 16, 16)
        g.rect(32, y + 3, 62, 10)
    return g


def save():
    g = Glyph()
    g.polygon([(6, 6), (78, 6), (94, 22), (94, 94), (6, 94)])
    g.rect(22, 14, 46, 22, hole=True)
    g.rect(20, 54, 60, 32, hole=True)
    return g


def play():
    g = Glyph()
    g.polygon([(20, 8), (88, 50), (20, 92)])
    return g


def pause():
    g = Glyph()
    g.rect(20, 10, 22, 80)
    g.rect(58, 10, 22, 80)
    return g


def speaker(g):
    g.rect(4, 36, 22, 28)
    g.polygon([(24, 36), (50, 12), (50, 88), (24, 64)])


def volume(waves):
    def build():
        g = Glyph()
        speaker(g)
        for r in (20, 32, 44)[:waves]:
            g.arc(50, 50, r, 7, -45, 90)
        return g
    return build


def muted():
    g = Glyph()
    speaker(g)
    g.line((62, 36), (90, 64), 8, round_caps=True)
    g.line((62, 64), (90, 36), 8, round_caps=True)
    return g


def loop():
    g = Glyph()
    r, t = 34, 8
    g.arc(50, 50, r, t, 200, 130, round_caps=False)
    g.arc(50, 50, r, t, 20, 130, round_caps=False)
    # Arrowheads at the ends that the arcs run toward, pointing along them.
    for end in (330, 150):
        a = math.radians(end)
        px, py = 50 + r * math.cos(a), 50 + r * math.sin(a)
        tx, ty = -math.sin(a), math.cos(a)  # the direction of travel
        nx, ny = math.cos(a), math.sin(a)
        g.polygon([(px + tx * 16, py + ty * 16), (px + nx * 13, py + ny * 13),
                   (px - nx * 13, py - ny * 13)])
    return g


def info():
    g = Glyph()
    g.ring(50, 50, 46, 7)
    g.circle(50, 28, 6)
    g.rect(44, 40, 12, 36)
    return g


def arrow_up_right():
    g = Glyph()
    g.line((16, 84), (70, 30), 11)
    g.polygon([(88, 12), (88, 58), (42, 12)])
    return g


GLYPHS = [
    (0xE922, "comments", comments),
    (0xE924, "document", document),
    (0xE927, "image", image),
    (0xE92C, "copy", copy),
    (0xE92F, "folder", folder),
    (0xE994, "audio_settings", audio_settings),
    (0xE9BB, "presets", presets),
    (0xEA10, "save", save),
    (0xEA1C, "play", play),
    (0xEA1E, "pause", pause),
    (0xEA26, "volume_high", volume(3)),
    (0xEA27, "volume_medium", volume(2)),
    (0xEA28, "volume_low", volume(1)),
    (0xEA29, "volume_muted", muted),
    (0xEA2E, "loop", loop),
    (0x2139, "info", info),
    (0x2197, "arrow_up_right", arrow_up_right),
]


def notdef():
    g = Glyph()
    g.frame(10, 0, 80, 100, 8)
    return g


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "fonts", "icons.ttf")
    order = [".notdef", "space"] + [name for _, name, _ in GLYPHS]
    glyphs = {".notdef": notdef().draw(), "space": TTGlyphPen(None).glyph()}
    for _, name, build in GLYPHS:
        glyphs[name] = build().draw()
    cmap = {0x20: "space"}
    cmap.update({code: name for code, name, _ in GLYPHS})

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        glyph = fb.font["glyf"][name]
        metrics[name] = (ADVANCE, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY + " Regular 1.0",
        "fullName": FAMILY,
        "psName": FAMILY.replace(" ", "") + "-Regular",
        "version": "Version 1.0",
    })
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    # A fixed date keeps the file the same from run to run.
    fb.font["head"].created = 0
    fb.font["head"].modified = 0
    fb.save(out)
    print("wrote %s (%d bytes, %d glyphs)" % (out, os.path.getsize(out), len(GLYPHS)))


if __name__ == "__main__":
    main()
