#!/usr/bin/env python3
"""Builds an XM module from a score: by default the intro's song, assets/song.xm,
from tools/song/score.txt; given another score, that score's song (the example
intro's tune in examples/ is one).

The instruments are synthesised here (nothing is sampled); the patterns come
from the score, a tracker-like text with one line per row and one column per
channel. Before writing, every score is checked to hold only what the intro's
replayer plays; a score whose header says "shape built-in" is also checked
against the shape the replayer's tests rely on in the built-in song.

    python3 tools/song/make_song.py [SCORE [OUT.xm]]

Standard library only; the output is the same byte for byte on every run.
"""

import math
import re
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DEFAULT_SCORE = ROOT / "tools" / "song" / "score.txt"
DEFAULT_OUTPUT = ROOT / "assets" / "song.xm"

CHANNELS = 4
ROWS = 64
INSTRUMENT_COUNT = 17

# The replayer plays these effects only (arpeggio, portamento up/down, tone
# portamento, vibrato, vibrato + volume slide, volume slide, set volume, speed/BPM).
PLAYED_EFFECTS = {0x0, 0x1, 0x2, 0x3, 0x4, 0x6, 0xA, 0xC, 0xF}
LOWEST_NOTE, HIGHEST_NOTE = 27, 79
PLAYED_INSTRUMENTS = {1, 2, 5, 6, 10, 11, 13, 14, 15, 16, 17}
SPEED_AND_TEMPO = {0x03, 0x7F}  # speed 3 and 127 BPM: the main part's double-time grid

NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


# ---------------------------------------------------------------------------
# Pitch
# ---------------------------------------------------------------------------

def amiga_period(note_index, finetune):
    """Period of a 0-based note as the replayer computes it (1712 for C-4)."""
    def p(k):
        return int(13.375 * 2.0 ** ((132 - k) * 0.0833333358168602))
    base = p(note_index)
    if finetune >= 0:
        return base - (p(note_index) - p(note_index + 1)) * finetune // 128
    return base + (p(note_index - 1) - p(note_index)) * (-finetune) // 128


def playback_rate(note, finetune=0):
    """Frames per second at which a sample plays for an XM note 1..96."""
    return 14317056 // amiga_period(note - 1, finetune)


def note_number(text):
    """'C-4' -> 49, 'F#6' -> 79."""
    name, octave = text[:2], int(text[2])
    return 12 * octave + NOTE_NAMES.index(name) + 1


