#!/usr/bin/env python3
"""Writes the PNG fixtures of the import tests (python3 and its zlib only).

Usage: make_fixtures.py [--check]

Each fixture is a small picture in one colour type, bit depth, interlace and kind of deflate
block (stored, fixed or dynamic codes), with every row filter in turn. Its expected pixels,
8-bit R, G, B, A top row first, travel inside it in a private ancillary chunk "qeXp", which
a decoder must skip; the test compares the decoded picture with them. --check decodes each
file with ffmpeg as well and compares (16-bit files at full depth), as a second opinion.
"""
import struct
import subprocess
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def sample(x, y, c, depth, smooth):
    """A fixed scatter of sample values, every value of a low depth among them; a smooth
    picture (ramps with a little noise) compresses well enough for dynamic codes."""
    h = (x * 7919 + y * 104729 + c * 1299709 + x * y * 31) * 2654435761 % (1 << 32)
    if smooth:
        top = (1 << depth) - 1
        return min(top, (x + 2 * y + 5 * c) * top // 60 + (h >> 13) % 2)
    return (h >> 7) % (1 << depth)


def pack_row(values, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if depth == 8:
        return bytes(values)
    out, bits, count = bytearray(), 0, 0
    for v in values:
        bits, count = bits << depth | v, count + depth
        if count == 8:
            out.append(bits)
            bits, count = 0, 0
    if count:
        out.append(bits << (8 - count))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filter_row(kind, row, above, bpp):
    out = bytearray()
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = above[i]
        c = above[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((v - pred) & 0xFF)
    return bytes([kind]) + bytes(out)


def far_copies(x, y):
    """Rows that repeat every 42 rows (25,242 bytes, deflate's longest distance codes) and
    differ from their neighbours every 50 pixels, so the far copy is the longest match."""
    return (y % 42) * 5 + x // 50 if x % 50 == 0 else x * 37 % 251


def make(width, height, colour, depth, interlaced, block, palette=None, trns=None, picture=None, filters=None):
    channels = CHANNELS[colour]
    top = (1 << depth) - 1
    samples = {}
    for y in range(height):
        for x in range(width):
            values = [sample(x, y, c, depth, block == "dynamic") for c in range(channels)]
            if picture:
                values = [picture(x, y)]
            if colour == 3:
                values = [values[0] % (len(palette) // 3)]
            samples[x, y] = values
    key = None
    if trns == "key":  # the first pixel's value is the transparent one
        key = samples[0, 0]
        trns_data = b"".join(struct.pack(">H", v) for v in key)
    elif trns is not None:
        trns_data = bytes(trns)

    expected = bytearray()
    for y in range(height):
        for x in range(width):
            v = samples[x, y]
            byte = (lambda s: s >> 8) if depth == 16 else (lambda s: s * 255 // top)
            if colour == 3:
                i = v[0]
                rgba = list(palette[3 * i:3 * i + 3]) + [trns[i] if trns and i < len(trns) else 255]
            elif colour in (0, 4):
                g = byte(v[0])
                rgba = [g, g, g, byte(v[1]) if colour == 4 else (0 if v == key else 255)]
            else:
                rgba = [byte(s) for s in v[:3]] + [byte(v[3]) if colour == 6 else (0 if v == key else 255)]
            expected += bytes(rgba)

    bpp = max(1, channels * depth // 8)
    raw = bytearray()
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for number, (x0, y0, dx, dy) in enumerate(passes):
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if not xs or not ys:
            continue
        above = bytes(len(pack_row([0] * len(xs) * channels, depth)))
        for r, y in enumerate(ys):
            row = pack_row([s for x in xs for s in samples[x, y]], depth)
            raw += filter_row((r + number) % 5 if filters is None else filters, row, above, bpp)
            above = row

    if block == "stored":
        data = zlib.compress(bytes(raw), 0)
    else:
        strategy = zlib.Z_FIXED if block == "fixed" else zlib.Z_DEFAULT_STRATEGY
        co = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
        data = co.compress(bytes(raw)) + co.flush()
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, int(interlaced)))
    if picture is None:  # a picture made by a formula is checked against the formula
        png += chunk(b"qeXp", bytes(expected))
    if palette:
        png += chunk(b"PLTE", bytes(palette))
    if trns is not None:
        png += chunk(b"tRNS", trns_data)
    # The image data split in two chunks, as writers do for large pictures.
    half = len(data) // 2
    png += chunk(b"IDAT", data[:half]) + chunk(b"IDAT", data[half:]) + chunk(b"IEND", b"")
    return png, bytes(expected)


def palette_of(n):
    return [(i * 97 + k * 61) % 256 for i in range(n) for k in range(3)]


FIXTURES = {
    "grey1.png": dict(colour=0, depth=1, interlaced=False, block="stored"),
    "grey2-adam7.png": dict(colour=0, depth=2, interlaced=True, block="fixed"),
    "grey4.png": dict(colour=0, depth=4, interlaced=False, block="dynamic"),
    "grey8-key.png": dict(colour=0, depth=8, interlaced=False, block="fixed", trns="key"),
    "grey16-adam7-key.png": dict(colour=0, depth=16, interlaced=True, block="dynamic", trns="key"),
    "rgb8-key.png": dict(colour=2, depth=8, interlaced=False, block="dynamic", trns="key"),
    "rgb16.png": dict(colour=2, depth=16, interlaced=False, block="fixed"),
    "palette1.png": dict(colour=3, depth=1, interlaced=False, block="fixed", palette=palette_of(2)),
    "palette2-adam7.png": dict(colour=3, depth=2, interlaced=True, block="dynamic", palette=palette_of(4),
                               trns=[0, 128]),
    "palette4-trns.png": dict(colour=3, depth=4, interlaced=False, block="dynamic", palette=palette_of(16),
                              trns=[0, 50, 127, 128, 255]),
    "palette8.png": dict(colour=3, depth=8, interlaced=False, block="stored", palette=palette_of(200)),
    "greyalpha8.png": dict(colour=4, depth=8, interlaced=False, block="dynamic"),
    "greyalpha16-adam7.png": dict(colour=4, depth=16, interlaced=True, block="fixed"),
    "rgba8-adam7.png": dict(colour=6, depth=8, interlaced=True, block="dynamic"),
    "rgba16.png": dict(colour=6, depth=16, interlaced=False, block="dynamic"),
    "rgba8-tiny-adam7.png": dict(colour=6, depth=8, interlaced=True, block="fixed", size=(1, 1)),
    "rgb8-small-adam7.png": dict(colour=2, depth=8, interlaced=True, block="fixed", size=(3, 2)),
    "grey8-paeth.png": dict(colour=0, depth=8, interlaced=False, block="stored", size=(24, 12), filters=4),
    "grey8-far-copies.png": dict(colour=0, depth=8, interlaced=False, block="dynamic", size=(600, 84), filters=0,
                                 picture=far_copies),
}


def ffmpeg_pixels(path, colour, depth):
    wide = depth == 16
    fmt = "rgba64be" if wide else "rgba"
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", fmt, "-"],
                         check=True, capture_output=True).stdout
    return bytes(out[i] for i in range(0, len(out), 2)) if wide else out


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    for name, options in FIXTURES.items():
        options = dict(options)
        width, height = options.pop("size", (16, 10) if options["block"] == "dynamic" else (9, 5))
        png, expected = make(width, height, **options)
        (HERE / name).write_bytes(png)
        if check:
            got = ffmpeg_pixels(HERE / name, options["colour"], options["depth"])
            if got != expected:
                bad += 1
                print(f"{name}: ffmpeg decodes other pixels", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
