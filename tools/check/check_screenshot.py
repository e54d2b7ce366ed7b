#!/usr/bin/env python3
"""Checks a screenshot of the running intro: the 640x480 picture letterboxed on the screen.

Usage: check_screenshot.py SHOT.png
The screenshot (any size) is read through ImageMagick's `convert`. The picture fills the
screen's height or width with its 4:3 shape kept; whatever is beside it must be black. Inside
it the logo (upper part) and the text scroller (coloured glyphs, lower part) must show.
Prints the figures it judged; exit status 0 when the picture looks right, 1 when not.
"""
import subprocess
import sys


def read_ppm(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    # Header: P6 <width> <height> <maxval>, separated by single whitespace characters.
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    width, height, pixels = read_ppm(sys.argv[1])
    # Where a 4:3 picture lands when scaled to fit.
    if width * 3 >= height * 4:
        pic_h = height
        pic_w = height * 4 // 3
    else:
        pic_w = width
        pic_h = width * 3 // 4
    left, top = (width - pic_w) // 2, (height - pic_h) // 2

    def pixel(x, y):
        at = (y * width + x) * 3
        return pixels[at], pixels[at + 1], pixels[at + 2]

    bar_light = 0
    lit = 0
    logo_lit = 0
    scroller_colour = 0
    step = 2  # every other pixel in both directions is plenty
    samples = 0
    logo_samples = 0
    lower_samples = 0
    for y in range(0, height, step):
        for x in range(0, width, step):
            r, g, b = pixel(x, y)
            inside = left <= x < left + pic_w and top <= y < top + pic_h
            if not inside:
                bar_light = max(bar_light, r, g, b)
                continue
            samples += 1
            bright = max(r, g, b)
            if bright > 40:
                lit += 1
            # Picture rows, 0..479.
            row = (y - top) * 480 // pic_h
            if row < 160:
                logo_samples += 1
                if bright > 60:
                    logo_lit += 1
            elif row >= 240:
                lower_samples += 1
                # The glyphs are strongly coloured; trails and stars are thin or white.
                if bright > 120 and bright - min(r, g, b) > 100:
                    scroller_colour += 1
    lit_share = lit / max(samples, 1)
    logo_share = logo_lit / max(logo_samples, 1)
    scroller_share = scroller_colour / max(lower_samples, 1)
    print("screenshot %dx%d, picture %dx%d at %d,%d" % (width, height, pic_w, pic_h, left, top))
    print("  brightest value beside the picture: %d (must be 0)" % bar_light)
    print("  lit share of the picture: %.3f (must be > 0.05)" % lit_share)
    print("  lit share of the logo band: %.3f (must be > 0.15)" % logo_share)
    print("  coloured share of the lower half: %.4f (must be > 0.005)" % scroller_share)
    ok = bar_light == 0 and lit_share > 0.05 and logo_share > 0.15 and scroller_share > 0.005
    print("  " + ("PASS" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
