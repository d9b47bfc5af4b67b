#!/usr/bin/python3
"""Draws the editor's bitmaps at 1x, 1.5x and 2x and the glyph atlases of its value labels.

Run with Debian's python3 (python3-pil) and fonts-liberation installed:
    /usr/bin/python3 resources/draw_bitmaps.py
Writes background.bmp, knob.bmp, switch.bmp (1x), the same names with _150 and _200 for 1.5x
and 2x (the resources that bitmap_ids.h numbers), and label_font.cpp next to this script, or
into --out DIR. Everything is drawn as vectors at each scale, not scaled from the 1x pictures.
The controls' places, kinds and captions come from the editor's layout table
(editor/control_layout.cpp). The output is committed, so a build needs no generator; a test
draws it again and compares.
"""
import argparse
import math
import os
import re

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/liberation"
SANS = os.path.join(FONT_DIR, "LiberationSans-Regular.ttf")
SANS_BOLD = os.path.join(FONT_DIR, "LiberationSans-Bold.ttf")

PANEL = (132, 150, 204)
DARK = (100, 122, 172)
KNOB_BORDER = (116, 134, 188)
WHITE = (252, 254, 252)
PURE_WHITE = (255, 255, 255)
BLACK_BOX = (4, 2, 4)
DIM_BLUE = (124, 146, 196)
CAPTION_BLUE = (36, 54, 112)

SUPERSAMPLE = 4

TITLE = "TavornMicro"
CREDIT = "Brumek Software"

# (caption, x0, y0, x1, y1): outer rectangles, inclusive pixels.
PANELS = [
    ("Mixer", 256, 4, 503, 109),
    ("Filter", 508, 4, 755, 109),
    ("Tuning", 760, 4, 863, 109),
    ("Oscillator 1", 4, 114, 251, 219),
    ("Oscillator 2", 256, 114, 503, 219),
    ("Oscillator 3", 508, 114, 755, 219),
    ("Glide", 760, 114, 863, 219),
    ("Amplifier Envelope", 4, 224, 251, 329),
    ("Modulation Envelope", 256, 224, 503, 329),
    ("LFO", 528, 224, 727, 329),
    ("Arpeggio", 760, 224, 863, 329),
    ("Modulation Slot 1", 4, 334, 203, 439),
    ("Modulation Slot 2", 224, 334, 423, 439),
    ("Modulation Slot 3", 444, 334, 643, 439),
    ("Modulation Slot 4", 664, 334, 863, 439),
]

# The controls come from the editor's layout table, the one source of their places, kinds and
# captions: rows knob(parameter, left, top, "caption") and onOff(...) in control_layout.cpp,
# the sizes as constants in control_layout.h.
LAYOUT_DIR = os.path.join(HERE, "..", "editor")


def read_controls():
    """(caption, kind, left, top) per control in creation order; kind is knob, on or off."""
    with open(os.path.join(LAYOUT_DIR, "control_layout.cpp")) as f:
        rows = re.findall(r'^\s*(knob|onOff)\((\d+), (\d+), (\d+), "([^"]*)"\),$', f.read(),
                          re.MULTILINE)
    if len(rows) != 64:
        raise SystemExit("control_layout.cpp: %d control rows, expected 64" % len(rows))
    # The background shows the Sync switches Off and the other switches On.
    return [(caption, "knob" if kind == "knob" else ("off" if caption == "Sync" else "on"),
             int(left), int(top)) for kind, _, left, top, caption in rows]


def read_sizes():
    with open(os.path.join(LAYOUT_DIR, "control_layout.h")) as f:
        header = f.read()
    return [int(re.search(r"constexpr int %s = (\d+);" % name, header).group(1))
            for name in ("kEditorWidth", "kEditorHeight", "kKnobSize", "kKnobFrames",
                         "kSwitchWidth", "kSwitchHeight")]


WIDTH, HEIGHT, KNOB_SIZE, KNOB_FRAMES, SWITCH_W, SWITCH_H = read_sizes()
CONTROLS = read_controls()

KEY_COLOURS = [PANEL, DARK, KNOB_BORDER, WHITE, PURE_WHITE, BLACK_BOX, DIM_BLUE, CAPTION_BLUE,
               (0, 0, 0)]
# Colour pairs that anti-aliased edges blend between.
BLENDS = [(CAPTION_BLUE, WHITE), (CAPTION_BLUE, PANEL), (WHITE, DARK), (WHITE, PANEL),
          (DIM_BLUE, DARK), (DARK, PANEL), (KNOB_BORDER, PANEL)]


def make_palette():
    colours = list(KEY_COLOURS)
    steps = (256 - len(colours)) // len(BLENDS)
    for a, b in BLENDS:
        for i in range(1, steps + 1):
            t = i / (steps + 1)
            c = tuple(round(a[k] * t + b[k] * (1 - t)) for k in range(3))
            if c not in colours:
                colours.append(c)
    while len(colours) < 256:
        colours.append((0, 0, 0))
    return colours[:256]


PALETTE = make_palette()


