#!/usr/bin/env bash
# The install rules: the GCC build of the unit-test step (built here when it is not there
# yet) installed into a temporary prefix; the installed programs run from there, and the desktop entry, icon and manual
# pages are where a desktop and man look for them. The stock exes quorrel-make builds on are
# installed under share/quorrel when dist/ has them, and the installed quorrel-make finds
# them there by itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/skip.sh
. scripts/lib/version.sh

repo=$PWD
build=build/gcc
cmake --preset gcc >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
prefix=$(mktemp -d /tmp/quorrel-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

version=$quorrel_version
status=0
expect_file() {
  if [ -s "$prefix/$1" ]; then echo "   $1"; else echo "FAIL: $1 is not installed"; status=1; fi
}
for file in bin/quorrel-render bin/quorrel-capture bin/quorrel-intro bin/quorrel-make \
  share/applications/quorrel-intro.desktop share/mime/packages/quorrel-pack.xml share/xscreensaver/config/quorrel-intro.xml share/icons/hicolor/256x256/apps/quorrel-intro.png \
  share/man/man1/quorrel-render.1 share/man/man1/quorrel-capture.1 share/man/man1/quorrel-intro.1 \
  share/man/man1/quorrel-make.1; do
  expect_file "$file"
done

# From a folder outside the tree, with nothing but the prefix on the path.
cd "$prefix"
got=$(env -i PATH="$prefix/bin:/usr/bin:/bin" quorrel-render --version)
[ "$got" = "quorrel-render $version" ] || { echo "FAIL: quorrel-render --version said '$got'"; status=1; }
env -i PATH="$prefix/bin:/usr/bin:/bin" quorrel-capture --help | grep -q '^usage: quorrel-capture' ||
  { echo "FAIL: the installed quorrel-capture --help shows no usage"; status=1; }
# The stock files come from dist/ as they were when the install ran.
stock_built=no
for file in QuorrelCracktro-x86.exe QuorrelCracktro-x64.exe web/QuorrelCracktro.html; do
  if [ -f "$repo/dist/$file" ]; then
    expect_file "share/quorrel/$file"
    [ "$file" = QuorrelCracktro-x86.exe ] && stock_built=yes
  elif [ -e "share/quorrel/$file" ]; then
    echo "FAIL: share/quorrel/$file is installed though dist/ has none"; status=1
  fi
done
if [ "$stock_built" = yes ]; then
  # Found beside the installed tool, with no --stock: the stock exe and a pack behind it.
  env -i PATH="$prefix/bin:/usr/bin:/bin" quorrel-make --title Installed --out "$prefix/installed.exe" 2>/dev/null ||
    { echo "FAIL: the installed quorrel-make did not find its stock exe"; status=1; }
  cmp -s -n "$(stat -c %s share/quorrel/QuorrelCracktro-x86.exe)" "$prefix/installed.exe" share/quorrel/QuorrelCracktro-x86.exe ||
    { echo "FAIL: the installed quorrel-make's exe does not start with the installed stock exe"; status=1; }
  rm -f "$prefix/installed.exe"
else
  skip "no dist/QuorrelCracktro-x86.exe (scripts/build-windows.sh makes it): the installed stock files were not checked"
fi
if command -v man >/dev/null; then
  for page in share/man/man1/*.1; do
    man -l "$page" 2>/dev/null | grep -q "$(basename "$page" .1) -" ||
      { echo "FAIL: $page does not render"; status=1; }
  done
else
  skip "no man here (man-db): the manual pages were not rendered"
fi
[ "$status" -eq 0 ] && echo "install: quorrel-render $version and quorrel-capture run from the installed prefix"
exit "$status"
