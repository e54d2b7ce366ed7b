#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package.sh makes dist/release/quorrel_*.deb
# (after the Windows and web stages have built the stock exes and page it carries; run alone,
# this stage builds them), lintian must find no error in it, and a minimal Debian 12 root of
# the stage's own installs it with apt: quorrel-render --version answers, the installed
# quorrel-make makes the example intro (examples/starlight) into an exe and a page from the
# stock files it finds by itself, the very bytes the built tool makes from dist/, and apt
# purge leaves none of the package's files behind. The root is debootstrapped from the mirror
# apt already uses, kept in build/ as a tarball and unpacked afresh on each run, and the
# packages apt fetched for it are kept beside it. Installing needs root (debootstrap, chroot,
# a /proc inside the root); without root, off CI, that part is skipped and said so.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh
. scripts/lib/version.sh
started=$SECONDS
jobs=$(nproc)
example=examples/starlight
inputs=(--text "$example/scroll.txt" --logo "$example/logo.png" --song "$example/song.xm" --title Starlight)
status=0
fail() { echo "FAIL: $*"; status=1; }

echo "package: the stock exes and page (dist/)"
scripts/build-windows.sh --jobs "$jobs" >/dev/null
scripts/build-web.sh >/dev/null
echo "package: scripts/package.sh"
scripts/package.sh --jobs "$jobs" | sed 's/^/   /'
debs=(dist/release/quorrel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: package.sh made no one quorrel_*.deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $deb, $(stat -c %s "$deb") bytes"
contents=$(dpkg-deb -c "$deb")

for file in usr/bin/quorrel-render usr/bin/quorrel-capture usr/bin/quorrel-intro usr/bin/quorrel-make \
  usr/share/quorrel/QuorrelCracktro-x86.exe usr/share/quorrel/QuorrelCracktro-x64.exe \
  usr/share/quorrel/web/QuorrelCracktro.html usr/share/man/man1/quorrel-make.1.gz \
  usr/share/applications/quorrel-intro.desktop usr/share/mime/packages/quorrel-pack.xml \
  usr/share/xscreensaver/config/quorrel-intro.xml usr/share/doc/quorrel/copyright \
  usr/share/doc/quorrel/changelog.Debian.gz; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package does not carry /$file"
done
# Every file root's; nothing writable by others.
awk '$2 != "root/root" || substr($1, 9, 1) == "w" { print; bad = 1 } END { exit bad }' <<<"$contents" ||
  fail "the package holds files not owned by root or writable by all (above)"

echo "package: lintian"
lintian_status=0
lintian_log=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_log" | sed 's/^/   /' || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors in the package (above)"

if [ "$(id -u)" -ne 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: the install into a Debian root needs root (debootstrap, chroot), and CI runs the stages as root"
    exit 1
  fi
  skip "not root: the package was not installed and purged in a Debian root of its own (debootstrap and chroot need root; run the stage as root)"
  exit "$status"
fi

# The Debian mirror apt already uses: its sources as "URI SUITE" lines, from the one-line
# lists and the deb822 .sources files; the first http(s) one of Debian 12's main suite, or
# failing that the first http(s) one at all.
codename=bookworm
apt_sources() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed -E 's/\[[^]]*\]//' |
    awk '$1 == "deb" && $2 ~ /^https?:\/\// { print $2, $3 }'
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    awk '
      function flush(  i) { if (deb && uri != "") for (i = 1; i <= n; i++) print uri, suites[i]; deb = n = 0; uri = "" }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
      /^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) { uri = $i; break } }
      /^Suites:/ { for (i = 2; i <= NF; i++) suites[++n] = $i }
      END { flush() }' "$sources"
  done
}
mirror=$(apt_sources | awk -v suite="$codename" '$2 == suite { print $1; exit }')
[ -n "$mirror" ] || mirror=$(apt_sources | awk '{ print $1; exit }')
[ -n "$mirror" ] || { echo "FAIL: apt's sources name no http(s) Debian mirror"; exit 1; }

work=build/package-stage
cache=build/debian-$codename-root.tar.gz
archives=build/debian-$codename-archives
root=$PWD/$work/root
mkdir -p "$work" "$archives"
# Whatever is mounted inside the root is unmounted before the root goes; a root that still
# has a mount inside is left alone rather than removed through it.
unmount_root() { umount "$root/proc" 2>/dev/null || true; }
remove_root() {
  unmount_root
  if grep -q " $root/" /proc/mounts; then
    echo "FAIL: mounts remain under $root; it is left in place"
    return 1
  fi
  rm -rf "$root"
}
trap 'remove_root || true' EXIT
remove_root
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

