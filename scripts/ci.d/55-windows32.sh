#!/usr/bin/env bash
# The 32-bit Windows intro end to end, checked as 50-windows.sh checks the 64-bit one: the
# later effects' pinned frames, the picture on screen (logo and scroller), Escape and a close request each ending it with exit
# code 0, the sound it played matching quorrel-render's rendering of the built-in song.
# These x86-64 machines cannot run 32-bit code themselves, so Wine's 32-bit loader runs under
# qemu-i386 and draws about a tenth of the native frames per second: the waits are longer
# than the 64-bit stage's. That the exe runs at all also shows its threads realign their
# stacks (Wine starts them 8 bytes off the 16 that SSE2 spills need).
#
# It changes the machine: the i386 package architecture, the backports suite of the Debian
# source already in use (pinned low, so nothing else upgrades from it), qemu from there, 32-bit
# Wine with its X and GL libraries, and a binfmt_misc handler for i386 programs. So it runs in
# CI (CI set) or when asked for: QUORREL_WINE32=1, or scripts/test.sh --wine32.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/apt.sh
. scripts/lib/skip.sh

asked() { case "${1:-}" in '' | 0 | false) return 1 ;; esac; }
if ! asked "${CI:-}" && ! asked "${QUORREL_WINE32:-}"; then
  skip "not asked for: it adds the i386 architecture, backports' qemu, 32-bit Wine and a binfmt handler to this machine; run it with QUORREL_WINE32=1 or scripts/test.sh --wine32"
  exit 0
fi

can_be_root || { echo "FAIL: installing 32-bit Wine and qemu needs root or sudo"; exit 1; }

. /etc/os-release
backports="$VERSION_CODENAME-backports"
# Bookworm's own qemu (7.2) takes MAP_FIXED_NOREPLACE as a hint, and Wine then fails to map its
# shared user data; backports' qemu 10 runs it.
qemu_major_wanted=10
wine32_packages=(wine32:i386
  # X and GL libraries Wine only recommends but its display driver and DirectDraw use.
  libgl1:i386 libgl1-mesa-dri:i386 libxrandr2:i386 libxrender1:i386 libxcursor1:i386 libxi6:i386
  libxcomposite1:i386 libxinerama1:i386 libxxf86vm1:i386 libxfixes3:i386)

qemu_major() { qemu-i386 --version 2>/dev/null | sed -n '1s/^qemu-i386 version \([0-9]*\).*/\1/p'; }

# The URI and keyring of the machine's Debian source for this release, from the deb822 file
# or the one-line list, whichever the machine has.
read_debian_source() {
  local deb822=/etc/apt/sources.list.d/debian.sources
  if [ -f "$deb822" ]; then
    read -r debian_uri debian_keyring < <(awk -v suite="$VERSION_CODENAME" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uri == "") { uri = uris; key = signed }
        types = suites = uris = signed = ""
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); split($0, u, " "); uris = u[1] }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); signed = $0 }
      END { flush(); if (uri != "") print uri, key }' "$deb822") || true
  elif [ -f /etc/apt/sources.list ]; then
    read -r debian_uri debian_keyring < <(awk -v suite="$VERSION_CODENAME" '
      $1 == "deb" {
        key = ""
        if (match($0, /signed-by=[^] \t]*/)) key = substr($0, RSTART + 10, RLENGTH - 10)
        sub(/\[[^]]*\]/, "")
        if ($3 == suite) { print $2, key; exit }
      }' /etc/apt/sources.list) || true
  fi
  [ -n "${debian_uri:-}" ] || { echo "FAIL: no Debian source for $VERSION_CODENAME in /etc/apt"; exit 1; }
}

add_backports() {
  if grep -qsE "^[^#]*[[:space:]]$backports([[:space:]]|\$)" /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources; then
    return 0
  fi
  read_debian_source
  echo "   adding $backports from $debian_uri, pinned at priority 100"
  {
    echo "Types: deb"
    echo "URIs: $debian_uri"
    echo "Suites: $backports"
    echo "Components: main"
    [ -z "$debian_keyring" ] || echo "Signed-By: $debian_keyring"
  } | as_root tee /etc/apt/sources.list.d/quorrel-backports.sources >/dev/null
  printf '%s\n' "# Only what is asked for with -t $backports comes from there." \
    "Package: *" "Pin: release n=$backports" "Pin-Priority: 100" |
    as_root tee /etc/apt/preferences.d/quorrel-backports >/dev/null
}