def to_indexed(image):
    """Maps every pixel to its palette entry: key colours exactly, blends to the nearest."""
    rgb = image.convert("RGB")
    nearest = {}
    for _, colour in rgb.getcolors(maxcolors=1 << 24):
        nearest[colour] = min(range(len(PALETTE)), key=lambda i: sum(
            (PALETTE[i][k] - colour[k]) ** 2 for k in range(3)))
    indexed = Image.new("P", rgb.size)
    indexed.putpalette([v for c in PALETTE for v in c])
    indexed.putdata([nearest[c] for c in rgb.getdata()])
    return indexed


def font(path, size):
    return ImageFont.truetype(path, size)


class Scale:
    """Takes the 1x design's pixels to one scale's. Positions round to the nearest pixel, and a
    1x box (inclusive corners) becomes the scaled pixels of the area it covers, so that boxes
    that touch at 1x touch at every scale. At 1x every value stays what it is."""

    def __init__(self, factor, suffix):
        self.factor = factor
        self.suffix = suffix  # of the file names: background.bmp, background_150.bmp, ...

    def px(self, v):
        return int(math.floor(v * self.factor + 0.5))

    def box(self, x0, y0, x1, y1):
        return (self.px(x0), self.px(y0), self.px(x1 + 1) - 1, self.px(y1 + 1) - 1)


SCALES = [Scale(1.0, ""), Scale(1.5, "_150"), Scale(2.0, "_200")]


def centred_text(draw, box, text, fnt, colour):
    x0, y0, x1, y1 = box  # inclusive
    draw.text(((x0 + x1 + 1) / 2, (y0 + y1 + 1) / 2), text, font=fnt, fill=colour, anchor="mm")


def draw_knob(sc, angle_degrees):
    """One knob frame with its pointer at angle_degrees clockwise from straight up."""
    s = SUPERSAMPLE * sc.factor
    knob_size = sc.px(KNOB_SIZE)
    size = knob_size * SUPERSAMPLE
    img = Image.new("RGB", (size, size), PANEL)
    d = ImageDraw.Draw(img)
    c = size / 2
    rim_outer = 17 * s
    rim_inner = 15 * s
    d.ellipse((c - rim_outer, c - rim_outer, c + rim_outer, c + rim_outer), fill=WHITE)
    d.ellipse((c - rim_inner, c - rim_inner, c + rim_inner, c + rim_inner), fill=DARK)

    def ray(angle, r0, r1, width):
        a = math.radians(angle)
        dx, dy = math.sin(a), -math.cos(a)
        d.line((c + dx * r0, c + dy * r0, c + dx * r1, c + dy * r1), fill=WHITE, width=width)

    for k in range(11):
        ray(-135 + 27 * k, 18 * s, 21 * s, round(3 * s / 2))
    ray(angle_degrees, 15.5 * s, 8.5 * s, round(2 * s))
    img = img.resize((knob_size, knob_size), Image.Resampling.BOX)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, knob_size - 1, knob_size - 1), outline=KNOB_BORDER, width=sc.px(1))
    return img


def knob_angle(frame):
    return -135.0 + 270.0 * frame / (KNOB_FRAMES - 1)


def draw_switch(sc):
    w, h = sc.px(SWITCH_W), sc.px(SWITCH_H)
    img = Image.new("RGB", (w, 2 * h), PANEL)
    d = ImageDraw.Draw(img)
    fnt = font(SANS_BOLD, sc.px(11))
    d.rectangle(sc.box(2, 2, SWITCH_W - 3, SWITCH_H - 3), fill=DARK)
    centred_text(d, (0, 0, w - 1, h - 1), "Off", fnt, DIM_BLUE)
    top = h
    d.rectangle((0, top, w - 1, top + h - 1), outline=DARK, width=sc.px(2))
    centred_text(d, (0, top, w - 1, top + h - 1), "On", fnt, WHITE)
    return img


def draw_background(sc, knob_frame, switch):
    img = Image.new("RGB", (sc.px(WIDTH), sc.px(HEIGHT)), PANEL)
    d = ImageDraw.Draw(img)
    line = sc.px(2)  # the width of every frame line
    d.rectangle((0, 0, sc.px(WIDTH) - 1, sc.px(HEIGHT) - 1), outline=DARK, width=line)

    d.rectangle(sc.box(2, 2, 255, 27), fill=WHITE)
    centred_text(d, sc.box(2, 2, 255, 27), TITLE, font(SANS_BOLD, sc.px(20)), CAPTION_BLUE)
    centred_text(d, sc.box(2, 32, 255, 47), CREDIT, font(SANS, sc.px(11)), CAPTION_BLUE)

    title_font = font(SANS_BOLD, sc.px(12))
    for caption, x0, y0, x1, y1 in PANELS:
        d.rectangle(sc.box(x0, y0, x1, y1), outline=DARK, width=line)
        bar = sc.box(x0 + 2, y0 + 2, x1 - 2, y0 + 19)
        d.rectangle(bar, fill=WHITE)
        centred_text(d, bar, caption, title_font, CAPTION_BLUE)
        d.rectangle(sc.box(x0 + 4, y0 + 24, x1 - 4, y0 + 35), fill=WHITE)

    caption_font = font(SANS, sc.px(9))
    switch_h = sc.px(SWITCH_H)
    for caption, kind, left, top in CONTROLS:
        if kind == "knob":
            # Dark strip under the knob, black box under its value label.
            d.rectangle(sc.box(left, top + 48, left + 47, top + 65), fill=DARK)
            d.rectangle(sc.box(left + 2, top + 49, left + 46, top + 63), fill=BLACK_BOX)
            img.paste(knob_frame, (sc.px(left), sc.px(top)))
        else:
            width = sc.px(SWITCH_W)
            frame = switch.crop((0, switch_h, width, 2 * switch_h)) if kind == "on" else \
                switch.crop((0, 0, width, switch_h))
            img.paste(frame, (sc.px(left), sc.px(top)))
        strip = sc.box(left, top - 12, left + 47, top - 1)
        d.rectangle(strip, fill=WHITE)
        centred_text(d, strip, caption, caption_font, CAPTION_BLUE)
    return img