def note_text(note):
    return NOTE_NAMES[(note - 1) % 12] + str((note - 1) // 12)


# ---------------------------------------------------------------------------
# Synthesis helpers: every sound is built from sines, a fixed noise sequence
# and one-pole filters, then scaled to the 8-bit range.
# ---------------------------------------------------------------------------

class Noise:
    """A linear congruential generator, so that the noise is the same everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / float(1 << 23) - 1.0


def lowpass(values, cutoff, rate):
    a = 1.0 - math.exp(-2.0 * math.pi * cutoff / rate)
    out, y = [], 0.0
    for v in values:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(values, cutoff, rate):
    low = lowpass(values, cutoff, rate)
    return [v - l for v, l in zip(values, low)]


def to_8bit(values, peak=1.0):
    """Scales so that the loudest value reaches `peak` of full scale."""
    top = max(abs(v) for v in values) or 1.0
    return [max(-127, min(127, int(round(v / top * peak * 127.0)))) for v in values]


def harmonic_cycle(length, cycles, amplitudes, phase_offset=0.0):
    """`cycles` periods of a wave with the given harmonic amplitudes in `length` frames."""
    out = []
    for t in range(length):
        x = 2.0 * math.pi * cycles * t / length + phase_offset
        out.append(sum(a * math.sin(k * x) for k, a in enumerate(amplitudes, start=1)))
    return out


def saw_harmonics(count, brightness):
    """A sawtooth's 1/k series, softened by `brightness` (1 keeps it, 0 leaves the fundamental)."""
    return [(1.0 / k) * (brightness ** (k - 1)) for k in range(1, count + 1)]


# ---------------------------------------------------------------------------
# The instruments. Looping sounds hold whole cycles of 32 frames (31.25 for the
# lead), so they sound the written note. Each one-shot sound is drawn at the
# rate it plays at on the note the score gives it: kick and tom on C-4, snare
# and clap on G-4, zap on C-5, open hat on F#5, closed hat on F#6.
# ---------------------------------------------------------------------------

class SampleDef:
    def __init__(self, name, data, volume, loop_start=None, loop_length=0, finetune=0):
        self.name = name
        self.data = data
        self.volume = volume
        self.loop_start = loop_start
        self.loop_length = loop_length
        self.finetune = finetune

    @property
    def loops(self):
        return self.loop_start is not None


def make_bass():
    # 32 frames a cycle sounds the written note. A bright pluck that mellows
    # cycle by cycle; the last cycle is the sustained loop.
    cycle, plucked = 32, 12
    frames = []
    for c in range(plucked + 1):
        bright = 0.86 * math.exp(-c / 4.0) + 0.42
        level = 0.55 + 0.45 * math.exp(-c / 3.0)
        amps = saw_harmonics(11, bright)
        amps[2] += 0.10  # a touch of hollow third harmonic keeps it punchy on small speakers
        frames += [level * v for v in harmonic_cycle(cycle, 1, amps)]
    data = to_8bit(frames, 0.98)
    return SampleDef("bass", data, 56, loop_start=plucked * cycle, loop_length=cycle)


def make_lead():
    # Played with a finetune of -48 (three eighths of a semitone flat), so the
    # wave is drawn that much sharp: 4 cycles in 125 frames, 31.25 a cycle,
    # sounds the written note. A brighter attack settles into the loop.
    loop, cycles = 125, 4
    square_ish = [1.0 / k if k % 2 else 0.45 / k for k in range(1, 13)]
    frames = []
    for part in range(3):
        bright = [a * (1.0 + 0.5 * (2 - part) * (k > 3)) for k, a in enumerate(square_ish, start=1)]
        frames += harmonic_cycle(loop, cycles, bright)
    data = to_8bit(frames, 0.95)
    return SampleDef("lead", data, 50, loop_start=2 * loop, loop_length=loop, finetune=-48)


def make_arp():
    # A thin pulse wave (a quarter duty), one 32-frame cycle that loops.
    amps = [math.sin(math.pi * k * 0.25) * 2.0 / (math.pi * k) * (0.93 ** k) for k in range(1, 14)]
    data = to_8bit(harmonic_cycle(32, 1, amps), 0.9)
    return SampleDef("arp", data, 24, loop_start=0, loop_length=32)


def make_pad():
    # A soft string-like wave: two 32-frame cycles of a rounded saw mixed with a
    # hollower copy a little out of phase, which softens the edge of the saw.
    amps = saw_harmonics(9, 0.72)
    a = harmonic_cycle(64, 2, amps)
    b = harmonic_cycle(64, 2, [x * (1.0 if k % 2 else 0.6) for k, x in enumerate(amps, start=1)], 0.4)
    mix = [0.5 * (x + y) for x, y in zip(a, b)]
    return SampleDef("pad", to_8bit(mix, 0.9), 36, loop_start=0, loop_length=64)


def make_sine():
    data = to_8bit([math.sin(2.0 * math.pi * t / 32) for t in range(32)], 0.95)
    return SampleDef("sine", data, 48, loop_start=0, loop_length=32)


def make_kick():
    rate = playback_rate(note_number("C-4"))
    length, noise = 1180, Noise(0x4B1C)
    out, phase = [], 0.0
    for t in range(length):
        s = t / rate
        freq = 46.0 + 150.0 * math.exp(-s / 0.028)
        phase += 2.0 * math.pi * freq / rate
        body = math.sin(phase) * math.exp(-s / 0.11)
        click = noise.next() * math.exp(-s / 0.0025) * 0.5
        tail = min(1.0, (length - t) / 160.0)  # fade the last frames to silence
        out.append(math.tanh(1.8 * (body + click)) * tail)
    return SampleDef("kick", to_8bit(out, 1.0), 64)


def make_snare():
    rate = playback_rate(note_number("G-4"))
    length, noise = 1400, Noise(0x5A4E)
    hiss = highpass([noise.next() for _ in range(length)], 900.0, rate)
    hiss = lowpass(hiss, 5200.0, rate)
    out = []
    for t in range(length):
        s = t / rate
        tone = (math.sin(2 * math.pi * 186.0 * s) + 0.5 * math.sin(2 * math.pi * 332.0 * s)) * math.exp(-s / 0.035)
        env = math.exp(-s / 0.048)
        tail = min(1.0, (length - t) / 200.0)
        out.append((0.55 * tone + 1.6 * hiss[t] * env) * tail)
    return SampleDef("snare", to_8bit(out, 1.0), 56)


def metallic(length, rate, seed, decay, cutoff):
    """Noise and six detuned square partials, high-passed: a cymbal's sizzle."""
    noise = Noise(seed)
    partials = [205.3, 304.4, 369.6, 522.7, 540.0, 800.0]
    raw = []
    for t in range(length):
        s = t / rate
        metal = sum(1.0 if math.sin(2 * math.pi * f * 1.6 * s) >= 0 else -1.0 for f in partials) / 6.0
        raw.append(0.6 * noise.next() + 0.4 * metal)
    bright = highpass(highpass(raw, cutoff, rate), cutoff, rate)
    return [v * math.exp(-(t / rate) / decay) * min(1.0, (length - t) / 64.0) for t, v in enumerate(bright)]


def make_closed_hat():
    rate = playback_rate(note_number("F#6"))
    return SampleDef("closed hat", to_8bit(metallic(720, rate, 0xC1, 0.008, 6000.0), 1.0), 50)


def make_open_hat():
    rate = playback_rate(note_number("F#5"))
    return SampleDef("open hat", to_8bit(metallic(1250, rate, 0x0E, 0.030, 5000.0), 1.0), 44)


def make_clap():
    rate = playback_rate(note_number("G-4"))
    length, noise = 1100, Noise(0xC1A9)
    hiss = lowpass(highpass([noise.next() for _ in range(length)], 1000.0, rate), 3800.0, rate)
    out = []
    for t in range(length):
        s = t / rate
        burst = sum(math.exp(-(s - start) / 0.004) for start in (0.0, 0.009, 0.018) if s >= start)
        env = burst * 0.5 + math.exp(-(s - 0.018) / 0.045) * (s >= 0.018)
        out.append(hiss[t] * env * min(1.0, (length - t) / 120.0))
    return SampleDef("clap", to_8bit(out, 1.0), 50)


def make_tom():
    rate = playback_rate(note_number("C-4"))
    length = 960
    out, phase = [], 0.0
    for t in range(length):
        s = t / rate
        freq = 92.0 + 70.0 * math.exp(-s / 0.05)
        phase += 2.0 * math.pi * freq / rate
        out.append(math.sin(phase) * math.exp(-s / 0.085) * min(1.0, (length - t) / 120.0))
    return SampleDef("tom", to_8bit(out, 1.0), 50)


def make_zap():
    # A falling laser chirp for accents and fills.
    rate = playback_rate(note_number("C-5"))
    length = 700
    out, phase = [], 0.0
    for t in range(length):
        s = t / rate
        freq = 90.0 + 2400.0 * math.exp(-s / 0.012)
        phase += 2.0 * math.pi * freq / rate
        wave = 1.0 if math.sin(phase) >= 0 else -1.0
        out.append(wave * math.exp(-s / 0.02) * min(1.0, (length - t) / 100.0))
    return SampleDef("zap", to_8bit(lowpass(out, 4000.0, rate), 0.9), 34)


def make_instruments():
    """Instrument number -> sample; the numbers missing here are empty instruments."""
    return {
        1: make_bass(),
        2: make_lead(),
        5: make_arp(),
        6: make_pad(),
        7: make_sine(),
        10: make_kick(),
        11: make_snare(),
        13: make_closed_hat(),
        14: make_open_hat(),
        15: make_clap(),
        16: make_tom(),
        17: make_zap(),
    }


# ---------------------------------------------------------------------------
# The score
# ---------------------------------------------------------------------------

class ScoreError(Exception):
    pass


def parse_cell(text, where):
    """'A-2 01 F03' -> (note, instrument, effect, parameter); dots mean empty."""
    parts = text.split()
    if len(parts) != 3:
        raise ScoreError(f"{where}: a cell is 'note instrument effect', got '{text}'")
    note_field, instrument_field, effect_field = parts
    note = 0 if note_field == "..." else note_number(note_field)
    instrument = 0 if instrument_field == ".." else int(instrument_field, 10)
    if effect_field == "...":
        effect, parameter = 0, 0
    else:
        effect, parameter = int(effect_field[0], 16), int(effect_field[1:], 16)
        if effect == 0 and parameter == 0:
            raise ScoreError(f"{where}: '000' plays nothing; write '...'")
    return (note, instrument, effect, parameter)


# A comment starts with '#' at the start of a line or after a blank, so that
# the sharp in a note such as F#6 is not one.
COMMENT = re.compile(r"(^|\s)#.*$")


def parse_score(text):
    header = {}
    patterns = {}
    current = None
    for number, raw in enumerate(text.splitlines(), start=1):
        line = COMMENT.sub("", raw).rstrip()
        where = f"score line {number}"
        if not line.strip():
            continue
        words = line.split()
        if words[0] == "pattern":
            current = int(words[1])
            if current in patterns:
                raise ScoreError(f"{where}: pattern {current} written twice")
            patterns[current] = []
            continue
        if "|" not in line:
            header[words[0]] = words[1:]
            continue
        if current is None:
            raise ScoreError(f"{where}: row before any 'pattern' line")
        fields = [f.strip() for f in line.split("|")]
        row = int(fields[0])
        if row != len(patterns[current]):
            raise ScoreError(f"{where}: expected row {len(patterns[current])}, got {row}")
        if len(fields) != CHANNELS + 1:
            raise ScoreError(f"{where}: expected {CHANNELS} channels")
        patterns[current].append([parse_cell(f, where) for f in fields[1:]])
    return header, patterns


# ---------------------------------------------------------------------------
# Writing the module
# ---------------------------------------------------------------------------

def fixed_text(text, size):
    data = text.encode("ascii")[:size]
    return data + b"\0" * (size - len(data))


def pack_cell(note, instrument, effect, parameter):
    mask, body = 0x80, b""
    for bit, value in ((0x01, note), (0x02, instrument), (0x08, effect), (0x10, parameter)):
        if value:
            mask |= bit
            body += bytes([value])
    return bytes([mask]) + body


def pattern_bytes(rows):
    packed = b"".join(pack_cell(*cell) for row in rows for cell in row)
    return struct.pack("<IBHH", 9, 0, len(rows), len(packed)) + packed


# A decaying volume curve and a centred panning curve, stored with the
# envelopes switched off; the replayer shapes notes with effects instead.
VOLUME_ENVELOPE = [(0, 64), (6, 56), (16, 44), (32, 30), (64, 16), (128, 0)]
PANNING_ENVELOPE = [(0, 32), (12, 40), (24, 32), (36, 24), (48, 32), (60, 32)]


def instrument_bytes(name, sample):
    if sample is None:
        return struct.pack("<I22sBHI", 33, fixed_text(name, 22), 0, 0, 40)
    keymap = bytes(96)
    def envelope(points):
        flat = [v for point in points for v in point]
        flat += [0] * (24 - len(flat))
        return struct.pack("<24H", *flat)
    header = struct.pack("<I22sBHI", 263, fixed_text(name, 22), 0, 1, 40)
    header += keymap + envelope(VOLUME_ENVELOPE) + envelope(PANNING_ENVELOPE)
    header += bytes([len(VOLUME_ENVELOPE), len(PANNING_ENVELOPE), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])
    header += struct.pack("<H", 0)  # no fade-out
    header += bytes(22)
    assert len(header) == 263
    length = len(sample.data)
    loop_start = sample.loop_start if sample.loops else 0
    loop_length = sample.loop_length if sample.loops else 0
    sample_type = 1 if sample.loops else 0
    header += struct.pack("<IIIBbBBbB22s", length, loop_start, loop_length, sample.volume,
                          sample.finetune, sample_type, 128, 0, 0, fixed_text(sample.name, 22))
    deltas, previous = bytearray(), 0
    for v in sample.data:
        deltas.append((v - previous) & 0xFF)
        previous = v
    return header + bytes(deltas)


def build_module(header, patterns, instruments):
    orders = [int(v) for v in header["orders"]]
    module = b"Extended Module: "
    module += fixed_text(" ".join(header.get("title", ["untitled"])), 20)
    module += b"\x1a" + fixed_text("Quorrel song tool", 20) + struct.pack("<H", 0x0104)
    module += struct.pack("<IHHHHHHHH", 276, len(orders), int(header["restart"][0]), CHANNELS,
                          len(patterns), INSTRUMENT_COUNT, 0, int(header["tempo"][0]),
                          int(header["bpm"][0]))
    module += bytes(orders) + bytes(256 - len(orders))
    for number in range(len(patterns)):
        module += pattern_bytes(patterns[number])
    for number in range(1, INSTRUMENT_COUNT + 1):
        sample = instruments.get(number)
        module += instrument_bytes(sample.name if sample else "", sample)
    return module


# ---------------------------------------------------------------------------
# What the replayer plays, checked in every score before anything is written
# ---------------------------------------------------------------------------

def check_playable(header, patterns, instruments):
    """Problems that would make any score's module play other than as written."""
    problems = []
    def expect(condition, message):
        if not condition:
            problems.append(message)

    for key in ("orders", "restart", "tempo", "bpm"):
        expect(key in header and header[key], f"header line '{key}' missing")
    if problems:
        return problems
    orders = [int(v) for v in header["orders"]]
    expect(0 < len(orders) <= 256, f"{len(orders)} orders; 1..256 fit a module")
    expect(sorted(patterns) == list(range(len(patterns))), f"patterns {sorted(patterns)} are not 0..n-1")
    expect(all(o in patterns for o in orders), f"orders {orders} name a pattern the score lacks")
    expect(0 <= int(header["restart"][0]) < len(orders), "restart position past the orders")
    expect(1 <= int(header["tempo"][0]) <= 31, "tempo outside 1..31")
    expect(32 <= int(header["bpm"][0]) <= 255, "BPM outside 32..255")
    for number, rows in patterns.items():
        expect(1 <= len(rows) <= 256, f"pattern {number} has {len(rows)} rows")
        for row in rows:
            for note, instrument, effect, parameter in row:
                expect(0 <= note <= 96, f"pattern {number}: note {note} outside C-0..B-7")
                expect(instrument == 0 or instrument in instruments,
                       f"pattern {number}: instrument {instrument} has no sample")
                expect(effect in PLAYED_EFFECTS, f"pattern {number}: effect {effect:X} is not played")
                expect(effect != 0xC or parameter <= 64, f"pattern {number}: set volume above 64")
    return problems


# ---------------------------------------------------------------------------
# The shape the built-in song keeps, which the replayer's tests rely on
# ---------------------------------------------------------------------------

def check_built_in_shape(header, patterns, instruments):
    problems = []
    def expect(condition, message):
        if not condition:
            problems.append(message)

    orders = [int(v) for v in header["orders"]]
    expect(orders == [8, 9, 0, 1, 2, 3, 4, 5, 6, 7], f"orders {orders}")
    expect(int(header["restart"][0]) == 2, "restart position must be 2")
    expect(int(header["tempo"][0]) == 6 and int(header["bpm"][0]) == 125, "tempo 6, BPM 125")
    expect(sorted(patterns) == list(range(10)), f"patterns {sorted(patterns)}")
    for number, rows in patterns.items():
        expect(len(rows) == ROWS, f"pattern {number} has {len(rows)} rows")

    expect(sorted(instruments) == [1, 2, 5, 6, 7, 10, 11, 13, 14, 15, 16, 17], "instruments with samples")
    for number, sample in instruments.items():
        expect(sample.loops == (number in (1, 2, 5, 6, 7)), f"instrument {number} loop")
        expect(sample.finetune == (-48 if number == 2 else 0), f"instrument {number} finetune")
        expect(0 < sample.volume <= 64, f"instrument {number} volume")
        expect(all(-128 <= v <= 127 for v in sample.data), f"instrument {number} 8-bit data")
        if sample.loops:
            expect(sample.loop_length > 0 and sample.loop_start + sample.loop_length == len(sample.data),
                   f"instrument {number} loop ends at the sample's end")

    notes, used_instruments, effects, speeds = set(), set(), set(), set()
    for number, rows in patterns.items():
        for row in rows:
            for note, instrument, effect, parameter in row:
                if note:
                    notes.add(note)
                if instrument:
                    used_instruments.add(instrument)
                if effect or parameter:
                    effects.add(effect)
                if effect == 0xF:
                    speeds.add(parameter)
                if effect == 0xC:
                    expect(parameter <= 64, f"pattern {number}: set volume above 64")
    expect(min(notes) == LOWEST_NOTE and max(notes) == HIGHEST_NOTE,
           f"notes {note_text(min(notes))}..{note_text(max(notes))}")
    expect(used_instruments == PLAYED_INSTRUMENTS, f"instruments used {sorted(used_instruments)}")
    expect(effects == PLAYED_EFFECTS, f"effects used {sorted(effects)}")
    expect(speeds == SPEED_AND_TEMPO, f"speed/tempo settings {sorted(speeds)}")
    return problems


def check_score(header, patterns, instruments):
    problems = check_playable(header, patterns, instruments)
    if problems:
        raise ScoreError("the replayer would not play the song as written:\n  " + "\n  ".join(problems))
    if header.get("shape") == ["built-in"]:
        problems = check_built_in_shape(header, patterns, instruments)
        if problems:
            raise ScoreError("the song does not have the intro's shape:\n  " + "\n  ".join(problems))


def main(argv):
    score_path = Path(argv[1]) if len(argv) > 1 else DEFAULT_SCORE
    output_path = Path(argv[2]) if len(argv) > 2 else DEFAULT_OUTPUT
    try:
        header, patterns = parse_score(score_path.read_text(encoding="ascii"))
        instruments = make_instruments()
        check_score(header, patterns, instruments)
    except ScoreError as error:
        print(f"make_song: {error}", file=sys.stderr)
        return 1
    module = build_module(header, patterns, instruments)
    output_path.write_bytes(module)
    sample_bytes = sum(len(s.data) for s in instruments.values())
    print(f"make_song: wrote {output_path} ({len(module)} bytes, {sample_bytes} of them sample data)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