# i386 ELF programs run through qemu-i386 by a binfmt_misc handler, not as `qemu-i386 wine`:
# Debian's Wine re-executes its loader, which only a handler follows. With the F flag the
# kernel opens the emulator once, at registration, so an upgraded qemu only takes over once
# the handler is registered again.
binfmt=/proc/sys/fs/binfmt_misc
handler_qemu_version() {  # what the registered handler runs, asked through a 32-bit program
  [ -x /lib/ld-linux.so.2 ] && QEMU_VERSION=1 /lib/ld-linux.so.2 2>/dev/null | head -n1
}
register_qemu_i386() {  # "again" forces a fresh registration
  local qemu entry=$binfmt/qemu-i386
  qemu=$(command -v qemu-i386)
  mountpoint -q "$binfmt" || as_root mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ -e "$entry" ] && [ "${1:-}" != again ] && grep -qx enabled "$entry" &&
    grep -qx "interpreter $qemu" "$entry" && grep -qE '^flags: .*F' "$entry" &&
    { [ ! -x /lib/ld-linux.so.2 ] || [ "$(handler_qemu_version)" = "$(qemu-i386 --version | head -n1)" ]; }; then
    return 0
  fi
  [ -e "$entry" ] && echo -1 | as_root tee "$entry" >/dev/null
  echo "   registering $qemu for i386 programs"
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' |
    as_root tee "$binfmt/register" >/dev/null
}

echo "-- installing what the emulated run needs"
install_start=$(date +%s)
updated=no
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "   adding the i386 architecture"
  as_root_waiting_for_locks dpkg --add-architecture i386
fi
if [ "$(qemu_major)" = "" ] || [ "$(qemu_major)" -lt "$qemu_major_wanted" ]; then
  add_backports
  apt_get update
  updated=yes
  echo "   installing qemu-user from $backports"
  apt_get install --no-install-recommends -t "$backports" qemu-user
  [ "$(qemu_major)" -ge "$qemu_major_wanted" ] || { echo "FAIL: $backports gave qemu $(qemu_major)"; exit 1; }
  register_qemu_i386 again
fi
# The handler goes in before 32-bit Wine does: from then on plain `wine` is the 32-bit loader,
# also in runs that started it without thinking of emulation.
register_qemu_i386
mapfile -t missing < <(missing_packages "${wine32_packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  [ "$updated" = yes ] || apt_get update
  echo "   installing ${missing[*]}"
  apt_get install --no-install-recommends "${missing[@]}"
fi
register_qemu_i386
echo "   $(qemu-i386 --version | head -n1), $(wine --version); ready in $(( $(date +%s) - install_start )) s"

run_start=$(date +%s)
echo "-- building the Windows exes"
scripts/build-windows.sh --jobs "$(nproc)" >/dev/null
x86=dist/QuorrelCracktro-x86.exe

. scripts/lib/wine-run.sh
start_wine_run
# With 32-bit Wine installed, plain `wine` is its 32-bit loader, run by the emulator. Its
# window takes some 20 s to appear and its picture up to 20 s more; Escape and a close request
# take a second or two to end it.
window_wait=180
exit_wait=10

echo "-- the later effects' pinned frames, drawn by the 32-bit build"
cmake --build build/mingw-i686 -j "$(nproc)" --target quorrel-effect-frames-check >/dev/null
wine build/mingw-i686/intro/quorrel-effect-frames-check.exe 2>/dev/null | tr -d '\r' | sed 's/^/   /' ||
  { echo "FAIL: the 32-bit build's effect frames differ from the pinned ones"; exit 1; }

echo "-- run 1: picture, Escape, sound"
start_intro wine "$root/$x86"
echo "   window after $window_ms ms"
check_picture 6 60 windows32-screen.png
xdotool mousemove 320 240 key Escape
expect_exit_zero "Escape" "$exit_wait"
# Wine's device thread runs emulated too and misses periods, which Wine fills with silence.
check_sound without-silence

echo "-- run 2: close request"
start_intro wine "$root/$x86"
echo "   window after $window_ms ms"
# Sent once the picture shows, when the intro is past its start-up and in its frame loop.
check_picture 6 60
python3 tools/check/close_window.py QuorrelCracktro
expect_exit_zero "a close request" "$exit_wait"
echo "-- the 32-bit Windows intro passed in $(( $(date +%s) - run_start )) s (screenshot in build/windows32-screen.png)"