# --- Glyph atlases of the value labels: Liberation Sans (Arial metrics), 10 pixels per em at
# 1x, one atlas per scale ---
GLYPH_W, GLYPH_H = 14, 13  # the cell at 1x
GLYPH_PEN_X, GLYPH_BASELINE = 2, 9
FIRST_CHAR, LAST_CHAR = 32, 126


def draw_glyph_atlas(sc):
    """(cell width, cell height, pen x, baseline, ascent, descent, advances, coverage rows)."""
    em = sc.px(10)
    fnt = font(SANS, em)
    cell_w, cell_h = sc.px(GLYPH_W), sc.px(GLYPH_H)
    pen_x, baseline = sc.px(GLYPH_PEN_X), sc.px(GLYPH_BASELINE)
    # Arial's (and Liberation Sans') line metrics, rounded as GDI rounds them: ascent
    # 1854/2048 em, descent 434/2048 em.
    ascent, descent = round(em * 1854 / 2048), round(em * 434 / 2048)
    rows = []
    advances = []
    for code in range(FIRST_CHAR, LAST_CHAR + 1):
        left, top, right, bottom = fnt.getbbox(chr(code), anchor="ls")
        if pen_x + left < 0 or pen_x + right > cell_w or baseline + top < 0 or \
                baseline + bottom > cell_h:
            raise SystemExit("glyph %d does not fit its %d x %d cell" % (code, cell_w, cell_h))
        img = Image.new("L", (cell_w, cell_h), 0)
        ImageDraw.Draw(img).text((pen_x, baseline), chr(code), font=fnt, fill=255, anchor="ls")
        rows.append(list(img.getdata()))
        advances.append(round(fnt.getlength(chr(code))))
    return cell_w, cell_h, pen_x, baseline, ascent, descent, advances, rows


def write_glyph_atlases(path):
    atlases = [draw_glyph_atlas(sc) for sc in SCALES]
    with open(path, "w") as out:
        out.write("// Generated by resources/draw_bitmaps.py: Liberation Sans at 10, 15 and 20 "
                  "pixels per em,\n// anti-aliased coverage of printable ASCII for the value "
                  "labels at 1x, 1.5x and 2x.\n")
        out.write('#include "resources/label_font.h"\n\n// clang-format off\nnamespace {\n')
        for sc, atlas in zip(SCALES, atlases):
            out.write(f"\nconst uint8_t kCoverage{sc.px(10)}[] = {{\n")
            for code, cov in zip(range(FIRST_CHAR, LAST_CHAR + 1), atlas[7]):
                out.write(f"    // {code}\n    ")
                out.write(",".join(str(v) for v in cov))
                out.write(",\n")
            out.write("};\n")
        out.write("\n} // namespace\n\nconst LabelFont kLabelFonts[LabelFont::kNumSizes] = {\n")
        for sc, atlas in zip(SCALES, atlases):
            out.write("    {" + ", ".join(str(v) for v in atlas[:6]) + ",\n     {")
            out.write(", ".join(str(a) for a in atlas[6]))
            out.write(f"}},\n     kCoverage{sc.px(10)}}},\n")
        out.write("};\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write into (default: here)")
    out = parser.parse_args().out
    for sc in SCALES:
        frames = [draw_knob(sc, knob_angle(n)) for n in range(KNOB_FRAMES)]
        knob_size = sc.px(KNOB_SIZE)
        strip = Image.new("RGB", (knob_size, knob_size * KNOB_FRAMES))
        for n, f in enumerate(frames):
            strip.paste(f, (0, n * knob_size))
        switch = draw_switch(sc)
        background = draw_background(sc, frames[135], switch)
        for name, image in (("background", background), ("knob", strip), ("switch", switch)):
            to_indexed(image).save(os.path.join(out, name + sc.suffix + ".bmp"))
    write_glyph_atlases(os.path.join(out, "label_font.cpp"))


if __name__ == "__main__":
    main()
