#!/usr/bin/env python3
"""Scores how alike our rendering of each module sounds to the two peer players'.

Every module is rendered once by quorrel-render, once by openmpt123 and once by xmp
(44,100 Hz, 16-bit stereo, linear interpolation, no dither), all for the same length:
SECONDS, or one pass through the song where a peer ends it earlier. quorrel-peer-compare
then gives the 20 ms loudness-envelope correlation, lined up within 10 ms from where both
have sound, of ours against each peer and of the peers against each other. A module counts
against the closer peer; one quorrel-render refuses counts as 0; one both peers refuse is
left out, there being nothing to hold it to.

tools/peers/compare.sh builds the tools and runs this; see its usage text for the options.
Standard library only.
"""

import argparse
import concurrent.futures
import os
import statistics
import subprocess
import sys
import tempfile
import time
import wave
from dataclasses import dataclass
from pathlib import Path
from typing import Optional

RATE = 44100
# xmp stops at the tick that crosses the time limit, which may end up to one tick (at the
# slowest tempo, 78 ms) short of it; a peer this close to the full length did not end the song.
FULL_LENGTH_SLACK_SECONDS = 0.1
# A render that takes this long is stuck, whoever made it.
RENDER_TIMEOUT_SECONDS = 300
PEERS = ("openmpt123", "xmp")
# The module files a folder holds, by their names' endings in any case.
MODULE_SUFFIXES = (".xm", ".mod", ".s3m", ".it")


def peer_command(peer: str, module: Path, out: Path, seconds: int) -> list:
    if peer == "openmpt123":
        return ["openmpt123", "-q", "--batch", "--samplerate", str(RATE), "--channels", "2",
                "--no-float", "--filter", "2", "--dither", "0", "--end-time", str(seconds),
                "--force", "-o", str(out), str(module)]
    # xmp writes a WAV file for a .wav name, in stereo, and never dithers; without --loop it
    # stops where the song ends or jumps back to an order already played.
    return ["xmp", "-q", "--nocmd", "--norc", "-i", "linear", "-f", str(RATE), "-b", "16",
            "-o", str(out), "-t", str(seconds), str(module)]


@dataclass
class Scores:
    """One module's envelope correlations; None where a player refused it."""
    name: str
    openmpt: Optional[float] = None  # ours against openmpt123
    xmp: Optional[float] = None      # ours against xmp
    peers: Optional[float] = None    # openmpt123 against xmp
    ours_refused: bool = False
    peers_refused: tuple = ()        # the peers that refused it

    def closer(self) -> Optional[float]:
        """Ours against the closer peer: 0 when we refused it, None when both peers did."""
        if len(self.peers_refused) == len(PEERS):
            return None
        if self.ours_refused:
            return 0.0
        return max(s for s in (self.openmpt, self.xmp) if s is not None)


def our_seconds(peer_frames: list, seconds: int) -> Optional[int]:
    """How long to render ours: SECONDS, or None (one pass) when a peer ended the song
    clearly earlier; we would go round again and score our second pass against its
    silence."""
    full = (seconds - FULL_LENGTH_SLACK_SECONDS) * RATE
    if any(frames < full for frames in peer_frames):
        return None
    return seconds


def wav_frames(path: Path) -> int:
    """The frames a peer wrote; 0 for none or an unreadable file (xmp writes an empty file
    and exits 0 for a module it cannot load)."""
    try:
        with wave.open(str(path)) as w:
            return w.getnframes()
    except (OSError, EOFError, wave.Error):
        return 0


def run(command: list) -> bool:
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=RENDER_TIMEOUT_SECONDS).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def envelope(compare: str, ours: Path, peer: Path) -> Optional[float]:
    try:
        done = subprocess.run([compare, str(ours), str(peer)], capture_output=True, text=True,
                              timeout=RENDER_TIMEOUT_SECONDS)
        return float(done.stdout.split()[2]) if done.returncode == 0 else None
    except (OSError, subprocess.TimeoutExpired, IndexError, ValueError):
        return None


