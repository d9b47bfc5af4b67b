#!/usr/bin/python3
"""Draws the editor's three bitmaps and the glyph atlas of its value labels.

Run with Debian's python3 (python3-pil) and fonts-liberation installed:
    /usr/bin/python3 resources/draw_bitmaps.py
Writes background.bmp, knob.bmp, switch.bmp (the resources that bitmap_ids.h numbers) and
label_font.cpp next to this script, or into --out DIR. The controls' places, kinds and captions
come from the editor's layout table (editor/control_layout.cpp). The output is committed, so a
build needs no generator; a test draws it again and compares.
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

WIDTH, HEIGHT = 868, 444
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
            for name in ("kKnobSize", "kKnobFrames", "kSwitchWidth", "kSwitchHeight")]


KNOB_SIZE, KNOB_FRAMES, SWITCH_W, SWITCH_H = read_sizes()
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


def centred_text(draw, box, text, fnt, colour):
    x0, y0, x1, y1 = box  # inclusive
    draw.text(((x0 + x1 + 1) / 2, (y0 + y1 + 1) / 2), text, font=fnt, fill=colour, anchor="mm")


def draw_knob(angle_degrees):
    """One 48 x 48 knob frame with its pointer at angle_degrees clockwise from straight up."""
    s = SUPERSAMPLE
    size = KNOB_SIZE * s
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
        ray(-135 + 27 * k, 18 * s, 21 * s, 3 * s // 2)
    ray(angle_degrees, 15.5 * s, 8.5 * s, 2 * s)
    img = img.resize((KNOB_SIZE, KNOB_SIZE), Image.Resampling.BOX)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, KNOB_SIZE - 1, KNOB_SIZE - 1), outline=KNOB_BORDER)
    return img


def knob_angle(frame):
    return -135.0 + 270.0 * frame / (KNOB_FRAMES - 1)


def draw_switch():
    img = Image.new("RGB", (SWITCH_W, 2 * SWITCH_H), PANEL)
    d = ImageDraw.Draw(img)
    fnt = font(SANS_BOLD, 11)
    d.rectangle((2, 2, SWITCH_W - 3, SWITCH_H - 3), fill=DARK)
    centred_text(d, (0, 0, SWITCH_W - 1, SWITCH_H - 1), "Off", fnt, DIM_BLUE)
    top = SWITCH_H
    d.rectangle((0, top, SWITCH_W - 1, top + SWITCH_H - 1), outline=DARK, width=2)
    centred_text(d, (0, top, SWITCH_W - 1, top + SWITCH_H - 1), "On", fnt, WHITE)
    return img


def draw_background(knob_frame, switch):
    img = Image.new("RGB", (WIDTH, HEIGHT), PANEL)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, WIDTH - 1, HEIGHT - 1), outline=DARK, width=2)

    d.rectangle((2, 2, 255, 27), fill=WHITE)
    centred_text(d, (2, 2, 255, 27), TITLE, font(SANS_BOLD, 20), CAPTION_BLUE)
    centred_text(d, (2, 32, 255, 47), CREDIT, font(SANS, 11), CAPTION_BLUE)

    title_font = font(SANS_BOLD, 12)
    for caption, x0, y0, x1, y1 in PANELS:
        d.rectangle((x0, y0, x1, y1), outline=DARK, width=2)
        bar = (x0 + 2, y0 + 2, x1 - 2, y0 + 19)
        d.rectangle(bar, fill=WHITE)
        centred_text(d, bar, caption, title_font, CAPTION_BLUE)
        d.rectangle((x0 + 4, y0 + 24, x1 - 4, y0 + 35), fill=WHITE)

    caption_font = font(SANS, 9)
    for caption, kind, left, top in CONTROLS:
        if kind == "knob":
            # Dark strip under the knob, black box under its value label.
            d.rectangle((left, top + 48, left + 47, top + 65), fill=DARK)
            d.rectangle((left + 2, top + 49, left + 46, top + 63), fill=BLACK_BOX)
            img.paste(knob_frame, (left, top))
        else:
            frame = switch.crop((0, SWITCH_H, SWITCH_W, 2 * SWITCH_H)) if kind == "on" else \
                switch.crop((0, 0, SWITCH_W, SWITCH_H))
            img.paste(frame, (left, top))
        strip = (left, top - 12, left + 47, top - 1)
        d.rectangle(strip, fill=WHITE)
        centred_text(d, strip, caption, caption_font, CAPTION_BLUE)
    return img


# --- Glyph atlas of the value labels: Liberation Sans (Arial metrics), 10 pixels per em ---
GLYPH_W, GLYPH_H = 14, 13
GLYPH_PEN_X, GLYPH_BASELINE = 2, 9
FIRST_CHAR, LAST_CHAR = 32, 126


def write_glyph_atlas(path):
    fnt = font(SANS, 10)
    # Arial's (and Liberation Sans') line metrics at 10 pixels per em, rounded as GDI rounds
    # them: ascent 1854/2048 em, descent 434/2048 em.
    ascent, descent = round(10 * 1854 / 2048), round(10 * 434 / 2048)
    rows = []
    advances = []
    for code in range(FIRST_CHAR, LAST_CHAR + 1):
        img = Image.new("L", (GLYPH_W, GLYPH_H), 0)
        ImageDraw.Draw(img).text((GLYPH_PEN_X, GLYPH_BASELINE), chr(code), font=fnt, fill=255,
                                 anchor="ls")
        rows.append(list(img.getdata()))
        advances.append(round(fnt.getlength(chr(code))))
    with open(path, "w") as out:
        out.write("// Generated by resources/draw_bitmaps.py: Liberation Sans at 10 pixels per em,\n"
                  "// anti-aliased coverage of printable ASCII for the value labels.\n")
        out.write('#include "resources/label_font.h"\n\n')
        out.write("const LabelFont kLabelFont = {\n")
        out.write(f"    {ascent}, {descent},\n    {{")
        out.write(", ".join(str(a) for a in advances))
        out.write("},\n    {\n")
        for code, cov in zip(range(FIRST_CHAR, LAST_CHAR + 1), rows):
            out.write(f"        // {code}\n        {{")
            out.write(",".join(str(v) for v in cov))
            out.write("},\n")
        out.write("    },\n};\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=HERE, help="folder to write into (default: here)")
    out = parser.parse_args().out
    frames = [draw_knob(knob_angle(n)) for n in range(KNOB_FRAMES)]
    strip = Image.new("RGB", (KNOB_SIZE, KNOB_SIZE * KNOB_FRAMES))
    for n, f in enumerate(frames):
        strip.paste(f, (0, n * KNOB_SIZE))
    switch = draw_switch()
    background = draw_background(frames[135], switch)
    to_indexed(background).save(os.path.join(out, "background.bmp"))
    to_indexed(strip).save(os.path.join(out, "knob.bmp"))
    to_indexed(switch).save(os.path.join(out, "switch.bmp"))
    write_glyph_atlas(os.path.join(out, "label_font.cpp"))


if __name__ == "__main__":
    main()
