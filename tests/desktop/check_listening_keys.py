#!/usr/bin/env python3
"""Checks the sound of a desktop run in which the listening keys were pressed: the music
muted for a while, then played at half volume, then paused for a while and resumed.

Usage: check_listening_keys.py CAPTURE.raw REFERENCE.wav OFFSET MUTE_S PAUSE_S STEPS
CAPTURE is what SDL's disk driver wrote (16-bit stereo at the reference's rate), REFERENCE
the song rendered offline, OFFSET the capture frame of the song's first frame, MUTE_S and
PAUSE_S how long the keys held the mute and the pause, STEPS the picture's steps by --stats.
The capture must hold, after the song's start: the song at full volume; exact silence for
about MUTE_S while the song runs on; the song at half volume from where it would have been;
exact silence for about PAUSE_S; the song at half volume from where it stopped; and as
many steps of the picture as the music played, at 60 a second. Prints what it measured;
exit status 0 when all holds, 1 when not.
"""
import array
import sys
import wave

TOLERANCE_S = 0.3  # a key's way to the output, and SDL's buffers
# SDL's disk driver writes at the pace of its own sleeps, which a busy machine stretches by a
# few percent (up to ten on a machine shared with other builds): the recording's times fall
# that far behind the wall clock that the keys and the picture keep.
PACE_TOLERANCE = 0.1


def read_raw(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def silent_runs(capture, start, rate, least_s):
    """(first frame, frame count) of every run of all-zero frames from start on."""
    runs = []
    run_start = None
    frames = len(capture) // 2
    for f in range(start, frames + 1):
        zero = f < frames and capture[2 * f] == 0 and capture[2 * f + 1] == 0
        if zero and run_start is None:
            run_start = f
        elif not zero and run_start is not None:
            if f - run_start >= least_s * rate:
                runs.append((run_start, f - run_start))
            run_start = None
    return runs


def gain_at(capture, reference, capture_frame, reference_frame, frames):
    """The gain that best maps the reference onto the capture over frames, and how much of the
    capture it leaves unexplained (0: the capture is the reference scaled)."""
    cr = rr = cc = 0
    for i in range(2 * frames):
        c = capture[2 * capture_frame + i]
        r = reference[2 * reference_frame + i]
        cr += c * r
        rr += r * r
        cc += c * c
    if rr == 0 or cc == 0:
        return 0.0, 1.0
    gain = cr / rr
    residual = max(cc - gain * cr, 0) / cc
    return gain, residual


def main():
    if len(sys.argv) != 7:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    capture = read_raw(sys.argv[1])
    with wave.open(sys.argv[2]) as w:
        rate = w.getframerate()
        reference = array.array("h")
        reference.frombytes(w.readframes(w.getnframes()))
    offset, mute_s, pause_s, steps = int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
    ok = True

    def check(condition, what):
        nonlocal ok
        print(("ok: " if condition else "FAIL: ") + what)
        ok = ok and condition

    # The song's own quiet stretches are far shorter than the held keys.
    runs = silent_runs(capture, offset + rate // 2, rate, 0.6)
    print("silent stretches (s into the capture, length):",
          ", ".join(f"{s / rate:.2f}+{n / rate:.2f}" for s, n in runs))
    if len(runs) != 2:
        check(False, "two silent stretches (the mute, then the pause)")
        return 1
    (mute_at, mute_len), (pause_at, pause_len) = runs
    window = rate // 2
    def near(recorded_s, wall_s):
        return abs(recorded_s - wall_s) < TOLERANCE_S + PACE_TOLERANCE * wall_s

    check(near(mute_len / rate, mute_s), f"muted for {mute_len / rate:.2f} s, keys held {mute_s:.2f} s")
    check(near(pause_len / rate, pause_s), f"paused for {pause_len / rate:.2f} s, keys held {pause_s:.2f} s")

    def measure(what, at, song_at, expected):
        if song_at < 0 or song_at + window > len(reference) // 2 or at + window > len(capture) // 2:
            check(False, f"{what}: outside the recording")
            return
        gain, residual = gain_at(capture, reference, at, song_at, window)
        check(abs(gain - expected) < 0.01 and residual < 0.001,
              f"{what}: gain {gain:.3f} (expected {expected}), unexplained {residual:.5f}")

    skip = rate // 10
    measure("before the mute", mute_at - skip - window, mute_at - skip - window - offset, 1.0)
    # Muting never stops the song: it comes back where it would have been.
    after_mute = mute_at + mute_len + skip
    measure("after the mute, 5 steps down", after_mute, after_mute - offset, 0.5)
    before_pause = pause_at - skip - window
    measure("before the pause", before_pause, before_pause - offset, 0.5)
    # The pause stops it: it resumes where it stopped, the pause's length later.
    after_pause = pause_at + pause_len + skip
    measure("after the pause, from where it stopped", after_pause, after_pause - offset - pause_len, 0.5)

    played_s = (len(capture) // 2 - offset - pause_len) / rate
    check(near(played_s, steps / 60),
          f"the picture ran {steps} steps ({steps / 60:.2f} s), the music played {played_s:.2f} s")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