def score_module(module: Path, render: str, compare: str, seconds: int, work: Path) -> Scores:
    scores = Scores(module.name)
    # 1. Each peer once, for SECONDS at most.
    peer_wavs = {}
    for peer in PEERS:
        out = work / f"{peer}.wav"
        if run(peer_command(peer, module, out, seconds)) and wav_frames(out) > 0:
            peer_wavs[peer] = out
    scores.peers_refused = tuple(p for p in PEERS if p not in peer_wavs)
    if len(peer_wavs) == len(PEERS):
        scores.peers = envelope(compare, peer_wavs["openmpt123"], peer_wavs["xmp"])
    if not peer_wavs:
        return scores
    # 2. Ours, as long as the peers played the song.
    ours = work / "ours.wav"
    length = our_seconds([wav_frames(w) for w in peer_wavs.values()], seconds)
    command = [render, "--out", str(ours)] + (["--seconds", str(length)] if length else []) + [str(module)]
    if not run(command):
        scores.ours_refused = True
        return scores
    # 3. Ours against each peer; a comparison that fails scores 0.
    if "openmpt123" in peer_wavs:
        scores.openmpt = envelope(compare, ours, peer_wavs["openmpt123"]) or 0.0
    if "xmp" in peer_wavs:
        scores.xmp = envelope(compare, ours, peer_wavs["xmp"]) or 0.0
    return scores


def shown(value: Optional[float], missing: str = "-") -> str:
    return missing if value is None else f"{value:.4f}"


def row(s: Scores) -> str:
    line = f"{s.name:<44} {shown(s.openmpt):>10} {shown(s.xmp):>8} {shown(s.closer()):>8} {shown(s.peers):>8}"
    notes = []
    if s.ours_refused:
        notes.append("refused by quorrel-render, counts as 0")
    notes += [f"refused by {p}" for p in s.peers_refused]
    return line + ("  (" + "; ".join(notes) + ")" if notes else "")


@dataclass
class Gates:
    min_median: Optional[float] = None   # median of the closer scores
    min_share: Optional[float] = None    # share of modules that must reach level
    level: float = 0.99
    agree: float = 0.999                 # peers this alike count for the agreed median
    min_agreed_median: Optional[float] = None
    must: tuple = ()                     # module names that must each reach must_level
    must_level: float = 0.95


def same_module(name: str, wanted: str) -> bool:
    wanted = os.path.basename(wanted)
    return name == wanted or any(name.lower() == (wanted + suffix).lower() for suffix in MODULE_SUFFIXES)


def judge(results: list, gates: Gates) -> tuple:
    """The summary lines and the FAIL lines for the scored modules under the gates."""
    counted = [s for s in results if s.closer() is not None]
    closer = [s.closer() for s in counted]
    lines, failures = [], []
    if not counted:
        return lines, ["no module was compared: both peers refused every one"]
    median = statistics.median(closer)
    if len(counted) == 1:
        lines.append(f"{counted[0].name}: {median:.4f} against the closer peer")
    else:
        lines.append(f"median against the closer peer {median:.4f} over {len(counted)} modules")
    if gates.min_median is not None and median < gates.min_median:
        failures.append(f"the median {median:.4f} is below {gates.min_median}")

    reached = sum(1 for c in closer if c >= gates.level)
    if len(counted) > 1 or gates.min_share is not None:
        lines.append(f"{reached}/{len(counted)} reach {gates.level} against the closer peer")
    if gates.min_share is not None and reached < gates.min_share * len(counted) - 1e-9:
        failures.append(f"{reached}/{len(counted)} ({reached / len(counted):.0%}) reach {gates.level} "
                        f"against the closer peer; at least {gates.min_share:.0%} must")

    agreed = [s.closer() for s in counted if s.peers is not None and s.peers >= gates.agree]
    if gates.min_agreed_median is not None:
        if not agreed:
            failures.append(f"no module where the peers agree to {gates.agree}")
        else:
            agreed_median = statistics.median(agreed)
            lines.append(f"median {agreed_median:.4f} over the {len(agreed)} modules where the peers "
                         f"agree to {gates.agree}")
            if agreed_median < gates.min_agreed_median:
                failures.append(f"the median where the peers agree, {agreed_median:.4f} over "
                                f"{len(agreed)} modules, is below {gates.min_agreed_median}")

    for wanted in gates.must:
        name = os.path.basename(wanted)
        found = [s for s in results if same_module(s.name, wanted)]
        if not found:
            score, why = 0.0, " (not among the modules)"
        elif found[0].closer() is None:
            score, why = 0.0, " (refused by both peers)"
        else:
            score, why = found[0].closer(), " (refused by quorrel-render)" if found[0].ours_refused else ""
        lines.append(f"{name}: {score:.4f} against the closer peer{why}")
        if score < gates.must_level:
            failures.append(f"{name} scores {score:.4f} against the closer peer{why}; it must reach "
                            f"{gates.must_level}")
    return lines, failures


