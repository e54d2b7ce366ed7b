#!/usr/bin/env python3
"""Writes a small intro's inputs for quorrel-make into a folder: a text, a two-letter font
(sheet and glyph table), a logo with alpha and one with a key colour, and a short XM song.

Usage: make_inputs.py FOLDER

Made here rather than kept as binaries, so each byte of them can be read in this file.
"""
import pathlib
import struct
import sys
import zlib


def png(width, height, colour_type, rows):
    """A PNG of 8-bit samples; rows are bytes without the filter byte."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def font_sheet():
    """Two 12x16 letters side by side: a box for A, a bar for B, on black."""
    rows = []
    for y in range(16):
        row = bytearray()
        for x in range(24):
            box = x < 12 and (x in (1, 10) or y in (1, 14))
            bar = x >= 12 and 15 <= x <= 20
            row += bytes((255, 200, 40) if box else (40, 160, 255) if bar else (0, 0, 0))
        rows.append(bytes(row))
    return png(24, 16, 2, rows)


def logo_with_alpha():
    """A 96x40 gradient whose edge fades out through alpha 0..255."""
    rows = []
    for y in range(40):
        row = bytearray()
        for x in range(96):
            edge = min(x, y, 95 - x, 39 - y)
            row += bytes((x * 2 + 40, y * 5 + 20, 255 - x * 2, min(255, edge * 40)))
        rows.append(bytes(row))
    return png(96, 40, 6, rows)


def logo_with_key():
    """An 80x30 RGB picture whose magenta is to be transparent."""
    rows = []
    for y in range(30):
        row = bytearray()
        for x in range(80):
            row += bytes((255, 0, 255) if (x // 10 + y // 10) % 2 else (x * 3, 120, y * 8))
        rows.append(bytes(row))
    return png(80, 30, 2, rows)


def song():
    """A 2-channel XM: one 16-row pattern with two notes of an 8-bit looped square wave."""
    header = struct.pack("<IHHHHHHHH", 276, 1, 0, 2, 1, 1, 1, 6, 125) + bytes(256)
    module = b"Extended Module: " + b"make inputs".ljust(20, b"\0") + b"\x1a" + b"make_inputs.py".ljust(20) + \
        struct.pack("<H", 0x0104) + header
    cells = bytearray()
    for row in range(16):
        for channel in range(2):
            if row % 8 == 0:
                cells += bytes((49 + 7 * channel + row // 8 * 5, 1, 0x40, 0, 0))  # note, instrument, volume
            else:
                cells += b"\x80"  # an empty cell, packed
    module += struct.pack("<IBHH", 9, 0, 16, len(cells)) + bytes(cells)
    wave = [(40 if i < 16 else -40) for i in range(32)]
    deltas = bytes(((v - p) & 0xff) for p, v in zip([0] + wave[:-1], wave))
    instrument = struct.pack("<I", 263) + b"square".ljust(22, b"\0") + b"\0" + struct.pack("<HI", 1, 40)
    instrument += bytes(96) + bytes(48) + bytes(48) + bytes(14) + struct.pack("<H", 0) + bytes(22)
    sample = struct.pack("<IIIBbBBbB", len(deltas), 0, len(deltas), 48, 0, 1, 128, 0, 0) + b"square".ljust(22, b"\0")
    return module + instrument + sample + deltas


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_inputs.py FOLDER")
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    files = {
        "text.txt": "Made with quorrel make\nGreetings to every scener!\n".encode(),
        "letters.txt": "ab ba\nBA\n".encode(),
        "font.png": font_sheet(),
        "glyphs.txt": b"# x y w h yOffset character\n0 1 12 16 0 A\n12 1 12 16 4 B\n",
        "logo.png": logo_with_alpha(),
        "logo-key.png": logo_with_key(),
        "song.xm": song(),
    }
    for name, data in files.items():
        (folder / name).write_bytes(data)
    # A name outside ASCII, which Windows' arguments must carry as it is.
    (folder / "t\u00ebxt.txt").write_bytes(files["text.txt"])


if __name__ == "__main__":
    main()
