#!/usr/bin/env bash
# Cross-builds the Windows intro with MinGW-w64, 32-bit and 64-bit, each statically linked,
# into dist/ with a short read-me for Windows users.
# Usage: scripts/build-windows.sh [--jobs N]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=2
if [ "${1:-}" = "--jobs" ]; then jobs="${2:?--jobs needs a number}"; fi

mkdir -p dist
for preset in mingw-i686 mingw-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs" --target QuorrelCracktro
done
cp build/mingw-i686/app/QuorrelCracktro.exe dist/QuorrelCracktro-x86.exe
cp build/mingw-x64/app/QuorrelCracktro.exe dist/QuorrelCracktro-x64.exe

cat > dist/README.txt <<'TEXT'
QuorrelCracktro
===============

A small full-screen audio-visual intro: a tracker song played by its own mixer, trails,
a starfield, a sine-wave text scroller and a bobbing logo, all drawn in software.
It writes no files; the screen saver keeps its one setting in the registry.

Running
  Double-click QuorrelCracktro-x64.exe (64-bit Windows) or QuorrelCracktro-x86.exe
  (32-bit Windows, or 64-bit Windows as well). The screen switches to 640x480 and the
  music starts.

Your own intro
  An exe made by quorrel-make carries an intro of its own (text, logo, font and song) and
  plays it. A pack file (.qpack) dropped on either exe plays that pack. A pack that is
  damaged is named in a message box, and the program ends.

Quitting
  Press Escape, or close the window (for example with Alt+F4). The screen mode is
  restored and the screen saver is switched back on.

In a window
  QuorrelCracktro-x64.exe --window shows it in a window you can resize; Alt+Enter or F11
  switches to the whole monitor and back. Alt+Enter in the full screen goes on in that
  window, the picture and the music carrying on. M mutes, + and - change the volume, P or
  Space pause.

As a screen saver
  Rename a copy of the exe to QuorrelCracktro.scr, right-click it and choose Install (or
  make one with quorrel-make.exe ... --out ours.scr). Its Settings button opens a small
  dialog with one setting, "Play the music" (off: the screen saver is silent). It runs on
  the main monitor and blanks the others; a key, a click or moving the mouse ends it.

Requirements
  Windows XP or later with DirectDraw (part of every Windows since 98), a display that
  offers 640x480 at 32, 24 or 16 bits per pixel, and a sound output. A processor with
  SSE2. No other libraries are needed. If the display or the sound output cannot be
  opened, the program ends at once without a message.

Making your own intro
  quorrel-make.exe, beside the exes in the release zip, makes an intro of your own from a
  command prompt in this folder, for example:
    quorrel-make.exe --text greetings.txt --logo logo.png --song tune.xm --title "Our Intro" --out ours.exe
  Each part you leave out stays the built-in one. OUT may also end in .html (one web page,
  with web\QuorrelCracktro.html beside the tool), .qpack (the pack alone) or .mkv/.mp4 (a
  video; needs ffmpeg.exe on the PATH). quorrel-make.exe --help lists every option.
TEXT
(cd dist && CRLF=$'\r' && sed -i "s/\$/$CRLF/" README.txt)
ls -l dist