def modules_in(inputs: list) -> list:
    modules = []
    for given in inputs:
        path = Path(given)
        if path.is_dir():
            modules += sorted((p for p in path.iterdir() if p.suffix.lower() in MODULE_SUFFIXES),
                              key=lambda p: p.name)
        else:
            modules.append(path)
    return modules


def main(argv: list) -> int:
    parser = argparse.ArgumentParser(prog="compare.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("--render", required=True, help="quorrel-render")
    parser.add_argument("--compare", required=True, help="quorrel-peer-compare")
    parser.add_argument("--seconds", type=int, default=20, help="whole seconds, as xmp takes them")
    parser.add_argument("--jobs", type=int, default=2, help="modules scored at once")
    parser.add_argument("--min-median", type=float)
    parser.add_argument("--min-share", type=float)
    parser.add_argument("--level", type=float, default=0.99)
    parser.add_argument("--agree", type=float, default=0.999)
    parser.add_argument("--min-agreed-median", type=float)
    parser.add_argument("--must", action="append", default=[])
    parser.add_argument("--must-level", type=float, default=0.95)
    parser.add_argument("--summary", help="a file the summary lines are added to")
    parser.add_argument("--label", default="", help="what the summary lines start with")
    parser.add_argument("inputs", nargs="+", metavar="FILE_OR_FOLDER")
    args = parser.parse_args(argv)
    if args.seconds <= 0 or args.jobs < 1:
        parser.error("--seconds and --jobs must be above 0")
    gates = Gates(args.min_median, args.min_share, args.level, args.agree, args.min_agreed_median,
                  tuple(args.must), args.must_level)
    modules = modules_in(args.inputs)
    missing = [str(m) for m in modules if not m.is_file()]
    if missing:
        print(f"compare: no such module: {', '.join(missing)}", file=sys.stderr)
        return 2

    print(f"{'module':<44} {'openmpt123':>10} {'xmp':>8} {'closer':>8} {'peers':>8}", flush=True)
    with tempfile.TemporaryDirectory(prefix="quorrel-peers.") as work:
        def score(indexed):
            index, module = indexed
            folder = Path(work) / str(index)
            folder.mkdir()
            return score_module(module, args.render, args.compare, args.seconds, folder)
        results = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for scores in pool.map(score, enumerate(modules)):
                print(row(scores), flush=True)
                results.append(scores)

    lines, failures = judge(results, gates)
    for line in lines:
        print(line)
    for failure in failures:
        print(f"FAIL: {args.label}{': ' if args.label else ''}{failure}")
    if args.summary:
        with open(args.summary, "a", encoding="utf-8") as summary:
            for line in lines + [f"FAIL: {failure}" for failure in failures]:
                summary.write(f"{args.label}{': ' if args.label else ''}{line}\n")
    if not results or all(s.closer() is None for s in results):
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