if [ -f "$cache" ]; then
  echo "package: unpacking the Debian $codename root from $cache"
  mkdir -p "$root"
  tar -C "$root" -xzf "$cache"
else
  echo "package: debootstrapping a minimal Debian $codename root from apt's mirror (once; kept as $cache)"
  t0=$SECONDS
  debootstrap --variant=minbase "$codename" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { echo "FAIL: debootstrap; its log ends:"; tail -n 20 "$work/debootstrap.log" | sed 's/^/   /'; exit 1; }
  # The package lists come with it, so a run from the tarball only brings them up to date.
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  in_root apt-get -qq update
  in_root apt-get -qq clean
  partial=$(mktemp "$cache.XXXXXX.partial")
  tar -C "$root" -czf "$partial" .
  mv -f "$partial" "$cache"
  echo "   made in $((SECONDS - t0)) s, $(du -m "$cache" | cut -f1) MB"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
[ -f "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# quorrel-make finds its stock files beside itself, through /proc/self/exe.
mount -t proc proc "$root/proc"

echo "package: apt install ./${deb##*/} in the root"
cp "$deb" "$root/tmp/"
cp -r "$example" "$root/tmp/starlight"
cp "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
in_root apt-get -qq update >"$work/apt.log" 2>&1 || { echo "FAIL: apt-get update in the root"; cat "$work/apt.log"; exit 1; }
# apt itself would drop what it fetched; kept, the next run fetches it no more.
in_root sh -c "cd /tmp && apt install -y -o APT::Keep-Downloaded-Packages=true ./${deb##*/}" >"$work/apt.log" 2>&1 ||
  { echo "FAIL: apt install ./${deb##*/}; its output ends:"; tail -n 20 "$work/apt.log" | sed 's/^/   /'; exit 1; }
grep -E '^(Need to get|[0-9]+ upgraded)' "$work/apt.log" | sed 's/^/   /' || true
cp "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true

# Every installed file as its md5sums says.
verify=$(in_root dpkg --verify quorrel 2>&1) && [ -z "$verify" ] ||
  fail "dpkg --verify quorrel: ${verify:-failed}"
got=$(in_root quorrel-render --version 2>&1) || true
[ "$got" = "quorrel-render $quorrel_version" ] && echo "   $got" || fail "the installed quorrel-render --version said '$got'"

echo "package: the example made with the installed quorrel-make"
example_in_root=(--text /tmp/starlight/scroll.txt --logo /tmp/starlight/logo.png --song /tmp/starlight/song.xm --title Starlight)
made=$work/made
rm -rf "$made"
mkdir -p "$made"
# The same inputs through the tool package.sh built, with the stock files of dist/.
for output in starlight.exe starlight.html; do
  build/package/tools/make/quorrel-make "${inputs[@]}" --stock dist --out "$made/$output" >"$work/make.log" 2>&1 ||
    { echo "FAIL: the built quorrel-make made no $output:"; cat "$work/make.log"; exit 1; }
done
for output in starlight.exe starlight.html; do
  if in_root sh -c "cd /tmp && quorrel-make $(printf '%q ' "${example_in_root[@]}") --out /tmp/$output" >"$work/make.log" 2>&1; then
    cmp -s "$root/tmp/$output" "$made/$output" && echo "   $output: $(stat -c %s "$made/$output") bytes" ||
      fail "the installed quorrel-make's $output differs from the one made from dist/"
  else
    fail "the installed quorrel-make made no $output: $(cat "$work/make.log")"
  fi
done
stock=dist/QuorrelCracktro-x86.exe
cmp -s -n "$(stat -c %s "$stock")" "$stock" "$root/tmp/starlight.exe" ||
  fail "the installed quorrel-make's exe does not start with the stock exe"

echo "package: apt purge quorrel"
in_root dpkg-query -L quorrel >"$work/installed.txt"
in_root apt purge -y quorrel >"$work/apt.log" 2>&1 ||
  { echo "FAIL: apt purge quorrel; its output ends:"; tail -n 20 "$work/apt.log" | sed 's/^/   /'; exit 1; }
[ "$(in_root dpkg-query -W -f '${db:Status-Status}' quorrel 2>/dev/null)" != installed ] ||
  fail "quorrel is still installed after apt purge"
left=0
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != /. ] || continue
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A folder stays when another package owns it too (/usr/bin, /usr/share/man/man1).
  [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fail "the purge left $path behind"
  left=$((left + 1))
done <"$work/installed.txt"
[ "$left" -eq 0 ] && echo "   none of the $(grep -c . "$work/installed.txt") paths the package installed is left but shared folders"

echo "package: $((SECONDS - started)) s"
[ "$status" -eq 0 ] && echo "package: lintian finds no error; installed, used and purged in a Debian $codename root"
exit "$status"
