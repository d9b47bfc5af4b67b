#!/usr/bin/python3
"""Draws the editor's three bitmaps and the glyph atlas of its value labels.

Run with Debian's python3 (python3-pil) and fonts-liberation installed:
    /usr/bin/python3 resources/draw_bitmaps.py
Writes background.bmp (resource 128), knob.bmp (129), switch.bmp (130) and label_font.cpp next
to this script. Their output is committed, so a build needs no generator.
"""
import math
import os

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
KNOB_SIZE = 48
KNOB_FRAMES = 270
SWITCH_W, SWITCH_H = 48, 18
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

# (caption, kind, left, top): the controls' places in window pixels; a switch's On flag says
# which frame the background shows under it.
CONTROLS = [
    ("Volume", "knob", 260, 40), ("Panning", "knob", 308, 40), ("Osc #1", "knob", 356, 40),
    ("Osc #2", "knob", 404, 40), ("Osc #3", "knob", 452, 40),
    ("Type", "knob", 512, 40), ("Mode", "knob", 560, 40), ("Cutoff", "knob", 608, 40),
    ("Resonance", "knob", 656, 40), ("Parameter", "knob", 704, 40),
    ("Coarse", "knob", 764, 40), ("Fine", "knob", 812, 40),
    ("Coarse", "knob", 8, 150), ("Fine", "knob", 56, 150), ("Waveform", "knob", 104, 150),
    ("Pulsewidth", "knob", 152, 150), ("Ring", "on", 200, 150), ("Sync", "off", 200, 198),
    ("Coarse", "knob", 260, 150), ("Fine", "knob", 308, 150), ("Waveform", "knob", 356, 150),
    ("Pulsewidth", "knob", 404, 150), ("Ring", "on", 452, 150), ("Sync", "off", 452, 198),
    ("Coarse", "knob", 512, 150), ("Fine", "knob", 560, 150), ("Waveform", "knob", 608, 150),
    ("Pulsewidth", "knob", 656, 150), ("Ring", "on", 704, 150), ("Sync", "off", 704, 198),
    ("Attack", "knob", 8, 260), ("Hold", "knob", 56, 260), ("Decay", "knob", 104, 260),
    ("Sustain", "knob", 152, 260), ("Release", "knob", 200, 260),
    ("Attack", "knob", 260, 260), ("Hold", "knob", 308, 260), ("Decay", "knob", 356, 260),
    ("Sustain", "knob", 404, 260), ("Release", "knob", 452, 260),
    ("State", "on", 764, 150), ("Speed", "knob", 812, 150),
    ("Mode", "knob", 764, 260), ("Speed", "knob", 812, 260),
    ("Source", "knob", 8, 370), ("Destination", "knob", 56, 370), ("Amount", "knob", 104, 370),
    ("Multiply", "knob", 152, 370),
    ("Source", "knob", 228, 370), ("Destination", "knob", 276, 370),
    ("Amount", "knob", 324, 370), ("Multiply", "knob", 372, 370),
    ("Source", "knob", 448, 370), ("Destination", "knob", 496, 370),
    ("Amount", "knob", 544, 370), ("Multiply", "knob", 592, 370),
    ("Source", "knob", 668, 370), ("Destination", "knob", 716, 370),
    ("Amount", "knob", 764, 370), ("Multiply", "knob", 812, 370),
    ("Speed", "knob", 532, 260), ("Waveform", "knob", 580, 260), ("Pulsewidth", "knob", 628, 260),
    ("Trigger", "on", 676, 260),
]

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
    frames = [draw_knob(knob_angle(n)) for n in range(KNOB_FRAMES)]
    strip = Image.new("RGB", (KNOB_SIZE, KNOB_SIZE * KNOB_FRAMES))
    for n, f in enumerate(frames):
        strip.paste(f, (0, n * KNOB_SIZE))
    switch = draw_switch()
    background = draw_background(frames[135], switch)
    to_indexed(background).save(os.path.join(HERE, "background.bmp"))
    to_indexed(strip).save(os.path.join(HERE, "knob.bmp"))
    to_indexed(switch).save(os.path.join(HERE, "switch.bmp"))
    write_glyph_atlas(os.path.join(HERE, "label_font.cpp"))


if __name__ == "__main__":
    main()
